#pragma once
// What the launch drawer's view (`Drawer_Backpanel`) asks of the skinnable window view it is built
// on and of the current skin window: operations by item key on the drawer's two panels
// ("Apps.Slider" and "GPS.Slider"). Every operation answers false or nullopt while no skin is
// loaded or when the key names no item of the right kind, and then changes nothing. The skinnable
// window view implements it; tests use a recording fake.
//
// Main thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace main_window {

class Drawer_Skin_Surface {
 public:
  virtual ~Drawer_Skin_Surface() = default;

  // `Change_State_Via_Enum_For_Image_In_Panel:desired_State:`.
  virtual bool Change_State_Via_Enum_For_Image_In_Panel(const std::string& item_Key, std::uint32_t desired_State) = 0;
  // `Change_Hidden_Status_For_Image_In_Panel:hide_Item:` and `Set_Invisible_Status_For_Image_In_Panel:hide_Item:`.
  virtual bool Change_Hidden_Status_For_Image_In_Panel(const std::string& item_Key, bool hide_Item) = 0;
  virtual bool Set_Invisible_Status_For_Image_In_Panel(const std::string& item_Key, bool hide_Item) = 0;
  // `Update_Textfield_In_Panel:item_Key:`.
  virtual bool Update_Textfield_In_Panel(const std::string& text, const std::string& item_Key) = 0;
  // `Connect_Target_In_Panel_With_Optional_Actions:setAction:item_Key:`: the action receives the
  // clicked item's id (its "id" attribute); an empty function unbinds.
  virtual bool Connect_Target_In_Panel_With_Optional_Actions(std::function<void(const std::string& item_Id)> action,
                                                             const std::string& item_Key) = 0;
  // `Connect_Target_In_Panel_With_Active_Tooltip:setAction:item_Key:`: the provider receives the
  // invoking item's id and answers the tooltip (nullopt: none). `Disconnect_...` removes it.
  virtual bool Connect_Target_In_Panel_With_Active_Tooltip(
      std::function<std::optional<std::string>(const std::string& item_Id)> provider, const std::string& item_Key) = 0;
  virtual bool Disconnect_Target_In_Panel_With_Active_Tooltip(const std::string& item_Key) = 0;
  // The current skin window's `Hide_Subview_Window_Objects_In_Subpane:hide_Item:` (subpane 0 is the
  // GPS panel); false without a skin window.
  virtual bool Hide_Subview_Window_Objects_In_Subpane(std::uint32_t subpane, bool hide_Item) = 0;
  // Icon art of a bitmap item: back to the skin's stock art (`Unswap_Artwork_Resource_Path:` and
  // `Unswap_Image_And_Redraw_If_Needed:`), the skin's remapped art by name
  // (`Reattach_Highlighted_Image_Using_Art_Name:subview:`), or an image file shown scaled to the
  // item's rectangle (`Swap_Image_And_Redraw_If_Needed:subview:`). False when the key names no
  // bitmap item.
  virtual bool Is_Bitmap_Item(const std::string& item_Key) = 0;
  virtual bool Unswap_Icon_Art(const std::string& item_Key) = 0;
  virtual bool Reattach_Highlighted_Image_Using_Art_Name(const std::string& item_Key, const std::string& art_Name) = 0;
  virtual bool Swap_Icon_Image_File(const std::string& item_Key, const std::string& image_Path) = 0;
  // Marks the whole view for display (`Set_Redisplay_Needed`).
  virtual void Set_Redisplay_Needed() = 0;
  // Loads and attaches every visible item of the views named `named_View`
  // (`Force_Load_And_Attach_Of_All_Visible_Window_Items:named_View_To_Match:`).
  virtual void Force_Load_And_Attach_Of_All_Visible_Window_Items(const std::string& named_View) = 0;
};

}  // namespace main_window
