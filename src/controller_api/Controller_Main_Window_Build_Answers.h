/*
 * Answers both role interfaces from constants, so a caller holding a role pointer can run its
 * normal path with no null test on the role itself. Neither class adds a data member: a setter
 * leaves no trace, a later getter gives the same answer as before, and calls may come in any
 * order. Questions get fixed values, lookups come back as null, nullopt, false or an empty vector,
 * and actions return at once. Because each member is marked override, changing a signature in a
 * role stops compilation here until the matching line follows.
 */
#pragma once
// The build's answers of the two main window roles for a main window view that has no controller
// to ask (before start-up, or in tests of the view alone): every edition test answers as this
// edition does, every action does nothing. The application controller never derives from these;
// it answers each operation itself. Test fakes of the controller take them as their defaults
// (controller_api/tests/support/Controller_Role_Defaults.h).
//
// Header-only, like the roles.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "controller_api/Controller_Main_Window_Services.h"
#include "controller_api/Controller_Main_Window_View_Services.h"

namespace app {

// A pure virtual operation added to the role makes this class abstract, and creating one fails to
// compile until an answer is added here.
class Controller_Main_Window_Services_Defaults : public Controller_Main_Window_Services {
 public:
  bool Get_Primary_Application_Almost_Initialiazed() override { return true; }
  // The pointer is neither stored nor dereferenced, so the back panel's lifetime does not matter
  // to this object.
  void introduce_Delegate_To_Window_Backpanel(void* window_Backpanel) override {}
  // Callers must test for null before using the drawer manager, even though the role object itself
  // exists.
  main_window::Drawer_Manager* Get_Dropdown_Drawer_Manager() override { return nullptr; }
  bool Is_Main_Window_Trusted_For_Text_Attachment() override { return true; }
  // Of the Is_Skin_Choice_Product_ tests in this class, this one alone answers true; an override
  // that picks another product should turn it off, or two products would be reported at once.
  bool Is_Skin_Choice_Product_Ostrowave() override { return true; }
  bool Is_Skin_Choice_Product_Harrowgate() override { return false; }
  bool Is_Skin_Choice_Product_Classic_Tarvel() override { return false; }
  bool Is_Skin_Choice_Product_2_28_Tarvel() override { return false; }
  bool Is_Skin_Choice_Product_Velm_Tarvel() override { return false; }
  bool Is_Skin_Choice_Product_Dravon() override { return false; }
  bool Is_Skin_Choice_Product_Q_Lattice() override { return false; }
  bool Is_Skin_Choice_Kestrel_Canada() override { return false; }
  bool Is_Skin_Choice_Using_Filterred_Skin_Objects() override { return true; }
  bool Is_Skin_Choice_Force_Unity_For_Switching_Status() override { return true; }
  bool Is_Skin_Choice_With_User_Overrides_Any_View() override { return true; }
  bool Is_Skin_Choice_Auto_Technology_Allow_Promote() override { return true; }
  // Goes through the virtual product test instead of repeating its constant, so a subclass that
  // overrides only Is_Skin_Choice_Product_2_28_Tarvel() to return true gets true here as well.
  bool Is_Skin_Showing_Powerbars_For_Secondary_Tech_In_Panel() override { return Is_Skin_Choice_Product_2_28_Tarvel(); }
  bool Is_Skin_Choice_Wants_Invisible_Wimax_Connect_For_Idle() override { return false; }
  bool Is_Skin_Choice_Lacks_Invisible_Connect_Artwork() override { return true; }
  bool Is_Skin_Choice_With_Multimode_Panels() override { return false; }
  bool Is_Skin_Choice_With_Greyable_Window_Controls() override { return true; }
  bool Is_Skin_Choice_With_Disabled_Close_Button() override { return false; }
  bool Is_Skin_Choice_With_Stretching_Windows() override { return false; }
  // The skin number is ignored: the 0 from Get_Desired_GUI_Skin_Choice() gets false, and so does
  // any other number.
  bool Is_Skin_Choice_Allowing_Miniview(std::int64_t skin) override { return false; }
  std::int64_t Get_Desired_GUI_Skin_Choice() override { return 0; }
  void showMainWindow() override {}
  void openEventManagerWindow() override {}
  void openSettingsWindow() override {}
  void openMobileInfoWindow() override {}
  void doShowProfiles() override {}
  void Run_Profiles_Window_For_Current_Device() override {}
  void openHelp() override {}
  void Launch_Best_Tidewell_App() override {}
  void Display_Cannot_Connect_Using_Wifi_Dialog() override {}
  void Display_Unimplemented_Feature_Dialog() override {}
  void Cycle_Dynamically_To_Toggle_Minibar_View_GUI_Skin_Soon() override {}
  void Terminate_Application() override {}
  void switchToWiMAX() override {}
  void switchToCDMA() override {}
  void Speedup_Boost_All_Timers_Ten_Seconds() override {}
  void Set_Prl_Update_Recent_Result(int result, bool from_Device_Manager) override {}
  void updateSignalStrengthInStatusMenu(const std::string& text) override {}
};

// Cycle_Dynamically_To_Toggle_Minibar_View_GUI_Skin_Soon() is declared here and in the class
// above. A fake deriving from both must override it, or qualify the call, because an unqualified
// call on the fake is ambiguous; calls through either role pointer still work.
class Controller_Main_Window_View_Services_Defaults : public Controller_Main_Window_View_Services {
 public:
  bool Get_Primary_Application_Mostly_Initialiazed() override { return true; }
  bool Is_Skin_Choice_With_Hide_Window_On_Close() override { return false; }
  bool Is_Skin_Choice_With_Stackable_Height() override { return false; }
  bool Is_Skin_Choice_With_Enforced_Alpha_Mask_Corners() override { return false; }
  bool Is_Skin_Choice_Product_Fenwick_Cellular() override { return false; }
  bool Is_Product_Allowing_Drawers() override { return false; }
  bool Is_Server_Still_Launched() override { return true; }
  void Cycle_Dynamically_To_Next_GUI_Skin_Soon() override {}
  void Cycle_Dynamically_To_Toggle_Minibar_View_GUI_Skin_Soon() override {}
  void Readjust_Window_Shape_Rect_Alpha() override {}
  // False comes back with rect untouched, so the caller must check the result or fill rect
  // beforehand.
  bool Get_Main_Window_Large_Background_Size_From_Skin(skin::Skin_Rect* rect) override { return false; }
  bool Get_Minibar_Window_Background_Size_From_Skin(skin::Skin_Rect* rect) override { return false; }
  // The rect is dropped: setting one does not make the size getters above start returning true.
  void Set_Default_Parent_Window_Large_Image_Rect(const skin::Skin_Rect& rect) override {}
  void Set_Default_Parent_Window_Minibar_Image_Rect(const skin::Skin_Rect& rect) override {}
  void Set_Default_Parent_Window_Large_Image_Rect_WidthChange(const skin::Skin_Rect& rect, bool show_Ad) override {}
  const QImage* Get_Default_Parent_Window_Image(bool minibar) override { return nullptr; }
  const QImage* Get_Default_Parent_Window_Mask_Image(bool minibar) override { return nullptr; }
  // nullopt means there is no page at all, which a caller can tell apart from a page with empty
  // text.
  std::optional<std::string> Get_Current_Theater_HTML() override { return std::nullopt; }
  std::optional<std::string> Get_Current_Advert_HTML() override { return std::nullopt; }
  bool Determine_All_Modems_Offline() override { return true; }
  void Schedule_Internet_Path_Validation_Check() override {}
  bool Get_Cached_State_Main_Device_User_Locked() override { return false; }
  void doEnableCurrentDevcie() override {}
  bool Determine_Any_Device_Might_GPS() override { return false; }
  bool isGPSEnabledOnDevice() override { return false; }
  // Returns false without opening a dialog, so the caller never blocks here.
  bool runModal_GPS_FUNC_PCA() override { return false; }
  bool runModal_NMEA_PCA() override { return false; }
  void displayAlert(const std::string& message, const std::string& info, bool allow_Ignore,
                    bool allow_Cancel) override {}
  void showMyAccount() override {}
  bool showMyUsage() override { return false; }
  std::optional<std::string> Get_Feature(const std::string& query_Path) override { return std::nullopt; }
  bool Open_URL(const std::string& url) override { return false; }
  void Run_Alert_Panel(const std::string& title, const std::string& message, const std::string& button) override {}
  QMenu* Get_Main_Menu_Submenu(const std::string& title) override { return nullptr; }
  void Perform_Action_Programmable_Apps_Icons_With_MenuItem(int tag) override {}
  QMenu* getGPSPopupMenu() override { return nullptr; }
  // Hands back the caller's own default whatever the key: a call with true gets true, one with
  // false gets false.
  bool isPreferenceSet(const std::string& key, bool default_If_Not_Set) override { return default_If_Not_Set; }
  // An unknown key and an empty list look the same to the caller, and a loop over the result
  // simply runs zero times.
  std::vector<fnd::Value> getDictionaryArrayForKey(const std::string& key) override { return {}; }
};

}  // namespace app
