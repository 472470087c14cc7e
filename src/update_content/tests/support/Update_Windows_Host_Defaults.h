#pragma once
// The harmless answers of the update windows' controller role, for test fakes.

#include "update_content/windows/Update_Windows_Host.h"

namespace update_content::test {

class Update_Windows_Host_Defaults : public Update_Windows_Host {
 public:
  bool Register_Abort_For_Primary_Download(std::uint64_t) override { return false; }
  void Cancel_Autoclose_Software_Update_Window() override {}
  void Zap_Final_User_Message_For_CCS_User_Selection(bool) override {}
  void Record_Final_User_Message_For_CCS_User_Selection(std::uint32_t) override {}
  bool Is_Product_Allowing_User_Declined_Updates() override { return false; }
};

}  // namespace update_content::test
