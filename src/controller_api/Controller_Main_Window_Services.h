#pragma once
// What the main window's back panel (`Window_Backpanel`) asks of the application controller
// beyond Controller_Services: start-up state, the edition tests it reads, the windows and actions
// its buttons open, the timer speed-up and the hand-shakes. Reached with
// Controller_Role<Controller_Main_Window_Services>(); every operation has a harmless default, and
// every edition test defaults to this build's answer (the Ostrowave edition).

#include <cstdint>
#include <string>

namespace main_window {
class Drawer_Manager;
}

namespace app {

class Controller_Main_Window_Services {
 public:
  virtual ~Controller_Main_Window_Services() = default;

  // --- start-up
  // `Get_Primary_Application_Almost_Initialiazed`.
  virtual bool Get_Primary_Application_Almost_Initialiazed() = 0;
  // `introduce_Delegate_To_Window_Backpanel:` (the back panel, not owned).
  virtual void introduce_Delegate_To_Window_Backpanel(void* window_Backpanel) = 0;
  // Whether the controller has its launch drawer manager (`Get_Dropdown_Drawer_Manager`).
  virtual main_window::Drawer_Manager* Get_Dropdown_Drawer_Manager() = 0;
  // `Is_Window_Trusted_For_Text_Attachment:` of the main window.
  virtual bool Is_Main_Window_Trusted_For_Text_Attachment() = 0;

  // --- edition tests
  virtual bool Is_Skin_Choice_Product_Ostrowave() = 0;
  virtual bool Is_Skin_Choice_Product_Harrowgate() = 0;
  virtual bool Is_Skin_Choice_Product_Classic_Tarvel() = 0;
  virtual bool Is_Skin_Choice_Product_2_28_Tarvel() = 0;
  virtual bool Is_Skin_Choice_Product_Velm_Tarvel() = 0;
  virtual bool Is_Skin_Choice_Product_Dravon() = 0;
  virtual bool Is_Skin_Choice_Product_Q_Lattice() = 0;
  virtual bool Is_Skin_Choice_Kestrel_Canada() = 0;
  virtual bool Is_Skin_Choice_Using_Filterred_Skin_Objects() = 0;
  virtual bool Is_Skin_Choice_Force_Unity_For_Switching_Status() = 0;
  virtual bool Is_Skin_Choice_With_User_Overrides_Any_View() = 0;
  virtual bool Is_Skin_Choice_Auto_Technology_Allow_Promote() = 0;
  virtual bool Is_Skin_Showing_Powerbars_For_Secondary_Tech_In_Panel() = 0;
  virtual bool Is_Skin_Choice_Wants_Invisible_Wimax_Connect_For_Idle() = 0;
  virtual bool Is_Skin_Choice_Lacks_Invisible_Connect_Artwork() = 0;
  virtual bool Is_Skin_Choice_With_Multimode_Panels() = 0;
  virtual bool Is_Skin_Choice_With_Greyable_Window_Controls() = 0;
  virtual bool Is_Skin_Choice_With_Disabled_Close_Button() = 0;
  virtual bool Is_Skin_Choice_With_Stretching_Windows() = 0;
  virtual bool Is_Skin_Choice_Allowing_Miniview(std::int64_t skin) = 0;
  virtual std::int64_t Get_Desired_GUI_Skin_Choice() = 0;

  // --- windows and actions the back panel's buttons reach
  virtual void showMainWindow() = 0;
  virtual void openEventManagerWindow() = 0;
  virtual void openSettingsWindow() = 0;
  virtual void openMobileInfoWindow() = 0;
  virtual void doShowProfiles() = 0;
  // `NQLProfilesWindowController doModalWithDevice:` with the device manager's current device.
  virtual void Run_Profiles_Window_For_Current_Device() = 0;
  virtual void openHelp() = 0;
  virtual void Launch_Best_Tidewell_App() = 0;
  virtual void Display_Cannot_Connect_Using_Wifi_Dialog() = 0;
  virtual void Display_Unimplemented_Feature_Dialog() = 0;
  virtual void Cycle_Dynamically_To_Toggle_Minibar_View_GUI_Skin_Soon() = 0;
  // `terminate:` of the shared application with the controller as sender.
  virtual void Terminate_Application() = 0;
  // `switchToWiMAX:` and `switchToCDMA:`.
  virtual void switchToWiMAX() = 0;
  virtual void switchToCDMA() = 0;
  // `Speedup_Boost_All_Timers_Ten_Seconds`.
  virtual void Speedup_Boost_All_Timers_Ten_Seconds() = 0;
  // `Set_Prl_Update_Recent_Result:from_Device_Manger:`.
  virtual void Set_Prl_Update_Recent_Result(int result, bool from_Device_Manager) = 0;
  // `updateSignalStrengthInStatusMenu:`.
  virtual void updateSignalStrengthInStatusMenu(const std::string& text) = 0;
};

}  // namespace app
