// NQLDeviceManager: device arrival and removal, SDK start and stop, verification with its retries,
// the current device and the ways of switching it.

#include <fmt/format.h>

#include <algorithm>

#include "controller_api/Controller_Device_Manager_Services.h"
#include "controller_api/Controller_Device_Services.h"
#include "controller_api/Controller_Services.h"
#include "devices/DeviceController.h"
#include "devices/DeviceTexts.h"
#include "devices/Device_Manager_Tree.h"
#include "devices/Device_Manager_Window.h"
#include "devices/GPSManagerServices.h"
#include "devices/NQLDeviceManager.h"

namespace devices {
namespace {

// The first check runs 1.5 s after arrival and counts as attempt 1, so 29 checks without a busy
// wait span about 43.5 s before the chain gives up.
constexpr double kVerifyInterval = 1.5;
// A busy wait reschedules the same attempt number, so time spent on a firmware or PRL update does
// not use up the 29 attempts.
constexpr double kVerifyBusyInterval = 5.0;
constexpr int kMaxStartAttempts = 29;
constexpr int kOMAMenuItemTag = 22;

// Both lookups can give null, and callers test the pointer before each use.
app::Controller_Device_Manager_Services* role() { return app::Controller_Role<app::Controller_Device_Manager_Services>(); }
app::Controller_Device_Services* deviceRole() { return app::Controller_Role<app::Controller_Device_Services>(); }

}  // namespace

// ----------------------------------------------------------------------------- arrival

void NQLDeviceManager::deviceAppeared(const fnd::Value& params) {
  if (!params.isArray()) return;
  if (!mAllowDevicesToStart) {
    log("Ignored because the app is exiting");
    return;
  }
  // Only the low 16 bits count: 0x11199 becomes 0x1199. A value that is not an integer falls back
  // to 0.
  const auto vendor = static_cast<std::uint16_t>(params[0].toInteger(0) & 0xFFFF);
  const auto product = static_cast<std::uint16_t>(params[1].toInteger(0) & 0xFFFF);
  bool expected = false;
  if (!Check_If_Instantiated_Driver_Supported(vendor, product, &expected)) {
    if (expected) Complain_Once_For_Unsupported_Driver();
    return;
  }
  DeviceController* c = controllerForVender(vendor);
  if (!c) return;
  // Only 0 lets the arrival go on. 2 means old drivers and tells the user, and other values end it
  // silently.
  const int drivers = c->driversLoaded();
  if (drivers == 2) {
    log("NQLDeviceManager doActivationSuccessDIalog DL_Old_Version");
    alert(localized("kDeviceAppearedOldDriversAlert"),
          DeviceTexts::fillPattern(localized("kDeviceAppearedOldDriversAlertInfo"), c->manufacturer()), true, false);
    return;
  }
  if (drivers != 0) return;
  // This vendor and product pair is the device in mass storage mode. It returns before any
  // controller state is touched, so the controller is not marked attached and no start is tried.
  if (vendor == 0x1199 && product == 0x0FFF) {
    log("Mass storage mode Sierra ignored from direct access");
    return;
  }
  // The abort flag has to be cleared and the device marked attached before verification is
  // scheduled, since verifyDeviceAppeared ends its chain on either one. The ids stored next are
  // what determineDeviceMatch compares on removal.
  c->setAbortStartSDK(false);
  c->setDeviceAttached(true);
  c->setVenderID(vendor);
  c->setProductID(product);
  // The session id is element 3 here and element 2 is the product name. The removal array read by
  // deviceDisappeared has another layout, with the session id at 2.
  if (params.size() > 3 && params[3].isNumber()) {
    c->setSessionID(static_cast<std::uint32_t>(params[3].toInteger(0)));
  } else {
    log("Bad objectAtIndex 3 : session_Id");
    c->setSessionID(0);
  }
  if (const std::string* name = params[2].string()) c->setProductName(*name);
  else c->setProductName(std::nullopt);
  if (!mWaitForWiMAXDevice) setBlockingOpenSdkAnimation(false);
  // startSDK returns nothing, so whether the start took is found out later by
  // verifyDeviceAppeared.
  if (!c->isSDKStartedInternally() && c->shouldAllowStartingSDK()) startSDK(c);
  if (!mWaitForWiMAXDevice) setBlockingOpenSdkAnimation(false);
  // Scheduled even when no start was made just now, so a device that was not yet allowed to start
  // is tried again.
  scheduleVerification(1, c, kVerifyInterval);
}

void NQLDeviceManager::scheduleVerification(int attempt, DeviceController* device, double delay) {
  // One chain of start attempts per device: a new one (a device plugged in again before the
  // last chain's next check) takes the place of the one still waiting, so attempts never run
  // twice as often, with two counts interleaved.
  mVerifications.erase(std::remove_if(mVerifications.begin(), mVerifications.end(),
                                      [device](const std::pair<DeviceController*, std::weak_ptr<fnd::Timer>>& v) {
                                        // One pass does two jobs: it cancels the waiting timer of
                                        // this device and drops the entries of any device whose
                                        // timer has fired, been cancelled or been destroyed. Other
                                        // devices' waiting timers stay.
                                        auto t = v.second.lock();
                                        if (t && t->isValid() && v.first == device) t->invalidate();
                                        return !t || !t->isValid();
                                      }),
                       mVerifications.end());
  // The callback keeps raw pointers to the manager and the device, so both must outlive a waiting
  // timer.
  auto timer = performAfterDelay(delay, [this, attempt, device] { verifyDeviceAppeared(attempt, device); },
                                 fnd::ModeSet::DefaultAndModal());
  // The list holds weak references and does not keep timers alive. That is why each use locks the
  // pointer and checks isValid.
  mVerifications.emplace_back(device, timer);
}

// Counts live timers instead of returning the list size, because finished entries stay in the list
// until the next scheduleVerification prunes them.
size_t NQLDeviceManager::pendingVerifications() const {
  size_t n = 0;
  for (const auto& v : mVerifications)
    if (auto t = v.second.lock(); t && t->isValid()) ++n;
  return n;
}

// One link of the chain. It ends the chain, waits with the same attempt number, finishes a
// successful start, or tries again and schedules attempt + 1. Attempt 0 comes from
// setCurrentDeviceAndVerify, and arrivals begin at 1.
void NQLDeviceManager::verifyDeviceAppeared(int attempt, DeviceController* device) {
  log(fmt::format("Entering verifyDeviceAppeared: {}\n", attempt));
  if (!device) {
    log("NOTE: verifyDeviceAppeared: ****** currentDevice is still nil somehow ! *****");
    return;
  }
  // The chain of start attempts belongs to one plug-in: once the device is pulled out it ends at
  // its next check (a new arrival starts a chain of its own). This departs on purpose from the
  // original watcher, whose chain ran on to its 29th attempt (and its fallback) against a device
  // that was no longer there.
  if (!device->isDeviceAttached()) {
    log("verifyDeviceAppeared : the device is no longer present, no further start");
    return;
  }
  // Tested before the started check, so even a running SDK gets none of the set-up below until the
  // update is over.
  if (DeterminePRLOrFirmwareBusySomewhere()) {
    log("verifyDeviceAppeared : Firmware or PRL definitely busy for this device object. rescheduling after 5 seconds wait.");
    // Gives Debug_Log_StartSDK a new allowance of lines for the starts that follow the wait.
    startSDK_Diagnostics_Counter = 0;
    scheduleVerification(attempt, device, kVerifyBusyInterval);
    return;
  }
  if (device->isSDKStartedInternally()) {
    log(fmt::format("Started Successfully on Attempt: {}\n", attempt));
    device->checkDiagnostics();
    device->setStorageEnabled(false);
    // Airplane mode wins over everything else. Otherwise a disabled device is enabled only if its
    // own disabled setting is not set.
    if (mAirplaneMode != 0) {
      device->disableDevice();
    } else if (!device->isEnabled() && !device->isDeviceDisabledSettingSet()) {
      device->enableDevice();
    }
    // The flag remembers whether the menu item is out, so the menu is touched only when support
    // for OMA differs from that of the last verified device.
    if (device->supportsOMA()) {
      if (!mToolsOMAItemRemoved) {
        mToolsOMAItemRemoved = true;
        if (auto* r = role()) r->Set_Tools_Menu_Item_Present(kOMAMenuItemTag, false);
      }
    } else if (mToolsOMAItemRemoved) {
      mToolsOMAItemRemoved = false;
      if (auto* r = role()) r->Set_Tools_Menu_Item_Present(kOMAMenuItemTag, true);
    }
    // A reset goes first. The deferred dialog then keeps its flag and waits for a later successful
    // check.
    if (mDeviceNeedsReset) {
      log("****** resetDevice !******* (mDeviceNeedsReset) queued");
      device->resetDevice();
      mDeviceNeedsReset = false;
    } else if (mShowDeferredActivationDialog) {
      performAfterDelay(1.0, [this] { doActivationSuccessDialog(); });
      mShowDeferredActivationDialog = false;
    }
    if (auto* r = role()) r->Acknowledge_Device_Connecting(true, device);
    // Attempt 0 is a switch made through setCurrentDeviceAndVerify and refreshes the service
    // panels. Later attempts refresh the hardware list instead.
    if (attempt == 0) {
      if (mUIDelegate) mUIDelegate->Change_State_Via_Enum_For_All_Service_Panels();
    } else if (mHardwareDataSource) {
      mHardwareDataSource->interfaceChanged(std::nullopt, true);
    }
    performAfterDelay(5.0, [this] { checkAutoConnect(); }, fnd::ModeSet::DefaultAndModal());
    return;
  }
  // An aborted start ends the chain with no reschedule and no fallback. The next arrival clears
  // the flag.
  if (device->getAbortStartSDK()) return;
  // At attempt 28 the sum is 29, so one more start is made and attempt 29 is scheduled. At attempt
  // 29 the sum is 30 and the chain gives up. The current device must be cleared first, because
  // fallbackCurrentDevice does nothing while one is set.
  if (attempt + 1 > kMaxStartAttempts) {
    if (device == mCurrentDevice) mCurrentDevice = nullptr;
    performOnMainThread([this, device] { fallbackCurrentDevice(device); });
    return;
  }
  // A start that is not allowed yet still uses up an attempt, so the chain stays bounded.
  if (device->shouldAllowStartingSDK()) {
    log(fmt::format("Start Attempt: {}\n", attempt + 1));
    startSDK(device);
  } else {
    log(fmt::format("Start Attempt Not Allowed Just Yet: {}\n", attempt + 1));
  }
  scheduleVerification(attempt + 1, device, kVerifyInterval);
}

// Writes at most 8 lines until the counter is zeroed, so repeated start attempts don't flood the
// log. The counter is shared by all devices.
void NQLDeviceManager::Debug_Log_StartSDK(const std::string& text) {
  if (startSDK_Diagnostics_Counter >= 8) return;
  ++startSDK_Diagnostics_Counter;
  log(text);
}

// Asks the current device and then the application role, not the device about to be started. A
// missing role counts as not busy.
bool NQLDeviceManager::DeterminePRLOrFirmwareBusySomewhere() {
  if (mCurrentDevice && mCurrentDevice->isProbablyUpdatingFirmwareOrPrl()) return true;
  auto* r = role();
  return r && r->Determine_Updating_Firmware_Or_Prl();
}

bool NQLDeviceManager::Check_If_Instantiated_Driver_Supported(std::uint16_t, std::uint16_t, bool*) { return true; }

void NQLDeviceManager::Complain_Once_For_Unsupported_Driver() {
  if (user_Warned_Once_About_Incompatible_Drivers) return;
  // Set before the alert is shown, so another arrival during the alert does not raise a second
  // one.
  user_Warned_Once_About_Incompatible_Drivers = true;
  alert(localized("DEVICES_Unsupported_Driver_For_Device_1"), localized("DEVICES_Unsupported_Driver_For_Device_2"),
        false, false);
}

void NQLDeviceManager::displayReinstallAlert() {
  alert(localized("ReinstallSoftwareTitle"), localized("ReinstallSoftwareMessage"), false, false);
}

// The array has three elements and no session id. deviceAppeared would log that and use session 0.
fnd::Value NQLDeviceManager::copyDeviceParamArrayWithVenderID(int vendor, int productID, const std::string& name) {
  return fnd::Value::arrayOf({fnd::Value(vendor), fnd::Value(productID), fnd::Value(name)});
}

// Vendor and product must be equal. A different session id rules out a match only when the event
// is fresh and the caller honors sessions: with stored session 5 and incoming 7, the result is
// false if both flags are set and true otherwise.
bool NQLDeviceManager::determineDeviceMatch(DeviceController* device, std::uint32_t vender_Id,
                                            std::uint32_t product_Id, std::uint32_t session_Id,
                                            bool is_Fresh_From_Os, bool honor_Session_Id) {
  if (!device) return false;
  if (device->productID() != product_Id || device->venderID() != vender_Id) return false;
  if (device->sessionID() == session_Id) return true;
  return !(is_Fresh_From_Os && honor_Session_Id);
}

// ----------------------------------------------------------------------------- SDK start and stop

void NQLDeviceManager::startSDK(DeviceController* d) {
  // Runs in two stages: first it may make the device current, then it starts the SDK. The first
  // stage comes before the early returns, so a device that is already started can still become
  // current.
  stopConnectionRetries();
  clearDisplayOMAMessageOnlyIfItIsCancel();
  if (d) {
    const bool wimax = d->getHardwareCatagory() == kCatagoryWiMAX;
    if (!mCurrentDevice) {
      if (d->supportsDualMode()) {
        // A dual-mode device does not become current by itself.
      } else if (d->isModemLocked() && wimax && d->siblingDeviceController()) {
        setCurrentDevice(d->siblingDeviceController());
      } else if (mResettingBeforeOMA || mResettingAfterOMA) {
        // During a reset around OMA, a WiMAX device is started without becoming current.
        if (!wimax) setCurrentDevice(d);
      } else {
        setCurrentDevice(d);
      }
    } else if (mWaitForWiMAXDevice && wimax) {
      setCurrentDevice(d);
    }
  }
  if (!d) {
    Debug_Log_StartSDK("startSDK : ignore note : exit from theDevice == NULL");
    return;
  }
  if (d->isSDKStarted()) {
    Debug_Log_StartSDK("startSDK : ignore note : exit from isSDKStarted already");
    return;
  }
  // Together with the state set just before d->startSDK, this turns away a second start while the
  // first is still under way.
  if (d->getConnectionState() == kStateSDKStartup) {
    Debug_Log_StartSDK("startSDK : ignore note : exit from getConnectionState == sdkStartupState");
    return;
  }
  d->setFirmwareVersion(std::nullopt);
  d->clearUpdatingFirmwareOrPRL();
  // The startup state is not set yet, so returning here leaves the way open for the next attempt
  // of the verification chain.
  if (DeterminePRLOrFirmwareBusySomewhere()) {
    log("startSDK : Firmware or PRL definitely busy for for a device still, failing open attempt.");
    return;
  }
  stopConnectionRetries();
  d->setConnectionState(kStateSDKStartup);
  // Zero means success. On failure the state must leave kStateSDKStartup, or the guard above would
  // refuse every retry. Dropping the current device lets the next try choose it again.
  if (d->startSDK(this) != 0) {
    Debug_Log_StartSDK("startSDK : ignore note : startSDK failed");
    showInfoString("startSDK failed.\n");
    d->setConnectionState(kStateNoDevice);
    if (d == mCurrentDevice) mCurrentDevice = nullptr;
    return;
  }
  d->markSDKStartTime();
  Debug_Log_StartSDK("startSDK : ignore note : theDevice startSDK seems OK");
  monitorSignalForDevice(d, d->getHardwareCatagory());
  performAfterDelay(1.0, [this] {
    if (mHardwareDataSource) mHardwareDataSource->interfaceChanged(std::nullopt, true);
  }, fnd::ModeSet::DefaultAndModal());
  d->checkPowerAPI();
  showSignalStrength();
  showDeviceStatus(d);

  // Any text stands, the empty one (carrier 1) included; only no answer at all stops the start.
  const std::optional<std::string> carrier = d->homeCarrier();
  if (carrier) {
    d->setConnected(false);
    if (d->isGPSSupported())
      if (auto* gps = GPSManagerServices::shared()) gps->setCurrentGPSDevice(d);
    // A start in the middle of the reset before OMA keeps these flags. Any other start with a
    // carrier ends the reset and forgets a failed activation.
    if (!mResettingBeforeOMA) {
      mDeviceResetting = false;
      mIsResettingDualDeviceValid = false;
      mResettingAfterOMA = false;
      mActivationFailed = false;
    }
  } else {
    std::string info = "#####";
    if (auto* r = deviceRole()) info = r->Get_Multilanguage_String_Insert_Vender_Name("NonClientDevice2");
    alert(localized("NonClientDevice1"), info, false, false);
    showInfoString("Invalid Home Carrier Name. Stopping SDK.\n");
    Debug_Log_StartSDK("startSDK : ignore note : Invalid Home Carrier, calling stopSDK");
    log("mismatch: (null), (null)");
    stopSDK();
  }
  // When the current device's sibling is this locked CDMA device, and it supports dual mode while
  // unlocked, it takes over as current once started.
  if (d->supportsDualModeWhileUnlocked() && d->getHardwareCatagory() == kCatagoryCDMA && d->isModemLocked() &&
      mCurrentDevice && mCurrentDevice->siblingDeviceController() == d)
    setCurrentDevice(d);
  checkForAutomaticUpdates(d);
}

void NQLDeviceManager::stopSDK() {
  // Works on the current device and does nothing if there is none or its SDK is not started. The
  // local copy keeps the later steps on the same device even if one of them changes
  // mCurrentDevice.
  DeviceController* c = mCurrentDevice;
  if (!c || !c->isSDKStartedInternally()) return;
  showInfoString("Trying to shut down the SDK...\n");
  // The state becomes idle only when the stop returns zero, but the views and the disconnect
  // notice are updated either way.
  if (c->stopSDK() == 0) c->setConnectionState(kStateIdle);
  c->setHasSeenSignal(false);
  Recognize_Possibly_New_Device_States_And_Reorg_Views();
  checkUI();
  Acknowledge_Device_Disconnecting(c);
}

// ----------------------------------------------------------------------------- removal

void NQLDeviceManager::deviceDisappeared(const fnd::Value& params) {
  log("Device Disappeared");
  if (params.isNull()) return;
  // Needs at least four numbers: vendor, product, session id and a flag telling whether the event
  // is fresh. A null value is dropped without a log line, and a malformed array is logged.
  if (!params.isArray() || params.size() <= 3 || !params[0].isNumber() || !params[1].isNumber() ||
      !params[2].isNumber() || !params[3].isNumber()) {
    log("Device Vanished , but bad array passed! (deviceDisappeared)");
    return;
  }
  const auto vendor = static_cast<std::uint32_t>(params[0].toInteger(0));
  const auto product = static_cast<std::uint32_t>(params[1].toInteger(0));
  const auto session = static_cast<std::uint32_t>(params[2].toInteger(0));
  const bool fresh = params[3].toBool(false);
  log(fmt::format("Device Vanished: vendor= {:4x} , product= {:4x} , session ID= {:8x}", vendor, product, session));
  // The lookup uses 16 bits, so 0x11199 would find the controller of 0x1199. The range check
  // rejects such a value.
  if (DeviceController* c = controllerForVender(static_cast<std::uint16_t>(vendor & 0xFFFF)); c && vendor <= 0xFFFF) {
    const bool massStorage = vendor == 0x1199 && product == 0x0FFF;
    // Skips one case: the mass storage pair vanishing while a current device with other ids is in
    // use. With 0x1199/0x0020 current, losing 0x1199/0x0FFF leaves it running. Sessions are not
    // honored here, so equal ids are enough for a match.
    if (!mCurrentDevice || determineDeviceMatch(mCurrentDevice, vendor, product, session, fresh, false) || !massStorage) {
      Acknowledge_Device_Disconnecting(c);
      if (c->isSDKStartedInternally()) {
        // Marked as pulled before the stop, so that stopSDK already runs with that known.
        c->setDevicePulled();
        c->stopSDK();
      }
      // This also ends a verification chain still waiting for the device, at its next check.
      c->setDeviceAttached(false);
      showConnectionInfo(c);
      mCurrentDevice = nullptr;
    }
  }
  // The first attached controller in list order takes over. During a reset or a wait for WiMAX the
  // place is left empty instead.
  if (!mDeviceResetting && !mCurrentDevice && !mWaitForWiMAXDevice) {
    for (DeviceController* c : supportedVenderControllers()) {
      if (c->isDeviceAttached()) {
        setCurrentDevice(c);
        break;
      }
    }
  }
  if (mCurrentDevice) mCurrentDevice->setConnected(mCurrentDevice->isConnected());
  if (mHardwareDataSource) mHardwareDataSource->interfaceChanged(std::string("Dummy Key"), true);
  Recognize_Possibly_New_Device_States_And_Reorg_Views();
  checkUI();
}

// ----------------------------------------------------------------------------- the current device

void NQLDeviceManager::fallbackCurrentDevice(DeviceController* failed) {
  log("Fallback to Previous Current Device");
  setBlockingOpenSdkAnimation(true);
  mWaitForWiMAXDevice = false;
  // This runs through performOnMainThread, so another device may have become current since the
  // failure, and it is then kept.
  if (mCurrentDevice) return;
  for (DeviceController* c : supportedVenderControllers()) {
    // The failed device can still be attached, so it is skipped by pointer or it would be chosen
    // again.
    if (c != failed && c->isDeviceAttached()) {
      setCurrentDevice(c);
      return;
    }
  }
}

void NQLDeviceManager::setCurrentDevice(DeviceController* d) {
  // Choosing the same device again does nothing. A caller that wants the steps below repeated must
  // clear mCurrentDevice first, as selectDeviceWithIcon does.
  if (d == mCurrentDevice) return;
  log(d ? fmt::format("Switched To Current Device: {}", d->getHardwareCatagory()) : std::string("Switched To No Device"));
  mCurrentDevice = d;
  if (!d) return;
  d->setHasSeenSignal(false);
  const int t = Determine_Service(d);
  if (auto* r = role()) r->Set_Main_Window_Dominate_Auto_Technology(t);
  // Service 1 shows the WiMAX panel, 2 and 3 show the WWAN panel, and another value leaves the
  // panel as it is.
  if (mUIDelegate && mUIDelegate->Allow_Panel_Swap_From_Auto_3g_4g()) {
    if (t == 1) mUIDelegate->Display_Wimax_Grouping_Items_Over_WWAN(false);
    else if (t == 2 || t == 3) mUIDelegate->Display_WWAN_Grouping_Items_Over_Wimax(false);
    else log(fmt::format("Can't Switch To Panel For Technology: {}", d->getHardwareCatagory()));
  }
  performAfterDelay(3.0, [this] { checkAutoConnect(); }, fnd::ModeSet::DefaultAndModal());
  // A connect request left by the user is carried out only if this device has the technology asked
  // for. It is dropped in either case, so it cannot fire on a later switch.
  if (mUserConnectUsingTechnology) {
    if (d->getHardwareCatagory() == *mUserConnectUsingTechnology) userConnect(std::string());
    setUserConnectPending(std::nullopt);
  }
}

void NQLDeviceManager::setCurrentDeviceAndVerify(DeviceController* d) {
  setCurrentDevice(d);
  // Attempt 0 checks at once without a timer. If the SDK is not running, the normal retry chain
  // starts from here. With no current device it only logs.
  verifyDeviceAppeared(0, mCurrentDevice);
}

// Picks the first started or sleeping device of the wanted kind, switches radios where a dual-mode
// device is involved, then lets the panel follow if asked.
void NQLDeviceManager::selectDeviceWithIcon(int technology, bool switchPanel) {
  const std::string catagory = hardwareKeyForTechnologyIcon(technology);
  DeviceController* c = nullptr;
  for (DeviceController* d : supportedVenderControllers()) {
    if (d->getHardwareCatagory() == catagory && (d->isSDKStartedInternally() || d->isSleeping())) {
      c = d;
      break;
    }
  }
  bool s = switchPanel;
  // Nothing is switched when the wanted device is already current and enabled, or when there is
  // neither a wanted nor a current device.
  if (!(c == mCurrentDevice && (!c || c->isEnabled()))) {
    auto* editions = deviceRole();
    if (!(editions && (editions->Is_Skin_Choice_Product_Ostrowave() || editions->Is_Skin_Choice_Product_Harrowgate())))
      set3gFallback(false);
    // No running device fits. A dual-mode current device has its WiMAX side turned on, and the
    // place stays empty until the WiMAX device arrives and startSDK makes it current.
    if (!c) {
      if (mCurrentDevice && mCurrentDevice->supportsDualMode()) {
        log("About To Switch To WiMax Device");
        setWaitForWiMAXDevice(true);
        mCurrentDevice->enableWiMAX();
        if (auto* gps = GPSManagerServices::shared()) gps->clearCurrentGPSDevice(mCurrentDevice);
        mCurrentDevice = nullptr;
      }
    } else {
      DeviceController* previous = mCurrentDevice;
      mCurrentDevice = c;
      log(fmt::format("Switching To Device: {:x}, {}", reinterpret_cast<std::uintptr_t>(c),
                      c->productName().value_or("(null)")));
      if (c->supportsDualMode()) {
        c->clearLastSignalTime();
        setWaitForWiMAXDevice(false);
        c->startWaitFor3gTimer();
        c->disableWiMAX();
      } else if (previous && previous->supportsDualMode()) {
        setWaitForWiMAXDevice(true);
        mCurrentDevice = previous;
        // The 3G side switches over whether or not the panel follows at once.
        const bool enabled = previous->enableWiMAX();
        s = s && enabled;
        if (auto* gps = GPSManagerServices::shared()) gps->clearCurrentGPSDevice(previous);
      } else {
        c->enableDevice();
      }
    }
  }
  if (s) {
    // mCurrentDevice may already equal c, and setCurrentDevice would then return at once and skip
    // the panel and auto connect steps.
    mCurrentDevice = nullptr;
    setCurrentDevice(c);
  }
  // Done last, when the current device is settled, because the branches above may have taken GPS
  // away from the previous one.
  if (mCurrentDevice && mCurrentDevice->isGPSSupported())
    if (auto* gps = GPSManagerServices::shared()) gps->setCurrentGPSDevice(mCurrentDevice);
}

void NQLDeviceManager::selectDeviceWithInterfaceKey(const std::string& key) {
  DeviceController* d = findDeviceWithInterfaceKey(key);
  // An unknown key or the device already in use changes nothing and starts no new verification.
  if (d && d != mCurrentDevice) setCurrentDeviceAndVerify(d);
}

void NQLDeviceManager::setCurrentDeviceWithMenuItem(const std::string& title) {
  // findDeviceWithName has already made the device current, so what this call adds is the
  // verification, which also runs for a device that was current before.
  if (DeviceController* d = findDeviceWithName(title)) setCurrentDeviceAndVerify(d);
}

// More than a lookup: the first controller whose product name matches also becomes the current
// device. Without a match the current device stays as it is.
DeviceController* NQLDeviceManager::findDeviceWithName(const std::string& name) {
  for (DeviceController* c : supportedVenderControllers()) {
    if (c->isProductName(name)) {
      log(fmt::format("{} Device Found By Name", c->manufacturer()));
      setCurrentDevice(c);
      return c;
    }
  }
  return nullptr;
}

}  // namespace devices
