// Linux_Controller_Parts: what the menu actions and the diagnostics archive read of the device
// manager's current device, the device chooser over its attached devices, the device steps of
// disabling the current device and resetting it to factory settings, and the Tidewell launch.

#include "application/Linux_Controller_Parts.h"
#include "application/Linux_Controller_Parts_Impl.h"
#include "application/NQLSelectDeviceWindowController.h"
#include "devices/DeviceController.h"
#include "devices/GPSManagerServices.h"
#include "devices/NQLDeviceManager.h"
#include "main_window/Monitored_Launches.h"

namespace application {

namespace {

// The device manager's attached devices as the device chooser reads them; asked afresh each
// time, so a device that went away is no longer chosen.
class Manager_Attached_Devices : public NQLSelectDeviceWindowController::Attached_Devices {
 public:
  explicit Manager_Attached_Devices(devices::NQLDeviceManager& manager) : manager_(manager) {}
  int countAttachedDevices() override { return manager_.countAttachedDevices(); }
  std::optional<std::string> Product_Name(int row) override {
    devices::DeviceController* device = At(row);
    return device ? device->productName() : std::nullopt;
  }
  std::optional<std::string> Driver_File_Path(int row) override {
    devices::DeviceController* device = At(row);
    return device ? device->driverFilePath() : std::nullopt;
  }
  bool Choose(int row) override {
    devices::DeviceController* device = At(row);
    if (!device) return false;
    manager_.setCurrentDeviceAndVerify(device);
    return true;
  }

 private:
  devices::DeviceController* At(int row) {
    std::vector<devices::DeviceController*> attached = manager_.attachedDeviceArray();
    return row >= 0 && static_cast<std::size_t>(row) < attached.size() ? attached[static_cast<std::size_t>(row)] : nullptr;
  }
  devices::NQLDeviceManager& manager_;
};

}  // namespace

devices::DeviceController* Linux_Controller_Parts::Current_Device_Controller() {
  return d->device_Manager ? d->device_Manager->currentDevice() : nullptr;
}

std::optional<std::string> Linux_Controller_Parts::Current_Device_MAC_Address() {
  devices::DeviceController* device = Current_Device_Controller();
  if (!device) return std::nullopt;
  return device->MACAddress();
}

void Linux_Controller_Parts::Run_Select_Device_Window() {
  if (!d->device_Manager) {
    NQLSelectDeviceWindowController::doModal(nullptr);
    return;
  }
  Manager_Attached_Devices devices(*d->device_Manager);
  NQLSelectDeviceWindowController::doModal(&devices);
}

bool Linux_Controller_Parts::Device_Disable(devices::DeviceController* device) {
  if (!device) return false;
  if (devices::DeviceController* sibling = device->siblingDeviceController()) {
    sibling->disableWiMAX();
    sibling->startWaitFor3gTimer();
    return true;
  }
  if (devices::GPSManagerServices* gps = devices::GPSManagerServices::shared()) gps->clearCurrentGPSDevice(device);
  device->disableDevice();
  return false;
}

void Linux_Controller_Parts::Device_Manager_Reset_To_Factory_Settings() {
  if (d->device_Manager) d->device_Manager->resetToFactorySettings();
}

}  // namespace application
