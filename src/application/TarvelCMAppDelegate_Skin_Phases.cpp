// TarvelCMAppDelegate: skin choice, skin counting, the seven attach phases, Load_Skin, the panel
// images and the anti-aliasing threshold of skin texts.

#include <fmt/format.h>

#include <QWidget>

#include "application/TarvelCMAppDelegate.h"
#include "foundation/Files.h"
#include "foundation/PropertyList.h"
#include "platform/Paths.h"
#include "skin/Custom_Window.h"
#include "skin/Skin_Host_View.h"
#include "skin/Interface_Skin_Loading.h"
#include "skin/Skin_Window_Multimode.h"

namespace application {

namespace {
// The large mask image, the one panel image this edition reads from a file.
constexpr const char* kLarge_Mask_File = "Defaults_Encrypted/Skins/Default/MultiMode/WiMax/background_mask_mac.gif";
// Used when the global preferences give no number. It lies below the smallest skin threshold,
// 10.0, so the fallback cannot override a skin.
constexpr double kDefault_System_Anti_Alias_Threshold = 3.0;
}  // namespace

// Probes descriptions from 0 upwards and stops at the first gap: with 0, 1 and 3 present the
// result is 2, and skin 3 is not counted. The search ends at 10000 at the latest. The result is at
// least 1, even when description 0 is missing, so choice 0 always passes the range rule.
std::uint32_t TarvelCMAppDelegate::Count_Total_Selectable_GUI_Skins_Unsigned() {
  std::uint32_t found = 0;
  while (found <= 9999 && parts.Skin_Description_Exists(found)) ++found;
  return found == 0 ? 1 : found;
}

bool TarvelCMAppDelegate::Detect_Skin_0_Missing_Yet_1_Present() {
  return !parts.Skin_Description_Exists(0) && parts.Skin_Description_Exists(1);
}

// A skin other than 0 is passed on without a check that it exists. Skin 0 falls back to 1 only if
// it is neither expected nor present, and the result is empty when 1 is missing as well. Unlike
// Apply_Skin_0_Swap_Rule, this changes no choice and no preference.
std::optional<std::string> TarvelCMAppDelegate::skinInfoPath(std::uint32_t skin) {
  if (skin != 0) return parts.Skin_Description_Path(skin);
  if (Is_Skin_Choice_0_Expected()) return parts.Skin_Description_Path(0);
  if (parts.Skin_Description_Exists(0)) return parts.Skin_Description_Path(0);
  if (!parts.Skin_Description_Exists(1)) return std::nullopt;
  Log_Error("NOTE : Skin choice 0 ignored and SILENTLY swapped with first default.", "");
  return parts.Skin_Description_Path(1);
}

void TarvelCMAppDelegate::Reset_Skin_Preferences_To_Zero() {
  parts.setSkinPreference(0);
  parts.setSkinMiniviewPreference(0);
}

// Step 2 of the start-up choice (and step 6 of phase 0): the file, then the settings store.
void TarvelCMAppDelegate::Skin_Choice_From_Preferences(int complaint_When_No_File) {
  // Set first, so the early returns below leave choice 0 rather than the previous skin.
  desired_GUI_Skin_Choice = 0;
  if (!update_Manager_Made) return;
  if (!parts.Make_Skin_Choices()) {
    // The caller picks the slot: 6 from the start-up choice, 1 from phase 0. The complaint is only
    // recorded here, not shown.
    complain_When_Safe_Because_Missing_Registry[complaint_When_No_File] = true;
    return;
  }
  int preference = parts.getSkinPreference();
  // Zero is a valid stored choice; a negative value sends the search on to the settings store.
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
  // Valid choices run from 0 to the count minus 1: with three skins, 2 is kept and 3 falls back to
  // 0. The stored preferences are reset too, or the bad number would return at the next read.
  if (desired_GUI_Skin_Choice >= Count_Total_Selectable_GUI_Skins_Unsigned()) {
    desired_GUI_Skin_Choice = 0;
    Reset_Skin_Preferences_To_Zero();
  }
}

void TarvelCMAppDelegate::Apply_Skin_0_Swap_Rule() {
  if (desired_GUI_Skin_Choice == 0 && Detect_Skin_0_Missing_Yet_1_Present() && !Is_Skin_Choice_0_Expected()) {
    Log_Error("NOTE : Skin choice 0 ignored and swapped with first default.", "");
    // The swap is stored as well as applied, so later reads of the preference find skin 1. The
    // miniview preference goes back to 0 with it.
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

// This and the next two methods only record a request; no skin is loaded here. Each writes all
// three flags, so the latest request fully replaces an earlier one.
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
  // A toggle counts as the same skin, because only the view changes; phase 1 reads the flag below
  // to flip it.
  next_GUI_Skin_To_Load_Is_Same_Skin = true;
  next_GUI_Skin_To_Load_Is_Toggled_Miniview = true;
}

void TarvelCMAppDelegate::Force_Detach_Unload_Of_Every_Window_Item_For_Skin_Close() {
  if (!Get_Main_Window_Ref()) return;  // the accessor logs the missing engine
  parts.Force_Detach_Unload_Of_Every_Window_Item();
}

// Phase 0: tear-down of the loaded skin.
bool TarvelCMAppDelegate::Attach_Skin_Phase_0() {
  // 1.
  restart_GPS_At_Skin_Finish = false;
  // Stays set through the following phases: phase 4 reads it to restore the lock display, and
  // phase 6 clears it.
  is_Hot_Swapping_A_Skin = true;
  // 2.
  if (parts.Has_Backpanel()) {
    if (parts.GPS_Manager_Is_GPS_Enabled()) {
      // For a skin with a GPS drawer, GPS returns only if that drawer was open; for other skins it
      // is enough that GPS was enabled. The drawer has to be asked now, since the steps below
      // close it.
      if (Is_Skin_Choice_With_Gps_Drawer())
        restart_GPS_At_Skin_Finish = parts.Drawer_Attached() && parts.Drawer_Is_Opening_Or_Open();
      else
        restart_GPS_At_Skin_Finish = true;
    }
    parts.Backpanel_Close_GPS_Drawer_Panel(restart_GPS_At_Skin_Finish);
    parts.Backpanel_Window_Did_Resign_Key();
  }
  // 3.
  if (parts.Drawer_Attached() && parts.Drawer_Is_Opening_Or_Open() && Is_Product_Allowing_Drawers())
    parts.Drawer_Toggle_Bottom_Drawer();
  // 4.
  if (parts.Has_Backpanel() && !Is_Skin_Choice_Product_Classic_Tarvel()) parts.Backpanel_Detach_Skin_Version_2_Items();
  // 5.
  parts.Release_Skin_Choices();
  Unload_Hardwired_Skin_Panel_Graphics();
  // Must run before the engine is released: the detach first looks up the main window through the
  // engine and gives up if it finds none.
  Force_Detach_Unload_Of_Every_Window_Item_For_Skin_Close();
  parts.Release_Skin_Engine();
  if (parts.Has_Backpanel()) parts.Backpanel_Remove_Subviews();
  // 6.
  Skin_Choice_From_Preferences(1);
  Apply_Skin_Range_Rule();
  // 7.
  saved_Preference_Opacity_Cached = false;
  saved_Preference_Is_Window_Mini_Bar_Size_Cached = false;
  saved_Preference_Scale_X_Cached = false;
  saved_Preference_Scale_Y_Cached = false;
  return true;
}

// Phase 1: load of the chosen skin; false when the program is ending.
bool TarvelCMAppDelegate::Attach_Skin_Phase_1() {
  // Follows the range rule of phase 0 on purpose of order: with description 0 missing the count is
  // 1, so a choice already swapped to 1 would be out of range there.
  Apply_Skin_0_Swap_Rule();
  if (next_GUI_Skin_To_Load_Is_Toggled_Miniview) {
    // Leaving the miniview always works, while entering it depends on the chosen skin. If the skin
    // refuses, the large view stays and 0 is stored.
    loaded_Skin_Is_Miniview = loaded_Skin_Is_Miniview ? false : Is_Skin_Choice_Allowing_Miniview(desired_GUI_Skin_Choice);
    parts.setSkinMiniviewPreference(loaded_Skin_Is_Miniview ? 1 : 0);
  } else {
    int stored = parts.getSkinMiniviewPreference();
    if (stored == 1) {
      loaded_Skin_Is_Miniview = Is_Skin_Choice_Allowing_Miniview(desired_GUI_Skin_Choice);
      // A stored 1 is withdrawn when this skin has no miniview, so preference and loaded view
      // agree.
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
    // The panel images are read only after the skin panels have loaded, because they take their
    // rectangles from the skin. A failure of either one ends the program through the same alert.
    if (!parts.Load_All_Supported_Skin_Panels() || !Load_Hardwired_Skin_Panel_Graphics())
      failure = "Aborting the program due to missing resources";
  }
  if (failure) {
    Close_Splash_Screen_If_Visible();  // the splash never covers an alert
    parts.Run_Abort_Panel(failure);
    Terminate_Application();
    // The flag and the false result matter if control comes back from the terminate call:
    // Load_Skin then skips the remaining phases, which need a loaded skin.
    startup_Abandoned = true;
    return false;
  }
  return true;
}

// Phase 2: placement. (The Velm edition's service-panel reshape has no place in this edition.)
void TarvelCMAppDelegate::Attach_Skin_Phase_2() {
  if (parts.Has_Backpanel()) {
    parts.Backpanel_Place_Known_Window_Items();
    parts.Backpanel_Reinitialize_Hardwired_Skin_Regions();
    parts.Backpanel_Set_Had_One_Full_Update(false);
  }
  int wanted = loaded_Skin_Is_Miniview ? 1 : 0;
  // Catches stored values other than 0 and 1: a stored 2 makes phase 1 choose the large view
  // without writing, and is corrected to 0 here.
  if (parts.getSkinMiniviewPreference() != wanted) parts.setSkinMiniviewPreference(wanted);
}

// Phase 3: items and actions.
void TarvelCMAppDelegate::Attach_Skin_Phase_3() {
  const bool backpanel = parts.Has_Backpanel();
  const bool drawer = parts.Has_Drawer_Manager();
  const bool classic = Is_Skin_Choice_Product_Classic_Tarvel();
  // 1.
  if (backpanel) {
    parts.Backpanel_Set_Initial_Grouping_States();
    if (!classic) parts.Backpanel_Enable_Window_Controls();
  }
  // 2.
  if (Anticipate_Drawer_Dropdowns() && drawer) parts.Drawer_Hide_Backdrop_Artwork(true);
  // 3.
  if (backpanel) {
    if (Is_Skin_Choice_With_Stackable_Height()) {
      // Stackable skins start with both window sections hidden; phase 4 hides them again after the
      // items are attached.
      parts.Backpanel_Initialize_Window_Dynamic_Shape(true);
      (void)Get_Current_Advert_HTML();
      (void)Get_Current_Theater_HTML();
      parts.Backpanel_Set_Shows_Window_Sections(false, false);
    } else {
      parts.Backpanel_Initialize_Window_Dynamic_Shape(false);
    }
    if (!classic) parts.Backpanel_Attach_Skin_Version_2_Buttons();
    // Two passes are made over the back panel: this one is limited to Window_Backpanel, and the
    // one without a name follows after the drawer has attached its items.
    parts.Backpanel_Force_Load_And_Attach_Of_All_Visible_Window_Items(std::string("Window_Backpanel"));
  }
  // 4.
  if (drawer) parts.Drawer_Force_Load_And_Attach_Of_All_Visible_Window_Items();
  if (backpanel) parts.Backpanel_Force_Load_And_Attach_Of_All_Visible_Window_Items(std::nullopt);
  // 5. (the NMEA button's action is the back panel's)
  if (Anticipate_Drawer_Dropdowns() && drawer && backpanel) {
    // Undoes the hiding of step 2, now that the drawer's items are attached over the artwork.
    parts.Drawer_Hide_Backdrop_Artwork(false);
    parts.Drawer_Connect_Programmable_Icons();
  }
  // 6.
  if (backpanel) {
    if (Anticipate_Drawer_Dropdowns()) parts.Backpanel_Connect_Drawer_Buttons();
    parts.Backpanel_Reset_Lock_Icon_And_Connectivity();
  }
}

// Phase 4: window sections and drawer.
void TarvelCMAppDelegate::Attach_Skin_Phase_4() {
  // 1.
  if (parts.Has_Backpanel()) {
    if (Is_Skin_Choice_With_Stackable_Height()) parts.Backpanel_Set_Shows_Window_Sections(false, false);
    else parts.Backpanel_Readjust_Window_Shape_Rect_If_Nonstacking_Window();
    // Repeats the call of phase 2, because the window shape may have changed since then.
    parts.Backpanel_Reinitialize_Hardwired_Skin_Regions();
  }
  // 2.
  if (parts.Drawer_Attached()) parts.Drawer_Show_Applications_For_Skin(restart_GPS_At_Skin_Finish);
  // 3.
  if (is_Hot_Swapping_A_Skin && parts.Has_Backpanel()) Update_Modem_Locked_GUI_Items(cached_State_Main_Device_User_Locked != 0);
  // 4.
  if (parts.Has_Backpanel()) parts.Backpanel_Attach_Late_Stage_Items();
}

// Phase 5: reveal.
void TarvelCMAppDelegate::Attach_Skin_Phase_5() {
  if (parts.Has_Backpanel()) parts.Device_Manager_Show_Device_Status();
  if (parts.Has_Window()) {
    // Announced while the window is still hidden, ahead of the deferred items:
    // Is_Window_Trusted_For_Text can accept a hidden custom window on the strength of this state.
    parts.Window_Set_Almost_Ready_To_Reveal();
    if (parts.Has_Backpanel()) parts.Backpanel_Attach_Deferred_Skin_View_Items();
    parts.Window_Make_Key_And_Order_Front();
  }
  if (parts.Has_Backpanel()) parts.Backpanel_Refresh_After_Reveal();
}

// Phase 6: states and GPS.
void TarvelCMAppDelegate::Attach_Skin_Phase_6() {
  if (parts.Has_Backpanel()) {
    parts.Backpanel_Init_Skin_States();
    // The GPS display is refreshed only with a ready device. The drawer is reopened only if phase
    // 0 asked for it, the skin has one and it is not open already.
    if (parts.Current_Ready_Device_Controller()) {
      if (restart_GPS_At_Skin_Finish && parts.Has_Drawer_Manager() && !parts.Drawer_Is_GPS_Open() &&
          Is_Skin_Choice_With_Gps_Drawer())
        parts.Backpanel_Reopen_GPS_Drawer();
      parts.GPS_Manager_Update_UI();
    }
  }
  // Cleared even when nothing was restarted, so the wish does not carry over into the next skin
  // change.
  restart_GPS_At_Skin_Finish = false;
  is_Hot_Swapping_A_Skin = false;
}

// The panel images in their order: large, minibar, large mask, minibar mask, application bar, GPS
// bar. This edition takes every rectangle from the loaded skin and reads only the large mask.
bool TarvelCMAppDelegate::Load_Hardwired_Skin_Panel_Graphics() {
  skin::Skin_Rect rect;
  // One rectangle variable serves all the queries, so each result is used only when its own query
  // succeeds; otherwise the member keeps its former value.
  if (Get_Main_Window_Large_Background_Size_From_Skin(&rect)) Set_Default_Parent_Window_Large_Image_Rect(rect);
  if (Get_Minibar_Window_Background_Size_From_Skin(&rect)) Set_Default_Parent_Window_Minibar_Image_Rect(rect);
  std::optional<std::string> first_Missing;
  Controller_Parts::Panel_Image mask = parts.Begin_Reading_Panel_Image(kLarge_Mask_File);
  switch (mask.read) {
    case Controller_Parts::Panel_Image_Read::Read:
      // Decoded beside the launch; the window's first frame takes it.
      default_Parent_Window_Large_Mask_Image = QImage();
      // Only the decoding in progress is kept here, and the finished image was emptied just above
      // so that an old mask is not shown. The rectangle below needs the size alone and is ready at
      // once.
      large_Mask_Decoding = mask.image;
      default_Parent_Window_Large_Mask_Image_Rect = skin::Skin_Rect{0, 0, float(mask.size.width()), float(mask.size.height())};
      break;
    case Controller_Parts::Panel_Image_Read::Unreadable:
      // An unreadable file counts as missing and leads to the alert, whereas a path that was not
      // resolved is passed over silently.
      if (!first_Missing) first_Missing = kLarge_Mask_File;
      break;
    case Controller_Parts::Panel_Image_Read::Not_Resolved:
      break;
  }
  if (Get_Minibar_Window_Background_Size_From_Skin(&rect)) default_Parent_Window_Minibar_Mask_Image_Rect = rect;
  if (Get_Apps_Drawer_Background_Size_From_Skin(&rect)) default_Parent_Window_App_Bar_Image_Rect = rect;
  if (Get_Gps_Drawer_Background_Size_From_Skin(&rect)) default_Parent_Window_Gps_Bar_Image_Rect = rect;
  if (!first_Missing) return true;
  Close_Splash_Screen_If_Visible();  // the splash never covers an alert
  // The alert's answer decides: quitting gives false, which phase 1 turns into an abort, and
  // otherwise the skin loads without the mask.
  return !parts.Missing_Panel_Image_Alert_Quits(*first_Missing);
}

// Drops the two mask images but leaves the rectangles, which the next load overwrites where the
// skin supplies them.
void TarvelCMAppDelegate::Unload_Hardwired_Skin_Panel_Graphics() {
  setDefault_Parent_Window_Large_Mask_Image(QImage());
  default_Parent_Window_Minibar_Mask_Image = QImage();
}

void TarvelCMAppDelegate::Set_Default_Parent_Window_Minibar_Image_Rect(const skin::Skin_Rect& rect) {
  default_Parent_Window_Minibar_Image_Rect = rect;
}

// Returns false and leaves the caller's rectangle untouched until a size has been set. A null
// pointer is allowed and merely asks whether there is one.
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
  // The large rectangle is required even for the minibar image; without it no image is handed out.
  if (!default_Parent_Window_Large_Image_Rect) return nullptr;
  skin::Interface_Skin_Loading* engine = parts.Get_Interface_Skin_Loading();
  // Mode 1 is the minibar and mode 0 the large view. The returned pointer refers to an image
  // reached through the engine, which phase 0 releases, so it must be fetched again after a skin
  // change.
  skin::Skin_Window_Multimode* tree = engine ? engine->Get_Main_Window_Ref()->For_Mode(minibar ? 1 : 0, 0) : nullptr;
  if (!tree || tree->Get_Window_Backdrop_Art_Image().isNull()) return nullptr;
  return &tree->Get_Window_Backdrop_Art_Image();
}

// Changes the skin while the program runs: hides the window, tears down the old skin, then runs
// the remaining phases in order. Each phase relies on the one before, and a failed phase 1 ends
// the method with the window still hidden.
void TarvelCMAppDelegate::Load_Skin(std::uint32_t skin) {
  // 1.
  parts.Window_Order_Out();
  // 2.
  if (skin >= Count_Total_Selectable_GUI_Skins_Unsigned()) {
    skin = 0;
    Reset_Skin_Preferences_To_Zero();
  }
  // 3. (`Adjust_Main_Menu_Resource_If_Needed:` has nothing to adjust in this edition.)
  Attach_Skin_Phase_0();
  // Has to follow phase 0, which reloads the choice from the preferences and would overwrite the
  // requested skin.
  desired_GUI_Skin_Choice = skin;
  if (!Attach_Skin_Phase_1()) return;
  Attach_Skin_Phase_2();
  if (Get_Current_Window()) change_Window_Size(1.0f, 1.0f);
  parts.checkSettings();
  Attach_Skin_Phase_3();
  Attach_Skin_Phase_4();
  Attach_Skin_Phase_5();
  Attach_Skin_Phase_6();
  // 4.
  if (parts.Has_Backpanel()) parts.Backpanel_Redisplay();
  needs_Bottom_Drawer_Offsets_Reset = true;
  // 5.
  if (parts.Has_Window()) {
    parts.Window_Set_Almost_Ready_To_Reveal();
    parts.Window_Make_Key_And_Order_Front();
  }
}

// ------------------------------------------------------------------ skin text anti-aliasing

double TarvelCMAppDelegate::Get_Anti_Alias_Font_Threshold_Low_From_Os() {
  if (anti_Alias_Font_Threshold_Low_From_Os_Cached) return anti_Alias_Font_Threshold_Low_From_Os;
  // Marked before the search, so a failed lookup is remembered too; the file is read and the note
  // logged at most once.
  anti_Alias_Font_Threshold_Low_From_Os_Cached = true;
  anti_Alias_Font_Threshold_Low_From_Os = kDefault_System_Anti_Alias_Threshold;
  // The user's global preferences live in the user's Preferences folder.
  if (std::optional<std::string> folder = platform::Paths::searchPath(platform::SearchPathDirectory::Preferences,
                                                                      platform::Domain::User)) {
    const std::string path = *folder + "/" + ".GlobalPreferences.plist";
    fnd::Value plist;
    // The checks run from cheap to specific, and whichever fails leads to the note below and the
    // default of 3.0.
    if (fnd::files::exists(path) && !fnd::files::isDirectory(path) && fnd::plist::readFile(path, plist) &&
        plist.isDictionary()) {
      if (const fnd::Value* v = plist.find("AppleAntiAliasingThreshold"); v && v->isNumber()) {
        anti_Alias_Font_Threshold_Low_From_Os = static_cast<float>(v->toReal());
        return anti_Alias_Font_Threshold_Low_From_Os;
      }
    }
  }
  Log_Error("Note : font settings unknown : Unresolvable : AppleAntiAliasingThreshold", "");
  return anti_Alias_Font_Threshold_Low_From_Os;
}

double TarvelCMAppDelegate::Get_Anti_Alias_Font_Threshold_Low() {
  // Also the value for a skin that matches none of the products below.
  double skin_Threshold = 13.0;
  if (Is_Skin_Choice_Product_Classic_Tarvel() || Is_Skin_Choice_Product_Velm_Tarvel() ||
      Is_Skin_Choice_Product_Fenwick_Cellular())
    skin_Threshold = 13.0;
  else if (Is_Skin_Choice_Product_Ostrowave())
    skin_Threshold = 10.0;
  else if (Is_Skin_Choice_Product_Q_Lattice())
    skin_Threshold = 11.0;
  else if (Is_Skin_Choice_Product_Quorvex() || Is_Skin_Choice_Product_Harrowgate())
    skin_Threshold = 13.0;
  else if (Is_Skin_Choice_Product_Dravon())
    skin_Threshold = 10.0;
  const double system = Get_Anti_Alias_Font_Threshold_Low_From_Os();
  // The larger threshold wins: for a skin value of 10.0, a system value of 4 gives 10.0 and a
  // system value of 12 gives 12.
  if (system <= skin_Threshold) return skin_Threshold;
  // Every override is counted, but only the first is logged, since the question may be asked for
  // many texts.
  if (debug_Count_Anti_Alias_Font_Threshold_Overridden++ == 0)
    Log_Error(fmt::format("NOTE : Font anti aliasing overridden by a user choice systemwide. Skin setting was {:3.1f}, "
                          "user font point cuttoff preventing blurring = {:3.1f}",
                          skin_Threshold, system),
              "");
  return system;
}

bool TarvelCMAppDelegate::Is_Window_Trusted_For_Text_Attachment(const skin::Skin_Host_View* view) {
  // A missing view is refused, but a view that is not a widget reaches the check below with a null
  // window and is accepted.
  if (!view) return false;
  const auto* widget = dynamic_cast<const QWidget*>(view);
  return Is_Window_Trusted_For_Text(widget ? widget->window() : nullptr);
}

bool TarvelCMAppDelegate::Is_Main_Window_Trusted_For_Text_Attachment() {
  return Is_Window_Trusted_For_Text(Get_Current_Window());
}

// Only a hidden Custom_Window can be refused. One that was revealed before is accepted; otherwise
// a skin that needs text attached after the reveal refuses it, and for other skins the
// almost-ready state decides.
bool TarvelCMAppDelegate::Is_Window_Trusted_For_Text(const QWidget* window) {
  if (!window || window->isVisible()) return true;
  const auto* custom = dynamic_cast<const skin::Custom_Window*>(window);
  if (!custom) return true;
  if (custom->Get_Window_Revealed_Once()) return true;
  if (Is_Skin_Choice_Must_Attach_Text_After_Window_Revealed()) return false;
  return custom->Get_Window_Almost_Ready_To_Reveal();
}

}  // namespace application
