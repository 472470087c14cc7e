// Network search and auto-connect: the scanner, the 7-second search timer, the search decision, the
// handling of scan results, the low-power scan with the switch to 4G, and the entry and exit
// thresholds.
#include <fmt/format.h>

#include "controller_api/Controller_Device_Services.h"
#include "controller_api/Controller_WiMAX_Services.h"
#include "devices/DeviceTexts.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Strings.h"
#include "settings_and_logs/NQLSettings.h"
#include "wimax/WiMAXDeviceController.h"
#include "wimax/WiMAX_Log.h"

namespace wimax {

namespace {

// Seconds between searches, and also the wait after a finished scan or while a sibling blocks the
// search.
constexpr double kSearchInterval = 7.0;

}  // namespace

void WiMAXDeviceController::initScanner() {
  const std::string className =
      devices::DeviceTexts::infoDictionaryString("ZV_4GScannerClass").value_or("WiMAXScannerDefault");
  mScanner = WiMAXScanner_Make(className);
  if (mScanner)
    mScanner->setOwner(this);
  else
    WM_Log("4G Scanner: Can't locate scanner class. Scanning inoperative. This is a serious error.");
}

void WiMAXDeviceController::observeScanner() {
  // A filled token list means that the observers are already registered, so repeated calls do not
  // make a completion run its handler twice. handleScanCompletion empties the list, and the next
  // scan registers again.
  if (!mScanner || !mScannerObservers.empty()) return;
  auto* identity = static_cast<const void*>(mScanner.get());
  fnd::NotificationCenter& center = fnd::NotificationCenter::defaultCenter();
  mScannerObservers.push_back(
      center.addObserver(this, kSubscanCompleteNotification, identity, [this](const fnd::Notification&) {
        handleSubscanCompletion();
      }));
  mScannerObservers.push_back(center.addObserver(this, kScanCompleteNotification, identity,
                                                 [this](const fnd::Notification&) { handleScanCompletion(); }));
}

void WiMAXDeviceController::stopObservingScanner() {
  for (auto token : mScannerObservers) fnd::NotificationCenter::defaultCenter().removeObserver(token);
  mScannerObservers.clear();
}

// --- the search timer --------------------------------------------------------------------------------

void WiMAXDeviceController::startNetworkSearch() {
  // The timer is armed first and the search then run at once, so the first search does not wait
  // seven seconds.
  restartNetworkSearchTimer(kSearchInterval);
  searchForNetworkIfNeeded();
}

void WiMAXDeviceController::restartNetworkSearchTimer(double interval) {
  // Stop and schedule run together on the run loop's own thread, so no second timer can slip in
  // between. A caller on another thread waits until both are done and must not hold a lock that
  // the loop needs meanwhile.
  auto restart = [this, interval] {
    stopNetworkSearchTimer();
    mSearchTimer = scheduleTimer(interval, true, [this] { searchForNetworkIfNeeded(); }, fnd::ModeSet::DefaultAndModal());
  };
  if (runLoop().isOwnerThread())
    restart();
  else
    runLoop().postAndWait(restart);
}

void WiMAXDeviceController::stopNetworkSearchTimer() {
  auto stop = [this] { invalidateTimer(mSearchTimer); };
  if (runLoop().isOwnerThread())
    stop();
  else
    runLoop().postAndWait(stop);
}

// --- the search decision -----------------------------------------------------------------------------

void WiMAXDeviceController::searchForNetworkIfNeeded() {
  // After the switch to 4G the station found by the low-power scan is left alone. Once the BSID is
  // empty the flag falls and this same call goes on as a normal search.
  if (mConnectingAfterLowPowerScan) {
    if (!BSID().empty()) return;
    mConnectingAfterLowPowerScan = false;
  }
  if (mWaitForWake || mPrepareForDisable || mSleeping) return;
  const int state = connectionState();
  if (state == devices::kStateConnecting || state == devices::kStateConnected) return;
  if (!mLowPowerScan) {
    devices::DeviceController* sibling = siblingDeviceController();
    // The sibling has WiMAX turned off: the search is put off by a full interval from now. A
    // low-power scan is exempt from this test.
    if (sibling && !sibling->isWiMAXEnabled()) {
      restartNetworkSearchTimer(kSearchInterval);
      return;
    }
  }
  devices::WiMAX_Device_Manager_Services* m = wimaxManager();
  if (m) m->setWaitForWiMAXDevice(false);
  if (!m || m->currentReadyDevice() != this || m->pausedInModal()) return;
  // A real disconnect costs one search: the flag is used up here, and the next timer tick can
  // search again.
  if (mRealDisconnect) {
    mRealDisconnect = false;
    return;
  }
  if (getConnectionState() != devices::kStateIdle || !mCheckedSignal) return;

  bool fellBack = false;
  std::optional<std::string> bsid;
  {
    // Copied under the lock, which is released before the calls below, since setBSID and BSID()
    // take the same mutex. The member is read directly because BSID() turns an unset value into an
    // empty string.
    std::lock_guard<std::mutex> lock(mBSIDLock);
    bsid = mBSID;
  }
  // Only an empty string counts as a search without a station. An unset BSID goes to the else
  // branch and clears the counter, just as a real station does.
  if (bsid && bsid->empty()) {
    if (m->is3gfallbackEnabled()) {
      WM_Log("3G Fallback is enabled");
      // handleScanCompletion raises the counter. With a limit of 3, three scans in a row without a
      // station bring it from 0 to 3, and the next search switches to CDMA instead of scanning and
      // starts the count again at 0.
      if (mSearchCounter >= mFallBackSearchLimit) {
        WM_Log("Falling back to CDMA");
        mSearchCounter = 0;
        if (auto* c = app::Controller_Role<app::Controller_Device_Services>()) c->switchToCDMA();
        fellBack = true;
      }
    }
  } else {
    mSearchCounter = 0;
  }
  // A reconnect queued by the failure that brought the device back to Idle is about to be checked:
  // this search does not cancel it.
  if (mDelegate && !isReconnectCheckDue()) mDelegate->stopConnectionRetries();
  if (fellBack) {
    performAfterDelay(2.5, [this] {
      if (mDelegate) mDelegate->checkAutoConnect();
    });
    return;
  }
  if (!mScanner) return;
  // The observers must be in place before the scan begins, or an early completion would go
  // unheard.
  observeScanner();
  mScanner->beginScanUsingMode(kScanModeNormal);
}

// --- scan results ------------------------------------------------------------------------------------

void WiMAXDeviceController::handleSubscanCompletion() {
  const fnd::Value result = mScanner ? mScanner->result() : fnd::Value();
  if (!result.isNull()) {
    // Stored while mLowPowerScan is still set: setBSID leads to display4gNotification, which
    // offers the switch to 4G only during a low-power scan or at its end.
    setBSID(result[kBaseStationID].toString());
    setNAPID(static_cast<uint32_t>(result[kNAPID].toInteger()));
    setPreamble(static_cast<uint32_t>(result[kPreambleIndex].toInteger()));
    setBandwidth(static_cast<int32_t>(result[kBandwidth].toInteger()));
    setFrequency(static_cast<float>(result[kCenterFrequency].toReal()));
    // Must precede the sample, because setSignalWithRx zeroes its values when there is no BSID and
    // this flag is false.
    mShowSignal = true;
    setSignalWithRx(static_cast<int32_t>(result[kRSS].toInteger()), 0, static_cast<int32_t>(result[kCINR].toInteger()));
  }
  // A scanner that hands over its result only at the end still owes the low-power scan its
  // station: the scan completion looks at it with the flag kept here.
  if (mLowPowerScan) mLowPowerScanEnding = true;
  mLowPowerScan = false;
  mInitialDisconnect = true;
  mUserDisconnect = false;
  const auto factor = WM_Feature("fm ::group ::feature :>id :=WiMax ::setting :>id :=SigStrWeightingFactor ::value");
  // Without the setting the weight is 1, which makes bars() use the CINR table alone.
  sigStrengthWeightFactor = factor ? static_cast<float>(fnd::doubleValue(*factor)) : 1.0f;
}

void WiMAXDeviceController::handleScanCompletion() {
  stopObservingScanner();
  // Clears the flag on leaving the method and not before, so that the setBSID call below can still
  // trigger the switch to 4G, while later scans are not taken for a low-power one.
  struct EndOfLowPowerScan {
    bool& flag;
    ~EndOfLowPowerScan() { flag = false; }
  } endOfLowPowerScan{mLowPowerScanEnding};
  const fnd::Value result = mScanner ? mScanner->result() : fnd::Value();
  if (!result.isNull()) {
    setBSID(result[kBaseStationID].toString());
    setNAPID(static_cast<uint32_t>(result[kNAPID].toInteger()));
    setPreamble(static_cast<uint32_t>(result[kPreambleIndex].toInteger()));
    setBandwidth(static_cast<int32_t>(result[kBandwidth].toInteger()));
    setFrequency(static_cast<float>(result[kCenterFrequency].toReal()));
    setSignalWithRx(static_cast<int32_t>(result[kRSS].toInteger()), 0, static_cast<int32_t>(result[kCINR].toInteger()));
    mShowSignal = true;
  } else {
    mShowSignal = false;
    setBSID(std::string());
    setNAPID(0);
    setPreamble(0);
    // The search found no network: the last station's sample goes with it.
    setSignalWithRx(0, 0, 0);
  }
  if (devices::WiMAX_Device_Manager_Services* m = wimaxManager()) m->setSearchMessageToggle(true);
  // Without a sibling the counter rises even when a station was found. searchForNetworkIfNeeded
  // sets it back to 0 when it gets past its early returns with a station stored.
  if (siblingDeviceController() && !BSID().empty())
    mSearchCounter = 0;
  else
    ++mSearchCounter;
  // Restarting the timer counts the seven seconds from the end of this scan, however long it took.
  restartNetworkSearchTimer(kSearchInterval);
  stopIPMonitorTimer();
  stopConnectionTimeout();
  // The state has to be Idle before the connect or check is queued below; it is also the only
  // state in which the periodic search goes on to scan.
  setConnectionState(devices::kStateIdle);
  // A queued connection is used up by one completion and replaces the auto-connect check, so a
  // scan leads to one or the other.
  if (isConnectionQueued()) {
    setQueuedConnection(false);
    performOnMainThread([this] {
      if (mDelegate) mDelegate->connect();
    });
  } else {
    performOnMainThread([this] {
      if (mDelegate) mDelegate->checkAutoConnect();
    });
  }
}

// --- low-power scan and the switch to 4G ----------------------------------------------------------------

void WiMAXDeviceController::performLowPowerScan() {
  if (mConnectingAfterLowPowerScan) return;
  const int state = getConnectionState();
  // Unlike the periodic search, this scan may also start from Disconnected.
  if (!mCheckedSignal || (state != devices::kStateIdle && state != devices::kStateDisconnected)) return;
  if (!mScanner) return;
  // Set only once a scanner is known to exist, so a missing one leaves no scan marked as running.
  mLowPowerScan = true;
  observeScanner();
  mScanner->beginScanUsingMode(kScanModeLowPower);
}

void WiMAXDeviceController::display4gNotification() {
  if (!(mLowPowerScan || mLowPowerScanEnding) || !siblingDeviceController()) return;
  devices::WiMAX_Device_Manager_Services* m = wimaxManager();
  // The device in use needs no switch.
  if (m && m->currentReadyDevice() == this) return;
  performOnMainThread([this] { autoConnectIfNecessary(); });
}

void WiMAXDeviceController::autoConnectIfNecessary() {
  devices::WiMAX_Device_Manager_Services* m = wimaxManager();
  if (m && m->shouldAutoConnect(this, false) && m->allowSwitchTechnology()) {
    // Set before the switch so that a search started by it leaves the found station in place.
    mConnectingAfterLowPowerScan = true;
    mLowPowerScan = false;
    if (auto* c = app::Controller_Role<app::Controller_WiMAX_Services>()) c->switchToWiMAX();
    m->set3gFallback(true);
    return;
  }
  WM_Log(fmt::format("Auto Switch And Connect To 4G Blocked, Auto Connect: {}",
                     sal::NQLSettings::isPreferenceSet("Auto Connect", false) ? 1 : 0));
}

void WiMAXDeviceController::resetScanCount() {
  mSearchCounter = 0;
  mSearchPaused = false;
}

void WiMAXDeviceController::setPrepareForDisable() {
  DeviceController::setPrepareForDisable();
  if (mScanner && mScanner->isScanning()) mScanner->stopScan();
}

// --- thresholds ----------------------------------------------------------------------------------------

bool WiMAXDeviceController::isUsingCustomThresholdValues() {
  // A nonzero custom entry RSSI decides by itself; the member counts only when that preference is
  // 0.
  if (sal::NQLSettings::customEntryRSSI().toInteger() != 0) return true;
  return mUseCustomThresholdValues;
}

bool WiMAXDeviceController::testExitCriteria() {
  const int32_t rssi = signalStrength();
  const int32_t cinr = mCiNR;
  // One value below its threshold is enough, and a value equal to it is still inside. With exits
  // at -90 and 5, an RSSI of -80 with a CINR of 4 is outside.
  const bool outside = rssi < mRssiExitThreshold || cinr < mCinrExitThreshold;
  const bool running = mExitCriteriaTimer && mExitCriteriaTimer->isValid();
  // The timer starts at the first weak sample and is not restarted by further ones, so it measures
  // one unbroken weak spell. A single good sample stops it.
  if (outside && !running)
    startExitCriteriaTimer();
  else if (!outside && running)
    stopExitCriteriaTimer();
  return outside;
}

}  // namespace wimax
