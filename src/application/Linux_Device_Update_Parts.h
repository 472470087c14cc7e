#pragma once
// Linux_Device_Update_Parts: the program's answers to the controller's firmware and PRL updates:
// the device manager's devices, the update client's task runner, the manual PRL window and the
// device history. Made by Linux_Controller_Parts over its objects (each looked up when asked, so
// that objects made later are found). Main thread only.

#include <memory>

#include "application/Device_Update_Parts.h"

namespace devices {
class NQLDeviceManager;
class DeviceController;
}  // namespace devices
namespace sal {
class Device_History_Log;
}
namespace update_client {
class Update_Manager;
}

namespace application {

class Linux_Device_Update_Parts : public Device_Update_Parts {
 public:
  // The parts' own slots, read on every call.
  Linux_Device_Update_Parts(devices::NQLDeviceManager*& device_Manager,
                            std::unique_ptr<update_client::Update_Manager>& update_Manager,
                            std::unique_ptr<sal::Device_History_Log>& device_History_Log)
      : device_Manager_(device_Manager), update_Manager_(update_Manager), device_History_Log_(device_History_Log) {}

  Update_Device_Facts Update_Device(Update_Device_Role role) override;
  void Set_Update_Mark(Update_Device_Role role, Update_Mark mark) override;
  int Stop_Device_SDK(Update_Device_Role role) override;
  int Start_Device_SDK(Update_Device_Role role) override;
  bool Update_Checks_Active() override;
  bool Launch_Updater_Task(app::Commandline_Task_Record* record, const std::string& executable) override;
  bool Is_Updater_Task_Still_Launched(app::Commandline_Task_Record* record) override;
  void Delete_Updater_Task_Output(app::Commandline_Task_Record* record) override;
  bool Terminate_Updater_Task(app::Commandline_Task_Record* record) override;
  bool Is_PRL_Window_Open() override;
  void Run_PRL_Window_For_Ready_Device(const std::string& path) override;
  bool Has_Device_History() override;
  bool Ready_Device_Serial_Numbers(std::optional<std::string>* esn, std::optional<std::string>* imei) override;
  std::optional<std::string> Inactive_Device_Strings(Inactive_Device_List list, int list_Mode) override;
  void Prune_Device_History(const std::string& ccs_Date) override;
  void Pause_Main_Thread(double seconds) override;

 private:
  devices::DeviceController* Device(Update_Device_Role role);
  devices::NQLDeviceManager*& device_Manager_;
  std::unique_ptr<update_client::Update_Manager>& update_Manager_;
  std::unique_ptr<sal::Device_History_Log>& device_History_Log_;
  // The device whose SDK was stopped last.
  std::weak_ptr<devices::DeviceController> stopped_Device_;
};

}  // namespace application
