#pragma once
// DeviceController: the base class of every modem controller. The device manager keeps one
// controller per supported USB vendor for the whole run and talks to every modem only through the
// operations of this class.
//
// The class holds the device record (identity, connection state, traffic counters, network
// addresses, provisioning and GPS bookkeeping and their timers), implements what is the same for
// every modem (the connection state machine, provisioning bookkeeping, connection timers,
// counters and status texts, SDK start, sleep and wake, the enable setting and GPS fixes), and
// declares the device interface: operations a concrete controller overrides to reach its device
// maker's SDK. In this class each of them answers a neutral value (nothing, NO, 0, nil, -1,
// "Unknown", "N/A", "0" or a named constant), so every caller may ask every controller anything.
//
// The base class is never made by itself; concrete controllers derive from it. Controllers are
// shared (std::shared_ptr, made with std::make_shared) and live until the end of the run.
//
// Threads: everything runs on the thread of the controller's run loop (the main loop in the
// program). Code on other threads (SDK callbacks) hands states over with
// postConnectionStateWithNumber(), which queues the change on that loop. Every timer lives on that
// loop; time-outs and counters are measured with the loop's clock, so tests run them in virtual
// time with a manual clock.
//
// Groups of operations live in files of their own:
//   DeviceController.cpp               creation, the record's accessors, small concrete answers
//   DeviceController_State.cpp         the connection state machine, hidden and queued connections,
//                                      disconnect and its finishing timer
//   DeviceController_Provisioning.cpp  activation, OMA, IOTA, self-activation, reset, diagnostics
//   DeviceController_Timers.cpp        traffic statistics, idle and duration limits, exit criteria
//   DeviceController_Texts.cpp         state keys, status lines, signal, counters and values as text
//   DeviceController_SDK.cpp           SDK started/stopped, sleep and wake, enable setting, GPS fixes,
//                                      product name and firmware version
//   DeviceController_Dialing.cpp       dialing with service creation (declared below, marked)
//   DeviceController_Driver.cpp        driver lookup, interface node, network information, errors

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devices/DeviceManagerDelegate.h"
#include "devices/DeviceNetworkConnection.h"
#include "foundation/Date.h"
#include "foundation/RunLoop.h"
#include "platform/Heap_Trim.h"
#include "foundation/Value.h"

namespace devices {

class HardwareNodeServices;

// `Device_Connection_State`.
enum Device_Connection_State : std::int32_t {
  kStateIdle = 0,
  kStateConnecting = 1,
  kStateConnected = 2,
  kStateDisconnecting = 3,
  kStateDisconnected = 4,
  kStateSDKStartup = 5,
  kStateSDKShutdown = 6,
  kStateNoDevice = 7,
  kStateAuthentication = 8,
  kStateGettingIP = 9,
  kStateSearchingForNetwork = 10,
  kStateNotReady = 11,
};

// Posted on the default notification center, with the controller as object, after a real change
// of the connection state.
inline constexpr const char* DeviceControllerConnectionStateDidChangeNotification =
    "DeviceControllerConnectionStateDidChangeNotification";

// `Hardware_Category` texts.
inline constexpr const char* kCatagoryCDMA = "CDMA Devices";
inline constexpr const char* kCatagoryGSM = "GSM Devices";
inline constexpr const char* kCatagoryWiMAX = "WiMAX";

// The context of the connection status callback of one dial.
struct CallbackParams {
  // The 32-bit value whose bytes in memory order are "f&df"; written when the dial is prepared and
  // again on every callback.
  static std::int32_t magicValue();
  std::int32_t magic = 0;
  bool forcePrintStatus = false;  // print the next status even when unchanged
  std::int32_t lastMajorStatus = 0;
  std::int32_t lastMinorStatus = 0;
  class DeviceController* currentDevice = nullptr;
  bool disconnected = false;  // the disconnect of this dial has been finished
};

class DeviceController : public std::enable_shared_from_this<DeviceController> {
 public:
  // `init`. The controller's timers, delayed calls and posts run on `loop` (RunLoop::main() when
  // null); the loop must outlive the controller.
  explicit DeviceController(fnd::RunLoop* loop = nullptr);
  virtual ~DeviceController();
  DeviceController(const DeviceController&) = delete;
  DeviceController& operator=(const DeviceController&) = delete;

  fnd::RunLoop& runLoop() const { return *mLoop; }
  // The system tick count (1/60 s since the clock's start), as the controller measures it.
  std::uint32_t tickCount() const;

  // ===================================================================================== device
  // interface. Base answers in the comments where the declaration does not show them.

  // --- life cycle and SDK
  // `startSDK:`: answers 0 when the SDK started (the manager sets state 5 just before).
  virtual int startSDK(DeviceManagerDelegate* manager) { return -1; }
  virtual int stopSDK() { return -1; }
  virtual bool shouldAllowStartingSDK() { return true; }
  virtual bool alwaysStart3GSideFirst() { return true; }
  virtual int openDriver() { return -1; }
  virtual int closeDriver() { return -1; }
  virtual int driversLoaded() { return 0; }
  virtual bool isProductSupported(std::uint16_t productID) { return true; }
  virtual bool supportedManufacturer(const std::string& manufacturer) { return false; }
  virtual bool Re_Install_Desired_Callbacks_One_Time_After_Startup() { return true; }
  virtual void Dump_Diagnostics_To_Debug_Log() {}
  virtual void setDetailedDriverLogging(bool on) {}
  virtual void refreshDeviceInformation() {}
  // Run by periodicTask.
  virtual void privatePeriodicTask() {}
  virtual void checkPowerAPI() {}
  virtual void resetScanCount() {}
  virtual int temperature() { return -1; }
  // Read once by firmwareVersion.
  virtual std::string privateFirmwareVersion() { return "Unknown"; }

  // --- power, radio and dual mode
  // Before the computer sleeps: YES when the device was made to vanish.
  virtual bool sleepDevice();
  virtual void wakeDevice();
  virtual void stopWake();
  virtual bool isSleeping() { return false; }
  virtual void enableDevice() {}
  virtual void disableDevice() {}
  virtual bool isEnabled() { return false; }
  virtual bool isEnableCycleRequiredAfterActivation() { return true; }
  virtual void setPrepareForDisable() { mPrepareForDisable = true; }
  virtual bool shouldUseWorkModeToEnable() { return false; }
  virtual bool isEnabledByWorkMode() { return true; }
  virtual int workMode() { return -1; }
  virtual int deviceTrueWorkMode() { return -1; }
  virtual bool enableWiMAX() { return false; }
  virtual void disableWiMAX() {}
  virtual bool isWiMAXEnabled() { return false; }
  virtual bool supportsDualMode() { return false; }
  virtual bool supportsDualModeWhileUnlocked() { return false; }
  virtual DeviceController* siblingDeviceController() { return nullptr; }
  virtual int siblingProductID() { return 0; }
  virtual std::string siblingMACAddress() { return "Unknown"; }
  virtual void startWaitFor3gTimer() {}
  virtual void stopWaitFor3gTimer() {}
  virtual void checkFallBackTo4g(bool hasSignal) {}
  virtual std::string overrideStatusStringBefore4gFallover(const std::string& status) { return status; }
  virtual bool shouldSkipPromptForSwitching() { return false; }
  virtual bool isDoingLowPowerScan() { return false; }
  virtual void performLowPowerScan() {}
  virtual void resetLowPowerScanValues() {}
  virtual void resetLowPowerScanTimer() {}
  virtual int lowPowerScanLimit() { return 0; }
  virtual void setLowPowerScanLimit(int limit) {}
  virtual double scanInterval() { return 0.0; }
  virtual void setScanInterval(double interval) {}
  virtual void setUseCustomScanValues(bool on) {}
  virtual void startNetworkSearch() {}

  // --- connection
  // `connect`: 0 when a dial was started (or nothing was to do), a positive system or dial error,
  // or a negative dial status. Defined with the dialing operations.
  virtual int connect();
  // `attemptConnection:` (attempt number, used in texts only). Defined with the dialing operations.
  virtual int attemptConnection(int attempt);
  // The system error code of the stop, 0 for none.
  virtual int disconnect();
  virtual void startUserDisconnect() {}
  virtual bool connectionCallbackExists() { return mConnection != nullptr; }
  virtual void setConnectionState(int state);
  // `setConnectionStateWithNumber:`: sets the state from a number handed over to this thread.
  virtual void setConnectionStateWithNumber(int state) { setConnectionState(state); }
  virtual int connectionState();
  virtual void setQueuedConnection(bool queued);
  // The data connection is up: tells the manager, and restarts the duration limit when the setting
  // "Duration Timeout Enabled" is on.
  virtual void pppConnectionIsUp();
  virtual void setConnected(bool connected);
  virtual void setCallDormant(bool dormant);
  virtual void ipHasChanged(const std::string& address) {}

  // --- network-service template
  virtual std::string getXMLServiceFileName() { return "none.xml"; }
  // The key under which the device's network-service ID is saved: the product name; may be nil.
  virtual std::optional<std::string> getXMLKeyName() { return mProductName; }
  virtual void privateCheckXML(fnd::Value& xml) {}
  virtual bool isNDIS_connection() { return false; }
  virtual fnd::Value findDuplicateNodes(const fnd::Value& nodes) { return {}; }
  virtual void clearDuplicateNodes() {}
  virtual bool supportsNDIS() { return false; }
  virtual bool checkConfigMethod() { return true; }

  // --- texts
  virtual std::string connectingStatusText();
  virtual std::string connectedStatusText();
  virtual std::string searchingStatusText(bool unused);
  // `serviceType:`: the service's type text; `iconType` receives its icon type.
  virtual std::string serviceType(int& iconType) {
    iconType = 0;
    return "Unknown";
  }
  virtual std::string serviceType() {
    int discarded = 0;
    return serviceType(discarded);
  }
  virtual int serviceIconType() {
    int icon = 0;
    serviceType(icon);
    return icon;
  }
  virtual std::string serviceTypeShortString() { return {}; }
  virtual int GetActiveConnectionType() { return 0; }

  // --- modes and credentials
  virtual bool supportsSetConnectionMode() { return true; }
  virtual void privateSetConnectionMode(int mode) {}
  virtual int getConnectionMode() { return 0; }
  virtual std::optional<std::string> getUserName() { return std::nullopt; }
  virtual std::optional<std::string> getRealm() { return std::nullopt; }
  virtual std::optional<std::string> getPassword() { return std::nullopt; }
  virtual std::optional<std::string> getDeviceRealm() { return std::nullopt; }
  virtual fnd::Value baseStationArray() { return {}; }

  // --- hooks without effect in the base class
  virtual void showTimedWindow(const std::string& text) {}
  virtual void inactivityPrompt(const fnd::Value& info) {}
  virtual void DebugComplainIfUsbModelDeviates(const std::string& model) {}
  virtual int reRegisterNetworkSelection() { return -1; }

  // --- roaming
  virtual bool isRoaming() { return false; }
  virtual int getERI() { return 0; }
  virtual bool deviceSupportsRoaming() { return false; }
  virtual bool supportsSetRoamPref() { return false; }
  virtual int getRoamPref() { return 0; }
  virtual void setRoamPref(int preference) {}
  virtual bool supportsInternationalRoaming() { return true; }
  virtual bool shouldShowRoamGuardDialog();

  // --- signal and radio metrics
  virtual bool privateHasSignal() { return true; }
  // `setSignalStrengthWithNumber:`: the number read as a 16-bit value.
  virtual void setSignalStrengthWithNumber(std::int64_t number);
  virtual int bars();
  virtual int maxBars() { return 6; }
  virtual int CiNR() { return 0; }
  virtual int TxPower() { return 0; }
  virtual int NAPID() { return 0; }
  virtual std::string BSID() { return {}; }
  virtual int preamble() { return 0; }
  virtual float frequency() { return -1.0f; }
  virtual void loadCiNRTable() {}
  virtual void loadRSSITable() {}
  virtual bool hasBattery() { return false; }
  virtual int getNSPID() { return 0; }
  virtual int baseStationID() { return 0; }
  virtual std::string apn() { return "Unknown"; }
  virtual std::string country() { return "Unknown"; }
  virtual std::string ccid() { return "Unknown"; }
  virtual std::string networkOperator() { return "Unknown"; }

  // --- identity
  virtual std::string manufacturer() { return "Unknown"; }
  virtual std::optional<std::string> deviceModel() { return mDeviceModel; }
  virtual std::optional<std::string> productNameForDisplay() { return mProductName; }
  virtual bool isProductName(const std::string& name) { return mProductName && *mProductName == name; }
  virtual std::string hardwareVersion() { return "Unknown"; }
  virtual std::string ESN() { return "Unknown"; }
  virtual std::string ESN_Decimal() { return "Unknown"; }
  virtual std::string MEID() { return "Unknown"; }
  virtual std::optional<std::string> imei() { return std::nullopt; }
  virtual std::string MDNwithDashes(bool withDashes) { return "Unknown"; }
  virtual std::string MSID() { return "Unknown"; }
  virtual std::string homeSID() { return "Unknown"; }
  virtual std::string IMSI() { return "Unknown"; }
  virtual std::string IMSI_1112() { return "Unknown"; }
  // The home carrier's name: a text (the empty text and "Unknown Carrier" included), or nothing
  // when the device cannot name one.
  virtual std::optional<std::string> homeCarrier();
  virtual int homeCarrierID() { return -1; }
  virtual int homeSystemID() { return homeCarrierID(); }
  virtual int systemID() { return -1; }
  virtual std::string getHardwareCatagory() { return kCatagoryCDMA; }
  virtual std::string RFChipVersion() { return "Unknown"; }
  virtual std::string MACAddress() { return "Unknown"; }
  virtual std::string calibrationStatus() { return "Unknown"; }
  virtual std::string MACVersion() { return "Unknown"; }
  virtual std::string antennaGainDifferential() { return "Unknown"; }
  virtual std::string antennaCalibration() { return "Unknown"; }
  virtual std::string TxPowerOffset() { return "Unknown"; }

  // --- provisioning
  virtual bool isActivated() { return false; }
  virtual bool repairedDefectiveActivationFlag() { return false; }
  // `checkForAutoActivation:` (1 forces the activation path).
  virtual void checkForAutoActivation(int force);
  // 24: IOTA through the controller's prompt.
  virtual int supportsIOTA() { return 0; }
  virtual bool supportsOTASP() { return false; }
  virtual int startIOTA() { return -1; }
  virtual bool supportsOMA() { return false; }
  virtual int startOMAType(int sessionType) { return -1; }
  virtual void cancelOMA() {}
  virtual void OMAHasEnded();
  virtual void sendOMOResponse(int response) {}
  virtual void sendFUMOResponse(int response) {}
  virtual bool supportsNetworkInitiatedOMAConnectedDialog() { return true; }
  virtual void networkInitiatedOMA() {}
  virtual void fumoAlert();
  virtual bool performingOMA_AlreadyStarted() { return false; }
  virtual bool performingPRLUpdate() { return false; }
  virtual bool performingFUMOUpdate() { return false; }
  virtual bool isPRLUpdatingLocally() { return false; }
  virtual bool wasManualActivatePerformed() { return false; }
  virtual void setCancelActivation(bool cancel) {}
  virtual bool activationFailed() { return false; }
  virtual void setNai(const std::string& nai, const std::string& andPassword) {}
  virtual std::optional<std::string> getNai() { return "Unknown"; }
  virtual std::string getNaiFromProfile(int profileIndex) { return "Unknown"; }
  virtual fnd::Value getPreferredNetworkType() { return {}; }
  virtual int setPhoneNumber(const std::string& number) { return -1; }
  virtual int setMSID(const std::string& msid) { return -1; }
  virtual int privateManualActivationForMSL(const std::string& msl, const std::string& withMDN,
                                            const std::string& withMSID, const std::string& withIMSI) {
    return 0;
  }
  virtual void setAKey(const std::string& akey) {}
  virtual int privateResetDevice() { return -1; }
  virtual int resetDevice();
  virtual void resetToFactorySettings() {}
  virtual bool supportsRecycledDeviceReset() { return false; }
  virtual void resetRecycledDeviceToFactorySettings() {}
  virtual std::string getActivationDate() { return "N/A"; }
  virtual std::string getRefurbishDate() { return "N/A"; }
  virtual std::string getRefurbishStatus() { return "N/A"; }
  virtual std::uint64_t getLifetimeBytes() { return 0; }

  // --- lock
  virtual bool supportsLockDevice() { return true; }
  virtual bool isModemLocked() { return false; }
  virtual bool willModemBeLocked() { return isModemLocked(); }
  virtual int lockModem(const std::string& code) { return -1; }
  virtual int unlockModem(const std::string& code) { return -1; }
  virtual int changeMSLLock(const std::string& msl, bool withLockFlag) { return -1; }
  virtual int changeLockCode(const std::string& code, const std::string& toCode) { return -1; }
  virtual bool supportsAutoLock() { return false; }
  virtual bool isAutoLockOn() { return false; }
  virtual int changeAutoLockStatus(const std::string& code, bool enable, bool PUKed) { return -1; }
  virtual bool supportsPUKlookup() { return false; }
  virtual bool requirePUK() { return false; }
  virtual int unlockModem_withPUK(const std::string& code, const std::string& withPUK) { return -1; }
  virtual void updateModemLockStatus() {}
  virtual void updateNetworkInfo() {}
  virtual void setLockStateChangeInProgress(bool inProgress) {}
  virtual bool isSIMok() { return true; }
  virtual bool isUnlockedFromCarrier() { return false; }
  virtual int maxNumCarrierUnlockAttempts() { return 8; }
  virtual int numCarrierUnlockAttempts() { return 0; }
  virtual void setNumCarrierUnlockAttempts(int attempts) {}
  virtual bool supportsChangePIN() { return false; }

  // --- CDMA engineering values
  virtual int getServicePilotCount() { return 0; }
  virtual void getServicePilotChannel(int& channel, int& PN, int& signal, int forIndex) {
    channel = 0;
    PN = 0;
    signal = 0;
  }
  virtual int getPN() { return 0; }
  virtual int getDominantPN() { return getPN(); }
  virtual std::string getUAT1024() { return "0"; }
  virtual int getSubnetID() { return 0; }
  virtual int getDRCRequest() { return 0; }
  virtual int getAA_ANA() { return 0; }
  virtual int getPRev() { return 0; }
  virtual int privateSessionState() { return 0; }
  virtual int getSubnetColorCode() { return 0; }
  virtual int getMACIndex() { return 0; }
  virtual int getFrameErrorRate() { return 0; }
  virtual int getPacketErrorRate() { return 0; }
  virtual int getAccessOverloadClass() { return -1; }
  virtual int getChannel() { return 0; }
  virtual int getNID() { return 0; }
  virtual int getPacketZoneID() { return 0; }
  virtual int getSlotCycleIndex() { return -1; }
  virtual int getMIPRetryInterval() { return -1; }
  virtual int MIPPrefMode() { return -1; }
  virtual int lastMIPError() { return 0; }
  virtual std::string serviceConnectMode() { return "Unknown"; }
  virtual void privateEnableDiagnostics() {}
  virtual void privateDisableDiagnostics() {}

  // --- device features
  virtual bool isLED_Enabled() { return false; }
  virtual bool hasLED() { return false; }
  virtual void setLED_Enabled(bool enabled) {}
  virtual bool hasStorage() { return false; }
  virtual bool isStorageEnabled() { return false; }
  virtual void setStorageEnabled(bool enabled) {}
  virtual bool hasPhonebook() { return false; }
  virtual int maxPhonebookEntries() { return 0; }
  virtual fnd::Value getNetworkList(const fnd::Value& options) { return {}; }
  virtual fnd::Value getCurrentNetwork(const fnd::Value& options) { return {}; }
  virtual fnd::Value readPhonebook() { return {}; }
  virtual fnd::Value writePhonebookEntry(const fnd::Value& entry) { return {}; }
  virtual int maxPhoneBookEntries() { return -1; }
  virtual int maxPhoneNumberDigits() { return -1; }
  virtual int maxNameBytes() { return -1; }
  virtual int maxMessages() { return -1; }
  virtual bool isSmsMemoryFull() { return false; }
  virtual int deleteSMSMessage(int index) { return -1; }
  virtual bool deviceKeepsSentMessages() { return true; }

  // --- GPS
  virtual std::string sharedNMEAPort() { return {}; }
  virtual void startNMEAStreamGPS(const fnd::Value& options) {}
  virtual void stopNMEAStreamGPS() {}
  virtual void clearAssistanceDataGPS() {}
  virtual bool lockGPS(bool lock) { return lock; }
  virtual bool privateIsGPSEnabled() { return false; }
  virtual void enableGPS() {}
  virtual void disableGPS() {}
  virtual void getCachedGPSData() {}
  virtual void privateStartFixGPS() {}
  virtual bool privateIsGPSSupported() { return false; }
  virtual bool privateIsWiMAXGPSSupported() { return false; }
  virtual void setPDE_IP(const std::string& address, int andPort) {}
  virtual std::string getPDE_Port() { return "0"; }
  virtual std::string getPDE_IPAddress() { return "0.0.0.0"; }
  virtual std::string GetHardwareDriverPTYName() { return "en0"; }

  // --- PRL and profiles
  virtual bool supportsUpdatePRL() { return true; }
  virtual bool supportsWritePRLWithFile() { return false; }
  virtual void writePRLWithFile(const std::string& path) {}
  virtual void writePRL(const std::uint8_t* bytes, std::size_t withLength) {}
  virtual void writeERI(const std::uint8_t* bytes, std::size_t withLength) {}
  virtual void autoUpdatePRL() {}
  virtual bool has_Cellular_PRL_Version() { return false; }
  virtual std::optional<std::string> PRLVersion() { return "Unknown"; }
  virtual std::string PRIVersion() { return "Unknown"; }
  virtual std::string PRIChecksum() { return "Unknown"; }
  virtual bool supportsUpdateProfile() { return true; }
  virtual void setActiveProfile(int index) {}
  virtual int getActiveProfile() { return -1; }
  virtual int getNumberOfProfiles() { return -1; }
  virtual void setProfile(int index, const fnd::Value& fromDictionary) {}
  virtual fnd::Value createProfileForIndex(int index) { return {}; }

  // ================================================================ concrete operations

  // --- identity and record
  std::uint32_t venderID() const { return mVenderID; }
  void setVenderID(std::uint32_t vendor) { mVenderID = vendor; }
  std::uint32_t productID() const { return mProductID; }
  void setProductID(std::uint32_t product) { mProductID = product; }
  std::uint32_t sessionID() const { return mSessionID; }
  void setSessionID(std::uint32_t session) { mSessionID = session; }
  // The device manager (not owned); nullptr detaches the controller from it.
  void setDelegate(DeviceManagerDelegate* manager) { mDelegate = manager; }
  DeviceManagerDelegate* delegate() const { return mDelegate; }
  const std::optional<std::string>& productName() const { return mProductName; }
  // The USB product name made ASCII: characters without an ASCII form and every "?" are dropped;
  // "Unknown" when the text is not UTF-8; no name when nothing is left.
  void setProductName(const std::optional<std::string>& name);
  void setDeviceModel(const std::optional<std::string>& model) { mDeviceModel = model; }
  void setDeviceModelAndRelease(const std::optional<std::string>& model) { mDeviceModel = model; }
  const std::optional<std::string>& driverFilePath() const { return mDeviceFilePath; }
  void setDriverFilePath(const std::optional<std::string>& path) { mDeviceFilePath = path; }
  const std::optional<std::string>& modemPort() const { return driverFilePath(); }
  const std::optional<std::string>& deviceNameForService() const { return mXMLDeviceName; }
  void setUniqueID(const std::optional<std::string>& uniqueID) { mUniuqeID = uniqueID; }
  const std::optional<std::string>& uniqueID() const { return mUniuqeID; }
  const std::string& shortManufactererName() const { return mManufacturerShortName; }
  bool isDeviceAttached() const { return mDeviceAttached; }
  void setDeviceAttached(bool attached) { mDeviceAttached = attached; }
  // The manager's current device is this controller.
  bool isCurrentDevice() const { return mDelegate && mDelegate->currentDevice() == this; }
  void setFirmwareVersion(const std::optional<std::string>& version) { mFirmwareVersion = version; }
  // The stored version; else privateFirmwareVersion, stored unless it is "Unknown".
  std::string firmwareVersion();
  std::string driverVersion() const { return mDriverVersion.value_or("Unknown"); }
  std::string libraryVersion() const { return mLibraryVersion.value_or("Unknown"); }
  std::string basebandVersion() const { return mBasebandChipVersion.value_or("Unknown"); }
  bool isCalibrated() const { return mIsCalibrated; }
  std::string MDN() { return MDNwithDashes(true); }
  // "0" when PRLVersion is nil, empty, "Unknown" or "NA" (any case), else the version text.
  std::string PRLVersionAsInteger();

  // --- debug and logging
  bool isDebugWindowShowing() const { return mDebugWindowShowing; }
  void setDebugWindowShowing(bool showing) { mDebugWindowShowing = showing; }
  // The controller's debug line: "(<product name>) <line>\n" to the manager, or to the system log
  // with a warning when there is no manager.
  void showInfoString(const std::string& line);
  // `deferLog:`, `logNumber:`: the text to the controller's debug log.
  void deferLog(const std::string& text);
  void logNumber(std::int64_t number);
  // User default "SDKloggingLevel", 0 when absent.
  int getSDKloggingLevel();

  // --- counters
  std::uint64_t bytesSent() const { return mBytesSent; }
  std::uint64_t bytesReceived() const { return mBytesReceived; }
  void setBytesSent(std::uint64_t bytes) { mBytesSent = bytes; }
  void setBytesReceived(std::uint64_t bytes) { mBytesReceived = bytes; }
  fnd::Value bytesSentAsNumber() const { return fnd::Value(static_cast<std::int64_t>(mBytesSent)); }
  fnd::Value bytesReceivedAsNumber() const { return fnd::Value(static_cast<std::int64_t>(mBytesReceived)); }
  // Take an unsigned 64-bit number; a null value is ignored.
  void setBytesInWithNumber(const fnd::Value& number);
  void setBytesOutWithNumber(const fnd::Value& number);
  void getBytesSent(std::uint64_t& sent, std::uint64_t& received) const {
    sent = mBytesSent;
    received = mBytesReceived;
  }
  std::uint32_t packetsSent() const { return mPacketsSent; }
  std::uint32_t packetsReceived() const { return mPacketsReceived; }
  std::uint32_t framesReceived() const { return mFramesReceived; }
  std::uint32_t framesInError() const { return mFramesInError; }
  std::uint32_t downlinkRate() const { return mDownlinkRate; }
  std::uint32_t uplinkRate() const { return mUplinkRate; }
  std::uint64_t baselineBytesSent() const { return mBaselineBytesSent; }
  std::uint64_t baselineBytesReceived() const { return mBaselineBytesReceived; }
  void setBaselineBytesSent(std::uint64_t bytes) { mBaselineBytesSent = bytes; }
  void setBaselineBytesReceived(std::uint64_t bytes) { mBaselineBytesReceived = bytes; }
  void resetBaselineValues() { mBaselineBytesSent = mBaselineBytesReceived = 0; }
  std::uint32_t callDurationSeconds() const { return mCallDurationSeconds; }
  void setCallDurationSeconds(std::uint32_t seconds) { mCallDurationSeconds = seconds; }
  void clearByteCounts();

  // --- flags
  bool getAbortStartSDK() const { return mAbortStartSDK; }
  void setAbortStartSDK(bool abort) { mAbortStartSDK = abort; }
  bool isSDKStartedInternally() const { return mSdkStarted; }
  virtual bool isSDKStarted() { return isSDKStartedInternally(); }
  bool isShuttingDownSDK() const { return mShuttingDownSDK || mDevicePulled; }
  void setDevicePulled() { mDevicePulled = true; }
  void setStayConnectedWhenAppQuits(bool stay) { mStayConnectedWhenAppQuits = stay; }
  bool shouldStayConnectedWhenAppQuits() const { return mStayConnectedWhenAppQuits; }
  void setUpdatingFirmware() { mUpdatingFirmware = true; }
  void setUpdatingPRL() { mUpdatingPRL = true; }
  void clearUpdatingFirmwareOrPRL() { mUpdatingFirmware = mUpdatingPRL = false; }
  bool isProbablyUpdatingFirmwareOrPrl() const { return mUpdatingFirmware || mUpdatingPRL; }
  bool needsReset() const { return mNeedsReset; }
  // The next drop counts as an idle time-out.
  void setIdleDisconnect() { mIdleDisconnect = true; }
  void clearPrepareForDisable() { mPrepareForDisable = false; }
  bool isCallDormant() const { return mCallDormant; }
  bool stateControlPolled() const { return mStateControlPolled; }
  void setHandsFree(bool on) { mPerformingHandsFree = on; }
  bool performingHandsFree() const { return mPerformingHandsFree; }
  bool performingOMA() const { return mPerformingOMA; }
  bool performingIOTA() const { return mPerformingIOTA; }
  bool performingActivation() const { return mPerformingActivation; }
  void setPerformingActivation(bool on) { mPerformingActivation = on; }
  bool performingDeviceSelfActivation() const { return mPerformingDeviceSelfActivation; }
  bool isActivatableViaDSA() const { return mIsActivatableViaDSA; }
  int currentOMAPhase() const { return mOMAPhase; }
  void setCurrentOMAPhase(int phase) { mOMAPhase = phase; }
  int queuedOMA() const { return mQueuedOMA; }
  void setQueuedOMA(int sessionType) { mQueuedOMA = sessionType; }
  const std::optional<std::string>& getSavedMSL() const { return mSavedMSL; }
  bool hasSeenSignal() const { return mHasHadSignal; }
  // Wake parameters exist.
  bool canBeWoken() const { return !mWakeParams.isNull(); }
  bool isNMEAStreamingOn() const { return mNMEAStreamingOn; }
  void Set_mNMEAStreamingOn(bool on) { mNMEAStreamingOn = on; }
  bool isGPSEnabled() const { return mGPSEnabledFlag; }
  bool supportsNMEA() const { return mGPSSupportFlag; }
  bool isGPSSupported() const { return mGPSSupportFlag; }
  void setGPS_Mode(int mode) { mGPS_Mode = mode; }
  int GPS_Mode() const { return mGPS_Mode; }
  void Set_M_Gps_Data_Needs_Draw(bool needs) { m_Gps_Data_Needs_Draw = needs; }
  bool Get_M_Gps_Data_Needs_Draw() const { return m_Gps_Data_Needs_Draw; }
  // Replaces the DHCP server text.
  void Set_Info_String_DHCP_IP(const std::optional<std::string>& address) { mDHCPServer = address; }
  int batteryLevel() const { return mBatteryLevel; }
  // The last strength in dBm; -125 while none was read.
  int signalStrength() const { return mSignalStrength == 0 ? -125 : mSignalStrength; }
  void setSignalStrength(int dBm) { mSignalStrength = dBm; }
  void clearLastSignalTime() { mLastSignalTime.reset(); }

  // ================================================= connection state machine (state file)
  // Thread-safe: queues setConnectionStateWithNumber(state) on the controller's loop; dropped when
  // the controller is gone by then. The caller keeps the controller alive while it calls (the SDK
  // is stopped before its controller goes).
  void postConnectionStateWithNumber(int state);
  int getConnectionState() const { return mConnectionState; }
  static std::string stringForState(int state);
  std::string getConnectionStateAsString();
  // Shows the texts of the device's last Mobile IP error; answers it (0 for none).
  int checkForConnectError();
  // The status-line text of a connection error: its "Status_Message_%d" text, else
  // "Connect Error: %d".
  std::string connectErrorStatusText(int error);
  // How many times checkForConnectError found an error to show: a caller that may meet the same
  // failure twice (its own report and the drop to Disconnected) shows it once.
  std::uint32_t connectErrorsShown() const { return mConnectErrorsShown; }
  // Periodic repair, called by the device manager.
  void checkConnectionState();
  bool isConnected() const { return mConnected; }
  void setHiddenConnection(bool hidden);
  bool isHiddenConnection() const { return mHiddenConnection; }
  bool isConnectionQueued() const { return mQueuedConnection; }
  void connectUsingDelegate();
  void forceDisconnect();
  void startFinishDisconnectTimer();
  void finishDisconnect();
  void closeConnection();
  bool isDisconnecting() const { return mDisconnecting; }
  void clearDisconnecting() { mDisconnecting = false; }
  void setHasSeenSignal(bool seen);
  void askUserToTryConnectingAgain();

  // ======================================================= provisioning (provisioning file)
  void resetAutoActivationCheck();
  void OMAHasStarted();
  void OMATimeout();
  void resetOMATimeout();
  void IOTAHasStarted();
  void IOTAHasEnded();
  void IOTATimeout();
  int finishIOTA();
  int cancelIOTA();
  void startDSA();
  void readActivatableViaDSAState();
  void setPerformingDeviceSelfActivation(bool on);
  void startHFA();
  // `getNai` is neither nil, nor empty, nor "Unknown".
  bool isNaiValid();
  int saveMSL(const std::string& msl);
  void clearSavedMSL() { mSavedMSL.reset(); }
  void saveMDNandMSID();
  int manualActivationForMSL(const std::string& msl, const std::string& withMDN, const std::string& withMSID,
                             const std::string& withIMSI);
  void timeoutReset();
  void displayResetTimeoutAlert();
  void setConnectionMode(int mode);
  void enableDiagnostics();
  void disableDiagnostics();
  void checkDiagnostics();
  std::string mobileIPBehavior();
  static int mobileModeFromBehaviorString(const std::string& behavior);

  // ============================================= timers and counters (timers file)
  void startStatusTimer();
  void stopStatusTimer();
  // One tick of the traffic statistics.
  bool statusTimerCallback();
  void periodicTask();
  void checkIdleTimeout();
  void displayInactivityTimeoutAlert();
  void startConnectionLimitTimer();
  void stopConnectionLimitTimer();
  void terminateConnection();
  void terminateConnectionWarning();
  void displayTerminateConnectionWarning();
  void startExitCriteriaTimer();
  void stopExitCriteriaTimer();
  void exitCriteriaMet();

  // ========================================================================= texts (texts file)
  // The `Device_State_Key` of the device ("_ready", "_connected", ...).
  std::string connectionStateString();
  std::string idleStatusText();
  std::string sdkStartingString(const std::string& status);
  std::optional<std::string> profileName();
  // The profile used by the current connection while connected, null otherwise.
  fnd::Value getProfileManagerProfile();
  void setProfileManagerProfile(const fnd::Value& profile) { mProfileUsedForConnection = profile; }
  bool hasSignal();
  std::string barsAsPercentString();
  std::string signalStrengthAsString();
  std::string getBytesSentAsString();
  std::string getBytesReceivedAsString();
  std::string getBytesTotalAsString();
  static std::string computeStorageString(std::uint64_t bytes);
  // Ticks (1/60 s) since the connection came up; 0 when not connected.
  std::uint32_t getConnectTime();
  std::uint32_t getRecentConnectionConnectTime();
  void setRecentConnectTime();
  std::optional<fnd::Date> getRecentConnectTime() const { return recentConnectTime; }
  bool isRoamingAllowed();
  std::string roamingStatus();
  std::string isRoamingAsString();
  std::string networkName();
  std::string isConnectedAsString() { return mConnected ? "Yes" : "No"; }
  static std::string homeCarrierName(int carrierID);
  static std::string formatPhoneNumber(const char* number);
  static std::string getUAT1024FromArray(const fnd::Value& array);
  std::string getSessionState();
  // Seconds since 6 January 1980 to a date; nil when that date lies more than a day in the past.
  std::optional<fnd::Date> getDateFromCDMATime(std::uint32_t seconds);

  // ====================================== SDK, sleep and wake, enable, GPS fixes (SDK file)
  void setSDKStarted(bool started);
  void setSDKStarted() { setSDKStarted(true); }
  void setSDKNotStarted() { setSDKStarted(false); }
  void markSDKStartTime();
  void setShuttingDownSDK(bool shuttingDown);
  void checkForAbortWake();
  bool isDeviceDisabledSettingSet();
  void saveDisableSetting(bool enable);
  void startGPS();
  void stopGPS();
  void setFixNeeded();
  void startFixGPS();
  fnd::Value getCurrentFixGPS();
  fnd::Value getCurrentFixGPS_WithoutStartingFix();
  fnd::Date getCurrentFixTimeStamp();
  // The last fix (`GPS_Fix_Dictionary`), for subclasses that read one from their device.
  void setLastFixGPS(const fnd::Value& fix) { mLastFixGPS = fix; }

  // ============================================ dialing (DeviceController_Dialing.cpp)
  // `connect` and `attemptConnection:` are declared with the connection operations above.
  // ------------------------------------------------ further dialing declarations go here.
  // >>> dialing block (added with DeviceController_Dialing.cpp)
  // The saved network-service ID of the device: the application's preference under
  // getXMLKeyName, nil when there is none. Writing stores it and synchronises at once.
  std::optional<std::string> savedServiceID();
  void saveServiceID(const std::string& serviceID);
  // `setServiceToDial:`, `serviceToDial`, `refreshService`.
  void setServiceToDial(const std::optional<std::string>& serviceID);
  const std::optional<std::string>& serviceToDial() const { return mServiceToDial; }
  void refreshService() { mRefreshService = true; }
  // `checkXML:`: completes the network-service template at `templatePath` and answers the path of
  // the completed copy in the temporary folder, or `templatePath` when the copy cannot be written.
  std::string checkXML(const std::string& templatePath);
  // The template steps, each on the template dictionary (a null template is left alone).
  fnd::Value getNetworkServiceTemplateXML(const std::string& templatePath);
  void setManualDNSServersIntoXML(fnd::Value& xml);
  void setConnectionTimerValuesIntoXML(fnd::Value& xml);
  void setServiceNames(const std::optional<std::string>& name, fnd::Value& intoXML);
  void setUserVisibleNames(const std::string& name, fnd::Value& intoXML);
  void setManualIPAssignmentIntoXML(fnd::Value& xml);
  // The template written as XML to the temporary folder under getXMLServiceFileName; nil on failure.
  std::optional<std::string> saveCompletedNetworkServiceXML(const fnd::Value& xml);
  // `MyNetworkConnectionCallBack` with this controller's `mParams` as context: the connection's
  // status as the dial's status callback receives it.
  void networkConnectionStatusChanged(int majorStatus, const fnd::Value& extendedStatus);
  // The longest service ID kept from the helper tool's answer.
  static constexpr size_t kMaxServiceIDLength = 111;
  // <<< dialing block

  // ============================== driver lookup, node, errors (DeviceController_Driver.cpp)
  // The node of this device in the interface tree: `mOurNode`, else looked up in the shared tree
  // by the saved service ID (not stored); nullptr when there is none.
  HardwareNodeServices* getNodeForDevice();
  void setNodeForDevice(HardwareNodeServices* node) { mOurNode = node; }
  // `errorMessageForErrorCode:withSource:`: the localised text of a Mobile IP error code under a key
  // made from `source` ("Error_Message_%d", "Status_Message_%d") and the code's message number;
  // nil when there is no text.
  std::optional<std::string> errorMessageForErrorCode(int code, const std::string& source);
  // ------------------------------------------- further driver-lookup declarations go here.
  // >>> driver-lookup block (added with DeviceController_Driver.cpp)
  // `findDriver`, `findDriver2`: the modem's serial port and the service's device name from the
  // serial services of the modem class; 0 when both were found, -1 otherwise.
  int findDriver();
  int findDriver2();
  // `createHardwareNodeIfNeeded:` and the `Interface_Node_Dictionary` it adds.
  void createHardwareNodeIfNeeded(bool currentDevice);
  fnd::Value interfaceNodeDictionary(bool currentDevice);
  // `readDeviceNameFromNetworkService:`: the "DeviceName" of the service's Setup: Interface entity.
  std::optional<std::string> readDeviceNameFromNetworkService(const std::string& serviceID);
  // Readers of the dialled service's running state and setup.
  void readNetworkAddresses();
  void readProxies();
  void readSMB();
  void readConfigMethod();
  void readDHCPServer();
  // Getters for the device dialogs (empty texts while not connected).
  std::string getIPAddress();
  std::string getGatewayAddress();
  std::string getDNSServerAddresses();
  std::optional<std::string> getWorkgroup();
  std::string getDHCPServer();
  std::string getWINS();
  bool usingProxies() const { return mUsingProxies; }
  const std::optional<std::string>& configMethod() const { return mConfigMethod; }
  // "%d.%d.%d.%d" of the four bytes, most significant first.
  static std::string makeDottedQuad(std::uint32_t address);
  // The interface's link-layer address as "%.2lX-..." (six bytes), nil when there is none.
  static std::optional<std::string> readMACAddress(const std::string& interfaceName);
  // The "en<n>" interface with the highest n; nil when there is none.
  static std::optional<std::string> findBestEn();
  // `isDriverVersionNewEnough:minV1:minV2:minV3:`.
  bool isDriverVersionNewEnough(const char* version, int minV1, int minV2, int minV3);
  // `getTMPDIR`, `setTMPDIR:`.
  std::string getTMPDIR();
  void setTMPDIR(const std::string& path);
  // The message number of a Mobile IP registration reply code (3813 for codes without one).
  static int messageNumberForErrorCode(int code);
  // <<< driver-lookup block

  // The connection object of the current dial, and its replacement by the dialing code.
  const std::shared_ptr<DeviceNetworkConnection>& connectionObject() const { return mConnection; }
  void setConnectionObject(std::shared_ptr<DeviceNetworkConnection> connection) { mConnection = std::move(connection); }
  CallbackParams& callbackParams() { return mParams; }

 protected:
  // Runs `fn` after `delay` seconds on the controller's loop in `modes`, unless the controller is
  // gone by then. Answers the timer (invalidate it to cancel).
  std::shared_ptr<fnd::Timer> performAfterDelay(double delay, std::function<void()> fn,
                                                fnd::ModeSet modes = fnd::Mode::Default());
  // Runs `fn` in a later pass of the controller's loop (`performSelectorOnMainThread:` without
  // waiting), unless the controller is gone by then.
  void performOnMainThread(std::function<void()> fn, fnd::ModeSet modes = fnd::Mode::Common());
  // A one-shot or repeating timer to `fn` on the controller's loop.
  std::shared_ptr<fnd::Timer> scheduleTimer(double interval, bool repeats, std::function<void()> fn,
                                            fnd::ModeSet modes);
  static void invalidateTimer(std::shared_ptr<fnd::Timer>& timer);
  fnd::Date now() const { return mLoop->now(); }
  // The duration timers (limit and warning) stop: `stopConnectionLimitTimer`.
  void stopDurationTimers() { stopConnectionLimitTimer(); }
  // The connection object and the dial options are let go (after a finished disconnect).
  void releaseConnectionObject();

  // ------------------------------------------------------------------------------ fields
  DeviceManagerDelegate* mDelegate = nullptr;
  std::shared_ptr<fnd::Timer> mStatusTimer;
  std::shared_ptr<fnd::Timer> mResetTimer;
  std::shared_ptr<fnd::Timer> mActivationTimeoutTimer;
  std::shared_ptr<fnd::Timer> mConnectionLimitTimer;
  std::shared_ptr<fnd::Timer> mConnectionLimitWarningTimer;
  std::shared_ptr<fnd::Timer> mAbortWakeTimer;
  std::shared_ptr<fnd::Timer> mExitCriteriaTimer;
  std::uint32_t mVenderID = 0;
  std::uint32_t mProductID = 0;
  std::uint32_t mSessionID = 0;
  std::optional<std::string> mDeviceModel;
  std::optional<std::string> mProductName;
  std::int32_t mSignalStrength = 0;
  std::int32_t mBatteryLevel = 0;
  bool mStateControlPolled = false;
  std::uint64_t mBytesSent = 0, mBytesReceived = 0;
  std::uint64_t mBaselineBytesSent = 0, mBaselineBytesReceived = 0;
  bool mBaselineSet = false;
  std::uint32_t mPacketsSent = 0, mPacketsReceived = 0;
  std::uint32_t mFramesInError = 0, mFramesReceived = 0;
  std::uint32_t mDownlinkRate = 0, mUplinkRate = 0;
  std::uint32_t mCallDurationSeconds = 0;
  std::uint32_t mConnectionTimeInTicks = 0;
  std::uint32_t mCachedConnectionTime = 0;
  std::optional<fnd::Date> mLastDataTime;
  std::uint64_t mLastBytesSent = 0, mLastBytesReceived = 0;
  float mExitTimerDuration = 0;
  bool mDeviceAttached = false;
  std::uint8_t mDeviceEnabled = 0;
  bool mSdkStarted = false;
  bool mConnected = false;
  bool mShuttingDownSDK = false;
  bool mStayConnectedWhenAppQuits = false;
  bool mDisconnecting = false;
  bool mDevicePulled = false;
  bool mDebugWindowShowing = false;
  std::int32_t mConnectionState = kStateIdle;
  std::uint32_t mTimeOfLastStateChange = 0;
  bool mRefreshService = false;
  std::optional<std::string> mServiceToDial;
  fnd::Value mOptionsForDial;
  std::shared_ptr<DeviceNetworkConnection> mConnection;
  CallbackParams mParams;
  std::optional<std::string> mSavedMSL, mSavedMDN, mSavedMSID;
  bool mHasPowerAPI = false;
  std::optional<std::string> mDeviceFileName;
  std::optional<std::string> mDeviceFilePath;
  std::optional<std::string> mXMLDeviceName;
  std::optional<std::string> mIPAddress, mGatewayAddress, mDNSServers, mConfigMethod;
  bool mUsingProxies = false;
  std::optional<std::string> mWorkgroup, mWINS, mDHCPServer;
  std::int32_t mIOTAState = 0;
  std::int32_t mOMAPhase = 0;
  bool mAutoActivateChecked = false;
  bool mPerformingOMA = false, mPerformingIOTA = false, mPerformingActivation = false,
       mPerformingHandsFree = false, mPerformingDeviceSelfActivation = false;
  bool mCallDormant = false;
  bool mDeviceActivated = false;
  bool mIsActivatableViaDSA = false;
  std::int32_t mLastActivationType = 0;
  bool mIdleDisconnect = false;
  bool mUserDisconnect = false;
  bool mNeedsReset = false;
  bool mHiddenConnection = false;
  bool mQueuedConnection = false;
  bool mAbortStartSDK = false;
  std::int32_t mQueuedOMA = 0;
  std::int32_t mRoamGuardMin = 199, mRoamGuardMax = 239;
  fnd::Value mLastFixGPS;  // `GPS_Fix_Dictionary`
  bool mNMEAStreamingOn = false;
  std::optional<fnd::Date> mLastFixStartTime;
  bool m_Gps_Data_Needs_Draw = false;
  std::shared_ptr<fnd::Timer> mGPSTimer;
  std::int32_t mGPS_Mode = 0;
  bool mGPSSupportFlag = false, mGPSEnabledFlag = false;
  bool mNeedValidGPSData = false;
  std::optional<fnd::Date> previous_GPS_New_Fix_Time;
  std::optional<fnd::Date> recentConnectTime;
  bool is_safety_Reinstall_Callbacks_Pending = false;
  bool mUpdatingFirmware = false, mUpdatingPRL = false;
  std::optional<std::string> mFirmwareVersion, mDriverVersion, mLibraryVersion, mBasebandChipVersion, mRFChipVersion;
  std::optional<std::string> mMACAddress_Ascii, mMACAddress;
  std::optional<std::string> mCalibrationStatus;
  bool mIsCalibrated = false;
  std::optional<std::string> mMACVersion, mAntennaGainDiff, mAntennaCalibration, mTxPowerOffset;
  std::int32_t mDiagnosticsCount = 0;
  bool mShowingConnectError = false;
  std::uint32_t mConnectErrorsShown = 0;
  bool mHasHadSignal = false;
  bool mPrepareForDisable = false;
  fnd::Value mWakeParams;  // `Device_Param_Array` kept across sleep
  std::string mManufacturerShortName;
  fnd::Value mProfileUsedForConnection;
  bool mSearchPaused = false;
  bool mModemLocked = false;
  HardwareNodeServices* mOurNode = nullptr;
  std::optional<std::string> mUniuqeID;
  std::optional<fnd::Date> mLastSignalTime;
  std::shared_ptr<fnd::Timer> mFinishDisconnectTimer;
  std::optional<fnd::Date> mStartSDKTime;

 private:
  fnd::RunLoop* mLoop;
  // Delayed calls and posts hold this weakly: they do nothing once the controller is gone.
  std::shared_ptr<int> mAliveToken;
  // What a connect or a disconnect built and freed goes back to the system once it has settled.
  platform::Settled_Heap_Trim mHeapTrim;
  // Every delayed call still pending, invalidated with the controller.
  std::vector<std::weak_ptr<fnd::Timer>> mDelayedCalls;
};

}  // namespace devices
