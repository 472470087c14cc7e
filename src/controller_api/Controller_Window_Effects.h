#pragma once
// The window and menu effects of the user's settings. The settings store decides what is to be
// shown and hands it to the controller, which owns the windows and menus: the store never walks the
// application's menus itself.

#include <string>

namespace app {

// Window levels the settings store asks for (the system's keys 4 and 5).
enum class Window_Level { Normal = 4, Floating = 5 };

// The Tools submenus whose check marks follow a setting.
enum class Settings_Menu { Transparency, Zoom, Always_On_Top };

class Controller_Window_Effects {
 public:
  virtual ~Controller_Window_Effects() = default;

  virtual bool Get_Primary_Application_Fully_Initialiazed() = 0;
  virtual void disableStatusBarMenu() = 0;
  virtual void change_Window_Transpanency(float translucency) = 0;
  virtual void change_Window_Size(float x_Scale, float y_Scale) = 0;
  virtual void Move_Window_To_Y_Deviation_Stored_Offset(float x_Position, float y_Position) = 0;
  // Sets the level of the current window (`Get_Current_Window`); false when there is none.
  virtual bool Set_Current_Window_Level(Window_Level level) = 0;
  virtual bool Get_Cached_State_Main_Device_User_Locked() = 0;
  virtual void Update_Modem_Locked_GUI_Items(bool locked) = 0;

  // The check marks of a Tools submenu follow a setting. For Transparency and Zoom every item of the
  // submenu is switched off and the item titled `checked_Title` (already localised, e.g. "40%") is
  // switched on; an empty title checks nothing. For Always_On_Top the item itself is switched to
  // `on` and the title is empty. Menus or items that do not exist are left alone.
  virtual void Settings_Menu_Mark(Settings_Menu menu, const std::string& checked_Title, bool on) = 0;
};

}  // namespace app
