// DeviceController: the life-cycle steps every controller shares -- the SDK reporting started or
// not started, making the device vanish before the computer sleeps and reappear after it wakes,
// the per-device "disabled" user setting, and the bookkeeping of GPS fixes.

#include <fmt/format.h>

#include "controller_api/Controller_Services.h"
#include "devices/AnalyticsReporterServices.h"
#include "devices/DeviceController.h"
#include "devices/GPSManagerServices.h"
#include "foundation/UserDefaults.h"
#include "settings_and_logs/NQLSettings.h"

namespace devices {

namespace {

constexpr double kAnalyticsDelay = 1.0;
constexpr double kBlockingAnimationDelay = 1.3;
constexpr double kAbortWakeDelay = 20.0;

// Both the reader and the writer of the setting use this key. Changing the prefix would make
// settings already saved invisible.
std::string disabledKey(const std::string& uniqueID) { return "deviceDisabled." + uniqueID; }

}  // namespace

// --- SDK started and stopped

void DeviceController::setSDKStarted(bool started) {
  // Set first, since the steps below and the code they call may ask isSDKStarted.
  mSdkStarted = started;
  if (started)
    performAfterDelay(kAnalyticsDelay, [this] {
      // Without the analytics library there is no reporter, and nothing is recorded.
      if (auto* reporter = AnalyticsReporterServices::shared()) reporter->logDeviceInsertion(this);
    });
  // The device has come back, so the guard timer started by resetDevice must not report a failed
  // reset.
  if (started) invalidateTimer(mResetTimer);
  clearUpdatingFirmwareOrPRL();
  // When the SDK is not started the method ends here, so the status timer and the connecting
  // notice are reached only after a real start.
  if (!started) {
    mNMEAStreamingOn = false;
    setConnectionState(kStateSDKShutdown);
    if (mDelegate) mDelegate->checkUI();
    return;
  }

  mDevicePulled = false;
  // Every category but WiMAX gets the animation. WiMAX gets it only when there is a delegate that
  // is waiting for WiMAX.
  if (!(getHardwareCatagory() == kCatagoryWiMAX && !(mDelegate && mDelegate->isWaitingForWiMAX())))
    performAfterDelay(kBlockingAnimationDelay, [this] {
      if (mDelegate) mDelegate->setStartBlockingOpenSdkAnimation();
    });
  showInfoString("SDK Started Successfully.\n");
  app::Controller_Log(fmt::format("Device {} Firmware: {}", deviceModel().value_or("(null)"), firmwareVersion()));
  setConnectionState(kStateIdle);
  recentConnectTime.reset();
  startStatusTimer();
  if (!mDelegate) return;
  mDelegate->Acknowledge_Device_Connecting(this);
  mDelegate->checkUI();
}

void DeviceController::markSDKStartTime() { mStartSDKTime = now(); }

void DeviceController::setShuttingDownSDK(bool shuttingDown) {
  mShuttingDownSDK = shuttingDown;
  // The GPS flags are cleared whichever value is passed; the last fix is dropped only on shutdown.
  // With no last fix, startFixGPS asks for a new one next time.
  mGPSSupportFlag = false;
  mGPSEnabledFlag = false;
  if (shuttingDown) {
    mLastFixGPS = fnd::Value();
    if (auto* gps = GPSManagerServices::shared()) gps->clearCurrentGPSDevice(this);
  }
}

// --- sleep and wake

bool DeviceController::sleepDevice() {
  if (!isSDKStarted()) return false;
  const std::string name = mProductName.value_or("Unknown");
  // Holds what deviceAppeared needs after the wake: vendor, product, name, session and false. The
  // list for deviceDisappeared below is the same without the name. These parameters stay stored
  // even if there is no delegate and false is returned.
  mWakeParams = fnd::Value::arrayOf({fnd::Value(static_cast<std::int64_t>(mVenderID)),
                                     fnd::Value(static_cast<std::int64_t>(mProductID)), fnd::Value(name),
                                     fnd::Value(static_cast<std::int64_t>(mSessionID)), fnd::Value(false)});
  app::Controller_Log(fmt::format("Wake Params Created: {}", name));
  if (!mDelegate) return false;
  fnd::Value vanishing = fnd::Value::arrayOf({fnd::Value(static_cast<std::int64_t>(mVenderID)),
                                              fnd::Value(static_cast<std::int64_t>(mProductID)),
                                              fnd::Value(static_cast<std::int64_t>(mSessionID)), fnd::Value(false)});
  app::Controller_Log(fmt::format("Vanishing Device: {} ({})", name, mProductID));
  mDelegate->deviceDisappeared(vanishing);
  return true;
}

void DeviceController::wakeDevice() {
  if (mWakeParams.isNull() || !mDelegate) return;
  const std::string name = mProductName.value_or("Unknown");
  app::Controller_Log(fmt::format("Found Wake Params: {}", name));
  fnd::Value params = std::move(mWakeParams);
  // Cleared before the device is announced, so a second wake call finds nothing and returns. The
  // explicit assignment is needed because a moved-from value need not be null.
  mWakeParams = fnd::Value();
  // If the SDK is already running, the parameters are used up without announcing the device a
  // second time.
  if (isSDKStarted()) {
    app::Controller_Log(fmt::format("Device Already Awakened: {}", name));
    return;
  }
  mDelegate->deviceAppeared(params);
  app::Controller_Log(fmt::format("After Device Woken: {} ({})", name, mProductID));
  invalidateTimer(mAbortWakeTimer);
  mAbortWakeTimer = scheduleTimer(kAbortWakeDelay, false, [this] { checkForAbortWake(); }, fnd::ModeSet::DefaultAndModal());
}

void DeviceController::checkForAbortWake() {
  // Runs once, 20 after the wake. If the SDK has still not started, the start is aborted and the
  // device is no longer the current one.
  if (!isSDKStarted()) {
    app::Controller_Log(fmt::format("Wake Of {} Device Aborted", getHardwareCatagory()));
    setAbortStartSDK(true);
    if (mDelegate) {
      mDelegate->setBlockingOpenSdkAnimation(true);
      if (isCurrentDevice()) mDelegate->setCurrentDevice(nullptr);
    }
  }
  mAbortWakeTimer.reset();
}

void DeviceController::stopWake() {
  if (mWakeParams.isNull()) return;
  // Without parameters a later wakeDevice returns at once, so a device pulled out during sleep is
  // not announced again.
  mWakeParams = fnd::Value();
  app::Controller_Log(fmt::format("Device Removed While Machine Was Sleeping: {} ({})", mProductName.value_or("Unknown"),
                                  mProductID));
}

// --- the per-device disabled setting

bool DeviceController::isDeviceDisabledSettingSet() {
  if (!mUniuqeID) return false;
  // The presence of the key is what counts, not the text stored under it.
  return fnd::UserDefaults::standardUserDefaults().hasKey(disabledKey(*mUniuqeID));
}

void DeviceController::saveDisableSetting(bool enable) {
  if (!mUniuqeID) return;
  fnd::UserDefaults& defaults = fnd::UserDefaults::standardUserDefaults();
  // The argument is true to enable the device, the opposite of what the method name suggests. The
  // key is removed before enableDevice, so code called from there already sees the setting as
  // gone.
  if (enable) {
    defaults.removeObjectForKey(disabledKey(*mUniuqeID));
    enableDevice();
  } else {
    defaults.setString(disabledKey(*mUniuqeID), "Disabled");
    if (isConnected()) disconnect();
  }
  defaults.synchronize();
}

// --- GPS fixes

void DeviceController::startGPS() {
  // Only mode 0 is raised to 1; a mode of 2 is kept, which matters because startFixGPS allows a
  // fix while roaming only in that mode.
  if (mGPS_Mode == 0) mGPS_Mode = 1;
  startFixGPS();
}

void DeviceController::stopGPS() {
  invalidateTimer(mGPSTimer);
  mGPS_Mode = 0;
}

void DeviceController::setFixNeeded() {
  app::Controller_Log("Needs a fix");
  mNeedValidGPSData = true;
}

void DeviceController::startFixGPS() {
  if (sal::NQLSettings::getAirplaneMode() != 0) return;
  if (isRoaming() && mGPS_Mode != 2) return;
  if (!isEnabled() || !isActivated() || !isNaiValid()) return;
  // With no fix to fall back on, a new one is required. Forgetting the start time also gets past
  // the interval test below.
  if (mLastFixGPS.isNull()) {
    mNeedValidGPSData = true;
    mLastFixStartTime.reset();
  }
  if (!mNeedValidGPSData) {
    getCachedGPSData();
    return;
  }
  if (mGPS_Mode == 1 && mLastFixStartTime) {
    mNeedValidGPSData = false;
    // In mode 1 a new fix waits until the interval has passed since the last start. With an
    // interval of 60, a start 45 ago gives the cached data and one 75 ago starts a fix. The
    // request flag is already cleared in both cases.
    if (now().since(*mLastFixStartTime) <= sal::NQLSettings::getTimeIntervalBetweenFixes()) {
      getCachedGPSData();
      return;
    }
  }
  app::Controller_Log("Getting a fix");
  privateStartFixGPS();
  mLastFixStartTime = now();
}

fnd::Value DeviceController::getCurrentFixGPS() {
  startFixGPS();
  // Returns what is stored at this moment, so a fix that completes later is seen only by a later
  // call.
  return mLastFixGPS;
}

fnd::Value DeviceController::getCurrentFixGPS_WithoutStartingFix() {
  // Despite the name, a fix can be started here when one has been marked as needed, for example by
  // setFixNeeded.
  if (mNeedValidGPSData)
    startFixGPS();
  else
    getCachedGPSData();
  return mLastFixGPS;
}

fnd::Date DeviceController::getCurrentFixTimeStamp() {
  if (auto stamp = mLastFixGPS["Timestamp"].getDate()) return *stamp;
  // With no timestamp the fix counts as older than any real one, so callers can compare dates
  // without a special case.
  return fnd::Date::distantPast();
}

}  // namespace devices
