// DeviceController: the connection timers -- traffic statistics every 2 s, the inactivity
// time-out, the connection-duration limit with its warning, and the exit-criteria timer -- and the
// byte counters they keep. Every timer runs in the default and modal-panel modes, so counts and
// time-outs keep running under modal dialogs.

#include <fmt/format.h>

#include "controller_api/Controller_Services.h"
#include "devices/DeviceAlerts.h"
#include "devices/DeviceController.h"
#include "foundation/UserDefaults.h"
#include "settings_and_logs/NQLSettings.h"

namespace devices {

namespace {

constexpr double kStatusInterval = 2.0;
constexpr double kDefaultTimeout = 1800.0;
constexpr double kDurationWarningLead = 30.0;
constexpr double kExitCriteriaDelay = 120.0;
// Allowed growth in bytes for each direction between two idle checks, so a trickle of background
// traffic does not keep an idle connection open.
constexpr std::uint64_t kIdleMargin = 512;

// How far a counter grew since the previous reading. A 32-bit device counter that wrapped past
// zero grew by the distance across the wrap; a counter that went back otherwise (a new count)
// counts as traffic.
std::uint64_t growth(std::uint64_t previous, std::uint64_t current) {
  if (current >= previous) return current - previous;
  constexpr std::uint64_t k32 = std::uint64_t(1) << 32;
  // Example: from 4294967000 to 200 the growth is 296 + 200 = 496, which still counts as quiet. A
  // 32-bit count of 10000 that restarts at 0 gives 4294957296, far above the margin.
  if (previous < k32) return (k32 - previous) + current;
  return UINT64_MAX;
}

bool airplaneModeOn() { return sal::NQLSettings::getAirplaneMode() != 0; }

}  // namespace

// --- traffic statistics

void DeviceController::startStatusTimer() {
  // A running timer is kept, so repeated starts neither add a second timer nor shift the rhythm of
  // the first.
  if (mStatusTimer && mStatusTimer->isValid()) return;
  mStatusTimer = scheduleTimer(kStatusInterval, true, [this] { statusTimerCallback(); }, fnd::ModeSet::DefaultAndModal());
}

void DeviceController::stopStatusTimer() { invalidateTimer(mStatusTimer); }

bool DeviceController::statusTimerCallback() {
  if (!mDelegate) return true;
  // The timer's lambda drops the result, so answering false skips this round but does not end the
  // repeating timer.
  if (!isSDKStarted()) return false;
  if (mConnection) {
    fnd::Value statistics = mConnection->statistics();
    const fnd::Value& ppp = statistics["PPP"];
    // A missing or non-integer entry leaves the last known count in place, as does having no
    // connection at all.
    if (auto v = ppp["BytesIn"]; v.isInteger()) mBytesReceived = static_cast<std::uint64_t>(*v.getInteger());
    if (auto v = ppp["BytesOut"]; v.isInteger()) mBytesSent = static_cast<std::uint64_t>(*v.getInteger());
    if (auto v = ppp["PacketsIn"]; v.isInteger()) mPacketsReceived = static_cast<std::uint32_t>(*v.getInteger());
    if (auto v = ppp["PacketsOut"]; v.isInteger()) mPacketsSent = static_cast<std::uint32_t>(*v.getInteger());
  }
  // Counts are refreshed for whichever device owns the timer, but only the current device pushes
  // them to the window.
  if (isCurrentDevice()) mDelegate->showConnectionInfo(this);
  return true;
}

void DeviceController::clearByteCounts() {
  // The last readings must go to zero together with the counts. Otherwise the next idle check
  // would compare a new count with an old one and see false growth.
  mBytesSent = mBytesReceived = 0;
  mLastBytesSent = mLastBytesReceived = 0;
  mLastDataTime.reset();
}

// --- inactivity time-out

void DeviceController::periodicTask() {
  // Airplane mode skips the idle check and privatePeriodicTask() alike.
  if (airplaneModeOn()) return;
  if (isSDKStarted() && !isSleeping()) checkIdleTimeout();
  privatePeriodicTask();
}

void DeviceController::checkIdleTimeout() {
  if (mConnectionState != kStateConnected) return;
  if (!sal::NQLSettings::isPreferenceSet("Inactivity Timeout Enabled", false)) return;
  const bool quiet = growth(mLastBytesSent, mBytesSent) <= kIdleMargin &&
                     growth(mLastBytesReceived, mBytesReceived) <= kIdleMargin;
  // The readings move on at every check, so growth is measured from one check to the next and not
  // since the last real traffic.
  mLastBytesSent = mBytesSent;
  mLastBytesReceived = mBytesReceived;
  // Without a stamp, as after clearByteCounts(), the first check only starts the clock. Traffic in
  // either direction restarts it.
  if (!mLastDataTime || !quiet) {
    mLastDataTime = now();
    return;
  }
  fnd::UserDefaults& defaults = fnd::UserDefaults::standardUserDefaults();
  const double timeout = defaults.hasKey("Inactivity Timeout") ? defaults.doubleForKey("Inactivity Timeout") : kDefaultTimeout;
  const double passed = now().since(*mLastDataTime);
  app::Controller_Log(fmt::format("idleTimeout: {:f} for device: {} | timePassed: {:f}", timeout, getHardwareCatagory(), passed));
  // The time must exceed the limit: with the default, exactly 1800 s of silence does not yet
  // disconnect.
  if (passed > timeout) {
    app::Controller_Log("Inactivity Timeout Expired: terminate the connection");
    // The disconnect is handed over before the alert, and both go through the main thread instead
    // of running inside this check.
    performOnMainThread([this] { disconnect(); });
    performOnMainThread([this] { displayInactivityTimeoutAlert(); });
  }
}

void DeviceController::displayInactivityTimeoutAlert() {
  // An idle time-out also turns auto connect off; terminateConnection() makes no such call itself.
  if (mDelegate) mDelegate->setAutoConnect(false);
  DeviceAlerts::shared()->displayAlert(app::Controller_Text("kInactivityTimeoutMsgText"),
                                       app::Controller_Text("kInactivityTimeoutInfoText"), true, false, "", "");
}

// --- connection-duration limit

void DeviceController::pppConnectionIsUp() {
  if (mDelegate) mDelegate->pppConnectionIsUp(this);
  // Needed even though startConnectionLimitTimer() stops the timers too: when the preference is
  // now off, nothing else here would remove the limit of an earlier connection.
  stopConnectionLimitTimer();
  if (sal::NQLSettings::isPreferenceSet("Duration Timeout Enabled", false)) startConnectionLimitTimer();
}

void DeviceController::startConnectionLimitTimer() {
  stopConnectionLimitTimer();
  fnd::UserDefaults& defaults = fnd::UserDefaults::standardUserDefaults();
  const double limit =
      defaults.hasKey("Duration Timeout") ? static_cast<double>(defaults.integerForKey("Duration Timeout")) : kDefaultTimeout;
  mConnectionLimitTimer = scheduleTimer(limit, false, [this] { terminateConnection(); }, fnd::ModeSet::DefaultAndModal());
  // The warning is a second one-shot timer that runs 30 s ahead of the limit: with the default of
  // 1800 s it fires at 1770 s.
  if (sal::NQLSettings::isPreferenceSet("Display Duration Timeout Warning", false))
    mConnectionLimitWarningTimer = scheduleTimer(limit - kDurationWarningLead, false,
                                                 [this] { terminateConnectionWarning(); }, fnd::ModeSet::DefaultAndModal());
}

void DeviceController::stopConnectionLimitTimer() {
  invalidateTimer(mConnectionLimitTimer);
  invalidateTimer(mConnectionLimitWarningTimer);
}

void DeviceController::terminateConnection() {
  // The one-shot timer has fired, so only the handle is dropped here.
  mConnectionLimitTimer.reset();
  performOnMainThread([this] { disconnect(); });
}

void DeviceController::terminateConnectionWarning() {
  mConnectionLimitWarningTimer.reset();
  performOnMainThread([this] { displayTerminateConnectionWarning(); });
}

void DeviceController::displayTerminateConnectionWarning() {
  DeviceAlerts::shared()->displayAlert("Disconnect Warning",
                                       "The connection duration is about to expire. You will be disconnected.", false,
                                       false, "", "");
}

// --- exit criteria

void DeviceController::startExitCriteriaTimer() {
  // A pending timer is left alone, so calling this again does not push the 120 s deadline back.
  if (mExitCriteriaTimer && mExitCriteriaTimer->isValid()) return;
  mExitCriteriaTimer = scheduleTimer(kExitCriteriaDelay, false, [this] { exitCriteriaMet(); }, fnd::ModeSet::DefaultAndModal());
}

void DeviceController::stopExitCriteriaTimer() { invalidateTimer(mExitCriteriaTimer); }

void DeviceController::exitCriteriaMet() {
  // The handle is cleared before disconnect(), so a start made from there on finds no old timer
  // and can schedule a new one.
  mExitCriteriaTimer.reset();
  disconnect();
}

}  // namespace devices
