/*
 * Drives the switching between the 3G and the 4G side of one modem, together with its low-power
 * scans, start-up and reset, against fakes that record what they are asked. The fixture pairs a
 * device for the 3G side with a sibling for the 4G side and lets the manager fake point at both.
 * Tests set the states of the two, call one operation, move the manual clock and then read the
 * recorded calls and log lines. Waits of seconds or minutes thus pass at once and at exact times.
 * The fakes for the manager, the app controller and GPS live through a whole test, also when the
 * device pair is built anew, so earlier records have to be cleared where they could satisfy a
 * later check.
 */
#include "devices/DualModeDeviceController.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/DualModeDeviceController_Fakes.h"
#include "support/TempFolder.h"

namespace {

using devices::DualModeDeviceController;
using devices_test::Dual_Mode_Manager;
using devices_test::Feature_App_Controller;
using devices_test::Recording_GPS_Manager;
using devices_test::Sibling_Device;

// The dual-mode layer with its five device operations recorded.
class Test_Dual : public DualModeDeviceController {
 public:
  using DualModeDeviceController::DualModeDeviceController;
  // The defaults describe an activated, unlocked dual-mode modem; a test changes the one answer it
  // needs.
  bool dual = true, activated = true, locked = false, byWorkMode = true;
  // Holds the calls in order, because the order is part of what is checked: the old side has to go
  // off before the new one comes on.
  std::vector<std::string> ops;
  int autoActivationChecks = 0;

  bool supportsDualMode() override { return dual; }
  bool isActivated() override { return activated; }
  bool isModemLocked() override { return locked; }
  bool isEnabledByWorkMode() override { return byWorkMode; }
  void readWorkMode() override { ops.push_back("readWorkMode"); }
  void switch4gOn() override { ops.push_back("switch4gOn"); }
  void switch4gOff() override { ops.push_back("switch4gOff"); }
  void switch3gOn() override { ops.push_back("switch3gOn"); }
  void switch3gOff() override { ops.push_back("switch3gOff"); }
  // Unlike the radio switches, which only record, this one goes on to the real method, so the
  // reset test sees its effects.
  int privateResetDevice() override {
    ops.push_back("privateResetDevice");
    return DualModeDeviceController::privateResetDevice();
  }
};

class DualMode : public ::testing::Test {
 protected:
  // The defaults get their own folder and domain before they are reset, so the reset cannot reach
  // other preferences. The app delegate and the GPS manager are in place before the first device
  // is built.
  void SetUp() override {
    fnd::UserDefaults::setPreferencesDirectory(prefs.path());
    fnd::UserDefaults::setStandardDomain("org.airdeck.dualmode-test");
    fnd::UserDefaults::resetStandardUserDefaults();
    app::Set_Tarvel_CM_App_Delegate(&controller);
    devices::GPSManagerServices::setShared(&gps);
    make();
  }
  void TearDown() override {
    // The devices go first, while the shared GPS manager and the app delegate are still set, so
    // that nothing they do on destruction meets a missing one.
    device.reset();
    sibling.reset();
    devices::GPSManagerServices::setShared(nullptr);
    app::Set_Tarvel_CM_App_Delegate(nullptr);
    fnd::UserDefaults::resetStandardUserDefaults();
  }
  // Replaces both devices, which drops any switch or timer state of the old pair. The manager
  // holds plain pointers, so all three must be set again here, or they would point to freed
  // devices.
  void make() {
    device = std::make_shared<Test_Dual>(&loop);
    device->setDelegate(&manager);
    device->setProductName(std::string("Sierra Wireless AC250U"));
    sibling = std::make_shared<Sibling_Device>(&loop);
    manager.sibling = sibling.get();
    manager.current = device.get();
    manager.ready = device.get();
  }
  // The 3G library started, 3G side active, idle.
  void startIdle() {
    device->setSDKStarted(true);
    device->setConnectionState(devices::kStateIdle);
  }
  // The values are texts, as features come from the app controller, and the interval is in
  // minutes: "15" becomes 900 seconds. Call it before startIdle(), after which the scan timer is
  // already set.
  void enableScanning(const std::string& cycles = "4", const std::string& minutes = "15") {
    controller.features["LowPowerScanModeEnabled"] = "true";
    controller.features["4GLowPowerScanTimerCycles"] = cycles;
    controller.features["4GLowPowerScanTimer"] = minutes;
  }
  void advance(double seconds) { clock->advance(seconds); }

  testsupport::TempFolder prefs{"dualmode-prefs"};
  // Starts at a fixed date and moves only through advance(), so no result depends on the real
  // time.
  std::shared_ptr<fnd::ManualClock> clock = fnd::ManualClock::make(fnd::Date::fromReference(800000000.0));
  fnd::RunLoop loop{clock};
  Feature_App_Controller controller;
  Dual_Mode_Manager manager;
  Recording_GPS_Manager gps;
  std::shared_ptr<Test_Dual> device;
  std::shared_ptr<Sibling_Device> sibling;
};

TEST_F(DualMode, SwitchTo4GWaitsForTheConnected3GSideToGoIdle) {
  startIdle();
  device->setConnectionState(devices::kStateConnecting);
  device->setConnectionState(devices::kStateConnected);
  // False means that the switch has been put off, not refused. The device disconnects the 3G side
  // and tries again by itself, without another call.
  EXPECT_FALSE(device->enableWiMAX());
  EXPECT_TRUE(manager.saw("disconnect"));
  EXPECT_TRUE(controller.logged("Disconnecting 3G Before Switch To 4G"));
  EXPECT_FALSE(device->isWiMAXEnabled());

  device->setConnectionState(devices::kStateDisconnecting);
  // The first retry falls due here, at 2 seconds. It finds the 3G side still disconnecting, so it
  // logs the wait and sets the next retry for 4 seconds.
  advance(2.0);
  EXPECT_TRUE(controller.logged("Waiting For 3G Disconnect Before Switch To 4G"));
  EXPECT_FALSE(device->isWiMAXEnabled());

  device->setConnectionState(devices::kStateIdle);
  advance(1.9);
  EXPECT_FALSE(device->isWiMAXEnabled()) << "the retry comes 2 seconds after the last one";
  // Brings the clock to 4.1 seconds, just past the second retry. Going idle at 2 seconds did not
  // trigger the switch by itself.
  advance(0.2);
  EXPECT_TRUE(device->isWiMAXEnabled());
  EXPECT_EQ(device->ops, (std::vector<std::string>{"switch3gOff", "switch4gOn", "readWorkMode"}));
  EXPECT_TRUE(gps.saw("clearCurrentGPSDevice"));
  EXPECT_TRUE(manager.saw("stopConnectionRetries"));
  EXPECT_TRUE(controller.logged("Dual Mode WiMAX Enabled"));
}

TEST_F(DualMode, SwitchTo4GIsImmediateWithoutAStartedLibraryOrDualMode) {
  // There is no running 3G side to wait for, so the switch is done within the call.
  EXPECT_TRUE(device->enableWiMAX()) << "library not started";
  make();
  device->dual = false;
  startIdle();
  EXPECT_TRUE(device->enableWiMAX()) << "not a dual-mode device";
  make();
  startIdle();
  manager.sibling = nullptr;
  EXPECT_FALSE(device->enableWiMAX()) << "no 4G side yet";
  EXPECT_TRUE(controller.logged("Waiting For 4G To Start Before Switch To 4G"));
  manager.sibling = sibling.get();
  // The request made without a sibling is still pending; the retry picks up the sibling that has
  // appeared since.
  advance(2.0);
  EXPECT_TRUE(device->isWiMAXEnabled());
}

TEST_F(DualMode, SwitchTo3GDuringShutdownDisconnectsTheSiblingOnceWithoutRetrying) {
  startIdle();
  ASSERT_TRUE(device->enableWiMAX());
  sibling->state = devices::kStateConnected;
  device->shutdownDualMode();
  EXPECT_TRUE(device->isDualModeShuttingDown());
  EXPECT_EQ(sibling->disconnects, 1);
  EXPECT_EQ(sibling->prepares, 1);
  EXPECT_FALSE(sibling->preparingForDisable()) << "the mark is taken back during a shutdown";
  // Long enough for fifteen retries at 2-second steps. The disconnect count staying at 1 shows
  // that none was set.
  advance(30.0);
  EXPECT_EQ(sibling->disconnects, 1);
  // The switch is left unfinished during a shutdown, so the 4G side still counts as the active
  // one.
  EXPECT_TRUE(device->isWiMAXEnabled());
}

TEST_F(DualMode, SwitchTo3GWaitsPerSiblingStateThenSwitches) {
  struct Row {
    int state;
    const char* log;
    // A sibling that is connecting or authenticating is told to disconnect. A search is aborted
    // and a disconnected sibling is just waited for, both without a disconnect call.
    int disconnects;
  };
  const Row rows[] = {
      {devices::kStateConnecting, "Disconnecting 4G Before Switch To 3G", 1},
      {devices::kStateAuthentication, "Disconnecting 4G Before Switch To 3G", 1},
      {devices::kStateSearchingForNetwork, "Aborting 4G Search Before Switch To 3G", 0},
      {devices::kStateDisconnected, "Waiting For 4G Disconnect Before Switch To 3G", 0},
  };
  for (const Row& row : rows) {
    make();
    // make() does not clear these records, and the first two rows expect the same log line, so a
    // line from the first would satisfy the second.
    controller.log.clear();
    gps.calls.clear();
    startIdle();
    ASSERT_TRUE(device->enableWiMAX());
    // Removes the three calls of the switch to 4G, so the list compared below holds the way back
    // alone.
    device->ops.clear();
    sibling->state = row.state;
    device->disableWiMAX();
    EXPECT_TRUE(controller.logged(row.log)) << row.state;
    EXPECT_EQ(sibling->disconnects, row.disconnects) << row.state;
    EXPECT_TRUE(device->isWiMAXEnabled()) << row.state;
    // Nothing happens at this moment; the retry 2 seconds later finds the sibling idle and
    // completes the switch.
    sibling->state = devices::kStateIdle;
    advance(2.0);
    EXPECT_FALSE(device->isWiMAXEnabled()) << row.state;
    EXPECT_EQ(device->ops, (std::vector<std::string>{"switch4gOff", "switch3gOn", "readWorkMode"})) << row.state;
    EXPECT_TRUE(gps.saw("setCurrentGPSDevice")) << row.state;
    EXPECT_FALSE(sibling->preparingForDisable()) << row.state;
  }
}

TEST_F(DualMode, SwitchTo3GClearsTheSwitchingFlagAndAsksForConnectionLater) {
  startIdle();
  ASSERT_TRUE(device->enableWiMAX());
  manager.switchingTo3g = true;
  device->disableWiMAX();
  EXPECT_TRUE(manager.saw("setSwitchingTo3g:NO"));
  // The request for a connection must not come in the same step as the switch; it follows within
  // the next 3 seconds.
  EXPECT_FALSE(manager.saw("shouldBeConnected"));
  advance(3.0);
  EXPECT_TRUE(manager.saw("shouldBeConnected"));
}

TEST_F(DualMode, LowPowerScanCyclesFollowTheLimit) {
  struct Row {
    std::string cycles;
    int expectedScans;  // within 10 cycles' time
  };
  // A limit of 1 or 4 allows that many cycles of four scans, so 4 or 16 in total, however long the
  // clock runs on. With -1 there is no limit, and the ten rounds give 40.
  const Row rows[] = {{"1", 4}, {"4", 16}, {"-1", 40}};
  for (const Row& row : rows) {
    make();
    enableScanning(row.cycles, "15");
    startIdle();
    ASSERT_TRUE(device->isLowPowerScanEnabled());
    // One round is 928 seconds: the interval of 900 and 28 for four scans at 7 seconds each.
    for (int cycle = 0; cycle < 10; ++cycle) advance(900.0 + 4 * 7.0);
    EXPECT_EQ(sibling->lowPowerScans, row.expectedScans) << "cycles " << row.cycles;
  }
}

TEST_F(DualMode, ACycleIsFourScansSevenSecondsApartAfterTheInterval) {
  enableScanning("4", "15");
  startIdle();
  EXPECT_TRUE(controller.logged("Low Power Scan Timer Set To Start In 900.000000 Seconds"));
  advance(899.0);
  EXPECT_EQ(sibling->lowPowerScans, 0);
  advance(1.0);
  EXPECT_EQ(sibling->lowPowerScans, 1);
  EXPECT_TRUE(controller.logged("Perform Low Power Scan # 4 (1)"));
  advance(7.0 * 3);
  EXPECT_EQ(sibling->lowPowerScans, 4);
  // The cycle is complete 21 seconds after its first scan. The limit has gone down from 4 to 3,
  // and the count within the cycle is back at 0 for the next one.
  EXPECT_EQ(device->lowPowerScanLimit(), 3);
  EXPECT_EQ(device->lowPowerScanCount(), 0);
}

TEST_F(DualMode, ScanWhileConnectedAndActiveIsSkippedButCounted) {
  enableScanning();
  startIdle();
  device->setConnectionState(devices::kStateConnecting);
  device->setConnectionState(devices::kStateConnected);
  // The connected flag is separate from the connection state and has to be set as well; the log
  // line checked below prints both.
  device->setConnected(true);
  advance(900.0);
  EXPECT_EQ(sibling->lowPowerScans, 0);
  // The skipped scan uses up its place in the cycle, so the count rises although the sibling was
  // never asked.
  EXPECT_EQ(device->lowPowerScanCount(), 1);
  EXPECT_TRUE(controller.logged("Skip Low Power Scan # 4 (1)"));
  EXPECT_TRUE(controller.logged("Device State: 2, Connected: 1, Dormant: 0"));
  device->setCallDormant(true);
  advance(7.0);
  EXPECT_EQ(sibling->lowPowerScans, 1) << "a dormant call allows the scan";
}

TEST_F(DualMode, ScanStopsWhenTheDeviceIsNotTheReadyOne) {
  enableScanning();
  startIdle();
  // Changed after the timer was set, so it is the firing timer that must notice that the device is
  // no longer the ready one.
  manager.ready = nullptr;
  advance(900.0);
  EXPECT_EQ(device->lowPowerScanCount(), 0);
  EXPECT_FALSE(device->isLowPowerScanTimerRunning()) << "an early exit ends the chain";
  manager.ready = device.get();
  // Covers two more intervals of 900 seconds. Being the ready device again does not restart the
  // chain.
  advance(2000.0);
  EXPECT_EQ(sibling->lowPowerScans, 0);
}

TEST_F(DualMode, ScanningNeedsTheFeatureAndCustomValuesComeFromTheDefaults) {
  startIdle();
  EXPECT_FALSE(device->isLowPowerScanEnabled());
  EXPECT_FALSE(device->isLowPowerScanTimerRunning());

  auto& defaults = fnd::UserDefaults::standardUserDefaults();
  defaults.setBool("Use Custom LPSM Values", true);
  defaults.setInteger("LPSM Max Tries", 2);
  defaults.setDouble("LPSM Time Interval", 60.0);
  // A new device is needed for the custom values to be taken up. They win over the features: 2
  // tries instead of 9 and 60 seconds instead of 30 minutes.
  make();
  enableScanning("9", "30");
  startIdle();
  EXPECT_EQ(device->lowPowerScanLimit(), 2);
  EXPECT_DOUBLE_EQ(device->scanInterval(), 60.0);
  advance(60.0);
  EXPECT_EQ(sibling->lowPowerScans, 1);
}

TEST_F(DualMode, MergedStateFollowsTheSiblingOfAnActivatedDevice) {
  startIdle();
  sibling->started = false;
  // The device's own library has been started by startIdle(), yet the merged answer is no until
  // the 4G side has started too.
  EXPECT_FALSE(device->isSDKStarted());
  EXPECT_EQ(device->connectionState(), devices::kStateSDKStartup);
  sibling->started = true;
  EXPECT_TRUE(device->isSDKStarted());
  EXPECT_EQ(device->connectionState(), devices::kStateIdle);
  device->activated = false;
  sibling->started = false;
  EXPECT_TRUE(device->isSDKStarted()) << "a device that is not activated does not wait for its 4G side";
}

TEST_F(DualMode, BarsShowTheSiblingWhileThe4GItemsShow) {
  struct Row {
    bool showing;
    int siblingBars;
    int dBm;
    int bars;
  };
  // While the 4G items are hidden, the bars come from the device's own signal, 5 at -80 dBm. While
  // they show, the sibling's count is reduced to 0 or 1: 5 and 2 give 1, and 1 gives 0.
  const Row rows[] = {{false, 5, -80, 5}, {true, 5, -80, 1}, {true, 1, -80, 0}, {true, 2, -120, 1}};
  for (const Row& row : rows) {
    manager.showing4G = row.showing;
    sibling->barCount = row.siblingBars;
    device->setSignalStrength(row.dBm);
    EXPECT_EQ(device->bars(), row.bars) << row.showing << " " << row.siblingBars;
  }
}

TEST_F(DualMode, WaitFor3GTimerHoldsAutoConnectForThreeSeconds) {
  startIdle();
  device->setConnectionState(devices::kStateSDKStartup);
  device->startWaitFor3gTimer();
  EXPECT_TRUE(manager.saw("setWaitFor3gDevice:YES"));
  // Asked for during the wait, so the check is held back; the log line at the end of this part
  // shows that it was not lost.
  device->checkForAutoActivation(0);
  advance(2.9);
  EXPECT_FALSE(manager.saw("setWaitFor3gDevice:NO"));
  advance(0.1);
  EXPECT_TRUE(manager.saw("setWaitFor3gDevice:NO"));
  EXPECT_EQ(device->getConnectionState(), devices::kStateIdle);
  EXPECT_FALSE(manager.saw("checkAutoConnect"));
  // The automatic connection follows one second after the wait ends, not together with it.
  advance(1.0);
  EXPECT_TRUE(manager.saw("checkAutoConnect"));
  EXPECT_TRUE(controller.logged("Checking For Auto Activation")) << "the postponed check ran once the wait ended";

  // The first part has already recorded the YES that must not appear in the second, so the calls
  // are cleared.
  manager.calls.clear();
  device->byWorkMode = false;
  device->startWaitFor3gTimer();
  EXPECT_FALSE(device->isWaitFor3gTimerRunning());
  EXPECT_FALSE(manager.saw("setWaitFor3gDevice:YES"));
}

// An activated device starts on the 4G side, with technology 1 selected and 3G kept as fallback.
// One that is not activated stays on 3G, with technology 2, and the manager's current device is
// cleared.
TEST_F(DualMode, StartUpPicksTheSideByActivation) {
  startIdle();
  device->checkDualModeStartupState();
  EXPECT_TRUE(device->isWiMAXEnabled());
  EXPECT_TRUE(manager.saw("setWaitForWiMAXDevice:YES"));
  EXPECT_TRUE(manager.saw("selectDeviceWithIcon:1:YES"));
  EXPECT_TRUE(manager.saw("set3gFallback:YES"));
  EXPECT_TRUE(gps.saw("setCurrentGPSDevice:nil"));

  make();
  device->activated = false;
  startIdle();
  device->checkDualModeStartupState();
  EXPECT_FALSE(device->isWiMAXEnabled());
  EXPECT_TRUE(manager.saw("setCurrentDevice:nil"));
  EXPECT_TRUE(manager.saw("selectDeviceWithIcon:2:YES"));
}

TEST_F(DualMode, ResetRemembersTheActiveSideAndStopsTheSibling) {
  startIdle();
  ASSERT_TRUE(device->enableWiMAX());
  EXPECT_EQ(device->resetDevice(), 0);
  // Remembers that 4G was active before the reset, since the device itself falls back to 3G.
  EXPECT_EQ(device->lastMode(), 2);
  EXPECT_FALSE(device->isWiMAXEnabled()) << "a reset goes back to the 3G side";
  EXPECT_EQ(sibling->stopSDKs, 1);
  EXPECT_TRUE(manager.saw("setSwitchingTo3g:NO"));
  EXPECT_TRUE(manager.saw("setWaitFor3gDevice:YES"));

  device->setConnected(true);
  const size_t stops = sibling->stopSDKs;
  // The result is 0 here too, so it does not tell whether a reset took place. The unchanged number
  // of library stops does.
  EXPECT_EQ(device->resetDevice(), 0);
  EXPECT_EQ(sibling->stopSDKs, stops) << "nothing while connected";
}

TEST_F(DualMode, StartedLibraryTellsTheManagerAndSavesTheWorkMode) {
  device->setSDKStarted(true);
  EXPECT_TRUE(manager.saw("setDualMode:YES"));
  device->setSDKStarted(false);
  EXPECT_TRUE(manager.saw("setDualMode:NO"));
  device->saveWorkMode();
  // The value saved here is -1; in this fixture readWorkMode() only records its call and reads no
  // mode from a modem.
  EXPECT_EQ(fnd::UserDefaults::standardUserDefaults().integerForKey("Last Known Work Mode State"), -1);
}

}  // namespace
