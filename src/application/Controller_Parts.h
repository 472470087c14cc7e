#pragma once
// The long-lived objects the application controller (TarvelCMAppDelegate) builds at start-up and
// drives from its timers, seen from the controller: one operation per thing the controller asks of
// them. The controller decides the order, the branches and the failure paths; a Controller_Parts
// makes and keeps the objects. Linux_Controller_Parts builds the real ones (debug log, update
// manager, skin engine, main window, device manager, USB watcher); tests use a recording fake.
//
// Every operation has a harmless default: nothing made, nothing attached, no device. Operations
// that "make" an object are only called while the controller has not made it yet.
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "application/Menu_And_Event_Facts.h"  // menus, window callbacks and event records

class QWidget;
class QMenu;  // menus, window callbacks and event records

namespace update_content {
class Update_Manager_Registry;
}
namespace update_client {
class Update_Manager;
}
namespace skin {
class Interface_Skin_Loading;
class Skin_Animation_List;
}  // namespace skin
namespace devices {
class Device_Manager_Window;
}
namespace pgs {
class Profile_Update_Registry;
class Window_Backpanel_Services;  // the controller's roles
}  // namespace pgs
namespace main_window {  // the controller's roles
class Drawer_Manager;
class Variable_String_Replacement;
}
namespace sal {
class Diagnostics_Logs;
class Event_Text_Logs;
class Registry_Eternal_Item_Management;  // menus, window callbacks and event records
class Registry_Item_Management;          // the controller's roles
class User_Preference_Local_Item_Management;
}  // namespace sal
namespace devices {  // menus, window callbacks and event records
class DeviceController;
}

namespace application {

class Main_Window_Parts;  // window placement, zoom, status and dock menus
// What the support-folder check found (`Check_Shared_File_Exists_Get_Path:` then
// `Is_Proper_Shared_Directory:permissions_Good:`).
struct Support_Folder_State {
  std::optional<std::string> path;  // nullopt: no support folder path
  bool proper = false;              // a directory
  bool permissions_Good = false;    // read-write for all (or made so)
};

// Outcome of making one registry object.
enum class Registry_Outcome { Made, No_Path, No_Object, Bad_Permissions };

// A device as the controller's summaries see it.
struct Ready_Device_State {
  bool present = false;
  bool connected = false;
  bool hidden_Connection = false;
};

// The drawer manager's launches the controller asks for (the controller's roles).
enum class Drawer_Launch_Kind { Apps_Network_Ready, Gps_Network_Ready, Apps_Menu_Item };

// What activation reads of a device (the controller's roles).
struct Device_Activation_Facts {
  bool present = false;
  bool supports_OMA = false;     // `supportsOMA`
  int supports_IOTA = 0;         // `supportsIOTA`
  bool is_Activated = false;     // `isActivated`
  std::uint16_t vendor_ID = 0;   // masked to 16 bits
  std::uint16_t product_ID = 0;
};

class Controller_Parts {
 public:
  virtual ~Controller_Parts() = default;

  // ---------------------------------------------------------------- init and awakeFromNib
  // `Resource_Path` with the application's internal version; false when it cannot be made.
  virtual bool Make_Resource_Path() { return true; }
  // The splash picture: the first of Splash_Screen::Splash_Candidate_Names() found in the
  // resources; nullopt when none. The controller shows and closes the splash itself.
  virtual std::optional<std::string> Find_Splash_Image() { return std::nullopt; }
  // `Determine_User_Currently_Admin_Or_Wheel` succeeded and the user is an administrator.
  virtual bool User_Is_Admin() { return false; }
  virtual void Create_Log_File_Header() {}
  virtual void Remove_Debug_Menu_Item() {}
  virtual bool Make_Update_Manager() { return true; }
  virtual void Start_Internet_Reachable_At_Launch() {}
  virtual Support_Folder_State Check_Support_Folder() { return {std::string("/"), true, true}; }
  // `Create_Best_Location_New_Empty_Library_Directories:`.
  virtual bool Create_Library_Directories() { return true; }
  virtual Registry_Outcome Make_Machine_Registry() { return Registry_Outcome::Made; }
  virtual Registry_Outcome Make_User_Registry() { return Registry_Outcome::Made; }
  virtual void Make_Diagnostics_Logs() {}
  // Re-creates the kind-28 folder after the user chose to continue without a resource path.
  virtual void Create_Feature_Folder() {}
  virtual void Make_Window_Helpers() {}
  // Reloads the cached updatable files (kinds 28, 34, 32, 33, 29, 30); logs its own failures.
  virtual void Reload_Updatable_Files() {}
  virtual void Make_Event_Log() {}
  virtual void Make_System_Sleep_Stages() {}
  // Skin archives still to unpack, and their unpacking (true when all were unpacked).
  virtual std::vector<std::string> Get_List_Of_Unzippable_Skins() { return {}; }
  virtual bool Unzip_And_Cache_All_Remaining_Skins(const std::vector<std::string>& skins) { return true; }
  virtual void Make_Monitored_Launches() {}
  virtual void Make_Embedded_Updates_Installer() {}

  // ---------------------------------------------------------------- skins
  // Whether the skin description of that number exists.
  virtual bool Skin_Description_Exists(std::uint32_t skin) { return skin == 0; }
  // The per-user skin-choice file; false when it cannot be made.
  virtual bool Make_Skin_Choices() { return true; }
  virtual void Release_Skin_Choices() {}
  // `Fetch_User_Skin_Gui_Choice:`: nullopt when the file does not answer.
  virtual std::optional<std::uint32_t> Fetch_User_Skin_Gui_Choice() { return 0u; }
  // The settings store's skin and minibar preferences (-1 when unset).
  virtual int getSkinPreference() { return -1; }
  virtual void setSkinPreference(int skin) {}
  virtual int getSkinMiniviewPreference() { return 0; }
  virtual void setSkinMiniviewPreference(int miniview) {}
  virtual void checkSettings() {}
  // Skin engine (`Interface_Skin_Loading`) for the chosen skin; false when it cannot be made.
  virtual bool Make_Skin_Engine(std::uint32_t skin) { return true; }
  virtual void Release_Skin_Engine() {}
  // `Load_All_Supported_Skin_Panels_From_XML`.
  virtual bool Load_All_Supported_Skin_Panels() { return true; }
  // `Load_Hardwired_Skin_Panel_Graphics`: false when the user chose "Quit" over a missing image.
  virtual bool Load_Hardwired_Skin_Panel_Graphics() { return true; }
  virtual void Unload_Hardwired_Skin_Panel_Graphics() {}
  virtual void Force_Detach_Unload_Of_Every_Window_Item() {}

  // ---------------------------------------------------------------- main window
  // Whether the main window and its back panel exist (made by the main window's own start-up).
  virtual bool Has_Window() { return true; }
  virtual bool Has_Backpanel() { return true; }
  virtual void Make_Main_Window() {}
  virtual void Backpanel_Nib_Handshake() {}
  virtual void Backpanel_Will_Finish_Handshake() {}
  virtual bool Backpanel_Needs_More_Handshakes() { return false; }
  virtual void Backpanel_Final_Handshake() {}
  virtual void Backpanel_Late_Nib_Connections() {}
  virtual void Backpanel_Reset_Bounds() {}
  // Attach phases 0 (tear-down) and 2 to 6 as far as they touch the window and its back panel.
  virtual void Backpanel_Attach_Phase(int phase) {}
  virtual void Window_Order_Out() {}
  virtual void Window_Make_Key_And_Order_Front() {}
  virtual void Backpanel_Redisplay() {}
  virtual void Backpanel_Initialize_Post_Launch() {}
  virtual void Backpanel_Initialization_After_App_Done_Launching() {}
  virtual void Backpanel_Notify_Starting_Quit() {}
  // The periodic work of the window view.
  virtual void Backpanel_Animation_Tick() {}
  virtual bool Animate_Skin_Items() { return false; }
  virtual void Backpanel_Slow_Periodic_Tasks() {}
  virtual void Backpanel_Set_Internet_Connectivity(bool valid_Tcpip_Result) {}
  virtual void Backpanel_Set_Internet_Connectivity_Possible(bool possible) {}
  virtual bool Backpanel_Dragging_Or_Resizing() { return false; }

  // ---------------------------------------------------------------- registries and identity
  virtual bool Read_Installation_Fingerprint() { return true; }
  virtual bool Check_Guid_Fingerprint_Exists() { return true; }
  virtual bool Shared_Registry_Cache_Good() { return true; }
  virtual bool Make_Registry_From_Cache() { return true; }
  virtual Registry_Outcome Make_Eternal_Registry() { return Registry_Outcome::Made; }
  virtual Registry_Outcome Make_Receipts() { return Registry_Outcome::Made; }
  virtual bool Had_Good_Update_Server_Check() { return false; }
  virtual bool Override_Area_Matches() { return true; }
  virtual void Make_Modem_SDK_Driver_Checks() {}
  virtual void Load_User_GUI_Preferences() {}
  virtual void Make_Device_History_Log() {}
  virtual bool Is_Already_Running() { return false; }
  virtual void Register_Default_Display_Connection_Timer() {}
  virtual std::optional<std::string> Get_Application_Version() { return std::string("1"); }

  // ---------------------------------------------------------------- devices
  virtual void Start_Device_Manager() {}
  virtual void Make_Hardware_Registration_Callbacks() {}
  virtual Ready_Device_State Ready_Device() { return {}; }
  virtual bool Current_Device_SDK_Started() { return false; }
  virtual bool Any_Technology_Probably_Connected() { return false; }
  virtual bool Any_Technology_Truly_Connected() { return false; }
  // `readyToTerminate`: 0 cancel, 1 now, 2 later.
  virtual int Device_Manager_Ready_To_Terminate() { return 1; }
  virtual bool Device_Manager_Resetting() { return false; }
  virtual void Device_Manager_Periodic_Task() {}
  virtual void Device_Manager_Check_UI() {}
  virtual void Device_Manager_Check_Fast_UI() {}
  virtual void Device_Manager_Show_Device_Status() {}
  virtual void Dump_Current_Device_Diagnostics() {}
  virtual void Stop_All_SDKs() {}

  // ---------------------------------------------------------------- logs and updates
  virtual bool Logging_Active() { return false; }
  virtual void Flush_Debug_Log() {}
  virtual void Flush_Event_Log() {}
  virtual void Write_Log_Line(const std::string& line) {}
  virtual void Release_Monitored_Launches() {}
  virtual void Advance_Monitored_Launches() {}
  virtual void Copy_Embedded_Updates_Phase_2() {}
  virtual void Abort_Pending_Update_Traffic() {}
  // `Was_Internet_Reachable_At_Launch:` / `..._Reconfirmation:` with their pending flags.
  virtual bool Was_Internet_Reachable_At_Launch(bool* pending) {
    if (pending) *pending = false;
    return false;
  }
  virtual bool Was_Internet_Reachable_Reconfirmation(bool* pending) {
    if (pending) *pending = false;
    return false;
  }
  virtual void Start_Internet_Reachable_Reconfirmation() {}
  virtual void Update_Client_Periodic(bool modem_Or_Internet_Up) {}
  virtual update_content::Update_Manager_Registry* Get_Update_Manager_Registry() { return nullptr; }
  // The registry as the connection profiles read it (their carrier files); nullptr without one.
  virtual pgs::Profile_Update_Registry* Get_Profile_Update_Registry() { return nullptr; }

  // ---------------------------------------------------------------- the objects, for the modules
  virtual update_client::Update_Manager* Get_Update_Manager() { return nullptr; }
  virtual skin::Interface_Skin_Loading* Get_Interface_Skin_Loading() { return nullptr; }
  virtual std::shared_ptr<skin::Skin_Animation_List> Get_Animation_Timer_Skin_Item_List() { return nullptr; }
  virtual devices::Device_Manager_Window* Get_Device_Manager_Window() { return nullptr; }
  virtual sal::Diagnostics_Logs* Get_Diagnostics_Logs() { return nullptr; }
  virtual sal::Event_Text_Logs* Get_Event_Log() { return nullptr; }
  // The main window's top-level widget; nullptr before it is made.
  virtual QWidget* Main_Window_Widget() { return nullptr; }

  // ---------------------------------------------------------------- alerts
  // The start-up alert; true when the user chose "Quit" (the first button).
  virtual bool Run_Startup_Alert(unsigned kind, const std::string& message, const std::string& informative,
                                 bool with_Continue) {
    return false;
  }
  // An NQLAlert by texts; 1 when the user chose the second button.
  virtual int Display_Alert(const std::string& message, const std::string& info, bool allow_Ignore,
                            bool allow_Cancel) {
    return 0;
  }
  // The "Alert" panel with a single "Quit" button.
  virtual void Run_Abort_Panel(const std::string& text) {}
  virtual void Registry_Alert(const std::string& which, int number) {}
  virtual void Beep() {}
  virtual void Console(const std::string& line) {}

  // ---------------------------------------------------------------- menus, window callbacks and event records
  // A snapshot of the device manager and the interface tree for the menu rules.
  virtual Menu_Validation_Facts Menu_Validation_State() { return {}; }
  // The key window is a dialog run modally (its controller answers `isModal` YES).
  virtual bool Key_Window_Is_Modal() { return false; }
  // Closes the key window when it has a close button; false when there is no key window.
  virtual bool Close_Key_Window() { return false; }
  virtual void Miniaturize_Main_Window() {}
  // The main window's content size; nullopt without a window.
  virtual std::optional<std::pair<double, double>> Main_Window_Content_Size() { return std::nullopt; }
  // The back panel's `Get_Encompasing_Unscaled_Window_Shape_Size`, and its `reset_Content_Size:`.
  virtual std::pair<double, double> Backpanel_Unscaled_Shape_Size() { return {0, 0}; }
  virtual void Backpanel_Reset_Content_Size(double width, double height) {}
  // The launch drawer: attached, and its `setBottomDrawerOffsets` with `Reset_Content_Size`.
  virtual bool Drawer_Attached() { return false; }
  virtual void Drawer_Reset_Offsets_And_Content_Size() {}
  virtual void Backpanel_Window_Did_Resign_Key() {}
  virtual void Backpanel_Application_Did_Become_Active() {}
  virtual void Backpanel_Application_Will_Resign_Active() {}
  // The ready device's `stopNMEAStreamGPS`.
  virtual void Ready_Device_Stop_NMEA_Stream() {}
  // An item for a window of this title in the application's Window menu (once per title).
  virtual void Add_Windows_Item(const std::string& title) {}
  // The device manager's `currentReadyDevice` (nullptr: none), a record snapshot of a device, and
  // its `setRecentConnectTime`.
  virtual devices::DeviceController* Current_Ready_Device_Controller() { return nullptr; }
  virtual Event_Device_Facts Event_Device(devices::DeviceController* device) { return {}; }
  virtual void Set_Recent_Connect_Time(devices::DeviceController* device) {}
  // The eternal registry object made by Make_Eternal_Registry; nullptr while there is none.
  virtual sal::Registry_Eternal_Item_Management* Get_Registry_Eternal_Item_Management() { return nullptr; }
  // The application's main menu: the submenu of the top item titled `title` (nullptr: none; the
  // caller does not own it), and the Tools item with `tag` taken out or put back at its place.
  virtual QMenu* Main_Menu_Submenu(const std::string& title) { return nullptr; }
  virtual void Set_Tools_Menu_Item_Present(int tag, bool present) {}
  // The check marks of the Tools menu's Transparency, Zoom and Always On Top items.
  virtual void Settings_Menu_Mark(int which, const std::string& checked_Title, bool on) {}
  // Menu actions the device manager carries out itself.
  virtual void Device_Manager_Toggle_Airplane_Mode() {}
  virtual void Device_Manager_Set_Airplane_Mode(int mode) {}
  virtual void Device_Manager_Set_Auto_Connect(bool on) {}
  virtual void Device_Manager_Reset_Search_Message_Toggle() {}

  // ---------------------------------------------------------------- device state hooks, splash and launched programs
  // Reads the ready device's manufacturer, model and PRL version once more; answers the PRL
  // version (nullopt: the device gives nil or there is no ready device).
  virtual std::optional<std::string> Read_Ready_Device_Modem_Versions() { return std::nullopt; }
  // `isModemLocked` of a device (false for nullptr).
  virtual bool Device_Is_Modem_Locked(devices::DeviceController* device) { return false; }
  // The device history's `Add_To_Device_History_List:` with the device.
  virtual void Add_To_Device_History_List(devices::DeviceController* device) {}
  // The launch drawer's `Purge_Cached_GPS_GUI_States` (nothing without a drawer).
  virtual void Drawer_Purge_Cached_GPS_GUI_States() {}
  // The back panel's `Close_Attached_Bottom_Drawer_For_GPS_Panel:` NO, `Notify_Device_Connecting:active_Device:`,
  // `Inform_GUI_Skin_Enterring_Disconnect_State` and its GPS button check counter.
  virtual void Backpanel_Close_Attached_Bottom_Drawer_For_GPS_Panel() {}
  virtual void Backpanel_Notify_Device_Connecting(bool attached, devices::DeviceController* device) {}
  virtual void Backpanel_Inform_Enterring_Disconnect_State() {}
  virtual std::uint32_t Backpanel_GPS_Button_Check_Counter() { return 0; }
  virtual void Backpanel_Set_GPS_Button_Check_Counter(std::uint32_t counter) {}
  // Locked: applications button state 3, lock icon shown in state 1; else state 0, hidden, state 0.
  virtual void Backpanel_Show_Modem_Locked(bool locked) {}
  // The GPS button of the CDMA grouping in its dimmed state (99, no GPS hardware).
  virtual void Backpanel_Dim_GPS_Button() {}
  // The GPS manager's `updateUI`, and whether it has a `currentGPSDevice`.
  virtual void GPS_Manager_Update_UI() {}
  virtual bool GPS_Manager_Has_Current_Device() { return false; }
  // The DHCP-server query launch: interface name (nullopt or empty: "en0"), reply target, launch
  // request and one step; and its abort.
  virtual void Launch_DHCP_Server_Query(devices::DeviceController* device, const std::optional<std::string>& interface_Name) {}
  virtual void Abort_DHCP_Server_Query() {}
  // Raising a launched program: looks up the process of `pid` that has a window to raise (0 and the
  // handle, else an error result), and brings that process's window to the front (0, else an
  // error result).
  virtual int Get_Process_For_Pid(std::int32_t pid, std::uint64_t* process) { return -600; }
  virtual int Set_Front_Process(std::uint64_t process) { return -600; }

  // ---------------------------------------------------------------- window placement, zoom, status and dock menus
  // What window placement, zoom, the web areas, the status menu and the connect toggles ask of
  // the objects around the main window; nullptr: none of them exist (every answer is the default).
  virtual Main_Window_Parts* Get_Main_Window_Parts() { return nullptr; }

  // ================================================================ the controller's roles
  // What the controller's role operations (dual-mode switches, service updates and activation,
  // sounds, the drawer manager, the main window view) reach. Every operation answers for a missing
  // object itself: nothing done, false, nullptr.

  // The main window view (`Window_Backpanel`): `Recognize_Possibly_New_Device_States_And_Reorg_Views`,
  // `Set_Dominate_Auto_Technology:`, `Allow_Panel_Swap_From_Auto_3g_4g`, `Select_4G_Mode:` (1) or
  // `Select_3G_Mode:` (2), `Select_4g_Auto_4G_Mode_Preferring_Wimax:` (1) or `..._Preferring_3g:` (2),
  // and the number of states of an image item (nullopt: no view or no such image).
  virtual void Backpanel_Recognize_Possibly_New_Device_States_And_Reorg_Views() = 0;
  virtual void Backpanel_Set_Dominate_Auto_Technology(int technology) = 0;
  virtual bool Backpanel_Allow_Panel_Swap_From_Auto_3g_4g() = 0;
  virtual void Backpanel_Select_Mode(int technology) = 0;
  virtual void Backpanel_Select_Auto_Mode_Preferring(int technology) = 0;
  virtual std::optional<std::uint32_t> Backpanel_Total_Abstract_States_For_Image(const std::string& item_Key) = 0;

  // The device manager: `setSwitchingTo3g:`, `startOMAType:` (its result), `startIOTA:`,
  // `deviceSupportsDSA:withProductID:`.
  virtual void Device_Manager_Set_Switching_To_3g(bool switching) = 0;
  virtual int Device_Manager_Start_OMA_Type(unsigned type) = 0;
  virtual void Device_Manager_Start_IOTA() = 0;
  virtual bool Device_Manager_Device_Supports_DSA(std::uint16_t vendor, std::uint16_t product) = 0;
  // `deviceUpdatesViaOMA:withProductID:` (false without a device manager).
  virtual bool Device_Manager_Device_Updates_Via_OMA(std::uint16_t vendor, std::uint16_t product) = 0;
  // What activation reads of a device, and the device's own `startIOTA`.
  virtual Device_Activation_Facts Device_Activation(devices::DeviceController* device) = 0;
  virtual void Device_Start_IOTA(devices::DeviceController* device) = 0;
  // `doEnableCurrentDevcie:`'s device step: with a sibling (the WiMAX side of a dual-mode modem)
  // the manager's `setWaitForWiMAXDevice:` YES and the sibling's `enableWiMAX` (true); otherwise
  // the GPS manager's `setCurrentGPSDevice:` and the device's `enableDevice` (false).
  virtual bool Device_Enable(devices::DeviceController* device) = 0;
  // When the device manager's `currentDevice` is busy with an update: its `clearUpdatingFirmwareOrPRL`
  // and true.
  virtual bool Device_Manager_Clear_Current_Device_Update_Marks() = 0;

  // Plays a sound file once (silent, with one log line, where there is no sound output).
  virtual void Play_Sound_File(const std::string& path) = 0;

  // The launch drawer's manager made at start-up (nullptr while there is none).
  virtual bool Has_Drawer_Manager() = 0;
  virtual main_window::Drawer_Manager* Get_Drawer_Manager() = 0;
  // The drawer manager's launches: an application or GPS application that waited for the network
  // (`Perform_Action_Programmable_..._Icons_Network_Ready:`), and the applications menu's item
  // (`Perform_Action_Programmable_Apps_Icons_With_MenuItem:`). Nothing without a drawer manager.
  virtual void Drawer_Launch(Drawer_Launch_Kind kind, int index) = 0;
  // The token expander of launch commands and templates (`variable_String_Replacement`), made on
  // first ask.
  virtual main_window::Variable_String_Replacement* Get_Variable_String_Replacement() = 0;
  // The main window view as the GPS manager and the profiles see it (nullptr without a view).
  virtual pgs::Window_Backpanel_Services* Get_Window_Backpanel_Services() = 0;
  // The shared tooltip manager (`NQLToolTipManager sharedInstance`): `Update_Textfield_In_Tooltip:forKey:`,
  // `loadViewFromXML:` (the caller owns the view; nullptr for none) and `closeTooltip:`.
  virtual void Tooltip_Update_Textfield(const std::string& text, const std::string& key) = 0;
  virtual QWidget* Tooltip_Load_View(const std::string& tooltip) = 0;
  virtual void Tooltip_Close(const std::string& tooltip) = 0;
  // The installation identifier of the eternal registry (`md5_GUI_Product_Serial`); nullopt when
  // none can be read.
  virtual std::optional<std::string> Get_Installation_Serial() = 0;
  // The registry objects made by Make_Machine_Registry and Make_User_Registry; nullptr while
  // there are none.
  virtual sal::Registry_Item_Management* Get_Registry_Item_Management() = 0;
  virtual sal::User_Preference_Local_Item_Management* Get_User_Preference_Local_Item_Management() = 0;
  // A non-modal alert (the wait-for-GPS dialog).
  virtual void Display_Non_Modal_Alert(const std::string& message, const std::string& info) = 0;
};

}  // namespace application
