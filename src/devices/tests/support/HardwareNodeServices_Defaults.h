#pragma once
// Test base: HardwareNodeServices with the harmless answer of every operation (in use, no key, no name, nothing bound), so that a test
// double overrides only what its test looks at. The program's implementers answer every operation
// themselves.

#include "devices/HardwareNodeServices.h"

namespace devices {

class HardwareNodeServices_Defaults : public HardwareNodeServices {
 public:
  bool isChildInUse() override { return true; }
  void setItemDeviceController(DeviceController* controller) override {}
  std::string itemInterfaceKey() override { return {}; }
  std::optional<std::string> deviceName() override { return std::nullopt; }
};

}  // namespace devices
