#pragma once
// The controller the update-window tests run under: it records the debug log, the abort requests,
// the automatic-close cancels and the selection window's results, owns an update manager on a
// private system, and has a registry store so the windows fill themselves as when fully started.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "controller_api/tests/support/Controller_Role_Defaults.h"
#include "foundation/RunLoop.h"
#include "settings_and_logs/Registry_Eternal_Item_Management.h"
#include "settings_and_logs/Registry_Item_Management.h"
#include "support/Update_Windows_Host_Defaults.h"
#include "update_client/tests/support/Update_Client_Test_Support.h"

namespace update_content::test {

class Windows_Controller : public update_test::CCS_Controller,
                           public app::Controller_Dialog_Services_Defaults,
                           public Update_Windows_Host_Defaults {
 public:
  // Controller_Registry_Services
  sal::Registry_Item_Management* Get_Registry_Item_Management() override { return started ? &registry : nullptr; }
  sal::Registry_Eternal_Item_Management* Get_Registry_Eternal_Item_Management() override {
    return eternal_Present ? &eternal : nullptr;
  }
  bool Is_Skin_Choice_Kestrel_Canada() override { return kestrel; }
  // Controller_Dialog_Services
  void Beep() override { ++beeps; }
  void checkWindowFloatSetting() override { ++float_Checks; }
  // Update_Windows_Host
  bool Register_Abort_For_Primary_Download(std::uint64_t id) override {
    aborts.push_back(id);
    return true;
  }
  void Cancel_Autoclose_Software_Update_Window() override { ++autoclose_Cancels; }
  void Zap_Final_User_Message_For_CCS_User_Selection(bool active) override { results.clear(); }
  void Record_Final_User_Message_For_CCS_User_Selection(std::uint32_t result) override { results.push_back(result); }
  bool Is_Product_Allowing_User_Declined_Updates() override { return declined_Allowed; }

  sal::Registry_Item_Management registry;
  sal::Registry_Eternal_Item_Management eternal;
  bool started = true, eternal_Present = true, kestrel = false, declined_Allowed = false;
  int beeps = 0, float_Checks = 0, autoclose_Cancels = 0;
  std::vector<std::uint64_t> aborts;
  std::vector<std::uint32_t> results;
};

}  // namespace update_content::test
