#pragma once
// What the selection tree (Update_Manager_Node_CCS_Select and its logic) asks of the outline that
// shows it, and what it asks of the update client's permission-list entry behind a package row.
// The update selection window implements the first; the tree itself stays free of any window so
// that its inclusion logic can run without a display.

#include <cstdint>

namespace update_content {

class Selection_Outline {
 public:
  virtual ~Selection_Outline() = default;
  // The outline reloads its rows (a status text or a control changed).
  virtual void Reload_Data() = 0;
  // A system beep (a mandatory package was un-ticked).
  virtual void Beep() = 0;
  // The alert that a package is mandatory ("CCS_Updates_Is_Mandatory_1" / "_2"), no ignore box and
  // no cancel button.
  virtual void Show_Mandatory_Alert() = 0;
  // The update client's permission list exists, so the final choices can be carried into it.
  virtual bool Permission_List_Exists() = 0;
};

// `Update_Manager_GUI_Item`, as far as the selection tree touches it: one update offered to the user.
class Selection_Permission_Item {
 public:
  virtual ~Selection_Permission_Item() = default;
  // `service_ID`: the technology number (`Update_Technology_Type`).
  virtual std::uint32_t Get_Service_ID() const = 0;
  // `item_Blocked_Because_User_Refused`: the permission list leaves the update out of the downloads.
  virtual void Set_Item_Blocked_Because_User_Refused(bool blocked) = 0;
  virtual bool Get_Item_Blocked_Because_User_Refused() const = 0;
};

}  // namespace update_content
