// NQLDeviceManager: the connect road. User connect and disconnect, the profile choice, refusals and
// roam guard, automatic connect, the bounded reconnect after a dropped connection, the work done
// when a connection comes up, event sounds and the network service made on demand.

#include <errno.h>
#include <fmt/format.h>

#include <algorithm>

#include "app_services/Resource_Path.h"
#include "controller_api/Controller_Device_Manager_Services.h"
#include "controller_api/Controller_Device_Services.h"
#include "controller_api/Controller_Services.h"
#include "devices/BASAuthorizationClientInterface.h"
#include "devices/DeviceController.h"
#include "devices/DeviceTexts.h"
#include "devices/Device_Manager_Tree.h"
#include "devices/Device_Manager_Window.h"
#include "devices/HardwareNodeServices.h"
#include "devices/NQLDeviceManager.h"
#include "devices/ProfileManagerServices.h"
#include "foundation/Files.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Strings.h"
#include "foundation/UserDefaults.h"
#include "settings_and_logs/NQLSettings.h"

namespace devices {
namespace {

app::Controller_Device_Manager_Services* role() { return app::Controller_Role<app::Controller_Device_Manager_Services>(); }
app::Controller_Device_Services* deviceRole() { return app::Controller_Role<app::Controller_Device_Services>(); }

bool isOstrowave() {
  auto* r = deviceRole();
  return r && r->Is_Skin_Choice_Product_Ostrowave();
}

bool isKestrelCanada() {
  app::Controller_Services* c = app::tarvelCMAppDelegate();
  return c && c->Is_Skin_Choice_Kestrel_Canada();
}

bool equalsIgnoringCase(const std::optional<std::string>& a, const char* b) {
  // A setting that is absent matches nothing, so callers can pass the optional from stringForKey
  // without testing it first.
  if (!a) return false;
  std::string x = *a, y = b;
  std::transform(x.begin(), x.end(), x.begin(), [](unsigned char ch) { return std::tolower(ch); });
  std::transform(y.begin(), y.end(), y.begin(), [](unsigned char ch) { return std::tolower(ch); });
  return x == y;
}

// Sets a flag for the time of a scope.
class Guard {
 public:
  // The destructor clears the flag on each way out of the scope. It sets false instead of
  // restoring the earlier value, so test the flag before making a Guard, or an inner one would
  // release the outer one early.
  explicit Guard(bool& flag) : flag_(flag) { flag_ = true; }
  ~Guard() { flag_ = false; }

 private:
  bool& flag_;
};

constexpr const char* kDefaultRoamGuardText = "You have roamed outside of the Ostro 3G coverage area. Service not available.";

}  // namespace

// ----------------------------------------------------------------------------- user requests

void NQLDeviceManager::userConnect(const std::string&) { performOnMainThread([this] { userConnectDefered(); }); }

// The string argument is ignored; the work goes to userDisconnectDefered on the main thread.
void NQLDeviceManager::userDisconnect(const std::string&) { performOnMainThread([this] { userDisconnectDefered(); }); }

// Passes a null profile, so connectWithProfile looks one up for the technology of the current
// device. Without a current device the request ends after the data source has been told.
void NQLDeviceManager::userConnectDefered() {
  if (mHardwareDataSource) mHardwareDataSource->interfaceChanged(std::string("Dummy Key"), false);
  if (mCurrentDevice) {
    setUserConnectPending(std::nullopt);
    connectWithProfile(fnd::Value(), true, mCurrentDevice->getHardwareCatagory());
  }
}

// Makes both refusals before any state changes. True means the request was handed to connect(),
// not that a connection started: connect() can still stop at airplane mode, the roam guard or a
// device that is not ready.
bool NQLDeviceManager::userConnectWithRefusals() {
  if (mCurrentDevice && mCurrentDevice->isProbablyUpdatingFirmwareOrPrl()) {
    if (app::tarvelCMAppDelegate()) {
      log("Cannot honor connect request now because device still waiting for firmware updater to terminate, or for PRL update to complete");
      alert(localized("Device_Manager_Device_Update_Busy_1"), localized("Device_Manager_Device_Update_Busy_2"), true,
            false);
    }
    return false;
  }
  if (mHardwareDataSource && mCurrentDevice && !mHardwareDataSource->shouldBeConnectedTo(mCurrentDevice->getHardwareCatagory())) {
    if (mHardwareDataSource->getInterfaceStatus("WiFi") == 7) {
      alert(localized("Connection Not Allowed"), localized("MULTIPLE_CONNECTIONS_CONNECT_WIFI"), false, false);
    } else {
      log(fmt::format("4G Status: {}\t 3G Status: {}", mHardwareDataSource->getInterfaceStatus("WiMAX"),
                      mHardwareDataSource->getInterfaceStatus("CDMA Devices")));
      alert(localized("Connection Not Allowed"), localized("MULTIPLE_CONNECTIONS_CONNECT"), false, false);
    }
    return false;
  }
  if (mUIDelegate) mUIDelegate->Inform_GUI_Modem_Attempting_Connect();
  // Must come before connect(). With the preference off, shouldBeConnected(w, c) returns early
  // when w is true, so the automatic road does not start a connect of its own beside the user's.
  setAutoConnect(false);
  connect();
  return true;
}

// An empty optional clears the pending technology and is logged as "(null)".
void NQLDeviceManager::setUserConnectPending(const std::optional<std::string>& catagory) {
  mUserConnectUsingTechnology = catagory;
  log(fmt::format("setUserConnectPending: {}", catagory.value_or("(null)")));
}

// A null profile means "find one for this technology". The profile found is stored in the profile
// manager and the device before the later checks, so it stays set even when the attempt is then
// declined.
bool NQLDeviceManager::connectWithProfile(const fnd::Value& given, bool userInvoked, const std::string& usingTechnology) {
  fnd::Value profile = given;
  if (profile.isNull() && profileManager()) profile = profileManager()->findProfileForTechnology(usingTechnology, !userInvoked);
  if (profileManager()) profileManager()->setCurrentProfile(profile);
  if (mCurrentDevice) mCurrentDevice->setProfileManagerProfile(profile);
  // A user request goes on without a profile; an automatic one ends here, after the null profile
  // has already replaced the current one.
  if (profile.isNull() && !userInvoked) return false;
  // The question is put for automatic attempts outside a reconnect round. During a round
  // mReconnectCount is above 0, so the user is not asked again for each retry.
  if (!userInvoked && profile["Veldra Profile Mode"].toString() == "Prompt" && mReconnectCount == 0) {
    // The state as the device reports it: a WiMAX device tells "searching" from its scan, not
    // from a stored state.
    if (mCurrentDevice && mCurrentDevice->connectionState() == kStateSearchingForNetwork) return false;
    std::string name = profile["Veldra Profile Name"].toString();
    if (isKestrelCanada() && profile["Veldra Profile Type"].toString() == "Carrier") {
      std::string translated = app::Controller_Text(name);
      // "#####" is taken as the sign that no translation exists, and the stored profile name is
      // kept.
      if (translated != "#####") name = translated;
    }
    const std::string text = DeviceTexts::fillPattern(localized("AUTO_CONNECT"), name);
    // A result of 1 is the second button, No. Declining also turns the saved preference off, so
    // the same question does not come back at the next automatic check.
    if (alert(localized("Auto Connect"), text, false, true, localized("Button_Yes"), localized("Button_No")) == 1) {
      setAutoConnect(false);
      return false;
    }
  }
  log(fmt::format("Make Connection, User Invoked: {}", userInvoked ? 1 : 0));
  // User requests pass through the refusals with their alerts; automatic ones go straight to
  // connect(), whose own checks still apply.
  if (userInvoked) return userConnectWithRefusals();
  connect();
  return true;
}

// The device is made current first because userConnectWithRefusals and connect() work on
// mCurrentDevice. This road does not look up a profile.
void NQLDeviceManager::connectWithRepresentedDevice(DeviceController* device) {
  if (!device) return;
  if (device != mCurrentDevice) setCurrentDevice(device);
  userConnectWithRefusals();
}

// Counts as an automatic attempt: a missing profile ends it quietly and a profile in Prompt mode
// asks first.
void NQLDeviceManager::connectToCurrentDeviceIfNoValidConnection() {
  if (!mCurrentDevice || !mHardwareDataSource) return;
  if (!mHardwareDataSource->anyValidConnectionCheckingCurrentTechnology(true, true))
    connectWithProfile(fnd::Value(), false, mCurrentDevice->getHardwareCatagory());
}

// Asks the user when the current device's profile is in Prompt mode; in any other mode, or with no
// device, the switch is allowed at once. The first button, result 0, allows it.
bool NQLDeviceManager::allowSwitchTechnology() {
  if (!mCurrentDevice) return true;
  if (mCurrentDevice->getProfileManagerProfile()["Veldra Profile Mode"].toString() != "Prompt") return true;
  return alert(localized("SWITCH_TECHNOLOGIES"), localized("CHANGE_CONNECTION_PROMPT"), false, true, "Yes", "No") == 0;
}

// A call that arrives while connectUsingDevice is still running is dropped, not queued, so two
// attempts cannot overlap.
void NQLDeviceManager::connect() {
  if (mConnectRunning) return;
  Guard running(mConnectRunning);
  connectUsingDevice(mCurrentDevice);
}

// Runs the checks that can refuse before it touches mConnectionCounted or the quick cancel state.
// A refused attempt therefore leaves nothing of the connecting display to take back.
void NQLDeviceManager::connectUsingDevice(DeviceController* d) {
  if (!d || mAirplaneMode != 0) return;
  if (d->isProbablyUpdatingFirmwareOrPrl()) {
    log("Avoided connect attempt because device still waiting for firmware updater to terminate, or for PRL update to complete");
    return;
  }
  // The retry goes through connect(), so it uses whichever device is current ten seconds later and
  // repeats all the checks. While the device is still not started, each retry schedules the next.
  if (!d->isSDKStarted()) {
    log("Connect being delayed 10 seconds to wait for device");
    performAfterDelay(10.0, [this] { connect(); });
    return;
  }
  d->clearDisconnecting();
  // Once given, the agreement lasts through the retries of a reconnect round. pppConnectionIsUp
  // and stopConnectionRetries withdraw it, and the next roaming attempt asks again.
  if (!mUserAgreedToRoaming && d->shouldShowRoamGuardDialog()) {
    const int eri = d->getERI();
    log(fmt::format("ERI: {}", eri));
    const bool ostrowave = isOstrowave();
    const bool international = isInternationalRoaming(eri);
    const bool internationalAllowed = fnd::UserDefaults::standardUserDefaults().integerForKey("Roaming Allow International") == 1;
    // International roaming without the preference set to 1 is refused outright: the alert
    // informs, and the user cannot choose to go on.
    if (international && !internationalAllowed) {
      std::string text;
      if (ostrowave) {
        text = localized("kRoamGuardWarningText", kDefaultRoamGuardText);
      } else {
        // The program's short name fills both %@ places in the text, with "airdeck" standing in
        // when the pointer is null.
        const std::string process = program_invocation_short_name ? program_invocation_short_name : "airdeck";
        text = fnd::substitute(
            "You do not currently have International Roaming enabled.  To enable in the %@ client, go to %@ "
            ">Preferences... >Hardware tab >Select an item in the device list >Edit Device Settings",
            process, process);
      }
      alert("Roam Guard", text, ostrowave, false);
      setAutoConnect(false);
      return;
    }
    const std::string text = international ? localized("kRoamGuardWarningText", kDefaultRoamGuardText)
                                           : localized("kRoamGuardWarningDomesticText", kDefaultRoamGuardText);
    // With this skin roaming ends in a refusal whether it is domestic or international, so
    // mUserAgreedToRoaming is not set on this path.
    if (ostrowave) {
      alert(localized("Roam Guard"), text, true, false);
      setAutoConnect(false);
      return;
    }
    // Here the user may choose. A result of 1 declines and turns automatic connect off; otherwise
    // the agreement is remembered and the connect goes on.
    if (alert(localized("Roam Guard"), text, false, true) == 1) {
      setAutoConnect(false);
      return;
    }
    mUserAgreedToRoaming = true;
  }
  // Asked on each attempt that gets this far, retries included. Declining ends this attempt but,
  // unlike the roam guard, leaves automatic connect as it was.
  if (isKestrelCanada() && alert(localized("kPacketDataConnectionAlert"), "", true, true) == 1) return;
  // Reset for each attempt so that pppConnectionIsUp treats the next connection as new. Without
  // this, a second connection would bring no sound, no connection event and no end to the retry
  // round.
  mConnectionCounted = false;
  setQuickCancelConnect(true);
  showDeviceStatus();
  if (d->getActiveProfile() == 0 && !d->performingDeviceSelfActivation()) d->setActiveProfile(1);
  if (mUIDelegate) mUIDelegate->Inform_GUI_Modem_Attempting_Connect();
  const int r = d->connect();
  // Results 0 and -35 leave quick cancel on; any other result means the attempt did not start, and
  // the display set just before is taken back.
  if (r != 0 && r != -35) {
    setQuickCancelConnect(false);
    showDeviceStatus();
  }
}

// Tells the device that the user asked for this before the disconnect itself. Turning off
// automatic connect and clearing the retry count keep both roads from bringing the connection
// straight back.
void NQLDeviceManager::userDisconnectDefered() {
  Inform_GUI_Modem_Attempting_Disconnect();
  if (mCurrentDevice && mCurrentDevice->isConnected()) mCurrentDevice->startUserDisconnect();
  log("User Disconnect");
  setAutoConnect(false);
  disconnect();
  stopConnectionRetries();
}

void NQLDeviceManager::userDisconnectIfConnected() {
  if (mCurrentDevice && mCurrentDevice->isConnected()) userDisconnect(std::string());
}

void NQLDeviceManager::disconnect() {
  if (!mCurrentDevice) return;
  Inform_GUI_Modem_Attempting_Disconnect();
  mCurrentDevice->disconnect();
}

// Covers each supported controller that is connected, not just the current device. The automatic
// connect preference and the retry count stay as they are.
void NQLDeviceManager::disconnectAll() {
  Inform_GUI_Modem_Attempting_Disconnect();
  for (DeviceController* c : supportedVenderControllers())
    if (c->isConnected()) c->disconnect();
}

// ----------------------------------------------------------------------------- automatic connect

void NQLDeviceManager::setAutoConnect(bool on) {
  // Either setting cancels a pending delayed switch-on, so an old timer cannot later overrule the
  // choice made now.
  if (mStartAutoConnectTimer) mStartAutoConnectTimer->invalidate();
  mStartAutoConnectTimer.reset();
  sal::NQLSettings::setPreference("Auto Connect", on);
  log(fmt::format("Auto Connect State: {}", on ? 1 : 0));
  if (mUIDelegate) mUIDelegate->Change_State_Via_Enum_For_Image_In_Panel("imagebutton:Automatic.Area:RE.Automatic", on ? 1 : 0);
  // Switching on acts at once by checking whether to connect. Switching off does not disconnect
  // anything here.
  if (on && mHardwareDataSource) shouldBeConnected();
}

// The timer turns automatic connect on. Each call replaces the one before: a call with 30 followed
// by a call with 5 fires once, five seconds after the second.
void NQLDeviceManager::checkAutoConnectTimer(double seconds) {
  if (mStartAutoConnectTimer) mStartAutoConnectTimer->invalidate();
  mStartAutoConnectTimer = performAfterDelay(seconds, [this] { setAutoConnectOn(); }, fnd::ModeSet::DefaultAndModal());
}

// Polls every five seconds while the WiMAX device is awaited. With the deferred activation dialog
// flag set, the check is dropped without another being scheduled.
void NQLDeviceManager::checkAutoConnect() {
  if (mWaitForWiMAXDevice) {
    performAfterDelay(5.0, [this] { checkAutoConnect(); }, fnd::ModeSet::DefaultAndModal());
    return;
  }
  if (!mShowDeferredActivationDialog && mHardwareDataSource) shouldBeConnected();
}

// Judges the current device against the wish for its technology. When that is not CDMA, it goes on
// to look for a CDMA device that is still connected, so that one can be disconnected if it is no
// longer wanted.
void NQLDeviceManager::shouldBeConnected() {
  if (!mCurrentDevice || mWaitForWiMAXDevice || mWaitFor3gDevice || mSwitchingTo3gInvoked ||
      mCurrentDevice->isModemLocked())
    return;
  auto wish = [this](const std::string& catagory) {
    return mHardwareDataSource && mHardwareDataSource->shouldBeConnectedTo(catagory);
  };
  const std::string catagory = mCurrentDevice->getHardwareCatagory();
  if (catagory == kCatagoryWiMAX) shouldBeConnected(wish(kCatagoryWiMAX), kCatagoryWiMAX);
  if (catagory == kCatagoryCDMA) {
    shouldBeConnected(wish(kCatagoryCDMA), kCatagoryCDMA);
    return;
  }
  DeviceController* connected3G = nullptr;
  for (DeviceController* c : supportedVenderControllers())
    if (c->getHardwareCatagory() == kCatagoryCDMA && c->isConnected() && c->isSDKStarted()) {
      connected3G = c;
      break;
    }
  if (!connected3G) return;
  // The two-argument overload reads mCurrentDevice, so the connected CDMA device is put there for
  // the call and the real one is put back afterwards. A new early return between the two would
  // leave the wrong device current.
  DeviceController* previous = mCurrentDevice;
  mCurrentDevice = connected3G;
  shouldBeConnected(wish(kCatagoryCDMA), kCatagoryCDMA);
  mCurrentDevice = previous;
}

// Brings the current device in line with the wish w for technology c: it disconnects when
// connected but unwanted, and connects when wanted and ready. mPausedInModal stays true until any
// return, through the local Unpause, and nested calls are dropped.
void NQLDeviceManager::shouldBeConnected(bool w, const std::string& c) {
  if (mShouldBeConnectedRunning) return;
  Guard running(mShouldBeConnectedRunning);
  mPausedInModal = true;
  struct Unpause {
    bool& flag;
    ~Unpause() { flag = false; }
  } unpause{mPausedInModal};

  const bool a = autoConnectPreference();
  DeviceController* d = mCurrentDevice;
  // With the preference off a wanted connection is not started, yet an unwanted one is still ended
  // below.
  if (!d || (w && !a)) return;
  // An interface status of 1 or less cancels the wish. A connected device is then disconnected
  // even though w came in as true, and the alert is skipped if the status is still that low.
  if (mHardwareDataSource && mHardwareDataSource->getInterfaceStatus(c) <= 1) w = false;
  if (d->isConnected() && !w) {
    if (mUserAlreadyChoseToStayConnected) return;
    Inform_GUI_Modem_Attempting_Disconnect();
    d->disconnect();
    if (mHardwareDataSource && mHardwareDataSource->getInterfaceStatus(c) > 1) {
      // Keeps the part before the first space: "CDMA Devices" gives "CDMA". Without a space, find
      // returns npos and the whole string is used, as with "WiMAX".
      const std::string word = c.substr(0, c.find(' '));
      const std::string text = DeviceTexts::fillPattern(localized("MULTIPLE_CONNECTIONS_DISCONNECT"), word);
      HardwareNodeServices* node = d->getNodeForDevice();
      const bool quiet = (d->isConnected() && node && !node->isChildInUse()) || d->isDeviceDisabledSettingSet();
      if (!quiet) alert(localized("Disconnected"), text, false, false);
    }
    return;
  }
  // All of these must hold before an automatic attempt. When one fails, the log lines at the end
  // of the method print the same inputs one by one, so a condition added here belongs there too.
  const bool ready = !d->connectionCallbackExists() && !d->isConnected() && !d->isConnectionQueued() &&
                     (d->connectionState() == kStateIdle || d->connectionState() == kStateSearchingForNetwork) &&
                     d->isEnabled() && d->isActivated() && d->isNaiValid() && !mDisplayOMAMessage &&
                     !mDeviceResetting && !mDeviceNeedsReset && !d->performingOMA() && !d->performingIOTA() &&
                     !d->performingActivation() && !d->isProbablyUpdatingFirmwareOrPrl();
  if (!w) return;
  // Connected where it should be: nothing keeps it from connecting, there is nothing to do.
  if (d->isConnected()) return;
  if (ready) {
    if (mWaitForWiMAXDevice || mWaitFor3gDevice) {
      performAfterDelay(5.0, [this] { checkAutoConnect(); }, fnd::ModeSet::DefaultAndModal());
    } else {
      connectWithProfile(fnd::Value(), false, c);
    }
    return;
  }
  // A connect already under way also makes ready false; it is normal, so it gets one line instead
  // of the full warning.
  if (d->connectionState() == kStateConnecting) {
    log("Auto Connect Skipped, Already Connecting");
    return;
  }
  log(fmt::format("Warning: {} Should Be Connected, but something prevented us from connecting now.", c));
  log(fmt::format("\t\tConnection Callback: {:x}", d->connectionCallbackExists() ? 1 : 0));
  log(fmt::format("\t\tisConnected: {}", d->isConnected() ? 1 : 0));
  log(fmt::format("\t\tisQueuedConnection: {}", d->isConnectionQueued() ? 1 : 0));
  log(fmt::format("\t\tcurrent state: {}", d->connectionState()));
  log(fmt::format("\t\tisEnabled: {}", d->isEnabled() ? 1 : 0));
  log(fmt::format("\t\tisActivated: {}", d->isActivated() ? 1 : 0));
  log(fmt::format("\t\tisNaiValid: {}", d->isNaiValid() ? 1 : 0));
  log(fmt::format("\t\tmDisplayOMAMessage: {}", mDisplayOMAMessage ? 1 : 0));
  log(fmt::format("\t\tmDeviceResetting: {}", mDeviceResetting ? 1 : 0));
  log(fmt::format("\t\tmDeviceNeedsReset: {}", mDeviceNeedsReset ? 1 : 0));
  log(fmt::format("\t\tperformingOMA: {}", d->performingOMA() ? 1 : 0));
  log(fmt::format("\t\tperformingIOTA: {}", d->performingIOTA() ? 1 : 0));
  log(fmt::format("\t\tperformingActivation: {}", d->performingActivation() ? 1 : 0));
  log(fmt::format("\t\tisProbablyUpdatingFirmwareOrPrl: {}", d->isProbablyUpdatingFirmwareOrPrl() ? 1 : 0));
}

// Looks at the preference and the wish alone. Whether the device is ready to connect, or its
// technology has been switched off in mAutoConnectFlags, is not considered.
bool NQLDeviceManager::shouldAutoConnect(DeviceController* device, bool onlyIfDeviceIsCurrent) {
  if (!device || !mHardwareDataSource || !autoConnectPreference()) return false;
  if (!mHardwareDataSource->shouldBeConnectedTo(device->getHardwareCatagory())) return false;
  return !onlyIfDeviceIsCurrent || device == mCurrentDevice;
}

// A running reconnect round overrides a stored false. A technology without an entry counts as on.
bool NQLDeviceManager::isAutoConnectSetForTechnology(const std::string& catagory) {
  if (mReconnectCount != 0) return true;
  auto it = mAutoConnectFlags.find(catagory);
  return it == mAutoConnectFlags.end() || it->second;
}

void NQLDeviceManager::setAutoConnectForTechnology(const std::string& catagory, bool state) {
  mAutoConnectFlags[catagory] = state;
}

// The retries must be stopped as well, since isAutoConnectSetForTechnology answers true while the
// count is not 0. The saved "Auto Connect" preference is left alone.
void NQLDeviceManager::stopConnectionRetriesAndTurnOffAutoConnect() {
  stopConnectionRetries();
  if (mCurrentDevice) setAutoConnectForTechnology(mCurrentDevice->getHardwareCatagory(), false);
}

// ----------------------------------------------------------------------------- reconnect

void NQLDeviceManager::queueReconnectAttempt() {
  // Arms a round without connecting: 0 means no round, 1 means armed. A round already running is
  // not started over.
  if (mReconnectCount == 0) mReconnectCount = 1;
}

void NQLDeviceManager::checkAttemptReconnect(DeviceController* device) {
  // A round belongs to the device that is ready now; a call for another device ends it.
  if (device != currentReadyDevice()) {
    stopConnectionRetries();
    return;
  }
  if (mReconnectCount < 1) return;
  attemptReconnect();
}

void NQLDeviceManager::attemptReconnect() {
  DeviceController* d = mCurrentDevice;
  // These returns do not use up an attempt, so a round waits at its count until signal and device
  // are back.
  if (!d || !d->isSDKStarted() || !d->isActivated() || d->isConnected() || !d->hasSignal()) return;
  // Allows three attempts. The count goes 1 to 2 (logged as #1), 2 to 3 (#2) and 3 to 4 (#3); the
  // next call finds 4, ends the round and turns automatic connect off.
  if (mReconnectCount < 4) {
    ++mReconnectCount;
    log(fmt::format("Reconnect Atempt #{} for {}", mReconnectCount - 1, d->productName().value_or("(null)")));
    connect();
  } else {
    stopConnectionRetries();
    setAutoConnect(false);
  }
}

void NQLDeviceManager::stopConnectionRetries() {
  mUserAgreedToRoaming = false;
  mReconnectCount = 0;
}

// ----------------------------------------------------------------------------- connection up

void NQLDeviceManager::pppConnectionIsUp() {
  mUserAgreedToRoaming = false;
  if (mCurrentDevice) mCurrentDevice->setConnectionState(kStateConnected);
  // The work for a new connection is done once per attempt, even if this method runs again while
  // the connection is up. connectUsingDevice resets the flag.
  if (!mConnectionCounted) {
    mConnectionCounted = true;
    stopConnectionRetries();
    newConnectonMade();
  }
  auto* r = role();
  if (mDeferredUpdateCheck) {
    mDeferredUpdateCheck = false;
    log("Starting CCS check : mDeferredUpdateCheck pppConnectionIsUp (uncommon)");
    if (r) r->Start_Deferred_Update_Check();
  }
  if (r && r->Has_Dropdown_Drawer_Manager()) {
    // The member holds the index plus one, so that 0 can mean nothing is queued: a value of 3
    // launches index 2.
    if (mQueuedAppsArrayIndex > 0) {
      const int index = mQueuedAppsArrayIndex - 1;
      log(fmt::format("Launching Deferred App: {}", index));
      // The index is captured by value because the member is cleared right after. The role is
      // looked up again when the block runs, as it may be gone by then.
      performOnMainThread([index] {
        if (auto* later = app::Controller_Role<app::Controller_Device_Manager_Services>())
          later->Perform_Action_Programmable_Apps_Icons_Network_Ready(index);
      });
      mQueuedAppsArrayIndex = 0;
    }
    if (mQueuedGPSArrayIndex > 0) {
      const int index = mQueuedGPSArrayIndex - 1;
      log(fmt::format("Launching Deferred GPS App: {}", index));
      performOnMainThread([index] {
        if (auto* later = app::Controller_Role<app::Controller_Device_Manager_Services>())
          later->Perform_Action_Programmable_Gps_Icons_Network_Ready(index);
      });
      mQueuedGPSArrayIndex = 0;
    }
  }
  if (mCurrentDevice && mCurrentDevice->isGPSSupported() && sal::NQLSettings::isGPSEnabledOnDevice() &&
      sal::NQLSettings::isAgreed("Auto Start GPS")) {
    if (mUIDelegate) mUIDelegate->Open_Attached_Bottom_Drawer_For_GPS_Panel();
    mCurrentDevice->startNMEAStreamGPS(fnd::Value(true));
    if (mUIDelegate) mUIDelegate->Check_MNEA_Button_State();
  }
  if (!(mCurrentDevice && mCurrentDevice->isHiddenConnection()) && profileManager())
    profileManager()->handleConnectionOptionsForCurrentProfile();
  Set_GUI_States_Internet_Connectivity();
  mHasConnected = true;
  // Posted last, so observers find the connection state, the GUI and mHasConnected already up to
  // date.
  fnd::NotificationCenter::defaultCenter().post(NQLDeviceManagerConnectionIsUpNotification);
}

void NQLDeviceManager::newConnectonMade() {
  log("new connection made");
  playEventSound("Use Connected Sound");
  if (auto* r = role()) r->connectionEvent();
}

// The key serves twice: its own value must be "Yes" in any case, and the key with "Name" added
// holds the file. "Use Connected Sound" thus reads its file from "Use Connected SoundName".
void NQLDeviceManager::playEventSound(const std::string& settingKey) {
  fnd::UserDefaults& defaults = fnd::UserDefaults::standardUserDefaults();
  if (!equalsIgnoringCase(defaults.stringForKey("Sound Enabled"), "Yes")) return;
  if (!equalsIgnoringCase(defaults.stringForKey(settingKey), "Yes")) return;
  auto name = defaults.stringForKey(settingKey + "Name");
  if (!name || name->empty()) return;
  std::optional<std::string> path = *name;
  // A name without a slash is looked up among the application's resources; one with a slash is
  // used as a path as it stands.
  if (name->find('/') == std::string::npos) {
    if (app::Resource_Path* redirect = app::NS_Bundle_Approve::Redirect_Bundle()) {
      path = redirect->Get_Resource_Path(std::string("CrossPlatform_APPLICATION/"), *name);
    } else {
      app::Resource_Path bundleOnly;
      path = bundleOnly.Get_Resource_Path(std::string("CrossPlatform_APPLICATION/"), *name);
    }
  }
  if (!path || !app::Resource_Path::Validate_File_Path(*path)) return;
  if (auto* r = role()) r->Play_Sound_File(*path);
}

// Moves the profile at index tag to the front and keeps the order of the rest: with A, B, C and
// tag 2 the list becomes C, A, B. Tag 0, a negative tag or one past the end changes no order, but
// automatic connect is turned off in each case.
void NQLDeviceManager::changeProfilePriority(int tag) {
  fnd::Value::Array profiles = sal::NQLSettings::getDictionaryArrayForKey(std::string("%@ Profiles"));
  if (tag > 0 && static_cast<size_t>(tag) < profiles.size()) {
    // Copied before the erase, which destroys the element in the array.
    fnd::Value chosen = profiles[static_cast<size_t>(tag)];
    profiles.erase(profiles.begin() + tag);
    profiles.insert(profiles.begin(), chosen);
    sal::NQLSettings::changeDictionaryArray(profiles, std::string("%@ Profiles"));
  }
  setAutoConnect(false);
}

// ----------------------------------------------------------------------------- network service

AuthorizationRef NQLDeviceManager::acquireRights() {
  // The authorization is made once and reused until relinquishRights. mAuthorization keeps
  // ownership, so callers must not use the returned reference after that.
  if (mAuthorization) return mAuthorization.get();
  if (auto* r = role()) r->Close_Splash_Screen();
  mAuthorization = std::make_unique<HelperAuthorization>();
  return mAuthorization.get();
}

void NQLDeviceManager::relinquishRights() { mAuthorization.reset(); }

// Does nothing when the device already has a saved service ID. Otherwise it completes the device's
// XML template, has the service created with acquired rights, and saves the ID found in the reply.
void NQLDeviceManager::createServiceIfNeeded() {
  DeviceController* d = mCurrentDevice;
  if (!d || d->savedServiceID()) return;
  std::optional<std::string> templatePath;
  if (app::Resource_Path* redirect = app::NS_Bundle_Approve::Redirect_Bundle()) {
    templatePath = redirect->Get_Resource_Path(std::nullopt, d->getXMLServiceFileName());
  } else {
    app::Resource_Path bundleOnly;
    templatePath = bundleOnly.Get_Resource_Path(std::nullopt, d->getXMLServiceFileName());
  }
  if (!templatePath) return;
  const std::string completed = d->checkXML(*templatePath);
  AuthorizationRef rights = acquireRights();
  if (!rights) return;
  fnd::Value reply = BASAuthorizationClientInterface::createServiceWithRights(rights, completed.c_str(), "", false, false);
  const std::string* data = reply["ResultData"].string();
  // Success needs a numeric code of 0 and a string result; a reply without a code counts as a
  // failure.
  if (reply["ResultCode"].isNumber() && reply["ResultCode"].toInteger(-1) == 0 && data) {
    // Only the first 2048 bytes are searched, so an ID that starts beyond them is not found.
    const std::string text = data->substr(0, 2048);
    const std::string marker = "XXZZXXVV";
    size_t first = text.find(marker);
    if (first != std::string::npos) {
      log(fmt::format("START[{}]END", text));
      // The ID lies between two markers. In "okXXZZXXVVabcXXZZXXVV" the first is at 2, begin is 10
      // and second is 13, which gives "abc". Without a second marker the rest of the text is
      // taken.
      size_t begin = first + marker.size();
      size_t second = text.find(marker, begin);
      std::string serviceID = text.substr(begin, second == std::string::npos ? std::string::npos : second - begin);
      // The saved ID is held to 123 characters; a longer one is cut off at the end.
      if (serviceID.size() > 123) serviceID.resize(123);
      d->saveServiceID(serviceID);
    }
  } else {
    log(fmt::format("Tool Error: {}\n", -1));
  }
  // Reached after success and failure alike, so the rights do not outlast this one request.
  relinquishRights();
}

}  // namespace devices
