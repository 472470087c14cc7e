#pragma once
// WiMAXDeviceController: the device controller of WiMAX modems, over the chip maker's API through
// the message channel (WiMAX_Message.h). The device manager makes one per WiMAX USB vendor and
// drives it through the DeviceController operations.
//
// Files:
//   WiMAXDeviceController.cpp             creation, fixed answers, identity, sibling delegation,
//                                         the chip's identity, temperature, shutdown and idle answers
//   WiMAXDeviceController_SDK.cpp         SDK start and stop, sleep, wake and shutdown mode
//   WiMAXDeviceController_Search.cpp      the scanner, the search timer, scan results, low-power scan
//                                         and auto-connect, entry and exit thresholds
//   WiMAXDeviceController_Signal.cpp      signal samples, bars, base station, roaming, status texts
//   WiMAXDeviceController_Statistics.cpp  statistics, device requests and link diagnostics
//   WiMAXDeviceController_Sync.cpp        the sync, sync-down and frame-ratio requests and the sync
//                                         state they report
//
// Threads: the chip's handlers ("callback" + type name) run on the API's thread. They parse there
// and hand everything that touches strings, timers, the state machine or the window to the
// controller's loop (performOnMainThread). The sync flags, the temperature and the shutdown-mode
// flag are atomics written on the API's thread.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "devices/DeviceController.h"
#include "foundation/Value.h"
#include "wimax/WiMAXScanner.h"
#include "wimax/WiMAX_Base_Station.h"
#include "devices/WiMAX_Device_Manager_Services.h"
#include "wimax/WiMAX_Message.h"

namespace wimax {

class WiMAXDeviceController : public devices::DeviceController,
                              public WiMAX_Callback_Target,
                              public WiMAXScannerOwner {
 public:
  // `init`: the type-name table, the scanner, the creation values.
  explicit WiMAXDeviceController(fnd::RunLoop* loop = nullptr);
  ~WiMAXDeviceController() override;

  // ===================================================================== life cycle
  int startSDK(devices::DeviceManagerDelegate* manager) override;
  int stopSDK() override;
  bool shouldAllowStartingSDK() override;
  // Marks this controller and its sibling pulled.
  void setDevicePulled();
  bool sleepDevice() override;
  void wakeDevice() override;
  void stopWake() override;
  bool isSleeping() override { return mSleeping; }
  void requestWakeup();
  void stopWaitForWake();
  // Sends the shutdown-status request and answers the last known shutdown mode.
  bool deviceInShutdownMode();
  void enableDevice() override;
  void disableDevice() override;
  bool isEnabled() override;
  void privatePeriodicTask() override;
  devices::DeviceController* siblingDeviceController() override;
  void findDualModeDevice();
  int32_t getWiMAXDevice() override { return mWiMAXDevice.load(); }
  // The scanner's hand-overs run on the controller's loop.
  void performOnOwnerThread(std::function<void()> fn) override { performOnMainThread(std::move(fn)); }
  bool isSDKStarted() override { return DeviceController::isSDKStarted(); }

  // --- delegation to the sibling 3G controller
  int workMode() override;
  int deviceTrueWorkMode() override;
  bool isModemLocked() override;
  bool lockGPS(bool lock) override;
  int32_t lockGPS(int32_t lock);
  std::string sharedNMEAPort() override;
  bool privateIsGPSEnabled() override;
  void enableGPS() override;
  void disableGPS() override;
  void stopNMEAStreamGPS() override;
  void startNMEAStreamGPS(const fnd::Value& options) override;
  void privateStartFixGPS() override;
  void getCachedGPSData() override;

  // --- fixed and simple answers
  std::string getHardwareCatagory() override { return devices::kCatagoryWiMAX; }
  std::string getXMLServiceFileName() override { return "beceem.xml"; }
  std::optional<std::string> getXMLKeyName() override;
  std::optional<std::string> getNai() override;
  std::string manufacturer() override;
  int homeCarrierID() override { return 9998; }
  std::optional<std::string> PRLVersion() override { return "NA"; }
  std::string hardwareVersion() override { return "Unknown"; }
  std::string ESN() override { return "Unknown"; }
  std::string MSID() override { return ""; }
  std::string MDNwithDashes(bool withDashes) override { return ""; }
  std::string serviceType(int& iconType) override {
    iconType = 11;
    return "802.16e";
  }
  std::string serviceType() override { return "802.16e"; }
  std::string privateFirmwareVersion() override;
  std::string MACAddress() override;
  std::string RFChipVersion() override;
  std::string calibrationStatus() override;
  std::string MACVersion() override;
  std::string antennaGainDifferential() override;
  std::string antennaCalibration() override;
  std::string TxPowerOffset() override;
  int getFrameErrorRate() override;
  bool isRoaming() override { return mIsRoaming; }
  int getERI() override { return mIsRoaming ? 228 : 1; }
  bool deviceSupportsRoaming() override { return mWimaxRoamingSupported; }
  bool supportsInternationalRoaming() override { return deviceSupportsRoaming(); }
  bool supportsOMA() override { return true; }
  bool isActivated() override { return true; }
  bool isEnabledByWorkMode() override { return true; }
  bool supportsUpdatePRL() override { return false; }
  bool supportedManufacturer(const std::string&) override { return false; }
  bool shouldShowRoamGuardDialog() override { return false; }
  bool hasLED() override { return false; }
  bool supportsLockDevice() override { return false; }
  bool has_Cellular_PRL_Version() override { return false; }
  bool connectionCallbackExists() override { return false; }
  bool privateIsGPSSupported() override { return false; }
  bool shouldUseWorkModeToEnable() override { return false; }
  int preamble() override { return static_cast<int>(mPreamble.load()); }
  float frequency() override { return mFrequency; }
  int32_t lastConnectedBandwidth() override { return mLastConnectedBandwidth; }
  float lastConnectedFrequency() override { return mLastConnectedFrequency; }
  int lastMIPError() override { return mLastMIPError; }
  bool scanRecentFrequencies() override { return mScanRecentFrequencies; }
  void setScanRecentFrequencies(bool on) override { mScanRecentFrequencies = on; }
  bool shouldSkipPromptForSwitching() override { return mConnectingAfterLowPowerScan; }
  int temperature() override;

  // The chip's identity as the last SS information answer gave it.
  const uint8_t* macAddressRaw() const { return mMACAddressRaw; }
  uint32_t bandwidth() const { return static_cast<uint32_t>(mBandwidth); }

  // ====================================================== network search and auto-connect
  void initScanner();
  WiMAXScanner* scanner() const { return mScanner.get(); }
  void startNetworkSearch() override;
  void restartNetworkSearchTimer(double interval);
  void stopNetworkSearchTimer();
  bool isSearchTimerRunning() const { return mSearchTimer != nullptr; }
  void searchForNetworkIfNeeded();
  void handleSubscanCompletion();
  void handleScanCompletion();
  void performLowPowerScan() override;
  void display4gNotification();
  void autoConnectIfNecessary();
  void resetScanCount() override;
  void readFallBackSearchLimit() {}
  void setPrepareForDisable() override;
  bool isDoingLowPowerScan() override { return mLowPowerScan; }
  void setUseCustomThresholdValues(bool on) { mUseCustomThresholdValues = on; }
  bool isUsingCustomThresholdValues() override;
  int32_t cinrThreshold() override { return mCinrThreshold; }
  void setCinrThreshold(int32_t t) override { mCinrThreshold = t; }
  int32_t rssiThreshold() { return mRssiThreshold; }
  void setRssiThreshold(int32_t t) override { mRssiThreshold = t; }
  int32_t cinrExitThreshold() { return mCinrExitThreshold; }
  void setCinrExitThreshold(int32_t t) { mCinrExitThreshold = t; }
  int32_t rssiExitThreshold() { return mRssiExitThreshold; }
  void setRssiExitThreshold(int32_t t) { mRssiExitThreshold = t; }
  bool testExitCriteria();
  int32_t searchCounter() const { return mSearchCounter; }
  bool connectingAfterLowPowerScan() const { return mConnectingAfterLowPowerScan; }
  void setRealDisconnect(bool on) { mRealDisconnect = on; }
  bool checkedSignal() const { return mCheckedSignal; }

  // =================================================================== signal and texts
  void setSignalWithRx(int32_t rssi, int32_t tx, int32_t cinr);
  void setCiNR(int32_t cinr);
  void setOldCiNR(int32_t cinr) { mOldCiNR = cinr; }
  int32_t oldCiNR() const { return mOldCiNR; }
  void setTxPower(int32_t tx) { mTxPower = tx; }
  int TxPower() override { return mTxPower; }
  int CiNR() override { return mCiNR; }
  void checkForValidSignal();
  bool privateHasSignal() override;
  int bars() override;
  int barsFromCiNR();
  int barsFromRSSI();
  int maxBars() override;
  void loadCiNRTable() override;
  void loadRSSITable() override;
  void setBSID(const std::optional<std::string>& bsid);
  std::string BSID() override;
  void setNAPID(uint32_t nap);
  int NAPID() override { return static_cast<int>(mNAPID.load()); }
  void setPreamble(uint32_t preamble) { mPreamble = preamble; }
  void setBandwidth(int32_t bandwidth) { mBandwidth = bandwidth; }
  void setFrequency(float frequency) { mFrequency = frequency; }
  void clearBestBaseInfo();
  void setShowSignal(bool on) { mShowSignal = on; }
  float signalWeightFactor() const { return sigStrengthWeightFactor; }
  std::string connectingStatusText() override;
  std::string connectedStatusText() override;
  std::string searchingStatusText(bool flag) override;

  // ================================================================ statistics and requests
  void startStatsInfo(long period);
  void startStatsInfoWithNSNumber(const fnd::Value& number);
  void stopStatsInfo();
  void requestStatsInfo();
  void resetStatsInfo();
  void requestSSInfo();
  void requestShutdownStatus();
  void requestShutdown();
  void startStatsTimer();
  void stopStatsTimer();
  void statsTimer();
  void dumpNeighborhood();
  fnd::Value baseStationArray() override;

  // ====================================== sync requests and state (the connect road's primitives)
  // `WM_Sync` (MHz, preamble, kHz): 2/1; 0 or -29 marks a sync pending, -29 also syncs down.
  int32_t WM_Sync(float frequency, int32_t preamble, int32_t bandwidth);
  int32_t WM_SyncDown() override;
  // Stops the IP monitor and the connect time-out (the connect road's), then syncs down; -1 without
  // a current controller.
  int32_t WM_Disconnect();
  void syncToBSWithFrequency(float frequency, int32_t preamble, int32_t bandwidth) override;
  uint32_t basebandFrameRatio() override;
  bool syncPending() override { return mSyncPending; }
  void setSyncPending(bool on) { mSyncPending = on; }
  bool isSynced() override { return mIsSynced; }
  void setIsSynced(bool on) { mIsSynced = on; }
  // The connect road's timers (WiMAXDeviceController_Connect.cpp).
  virtual void stopIPMonitorTimer();
  virtual void stopConnectionTimeout();

  // ===================================================== supplicant mode flags (EAP glue)
  void setSupplicantTypeSet() { mSupplicantTypeSet = true; }
  void clearSupplicantTypeSet() { mSupplicantTypeSet = false; }
  bool isSupplicantTypeSet() const { return mSupplicantTypeSet; }
  void clearSupplicantPending() { mSupplicantPending = false; }
  void setSupplicantPending() { mSupplicantPending = true; }
  bool isSupplicantPending() const { return mSupplicantPending; }

  // =============================================================== the chip's answers
  void callbackTYPE_NETWORK_SEARCH(const fnd::Bytes& message);
  void callbackTYPE_NETWORK_ENTRY(const fnd::Bytes& message);
  void callbackTYPE_SS_INFO(const fnd::Bytes& message);
  void callbackTYPE_DEVICE_CONFIG(const fnd::Bytes& message);
  void callbackTYPE_STATISTICS(const fnd::Bytes& message);
  void callbackTYPE_IDLE_MODE(const fnd::Bytes& message);
  void callbackTYPE_MIB(const fnd::Bytes& message);
  void callbackTYPE_SET_WIMAX_OPTIONS(const fnd::Bytes& message);
  void callbackTYPE_SHUTDOWN(const fnd::Bytes& message);
  void callbackTYPE_OMADM(const fnd::Bytes& message) { callbackDefault(message); }
  void callbackTYPE_CID_TRACKING_LOG_CONTROL(const fnd::Bytes& message);

 protected:
  // The 1 s wait before and after the device is closed at the SDK stop.
  virtual void waitAroundClose();
  // The device manager's WiMAX operations, or nullptr.
  devices::WiMAX_Device_Manager_Services* wimaxManager();
  // The identity of one SS information answer, applied on the controller's loop.
  struct SS_Identity;
  void applySSInfo(const SS_Identity& identity);
  // One statistics indication, applied on the controller's loop.
  struct Statistics_Sample;
  void applyStatistics(const Statistics_Sample& sample);
  void observeScanner();
  void stopObservingScanner();

  // ------------------------------------------------------------------------- fields
  std::atomic<int32_t> mWiMAXDevice{0};
  bool mValidBestBaseInfo = false;
  _BSINFO mBestBaseInfo{};
  std::atomic<int32_t> mTxPower{0};
  std::atomic<int32_t> mCiNR{-32};
  std::atomic<int32_t> mOldCiNR{-32};
  mutable std::mutex mBSIDLock;
  std::optional<std::string> mBSID;
  std::atomic<uint32_t> mNAPID{0};
  std::atomic<uint32_t> mPreamble{0};
  std::atomic<int32_t> mBandwidth{0};
  std::atomic<float> mFrequency{0.0f};
  float sigStrengthWeightFactor = 1.0f;
  bool mScanRecentFrequencies = false;
  int32_t mLastConnectedBandwidth = 0;
  float mLastConnectedFrequency = 0.0f;
  std::atomic<uint32_t> mTemperature{0};
  uint8_t mMACAddressRaw[6] = {};
  std::atomic<uint32_t> mBasebandFrameRatio{0xFFFFFFFFu};
  fnd::Value cinrTable;
  fnd::Value rssiTable;
  bool mUseCustomThresholdValues = false;
  // Written by the scanner on the chip's thread.
  std::atomic<int32_t> mCinrThreshold{0};
  std::atomic<int32_t> mRssiThreshold{0};
  int32_t mCinrExitThreshold = 0;
  int32_t mRssiExitThreshold = 0;
  int32_t mLastMIPError = 0;
  bool mIsRoaming = false;
  bool mWimaxRoamingSupported = false;
  bool mInitialDisconnect = false;
  bool mCheckedSignal = false;
  bool mShowSignal = false;
  std::shared_ptr<fnd::Timer> mSearchTimer;
  bool mRealDisconnect = false;
  int32_t mSearchCounter = 0;
  int32_t mFallBackSearchLimit = 5;
  devices::DeviceController* mDualModeDevice = nullptr;
  bool mEndAnimationAfterDisconnect = false;
  bool mLowPowerScan = false;
  // The completion of a low-power scan is under way (its last subscan has ended).
  bool mLowPowerScanEnding = false;
  bool mConnectingAfterLowPowerScan = false;
  bool mSleeping = false;
  std::atomic<bool> mDeviceInShutdownMode{false};
  int32_t m4gConnectionErrors = 0;
  std::atomic<bool> mWaitForWake{false};
  std::atomic<bool> mSyncPending{false};
  std::atomic<bool> mIsSynced{false};
  std::atomic<bool> mSupplicantTypeSet{false};
  std::atomic<bool> mSupplicantPending{false};
  std::shared_ptr<WiMAXScanner> mScanner;
  std::vector<std::uint64_t> mScannerObservers;

  // >>> connect road, network entry and EAP (WiMAXDeviceController_Connect.cpp) ------------------
  // Declared last, so that the connect road (and the EAP threads it joins) goes first when the
  // controller is destroyed.
 public:
  // The connect road: the network service through the helper tool, the sync to the chosen base
  // station, network entry with EAP (WiMAX_EAP_Supplicant over authcore, credentials from
  // WiMAX_Credential_Sources), the address watched through the dynamic store, up and down.
  int connect() override;
  int attemptConnection(int attempt) override;
  // `findDuplicateNodes:`: the other nodes of this modem's interface, and WiMAX nodes of other
  // services; nil without an interface name.
  fnd::Value findDuplicateNodes(const std::optional<std::string>& serviceID);
  void privateCheckXML(fnd::Value& xml) override;
  int disconnect() override;
  void startUserDisconnect() override;
  void wimaxFailureDisconnect();
  void setQueuedConnection(bool queued) override;
  void pppConnectionIsUp() override;
  void connectToBS();
  void trySyncUp();
  int32_t WM_EntryRequest();
  void setConnectionState(int state) override;
  void setConnectionStateWithNumber(int state) override;
  void timeoutDisconnectingState();
  int connectionState() override;
  void failedToConnect(int error);
  void failedToConnectWithError(const std::optional<int>& error);
  void skipTimeoutForInitialDisconnect();
  // True from a return to Idle with a reconnect queued until the device manager has checked it.
  bool isReconnectCheckDue();
  void startConnectionTimeout();
  void startIPMonitorTimer();
  void ipMonitor();
  void ipHasChanged(const std::string& serviceID) override;
  void cancelAuth();
  void reAuthComplete();
  void setMIPError(int error) { mLastMIPError = error; }
  // Credentials and identity (WiMAX_Credential_Sources).
  std::optional<std::string> getUserName() override;
  std::optional<std::string> getRealm() override;
  std::optional<std::string> getPassword() override;
  // The chip's authentication, security and service-flow messages; reached through
  // callbackDefault, which routes them (and the network-entry reactions of the connect road).
  void callbackTYPE_AUTHENTICATION(const fnd::Bytes& message);
  void callbackTYPE_SECURITY(const fnd::Bytes& message);
  void callbackTYPE_SERVICE_FLOW(const fnd::Bytes& message);
  void callbackDefault(const fnd::Bytes& message) override;
  class WiMAX_EAP_Supplicant& eapSupplicant();
  class WiMAX_Credential_Sources& credentialSources();
  // The connect road's state that the other files do not touch.
  struct Connect_Road;
  std::shared_ptr<Connect_Road> connectRoad();
  std::shared_ptr<Connect_Road> mConnectRoad;
  std::mutex mConnectRoadLock;
  // <<< connect road, network entry and EAP --------------------------------------------------------
};

}  // namespace wimax
