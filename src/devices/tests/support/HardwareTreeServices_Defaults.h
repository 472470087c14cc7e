#pragma once
// Test base: HardwareTreeServices with the harmless answer of every operation (no controllers, no current device, no back panel, nothing done), so that a test
// double overrides only what its test looks at. The program's implementers answer every operation
// themselves.

#include "devices/HardwareTreeServices.h"

namespace devices {

class HardwareTreeServices_Defaults : public HardwareTreeServices {
 public:
  std::vector<DeviceController*> supportedVenderControllers() override { return {}; }
  DeviceController* currentDevice() override { return nullptr; }
  DeviceController* currentReadyDevice() override { return nullptr; }
  void availableNetworksChanged() override {}
  void shouldBeConnected() override {}
  void selectDeviceWithInterfaceKey(const std::string& serviceID) override {}
  void setCurrentDeviceWithMenuItem(const std::string& title) override {}
  bool hasBackPanel() override { return false; }
  void Change_State_Via_Enum_For_All_Service_Panels() override {}
  void Set_GUI_States_Internet_Connectivity() override {}
};

}  // namespace devices
