// Linux_Controller_Parts: what the menu actions and the diagnostics archive read of the device
// manager's current device.

#include "application/Linux_Controller_Parts.h"
#include "application/Linux_Controller_Parts_Impl.h"
#include "devices/DeviceController.h"
#include "devices/NQLDeviceManager.h"

namespace application {

devices::DeviceController* Linux_Controller_Parts::Current_Device_Controller() {
  return d->device_Manager ? d->device_Manager->currentDevice() : nullptr;
}

std::optional<std::string> Linux_Controller_Parts::Current_Device_MAC_Address() {
  devices::DeviceController* device = Current_Device_Controller();
  if (!device) return std::nullopt;
  return device->MACAddress();
}

}  // namespace application
