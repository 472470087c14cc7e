#pragma once
// What the main window's back panel asks of the skinnable window view it is built on: the
// operations by item key (states of bitmap items, texts of text items, visibility, groupings,
// button targets) of the main window's skin tree. Every operation answers false, 0 or nullopt
// while no skin is loaded or when the key names no item of the right kind, and then changes
// nothing. The skinnable window view implements it; tests use a small fake.
//
// Main thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace main_window {

class Backpanel_Skin_Surface {
 public:
  virtual ~Backpanel_Skin_Surface() = default;

  // --- bitmap items
  // `Change_State_Via_Enum_For_Image_In_Panel:desired_State:`.
  virtual bool Change_State_Via_Enum_For_Image_In_Panel(const std::string& item_Key, std::uint32_t desired_State) = 0;
  // `Change_State_Via_Enum_For_Visible_Image_In_Panel:desired_State:`: only a visible bitmap.
  virtual bool Change_State_Via_Enum_For_Visible_Image_In_Panel(const std::string& item_Key,
                                                                std::uint32_t desired_State) = 0;
  // `Change_Hidden_Status_For_Image_In_Panel:hide_Item:`.
  virtual bool Change_Hidden_Status_For_Image_In_Panel(const std::string& item_Key, bool hide_Item) = 0;
  // `Change_Hidden_Status_Via_Partial_End_Key:hide_Item:`: every bitmap whose key ends in `partial`.
  virtual bool Change_Hidden_Status_Via_Partial_End_Key(const std::string& partial_End_Key, bool hide_Item) = 0;
  // `Is_Visible_Image_In_Panel:` by key.
  virtual bool Is_Visible_Image_In_Panel(const std::string& item_Key) = 0;
  // The key of the first visible bitmap whose key ends in `partial` (letter case ignored).
  virtual std::optional<std::string> Get_Visible_Key_Via_Partial_End_Key(const std::string& partial_End_Key) = 0;
  // `Get_Total_Abstract_States_For_Image_In_Panel:maximum_State:`: the state count, nullopt when
  // the key names no bitmap item.
  virtual std::optional<std::uint32_t> Get_Total_Abstract_States_For_Image_In_Panel(const std::string& item_Key) = 0;
  // The bitmap item's current state (`Get_Current_Abstract_State_Enum`), nullopt for no bitmap.
  virtual std::optional<std::uint32_t> Get_Current_Abstract_State_For_Image_In_Panel(const std::string& item_Key) = 0;
  // The bitmap item's own answer to `Determine_Proven_Reverse_Order_Powerbars:...`; false with
  // both flags false for a missing or non-bitmap item.
  virtual bool Determine_Proven_Reverse_Order_Powerbars(const std::string& item_Key, bool* highest_Value_Means_Disabled,
                                                        bool* lowest_Is_Disabled) = 0;
  // `Connect_Target_In_Panel_With_Optional_Actions:setAction:item_Key:`: the button's click
  // action (an empty function unbinds).
  virtual bool Connect_Target_In_Panel_With_Optional_Actions(std::function<void()> action,
                                                             const std::string& item_Key) = 0;

  // --- any item
  // `Get_Item_Item_Via_Key:` answers an item.
  virtual bool Item_Exists(const std::string& item_Key) = 0;
  // `Change_Hidden_Status_For_Item_Grouping:...` with the lightweight flag: every item whose key
  // contains `group_Key`.
  virtual bool Change_Hidden_Status_For_Item_Grouping(const std::string& group_Key, bool hide_Item) = 0;

  // --- text items
  // `Update_Textfield_In_Panel:item_Key:`.
  virtual bool Update_Textfield_In_Panel(const std::string& text, const std::string& item_Key) = 0;
  // `Update_Visible_Textfield_In_Panel:item_Key:only_Touch_Visibles:...`.
  virtual bool Update_Visible_Textfield_In_Panel(const std::string& text, const std::string& item_Key,
                                                 bool only_Touch_Visibles) = 0;
  // `Update_Best_Expected_Visible_Textfield_In_Panel:item_Key:alternate_Key:`: the visible one
  // of the two keys (the main key first).
  virtual bool Update_Best_Expected_Visible_Textfield_In_Panel(const std::string& text, const std::string& item_Key,
                                                               const std::string& alternate_Key) = 0;
  // `Is_Text_Key_Invisible:`: true also for a key that names no text item.
  virtual bool Is_Text_Key_Invisible(const std::string& item_Key) = 0;
  // `Schedule_Text_To_Flash_Periodically:` of the text item under the key.
  virtual void Schedule_Text_To_Flash_Periodically(const std::string& item_Key, bool flash) = 0;
  // `Force_Redraw_Of_All_Visible_Text_Strings:`.
  virtual void Force_Redraw_Of_All_Visible_Text_Strings() = 0;
};

}  // namespace main_window
