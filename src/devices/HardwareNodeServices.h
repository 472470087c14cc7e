#pragma once
// A node of the computer's network-interface tree (`NQLHardwareNode`) as a device controller sees
// it. The tree owns its nodes; a controller keeps an unretained pointer (`mOurNode`).
//
// Main thread only.

#include <optional>
#include <string>

namespace devices {

class DeviceController;

class HardwareNodeServices {
 public:
  virtual ~HardwareNodeServices() = default;

  // `isChildInUse`: YES in automatic mode, or in manual mode with the node marked in use.
  virtual bool isChildInUse() { return true; }
  // `setItemDeviceController:`: binds the node to the controller.
  virtual void setItemDeviceController(DeviceController* controller) {}
  // `itemInterfaceKey`, `deviceName`.
  virtual std::string itemInterfaceKey() { return {}; }
  virtual std::optional<std::string> deviceName() { return std::nullopt; }
};

}  // namespace devices
