#pragma once
// NQLDeviceManager: the one object that knows every supported modem. It owns one device controller
// per supported USB vendor for the whole run (the vendor table), remembers which controller is the
// current device, turns USB arrivals into started devices, runs the connect road with its refusals,
// roam guard and automatic connect and reconnect, polls the controllers and pushes their state into
// the main window, and carries airplane mode, sleep and wake, quitting and the provisioning commands
// to the devices.
//
// The controllers of the vendor table are made by class name through DeviceControllerFactory
// ("WiMAXDeviceController" for the vendors 0x198F, 0x19D2 and 0x0489, "SierraDeviceController" for
// 0x1199); a class that has not registered leaves its vendor unsupported. The table yields its
// controllers in ascending vendor id; "the first controller" always follows that order.
//
// Neighbours: the application controller through its roles (controller_api), the main window
// through Device_Manager_Window, the interface tree through Device_Manager_Tree, the profile and
// GPS managers through ProfileManagerServices and GPSManagerServices, alerts through DeviceAlerts.
// Every neighbour may be missing; the manager then skips what it would have told it.
//
// Groups of operations live in files of their own:
//   NQLDeviceManager.cpp               creation and set-up, vendor table, lookups, accessors,
//                                      feature tables, ERI list
//   NQLDeviceManager_Arrival.cpp       device arrival and removal, SDK start and stop, verification
//                                      and retries, the current device and switching it
//   NQLDeviceManager_Connect.cpp       connect, disconnect, reconnect, automatic connect,
//                                      connection up, event sounds, network service on demand
//   NQLDeviceManager_UI.cpp            the periodic task, UI checks, status groups, pushes and pulls
//   NQLDeviceManager_Power.cpp         airplane mode, sleep and wake, termination
//   NQLDeviceManager_Provisioning.cpp  factory reset, IOTA, OMA and its messages, the
//                                      client-initiated schedule, the activation dialog, reset flags
//
// Threads: main thread only (the loop given at creation). Timers and delayed calls run on that
// loop; they are registered in the default and modal-panel modes where a device-layer time-out
// calls for it, and all are cancelled when the manager goes.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devices/DeviceManagerDelegate.h"
#include "devices/Device_Status_Texts.h"
#include "devices/HardwareTreeServices.h"
#include "foundation/NotificationCenter.h"
#include "foundation/RunLoop.h"
#include "foundation/Value.h"
#include "devices/WiMAX_Device_Manager_Services.h"

namespace devices {

class DeviceController;
class Device_Manager_Window;
class Device_Manager_Tree;
class ProfileManagerServices;

// Posted on the default notification center, without an object, when a connection comes up.
inline constexpr const char* NQLDeviceManagerConnectionIsUpNotification = "NQLDeviceManagerConnectionIsUpNotification";
// The workspace's sleep and wake notifications the manager observes on the default center.
inline constexpr const char* NSWorkspaceWillSleepNotification = "NSWorkspaceWillSleepNotification";
inline constexpr const char* NSWorkspaceDidWakeNotification = "NSWorkspaceDidWakeNotification";

// Last bars per technology group (`mPreviousPowerbars`, `mPreviousMaxPowerbars`).
struct Powerbars_Record {
  int wimax = 0, modem_1 = 0, modem_2 = 0, wifi = 0, ethernet = 0, dialup_Analog = 0;
};

// One item of the "my networks" menu (`createProfileMenuForCurrentDeviceTechnology`).
struct Profile_Menu_Item {
  std::string title;
  bool enabled = false;
  bool hasImage = false;
  fnd::Value profile;               // represented "profile"
  DeviceController* device = nullptr;  // represented "device"
};

class NQLDeviceManager : public DeviceManagerDelegate,
                         public HardwareTreeServices,
                         public Device_Status_Host,
                         public devices::WiMAX_Device_Manager_Services {
 public:
  // Timers and delayed calls run on `loop` (RunLoop::main() when null); the loop outlives the
  // manager. The manager is empty until initDeviceManager().
  explicit NQLDeviceManager(fnd::RunLoop* loop = nullptr);
  ~NQLDeviceManager() override;
  NQLDeviceManager(const NQLDeviceManager&) = delete;
  NQLDeviceManager& operator=(const NQLDeviceManager&) = delete;

  // `sharedDeviceManager`: the single instance, made and set up on first use on the main loop;
  // registered as HardwareTreeServices::shared(). Callers never release it.
  static NQLDeviceManager& sharedDeviceManager();
  static bool sharedExists();
  // Ends the shared instance (tests, program end).
  static void releaseShared();

  fnd::RunLoop& runLoop() const { return *mLoop; }

  // ================================================== set-up, vendor table (NQLDeviceManager.cpp)
  void initDeviceManager();
  void initSupportedVenders();
  // The neighbours; set before initDeviceManager to replace the ones found there.
  void setHardwareDataSource(Device_Manager_Tree* tree) { mHardwareDataSource = tree; mTreeGiven = true; }
  Device_Manager_Tree* hardwareDataSource() const { return mHardwareDataSource; }
  void setUIDelegate(Device_Manager_Window* view) { mUIDelegate = view; mViewGiven = true; }
  Device_Manager_Window* uiDelegate() const { return mUIDelegate; }
  void setProfileManager(ProfileManagerServices* profiles) { mProfileManager = profiles; mProfilesGiven = true; }

  // The vendor table: vendor id to controller, ascending.
  const std::map<std::uint16_t, std::shared_ptr<DeviceController>>& supportedVenderDictionary() const {
    return mSupportedVenderDictionary;
  }
  DeviceController* controllerForVender(std::uint16_t vendor) const;
  bool isVenderSupported(std::uint16_t vendor, std::uint16_t productID) override;
  bool isVenderWiMAX(std::uint16_t vendor) override;
  bool isManufacturerSupported(const std::string& name);
  bool convertWindowsDeviceNamesToMac(std::string& name, std::string& model);
  bool deviceUpdatesViaOMA(std::uint16_t vendor, std::uint16_t productID);
  bool deviceSupportsDSA(std::uint16_t vendor, std::uint16_t productID) override;
  static std::string hardwareKeyForTechnologyIcon(int technology);
  int Determine_Service(DeviceController* device) override;

  // Feature tables and the ERI list.
  void loadMinSignalStrength();
  int minSignalStrength() override { return mMinSignalStrength; }
  void loadCiNRLookupTable();
  void loadRSSILookupTable();
  fnd::Value cinrLookupTable() override;
  fnd::Value rssiLookupTable() override;
  void loadERIList();
  const std::map<std::string, std::vector<std::string>>& eriDictionary() const { return mERIDictionary; }

  // Queries over the vendor table.
  DeviceController* currentDevice() override { return mCurrentDevice; }
  DeviceController* currentReadyDevice() override;
  std::vector<DeviceController*> attachedDeviceArray();
  int countAttachedDevices();
  DeviceController* findAttachedDeviceForTechnology(const std::string& catagory, bool ignoringNodes);
  DeviceController* findAttachedDeviceForTechnology(const std::string& catagory) {
    return findAttachedDeviceForTechnology(catagory, false);
  }
  DeviceController* findAttachedDualModeDeviceForTechnology(const std::string& catagory);
  DeviceController* findConnectedDeviceForTechnology(const std::string& catagory);
  DeviceController* findSiblingDevice(DeviceController* device) override;
  DeviceController* findDualModeDeviceForDeviceUsingProductID(std::uint32_t productID, bool ignoringLock) override;
  DeviceController* findDualModeDeviceForDeviceUsingProductID(std::uint32_t productID) {
    return findDualModeDeviceForDeviceUsingProductID(productID, false);
  }
  DeviceController* findDualModeDeviceForDeviceUsingMacAddress(const std::string& address);
  DeviceController* findDeviceWithInterfaceKey(const std::optional<std::string>& key) override;
  bool Is_Any_Wimax_Technology_Dual_Mode();
  bool Is_Any_Wwan_Technology_Dual_Mode();
  bool Is_Any_Wimax_Technology_Truly_Connected();
  bool Is_Any_WWAN_Technology_Truly_Connected();
  bool Is_Any_WWAN_Or_Wimax_Technology_Truly_Connected();
  bool Is_WWAN_Technology_Probably_Connected();
  bool Is_Wimax_Technology_Probably_Connected();
  bool Is_WWAN_Or_Wimax_Technology_Probably_Connected();
  bool Is_WWAN_Or_Wimax_Technology_User_Locked();
  void Is_Any_Attached_Technology_Workmode_0_1_Or_2(bool* has_Workmode_0, bool* has_Workmode_1, bool* has_Workmode_2);
  bool Is_Wimax_Technology_Probably_Scanning();
  bool Modified_Is_Wimax_Technology_Probably_Scanning();
  bool Is_Probably_Showing_4G_Panel_Items();

  // Plain accessors.
  int getAirplaneMode() const { return mAirplaneMode; }
  bool isAirplaneModeOn() override { return mAirplaneMode == 1; }
  bool isWaitingForWiMAX() override { return mWaitForWiMAXDevice; }
  void setWaitForWiMAXDevice(bool wait) override;
  bool isWaitingFor3g() override { return mWaitFor3gDevice; }
  void setWaitFor3gDevice(bool wait) override;
  bool isSwitchingTo3g() override { return mSwitchingTo3gInvoked; }
  void setSwitchingTo3g(bool switching) override;
  bool isBlockingOpenSdkAnimation() override { return mBlockingOpenSdkAnimation; }
  void setBlockingOpenSdkAnimation(bool on) override;
  void setStartBlockingOpenSdkAnimation() override { setBlockingOpenSdkAnimation(true); }
  bool pausedInModal() override { return mPausedInModal; }
  void availableNetworksChanged() override { mUserAlreadyChoseToStayConnected = false; }
  bool is3gfallbackEnabled() override { return m3gFallbackEnabled; }
  void set3gFallback(bool on) override;
  bool dualMode() const { return mDualModeDevieInUse; }
  void setDualMode(bool on) override { mDualModeDevieInUse = on; }
  bool hasConnected() override { return mHasConnected; }
  bool myAccountsPagePending() const { return mMyAccountsPagePending; }
  void setMyAccountsPagePending(int pending) { mMyAccountsPagePending = pending != 0; }
  void setAllowDevicesToStart(bool allow) { mAllowDevicesToStart = allow; }
  bool allowDevicesToStart() const { return mAllowDevicesToStart; }
  void setCachedEriNeedsRedrawFlush(bool flush) { mCachedEriNeedsRedrawFlush = flush; }
  bool isQuickConnectSet() override { return mQuickCancelConnect; }
  void setQuickCancelConnect(bool on) override { mQuickCancelConnect = on; }
  void setDisconnectStatusMessage(const std::string& message) override { mDisconnectedStatusMessage = message; }
  std::optional<std::string> disconnectedStatusMessage() override { return mDisconnectedStatusMessage; }
  void setDisconnectStatusMessage(const std::optional<std::string>& message) override {
    mDisconnectedStatusMessage = message;
  }
  bool appTryingToTerminate() override { return mAppTryingToTerminate; }
  bool stateControlPolled();
  Powerbars_Record* getCachedPreviousPowerBars() { return &mPreviousPowerbars; }
  Powerbars_Record* getCachedPreviousMaxPowerBars() { return &mPreviousMaxPowerbars; }
  unsigned previousPowerbarsDebugTotal() const { return mPreviousPowerbarsDebugTotal; }
  unsigned deviatingPowerbarsDebugTotal() const { return mDeviatingPowerbarsDebugTotal; }
  void resetPowerBarsDebugCounts();
  void Inform_GUI_Modem_Attempting_Disconnect() override;
  void Inform_GUI_Update_PRL_Result(int result) override;
  void Display_WWAN_Grouping_Items_Over_Wimax();
  void Recognize_Possibly_New_Device_States_And_Reorg_Views() override;
  void showInfoString(const std::string& line) override;
  void Acknowledge_Device_Connecting(DeviceController* device) override;
  void Acknowledge_Device_Disconnecting(DeviceController* device);
  void clearNodeForAllDevices() override { HardwareTreeServices::clearNodeForAllDevices(); }
  void checkDevicesInHardwareDataSource() override { HardwareTreeServices::checkDevicesInHardwareDataSource(); }
  void monitorSignalForDevice(DeviceController* device, const std::string& catagory);
  DeviceController* signalDeviceForTechnology(const std::string& catagory) const;
  void displayNotification();

  // HardwareTreeServices.
  std::vector<DeviceController*> supportedVenderControllers() override;
  bool hasBackPanel() override { return mUIDelegate != nullptr; }
  void Change_State_Via_Enum_For_All_Service_Panels() override;
  void Set_GUI_States_Internet_Connectivity() override;

  // ======================================= arrival, SDK start, current device (_Arrival.cpp)
  void deviceAppeared(const fnd::Value& params) override;
  void deviceDisappeared(const fnd::Value& params) override;
  // `verifyDeviceAppeared:` with attempt n for the controller.
  void verifyDeviceAppeared(int attempt, DeviceController* device);
  void startSDK(DeviceController* device);
  void stopSDK();
  void Debug_Log_StartSDK(const std::string& text);
  bool DeterminePRLOrFirmwareBusySomewhere();
  bool Check_If_Instantiated_Driver_Supported(std::uint16_t vendor, std::uint16_t product, bool* truly_Expected);
  void Complain_Once_For_Unsupported_Driver();
  void displayReinstallAlert();
  static fnd::Value copyDeviceParamArrayWithVenderID(int vendor, int productID, const std::string& name);
  static bool determineDeviceMatch(DeviceController* device, std::uint32_t vender_Id, std::uint32_t product_Id,
                                   std::uint32_t session_Id, bool is_Fresh_From_Os, bool honor_Session_Id);
  void fallbackCurrentDevice(DeviceController* failed);
  void setCurrentDevice(DeviceController* device) override;
  void clearCurrentDevice() { mCurrentDevice = nullptr; }
  void setCurrentDeviceAndVerify(DeviceController* device);
  void selectDeviceWithIcon(int technology, bool switchPanel) override;
  void fallBackToWiMAX() { selectDeviceWithIcon(1, true); }
  void selectDeviceWithInterfaceKey(const std::string& key) override;
  void setCurrentDeviceWithMenuItem(const std::string& title) override;
  DeviceController* findDeviceWithName(const std::string& name);
  // Whether the OMA item of the Tools menu is taken out now.
  bool isToolsOMAItemRemoved() const { return mToolsOMAItemRemoved; }
  // Start attempts of the running verification chains (tests and diagnostics): how many
  // verification runs are scheduled now.
  size_t pendingVerifications() const;

  // =========================================== connect, disconnect, auto connect (_Connect.cpp)
  void userConnect(const std::string& sender);
  void userDisconnect(const std::string& sender);
  void userConnectDefered();
  void userDisconnectDefered();
  // `userConnect` answering BOOL: the user connect of the current device with its refusals.
  bool userConnectWithRefusals();
  void userConnect() override { userConnectWithRefusals(); }
  void userConnectFromButton() { userConnect(std::string()); }
  void setUserConnectPending(const std::optional<std::string>& catagory);
  const std::optional<std::string>& userConnectPending() const { return mUserConnectUsingTechnology; }
  bool connectWithProfile(const fnd::Value& profile, bool userInvoked, const std::string& usingTechnology);
  void connectWithRepresentedDevice(DeviceController* device);
  void connectToCurrentDeviceIfNoValidConnection();
  bool allowSwitchTechnology() override;
  void connect() override;
  void connectUsingDevice(DeviceController* device);
  void userDisconnectIfConnected();
  void disconnect() override;
  void disconnectAll();
  void setAutoConnect(bool on) override;
  void setAutoConnectOn() override { setAutoConnect(true); }
  void checkAutoConnectTimer(double seconds) override;
  void checkAutoConnect() override;
  void shouldBeConnected() override;
  void shouldBeConnected(bool wish, const std::string& toTechnology);
  bool shouldAutoConnect(DeviceController* device, bool onlyIfDeviceIsCurrent) override;
  bool isAutoConnectSetForTechnology(const std::string& catagory);
  void setAutoConnectForTechnology(const std::string& catagory, bool state);
  void stopConnectionRetriesAndTurnOffAutoConnect() override;
  void queueReconnectAttempt() override;
  int reconnectCount() override { return mReconnectCount; }
  void checkAttemptReconnect(DeviceController* device) override;
  void attemptReconnect();
  void stopConnectionRetries() override;
  void pppConnectionIsUp(DeviceController* device) override { pppConnectionIsUp(); }
  void pppConnectionIsUp();
  void newConnectonMade();
  void playEventSound(const std::string& settingKey) override;
  void queueOpenApp(int index) { mQueuedAppsArrayIndex = index + 1; }
  void queueOpenGPSApp(int index) { mQueuedGPSArrayIndex = index + 1; }
  void setDeferredUpdate(bool deferred) { mDeferredUpdateCheck = deferred; }
  void changeProfilePriority(int tag);
  AuthorizationRef acquireRights() override;
  void relinquishRights() override;
  void createServiceIfNeeded();
  bool userAgreedToRoaming() const { return mUserAgreedToRoaming; }

  // ====================================================== periodic task and window (_UI.cpp)
  void periodicTask();
  void checkUI() override;
  void checkFastUI();
  void checkUIConnectDisconnectOnly() override;
  void Get_Enabled_Communications_Status(unsigned* status_Group_Wimax, unsigned* status_Group_Cell_Modem_1,
                                         unsigned* status_Group_Cell_Modem_2, unsigned* status_Group_Wifi,
                                         unsigned* status_Group_Ethernet, unsigned* status_Group_Dialup);
  std::string connectionStateStringForDeviceOfTechnology(int technology);
  std::string getRoamingLegend(long eri);
  static bool isInternationalRoaming(long eri);
  // The "my networks" menu; nullopt for no menu (airplane mode, or the controller has none).
  std::optional<std::vector<Profile_Menu_Item>> createProfileMenuForCurrentDeviceTechnology();
  bool searchMessageToggle() override { return mSearchMessageToggle; }
  void toggleSearchMessage() { mSearchMessageToggle = !mSearchMessageToggle; }
  void setSearchMessageToggle(bool) override { mSearchMessageToggle = false; }
  void resetSearchMessageToggle() override;
  std::string resettingMessage() override;
  bool Get_Wifi_Enabled_Status(bool) { return false; }
  int remapDeviceConnectState(int state) override;
  static std::string computeElapsedTimeString(unsigned milliseconds);
  void showSignalStrength();
  void showSignalStrength(DeviceController* device);
  void showRoamingStatus();
  void clearLastERI() override;
  int lastERI() const { return mLastERI; }
  void showConnectionInfo();
  void showConnectionInfo(DeviceController* device) override;
  void showDeviceStatus();
  void showDeviceStatus(DeviceController* device) override;
  void updateApplicationIcon(int) override {}
  void updateBatteryStatus() {}

  // Device_Status_Host: the state and back panel the status push reads and writes.
  bool airplaneMode() override { return mAirplaneMode != 0; }
  std::optional<int> interfaceStatus(const std::string& catagory) override;
  bool displayOMAMessage() override { return mDisplayOMAMessage; }
  std::uint32_t displayOMAMessageType() override { return mDisplayOMAMessageType; }
  bool deviceResetting() override { return mDeviceResetting; }
  bool resettingAfterOMA() override { return mResettingAfterOMA; }
  bool resettingBeforeOMA() override { return mResettingBeforeOMA; }
  bool quickCancelConnect() override { return mQuickCancelConnect; }
  bool appQuitting() override;
  fnd::Value findProfileForTechnology(const std::string& catagory, bool ignoreMode) override;
  bool Is_Skin_Choice_Product_Q_Lattice() override;
  bool Is_Skin_Choice_Product_Q_Lattice_Pre_2_04() override;
  bool Is_Skin_Choice_Product_2_28_Tarvel() override;
  bool Is_Skin_Choice_Product_Classic_Tarvel() override;
  std::optional<std::string> featureFileReadyText() override;
  void Update_Connection_Status_Text(const std::string& text, int technology_Icon) override;
  void Update_Service_Status_Text(const std::string& text, int technology_Icon) override;
  void Connect_Action_And_Target_For_Connect_Button_Grouping(DeviceController* target, Connect_Button_Action action,
                                                             int technology_Icon) override;
  void Change_Connection_Status_13_State_Graphics(int state, int technology_Icon) override;
  void Change_State_Via_Enum_For_GPRS_Cdma_LED_Light(int state) override;
  void Set_GUI_States_Internet_Connectivity_Possible(bool possible, DeviceController* device) override;
  void Change_State_Indicating_Idle_Device_Locked(int technology_Icon) override;

  // ================================================ airplane mode, sleep, quitting (_Power.cpp)
  void setAirplaneMode(int mode);
  void toggleAirplaneMode();
  void machineWillSleep();
  void machineDidWake();
  void wakeDevices();
  bool isMachineSleeping() const { return mIsMachineSleeping; }
  // 1 quit now, 2 quit later.
  int readyToTerminate();
  void deviceDisconnected(DeviceController* device) override;

  // ===================================================== provisioning commands (_Provisioning.cpp)
  void resetToFactorySettings();
  void startIOTA();
  void startOMA() override { startOMAType(1); }
  int startOMAType(unsigned type);
  void cancelOMA();
  void checkForAutomaticUpdates(DeviceController* device);
  void doActivationSuccessDialog() override;
  void queueActivationSuccessDialog(bool queued) override { mShowDeferredActivationDialog = queued; }
  bool isActivationSuccessDialogQueued() override { return mShowDeferredActivationDialog; }
  void setDisplayOMAMessage(DeviceController* device, int phase) override;
  void clearDisplayOMAMessage() override;
  void clearDisplayOMAMessageOnlyIfItIsCancel();
  void setDeviceResetting(bool resetting) override { setDeviceResetting_deviceIsDualValid(resetting, false, false); }
  void setDeviceResetting_deviceIsDualValid(bool resetting, bool deviceIsDualValid, bool deviceIsDual) override;
  bool isDeviceResetting() override { return mDeviceResetting; }
  bool isDeviceResettingDualDevice() const { return mIsResettingDualDeviceValid && mIsResettingDualDevice; }
  void queueDeviceReset(bool queued) override { mDeviceNeedsReset = queued; }
  bool isWaitingForReset() override { return mDeviceNeedsReset; }
  void setDeviceResettingAfterOMA() override { mResettingAfterOMA = true; }
  bool isDeviceResettingAfterOMA() const { return mResettingAfterOMA; }
  void clearDeviceResettingAfterOMA();
  void setDeviceResettingBeforeOMA() override { mResettingBeforeOMA = true; }
  bool isDeviceResettingBeforeOMA() const { return mResettingBeforeOMA; }
  void clearDeviceResettingBeforeOMA() override;
  void setActivationFailed() { mActivationFailed = true; }
  void clearActivationFailed() { mActivationFailed = false; }
  bool activationFailed() const { return mActivationFailed; }

 private:
  // A delayed call on the manager's loop that does nothing once the manager is gone.
  std::shared_ptr<fnd::Timer> performAfterDelay(double delay, std::function<void()> fn,
                                                fnd::ModeSet modes = fnd::Mode::Default());
  void performOnMainThread(std::function<void()> fn);
  void log(const std::string& line) const;
  // A localised text of the controller; `fallback` when there is none.
  static std::string localized(const std::string& key, const std::string& fallback);
  static std::string localized(const std::string& key) { return localized(key, key); }
  static int alert(const std::string& message, const std::string& info, bool allowIgnore, bool allowCancel,
                   const std::string& defaultButton = {}, const std::string& otherButton = {});
  bool autoConnectPreference() const;
  void scheduleVerification(int attempt, DeviceController* device, double delay);
  std::optional<fnd::Value> loadBundleDictionary(const std::string& name);
  // The profile manager given, else the shared one (registered once it is made).
  ProfileManagerServices* profileManager() const;
  bool isResetInProgressOrQueued() const { return mDeviceResetting || mDeviceNeedsReset; }

  fnd::RunLoop* mLoop;
  fnd::Date mTickOrigin;  // tick 0 of the roaming flash (1/60 s ticks)
  std::shared_ptr<int> mAliveToken;
  std::vector<std::weak_ptr<fnd::Timer>> mDelayedCalls;
  fnd::NotificationCenter::Token mSleepObserver = 0, mWakeObserver = 0;

  DeviceController* mCurrentDevice = nullptr;
  Device_Manager_Window* mUIDelegate = nullptr;
  bool mViewGiven = false;
  int mAirplaneMode = 0;
  int mReconnectCount = 0;
  int mQueuedAppsArrayIndex = 0;
  int mQueuedGPSArrayIndex = 0;
  std::unique_ptr<HelperAuthorization> mAuthorization;
  int mLastTechnology = 0;
  std::optional<std::string> mUserConnectUsingTechnology;
  std::optional<std::string> mDisconnectedStatusMessage;
  Device_Manager_Tree* mHardwareDataSource = nullptr;
  bool mTreeGiven = false;
  ProfileManagerServices* mProfileManager = nullptr;
  bool mProfilesGiven = false;
  std::map<std::string, DeviceController*> mTechnologySignalDevices;
  std::map<std::string, bool> mAutoConnectFlags;
  std::map<std::uint16_t, std::shared_ptr<DeviceController>> mSupportedVenderDictionary;
  std::map<std::uint16_t, std::string> mVenderClassNames;
  std::optional<fnd::Value> mDeviceNameTranslationForOMAUpdates;
  std::optional<fnd::Value> mDeviceNameTranslationForDSA;
  std::optional<fnd::Value> mClientInitiatedAutomaticUpdateCheckFrequencies;
  std::optional<std::vector<std::string>> cinrLookupTable_;
  std::vector<std::string> rssiLookupTable_;
  int mMinSignalStrength = -105;
  bool mUserAgreedToRoaming = false;
  bool mSearchMessageToggle = false;
  std::shared_ptr<fnd::Timer> mSearchMessageToggleTimer;
  std::shared_ptr<fnd::Timer> mStartAutoConnectTimer;
  bool mDisplayOMAMessage = false;
  unsigned mDisplayOMAMessageType = 0;
  std::shared_ptr<fnd::Timer> mDisplayOMAMessageTimeout;
  std::optional<fnd::Date> mDisplayOMAStartTime;
  bool mWaitForWiMAXDevice = false;
  bool mWaitFor3gDevice = false;
  bool mPausedInModal = false;
  bool mDeviceResetting = false;
  bool mActivationFailed = false;
  bool mDeviceNeedsReset = false;
  bool mShowDeferredActivationDialog = false;
  bool mDeferredUpdateCheck = false;
  bool mResettingAfterOMA = false;
  bool mResettingBeforeOMA = false;
  bool mSwitchingTo3gInvoked = false;
  bool mMyAccountsPagePending = false;
  bool mHasConnected = false;
  bool mDualModeDevieInUse = false;
  bool m3gFallbackEnabled = false;
  bool mAppTryingToTerminate = false;
  bool mIsMachineSleeping = false;
  bool mAllowDevicesToStart = true;
  bool mIsResettingDualDeviceValid = false;
  bool mIsResettingDualDevice = false;
  bool mConnectionCounted = false;
  bool mQuickCancelConnect = false;
  bool mBlockingOpenSdkAnimation = false;
  bool user_Warned_Once_About_Incompatible_Drivers = false;
  bool mUserAlreadyChoseToStayConnected = false;
  bool mCachedEriNeedsRedrawFlush = false;
  std::map<std::string, std::vector<std::string>> mERIDictionary;
  bool mHasERIList = false;
  long mLastERI = -1;
  bool mFlashState = false;
  std::uint32_t mTimeForNextFlashStateChange = 0;
  int m_status_Wimax = 0, m_status_Cell_Modem_1 = 0, m_status_Cell_Modem_2 = 0, m_status_Wifi = 0,
      m_status_Ethernet = 0, m_status_Dialup = 0;
  unsigned startSDK_Diagnostics_Counter = 0;
  unsigned debug_Bad_4g_Disabled_Status_Counter = 0, debug_Bad_Cell_Disabled_Status_Counter = 0,
           debug_Bad_Cell_Modem_Connect_Status_Counter = 0;
  std::optional<fnd::Date> g_Timer_Start_Backpanel_checkFastUI;
  unsigned mPreviousPowerbarsDebugTotal = 0, mDeviatingPowerbarsDebugTotal = 0;
  Powerbars_Record mPreviousPowerbars, mPreviousMaxPowerbars;
  // The OMA item of the Tools menu is out.
  bool mToolsOMAItemRemoved = false;
  // Re-entry guards of connect() and of the automatic-connect decision.
  bool mConnectRunning = false;
  bool mShouldBeConnectedRunning = false;
  // Verification runs scheduled now, with their device (one chain per device).
  std::vector<std::pair<DeviceController*, std::weak_ptr<fnd::Timer>>> mVerifications;
};

}  // namespace devices
