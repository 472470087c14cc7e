// CorlindDeviceController: OMA-DM sessions (started by the client, or by the network and seen
// through the poll or modemkit's OMA reports), IOTA and manual activation, and the activation
// event reports.

#include <cstring>

#include <fmt/format.h>

#include "controller_api/Controller_Services.h"
#include "devices/CorlindDeviceController.h"
#include "devices/DeviceAlerts.h"

namespace devices {
namespace {

void Log(const std::string& line) { app::Controller_Log(line, ""); }

void Alert(const std::string& message, const std::string& info) {
  if (auto alerts = DeviceAlerts::shared()) alerts->displayAlert(message, info, false, false, "", "");
}

// Bounds are inclusive. startOMAType(2) enters at phase 8 and checkOMAEvent at 9, so both count,
// while phases 2, 3 and 4 do not; the Idle handler shows no activation success dialog for these.
bool In_PRL_Phases(int phase) { return phase >= 8 && phase <= 12; }

// Process-wide copies of the manual-activation texts, as the card's activation reads them.
char gManualMSL[128], gManualMDN[128], gManualMSID[128];

// strncpy writes no terminator when the text has 127 or more characters, so the last byte is set
// by hand and the text is cut to 127. A shorter one is padded with zeros, which wipes an earlier
// value.
void Copy_Bounded(char (&buffer)[128], const std::string& text) {
  std::strncpy(buffer, text.c_str(), sizeof buffer - 1);
  buffer[sizeof buffer - 1] = '\0';
}

}  // namespace

bool CorlindDeviceController::supportsOMA() {
  char capable = 0;
  return IsOMADMCapable(&capable) == 0 && capable != 0;
}

// Type 1 runs operation 0 from phase 3, type 2 operation 1 from phase 8; other types give 701
// before anything changes. While mPerformingActivation is set it answers 0 without starting a
// session, so 0 alone does not prove that one began.
int CorlindDeviceController::startOMAType(int type) {
  if (mPerformingActivation) return 0;
  int phase = 0;
  if (type == 1) {
    mOMA_Op = 0;
    phase = 3;
  } else if (type == 2) {
    mOMA_Op = 1;
    phase = 8;
  } else {
    return 701;
  }
  m_OMA_Activated_Resets_Expected = 1;
  Set_OMA_Activated_Reset_Needed_Soon(false);
  const int result = StartOMAOperation(mOMA_Op);
  // Both 0 and 1 mean the session began, and the value is passed on unchanged, so callers must
  // accept 1 too.
  if (result == 0 || result == 1) {
    Log("StartOMAOperation succeeded");
    OMAHasStarted();
    setCurrentOMAPhase(phase);
  } else {
    Log(fmt::format("StartOMAOperation Error: {} ({})", result, getCorlindResultCode(result)));
  }
  return result;
}

void CorlindDeviceController::cancelOMA() {
  silentCancelOMA();
  setCurrentOMAPhase(1);
}

void CorlindDeviceController::silentCancelOMA() {
  AbortOMAOperation();
  Log("Corlind OMA Canceled");
  OMAHasEnded();
}

int CorlindDeviceController::startIOTA() {
  const int result = StartAutomaticActivation();
  // Values up to 1 count as started and are reported as 0; only larger ones are errors.
  if (result > 1) return result;
  IOTAHasStarted();
  return 0;
}

// Devices with OMA take the texts through SetActivationData, others through
// StartAutomaticActivationEx. On result 0 the device is reset at once; on 1 the activation goes
// on, and event 11 or 15 in changeActivationState finishes it with the reset. Both are answered as
// 0.
int CorlindDeviceController::privateManualActivationForMSL(const std::string& msl, const std::string& withMDN,
                                                           const std::string& withMSID, const std::string&) {
  Copy_Bounded(gManualMSL, msl);
  Copy_Bounded(gManualMDN, withMDN);
  Copy_Bounded(gManualMSID, withMSID);
  const int result = supportsOMA() ? SetActivationData(gManualMSL, gManualMDN, gManualMSID)
                                   : StartAutomaticActivationEx(gManualMSL, gManualMDN, gManualMSID);
  // The code is a secret: it stays in the buffer no longer than the call.
  std::memset(gManualMSL, 0, sizeof gManualMSL);
  if (result == 0) {
    if (mDelegate) mDelegate->setDeviceResettingAfterOMA();
    resetDevice();
    return 0;
  }
  if (result == 1) {
    mPerformingActivation = true;
    return 0;
  }
  return result;
}

void CorlindDeviceController::changeActivationState(int code) {
  showInfoString(fmt::format("Activation Event Report: {} ({})", code, showCorlindEventReportString(code)));
  // Event 12 remembers which kind of activation was running, and 0 or 14 marks it as running
  // again; 11 and 15 end and forget it. For example, 12 during IOTA stores 2, so a following 14
  // calls IOTAHasStarted, but with an 11 in between it changes nothing.
  switch (code) {
    case 0:
    case 14:
      if (mLastActivationType == 1) mPerformingActivation = true;
      else if (mLastActivationType == 2) IOTAHasStarted();
      break;
    case 11:
      mLastActivationType = 0;
      if (mPerformingIOTA) {
        IOTAHasEnded();
        Alert("Update Profile Succeeded", "IOTA Succeeded");
      }
      if (mPerformingActivation) {
        if (mDelegate) mDelegate->setDeviceResettingAfterOMA();
        resetDevice();
        // Cleared before the alert, which is modal: whatever runs while it is open must find the
        // activation over.
        mPerformingActivation = false;
        Alert("Activation Succeeded", "");
      }
      break;
    case 12:
      mLastActivationType = mPerformingIOTA ? 2 : mPerformingActivation ? 1 : 0;
      break;
    case 15:
      mLastActivationType = 0;
      if (mPerformingIOTA) {
        IOTAHasEnded();
        Alert("Update Profile Failed", "IOTA Failed");
      }
      if (mPerformingActivation) {
        resetDevice();
        mPerformingActivation = false;
        Alert("Activation Failed", "");
      }
      break;
    default:
      break;
  }
}

// While a session is known to run, the polled state is only logged; its end comes from the Idle
// callback. Otherwise 7 and 8 start phase 4, 4 starts hands-free phase 2, and 9 and 10 start phase
// 9; other values, 3 included, start nothing.
void CorlindDeviceController::checkOMAEvent(int state) {
  if (mPerformingOMA) {
    Log(fmt::format("GetOMAState OMA State during OMA: {}", state));
    return;
  }
  if (state == 3) return;
  Log(fmt::format("GetOMAState OMA State before OMA: {}", state));
  int phase = 0;
  if (state == 7 || state == 8) {
    phase = 4;
  } else if (state == 4) {
    phase = 2;
    mPerformingHandsFree = true;
  } else if (state == 9 || state == 10) {
    phase = 9;
  } else {
    return;
  }
  OMAHasStarted();
  setCurrentOMAPhase(phase);
  m_OMA_Activated_Resets_Expected = 1;
  Set_OMA_Activated_Reset_Needed_Soon(false);
}

void CorlindDeviceController::corlind_Event_Handler_For_OMA_Idle_Callback(const std::optional<fnd::Bytes>& data) {
  mOMACallbacksWorking = 1;
  showInfoString(fmt::format("corlind_Event_Handler_For_OMA_Idle_Callback: {} ({})", 31, showCorlindEventReportString(31)));
  // The state is the four bytes at offset 8, so 12 is the least size that holds it. memcpy reads
  // it in host byte order without needing alignment.
  if (!data || data->size() < 12) return;
  std::uint32_t state = 0;
  std::memcpy(&state, data->data() + 8, sizeof state);
  Log(fmt::format("OMA Event ID {}", state));

  switch (state) {
    case 3:
      if (mPerformingOMA) {
        // Taken before OMAHasEnded, so that the choice of dialog rests on the phase the session
        // ended in.
        const bool prlPhase = In_PRL_Phases(currentOMAPhase());
        OMAHasEnded();
        if (m_OMA_Activated_Reset_Needed_Soon) {
          Log("OMA Has Been Requested To Reset The Device, deferred for 1 second");
          // Raised now although the reset is a second away: states 4, 6 and 7 are ignored while it
          // is set, so this handler starts no new session in between.
          mNeedsReset = true;
          performAfterDelay(1.0, [this] { resetDevice(); });
          if (!prlPhase && mDelegate) mDelegate->queueActivationSuccessDialog(true);
        } else {
          Log("OMA Has Finished. NOT asked to reset device!");
          if (!prlPhase && mDelegate) mDelegate->doActivationSuccessDialog();
        }
      } else {
        Log("OMA : CAUTION: UNDESIRED unwanted secondary Idle events (reset flag flipped too late?)");
      }
      break;
    case 4:
    case 6:
      if (mNeedsReset) break;
      if (mPerformingOMA) {
        Log(fmt::format("Continueing OMA With Event: {}, Seconds Until Retry: {}", state, state & 0xFF));
      } else {
        Log("Starting Network Initiated Hands Free OMA");
        mPerformingHandsFree = true;
        mOMA_Op = 2;
        OMAHasStarted();
        setCurrentOMAPhase(2);
        m_OMA_Activated_Resets_Expected = 1;
      }
      break;
    case 7:
      // A running session that reports 7 keeps its operation and phase; without one, the state is
      // taken as a start by the network.
      if (mNeedsReset || mPerformingOMA) break;
      Log("Starting Network Initiated OMA");
      mOMA_Op = 0;
      OMAHasStarted();
      setCurrentOMAPhase(4);
      m_OMA_Activated_Resets_Expected = 1;
      break;
    default:
      showInfoString(fmt::format("corlind_Event_Handler_For_OMA_Idle_Callback (default) - Exotic state of type : {}", state));
      break;
  }
}

void CorlindDeviceController::corlind_Event_Handler_For_OMA_Reset_Callback() {
  mOMACallbacksWorking = 1;
  Log("Callback_For_OMA : ****************** RESET HARDWARE request from OMA ******************");
  showInfoString(fmt::format("OMA Activation Event Report: {} ({})", 33, showCorlindEventReportString(33)));
  // The request is only noted here; the reset itself follows when the Idle handler sees state 3
  // for a running session. The session starts above set the expected mark that lets the request
  // count.
  if (m_OMA_Activated_Resets_Expected)
    Set_OMA_Activated_Reset_Needed_Soon(true);
  else
    Log("Callback_For_OMA : Reset from OMA Ignored, unexpected , OMA not active task");
}

void CorlindDeviceController::corlind_Event_Handler_For_OMA_PRL_Pending_Callback() {
  mOMACallbacksWorking = 1;
  showInfoString(fmt::format("OMA Activation Event Report: {} ({})", 32, showCorlindEventReportString(32)));
  Log("Callback_For_OMA : ****************** OMA PRL UPDATE ! Remote network requests a PRL update "
      "******************");
  networkInitiatedOMA();
}

void CorlindDeviceController::corlind_Event_Handler_For_Unknown_Callback() {
  mOMACallbacksWorking = 1;
  Log("Callback_For_OMA : ****************** Unknown callback! corlindOMAOperationReportCallback ******************");
}

}  // namespace devices
