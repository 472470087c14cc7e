// SierraDeviceController: OMA-DM sessions started by the client and by the network (among them
// the multi-phase hands-free activation of the dual-mode model), the FUMO alert and install status,
// and IOTA activation.

#include <fmt/format.h>

#include "controller_api/Controller_Services.h"
#include "devices/SierraDeviceController.h"

namespace devices {
namespace {

void Log(const std::string& line) { app::Controller_Log(line); }

// Product that supportsOMA reports as unsupported even when the modem's configuration says OMA-DM
// is enabled.
constexpr std::uint32_t kNeverOMAProductID = 0x0023;
// startOMAType tests this start result apart from other failures because it then logs the separate
// status value rather than the return code.
constexpr SWI_RCODE kSessionRefused = 1100;

}  // namespace

// mSupportsOMA is a three-way cache: 0 and 1 are final answers, and any other value means the
// modem has not been asked yet. A failed query is also stored as 0, so the next call answers false
// without asking again.
bool SierraDeviceController::supportsOMA() {
  if (mSupportsOMA == 0 || mSupportsOMA == 1) return mSupportsOMA == 1;
  SWI_STRUCT_OMADM_GET_CONFIG config{};
  config.sizeStruct = sizeof config;
  const SWI_RCODE rc = SwiGetOMADMConfig(&config, 1000);
  if (rc != SWI_RCODE_OK) {
    Log(fmt::format("SwiGetOMADMConfig error code {}", rc));
    incrementErrorCount();
    mSupportsOMA = 0;
    return false;
  }
  if (config.bOMADMEnabled != 0 && mProductID != kNeverOMAProductID) {
    mSupportsOMA = 1;
    // Set only once support is confirmed. changeOMAState reads this flag to decide whether PRL and
    // firmware steps belong to one larger activation.
    mMultiPhaseOMA_HFA = mProductID == kDualModeProductID;
  } else {
    mSupportsOMA = 0;
  }
  return mSupportsOMA == 1;
}

// Returns 0 when a session was started, and also when nothing needed starting because an
// activation or a session is already under way; any other value is the SDK's error code. The order
// matters: read the configuration, enable the session type in it, then start.
int SierraDeviceController::startOMAType(int type) {
  if (performingActivation()) return 0;
  // A leftover true value would make changeOMAState report the steps of a plain PRL or firmware
  // session as hands-free activation on the multi-phase model.
  mIsPerformingOMA_HFA = false;

  SWI_STRUCT_OMADM_SESSION_STATE state{};
  state.sizeStruct = sizeof state;
  // A failed state query does not stop the method; it goes on and lets the start call decide.
  if (SwiGetOMADMSessionState(&state, 1000) == SWI_RCODE_OK) {
    Log(fmt::format("Current OMA Session Status = {}", state.nState));
    if (state.nState != 0) {
      Log("OMA Session Already Running");
      // Adopts the running session so that later state callbacks take the in-session path. The
      // phase is left alone, since the running session need not be of the requested type.
      OMAHasStarted();
      return 0;
    }
  }

  SWI_STRUCT_OMADM_GET_CONFIG config{};
  config.sizeStruct = sizeof config;
  if (SWI_RCODE rc = SwiGetOMADMConfig(&config, 5000); rc != SWI_RCODE_OK) {
    app::Console_Log(fmt::format("SERIOUS WARNING : SwiGetOMADMConfig Failed: {}", rc));
    return static_cast<int>(rc);
  }

  // Each known type picks the SDK session type, its enabling bit and the phase to show. An unknown
  // type keeps all three at 0, so the mask below is written back unchanged.
  std::uint32_t sessionType = 0, bit = 0;
  int phase = 0;
  switch (type) {
    case 1:
      sessionType = 1, bit = 0x01, phase = 3;
      break;
    case 2:
      setUpdatingPRL();
      sessionType = 2, bit = 0x04, phase = 8;
      break;
    case 3:
      setUpdatingFirmware();
      sessionType = 3, bit = 0x10, phase = 13;
      break;
    default:
      break;
  }

  // The set call carries both server and mask, so the values just read are copied in and the bit
  // is only added. With a mask of 0x01, a PRL request writes 0x01 | 0x04 = 0x05, and the type
  // already enabled stays enabled.
  SWI_STRUCT_OMADM_SET_CONFIG set{};
  set.sizeStruct = sizeof set;
  set.nServerConfig = config.nServerConfig;
  set.nSessionMask = config.nSessionMask | bit;
  std::int32_t status = 0;
  if (SWI_RCODE rc = SwiSetOMADMConfig(&set, &status, 5000); rc != SWI_RCODE_OK) {
    app::Console_Log(fmt::format("SERIOUS WARNING : SwiSetOMADMConfig Failed: {}, status: {}", rc, status));
    return static_cast<int>(rc);
  }

  SWI_STRUCT_OMADM_START_SESSION start{};
  start.sizeStruct = sizeof start;
  start.nSessionType = sessionType;
  const SWI_RCODE rc = SwiStartOMADMSession(&start, &status, 5000);
  if (rc == kSessionRefused) {
    app::Console_Log(fmt::format("SERIOUS WARNING : SwiStartOMADMSession Error: {}", status));
    return static_cast<int>(kSessionRefused);
  }
  if (rc != SWI_RCODE_OK) {
    app::Console_Log(fmt::format("SERIOUS WARNING : SwiStartOMADMSession Failed: {}", rc));
    return static_cast<int>(rc);
  }
  // Reached only after the modem accepted the start, so a refused request never marks a session as
  // running.
  OMAHasStarted();
  setCurrentOMAPhase(phase);
  Log(fmt::format("SwiStartOMADMSession Started with status code {}", status));
  return 0;
}

// Asks the modem rather than the local flags. A failed query counts as no session.
bool SierraDeviceController::performingOMA_AlreadyStarted() {
  SWI_STRUCT_OMADM_SESSION_STATE state{};
  state.sizeStruct = sizeof state;
  return SwiGetOMADMSessionState(&state, 5000) == SWI_RCODE_OK && state.nState != 0;
}

// Common end for finished, cancelled and declined sessions. The flags of this class are cleared
// before the base class closes the session, and the activation state is read again last because
// the session may have changed it.
void SierraDeviceController::OMAHasEnded() {
  mIsPerformingOMA_HFA = false;
  clearUpdatingFirmwareOrPRL();
  DualModeDeviceController::OMAHasEnded();
  readActivatedState();
}

// Closes the session locally whatever the cancel call returns, so a modem error cannot leave the
// controller stuck in a session.
void SierraDeviceController::silentCancelOMA() {
  SWI_STRUCT_OMADM_Request request{};
  request.sizeStruct = sizeof request;
  const SWI_RCODE rc = SwiCancelOMADMSession(&request, 1000);
  Log(fmt::format("Sierra OMA Canceled: {}", rc));
  OMAHasEnded();
}

void SierraDeviceController::cancelOMA() {
  silentCancelOMA();
  // Must follow the cancel: with phase 1 set and no session running, changeOMAState drops late
  // callbacks instead of opening the session again.
  setCurrentOMAPhase(1);
}

void SierraDeviceController::sendOMOResponse(int response) {
  SWI_STRUCT_OMADM_Request request{};
  request.sizeStruct = sizeof request;
  SwiSetOMADMNIAlertResponse(static_cast<std::uint16_t>(response), &request, 5000);
}

// The PRL flag alone is not enough; it counts only while both an activation and an OMA session are
// in progress.
bool SierraDeviceController::performingPRLUpdate() {
  return performingActivation() && performingOMA() && mUpdatingPRL;
}

bool SierraDeviceController::performingFUMOUpdate() {
  return performingActivation() && performingOMA() && mUpdatingFirmware;
}

// --- session states

void SierraDeviceController::changeOMAState(const SWI_STRUCT_OMADM_SESSION_STATE& s) {
  // Events are handled in two groups. With a session running, state 0 ends it, state 2 marks a
  // pending hands-free activation and other states advance a step. With none running, state 1
  // opens a network-started session.
  Log(fmt::format("BetterSierraWirelessCallback: changeOMAState: {}\n", s.nState));
  const int type = s.nSessionType;
  if (performingOMA()) {
    if (s.nState == 0) {
      mWasPerformingHFA = false;
      bool success = false;
      if (s.nSessionResult != 0) {
        if (s.nSessionResult == 1284)
          Log("changeOMAState: OMA-DM FAILED : OMADM_SESSION_RESULT_FATAL_NTWK_ERROR");
        else
          Log(fmt::format("changeOMAState: OMA-DM FAILED : session result = : {}", s.nSessionResult));
      } else {
        success = true;
        Log(fmt::format("changeOMAState: OMA-DM GOOD : committed = : {}", s.nCommitted == 1 ? "YES" : "NO"));
      }
      // Stays 0 for types that have no closing message, and the delegate is then not asked to show
      // one.
      int message = 0;
      const bool good = s.nSessionResult == 0;
      switch (type) {
        case 1:
        case 4:
          if (mDelegate) mDelegate->queueActivationSuccessDialog(true);
          break;
        case 2:
          // Needs both a zero result and a commit: result 0 with nCommitted 0 gives 12, not 10.
          message = good && s.nCommitted == 1 ? 10 : 12;
          break;
        case 3:
          // Firmware session types clear success on every path that reaches the end, so the reset
          // further down is not run for them.
          success = false;
          if (!good) {
            Log("changeOMAState: OMA-DM FUMO complete due to non-success result");
            message = 20;
          } else if (s.nCommitted == 1) {
            Log("changeOMAState: OMA-DM FUMO is ready to download a fumo package");
            message = 18;
          } else {
            Log("changeOMAState: OMA-DM FUMO complete due to no available fumo package");
            message = 20;
          }
          break;
        case 5:
          // Returning before OMAHasEnded keeps the session and its firmware flag alive, so the
          // next callback is treated as a further step, not as a new session.
          if (good) return;  // the session goes on to the package download
          Log("changeOMAState: OMA-DM FUMO complete due to package descriptor download non-success result");
          message = 20;
          success = false;
          break;
        case 6:
          if (good) return;  // the session goes on to the install
          Log("changeOMAState: OMA-DM FUMO complete due to package download non-success result");
          message = 20;
          success = false;
          break;
        case 7:
          success = false;
          if (good) {
            message = 18;
          } else {
            Log("changeOMAState: OMA-DM FUMO complete due to package download non-success result");
            message = 19;
          }
          break;
        default:
          break;
      }
      // The session is closed before the delegate hears of it, so the updating flags are already
      // cleared when the message is shown.
      OMAHasEnded();
      if (mDelegate && message != 0) mDelegate->setDisplayOMAMessage(this, message);
      if (success) {
        // The delegate is told first, so it knows about the reset before the device goes away.
        if (mDelegate) mDelegate->setDeviceResettingAfterOMA();
        resetDevice();
      }
      if (mDelegate) mDelegate->stopConnectionRetries();
      return;
    }
    // Checked before the type, so a pending session counts as hands-free activation whatever type
    // it carries.
    if (s.nState == 2) {
      OMAHasStarted();
      setCurrentOMAPhase(2);
      mIsPerformingOMA_HFA = true;
      mWasPerformingHFA = true;
      Log("changeOMAState: Network Initiated OMA-DM HFA Session Pending!");
      return;
    }
    // Both are needed: the model must run activation in several phases, and the current session
    // must have been marked as hands-free by an earlier callback.
    const bool hfa = mMultiPhaseOMA_HFA && mIsPerformingOMA_HFA;
    // Shared by the PRL and firmware steps. Inside a hands-free activation the displayed phase
    // stays 2 throughout; otherwise the step's own phase is used. A type 2 callback thus shows 9
    // in a plain session but 2 during activation.
    auto step = [&](const char* hfaText, const char* text, int phase, bool prl) {
      OMAHasStarted();
      if (prl)
        setUpdatingPRL();
      else
        setUpdatingFirmware();
      Log(hfa ? hfaText : text);
      setCurrentOMAPhase(hfa ? 2 : phase);
    };
    switch (type) {
      case 2:
        step("changeOMAState: OMA-DM HFA Session : starting PRL phase",
             "changeOMAState: OMA-DM PRL Session : starting PRL phase", 9, true);
        break;
      case 3:
        step("changeOMAState: OMA-DM HFA Session : starting FUMO phase",
             "changeOMAState: OMA-DM FUMO Session : starting FUMO phase", 14, false);
        break;
      case 5:
        step("changeOMAState: OMA-DM HFA Session : starting FUMO descriptor download",
             "changeOMAState: OMA-DM FUMO Session : starting FUMO descriptor download", 14, false);
        break;
      case 6:
        step("changeOMAState: OMA-DM HFA Session : starting FUMO package download",
             "changeOMAState: OMA-DM FUMO Session : starting FUMO package download", 14, false);
        break;
      case 7:
        step("changeOMAState: OMA-DM HFA Session : starting FUMO status report",
             "changeOMAState: OMA-DM FUMO Session : starting FUMO status report", 17, false);
        break;
      default:
        break;
    }
    return;
  }

  // Phase 1 is what cancelOMA leaves behind. Until another phase is set, callbacks arriving with
  // no session running are ignored.
  if (currentOMAPhase() == 1) return;
  if (s.nState == 1) {
    Log("changeOMAState: Network Initiated OMA-DM Session Started");
    OMAHasStarted();
    switch (type) {
      case 4:
        setHandsFree(true);
        // Remembered for the callbacks that follow: on the multi-phase model, later PRL and
        // firmware steps then keep phase 2. Type 1 clears the flag instead, so its session is not
        // treated that way.
        mIsPerformingOMA_HFA = true;
        setCurrentOMAPhase(2);
        Log("changeOMAState: OMA-DM Session : starting HFA phase");
        break;
      case 1:
        setHandsFree(true);
        mIsPerformingOMA_HFA = false;
        setCurrentOMAPhase(4);
        Log("changeOMAState: OMA-DM Session : starting NIDC phase");
        break;
      case 2:
        setUpdatingPRL();
        setCurrentOMAPhase(9);
        Log("changeOMAState: OMA-DM Session : starting NIPRL phase");
        break;
      case 3:
        setCurrentOMAPhase(16);
        setUpdatingFirmware();
        Log("changeOMAState: OMA-DM Session : starting NIFUMO phase");
        break;
      case 5:
        setCurrentOMAPhase(14);
        setUpdatingFirmware();
        Log("changeOMAState: OMA-DM Session : starting NIFUMO download descriptor phase");
        break;
      case 6:
        setCurrentOMAPhase(14);
        setUpdatingFirmware();
        Log("changeOMAState: OMA-DM Session : starting NIFUMO download package phase");
        break;
      case 7:
        setCurrentOMAPhase(17);
        setUpdatingFirmware();
        Log("changeOMAState: OMA-DM Session : starting NIFUMO status report phase");
        break;
      default:
        break;
    }
    // Applies to every network-started session, including types the switch does not know.
    setHiddenConnection(true);
    return;
  }
  if (s.nState == 0) Log("changeOMAState: OMA-DM Session ending when not started");
}

// --- FUMO

void SierraDeviceController::fumoAlert() {
  // The session, firmware flag and phase are in place before the base class handles the alert, so
  // its handling already sees a firmware update in progress.
  OMAHasStarted();
  setUpdatingFirmware();
  setCurrentOMAPhase(15);
  DualModeDeviceController::fumoAlert();
}

// Answer 0 ends the session here, and 1 warns the delegate that the device will reset. Other
// answers are only passed to the modem.
void SierraDeviceController::sendFUMOResponse(int response) {
  std::uint8_t status = 0xFF;
  SwiSetDMDLAlertResponse(static_cast<std::uint8_t>(response), &status, 5000);
  if (response == 0)
    OMAHasEnded();
  else if (response == 1 && mDelegate)
    mDelegate->setDeviceResettingAfterOMA();
}

void SierraDeviceController::fumoInstallStatus() {
  SWI_STRUCT_DM_DL_InstallStatus status{};
  status.sizeStruct = sizeof status;
  const SWI_RCODE rc = SwiGetDMDLInstallStatus(&status, 5000);
  Log(fmt::format("fumoInstallStatus: SwiGetDMDLInstallStatus: result = {}", rc));
  std::string name;
  // The structure starts zeroed, so a query that fails without filling it in is logged as the NULL
  // state.
  switch (status.nInstallState) {
    case 0: name = "DM_DL_INSTALL_STATE_NULL"; break;
    case 1: name = "DM_DL_INSTALL_STATE_INSTALL_STARTING"; break;
    case 2: name = "DM_DL_INSTALL_STATE_INSTALL_SUCCESS"; break;
    case 0xFF: name = "DM_DL_INSTALL_STATE_FAIL"; break;
    default: name = fmt::format("Unknown state: {}", status.nInstallState); break;
  }
  Log(fmt::format("fumoInstallStatus: SwiGetDMDLInstallStatus: nInstallState = {}", name));
  Log(fmt::format("fumoInstallStatus: SwiGetDMDLInstallStatus: nDMStatusCode = {}", status.nDMStatusCode));
  // A successful query or a reported install failure closes the session, without setting phase 1
  // as cancelOMA does. If the query fails and the state is not 0xFF, the session stays open in
  // phase 16.
  if (rc == SWI_RCODE_OK || status.nInstallState == 0xFF)
    silentCancelOMA();
  else
    setCurrentOMAPhase(16);
}

// --- IOTA

int SierraDeviceController::startIOTA() {
  // The disable setting is cleared before the start request. Its result is not checked; the start
  // call's own result decides the outcome.
  SwiSetIOTADisable(0, 1000);
  const SWI_RCODE rc = SwiStartIOTASession(1000);
  if (rc != SWI_RCODE_OK) return static_cast<int>(rc);
  Log("IOTA Started startIOTA");
  IOTAHasStarted();
  return 0;
}

// The result is not a yes/no value: a failed query gives 1, which is also non-zero, so callers
// must compare the number.
int SierraDeviceController::supportsIOTA() {
  std::uint32_t features = 0;
  return SwiGetGeneralFeatureSupport(&features, 1000) == SWI_RCODE_OK ? 24 : 1;
}

void SierraDeviceController::changeIOTAState(std::uint32_t state) {
  showInfoString(fmt::format("BetterSierraWirelessCallback: IOTA State: {}\n", state));
  // A session begun through startIOTA is already marked as running, so this start is recorded only
  // for sessions the client did not open.
  if (!performingIOTA() && state == 1) {
    Log("IOTA Started In changeIOTAState");
    IOTAHasStarted();
  }
  // State 8 finishes a session only if one is running; otherwise it is just shown as information.
  if (performingIOTA() && state == 8) finishIOTA();
}

}  // namespace devices
