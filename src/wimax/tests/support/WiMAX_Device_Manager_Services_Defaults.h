#pragma once
// Test base: WiMAX_Device_Manager_Services with the harmless answer of every operation (nothing, NO, nil), so that a test
// double overrides only what its test looks at. The program's implementers answer every operation
// themselves.

#include "devices/WiMAX_Device_Manager_Services.h"

namespace wimax {

class WiMAX_Device_Manager_Services_Defaults : public devices::WiMAX_Device_Manager_Services {
 public:
  void setWaitForWiMAXDevice(bool wait) override {}
  devices::DeviceController* currentReadyDevice() override { return nullptr; }
  bool pausedInModal() override { return false; }
  bool is3gfallbackEnabled() override { return false; }
  void set3gFallback(bool on) override {}
  void setSearchMessageToggle(bool on) override {}
  bool shouldAutoConnect(devices::DeviceController* device, bool onlyIfDeviceIsCurrent) override { return false; }
  bool allowSwitchTechnology() override { return false; }
  void setAutoConnectOn() override {}
  devices::DeviceController* findDualModeDeviceForDeviceUsingProductID(uint32_t productID, bool ignoringLock) override { return nullptr; }
  void deviceDisconnected(devices::DeviceController* device) override {}
};

}  // namespace wimax
