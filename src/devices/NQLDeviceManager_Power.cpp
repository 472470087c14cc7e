// NQLDeviceManager: airplane mode, the computer's sleep and wake, and the close-down protocol with
// the application controller when the program quits.

#include <fmt/format.h>

#include "controller_api/Controller_Device_Manager_Services.h"
#include "controller_api/Controller_Services.h"
#include "devices/DeviceController.h"
#include "devices/Device_Manager_Tree.h"
#include "devices/Device_Manager_Window.h"
#include "devices/GPSManagerServices.h"
#include "devices/NQLDeviceManager.h"
#include "foundation/UserDefaults.h"
#include "settings_and_logs/NQLSettings.h"

namespace devices {
namespace {

// Takes the modem controllers down and brings them back around airplane mode, machine sleep and
// program quit. The paths walk supportedVenderControllers(), so they reach the listed modems and
// not just mCurrentDevice. Airplane mode also saves the group statuses, which the status pull
// reads back while the mode is on. Quitting can span two calls: readyToTerminate() stops the SDKs
// and, if one is still started, sets mAppTryingToTerminate; deviceDisconnected() then sends the
// postponed answer once no controller is connected.
app::Controller_Device_Manager_Services* role() { return app::Controller_Role<app::Controller_Device_Manager_Services>(); }

constexpr const char* kAirplaneButton = "imagebutton:RE.Airplane.Area:RE.Airplane.Button";
constexpr double kWakeDelay = 5.0;

void flushDebugLog() {
  if (auto* r = role()) r->Flush_Debug_Log_Buffer();
}

}  // namespace

// ----------------------------------------------------------------------------- airplane mode

void NQLDeviceManager::setAirplaneMode(int mode) {
  if (mode != 0) {
    mAirplaneMode = 1;
    fnd::UserDefaults& defaults = fnd::UserDefaults::standardUserDefaults();
    // These keys are saved before the devices are disabled, because
    // Get_Enabled_Communications_Status() reads them back for as long as mAirplaneMode is 1. The
    // strings must stay the same as those in kAirplaneStatusKeys.
    defaults.setInteger("AirplaneStatusWiMAX", m_status_Wimax);
    defaults.setInteger("AirplaneStatusCellModem1", m_status_Cell_Modem_1);
    defaults.setInteger("AirplaneStatusCellModem2", m_status_Cell_Modem_2);
    defaults.setInteger("AirplaneStatusWiFi", m_status_Wifi);
    defaults.setInteger("AirplaneStatusEthernet", m_status_Ethernet);
    defaults.setInteger("AirplaneStatusDialup", m_status_Dialup);
    defaults.synchronize();
    if (mUIDelegate) mUIDelegate->Change_State_Via_Enum_For_Image_In_Panel(kAirplaneButton, 3);
    for (DeviceController* c : supportedVenderControllers())
      if (c->isSDKStarted()) c->disableDevice();
  } else {
    mAirplaneMode = 0;
    if (mUIDelegate) mUIDelegate->Change_State_Via_Enum_For_Image_In_Panel(kAirplaneButton, 0);
    // Leaving the mode reaches further than entering it: a controller whose SDK is not started is
    // still enabled if it can be woken.
    for (DeviceController* c : supportedVenderControllers())
      if (c->isSDKStarted() || c->canBeWoken()) c->enableDevice();
    if (mHardwareDataSource) shouldBeConnected();
  }
  // The profile menu tests both mAirplaneMode and this setting, so the two must agree before the
  // displays below are refreshed.
  sal::NQLSettings::setAirplaneMode(mAirplaneMode);
  if (auto* gps = GPSManagerServices::shared()) gps->updateUI();
  Change_State_Via_Enum_For_All_Service_Panels();
}

void NQLDeviceManager::toggleAirplaneMode() {
  setAirplaneMode(mAirplaneMode == 1 ? 0 : 1);
  if (mHardwareDataSource) mHardwareDataSource->interfaceChanged(std::string("Dummy Key"), false);
}

// ----------------------------------------------------------------------------- sleep and wake

void NQLDeviceManager::machineWillSleep() {
  for (DeviceController* c : supportedVenderControllers()) c->sleepDevice();
  setCurrentDevice(nullptr);
  // While set, the WiMAX and cell groups are pulled as 0 unless airplane mode supplies its saved
  // values. The flag falls in wakeDevices(), so it also covers the delay after the wake event.
  mIsMachineSleeping = true;
}

void NQLDeviceManager::machineDidWake() {
  // The modal mode is included so that an open dialog does not hold the wake-up back.
  performAfterDelay(kWakeDelay, [this] { wakeDevices(); }, fnd::ModeSet::DefaultAndModal());
}

void NQLDeviceManager::wakeDevices() {
  mIsMachineSleeping = false;
  log("machineDidWake");
  for (DeviceController* c : supportedVenderControllers()) c->wakeDevice();
  resetSearchMessageToggle();
}

// ----------------------------------------------------------------------------- quitting

int NQLDeviceManager::readyToTerminate() {
  // Set ahead of the early return, so that no device start is allowed even when the answer is an
  // immediate 1.
  mAllowDevicesToStart = false;
  if (!mCurrentDevice) return 1;
  bool first = true;
  for (DeviceController* c : supportedVenderControllers()) {
    if (c->shouldStayConnectedWhenAppQuits() || !c->isSDKStarted()) continue;
    // Pending network data is aborted once, before the first stopSDK(), and not at all when there
    // is no SDK to close.
    if (first) {
      first = false;
      log("quit? : device SDK closing : Abort_All_Pending_Network_Data_For_Termination (if needed)");
      flushDebugLog();
      if (auto* r = role()) r->Abort_All_Pending_Network_Data_For_Termination();
    }
    c->stopSDK();
  }
  log("Device SDKs all closed, if possible.");
  flushDebugLog();
  Recognize_Possibly_New_Device_States_And_Reorg_Views();
  checkUI();
  // The controllers are asked again because an SDK may still be started after stopSDK() returns.
  // Answer 1 quits now, 2 waits for deviceDisconnected().
  bool stillStarted = false;
  for (DeviceController* c : supportedVenderControllers())
    if (c->isSDKStarted()) stillStarted = true;
  int answer = 1;
  if (stillStarted) {
    mAppTryingToTerminate = true;
    showInfoString("Terminate Later\n");
    answer = 2;
  } else {
    showInfoString("Terminate Now\n");
  }
  flushDebugLog();
  return answer;
}

void NQLDeviceManager::deviceDisconnected(DeviceController* device) {
  if (auto* gps = GPSManagerServices::shared()) gps->deviceDisconnected(device);
  Recognize_Possibly_New_Device_States_And_Reorg_Views();
  checkUI();
  if (auto* r = role()) r->Acknowledge_Device_Connecting(false, nullptr);
  if (device == mCurrentDevice) mCurrentDevice = nullptr;
  if (!mAppTryingToTerminate) return;
  // With two modems connected at quit, the first disconnect returns here and the second one gets
  // through to the reply.
  for (DeviceController* c : supportedVenderControllers())
    if (c->isConnected()) return;
  // Cleared before replying, so that a later disconnect does not answer the same quit request
  // twice.
  mAppTryingToTerminate = false;
  if (auto* r = role()) r->replyToApplicationShouldTerminate(true);
}

}  // namespace devices
