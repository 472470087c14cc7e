// DeviceController: the provisioning bookkeeping every controller shares -- which procedure runs
// (activation, OMA-DM, IOTA, self-activation, hands-free), their time-outs, the automatic
// activation check after the SDK starts, the device reset with its guard timer, the reference count
// of diagnostics mode, and the MSL, MDN and MSID kept in memory only.

#include <algorithm>

#include <fmt/format.h>

#include "app_services/NQLWindowController.h"
#include "controller_api/Controller_Device_Services.h"
#include "controller_api/Controller_Services.h"
#include "devices/DeviceAlerts.h"
#include "devices/DeviceController.h"
#include "devices/DeviceTexts.h"
#include "foundation/Strings.h"

namespace devices {

namespace {

// Looks the role up on each call and may return null, so callers test the result. Callbacks that
// run later look it up again instead of keeping the pointer.
app::Controller_Device_Services* Controller() { return app::Controller_Role<app::Controller_Device_Services>(); }

constexpr double kIOTATimeout = 150.0;
constexpr double kOMATimeout = 240.0;
// Replaces the longer OMA limit when resetOMATimeout is called, and counts from that call, not
// from the start of the session.
constexpr double kOMARestartTimeout = 90.0;
constexpr double kResetTimeout = 300.0;
constexpr const char* kDSAFeature = "fm ::group ::feature :>id :=DSA ::setting :>id :=IntegrationEnabled";

// Tests only the first characters, up to the count given. With 6, "0000001234" counts as missing
// although its end is not zero, while "0005551234" does not. A text shorter than the count is
// tested whole.
bool isMissingOrZero(const std::string& text, size_t digits) {
  if (text.empty() || text == "Unknown") return true;
  std::string_view head(text.data(), std::min(digits, text.size()));
  return std::all_of(head.begin(), head.end(), [](char c) { return c == '0'; });
}

}  // namespace

// Decides whether the device needs activation and by which procedure. Only the value 1 for force
// skips the test for a device that is already activated.
void DeviceController::checkForAutoActivation(int force) {
  app::Controller_Device_Services* controller = Controller();
  if (!controller || !mDelegate) return;
  if (mDelegate->isWaitingForReset()) return;
  if (!isSDKStarted()) return;
  // Devices that support self-activation leave here; startDSA serves them instead, and it makes
  // the same test the other way round.
  if (mDelegate->deviceSupportsDSA(static_cast<std::uint16_t>(mVenderID), static_cast<std::uint16_t>(mProductID))) return;
  app::Controller_Log("Checking For Auto Activation");

  // An activated device with a valid NAI needs nothing. One without it is provisioned again: by
  // IOTA if it has no OMA, otherwise through the activation path below.
  if (force != 1 && isActivated()) {
    if (isNaiValid()) return;
    if (!supportsOMA()) {
      controller->doIOTA(this);
      return;
    }
    app::Controller_Log(
        "NOTE : isNaiValid FALSE! will checkForAutoActivation with a device reset upon conclusion, even though it "
        "*IS* reporting isActivated");
    // Runs the check again in a later call. Passing 1 skips this block, so the second pass cannot
    // end up here again.
    performAfterDelay(0.0, [this] { checkForAutoActivation(1); });
    return;
  }

  // The activation path.
  std::string vendor = DeviceTexts::infoDictionaryString("ZV_VenderName").value_or("Unknown");
  if (vendor == "harrowgate") vendor = "Harrowgate Cable";
  std::string phone = DeviceTexts::infoDictionaryString("ZV_VenderActivationPhoneNumber").value_or("Unknown");
  const std::string prompt = fnd::substitute(DeviceTexts::infoPlistText("OMA_Prompt"), vendor, phone, ESN());
  // Captures only this, because the inner call runs after the function has returned and its locals
  // are gone. The delegate may have been cleared by then, so it is tested again.
  auto startOMASoon = [this] {
    performAfterDelay(0.0, [this] {
      if (mDelegate) mDelegate->startOMA();
    });
  };
  // The prompt is captured by reference, so this may be called only while the function is running.
  // Answer 0 is the "Yes" button.
  auto askOneTouchActivation = [&prompt] {
    return DeviceAlerts::shared()->displayAlert("One Touch Activation", prompt, false, true, "Yes", "No") == 0;
  };

  if (supportsOMA()) {
    // Runs before the OMA flags are read, so any change it makes to them counts in the choices
    // below.
    privatePeriodicTask();
    if (performingOMA()) return;
    // A session that has already begun is joined as hands-free, with the connection hidden and no
    // question asked. This must be tested before the branches that would ask the user or end the
    // session.
    if (performingOMA_AlreadyStarted()) {
      mPerformingHandsFree = true;
      setHiddenConnection(true);
      startOMASoon();
    } else if (isWiMAXEnabled()) {
      OMAHasEnded();
      mDelegate->queueActivationSuccessDialog(false);
    } else if (controller->Is_Skin_Choice_Product_Ostrowave() || controller->Is_Skin_Choice_Product_Harrowgate()) {
      // These two skins start OMA without asking the user.
      startOMASoon();
    } else if (askOneTouchActivation()) {
      startOMASoon();
    } else {
      OMAHasEnded();
      if (mDelegate) mDelegate->queueActivationSuccessDialog(false);
    }
    return;
  }

  const int iota = supportsIOTA();
  // Only the value 24 leads to the question and doIOTA. Other values except 0 go to manual
  // activation, and 0 means nothing is done.
  if (iota == 24) {
    if (performingIOTA()) return;
    auto declined = [this] {
      // IOTAHasEnded does not clear this flag, unlike OMAHasEnded, so it is cleared here.
      mPerformingActivation = false;
      IOTAHasEnded();
      if (mDelegate) mDelegate->queueActivationSuccessDialog(false);
    };
    if (isWiMAXEnabled()) {
      declined();
    } else if (askOneTouchActivation()) {
      if (auto* c = Controller()) c->doIOTA(this);
    } else {
      declined();
    }
  } else if (iota != 0) {
    if (!performingIOTA()) controller->doManualActivateDevice(this);
  }
}

void DeviceController::resetAutoActivationCheck() {
  // While the success dialog is queued the flag is kept. Without a delegate it is always cleared.
  if (!(mDelegate && mDelegate->isActivationSuccessDialogQueued())) mAutoActivateChecked = false;
}

// --- OMA

void DeviceController::OMAHasStarted() {
  mPerformingActivation = true;
  mPerformingOMA = true;
  setHiddenConnection(true);
  if (mDelegate) {
    mDelegate->clearDisplayOMAMessage();
    mDelegate->clearDeviceResettingBeforeOMA();
  }
  app::Controller_Log("OMA Has Started");
  // OMA and IOTA share this one timer, so starting either stops the other's time-out. The old
  // timer must be stopped before its handle is overwritten.
  invalidateTimer(mActivationTimeoutTimer);
  mActivationTimeoutTimer = scheduleTimer(kOMATimeout, false, [this] { OMATimeout(); }, fnd::ModeSet::DefaultAndModal());
}

void DeviceController::resetOMATimeout() {
  invalidateTimer(mActivationTimeoutTimer);
  mActivationTimeoutTimer =
      scheduleTimer(kOMARestartTimeout, false, [this] { OMATimeout(); }, fnd::ModeSet::DefaultAndModal());
}

void DeviceController::OMATimeout() {
  // The session is cancelled only if it is still marked as running, but the steps after it are
  // taken either way: an activated device is reset, and for any other the delegate shows the
  // result dialog.
  if (mPerformingOMA) {
    app::Controller_Log("OMA Has Timed Out");
    cancelOMA();
  }
  mActivationTimeoutTimer.reset();
  if (isActivated()) {
    performOnMainThread([this] { resetDevice(); });
  } else if (mDelegate) {
    mDelegate->doActivationSuccessDialog();
  }
}

void DeviceController::OMAHasEnded() {
  invalidateTimer(mActivationTimeoutTimer);
  // This is also called when no session was started, for example when the user declines, so the
  // log entry depends on the flag. The flags are cleared in either case.
  if (mPerformingOMA) app::Controller_Log("OMA Has Ended");
  mPerformingActivation = false;
  mPerformingOMA = false;
  mPerformingHandsFree = false;
  setCurrentOMAPhase(0);
}

void DeviceController::fumoAlert() {
  int answer = DeviceAlerts::shared()->displayAlert(
      "Firmware Update", "A new firmware update package is ready. Would you like to install?", false, true, "Yes", "No");
  if (answer == 0) {
    // The device is answered in both cases. The phase changes only on acceptance; after a refusal
    // it stays as it was.
    sendFUMOResponse(1);
    setCurrentOMAPhase(16);
  } else {
    sendFUMOResponse(0);
  }
}

// --- IOTA

void DeviceController::IOTAHasStarted() {
  app::Controller_Log("IOTA Has Started");
  mPerformingIOTA = true;
  invalidateTimer(mActivationTimeoutTimer);
  mActivationTimeoutTimer = scheduleTimer(kIOTATimeout, false, [this] { IOTATimeout(); }, fnd::ModeSet::DefaultAndModal());
}

void DeviceController::IOTAHasEnded() {
  invalidateTimer(mActivationTimeoutTimer);
  app::Controller_Log("IOTA Has Ended");
  mPerformingIOTA = false;
}

void DeviceController::IOTATimeout() {
  if (mPerformingIOTA) {
    app::Controller_Log("IOTA Has Timed Out");
    // Goes through the same path as a failed session: the flag is cleared, the device is reset and
    // the failure dialog is queued.
    cancelIOTA();
  }
  mActivationTimeoutTimer.reset();
}

int DeviceController::finishIOTA() {
  app::Controller_Log("IOTA Successful");
  // The session is closed before the reset, so its time-out cannot fire during the restart and
  // cancel an IOTA that succeeded.
  IOTAHasEnded();
  if (mDelegate) mDelegate->setDeviceResettingAfterOMA();
  // If the device is connected this only queues the reset. Its result is not passed on: finishIOTA
  // returns 0 either way.
  resetDevice();
  if (mDelegate) mDelegate->queueActivationSuccessDialog(true);
  return 0;
}

int DeviceController::cancelIOTA() {
  app::Controller_Log("IOTA Failed");
  IOTAHasEnded();
  resetDevice();
  if (mDelegate) mDelegate->queueActivationSuccessDialog(false);
  return 0;
}

// --- self-activation and hands-free

void DeviceController::startDSA() {
  if (!mDelegate ||
      !mDelegate->deviceSupportsDSA(static_cast<std::uint16_t>(mVenderID), static_cast<std::uint16_t>(mProductID)))
    return;
  app::Controller_Services* core = app::tarvelCMAppDelegate();
  std::optional<std::string> enabled = core ? core->Get_Feature(kDSAFeature) : std::nullopt;
  // A feature that is missing counts as switched off.
  if (!enabled || !app::isTrue(fnd::Value(*enabled))) return;
  if (mConnectionState == kStateIdle || mConnectionState == kStateDisconnected) {
    performOnMainThread([this] {
      if (auto* c = Controller()) c->doDeviceSelfActivation(this);
    });
    return;
  }
  // Self-activation needs an idle or disconnected device, so a connection is closed first. The
  // state is then read again, and the retry is scheduled only if it is now at or below
  // kStateDisconnected. The retry repeats every check from the top.
  if (mConnectionState == kStateConnected) forceDisconnect();
  if (mConnectionState <= kStateDisconnected) performAfterDelay(2.0, [this] { startDSA(); });
}

void DeviceController::readActivatableViaDSAState() {
  // Starts from false, so each early return below means that the device cannot be activated this
  // way.
  mIsActivatableViaDSA = false;
  if (!isSDKStarted() || isShuttingDownSDK() || !mDelegate) return;
  if (!mDelegate->deviceSupportsDSA(static_cast<std::uint16_t>(mVenderID), static_cast<std::uint16_t>(mProductID))) return;
  if (!isNaiValid()) {
    mIsActivatableViaDSA = true;
    return;
  }
  const std::string msid = MSID();
  // The MSID must be zeros over its whole length to count as missing, while for the MDN below the
  // first six digits are enough.
  if (isMissingOrZero(msid, msid.size())) {
    mIsActivatableViaDSA = true;
    return;
  }
  if (isMissingOrZero(MDNwithDashes(false), 6)) mIsActivatableViaDSA = true;
}

void DeviceController::setPerformingDeviceSelfActivation(bool on) {
  mPerformingDeviceSelfActivation = on;
  setPerformingActivation(on);
}

void DeviceController::startHFA() {
  stopWaitFor3gTimer();
  setHandsFree(true);
  startOMAType(1);
}

bool DeviceController::isNaiValid() {
  std::optional<std::string> nai = getNai();
  // Checks only that a real text is there; the form of the NAI is not examined.
  return nai && !nai->empty() && *nai != "Unknown";
}

// --- MSL and manual activation (memory only: never written to a log or a file)

int DeviceController::saveMSL(const std::string& msl) {
  mSavedMSL = msl;
  return 0;
}

void DeviceController::saveMDNandMSID() {
  mSavedMDN = MDN();
  mSavedMSID = MSID();
}

int DeviceController::manualActivationForMSL(const std::string& msl, const std::string& withMDN,
                                             const std::string& withMSID, const std::string& withIMSI) {
  // The values are kept before the attempt, so they remain whatever its result. The IMSI is passed
  // on but not kept.
  mSavedMSL = msl;
  mSavedMDN = withMDN;
  mSavedMSID = withMSID;
  return privateManualActivationForMSL(msl, withMDN, withMSID, withIMSI);
}

// --- reset

int DeviceController::resetDevice() {
  // While connected the reset is only queued with the delegate. The 0 returned then does not mean
  // that a reset took place, and mNeedsReset keeps its value.
  if (isConnected()) {
    app::Controller_Log("Queue Device Reset Because We Are Connected");
    if (mDelegate) mDelegate->queueDeviceReset(true);
    return 0;
  }
  int result = privateResetDevice();
  mNeedsReset = false;
  if (mDelegate) mDelegate->setDeviceResetting_deviceIsDualValid(true, true, supportsDualMode());
  app::Controller_Log("Device Reset");
  invalidateTimer(mResetTimer);
  // Guards against a device that does not come back. setSDKStarted(true) stops this timer; if that
  // does not happen in time, timeoutReset clears the state.
  mResetTimer = scheduleTimer(kResetTimeout, false, [this] { timeoutReset(); }, fnd::Mode::Default());
  if (mDelegate) mDelegate->clearLastERI();
  return result;
}

void DeviceController::timeoutReset() {
  mNeedsReset = false;
  if (mDelegate) {
    mDelegate->queueDeviceReset(false);
    mDelegate->setDeviceResetting(false);
  }
  // A procedure that was waiting for the device cannot go on, so its flags are cleared here. If
  // they stayed set, checkForAutoActivation would take it as still running and do nothing.
  mPerformingOMA = mPerformingIOTA = mPerformingActivation = mPerformingHandsFree = false;
  mResetTimer.reset();
  performOnMainThread([this] { displayResetTimeoutAlert(); });
}

void DeviceController::displayResetTimeoutAlert() {
  DeviceAlerts::shared()->displayAlert(app::Controller_Text("kResetTimeoutAlert"),
                                       app::Controller_Text("kResetTimeoutAlertInfo"), false, false, "", "");
}

void DeviceController::setConnectionMode(int mode) {
  // Setting the mode already in force must not ask for a reset. A real change marks one as needed,
  // and resetDevice clears the mark.
  if (mode == getConnectionMode()) return;
  privateSetConnectionMode(mode);
  mNeedsReset = true;
}

// --- diagnostics mode, counted by its callers

void DeviceController::enableDiagnostics() {
  // Only the first caller switches the mode on. After two calls to enable, the first disable
  // leaves the count at 1 and the mode on; the second brings it to 0 and switches it off. Each
  // enable therefore needs its own disable.
  if (mDiagnosticsCount == 0)
    privateEnableDiagnostics();
  else
    app::Controller_Log("Diagnositcs Already On");
  ++mDiagnosticsCount;
}

void DeviceController::disableDiagnostics() {
  --mDiagnosticsCount;
  if (mDiagnosticsCount > 0) {
    app::Controller_Log("Diagnostics Remains On For Other Caller");
    return;
  }
  privateDisableDiagnostics();
  // A disable too many would leave the count at -1. Setting it to 0 lets the next enable switch
  // the mode on again.
  mDiagnosticsCount = 0;
}

void DeviceController::checkDiagnostics() {
  // Switches the mode off when no caller holds it, without touching the count.
  if (mDiagnosticsCount == 0) privateDisableDiagnostics();
}

// --- Mobile IP texts

std::string DeviceController::mobileIPBehavior() {
  switch (MIPPrefMode()) {
    // The texts, spelling included, must match mobileModeFromBehaviorString exactly, because a
    // text it does not know becomes 0, the same as "SIP Only". "Unknown" therefore does not
    // survive the way there and back.
    case 1: return "MIP Prefered";
    case 2: return "MIP Only";
    case 0: return "SIP Only";
    default: return "Unknown";
  }
}

int DeviceController::mobileModeFromBehaviorString(const std::string& behavior) {
  if (behavior == "MIP Prefered") return 1;
  if (behavior == "MIP Only") return 2;
  return 0;
}

}  // namespace devices
