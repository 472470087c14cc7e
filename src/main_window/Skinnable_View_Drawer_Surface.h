#pragma once
// The launch drawer's Drawer_Skin_Surface over a skinnable window view (skin::Skinnable_Window_View)
// and its current skin window: the drawer view's operations by item key reach the skin's items.
// A click action and a tooltip provider receive the item's id, taken from the item when they are
// connected.
//
// Main thread only.

#include "main_window/Drawer_Skin_Surface.h"

namespace skin {
class Skinnable_Window_View;
}

namespace main_window {

class Skinnable_View_Drawer_Surface : public Drawer_Skin_Surface {
 public:
  explicit Skinnable_View_Drawer_Surface(skin::Skinnable_Window_View& view) : view(view) {}

  bool Change_State_Via_Enum_For_Image_In_Panel(const std::string& item_Key, std::uint32_t desired_State) override;
  bool Change_Hidden_Status_For_Image_In_Panel(const std::string& item_Key, bool hide_Item) override;
  bool Set_Invisible_Status_For_Image_In_Panel(const std::string& item_Key, bool hide_Item) override;
  bool Update_Textfield_In_Panel(const std::string& text, const std::string& item_Key) override;
  bool Connect_Target_In_Panel_With_Optional_Actions(std::function<void(const std::string& item_Id)> action,
                                                     const std::string& item_Key) override;
  bool Connect_Target_In_Panel_With_Active_Tooltip(
      std::function<std::optional<std::string>(const std::string& item_Id)> provider, const std::string& item_Key) override;
  bool Disconnect_Target_In_Panel_With_Active_Tooltip(const std::string& item_Key) override;
  bool Hide_Subview_Window_Objects_In_Subpane(std::uint32_t subpane, bool hide_Item) override;
  bool Is_Bitmap_Item(const std::string& item_Key) override;
  bool Unswap_Icon_Art(const std::string& item_Key) override;
  bool Reattach_Highlighted_Image_Using_Art_Name(const std::string& item_Key, const std::string& art_Name) override;
  bool Swap_Icon_Image_File(const std::string& item_Key, const std::string& image_Path) override;
  void Set_Redisplay_Needed() override;
  void Force_Load_And_Attach_Of_All_Visible_Window_Items(const std::string& named_View) override;

 private:
  skin::Skinnable_Window_View& view;
};

}  // namespace main_window
