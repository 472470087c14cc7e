#pragma once
// What the WiMAX controller asks of the device manager beyond devices::DeviceManagerDelegate: the
// WiMAX-specific waiting, switching, searching and auto-connect operations of `NQLDeviceManager`.
// A manager offers them by implementing this interface next to DeviceManagerDelegate; the
// controller finds it with a cast of its delegate. Without it every operation keeps its harmless
// default (nothing, NO, nil), as if the manager did not answer the message.
//
// Main thread only.

#include <cstdint>

namespace devices {

class DeviceController;

class WiMAX_Device_Manager_Services {
 public:
  virtual ~WiMAX_Device_Manager_Services() = default;

  // `setWaitForWiMAXDevice:`.
  virtual void setWaitForWiMAXDevice(bool wait) = 0;
  // `currentReadyDevice`.
  virtual DeviceController* currentReadyDevice() = 0;
  // `pausedInModal`, `is3gfallbackEnabled`.
  virtual bool pausedInModal() = 0;
  virtual bool is3gfallbackEnabled() = 0;
  // `set3gFallback:`.
  virtual void set3gFallback(bool on) = 0;
  // `setSearchMessageToggle:`.
  virtual void setSearchMessageToggle(bool on) = 0;
  // `shouldAutoConnect:onlyIfDeviceIsCurrent:`, `allowSwitchTechnology`.
  virtual bool shouldAutoConnect(DeviceController* device, bool onlyIfDeviceIsCurrent) = 0;
  virtual bool allowSwitchTechnology() = 0;
  // `setAutoConnectOn`.
  virtual void setAutoConnectOn() = 0;
  // `findDualModeDeviceForDeviceUsingProductID:ignoringLock:`.
  virtual DeviceController* findDualModeDeviceForDeviceUsingProductID(uint32_t productID, bool ignoringLock) = 0;
  // `deviceDisconnected:`: the controller's SDK has stopped.
  virtual void deviceDisconnected(DeviceController* device) = 0;
};

}  // namespace devices
