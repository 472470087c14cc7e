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
  virtual bool isChildInUse() = 0;
  // `setItemDeviceController:`: binds the node to the controller.
  virtual void setItemDeviceController(DeviceController* controller) = 0;
  // `itemInterfaceKey`, `deviceName`.
  virtual std::string itemInterfaceKey() = 0;
  virtual std::optional<std::string> deviceName() = 0;
};

}  // namespace devices
