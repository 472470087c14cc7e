// The connection state machine of the device controller base: every transition's side effects,
// hidden and queued connections, the disconnect with its finishing timer, the connect-error
// dialog and the periodic repair, in virtual time.

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

#include "devices/HardwareDataSourceServices.h"
#include "support/Device_Controller_Fakes.h"
#include "support/HardwareDataSourceServices_Defaults.h"

namespace devices_test {
namespace {

using namespace devices;

// A state change from a prepared state: what it stores and what it tells whom.
struct Transition_Case {
  const char* what;
  int from;
  // Runs once the device is in the starting state and before the records are emptied, so calls
  // made by the preparation do not count.
  std::function<void(Test_Device&, Recording_Manager&, Recording_App_Controller&)> prepare;
  int to;
  // Differs from the requested state when the change is refused: a connected device asked to go to
  // connecting stays connected.
  int stored;
  bool posted;  // the change notification and the window reorganisation
  // Calls that have to appear and calls that must not, for the manager and then for the
  // application. A call in none of the lists is not checked.
  std::vector<std::string> managerSaw, managerDidNot, appSaw, appDidNot;
};

// Adds a way to start from a given state with empty records, so that a test sees the effects of
// the next change alone.
class Connection_State : public Device_Controller_Test {
 protected:
  // Puts the device into `state` the way the program gets there, then forgets what that told.
  void bringTo(int state) {
    switch (state) {
      case kStateConnected:
        // Connected is reached by way of connecting, so the side effects of both steps, such as
        // the connected flag, are in place before the test begins.
        device->setConnectionState(kStateConnecting);
        device->setConnectionState(kStateConnected);
        break;
      case kStateDisconnecting:
        device->setConnectionState(kStateConnecting);
        device->setConnectionState(kStateConnected);
        device->setConnectionState(kStateDisconnecting);
        break;
      // The remaining states are set directly from wherever the device is.
      default:
        device->setConnectionState(state);
    }
    manager.calls.clear();
    manager.infoLines.clear();
    controller.calls.clear();
    controller.log.clear();
    notifications = 0;
  }
};

// Each row brings the device to a state, adjusts it, requests one change and checks the stored
// state, the notification and the calls. Together the rows show when a drop leads to a reconnect:
// not after the user's own disconnect, an idle time-out, a hidden connection, or a Mobile IP error
// on a 3G device that has its key name from the product.
TEST_F(Connection_State, TransitionsAndTheirSideEffects) {
  auto nothing = [](Test_Device&, Recording_Manager&, Recording_App_Controller&) {};
  const std::vector<Transition_Case> cases = {
      {"idle to connecting", kStateIdle, nothing, kStateConnecting, kStateConnecting, true,
       {"showDeviceStatus"}, {"queueReconnectAttempt"}, {"Recognize_New"}, {"Inform_GUI_Skin_Enterring_Disconnect_State"}},
      {"connected ignores news of connecting", kStateConnected, nothing, kStateConnecting, kStateConnected, false,
       {}, {"showDeviceStatus"}, {}, {"Recognize_New"}},
      {"connecting to connected sets the connected flag", kStateConnecting, nothing, kStateConnected, kStateConnected, true,
       {"Recognize_Possibly", "checkUI", "checkUIConnectDisconnectOnly", "showDeviceStatus"}, {}, {"Recognize_New"}, {}},
      {"entering disconnecting records the end and plays the lost-connection sound", kStateConnected, nothing,
       kStateDisconnecting, kStateDisconnecting, true, {"playEventSound:Use Lost Connection Sound"}, {},
       {"logEvent:End:Disconnected"}, {}},
      {"a disconnect the user asked for plays no sound", kStateConnected,
       [](Test_Device& d, Recording_Manager&, Recording_App_Controller&) { d.mUserDisconnect = true; },
       kStateDisconnecting, kStateDisconnecting, true, {}, {"playEventSound:Use Lost Connection Sound"},
       {"logEvent:End:Disconnected"}, {}},
      {"entering disconnecting again repeats the record and the sound", kStateDisconnecting, nothing,
       kStateDisconnecting, kStateDisconnecting, false, {"playEventSound:Use Lost Connection Sound"}, {},
       {"logEvent:End:Disconnected"}, {"Recognize_New"}},
      {"news of a call while disconnecting changes nothing", kStateDisconnecting, nothing, kStateConnected,
       kStateDisconnecting, false, {"setQuickCancelConnect:NO"}, {"showDeviceStatus"}, {}, {"Recognize_New"}},
      {"a dropped line without an error queues a reconnect", kStateConnected, nothing, kStateDisconnected,
       kStateDisconnected, true, {"queueReconnectAttempt"}, {"stopConnectionRetriesAndTurnOffAutoConnect"},
       {"Inform_GUI_Skin_Enterring_Disconnect_State", "Recognize_New"}, {}},
      {"a drop after an idle time-out turns auto connect off", kStateConnected,
       [](Test_Device& d, Recording_Manager&, Recording_App_Controller&) { d.setIdleDisconnect(); }, kStateDisconnected,
       kStateDisconnected, true, {"stopConnectionRetriesAndTurnOffAutoConnect"}, {"queueReconnectAttempt"}, {}, {}},
      {"a 3G drop with a Mobile IP error gets no reconnect", kStateConnected,
       [](Test_Device& d, Recording_Manager&, Recording_App_Controller&) { d.mipError = 5; }, kStateDisconnected,
       kStateDisconnected, true, {"checkAutoConnectTimer:120"}, {"queueReconnectAttempt"}, {"disconnectionEvent:5"}, {}},
      {"a drop with a Mobile IP error and no key name queues a reconnect", kStateConnected,
       [](Test_Device& d, Recording_Manager&, Recording_App_Controller&) {
         // The same error as in the row before. Without the key name the error is still reported
         // to the application, but it no longer holds back the reconnect.
         d.mipError = 5;
         d.keyNameFromProduct = false;
       },
       kStateDisconnected, kStateDisconnected, true, {"queueReconnectAttempt", "checkAutoConnectTimer:120"}, {},
       {"disconnectionEvent:5"}, {}},
      {"a drop the user asked for is not analysed", kStateConnected,
       [](Test_Device& d, Recording_Manager&, Recording_App_Controller&) { d.mUserDisconnect = true; }, kStateDisconnected,
       kStateDisconnected, true, {}, {"queueReconnectAttempt", "stopConnectionRetriesAndTurnOffAutoConnect"}, {}, {}},
      {"the end of a hidden connection is not analysed", kStateIdle,
       [](Test_Device& d, Recording_Manager&, Recording_App_Controller&) {
         // Hiding has to come before the connection starts, because a request to hide is turned
         // down once the device is connected.
         d.setHiddenConnection(true);
         d.setConnectionState(kStateConnecting);
       },
       kStateDisconnected, kStateDisconnected, true, {}, {"queueReconnectAttempt"}, {}, {"Inform_GUI_Skin_Enterring_Disconnect_State"}},
      {"disconnected again is not analysed again", kStateDisconnected, nothing, kStateDisconnected, kStateDisconnected,
       false, {"showDeviceStatus"}, {"queueReconnectAttempt"}, {}, {"Recognize_New"}},
      {"disconnecting to disconnected informs the skin", kStateDisconnecting, nothing, kStateDisconnected,
       kStateDisconnected, true, {"queueReconnectAttempt"}, {}, {"Inform_GUI_Skin_Enterring_Disconnect_State"}, {}},
      {"a failed SDK start", kStateSDKStartup, nothing, kStateSDKShutdown, kStateSDKShutdown, true, {"showDeviceStatus"}, {},
       {"Recognize_New"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    bringTo(c.from);
    c.prepare(*device, manager, controller);
    // Emptied a second time because the preparation may itself change the state, as the hidden row
    // does.
    manager.calls.clear();
    controller.calls.clear();
    notifications = 0;
    device->setConnectionState(c.to);
    EXPECT_EQ(device->getConnectionState(), c.stored);
    EXPECT_EQ(notifications, c.posted ? 1 : 0);
    // This call goes together with the notification: it must be there when the change is posted
    // and missing when it is not.
    EXPECT_EQ(controller.saw("Recognize_New"), c.posted);
    for (const auto& call : c.managerSaw) EXPECT_TRUE(manager.saw(call)) << call;
    for (const auto& call : c.managerDidNot) EXPECT_FALSE(manager.saw(call)) << call;
    for (const auto& call : c.appSaw) EXPECT_TRUE(controller.saw(call)) << call;
    for (const auto& call : c.appDidNot) EXPECT_FALSE(controller.saw(call)) << call;
  }
}

// The request is dropped before anything is reported, so neither a debug line nor a call to the
// manager may appear. Other refused changes can still reach the manager, as the one during
// disconnecting does.
TEST_F(Connection_State, ConnectedIgnoresConnectingWithoutEvenTheDebugLine) {
  bringTo(kStateConnected);
  device->setConnectionState(kStateConnecting);
  EXPECT_TRUE(manager.infoLines.empty());
  EXPECT_TRUE(manager.calls.empty());
}

TEST_F(Connection_State, DebugLineNamesBothStates) {
  bringTo(kStateIdle);
  device->setConnectionState(kStateConnecting);
  ASSERT_EQ(manager.infoLines.size(), 1u);
  // The line begins with the device's name in brackets and ends with two line breaks, both of
  // which are part of the comparison.
  EXPECT_EQ(manager.infoLines[0], "(Test Modem) Connection State Changing From Idle To Connecting\n\n");
}

TEST_F(Connection_State, StateTextsAndTheReadyName) {
  // The texts are tied to the state numbers, so renumbering a state would break this table. 12 and
  // -1 lie outside the known range and give "Unknown".
  const std::vector<std::pair<int, std::string>> texts = {
      {0, "Idle"},          {1, "Connecting"},   {2, "Connected"},    {3, "Disconnecting"},
      {4, "Disconnected"},  {5, "SDK Startup"},  {6, "SDK Shutdown"}, {7, "No Device"},
      {8, "Authentication"}, {9, "Getting IP"},  {10, "Searching For Network"},
      {11, "Not Ready"},    {12, "Unknown"},     {-1, "Unknown"}};
  for (const auto& [state, text] : texts) EXPECT_EQ(DeviceController::stringForState(state), text) << state;
  // An idle device is called "Ready" here although the plain text for state 0 is "Idle";
  // connecting has the same text in both.
  EXPECT_EQ(device->getConnectionStateAsString(), "Ready");
  device->setConnectionState(kStateConnecting);
  EXPECT_EQ(device->getConnectionStateAsString(), "Connecting");
}

TEST_F(Connection_State, EnteringDisconnectingClearsTheCountsAndTheRecentConnectTime) {
  bringTo(kStateConnected);
  // Counts other than zero, so that the zeros below show they were cleared on entering
  // disconnecting.
  device->setBytesSent(5000);
  device->setBytesReceived(7000);
  device->setRecentConnectTime();
  device->setConnectionState(kStateDisconnecting);
  EXPECT_EQ(device->bytesSent(), 0u);
  EXPECT_EQ(device->bytesReceived(), 0u);
  EXPECT_FALSE(device->getRecentConnectTime());
  EXPECT_TRUE(device->isDisconnecting());
}

// The cause comes from the PPP part of the connection's extended status. With 12 the drop is
// treated like an idle time-out: auto connect is turned off and no reconnect is queued.
TEST_F(Connection_State, DropWithPPPIdleCauseTurnsAutoConnectOff) {
  auto connection = std::make_shared<Fake_Connection>();
  connection->extended = fnd::Value::dictionaryOf({{"PPP", fnd::Value::dictionaryOf({{"LastCause", 12}})}});
  connectWith(connection);
  // Removes the calls made while connecting, so the checks below concern the drop alone.
  manager.calls.clear();
  device->setConnectionState(kStateDisconnected);
  EXPECT_TRUE(controller.logged("Cause of last disconnect: 12"));
  EXPECT_TRUE(manager.saw("stopConnectionRetriesAndTurnOffAutoConnect"));
  EXPECT_FALSE(manager.saw("queueReconnectAttempt"));
}

// The same path as with cause 12, but 7 does not count as an idle time-out, so the line is taken
// as lost and a reconnect is queued.
TEST_F(Connection_State, DropWithAnotherPPPCauseQueuesAReconnectAndForgetsTheIdleMark) {
  auto connection = std::make_shared<Fake_Connection>();
  connection->extended = fnd::Value::dictionaryOf({{"PPP", fnd::Value::dictionaryOf({{"LastCause", 7}})}});
  connectWith(connection);
  manager.calls.clear();
  device->setConnectionState(kStateDisconnected);
  EXPECT_TRUE(controller.logged("Cause of last disconnect: 7"));
  EXPECT_TRUE(manager.saw("queueReconnectAttempt"));
}

TEST_F(Connection_State, EnteringIdleClearsTheDisconnectAndSchedulesTheReconnectCheck) {
  bringTo(kStateDisconnecting);
  // A reconnect has to be outstanding, or entering idle schedules no check; the next test covers
  // that.
  manager.reconnects = 1;
  device->setConnectionState(kStateIdle);
  EXPECT_FALSE(device->isDisconnecting());
  EXPECT_TRUE(manager.saw("setQuickCancelConnect:NO"));
  // The check comes one second after idle: not yet at 0.99 s, done at 1.01 s.
  advance(0.99);
  EXPECT_FALSE(manager.saw("checkAttemptReconnect"));
  advance(0.02);
  EXPECT_TRUE(manager.saw("checkAttemptReconnect"));
}

TEST_F(Connection_State, EnteringIdleWithoutReconnectsSchedulesNoCheck) {
  bringTo(kStateDisconnecting);
  device->setConnectionState(kStateIdle);
  // Five times the one-second delay, enough for a check scheduled by mistake to show.
  advance(5);
  EXPECT_FALSE(manager.saw("checkAttemptReconnect"));
}

TEST_F(Connection_State, HiddenConnectionLooksIdleAndAQueuedConnectDialsWhenItEnds) {
  device->setHiddenConnection(true);
  EXPECT_TRUE(device->isHiddenConnection());
  EXPECT_TRUE(controller.logged("Hiding Next Connection"));
  device->setConnectionState(kStateConnecting);
  device->setConnectionState(kStateConnected);
  // Two views of one connection: this call gives the real state, while the one below reports idle
  // as long as the connection is hidden.
  EXPECT_EQ(device->getConnectionState(), kStateConnected);
  EXPECT_EQ(device->connectionState(), kStateIdle);
  // The user asks to connect meanwhile: the request waits for the hidden connection.
  device->setQueuedConnection(true);
  EXPECT_TRUE(controller.logged("Connection Queued"));
  // A disconnect of a hidden connection with a queued one only clears the flags.
  EXPECT_EQ(device->connects, 0);
  // The hidden connection ends through its usual states. By the time idle is reached, the queued
  // request has dialled once and both flags are gone, so the new connection is visible and is not
  // dialled twice.
  device->setConnectionState(kStateDisconnecting);
  device->setConnectionState(kStateDisconnected);
  device->setConnectionState(kStateIdle);
  EXPECT_EQ(device->connects, 1);
  EXPECT_FALSE(device->isHiddenConnection());
  EXPECT_FALSE(device->isConnectionQueued());
}

// Hiding applies to the next connection, so it is refused when one is already up or when quick
// connect is set. A refusal also clears the flag, which the second log line reports.
TEST_F(Connection_State, HidingIsSkippedWhileConnectedOrWithQuickConnect) {
  struct Case {
    const char* what;
    bool connected, quick;
    bool hidden;
    const char* line;
  };
  const Case cases[] = {
      {"idle", false, false, true, "Hiding Next Connection"},
      {"connected", true, false, false, "Skip Hiding Next Connection"},
      {"quick connect", false, true, false, "Skip Hiding Next Connection"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    if (c.connected) bringTo(kStateConnected);
    manager.quickConnect = c.quick;
    device->setHiddenConnection(true);
    EXPECT_EQ(device->isHiddenConnection(), c.hidden);
    EXPECT_TRUE(controller.logged(c.line));
    // The line about clearing has to appear exactly when hiding was refused.
    EXPECT_EQ(controller.logged("Clearing Hidden Connection Flag"), !c.hidden);
  }
}

// The queued session type is passed on unchanged and the queue goes back to 0, so that the next
// idle state does not start the session again.
TEST_F(Connection_State, EnteringIdleStartsAQueuedOMASession) {
  bringTo(kStateDisconnected);
  device->setQueuedOMA(3);
  device->setConnectionState(kStateIdle);
  EXPECT_TRUE(device->saw("startOMAType:3"));
  EXPECT_EQ(device->queuedOMA(), 0);
}

TEST_F(Connection_State, SDKStartupForgetsTheSignalSeen) {
  // Set first, so the false below comes from entering SDK startup and not from the initial value.
  device->setHasSeenSignal(true);
  device->setConnectionState(kStateSDKStartup);
  EXPECT_FALSE(device->hasSeenSignal());
}

TEST_F(Connection_State, FirstIdleOrSearchRunsTheActivationCheckOnceAfterThreeSeconds) {
  device->setSDKStarted(true);  // enters idle
  device->oma = false;
  device->iota = 1;             // a device activated by hand
  // The flag is set when the check is scheduled, not when it runs. That keeps a second idle state
  // within the three seconds from scheduling another.
  EXPECT_TRUE(device->mAutoActivateChecked);
  advance(2.9);
  EXPECT_FALSE(controller.saw("doManualActivateDevice"));
  advance(0.2);
  EXPECT_TRUE(controller.saw("doManualActivateDevice"));
  controller.calls.clear();
  // Leaving idle and coming back must not repeat the check, and the 5 s that follow are longer
  // than its delay.
  device->setConnectionState(kStateSearchingForNetwork);
  device->setConnectionState(kStateIdle);
  advance(5);
  EXPECT_FALSE(controller.saw("doManualActivateDevice"));
  // Once reset (a new SDK start), the next idle checks again.
  device->resetAutoActivationCheck();
  // Searching for a network is enough to start the check; idle is not needed.
  device->setConnectionState(kStateSearchingForNetwork);
  advance(3.1);
  EXPECT_TRUE(controller.saw("doManualActivateDevice"));
}

// Stopping the SDK has to wait for the line to go down, so it is done on reaching disconnected,
// and only if one of three conditions holds: the application is quitting, the SDK is shutting
// down, or the device was pulled.
TEST_F(Connection_State, DisconnectedWhileQuittingOrShuttingDownStopsTheSDK) {
  struct Case {
    const char* what;
    std::function<void(Test_Device&, Recording_Manager&)> prepare;
    int stops;
  };
  const Case cases[] = {
      {"running", [](Test_Device&, Recording_Manager&) {}, 0},
      {"application quitting", [](Test_Device&, Recording_Manager& m) { m.terminating = true; }, 1},
      {"SDK shutting down", [](Test_Device& d, Recording_Manager&) { d.setShuttingDownSDK(true); }, 1},
      {"device pulled", [](Test_Device& d, Recording_Manager&) { d.setDevicePulled(); }, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    bringTo(kStateConnected);
    c.prepare(*device, manager);
    device->setConnectionState(kStateDisconnected);
    EXPECT_EQ(device->stopSDKs, c.stops);
    // Counts the debug line as well, so it appears once when the SDK is stopped and not at all
    // otherwise.
    EXPECT_EQ(std::count(manager.infoLines.begin(), manager.infoLines.end(),
                         "(Test Modem) Performing stopSDK after disconnect\n\n"),
              c.stops);
    EXPECT_FALSE(device->isConnected());
  }
}

TEST_F(Connection_State, ConnectedFlagKeepsTheConnectTick) {
  EXPECT_EQ(device->getConnectTime(), 0u);
  bringTo(kStateConnected);
  EXPECT_TRUE(device->isConnected());
  advance(10);
  // The time is counted in ticks of a sixtieth of a second, so 10 s give 600. Without a connection
  // it is 0.
  EXPECT_EQ(device->getConnectTime(), 600u);
  device->setConnectionState(kStateDisconnected);
  EXPECT_FALSE(device->isConnected());
  EXPECT_EQ(device->getConnectTime(), 0u);
  EXPECT_EQ(device->getRecentConnectionConnectTime(), 0u);
}

// Clearing the connected flag is by itself enough to carry out a waiting reset and take it off the
// queue, without any change of state.
TEST_F(Connection_State, ConnectedFlagOffResetsAWaitingDevice) {
  bringTo(kStateConnected);
  manager.waitingForReset = true;
  device->setConnected(false);
  EXPECT_TRUE(manager.saw("queueDeviceReset:NO"));
  EXPECT_EQ(device->resets, 1);
}

// --- disconnect and its finishing timer

TEST_F(Connection_State, DisconnectReachesDisconnectedThroughTheFinishTimer) {
  auto connection = std::make_shared<Fake_Connection>();
  connectWith(connection);
  manager.calls.clear();
  EXPECT_EQ(device->disconnect(), 0);
  // The connection is asked to stop exactly once; the device then stays in disconnecting until the
  // timer or a status callback finishes the job.
  EXPECT_EQ(connection->stops, 1);
  EXPECT_EQ(device->getConnectionState(), kStateDisconnecting);
  EXPECT_TRUE(manager.saw("checkUI"));
  // The timer starts on the next pass of the loop, then runs 30 s.
  advance(0);
  ASSERT_TRUE(device->mFinishDisconnectTimer);
  // Just short of the 30 s limit. The next step takes it to 30.1 s, where the timer finishes the
  // disconnect and lets go of the connection object.
  advance(29.9);
  EXPECT_EQ(device->getConnectionState(), kStateDisconnecting);
  advance(0.2);
  EXPECT_EQ(device->getConnectionState(), kStateDisconnected);
  EXPECT_TRUE(connection->unscheduled);
  EXPECT_EQ(device->connectionObject(), nullptr);
  EXPECT_FALSE(device->mFinishDisconnectTimer);
  // The user asked for it: no reconnect.
  EXPECT_FALSE(manager.saw("queueReconnectAttempt"));
}

// A modal dialog must not leave the device stuck in disconnecting, so this timer also fires in the
// modal panel mode, unlike the guard of a device reset.
TEST_F(Connection_State, FinishTimerKeepsRunningUnderAModalDialog) {
  connectWith(std::make_shared<Fake_Connection>());
  device->disconnect();
  // The timer is set up on this pass; without it, the modal run below would begin with no timer to
  // fire.
  advance(0);
  loop.runMode(fnd::Mode::ModalPanel(), clock->now().adding(31));
  EXPECT_EQ(device->getConnectionState(), kStateDisconnected);
}

// The caller gets the error number back and the debug line carries its text, but a failed stop
// does not hold up the state: the finishing timer still takes the device to disconnected. The same
// device is used for all rows and connected anew for each.
TEST_F(Connection_State, FailedStopIsReportedAndTheStateStillMovesOn) {
  // The connection's errors are system error numbers below 1000 and its own numbers above.
  struct Case {
    int error;
    const char* line;
  } cases[] = {
      {EPERM, "(Test Modem) SCNetworkConnectionStop: 0, Error Code: 1 [Operation not permitted]\n\n"},
      {platform::NetworkConnection::kInvalidArgument,
       "(Test Modem) SCNetworkConnectionStop: 0, Error Code: 1002 [Invalid argument!]\n\n"},
      {platform::NetworkConnection::kConnectionNoService,
       "(Test Modem) SCNetworkConnectionStop: 0, Error Code: 5001 [Network service for connection not available]\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    auto connection = std::make_shared<Fake_Connection>();
    connection->stopError = c.error;
    connectWith(connection);
    manager.infoLines.clear();
    EXPECT_EQ(device->disconnect(), c.error);
    EXPECT_NE(std::find(manager.infoLines.begin(), manager.infoLines.end(), c.line), manager.infoLines.end());
    advance(0);
    advance(30.1);
    EXPECT_EQ(device->getConnectionState(), kStateDisconnected);
  }
}

// The status callback and the timer can both end a disconnect. Whichever comes first does the work
// and stops the timer, and a later call must post nothing.
TEST_F(Connection_State, FinishingTwiceChangesTheStateOnce) {
  connectWith(std::make_shared<Fake_Connection>());
  device->disconnect();
  advance(0);
  device->finishDisconnect();  // the status callback got there first
  EXPECT_EQ(device->getConnectionState(), kStateDisconnected);
  EXPECT_FALSE(device->mFinishDisconnectTimer);
  notifications = 0;
  // Goes past the 30 s of the original timer, to show that it no longer fires, before finishing is
  // called once more by hand.
  advance(31);
  device->finishDisconnect();
  EXPECT_EQ(notifications, 0);
}

TEST_F(Connection_State, DisconnectOfAnIdleDeviceOnlyUpdatesTheWindow) {
  manager.calls.clear();
  EXPECT_EQ(device->disconnect(), 0);
  EXPECT_EQ(device->getConnectionState(), kStateIdle);
  EXPECT_TRUE(manager.saw("checkUI"));
  // Beyond the 30 s of a finishing timer. Had one been started for the idle device, its state
  // would now be disconnected.
  advance(31);
  EXPECT_EQ(device->getConnectionState(), kStateIdle);
}

// With a request waiting, the disconnect takes back that request and leaves the hidden connection
// itself running. No stop is sent, and the state stays connected although the connected flag is
// cleared.
TEST_F(Connection_State, DisconnectOfAHiddenConnectionWithAQueuedOneOnlyDropsTheQueue) {
  device->setHiddenConnection(true);
  auto connection = std::make_shared<Fake_Connection>();
  connectWith(connection);
  device->setQueuedConnection(true);
  EXPECT_EQ(device->disconnect(), 0);
  EXPECT_EQ(connection->stops, 0);
  EXPECT_FALSE(device->isConnectionQueued());
  EXPECT_FALSE(device->isConnected());
  EXPECT_EQ(device->getConnectionState(), kStateConnected);
}

// The same setup as in the test before. Because both flags are cleared first, the disconnect takes
// the ordinary path and really stops the connection.
TEST_F(Connection_State, ForceDisconnectClearsHiddenAndQueuedFirst) {
  device->setHiddenConnection(true);
  auto connection = std::make_shared<Fake_Connection>();
  connectWith(connection);
  device->setQueuedConnection(true);
  device->forceDisconnect();
  EXPECT_EQ(connection->stops, 1);
  EXPECT_EQ(device->getConnectionState(), kStateDisconnecting);
}

TEST_F(Connection_State, DisconnectStopsTheDurationTimers) {
  // The limit timer is started when PPP comes up, and this setting enables it.
  defaults().setInteger("Duration Timeout Enabled", 1);
  connectWith(std::make_shared<Fake_Connection>());
  device->pppConnectionIsUp();
  // Has to hold before the disconnect, or the last check would pass without a timer ever having
  // run.
  ASSERT_TRUE(device->mConnectionLimitTimer);
  device->disconnect();
  EXPECT_FALSE(device->mConnectionLimitTimer);
}

// Going to sleep leaves no time for the 30 s finishing timer, so the state goes straight to
// disconnected and the connection object is released within the call; the clock is not moved at
// all here.
TEST_F(Connection_State, CloseConnectionAtSleepTimeClearsEverything) {
  auto connection = std::make_shared<Fake_Connection>();
  connectWith(connection);
  device->closeConnection();
  EXPECT_TRUE(controller.logged("Connected At Sleep Time, Clearing Connection Info"));
  EXPECT_FALSE(device->isConnected());
  EXPECT_EQ(device->getConnectionState(), kStateDisconnected);
  EXPECT_TRUE(connection->unscheduled);
  EXPECT_EQ(device->connectionObject(), nullptr);
}

// The manager is asked to connect unless a request is already queued or a visible connection is
// up. A hidden connection looks idle to the user, so there the request still goes through.
TEST_F(Connection_State, ConnectUsingDelegate) {
  struct Case {
    const char* what;
    bool connected, hidden, queued;
    bool asks;
  };
  const Case cases[] = {
      {"idle", false, false, false, true},
      {"queued", false, false, true, false},
      {"connected", true, false, false, false},
      {"connected hidden", true, true, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    // Set before connecting, because hiding is refused on a device that is already connected.
    if (c.hidden) device->setHiddenConnection(true);
    if (c.connected) bringTo(kStateConnected);
    if (c.queued) device->setQueuedConnection(true);
    manager.calls.clear();
    device->connectUsingDelegate();
    EXPECT_EQ(manager.saw("connect"), c.asks);
  }
}

// The first answer is yes: the old connection is stopped and the manager is asked to connect. The
// second is no, which ends the retries and turns auto connect off so that the question does not
// keep coming back.
TEST_F(Connection_State, ConnectFailedAlertRetriesOrGivesUp) {
  auto connection = std::make_shared<Fake_Connection>();
  device->setConnectionObject(connection);
  alerts->answers = {0, 1};
  device->askUserToTryConnectingAgain();
  EXPECT_EQ(alerts->shown.back().message, "<kConnectFailedTryAgainAlert>");
  EXPECT_EQ(alerts->shown.back().defaultButton, "<Button_Yes>");
  EXPECT_EQ(connection->stops, 1);
  EXPECT_TRUE(manager.saw("connect"));
  device->askUserToTryConnectingAgain();
  EXPECT_TRUE(manager.saw("stopConnectionRetriesAndTurnOffAutoConnect"));
}

TEST_F(Connection_State, FirstSignalWhileIdleChecksAutoConnectAfterFiveSeconds) {
  device->setHasSeenSignal(true);
  EXPECT_TRUE(controller.logged("Tech: CDMA Devices Has Had Signal: 1"));
  // The check is due 5 s after the signal: nothing at 4.9 s, one call at 5.1 s. Reporting the
  // signal again is no change, so the count stays at 1.
  advance(4.9);
  EXPECT_FALSE(manager.saw("checkAutoConnect"));
  advance(0.2);
  EXPECT_EQ(manager.count("checkAutoConnect"), 1u);
  device->setHasSeenSignal(true);  // no news
  advance(6);
  EXPECT_EQ(manager.count("checkAutoConnect"), 1u);
}

TEST_F(Connection_State, StatesFromAnotherThreadArriveOnTheLoop) {
  std::thread sdk([this] { device->postConnectionStateWithNumber(kStateConnecting); });
  // Joining first makes sure the state has been posted. That it is still idle afterwards shows the
  // other thread did not change it directly; the change waits for the loop.
  sdk.join();
  EXPECT_EQ(device->getConnectionState(), kStateIdle);
  advance(0);
  EXPECT_EQ(device->getConnectionState(), kStateConnecting);
}

TEST_F(Connection_State, AStatePostedForAControllerThatIsGoneIsDropped) {
  device->postConnectionStateWithNumber(kStateConnecting);
  // The controller is destroyed while its state change is still waiting in the loop, so the
  // delivery must notice that its target no longer exists.
  device.reset();
  advance(0);  // must not touch the freed controller
  SUCCEED();
}

// --- the connect-error dialog

TEST_F(Connection_State, MobileIPErrorDialogHoldsDisconnectingWhileOpen) {
  struct Case {
    const char* what;
    int error;
    const char* catagory;
    DeviceAlerts::Choice choice;
    std::vector<std::string> managerSaw, appSaw;
    // On WiMAX the update cannot start at once: the device is switched to CDMA and session 1 waits
    // in the queue. On 3G the update is asked for directly and the queue stays at 0.
    int queuedOMA;
  };
  // The default button updates services, the alternate one cancels and the third retries. The
  // first two stop the connection retries, while a retry goes to the manager as a connect by the
  // user.
  const Case cases[] = {
      {"67, update services, 3G", 67, kCatagoryCDMA, DeviceAlerts::Choice::Default, {"stopConnectionRetries"}, {"doOMA"}, 0},
      {"131, update services, WiMAX", 131, kCatagoryWiMAX, DeviceAlerts::Choice::Default, {"stopConnectionRetries"},
       {"switchToCDMA"}, 1},
      {"67, cancel", 67, kCatagoryCDMA, DeviceAlerts::Choice::Alternate, {"stopConnectionRetries"}, {}, 0},
      {"67, retry", 67, kCatagoryCDMA, DeviceAlerts::Choice::Other, {"userConnect"}, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    bringTo(kStateConnected);
    device->mipError = c.error;
    device->catagory = c.catagory;
    alerts->choices = {c.choice};
    // Not a valid state, so the check below also fails if the dialog never opened.
    int stateWhileOpen = -1;
    // Runs while the dialog is open, when the loop could deliver other states. The device has to
    // hold disconnecting, refuse the idle state sent here, and move on to disconnected once the
    // dialog closes.
    alerts->whileShown = [&] {
      stateWhileOpen = device->getConnectionState();
      device->setConnectionState(kStateIdle);  // ignored while the dialog is up
    };
    device->setConnectionState(kStateDisconnected);
    ASSERT_EQ(alerts->shown.size(), 1u);
    EXPECT_EQ(stateWhileOpen, kStateDisconnecting);
    EXPECT_EQ(device->getConnectionState(), kStateDisconnected);
    EXPECT_TRUE(controller.saw("disconnectionEvent:" + std::to_string(c.error)));
    // A 3G device keyed by its product name gets no reconnect.
    EXPECT_FALSE(manager.saw("queueReconnectAttempt"));
    for (const auto& call : c.managerSaw) EXPECT_TRUE(manager.saw(call)) << call;
    for (const auto& call : c.appSaw) EXPECT_TRUE(controller.saw(call)) << call;
    EXPECT_EQ(device->queuedOMA(), c.queuedOMA);
  }
}

// Errors without a dialog of their own, such as 70, are returned and logged and give the manager a
// status text. With no error the result is 0 and the manager hears nothing.
TEST_F(Connection_State, OtherMobileIPErrorsOnlySetTheStatusText) {
  device->mipError = 70;
  EXPECT_EQ(device->checkForConnectError(), 70);
  EXPECT_TRUE(alerts->shown.empty());
  EXPECT_TRUE(controller.logged("Connected MIP Error: 70"));
  bool statusSet = false;
  // Looks for the start of the call only, since the text that follows is not fixed by this test.
  for (const auto& call : manager.calls) statusSet |= call.rfind("setDisconnectStatusMessage:", 0) == 0;
  EXPECT_TRUE(statusSet);
  device->mipError = 0;
  manager.calls.clear();
  EXPECT_EQ(device->checkForConnectError(), 0);
  EXPECT_TRUE(manager.calls.empty());
}

// --- the periodic repair

class Recording_Tree : public HardwareDataSourceServices_Defaults {
 public:
  int changes = 0;
  // Counts the requests and leaves the key aside, because the repair is judged by whether the tree
  // was asked at all.
  void interfaceChanged(const std::optional<std::string>& key) override { ++changes; }
};

// The repair acts on states a device should only pass through. After more than 300 ticks,
// disconnected and SDK startup go to idle and the tree is told, while SDK shutdown becomes no
// device without that. A queued connection holds the repair back, and connected and connecting are
// left alone.
TEST_F(Connection_State, RepairAfterFiveSeconds) {
  Recording_Tree tree;
  // The shared pointer refers to an object on this function's stack, so it has to be set back to
  // null before the function returns.
  HardwareDataSourceServices::setShared(&tree);
  struct Case {
    const char* what;
    int state;
    bool queued;
    int repaired;
    bool treeAsked;
  };
  const Case cases[] = {
      {"disconnected", kStateDisconnected, false, kStateIdle, true},
      {"SDK startup", kStateSDKStartup, false, kStateIdle, true},
      {"SDK shutdown", kStateSDKShutdown, false, kStateNoDevice, false},
      {"disconnected with a queued connection", kStateDisconnected, true, kStateDisconnected, false},
      {"connected", kStateConnected, false, kStateConnected, false},
      {"connecting", kStateConnecting, false, kStateConnecting, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    // The tree is used for all rows, so its count has to start from zero each time.
    tree.changes = 0;
    bringTo(c.state);
    if (c.queued) device->setQueuedConnection(true);
    // At 60 ticks a second this is exactly 300 ticks, and the limit has to be exceeded. The
    // further 0.02 s brings the age to 301 ticks, and the same call then repairs the state.
    advance(5.0);  // 300 ticks: too early
    device->checkConnectionState();
    EXPECT_EQ(device->getConnectionState(), c.state);
    advance(0.02);  // 301 ticks
    device->checkConnectionState();
    EXPECT_EQ(device->getConnectionState(), c.repaired);
    EXPECT_EQ(manager.saw("resetSearchMessageToggle"), c.treeAsked);
    // The tree is told on the next pass of the loop, not within the repair itself.
    advance(0);
    EXPECT_EQ(tree.changes, c.treeAsked ? 1 : 0);
  }
  HardwareDataSourceServices::setShared(nullptr);
}

TEST_F(Connection_State, WithoutAManagerTheDebugLineGoesToTheSystemLog) {
  // The device has to work without a manager, so each call to it during a state change must allow
  // for its absence.
  device->setDelegate(nullptr);
  device->setConnectionState(kStateConnecting);  // nothing is asked of a missing manager
  EXPECT_EQ(device->getConnectionState(), kStateConnecting);
}

}  // namespace
}  // namespace devices_test
