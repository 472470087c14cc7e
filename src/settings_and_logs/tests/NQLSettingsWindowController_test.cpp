// The settings dialog driven as a user drives it, on Qt's offscreen platform: what each control
// stores in the settings, what the running program does with it, what the dialog loads, which tabs
// it shows, Cancel, the interface tree and the GPS buttons.
#include "settings_and_logs/NQLSettingsWindowController.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <functional>

#include "app_services/NQLAlert.h"
#include "app_services/tests/support/Alert_Driver.h"
#include "devices/HardwareTreeServices.h"
#include "devices/NQLHardwareDataSource.h"
#include "devices/NQLHardwareNode.h"
#include "devices/tests/support/Device_Controller_Fakes.h"
#include "devices/tests/support/HardwareTreeServices_Defaults.h"
#include "foundation/ModalSession.h"
#include "foundation/UserDefaults.h"
#include "platform/NetworkServiceStore.h"
#include "settings_and_logs/NQLSettings.h"
#include "support/Settings_Test_Controller.h"
#include "support/Settings_Window_Support.h"
#include "support/Test_Support.h"

using namespace sal;
using sal_test::saveScreenshot;

namespace {

// A modem with GPS whose connection mode and connection state are fields.
class GPS_Device : public devices_test::Test_Device {
 public:
  // Sets the GPS support flag, so the dialog treats this device as one with GPS.
  explicit GPS_Device(fnd::RunLoop* loop) : Test_Device(loop) { mGPSSupportFlag = true; }
  int getConnectionMode() override { return mode; }
  // GPSButtons sets this to 2 for the EVDO only explanation and back to 0 for a real GPS test.
  int mode = 0;
};

class Tree : public devices::HardwareTreeServices_Defaults {
 public:
  // Registers itself as the shared tree services for as long as it lives and clears the
  // registration when destroyed. Only one instance should exist at a time, or the first one
  // destroyed would unregister the other.
  Tree() { setShared(this); }
  ~Tree() override { setShared(nullptr); }
  bool hasBackPanel() override { return true; }
  // The service names the device drivers claim.
  std::optional<std::string> findCatagoryForManufacturer(const std::optional<std::string>& name) override {
    // rfind with position 0 is a prefix test, so "WiMAX Card" matches but a name with WiMAX
    // further in does not. Names with neither prefix, such as "Ethernet A", go on to the
    // HardwareTreeServices version.
    if (name && name->rfind("WiMAX", 0) == 0) return std::string("WiMAX");
    if (name && name->rfind("Modem", 0) == 0) return std::string("CDMA Devices");
    return HardwareTreeServices::findCatagoryForManufacturer(name);
  }
};

// The type is "Ethernet" for each service, modems included; what tells them apart in these tests
// is the name and the hardware entry.
fnd::Value service(const std::string& name, const std::string& hardware, const std::string& device) {
  return fnd::Value::dictionaryOf({{"UserDefinedName", name}, {"Hardware", hardware}, {"Type", "Ethernet"}, {"DeviceName", device}});
}

// The tree holds a plain pointer to the device, so the data source is released in TearDown, before
// the shared_ptr member here lets the device go.
class SettingsDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    app::testing::gui();
    fnd::UserDefaults::setPreferencesDirectory(root.Path() + "/prefs");
    fnd::UserDefaults::setStandardDomain("com.example.settings-dialog-test");
    fnd::UserDefaults::resetStandardUserDefaults();
    app::NQLAlert::resetIgnore();
    // Keeps the interface tree independent of the network hardware of the machine running the
    // tests. It is a static switch, so TearDown has to turn it back on.
    devices::NQLHardwareDataSource::setUsesKernelState(false);
    std::string id;
    // The services must be in the store before the shared data source is first asked for below, as
    // its tree is built with them. The returned id is not needed and is overwritten by each call.
    ASSERT_EQ(store.newService(service("Ethernet A", "Ethernet", "eth0"), id, "test"), 0);
    ASSERT_EQ(store.newService(service("Modem 3G", "CDMA Devices", "ttyUSB0"), id, "test"), 0);
    ASSERT_EQ(store.newService(service("WiMAX Card", "WiMAX", "wmx0"), id, "test"), 0);
    device = std::make_shared<GPS_Device>(&fnd::RunLoop::main());
    device->setProductName(std::string("Test Modem"));
    // The interface tree with the services above and the modem attached as a 3G device.
    devices::NQLHardwareDataSource::sharedHardwareDataSource().addNode(
        fnd::Value::dictionaryOf({{"Hardware", "CDMA Devices"}, {"UserDefinedName", "Modem 3G"}, {"Attached", "Yes"}}),
        device.get());
  }
  void TearDown() override {
    // Drops the shared tree with its device pointer and its edits, so the next test builds a new
    // one from its own store.
    devices::NQLHardwareDataSource::releaseShared();
    devices::NQLHardwareDataSource::setUsesKernelState(true);
  }

  // Opens the dialog for `d`, runs `act` on it once it is up, and returns when its modal run ends.
  void run(std::shared_ptr<devices::DeviceController> d, const std::function<void(NQLSettingsWindowController&)>& act) {
    // Stays false if the dialog never came up, which the check after the modal run turns into a
    // failure.
    bool acted = false;
    // The call that opens the dialog blocks until it closes, so the work is queued first.
    // DefaultAndModal lets it run inside the dialog's own modal loop.
    fnd::RunLoop::main().performAfterDelay(
        0.0,
        [&] {
          NQLSettingsWindowController* dialog = NQLSettingsWindowController::openDialog();
          // With no dialog open there is nothing to act on, and the abort ends a modal run that
          // would otherwise wait forever.
          if (!dialog) return (void)fnd::ModalSession::abort();
          acted = true;
          act(*dialog);
          // Closes the dialog if act left it open. That includes a failed ASSERT inside act, which
          // returns from that lambda only and would otherwise leave the modal run going.
          if (NQLSettingsWindowController::openDialog()) NQLSettingsWindowController::closeWindow();
        },
        fnd::ModeSet::DefaultAndModal());
    // Returns only when the modal run is over, so anything checked after run() sees the state once
    // the dialog has closed.
    NQLSettingsWindowController::sharedWindowController_withAppDelegate(d);
    EXPECT_TRUE(acted);
    EXPECT_FALSE(NQLSettingsWindowController::openDialog());
  }
  // Lists just the tabs currently in the tab view, in order; a page taken out of it does not
  // appear although its widget still exists.
  static std::vector<std::string> tabs(NQLSettingsWindowController& d) {
    std::vector<std::string> names;
    for (int i = 0; i < d.mTabView->count(); ++i) names.push_back(d.mTabView->tabText(i).toStdString());
    return names;
  }
  // Walks the entire tree and returns the first row whose first column equals the name, or null.
  // Categories and devices are both found, so a name shared by the two gives whichever comes
  // first.
  static QTreeWidgetItem* item(NQLSettingsWindowController& d, const std::string& name) {
    for (QTreeWidgetItemIterator it(d.mOutlineView); *it; ++it)
      if ((*it)->text(0).toStdString() == name) return *it;
    return nullptr;
  }
  // Reads the raw stored object, past the defaults that NQLSettings applies, so a key that was
  // never written can be told from one holding a default value.
  fnd::Value stored(const std::string& key) { return fnd::UserDefaults::standardUserDefaults().objectForKey(key); }

  sal_test::Private_Root root;
  sal_test::Settings_Test_Controller controller;
  platform::NetworkServiceStore store;
  Tree tree;
  std::shared_ptr<GPS_Device> device;
};

// Every control, changed as the user changes it: the key it stores and what the program does.
TEST_F(SettingsDialog, EachSettingIsStoredAndTakesEffect) {
  // change runs while the dialog is open, check after OK has closed it and the settings are
  // written.
  struct Case {
    const char* what;
    std::function<void(NQLSettingsWindowController&)> change;
    std::function<void()> check;
  };
  // -99 is a value no setting here uses, so an absent key or one that is not an integer cannot
  // pass for a stored 0 or 1.
  auto integer = [&](const char* key) { return stored(key).getInteger().value_or(-99); };
  // A click toggles a box from its default state, so the expected value depends on that default:
  // "Always On Top" goes to 1 while "Display Connection Timer" goes to 0. The key with
  // "Funcionality" is spelled as it is stored and must stay that way.
  const std::vector<Case> cases = {
      {"always on top", [](auto& d) { d.mAlwaysOnTop->click(); },
       [&] {
         EXPECT_EQ(integer("Always On Top"), 1);
         EXPECT_TRUE(controller.saw("level:floating"));
       }},
      {"transparency 60%", [](auto& d) { d.mTransparencyPopup->setCurrentText("60%"); },
       [&] {
         // Compared as float because 0.6 has no exact binary form; the -1 fallback makes an absent
         // value fail.
         EXPECT_FLOAT_EQ(static_cast<float>(stored("Window Translucency").getReal().value_or(-1)), 0.6f);
         EXPECT_TRUE(controller.saw("transparency:0.6"));
         EXPECT_TRUE(controller.saw("mark:60%"));
       }},
      {"connection timer off", [](auto& d) { d.mDisplayConnectionTimer->click(); },
       [&] { EXPECT_EQ(integer("Display Connection Timer"), 0); }},
      {"disable GPS", [](auto& d) { d.mDisableGPS->click(); },
       [&] {
         // The box says disable while the key says enabled, so ticking it must store 0.
         EXPECT_EQ(integer("GPS Enabled"), 0);
         EXPECT_FALSE(NQLSettings::isGPSEnabledOnDevice());
       }},
      {"do not show the NMEA agreement", [](auto& d) { d.mDoNotShowNMEA->click(); },
       [&] { EXPECT_FALSE(NQLSettings::shouldShow("Do Not Show NMEA Agreement")); }},
      {"do not show the GPS functionality agreement", [](auto& d) { d.mDoNotShowFunctionality->click(); },
       [&] { EXPECT_FALSE(NQLSettings::shouldShow("Do Not Show GPS Funcionality Agreement")); }},
      {"auto start GPS", [](auto& d) { d.mAutoStartGPS->click(); },
       [&] { EXPECT_TRUE(NQLSettings::isAgreed("Auto Start GPS")); }},
      {"map service", [](auto& d) { d.mMapServicePopup->setCurrentText("MapQuest Internet Maps"); },
       [&] { EXPECT_EQ(NQLSettings::getDefaultMappingService(), "MapQuest Internet Maps"); }},
      {"GPS mode", [](auto& d) { d.mGPSModeMatrix->button(1)->click(); },
       [&] { EXPECT_EQ(NQLSettings::gpsOperatingMode(), "Autonomous/Standalone"); }},
      {"simultaneous connections off", [](auto& d) { d.mAllowSimultaneous->click(); },
       [&] { EXPECT_FALSE(NQLSettings::isPreferenceSet("Allow Simultaneous Connections", true)); }},
      {"prompt before switching off", [](auto& d) { d.mPromptBeforeSwitching->click(); },
       [&] { EXPECT_FALSE(NQLSettings::isPreferenceSet("Prompt Before Switching Connections")); }},
  };
  int serial = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each change starts from empty settings.
    fnd::UserDefaults::setStandardDomain("com.example.settings-dialog-case-" + std::to_string(serial++));
    // Combined with the numbered domain above, this gives each case empty settings, so a key
    // written by an earlier case cannot satisfy a later check.
    fnd::UserDefaults::resetStandardUserDefaults();
    // Cleared so that the effects seen in the checks come from this case's OK alone.
    controller.effects.clear();
    run(device, [&](NQLSettingsWindowController& d) {
      c.change(d);
      d.mOKButton->click();
    });
    c.check();
    // Whatever the change, OK writes the update keys and applies the window settings.
    EXPECT_EQ(integer("Update Method Version"), 1);
    EXPECT_TRUE(stored("Update Period").string());
    EXPECT_FALSE(controller.effects.empty());
  }
}

TEST_F(SettingsDialog, TabsFollowTheDeviceAndEveryTabIsShown) {
  run(device, [&](NQLSettingsWindowController& d) {
    EXPECT_EQ(tabs(d), (std::vector<std::string>{"Application", "GPS", "Hardware"}));
    struct Tab {
      QWidget* tab;
      const char* anchor;
      const char* picture;
    };
    // The help anchor is expected to follow the selected tab, so each tab is made current before
    // the anchor is read and the picture taken.
    for (const Tab& t : {Tab{d.mApplicationTab, "Application_Tab", "settings_application"},
                         Tab{d.mGPSTab, "GPS_Settings", "settings_gps"},
                         Tab{d.mHardwareTab, "Settings_Hardware", "settings_hardware"}}) {
      d.mTabView->setCurrentWidget(t.tab);
      EXPECT_EQ(d.getHelpAnchor(), t.anchor);
      saveScreenshot(d.window(), t.picture);
    }
    // Hidden on every load.
    EXPECT_TRUE(d.mEnableSplash->isHidden());
    EXPECT_TRUE(d.mRunOnLogin->isHidden());
    EXPECT_TRUE(d.mShowStatusInMenubar->isHidden());
    EXPECT_TRUE(d.mFirmwareUpdateButton2->isHidden());
    // The pointer itself is null here, unlike the hidden controls above, so code that uses this
    // pop-up has to check it first.
    EXPECT_FALSE(d.mZoomPopup);  // detached
    // The Update tab is taken out, its controls still loaded.
    EXPECT_EQ(d.mTabView->indexOf(d.mUpdateTab), -1);
    // The page is out of the tab view but its controls were still filled in, which matters because
    // OK writes the update keys from them.
    EXPECT_EQ(d.mUpdateModeMatrix->checkedId(), 1);
    // Outside the tab view no layout gives the page a size, so it gets one here before being drawn
    // into a picture.
    d.mUpdateTab->resize(400, 200);
    d.mUpdateTab->ensurePolished();
    // QPixmap::save does not create directories and returns false if it cannot write, so the
    // screenshots folder has to exist by this point.
    EXPECT_TRUE(d.mUpdateTab->grab().save(
        QString::fromStdString(std::string(std::getenv("AIRDECK_TEST_BINARY_DIR") ? std::getenv("AIRDECK_TEST_BINARY_DIR") : ".") +
                               "/screenshots/settings_update_tab_removed.png")));
    EXPECT_TRUE(d.isTimerRunning());
    d.mCancelButton->click();
  });
  // One switch on and one switch off for the whole visit. The counts are read after run(), since
  // the switch off belongs to the closing of the dialog.
  EXPECT_EQ(device->diagOn, 1);
  EXPECT_EQ(device->diagOff, 1);
  // Without a device: Application and Hardware only, and OK still writes the GPS keys from the
  // hidden tab's controls.
  run(nullptr, [&](NQLSettingsWindowController& d) {
    EXPECT_EQ(tabs(d), (std::vector<std::string>{"Application", "Hardware"}));
    saveScreenshot(d.window(), "settings_without_device");
    d.mOKButton->click();
  });
  // Nothing was stored before this OK, so the three values come from the initial state of GPS
  // controls the user could not see: GPS enabled, agreement to be shown, no automatic start.
  EXPECT_EQ(stored("GPS Enabled").getInteger(), 1);
  EXPECT_EQ(stored("Do Not Show NMEA Agreement").getInteger(), 1);
  EXPECT_EQ(stored("Auto Start GPS").getInteger(), 0);
}

TEST_F(SettingsDialog, LoadShowsTheStoredSettings) {
  // The keys are written before the dialog opens, because it reads them while loading.
  fnd::UserDefaults& defaults = fnd::UserDefaults::standardUserDefaults();
  (void)defaults.setObject("Always On Top", fnd::Value(std::int64_t(1)));
  (void)defaults.setObject("Window Translucency", fnd::Value(0.6));
  (void)defaults.setObject("GPS Default Mapping Service", fnd::Value("Microsoft Live Internet Maps"));
  (void)defaults.setObject("GPS Operating Mode", fnd::Value("Premium"));
  (void)defaults.setObject("GPS Enabled", fnd::Value(std::int64_t(0)));
  (void)defaults.setObject("GPS Applications Agreed To", fnd::Value(std::int64_t(1)));
  (void)defaults.setObject("Display Connection Timer", fnd::Value(std::int64_t(0)));
  (void)defaults.setObject("Update Period", fnd::Value("45"));
  (void)defaults.synchronize();
  run(device, [&](NQLSettingsWindowController& d) {
    EXPECT_TRUE(d.mAlwaysOnTop->isChecked());
    EXPECT_EQ(d.mTransparencyPopup->currentText().toStdString(), "60%");
    // The stored name is the Microsoft service, yet the pop-up comes up on Google Internet Maps: a
    // stored service need not appear under its own name.
    EXPECT_EQ(d.mMapServicePopup->currentText().toStdString(), "Google Internet Maps");
    EXPECT_EQ(d.mGPSModeMatrix->checkedId(), 2);
    // The stored mode is Premium, so its button is selected even though the user cannot choose it.
    // OK must still keep the mode, as the last check of this test confirms.
    EXPECT_FALSE(d.mPremiumCell->isEnabled());
    EXPECT_TRUE(d.mDisableGPS->isChecked());
    EXPECT_FALSE(d.mAutoStartGPS->isEnabled());  // GPS disabled: its controls are off
    // The agreement labels come in pairs of which one shows. The applications agreement is stored
    // as 1, so its accepted label is visible; there is no stored NMEA agreement, so that accepted
    // label is hidden.
    EXPECT_FALSE(d.mApplicationsAccepted->isHidden());
    EXPECT_TRUE(d.mApplicationsNotAccepted->isHidden());
    EXPECT_TRUE(d.mNMEAAccepted->isHidden());
    EXPECT_FALSE(d.mDisplayConnectionTimer->isChecked());
    EXPECT_EQ(d.mUpdatePeriodField->text().toStdString(), "45");
    d.mTabView->setCurrentWidget(d.mGPSTab);
    saveScreenshot(d.window(), "settings_gps_disabled");
    // The period field keeps 1 to 999.
    d.mUpdatePeriodField->setText("0");
    // The correction happens as soon as the text changes, not at OK: 0 becomes 1 and 2500 becomes
    // 999.
    EXPECT_EQ(d.mUpdatePeriodField->text().toStdString(), "1");
    d.mUpdatePeriodField->setText("2500");
    EXPECT_EQ(d.mUpdatePeriodField->text().toStdString(), "999");
    // Choosing the solid item.
    d.mTransparencyPopup->setCurrentIndex(0);
    d.mOKButton->click();
  });
  // The period is stored as text. The test for a string comes first because dereferencing an
  // absent one would be undefined.
  EXPECT_EQ(stored("Update Period").string() ? *stored("Update Period").string() : "", "999");
  // The same stored text "999" is read back through NQLSettings as a number.
  EXPECT_EQ(NQLSettings::updateDays(), 999u);
  EXPECT_FLOAT_EQ(NQLSettings::windowTranslucency(), 0.0f);
  EXPECT_TRUE(controller.saw("transparency:0.0"));
  EXPECT_EQ(NQLSettings::gpsOperatingMode(), "Premium");
}

TEST_F(SettingsDialog, CancelAndTheCloseBoxStoreNothing) {
  // Both ways of leaving are tried in turn. The first pass must leave the settings empty, so the
  // second starts from the same state.
  for (bool closeBox : {false, true}) {
    run(device, [&](NQLSettingsWindowController& d) {
      d.mAlwaysOnTop->click();
      d.mAllowSimultaneous->click();
      if (closeBox) d.window()->close();
      else d.mCancelButton->click();
    });
    EXPECT_TRUE(stored("Always On Top").isNull());
    EXPECT_TRUE(stored("Allow Simultaneous Connections").isNull());
  }
  // Apply stores and the dialog stays open.
  run(device, [&](NQLSettingsWindowController& d) {
    d.mAlwaysOnTop->click();
    d.mApplyButton->click();
    // Read while the dialog is still open, which shows that Apply alone wrote the key.
    EXPECT_EQ(stored("Always On Top").getInteger(), 1);
    EXPECT_TRUE(NQLSettingsWindowController::openDialog());
    d.mCancelButton->click();
  });
}

TEST_F(SettingsDialog, InterfaceTreeEditsApplyOnOKAndOpenDeviceDialogs) {
  std::string openedTitle;
  run(device, [&](NQLSettingsWindowController& d) {
    d.mTabView->setCurrentWidget(d.mHardwareTab);
    QTreeWidgetItem* ethernet = item(d, "Ethernet A");
    QTreeWidgetItem* wimax = item(d, "WiMAX");  // the category: its card is not attached
    QTreeWidgetItem* cdma = item(d, "Modem 3G");
    // Guards the uses below, as item() returns null for a name that is not in the tree. The ASSERT
    // leaves this lambda only, and run() then closes the dialog.
    ASSERT_TRUE(ethernet && wimax && cdma);
    EXPECT_FALSE(d.mEditDeviceButton->isEnabled());
    d.mOutlineView->setCurrentItem(ethernet);
    EXPECT_FALSE(d.mEditDeviceButton->isEnabled());
    d.mOutlineView->setCurrentItem(wimax);  // a category row
    EXPECT_FALSE(d.mEditDeviceButton->isEnabled());
    d.mOutlineView->setCurrentItem(cdma);
    // Of the three rows tried, only the attached modem has settings to edit; the Ethernet row and
    // the category row leave the button disabled.
    EXPECT_TRUE(d.mEditDeviceButton->isEnabled());
    saveScreenshot(d.window(), "settings_hardware_selected");
    // The CDMA dialog runs inside the settings dialog; its window is named after its class.
    fnd::RunLoop::main().performAfterDelay(
        0.0,
        [&] {
          QWidget* cdmaDialog = sal_test::visibleWindow("NQLDeviceSettingsCDMA");
          // Ends the nested modal run if the expected dialog is not there; the empty title then
          // fails the comparison at the end.
          if (!cdmaDialog) return (void)fnd::ModalSession::abort();
          openedTitle = cdmaDialog->windowTitle().toStdString();
          cdmaDialog->close();
        },
        fnd::ModeSet::DefaultAndModal());
    // Blocks until the CDMA dialog is closed, which is why the callback that closes it was queued
    // first.
    d.mEditDeviceButton->click();
    // Another category opens nothing.
    d.mOutlineView->setCurrentItem(ethernet);
    // Called directly because the button is disabled for this row and a click on it would do
    // nothing. The call must log that the category has no device settings, spelled "Catagory" as
    // in the expected message.
    d.doEditDeviceSettings();
    // In-use edits stay pending until OK.
    if (ethernet->flags() & Qt::ItemIsUserCheckable) ethernet->setCheckState(1, Qt::Unchecked);
    d.mOKButton->click();
  });
  // The title joins the kind of device and the service name, which shows that the dialog was
  // opened for the selected row.
  EXPECT_EQ(openedTitle, "CDMA: Modem 3G");
  EXPECT_TRUE(controller.Logged("No Device Settings For Catagory: Other"));
}

// The two configure buttons open the launcher list editor inside the dialog, one list each.
TEST_F(SettingsDialog, ConfigureButtonsOpenTheLauncherListEditor) {
  std::vector<std::string> opened;
  run(device, [&](NQLSettingsWindowController& d) {
    for (QPushButton* button : {d.mConfigureApplicationsButton, d.mConfigureGPSApplicationsButton}) {
      ASSERT_NE(button, nullptr);
      // Queued anew for each button, since each click starts a modal run of its own that this
      // callback has to end.
      fnd::RunLoop::main().performAfterDelay(
          0.0,
          [&] {
            QWidget* editor = sal_test::visibleWindow("NQLGPSApps");
            if (!editor) return (void)fnd::ModalSession::abort();
            opened.push_back(editor->windowTitle().toStdString());
            editor->close();
          },
          fnd::ModeSet::DefaultAndModal());
      button->click();
    }
    d.mCancelButton->click();
  });
  // Two titles mean that both clicks opened an editor; a button that opened none adds nothing to
  // the list.
  EXPECT_EQ(opened.size(), 2u) << "a configure button opened no launcher list";
}

TEST_F(SettingsDialog, GPSButtons) {
  // EVDO-only mode: the GPS test only explains.
  device->mode = 2;
  app::testing::Seen seen;
  run(device, [&](NQLSettingsWindowController& d) {
    d.mTabView->setCurrentWidget(d.mGPSTab);
    // The alert opens on top of the dialog's own modal run and is answered there, after which the
    // dialog carries on.
    app::testing::runAlert([&] { d.mGPSTestButton->click(); return 0; }, app::testing::clickFirst, seen);
    // In EVDO only mode the explanation replaces the test, so no wait for a single fix may have
    // started.
    EXPECT_FALSE(d.singleFixOnly());
    d.mCancelButton->click();
  });
  EXPECT_EQ(seen.message, "GPS Disabled");
  EXPECT_EQ(seen.info, "GPS Will not work in EVDO Only mode");
  EXPECT_TRUE(seen.checkBox);
  // Switching GPS back on asks for consent; a refusal leaves it disabled.
  (void)fnd::UserDefaults::standardUserDefaults().setObject("GPS Enabled", fnd::Value(std::int64_t(0)));
  controller.consent = false;
  run(device, [&](NQLSettingsWindowController& d) {
    ASSERT_TRUE(d.mDisableGPS->isChecked());
    d.mDisableGPS->click();
    EXPECT_TRUE(controller.saw("runModal_GPS_FUNC_PCA"));
    // The click itself unticks the box, so a refused consent has to tick it again. With consent
    // given, the second click below leaves it unticked and enables the GPS controls.
    EXPECT_TRUE(d.mDisableGPS->isChecked());
    controller.consent = true;
    d.mDisableGPS->click();
    EXPECT_FALSE(d.mDisableGPS->isChecked());
    EXPECT_TRUE(d.mAutoStartGPS->isEnabled());
    // Buttons that reach the controller.
    d.mEditProfilesButton->click();
    d.mCancelButton->click();
  });
  EXPECT_TRUE(controller.saw("doShowProfiles"));
  // A GPS test waits for one fix; OK before it came stops GPS again.
  device->mode = 0;
  (void)fnd::UserDefaults::standardUserDefaults().removeObjectForKey("GPS Enabled");
  run(device, [&](NQLSettingsWindowController& d) {
    d.mTabView->setCurrentWidget(d.mGPSTab);
    d.mGPSTestButton->click();
    // The flag stays set until a fix arrives. None comes in this test, so OK is pressed while the
    // test is still waiting.
    EXPECT_TRUE(d.singleFixOnly());
    d.mOKButton->click();
    EXPECT_FALSE(d.singleFixOnly());
  });
}

TEST_F(SettingsDialog, ResetWarningsForgetsSilencedAlerts) {
  // An alert is silenced under its message and info text together, so the same pair must be used
  // to silence it and to look it up.
  app::NQLAlert::changeIgnoreState("Something", "Else", 1);
  ASSERT_TRUE(app::NQLAlert::isAlertIgnored(app::NQLAlert::Ignore_Key("Something", "Else")));
  run(nullptr, [&](NQLSettingsWindowController& d) {
    d.mResetWarningsButton->click();
    // Leaving with Cancel shows that the warnings are reset by the button itself and that Cancel
    // does not bring the silenced state back.
    d.mCancelButton->click();
  });
  EXPECT_FALSE(app::NQLAlert::isAlertIgnored(app::NQLAlert::Ignore_Key("Something", "Else")));
}

}  // namespace
