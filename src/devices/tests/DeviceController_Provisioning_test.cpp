// Provisioning bookkeeping of the device controller base: the automatic activation check, OMA and
// IOTA with their time-outs, self-activation, the device reset with its guard timer, diagnostics
// mode counted by its callers, and the MSL kept in memory -- in virtual time.

#include <gtest/gtest.h>

#include "support/Device_Controller_Fakes.h"

namespace devices_test {
namespace {

using namespace devices;

// Drives a test device against recording fakes and a virtual clock, so that time-outs of minutes
// are checked without waiting. The fixture starts the SDK and lets the first idle activation check
// pass, then empties the manager, application and alert records, so a test sees just what it
// causes itself. The tests set fields on the device or the manager, call one entry point, step the
// clock and compare the recorded calls. Time-outs are checked on both sides of their limit,
// usually a tenth of a second before and after it.
class Provisioning : public Device_Controller_Test {
 protected:
  void SetUp() override {
    Device_Controller_Test::SetUp();
    device->setSDKStarted(true);
    // The check runs three seconds after the first idle state, so 3.5 s takes it past that point.
    // Clearing the records any earlier would leave its calls in them.
    advance(3.5);  // the activation check of the first idle state has run
    manager.calls.clear();
    controller.calls.clear();
    controller.log.clear();
    alerts->shown.clear();
  }
};

// Each row prepares one combination of device, manager and application state, runs the check once
// and compares who was called. The expected lists name calls that have to appear; further calls in
// the records do not fail a row.
TEST_F(Provisioning, AutomaticActivationCheck) {
  struct Case {
    const char* what;
    std::function<void(Test_Device&, Recording_Manager&, Recording_App_Controller&, Scripted_Alerts&)> prepare;
    // Passed on to the check. With 1, a device that is already activated still goes through the
    // activation path; with 0, an activated device with a valid NAI ends the check.
    int force;
    std::vector<std::string> managerSaw, appSaw, deviceSaw;
    size_t alertsShown;
    bool hidden;
  };
  using D = Test_Device;
  using M = Recording_Manager;
  using A = Recording_App_Controller;
  using S = Scripted_Alerts;
  const std::vector<Case> cases = {
      {"activated with a valid NAI: nothing",
       [](D& d, M&, A&, S&) {
         // Both values are needed here. The next row sets the activated flag alone, and the check
         // then starts IOTA to get the NAI.
         d.activated = true;
         d.nai = "user@carrier";
       },
       0, {}, {}, {}, 0, false},
      {"activated, NAI unknown, no OMA: IOTA",
       [](D& d, M&, A&, S&) { d.activated = true; }, 0, {}, {"doIOTA"}, {}, 0, false},
      {"OMA device, user agrees", [](D& d, M&, A&, S& s) { d.oma = true; s.answers = {0}; }, 0, {"startOMA"}, {},
       {"privatePeriodicTask"}, 1, false},
      {"OMA device, user declines", [](D& d, M&, A&, S& s) { d.oma = true; s.answers = {1}; }, 0,
       {"queueActivationSuccessDialog:NO"}, {}, {}, 1, false},
      {"OMA device in the Ostrowave edition: no question",
       [](D& d, M&, A& a, S&) {
         d.oma = true;
         a.ostrowave = true;
       },
       0, {"startOMA"}, {}, {}, 0, false},
      {"OMA device in the Harrowgate edition: no question",
       [](D& d, M&, A& a, S&) {
         d.oma = true;
         a.harrowgate = true;
       },
       0, {"startOMA"}, {}, {}, 0, false},
      {"OMA session already started by the network: hands-free, hidden",
       [](D& d, M&, A&, S&) {
         // The session is already running on the network's side, so no question is asked and the
         // connection made for it is hidden from the user.
         d.oma = true;
         d.omaStarted = true;
       },
       0, {"startOMA"}, {}, {}, 0, true},
      {"OMA device while on WiMAX: ends at once",
       [](D& d, M&, A&, S&) {
         // WiMAX rules the OMA session out before any question: no alert is shown, and the
         // activation result is queued as NO, just as when the user declines.
         d.oma = true;
         d.wimaxEnabled = true;
       },
       0, {"queueActivationSuccessDialog:NO"}, {}, {}, 0, false},
      {"IOTA through the prompt, user agrees", [](D& d, M&, A&, S& s) { d.iota = 24; s.answers = {0}; }, 0, {},
       {"doIOTA"}, {}, 1, false},
      {"IOTA through the prompt, user declines", [](D& d, M&, A&, S& s) { d.iota = 24; s.answers = {1}; }, 0,
       {"queueActivationSuccessDialog:NO"}, {}, {}, 1, false},
      {"IOTA through the prompt while on WiMAX",
       [](D& d, M&, A&, S&) {
         // The value 24 leads to the question, while 3 in the rows below goes straight to manual
         // activation. WiMAX ends this path too before the question is asked.
         d.iota = 24;
         d.wimaxEnabled = true;
       },
       0, {"queueActivationSuccessDialog:NO"}, {}, {}, 0, false},
      {"other IOTA: manual activation", [](D& d, M&, A&, S&) { d.iota = 3; }, 0, {}, {"doManualActivateDevice"}, {}, 0,
       false},
      {"forced on an activated device takes the activation path",
       [](D& d, M&, A&, S&) {
         // These two values would end an unforced check at once, as in the first row. With force 1
         // they are passed over and the IOTA value 3 decides, giving manual activation.
         d.activated = true;
         d.nai = "user@carrier";
         d.iota = 3;
       },
       1, {}, {"doManualActivateDevice"}, {}, 0, false},
      {"a self-activation device is left alone",
       [](D& d, M& m, A&, S&) {
         // With an IOTA value of 3 the check would otherwise ask for manual activation, so the
         // silence in this row comes from the manager's flag. The two rows after it use the same
         // value for the same reason.
         d.iota = 3;
         m.dsa = true;
       },
       0, {}, {}, {}, 0, false},
      {"while waiting for a reset", [](D& d, M& m, A&, S&) {
         d.iota = 3;
         m.waitingForReset = true;
       },
       0, {}, {}, {}, 0, false},
      {"SDK not started", [](D& d, M&, A&, S&) {
         d.iota = 3;
         d.setSDKStarted(false);
       },
       0, {}, {}, {}, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    c.prepare(*device, manager, controller, *alerts);
    device->checkForAutoActivation(c.force);
    // Gives work that the check leaves for the loop time to run before the records are compared.
    advance(0.1);
    for (const auto& call : c.managerSaw) EXPECT_TRUE(manager.saw(call)) << call;
    for (const auto& call : c.appSaw) EXPECT_TRUE(controller.saw(call)) << call;
    for (const auto& call : c.deviceSaw) EXPECT_TRUE(device->saw(call)) << call;
    EXPECT_EQ(alerts->shown.size(), c.alertsShown);
    // Rows without a question leave the list empty, so the first alert is read after this test
    // only.
    if (!alerts->shown.empty()) {
      EXPECT_EQ(alerts->shown[0].message, "One Touch Activation");
      EXPECT_EQ(alerts->shown[0].defaultButton, "Yes");
      EXPECT_EQ(alerts->shown[0].otherButton, "No");
      EXPECT_TRUE(alerts->shown[0].allowCancel);
      EXPECT_FALSE(alerts->shown[0].allowIgnore);
    }
    EXPECT_EQ(device->isHiddenConnection(), c.hidden);
    if (c.managerSaw.empty()) EXPECT_FALSE(manager.saw("startOMA"));
    if (c.appSaw.empty()) {
      EXPECT_FALSE(controller.saw("doIOTA"));
      EXPECT_FALSE(controller.saw("doManualActivateDevice"));
    }
  }
}

// The first call finds the NAI unknown, logs that and leaves a second check with 1 for the next
// pass of the loop. That second check ignores the activated flag, so the OMA question appears and
// answer 0, the default button, starts the session.
TEST_F(Provisioning, ActivatedOMADeviceWithUnknownNAIChecksAgainOnTheActivationPath) {
  device->activated = true;
  device->oma = true;
  alerts->answers = {0};
  device->checkForAutoActivation(0);
  EXPECT_TRUE(controller.logged(
      "NOTE : isNaiValid FALSE! will checkForAutoActivation with a device reset upon conclusion, even though it *IS* "
      "reporting isActivated"));
  EXPECT_TRUE(alerts->shown.empty());
  advance(0);  // the check again, with 1
  ASSERT_EQ(alerts->shown.size(), 1u);
  // Another pass for whatever follows the answer, before the manager's record is examined.
  advance(0);
  EXPECT_TRUE(manager.saw("startOMA"));
}

// Clearing the flag lets a later idle or searching state run the check again. While the manager
// has a success dialog queued the flag has to survive, or the device would be checked again before
// the user has seen the result.
TEST_F(Provisioning, ActivationCheckRunsAgainOnlyAfterAReset) {
  struct Case {
    bool dialogQueued;
    bool checkedAfterReset;
  };
  for (const Case c : {Case{false, false}, Case{true, true}}) {
    fresh();
    // Set by hand, so a flag that is still true afterwards shows it was kept and a false one shows
    // it was cleared.
    device->mAutoActivateChecked = true;
    manager.successDialogQueued = c.dialogQueued;
    device->resetAutoActivationCheck();
    EXPECT_EQ(device->mAutoActivateChecked, c.checkedAfterReset);
  }
}

TEST_F(Provisioning, OMAStartsHiddenAndTimesOutAfterFourMinutes) {
  device->OMAHasStarted();
  EXPECT_TRUE(device->performingOMA());
  EXPECT_TRUE(device->performingActivation());
  EXPECT_TRUE(device->isHiddenConnection());
  EXPECT_TRUE(manager.saw("clearDisplayOMAMessage"));
  EXPECT_TRUE(manager.saw("clearDeviceResettingBeforeOMA"));
  EXPECT_EQ(device->connectionStateString(), "_activating");
  // Four minutes are 240 s: at 239.9 s the session must still be alive, and the modal run below
  // takes the clock to 240.1 s.
  advance(239.9);
  EXPECT_FALSE(device->saw("cancelOMA"));
  // The time-out keeps running under a modal dialog.
  loop.runMode(fnd::Mode::ModalPanel(), clock->now().adding(0.2));
  EXPECT_TRUE(device->saw("cancelOMA"));
  EXPECT_TRUE(controller.logged("OMA Has Timed Out"));
  // Not activated: the activation result dialog instead of a reset.
  EXPECT_TRUE(manager.saw("doActivationSuccessDialog"));
  EXPECT_EQ(device->resets, 0);
  EXPECT_FALSE(device->mActivationTimeoutTimer);
}

// Resetting the time-out replaces the four-minute limit with 90 s counted from the call: nothing
// at 89.9 s, cancelled at 90.1 s. Since the device is already activated, the time-out resets it
// instead of showing the activation result.
TEST_F(Provisioning, OMATimeoutOfAnActivatedDeviceResetsIt) {
  device->activated = true;
  device->OMAHasStarted();
  device->resetOMATimeout();  // 90 s from now
  advance(89.9);
  EXPECT_FALSE(device->saw("cancelOMA"));
  advance(0.2);
  EXPECT_TRUE(device->saw("cancelOMA"));
  EXPECT_EQ(device->resets, 1);
  EXPECT_FALSE(manager.saw("doActivationSuccessDialog"));
}

TEST_F(Provisioning, OMAEndingStopsItsTimer) {
  device->OMAHasStarted();
  // Any phase other than 0 will do; it makes the return to 0 at the end of the session visible.
  device->setCurrentOMAPhase(5);
  device->OMAHasEnded();
  EXPECT_TRUE(controller.logged("OMA Has Ended"));
  EXPECT_FALSE(device->performingOMA());
  EXPECT_FALSE(device->performingActivation());
  EXPECT_FALSE(device->performingHandsFree());
  EXPECT_EQ(device->currentOMAPhase(), 0);
  // Well past the 240 s limit, so a timer left running would have cancelled by now.
  advance(300);
  EXPECT_FALSE(device->saw("cancelOMA"));
}

// The scripted answers are used in order. Answer 0 sends response 1 and moves the phase to 16;
// answer 1 sends response 0 and leaves the phase alone.
TEST_F(Provisioning, FirmwareUpdateQuestion) {
  alerts->answers = {0, 1};
  device->fumoAlert();
  EXPECT_TRUE(device->saw("sendFUMOResponse:1"));
  EXPECT_EQ(device->currentOMAPhase(), 16);
  EXPECT_EQ(alerts->shown[0].message, "Firmware Update");
  EXPECT_EQ(alerts->shown[0].info, "A new firmware update package is ready. Would you like to install?");
  // Undoes the 16 left by the first answer; otherwise the last check could not tell whether the
  // second answer set a phase.
  device->setCurrentOMAPhase(0);
  device->fumoAlert();
  EXPECT_TRUE(device->saw("sendFUMOResponse:0"));
  EXPECT_EQ(device->currentOMAPhase(), 0);
}

// The limit is 150 s, checked at 149.9 s and 150.1 s. Running out of time takes the failure path:
// both lines are logged, the device is reset and the activation result is queued as NO.
TEST_F(Provisioning, IOTATimesOutAfterHalfAMinuteMoreThanTwoAndCancels) {
  device->IOTAHasStarted();
  EXPECT_TRUE(device->performingIOTA());
  EXPECT_EQ(device->connectionStateString(), "_updating_profile");
  advance(149.9);
  EXPECT_TRUE(device->performingIOTA());
  advance(0.2);
  EXPECT_TRUE(controller.logged("IOTA Has Timed Out"));
  EXPECT_TRUE(controller.logged("IOTA Failed"));
  EXPECT_FALSE(device->performingIOTA());
  EXPECT_EQ(device->resets, 1);
  EXPECT_TRUE(manager.saw("queueActivationSuccessDialog:NO"));
}

// Success also resets the device once, as the time-out does, but it first marks the manager as
// resetting after OMA and queues the result as YES.
TEST_F(Provisioning, IOTASuccessResetsAndQueuesTheSuccessDialog) {
  device->IOTAHasStarted();
  EXPECT_EQ(device->finishIOTA(), 0);
  EXPECT_TRUE(controller.logged("IOTA Successful"));
  EXPECT_TRUE(manager.saw("setDeviceResettingAfterOMA"));
  EXPECT_TRUE(manager.saw("queueActivationSuccessDialog:YES"));
  EXPECT_EQ(device->resets, 1);
  advance(200);  // the time-out was stopped
  EXPECT_FALSE(controller.logged("IOTA Has Timed Out"));
}

// A reset asked for during a connection returns 0 without touching the device and is queued with
// the manager instead. The later change to disconnected carries it out once and takes it off the
// queue.
TEST_F(Provisioning, ResetWhileConnectedWaitsForTheDisconnect) {
  connectWith(std::make_shared<Fake_Connection>());
  EXPECT_EQ(device->resetDevice(), 0);
  EXPECT_EQ(device->resets, 0);
  EXPECT_TRUE(manager.saw("queueDeviceReset:YES"));
  // The manager now waits for the reset; the disconnect performs it.
  manager.waitingForReset = true;
  device->setConnectionState(kStateDisconnected);
  EXPECT_EQ(device->resets, 1);
  EXPECT_TRUE(manager.saw("queueDeviceReset:NO"));
}

TEST_F(Provisioning, ResetGuardTimesOutAfterFiveMinutesInTheDefaultModeOnly) {
  // A value unlike the usual 0, to show that the caller gets the device's own result back.
  device->resetResult = 7;
  // Mode 0 is the one in force, so 2 is a real change: it is sent to the device and leaves a reset
  // pending, which the reset below clears.
  device->setConnectionMode(2);
  EXPECT_TRUE(device->needsReset());
  EXPECT_TRUE(device->saw("privateSetConnectionMode:2"));
  // This flag and the next are set so that the guard's time-out has something to clear; a device
  // that never came back must not stay marked as activating.
  device->setHandsFree(true);
  device->setPerformingActivation(true);
  EXPECT_EQ(device->resetDevice(), 7);
  EXPECT_FALSE(device->needsReset());
  EXPECT_TRUE(manager.saw("setDeviceResetting:YES:single"));
  EXPECT_TRUE(manager.saw("clearLastERI"));
  // Under a modal dialog the guard waits.
  loop.runMode(fnd::Mode::ModalPanel(), clock->now().adding(301));
  EXPECT_TRUE(alerts->shown.empty());
  // The guard's 300 s are already over, so the first short pass in the default mode fires it. It
  // then ends the resetting state, drops the queued reset and shows the alert.
  advance(0.1);
  EXPECT_TRUE(manager.saw("setDeviceResetting:NO"));
  EXPECT_TRUE(manager.saw("queueDeviceReset:NO"));
  EXPECT_FALSE(device->performingHandsFree());
  EXPECT_FALSE(device->performingActivation());
  ASSERT_EQ(alerts->shown.size(), 1u);
  EXPECT_EQ(alerts->shown[0].message, "<kResetTimeoutAlert>");
  EXPECT_FALSE(alerts->shown[0].allowCancel);
  EXPECT_FALSE(device->mResetTimer);
}

TEST_F(Provisioning, ResetGuardEndsWhenTheSDKComesBack) {
  device->resetDevice();
  advance(100);
  device->setSDKStarted(true);
  // Together with the 100 s before, this makes 400 s, beyond the 300 s limit. A guard that
  // survived the SDK's return would have shown its alert.
  advance(300);
  EXPECT_TRUE(alerts->shown.empty());
  EXPECT_FALSE(manager.saw("setDeviceResetting:NO"));
}

TEST_F(Provisioning, SameConnectionModeNeedsNoReset) {
  device->setConnectionMode(0);
  EXPECT_FALSE(device->needsReset());
  EXPECT_FALSE(device->saw("privateSetConnectionMode:0"));
}

// Self-activation needs a DSA device and a feature value that counts as on: "Yes" and "1" do, "No"
// and a missing value do not. A connected device is disconnected first and the request is made by
// a later retry.
TEST_F(Provisioning, SelfActivation) {
  struct Case {
    const char* what;
    bool dsa;
    std::optional<std::string> feature;
    int state;
    bool asked;
    bool disconnected;
  };
  const Case cases[] = {
      {"idle DSA device with the feature on", true, "Yes", kStateIdle, true, false},
      {"disconnected", true, "1", kStateDisconnected, true, false},
      {"feature off", true, "No", kStateIdle, false, false},
      {"no feature", true, std::nullopt, kStateIdle, false, false},
      {"not a DSA device", false, "Yes", kStateIdle, false, false},
      {"connected: disconnects, then tries again", true, "Yes", kStateConnected, true, true},
      {"starting its SDK: abandoned", true, "Yes", kStateSDKStartup, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    manager.dsa = c.dsa;
    controller.dsaFeature = c.feature;
    // The connected row needs a connection object, since the disconnect works on it; for the other
    // rows the state alone is enough.
    if (c.state == kStateConnected)
      connectWith(std::make_shared<Fake_Connection>());
    else
      device->setConnectionState(c.state);
    device->startDSA();
    advance(0);
    if (c.disconnected) {
      EXPECT_EQ(device->getConnectionState(), kStateDisconnecting);
      EXPECT_FALSE(controller.saw("doDeviceSelfActivation"));
      advance(30.1);  // the disconnect finishes and the retry comes 2 s after the attempt
    }
    // Longer than the 2 s between attempts, so a retry in the rows that expect none would also be
    // caught.
    advance(2.1);
    EXPECT_EQ(controller.saw("doDeviceSelfActivation"), c.asked);
  }
}

// Any one bad field is enough to make the device activatable, so each row spoils a single field
// and keeps the other two valid. For the MDN the first six characters count: "0000001234" has only
// zeros there, the shorter "0000" has nothing but zeros, and "0000101234" has a 1 in fifth place
// and passes as valid.
TEST_F(Provisioning, ActivatableViaSelfActivation) {
  struct Case {
    const char* what;
    std::optional<std::string> nai;
    std::string msid, mdn;
    bool activatable;
  };
  const Case cases[] = {
      {"no NAI", "Unknown", "123456789", "5551234567", true},
      {"empty NAI", "", "123456789", "5551234567", true},
      {"MSID unknown", "u@c", "Unknown", "5551234567", true},
      {"MSID all zeros", "u@c", "0000000000", "5551234567", true},
      {"MDN starting with six zeros", "u@c", "123456789", "0000001234", true},
      {"MDN of four zeros", "u@c", "123456789", "0000", true},
      {"MDN with a digit among its first six", "u@c", "123456789", "0000101234", false},
      {"everything valid", "u@c", "123456789", "5551234567", false},
  };
  manager.dsa = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    device->nai = c.nai;
    device->msid = c.msid;
    device->mdn = c.mdn;
    // The state is worked out again here from the fields just set; the same device serves all
    // rows.
    device->readActivatableViaDSAState();
    EXPECT_EQ(device->isActivatableViaDSA(), c.activatable);
  }
  // Without DSA the answer is no, even with an unknown NAI that was enough in the first row.
  manager.dsa = false;
  device->nai = "Unknown";
  device->readActivatableViaDSAState();
  EXPECT_FALSE(device->isActivatableViaDSA());
}

TEST_F(Provisioning, HandsFreeActivationStartsOMASessionOne) {
  device->startHFA();
  EXPECT_TRUE(device->saw("stopWaitFor3gTimer"));
  EXPECT_TRUE(device->performingHandsFree());
  EXPECT_TRUE(device->saw("startOMAType:1"));
  device->setPerformingDeviceSelfActivation(true);
  EXPECT_TRUE(device->performingDeviceSelfActivation());
  EXPECT_TRUE(device->performingActivation());
}

// The callers are counted and the device is switched only at the ends of the count. Two enables
// give a count of 2 and one switch-on, the first disable leaves 1 and no switch-off, and the
// second reaches 0 and switches off.
TEST_F(Provisioning, DiagnosticsStayOnWhileAnyCallerWantsThem) {
  device->enableDiagnostics();
  device->enableDiagnostics();
  EXPECT_EQ(device->diagOn, 1);
  EXPECT_TRUE(controller.logged("Diagnositcs Already On"));
  device->disableDiagnostics();
  EXPECT_EQ(device->diagOff, 0);
  EXPECT_TRUE(controller.logged("Diagnostics Remains On For Other Caller"));
  device->checkDiagnostics();
  EXPECT_EQ(device->diagOff, 0);
  device->disableDiagnostics();
  EXPECT_EQ(device->diagOff, 1);
  device->disableDiagnostics();  // one too many: the count does not go below zero
  // The count has to go from 0 to 1 here. Had the extra disable taken it to -1, this call would
  // only bring it back to 0 and diagnostics would stay off.
  device->enableDiagnostics();
  EXPECT_EQ(device->diagOn, 2);
}

// The code may be read back from the controller, but it must not show up in a log line or in the
// stored defaults, where it would outlive the process.
TEST_F(Provisioning, MSLIsKeptInMemoryOnly) {
  EXPECT_EQ(device->manualActivationForMSL("123456", "5551234567", "5551234567", "310"), 0);
  EXPECT_EQ(device->getSavedMSL(), std::optional<std::string>("123456"));
  for (const auto& line : controller.log) EXPECT_EQ(line.find("123456"), std::string::npos) << line;
  EXPECT_TRUE(defaults().persistentValues().empty());
  device->clearSavedMSL();
  EXPECT_FALSE(device->getSavedMSL());
  EXPECT_EQ(device->saveMSL("999999"), 0);
  EXPECT_EQ(device->getSavedMSL(), std::optional<std::string>("999999"));
}

TEST_F(Provisioning, MobileIPBehaviourTexts) {
  // The spelling "Prefered" is part of the text that is compared, here and in the reverse lookup
  // below, so the two have to change together. Modes outside 0 to 2 read as "Unknown".
  const std::vector<std::pair<int, std::string>> texts = {
      {1, "MIP Prefered"}, {2, "MIP Only"}, {0, "SIP Only"}, {-1, "Unknown"}, {3, "Unknown"}};
  for (const auto& [mode, text] : texts) {
    device->mipMode = mode;
    EXPECT_EQ(device->mobileIPBehavior(), text);
  }
  EXPECT_EQ(DeviceController::mobileModeFromBehaviorString("MIP Prefered"), 1);
  EXPECT_EQ(DeviceController::mobileModeFromBehaviorString("MIP Only"), 2);
  EXPECT_EQ(DeviceController::mobileModeFromBehaviorString("SIP Only"), 0);
  // Text that is not recognised falls back to 0, the same as "SIP Only", so "Unknown" does not
  // turn back into -1.
  EXPECT_EQ(DeviceController::mobileModeFromBehaviorString("anything"), 0);
}

}  // namespace
}  // namespace devices_test
