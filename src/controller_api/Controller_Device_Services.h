#pragma once
// What the device controllers and the device manager need from the application controller: the
// connection event records, the device state hooks of the main window, the provisioning dialogs
// the controller runs, and the edition tests they look at. Reached with
// Controller_Role<Controller_Device_Services>(), which answers nullptr while no controller exists
// or when the controller does not take this role; every operation is answered by the controller
// itself (test fakes take their defaults from tests/support/Controller_Role_Defaults.h).

#include <string>

namespace devices {
class DeviceController;
}

namespace app {

class Controller_Device_Services {
 public:
  virtual ~Controller_Device_Services() = default;

  // --- connection event records and state hooks
  // `logEvent:withDescription:`: a record of the permanent event log ("Start", "End", ...) for
  // `device`, the device whose session it records (nullptr: the current ready device).
  virtual void logEvent(const std::string& type, const std::string& description, devices::DeviceController* device) = 0;
  // `disconnectionEvent:`: a connection ended with the device's Mobile IP error code.
  virtual void disconnectionEvent(int errorCode) = 0;
  virtual void Inform_GUI_Skin_Enterring_Disconnect_State() = 0;
  virtual void Recognize_New_Device_States_And_Reorg_Views() = 0;
  // `Launch_New_Connect_Info_Tasks:withInterfaceName:`.
  virtual void Launch_New_Connect_Info_Tasks(devices::DeviceController* device, const std::string& interfaceName) = 0;

  // --- provisioning dialogs and commands
  // `switchToCDMA:` and `doOMA:` with a nil sender.
  virtual void switchToCDMA() = 0;
  virtual void doOMA() = 0;
  // `doIOTA:`, `doManualActivateDevice:`, `doDeviceSelfActivation:` with the device.
  virtual void doIOTA(devices::DeviceController* device) = 0;
  virtual void doManualActivateDevice(devices::DeviceController* device) = 0;
  virtual void doDeviceSelfActivation(devices::DeviceController* device) = 0;

  // --- edition tests
  virtual bool Is_Skin_Choice_Product_Ostrowave() = 0;
  virtual bool Is_Skin_Choice_Product_Harrowgate() = 0;
  virtual bool Is_Skin_Choice_Showing_Disconnected_Total_Bytes() = 0;
  // `Get_Multilanguage_String_Insert_Vender_Name:`: the localised text with the vendor name put in.
  virtual std::string Get_Multilanguage_String_Insert_Vender_Name(const std::string& key) = 0;
};

}  // namespace app
