#pragma once
// What the skinned windows (the skinnable window view, the skin window and the tooltip window) need
// from the application controller (TarvelCMAppDelegate): the current window and its zoom, the
// quit question, window placement on the screens, the notices after a self drag or resize, the
// keyboard hook and the hidden debugging actions, the mouse-tracking window list, and the tooltip
// manager's part in skinned tooltips.
//
// The controller implements this role next to Controller_Services; the skin engine finds it with
// Controller_Skin_Window() (Controller_Role<Controller_Skin_Window_Services>()), nullptr while no
// controller exists or when it does not take the role. Every operation is answered by the controller
// itself (test fakes take their defaults from tests/support/Controller_Role_Defaults.h).
// Rects and points are in the window system's coordinates as the skin engine keeps them: origin at
// the bottom left of the main screen, y growing upwards. Header-only on purpose.

#include <cstdint>
#include <string>

#include "controller_api/Controller_Services.h"

class QWidget;

namespace skin {
class Skinnable_Window_View;
struct Skin_Rect;
struct Skin_Point;
}

namespace app {

class Controller_Skin_Window_Services {
 public:
  virtual ~Controller_Skin_Window_Services() = default;

  // --- the window
  // `Get_Current_Window`: the window currently showing the skin, nullptr before it is loaded.
  virtual QWidget* Get_Current_Window() = 0;
  // `verifyTerminate:`: the quit question (the sender is the view asking).
  virtual void verifyTerminate(skin::Skinnable_Window_View* sender) = 0;
  // `change_Window_Size:y_Scale:` and `toggleWebViews` (the zoom command).
  virtual void change_Window_Size(float x_Scale, float y_Scale) = 0;
  virtual void toggleWebViews() = 0;
  // `Compute_Window_Size_Scale_Ratio:y_Scale:`: false when it cannot be computed.
  virtual bool Compute_Window_Size_Scale_Ratio(float* x_Scale, float* y_Scale) = 0;
  // `Get_Default_Parent_Window_Large_Image_Rect` / `..._Minibar_Image_Rect`.
  // Both answer false (leaving the rect alone) when the controller keeps no such rect.
  virtual bool Get_Default_Parent_Window_Large_Image_Rect(skin::Skin_Rect* rect) = 0;
  virtual bool Get_Default_Parent_Window_Minibar_Image_Rect(skin::Skin_Rect* rect) = 0;
  // The controller's "is_Window_Mini_Bar_Size" value.
  virtual bool Is_Window_Mini_Bar_Size() = 0;

  // --- placement and the notices of a self drag or resize
  // `Reposition_Attempted_Window_Center_On_Main_Screen:attempted_Window_Frame:frame_Is_Anticipatory:adjusted_Amount:ignore_Window_Move:`
  // The caller sets the adjustment to (0, 0) before asking; it is filled only on YES.
  virtual bool Reposition_Attempted_Window_Center_On_Main_Screen(QWidget* window,
                                                                 const skin::Skin_Rect& attempted_Window_Frame,
                                                                 bool frame_Is_Anticipatory,
                                                                 skin::Skin_Point* adjusted_Amount,
                                                                 bool ignore_Window_Move) = 0;
  // `Reposition_Window_Center_On_Main_Screeen:adjusted_Amount:ignore_Window_Move:`
  virtual bool Reposition_Window_Center_On_Main_Screeen(QWidget* window, skin::Skin_Point* adjusted_Amount,
                                                        bool ignore_Window_Move) = 0;
  virtual void Window_Did_Finish_Dragging() = 0;
  virtual void Window_Did_Completely_Finish_Resizing() = 0;

  // --- mouse-tracking windows (at most 4)
  virtual void Add_To_Windows_Tracking_Mice_Array(QWidget* window) = 0;
  virtual int Get_Windows_Tracking_Mice_Total() = 0;
  virtual QWidget* Get_Windows_Tracking_Mice_Window(int index) = 0;

  // --- keyboard
  // `Intercept_Another_Keyboard_Key_From_Backpanel:key_Code_Unknown:interpreted_Result_Key:key_Held_Down_Command:key_Held_Down_Shift:key_Held_Down_Option:key_Held_Down_Control:`
  virtual void Intercept_Another_Keyboard_Key_From_Backpanel(std::uint16_t key_Code, bool key_Code_Unknown,
                                                             std::uint16_t interpreted_Result_Key,
                                                             bool key_Held_Down_Command, bool key_Held_Down_Shift,
                                                             bool key_Held_Down_Option, bool key_Held_Down_Control) = 0;
  // `Intercept_performKeyEquivalent:current_Result:` (the key as the window saw it).
  virtual bool Intercept_performKeyEquivalent(std::uint16_t key_Code, std::uint32_t modifier_Flags,
                                              bool current_Result) = 0;
  // `NQLCommandDispatcher` `sharedDispatcher` `dispatch:` with a "##" service code.
  virtual void Dispatch_Service_Code(const std::string& code) = 0;
  // The hidden debugging actions of Control+Shift keys.
  virtual void Open_All_User_Cached_Items_Folder() = 0;
  virtual void Disable_Primary_CCS_URL_Until_Quit() = 0;
  virtual void Reveal_Debug_Windows_For_CCS_User_Accept() = 0;
  virtual void Take_Screen_Shot_With_Alpha_Mask_For_Mac_Preview_PNG() = 0;
  virtual void Enable_Alternative_CCS_Window_Until_Quit() = 0;
  virtual void Enter_Exit_Test_CCS_Mode_Panel(bool enter_Test_Mode) = 0;
  virtual void Reveal_Window_For_CCS_Override() = 0;
  virtual void Open_User_Cached_Items_Folder() = 0;
  virtual void set_SDK_logging_Level(int level) = 0;
  virtual void Initiate_CCS_Update_Every_Technology() = 0;
  virtual void Initiate_CCS_Update_Prl() = 0;
  virtual void Initiate_CCS_Update_Firmware() = 0;
  virtual void Enter_Exit_Disable_Text_Logging_Panel(bool block) = 0;

  // --- the tooltip manager's part (`NQLToolTipManager sharedInstance`)
  // `Update_Textfield_In_Tooltip:forKey:`.
  virtual void Update_Textfield_In_Tooltip(const std::string& text, const std::string& key) = 0;
  // `loadViewFromXML:`: the view of a skinned tooltip ("$$" string), nullptr for none. The caller
  // owns the view.
  virtual QWidget* Load_Skinned_Tooltip_View(const std::string& tooltip) = 0;
  // `closeTooltip:` with the string of the closing tooltip.
  virtual void closeTooltip(const std::string& tooltip) = 0;
};

// The registered controller's skinned-window services, or nullptr.
inline Controller_Skin_Window_Services* Controller_Skin_Window() {
  return Controller_Role<Controller_Skin_Window_Services>();
}

}  // namespace app
