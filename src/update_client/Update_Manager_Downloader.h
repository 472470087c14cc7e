#pragma once
// What the update manager asks of the file downloader (`Update_Manager_Downloader`): one step of
// its state machine from the manager's timer, the start of an approved download, and the
// command-line task runner it carries. The downloader comes with the download road; until then the
// manager's slot stays empty and the forwarded operations answer false.

#include <optional>
#include <string>

#include "app_services/Commandline_Task_Record.h"

namespace update_client {

using app::Commandline_Task_Record;

class Update_Manager;

class Update_Manager_Downloader {
 public:
  virtual ~Update_Manager_Downloader() = default;
  virtual void Setup_Update_Manager_Support(Update_Manager* manager) {}
  // `State_Machine_File_Downloader:`: one step; true when the caller should wait for the next tick.
  virtual bool State_Machine_File_Downloader(Update_Manager* manager) = 0;
  virtual void Download_Approved_CCS_XML_List_If_Possible(const void* requester, bool sent_From_Automatic_Check,
                                                          bool sent_From_Prl_Check, bool sent_From_Firmware_Check) = 0;
  // The task runner: up to seven arguments, missing and empty ones left out.
  virtual bool Launch_Commandline_Task(Commandline_Task_Record* record, const std::string& executable_Path,
                                       const std::optional<std::string> (&arguments)[7],
                                       bool spawn_Definitely_Has_Mac_Gui) = 0;
  virtual bool Is_Task_Still_Launched(Commandline_Task_Record* record) = 0;
  virtual void Delete_Temp_Task_Outputfile(Commandline_Task_Record* record) = 0;
};

}  // namespace update_client
