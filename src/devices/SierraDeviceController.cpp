// SierraDeviceController: the driver check, opening and closing swimac, starting and stopping a
// session, the notifications and their hand-over to the controller's loop, power on and off, the
// power-API probe, the activation state, the diagnostics switches and the texts of result codes.

#include "devices/SierraDeviceController.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>

#include <fmt/format.h>

#include "controller_api/Controller_Services.h"
#include "devices/DeviceAlerts.h"
#include "devices/DeviceControllerFactory.h"
#include "devices/Device_USB_Verification.h"
#include "foundation/Strings.h"

namespace devices {
namespace {

// Target of the SDK's notifications: startSDK() stores the controller here, stopSDK() and the
// destructor clear it. It is atomic because BetterSierraWirelessCallback() reads it on the SDK's
// thread while the controller's loop may be changing it.
std::atomic<SierraDeviceController*> gSierraDeviceController{nullptr};
// The SDK's port block of the program, zeroed before each open.
unsigned char gPortInfo[SierraDeviceController::kPortInfoSize];
// The last call-status word seen by the handler (its own thread only).
std::uint32_t theCallState = 0;

void Log(const std::string& line) { app::Controller_Log(line); }

// The offset counts bytes from the start of the notification, not from the end of eNotify. The
// bytes are copied with memcpy so that the read needs no alignment and breaks no aliasing rule.
// Nothing checks the offset against the size of the block, so a caller must pass one that fits its
// notification type.
std::uint16_t U16At(const SWI_STRUCT_Notify* n, size_t offset) {
  std::uint16_t v = 0;
  std::memcpy(&v, reinterpret_cast<const unsigned char*>(n) + offset, 2);
  return v;
}
std::uint32_t U32At(const SWI_STRUCT_Notify* n, size_t offset) {
  std::uint32_t v = 0;
  std::memcpy(&v, reinterpret_cast<const unsigned char*>(n) + offset, 4);
  return v;
}

// The table is built on the first call and kept for the life of the program; C++ makes that first
// build of a local static thread-safe. The numbering has gaps, for example 806 and 1057, so a
// lookup must handle a missing code.
const std::map<std::int32_t, const char*>& ResultCodeNames() {
  static const std::map<std::int32_t, const char*> names = {
      {0, "SWI_RCODE_OK"}, {1, "SWI_RCODE_NOT_SUP"}, {2, "SWI_RCODE_SMALL_BUF"}, {3, "SWI_RCODE_CLOSED"},
      {4, "SWI_RCODE_INVALID_PAR"}, {5, "SWI_RCODE_FAILED"}, {6, "SWI_RCODE_UNEXPECTED_RESP"},
      {7, "SWI_RCODE_REQUEST_TIMEOUT"}, {8, "SWI_RCODE_BUSY"}, {9, "SWI_RCODE_SYSTEM_ERROR"},
      {10, "SWI_RCODE_API_NOT_OPEN"}, {11, "SWI_RCODE_DEVICE_DISABLED"}, {12, "SWI_RCODE_INVALID_FUNCPTR"},
      {100, "SWI_RCODE_CNS_FAILED"}, {101, "SWI_RCODE_CNS_OPERATION_ID_INVALID"},
      {102, "SWI_RCODE_CNS_OBJECT_ID_INVALID"}, {103, "SWI_RCODE_CNS_UNEXPECTED_NOTIFICATION"},
      {104, "SWI_RCODE_CNS_ILLEGAL_NOTIFICATION"}, {105, "SWI_RCODE_CNS_CALLBACK_FAILURE"},
      {150, "SWI_RCODE_FRAME_QUEUE_FULL"}, {151, "SWI_RCODE_FRAME_QUEUE_EMPTY"}, {152, "SWI_RCODE_PUT_TIMEOUT"},
      {153, "SWI_RCODE_GET_TIMEOUT"}, {154, "SWI_RCODE_BAD_FRAME"}, {155, "SWI_RCODE_CANCEL"},
      {200, "SWI_RCODE_CWE_FAILED"}, {201, "SWI_RCODE_CWE_MSG_ID_INVALID"},
      {202, "SWI_RCODE_CWE_UNEXPECTED_NOTIFICATION"}, {203, "SWI_RCODE_CWE_ILLEGAL_NOTIFICATION"},
      {204, "SWI_RCODE_CWE_CALLBACK_FAILURE"}, {205, "SWI_RCODE_OID_BUFFER_ID_INVALID"}, {206, "SWI_RCODE_OID_FAILED"},
      {207, "SWI_RCODE_OID_UNEXPECTED_NOTIFICATION"}, {208, "SWI_RCODE_OID_ILLEGAL_NOTIFICATION"},
      {209, "SWI_RCODE_OID_CALLBACK_FAILURE"}, {350, "SWI_RCODE_LINK_FAILED"}, {351, "SWI_RCODE_LINK_MSG_ID_INVALID"},
      {352, "SWI_RCODE_LINK_NO_PENDING_DATA"}, {353, "SWI_RCODE_PORT_OPEN_FAIL"},
      {354, "SWI_RCODE_PORT_INITIALIZE_FAIL"}, {400, "SWI_RCODE_DATA_INIT_FAILED"}, {401, "SWI_RCODE_DATA_SEND_FAILED"},
      {500, "SWI_RCODE_PROFILE_FAILED"}, {501, "SWI_RCODE_PROFILE_MSG_ID_INVALID"},
      {502, "SWI_RCODE_PROFILE_OP_CODE_INVALID"}, {600, "SWI_RCODE_REQUEST_REJECTED"},
      {700, "SWI_RCODE_CAIT_INIT_FAILED"}, {800, "SWI_RCODE_PWR_CTRL_INT_FAILED"},
      {801, "SWI_RCODE_PWR_CTRL_INVALID_CMD_CODE"}, {802, "SWI_RCODE_PWR_CTRL_GET_CTRLPORT_FAILED"},
      {803, "SWI_RCODE_PWR_CTRL_GET_DATAPORT_FAILED"}, {804, "SWI_RCODE_PWR_CTRL_SET_PWR_STATE_FAILED"},
      {805, "SWI_RCODE_PWR_CTRL_GET_PWR_STATE_FAILED"}, {807, "SWI_RCODE_PWR_CTRL_INSTALL_VSP_FAILED"},
      {808, "SWI_RCODE_PWR_CTRL_ENABLE_VSP_FAILED"}, {809, "SWI_RCODE_PWR_CTRL_NOT_SUPPORTED"},
      {810, "SWI_RCODE_NOTIFY_FIRST_CALLBACK"}, {811, "SWI_RCODE_NOTIFY_LAST_CALLBACK"},
      {900, "SWI_RCODE_MUXINT_LOAD_FAILED"}, {901, "SWI_RCODE_MUXINT_INCORRECT_VER"},
      {902, "SWI_RCODE_MUXINT_INTERNAL_FAIL"}, {903, "SWI_RCODE_MUXINT_ACQLOCK_FAIL"},
      {904, "SWI_RCODE_MUXINT_MUXMODE_FAIL"}, {905, "SWI_RCODE_MUXINT_DEVICE_NOT_FOUND"},
      {906, "SWI_RCODE_MUXINT_INVALID_OPENPARAMS"}, {907, "SWI_RCODE_MUXINT_QUERYTYPE_INVALID"},
      {908, "SWI_RCODE_MUXINT_QUERYDLCI_NOTSUP"}, {909, "SWI_RCODE_MUXINT_PORT_ALREADY_ACQUIRED"},
      {910, "SWI_RCODE_MULTI_DEVICE"}, {911, "SWI_RCODE_MUXINT_NDIS_NOTSUPPORTED"},
      {912, "SWI_RCODE_MUXINT_CALL_INPROGRESS"}, {1000, "SWI_RCODE_LBS_PA_NO_ERROR"},
      {1003, "SWI_RCODE_LBS_PA_ERROR_IN_PARAM_TO_SET"}, {1004, "SWI_RCODE_LBS_PA_ERROR_IN_LOCK_TYPE"},
      {1005, "SWI_RCODE_LBS_PA_PHONE_OFFLINE"}, {1006, "SWI_RCODE_LBS_PA_SET_COMMAND_ALREADY_ACTIVE"},
      {1007, "SWI_RCODE_LBS_PA_INCORRECT_APP_INFO"}, {1050, "SWI_RCODE_LBS_PD_NO_ERROR"},
      {1051, "SWI_RCODE_LBS_PD_INTERNAL_MODEM_ERROR"}, {1052, "SWI_RCODE_LBS_PD_BAD_SERVICE_TYPE"},
      {1053, "SWI_RCODE_LBS_PD_BAD_SESSION_TYPE"}, {1054, "SWI_RCODE_LBS_PD_INVALID_PRIVACY"},
      {1055, "SWI_RCODE_LBS_PD_INVALID_DATA_DOWNLOAD"}, {1056, "SWI_RCODE_LBS_PD_INVALID_NETWORK_ACCESS"},
      {1058, "SWI_RCODE_LBS_PD_INVALID_NUMBER_OF_FIXES"}, {1059, "SWI_RCODE_LBS_PD_INVALID_SERVER_INFO"},
      {1060, "SWI_RCODE_LBS_PD_INVALID_TIMEOUT"}, {1061, "SWI_RCODE_LBS_PD_INVALID_QOS_PARAMETER"},
      {1062, "SWI_RCODE_LBS_PD_NO_SESSION_ACTIVE"}, {1063, "SWI_RCODE_LBS_PD_SESSION_ALREADY_ACTIVE"},
      {1064, "SWI_RCODE_LBS_PD_SESSION_BUSY"}, {1065, "SWI_RCODE_LBS_PD_PHONE_OFFLINE"},
      {1066, "SWI_RCODE_LBS_PD_CDMA_LOCK_ERROR"}, {1067, "SWI_RCODE_LBS_PD_GPS_LOCK_ERROR"},
      {1068, "SWI_RCODE_LBS_PD_INVALID_STATE"}, {1069, "SWI_RCODE_LBS_PD_CONNECTION_FAILURE"},
      {1070, "SWI_RCODE_LBS_PD_NO_BUFFERS_AVAILABLE"}, {1071, "SWI_RCODE_LBS_PD_SEARCHER_ERROR"},
      {1072, "SWI_RCODE_LBS_PD_CANNOT_REPORT_NOW"}, {1073, "SWI_RCODE_LBS_PD_MODE_NOT_SUPPORTED"},
      {1074, "SWI_RCODE_LBS_PD_OTHER_ERROR"}, {1075, "SWI_RCODE_LBS_PD_FIX_RATE_TOO_LARGE"},
  };
  return names;
}

}  // namespace

SierraDeviceController::SierraDeviceController(fnd::RunLoop* loop) : DualModeDeviceController(loop) {
  mManufacturerShortName = kManufacturerShortName;
  mDeviceMode = 255;
}

// Clears the shared pointer only if it still names this object: when another controller has
// started since, the exchange fails and that one stays registered. The exchange needs a modifiable
// expected value, hence the local copy of this.
SierraDeviceController::~SierraDeviceController() {
  SierraDeviceController* self = this;
  gSierraDeviceController.compare_exchange_strong(self, nullptr);
  invalidateTimer(mDormancyDisconnectTimer);
  invalidateTimer(mTrackingTimer);
  if (mApiOpen) {
    // A session left open (a failed start): close it so that no notification outlives us.
    mSessionClosing = true;
    // Unregistering comes before closing, so the SDK is told to stop calling the handler while its
    // API is still open.
    SwiUnregisterCallback();
    SwiApiClose();
  }
}

void SierraDeviceController::registerClass() {
  DeviceControllerFactory::registerClass("SierraDeviceController", [](fnd::RunLoop* loop) {
    return std::static_pointer_cast<DeviceController>(std::make_shared<SierraDeviceController>(loop));
  });
}

// A result other than nullptr means that a start was begun, not that the session is open:
// startSDK() stores the pointer before it looks for the driver, and its failing returns leave it
// set.
SierraDeviceController* SierraDeviceController::running() { return gSierraDeviceController.load(); }

// --- driver, open and close

int SierraDeviceController::driversLoaded_RealCheck() {
  // The buffer is zeroed and the SDK is offered 127 of its 128 bytes, so the last byte stays 0 and
  // the text is terminated whatever length comes back.
  char version[128];
  std::memset(version, 0, sizeof version);
  // Result 0 means new enough, 1 that no version could be read, 2 that it is older than 2.0.4. An
  // OK answer with an empty text counts as 1, so the error line can then show code 0. startSDK()
  // treats 1 and 2 differently, so keep them apart.
  const SWI_RCODE rc = SwiGetDriverVersion(version, 127, 3000);
  if (rc == SWI_RCODE_OK && version[0] != '\0') {
    if (isDriverVersionNewEnough(version, 2, 0, 4)) return 0;
    Log(fmt::format("Sierra version old {}", version));
    return 2;
  }
  Log(fmt::format("SwiGetDriverVersion error: {}", rc));
  return 1;
}

int SierraDeviceController::openDriver() {
  // Without a device path the SDK is not called. The 5 is the value listed as SWI_RCODE_FAILED, so
  // callers can treat it like any other result code of the open.
  if (!mDeviceFilePath) return 5;
  std::memset(gPortInfo, 0, sizeof gPortInfo);
  // A Mac-style serial name reported by the serial lookup stands for its tty node.
  std::string path = *mDeviceFilePath;
  // An empty answer means that the name has no tty node of its own; the path is then used as it
  // stands.
  const std::string node = Device_USB_Verification::devicePathForMacName(path);
  if (!node.empty()) path = node;
  const SWI_RCODE rc = SwiApiOpen(kDeviceType, gPortInfo, path.c_str());
  if (rc == SWI_RCODE_OK) {
    mApiOpen = true;
    showInfoString("SwiApiOpen success");
    setDeviceModel(std::string());
  } else {
    showInfoString(fmt::format("SwiApiOpen failed with an error code of {}", rc));
  }
  return static_cast<int>(rc);
}

// The closing flag is set before the SDK call because the SDK's thread may be waiting in
// runOnMainThreadAndWait() for this very loop. The flag ends that wait; without it the two threads
// could wait for each other. mApiOpen is cleared only on success, so after a failed close the
// destructor tries once more.
int SierraDeviceController::closeDriver() {
  mSessionClosing = true;
  const SWI_RCODE rc = SwiApiClose();
  if (rc == SWI_RCODE_OK) {
    mApiOpen = false;
    Log("Sierra Driver Closed Successfully");
  } else {
    Log(fmt::format("Error Closing Sierra Driver: {}", rc));
  }
  return static_cast<int>(rc);
}

// --- start and stop

int SierraDeviceController::startSDK(DeviceManagerDelegate* manager) {
  // Everything kept from an earlier session is reset before the device is touched, because the
  // same object can be started again after stopSDK().
  releaseConnectionObject();
  mIgnoreErrors = false;
  mErrorCount = 0;
  mLastLEDMode = -1;
  setRoamingStatus(std::nullopt);
  mSupportsOMA = -1;
  mMultiPhaseOMA_HFA = false;
  resetAutoActivationCheck();
  // closeDriver() leaves this flag set. If it were still set here, runOnMainThreadAndWait() would
  // return without waiting for its work.
  mSessionClosing = false;
  // Must be stored before the callback is registered further down, since the handler drops each
  // notification that arrives while the pointer is null.
  gSierraDeviceController = this;
  mStateControlPolled = false;
  m_Gps_Data_Needs_Draw = false;

  const int found = findDriver();
  if (found != 0) {
    showInfoString("Unable to find wireless card device file.");
    return found;
  }
  showInfoString("Found wireless card device file.");
  Log(fmt::format("mDeviceFilePath: {}", mDeviceFilePath.value_or("(null)")));

  // One particular path is exempt from the version check and goes straight to the open.
  if (mDeviceFilePath.value_or("") != kNoDriverCheckPath) {
    const int check = driversLoaded_RealCheck();
    // An unreadable version ends the start quietly with 1, with neither an alert nor the abort
    // flag. A version that is too old (2) sets the abort flag and tells the user to rerun the
    // installer.
    if (check == 1) {
      Log("startSDK: driversLoaded_RealCheck says DL_Error_Checking_Version.");
      return 1;
    }
    if (check != 0) {
      setAbortStartSDK(true);
      DeviceAlerts::shared()->displayAlert(
          "Device Drivers Not Loaded",
          fnd::substitute("The %@ drivers are too old. Please rerun the installer and then try your device again.",
                          manufacturer()),
          true, false, "", "");
      return check;
    }
  }

  const int opened = openDriver();
  if (opened != 0) return opened;
  showInfoString("Openned wireless card device file.\n");

  if (mProductName && *mProductName == "Sierra Wireless Device")
    setProductName(fmt::format("{} {}", *mProductName, deviceModel().value_or("(null)")));

  char sdkVersion[256];
  std::memset(sdkVersion, 0, sizeof sdkVersion);
  if (SwiGetSDKVersion(sdkVersion, sizeof sdkVersion) == SWI_RCODE_OK) {
    // Here the SDK is offered the whole buffer, unlike in the driver check, so the last byte is
    // forced to 0 before the text is printed.
    sdkVersion[sizeof sdkVersion - 1] = '\0';
    Log(fmt::format("Sierra SDK Version: {}", sdkVersion));
  }

  // A failure here returns with the API still open and mApiOpen true; the destructor closes such a
  // session if nothing else has.
  const SWI_RCODE registered = registerSierraApiCallbacks();
  if (registered != SWI_RCODE_OK) return static_cast<int>(registered);

  pollForSignalStrength();
  pollForRoamingStatus();
  mDeviceMode = 255;
  // Start of the time window in which repairedDefectiveActivationFlag() may read the activation
  // state again. The flag on the next line allows it one such read per start.
  mStartSdkTickTime = now();
  mDefectiveActivationFlagChecked = false;
  // The session counts as started only from here, after the open and the registration have
  // succeeded. enableDevice() does nothing before this point.
  setSDKStarted(true);
  readEnabled();
  readModemLockedState();
  readActivatedState();
  getDeviceRealm();
  if (supportsDualMode()) {
    readWorkMode();
    checkDualModeStartupState();
  }
  return 0;
}

// Shuts down in a fixed order: first the connection, then running IOTA or OMA sessions, then
// timers and callback, and the port last. The result is that of closeDriver(), or -1 when a
// connection had to be ended first.
int SierraDeviceController::stopSDK() {
  DualModeDeviceController::stopSDK();
  mIgnoreErrors = true;
  clearDormancyDisconnectTimer();
  if (mDelegate) mDelegate->Inform_GUI_Modem_Attempting_Disconnect();
  setShuttingDownSDK(true);

  // With a connection up, this call only disconnects and returns -1. The port stays open, the
  // controller stays registered and the shutting-down flag stays set, so a caller must not take -1
  // for a finished shutdown.
  if (isConnected()) {
    disconnect();
    setConnectionState(kStateDisconnected);
    return -1;
  }
  if (performingIOTA()) {
    Log("Cancel IOTA before SDK shutdown");
    cancelIOTA();
  }
  if (performingOMA()) {
    Log("Cancel OMA/HFA before SDK shutdown");
    silentCancelOMA();
  }

  showInfoString("Shutting down the Sierra SDK...\n");
  SwiSetWimaxOperatingMode(0, 1000);
  shutdownDualMode();
  stopStatusTimer();
  invalidateTimer(mTrackingTimer);

  // For a pulled device only the calls in the other branch are left out. closeDriver() below still
  // runs, so that the SDK lets go of its port and mApiOpen can be cleared.
  if (mDevicePulled) {
    Log("Skipping Sierra SDK Calls Because Device Has Been Pulled");
  } else {
    SwiSetWimaxOperatingMode(0, 1000);
    const SWI_RCODE rc = SwiUnregisterCallback();
    if (rc != SWI_RCODE_OK) showInfoString(fmt::format("SwiUnregisterCallback error: {}\n", rc));
  }

  const int closed = closeDriver();
  if (closed == 0)
    showInfoString("Sierra SDK Shutdown Successfully.\n");
  else
    showInfoString(fmt::format("Sierra SDK Shutdown Error: {}\n", closed));

  // The pointer is cleared after the close, so notifications that arrive during the shutdown still
  // find the controller. It is cleared even when the close failed; later notifications are then
  // dropped.
  gSierraDeviceController = nullptr;
  setSDKStarted(false);
  setShuttingDownSDK(false);
  // The delegate is told once both state flags are reset, so it sees a stopped controller. A
  // member is still written after this call, so the delegate must not destroy the controller
  // inside it.
  if (mDelegate) mDelegate->deviceDisconnected(this);
  mHardwareVersion.reset();
  return closed;
}

// --- notifications

SWI_RCODE SierraDeviceController::notifyWithText(std::uint32_t eNotify, const char* errorText) {
  // A failure is shown but not acted on here; the result goes back to the caller, which decides
  // whether it matters.
  const SWI_RCODE rc = SwiNotify(eNotify, 1000);
  if (rc != SWI_RCODE_OK) {
    showInfoString(errorText);
    showSierraResultCode(static_cast<std::int32_t>(rc));
  }
  return rc;
}

// Registers the handler, then asks for each notification type by itself. startSDK() calls it once
// the API is open, and enableDevice() calls it again after a successful power-on. Only a failed
// registration or certain failures of the first request, Rssi, make it fail; errors of the later
// requests are shown and passed over.
SWI_RCODE SierraDeviceController::registerSierraApiCallbacks() {
  const SWI_RCODE registered = SwiRegisterCallback(&SierraDeviceController::BetterSierraWirelessCallback);
  if (registered != SWI_RCODE_OK) {
    Log(fmt::format("SwiRegisterCallback Failed: {}", registered));
    return registered;
  }
  Log("SwiRegisterCallback Succeeded");

  // The first request doubles as a test of the session. API_NOT_OPEN ends the registration, a
  // timeout gets one more try, and other errors are only shown.
  SWI_RCODE rc = notifyWithText(SWI_NOTIFY_Rssi, "Error setting SWI_NOTIFY_Rssi Callback.");
  if (rc == SWI_RCODE_API_NOT_OPEN) return rc;
  if (rc == SWI_RCODE_REQUEST_TIMEOUT) {
    const SWI_RCODE retry = SwiNotify(SWI_NOTIFY_Rssi, 1000);
    if (retry != SWI_RCODE_OK) {
      showInfoString(
          "Error setting SWI_NOTIFY_Rssi Callback. SDK probably in strange state tied to another aborted application");
      showSierraResultCode(static_cast<std::int32_t>(retry));
      // After a second timeout or other error the modem is reset. The error of the retry is
      // returned even if the reset works, so startSDK() fails and the device has to be started
      // anew once it is back on the bus.
      if (SwiResetModem(3000) != SWI_RCODE_OK)
        showInfoString("Error attempting to Resetting device");
      else
        showInfoString("Device was reset, it will probably work again as it re-attaches to bus.");
      showSierraResultCode(static_cast<std::int32_t>(retry));
      return retry;
    }
  }

  notifyWithText(SWI_NOTIFY_RoamingStatus, "Error setting SWI_NOTIFY_RoamingStatus Callback.");
  notifyWithText(SWI_NOTIFY_Hdr_Roam_Status, "Error setting SWI_NOTIFY_Hdr_Roam_Status Callback.");
  notifyWithText(SWI_NOTIFY_CallNotificationStatus, "Error setting SWI_NOTIFY_CallNotificationStatus Callback.");
  notifyWithText(SWI_NOTIFY_IOTA_Status, "Error setting SWI_NOTIFY_IOTA_Status Callback.");
  if (supportsOMA()) {
    notifyWithText(SWI_NOTIFY_OMADM_State, "Error setting SWI_NOTIFY_OMADM_State Callback.");
    notifyWithText(SWI_NOTIFY_OMADM_NI_Alert, "Error setting SWI_NOTIFY_OMADM_NI_Alert Callback.");
    // The download notifications are requested only when OMA is supported and the multi-phase flag
    // is set at this moment; setting the flag later does not request them.
    if (mMultiPhaseOMA_HFA) {
      notifyWithText(SWI_NOTIFY_DM_DL_Progress, "Error setting SWI_NOTIFY_DM_DL_Progress Callback.");
      notifyWithText(SWI_NOTIFY_DM_DL_Alert, "Error setting SWI_NOTIFY_DM_DL_Alert Callback.");
      notifyWithText(SWI_NOTIFY_DM_DL_InstallStatus, "Error setting SWI_NOTIFY_DM_DL_InstallStatus Callback.");
    }
  }
  return SWI_RCODE_OK;
}

// Lets the SDK's thread run work on the controller's loop and go on only when it is done.
// Returning is no proof that the work ran: the wait also ends when the work is dropped or the
// session is closing.
void SierraDeviceController::runOnMainThreadAndWait(std::function<void()> fn) {
  // On the loop's own thread the work runs directly; posting it and waiting would block the only
  // thread that can run it.
  if (runLoop().isOwnerThread()) {
    fn();
    return;
  }
  struct Wait {
    std::mutex mu;
    std::condition_variable cv;
    bool done = false;
  };
  auto wait = std::make_shared<Wait>();
  // Signals when the posted work has run, or when the loop dropped it (controller gone).
  struct Signal {
    std::shared_ptr<Wait> wait;
    ~Signal() {
      std::lock_guard lock(wait->mu);
      wait->done = true;
      wait->cv.notify_all();
    }
  };
  auto signal = std::shared_ptr<Signal>(new Signal{wait});
  // The reference is released inside the posted work, so the waiting thread wakes as soon as fn()
  // returns and does not depend on when the loop destroys the function object.
  performOnMainThread([fn = std::move(fn), signal]() mutable {
    fn();
    signal.reset();
  });
  // This thread must give up its own reference before waiting. Otherwise dropped work would never
  // bring the count to zero, and the wait would last until the session closes.
  signal.reset();
  // The closing flag is not tied to the condition variable, so nothing wakes this thread when it
  // changes. The wait therefore wakes every 20 ms to look at it.
  std::unique_lock lock(wait->mu);
  while (!wait->done && !mSessionClosing.load()) wait->cv.wait_for(lock, std::chrono::milliseconds(20));
}

// Runs on the SDK's thread. Most cases copy what they need out of the notification and post the
// work to the controller's loop; no posted work keeps a pointer to the notification. Posted steps
// that belong together rely on being posted in the order in which they must run.
void SierraDeviceController::BetterSierraWirelessCallback(SWI_STRUCT_Notify* notify) {
  SierraDeviceController* c = gSierraDeviceController.load();
  if (!c || !notify) return;
  const std::uint32_t number = notify->eNotify;
  switch (number) {
    case SWI_NOTIFY_Rssi: {
      // The strength arrives as a positive number and is handed on negated: 75 becomes -75.
      const std::int16_t strength = static_cast<std::int16_t>(-static_cast<int>(U16At(notify, 8)));
      c->postToMainThread([c, strength] { c->setSignalStrengthWithNumber(strength); });
      break;
    }
    case SWI_NOTIFY_RoamingStatus: {
      // The unsigned value is widened to 64 bits, so a large one such as 0xFFFFFFFF stays
      // 4294967295 and does not turn into -1.
      const std::uint32_t status = U32At(notify, 8);
      c->postToMainThread([c, status] { c->setRoamingStatus(static_cast<std::int64_t>(status)); });
      break;
    }
    case SWI_NOTIFY_CallConnecting:
      c->postToMainThread([c] { c->setConnectionStateWithNumber(kStateConnecting); });
      break;
    case SWI_NOTIFY_CallConnected: {
      // The state is read on the loop, where it lives.
      c->runOnMainThreadAndWait([c] {
        // If no connecting notification came first, the state is moved to connecting here. A
        // controller already connecting or connected is left alone.
        const int state = c->getConnectionState();
        if (state == kStateConnecting || state == kStateConnected) return;
        c->deferLog("Simulate Missing SWI_NOTIFY_CallConnecting Notification");
        c->setConnectionStateWithNumber(kStateConnecting);
      });
      theCallState = U32At(notify, 8);
      c->postToMainThread([c] { c->changeDormantState(false); });
      break;
    }
    case SWI_NOTIFY_CallStatus: {
      const std::uint32_t word = U32At(notify, 8);
      // Only bit 0x40 counts, and the end of a call is found from its change. A word of 0x40
      // installs the timer; 0x00 after 0x40 posts the disconnect; 0x00 after 0x00 does nothing, so
      // repeated idle words do not disconnect twice.
      if (word & 0x40) {
        c->postToMainThread([c] { c->installDormancyDisconnectTimer(true); });
      } else if (theCallState & 0x40) {
        // The state is set to disconnected first and finishDisconnect() follows as a separate
        // post, so it finds the new state.
        c->postToMainThread([c] { c->setConnectionStateWithNumber(kStateDisconnected); });
        c->postToMainThread([c] { c->finishDisconnect(); });
      }
      // Stored only after the comparison above; storing it earlier would hide the change from set
      // to clear.
      theCallState = word;
      break;
    }
    case SWI_NOTIFY_PRev:
      // This setter, like those of the Hdr cases below, is called on the SDK's thread without
      // going through the loop, so it must stay callable from there.
      c->setPRev(U16At(notify, 8));
      break;
    case SWI_NOTIFY_CallDormant:
      c->postToMainThread([c] { c->changeDormantState(true); });
      break;
    case SWI_NOTIFY_IOTA_State: {
      const std::uint32_t state = U32At(notify, 8);
      c->postToMainThread([c, state] { c->changeIOTAState(state); });
      break;
    }
    case SWI_NOTIFY_HdrSubnet:
      c->setSubnetMask(U16At(notify, 24));
      c->setSubnetColorCode(U16At(notify, 26));
      break;
    case SWI_NOTIFY_HdrSessionState:
      c->setSessionState(U16At(notify, 8));
      break;
    case SWI_NOTIFY_HdrUati: {
      std::vector<std::string> bytes;
      // Takes the 16 bytes at offsets 8 to 23 and turns each into decimal text, so 0x1F becomes
      // "31".
      for (size_t i = 8; i < 24; ++i)
        bytes.push_back(std::to_string(static_cast<unsigned>(reinterpret_cast<const unsigned char*>(notify)[i])));
      c->setUAT1024(std::move(bytes));
      break;
    }
    case SWI_NOTIFY_HdrAnAaa:
      c->setAN_AAA(U16At(notify, 8));
      break;
    case SWI_NOTIFY_HdrDrcRequest:
      c->setDRCRequest(U16At(notify, 8));
      break;
    case SWI_NOTIFY_PositionDataReady:
      c->postToMainThread([c] { c->aquireDataGPS(); });
      break;
    case SWI_NOTIFY_PositionSessionEnded: {
      const std::uint32_t status = U32At(notify, 8);
      c->postToMainThread([c, status] { c->displaySierra_PDSM_PD_EndStatus(status); });
      break;
    }
    case SWI_NOTIFY_HdrPacketErrorRate:
      c->setPacketErrorRate(U16At(notify, 148));
      break;
    case SWI_NOTIFY_OMADM_State: {
      SWI_STRUCT_OMADM_SESSION_STATE state{};
      // The session state starts at offset 4 of the notification. Offsets 8 and 28 read below
      // therefore lie 4 and 24 bytes into this same structure.
      std::memcpy(&state, reinterpret_cast<const unsigned char*>(notify) + 4, sizeof state);
      c->postToMainThread([c, state] { c->changeOMAState(state); });
      // A 0 in this field means that there is also a session result to check. It is posted after
      // the state change, so changeOMAState() comes first.
      if (U32At(notify, 8) == 0) {
        const std::int64_t result = static_cast<std::int64_t>(U32At(notify, 28));
        c->postToMainThread([c, result] { c->checkOMASessionResult(result); });
      }
      break;
    }
    case SWI_NOTIFY_OMADM_NI_Alert:
      c->postToMainThread([c] { c->networkInitiatedOMA(); });
      break;
    case SWI_NOTIFY_DM_DL_Progress:
      c->postToMainThread([c] { c->deferLog("SWI_NOTIFY_DM_DL_Progress"); });
      break;
    case SWI_NOTIFY_DM_DL_Alert:
      c->postToMainThread([c] { c->fumoAlert(); });
      break;
    case SWI_NOTIFY_DM_DL_InstallStatus:
      c->postToMainThread([c] { c->fumoInstallStatus(); });
      break;
    // These numbers are ignored on purpose, without the log line that the default case writes. To
    // handle one of them, take it out of this list first, since a duplicate case label does not
    // compile.
    case 12: case 16: case 53: case 61: case 64: case 68: case 69: case 70: case 92: case 97: case 98: case 99:
    case 107: case 121: case 122: case 123: case 124:
      break;
    default:
      c->postToMainThread([c, number] { c->displaySierraCallbackType(number); });
      break;
  }
}

void SierraDeviceController::displaySierraCallbackType(std::uint32_t type) {
  showInfoString(fmt::format("BetterSierraWirelessCallback: pNotify->eNotify: {}\n", type));
}

void SierraDeviceController::displaySierra_PDSM_PD_EndStatus(std::uint32_t status) {
  showInfoString(fmt::format("BetterSierraWirelessCallback: SWI_PDSM_PD_EndStatus: {}\n", status));
}

// --- power

void SierraDeviceController::checkPowerAPI() {
  // Starts at 4, a value treated below as no answer, so a call that reports OK without filling in
  // the state does not switch the power API on. States 1 to 3 do; 0 and 4 are logged with code 0,
  // and higher values change nothing.
  std::uint32_t state = 4;
  const SWI_RCODE rc = SwiHWGetPower(&state);
  const char* text = "SwiHWGetPower failed with an error code of {} (0x{:08x}), we will not use sierra power api.";
  if (rc != SWI_RCODE_OK) {
    showInfoString(fmt::format(fmt::runtime(text), rc, rc));
    incrementErrorCount();
    return;
  }
  if (state >= 1 && state <= 3)
    mHasPowerAPI = true;
  else if (state == 0 || state == 4)
    showInfoString(fmt::format(fmt::runtime(text), 0, 0));
}

void SierraDeviceController::enableDevice() {
  if (!isSDKStarted()) return;
  // On a dual-mode device with WiMAX enabled, the power state is left as it is.
  if (supportsDualMode() && isWiMAXEnabled()) return;
  const SWI_RCODE rc = SwiSetPower(SWI_TYPE_PowerFull);
  showInfoString(fmt::format("SwiSetPower (on) result: {}\n", rc));
  if (rc == SWI_RCODE_OK) {
    // The notifications are requested again after power-on, and only then is the dual-mode state
    // checked. The result of the registration is not used here.
    registerSierraApiCallbacks();
    if (supportsDualMode()) checkDualModeStartupState();
  } else if (rc == SWI_RCODE_REQUEST_TIMEOUT) {
    Log("Sierra : Error calling SwiSetPower : Timeout (causing app delay)");
  } else {
    Log("Sierra : Error calling SwiSetPower");
  }
  mDeviceEnabled = 1;
  setHasSeenSignal(false);
}

void SierraDeviceController::disableDevice() {
  // The connection is ended while the radio still has power; switching it off first would cut the
  // session under the controller.
  forceDisconnect();
  const SWI_RCODE rc = SwiSetPower(SWI_TYPE_RFPowerOff);
  showInfoString(fmt::format("SwiSetPower (off) result: {}\n", rc));
  mDeviceEnabled = 0;
  mLastLEDMode = -1;
}

void SierraDeviceController::readEnabled() {
  std::uint32_t state = 1;
  const SWI_RCODE rc = SwiGetPower(&state);
  if (rc == SWI_RCODE_OK) {
    // States 0 and 1 count as enabled, any higher one as disabled, and a failed read counts as
    // disabled as well.
    mDeviceEnabled = state <= 1 ? 1 : 0;
  } else {
    mDeviceEnabled = 0;
    Log(fmt::format("SwiGetPower error: {}", rc));
  }
}

// --- activation

void SierraDeviceController::readActivatedState() {
  // While a reset is due, the device is not asked and counts as not activated.
  if (mNeedsReset) {
    mDeviceActivated = false;
    return;
  }
  // Must run before the last line of this method, which combines its result with the status.
  readActivatableViaDSAState();
  std::uint16_t status = 0;
  const SWI_RCODE rc = SwiGetActivationStatus(&status, 1000);
  if (rc != SWI_RCODE_OK) {
    Log(fmt::format("SwiGetActivationStatus error: {}", rc));
    incrementErrorCount();
    mDeviceActivated = false;
    return;
  }
  // Only status 1 counts as activated, and not while the device can still be activated via DSA:
  // status 1 together with that condition gives false. A failed read also gives false and raises
  // the error count.
  mDeviceActivated = status == 1 && !isActivatableViaDSA();
}

// Gives a device that reported itself as not activated one more reading per start. The result is
// true only if that reading finds it activated.
bool SierraDeviceController::repairedDefectiveActivationFlag() {
  if (isActivated() || mDefectiveActivationFlagChecked || !mStartSdkTickTime) return false;
  const double seconds = now().since(*mStartSdkTickTime);
  // The reading is made between 1.7 and 20 seconds after the start. A call after 1 second returns
  // false without using up the attempt, so one after 5 seconds still reads; after 25 seconds it is
  // too late.
  if (seconds > 20.0 || seconds < 1.7) return false;
  readActivatedState();
  mDefectiveActivationFlagChecked = true;
  return isActivated();
}

// --- diagnostics

void SierraDeviceController::privateEnableDiagnostics() {
  notifyWithText(SWI_NOTIFY_TechHdrNotificationStatus, "Error setting SWI_NOTIFY_TechHdrNotificationStatus Callback.");
}

void SierraDeviceController::privateDisableDiagnostics() {
  // Counterpart of privateEnableDiagnostics(): stops that one notification and leaves the others
  // running. A failure is only shown.
  const SWI_RCODE rc = SwiStopNotify(SWI_NOTIFY_TechHdrNotificationStatus, 1000);
  if (rc != SWI_RCODE_OK) {
    showInfoString("Error stopping SWI_NOTIFY_TechHdrNotificationStatus Callback.");
    showSierraResultCode(static_cast<std::int32_t>(rc));
  }
}

// --- result texts

std::string SierraDeviceController::sierraResultCodeText(std::int32_t code) {
  const auto& names = ResultCodeNames();
  auto it = names.find(code);
  // A code missing from the table gives a fixed text without its number. Code 5 gives "Result =
  // SWI_RCODE_FAILED." while 806 gives "Result = Unknown Error". Both end in a line break.
  if (it == names.end()) return "Result = Unknown Error\n";
  return std::string("Result = ") + it->second + ".\n";
}

void SierraDeviceController::showSierraResultCode(std::int32_t code) { showInfoString(sierraResultCodeText(code)); }

}  // namespace devices
