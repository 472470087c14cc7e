#pragma once
// DeviceControllerFactory: device controllers made by class name, in place of looking a class up
// by its name at run time. A controller class registers a maker function under its class name
// ("WiMAXDeviceController", "SierraDeviceController") before the device manager builds its vendor
// table; a name without a maker cannot be made, and the manager then leaves that vendor out.
//
// Registration and making may happen on any thread (a lock guards the table); the made controller
// belongs to the caller.

#include <functional>
#include <memory>
#include <string>

namespace fnd {
class RunLoop;
}

namespace devices {

class DeviceController;

class DeviceControllerFactory {
 public:
  // Makes a controller whose timers run on `loop` (nullptr: the main loop).
  using Maker = std::function<std::shared_ptr<DeviceController>(fnd::RunLoop* loop)>;

  DeviceControllerFactory() = delete;

  // Registers (or replaces) the maker of `className`; an empty maker removes it.
  static void registerClass(const std::string& className, Maker maker);
  static bool isRegistered(const std::string& className);
  // A new controller of `className`; nullptr when the class is unknown or its maker answers none.
  static std::shared_ptr<DeviceController> make(const std::string& className, fnd::RunLoop* loop);
};

}  // namespace devices
