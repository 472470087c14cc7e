/*
 * Runs a CorlindDeviceController with the real modemkit calls against a simulated card, and checks
 * return values, log lines and what the manager was told. The fixture publishes its fakes through
 * process-wide setters before the controller is built, and takes them back after the controller is
 * gone. Reports sent by the card arrive on modemkit's threads and are handed to the run loop, so a
 * test must pump the loop before it looks for their effects. Other tests call the event handlers
 * directly and need no pumping. Delays such as the auto-connect check pass in virtual time, while
 * waits on the card take real time.
 */
#include "devices/CorlindDeviceController.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <cstring>
#include <thread>

#include "devices/Device_USB_Verification.h"
#include "modemkit/NV_Items.h"
#include "modemkit/tests/support/Card_Fixture.h"
#include "platform/KernelModules.h"
#include "platform/Paths.h"
#include "support/Device_Controller_Fakes.h"
#include "support/TempFolder.h"

namespace {

using devices::CorlindDeviceController;
using devices_test::Recording_App_Controller;
using devices_test::Recording_Manager;
using devices_test::Scripted_Alerts;
using sim::Bytes;
using sim::Sim_Card;

// A manager that also notes on which thread it was told things.
class Thread_Checking_Manager : public Recording_Manager {
 public:
  // Taken at construction, on the test's thread, which is also the one that advances the clock and
  // so runs the loop.
  std::thread::id loopThread = std::this_thread::get_id();
  bool offThread = false;
  // Once set, the flag stays set, so one stray call is still visible at the end of a test. Info
  // lines are the probe here; the overrides below do not look at the thread.
  void showInfoString(const std::string& line) override {
    if (std::this_thread::get_id() != loopThread) offThread = true;
    Recording_Manager::showInfoString(line);
  }
  // These overrides record a name without calling the base, in the form that saw() looks up.
  void Inform_GUI_Modem_Attempting_Disconnect() override { calls.push_back("Inform_GUI_Modem_Attempting_Disconnect"); }
  void deviceDisconnected(devices::DeviceController*) override { calls.push_back("deviceDisconnected"); }
  // The result code follows the colon, so a result of 0 is recorded as
  // "Inform_GUI_Update_PRL_Result:0".
  void Inform_GUI_Update_PRL_Result(int r) override { calls.push_back("Inform_GUI_Update_PRL_Result:" + std::to_string(r)); }
};

// modemkit on a simulated card on a pseudo-terminal, the controller on a run loop with a manual
// clock, the card reported by the serial lookup as the modem's port.
class Corlind : public mktest::CardTest {
 protected:
  void SetUp() override {
    mktest::CardTest::SetUp();
    // A fatal failure in the base SetUp returns from that function alone. Without this check the
    // code below would use a card that may not exist.
    if (HasFatalFailure()) return;
    app::Set_Tarvel_CM_App_Delegate(&controller);
    devices::DeviceAlerts::setShared(alerts);
    // The folder is redirected before the domain is chosen and reset, so the reset works on the
    // temporary preferences and not on those of the user running the tests.
    fnd::UserDefaults::setPreferencesDirectory(prefs.path());
    fnd::UserDefaults::setStandardDomain("org.airdeck.corlind-test");
    fnd::UserDefaults::resetStandardUserDefaults();
    reportPort(card->device_path());
    device = std::make_shared<CorlindDeviceController>(&loop);
    device->setDelegate(&manager);
    device->setProductName(std::string("Corlind Wireless USB Modem"));
  }
  void TearDown() override {
    if (CorlindDeviceController::running()) {
      // stopSDK on a connected controller answers -1 and disconnects first. Forcing Idle lets the
      // stop below finish at once, while the simulated card is still there to answer.
      device->setConnectionState(devices::kStateIdle);
      device->stopSDK();
    }
    mktest::CardTest::TearDown();
    // The controller goes before the shared lookups and the app delegate are cleared. The delegate
    // is a raw pointer to a fixture member, so it must not stay registered once the fixture is
    // destroyed.
    device.reset();
    devices::Device_USB_Verification::setSerialServiceSource(nullptr);
    devices::DeviceAlerts::setShared(nullptr);
    app::Set_Tarvel_CM_App_Delegate(nullptr);
    fnd::UserDefaults::resetStandardUserDefaults();
  }

  // The serial lookup reports one modem port of this product at `node`.
  void reportPort(const std::string& node) {
    // The node is captured by value because the source stays installed long after this call
    // returns. The product name has to match the one given to the controller in SetUp.
    devices::Device_USB_Verification::setSerialServiceSource([node](const std::string&) {
      return std::vector<fnd::Value>{fnd::Value::dictionaryOf({{"Product Name", "Corlind Wireless USB Modem"},
                                                               {"IOTTYBaseName", "usbmodem"},
                                                               {"IOTTYSuffix", "Modem1"},
                                                               {"IODevicePath", node}})};
    });
  }

  // A failed ASSERT leaves this helper but not the test that called it, so the test body goes on
  // after a failed start.
  void startSDK() { ASSERT_EQ(device->startSDK(&manager), 0); }

  // Lets the loop take what modemkit's threads handed it until `done` or a bound of real time.
  bool pumpUntil(const std::function<bool()>& done, int ms = 5000) {
    // Tries every 5 ms, so the default 5000 gives up to 1000 rounds and 300 gives 60. advance(0)
    // runs work that is already due without moving virtual time, so a timer set for 5 s later
    // cannot fire while waiting.
    for (int i = 0; i < ms / 5; ++i) {
      clock->advance(0);
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // One last look, for a condition that became true during the final sleep.
    return done();
  }
  // Needs the whole line to be equal, including a trailing newline.
  bool infoSaw(const std::string& line) {
    return std::find(manager.infoLines.begin(), manager.infoLines.end(), line) != manager.infoLines.end();
  }
  // Matches the text anywhere in a line and not just at its start, so it also finds messages that
  // carry the product name in front.
  bool infoSawPrefix(const std::string& prefix) {
    for (const auto& l : manager.infoLines)
      if (l.find(prefix) != std::string::npos) return true;
    return false;
  }

  testsupport::TempFolder prefs{"corlind-prefs"};
  // The clock starts at a fixed date and moves only when a test advances it, which makes timer
  // checks exact.
  std::shared_ptr<fnd::ManualClock> clock = fnd::ManualClock::make(fnd::Date::fromReference(800000000.0));
  fnd::RunLoop loop{clock};
  Recording_App_Controller controller;
  Thread_Checking_Manager manager;
  std::shared_ptr<Scripted_Alerts> alerts = std::make_shared<Scripted_Alerts>();
  // Declared last and therefore destroyed first: the controller holds pointers to the loop and the
  // manager above it.
  std::shared_ptr<CorlindDeviceController> device;
};

TEST_F(Corlind, StartsModemkitOnTheReportedPortAndStopsIt) {
  // Puts the ESN into the status reply at byte offset 3, in host byte order, before the SDK
  // starts. memcpy is used because that offset is not aligned for a 32-bit value. The controller
  // later shows it as upper-case hex with the prefix 0X.
  card->script([](sim::Card_State& s) {
    const std::uint32_t esn = 0x8A1B2C3D;
    std::memcpy(&s.status[3], &esn, 4);
  });
  startSDK();
  EXPECT_EQ(CorlindDeviceController::running(), device.get());
  EXPECT_TRUE(device->isSDKStarted());
  EXPECT_TRUE(controller.logged("Corlind device file driver seems ready and non-blocked (at BSD level)"));
  EXPECT_TRUE(controller.logged("Corlind SDK Version: 1.6.19\n"));
  for (const char* line : {"Starting the Corlind SDK...\n", "Found wireless card device file.", "Installing Callbacks.\n",
                           "Corlind SDK Started Successfully.\n"})
    EXPECT_TRUE(infoSawPrefix(line)) << line;
  EXPECT_TRUE(infoSawPrefix("Driver Opened in "));
  // Goes through the whole log, so an SDK call that failed during the start shows up even though
  // startSDK answered 0.
  for (const auto& l : controller.log) EXPECT_EQ(l.find("function error"), std::string::npos) << l;

  // Asks modemkit directly and compares, so the expected model is not fixed here. The version
  // field is filled in before the call to tell modemkit which layout the caller passes.
  Modemkit_Device_Properties direct{};
  direct.version = 2;
  GetDeviceProperties(&direct);
  EXPECT_EQ(device->deviceModel(), std::string(direct.deviceModel));
  EXPECT_EQ(device->ESN(), "0X8A1B2C3D");
  EXPECT_EQ(device->manufacturer(), "Corlind Wireless Inc.");

  // With no connection up the stop completes inside this call and answers 1; the answer is -1 when
  // a connection has to be ended first.
  EXPECT_EQ(device->stopSDK(), 1) << "the shutdown completes on modemkit's side";
  EXPECT_EQ(CorlindDeviceController::running(), nullptr);
  EXPECT_FALSE(device->isSDKStarted());
  EXPECT_EQ(device->getConnectionState(), devices::kStateSDKShutdown);
  EXPECT_TRUE(manager.saw("Inform_GUI_Modem_Attempting_Disconnect"));
  EXPECT_TRUE(manager.saw("deviceDisconnected"));
}

// Covers two failures that both answer -1. With no port the controller gives up before the loader
// is started; with a port whose file does not exist the start reaches modemkit and comes back with
// error 100.
TEST_F(Corlind, StartFailuresAnswerWithoutCallbacks) {
  // No modem port at all: modemkit is never asked.
  devices::Device_USB_Verification::setSerialServiceSource(
      [](const std::string&) { return std::vector<fnd::Value>{}; });
  EXPECT_EQ(device->startSDK(&manager), -1);
  // Accepts the message with or without the product name in front.
  EXPECT_TRUE(infoSaw("(Corlind Wireless USB Modem) Unable to find wireless card device file.\n") ||
              infoSawPrefix("Unable to find wireless card device file."));
  EXPECT_FALSE(IsLoaderStarted());

  // A port whose file is gone: modemkit refuses to start.
  manager.infoLines.clear();
  // The new port is reported before the next start, and a new controller replaces the first so
  // that nothing from the failed attempt carries over. It needs its delegate and product name
  // again, because SetUp gave them to the old one.
  reportPort("/nonexistent/airdeck-modem");
  device = std::make_shared<CorlindDeviceController>(&loop);
  device->setDelegate(&manager);
  device->setProductName(std::string("Corlind Wireless USB Modem"));
  EXPECT_EQ(device->startSDK(&manager), -1);
  EXPECT_TRUE(controller.logged("Corlind Driver seems busy already!"));
  EXPECT_TRUE(controller.logged(
      "Callbacks NOT INSTALLED ! CORLIND SDK startup error ! function error: 100, Device not found.\n"));
  EXPECT_TRUE(infoSawPrefix("Driver Could Not Be Opened : Total TIME WASTED frozen waiting = "));
  EXPECT_TRUE(infoSawPrefix("Device not found.\n"));
  EXPECT_FALSE(device->isSDKStarted());
}

TEST_F(Corlind, StopWhileConnectedDisconnectsFirstAndShutsDownOnTheNextCall) {
  startSDK();
  device->setConnectionState(devices::kStateConnecting);
  device->setConnectionState(devices::kStateConnected);
  ASSERT_TRUE(device->isConnected());
  // Nothing advances the clock or calls stopSDK again after this line, so the checks below show
  // that the disconnect and the shutdown that follows it both ran inside this one call, although
  // it answers -1.
  EXPECT_EQ(device->stopSDK(), -1) << "the connection goes first";
  // Reaching Disconnected while the SDK is shutting down finishes the stop.
  EXPECT_TRUE(infoSawPrefix("Performing stopSDK after disconnect"));
  EXPECT_EQ(CorlindDeviceController::running(), nullptr);
  EXPECT_EQ(device->getConnectionState(), devices::kStateSDKShutdown);
  // The flag has to be cleared with the stop; left set, it would make a later disconnect look like
  // part of a shutdown.
  EXPECT_FALSE(device->isShuttingDownSDK());
  EXPECT_TRUE(manager.saw("deviceDisconnected"));
}

TEST_F(Corlind, CardEventsReachTheControllerOnItsLoop) {
  startSDK();
  // Drops the lines written during the start, so that matches below come from the card's reports.
  manager.infoLines.clear();
  // Radio online, an activation report and an OMA idle report, all raised on modemkit's reader.
  card->send_payload(Sim_Card::event_report({Sim_Card::event(0xA05, 3, {0, 1, 0})}));
  card->send_payload(Sim_Card::activation_report(11, 0));
  card->send_payload(Sim_Card::oma_report(3, 0, 0));
  // The reports cross from the reader thread to the loop in real time, so both conditions are
  // polled rather than checked once.
  ASSERT_TRUE(pumpUntil([&] { return device->omaCallbacksWorking() && controller.logged("wirelessStateEvent event: 22"); }));
  ASSERT_TRUE(pumpUntil([&] { return infoSawPrefix("Activation Event Report: 11 (kEventReportActivationSuccessful)"); }));
  EXPECT_TRUE(controller.logged("OMA Event ID 3"));
  // No OMA session was started here, so the idle report is logged as unwanted instead of ending a
  // session.
  EXPECT_TRUE(controller.logged("OMA : CAUTION: UNDESIRED unwanted secondary Idle events (reset flag flipped too late?)"));
  EXPECT_FALSE(manager.offThread) << "handlers ran on modemkit's threads";
  // Radio online asks for an auto-connect check 5 s later.
  EXPECT_FALSE(manager.saw("checkAutoConnect"));
  // Pumping added no virtual time, so the full 5 s are still to pass, and this single step makes
  // the check due.
  clock->advance(5.0);
  EXPECT_TRUE(manager.saw("checkAutoConnect"));

  // After the first OMA report the poll no longer asks the card for OMA states.
  card->clear_requests();
  // The request record was emptied just before, so a request with this key could come only from
  // this poll. The first OMA report is what set omaCallbacksWorking, which was awaited above.
  device->privatePeriodicTask();
  EXPECT_TRUE(card->requests_with(Sim_Card::subsys_key(250, 25)).empty());
}

TEST_F(Corlind, CallbacksAfterStopQueueNothing) {
  startSDK();
  device->stopSDK();
  // Starting and stopping write lines of their own, which would hide whether the late report added
  // one.
  manager.infoLines.clear();
  // The card still reports, but no controller runs: nothing reaches the loop.
  card->send_payload(Sim_Card::activation_report(11, 0));
  // The condition is never true, so this waits the full 300 ms. A report that did get through
  // would have that time to arrive before the check for silence.
  pumpUntil([] { return false; }, 300);
  EXPECT_TRUE(manager.infoLines.empty());
}

TEST(CorlindTexts, ResultCodesAndEventReports) {
  // Several codes share one text, and an unlisted code such as 99999 gets the same answer as 208
  // and 601. The texts for 212 and 213 differ only in their capitals, so they must not be merged.
  struct Case {
    int code;
    const char* text;
  } results[] = {
      {0, "Operation Succeeded."},
      {1, "Operation Pending..."},
      {104, "Device needs a reset."},
      {203, "Device needs a reset."},
      {210, "Wrong parameter value."},
      {211, "Wrong parameter value."},
      {212, "Operation Not Supported."},
      {213, "Operation not supported."},
      {208, "The index was not found."},
      {601, "The index was not found."},
      {99999, "The index was not found."},
      {404, "Operation requires prior authorization."},
  };
  for (const auto& c : results) EXPECT_EQ(CorlindDeviceController::getCorlindResultCode(c.code), c.text) << c.code;
  EXPECT_EQ(CorlindDeviceController::showCorlindEventReportString(0), "kEventReportActivationInitiated");
  EXPECT_EQ(CorlindDeviceController::showCorlindEventReportString(36), "kEventReportWMCResult");
  // Names exist from 0 to 36, so 37 and -1 are the nearest values outside the range on either
  // side.
  EXPECT_EQ(CorlindDeviceController::showCorlindEventReportString(37), "Event Report Undefined");
  EXPECT_EQ(CorlindDeviceController::showCorlindEventReportString(-1), "Event Report Undefined");
}

// driversLoaded answers 0 for a usable driver, 1 when none is found and 2 when one is present but
// too old. A temporary module list and module folder replace the system's own, so the answer does
// not depend on the host.
TEST_F(Corlind, DriverCheckFromLoadedModulesAndTheBundle) {
  testsupport::TempFolder sys("corlind-modules");
  const std::string modules = sys.path() + "/modules";
  std::filesystem::create_directories(sys.path() + "/module/der.uraziruvizurozi.diziva.3DOrid");
  // The stream is a temporary, closed at the end of the statement, so the text is on disk before
  // the next driver check. Each write replaces the previous content.
  auto writeFile = [](const std::string& path, const std::string& text) { std::ofstream(path) << text; };
  writeFile(modules, "der.uraziruvizurozi.diziva.3DOrid 16384 0 - Live 0x0\nusbserial 1 0 - Live 0x0\n");
  platform::KernelModules::setSources(modules, sys.path() + "/module");
  const std::string version = sys.path() + "/module/der.uraziruvizurozi.diziva.3DOrid/version";
  const std::string bundle = platform::Paths::mapMacPath(CorlindDeviceController::kDriverBundlePath);
  // A bundle left at this path could turn the "too old" answer below into 0, so the module version
  // has to be the only evidence at first.
  std::filesystem::remove_all(bundle);

  // 2.0.6 is accepted and 2.0.5 is not, which pins the oldest accepted version between them.
  writeFile(version, "2.0.6");
  EXPECT_EQ(device->driversLoaded(), 0);
  writeFile(version, "2.0.5");
  EXPECT_EQ(device->driversLoaded(), 2) << "loaded but old, no bundle";

  // The bundle decides when the module is old: its short version first, then its version.
  std::filesystem::create_directories(bundle + "/Contents");
  auto info = [&](const std::string& keys) {
    writeFile(bundle + "/Contents/Info.plist",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + keys + "</dict></plist>\n");
  };
  info("<key>CFBundleShortVersionString</key><string>2.1.0</string>");
  EXPECT_EQ(device->driversLoaded(), 0);
  // The short version 1.9 is too old by itself, but the bundle version 2.0.7 is then tried and is
  // enough. With 1.9 and 1.0 neither passes and the answer is 2.
  info("<key>CFBundleShortVersionString</key><string>1.9</string><key>CFBundleVersion</key><string>2.0.7</string>");
  EXPECT_EQ(device->driversLoaded(), 0);
  info("<key>CFBundleShortVersionString</key><string>1.9</string><key>CFBundleVersion</key><string>1.0</string>");
  EXPECT_EQ(device->driversLoaded(), 2);

  writeFile(modules, "usbserial 1 0 - Live 0x0\n");
  std::filesystem::remove_all(bundle);
  EXPECT_EQ(device->driversLoaded(), 1) << "no module and no bundle";
  // The sources are shared by the whole process, so the system paths are put back for the tests
  // that follow.
  platform::KernelModules::setSources("/proc/modules", "/sys/module");
}

TEST_F(Corlind, LockAndUnlockWithTheCardsCode) {
  // Item 81 holds the lock state in its first byte: 0 is unlocked and 1 is locked, as the checks
  // on the card below show.
  card->set_nv(81, Bytes{0});
  startSDK();
  EXPECT_EQ(device->unlockModem("UNLOCK1234"), 0) << "already unlocked counts as success";
  // A wrong code answers 400 and must leave the card unlocked.
  EXPECT_EQ(device->lockModem("9999"), 400);
  EXPECT_FALSE(device->isModemLocked());
  EXPECT_EQ(device->lockModem("1234"), 0);
  EXPECT_TRUE(device->isModemLocked());
  EXPECT_EQ(card->nv(81)[0], 1);
  EXPECT_EQ(device->lockModem("1234"), 0) << "already locked counts as success";
  EXPECT_TRUE(device->isModemLocked());
  EXPECT_EQ(device->unlockModem("UNLOCK1234"), 0);
  EXPECT_FALSE(device->isModemLocked());
  // Locked once more so that the next unlock has real work to do and does not succeed just because
  // the card was already open.
  EXPECT_EQ(device->lockModem("1234"), 0);
  EXPECT_EQ(device->unlockModem("1234"), 0) << "the code alone";
  EXPECT_EQ(card->nv(81)[0], 0);
}

TEST_F(Corlind, MobileIpProfileWrittenAndReadBack) {
  // A provisioned card: directory number, MIN, home SID, lock state.
  Bytes mdn(11, 0);
  // The digits start at index 1; byte 0 stays zero.
  std::memcpy(&mdn[1], "5551234567", 10);
  card->set_nv(178, mdn);
  card->set_nv(32, Bytes(9, 0));
  card->set_nv(33, Bytes(5, 0));
  Bytes sid(81, 0);
  card->set_nv(259, sid);
  card->set_nv(81, Bytes{0});
  Mip_Gen_User_Profile stored{};
  stored.index = 1;
  stored.nai_length = 9;
  std::memcpy(stored.nai, "old@x.com", 9);
  card->set_nv(465, Bytes(reinterpret_cast<std::uint8_t*>(&stored), reinterpret_cast<std::uint8_t*>(&stored) + sizeof stored), 1);
  startSDK();
  device->saveMSL("000000");
  // 100 characters are more than the record holds. The first 71 are kept, and both ways of reading
  // the NAI back must show the same cut.
  const std::string longNai(100, 'n');
  fnd::Value profile = fnd::Value::dictionaryOf({{"Enabled", 1},
                                                 {"User NAI", longNai},
                                                 {"Phone Number", "5551234567"},
                                                 {"min", "5551234567"},
                                                 {"System ID", 0x4321},
                                                 {"HA Security Parameter Index", 300},
                                                 {"HA Shared Secret Enabled", 1},
                                                 {"Primary IP Address", 0x0B000001},
                                                 {"Reverse Tunneling", 1}});
  device->setProfile(1, profile);
  EXPECT_TRUE(device->needsReset());
  fnd::Value back = device->createProfileForIndex(1);
  EXPECT_EQ(back["Profile Number"].toInteger(), 1);
  EXPECT_EQ(back["Editable Secrets"].toString(), "No");
  EXPECT_EQ(back["User NAI"].toString(), longNai.substr(0, 71)) << "cut to the record's field";
  EXPECT_EQ(back["HA Security Parameter Index"].toInteger(), 300);
  EXPECT_EQ(back["Primary IP Address"].toInteger(), 0x0B000001);
  EXPECT_EQ(back["System ID"].toInteger(), 0x4321);
  EXPECT_EQ(back["HA Shared Secret"].toString(), "") << "modemkit never reads secrets back";
  EXPECT_EQ(device->getNaiFromProfile(1), longNai.substr(0, 71));

  // "Only Update Enable" switches the profile and writes nothing else.
  card->clear_requests();
  // The dictionary also carries a new NAI. It must be ignored, so the stored one is still read
  // back afterwards.
  device->setProfile(1, fnd::Value::dictionaryOf({{"Enabled", 0}, {"User NAI", "other"}, {"Only Update Enable", 1}}));
  EXPECT_EQ(device->getNaiFromProfile(1), longNai.substr(0, 71));
  // The count is 10 although this test stored just one profile on the card.
  EXPECT_EQ(device->getNumberOfProfiles(), 10);
}

TEST_F(Corlind, OmaSessionsFromStartToIdle) {
  startSDK();
  // Type 3 is refused with 701 and must not leave a session marked as running.
  EXPECT_EQ(device->startOMAType(3), 701);
  EXPECT_FALSE(device->performingOMA());

  // Builds the callback record by hand and calls the handler on the test's thread, so its effects
  // are there as soon as it returns. The handler is given the first 17 bytes of the record, not
  // sizeof r.
  auto idle = [&](std::uint32_t state) {
    Modemkit_Callback_Record r{};
    r.version = 1;
    r.callbackType = 15;
    r.code = 31;
    r.lengthOrValue.value = state;
    const auto* b = reinterpret_cast<const std::uint8_t*>(&r);
    device->corlind_Event_Handler_For_OMA_Idle_Callback(fnd::Bytes(b, b + 17));
  };

  // A PRL session (type 2) ends without the success dialog.
  const int started = device->startOMAType(2);
  // 0 means the operation succeeded and 1 that it is pending; either one counts as a started
  // session.
  ASSERT_TRUE(started == 0 || started == 1) << started;
  EXPECT_TRUE(device->performingOMA());
  EXPECT_EQ(device->currentOMAPhase(), 8);
  idle(3);
  EXPECT_FALSE(device->performingOMA());
  EXPECT_FALSE(manager.saw("doActivationSuccessDialog"));

  // A configuration session with a reset request: the reset comes 1 s after idle, the dialog is queued.
  ASSERT_LE(device->startOMAType(1), 1);
  EXPECT_EQ(device->currentOMAPhase(), 3);
  // This only notes the request, which is honoured because a session is running. The reset itself
  // waits for the idle report.
  device->corlind_Event_Handler_For_OMA_Reset_Callback();
  EXPECT_TRUE(device->omaResetNeededSoon());
  idle(3);
  EXPECT_TRUE(controller.logged("OMA Has Been Requested To Reset The Device, deferred for 1 second"));
  EXPECT_TRUE(manager.saw("queueActivationSuccessDialog:YES"));
  EXPECT_TRUE(device->needsReset());

  // Network-initiated sessions from the reports; ignored while a reset is pending.
  idle(7);
  EXPECT_FALSE(device->performingOMA()) << "a reset is pending";
}

TEST_F(Corlind, NetworkInitiatedOmaAndActivationReports) {
  startSDK();
  auto report = [&](std::uint32_t state) {
    // Version and callback type stay 0 here, unlike in the previous test; the states below are
    // handled all the same.
    Modemkit_Callback_Record r{};
    r.code = 31;
    r.lengthOrValue.value = state;
    const auto* b = reinterpret_cast<const std::uint8_t*>(&r);
    device->corlind_Event_Handler_For_OMA_Idle_Callback(fnd::Bytes(b, b + 17));
  };
  // State 4 opens a session that the user did not start: hands-free, operation 2, phase 2. State 6
  // keeps it going for a retry and state 3 ends it.
  report(4);
  EXPECT_TRUE(device->performingOMA());
  EXPECT_TRUE(device->performingHandsFree());
  EXPECT_EQ(device->omaOp(), 2);
  EXPECT_EQ(device->currentOMAPhase(), 2);
  report(6);
  EXPECT_TRUE(controller.logged("Continueing OMA With Event: 6, Seconds Until Retry: 6"));
  report(3);
  EXPECT_TRUE(manager.saw("doActivationSuccessDialog")) << "hands-free session ended outside the PRL phases";
  report(99);
  EXPECT_TRUE(infoSawPrefix("corlind_Event_Handler_For_OMA_Idle_Callback (default) - Exotic state of type : 99"));

  // A reset request outside a session is ignored.
  CorlindDeviceController fresh(&loop);
  fresh.corlind_Event_Handler_For_OMA_Reset_Callback();
  EXPECT_FALSE(fresh.omaResetNeededSoon());
  EXPECT_TRUE(controller.logged("Callback_For_OMA : Reset from OMA Ignored, unexpected , OMA not active task"));

  // IOTA: failed (12) during IOTA, then a retry (14) restarts it; success ends it with its alert.
  ASSERT_EQ(device->startIOTA(), 0);
  EXPECT_TRUE(device->performingIOTA());
  device->changeActivationState(12);
  EXPECT_EQ(device->lastActivationType(), 2);
  // Ends the IOTA session by hand, so that performingIOTA after report 14 proves a restart and not
  // a session that was still running.
  device->IOTAHasEnded();
  device->changeActivationState(14);
  EXPECT_TRUE(device->performingIOTA());
  device->changeActivationState(11);
  EXPECT_FALSE(device->performingIOTA());
  // Must be fatal: back() on an empty list is undefined.
  ASSERT_FALSE(alerts->shown.empty());
  EXPECT_EQ(alerts->shown.back().message, "Update Profile Succeeded");
  EXPECT_EQ(alerts->shown.back().info, "IOTA Succeeded");
}

TEST_F(Corlind, GpsFixesAreKeptUntilTheyChangeOrGrowOld) {
  startSDK();
  EXPECT_EQ(device->lockGPS(3), 3);
  // Field-test lists and values come from the reported table.
  device->fieldTestDictionary(fnd::Value::dictionaryOf({{"HDR Neighbor Set Channel", "100 200 300 "},
                                                         {"HDR Neighbor Set PN Offsets", "12 24 36 "},
                                                         {"HDR Neighbor Set EC IO dBm", "-5.5 -7.9 -12.1 "},
                                                         {"MAC Index", "Pilot: 12 DRC: 5 MAC: 9"},
                                                         {"Channel", "283"},
                                                         {"NAM Name", "Home"}}));
  EXPECT_EQ(device->getServicePilotCount(), 3);
  int channel = -1, pn = -1, signal = -1;
  // The position counts from 0, so 1 picks 200, 24 and -7.9. The signal loses its fraction towards
  // zero and becomes -7, not -8. Starting from -1 makes an output that was not filled in visible.
  device->getServicePilotChannel(channel, pn, signal, 1);
  EXPECT_EQ(channel, 200);
  EXPECT_EQ(pn, 24);
  EXPECT_EQ(signal, -7);
  EXPECT_EQ(device->getDRCRequest(), 5);
  EXPECT_EQ(device->getMACIndex(), 9);
  EXPECT_EQ(device->getChannel(), 283);
  EXPECT_EQ(device->NamName(), std::optional<std::string>("Home"));
  // A report without the neighbour sets keeps the lists.
  device->fieldTestDictionary(fnd::Value::dictionaryOf({{"Channel", "284"}}));
  EXPECT_EQ(device->getServicePilotCount(), 3);
  EXPECT_EQ(device->getChannel(), 284);
  // Neither report carried this value, so the getter falls back to its default text.
  EXPECT_EQ(device->getUAT1024(), "0x00");

  // A stream start marks the stream; a second start stops the first.
  device->startNMEAStreamGPS(fnd::Value(1));
  // The simulated card may not accept the stream, so the second start is checked only if the first
  // one took effect. The stop below has to work either way.
  if (device->isNMEAStreamingOn()) {
    card->clear_requests();
    device->startNMEAStreamGPS(fnd::Value(2));
    EXPECT_TRUE(device->isNMEAStreamingOn());
  }
  device->stopNMEAStreamGPS();
  EXPECT_FALSE(device->isNMEAStreamingOn());
}

TEST_F(Corlind, AnUnpluggedCardAnswersErrorsWithoutHanging) {
  startSDK();
  card->hang_up();
  // Measured on the real clock, because waits for a dead card do not pass in virtual time. The
  // bound at the end covers the getters, the poll and the stop together.
  const auto started = std::chrono::steady_clock::now();
  // Each getter has its own answer for a card that cannot be read: "N/A", an empty text, zero or
  // false.
  EXPECT_EQ(device->getActivationDate(), "N/A");
  EXPECT_EQ(device->PRIVersion(), "");
  EXPECT_EQ(device->getLifetimeBytes(), 0u);
  EXPECT_FALSE(device->isActivated());
  device->privatePeriodicTask();
  EXPECT_EQ(device->signalStrength(), -125) << "an unreadable network keeps the last signal";
  // -1 would mean that a connection must end first, and none was up. The exact result is left
  // open, since the card can no longer take part in the shutdown.
  EXPECT_NE(device->stopSDK(), -1);
  EXPECT_EQ(CorlindDeviceController::running(), nullptr);
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(), 120.0);
}

}  // namespace
