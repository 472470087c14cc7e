// The windows between the user and GPS: the privacy consents with their stored answers, the
// autonomous-mode warning and the account verification, each on screen (offscreen) and driven by
// its buttons and timers, with the GPS manager on a simulated device.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <filesystem>
#include <fstream>

#include "devices/DeviceController.h"
#include "devices/tests/support/DeviceManagerDelegate_Defaults.h"
#include "foundation/Clock.h"
#include "foundation/ModalSession.h"
#include "foundation/RunLoop.h"
#include "foundation/UserDefaults.h"
#include "profiles_and_gps/GPSManager.h"
#include "profiles_and_gps/adapters/DeviceController_GPS_Device.h"
#include "profiles_and_gps/device_windows/Gps_Windows_UI.h"
#include "profiles_and_gps/device_windows/NQLAutonomouseModeWindowController.h"
#include "profiles_and_gps/device_windows/NQLPrivacyWindowController.h"
#include "profiles_and_gps/device_windows/NQLQuendalAccountVerification.h"
#include "foundation/PropertyList.h"
#include "settings_and_logs/NQLSettings.h"
#include "settings_and_logs/Registry_Eternal_Item_Management.h"
#include "support/Device_Windows_Test_Support.h"
#include "support/Profiles_Test_Support.h"
#include "support/Sim_GPS_Device.h"

namespace {

using pgs::GPSManager;
using pgs::NQLAutonomouseModeWindowController;
using pgs::NQLPrivacyWindowController;
using pgs::NQLQuendalAccountVerification;
using pgs_test::child;
using pgs_test::onModalWindow;
using pgs_test::saveScreenshot;

fnd::UserDefaults& Defaults() { return fnd::UserDefaults::standardUserDefaults(); }

// The windows run for real, but time stands still until a test advances the manual clock. A modal
// call blocks its caller, so the reaction to the window is always registered before the call that
// opens it.
class GpsConsentWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    pgs_test::windowApp();
    // A fixed starting date makes each run see the same times.
    clock = fnd::ManualClock::make(fnd::Date::fromReference(800000000.0));
    ASSERT_TRUE(fnd::RunLoop::main().setClock(clock));
    // Here the real windows are installed, where the client tests use a recording fake.
    pgs::Profiles_And_Gps_UI::Install(std::make_shared<pgs::Gps_Windows_UI>());
    // The GPS code reaches the drawer through the controller and its backpanel, so both links are
    // set before any GPS call.
    backpanel.drawer = &drawer;
    controller.backpanel = &backpanel;
    // The GPS manager keeps this pointer to a fixture member beyond the test, so TearDown has to
    // take it back.
    GPSManager::Set_Device_Manager(&device_Manager);
    device_Manager.current = &device;
  }
  void TearDown() override {
    // A warning left open by a test is closed here, and the zero advance lets the run loop finish
    // the closing while the manual clock is still installed.
    if (auto* warning = NQLAutonomouseModeWindowController::existing()) warning->doCloseClick();
    clock->advance(0.0);
    // The shared manager is dropped so that neither its mode nor its pointer to this test's device
    // reaches the next test.
    GPSManager::Reset_Shared_GPS_Manager();
    GPSManager::Set_Device_Manager(nullptr);
    pgs::Profiles_And_Gps_UI::Install(nullptr);
    fnd::RunLoop::main().setClock(fnd::Clock::real());
  }
  // Answers the consent window (screenshot `shot` when given) with Accept or Deny and the box.
  void Answer(bool accept, bool neverAgain, const std::string& shot = {}) {
    // The callback runs after Answer has returned, so it holds copies of the arguments. A null
    // widget means that no such window came up: "(none)" is recorded and any modal run is aborted,
    // so the test fails instead of hanging.
    onModalWindow("NQLPrivacy", [=, this](QWidget* w) {
      shown.push_back(w ? w->windowTitle().toStdString() : "(none)");
      if (!w) return (void)fnd::ModalSession::abort();
      if (!shot.empty()) saveScreenshot(w, shot);
      // The box is set before the click, because the click ends the window and the answer is
      // stored together with the state of the box.
      child<QCheckBox>(w, "mDoNotShowChoice")->setChecked(neverAgain);
      child<QPushButton>(w, accept ? "mAcceptButton" : "mDenyButton")->click();
    });
  }
  // Fails the test if a consent window shows (and closes it).
  void ExpectNoWindow() {
    // Nothing is recorded when no window comes. Tests advance the clock by zero after the call, so
    // that this callback has had its turn before they look at `shown`.
    onModalWindow("NQLPrivacy", [this](QWidget* w) {
      if (w) {
        shown.push_back("unexpected " + w->windowTitle().toStdString());
        w->close();
      }
    });
  }
  // Reads back what the windows stored. Tests convert it with a fallback of -1, so that a missing
  // key cannot pass for a stored 0 or 1.
  static fnd::Value Stored(const std::string& key) { return Defaults().objectForKey(key); }
  // Writes `text` as the bundle resource `name` (under Resources/).
  void Resource(const std::string& name, const std::string& text) {
    // `name` may contain a directory, such as English.lproj, so the parent directories are created
    // as well.
    const std::string path = root.Bundle_Path() + "/Contents/Resources/" + name;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // code under test reads it.
    std::ofstream(path) << text;
  }
  // The sample has parts that must not show up as text (font and colour tables, bold switches) and
  // parts that must be decoded: the escape 'e9 is an é, and the escaped braces are plain braces.
  // Raw line ends mean nothing in RTF; only \\par starts a new line.
  static constexpr const char* kAgreementRtf =
      "{\\rtf1\\ansi{\\fonttbl\\f0\\fswiss Helvetica;}{\\colortbl;\\red255\\green0\\blue0;}\n"
      "\\f0\\b Location privacy\\b0\\par\n"
      "Your position is used only on this computer.\\par\n"
      "Caf\\'e9 \\{test\\}}";

  pgs_test::Private_Root root;
  std::shared_ptr<fnd::ManualClock> clock;
  pgs_test::Test_Controller controller;
  pgs_test::Recording_Backpanel backpanel;
  pgs_test::Recording_Drawer drawer;
  pgs_test::Sim_GPS_Device device;
  pgs_test::Sim_Device_Manager device_Manager;
  // Titles of the consent windows that came up, in order, which also tells how often the user was
  // asked.
  std::vector<std::string> shown;
};

TEST_F(GpsConsentWindows, AnswersAreStoredWithTheNeverAgainChoice) {
  struct Case {
    bool accept, neverAgain;
    int agreement, showKey;
    bool answer;
  };
  // The "Do Not Show" key holds 0 when the box is ticked and 1 when it is not, so 1 means that the
  // window may be shown again. Accepting with the box ticked therefore stores 1 for the agreement
  // and 0 for this key.
  const Case cases[] = {{true, false, 1, 1, true}, {true, true, 1, 0, true}, {false, false, 0, 1, false},
                        {false, true, 0, 0, false}};
  bool first = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.accept ? "accept" : "deny") + (c.neverAgain ? " never again" : ""));
    // An answer left by the previous case could keep the window from showing, so both keys are
    // removed first.
    Defaults().removeObjectForKey("GPS Funcionality Agreed To");
    Defaults().removeObjectForKey("Do Not Show GPS Funcionality Agreement");
    shown.clear();
    Resource("tarvelgpsfuncpca.rtf", kAgreementRtf);
    Answer(c.accept, c.neverAgain, first ? "gps_privacy_consent_functionality" : "");
    first = false;
    // This returns once the callback registered by Answer has clicked a button.
    EXPECT_EQ(NQLPrivacyWindowController::runModal_GPS_FUNC_PCA(), c.answer);
    EXPECT_EQ(shown, std::vector<std::string>{"Privacy Consent Agreement for GPS functionality"});
    EXPECT_EQ(Stored("GPS Funcionality Agreed To").toInteger(-1), c.agreement);
    EXPECT_EQ(Stored("Do Not Show GPS Funcionality Agreement").toInteger(-1), c.showKey);
  }
}

TEST_F(GpsConsentWindows, NoWindowOnceAgreedOrDeniedForGood) {
  struct Case {
    const char* name;
    int agreement, showKey;
    bool answer;
  };
  // An earlier agreement is enough by itself, whatever the second key says. A denial settles the
  // matter only with the second key at 0; with 1 the user would be asked again.
  for (const Case& c : {Case{"agreed before", 1, 1, true}, Case{"denied for good", 0, 0, false},
                        Case{"agreed, never again", 1, 0, true}}) {
    SCOPED_TRACE(c.name);
    Defaults().setObject("GPS Funcionality Agreed To", c.agreement);
    Defaults().setObject("Do Not Show GPS Funcionality Agreement", c.showKey);
    shown.clear();
    ExpectNoWindow();
    EXPECT_EQ(NQLPrivacyWindowController::runModal_GPS_FUNC_PCA(), c.answer);
    // Gives the callback of ExpectNoWindow its turn inside this case, so that it cannot react to a
    // window of the next one.
    clock->advance(0.0);
    // The message part is evaluated only when the check fails, and then `shown` has an entry, so
    // front() is valid.
    EXPECT_TRUE(shown.empty()) << shown.front();
    EXPECT_EQ(Stored("GPS Funcionality Agreed To").toInteger(-1), c.agreement);
  }
}

TEST_F(GpsConsentWindows, NmeaAndApplicationConsentsUseTheirOwnTitlesAndKeys) {
  Answer(true, false, "gps_privacy_consent_nmea");
  EXPECT_TRUE(NQLPrivacyWindowController::runModal_NMEA_PCA());
  EXPECT_EQ(Stored("NMEA Agreement Agreed To").toInteger(-1), 1);
  // The NMEA answer must not touch the key of the GPS functionality consent.
  EXPECT_FALSE(Stored("GPS Funcionality Agreed To"));

  // The applications consent first starts GPS on the adopted device.
  GPSManager::sharedGPSManager().setCurrentGPSDevice(&device);
  Answer(false, true);
  EXPECT_FALSE(NQLPrivacyWindowController::runModal_GPS_APPS_PCA());
  EXPECT_TRUE(device.Called("enableGPS"));
  EXPECT_EQ(Stored("GPS Applications Agreed To").toInteger(-1), 0);
  EXPECT_EQ(Stored("Do Not Show GPS Applications Agreement").toInteger(-1), 0);
  // `shown` is not cleared between the two consents, so it holds both titles in order.
  EXPECT_EQ(shown, (std::vector<std::string>{"Privacy Consent Agreement for NMEA",
                                             "Privacy Consent Agreement for GPS applications"}));
}

TEST_F(GpsConsentWindows, ApplicationsConsentIsNotAskedWithoutARunningGpsDevice) {
  ExpectNoWindow();
  // The result is false as for a denial, but no answer is stored, so the user can still be asked
  // once a device is there.
  EXPECT_FALSE(NQLPrivacyWindowController::runModal_GPS_APPS_PCA());  // no adopted device
  clock->advance(0.0);
  EXPECT_TRUE(shown.empty());
  EXPECT_FALSE(Stored("GPS Applications Agreed To"));
}

TEST_F(GpsConsentWindows, RefusingStopsGpsAndIsRememberedAcceptingStartsIt) {
  GPSManager& manager = GPSManager::sharedGPSManager();
  manager.setCurrentGPSDevice(&device);

  // enableAndStartGPS opens the consent window and waits for it, so the answer has to be
  // registered first.
  Answer(false, true);
  manager.enableAndStartGPS(&device, false);
  // Mode 0 means that GPS is off. The device's call record confirms that the start never got as
  // far as the device.
  EXPECT_EQ(manager.getGPS_Mode(), 0);
  EXPECT_FALSE(device.Called("startGPS"));

  // Remembered: the next start asks nothing and stays off.
  shown.clear();
  ExpectNoWindow();
  manager.enableAndStartGPS(&device, false);
  clock->advance(0.0);
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(manager.getGPS_Mode(), 0);

  // A user who may be asked again and accepts: GPS starts.
  Defaults().setObject("Do Not Show GPS Funcionality Agreement", 1);
  Answer(true, false);
  manager.enableAndStartGPS(&device, false);
  EXPECT_NE(manager.getGPS_Mode(), 0);
  EXPECT_TRUE(device.Called("startGPS"));
}

TEST_F(GpsConsentWindows, AgreementTextIsReadFromTheResourcesAndAMissingOneLeavesTheViewEmpty) {
  Resource("tarvelgpsapppca.rtf", kAgreementRtf);
  NQLPrivacyWindowController window;
  // Called for its effect: it builds the window, so that the text view exists before it is filled.
  window.window();
  window.setAgreementText("tarvelgpsapppca.rtf");
  EXPECT_EQ(window.mAgreementText->toPlainText().toStdString(),
            "Location privacy\nYour position is used only on this computer.\nCaf\u00e9 {test}");
  // A missing file empties the view, so the agreement loaded before does not stay on screen under
  // the wrong consent.
  window.setAgreementText("no-such-agreement.rtf");
  EXPECT_TRUE(window.mAgreementText->toPlainText().isEmpty());
}

TEST_F(GpsConsentWindows, AutonomousWarningShowsAndClosesItselfAfterThirtySeconds) {
  Defaults().setObject("GPS Operating Mode", "Autonomous/Standalone");
  // The warning takes its message from the bundle's strings under the key AUTOGPS_SELECTED, so the
  // file must exist before the window is made.
  Resource("English.lproj/InfoPlist.strings", "\"AUTOGPS_SELECTED\" = \"GPS runs in autonomous mode: the first fix may take several minutes.\";\n");
  // The first call creates the shared controller, shows its window and starts the close timer.
  NQLAutonomouseModeWindowController* warning = NQLAutonomouseModeWindowController::sharedWindowController();
  ASSERT_TRUE(warning->closeTimer());
  EXPECT_DOUBLE_EQ(warning->closeTimer()->fireDate().sinceReference() - clock->now().sinceReference(), 30.0);
  EXPECT_TRUE(warning->window()->isVisible());
  EXPECT_EQ(warning->mWarningMessage->text().toStdString(),
            "GPS runs in autonomous mode: the first fix may take several minutes.");
  // The text set after the show has the room its wrapped lines need.
  QApplication::processEvents();
  // heightForWidth gives the height that the wrapped text needs at the label's present width; a
  // smaller label would cut off lines.
  EXPECT_GE(warning->mWarningMessage->height(), warning->mWarningMessage->heightForWidth(warning->mWarningMessage->width()));
  saveScreenshot(warning->window(), "gps_autonomous_warning");
  // The clock moves exactly to the fire date, which is enough for the timer to fire and the shared
  // controller to go away.
  clock->advance(30.0);
  EXPECT_EQ(NQLAutonomouseModeWindowController::existing(), nullptr);
}

TEST_F(GpsConsentWindows, AutonomousWarningSwitchedOffShowsNothing) {
  // Here 1 means that the window stays away, the opposite of the consent keys, where 1 lets it
  // show.
  Defaults().setObject("Do Not Show Autonomous Warning", 1);
  NQLAutonomouseModeWindowController* warning = NQLAutonomouseModeWindowController::sharedWindowController();
  EXPECT_FALSE(warning->closeTimer());
  // isWindowLoaded is asked first, so that window() is not called on a controller that has not
  // loaded its window.
  EXPECT_FALSE(warning->isWindowLoaded() && warning->window()->isVisible());
}

TEST_F(GpsConsentWindows, AutonomousWarningBoxAndAbort) {
  GPSManager& manager = GPSManager::sharedGPSManager();
  manager.setCurrentGPSDevice(&device);
  manager.startAutonomousGPS();
  // Autonomous GPS runs as mode 2. Asserting it here makes the later drop to 0 the work of the
  // Abort button.
  ASSERT_EQ(manager.getGPS_Mode(), 2);
  NQLAutonomouseModeWindowController* warning = NQLAutonomouseModeWindowController::sharedWindowController();
  warning->mDontShow->setChecked(true);
  // The choice is stored as soon as the box changes, without waiting for the window to close.
  EXPECT_EQ(Stored("Do Not Show Autonomous Warning").toInteger(-1), 1);
  warning->mDontShow->setChecked(false);
  EXPECT_EQ(Stored("Do Not Show Autonomous Warning").toInteger(-1), 0);
  // The count is taken just before the click, because earlier steps may already have closed the
  // drawer.
  const int closesBefore = backpanel.drawer_Closes;
  child<QPushButton>(warning->window(), "mAbortButton")->click();
  EXPECT_EQ(manager.getGPS_Mode(), 0);
  EXPECT_GT(backpanel.drawer_Closes, closesBefore);
  // The controller is released by a turn of the run loop after the click; advancing by zero gives
  // it that turn without moving the time.
  clock->advance(0.0);
  EXPECT_EQ(NQLAutonomouseModeWindowController::existing(), nullptr);
}

// A device controller the GPS manager can adopt, connected or not, on a manager whose quick
// connect setting the test chooses.
class Quick_Connect_Manager : public devices::DeviceManagerDelegate_Defaults {
 public:
  devices::DeviceController* currentDevice() override { return current; }
  bool isQuickConnectSet() override { return quick; }
  // Only counts the call. The device stays unconnected, so a test can tell a connection attempt
  // from an existing connection.
  void connect() override { ++connects; }
  devices::DeviceController* current = nullptr;
  bool quick = false;
  int connects = 0;
};
// Being activated and enabled is fixed to true, which leaves the connection state and the quick
// connect setting as what the cases vary.
class Usable_Device : public devices::DeviceController {
 public:
  bool isActivated() override { return true; }
  bool isEnabled() override { return true; }
};

TEST_F(GpsConsentWindows, VerificationLeftAloneEndsWithOneAndStopsGps) {
  GPSManager& manager = GPSManager::sharedGPSManager();
  manager.setCurrentGPSDevice(&device);
  manager.startAssistedGPS();
  // GPS has to be running first, or mode 0 at the end would prove nothing.
  ASSERT_NE(manager.getGPS_Mode(), 0);
  onModalWindow("NQLQuendalAccountVerification", [this](QWidget* w) {
    if (!w) return (void)fnd::ModalSession::abort();
    saveScreenshot(w, "gps_account_verification");
    // The advance happens inside the modal run, as the user's waiting would. After 30 seconds the
    // window closes itself.
    clock->advance(30.0);  // the close timer, which fires in the modal run too
  });
  // 1 means that the verification was abandoned and GPS is stopped; 0 lets the caller go on.
  EXPECT_EQ(NQLQuendalAccountVerification::doModalQuendalAccountVerification(), 1);
  EXPECT_EQ(manager.getGPS_Mode(), 0);
  EXPECT_GE(backpanel.drawer_Closes, 1);
}

TEST_F(GpsConsentWindows, VerificationConnectNow) {
  struct Case {
    const char* name;
    bool connected, quick;
    int result;
    bool gpsGoesOn;
  };
  // With a connection up, nothing needs to be dialled and the result is 0. Without one, connect()
  // is called in both remaining cases, but only the quick connect setting lets GPS go on;
  // otherwise the result is 1 and GPS stops.
  for (const Case& c : {Case{"already connected", true, false, 0, true}, Case{"quick connect", false, true, 0, true},
                        Case{"neither", false, false, 1, false}}) {
    SCOPED_TRACE(c.name);
    Quick_Connect_Manager devices_Manager;
    Usable_Device controllerDevice;
    controllerDevice.setDelegate(&devices_Manager);
    devices_Manager.current = &controllerDevice;
    devices_Manager.quick = c.quick;
    if (c.connected) controllerDevice.setConnected(true);
    // The GPS manager works with the GPS_Device interface, so the controller is wrapped in its
    // adapter before it is adopted.
    pgs::GPS_Device* adapter = pgs::DeviceController_GPS_Device::For(&controllerDevice);
    device_Manager.current = adapter;
    GPSManager& manager = GPSManager::sharedGPSManager();
    manager.setCurrentGPSDevice(adapter);
    ASSERT_EQ(manager.currentGPSDevice(), adapter);
    // The mode is set directly, so that GPS counts as running without a start that might open
    // windows of its own.
    manager.setGPS_Mode(1);
    onModalWindow("NQLQuendalAccountVerification", [](QWidget* w) {
      if (!w) return (void)fnd::ModalSession::abort();
      child<QPushButton>(w, "mConnectNowButton")->click();
    });
    EXPECT_EQ(NQLQuendalAccountVerification::doModalQuendalAccountVerification(), c.result);
    EXPECT_EQ(manager.getGPS_Mode() != 0, c.gpsGoesOn);
    EXPECT_EQ(devices_Manager.connects, c.connected ? 0 : 1);
    // The device and its manager are local to this pass, so the GPS manager lets go of the adapter
    // before they are destroyed. Resetting it gives the next case a new manager.
    manager.setCurrentGPSDevice(nullptr);
    GPSManager::Reset_Shared_GPS_Manager();
  }
}

// The GPS manager's autonomous start with the windows installed: an account unverified for more
// than 30 days asks first; left alone the question abandons the start, connecting now lets the
// start go on and the warning shows.
TEST_F(GpsConsentWindows, AutonomousStartAsksForVerificationThenWarns) {
  sal::Registry_Eternal_Item_Management eternal;
  eternal.Init_With_Path(root.Path() + "/eternal.plist");
  controller.eternal = &eternal;
  // 30 days are 30 x 86400 = 2592000 seconds, so the last good connection lies one second beyond
  // the limit.
  const fnd::Date when = clock->now().adding(-2592001.0);
  // The record has to be on disk before the start, which looks at the date of the last good
  // connection to decide whether to ask.
  fnd::plist::writeFile(eternal.Registry_File_Path(),
                        fnd::Value::dictionaryOf({{"Good Cellular Connections Total", 3},
                                                  {"Good Cellular Connection Last Date",
                                                   sal::Registry_Eternal_Item_Management::Copy_Date_Into_String(when, 0)}}));
  GPSManager& manager = GPSManager::sharedGPSManager();
  manager.setCurrentGPSDevice(&device);

  onModalWindow("NQLQuendalAccountVerification", [this](QWidget* w) {
    if (!w) return (void)fnd::ModalSession::abort();
    clock->advance(30.0);  // left alone
  });
  // The unanswered question ends with 1, which makes the start return false with GPS off and no
  // warning on screen.
  EXPECT_FALSE(manager.startAutonomousGPS());
  EXPECT_EQ(manager.getGPS_Mode(), 0);
  EXPECT_EQ(NQLAutonomouseModeWindowController::existing(), nullptr) << "no warning for an abandoned start";

  // With a connection already up, "Connect Now" lets the start go on; the warning follows.
  Quick_Connect_Manager devices_Manager;
  Usable_Device controllerDevice;
  controllerDevice.setDelegate(&devices_Manager);
  devices_Manager.current = &controllerDevice;
  // An existing connection is what makes "Connect Now" succeed here, as `quick` stays false.
  controllerDevice.setConnected(true);
  pgs::GPS_Device* adapter = pgs::DeviceController_GPS_Device::For(&controllerDevice);
  device_Manager.current = adapter;
  manager.setCurrentGPSDevice(adapter);
  onModalWindow("NQLQuendalAccountVerification", [](QWidget* w) {
    if (!w) return (void)fnd::ModalSession::abort();
    child<QPushButton>(w, "mConnectNowButton")->click();
  });
  // The question comes up again because the abandoned one did not renew the date. This time the
  // start goes through to mode 2.
  EXPECT_TRUE(manager.startAutonomousGPS());
  EXPECT_EQ(manager.getGPS_Mode(), 2);
  ASSERT_NE(NQLAutonomouseModeWindowController::existing(), nullptr);
  EXPECT_TRUE(NQLAutonomouseModeWindowController::existing()->window()->isVisible());
  // The device, its manager and `eternal` are locals that die before TearDown runs, so the
  // pointers to them are cleared here.
  manager.setCurrentGPSDevice(nullptr);
  controller.eternal = nullptr;
}

}  // namespace
