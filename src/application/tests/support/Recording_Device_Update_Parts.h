/*
 * Answers a controller's calls from public fields that a test sets beforehand or changes midway,
 * and logs the actions as short texts in one ordered list. Pure queries, such as whether checks
 * are active, leave no entry. The role argument is ignored throughout, so both roles read and
 * change the same device. Launching, polling and ending the updater work together through
 * task_Running and the record the caller passes in.
 */
#pragma once
// A Device_Update_Parts over one plain device record (the ready device and the current device are
// the same) that records what the controller did: marks, SDK stops and starts, the updater task
// (which "runs" until the test ends it), the PRL window (whose run a test fills in) and pauses.

#include <functional>
#include <string>
#include <vector>

#include "application/tests/support/Device_Update_Parts_Defaults.h"
#include "app_services/Commandline_Task_Record.h"

namespace application_test {

class Recording_Device_Update_Parts : public Device_Update_Parts_Defaults {
 public:
  application::Update_Device_Facts device;
  std::vector<std::string> calls;
  // answers
  std::vector<int> start_SDK_Results;  // taken in turn; 0 when used up
  int stop_SDK_Result = 0;
  bool checks_Active = false;
  bool launch_Works = true;
  bool task_Running = false;  // while true the updater runs
  int task_Exit_Status = 0;   // its status once the test stops it
  bool prl_Window_Open = false;
  std::function<void(const std::string&)> during_PRL_Window;
  std::string launched;
  double paused = 0;
  std::function<void(double)> on_Pause;

  bool called(const std::string& call) const {
    for (const std::string& c : calls)
      if (c == call) return true;
    return false;
  }
  // Keeps the order of the calls, not of the names: calls "launch", "pause", "terminate" with
  // names "terminate", "launch" give "launch", "terminate". A name listed twice yields its
  // matching calls twice.
  std::vector<std::string> only(const std::vector<std::string>& names) const {
    std::vector<std::string> out;
    for (const std::string& c : calls)
      for (const std::string& n : names)
        if (c == n) out.push_back(c);
    return out;
  }

  application::Update_Device_Facts Update_Device(application::Update_Device_Role) override { return device; }
  void Set_Update_Mark(application::Update_Device_Role, application::Update_Mark mark) override {
    // Without a device nothing is marked or logged, so a test sees no mark entry at all.
    if (!device.present) return;
    device.busy = mark != application::Update_Mark::Cleared;
    calls.push_back(mark == application::Update_Mark::Firmware ? "mark firmware"
                    : mark == application::Update_Mark::Prl    ? "mark PRL"
                                                               : "clear marks");
  }
  int Stop_Device_SDK(application::Update_Device_Role) override {
    calls.push_back("stopSDK");
    if (stop_SDK_Result == 0) device.sdk_Started = false;
    return stop_SDK_Result;
  }
  int Start_Device_SDK(application::Update_Device_Role) override {
    calls.push_back("startSDK");
    int result = 0;
    // With results 5 and 0 queued, the first start returns 5 and leaves sdk_Started as it was; the
    // second returns 0 and sets it.
    if (!start_SDK_Results.empty()) {
      result = start_SDK_Results.front();
      start_SDK_Results.erase(start_SDK_Results.begin());
    }
    if (result == 0) device.sdk_Started = true;
    return result;
  }
  bool Update_Checks_Active() override { return checks_Active; }
  bool Launch_Updater_Task(app::Commandline_Task_Record* record, const std::string& executable) override {
    calls.push_back("launch");
    launched = executable;
    // A refused launch is still logged with its executable, but the record stays untouched.
    if (!launch_Works) return false;
    record->is_Executable_Launched = true;
    record->is_Executable_Running = true;
    record->temp_File_Location = "/tmp/updater-output";
    record->needs_Temp_File_Delete = true;
    task_Running = true;
    return true;
  }
  bool Is_Updater_Task_Still_Launched(app::Commandline_Task_Record* record) override {
    if (!record->is_Executable_Launched) return false;
    if (task_Running) return true;
    // The end is reported once: the poll that first sees it clears the running flag, stores the
    // exit status and returns false. With that flag already cleared, as after a termination, the
    // answer is true and the stored status stays.
    if (!record->is_Executable_Running) return true;
    record->is_Executable_Running = false;
    record->termination_Status = task_Exit_Status;
    return false;
  }
  void Delete_Updater_Task_Output(app::Commandline_Task_Record* record) override {
    calls.push_back("delete output");
    record->needs_Temp_File_Delete = false;
  }
  bool Terminate_Updater_Task(app::Commandline_Task_Record* record) override {
    calls.push_back("terminate");
    task_Running = false;
    record->is_Executable_Running = false;
    record->termination_Status = 15;
    return true;
  }
  bool Is_PRL_Window_Open() override { return prl_Window_Open; }
  void Run_PRL_Window_For_Ready_Device(const std::string& path) override {
    calls.push_back("PRL window " + path);
    // The entry is logged first, so calls made during the window follow it. An empty std::function
    // would throw if called.
    if (during_PRL_Window) during_PRL_Window(path);
  }
  void Pause_Main_Thread(double seconds) override {
    calls.push_back("pause");
    paused += seconds;
    // No time really passes; the hook lets a test change state mid-pause, for example clear
    // task_Running to end the updater.
    if (on_Pause) on_Pause(seconds);
  }
};

}  // namespace application_test
