// CorlindDeviceController: the driver check, modemkit start and stop, the callbacks and their hop
// to the controller's loop, the poll step, the radio switch and the texts of modemkit's result
// codes and event reports.

#include "devices/CorlindDeviceController.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include <fmt/format.h>

#include "controller_api/Controller_Services.h"
#include "devices/Device_USB_Verification.h"
#include "foundation/Bundle.h"
#include "platform/KernelModules.h"
#include "platform/Paths.h"

namespace devices {
namespace {

// The controller that the C callbacks deliver to, since they find their target through this
// pointer alone. startSDK() sets it; stopSDK() and the destructor clear it. While it is null, the
// callbacks drop their events.
std::atomic<CorlindDeviceController*> gCorlindDeviceController{nullptr};

void Log(const std::string& line) { app::Controller_Log(line, ""); }

// A NUL-terminated text of at most `width` bytes.
std::string Bounded_Text(const char* field, size_t width) { return std::string(field, strnlen(field, width)); }

// --- the C callbacks, on modemkit's threads

void corlindSmsCallback(Modemkit_Callback_Record* record) {}

// Runs on a modemkit thread, so it takes the code out of the record at once and posts just that
// number. The loop never touches the record itself.
void corlindActivationCallback(Modemkit_Callback_Record* record) {
  CorlindDeviceController* c = gCorlindDeviceController.load();
  if (!record || !c) return;
  const int code = record->code;
  c->postToMainThread([c, code] { c->changeActivationState(code); });
}

void corlindFieldTestCallback(Modemkit_Callback_Record* record) {
  CorlindDeviceController* c = gCorlindDeviceController.load();
  if (!record || !c) return;
  // A record without data still posts an empty table, so the controller hears of the event either
  // way.
  fnd::Value table = fnd::Value(fnd::Value::Dictionary{});
  if (const auto* data = static_cast<const Modemkit_Field_Test_Data*>(record->lengthOrValue.pointer)) {
    if (data->names && data->values) {
      for (std::uint16_t i = 0; i < data->entryCount; ++i) {
        // Names and values are two flat arrays of 512-byte slots with matching indexes: entry 2
        // starts at byte 1024 in both. A slot filled to the end has no NUL, hence the bounded
        // copy.
        const char* name = data->names + static_cast<size_t>(i) * 512;
        const char* value = data->values + static_cast<size_t>(i) * 512;
        table.set(Bounded_Text(name, 512), fnd::Value(Bounded_Text(value, 512)));
      }
    }
  }
  c->postToMainThread([c, table = std::move(table)] { c->fieldTestDictionary(table); });
}

void dedudevAzezozedStateCallback(Modemkit_Callback_Record* record) {
  CorlindDeviceController* c = gCorlindDeviceController.load();
  if (!record || !c) return;
  const int code = record->code;
  c->postToMainThread([c, code] { c->wirelessStateEvent(code); });
}

// Registered without an action: stopSDK() makes the final state changes itself once Shutdown()
// returns.
void corlindSDKShutdownCompleteCallback(Modemkit_Callback_Record* record) {}

void corlindGPSDataFixCallback(Modemkit_Callback_Record* record) {
  CorlindDeviceController* c = gCorlindDeviceController.load();
  if (!record || !c) return;
  c->postToMainThread([c] { c->setNewFixDataAvaialble(); });
}

// Shared body of the three GPS callbacks below, which pass on nothing but their type number for
// the log.
void displayType(Modemkit_Callback_Record* record) {
  CorlindDeviceController* c = gCorlindDeviceController.load();
  if (!record || !c) return;
  const int type = record->callbackType;
  c->postToMainThread([c, type] { c->displayCorlindCallbackType(type); });
}
void corlindGPSShutdownCompleteCallback(Modemkit_Callback_Record* record) { displayType(record); }
void corlindGPSEngineFailureCompleteCallback(Modemkit_Callback_Record* record) { displayType(record); }
void corlindGPSUpdateCompleteCallback(Modemkit_Callback_Record* record) { displayType(record); }

void corlindOMAOperationReportCallback(Modemkit_Callback_Record* record) {
  CorlindDeviceController* c = gCorlindDeviceController.load();
  if (!record || !c) return;
  // These codes are positions in the name table of showCorlindEventReportString(): 31 is the
  // operation status, 32 a new PRL, 33 a required device reset.
  switch (record->code) {
    case 31: {
      // The handler reads the state at offset 8 of the record: hand over an exact copy.
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(record);
      fnd::Bytes copy(bytes, bytes + 17);
      c->postToMainThread([c, copy = std::move(copy)] { c->corlind_Event_Handler_For_OMA_Idle_Callback(copy); });
      break;
    }
    case 32:
      c->postToMainThread([c] { c->corlind_Event_Handler_For_OMA_PRL_Pending_Callback(); });
      break;
    case 33:
      c->postToMainThread([c] { c->corlind_Event_Handler_For_OMA_Reset_Callback(); });
      break;
    default:
      c->postToMainThread([c] { c->corlind_Event_Handler_For_Unknown_Callback(); });
      break;
  }
}

struct Callback_Row {
  std::uint32_t type;
  Modemkit_Callback function;
  const char* name;
};
// One row for each callback that Install_Desired_Callbacks() registers: the type number modemkit
// knows it by, the function, and a name used when logging a failed registration.
constexpr Callback_Row kCallbacks[] = {
    {3, corlindSmsCallback, "kCallbackSms"},
    {6, corlindActivationCallback, "kCallbackActivation"},
    {9, dedudevAzezozedStateCallback, "kCallbackWirelessState"},
    {10, corlindSDKShutdownCompleteCallback, "kCallbackSDKShutdownComplete"},
    {11, corlindGPSDataFixCallback, "kCallbackGPSDataFix"},
    {12, corlindGPSShutdownCompleteCallback, "kCallbackGPSShutdownComplete"},
    {13, corlindGPSEngineFailureCompleteCallback, "kCallbackGPSEngineFailure"},
    {14, corlindGPSUpdateCompleteCallback, "kCallbackGPSUpdate"},
    {15, corlindOMAOperationReportCallback, "kCallbackOMAOperationReport"},
};

}  // namespace

// The field-test callback is registered by the GPS and field-test group.
Modemkit_Callback Corlind_Field_Test_Callback() { return corlindFieldTestCallback; }

CorlindDeviceController::CorlindDeviceController(fnd::RunLoop* loop) : DeviceController(loop) {
  mManufacturerShortName = kManufacturerShortName;
}

CorlindDeviceController::~CorlindDeviceController() {
  // Clears the shared pointer only if it still names this object, so destroying an old controller
  // leaves a newer running one in place. The local copy is needed because a failed exchange
  // overwrites its expected value.
  CorlindDeviceController* self = this;
  gCorlindDeviceController.compare_exchange_strong(self, nullptr);
}

CorlindDeviceController* CorlindDeviceController::running() { return gCorlindDeviceController.load(); }

// --- driver check

int CorlindDeviceController::driversLoaded() {
  // Answers 0 for a driver that passes the 2.0.6 check, 1 when no version was found and 2 when
  // those found were too old. Loaded modules are asked first, then the driver bundle on disk.
  int result = 1;
  if (auto modules = platform::KernelModules::loaded()) {
    for (const auto& module : *modules) {
      // Only a passing version ends the search. After a match that is too old the result is 2, and
      // a later match can still turn it into 0.
      if (result == 0) break;
      if (module.name != kDriverBundleIdentifier) continue;
      result = isDriverVersionNewEnough(module.version.c_str(), 2, 0, 6) ? 0 : 2;
    }
    if (result == 0) return result;
  }
  fnd::Value info;
  // With an unreadable bundle, the answer of the module search stands, be it 1 or 2.
  if (!fnd::Bundle::infoDictionaryAtPath(platform::Paths::mapMacPath(kDriverBundlePath), info).ok) return result;
  if (const std::string* shortVersion = info["CFBundleShortVersionString"].string()) {
    if (isDriverVersionNewEnough(shortVersion->c_str(), 2, 0, 6)) return 0;
    // Not final yet: CFBundleVersion below gets its own check and can still give 0. Without that
    // key the 2 stays.
    result = 2;
  }
  const std::string* version = info["CFBundleVersion"].string();
  if (!version) return result;
  return isDriverVersionNewEnough(version->c_str(), 2, 0, 6) ? 0 : 2;
}

// --- opening and closing modemkit

int CorlindDeviceController::openDriver() {
  Modemkit_Startup_Record start{};
  start.version = 1;
  start.portType = kModemkitPortType;
  std::string path = mDeviceFilePath.value_or("");
  // A Mac-style serial name reported by the serial lookup stands for its tty node.
  const std::string node = Device_USB_Verification::devicePathForMacName(path);
  if (!node.empty()) path = node;
  std::strncpy(start.devicePath, path.c_str(), sizeof start.devicePath - 1);
  start.devicePath[sizeof start.devicePath - 1] = '\0';

  // This open is only a probe for the log; Startup() is called whatever it finds. O_NONBLOCK
  // avoids waiting for a carrier, and O_NOCTTY keeps the port from becoming the controlling
  // terminal.
  const int fd = ::open(start.devicePath, O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    // Saved first, because the output calls that follow may change errno.
    const int error = errno;
    std::printf("Error opening driver on device : %s - %s(%d).\n", start.devicePath, std::strerror(error), error);
    Log("Corlind Driver seems busy already!");
  } else if (::ioctl(fd, TIOCEXCL) == -1) {
    const int error = errno;
    std::printf("Exclusive access to serial device fails - Error setting TIOCEXCL on %s - %s(%d).\n",
                start.devicePath, std::strerror(error), error);
    Log("Corlind Driver seems busy already!");
    ::close(fd);
  } else {
    // Give the port back for modemkit's own open.
    ::ioctl(fd, TIOCNXCL);
    ::close(fd);
    Log("Corlind device file driver seems ready and non-blocked (at BSD level)");
  }
  std::fflush(stdout);

  // The steady clock is used so that a change of the system time during a long Startup() cannot
  // distort the duration, which decides more than the message below.
  const auto started = std::chrono::steady_clock::now();
  const int result = Startup(&start);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  if (result == 0) {
    showInfoString(fmt::format("Driver Opened in {:.5f} seconds\n", seconds));
    // Comes after a successful Startup() because getModelName() queries the device for its
    // properties.
    setDeviceModel(getModelName(0));
  } else {
    showInfoString(fmt::format("Driver Could Not Be Opened : Total TIME WASTED frozen waiting = {:.2f} secs\n", seconds));
    // Only a slow failure leads to the ownership check. A failure after 2.5 seconds just reports
    // its time; one after 7 seconds also asks whether a driver has claimed the device.
    if (seconds > 6.0) {
      bool claimed = false;
      Device_USB_Verification::Determine_Device_Owned_By_Driver(static_cast<std::uint16_t>(mVenderID),
                                                                static_cast<std::uint16_t>(mProductID), claimed);
      if (claimed)
        showInfoString(
            "ERROR : Driver will not open until device is reset or re-inserted. Device has a driver, but it is "
            "blocked by another proccess");
    }
  }
  // The raw modemkit code goes back, so that startSDK() can translate it into text.
  return result;
}

int CorlindDeviceController::closeDriver() { return Shutdown(); }

// --- SDK start and stop

int CorlindDeviceController::startSDK(DeviceManagerDelegate* manager) {
  // The order matters: publish this controller, find the device, open modemkit, install the
  // callbacks, then read the first values. A findDriver() error is returned unchanged, whereas a
  // failed open gives -1 and its real code appears only in the messages.
  showInfoString("Starting the Corlind SDK...\n");
  mConnection.reset();
  mOMACallbacksWorking = 0;
  resetAutoActivationCheck();
  mStateControlPolled = true;
  // Published before modemkit starts, because a callback that finds no controller here loses its
  // event.
  gCorlindDeviceController.store(this);
  m_OMA_Activated_Resets_Expected = 0;
  m_OMA_Activated_Reset_Needed_Soon = 0;
  m_Gps_Data_Needs_Draw = false;

  const int found = findDriver();
  if (found != 0) {
    showInfoString("Unable to find wireless card device file.");
    return found;
  }
  showInfoString("Found wireless card device file.");

  const int opened = openDriver();
  if (opened != 0) {
    const char* warning = "************* WARNING *************Callbacks NOT INSTALLED ! SDK startup error !";
    Log(warning);
    Log(fmt::format("Callbacks NOT INSTALLED ! CORLIND SDK startup error ! function error: {}, {}\n", opened,
                    getCorlindResultCode(opened)));
    Log(warning);
    showCorlindResultCode(opened);
    return -1;
  }

  char major = 0, minor = 0, patch = 0;
  // The version is informative only, so a failed query just leaves the line out. The casts make
  // the three chars print as numbers instead of characters.
  if (GetSDKVersion(&major, &minor, &patch) == 0)
    Log(fmt::format("Corlind SDK Version: {}.{}.{}\n", static_cast<int>(major), static_cast<int>(minor),
                    static_cast<int>(patch)));

  showInfoString("Installing Callbacks.\n");
  // A callback that cannot be installed is logged, but does not stop the start.
  Install_Desired_Callbacks();

  readNetworkServiceInfo();
  mModemLocked = isModemLocked_DeviceStatus();

  showInfoString("Corlind SDK Started Successfully.\n");
  refreshDeviceInformation();
  // Marked as started only after the callbacks are in place and the first reads have been made.
  setSDKStarted(true);
  readActivatableViaDSAState();
  return 0;
}

int CorlindDeviceController::Install_Desired_Callbacks() {
  // Each row is tried even after an earlier one failed. The answer is 1 when all were accepted and
  // 0 otherwise, the reverse of modemkit's convention, where 0 is success.
  int all = 1;
  for (const auto& row : kCallbacks) {
    const int result = SetCallbackFunction(row.type, row.function);
    if (result != 0) {
      Log(fmt::format("Callback {} function error: {}, {}\n", row.name, result, getCorlindResultCode(result)));
      all = 0;
    }
  }
  return all;
}

bool CorlindDeviceController::Re_Install_Desired_Callbacks_One_Time_After_Startup() {
  if (!is_safety_Reinstall_Callbacks_Pending) return true;
  Log("********** Re_Install_Desired_Callbacks_One_Time_After_Startup **********");
  // Cleared before the attempt, so the reinstallation happens once even if it fails. Later calls
  // then answer true without doing anything.
  is_safety_Reinstall_Callbacks_Pending = false;
  return Install_Desired_Callbacks() == 1;
}

int CorlindDeviceController::stopSDK() {
  if (mDelegate) mDelegate->Inform_GUI_Modem_Attempting_Disconnect();
  setShuttingDownSDK(true);

  // Stopping a connected device takes two calls. The first only disconnects, records the state and
  // returns -1 with modemkit still running and the shutting-down flag set; the caller has to call
  // again for the actual shutdown.
  if (mConnected && mConnectionState != kStateDisconnected) {
    disconnect();
    setConnectionState(kStateDisconnected);
    return -1;
  }
  // Running IOTA and OMA sessions are cancelled while modemkit is still up, since the cancel calls
  // come too late after Shutdown().
  if (mPerformingIOTA) {
    Log("Cancel IOTA before SDK shutdown");
    cancelIOTA();
  }
  if (mPerformingOMA) {
    Log("Cancel OMA/HFA before SDK shutdown");
    silentCancelOMA();
  }

  showInfoString("Shutting down the Corlind SDK...\n");
  stopStatusTimer();
  const int result = Shutdown();
  // 0 is success and 1 means pending, so neither is shown as a problem. Whatever the result, the
  // steps below still run.
  if (result > 1) showCorlindResultCode(result);

  // Cleared after Shutdown(), so events raised while it runs still find the controller and later
  // ones are dropped.
  gCorlindDeviceController.store(nullptr);
  setSDKStarted(false);
  setConnectionState(kStateSDKShutdown);
  setShuttingDownSDK(false);
  // The delegate is told last, when the flags and the connection state already have their final
  // values.
  if (mDelegate) mDelegate->deviceDisconnected(this);
  return result;
}

// --- poll step

int CorlindDeviceController::readNetworkServiceInfo() {
  // Cleared and stamped with the structure version before each query, so no value of an earlier
  // poll can pass for a new one.
  std::memset(&mNetProperties, 0, sizeof mNetProperties);
  mNetProperties.version = kNetworkInfoVersion;
  return GetNetworkServiceInfo(&mNetProperties);
}

void CorlindDeviceController::privatePeriodicTask() {
  // Nothing is queried before the SDK has started or while a connection is being set up or torn
  // down.
  if (!isSDKStartedInternally() || mConnectionState == kStateConnecting || mConnectionState == kStateDisconnecting)
    return;
  if (readNetworkServiceInfo() == 0) {
    std::uint32_t signal = 0;
    bool ignored = false;
    // The service type decides which field holds the strength. Both hold it as a positive number,
    // so a reading of 87 is stored as -87.
    if (mNetProperties.eServiceType == 4096) {
      signal = mNetProperties.nEvdoRssi_dBm;
      // These two readings are not passed on, and the last stored strength remains. The other
      // field has its own pair, 0 and 105.
      ignored = signal == 0 || signal == 125;
    } else {
      signal = mNetProperties.nRSSIdBm;
      ignored = signal == 0 || signal == 105;
    }
    if (!ignored) setSignalStrength(-static_cast<int>(signal));
  }
  // OMA state is polled only as a substitute: once the callbacks are known to work, or while the
  // device needs a reset, this part is skipped. startSDK() sets the flag back to 0, so polling
  // resumes with each start.
  if (!mNeedsReset && !mOMACallbacksWorking && supportsOMA()) {
    // Selector 2 is asked too, as the device's other state; modemkit refuses it and the refusal
    // is not passed on.
    for (int selector : {0, 2}) {
      int state = 0;
      if (GetOMAState(selector, &state) == 0) checkOMAEvent(state);
    }
  }
}

// --- radio

void CorlindDeviceController::enableDevice() {
  const int result = SetDeviceRadioStateOnline();
  Log(fmt::format("SetDeviceRadioStateOnline result: {}\n", result));
  mDeviceEnabled = 1;
  setHasSeenSignal(false);
}

void CorlindDeviceController::disableDevice() {
  // The connection is dropped first, before the radio goes into low-power mode.
  forceDisconnect();
  const int result = SetDeviceRadioStateLPM();
  Log(fmt::format("SetDeviceRadioStateLPM result: {}\n", result));
  mDeviceEnabled = 0;
}

bool CorlindDeviceController::isEnabled() {
  // A remembered 1 is answered without asking the modem. A 0 is read again on each call, so a
  // device that has come into service since is noticed.
  if (!mDeviceEnabled) readEnabledState();
  return mDeviceEnabled != 0;
}

void CorlindDeviceController::readEnabledState() {
  Modemkit_Device_Status status{};
  status.version = 1;
  // The structure starts out zeroed, so a query that fills in nothing counts as not enabled.
  GetDeviceStatus(&status);
  mDeviceEnabled = status.inService ? 1 : 0;
}

bool CorlindDeviceController::privateHasSignal() {
  // Without a delegate the limit is -125. Strengths are negative: with a limit of -100, -90 counts
  // as a signal and -110 does not.
  const int minimum = mDelegate ? mDelegate->minSignalStrength() : -125;
  return signalStrength() >= minimum;
}

std::string CorlindDeviceController::getModelName(int) {
  refreshDeviceInformation();
  // The length is bounded by the field's size, since a name that fills the whole field would have
  // no terminating NUL.
  return Bounded_Text(mDeviceProperties.deviceModel, sizeof mDeviceProperties.deviceModel);
}

void CorlindDeviceController::wirelessStateEvent(int code) {
  Log(fmt::format("wirelessStateEvent event: {}", code));
  // 22 is the position of kEventReportWirelessStatusOnline in the name table below. The delegate
  // is tested when the five seconds are over, because it may have changed by then.
  if (code == 22) {
    performAfterDelay(5.0, [this] {
      if (mDelegate) mDelegate->checkAutoConnect();
    });
  }
}

// --- texts

std::string CorlindDeviceController::getCorlindResultCode(int code) {
  // Modemkit's codes in blocks of one hundred. 0 and 1 are not failures, which is why stopSDK()
  // reports only results above 1.
  switch (code) {
    case 0: return "Operation Succeeded.";
    case 1: return "Operation Pending...";
    case 100: return "Device not found.";
    case 101: return "Device busy.";
    case 102: return "Thye device is turned off.";
    case 103: return "Cannot complete operation because device is connected.";
    case 104: return "Device needs a reset.";
    case 105: return "Failed to change device mode.";
    case 200: return "Operation timed out.";
    case 201: return "Did not call Startup function first.";
    case 202: return "Startup function was already called.";
    case 203: return "Device needs a reset.";
    case 204: return "An unknown error occurred.";
    case 205: return "Out of memory.";
    case 206: return "Buffer is too small.";
    case 207: return "Response packet is too large.";
    case 209: return "Invalid parameter.";
    case 210:
    case 211: return "Wrong parameter value.";
    case 212: return "Operation Not Supported.";
    case 213: return "Operation not supported.";
    case 214: return "Operation unknown.";
    case 215: return "The client struct version is older than the SDK structure version.";
    case 216: return "One or more fields values of an output structure are not accurate.";
    case 217:
      return "Outpt data should not be used by client because more than one internal function in the SDK failed.";
    case 218: return "Callback function should be set before invoking an async function.";
    case 219: return "Diagnostic callback function is not set.";
    case 220: return "Cannot double enable field testing feature.";
    case 221: return "Cannot disable field testing feature again.";
    case 222: return "Feature is disabled.";
    case 300: return "Activation failed. No further asynch callback event reports will be sent.";
    case 301: return "Already activated.";
    case 302: return "Activation is unavailable in roaming networks.";
    case 303: return "Activation is not allowed in data mode.";
    case 304: return "Abort OMA operation failed.";
    case 400: return "Lock code does not satisfy reqs.";
    case 401: return "Suppled lock code does not match current lock code.";
    case 402: return "Cannot lock a locked device.";
    case 403: return "Cannot unlock an already unlocked device.";
    case 404: return "Operation requires prior authorization.";
    case 405: return "Writing failed.";
    case 406: return "Data writing failed.";
    case 500: return "GPS port has not been provided.";
    case 600: return "The message list is emptyt.";
    default: return "The index was not found.";  // 601, and every code without a row
  }
}

void CorlindDeviceController::showCorlindResultCode(int code) {
  showInfoString(getCorlindResultCode(code) + "\n");
}

std::string CorlindDeviceController::showCorlindEventReportString(int code) {
  // The position in this array is the event code, so a name inserted or removed in the middle
  // would shift all those after it.
  static const char* const kNames[] = {
      "kEventReportActivationInitiated",       "kEventReportActivationInProgress",
      "kEventReportPRLUpdateSuccessful",       "kEventReportPRLUpdateFailed",
      "kEventReportNAMUpdateSuccessful",       "kEventReportNAMUpdateFailed",
      "kEventReportSPLUnlocked",               "kEventReportMDNDownloadSuccessful",
      "kEventReportMDNDownloadFailed",         "kEventReportCommitSuccessful",
      "kEventReportCommitFailed",              "kEventReportActivationSuccessful",
      "kEventReportActivationFailed",          "kEventReportActivationMonitoringTerminated",
      "kEventReportActivationRetry",           "kEventReportActivationAborted",
      "kEventReportFirmwareUpdateInitiated",   "kEventReportMemoryRestored",
      "kEventReportMemoryBackupSuccessful",    "kEventReportMemoryBackupFailed",
      "kEventReportFirmwareUpdateSuccessful",  "kEventReportFirmwareUpdateFailed",
      "kEventReportWirelessStatusOnline",      "kEventReportWirelessStatusLPM",
      "kEventReportWirelessStatusUnknown",     "kEventReportGPSEventData",
      "kEventReportGPSPDSessionStart",         "kEventReportGPSPDPosition",
      "kEventReportGPSMSBasedFailure",         "kEventReportGPSInvalidSubscription",
      "kEventReportSmsRecvd",                  "kEventReportOMAOperationStatus",
      "kEventReportOMANewPRLUpdateAvail",      "kEventReportOMAResetDeviceRequired",
      "kEventReportFPilotEcIo",                "kEventReportHdrPilotPnEcIo",
      "kEventReportWMCResult",
  };
  // The 37 names cover codes 0 to 36; -1 and 37 both give the undefined text instead of reading
  // outside the array.
  if (code < 0 || code >= static_cast<int>(std::size(kNames))) return "Event Report Undefined";
  return kNames[code];
}

// Logs the bare number because callback types follow kCallbacks, not the event names above: type
// 12 is the GPS shutdown there, while event 12 is a failed activation.
void CorlindDeviceController::displayCorlindCallbackType(int type) { Log(fmt::format("Corlind Callback ID: {}", type)); }

void CorlindDeviceController::displayCorlindEventReport(int code) {
  // Code 33, for example, is logged as 33 followed by kEventReportOMAResetDeviceRequired in
  // brackets.
  Log(fmt::format("Corlind Event Report: {} ({})", code, showCorlindEventReportString(code)));
}

}  // namespace devices
