#pragma once
// What the main window's view and its back panel ask of the application controller for the window
// buttons, the mode selection, the close and drawer toggles, the popup menus, the drawing, the
// hard-wired regions and the reshaping of stackable skins: skin cycling, the window images and
// rects, the web-section HTML, the feature settings, the main menu's submenus, the settings the
// buttons show, and the edition tests these operations read.
//
// Reached with Controller_Role<Controller_Main_Window_View_Services>(); every operation has a
// harmless default and every edition test defaults to this build's answer (the Ostrowave edition).
// Rects are in skin coordinates (origin bottom left). Header-only on purpose.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "controller_api/Controller_Services.h"
#include "foundation/Value.h"

class QImage;
class QMenu;

namespace skin {
struct Skin_Rect;
}

namespace app {

class Controller_Main_Window_View_Services {
 public:
  virtual ~Controller_Main_Window_View_Services() = default;

  // --- start-up state
  // `Get_Primary_Application_Mostly_Initialiazed`.
  virtual bool Get_Primary_Application_Mostly_Initialiazed() = 0;

  // --- edition tests (this build's answers)
  virtual bool Is_Skin_Choice_With_Hide_Window_On_Close() = 0;
  virtual bool Is_Skin_Choice_With_Stackable_Height() = 0;
  virtual bool Is_Skin_Choice_With_Enforced_Alpha_Mask_Corners() = 0;
  virtual bool Is_Skin_Choice_Product_Fenwick_Cellular() = 0;
  virtual bool Is_Product_Allowing_Drawers() = 0;
  virtual bool Is_Server_Still_Launched() = 0;

  // --- skin cycling and the window shape
  virtual void Cycle_Dynamically_To_Next_GUI_Skin_Soon() = 0;
  virtual void Cycle_Dynamically_To_Toggle_Minibar_View_GUI_Skin_Soon() = 0;
  // `Readjust_Window_Shape_Rect_Alpha`.
  virtual void Readjust_Window_Shape_Rect_Alpha() = 0;
  // `Get_Main_Window_Large_Background_Size_From_Skin`, `Get_Minibar_Window_Background_Size_From_Skin`:
  // false (the rect left alone, a zero rect meant) when no skin is loaded.
  virtual bool Get_Main_Window_Large_Background_Size_From_Skin(skin::Skin_Rect* rect) = 0;
  virtual bool Get_Minibar_Window_Background_Size_From_Skin(skin::Skin_Rect* rect) = 0;
  // `Set_Default_Parent_Window_Large_Image_Rect:`, `..._Minibar_Image_Rect:`,
  // `Set_Default_Parent_Window_Large_Image_Rect_WidthChange:showAd:`.
  virtual void Set_Default_Parent_Window_Large_Image_Rect(const skin::Skin_Rect& rect) = 0;
  virtual void Set_Default_Parent_Window_Minibar_Image_Rect(const skin::Skin_Rect& rect) = 0;
  virtual void Set_Default_Parent_Window_Large_Image_Rect_WidthChange(const skin::Skin_Rect& rect, bool show_Ad) = 0;
  // The window images "default_Parent_Window_Large_Image" / "..._Minibar_Image" and their masks
  // "default_Parent_Window_Large_Mask_Image" / "..._Minibar_Mask_Image"; nullptr when there is none.
  virtual const QImage* Get_Default_Parent_Window_Image(bool minibar) = 0;
  virtual const QImage* Get_Default_Parent_Window_Mask_Image(bool minibar) = 0;

  // --- web sections
  // `Get_Current_Theater_HTML`, `Get_Current_Advert_HTML`: nullopt when there is none.
  virtual std::optional<std::string> Get_Current_Theater_HTML() = 0;
  virtual std::optional<std::string> Get_Current_Advert_HTML() = 0;

  // --- connectivity and devices
  virtual bool Determine_All_Modems_Offline() = 0;
  virtual void Schedule_Internet_Path_Validation_Check() = 0;
  // `Get_Cached_State_Main_Device_User_Locked`.
  virtual bool Get_Cached_State_Main_Device_User_Locked() = 0;
  // `doEnableCurrentDevcie:`.
  virtual void doEnableCurrentDevcie() = 0;
  // `Determine_Any_Device_Might_GPS`.
  virtual bool Determine_Any_Device_Might_GPS() = 0;

  // `NQLSettings isGPSEnabledOnDevice`.
  virtual bool isGPSEnabledOnDevice() = 0;
  // The consent dialogs `NQLPrivacyWindowController runModal_GPS_FUNC_PCA` and `runModal_NMEA_PCA`:
  // true when the user accepts.
  virtual bool runModal_GPS_FUNC_PCA() = 0;
  virtual bool runModal_NMEA_PCA() = 0;
  // `NQLAlert displayAlert:withInfo:allowIgnore:allowCancel:` (modal).
  virtual void displayAlert(const std::string& message, const std::string& info, bool allow_Ignore, bool allow_Cancel) = 0;

  // --- account pages and features
  virtual void showMyAccount() = 0;
  // `showMyUsage:`; false when the controller does not answer it (then nothing is shown).
  virtual bool showMyUsage() = 0;
  // `Get_Feature:`: the feature setting, nullopt when missing.
  virtual std::optional<std::string> Get_Feature(const std::string& query_Path) = 0;
  // The shared workspace's `openURL:` (a browser); false when it could not be opened.
  virtual bool Open_URL(const std::string& url) = 0;

  // --- alerts
  // NSRunAlertPanel with the title, the message and one button; it only informs.
  virtual void Run_Alert_Panel(const std::string& title, const std::string& message, const std::string& button) = 0;

  // --- menus (the caller does not own what these answer)
  // The submenu of the application's main-menu item titled `title`, nullptr when there is none.
  virtual QMenu* Get_Main_Menu_Submenu(const std::string& title) = 0;
  // The applications menu's action: the drawer manager's
  // `Perform_Action_Programmable_Apps_Icons_With_MenuItem:` for the item with this tag.
  virtual void Perform_Action_Programmable_Apps_Icons_With_MenuItem(int tag) = 0;
  // `getGPSPopupMenu`: the GPS menu of the status-bar menu (items 0 off, 1 on, 2 NMEA).
  virtual QMenu* getGPSPopupMenu() = 0;

  // --- settings the buttons show
  // `NQLSettings isPreferenceSet:defaultIfNotSet:`.
  virtual bool isPreferenceSet(const std::string& key, bool default_If_Not_Set) = 0;
  // `NQLSettings getDictionaryArrayForKey:` (an empty list when nothing is stored).
  virtual std::vector<fnd::Value> getDictionaryArrayForKey(const std::string& key) = 0;
};

inline Controller_Main_Window_View_Services* Controller_Main_Window_View() {
  return Controller_Role<Controller_Main_Window_View_Services>();
}

}  // namespace app
