#pragma once
// What a device controller asks of the device manager (`NQLDeviceManager`, its `mDelegate`). The
// manager implements this interface and hands itself to each controller with setDelegate(); every
// call of the controller is skipped while it has no manager. Every operation has a harmless default
// (nothing, NO, 0, nil) so that test managers implement only what they look at.
//
// Main thread only.

#include <cstdint>
#include <string>

#include "devices/HelperToolKit.h"
#include "foundation/Value.h"

namespace devices {

class DeviceController;

class DeviceManagerDelegate {
 public:
  virtual ~DeviceManagerDelegate() = default;

  // --- current device and window pushes
  virtual DeviceController* currentDevice() { return nullptr; }
  virtual void setCurrentDevice(DeviceController* device) {}
  // `showDeviceStatus:`: the per-device status push (connection state text and icons).
  virtual void showDeviceStatus(DeviceController* device) {}
  // `showConnectionInfo:`: the connection time and byte counts of the current device.
  virtual void showConnectionInfo(DeviceController* device) {}
  // `showInfoString:`: a debug line of a controller (already ends with "\n").
  virtual void showInfoString(const std::string& line) {}
  virtual void setDisconnectStatusMessage(const std::string& message) {}
  virtual void Recognize_Possibly_New_Device_States_And_Reorg_Views() {}
  virtual void checkUI() {}
  virtual void checkUIConnectDisconnectOnly() {}
  virtual void playEventSound(const std::string& settingKey) {}

  // --- connect, reconnect and auto connect
  // `connect:` with a nil sender.
  virtual void connect() {}
  virtual void userConnect() {}
  virtual void pppConnectionIsUp(DeviceController* device) {}
  virtual void setQuickCancelConnect(bool on) {}
  virtual bool isQuickConnectSet() { return false; }
  virtual int reconnectCount() { return 0; }
  virtual void checkAttemptReconnect(DeviceController* device) {}
  virtual void queueReconnectAttempt() {}
  virtual void checkAutoConnectTimer(double seconds) {}
  virtual void checkAutoConnect() {}
  virtual void setAutoConnect(bool on) {}
  virtual void stopConnectionRetries() {}
  virtual void stopConnectionRetriesAndTurnOffAutoConnect() {}
  virtual bool appTryingToTerminate() { return false; }
  // Authorization for the helper tool while a service is made (dialing); null when refused.
  virtual AuthorizationRef acquireRights() { return {}; }
  virtual void relinquishRights() {}

  // --- device arrival, SDK start animation, search messages
  // `deviceAppeared:` / `deviceDisappeared:` with a `Device_Param_Array`.
  virtual void deviceAppeared(const fnd::Value& params) {}
  virtual void deviceDisappeared(const fnd::Value& params) {}
  virtual void Acknowledge_Device_Connecting(DeviceController* device) {}
  virtual void setStartBlockingOpenSdkAnimation() {}
  virtual void setBlockingOpenSdkAnimation(bool on) {}
  virtual bool isBlockingOpenSdkAnimation() { return false; }
  virtual void resetSearchMessageToggle() {}
  virtual bool searchMessageToggle() { return false; }
  virtual int minSignalStrength() { return -125; }
  virtual bool isAirplaneModeOn() { return false; }
  virtual bool isWaitingForWiMAX() { return false; }
  virtual bool isWaitingFor3g() { return false; }

  // --- SDK stop and PRL writes (the 3G controllers)
  // `Inform_GUI_Modem_Attempting_Disconnect`: the window shows that the modem is disconnecting.
  virtual void Inform_GUI_Modem_Attempting_Disconnect() {}
  // `deviceDisconnected:`: the controller's SDK has stopped.
  virtual void deviceDisconnected(DeviceController* device) {}
  // `Inform_GUI_Update_PRL_Result:`: 0 writing, 2 written, 3 failed.
  virtual void Inform_GUI_Update_PRL_Result(int result) {}

  // --- provisioning and reset
  virtual bool isWaitingForReset() { return false; }
  virtual void queueDeviceReset(bool queued) {}
  virtual bool isDeviceResetting() { return false; }
  virtual void setDeviceResetting(bool resetting) {}
  virtual void setDeviceResetting_deviceIsDualValid(bool resetting, bool deviceIsDualValid, bool deviceIsDual) {}
  virtual void clearLastERI() {}
  virtual bool deviceSupportsDSA(std::uint16_t vendor, std::uint16_t productID) { return false; }
  // `startOMA:` with a nil sender.
  virtual void startOMA() {}
  virtual void queueActivationSuccessDialog(bool success) {}
  virtual bool isActivationSuccessDialogQueued() { return false; }
  virtual void doActivationSuccessDialog() {}
  virtual void clearDisplayOMAMessage() {}
  virtual void clearDeviceResettingBeforeOMA() {}
  virtual void setDeviceResettingAfterOMA() {}

  // >>> added with the device manager
  // What the USB watcher asks for every new device: `isVenderSupported:withProductID:` (the vendor
  // has a controller that accepts the product) and `isVenderWiMAX:`.
  virtual bool isVenderSupported(std::uint16_t vendor, std::uint16_t productID) { return false; }
  virtual bool isVenderWiMAX(std::uint16_t vendor) { return false; }
  // <<<

  // >>> added with the dual-mode and Sierra controllers
  // `findSiblingDevice:`: the controller of the other side of the device's dual-mode modem, or
  // nullptr.
  virtual DeviceController* findSiblingDevice(DeviceController* device) { return nullptr; }
  // `currentReadyDevice`: the current device when its SDK runs and it is ready, else nullptr.
  virtual DeviceController* currentReadyDevice() { return nullptr; }
  // `disconnect:` with a nil sender: disconnects the current device.
  virtual void disconnect() {}
  // `setDualMode:`: whether a dual-mode device's SDK is started.
  virtual void setDualMode(bool on) {}
  // The switching and waiting flags of a dual-mode modem.
  virtual void setWaitFor3gDevice(bool wait) {}
  virtual void setWaitForWiMAXDevice(bool wait) {}
  virtual void setSwitchingTo3g(bool on) {}
  virtual bool isSwitchingTo3g() { return false; }
  virtual void shouldBeConnected() {}
  virtual bool hasConnected() { return false; }
  // `selectDeviceWithIcon:switchPanel:` with a `Technology_Icon_Index`.
  virtual void selectDeviceWithIcon(int icon, bool switchPanel) {}
  virtual void set3gFallback(bool on) {}
  virtual bool Is_Probably_Showing_4G_Panel_Items() { return false; }
  // `setDisplayOMAMessage:forPhase:`: shows the OMA result message of that phase.
  virtual void setDisplayOMAMessage(DeviceController* device, int phase) {}
  virtual void setDeviceResettingBeforeOMA() {}
  // <<<

  // --- WiMAX signal tables (`cinrLookupTable`, `rssiLookupTable`)
  virtual fnd::Value cinrLookupTable() { return {}; }
  virtual fnd::Value rssiLookupTable() { return {}; }
};

}  // namespace devices
