#pragma once
// What the main window's back panel (`Window_Backpanel`) asks of the application controller
// beyond Controller_Services: start-up state, the edition tests it reads, the windows and actions
// its buttons open, the timer speed-up and the hand-shakes. Reached with
// Controller_Role<Controller_Main_Window_Services>(); every operation has a harmless default, and
// every edition test defaults to this build's answer (the Ostrowave edition).

#include <cstdint>
#include <string>

namespace app {

class Controller_Main_Window_Services {
 public:
  virtual ~Controller_Main_Window_Services() = default;

  // --- start-up
  // `Get_Primary_Application_Almost_Initialiazed`.
  virtual bool Get_Primary_Application_Almost_Initialiazed() { return true; }
  // `introduce_Delegate_To_Window_Backpanel:` (the back panel, not owned).
  virtual void introduce_Delegate_To_Window_Backpanel(void* window_Backpanel) {}
  // Whether the controller has its launch drawer manager (`Get_Dropdown_Drawer_Manager`).
  virtual void* Get_Dropdown_Drawer_Manager() { return nullptr; }
  // `Is_Window_Trusted_For_Text_Attachment:` of the main window.
  virtual bool Is_Main_Window_Trusted_For_Text_Attachment() { return true; }

  // --- edition tests
  virtual bool Is_Skin_Choice_Product_Ostrowave() { return true; }
  virtual bool Is_Skin_Choice_Product_Harrowgate() { return false; }
  virtual bool Is_Skin_Choice_Product_Classic_Tarvel() { return false; }
  virtual bool Is_Skin_Choice_Product_2_28_Tarvel() { return false; }
  virtual bool Is_Skin_Choice_Product_Velm_Tarvel() { return false; }
  virtual bool Is_Skin_Choice_Product_Dravon() { return false; }
  virtual bool Is_Skin_Choice_Product_Q_Lattice() { return false; }
  virtual bool Is_Skin_Choice_Kestrel_Canada() { return false; }
  virtual bool Is_Skin_Choice_Using_Filterred_Skin_Objects() { return true; }
  virtual bool Is_Skin_Choice_Force_Unity_For_Switching_Status() { return true; }
  virtual bool Is_Skin_Choice_With_User_Overrides_Any_View() { return true; }
  virtual bool Is_Skin_Choice_Auto_Technology_Allow_Promote() { return true; }
  virtual bool Is_Skin_Showing_Powerbars_For_Secondary_Tech_In_Panel() { return Is_Skin_Choice_Product_2_28_Tarvel(); }
  virtual bool Is_Skin_Choice_Wants_Invisible_Wimax_Connect_For_Idle() { return false; }
  virtual bool Is_Skin_Choice_Lacks_Invisible_Connect_Artwork() { return true; }
  virtual bool Is_Skin_Choice_With_Multimode_Panels() { return false; }
  virtual bool Is_Skin_Choice_With_Greyable_Window_Controls() { return true; }
  virtual bool Is_Skin_Choice_With_Disabled_Close_Button() { return false; }
  virtual bool Is_Skin_Choice_With_Stretching_Windows() { return false; }
  virtual bool Is_Skin_Choice_Allowing_Miniview(std::int64_t skin) { return false; }
  virtual std::int64_t Get_Desired_GUI_Skin_Choice() { return 0; }

  // --- windows and actions the back panel's buttons reach
  virtual void showMainWindow() {}
  virtual void openEventManagerWindow() {}
  virtual void openSettingsWindow() {}
  virtual void openMobileInfoWindow() {}
  virtual void doShowProfiles() {}
  // `NQLProfilesWindowController doModalWithDevice:` with the device manager's current device.
  virtual void Run_Profiles_Window_For_Current_Device() {}
  virtual void openHelp() {}
  virtual void Launch_Best_Tidewell_App() {}
  virtual void Display_Cannot_Connect_Using_Wifi_Dialog() {}
  virtual void Display_Unimplemented_Feature_Dialog() {}
  virtual void Cycle_Dynamically_To_Toggle_Minibar_View_GUI_Skin_Soon() {}
  // `terminate:` of the shared application with the controller as sender.
  virtual void Terminate_Application() {}
  // `switchToWiMAX:` and `switchToCDMA:`.
  virtual void switchToWiMAX() {}
  virtual void switchToCDMA() {}
  // `Speedup_Boost_All_Timers_Ten_Seconds`.
  virtual void Speedup_Boost_All_Timers_Ten_Seconds() {}
  // `Set_Prl_Update_Recent_Result:from_Device_Manger:`.
  virtual void Set_Prl_Update_Recent_Result(int result, bool from_Device_Manager) {}
  // `updateSignalStrengthInStatusMenu:`.
  virtual void updateSignalStrengthInStatusMenu(const std::string& text) {}
};

}  // namespace app
