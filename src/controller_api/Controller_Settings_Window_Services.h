#pragma once
// What the settings dialog and the device settings dialogs ask of the application controller
// beyond Controller_Services: the device activation, the PRL window and the update check their
// buttons start. Reached with Controller_Role<Controller_Settings_Window_Services>(); every
// operation is answered by the controller itself (test fakes take their defaults from
// tests/support/Controller_Role_Defaults.h).

namespace devices {
class DeviceController;
}

namespace app {

class Controller_Settings_Window_Services {
 public:
  virtual ~Controller_Settings_Window_Services() = default;
  // `doActivateDevice:` for the device.
  virtual void doActivateDevice(devices::DeviceController* device) = 0;
  // `doOMAType:`: a service update of the type over the air, after the user's confirmation.
  virtual void doOMAType(unsigned type) = 0;
  // `openUpdatePRLWindow:`: the apply-PRL window of the current device.
  virtual void openUpdatePRLWindow() = 0;
  // `doCheckForUpdates:`: a full update check of every technology, started by the user.
  virtual void doCheckForUpdates() = 0;
  // `Start_Firmware_Update_Check`: the user's check for a firmware update of the ready device (an
  // update already downloaded is offered at once, else the update server is asked for firmware).
  virtual void Start_Firmware_Update_Check() = 0;
};

}  // namespace app
