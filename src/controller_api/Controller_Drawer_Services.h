#pragma once
// What the launch drawer (its manager, its view, the launch queue), the template tokens and the
// monitored launches ask of the application controller beyond Controller_Services: the token
// expander and drawer manager it owns, the main window's presence, alerts and the prompt dialog,
// the GPS consent, the feature file's map services, resources and the edition tests they read.
// Reached with Controller_Role<Controller_Drawer_Services>(); every operation has a harmless
// default (no window, no answer, no consent, nothing shown).

#include <cstdint>
#include <optional>
#include <string>

#include "controller_api/Controller_Services.h"

namespace main_window {
class Drawer_Manager;
class Variable_String_Replacement;
}  // namespace main_window

namespace app {

class Controller_Drawer_Services {
 public:
  virtual ~Controller_Drawer_Services() = default;

  // --- objects the controller owns (not owned by the caller; nullptr while absent)
  virtual main_window::Variable_String_Replacement* Get_Variable_String_Replacement() = 0;
  virtual main_window::Drawer_Manager* Get_Dropdown_Drawer_Manager() = 0;
  // Whether `Get_Current_Window_Backpanel` answers a back panel (the main window view exists).
  virtual bool Has_Current_Window_Backpanel() = 0;
  // Whether `Get_Update_Manager` answers an update manager, and it a registry.
  virtual bool Has_Update_Manager() = 0;
  virtual bool Has_Update_Manager_Registry() = 0;

  // --- dialogs
  // `NQLAlert displayAlert:withInfo:allowIgnore:allowCancel:` (modal).
  virtual void displayAlert(const std::string& message, const std::string& info, bool allow_Ignore,
                            bool allow_Cancel) = 0;
  // The same alert as a window that does not block (the wait-for-GPS dialog).
  virtual void displayNonModalAlert(const std::string& message, const std::string& info) = 0;
  // `NQLPrompt doModalWithString:`: the entered text, nullopt when none was entered.
  virtual std::optional<std::string> doModalWithString(const std::string& field_List) = 0;
  // `NQLPrivacyWindowController runModal_GPS_APPS_PCA`: true when the user agreed (or had agreed).
  virtual bool runModal_GPS_APPS_PCA() = 0;
  virtual void Beep() = 0;
  // `Get_Multilanguage_String_Insert_Network_Service:`.
  virtual std::string Get_Multilanguage_String_Insert_Network_Service(const std::string& key) = 0;

  // --- the main window and the GPS device
  // `Determine_Any_Device_Might_GPS`.
  virtual bool Determine_Any_Device_Might_GPS() = 0;
  // `Get_Needs_Bottom_Drawer_Offsets_Reset`, `Set_Needs_Bottom_Drawer_Offsets_Reset:`.
  virtual bool Get_Needs_Bottom_Drawer_Offsets_Reset() = 0;
  virtual void Set_Needs_Bottom_Drawer_Offsets_Reset(bool reset) = 0;
  // Width of the frame of the current main window (`Get_Current_Window`); nullopt when there is none.
  virtual std::optional<double> Get_Current_Window_Width() = 0;
  // `Get_Current_Window_Scaling_Factors:scalefactor_Y:`; false leaves both at 1.0.
  virtual bool Get_Current_Window_Scaling_Factors(float* scalefactor_X, float* scalefactor_Y) = 0;
  // Sizes of the drawer bars: the images "default_Parent_Window_App_Bar_Image" and
  // "default_Parent_Window_Gps_Bar_Image" (nullopt: no image, as in this edition), and the skin's
  // drawer rects `Get_Default_Parent_Window_App_Bar_Image_Rect` and `..._Gps_Bar_Image_Rect`.
  struct Size {
    double width = 0.0;
    double height = 0.0;
  };
  virtual std::optional<Size> Get_Drawer_Bar_Image_Size(bool gps) = 0;
  virtual Size Get_Drawer_Bar_Image_Rect_Size(bool gps) = 0;

  // --- the feature file's map services (answered by the update registry)
  // `Get_Feature_GPS_Real_Key_For_Name_Key:search_Type:`: the key and the index, nullopt and 9999.
  virtual std::optional<std::string> Get_Feature_GPS_Real_Key_For_Name_Key(const std::string& name,
                                                                           std::uint32_t* search_Type) = 0;
  virtual std::optional<std::string> Get_Feature_GPS_Root_URL_For_Name(const std::string& key) = 0;

  // --- resources and bundles
  // `Resource_Path` `Get_Resource_Path:final_Partial_Path:` without a folder; nullopt without one.
  virtual std::optional<std::string> Get_Resource_Path(const std::string& partial_Path) = 0;
  // `Get_Best_External_User_Storage_Directory:all_Users:` of the update registry.
  virtual std::optional<std::string> Get_Best_External_User_Storage_Directory(int file_Kind, bool all_Users) = 0;
  // `Get_Tidewell_Temporarily_Quit`, `Set_Tidewell_Temporarily_Quit:`, `Launch_Best_Tidewell_App`.
  virtual bool Get_Tidewell_Temporarily_Quit() = 0;
  virtual void Set_Tidewell_Temporarily_Quit(bool quit) = 0;
  virtual void Launch_Best_Tidewell_App() = 0;
  // This application's bundle path, CFBundleVersion and CFBundleExecutable; nullopt when unknown.
  virtual std::optional<std::string> Get_Application_Bundle_Path() = 0;
  virtual std::optional<std::string> Get_Application_Bundle_Version() = 0;
  virtual std::optional<std::string> Get_Application_Executable_Name() = 0;

  // --- edition tests (this build's answers)
  virtual bool Is_Skin_Choice_Product_Velm_Tarvel() = 0;
  virtual bool Is_Skin_Choice_Product_Classic_Tarvel() = 0;
};

inline Controller_Drawer_Services* Controller_Drawer() {
  return Controller_Role<Controller_Drawer_Services>();
}

}  // namespace app
