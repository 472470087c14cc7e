/*
 * Lets a test double for firmware and PRL updates override just the methods its test looks at. The
 * answers agree with one another: a default-built record of device facts, -1 from stopping or
 * starting an SDK, and false from launching or terminating a task. Nothing is stored between
 * calls, so the order of calls makes no difference.
 */
#pragma once
// Device_Update_Parts with neutral answers: no devices, no update client, no PRL window, no device
// history, and pauses that do nothing.

#include "application/Device_Update_Parts.h"

namespace application_test {

class Device_Update_Parts_Defaults : public application::Device_Update_Parts {
 public:
  application::Update_Device_Facts Update_Device(application::Update_Device_Role) override { return {}; }
  void Set_Update_Mark(application::Update_Device_Role, application::Update_Mark) override {}
  int Stop_Device_SDK(application::Update_Device_Role) override { return -1; }
  int Start_Device_SDK(application::Update_Device_Role) override { return -1; }
  bool Update_Checks_Active() override { return false; }
  bool Launch_Updater_Task(app::Commandline_Task_Record*, const std::string&) override { return false; }
  bool Is_Updater_Task_Still_Launched(app::Commandline_Task_Record*) override { return false; }
  void Delete_Updater_Task_Output(app::Commandline_Task_Record*) override {}
  bool Terminate_Updater_Task(app::Commandline_Task_Record*) override { return false; }
  bool Is_PRL_Window_Open() override { return false; }
  void Run_PRL_Window_For_Ready_Device(const std::string&) override {}
  bool Has_Device_History() override { return false; }
  // Returns false without writing through either pointer, so the caller's two optionals keep the
  // values they had.
  bool Ready_Device_Serial_Numbers(std::optional<std::string>*, std::optional<std::string>*) override { return false; }
  std::optional<std::string> Inactive_Device_Strings(application::Inactive_Device_List, int) override { return std::nullopt; }
  void Prune_Device_History(const std::string&) override {}
  // Returns at once, so code that waits between attempts runs without a real delay.
  void Pause_Main_Thread(double) override {}
};

}  // namespace application_test
