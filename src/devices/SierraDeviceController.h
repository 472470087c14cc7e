#pragma once
// SierraDeviceController: the device controller of Sierra Wireless CDMA/EV-DO modems, among them
// one dual-mode model whose 4G half shows up as a separate WiMAX device. It reaches the modem only
// through the device maker's SDK, swimac (sim/swimac/SwiApi.h): plain C calls that answer a result
// code (0 success) and one registered callback for the SDK's notifications.
//
// Threads: the notification handler (BetterSierraWirelessCallback) runs on swimac's own thread. It
// stores a few plain EV-DO values there (atomics) and hands every other change to the
// controller's run loop; only the call-connected notification waits for the loop, and that wait
// gives up when the session is being closed, so closing never deadlocks against it. Every other
// operation runs on the controller's loop, and every swimac call blocks it for at most its
// time-out. The handler reaches the controller through one process-wide pointer, set at the start
// of startSDK and cleared by stopSDK (and by the destructor); while it is empty notifications do
// nothing.
//
// Groups of operations:
//   SierraDeviceController.cpp           SDK session, notifications, power, activation, result texts
//   SierraDeviceController_Status.cpp    polling, signal, roaming, 4G indicator, LED, dormancy, errors
//   SierraDeviceController_Identity.cpp  identity, Mobile IP profiles, provisioning, lock, modes
//   SierraDeviceController_OMA.cpp       OMA-DM, FUMO and IOTA
//   SierraDeviceController_GPS.cpp       GPS
//
// The controller is made by class name "SierraDeviceController" once registerClass() has run.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "devices/DualModeDeviceController.h"
#include "sim/swimac/SwiApi.h"

namespace devices {

// `WAN_GPS_POSITION_STRUCT`: one converted coordinate.
struct WAN_GPS_POSITION_STRUCT {
  std::int32_t degrees = 0;
  std::int32_t minutes = 0;
  std::int32_t thousandthsOfSecond = 0;
  double decimalDegrees = 0.0;
  std::int32_t hemisphere = 0;  // 'N', 'S', 'E' or 'W'
};

class SierraDeviceController : public DualModeDeviceController {
 public:
  static constexpr const char* kManufacturerShortName = "Sierra";
  static constexpr const char* kServiceTemplateName = "sierra.xml";
  static constexpr const char* kManufacturer = "Sierra Wireless, Inc.";
  static constexpr std::uint32_t kDeviceType = 18;
  static constexpr std::uint32_t kDualModeProductID = 0x0301;
  static constexpr std::uint32_t kSiblingProductID = 0x0220;
  static constexpr const char* kNoDriverCheckPath = "/dev/cu.wancntl";
  static constexpr const char* kNMEAPort = "cu.sierra05";
  static constexpr size_t kPortInfoSize = 608;

  explicit SierraDeviceController(fnd::RunLoop* loop = nullptr);
  ~SierraDeviceController() override;
  // Registers the class with the device controller factory under "SierraDeviceController".
  static void registerClass();
  // The controller whose SDK session runs, or nullptr (`gSierraDeviceController`).
  static SierraDeviceController* running();

  // ============================================================ session (main file)
  std::string getXMLServiceFileName() override { return kServiceTemplateName; }
  bool isProductSupported(std::uint16_t productID) override { return productID != 0x0FFF && productID != 0x0112; }
  int driversLoaded() override { return 0; }
  // 0 new enough, 1 version unreadable, 2 too old.
  int driversLoaded_RealCheck();
  int openDriver() override;
  int closeDriver() override;
  int startSDK(DeviceManagerDelegate* manager) override;
  // -1 while a connection was up (it is torn down instead); else the close result.
  int stopSDK() override;
  void checkPowerAPI() override;
  void enableDevice() override;
  void disableDevice() override;
  bool isEnabled() override { return mDeviceEnabled != 0; }
  bool isActivated() override { return mDeviceActivated; }
  bool repairedDefectiveActivationFlag() override;
  void privateEnableDiagnostics() override;
  void privateDisableDiagnostics() override;
  std::string manufacturer() override { return kManufacturer; }
  int siblingProductID() override { return mProductID == kDualModeProductID ? static_cast<int>(kSiblingProductID) : 0; }
  SWI_RCODE registerSierraApiCallbacks();
  void readEnabled();
  void readActivatedState();
  // "Result = <name>.\n", or "Result = Unknown Error\n".
  static std::string sierraResultCodeText(std::int32_t code);
  void showSierraResultCode(std::int32_t code);
  void displaySierraCallbackType(std::uint32_t type);
  void displaySierra_PDSM_PD_EndStatus(std::uint32_t status);
  void checkOMASessionResult(std::int64_t result) {}
  // The handler given to SwiRegisterCallback.
  static void BetterSierraWirelessCallback(SWI_STRUCT_Notify* notify);

  // ============================================= polling, signal, roaming, LED (status file)
  void privatePeriodicTask() override;
  void pollForSignalStrength();
  void setSignalStrengthWithNumber(std::int64_t number) override;
  bool privateHasSignal() override;
  void pollForRoamingStatus();
  void setRoamingStatus(const std::optional<std::int64_t>& status);
  void setRoamingStatusWithInt(std::int32_t status);
  bool isRoaming() override { return mRoamingStatus != 1; }
  int getERI() override { return static_cast<int>(mRoamingStatus); }
  void checkLEDState();
  bool hasLED() override;
  bool isLED_Enabled() override;
  void setLED_Enabled(bool enabled) override;
  void changeDormantState(bool dormant);
  void installDormancyDisconnectTimer(bool afterCallStatus);
  void clearDormancyDisconnectTimer();
  void dormancyDisconnect();
  bool sleepDevice() override;
  int temperature() override;
  void incrementErrorCount();
  int getServicePilotCount() override;
  void getServicePilotChannel(int& channel, int& PN, int& signal, int forIndex) override;
  int getPN() override;
  int getChannel() override;
  int getNID() override;
  int getPacketZoneID() override;
  int getStationClassMark();
  int getSlotCycleIndex() override;
  int getAccessOverloadClass() override;
  std::uint64_t getLifetimeBytes() override;
  int getMACIndex() override;
  int getFrameErrorRate() override;
  int systemID() override;
  int homeSystemID() override;
  int homeCarrierID() override;
  int getPRev() override { return mPRev.load(); }
  int getSubnetID() override { return mSubnetMask.load(); }
  int getSubnetColorCode() override { return mSubnetColorCode.load(); }
  int privateSessionState() override { return mSessionState.load(); }
  int getAA_ANA() override { return mAN_AAA.load(); }
  int getDRCRequest() override { return mDRCRequest.load(); }
  int getPacketErrorRate() override { return mPacketErrorRate.load(); }
  std::string getUAT1024() override;
  // The EV-DO setters of the notification handler (any thread).
  void setPRev(std::uint16_t v) { mPRev = v; }
  void setSubnetMask(std::uint16_t v) { mSubnetMask = v; }
  void setSubnetColorCode(std::uint16_t v) { mSubnetColorCode = v; }
  void setSessionState(std::uint16_t v) { mSessionState = v; }
  void setAN_AAA(std::uint16_t v) { mAN_AAA = v; }
  void setDRCRequest(std::uint16_t v) { mDRCRequest = v; }
  void setPacketErrorRate(std::uint16_t v) { mPacketErrorRate = v > 100 ? 100 : v; }
  void setUAT1024(std::vector<std::string> bytes);

  // ================================== identity, provisioning and modes (identity file)
  std::string privateFirmwareVersion() override;
  std::string hardwareVersion() override;
  std::optional<std::string> deviceModel() override;
  std::string ESN() override;
  std::string MDNwithDashes(bool withDashes) override;
  std::string IMSI() override;
  std::string MSID() override { return IMSI(); }
  std::optional<std::string> PRLVersion() override;
  std::string PRIVersion() override;
  std::string PRIChecksum() override { return "N/A"; }
  std::string getRefurbishDate() override;
  std::string getRefurbishStatus() override { return getRefurbishDate(); }
  int lastMIPError() override;
  std::optional<std::string> getDeviceRealm() override;
  bool isProductName(const std::string& name) override;
  bool supportsDualModeWhileUnlocked() override;
  bool supportsDualMode() override { return supportsDualModeWhileUnlocked() && !isModemLocked(); }
  fnd::Value getPreferredNetworkType() override { return fnd::Value("tarvel"); }
  bool has_Cellular_PRL_Version() override { return true; }
  bool supportsSetRoamPref() override { return true; }
  std::string NamName(int nam);
  std::string IMSI_1112(int nam);
  using DeviceController::IMSI_1112;
  std::string MobileCountryCode(int nam);
  std::string ForeignNID(int nam);
  std::string ForeignSID(int nam);
  std::string HomeSID(int nam);
  int has2002bis();
  int reRegistrationExpiry();
  int registrationRetries();
  int reRegisterSinceLastPRQ();
  int qcOptimized();
  int getMIPRetryInterval() override;
  int MIPPrefMode() override;
  int getNumberOfProfiles() override { return 6; }
  int getActiveProfile() override;
  void setActiveProfile(int index) override;
  fnd::Value createProfileForIndex(int index) override;
  void setProfile(int index, const fnd::Value& fromDictionary) override;
  std::string getNaiFromProfile(int index) override;
  std::optional<std::string> getNai() override { return getNaiFromProfile(1); }
  void setNai(const std::string& nai, const std::string& andPassword) override;
  SWI_RCODE getEVDOSCPSettings(fnd::Value& dictionary);
  void setAKey(const std::string& akey) override;
  int lockModem(const std::string& code) override;
  int unlockModem(const std::string& text) override;
  int changeMSLLock(const std::string& msl, bool withLockFlag) override;
  int setPhoneNumber(const std::string& number) override;
  int setMSID(const std::string& msid) override;
  int privateManualActivationForMSL(const std::string& msl, const std::string& withMDN, const std::string& withMSID,
                                    const std::string& withIMSI) override;
  int privateResetDevice() override;
  void resetToFactorySettings() override;
  void writePRL(const std::uint8_t* bytes, std::size_t withLength) override;
  void writeERI(const std::uint8_t* bytes, std::size_t withLength) override;
  bool isModemLocked() override { return mModemLocked; }
  void readModemLockedState();
  void readWorkMode() override;
  void switch4gOn() override;
  void switch4gOff() override;
  void switch3gOn() override;
  void switch3gOff() override;
  int workMode() override;
  int deviceTrueWorkMode() override { return mWorkMode; }
  std::string serviceType(int& iconType) override;
  using DeviceController::serviceType;
  std::string serviceConnectMode() override;
  int getConnectionMode() override;
  void privateSetConnectionMode(int mode) override;
  int getRoamPref() override;
  void setRoamPref(int preference) override;

  // ============================================================ OMA-DM, FUMO, IOTA (OMA file)
  bool supportsOMA() override;
  int startOMAType(int type) override;
  bool performingOMA_AlreadyStarted() override;
  void OMAHasEnded() override;
  void cancelOMA() override;
  void silentCancelOMA();
  void sendOMOResponse(int response) override;
  void sendFUMOResponse(int response) override;
  void fumoAlert() override;
  bool supportsNetworkInitiatedOMAConnectedDialog() override { return !mMultiPhaseOMA_HFA; }
  bool performingPRLUpdate() override;
  bool performingFUMOUpdate() override;
  int startIOTA() override;
  int supportsIOTA() override;
  void changeOMAState(const SWI_STRUCT_OMADM_SESSION_STATE& state);
  void changeIOTAState(std::uint32_t state);
  void fumoInstallStatus();

  // ============================================================================ GPS (GPS file)
  std::string sharedNMEAPort() override { return kNMEAPort; }
  bool privateIsGPSSupported() override;
  bool privateIsGPSEnabled() override;
  void enableGPS() override;
  void disableGPS() override;
  // `lockGPS:` with the lock value (YES 1, NO 0); always answers NO (0).
  bool lockGPS(bool lock) override;
  int lockGPSValue(int value);
  // `startNMEAStreamGPS:` with the GPS mode (a number).
  void startNMEAStreamGPS(const fnd::Value& mode) override;
  void stopNMEAStreamGPS() override;
  void privateStartFixGPS() override;
  void clearAssistanceDataGPS() override;
  void setPDE_IP(const std::string& address, int andPort) override;
  std::string getPDE_Port() override;
  std::string getPDE_IPAddress() override;
  void startTracking(int mode);
  void aquireDataGPS();
  static void ConvertSierraLatLong(std::int32_t raw, bool isLat, WAN_GPS_POSITION_STRUCT* storeData);

  // --- views for callers and tests
  std::uint32_t roamingStatus() const { return mRoamingStatus; }
  int errorCount() const { return mErrorCount; }
  int lastLEDMode() const { return mLastLEDMode; }
  int supportsOMAField() const { return mSupportsOMA; }
  bool multiPhaseOMA_HFA() const { return mMultiPhaseOMA_HFA; }
  bool isPerformingOMA_HFA() const { return mIsPerformingOMA_HFA; }
  bool wasPerformingHFA() const { return mWasPerformingHFA; }
  bool isDormancyDisconnectTimerArmed() const { return mDormancyDisconnectTimer && mDormancyDisconnectTimer->isValid(); }
  // Seconds until the dormancy-disconnect timer fires; 0 when it is not armed.
  double dormancyDisconnectDueIn() const {
    return isDormancyDisconnectTimerArmed() ? mDormancyDisconnectTimer->fireDate().since(now()) : 0;
  }
  const fnd::Value& lastFixGPS() const { return mLastFixGPS; }
  const SWI_STRUCT_PDSM_PD_Data& previousGPSFix() const { return mPreviousGPSFix; }
  bool hasPowerAPI() const { return mHasPowerAPI; }
  bool deviceEnabledField() const { return mDeviceEnabled != 0; }
  bool ignoresErrors() const { return mIgnoreErrors; }
  int deviceModeField() const { return mDeviceMode; }
  void setActivatedForTest(bool activated) { mDeviceActivated = activated; }

  // Queues `fn` on the controller's loop; safe from any thread (the handler's hand-over).
  void postToMainThread(std::function<void()> fn) { performOnMainThread(std::move(fn)); }
  // Runs `fn` on the controller's loop and waits for it, unless the session is being closed (then
  // the wait ends and `fn` may run later or not at all); on the loop's own thread it runs at once.
  void runOnMainThreadAndWait(std::function<void()> fn);

 private:
  SWI_RCODE notifyWithText(std::uint32_t eNotify, const char* errorText);

  std::uint32_t mRoamingStatus = 1;
  SWI_STRUCT_TechActiveSet mActiveSet{};
  std::int32_t mSupportsOMA = -1;
  bool mMultiPhaseOMA_HFA = false;
  bool mIsPerformingOMA_HFA = false;
  bool mWasPerformingHFA = false;
  SWI_STRUCT_PDSM_PD_Data mPreviousGPSFix{};
  std::mutex mUATIMutex;
  std::vector<std::string> mUATIData;
  std::shared_ptr<fnd::Timer> mDormancyDisconnectTimer;
  std::optional<fnd::Date> mStartSdkTickTime;
  bool mDefectiveActivationFlagChecked = false;
  std::atomic<std::uint16_t> mPRev{0}, mSubnetMask{0}, mSubnetColorCode{0}, mSessionState{0}, mAN_AAA{0},
      mDRCRequest{0}, mPacketErrorRate{0};
  std::int32_t mErrorCount = 0;
  bool mIgnoreErrors = false;
  std::int32_t mDeviceMode = 255;
  std::int32_t mLastLEDMode = -1;
  std::optional<std::string> mHardwareVersion;
  // The SDK is open (SwiApiOpen succeeded and no SwiApiClose since).
  bool mApiOpen = false;
  // Set while the session is being closed: waits of the notification handler end.
  std::atomic<bool> mSessionClosing{false};
  std::shared_ptr<fnd::Timer> mTrackingTimer;
};

}  // namespace devices
