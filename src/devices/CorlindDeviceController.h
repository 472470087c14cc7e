#pragma once
// CorlindDeviceController: the device controller of Corlind Wireless CDMA/EV-DO modems, the only
// client of modemkit (the 3G card access framework), which it calls through modemkit's exported C
// interface. No row of the device manager's vendor table names this class: it is complete and
// dormant, made by tests and by the simulated device world.
//
// Threads: modemkit calls the controller's C callbacks on its own threads (reader, GPS, field test,
// activation monitor). A callback touches no controller state: it reads its record, builds a value
// and queues the matching handler on the controller's run loop. Every field is read and written on
// that loop only. Callbacks reach the controller through one process-wide pointer that names the
// controller whose modemkit session is running (set at the start of startSDK, cleared by stopSDK);
// while it is empty they do nothing.
//
// Groups of operations:
//   CorlindDeviceController.cpp           SDK start and stop, callbacks, poll, radio, result texts
//   CorlindDeviceController_OMA.cpp       OMA-DM, IOTA and activation events
//   CorlindDeviceController_Identity.cpp  identity, status, Mobile IP and provisioning
//   CorlindDeviceController_GPS.cpp       GPS and field test

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "devices/DeviceController.h"
#include "modemkit/Modemkit.h"

namespace devices {

// The last GPS fix read, between two guard areas that a faulty reader would overwrite first.
struct Corlind_GPS_Fix_Record {
  std::uint32_t padding_Sentinels_1[3] = {};
  Modemkit_GPS_Fix fix{};
  std::uint32_t padding_Sentinels_2[3] = {};
};

class CorlindDeviceController : public DeviceController {
 public:
  // Facts of the class.
  static constexpr const char* kManufacturerShortName = "Corlind";
  static constexpr const char* kServiceTemplateName = "corlind.xml";
  static constexpr std::uint16_t kUnsupportedProductID = 0x1110;
  static constexpr const char* kDriverBundleIdentifier = "der.uraziruvizurozi.diziva.3DOrid";
  static constexpr const char* kDriverBundlePath = "/System/Library/Extensions/DedudevAzezozed3G.kext";
  static constexpr std::uint32_t kModemkitPortType = 12;
  static constexpr std::uint16_t kNetworkInfoVersion = 4;
  static constexpr std::uint32_t kEndlessFixCount = 0x7FFFFFFF;

  explicit CorlindDeviceController(fnd::RunLoop* loop = nullptr);
  ~CorlindDeviceController() override;

  // The controller whose modemkit session is running, or nullptr.
  static CorlindDeviceController* running();

  // ------------------------------------------------------------------ SDK, callbacks, radio
  std::string getXMLServiceFileName() override { return kServiceTemplateName; }
  bool isProductSupported(std::uint16_t productID) override { return productID != kUnsupportedProductID; }
  // 0 driver present and new enough, 1 not found, 2 found but older than 2.0.6.
  int driversLoaded() override;
  int openDriver() override;
  int closeDriver() override;
  int startSDK(DeviceManagerDelegate* manager) override;
  int stopSDK() override;
  void privatePeriodicTask() override;
  void enableDevice() override;
  void disableDevice() override;
  bool isEnabled() override;
  bool privateHasSignal() override;
  bool Re_Install_Desired_Callbacks_One_Time_After_Startup() override;
  void Dump_Diagnostics_To_Debug_Log() override {}

  // 1 when all nine registrations succeeded, else 0.
  int Install_Desired_Callbacks();
  std::string getModelName(int ignored);
  void readEnabledState();
  void wirelessStateEvent(int code);
  static std::string getCorlindResultCode(int code);
  void showCorlindResultCode(int code);
  static std::string showCorlindEventReportString(int code);
  void displayCorlindCallbackType(int type);
  void displayCorlindEventReport(int code);
  static bool Detect_SDK_Newer_Than_1_6_5() { return true; }
  static bool Detect_SDK_Has_Semistable_Callback_OMA() { return Detect_SDK_Newer_Than_1_6_5(); }
  static bool Detect_SDK_Has_Satellite_Count() { return Detect_SDK_Newer_Than_1_6_5(); }

  // --------------------------------------------------------------- OMA-DM, IOTA, activation
  bool supportsOMA() override;
  int supportsIOTA() override { return supportsOMA() ? 0 : 1; }
  // 0 or 1 when started, 701 for a type other than 1 or 2, 0 with nothing done while an
  // activation is under way, else the modemkit result.
  int startOMAType(int type) override;
  void cancelOMA() override;
  void silentCancelOMA();
  void Set_OMA_Activated_Reset_Needed_Soon(bool soon) { m_OMA_Activated_Reset_Needed_Soon = soon ? 1 : 0; }
  int startIOTA() override;
  int privateManualActivationForMSL(const std::string& msl, const std::string& withMDN, const std::string& withMSID,
                                    const std::string& withIMSI) override;
  void changeActivationState(int code);
  void checkOMAEvent(int state);
  // `data`: the whole 17-byte callback record.
  void corlind_Event_Handler_For_OMA_Idle_Callback(const std::optional<fnd::Bytes>& data);
  void corlind_Event_Handler_For_OMA_Reset_Callback();
  void corlind_Event_Handler_For_OMA_PRL_Pending_Callback();
  void corlind_Event_Handler_For_Unknown_Callback();

  // ------------------------------------------------- identity, status, Mobile IP, provisioning
  void refreshDeviceInformation() override;
  std::optional<std::string> productNameForDisplay() override;
  std::optional<std::string> deviceModel() override;
  std::string manufacturer() override;
  std::string privateFirmwareVersion() override;
  std::string hardwareVersion() override;
  std::string ESN() override;
  std::string MSID() override;
  std::string MDNwithDashes(bool withDashes) override;
  std::string IMSI() override;
  std::optional<std::string> PRLVersion() override;
  bool has_Cellular_PRL_Version() override { return true; }
  int homeSystemID() override;
  int systemID() override;
  int getNID() override;
  std::optional<std::string> homeCarrier() override;
  int homeCarrierID() override { return 2; }
  fnd::Value getPreferredNetworkType() override { return fnd::Value("tarvel"); }
  std::string PRIVersion() override;
  std::string PRIChecksum() override;
  std::string getActivationDate() override;
  std::string getRefurbishDate() override;
  std::string getRefurbishStatus() override;
  std::uint64_t getLifetimeBytes() override;

  bool isRoaming() override;
  int getERI() override;
  std::string serviceType(int& iconType) override;
  using DeviceController::serviceType;
  int getFrameErrorRate() override;
  int privateSessionState() override;
  int getDominantPN() override;
  int getPN() override;
  int MIPPrefMode() override;
  int lastMIPError() override;
  int getMIPRetryInterval() override;
  int qcOptimized();
  int has2002bis();
  int reRegistrationExpiry();
  int reRegisterSinceLastPRQ();
  int registrationRetries();
  bool isModemLocked() override { return mModemLocked; }
  bool isModemLocked_DeviceStatus();
  bool isActivated() override;
  bool hasLED() override;
  bool isLED_Enabled() override;
  void setLED_Enabled(bool enabled) override;

  int getChannel() override;
  int getPacketZoneID() override;
  int getAA_ANA() override;
  int getSubnetID() override;
  int getPRev() override;
  int getSubnetColorCode() override;
  int getAccessOverloadClass() override;
  int getSlotCycleIndex() override;
  int getMACIndex() override;
  int getDRCRequest() override;
  std::string getUAT1024() override;
  std::optional<std::string> NamName();

  int getNumberOfProfiles() override { return 10; }
  int getActiveProfile() override;
  void setActiveProfile(int index) override;
  std::optional<std::string> getNai() override { return getNaiFromProfile(1); }
  std::string getNaiFromProfile(int index) override;
  fnd::Value createProfileForIndex(int index) override;
  void setProfile(int index, const fnd::Value& fromDictionary) override;
  void setNai(const std::string& nai, const std::string& andPassword) override;

  int lockModem(const std::string& code) override;
  int unlockModem(const std::string& text) override;
  int changeMSLLock(const std::string& msl, bool withLockFlag) override;
  void setAKey(const std::string& akey) override;
  void writePRL(const std::uint8_t* bytes, std::size_t withLength) override;
  void writeERI(const std::uint8_t* bytes, std::size_t withLength) override;
  void resetToFactorySettings() override;
  int privateResetDevice() override;
  int getConnectionMode() override;
  std::string serviceConnectMode() override;
  bool supportsSetConnectionMode() override { return true; }
  bool supportsSetRoamPref() override { return true; }
  void privateSetConnectionMode(int mode) override;
  int getRoamPref() override;
  void setRoamPref(int value) override;
  void setPDE_IP(const std::string& address, int andPort) override;

  // ------------------------------------------------------------------------ GPS, field test
  std::string sharedNMEAPort() override { return "cu.wwangps"; }
  bool privateIsGPSSupported() override;
  bool privateIsGPSEnabled() override;
  void enableGPS() override;
  void disableGPS() override;
  // `lockGPS:` with a session lock mode 0-3; answers the mode given.
  int lockGPS(int mode);
  using DeviceController::lockGPS;
  void startFixes(std::uint32_t count, int withStreamingMode);
  // `startNMEAStreamGPS:` with the streaming mode (a number).
  void startNMEAStreamGPS(const fnd::Value& mode) override;
  void stopNMEAStreamGPS() override;
  void privateStartFixGPS() override;
  void getCachedGPSData() override;
  void setNewFixDataAvaialble();
  void privateEnableDiagnostics() override;
  void privateDisableDiagnostics() override;
  // The last field-test table (name → value); a null value empties it and keeps the pilot lists.
  void fieldTestDictionary(const fnd::Value& dictionary);
  int getServicePilotCount() override;
  void getServicePilotChannel(int& channel, int& PN, int& signal, int forIndex) override;

  // Read-only views for callers and tests.
  const Modemkit_Device_Properties& deviceProperties() const { return mDeviceProperties; }
  const Modemkit_Network_Service_Info& netProperties() const { return mNetProperties; }
  int omaOp() const { return mOMA_Op; }
  bool omaResetsExpected() const { return m_OMA_Activated_Resets_Expected != 0; }
  bool omaResetNeededSoon() const { return m_OMA_Activated_Reset_Needed_Soon != 0; }
  bool omaCallbacksWorking() const { return mOMACallbacksWorking != 0; }
  bool fixDataAvailable() const { return mFixDataAvailable != 0; }
  const fnd::Value& fieldTestDict() const { return mFieldTestDict; }
  const fnd::Value& lastFixGPS() const { return mLastFixGPS; }
  int lastActivationType() const { return mLastActivationType; }
  void setLastActivationType(int type) { mLastActivationType = type; }

  // Queues `fn` on the controller's loop; safe from any thread (the callbacks' hand-over).
  void postToMainThread(std::function<void()> fn) { performOnMainThread(std::move(fn)); }

 private:
  // The integer of a field-test entry's text; 0 when the dictionary or entry is missing.
  int fieldTestInteger(const char* entry) const;
  // Blank-separated parts of a field-test entry; nullopt when missing.
  std::optional<std::vector<std::string>> fieldTestParts(const char* entry) const;
  // Reads `mNetProperties` with record version 4; the modemkit result.
  int readNetworkServiceInfo();
  // The saved MSL, empty when there is none.
  std::string savedMSL() const { return mSavedMSL.value_or(""); }

  Modemkit_Device_Properties mDeviceProperties{};
  Modemkit_Network_Service_Info mNetProperties{};
  std::int32_t mOMA_Op = 0;
  std::int8_t m_OMA_Activated_Resets_Expected = 0;
  std::int8_t m_OMA_Activated_Reset_Needed_Soon = 0;
  Corlind_GPS_Fix_Record mCurrentGPSFix;
  Modemkit_GPS_Fix mPreviousGPSFix{};
  std::vector<std::string> mChannelList, mSignalList, mPNList;
  bool mHasChannelList = false, mHasSignalList = false, mHasPNList = false;
  std::uint8_t mFixDataAvailable = 0;
  fnd::Value mFieldTestDict;
  std::uint8_t mOMACallbacksWorking = 0;
};

}  // namespace devices
