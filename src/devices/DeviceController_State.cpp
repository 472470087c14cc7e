// DeviceController: the connection state machine, hidden and queued connections, the connected
// flag, the user disconnect with its finishing timer, the periodic repair and the debug line.

#include <cstring>

#include <fmt/format.h>

#include "controller_api/Controller_Device_Services.h"
#include "controller_api/Controller_Services.h"
#include "devices/DeviceAlerts.h"
#include "devices/DeviceController.h"
#include "devices/DeviceTexts.h"
#include "devices/HardwareDataSourceServices.h"
#include "foundation/NotificationCenter.h"

namespace devices {

namespace {

// Moves one device through its connection states: setConnectionState runs entry actions, looks
// into why a line dropped, stores the new state, then updates the connected flag, the delegate and
// the observers. disconnect enters Disconnecting and starts a timer that leads through
// finishDisconnect to Disconnected, and checkConnectionState later settles the device back to
// Idle. Entering Idle releases waiting work, such as a connection queued behind a hidden one or a
// queued OMA session. mDisconnecting stays set from Disconnecting until Idle. The delegate and the
// controller may be null, so they are tested before use.
app::Controller_Device_Services* Controller() { return app::Controller_Role<app::Controller_Device_Services>(); }

// The PPP idle time-out as the reason of the last disconnect.
constexpr std::int64_t kPPPCauseIdleTimeout = 12;

}  // namespace

std::string DeviceController::stringForState(int state) {
  switch (state) {
    case kStateIdle: return "Idle";
    case kStateConnecting: return "Connecting";
    case kStateConnected: return "Connected";
    case kStateDisconnecting: return "Disconnecting";
    case kStateDisconnected: return "Disconnected";
    case kStateSDKStartup: return "SDK Startup";
    case kStateSDKShutdown: return "SDK Shutdown";
    case kStateNoDevice: return "No Device";
    case kStateAuthentication: return "Authentication";
    case kStateGettingIP: return "Getting IP";
    case kStateSearchingForNetwork: return "Searching For Network";
    case kStateNotReady: return "Not Ready";
    default: return "Unknown";
  }
}

std::string DeviceController::getConnectionStateAsString() {
  return mConnectionState == kStateIdle ? "Ready" : stringForState(mConnectionState);
}

// Masks a hidden connection as Idle for callers such as connectionStateString. The state machine
// and getConnectionStateAsString read mConnectionState directly and still see the real state.
int DeviceController::connectionState() { return mHiddenConnection ? kStateIdle : mConnectionState; }

void DeviceController::setConnectionState(int state) {
  const int oldState = mConnectionState;
  // checkForConnectError raises this flag while its alert is open. State news that arrives
  // meanwhile is dropped, so the Disconnecting it stored stays in place.
  if (mShowingConnectError) return;
  if (oldState == kStateConnected && state == kStateConnecting) return;

  // Entry actions, before the state is stored.
  if (state == kStateDisconnecting) {
    // The record is this device's session, whichever device is current by now.
    if (auto* c = Controller()) c->logEvent("End", "Disconnected", this);
    // A disconnect the user asked for is silent, so disconnect() must set mUserDisconnect before
    // it changes the state.
    if (!mUserDisconnect && mDelegate) mDelegate->playEventSound("Use Lost Connection Sound");
    recentConnectTime.reset();
    clearByteCounts();
    mDisconnecting = true;
  } else if (state == kStateIdle) {
    if (mDelegate) mDelegate->setQuickCancelConnect(false);
    if (mHiddenConnection) {
      setHiddenConnection(false);
      if (mQueuedConnection) {
        mQueuedConnection = false;
        connect();
      }
    } else if (mQueuedOMA != 0) {
      // Copied and zeroed before the start, so the next pass through Idle does not start the same
      // session again. When a hidden connection has just ended, the session keeps waiting for a
      // later Idle.
      int sessionType = mQueuedOMA;
      mQueuedOMA = 0;
      startOMAType(sessionType);
    }
    mDisconnecting = false;
    if (mDelegate && mDelegate->reconnectCount() > 0)
      performAfterDelay(1.0, [this] {
        if (mDelegate) mDelegate->checkAttemptReconnect(this);
      });
  } else if (state == kStateSDKStartup) {
    setHasSeenSignal(false);
  }

  // News of a call while a disconnect runs only clears the connected flag.
  if (mDisconnecting && (state == kStateConnecting || state == kStateConnected)) {
    // mConnectionState keeps its value and no state notification is posted. The block lifts once
    // Idle is entered.
    setConnected(false);
    return;
  }

  showInfoString(fmt::format("Connection State Changing From {} To {}\n", stringForState(oldState), stringForState(state)));

  // Why did the line drop?
  if (!mUserDisconnect && !mHiddenConnection && oldState != kStateDisconnected && state == kStateDisconnected) {
    int error = checkForConnectError();
    if (error != 0) {
      if (auto* c = Controller()) c->disconnectionEvent(error);
      if (!getXMLKeyName() && mDelegate) mDelegate->queueReconnectAttempt();
      if (mDelegate) mDelegate->checkAutoConnectTimer(120.0);
      mIdleDisconnect = false;
    } else {
      if (mConnection) {
        // With no MIP error, the PPP status has to explain the drop. The connection object must
        // still exist at this point, so finishDisconnect and closeConnection release it after the
        // state change.
        fnd::Value status = mConnection->extendedStatus();
        std::int64_t cause = status["PPP"]["LastCause"].toInteger();
        app::Controller_Log(fmt::format("Cause of last disconnect: {}", cause));
        if (cause == kPPPCauseIdleTimeout) mIdleDisconnect = true;
      }
      if (mDelegate) {
        // A LastCause of 12 ends the retries and turns auto-connect off. With any other cause,
        // such as 0, a reconnect is queued unless the idle flag was already set.
        if (mIdleDisconnect)
          mDelegate->stopConnectionRetriesAndTurnOffAutoConnect();
        else
          mDelegate->queueReconnectAttempt();
      }
      mIdleDisconnect = false;
    }
  }

  mConnectionState = state;
  // Restarts the waiting time that checkConnectionState measures, even when the same state is
  // reported again.
  mTimeOfLastStateChange = tickCount();
  // A connection attempt has ended, either way: what it built and freed again goes back.
  if (mConnectionState != oldState && (mConnectionState == kStateConnected || mConnectionState == kStateDisconnected))
    mHeapTrim.Request();

  // Exit actions by the stored state.
  if (mConnectionState == kStateConnected) {
    setConnected(true);
  } else if (mConnectionState == kStateDisconnected) {
    setConnected(false);
  } else if ((mConnectionState == kStateIdle || mConnectionState == kStateSearchingForNetwork) && !mAutoActivateChecked) {
    // Set before the delay, so further visits to Idle or Searching within the three seconds do not
    // schedule a second check.
    mAutoActivateChecked = true;
    performAfterDelay(3.0, [this] { checkForAutoActivation(0); });
  }

  if (mDelegate) mDelegate->showDeviceStatus(this);

  if (((mDelegate && mDelegate->appTryingToTerminate()) || isShuttingDownSDK()) && state == kStateDisconnected) {
    showInfoString("Performing stopSDK after disconnect\n");
    setConnected(false);
    stopSDK();
  }

  if (mConnectionState != oldState)
    fnd::NotificationCenter::defaultCenter().post(DeviceControllerConnectionStateDidChangeNotification,
                                                  static_cast<const void*>(this));
  if ((oldState == kStateConnected || oldState == kStateDisconnecting) && mConnectionState == kStateDisconnected)
    if (auto* c = Controller()) c->Inform_GUI_Skin_Enterring_Disconnect_State();
  if (mConnectionState != oldState)
    if (auto* c = Controller()) c->Recognize_New_Device_States_And_Reorg_Views();
}

// Returns the last MIP error, or 0 if there is none. An error is counted, logged and passed to the
// delegate as status text; codes 67 and 131 also hold the caller in an alert until a button is
// chosen.
int DeviceController::checkForConnectError() {
  const int error = lastMIPError();
  if (error == 0) return 0;
  ++mConnectErrorsShown;
  app::Controller_Log(fmt::format("Connected MIP Error: {}", error));
  if (mDelegate) mDelegate->setDisconnectStatusMessage(connectErrorStatusText(error));

  if (error == 67 || error == 131) {
    // The state is written directly because setConnectionState ignores calls while this flag is
    // up. The device shows as Disconnecting behind the alert, and the caller stores Disconnected
    // afterwards.
    mShowingConnectError = true;
    mConnectionState = kStateDisconnecting;
    mDisconnecting = true;
    if (mDelegate) mDelegate->showDeviceStatus(this);
    const std::string number = fmt::format("{}", error);
    const std::string message =
        DeviceTexts::fillPattern(DeviceTexts::infoPlistText("Error_Message_Dravon_Connection_Error"), number);
    DeviceAlerts::Choice choice = DeviceAlerts::shared()->displayThreeButtonAlert(
        message, DeviceTexts::infoPlistText("Info_Message_Dravon_Connection_Error"),
        DeviceTexts::infoPlistText("Button_Update_Services"), "Cancel",
        DeviceTexts::infoPlistText("Button_Retry_Connection"), "");
    switch (choice) {
      case DeviceAlerts::Choice::Default:
        if (mDelegate) mDelegate->stopConnectionRetries();
        if (getHardwareCatagory() == kCatagoryWiMAX) {
          setQueuedOMA(1);
          if (auto* c = Controller()) c->switchToCDMA();
        } else {
          if (auto* c = Controller()) c->doOMA();
        }
        break;
      case DeviceAlerts::Choice::Alternate:
        if (mDelegate) mDelegate->stopConnectionRetries();
        break;
      case DeviceAlerts::Choice::Other:
        if (mDelegate) mDelegate->userConnect();
        break;
    }
    // Has to be reached after every choice, or setConnectionState would go on ignoring all
    // changes.
    mShowingConnectError = false;
  }
  return error;
}

std::string DeviceController::connectErrorStatusText(int error) {
  std::optional<std::string> text = errorMessageForErrorCode(error, "Status_Message_%d");
  if (!text || *text == "No translation") return fmt::format("Connect Error: {}", error);
  return *text;
}

// Moves on a device that has rested too long in a passing state: Disconnected and SDK Startup go
// to Idle, SDK Shutdown goes to No Device. A queued connection suspends the repair, and other
// states are left alone.
void DeviceController::checkConnectionState() {
  const int state = mConnectionState;
  if (state == kStateIdle || state == kStateConnecting || state == kStateNoDevice) return;
  if (mQueuedConnection) return;
  // The unsigned difference survives a wrap of the tick count: from 4294967290 to 10 is 16 ticks.
  // Action starts at 301 ticks.
  if (static_cast<std::uint32_t>(tickCount() - mTimeOfLastStateChange) < 301) return;
  if (state == kStateDisconnected || state == kStateSDKStartup) {
    setConnectionState(kStateIdle);
    if (mDelegate) mDelegate->resetSearchMessageToggle();
    performOnMainThread(
        [] {
          if (auto* tree = HardwareDataSourceServices::shared()) tree->interfaceChanged(std::nullopt);
        },
        fnd::ModeSet::DefaultAndModal());
  } else if (state == kStateSDKShutdown) {
    setConnectionState(kStateNoDevice);
  }
}

void DeviceController::setConnected(bool connected) {
  if (mDelegate) mDelegate->setQuickCancelConnect(false);
  if (connected != isConnected()) {
    if (connected) {
      // Non-zero exactly while connected, even at the tick count's wrap.
      std::uint32_t ticks = tickCount();
      mConnectionTimeInTicks = ticks == 0 ? 1 : ticks;
    } else {
      mConnectionTimeInTicks = 0;
    }
    mConnected = connected;
    if (mDelegate) {
      mDelegate->Recognize_Possibly_New_Device_States_And_Reorg_Views();
      mDelegate->checkUI();
      mDelegate->checkUIConnectDisconnectOnly();
    }
  }
  // Tested on every call with false, even if the device was already unconnected, so a waiting
  // reset does not depend on the flag changing.
  if (!connected && mDelegate && mDelegate->isWaitingForReset()) {
    mDelegate->queueDeviceReset(false);
    resetDevice();
  }
}

// Hiding is granted only without a quick connect and while not connected. A refused request does
// more than nothing: it falls through and clears a flag set earlier.
void DeviceController::setHiddenConnection(bool hidden) {
  if (hidden && !(mDelegate && mDelegate->isQuickConnectSet()) && !isConnected()) {
    app::Controller_Log("Hiding Next Connection");
    mHiddenConnection = true;
    return;
  }
  if (hidden) app::Controller_Log("Skip Hiding Next Connection");
  app::Controller_Log("Clearing Hidden Connection Flag");
  mHiddenConnection = false;
}

void DeviceController::setQueuedConnection(bool queued) {
  if (queued != mQueuedConnection) app::Controller_Log(queued ? "Connection Queued" : "Clearing Queued Connection Flag");
  mQueuedConnection = queued;
}

// An unconnected device gets a visible attempt. A connected one is passed on only if its
// connection is hidden, and the flag then stays set; a visible connection is left as it is.
void DeviceController::connectUsingDelegate() {
  if (!mDelegate || mQueuedConnection) return;
  if (!isConnected()) {
    setHiddenConnection(false);
    mDelegate->connect();
  } else if (mHiddenConnection) {
    mDelegate->connect();
  }
}

// Both flags are cleared first, since disconnect() would otherwise take its early return for a
// hidden connection with a queued one and never stop the line.
void DeviceController::forceDisconnect() {
  setQueuedConnection(false);
  setHiddenConnection(false);
  disconnect();
}

int DeviceController::disconnect() {
  // Here the user is cancelling the queued connection, so the hidden connection itself is not
  // stopped and no state changes.
  if (mHiddenConnection && mQueuedConnection) {
    setQueuedConnection(false);
    setConnected(false);
    return 0;
  }
  mParams.forcePrintStatus = true;
  mUserDisconnect = true;
  showInfoString("Disconnecting...\n");
  int error = 0;
  if (mConnection) {
    error = mConnection->stop();
    if (error != 0)
      showInfoString(
          fmt::format("SCNetworkConnectionStop: {}, Error Code: {} [{}]\n", 0, error, mConnection->errorText(error)));
  }
  // With nothing up or being connected there is no transition to wait for, so the finishing timer
  // is not started. A stop error does not end the method early; it is returned either way.
  if (!isConnected() && mConnectionState != kStateConnecting) {
    if (mDelegate) mDelegate->checkUI();
    stopDurationTimers();
    return error;
  }
  setConnectionState(kStateDisconnecting);
  performOnMainThread([this] { startFinishDisconnectTimer(); });
  if (mDelegate) mDelegate->checkUI();
  stopDurationTimers();
  return error;
}

// Drops an earlier timer so that one is pending at a time. After 30 seconds finishDisconnect runs,
// also while a modal dialog is open.
void DeviceController::startFinishDisconnectTimer() {
  invalidateTimer(mFinishDisconnectTimer);
  mFinishDisconnectTimer = scheduleTimer(30.0, false, [this] { finishDisconnect(); }, fnd::ModeSet::DefaultAndModal());
}

void DeviceController::finishDisconnect() {
  // The flag makes the finish happen once per disconnect; a second call just drops the timer.
  if (!mParams.disconnected) {
    mParams.disconnected = true;
    if (mParams.lastMinorStatus == 0) showInfoString("Disconnect Succeeded.\n");
    setConnectionState(kStateDisconnected);
    stopDurationTimers();
    releaseConnectionObject();
  }
  invalidateTimer(mFinishDisconnectTimer);
}

void DeviceController::closeConnection() {
  if (!isConnected()) return;
  app::Controller_Log("Connected At Sleep Time, Clearing Connection Info");
  setConnected(false);
  // Steps through Disconnecting so that its entry actions, such as logging the session end and
  // clearing the byte counts, run before Disconnected.
  setConnectionState(kStateDisconnecting);
  setConnectionState(kStateDisconnected);
  stopDurationTimers();
  releaseConnectionObject();
}

void DeviceController::askUserToTryConnectingAgain() {
  int answer = DeviceAlerts::shared()->displayAlert(
      app::Controller_Text("kConnectFailedTryAgainAlert"), app::Controller_Text("kConnectFailedTryAgainAlertInfo"),
      false, true, app::Controller_Text("Button_Yes"), app::Controller_Text("Button_No"));
  // Answer 0 is the retry path. The old connection is stopped first, and an error from that is
  // printed without holding up the new attempt.
  if (answer == 0) {
    if (mConnection) {
      int error = mConnection->stop();
      if (error != 0)
        showInfoString(fmt::format("\tSCNetworkConnectionStop Error: {}, {}\n", error, mConnection->errorText(error)));
    }
    if (mDelegate) mDelegate->connect();
  } else if (mDelegate) {
    mDelegate->stopConnectionRetriesAndTurnOffAutoConnect();
  }
}

void DeviceController::setHasSeenSignal(bool seen) {
  if (seen != mHasHadSignal)
    app::Controller_Log(fmt::format("Tech: {} Has Had Signal: {}", getHardwareCatagory(), seen ? 1 : 0));
  // Acts on the first signal since the flag was last cleared, which SDK Startup does. The old flag
  // value is needed here, so it is overwritten last.
  if (seen && !mHasHadSignal && !isConnected() && mDelegate)
    performAfterDelay(5.0, [this] {
      if (mDelegate) mDelegate->checkAutoConnect();
    });
  mHasHadSignal = seen;
}

void DeviceController::setCallDormant(bool dormant) {
  if (dormant != mCallDormant) app::Controller_Log(fmt::format("Dormant State Changed To: {}", dormant ? 1 : 0));
  mCallDormant = dormant;
}

}  // namespace devices
