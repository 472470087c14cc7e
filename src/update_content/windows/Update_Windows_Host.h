#pragma once
// What the update windows ask of the application controller: aborting a watched transfer, the
// automatic close of the software-update progress window, the recorded result of the update
// selection window (which the update client polls) and the edition's policy on declined updates.
// The controller takes this role next to its others; the windows find it with
// Controller_Role<Update_Windows_Host>() and behave as without a controller when it does not.

#include <cstdint>

namespace update_content {

class Update_Windows_Host {
 public:
  virtual ~Update_Windows_Host() = default;
  // `Register_Abort_For_Primary_Download:`: asks for the abort of the transfer with this identifier.
  // YES when there was an update client to ask.
  virtual bool Register_Abort_For_Primary_Download(std::uint64_t semi_Unique_Identifier) = 0;
  // `Cancel_Autoclose_Software_Update_Window`: drops a pending automatic close of that window.
  virtual void Cancel_Autoclose_Software_Update_Window() = 0;
  // `Zap_Final_User_Message_For_CCS_User_Selection:`: no result is ready; with true the selection
  // window is active.
  virtual void Zap_Final_User_Message_For_CCS_User_Selection(bool window_Active) = 0;
  // `Record_Final_User_Message_For_CCS_User_Selection:`: the selection window's result (3000, 3001,
  // 3010).
  virtual void Record_Final_User_Message_For_CCS_User_Selection(std::uint32_t result) = 0;
  // `Is_Product_Allowing_User_Declined_Updates`.
  virtual bool Is_Product_Allowing_User_Declined_Updates() = 0;
};

// The registered controller in this role, or nullptr.
Update_Windows_Host* Windows_Host();

}  // namespace update_content
