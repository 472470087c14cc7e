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
  virtual DeviceController* currentDevice() = 0;
  virtual void setCurrentDevice(DeviceController* device) = 0;
  // `showDeviceStatus:`: the per-device status push (connection state text and icons).
  virtual void showDeviceStatus(DeviceController* device) = 0;
  // `showConnectionInfo:`: the connection time and byte counts of the current device.
  virtual void showConnectionInfo(DeviceController* device) = 0;
  // `showInfoString:`: a debug line of a controller (already ends with "\n").
  virtual void showInfoString(const std::string& line) = 0;
  virtual void setDisconnectStatusMessage(const std::string& message) = 0;
  virtual void Recognize_Possibly_New_Device_States_And_Reorg_Views() = 0;
  virtual void checkUI() = 0;
  virtual void checkUIConnectDisconnectOnly() = 0;
  virtual void playEventSound(const std::string& settingKey) = 0;

  // --- connect, reconnect and auto connect
  // `connect:` with a nil sender.
  virtual void connect() = 0;
  virtual void userConnect() = 0;
  virtual void pppConnectionIsUp(DeviceController* device) = 0;
  virtual void setQuickCancelConnect(bool on) = 0;
  virtual bool isQuickConnectSet() = 0;
  virtual int reconnectCount() = 0;
  virtual void checkAttemptReconnect(DeviceController* device) = 0;
  virtual void queueReconnectAttempt() = 0;
  virtual void checkAutoConnectTimer(double seconds) = 0;
  virtual void checkAutoConnect() = 0;
  virtual void setAutoConnect(bool on) = 0;
  virtual void stopConnectionRetries() = 0;
  virtual void stopConnectionRetriesAndTurnOffAutoConnect() = 0;
  virtual bool appTryingToTerminate() = 0;
  // Authorization for the helper tool while a service is made (dialing); null when refused.
  virtual AuthorizationRef acquireRights() = 0;
  virtual void relinquishRights() = 0;

  // --- device arrival, SDK start animation, search messages
  // `deviceAppeared:` / `deviceDisappeared:` with a `Device_Param_Array`.
  virtual void deviceAppeared(const fnd::Value& params) = 0;
  virtual void deviceDisappeared(const fnd::Value& params) = 0;
  virtual void Acknowledge_Device_Connecting(DeviceController* device) = 0;
  virtual void setStartBlockingOpenSdkAnimation() = 0;
  virtual void setBlockingOpenSdkAnimation(bool on) = 0;
  virtual bool isBlockingOpenSdkAnimation() = 0;
  virtual void resetSearchMessageToggle() = 0;
  virtual bool searchMessageToggle() = 0;
  virtual int minSignalStrength() = 0;
  virtual bool isAirplaneModeOn() = 0;
  virtual bool isWaitingForWiMAX() = 0;
  virtual bool isWaitingFor3g() = 0;

  // --- SDK stop and PRL writes (the 3G controllers)
  // `Inform_GUI_Modem_Attempting_Disconnect`: the window shows that the modem is disconnecting.
  virtual void Inform_GUI_Modem_Attempting_Disconnect() = 0;
  // `deviceDisconnected:`: the controller's SDK has stopped.
  virtual void deviceDisconnected(DeviceController* device) = 0;
  // `Inform_GUI_Update_PRL_Result:`: 0 writing, 2 written, 3 failed.
  virtual void Inform_GUI_Update_PRL_Result(int result) = 0;

  // --- provisioning and reset
  virtual bool isWaitingForReset() = 0;
  virtual void queueDeviceReset(bool queued) = 0;
  virtual bool isDeviceResetting() = 0;
  virtual void setDeviceResetting(bool resetting) = 0;
  virtual void setDeviceResetting_deviceIsDualValid(bool resetting, bool deviceIsDualValid, bool deviceIsDual) = 0;
  virtual void clearLastERI() = 0;
  virtual bool deviceSupportsDSA(std::uint16_t vendor, std::uint16_t productID) = 0;
  // `startOMA:` with a nil sender.
  virtual void startOMA() = 0;
  virtual void queueActivationSuccessDialog(bool success) = 0;
  virtual bool isActivationSuccessDialogQueued() = 0;
  virtual void doActivationSuccessDialog() = 0;
  virtual void clearDisplayOMAMessage() = 0;
  virtual void clearDeviceResettingBeforeOMA() = 0;
  virtual void setDeviceResettingAfterOMA() = 0;

  // >>> added with the device manager
  // What the USB watcher asks for every new device: `isVenderSupported:withProductID:` (the vendor
  // has a controller that accepts the product) and `isVenderWiMAX:`.
  virtual bool isVenderSupported(std::uint16_t vendor, std::uint16_t productID) = 0;
  virtual bool isVenderWiMAX(std::uint16_t vendor) = 0;
  // <<<

  // >>> added with the dual-mode and Sierra controllers
  // `findSiblingDevice:`: the controller of the other side of the device's dual-mode modem, or
  // nullptr.
  virtual DeviceController* findSiblingDevice(DeviceController* device) = 0;
  // `currentReadyDevice`: the current device when its SDK runs and it is ready, else nullptr.
  virtual DeviceController* currentReadyDevice() = 0;
  // `disconnect:` with a nil sender: disconnects the current device.
  virtual void disconnect() = 0;
  // `setDualMode:`: whether a dual-mode device's SDK is started.
  virtual void setDualMode(bool on) = 0;
  // The switching and waiting flags of a dual-mode modem.
  virtual void setWaitFor3gDevice(bool wait) = 0;
  virtual void setWaitForWiMAXDevice(bool wait) = 0;
  virtual void setSwitchingTo3g(bool on) = 0;
  virtual bool isSwitchingTo3g() = 0;
  virtual void shouldBeConnected() = 0;
  virtual bool hasConnected() = 0;
  // `selectDeviceWithIcon:switchPanel:` with a `Technology_Icon_Index`.
  virtual void selectDeviceWithIcon(int icon, bool switchPanel) = 0;
  virtual void set3gFallback(bool on) = 0;
  virtual bool Is_Probably_Showing_4G_Panel_Items() = 0;
  // `setDisplayOMAMessage:forPhase:`: shows the OMA result message of that phase.
  virtual void setDisplayOMAMessage(DeviceController* device, int phase) = 0;
  virtual void setDeviceResettingBeforeOMA() = 0;
  // <<<

  // --- WiMAX signal tables (`cinrLookupTable`, `rssiLookupTable`)
  virtual fnd::Value cinrLookupTable() = 0;
  virtual fnd::Value rssiLookupTable() = 0;
};

}  // namespace devices
