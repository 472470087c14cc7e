// TarvelCMAppDelegate: skin choice, skin counting, the seven attach phases and Load_Skin.

#include "application/TarvelCMAppDelegate.h"
#include "skin/Interface_Skin_Loading.h"
#include "skin/Skin_Window_Multimode.h"

namespace application {

std::uint32_t TarvelCMAppDelegate::Count_Total_Selectable_GUI_Skins_Unsigned() {
  std::uint32_t found = 0;
  while (found <= 9999 && parts.Skin_Description_Exists(found)) ++found;
  return found == 0 ? 1 : found;
}

bool TarvelCMAppDelegate::Detect_Skin_0_Missing_Yet_1_Present() {
  return !parts.Skin_Description_Exists(0) && parts.Skin_Description_Exists(1);
}

void TarvelCMAppDelegate::Reset_Skin_Preferences_To_Zero() {
  parts.setSkinPreference(0);
  parts.setSkinMiniviewPreference(0);
}

// Step 2 of the start-up choice (and step 6 of phase 0): the file, then the settings store.
void TarvelCMAppDelegate::Skin_Choice_From_Preferences(int complaint_When_No_File) {
  desired_GUI_Skin_Choice = 0;
  if (!update_Manager_Made) return;
  if (!parts.Make_Skin_Choices()) {
    complain_When_Safe_Because_Missing_Registry[complaint_When_No_File] = true;
    return;
  }
  int preference = parts.getSkinPreference();
  if (preference > -1) {
    desired_GUI_Skin_Choice = static_cast<std::uint32_t>(preference);
    return;
  }
  if (std::optional<std::uint32_t> fetched = parts.Fetch_User_Skin_Gui_Choice()) {
    desired_GUI_Skin_Choice = *fetched;
  } else {
    Log_Error("Fetch_User_Skin_Gui_Choice failed ! Default being selected", "");
    desired_GUI_Skin_Choice = 0;
    Reset_Skin_Preferences_To_Zero();
  }
}

void TarvelCMAppDelegate::Apply_Skin_Range_Rule() {
  if (desired_GUI_Skin_Choice >= Count_Total_Selectable_GUI_Skins_Unsigned()) {
    desired_GUI_Skin_Choice = 0;
    Reset_Skin_Preferences_To_Zero();
  }
}

void TarvelCMAppDelegate::Apply_Skin_0_Swap_Rule() {
  if (desired_GUI_Skin_Choice == 0 && Detect_Skin_0_Missing_Yet_1_Present() && !Is_Skin_Choice_0_Expected()) {
    Log_Error("NOTE : Skin choice 0 ignored and swapped with first default.", "");
    desired_GUI_Skin_Choice = 1;
    parts.setSkinPreference(1);
    parts.setSkinMiniviewPreference(0);
  }
}

void TarvelCMAppDelegate::Choose_Startup_Skin() {
  Skin_Choice_From_Preferences(6);
  Apply_Skin_0_Swap_Rule();
  Apply_Skin_Range_Rule();
}

void TarvelCMAppDelegate::Cycle_Dynamically_To_Next_GUI_Skin_Soon() {
  cycle_Dynamically_To_Next_GUI_Skin_Soon = true;
  next_GUI_Skin_To_Load_Is_Same_Skin = false;
  next_GUI_Skin_To_Load_Is_Toggled_Miniview = false;
}
void TarvelCMAppDelegate::Cycle_Dynamically_To_Same_GUI_Skin_Soon() {
  cycle_Dynamically_To_Next_GUI_Skin_Soon = true;
  next_GUI_Skin_To_Load_Is_Same_Skin = true;
  next_GUI_Skin_To_Load_Is_Toggled_Miniview = false;
}
void TarvelCMAppDelegate::Cycle_Dynamically_To_Toggle_Minibar_View_GUI_Skin_Soon() {
  cycle_Dynamically_To_Next_GUI_Skin_Soon = true;
  next_GUI_Skin_To_Load_Is_Same_Skin = true;
  next_GUI_Skin_To_Load_Is_Toggled_Miniview = true;
}

// Phase 0: tear-down of the loaded skin.
bool TarvelCMAppDelegate::Attach_Skin_Phase_0() {
  is_Hot_Swapping_A_Skin = true;
  if (parts.Has_Backpanel()) parts.Backpanel_Attach_Phase(0);
  parts.Release_Skin_Choices();
  Unload_Hardwired_Skin_Panel_Graphics();
  parts.Force_Detach_Unload_Of_Every_Window_Item();
  parts.Release_Skin_Engine();
  Skin_Choice_From_Preferences(1);
  Apply_Skin_Range_Rule();
  return true;
}

// Phase 1: load of the chosen skin; false when the program is ending.
bool TarvelCMAppDelegate::Attach_Skin_Phase_1() {
  Apply_Skin_0_Swap_Rule();
  if (next_GUI_Skin_To_Load_Is_Toggled_Miniview) {
    loaded_Skin_Is_Miniview = loaded_Skin_Is_Miniview ? false : Is_Skin_Choice_Allowing_Miniview(desired_GUI_Skin_Choice);
    parts.setSkinMiniviewPreference(loaded_Skin_Is_Miniview ? 1 : 0);
  } else {
    int stored = parts.getSkinMiniviewPreference();
    if (stored == 1) {
      loaded_Skin_Is_Miniview = Is_Skin_Choice_Allowing_Miniview(desired_GUI_Skin_Choice);
      if (!loaded_Skin_Is_Miniview) parts.setSkinMiniviewPreference(0);
    } else {
      loaded_Skin_Is_Miniview = false;
    }
  }
  const char* failure = nullptr;
  if (!parts.Make_Skin_Engine(desired_GUI_Skin_Choice)) {
    failure = "Aborting the program due to missing interface_Skin_Engine";
  } else {
    Set_Load_Skin_Using_Pixl_Shift_Required(0.0, 0.0);
    if (!parts.Load_All_Supported_Skin_Panels() || !Load_Hardwired_Skin_Panel_Graphics())
      failure = "Aborting the program due to missing resources";
  }
  if (failure) {
    Close_Splash_Screen_If_Visible();  // the splash never covers an alert
    parts.Run_Abort_Panel(failure);
    Terminate_Application();
    startup_Abandoned = true;
    return false;
  }
  return true;
}

void TarvelCMAppDelegate::Attach_Skin_Phase_2() {
  if (parts.Has_Backpanel()) parts.Backpanel_Attach_Phase(2);
  int wanted = loaded_Skin_Is_Miniview ? 1 : 0;
  if (parts.getSkinMiniviewPreference() != wanted) parts.setSkinMiniviewPreference(wanted);
}

void TarvelCMAppDelegate::Attach_Skin_Phase_3() {
  if (parts.Has_Backpanel()) parts.Backpanel_Attach_Phase(3);
}

void TarvelCMAppDelegate::Attach_Skin_Phase_4() {
  if (parts.Has_Backpanel()) parts.Backpanel_Attach_Phase(4);
}

void TarvelCMAppDelegate::Attach_Skin_Phase_5() {
  if (parts.Has_Backpanel()) parts.Device_Manager_Show_Device_Status();
  if (parts.Has_Window()) parts.Window_Make_Key_And_Order_Front();
  if (parts.Has_Backpanel()) parts.Backpanel_Attach_Phase(5);
}

void TarvelCMAppDelegate::Attach_Skin_Phase_6() {
  if (parts.Has_Backpanel()) parts.Backpanel_Attach_Phase(6);
  is_Hot_Swapping_A_Skin = false;
}

bool TarvelCMAppDelegate::Load_Hardwired_Skin_Panel_Graphics() {
  auto size_Of = [&](std::uint32_t mode) -> std::optional<skin::Skin_Rect> {
    skin::Interface_Skin_Loading* engine = parts.Get_Interface_Skin_Loading();
    skin::Skin_Window_Multimode* tree = engine ? engine->Get_Main_Window_Ref()->For_Mode(mode, 0) : nullptr;
    if (!tree) return std::nullopt;
    skin::Skin_Size size = tree->Get_Encompasing_Window_Size();
    return skin::Skin_Rect{0, 0, size.width, size.height};
  };
  default_Parent_Window_Large_Image_Rect = size_Of(0);
  default_Parent_Window_Minibar_Image_Rect = size_Of(1);
  // The large mask is the one panel image this edition reads from a file.
  return parts.Load_Hardwired_Skin_Panel_Graphics();
}

void TarvelCMAppDelegate::Unload_Hardwired_Skin_Panel_Graphics() {
  default_Parent_Window_Large_Image_Rect.reset();
  default_Parent_Window_Minibar_Image_Rect.reset();
  parts.Unload_Hardwired_Skin_Panel_Graphics();
}

bool TarvelCMAppDelegate::Get_Default_Parent_Window_Large_Image_Rect(skin::Skin_Rect* rect) {
  if (!default_Parent_Window_Large_Image_Rect) return false;
  if (rect) *rect = *default_Parent_Window_Large_Image_Rect;
  return true;
}

bool TarvelCMAppDelegate::Get_Default_Parent_Window_Minibar_Image_Rect(skin::Skin_Rect* rect) {
  if (!default_Parent_Window_Minibar_Image_Rect) return false;
  if (rect) *rect = *default_Parent_Window_Minibar_Image_Rect;
  return true;
}

const QImage* TarvelCMAppDelegate::Get_Default_Parent_Window_Image(bool minibar) {
  if (!default_Parent_Window_Large_Image_Rect) return nullptr;
  skin::Interface_Skin_Loading* engine = parts.Get_Interface_Skin_Loading();
  skin::Skin_Window_Multimode* tree = engine ? engine->Get_Main_Window_Ref()->For_Mode(minibar ? 1 : 0, 0) : nullptr;
  if (!tree || tree->Get_Window_Backdrop_Art_Image().isNull()) return nullptr;
  return &tree->Get_Window_Backdrop_Art_Image();
}

void TarvelCMAppDelegate::Load_Skin(std::uint32_t skin) {
  parts.Window_Order_Out();
  if (skin >= Count_Total_Selectable_GUI_Skins_Unsigned()) {
    skin = 0;
    Reset_Skin_Preferences_To_Zero();
  }
  Attach_Skin_Phase_0();
  desired_GUI_Skin_Choice = skin;
  if (!Attach_Skin_Phase_1()) return;
  Attach_Skin_Phase_2();
  parts.checkSettings();
  Attach_Skin_Phase_3();
  Attach_Skin_Phase_4();
  Attach_Skin_Phase_5();
  Attach_Skin_Phase_6();
  if (parts.Has_Backpanel()) parts.Backpanel_Redisplay();
  needs_Bottom_Drawer_Offsets_Reset = true;
  parts.Window_Make_Key_And_Order_Front();
}

}  // namespace application
