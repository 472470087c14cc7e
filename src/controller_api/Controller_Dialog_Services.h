#pragma once
// What the alerts, the dialog base and the controller's text utilities need from the application
// controller (TarvelCMAppDelegate) beyond logging and localised texts: the splash screen, the main
// window's floating level, help and the start-up abort question.
//
// The controller implements this interface next to Controller_Services and registers itself once
// with Set_Tarvel_CM_App_Delegate(); these services find it with Controller_Dialog() (a cast of
// the registered controller), which answers nullptr while no controller exists or when the
// controller does not offer these operations. Every operation has a harmless default, so the
// services behave as before start-up when there is no controller.
//
// Header-only on purpose, like Controller_Services.h.

#include <string>

#include "controller_api/Controller_Services.h"

namespace app {

class Controller_Dialog_Services {
 public:
  virtual ~Controller_Dialog_Services() = default;

  // `Close_Splash_Screen_If_Visible`.
  virtual void Close_Splash_Screen_If_Visible() = 0;
  // `Get_Main_Window_Floating_Window_State_Lower_Temporary:`: takes the main window off its
  // floating level for the time of an alert; true when it lowered it.
  virtual bool Get_Main_Window_Floating_Window_State_Lower_Temporary() = 0;
  // `Reset_Main_Window_Floating_Window_State:`.
  virtual void Reset_Main_Window_Floating_Window_State(bool floating) = 0;
  // `NQLSettings checkWindowFloatSetting`: re-applies the user's floating-window setting.
  virtual void checkWindowFloatSetting() = 0;

  // `Open_Help_Page_For_Anchor_Suffix:` and the application's general help (`showHelp:`).
  virtual void Open_Help_Page_For_Anchor_Suffix(const std::string& anchor) = 0;
  virtual void showHelp() = 0;

  // A system beep.
  virtual void Beep() = 0;
  // `Ask_User_To_Abort_Before_Nib_Unpack:extra_Info_String:`: true when the user chose to quit.
  virtual bool Ask_User_To_Abort_Before_Nib_Unpack(unsigned kind, const std::string& extra_Info_String) = 0;
  // Asks the application to terminate with the controller as sender.
  virtual void Terminate_Application() = 0;
};

// The registered controller's dialog services, or nullptr.
inline Controller_Dialog_Services* Controller_Dialog() {
  return Controller_Role<Controller_Dialog_Services>();
}

}  // namespace app
