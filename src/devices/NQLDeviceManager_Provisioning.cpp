// NQLDeviceManager: the provisioning commands (factory reset, IOTA, OMA), the OMA phase messages,
// the client-initiated OMA schedule, the dialog after an activation and the reset bookkeeping.

#include <fmt/format.h>

#include "app_services/Resource_Path.h"
#include "controller_api/Controller_Device_Manager_Services.h"
#include "controller_api/Controller_Device_Services.h"
#include "controller_api/Controller_Services.h"
#include "devices/DeviceController.h"
#include "devices/DeviceTexts.h"
#include "devices/Device_Manager_Window.h"
#include "devices/GPSManagerServices.h"
#include "devices/NQLDeviceManager.h"
#include "foundation/PropertyList.h"
#include "foundation/Strings.h"
#include "foundation/UserDefaults.h"
#include "settings_and_logs/NQLSettings.h"

namespace devices {
namespace {

// Runs the provisioning commands on mCurrentDevice and keeps the flags that the status displays
// read while a modem is provisioned or reset. A command first checks that the device supports it
// and is disconnected, then hands over to the controller and has the views reorganized. OMA phases
// appear as a message that a timer takes down again. The schedule check feeds startOMAType() from
// dates stored per modem, and the reset flags decide whether later reset reports are accepted.
app::Controller_Device_Manager_Services* role() { return app::Controller_Role<app::Controller_Device_Manager_Services>(); }

constexpr double kOMAMessageSeconds = 5.0;
constexpr const char* kOMATypeNames[] = {"CIDC", "CIPRL", "CIFUMO"};

}  // namespace

// ----------------------------------------------------------------------------- commands

void NQLDeviceManager::resetToFactorySettings() {
  DeviceController* d = mCurrentDevice;
  if (!d) return;
  // Answer 0 is the confirming button; anything else leaves the device untouched.
  if (alert("Warning * Resert Factory Settings * Warning",
            "Are you sure you want to reset the device to factory settings? You will need to re-activate the device "
            "before you can connect again.",
            false, true) != 0)
    return;
  auto* r = role();
  // The lock dialog must also return 0. Without a role it cannot be shown, so the reset is refused
  // instead of going ahead without it.
  if (!r || r->doMasterLockModal(d) != 0) return;
  d->resetToFactorySettings();
}

void NQLDeviceManager::startIOTA() {
  DeviceController* d = mCurrentDevice;
  if (!d) return;
  if (d->supportsIOTA() == 0) {
    alert("Error Detected", "This device does not support IOTA.", false, false);
    return;
  }
  if (d->isConnected()) {
    alert("Error Detected", "Please Disconnect and try again.", false, false);
    return;
  }
  // A modem with OTASP is activated through the device services instead, so its own startIOTA() is
  // not called.
  if (d->supportsOTASP()) {
    if (auto* devices = app::Controller_Role<app::Controller_Device_Services>()) devices->doManualActivateDevice(nullptr);
    return;
  }
  d->startIOTA();
  Recognize_Possibly_New_Device_States_And_Reorg_Views();
}

int NQLDeviceManager::startOMAType(unsigned type) {
  DeviceController* d = mCurrentDevice;
  if (!d) return -1;
  // An older phase message is taken down before the checks, so it does not linger when the request
  // is refused. Those refusals and a missing device return -1; otherwise the result is the
  // controller's own.
  clearDisplayOMAMessage();
  if (!d->supportsOMA()) {
    alert("Error Detected", "This device does not support OMA.", false, false);
    return -1;
  }
  if (d->isConnected()) {
    alert("Error Detected", "Please Disconnect and try again.", false, false);
    return -1;
  }
  const int answer = d->startOMAType(static_cast<int>(type));
  Recognize_Possibly_New_Device_States_And_Reorg_Views();
  return answer;
}

void NQLDeviceManager::cancelOMA() {
  if (!mCurrentDevice) return;
  mCurrentDevice->cancelOMA();
  // Phase 1 is the cancel message, the one value that clearDisplayOMAMessageOnlyIfItIsCancel()
  // looks for.
  setDisplayOMAMessage(mCurrentDevice, 1);
}

// ----------------------------------------------------------------------------- OMA phase message

void NQLDeviceManager::setDisplayOMAMessage(DeviceController* device, int phase) {
  mDisplayOMAMessage = true;
  mDisplayOMAMessageType = static_cast<unsigned>(phase);
  if (device) device->setCurrentOMAPhase(phase);
  showDeviceStatus();
  // The old timer is stopped so that each message gets its full time. With a message at 0 s and
  // another at 3 s, the text goes at 8 s; the first timer would have removed it at 5 s.
  if (mDisplayOMAMessageTimeout) mDisplayOMAMessageTimeout->invalidate();
  mDisplayOMAMessageTimeout = performAfterDelay(kOMAMessageSeconds, [this] { clearDisplayOMAMessage(); });
}

void NQLDeviceManager::clearDisplayOMAMessage() {
  mDisplayOMAMessage = false;
  mDisplayOMAMessageType = 0;
  // The repaint is left to the loop instead of running inside the caller, and by then both message
  // fields are already reset. The phase stored in the device is not changed here.
  performAfterDelay(0, [this] { showDeviceStatus(); });
  if (mDisplayOMAMessageTimeout) mDisplayOMAMessageTimeout->invalidate();
  mDisplayOMAMessageTimeout.reset();
}

void NQLDeviceManager::clearDisplayOMAMessageOnlyIfItIsCancel() {
  if (mDisplayOMAMessage && mDisplayOMAMessageType == 1) clearDisplayOMAMessage();
}

// ----------------------------------------------------------------------------- client-initiated schedule

void NQLDeviceManager::checkForAutomaticUpdates(DeviceController* d) {
  if (!d) return;
  if (!deviceUpdatesViaOMA(static_cast<std::uint16_t>(d->venderID()), static_cast<std::uint16_t>(d->productID())))
    return;
  // The periods are loaded on first need and kept. If loading yields nothing, this call gives up
  // and the next one tries again.
  if (!mClientInitiatedAutomaticUpdateCheckFrequencies)
    mClientInitiatedAutomaticUpdateCheckFrequencies = loadBundleDictionary("ClientInitiatedUpdateTimePeriods.plist");
  if (!mClientInitiatedAutomaticUpdateCheckFrequencies) return;
  const fnd::Value& periods = *mClientInitiatedAutomaticUpdateCheckFrequencies;
  fnd::UserDefaults& defaults = fnd::UserDefaults::standardUserDefaults();
  // The dates are kept per ESN, so two modems used in turn have separate schedules. A stored value
  // that is not a dictionary is replaced by an empty history.
  const std::string key = fnd::substitute("lastUpdated_%@", {d->ESN()});
  fnd::Value history = defaults.objectForKey(key);
  if (!history.isDictionary()) history = fnd::Value(fnd::Value::Dictionary());
  const fnd::Date now = mLoop->now();
  // Types count from 1 while the name table counts from 0, so type 2 looks up "CIPRL". The same
  // names are the keys in the period list and in the history.
  for (unsigned type = 1; type <= 3; ++type) {
    const std::string name = kOMATypeNames[type - 1];
    const double period = periods[name].toReal(0);
    // A missing or non-positive period switches that type off.
    if (period <= 0) continue;
    const std::optional<fnd::Date> last = history[name].getDate();
    // The comparison is strict: with a period of 100, a check 100 old is not yet due, while one
    // 101 old is.
    if (last && !(now.adding(-period) > *last)) continue;
    // Types 2 and 3 wait for an activated device. They are skipped before the date is written, so
    // their first period does not begin until then.
    if (type != 1 && !d->isActivated()) continue;
    // The date is stored before the session starts, so a refused start also counts and is not
    // repeated on the next call.
    history.set(name, fnd::Value(now));
    defaults.setObject(key, history);
    defaults.synchronize();
    // Without an earlier date this pass only starts the clock and goes on to the next type. With
    // one, a session is started and the loop ends, so a call starts at most one session; other due
    // types keep their old dates for a later call.
    if (last) {
      startOMAType(type);
      return;
    }
  }
}

// ----------------------------------------------------------------------------- activation dialog

void NQLDeviceManager::doActivationSuccessDialog() {
  clearDisplayOMAMessage();
  DeviceController* d = mCurrentDevice;
  if (!d) {
    log("doActivationSuccessDialog skipped, no current device");
    return;
  }
  // A WiMAX modem gets no dialog here, nor does one whose SDK is not running or is closing, or one
  // that is locked.
  if (d->getHardwareCatagory() == kCatagoryWiMAX || !d->isSDKStarted() || d->isShuttingDownSDK() || d->isModemLocked())
    return;
  showConnectionInfo();
  if (auto* gps = GPSManagerServices::shared()) gps->setCurrentGPSDevice(d);
  if (d->isActivated() && d->isNaiValid()) {
    // With auto connect on there is nothing to ask, so the user is only told.
    if (autoConnectPreference()) {
      alert("Activation Complete", "", false, false);
      return;
    }
    std::string text = "#####";
    if (auto* r = role()) text = r->Get_Multilanguage_String_Insert_Network_Service("ACTIVATION_COMPLETE");
    const int answer = alert("Activation Complete", text, false, true, "Yes", "No");
    if (answer == 0) {
      connect();
      return;
    }
    // The user did not choose to connect, but the device should still end up enabled. One that is
    // already enabled is switched off and on only if it needs that cycle after activation.
    if (d->isEnabled()) {
      if (d->isEnableCycleRequiredAfterActivation()) {
        d->disableDevice();
        d->enableDevice();
      }
    } else {
      d->enableDevice();
    }
    // Answer 1 is "No", which is also taken as a wish not to be connected automatically.
    if (answer == 1) {
      sal::NQLSettings::setPreference("Auto Connect", false);
      setAutoConnect(false);
    }
    return;
  }
  // Reached when the device is not activated or its NAI is not valid. The reset state is cleared
  // first, so the views no longer show a reset behind the failure message.
  clearDeviceResettingAfterOMA();
  std::string info = app::Controller_Text("kActivationFailedInfoText");
  // A text that comes back as the placeholder or as its own key counts as missing, so the user
  // sees an empty line and not a raw key.
  if (info == "#####" || info == "kActivationFailedInfoText") info.clear();
  alert(localized("kActivationFailedMessageText", "Welcome!"), info, false, false);
  if (mUIDelegate) mUIDelegate->Display_Wimax_Grouping_Items_Over_WWAN(false);
}

// ----------------------------------------------------------------------------- reset bookkeeping

void NQLDeviceManager::setDeviceResetting_deviceIsDualValid(bool resetting, bool deviceIsDualValid, bool deviceIsDual) {
  // While a reset before OMA is under way the whole report is ignored, including the clearing of
  // mCurrentDevice below. clearDeviceResettingBeforeOMA() lifts this.
  if (mResettingBeforeOMA) return;
  const bool changed = resetting != mDeviceResetting;
  mDeviceResetting = resetting;
  // The views are reorganized only on a real change, so repeated reports of the same state stay
  // cheap.
  if (changed) Recognize_Possibly_New_Device_States_And_Reorg_Views();
  if (!resetting) {
    mResettingAfterOMA = false;
    mActivationFailed = false;
  }
  mIsResettingDualDeviceValid = deviceIsDualValid;
  mIsResettingDualDevice = deviceIsDual;
  // The current device is dropped both when a reset begins and when it ends, so callers must not
  // use mCurrentDevice after this without checking it.
  mCurrentDevice = nullptr;
}

void NQLDeviceManager::clearDeviceResettingAfterOMA() {
  mResettingAfterOMA = false;
  mActivationFailed = false;
  mDeviceResetting = false;
  mDisplayOMAStartTime.reset();
  // Runs last because connectionStateStringForDeviceOfTechnology() and resettingMessage() read the
  // flags cleared above.
  Recognize_Possibly_New_Device_States_And_Reorg_Views();
}

void NQLDeviceManager::clearDeviceResettingBeforeOMA() {
  // From here on setDeviceResetting_deviceIsDualValid() accepts reports again.
  mResettingBeforeOMA = false;
  mDeviceResetting = false;
  Recognize_Possibly_New_Device_States_And_Reorg_Views();
}

}  // namespace devices
