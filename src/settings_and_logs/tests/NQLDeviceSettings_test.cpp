// The device settings dialogs: the base's device lookup by interface key and its opening for a
// device, and the CDMA dialog loaded for devices of every kind the rules tell apart, driven through
// its controls on Qt's offscreen platform, with what OK stores and tells the device.
#include "settings_and_logs/NQLDeviceSettings.h"

#include <gtest/gtest.h>

#include <QApplication>

#include "app_services/NQLAlert.h"
#include "app_services/tests/support/Alert_Driver.h"
#include "devices/HardwareTreeServices.h"
#include "devices/tests/support/Device_Controller_Fakes.h"
#include "devices/tests/support/HardwareTreeServices_Defaults.h"
#include "foundation/ModalSession.h"
#include "foundation/UserDefaults.h"
#include "settings_and_logs/NQLDeviceSettingsCDMA.h"
#include "support/Settings_Test_Controller.h"
#include "support/Settings_Window_Support.h"
#include "support/Test_Support.h"

using namespace sal;
using sal_test::saveScreenshot;

namespace {

// A 3G modem whose roaming, mode and LED answers are fields; records what it is told.
class CDMA_Device : public devices_test::Test_Device {
 public:
  using Test_Device::Test_Device;
  // The defaults describe a modem that supports everything except an LED; a test changes just the
  // answers it is about, before the dialog is loaded.
  int mode = 1, roamPref = 0;
  bool canSetMode = true, canSetRoam = true, led = false, ledOn = true, international = true, prl = true,
       profile = true;
  // Holds the setter calls in order, so comparing the whole list also proves that no other of
  // these setters was called. Mode changes are not in it; they are looked up with saw().
  std::vector<std::string> told;
  int getConnectionMode() override { return mode; }
  int getRoamPref() override { return roamPref; }
  void setRoamPref(int p) override { told.push_back("setRoamPref:" + std::to_string(p)); }
  bool supportsSetConnectionMode() override { return canSetMode; }
  bool supportsSetRoamPref() override { return canSetRoam; }
  bool hasLED() override { return led; }
  bool isLED_Enabled() override { return ledOn; }
  // Records the call without changing ledOn, so the device goes on giving the answer the test
  // chose.
  void setLED_Enabled(bool on) override { told.push_back(on ? "setLED_Enabled:YES" : "setLED_Enabled:NO"); }
  bool supportsInternationalRoaming() override { return international; }
  bool supportsUpdatePRL() override { return prl; }
  bool supportsUpdateProfile() override { return profile; }
};

class Tree : public devices::HardwareTreeServices_Defaults {
 public:
  // Installs itself as the shared tree for as long as it lives, which is how the dialogs come to
  // ask it for a device.
  Tree() { setShared(this); }
  ~Tree() override { setShared(nullptr); }
  bool hasBackPanel() override { return backPanel; }
  devices::DeviceController* findDeviceWithInterfaceKey(const std::optional<std::string>& id) override {
    // A missing identifier is recorded as an empty string. It equals no service name, so the
    // answer is then null.
    asked.push_back(id.value_or(""));
    return id == service ? device : nullptr;
  }
  bool backPanel = true;
  std::string service = "ABC-123";
  devices::DeviceController* device = nullptr;
  std::vector<std::string> asked;
};

// The lookup uses the part between "Service/" and "/IPv4", here "ABC-123", which is the service
// the tree knows.
const char* kKey = "State:/Network/Service/ABC-123/IPv4";

class DeviceSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    // Comes first because the dialogs are Qt widgets and cannot be created before the application
    // object exists.
    app::testing::gui();
    // The folder and domain are set before the reset, so the defaults are reopened inside the
    // private root and no settings of the real user are read or written.
    fnd::UserDefaults::setPreferencesDirectory(root.Path() + "/prefs");
    fnd::UserDefaults::setStandardDomain("com.example.device-settings-test");
    fnd::UserDefaults::resetStandardUserDefaults();
    app::NQLAlert::resetIgnore();
    device = std::make_shared<CDMA_Device>(&fnd::RunLoop::main());
    device->setDelegate(&manager);
    device->setProductName(std::string("Test Modem"));
    // The manager and the tree hold plain pointers. Both must name the device: the tree so that
    // the key finds it, the manager so that it counts as current, without which the dialog
    // disables its controls.
    manager.current = device.get();
    tree.device = device.get();
  }
  fnd::Value stored(const std::string& key) { return fnd::UserDefaults::standardUserDefaults().objectForKey(key); }
  // A CDMA dialog loaded for the key.
  std::unique_ptr<NQLDeviceSettingsCDMA> load(const std::string& key = kKey) {
    auto dialog = std::make_unique<NQLDeviceSettingsCDMA>();
    dialog->loadSettingsWithDeviceName_withInterfaceKey("Modem 3G", key);
    return dialog;
  }

  sal_test::Private_Root root;
  sal_test::Settings_Test_Controller controller;
  devices_test::Recording_Manager manager;
  Tree tree;
  // Declared last and so released first, while the manager it has as its delegate still exists.
  std::shared_ptr<CDMA_Device> device;
};

TEST_F(DeviceSettings, BaseFindsTheDeviceOfAnInterfaceKey) {
  NQLDeviceSettings base(NQLDeviceSettings::nibName());
  base.loadSettingsWithDeviceName_withInterfaceKey("Modem 3G", kKey);
  EXPECT_EQ(tree.asked.back(), "ABC-123");
  EXPECT_EQ(base.device().get(), device.get());
  EXPECT_EQ(base.window()->windowTitle().toStdString(), "Device: Modem 3G");
  // Loading for an unknown service drops the device found before rather than keeping it.
  base.loadSettingsWithDeviceName_withInterfaceKey("Other", "State:/Network/Service/XYZ/IPv4");
  EXPECT_FALSE(base.device());
  // For a device: only with the main window's back panel.
  NQLDeviceSettings early(NQLDeviceSettings::nibName());
  // Without a back panel the call leaves the dialog with no device; the same object accepts the
  // device once the panel is there.
  tree.backPanel = false;
  early.loadSettingsWithDevice(device);
  EXPECT_FALSE(early.device());
  tree.backPanel = true;
  early.loadSettingsWithDevice(device);
  EXPECT_EQ(early.device().get(), device.get());
  EXPECT_EQ(early.window()->windowTitle().toStdString(), "Device: Test Modem");
}

TEST_F(DeviceSettings, CDMADialogRunsModallyAndOKStores) {
  // Differs from index 2, which is picked below, so OK has a mode change to pass on.
  device->mode = 0;
  device->led = true;
  device->ledOn = true;
  (void)fnd::UserDefaults::standardUserDefaults().setObject("Roam Guard Prompt Choice", fnd::Value("Roam Only"));
  std::string title;
  // The modal call below blocks until the dialog ends, so the clicks are queued beforehand. They
  // are queued for the modal mode as well as the default one; otherwise they would not run while
  // the dialog is open.
  fnd::RunLoop::main().performAfterDelay(
      0.0,
      [&] {
        QWidget* w = sal_test::visibleWindow("NQLDeviceSettingsCDMA");
        // Without the window nobody would press OK, so the session is aborted and the test fails
        // instead of hanging.
        if (!w) return (void)fnd::ModalSession::abort();
        title = w->windowTitle().toStdString();
        saveScreenshot(w, "device_settings_cdma");
        auto* mode = w->findChild<QComboBox*>("mModePopup");
        mode->setCurrentIndex(2);
        // The LED is on and the box therefore starts unchecked; one click checks it, and OK then
        // sends setLED_Enabled:NO.
        w->findChild<QCheckBox*>("mDisableLED")->click();
        w->findChild<QCheckBox*>("mDisableServiceUpdates")->click();
        w->findChild<QPushButton*>("mOKButton")->click();
      },
      fnd::ModeSet::DefaultAndModal());
  EXPECT_EQ(NQLDeviceSettingsCDMA::doModalWithDeviceName("Modem 3G", kKey), fnd::kModalResponseStop);
  EXPECT_EQ(title, "CDMA: Modem 3G");
  // The keys, and the device told of its new mode and LED; the roaming preference unchanged.
  EXPECT_EQ(*stored("Roam Guard Prompt Choice").string(), "Always Ask");
  EXPECT_EQ(stored("Disable Service Updates").getInteger(), 1);
  EXPECT_EQ(stored("Roaming Allow International").getInteger(), 0);
  // The index in the pop-up is the mode itself: entry 2 is sent as mode 2.
  EXPECT_TRUE(device->saw("privateSetConnectionMode:2"));
  // The list holds the LED call alone, which shows that setRoamPref was not called for an
  // unchanged preference.
  EXPECT_EQ(device->told, (std::vector<std::string>{"setLED_Enabled:NO"}));
}

TEST_F(DeviceSettings, CDMALoadRules) {
  struct Case {
    const char* what;
    // Runs on the device made for the case, before the dialog is loaded; check then looks at the
    // loaded controls.
    std::function<void()> setup;
    std::function<void(NQLDeviceSettingsCDMA&)> check;
  };
  const std::vector<Case> cases = {
      {"home-only roaming switches international roaming off",
       [&] {
         // International roaming is stored as allowed, so the box being off and disabled can come
         // only from the home-only preference, which selects column 1.
         device->roamPref = 1;
         (void)fnd::UserDefaults::standardUserDefaults().setObject("Roaming Allow International", fnd::Value(std::int64_t(1)));
       },
       [&](NQLDeviceSettingsCDMA& d) {
         EXPECT_EQ(d.selectedRoamingColumn(), 1);
         EXPECT_FALSE(d.mAllowInternational->isChecked());
         EXPECT_FALSE(d.mAllowInternational->isEnabled());
         // Shown, never changed here.
         EXPECT_FALSE(d.mAutoCell->isEnabled());
         EXPECT_FALSE(d.mRoamGuardPopup->isEnabled());
         EXPECT_EQ(d.mCarrierCell->text().toStdString(), "Airdeck Only");
         EXPECT_EQ(d.mAutoCell->text().toStdString(), "Automatic");
       }},
      {"a mode beyond the pop-up keeps its selection", [&] { device->mode = 3; },
       [&](NQLDeviceSettingsCDMA& d) { EXPECT_EQ(d.mModePopup->currentIndex(), 0); }},
      {"a device that cannot set its mode", [&] { device->canSetMode = false; },
       [&](NQLDeviceSettingsCDMA& d) { EXPECT_FALSE(d.mModePopup->isEnabled()); }},
      {"service updates disabled", [&] {
         (void)fnd::UserDefaults::standardUserDefaults().setObject("Disable Service Updates", fnd::Value(std::int64_t(1)));
       },
       [&](NQLDeviceSettingsCDMA& d) {
         EXPECT_TRUE(d.mDisableServiceUpdates->isChecked());
         // The device supports PRL and profile updates, so it is the stored setting that turns
         // these buttons off.
         for (QPushButton* b : {d.mUpdatePRLButton, d.mUpdateProfileButton, d.mActivateButton, d.mUpdateFirmwareButton})
           EXPECT_FALSE(b->isEnabled());
       }},
      {"activation buttons follow the activation", [&] { device->activated = false; },
       [&](NQLDeviceSettingsCDMA& d) {
         // A device that is not activated can be activated but not have its profile updated,
         // although it supports that. The PRL update does not depend on activation.
         EXPECT_TRUE(d.mActivateButton->isEnabled());
         EXPECT_FALSE(d.mUpdateProfileButton->isEnabled());
         EXPECT_TRUE(d.mUpdatePRLButton->isEnabled());
         EXPECT_FALSE(d.mUpdateFirmwareButton->isEnabled());  // never over the air here
       }},
      {"LED on: the disable box is off", [&] {
         device->led = true;
         device->ledOn = true;
       },
       [&](NQLDeviceSettingsCDMA& d) {
         // The box shows the opposite of the LED state, so an LED that is on leaves it unchecked.
         EXPECT_TRUE(d.mDisableLED->isEnabled());
         EXPECT_FALSE(d.mDisableLED->isChecked());
       }},
      {"no LED", [&] { device->led = false; },
       [&](NQLDeviceSettingsCDMA& d) { EXPECT_FALSE(d.mDisableLED->isEnabled()); }},
      {"not the current device", [&] { manager.current = nullptr; },
       [&](NQLDeviceSettingsCDMA& d) {
         // The key still finds the device, but the manager names no current one, and that is
         // enough to disable these controls. The list type is spelled out because the pointers are
         // of different widget classes and no common type would be deduced.
         for (QWidget* w : std::initializer_list<QWidget*>{d.mActivateButton, d.mUpdateProfileButton, d.mDisableLED,
                                                           d.mModePopup, d.mDisableServiceUpdates})
           EXPECT_FALSE(w->isEnabled());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Counts on from case to case and gives each its own defaults domain, so a value stored by one
    // setup, such as the international roaming flag, does not reach the next case.
    static int serial = 0;
    fnd::UserDefaults::setStandardDomain("com.example.device-settings-case-" + std::to_string(serial++));
    fnd::UserDefaults::resetStandardUserDefaults();
    // Assigning releases the previous device, so the plain pointers in the manager and the tree
    // must be set again before anything uses them.
    device = std::make_shared<CDMA_Device>(&fnd::RunLoop::main());
    device->setDelegate(&manager);
    manager.current = device.get();
    tree.device = device.get();
    // Comes after the wiring, because one case clears the current device and would be undone
    // otherwise, and before the load, which reads the device and the stored values.
    c.setup();
    auto d = load();
    c.check(*d);
  }
}

TEST_F(DeviceSettings, CDMAWithoutADeviceWritesOnlyItsKeys) {
  // The tree does not know this service, so the dialog has no device although one exists and is
  // current.
  auto d = load("State:/Network/Service/NOPE/IPv4");
  for (QWidget* w : std::initializer_list<QWidget*>{d->mActivateButton, d->mUpdateProfileButton, d->mUpdatePRLButton,
                                                    d->mUpdateFirmwareButton, d->mDisableLED, d->mModePopup,
                                                    d->mDisableServiceUpdates, d->mAllowInternational})
    EXPECT_FALSE(w->isEnabled());
  saveScreenshot(d->window(), "device_settings_cdma_no_device");
  // OK works without a device and still writes the three keys with the values its controls show.
  d->mOKButton->click();
  EXPECT_EQ(*stored("Roam Guard Prompt Choice").string(), "Always Ask");
  EXPECT_EQ(stored("Disable Service Updates").getInteger(), 0);
  EXPECT_EQ(stored("Roaming Allow International").getInteger(), 0);
  EXPECT_TRUE(device->told.empty());
  // Mode 1 is what the existing device reports; the check makes sure that the dialog did not reach
  // it by another way.
  EXPECT_FALSE(device->saw("privateSetConnectionMode:1"));
}

TEST_F(DeviceSettings, CDMAClosingOtherwiseSavesNothing) {
  auto d = load();
  d->mDisableServiceUpdates->click();
  d->window()->close();
  // Null means that the key was never written. OK writes it even for an unchecked box, so its
  // absence proves that closing the window did not save.
  EXPECT_TRUE(stored("Disable Service Updates").isNull());
  auto e = load();
  e->mCancelButton->click();
  // The same proof for Cancel: OK stores this key even when nothing was touched.
  EXPECT_TRUE(stored("Roam Guard Prompt Choice").isNull());
}

TEST_F(DeviceSettings, CDMAButtonsReachTheController) {
  // The activate button is enabled only for a device that is not activated yet, and Qt ignores
  // click() on a disabled button.
  device->activated = false;
  auto d = load();
  d->mActivateButton->click();
  EXPECT_TRUE(controller.saw("doActivateDevice"));
  d->mUpdatePRLButton->click();
  EXPECT_TRUE(controller.saw("openUpdatePRLWindow"));
  // Switching service updates off again re-enables PRL, and profile updates as the device allows.
  d->mDisableServiceUpdates->click();
  // The first click checks the box and takes effect at once, without OK; the second one below
  // undoes it.
  EXPECT_FALSE(d->mUpdatePRLButton->isEnabled());
  d->mDisableServiceUpdates->click();
  EXPECT_TRUE(d->mUpdatePRLButton->isEnabled());
  EXPECT_TRUE(d->mUpdateProfileButton->isEnabled());
  EXPECT_FALSE(d->mUpdateFirmwareButton->isEnabled());
}

TEST_F(DeviceSettings, CDMAAlertsExplainTheChoices) {
  auto d = load();
  // Filled anew by each alert run, so the checks after a run refer to that alert.
  app::testing::Seen seen;
  // The roaming matrix is shown disabled; its action still explains a choice.
  app::testing::runAlert([&] { d->doRoamModeChange(true); return 0; }, app::testing::clickFirst, seen);
  EXPECT_EQ(seen.message, "Roaming Selection");
  EXPECT_EQ(seen.info, "When enabling Auto, your device will acquire both home and domestic roaming networks.");
  EXPECT_TRUE(seen.checkBox);
  // Selecting the entry from code only sets the state; the alert comes from the direct call on the
  // next line, which reads the selection. Index 1 is "Never Ask".
  d->mRoamGuardPopup->setCurrentIndex(1);
  app::testing::runAlert([&] { d->doRoamGuardChange(); return 0; }, app::testing::clickFirst, seen);
  EXPECT_EQ(seen.message, "Never Ask");
  // Looks for a part of the text only, so the wording around it may change without breaking the
  // test.
  EXPECT_NE(seen.info.find("normal charges may apply per your service plan.  Please confirm"), std::string::npos);
}

}  // namespace
