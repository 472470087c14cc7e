// DualModeDeviceController: switching a dual-mode modem between its 3G and 4G sides, the low-power
// 4G scan while the 3G side is active, the wait-for-3G timer and the merged start-up state.

#include "devices/DualModeDeviceController.h"

#include <unistd.h>

#include <fmt/format.h>

#include "app_services/NQLWindowController.h"
#include "controller_api/Controller_Services.h"
#include "devices/GPSManagerServices.h"
#include "foundation/UserDefaults.h"

namespace devices {

namespace {

constexpr const char* kFeatureScanEnabled = "fm ::group ::feature :>id :=WiMax ::setting :>id :=LowPowerScanModeEnabled";
constexpr const char* kFeatureScanCycles = "fm ::group ::feature :>id :=WiMax ::setting :>id :=4GLowPowerScanTimerCycles";
constexpr const char* kFeatureScanTimer = "fm ::group ::feature :>id :=WiMax ::setting :>id :=4GLowPowerScanTimer";

void Log(const std::string& line) { app::Controller_Log(line); }

// Empty both when no app delegate exists and when Get_Feature finds nothing, so callers need just
// one fallback.
std::optional<std::string> Feature(const char* query) {
  app::Controller_Services* core = app::tarvelCMAppDelegate();
  return core ? core->Get_Feature(query) : std::nullopt;
}

// The leading number of a feature text (NSString intValue / doubleValue).
double leadingNumber(const std::string& text) {
  // std::stod throws on text without a leading number and on a value out of range; both become 0.
  // "15 min" gives 15, "abc" gives 0.
  try {
    size_t used = 0;
    return std::stod(text, &used);
  } catch (...) {
    return 0.0;
  }
}

fnd::UserDefaults& Defaults() { return fnd::UserDefaults::standardUserDefaults(); }

}  // namespace

DualModeDeviceController::DualModeDeviceController(fnd::RunLoop* loop) : DeviceController(loop) {
  mWorkMode = -1;
  mWaitFor3gDuration = 3.0;
  // While this flag is set, resetLowPowerScanValues leaves the limit and interval alone, so
  // feature settings cannot replace custom ones. A missing custom key keeps the default of 4
  // cycles or 900 seconds.
  mUseCustomScanValues = Defaults().hasKey("Use Custom LPSM Values") && Defaults().boolForKey("Use Custom LPSM Values");
  mLowPowerScanLimit = kDefaultScanLimit;
  mScanInterval = kDefaultScanInterval;
  if (mUseCustomScanValues) {
    if (Defaults().hasKey("LPSM Max Tries")) mLowPowerScanLimit = static_cast<int>(Defaults().integerForKey("LPSM Max Tries"));
    if (Defaults().hasKey("LPSM Time Interval")) mScanInterval = Defaults().floatForKey("LPSM Time Interval");
  }
}

DualModeDeviceController::~DualModeDeviceController() {
  // The timer callbacks capture this, so none may fire once the object is gone.
  invalidateTimer(mLowPowerScanTimer);
  invalidateTimer(mWaitFor3gTimer);
  invalidateTimer(mSwitchRetryTimer);
}

// Looked up through the manager on each call and not kept, so it can turn null between two calls.
DeviceController* DualModeDeviceController::sibling() { return mDelegate ? mDelegate->findSiblingDevice(this) : nullptr; }

// --- low-power scan

void DualModeDeviceController::stopLowPowerScanTimer() { invalidateTimer(mLowPowerScanTimer); }

void DualModeDeviceController::resetLowPowerScanValues() {
  mLowPowerScanCount = 0;
  stopLowPowerScanTimer();
  std::optional<std::string> enabled = Feature(kFeatureScanEnabled);
  mLowPowerScanEnabled = enabled && app::isTrue(fnd::Value(*enabled));
  // With custom values the limit is not reloaded, so it stays at whatever lowPowerScan has counted
  // it down to.
  if (mLowPowerScanEnabled && !mUseCustomScanValues) {
    if (std::optional<std::string> cycles = Feature(kFeatureScanCycles)) {
      mLowPowerScanLimit = static_cast<int>(leadingNumber(*cycles));
    } else {
      mLowPowerScanLimit = kDefaultScanLimit;
      app::Console_Log(fmt::format("SERIOUS WARNING : Could not find low power scan count -- defaulting to {}",
                                   mLowPowerScanLimit));
    }
    if (std::optional<std::string> minutes = Feature(kFeatureScanTimer)) {
      // The feature is in minutes, the timer in seconds: "15" becomes 900.
      mScanInterval = leadingNumber(*minutes) * 60.0;
    } else {
      app::Console_Log(fmt::format("SERIOUS WARNING : Could not find low power scan timer -- defaulting to {:f} minutes",
                                   mScanInterval / 60.0));
    }
  }
  resetLowPowerScanTimer();
}

void DualModeDeviceController::resetLowPowerScanTimer() {
  stopLowPowerScanTimer();
  if (!mLowPowerScanEnabled) return;
  Log(fmt::format("Low Power Scan Timer Set To Start In {:f} Seconds", mScanInterval));
  mLowPowerScanTimer = scheduleTimer(mScanInterval, false, [this] { lowPowerScan(); }, fnd::Mode::Default());
}

// Runs as a chain of one-shot timers. With the defaults, scans fall 900, 907, 914 and 921 seconds
// after arming; then one cycle is deducted and the interval starts over. A limit of 4 goes 3, 2,
// 1, 0, ending the chain after 16 scans.
void DualModeDeviceController::lowPowerScan() {
  mLowPowerScanTimer.reset();
  // Leaving here schedules nothing, so the chain rests until resetLowPowerScanTimer runs again,
  // for instance on a change of connection.
  if (!mDelegate || mDelegate->currentReadyDevice() != this || performingActivation() || isModemLocked() ||
      needsReset() || mDelegate->isDeviceResetting())
    return;
  ++mLowPowerScanCount;
  const int state = connectionState();
  // The sibling scans only while the 3G side is idle, disconnected or in a dormant call. A skipped
  // scan has already been counted, so a busy 3G side does not lengthen the cycle.
  if (state == kStateIdle || state == kStateDisconnected || (isConnected() && isCallDormant())) {
    if (DeviceController* other = sibling()) {
      Log(fmt::format("Perform Low Power Scan # {} ({})", mLowPowerScanLimit, mLowPowerScanCount));
      other->performLowPowerScan();
    }
  } else {
    Log(fmt::format("Skip Low Power Scan # {} ({})", mLowPowerScanLimit, mLowPowerScanCount));
    Log(fmt::format("Device State: {}, Connected: {}, Dormant: {}", state, isConnected() ? 1 : 0,
                    isCallDormant() ? 1 : 0));
  }
  if (mLowPowerScanCount < kScansPerCycle) {
    mLowPowerScanTimer = scheduleTimer(kScanSpacing, false, [this] { lowPowerScan(); }, fnd::Mode::Default());
    return;
  }
  // A limit of -1 is not counted down and repeats without end.
  if (mLowPowerScanLimit > 0) --mLowPowerScanLimit;
  if (mLowPowerScanLimit > 0 || mLowPowerScanLimit == -1) resetLowPowerScanTimer();
  mLowPowerScanCount = 0;
}

// --- base operations extended here

void DualModeDeviceController::setConnected(bool connected) {
  // Compared before the base call, which updates the flag. Repeated calls with the same value
  // therefore do not keep pushing the next scan back.
  const bool changed = connected != isConnected();
  DeviceController::setConnected(connected);
  if (changed) resetLowPowerScanTimer();
}

void DualModeDeviceController::setCallDormant(bool dormant) { DeviceController::setCallDormant(dormant); }

void DualModeDeviceController::setSDKStarted(bool started) {
  DeviceController::setSDKStarted(started);
  if (started)
    resetLowPowerScanValues();
  else
    stopLowPowerScanTimer();
  if (mDelegate) mDelegate->setDualMode(started);
}

// Uses the merged isSDKStarted, so an activated modem reports SDK startup until its 4G sibling has
// started too.
int DualModeDeviceController::connectionState() {
  return isSDKStarted() ? DeviceController::connectionState() : kStateSDKStartup;
}

bool DualModeDeviceController::isSDKStarted() {
  if (!DeviceController::isSDKStarted()) return false;
  if (isActivated())
    if (DeviceController* other = sibling()) return other->isSDKStarted();
  return true;
}

bool DualModeDeviceController::isShuttingDownSDK() const {
  if (DeviceController::isShuttingDownSDK()) return true;
  auto* self = const_cast<DualModeDeviceController*>(this);
  DeviceController* other = self->sibling();
  return other ? other->isShuttingDownSDK() : false;
}

// With the 4G items showing, the sibling decides: 3 bars there give 1 here, while 1 bar or no
// sibling gives 0.
int DualModeDeviceController::bars() {
  const int base = DeviceController::bars();
  if (!(mDelegate && mDelegate->Is_Probably_Showing_4G_Panel_Items())) return base;
  DeviceController* other = sibling();
  return other && other->bars() > 1 ? 1 : 0;
}

// --- wait for the 3G side

void DualModeDeviceController::startWaitFor3gTimer() {
  invalidateTimer(mWaitFor3gTimer);
  Log("Start Wait For 3g Timer");
  // Returns before the manager is told to wait, so a side that the work mode rules out does not
  // hold back auto-connection.
  if (!isEnabledByWorkMode()) return;
  if (mDelegate) mDelegate->setWaitFor3gDevice(true);
  mWaitFor3gTimer = scheduleTimer(mWaitFor3gDuration, false, [this] { stopWaitFor3gTimer(); },
                                  fnd::ModeSet::DefaultAndModal());
}

void DualModeDeviceController::stopWaitFor3gTimer() {
  Log("Stop Wait For 3g Timer");
  clearLastSignalTime();
  // The pointer is still set when the timer itself fires, so a wait that runs out also ends in the
  // idle state. Without a pending wait the connection state is left as it was.
  if (mWaitFor3gTimer) {
    invalidateTimer(mWaitFor3gTimer);
    setConnectionState(kStateIdle);
  }
  if (!mDelegate) return;
  mDelegate->setWaitFor3gDevice(false);
  performAfterDelay(1.0, [this] {
    if (mDelegate) mDelegate->checkAutoConnect();
  });
}

// Polls with the same force value until the manager stops waiting. Called as a 3-second wait
// begins, it looks at 0, 2 and 4 seconds and reaches the base at 4.
void DualModeDeviceController::checkForAutoActivation(int force) {
  if (mDelegate && mDelegate->isWaitingFor3g()) {
    performAfterDelay(2.0, [this, force] { checkForAutoActivation(force); });
    return;
  }
  DeviceController::checkForAutoActivation(force);
}

int DualModeDeviceController::stopSDK() {
  stopWaitFor3gTimer();
  return 0;
}

// --- switching sides

bool DualModeDeviceController::enableWiMAX() {
  // Both switch directions share this timer, so a new request cancels a pending retry of either
  // one and the latest request wins.
  invalidateTimer(mSwitchRetryTimer);
  if (isSDKStartedInternally() && supportsDualMode()) {
    // The base state is needed: the override would answer SDK startup while the 4G side is not up,
    // and a live 3G connection would go unnoticed.
    const int state = DeviceController::connectionState();
    const char* wait = nullptr;
    if (state == kStateConnecting || state == kStateConnected) {
      Log("Disconnecting 3G Before Switch To 4G");
      if (mDelegate) mDelegate->disconnect();
      wait = "";
    } else if (state == kStateDisconnecting || state == kStateDisconnected) {
      wait = "Waiting For 3G Disconnect Before Switch To 4G";
    } else if (!sibling()) {
      wait = "Waiting For 4G To Start Before Switch To 4G";
    }
    if (wait) {
      if (*wait) Log(wait);
      mSwitchRetryTimer = performAfterDelay(kSwitchRetryDelay, [this] { enableWiMAX(); });
      return false;
    }
  }
  if (mDelegate) mDelegate->stopConnectionRetries();
  setConnected(false);
  Log("Dual Mode WiMAX Enabled");
  if (auto* gps = GPSManagerServices::shared()) gps->clearCurrentGPSDevice(this);
  stopLowPowerScanTimer();
  // 3G goes off before 4G comes on. mWimaxEnabled then records the active side, which disableWiMAX
  // and shutdownDualMode depend on.
  switch3gOff();
  switch4gOn();
  mWimaxEnabled = true;
  readWorkMode();
  return true;
}

// Here the sibling's state can delay the switch. Each retry runs the whole method again, so
// disconnecting, waiting and switching happen in successive calls.
void DualModeDeviceController::disableWiMAX() {
  invalidateTimer(mSwitchRetryTimer);
  DeviceController* other = sibling();
  if (mWimaxEnabled && other && other->isSDKStarted()) {
    const int state = other->connectionState();
    bool waits = true;
    switch (state) {
      case kStateConnecting:
      case kStateConnected:
      case kStateAuthentication:
      case kStateGettingIP:
        Log("Disconnecting 4G Before Switch To 3G");
        other->setPrepareForDisable();
        other->disconnect();
        break;
      case kStateSearchingForNetwork:
        Log("Aborting 4G Search Before Switch To 3G");
        other->setPrepareForDisable();
        break;
      case kStateDisconnecting:
      case kStateDisconnected:
        Log("Waiting For 4G Disconnect Before Switch To 3G");
        break;
      default:
        waits = false;
        break;
    }
    if (waits) {
      other->setQueuedConnection(false);
      other->checkConnectionState();
      // During shutdown no retry is queued: the prepare mark is taken back and the call ends
      // without switching sides.
      if (mDualModeShuttingDown)
        other->clearPrepareForDisable();
      else
        mSwitchRetryTimer = performAfterDelay(kSwitchRetryDelay, [this] { disableWiMAX(); });
      return;
    }
  }
  Log("Dual Mode WiMAX Disabled");
  if (mDelegate) mDelegate->stopConnectionRetries();
  if (other) {
    other->setConnected(false);
    other->clearPrepareForDisable();
  }
  switch4gOff();
  resetLowPowerScanValues();
  switch3gOn();
  mWimaxEnabled = false;
  readWorkMode();
  if (auto* gps = GPSManagerServices::shared()) gps->setCurrentGPSDevice(this);
  setHasSeenSignal(false);
  performAfterDelay(3.0, [this] {
    if (mDelegate) mDelegate->shouldBeConnected();
  });
  // Cleared before the check is queued, so one requested switch brings one auto-activation check.
  if (mDelegate && mDelegate->isSwitchingTo3g()) {
    mDelegate->setSwitchingTo3g(false);
    performAfterDelay(2.0, [this] { checkForAutoActivation(0); });
  }
  performOnMainThread([this] { resetLowPowerScanTimer(); });
}

// --- start-up, shut-down, resets, work mode

void DualModeDeviceController::checkDualModeStartupState() {
  // Cleared first, because disableWiMAX would otherwise queue no retry when it has to wait for the
  // 4G side.
  mDualModeShuttingDown = false;
  // An unactivated modem starts on its 3G side; an activated one starts on 4G with 3G as the
  // fallback.
  if (!isActivated()) {
    if (mDelegate) {
      mDelegate->setCurrentDevice(nullptr);
      mDelegate->selectDeviceWithIcon(2, true);
    }
    disableWiMAX();
    return;
  }
  if (mDelegate) mDelegate->setWaitForWiMAXDevice(true);
  // This may only queue a retry, so the steps below can run before the 4G side is on.
  enableWiMAX();
  if (mDelegate) mDelegate->selectDeviceWithIcon(1, true);
  if (auto* gps = GPSManagerServices::shared()) gps->setCurrentGPSDevice(nullptr);
  if (mDelegate) mDelegate->set3gFallback(true);
}

void DualModeDeviceController::shutdownDualMode() {
  if (!supportsDualMode() || !mWimaxEnabled) return;
  // Must be set before the call, since disableWiMAX reads it to decide against a retry.
  mDualModeShuttingDown = true;
  disableWiMAX();
}

// Puts the modem back on its 3G side and notes in mLastMode which side was active: 2 for 4G, 1 for
// 3G.
int DualModeDeviceController::privateResetDevice() {
  if (mDelegate) mDelegate->setWaitFor3gDevice(isEnabledByWorkMode());
  if (supportsDualMode() && mWimaxEnabled) {
    mLastMode = 2;
    disableWiMAX();
    ::usleep(500);
  } else {
    mLastMode = 1;
  }
  return 0;
}

int DualModeDeviceController::resetDevice() {
  if (isConnected()) return 0;
  stopLowPowerScanTimer();
  if (DeviceController* other = sibling()) other->stopSDK();
  if (mDelegate) {
    // Dropping the switch request keeps a later disableWiMAX from queuing an auto-activation check
    // for it.
    mDelegate->setSwitchingTo3g(false);
    mDelegate->checkUI();
  }
  return DeviceController::resetDevice();
}

// This layer sets mWorkMode only to -1, so that is what gets stored until a derived class fills it
// in.
void DualModeDeviceController::saveWorkMode() {
  if (!supportsDualMode()) return;
  Defaults().setInteger("Last Known Work Mode State", mWorkMode);
  Defaults().synchronize();
}

}  // namespace devices
