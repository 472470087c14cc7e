// The Sierra controller's OMA-DM, FUMO and IOTA handling, against the simulated card and with
// session-state records handed to it directly.

#include "support/SierraDeviceController_Fixture.h"

namespace {

using devices::SierraDeviceController;
using devices_test::Sierra_Test;
using sim::swimac::Card_State;
using SierraOMA = Sierra_Test;

// Drives sessions in two ways: startOMAType() or startIOTA() lets the simulated card send its own
// notifications, and changeOMAState() takes records built by this helper. State 1 opens a session
// and state 0 ends it, when result and committed decide what the user is told and whether the
// modem is reset. Sessions run by the card need pumpUntil() to make progress, while records handed
// over directly act at once. The phase number is kept between calls, so a phase left behind by one
// step changes how the next record is treated.
SWI_STRUCT_OMADM_SESSION_STATE Session(int state, int type, int result = 0, int committed = 0) {
  SWI_STRUCT_OMADM_SESSION_STATE s{};
  s.sizeStruct = sizeof s;
  s.nState = state;
  s.nSessionType = type;
  s.nSessionResult = result;
  s.nCommitted = committed;
  return s;
}

TEST_F(SierraOMA, SupportFollowsTheConfigurationExceptForOneProduct) {
  start();
  EXPECT_TRUE(device->supportsOMA());
  EXPECT_FALSE(device->multiPhaseOMA_HFA());
  make(0x0023);
  start();
  EXPECT_FALSE(device->supportsOMA()) << "this product never does OMA-DM";
  make(0x0301);
  start();
  EXPECT_TRUE(device->multiPhaseOMA_HFA());
  make(0x0020);
  // Arranged before start(), because the answer is remembered for the session. A failed read of
  // the configuration counts as no support.
  card().failCall("SwiGetOMADMConfig", 5);
  start();
  EXPECT_FALSE(device->supportsOMA());
  EXPECT_EQ(device->supportsOMAField(), 0) << "cached for the session";
  EXPECT_TRUE(controller.logged("SwiGetOMADMConfig error code 5"));
}

TEST_F(SierraOMA, PRLSessionEndsByCommitWithMessageAndReset) {
  struct Row {
    std::int32_t result, committed;
    int message;
    bool reset;
  };
  // The message follows the commit and the reset follows the result. Result 0 without a commit
  // shows 12 yet still resets the modem, while result 1284 shows 12 and leaves the modem alone.
  const Row rows[] = {{0, 1, 10, true}, {0, 0, 12, true}, {1284, 0, 12, false}};
  for (const Row& row : rows) {
    make(0x0020);
    manager.calls.clear();
    card().script([&](Card_State& s) { s.omaOutcome = {row.result, row.committed, false}; });
    start();
    // Drops the calls made by the start, so the reset and configuration calls checked below belong
    // to the session.
    card().clearCalls();
    ASSERT_EQ(device->startOMAType(2), 0);
    // A type 2 session started from here has phase 8; one started by the network has phase 9.
    EXPECT_EQ(device->currentOMAPhase(), 8);
    EXPECT_TRUE(device->performingPRLUpdate());
    EXPECT_TRUE(card().called("SwiSetOMADMConfig(0,4,5000)"));
    ASSERT_TRUE(pumpUntil([&] { return !device->performingOMA(); })) << row.result << "/" << row.committed;
    EXPECT_TRUE(manager.saw("setDisplayOMAMessage:" + std::to_string(row.message))) << row.result << "/" << row.committed;
    EXPECT_EQ(!card().callsStartingWith("SwiResetModem").empty(), row.reset) << row.result << "/" << row.committed;
    EXPECT_EQ(manager.saw("setDeviceResettingAfterOMA"), row.reset);
    EXPECT_TRUE(manager.saw("stopConnectionRetries"));
    EXPECT_EQ(device->currentOMAPhase(), 0);
  }
  EXPECT_TRUE(controller.logged("changeOMAState: OMA-DM FAILED : OMADM_SESSION_RESULT_FATAL_NTWK_ERROR"));
}

TEST_F(SierraOMA, StartWhileASessionRunsOnlyMarksItStarted) {
  start();
  // The card already reports a running session, and startOMAType() looks at that before it starts
  // one. It answers 0 in this case too, so only performingOMA_AlreadyStarted() tells a caller that
  // no new session was begun.
  card().script([](Card_State& s) { s.session = Session(3, 1); });
  card().clearCalls();
  EXPECT_EQ(device->startOMAType(1), 0);
  EXPECT_TRUE(controller.logged("OMA Session Already Running"));
  EXPECT_TRUE(device->performingOMA());
  EXPECT_TRUE(card().callsStartingWith("SwiStartOMADMSession").empty());
  EXPECT_TRUE(device->performingOMA_AlreadyStarted());
}

TEST_F(SierraOMA, StartFailuresAnswerTheSDKCode) {
  start();
  card().script([](Card_State& s) { s.omaOutcome.startRefused = true; });
  // The SDK's own code comes back, and the controller is not left marked as performing a session
  // that never began.
  EXPECT_EQ(device->startOMAType(1), 1100);
  EXPECT_FALSE(device->performingOMA());
  card().script([](Card_State& s) { s.omaOutcome.startRefused = false; });
  // The configuration is written before the session is started, so its failure ends the attempt
  // with that call's code. The last argument makes one call fail.
  card().failCall("SwiSetOMADMConfig", 5, 1);
  EXPECT_EQ(device->startOMAType(3), 5);
  device->setPerformingActivation(true);
  card().clearCalls();
  // The answer 0 does not prove that a session was started: while an activation runs the call
  // returns 0 without touching the card.
  EXPECT_EQ(device->startOMAType(1), 0) << "nothing while an activation runs";
  EXPECT_TRUE(card().calls().empty());
}

TEST_F(SierraOMA, FUMOWithAPackageAsksTheUserAndInstalls) {
  make(0x0301);  // the model that registers the download notifications
  card().script([](Card_State& s) { s.deviceMode = 1; });
  start();
  // Queued before the session starts, because the alert takes its answer while the loop is being
  // pumped.
  alerts->answers = {0};  // install
  ASSERT_EQ(device->startOMAType(3), 0);
  EXPECT_EQ(device->currentOMAPhase(), 13);
  ASSERT_TRUE(pumpUntil([&] { return !alerts->shown.empty(); }));
  EXPECT_EQ(alerts->shown[0].message, "Firmware Update");
  EXPECT_TRUE(manager.saw("setDisplayOMAMessage:18"));
  EXPECT_TRUE(controller.logged("changeOMAState: OMA-DM FUMO is ready to download a fumo package"));
  EXPECT_TRUE(controller.logged("SWI_NOTIFY_DM_DL_Progress"));
  // The user's choice, answer 0 in the alert, goes to the card as response 1.
  EXPECT_TRUE(card().called("SwiSetDMDLAlertResponse(1,5000)"));
  EXPECT_TRUE(manager.saw("setDeviceResettingAfterOMA"));
  // The alert is shown well before the session is over, so a second wait is needed. The cancel
  // text with code 0 appears on this successful path too, next to the install status SUCCESS.
  ASSERT_TRUE(pumpUntil([&] { return controller.logged("Sierra OMA Canceled: 0"); }));
  EXPECT_TRUE(controller.logged("fumoInstallStatus: SwiGetDMDLInstallStatus: nInstallState = DM_DL_INSTALL_STATE_INSTALL_SUCCESS"));
  EXPECT_FALSE(device->performingOMA());
}

TEST_F(SierraOMA, DownloadStepsEndingWellKeepTheSessionOpen) {
  start();
  device->changeOMAState(Session(1, 6));
  ASSERT_TRUE(device->performingOMA());
  EXPECT_EQ(device->currentOMAPhase(), 14);
  // For type 6 an end with result 0 closes just one download step, so the session stays open even
  // though nothing was committed. The same record with result 3 ends it and shows message 20.
  device->changeOMAState(Session(0, 6, 0, 0));
  EXPECT_TRUE(device->performingOMA()) << "the package download went on";
  device->changeOMAState(Session(0, 6, 3, 0));
  EXPECT_FALSE(device->performingOMA());
  EXPECT_TRUE(manager.saw("setDisplayOMAMessage:20"));
}

TEST_F(SierraOMA, NetworkStartedSessionsSetPhaseByType) {
  struct Row {
    int type;
    int phase;
    bool handsFree;
  };
  // Types 4 and 1 are the hands-free ones. The phases differ from those of sessions started by
  // startOMAType(): type 3 has phase 16 here and 13 there.
  const Row rows[] = {{4, 2, true}, {1, 4, true}, {2, 9, false}, {3, 16, false}, {5, 14, false}, {7, 17, false}};
  for (const Row& row : rows) {
    // Each row needs a new controller, since the session opened by the row before is still
    // running.
    make(0x0020);
    start();
    device->changeOMAState(Session(1, row.type));
    EXPECT_TRUE(device->performingOMA()) << row.type;
    EXPECT_EQ(device->currentOMAPhase(), row.phase) << row.type;
    EXPECT_EQ(device->performingHandsFree(), row.handsFree) << row.type;
    EXPECT_TRUE(device->isHiddenConnection()) << row.type;
  }
}

TEST_F(SierraOMA, CancelledPhaseIgnoresANewSessionAndAnEndWithoutStart) {
  start();
  device->cancelOMA();
  EXPECT_EQ(device->currentOMAPhase(), 1);
  device->changeOMAState(Session(1, 2));
  EXPECT_FALSE(device->performingOMA()) << "a state-1 notification while phase is 1 does nothing";
  // Leaves the cancelled phase, so that the end record meets an idle controller. With no session
  // open it is only logged.
  device->setCurrentOMAPhase(0);
  device->changeOMAState(Session(0, 2));
  EXPECT_TRUE(controller.logged("changeOMAState: OMA-DM Session ending when not started"));
}

TEST_F(SierraOMA, MultiPhaseHandsFreeKeepsPhaseTwo) {
  make(0x0301);
  card().script([](Card_State& s) { s.deviceMode = 1; });
  start();
  device->changeOMAState(Session(1, 4));  // the network starts the hands-free activation
  device->changeOMAState(Session(2, 4));
  EXPECT_TRUE(device->wasPerformingHFA());
  // Inside a hands-free activation the PRL step is logged but the phase stays 2. On its own a type
  // 2 session would have phase 9, and type 7 below would have 17.
  device->changeOMAState(Session(3, 2));
  EXPECT_EQ(device->currentOMAPhase(), 2);
  EXPECT_TRUE(controller.logged("changeOMAState: OMA-DM HFA Session : starting PRL phase"));
  device->changeOMAState(Session(3, 7));
  EXPECT_EQ(device->currentOMAPhase(), 2);
  // Only the end of the type 4 session finishes the activation, queues the success dialog and
  // clears the hands-free mark.
  device->changeOMAState(Session(0, 4));
  EXPECT_TRUE(manager.saw("queueActivationSuccessDialog:YES"));
  EXPECT_FALSE(device->wasPerformingHFA());
  EXPECT_FALSE(device->supportsNetworkInitiatedOMAConnectedDialog());
}

TEST_F(SierraOMA, InstallStatusFailingCallKeepsPhaseSixteen) {
  start();
  device->changeOMAState(Session(1, 3));
  // One failed read says nothing about the install itself, so the phase and the session are kept
  // and the status can be read again.
  card().failCall("SwiGetDMDLInstallStatus", 5, 1);
  device->fumoInstallStatus();
  EXPECT_EQ(device->currentOMAPhase(), 16);
  EXPECT_TRUE(device->performingOMA());
  // Here the read succeeds and reports a failed install. That is a final answer, so the session
  // ends and the phase returns to 0.
  card().script([](Card_State& s) { s.installState = 0xFF; });
  device->fumoInstallStatus();
  EXPECT_TRUE(controller.logged("fumoInstallStatus: SwiGetDMDLInstallStatus: nInstallState = DM_DL_INSTALL_STATE_FAIL"));
  EXPECT_FALSE(device->performingOMA()) << "a status read ends the session quietly";
  EXPECT_EQ(device->currentOMAPhase(), 0);
}

TEST_F(SierraOMA, IOTARunsFromStartToFinish) {
  start();
  // State 8 is the one that finishes a running IOTA session.
  device->changeIOTAState(8);
  EXPECT_FALSE(device->performingIOTA());
  EXPECT_FALSE(controller.logged("IOTA Successful")) << "state 8 while IOTA is not running does nothing";
  EXPECT_EQ(device->supportsIOTA(), 24);
  card().clearCalls();
  ASSERT_EQ(device->startIOTA(), 0);
  // The call is worded as a disable, so the 0 switches IOTA on before the session is started.
  EXPECT_TRUE(card().called("SwiSetIOTADisable(0,1000)"));
  EXPECT_TRUE(device->performingIOTA());
  ASSERT_TRUE(pumpUntil([&] { return controller.logged("IOTA Successful"); }));
  EXPECT_FALSE(device->performingIOTA());
  EXPECT_TRUE(manager.saw("queueActivationSuccessDialog:YES"));
  card().failCall("SwiStartIOTASession", 600, 1);
  EXPECT_EQ(device->startIOTA(), 600);
}

TEST_F(SierraOMA, StopDuringASessionCancelsItFirst) {
  start();
  ASSERT_EQ(device->startOMAType(1), 0);
  EXPECT_EQ(device->stopSDK(), 0);
  EXPECT_TRUE(controller.logged("Cancel OMA/HFA before SDK shutdown"));
  // Exactly one cancel may go out, although both the stop and the session's own ending pass
  // through here.
  EXPECT_TRUE(card().callsStartingWith("SwiCancelOMADMSession").size() == 1u);
  EXPECT_FALSE(device->performingOMA());
}

}  // namespace
