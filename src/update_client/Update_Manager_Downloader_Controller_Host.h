#pragma once
// The file downloader's host in the shipped program: alerts through NQLAlert, texts from the
// controller's string tables, the modems, the quit, whether the update server was ever contacted
// and the current device's update marks through the controller's roles, the update
// mode from the settings, transfers reported to the controller's progress windows, web pages opened with
// the desktop's opener ("/usr/bin/xdg-open", an argument vector). The edition rules are this
// edition's: no Kestrel Canada skin, declined updates not allowed, the automatic first check allowed
// and insisted on.

#include "app_services/Commandline_Task_Record.h"
#include "update_client/Update_Manager_Downloader_Host.h"

namespace update_client {

using app::Commandline_Task_Record;

class Update_Manager_Downloader_Controller_Host : public Update_Manager_Downloader_Host {
 public:
  int Display_Alert(const std::string& message, const std::string& info, bool allow_Ignore, bool allow_Cancel,
                    const std::string& default_Button, const std::string& other_Button) override;
  std::string Text(const std::string& key) override;
  bool Determine_All_Modems_Offline() override;
  void Set_All_Active_Modems_Offline() override;
  void Update_Download_Progress_Window(const Progress_Bar_List_Item& item) override;
  void Set_Window_For_CCS_User_Selection_Failed(const Progress_Record& progress, std::uint32_t transfer_State,
                                                std::uint64_t total_Bytes_Received, const Other_Results_Rec& other_Results,
                                                bool user_Abort) override;
  void Set_Window_For_CCS_User_Selection_Abortable_Items_Aborted() override;
  bool Get_Has_Ever_Contacted_CCS_Before() override;
  bool Is_Product_Allowing_Auto_CCS_On_Very_First_Launch() override { return true; }
  bool Is_Product_Insisting_Auto_Without_Prompts_CCS_On_Very_First_Launch() override { return true; }
  bool Is_Product_Allowing_User_Declined_Updates() override { return false; }
  bool Is_Skin_Choice_Kestrel_Canada() override { return false; }
  bool Is_Skin_Choice_Product_Ostrowave() override;
  std::uint32_t Update_Mode() override;
  std::string Application_Name() override;
  bool Open_Web_Page(const std::string& url) override;
  void Terminate_Application() override;
  bool Is_Device_Marked_Updating() override;
  void Mark_Device_Updating(bool updating) override;

 private:
  Commandline_Task_Record browser_Task;
};

}  // namespace update_client
