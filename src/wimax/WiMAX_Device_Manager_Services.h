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
}

namespace wimax {

class WiMAX_Device_Manager_Services {
 public:
  virtual ~WiMAX_Device_Manager_Services() = default;

  // `setWaitForWiMAXDevice:`.
  virtual void setWaitForWiMAXDevice(bool wait) {}
  // `currentReadyDevice`.
  virtual devices::DeviceController* currentReadyDevice() { return nullptr; }
  // `pausedInModal`, `is3gfallbackEnabled`.
  virtual bool pausedInModal() { return false; }
  virtual bool is3gfallbackEnabled() { return false; }
  // `set3gFallback:`.
  virtual void set3gFallback(bool on) {}
  // `setSearchMessageToggle:`.
  virtual void setSearchMessageToggle(bool on) {}
  // `shouldAutoConnect:onlyIfDeviceIsCurrent:`, `allowSwitchTechnology`.
  virtual bool shouldAutoConnect(devices::DeviceController* device, bool onlyIfDeviceIsCurrent) { return false; }
  virtual bool allowSwitchTechnology() { return false; }
  // `setAutoConnectOn`.
  virtual void setAutoConnectOn() {}
  // `findDualModeDeviceForDeviceUsingProductID:ignoringLock:`.
  virtual devices::DeviceController* findDualModeDeviceForDeviceUsingProductID(uint32_t productID, bool ignoringLock) {
    return nullptr;
  }
  // `deviceDisconnected:`: the controller's SDK has stopped.
  virtual void deviceDisconnected(devices::DeviceController* device) {}
};

}  // namespace wimax
