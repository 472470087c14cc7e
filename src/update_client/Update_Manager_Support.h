#pragma once
// What the update manager asks of the CCS check engine (`Update_Manager_Support`): one step of its
// state machine from the manager's timer, the start of a check, and whether a check runs. The
// engine itself comes with the check road; until then the manager's slot stays empty.

#include <cstdint>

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
};

}  // namespace update_client
