#pragma once
// Test base: Drawer_Skin_Surface with the harmless answer of every operation (no skin: every operation answers false and changes nothing), so that a test
// double overrides only what its test looks at. The program's implementers answer every operation
// themselves.

#include "main_window/Drawer_Skin_Surface.h"

namespace main_window {

class Drawer_Skin_Surface_Defaults : public Drawer_Skin_Surface {
 public:
  bool Change_State_Via_Enum_For_Image_In_Panel(const std::string& item_Key, std::uint32_t desired_State) override { return false; }
  bool Change_Hidden_Status_For_Image_In_Panel(const std::string& item_Key, bool hide_Item) override { return false; }
  bool Set_Invisible_Status_For_Image_In_Panel(const std::string& item_Key, bool hide_Item) override { return false; }
  bool Update_Textfield_In_Panel(const std::string& text, const std::string& item_Key) override { return false; }
  bool Connect_Target_In_Panel_With_Optional_Actions(std::function<void(const std::string& item_Id)> action,
                                                             const std::string& item_Key) override { return false; }
  bool Connect_Target_In_Panel_With_Active_Tooltip(
      std::function<std::optional<std::string>(const std::string& item_Id)> provider, const std::string& item_Key) override { return false; }
  bool Disconnect_Target_In_Panel_With_Active_Tooltip(const std::string& item_Key) override { return false; }
  bool Hide_Subview_Window_Objects_In_Subpane(std::uint32_t subpane, bool hide_Item) override { return false; }
  bool Is_Bitmap_Item(const std::string& item_Key) override { return false; }
  bool Unswap_Icon_Art(const std::string& item_Key) override { return false; }
  bool Reattach_Highlighted_Image_Using_Art_Name(const std::string& item_Key, const std::string& art_Name) override { return false; }
  bool Swap_Icon_Image_File(const std::string& item_Key, const std::string& image_Path) override { return false; }
  void Set_Redisplay_Needed() override {}
  void Force_Load_And_Attach_Of_All_Visible_Window_Items(const std::string& named_View) override {}
};

}  // namespace main_window
