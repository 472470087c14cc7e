#pragma once
// What the update manager asks of the CCS check engine (`Update_Manager_Support`): one step of its
// state machine from the manager's timer, the start of a check, and whether a check runs; and what
// the request builder reads of it: the values it caches at the start of a check. The engine itself
// comes with the check road; until then the manager's slot stays empty.

#include <cstdint>
#include <optional>
#include <string>

namespace update_client {

class Update_Manager;

class Update_Manager_Support {
 public:
  virtual ~Update_Manager_Support() = default;
  // `Setup_Update_Manager_Support:`: keeps the owning manager.
  virtual void Setup_Update_Manager_Support(Update_Manager* manager) {}
  // `State_Machine_CCS_Update:`: one step; true when the caller should wait for the next tick.
  virtual bool State_Machine_CCS_Update(Update_Manager* manager) = 0;
  // `Fetch_CCS_XML_Update_List_If_Possible:sent_From_Automatic_Check:sent_From_Prl_Check:sent_From_Firmware_Check:`
  virtual void Fetch_CCS_XML_Update_List_If_Possible(const void* requester, bool sent_From_Automatic_Check,
                                                     bool sent_From_Prl_Check, bool sent_From_Firmware_Check) = 0;
  // `Determine_CCS_Updates_Active`: true while a check runs.
  virtual bool Determine_CCS_Updates_Active() = 0;
  // `Abort_Pending_Download_If_Possible:specific_ID_To_Abort:`: with `every`, the running check
  // stops at its next abort test and its request in flight is cancelled; otherwise only the request
  // with that progress identifier is cancelled. Always true.
  virtual bool Abort_Pending_Download_If_Possible(bool every, std::uint64_t specific_ID_To_Abort) = 0;

  // `Get_Update_Mode` (0 automatic, 1 prompt, 2 manual) and `Get_Suppress_All_Dialogs_Is_From_Timer`
  // of the running check: what the permission dialogs read.
  virtual std::uint32_t Get_Update_Mode() const = 0;
  virtual bool Get_Suppress_All_Dialogs_Is_From_Timer() const = 0;
  // `Get_Use_Non_Modal_Progress_List_Window_Only`: the permission step left the selection window
  // open, so downloads report their progress only into its rows (the downloader reads it at start).
  virtual bool Get_Use_Non_Modal_Progress_List_Window_Only() const = 0;

  // ---- cached request values (the request builder)
  // `Get_Application_Bundle_Version_Cached:`: the application's version; nullopt when unknown.
  virtual std::optional<std::string> Get_Application_Bundle_Version_Cached(bool external) = 0;
  // `Get_CCS_Test_Mode_Flag_Cached`: the check asks for test content.
  virtual bool Get_CCS_Test_Mode_Flag_Cached() = 0;
  // `Determine_System_10_4_X_Or_Earlier`
  virtual bool Determine_System_10_4_X_Or_Earlier() = 0;
  // The check is limited to PRL, or to firmware.
  virtual bool Get_Suppress_Other_Technologies_Except_Prl() = 0;
  virtual bool Get_Suppress_Other_Technologies_Except_Firmware() = 0;
  // The device texts of the request's list fields for a list selector (0 general, 1 PRL,
  // 2 firmware), already formatted; empty when there is none.
  virtual std::string Get_CCS_Active_Device_Model_Cached(int list_Selector) = 0;
  virtual std::string Get_CCS_Inactive_Device_Firmware_Cached(int list_Selector) = 0;
  virtual std::string Get_CCS_Active_Device_Prl_Cached(int list_Selector) = 0;
  virtual std::string Get_CCS_Inactive_Device_Prl_Cached(int list_Selector) = 0;
  virtual std::string Get_CCS_Active_Device_Serials_Cached(int list_Selector) = 0;
  virtual std::string Get_CCS_Inactive_Device_Serials_Cached(int list_Selector) = 0;
};

}  // namespace update_client
