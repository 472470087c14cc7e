/*
 * Supplies a fixed answer for each host question and an empty body for each notification, so a
 * derived fake overrides just what its case examines. Nothing is stored: a call never changes what
 * a later one returns, and Text is the one method whose answer depends on its argument.
 */
#pragma once
// Default answers of the file downloader's host for test fakes: every alert answers the default
// button, texts are their keys, modems are offline, the edition allows nothing special.

#include "update_client/Update_Manager_Downloader_Host.h"

namespace update_test {

class Downloader_Host_Defaults : public update_client::Update_Manager_Downloader_Host {
 public:
  int Display_Alert(const std::string&, const std::string&, bool, bool, const std::string&, const std::string&) override { return 0; }
  std::string Text(const std::string& key) override { return key; }
  // Agrees with the empty hang-up below. A fake that answers false here and expects hanging up to
  // help must override both.
  bool Determine_All_Modems_Offline() override { return true; }
  void Set_All_Active_Modems_Offline() override {}
  void Update_Download_Progress_Window(const update_client::Progress_Bar_List_Item&) override {}
  void Set_Window_For_CCS_User_Selection_Failed(const update_client::Progress_Record&, std::uint32_t, std::uint64_t,
                                                const update_client::Other_Results_Rec&, bool) override {}
  void Set_Window_For_CCS_User_Selection_Abortable_Items_Aborted() override {}
  // Past contact is reported, in keeping with the first-launch answers that follow, which are both
  // false.
  bool Get_Has_Ever_Contacted_CCS_Before() override { return true; }
  bool Is_Product_Allowing_Auto_CCS_On_Very_First_Launch() override { return false; }
  bool Is_Product_Insisting_Auto_Without_Prompts_CCS_On_Very_First_Launch() override { return false; }
  bool Is_Product_Allowing_User_Declined_Updates() override { return false; }
  bool Is_Skin_Choice_Kestrel_Canada() override { return false; }
  bool Is_Skin_Choice_Product_Ostrowave() override { return false; }
  std::uint32_t Update_Mode() override { return 0; }
  std::string Application_Name() override { return "airdeck"; }
  bool Open_Web_Page(const std::string&) override { return true; }
  void Terminate_Application() override {}
  bool Is_Device_Marked_Updating() override { return false; }
  // The mark is dropped, so Is_Device_Marked_Updating stays false even after a call with true.
  void Mark_Device_Updating(bool) override {}
};

}  // namespace update_test
