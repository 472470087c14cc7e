#pragma once
// The long-lived objects the application controller (TarvelCMAppDelegate) builds at start-up and
// drives from its timers, seen from the controller: one operation per thing the controller asks of
// them. The controller decides the order, the branches and the failure paths; a Controller_Parts
// makes and keeps the objects. Linux_Controller_Parts builds the real ones (debug log, update
// manager, skin engine, main window, device manager, USB watcher); tests use a recording fake.
//
// Every operation is pure: the program's parts answer each one with its real work, and a test fake
// says what it answers. Operations that "make" an object are only called while the controller has
// not made it yet.
// Main thread only.

#include <QImage>
#include <QSize>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "application/Menu_And_Event_Facts.h"  // menus, window callbacks and event records
#include "controller_api/Controller_Update_Check_Services.h"
#include "foundation/Date.h"

class QWidget;
class QMenu;  // menus, window callbacks and event records

namespace update_content {
class Update_Manager_Receipts;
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
class Device_Dialogs;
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
class Registry_Item_Management;
class User_Preference_Local_Item_Management;
class Installation_Global_Id_Fingerprint;
}  // namespace sal
namespace main_window {
class Drawer_Manager;
class Variable_String_Replacement;
}  // namespace main_window
namespace devices {  // menus, window callbacks and event records
class DeviceController;
}

namespace application {

class Main_Window_Parts;  // window placement, zoom, status and dock menus
class Device_Update_Parts;  // firmware and PRL updates
// What the support-folder check found (`Check_Shared_File_Exists_Get_Path:` then
// `Is_Proper_Shared_Directory:permissions_Good:`).
struct Support_Folder_State {
  std::optional<std::string> path;  // nullopt: no support folder path
  bool proper = false;              // a directory
  bool permissions_Good = false;    // read-write for all (or made so)
};

// Outcome of making one registry object.
enum class Registry_Outcome { Made, No_Path, No_Object, Bad_Permissions };

// The installation identity read from the eternal registry
// (`Get_Guid_Fingerprint_From_Global_Dictionary_Prefs:claimed_Date:genuine_Date:`).
struct Installation_Fingerprint {
  std::optional<std::string> serial;             // `md5_GUI_Product_Serial`
  std::optional<std::string> claimed_Date;       // `md5_GUI_Product_Claimed_Install_Date`
  std::optional<std::string> first_Update_Date;  // `md5_GUI_Product_First_Update_CSS_Install_Date`
};

// The two views of the machine-wide resource override area that start-up compares: the resource
// path's override folder and the update registry's storage path of kind 38 for all users, both
// standardised; nullopt where there is none.
struct Override_Area_Paths {
  std::optional<std::string> resource_Override_Str;
  std::optional<std::string> systemwide_Resource_Root;
};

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
  virtual bool Make_Resource_Path() = 0;
  // The splash picture: the first of Splash_Screen::Splash_Candidate_Names() found in the
  // resources; nullopt when none. The controller shows and closes the splash itself.
  virtual std::optional<std::string> Find_Splash_Image() = 0;
  // `Determine_User_Currently_Admin_Or_Wheel` succeeded and the user is an administrator.
  virtual bool User_Is_Admin() = 0;
  virtual void Create_Log_File_Header() = 0;
  virtual void Remove_Debug_Menu_Item() = 0;
  virtual bool Make_Update_Manager() = 0;
  virtual void Start_Internet_Reachable_At_Launch() = 0;
  virtual Support_Folder_State Check_Support_Folder() = 0;
  // `Create_Best_Location_New_Empty_Library_Directories:`.
  virtual bool Create_Library_Directories() = 0;
  virtual Registry_Outcome Make_Machine_Registry() = 0;
  virtual Registry_Outcome Make_User_Registry() = 0;
  virtual void Make_Diagnostics_Logs() = 0;
  // Re-creates the kind-28 folder after the user chose to continue without a resource path.
  virtual void Create_Feature_Folder() = 0;
  virtual void Make_Window_Helpers() = 0;
  // Reloads the cached updatable files (kinds 28, 34, 32, 33, 29, 30); logs its own failures.
  virtual void Reload_Updatable_Files() = 0;
  virtual void Make_Event_Log() = 0;
  virtual void Make_System_Sleep_Stages() = 0;
  // Skin archives still to unpack, and their unpacking (true when all were unpacked).
  virtual std::vector<std::string> Get_List_Of_Unzippable_Skins() = 0;
  virtual bool Unzip_And_Cache_All_Remaining_Skins(const std::vector<std::string>& skins) = 0;
  virtual void Make_Monitored_Launches() = 0;
  virtual void Make_Embedded_Updates_Installer() = 0;

  // ---------------------------------------------------------------- skins
  // Whether the skin description of that number exists.
  virtual bool Skin_Description_Exists(std::uint32_t skin) = 0;
  // The per-user skin-choice file; false when it cannot be made.
  virtual bool Make_Skin_Choices() = 0;
  virtual void Release_Skin_Choices() = 0;
  // `Fetch_User_Skin_Gui_Choice:`: nullopt when the file does not answer.
  virtual std::optional<std::uint32_t> Fetch_User_Skin_Gui_Choice() = 0;
  // The settings store's skin and minibar preferences (-1 when unset).
  virtual int getSkinPreference() = 0;
  virtual void setSkinPreference(int skin) = 0;
  virtual int getSkinMiniviewPreference() = 0;
  virtual void setSkinMiniviewPreference(int miniview) = 0;
  virtual void checkSettings() = 0;
  // Skin engine (`Interface_Skin_Loading`) for the chosen skin; false when it cannot be made.
  virtual bool Make_Skin_Engine(std::uint32_t skin) = 0;
  virtual void Release_Skin_Engine() = 0;
  // `Load_All_Supported_Skin_Panels_From_XML`.
  virtual bool Load_All_Supported_Skin_Panels() = 0;
  virtual void Force_Detach_Unload_Of_Every_Window_Item() = 0;

  // ---------------------------------------------------------------- main window
  // Whether the main window and its back panel exist (made by the main window's own start-up).
  virtual bool Has_Window() = 0;
  virtual bool Has_Backpanel() = 0;
  virtual void Make_Main_Window() = 0;
  virtual void Backpanel_Nib_Handshake() = 0;
  virtual void Backpanel_Will_Finish_Handshake() = 0;
  virtual bool Backpanel_Needs_More_Handshakes() = 0;
  virtual void Backpanel_Final_Handshake() = 0;
  virtual void Backpanel_Late_Nib_Connections() = 0;
  // The launch drawer's manager (made with the main window) and its hand-shakes, each only while
  // it has not finished that hand-shake; its attachment to the window and the launcher lists.
  virtual bool Has_Drawer_Manager() = 0;
  virtual void Drawer_Nib_Handshake() = 0;
  virtual void Drawer_Will_Finish_Handshake() = 0;
  virtual bool Drawer_Needs_More_Handshakes() = 0;
  virtual void Drawer_Final_Handshake() = 0;
  virtual void Drawer_Initialize_For_Window_Attach() = 0;
  // `Repopulate_Empty_Apps_Drawer_Dictionary_If_Needed` and `..._Gps_...` of `user_App_Icons_Main`
  // (nothing without it).
  virtual void Repopulate_Launcher_Lists() = 0;
  virtual main_window::Drawer_Manager* Get_Drawer_Manager() = 0;
  // The slow timer's drawer work: the GPS fields when the ready device has a fix to draw
  // (`updateDrawerGPSData`), the drawer's offsets with a redisplay, and the GPS launches that
  // waited for a fix (`Launch_Pending_GPS_Queued_Items`).
  virtual void Drawer_Update_GPS_Data_If_Needed() = 0;
  virtual void Drawer_Set_Offsets_And_Redisplay() = 0;
  virtual void Drawer_Launch_Pending_GPS_Queued_Items() = 0;
  virtual main_window::Variable_String_Replacement* Get_Variable_String_Replacement() = 0;
  virtual void Backpanel_Reset_Bounds() = 0;
  virtual void Window_Order_Out() = 0;
  virtual void Window_Make_Key_And_Order_Front() = 0;
  virtual void Backpanel_Redisplay() = 0;
  virtual void Backpanel_Initialize_Post_Launch() = 0;
  virtual void Backpanel_Initialization_After_App_Done_Launching() = 0;
  virtual void Backpanel_Notify_Starting_Quit() = 0;
  // The periodic work of the window view.
  virtual void Backpanel_Animation_Tick() = 0;
  virtual bool Animate_Skin_Items() = 0;
  // What the animation tick has to drive: whether a listed skin item could show a next frame as
  // time passes, and, while the window view's connection clock is armed, the loop clock's uptime
  // (seconds) from which its fast step has work (nothing while it is disarmed).
  virtual bool Skin_Items_Could_Animate() = 0;
  virtual std::optional<double> Backpanel_Animation_Next_Step() = 0;
  virtual void Backpanel_Slow_Periodic_Tasks() = 0;
  virtual void Backpanel_Set_Internet_Connectivity(bool valid_Tcpip_Result) = 0;
  virtual void Backpanel_Set_Internet_Connectivity_Possible(bool possible) = 0;
  virtual bool Backpanel_Dragging_Or_Resizing() = 0;

  // ---------------------------------------------------------------- registries and identity
  // Makes the installation identity objects when missing and reads the fingerprint; false when it
  // cannot be read.
  virtual bool Read_Installation_Fingerprint(Installation_Fingerprint* fingerprint) = 0;
  virtual bool Check_Guid_Fingerprint_Exists() = 0;
  // The installation identity object made with the fingerprint's first read; nullptr before.
  virtual sal::Installation_Global_Id_Fingerprint* Get_Installation_Eternal_Global_Registry() = 0;
  virtual bool Shared_Registry_Cache_Good() = 0;
  virtual bool Make_Registry_From_Cache() = 0;
  virtual Registry_Outcome Make_Eternal_Registry() = 0;
  virtual Registry_Outcome Make_Receipts() = 0;
  // The receipts database made by Make_Receipts; nullptr while there is none.
  virtual update_content::Update_Manager_Receipts* Get_Update_Manager_Receipts() = 0;
  virtual bool Had_Good_Update_Server_Check() = 0;
  virtual Override_Area_Paths Get_Override_Area_Paths() = 0;
  virtual void Make_Modem_SDK_Driver_Checks() = 0;
  virtual void Load_User_GUI_Preferences() = 0;
  virtual void Make_Device_History_Log() = 0;
  virtual bool Is_Already_Running() = 0;
  virtual void Register_Default_Display_Connection_Timer() = 0;
  // The application's version from the Info.plist: with `internal` the internal build version
  // ("Bundle_Internal_Version"), otherwise the main version ("CFBundleGetInfoString" up to its first
  // comma or blank); nullopt when missing.
  virtual std::optional<std::string> Get_Application_Version(bool internal) = 0;

  // ---------------------------------------------------------------- devices
  virtual void Start_Device_Manager() = 0;
  virtual void Make_Hardware_Registration_Callbacks() = 0;
  virtual Ready_Device_State Ready_Device() = 0;
  virtual bool Current_Device_SDK_Started() = 0;
  virtual bool Any_Technology_Probably_Connected() = 0;
  virtual bool Any_Technology_Truly_Connected() = 0;
  // `readyToTerminate`: 0 cancel, 1 now, 2 later.
  virtual int Device_Manager_Ready_To_Terminate() = 0;
  virtual bool Device_Manager_Resetting() = 0;
  virtual void Device_Manager_Periodic_Task() = 0;
  virtual void Device_Manager_Check_UI() = 0;
  virtual void Device_Manager_Check_Fast_UI() = 0;
  virtual void Device_Manager_Show_Device_Status() = 0;
  virtual void Dump_Current_Device_Diagnostics() = 0;
  virtual void Stop_All_SDKs() = 0;

  // ---------------------------------------------------------------- logs and updates
  virtual bool Logging_Active() = 0;
  virtual void Flush_Debug_Log() = 0;
  virtual void Flush_Event_Log() = 0;
  virtual void Write_Log_Line(const std::string& line) = 0;
  virtual void Release_Monitored_Launches() = 0;
  virtual void Advance_Monitored_Launches() = 0;
  virtual void Copy_Embedded_Updates_Phase_2() = 0;
  virtual void Abort_Pending_Update_Traffic() = 0;
  // `Was_Internet_Reachable_At_Launch:` / `..._Reconfirmation:` with their pending flags.
  virtual bool Was_Internet_Reachable_At_Launch(bool* pending) = 0;
  virtual bool Was_Internet_Reachable_Reconfirmation(bool* pending) = 0;
  virtual void Start_Internet_Reachable_Reconfirmation() = 0;
  // The slower timer's tick while a modem or the internet is up: the update manager's automatic-check
  // tests (the once-per-launch short check, then the long check).
  virtual void Update_Client_Periodic(bool modem_Or_Internet_Up) = 0;
  // The update manager's downloader, when there is one: `Ask_User_To_Accept_Pending_Software_Update:`
  // (a downloaded software update waiting from an earlier run is offered once), then whether the
  // user is still busy with the updater (`Get_User_Still_Busy_With_Updater`). nullopt without a
  // downloader.
  virtual std::optional<bool> Update_Client_Offer_Pending_Software_Update() = 0;
  // A check for updates through the update manager (`Fetch_Limited_CCS_XML_Update_List:...` with the
  // controller as requester); false without an update manager.
  virtual bool Fetch_Update_Check(bool sent_From_Automatic_Check, bool sent_From_Prl_Check,
                                  bool sent_From_Firmware_Check) = 0;
  // The device manager's `setDeferredUpdate:` YES, then `connect:` on the main loop: a check the
  // user started follows once the connection is up.
  virtual void Connect_For_Deferred_Update_Check() = 0;
  // The current ready device's `isSDKStarted` and `getRecentConnectTime` (false / nullopt without one).
  virtual bool Ready_Device_SDK_Started() = 0;
  // The device history's `Determine_Device_Ready_For_Usage:` for the current ready device: it has
  // reported its maker, model, firmware and PRL (false without a device or a device history).
  virtual bool Ready_Device_Ready_For_Usage() = 0;
  virtual std::optional<fnd::Date> Ready_Device_Recent_Connect_Time() = 0;
  virtual update_content::Update_Manager_Registry* Get_Update_Manager_Registry() = 0;
  // The registry as the connection profiles read it (their carrier files); nullptr without one.
  virtual pgs::Profile_Update_Registry* Get_Profile_Update_Registry() = 0;

  // ---------------------------------------------------------------- the objects, for the modules
  virtual update_client::Update_Manager* Get_Update_Manager() = 0;
  virtual skin::Interface_Skin_Loading* Get_Interface_Skin_Loading() = 0;
  virtual std::shared_ptr<skin::Skin_Animation_List> Get_Animation_Timer_Skin_Item_List() = 0;
  virtual devices::Device_Manager_Window* Get_Device_Manager_Window() = 0;
  virtual sal::Diagnostics_Logs* Get_Diagnostics_Logs() = 0;
  virtual sal::Event_Text_Logs* Get_Event_Log() = 0;
  // The main window's top-level widget; nullptr before it is made.
  virtual QWidget* Main_Window_Widget() = 0;

  // ---------------------------------------------------------------- alerts
  // The start-up alert; true when the user chose "Quit" (the first button).
  virtual bool Run_Startup_Alert(unsigned kind, const std::string& message, const std::string& informative,
                                 bool with_Continue) = 0;
  // An NQLAlert by texts; 1 when the user chose the second button.
  virtual int Display_Alert(const std::string& message, const std::string& info, bool allow_Ignore,
                            bool allow_Cancel) = 0;
  // The "Alert" panel with a single "Quit" button.
  virtual void Run_Abort_Panel(const std::string& text) = 0;
  virtual void Registry_Alert(const std::string& which, int number) = 0;
  virtual void Beep() = 0;
  virtual void Console(const std::string& line) = 0;

  // ---------------------------------------------------------------- menus, window callbacks and event records
  // A snapshot of the device manager and the interface tree for the menu rules.
  virtual Menu_Validation_Facts Menu_Validation_State() = 0;
  // The key window is a dialog run modally (its controller answers `isModal` YES).
  virtual bool Key_Window_Is_Modal() = 0;
  // Closes the key window when it has a close button; false when there is no key window.
  virtual bool Close_Key_Window() = 0;
  virtual void Miniaturize_Main_Window() = 0;
  // The main window's content size; nullopt without a window.
  virtual std::optional<std::pair<double, double>> Main_Window_Content_Size() = 0;
  // The back panel's `Get_Encompasing_Unscaled_Window_Shape_Size`, and its `reset_Content_Size:`.
  virtual std::pair<double, double> Backpanel_Unscaled_Shape_Size() = 0;
  virtual void Backpanel_Reset_Content_Size(double width, double height) = 0;
  // The launch drawer: attached, and its `setBottomDrawerOffsets` with `Reset_Content_Size`.
  virtual bool Drawer_Attached() = 0;
  virtual void Drawer_Reset_Offsets_And_Content_Size() = 0;
  virtual void Backpanel_Window_Did_Resign_Key() = 0;
  virtual void Backpanel_Application_Did_Become_Active() = 0;
  virtual void Backpanel_Application_Will_Resign_Active() = 0;
  // The ready device's `stopNMEAStreamGPS`.
  virtual void Ready_Device_Stop_NMEA_Stream() = 0;
  // An item for a window of this title in the application's Window menu (once per title).
  virtual void Add_Windows_Item(const std::string& title) = 0;
  // The device manager's `currentReadyDevice` (nullptr: none), a record snapshot of a device, and
  // its `setRecentConnectTime`.
  virtual devices::DeviceController* Current_Ready_Device_Controller() = 0;
  // The GPS and device maintenance dialogs (consents, master lock, the windows' actions); nullptr
  // when the program has none.
  virtual pgs::Device_Dialogs* Get_Device_Dialogs() = 0;
  virtual Event_Device_Facts Event_Device(devices::DeviceController* device) = 0;
  virtual void Set_Recent_Connect_Time(devices::DeviceController* device) = 0;
  // The eternal registry object made by Make_Eternal_Registry; nullptr while there is none.
  virtual sal::Registry_Eternal_Item_Management* Get_Registry_Eternal_Item_Management() = 0;
  // The machine-wide and per-user registry objects of steps made at start-up; nullptr while none.
  virtual sal::Registry_Item_Management* Get_Registry_Item_Management() = 0;
  virtual sal::User_Preference_Local_Item_Management* Get_User_Preference_Local_Item_Management() = 0;
  // The application's main menu: the submenu of the top item titled `title` (nullptr: none; the
  // caller does not own it), and the Tools item with `tag` taken out or put back at its place.
  virtual QMenu* Main_Menu_Submenu(const std::string& title) = 0;
  virtual void Set_Tools_Menu_Item_Present(int tag, bool present) = 0;
  // The check marks of the Tools menu's Transparency, Zoom and Always On Top items.
  virtual void Settings_Menu_Mark(int which, const std::string& checked_Title, bool on) = 0;
  // Menu actions the device manager carries out itself.
  virtual void Device_Manager_Toggle_Airplane_Mode() = 0;
  virtual void Device_Manager_Set_Airplane_Mode(int mode) = 0;
  virtual void Device_Manager_Set_Auto_Connect(bool on) = 0;
  virtual void Device_Manager_Reset_Search_Message_Toggle() = 0;

  // ---------------------------------------------------------------- update windows
  // `openPRLWindow:`: the manual PRL window for the device manager's current device; without a
  // device, with one that takes no PRL updates or while it is connected, the alert that says so.
  virtual void Open_Update_PRL_Window() = 0;
  // `openERIWindow:`: the same checks and alerts, then, once the master lock passes, the manual ERI
  // window for the current device.
  virtual void Open_ERI_Window() = 0;
  // The device chooser over the device manager's attached devices, run modally.
  virtual void Run_Select_Device_Window() = 0;
  // The configuration-server override dialog, run modally; its stop code (0 only when it ended
  // without a choice).
  virtual int Reveal_CCS_Override_Dialog() = 0;
  // The updates-found dialog with sample counts and, when the custom installation is chosen, the
  // update selection window with its sample rows (a debugging action).
  virtual void Reveal_Debug_CCS_User_Accept_Windows() = 0;
  // The updates-found dialog ("CCS_Accept") with the two counts, run modally: its result (0 cancel,
  // 2000 accept everything, 2001 the list); -1 when it cannot be loaded.
  virtual int Run_CCS_User_Accept_Dialog(std::uint32_t invisible_Update_Packages, std::uint32_t visible_Update_Packages) = 0;
  // Opens the update selection window (replacing a previous one) filled from the update client's
  // permission list; it is not modal.
  virtual void Open_CCS_User_Selection_Window(std::uint32_t invisible_Update_Packages, std::uint32_t visible_Update_Packages) = 0;
  // The selection window exists (open or kept after its result).
  virtual bool Has_CCS_User_Selection_Window() = 0;
  // Closes and releases the selection window.
  virtual void Close_CCS_User_Selection_Window() = 0;
  // The selection window's own operations (`Set_Close_Window_User_Safe:`, `Set_Cancel_Window_User_Safe:`,
  // `Set_Window_Autoclose_Timer:`, `Get_Window_Is_Autoclosing_Soon`, `Mark_All_Abortable_Items_Aborted`,
  // a failed row through `Update_Progress_Bar_Percentage:...`); nothing (false) without a window.
  virtual void Set_CCS_User_Selection_Window_Closeable(bool closeable) = 0;
  virtual void Set_CCS_User_Selection_Window_Cancelable(bool cancelable) = 0;
  virtual void Set_CCS_User_Selection_Window_Autoclose_Timer(double seconds) = 0;
  virtual bool Get_CCS_User_Selection_Window_Is_Autoclosing_Soon() = 0;
  virtual void Mark_CCS_User_Selection_Window_Items_Aborted() = 0;
  // Answers true when the user then wants every download aborted (`Get_User_Wants_Full_Abort`).
  virtual bool Show_CCS_User_Selection_Window_Failure(const app::Update_Selection_Failure& failure) = 0;
  // A transfer's progress in its row of the selection window (`Update_Progress_Bar_Percentage:...`
  // without failure fields); true when the user then wants every download aborted. False without
  // the window.
  virtual bool Show_CCS_User_Selection_Window_Progress(double percentage, const app::Update_Check_Progress_Item& report) = 0;
  // The user's abort of an update transfer: the update client's downloader aborts that transfer and
  // then every pending one, and its check engine aborts everything.
  virtual void Abort_Update_Transfers(std::uint64_t semi_Unique_Identifier) = 0;

  // ---------------------------------------------------------------- device state hooks, splash and launched programs
  // Reads the ready device's manufacturer, model and PRL version once more; answers the PRL
  // version (nullopt: the device gives nil or there is no ready device).
  virtual std::optional<std::string> Read_Ready_Device_Modem_Versions() = 0;
  // `isModemLocked` of a device (false for nullptr).
  virtual bool Device_Is_Modem_Locked(devices::DeviceController* device) = 0;
  // The device history's `Add_To_Device_History_List:` with the device.
  virtual void Add_To_Device_History_List(devices::DeviceController* device) = 0;
  // The launch drawer's `Purge_Cached_GPS_GUI_States` (nothing without a drawer).
  virtual void Drawer_Purge_Cached_GPS_GUI_States() = 0;
  // The back panel's `Close_Attached_Bottom_Drawer_For_GPS_Panel:` NO, `Notify_Device_Connecting:active_Device:`,
  // `Inform_GUI_Skin_Enterring_Disconnect_State` and its GPS button check counter.
  virtual void Backpanel_Close_Attached_Bottom_Drawer_For_GPS_Panel() = 0;
  virtual void Backpanel_Notify_Device_Connecting(bool attached, devices::DeviceController* device) = 0;
  virtual void Backpanel_Inform_Enterring_Disconnect_State() = 0;
  virtual std::uint32_t Backpanel_GPS_Button_Check_Counter() = 0;
  virtual void Backpanel_Set_GPS_Button_Check_Counter(std::uint32_t counter) = 0;
  // Locked: applications button state 3, lock icon shown in state 1; else state 0, hidden, state 0.
  virtual void Backpanel_Show_Modem_Locked(bool locked) = 0;
  // The GPS button of the CDMA grouping in its dimmed state (99, no GPS hardware).
  virtual void Backpanel_Dim_GPS_Button() = 0;
  // The GPS manager's `updateUI`, and whether it has a `currentGPSDevice`.
  virtual void GPS_Manager_Update_UI() = 0;
  // The profiles window on the current device: run modally (`doModalWithDevice:`), or, with
  // `shared`, the shared window shown without a modal run (`sharedWindowController:`).
  virtual void Show_Profiles_Window(bool shared) = 0;
  virtual bool GPS_Manager_Has_Current_Device() = 0;
  // The DHCP-server query launch: interface name (nullopt or empty: "en0"), reply target, launch
  // request and one step; and its abort.
  virtual void Launch_DHCP_Server_Query(devices::DeviceController* device, const std::optional<std::string>& interface_Name) = 0;
  virtual void Abort_DHCP_Server_Query() = 0;
  // Raising a launched program: looks up the process of `pid` that has a window to raise (0 and the
  // handle, else an error result), and brings that process's window to the front (0, else an
  // error result).
  virtual int Get_Process_For_Pid(std::int32_t pid, std::uint64_t* process) = 0;
  virtual int Set_Front_Process(std::uint64_t process) = 0;

  // ---------------------------------------------------------------- reloads after installed content
  // The update registry's `Reload_Encrypted_File_From_Best_Cache:` for a content file kind: the
  // kind's best copy read again and handed to its parser; false without a registry or when the
  // copy was not accepted (the previous content stays in force).
  virtual bool Reload_Content_File(std::uint16_t kind) = 0;
  // The device manager's `loadMinSignalStrength` (nothing without a device manager).
  virtual void Device_Manager_Load_Min_Signal_Strength() = 0;
  // The shared profile manager's `reloadCarrierProfiles`.
  virtual void Profile_Manager_Reload_Carrier_Profiles() = 0;
  // The monitored launches of the hotspot database builder and of the hotspot finder Tidewell:
  // whether each was made, and their `Launch_Task_If_Possible`, `Is_Executable_Running` and
  // `Abort_Task_If_Possible` (nothing, or false, without the launcher).
  virtual bool Has_Hotspot_Importer() = 0;
  virtual void Hotspot_Importer_Launch_Task_If_Possible() = 0;
  virtual bool Has_Tidewell_Launcher() = 0;
  virtual bool Tidewell_Is_Executable_Running() = 0;
  virtual void Tidewell_Abort_Task_If_Possible() = 0;
  virtual void Tidewell_Launch_Task_If_Possible() = 0;
  // `File_List_Installer` `Try_To_Quit_Application_With_Bundle_Id:`.
  virtual int Try_To_Quit_Application_With_Bundle_Id(const std::string& bundle_Identifier) = 0;
  // The skin unzipper (`Get_Custom_Skin_Unzipper`): whether it was made, and its
  // `Get_Receipt_For_Skin_For_Skin_Recache:` (nullopt without it).
  virtual bool Has_Custom_Skin_Unzipper() = 0;
  virtual std::optional<std::string> Skin_Unzipper_Receipt_For_Recache(const std::string& skin_Archive) = 0;

  // ---------------------------------------------------------------- window placement, zoom, status and dock menus
  // What window placement, zoom, the web areas, the status menu and the connect toggles ask of
  // the objects around the main window; nullptr: none of them exist (every answer is the default).
  virtual Main_Window_Parts* Get_Main_Window_Parts() = 0;

  // ---------------------------------------------------------------- firmware and PRL updates
  // What the firmware and PRL updates and the request's device texts ask of the devices, the
  // update client's task runner, the PRL window and the device history; nullptr: none of them.
  virtual Device_Update_Parts* Get_Device_Update_Parts() = 0;

  // ================================================================ skin choice, skin loading and attach phases
  // What the skin choice, `Load_Hardwired_Skin_Panel_Graphics` and the seven attach phases ask of
  // the objects. Each back-panel operation does nothing without a back panel; each drawer operation
  // does nothing (and each drawer question answers NO) while there is no drawer manager.

  // The resolved path of a skin's picker file ("Default/skin.xml", "Velm<n>/skin.xml" below
  // "Defaults_Encrypted/Skins/"), whether a file is there or not; nullopt when it cannot be resolved.
  virtual std::optional<std::string> Skin_Description_Path(std::uint32_t skin) = 0;
  // A panel image of the resources, its name resolved with the folder "/". When Read (its header
  // names an image format that can be read), `size` is the image's size and `image` gives it
  // decoded: the decoding goes on beside the caller and the first get waits for it (an image whose
  // data turn out broken comes null).
  enum class Panel_Image_Read { Not_Resolved, Unreadable, Read };
  struct Panel_Image {
    Panel_Image_Read read = Panel_Image_Read::Not_Resolved;
    QSize size;
    std::shared_future<QImage> image;
  };
  virtual Panel_Image Begin_Reading_Panel_Image(const std::string& name) = 0;
  // The warning alert over the first missing panel image; true when the user chose "Quit".
  virtual bool Missing_Panel_Image_Alert_Quits(const std::string& name) = 0;
  // The shared GPS manager's `isGPSEnabled`.
  virtual bool GPS_Manager_Is_GPS_Enabled() = 0;

  // --- the drawer manager
  // `Is_Drawer_Openning_Or_Open`, `Is_GPS_Drawer_Open`, `toggleBottomDrawer:`.
  virtual bool Drawer_Is_Opening_Or_Open() = 0;
  virtual bool Drawer_Is_GPS_Open() = 0;
  virtual void Drawer_Toggle_Bottom_Drawer() = 0;
  // `Hide_GPS_Backdrop_Artwork`, `Hide_Apps_Drawer_Backdrop_Artwork`, and (`with_Satellite_Tooltip`)
  // `Attach_Tooltip_For_GPS_Satellite_Icon`.
  virtual void Drawer_Hide_Backdrop_Artwork(bool with_Satellite_Tooltip) = 0;
  virtual void Drawer_Force_Load_And_Attach_Of_All_Visible_Window_Items() = 0;
  // The NMEA button (state 0, the back panel's `Toggle_GPS_NMEA_Button:` as its action), the
  // programmable icons' tooltips and actions, and the user's own icons swapped in.
  virtual void Drawer_Connect_Programmable_Icons() = 0;
  // `Set_Drawer_Will_Show_Gps:` NO, `Set_Drawer_Will_Show_Applications:` YES,
  // `Set_GPS_Drawer_Open:is_Reopen_Skin_Swap:` NO with `restart_GPS`.
  virtual void Drawer_Show_Applications_For_Skin(bool restart_GPS) = 0;

  // --- the back panel
  // `Close_Attached_Bottom_Drawer_For_GPS_Panel:`.
  virtual void Backpanel_Close_GPS_Drawer_Panel(bool from_Reopen_Skin_Swap) = 0;
  // Before a skin change: `Detach_Late_Stage_Items_Skin_Version_2` (with the close, zoom and
  // minimize buttons) and `Detach_Other_Buttons_Skin_Version_2`.
  virtual void Backpanel_Detach_Skin_Version_2_Items() = 0;
  // Removes every subview of the back panel from its superview without redisplay.
  virtual void Backpanel_Remove_Subviews() = 0;
  // `Set_Mac_Specific_Realignment_For_Known_Window_Items`, `Set_Default_Hidden_Object_States_For_Known_Window_Items`.
  virtual void Backpanel_Place_Known_Window_Items() = 0;
  virtual void Backpanel_Reinitialize_Hardwired_Skin_Regions() = 0;
  virtual void Backpanel_Set_Had_One_Full_Update(bool had) = 0;
  // The 3G grouping's first states, the menu popups hidden, the GPS button dimmed and the
  // roaming and VPN tooltips (first step of phase 3, without the window controls).
  virtual void Backpanel_Set_Initial_Grouping_States() = 0;
  // `Change_State_Via_Enum_For_Window_Controls:` 1 and `Attach_Tooltip_For_Close_Window_Button`.
  virtual void Backpanel_Enable_Window_Controls() = 0;
  // `Initialize_Window_Dynamic_Shape_Skin_V2` (stackable) or `..._V1`.
  virtual void Backpanel_Initialize_Window_Dynamic_Shape(bool stackable) = 0;
  // `Set_Shows_Middle_Window_Section:` and `Set_Shows_Bottom_Window_Section:` (in that order).
  virtual void Backpanel_Set_Shows_Window_Sections(bool middle, bool bottom) = 0;
  // `Attach_Close_Zoom_Minimize_Window_Buttons` and `Attach_Other_Buttons_Skin_Version_2`.
  virtual void Backpanel_Attach_Skin_Version_2_Buttons() = 0;
  // `Force_Load_And_Attach_Of_All_Visible_Window_Items:` with a view name (nullopt: every view).
  virtual void Backpanel_Force_Load_And_Attach_Of_All_Visible_Window_Items(const std::optional<std::string>& named_View) = 0;
  // The GPS and Applications buttons' actions: the back panel's drawer toggles.
  virtual void Backpanel_Connect_Drawer_Buttons() = 0;
  // `Change_Device_Lock_Status_Icon:` 1, `Hide_Device_Lock_Status_Icon_Cdma_Grouping`, `Set_GUI_States_Internet_Connectivity`.
  virtual void Backpanel_Reset_Lock_Icon_And_Connectivity() = 0;
  virtual void Backpanel_Readjust_Window_Shape_Rect_If_Nonstacking_Window() = 0;
  // `Attach_Late_Stage_Items_Skin_Version_2`, then `Reinitialize_Hardwired_Skin_Regions_After_Skin_Possible_Swap`.
  virtual void Backpanel_Attach_Late_Stage_Items() = 0;
  virtual void Backpanel_Attach_Deferred_Skin_View_Items() = 0;
  // After the reveal: deferred items again, `Set_Had_One_Full_Update:` NO, `Set_Skin_Alphamask_Created:` NO,
  // the shape readjusted, `Force_Redraw_Of_All_Visible_Text_Strings:` YES, `Reinitialize_Attached_Text_Edits_If_Needed`.
  virtual void Backpanel_Refresh_After_Reveal() = 0;
  // `Change_State_Via_Enum_For_All_Service_Panels` and `initSkinStates`.
  virtual void Backpanel_Init_Skin_States() = 0;
  // The settings dialog (`NQLSettingsWindowController sharedWindowController:withAppDelegate:`) for
  // the device manager's current device (none without the main window view); returns when it closes,
  // then the main window's service panels follow what changed.
  virtual void Open_Settings_Window() = 0;
  // The event history window (`NQLEventHistoryManagerWindowController sharedWindowController`).
  virtual void Open_Event_History_Window() = 0;
  // `Toggle_Attached_Bottom_Drawer_GPS_Internal:` YES and `Check_MNEA_Button_State`.
  virtual void Backpanel_Reopen_GPS_Drawer() = 0;
  // The current window, when it is a `Custom_Window`: `Set_Window_Almost_Ready_To_Reveal:` YES.
  virtual void Window_Set_Almost_Ready_To_Reveal() = 0;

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
  // `doDisableCurrentDevcie:`'s device step: with a sibling its `disableWiMAX` and
  // `startWaitFor3gTimer` (true); otherwise the GPS manager's `clearCurrentGPSDevice:` and the
  // device's `disableDevice` (false).
  virtual bool Device_Disable(devices::DeviceController* device) = 0;
  // `resetToFactorySettings:` of the device manager (nothing without one).
  virtual void Device_Manager_Reset_To_Factory_Settings() = 0;
  // When the device manager's `currentDevice` is busy with an update: its `clearUpdatingFirmwareOrPRL`
  // and true.
  virtual bool Device_Manager_Clear_Current_Device_Update_Marks() = 0;

  // Plays a sound file once (silent, with one log line, where there is no sound output).
  virtual void Play_Sound_File(const std::string& path) = 0;

  // The drawer manager's launches: an application or GPS application that waited for the network
  // (`Perform_Action_Programmable_..._Icons_Network_Ready:`), and the applications menu's item
  // (`Perform_Action_Programmable_Apps_Icons_With_MenuItem:`). Nothing without a drawer manager.
  virtual void Drawer_Launch(Drawer_Launch_Kind kind, int index) = 0;
  // The main window view as the GPS manager and the profiles see it (nullptr without a view).
  virtual pgs::Window_Backpanel_Services* Get_Window_Backpanel_Services() = 0;
  // The shared tooltip manager (`NQLToolTipManager sharedInstance`): `Update_Textfield_In_Tooltip:forKey:`,
  // `loadViewFromXML:` (the caller owns the view; nullptr for none) and `closeTooltip:`.
  virtual void Tooltip_Update_Textfield(const std::string& text, const std::string& key) = 0;
  virtual QWidget* Tooltip_Load_View(const std::string& tooltip) = 0;
  virtual void Tooltip_Close(const std::string& tooltip) = 0;
  // A non-modal alert (the wait-for-GPS dialog).
  virtual void Display_Non_Modal_Alert(const std::string& message, const std::string& info) = 0;

  // ================================================================ menu actions and the archive
  // The device manager's `currentDevice` (nullptr: none or no device manager), and its
  // `MACAddress` (nullopt without a device).
  virtual devices::DeviceController* Current_Device_Controller() = 0;
  virtual std::optional<std::string> Current_Device_MAC_Address() = 0;
};

}  // namespace application
