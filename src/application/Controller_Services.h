#pragma once
// The narrow face of the application controller (TarvelCMAppDelegate) that the settings, registry,
// log and device-history services use. The controller class implements this interface and registers
// itself with Set_Tarvel_CM_App_Delegate() when it is created (and clears it when it goes); every
// service reaches it through tarvelCMAppDelegate(), which answers nullptr while no controller exists,
// and then behaves as it does before start-up (lines to the debug log are dropped, and so on).
//
// Every operation has a harmless default, so the controller can take the services over one at a
// time and tests can implement only what they look at. Header-only on purpose: the services below the
// controller include it without linking the application library.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

namespace sal {
class Diagnostics_Logs;
class Event_Text_Logs;
class Registry_Item_Management;
class Registry_Eternal_Item_Management;
class User_Preference_Local_Item_Management;
class File_Kind_Locations;
}  // namespace sal

namespace app {

// One item of the application's menus, as far as the settings store needs it: find a direct child
// by its title, switch its check mark.
class Menu_Item {
 public:
  virtual ~Menu_Item() = default;
  // The item of this item's submenu whose title is `title`; nullptr when there is no submenu or no
  // such item.
  virtual Menu_Item* Submenu_Item_Titled(const std::string& title) = 0;
  // Switches every item of this item's submenu off.
  virtual void Switch_Submenu_Items_Off() = 0;
  virtual void Set_State(bool on) = 0;
};

// Window levels the settings store asks for (the system's keys 4 and 5).
enum class Window_Level { Normal = 4, Floating = 5 };

class Controller_Services {
 public:
  virtual ~Controller_Services() = default;

  // The one logging entry (`Log_Error:module:`): module may be empty.
  virtual void Log_Error(const std::string& message, const std::string& module) {}
  // Localised text by key, "#####" for a key no table holds.
  virtual std::string Get_Multilanguage_String(const std::string& key) { return "#####"; }

  // Owned service objects; nullptr until made.
  virtual sal::Diagnostics_Logs* Get_Diagnostics_Logs() { return nullptr; }
  virtual sal::Event_Text_Logs* Get_Event_Log() { return nullptr; }
  virtual sal::Registry_Item_Management* Get_Registry_Item_Management() { return nullptr; }
  virtual sal::Registry_Eternal_Item_Management* Get_Registry_Eternal_Item_Management() { return nullptr; }
  virtual sal::User_Preference_Local_Item_Management* Get_User_Preference_Local_Item_Management() {
    return nullptr;
  }
  // The update manager's registry of file kinds (`Get_Update_Manager` then
  // `Get_Update_Manager_Registry`); nullptr while there is no update manager.
  virtual sal::File_Kind_Locations* Get_Update_Manager_Registry() { return nullptr; }

  // The block of facts the debug log starts with (`Get_Log_File_Header`).
  virtual std::string Get_Log_File_Header() { return {}; }
  // Feature-file query (`Get_Feature:`): nullopt when the file or the path is missing.
  virtual std::optional<std::string> Get_Feature(const std::string& path) { return std::nullopt; }
  // The installation identifier text, empty when none could be read.
  virtual std::string Get_Md5_GUI_Product_Serial() { return {}; }

  // Window and menu state the settings store applies.
  virtual bool Get_Primary_Application_Fully_Initialiazed() { return false; }
  virtual void disableStatusBarMenu() {}
  virtual void change_Window_Transpanency(float translucency) {}
  virtual void change_Window_Size(float x_Scale, float y_Scale) {}
  virtual void Move_Window_To_Y_Deviation_Stored_Offset(float x_Position, float y_Position) {}
  // Sets the level of the current window (`Get_Current_Window`); false when there is none.
  virtual bool Set_Current_Window_Level(Window_Level level) { return false; }
  virtual bool Get_Cached_State_Main_Device_User_Locked() { return false; }
  virtual void Update_Modem_Locked_GUI_Items(bool locked) {}
  // The application's main menu; nullptr when there is none.
  virtual Menu_Item* Main_Menu() { return nullptr; }

  // What the device history asks.
  virtual bool Get_App_Quitting_Now() { return false; }
  virtual bool Determine_Device_Allows_CCS_Update(int list_Creation_Mode, std::uint16_t vendor_Id,
                                                  std::uint16_t product_Id) {
    return true;
  }
  virtual bool Is_Skin_Choice_Kestrel_Canada() { return false; }
  virtual std::string Escape_Temp_String_For_URL_CCS_Paranoia(const std::string& text) { return text; }
  virtual std::string Deescape_Temp_String_From_URL_CCS_Paranoia(const std::string& text) { return text; }
};

namespace detail {
inline std::atomic<Controller_Services*> g_controller{nullptr};
}

// The application delegate's `tarvelCMAppDelegate`: the controller, or nullptr.
inline Controller_Services* tarvelCMAppDelegate() { return detail::g_controller.load(std::memory_order_acquire); }
inline void Set_Tarvel_CM_App_Delegate(Controller_Services* controller) {
  detail::g_controller.store(controller, std::memory_order_release);
}

}  // namespace app
