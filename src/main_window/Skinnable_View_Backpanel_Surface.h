#pragma once
// The back panel's skin operations over the skinnable window view that shows the main window: each
// operation by item key goes to the view's operation of the same purpose (which finds the item in
// the current skin window and redraws it); bitmap and text specifics go to the item itself.

#include "main_window/Backpanel_Skin_Surface.h"

namespace skin {
class Skinnable_Window_View;
}

namespace main_window {

class Skinnable_View_Backpanel_Surface : public Backpanel_Skin_Surface {
 public:
  // The view outlives the surface.
  explicit Skinnable_View_Backpanel_Surface(skin::Skinnable_Window_View& view) : view(view) {}

  bool Change_State_Via_Enum_For_Image_In_Panel(const std::string& item_Key, std::uint32_t desired_State) override;
  bool Change_State_Via_Enum_For_Visible_Image_In_Panel(const std::string& item_Key,
                                                        std::uint32_t desired_State) override;
  bool Change_Hidden_Status_For_Image_In_Panel(const std::string& item_Key, bool hide_Item) override;
  bool Change_Hidden_Status_Via_Partial_End_Key(const std::string& partial_End_Key, bool hide_Item) override;
  bool Is_Visible_Image_In_Panel(const std::string& item_Key) override;
  std::optional<std::string> Get_Visible_Key_Via_Partial_End_Key(const std::string& partial_End_Key) override;
  std::optional<std::uint32_t> Get_Total_Abstract_States_For_Image_In_Panel(const std::string& item_Key) override;
  std::optional<std::uint32_t> Get_Current_Abstract_State_For_Image_In_Panel(const std::string& item_Key) override;
  bool Determine_Proven_Reverse_Order_Powerbars(const std::string& item_Key, bool* highest_Value_Means_Disabled,
                                                bool* lowest_Is_Disabled) override;
  bool Connect_Target_In_Panel_With_Optional_Actions(std::function<void()> action, const std::string& item_Key) override;
  bool Item_Exists(const std::string& item_Key) override;
  bool Change_Hidden_Status_For_Item_Grouping(const std::string& group_Key, bool hide_Item) override;
  bool Update_Textfield_In_Panel(const std::string& text, const std::string& item_Key) override;
  bool Update_Visible_Textfield_In_Panel(const std::string& text, const std::string& item_Key,
                                         bool only_Touch_Visibles) override;
  bool Update_Best_Expected_Visible_Textfield_In_Panel(const std::string& text, const std::string& item_Key,
                                                       const std::string& alternate_Key) override;
  bool Is_Text_Key_Invisible(const std::string& item_Key) override;
  void Schedule_Text_To_Flash_Periodically(const std::string& item_Key, bool flash) override;
  void Force_Redraw_Of_All_Visible_Text_Strings() override;

 private:
  skin::Skinnable_Window_View& view;
};

}  // namespace main_window
