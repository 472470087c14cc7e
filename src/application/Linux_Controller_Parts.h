#pragma once
// Linux_Controller_Parts: the real long-lived objects of the program behind the controller: the
// resource lookup, the debug and event logs, the update manager with its registry of content
// files, the skin engine, the main window (a skinned window with its back panel), the device
// manager with the WiMAX and Sierra controllers and the USB watcher, the sleep watcher on logind,
// alerts through NQLAlert, and the diagnostics service's place in the bundle.
//
// Made before the controller (the controller only holds a reference) and destroyed after it.
// Main thread only.

#include <memory>
#include <string>

#include "application/Controller_Parts.h"
#include "application/Main_Window_Parts.h"  // window placement, zoom, status and dock menus
#include "application/OstroCMAppDelegate.h"
#include "foundation/RunLoop.h"

namespace sim::ccs {
class Simulated_CCS_Server_Process;
}
namespace sim::wimax {
class Simulated_WiMAX_World;
}
namespace update_content {
class Update_Manager_Window_CCS_Select;
}
namespace skin {
class Custom_Skin_Unzipper;
struct Skin_Install_Item;
}  // namespace skin

namespace application {

class TarvelCMAppDelegate;
class Main_Menu;  // menus, window callbacks and event records

class Linux_Controller_Parts : public Controller_Parts, public Ostro_Edition_Parts {
 public:
  explicit Linux_Controller_Parts(fnd::RunLoop& loop);
  ~Linux_Controller_Parts() override;
  Linux_Controller_Parts(const Linux_Controller_Parts&) = delete;
  Linux_Controller_Parts& operator=(const Linux_Controller_Parts&) = delete;

  // The controller the logs and the sleep watcher report to (set once it exists).
  void Set_Controller(TarvelCMAppDelegate* controller);
  // Releases the window, the device manager's watcher and the engines before the controller goes.
  void Release_All();

  bool Make_Resource_Path() override;
  std::optional<std::string> Find_Splash_Image() override;
  bool Make_Update_Manager() override;
  void Start_Internet_Reachable_At_Launch() override;
  Support_Folder_State Check_Support_Folder() override;
  bool Create_Library_Directories() override;
  void Make_Diagnostics_Logs() override;
  void Reload_Updatable_Files() override;
  void Make_Event_Log() override;
  void Make_System_Sleep_Stages() override;

  bool Has_Window() override;
  bool Has_Backpanel() override;
  void Make_Main_Window() override;
  void Backpanel_Nib_Handshake() override;
  void Backpanel_Will_Finish_Handshake() override;
  bool Backpanel_Needs_More_Handshakes() override;
  void Backpanel_Final_Handshake() override;
  void Window_Order_Out() override;
  void Window_Make_Key_And_Order_Front() override;
  void Backpanel_Redisplay() override;
  void Backpanel_Initialize_Post_Launch() override;
  void Backpanel_Notify_Starting_Quit() override;
  void Backpanel_Animation_Tick() override;
  bool Animate_Skin_Items() override;
  bool Skin_Items_Could_Animate() override;
  std::optional<double> Backpanel_Animation_Next_Step() override;
  void Backpanel_Slow_Periodic_Tasks() override;
  void Backpanel_Set_Internet_Connectivity(bool valid_Tcpip_Result) override;
  void Backpanel_Set_Internet_Connectivity_Possible(bool possible) override;

  bool Is_Already_Running() override;
  std::optional<std::string> Get_Application_Version(bool internal) override;

  void Start_Device_Manager() override;
  void Make_Hardware_Registration_Callbacks() override;
  Ready_Device_State Ready_Device() override;
  bool Current_Device_SDK_Started() override;
  bool Any_Technology_Probably_Connected() override;
  bool Any_Technology_Truly_Connected() override;
  int Device_Manager_Ready_To_Terminate() override;
  bool Device_Manager_Resetting() override;
  void Device_Manager_Periodic_Task() override;
  void Device_Manager_Check_UI() override;
  void Device_Manager_Check_Fast_UI() override;
  void Device_Manager_Show_Device_Status() override;
  void Stop_All_SDKs() override;

  bool Logging_Active() override;
  void Flush_Debug_Log() override;
  void Flush_Event_Log() override;
  void Abort_Pending_Update_Traffic() override;
  bool Was_Internet_Reachable_At_Launch(bool* pending) override;
  bool Was_Internet_Reachable_Reconfirmation(bool* pending) override;
  void Start_Internet_Reachable_Reconfirmation() override;
  update_content::Update_Manager_Registry* Get_Update_Manager_Registry() override;
  pgs::Profile_Update_Registry* Get_Profile_Update_Registry() override;
  update_client::Update_Manager* Get_Update_Manager() override;
  std::shared_ptr<skin::Skin_Animation_List> Get_Animation_Timer_Skin_Item_List() override;
  devices::Device_Manager_Window* Get_Device_Manager_Window() override;
  sal::Diagnostics_Logs* Get_Diagnostics_Logs() override;
  sal::Event_Text_Logs* Get_Event_Log() override;

  bool Run_Startup_Alert(unsigned kind, const std::string& message, const std::string& informative,
                         bool with_Continue) override;
  int Display_Alert(const std::string& message, const std::string& info, bool allow_Ignore,
                    bool allow_Cancel) override;
  void Run_Abort_Panel(const std::string& text) override;
  void Registry_Alert(const std::string& which, int number) override;
  void Console(const std::string& line) override;

  // Ostro_Edition_Parts
  std::string Diagnostics_Service_Path() override;
  bool Any_Valid_Connection() override;
  bool Open_URL(const std::string& url) override;

  // Starts the simulated WiMAX network when AIRDECK_SCENARIO names a scenario with a "WiMAX"
  // section (done before the device watcher starts; kept until Release_All) and trusts its CA.
  void Start_Simulated_WiMAX_World();
  // Prepares that start (the scenario read, the RADIUS server's files and its launch) on a thread
  // of its own, so that Start_Simulated_WiMAX_World only finishes it: the world, its log lines and
  // its trust anchor come at that step as before. Release_All waits for a preparation still under
  // way and stops the RADIUS server it launched.
  void Begin_Simulated_WiMAX_World();
  // That network while it runs, else nullptr.
  sim::wimax::Simulated_WiMAX_World* Get_Simulated_WiMAX_World();
  // Starts the simulated configuration server when the scenario has an "Update Server" section
  // (the bundle's simccs, in a process of its own kept until Release_All) and points the update
  // client's CCS hosts and trusted CA at it. A start begun by Begin_Simulated_CCS_Server is waited
  // for here: its log lines and registered defaults come at this step all the same.
  void Start_Simulated_CCS_Server();
  // Begins the server's start (its process, its keys, its two TLS servers) on a thread of its own,
  // so that it is ready or nearly so when Start_Simulated_CCS_Server comes; nothing else of the
  // program sees it before then. Release_All waits for a start still under way and stops the server.
  void Begin_Simulated_CCS_Server();
  // That server while it runs (where it serves, what it was asked), else nullptr.
  const sim::ccs::Simulated_CCS_Server_Process* Get_Simulated_CCS_Server() const;
  // The simulated 3G card follows the simulated dialer when the scenario's "Sierra Card" says
  // "Follows Dialer": a dial on one of the world's links is the card's call (connecting, connected,
  // ended), as a modem reports the call that its PPP link makes. Removed by Release_All.
  void Start_Simulated_Card_Call_Link();
  // With the real USB bus watched (AIRDECK_USB_SOURCE=udev) the simulated Sierra card is made
  // absent, as the simulated WiMAX chip is: a real card that arrives never opens it (nor reads its
  // SDK version, model or firmware into the device history). Done before the device watcher starts.
  void Start_Simulated_Sierra_Card();
  // The simulated Sierra card re-enumerates after a reset, as a real card does: it leaves the
  // simulated USB bus and comes back a second later. Removed by Release_All.
  void Start_Simulated_Card_Reset_Link();

  // The main window's top-level widget and its skinned view (nullptr before they are made); for
  // tests and benchmarks.
  QWidget* Main_Window_Widget() override;
  QWidget* Main_Window_View();

  // ---------------------------------------------------------------- device state hooks, splash and launched programs
  void Make_Monitored_Launches() override;
  void Advance_Monitored_Launches() override;
  void Release_Monitored_Launches() override;
  void Make_Device_History_Log() override;
  std::optional<std::string> Read_Ready_Device_Modem_Versions() override;
  // The skin unzipper's install step: the install item as a download item of the manual-install
  // technology (`Inititialize_From_File_Placement_Item:`), run through the package installer to its
  // end; the item's installation status (2: installed), nullopt when no download item was made.
  std::optional<std::uint32_t> Install_File_Placement_Item(const skin::Skin_Install_Item& item);
  // reloads after installed content
  bool Reload_Content_File(std::uint16_t kind) override;
  void Device_Manager_Load_Min_Signal_Strength() override;
  void Profile_Manager_Reload_Carrier_Profiles() override;
  bool Has_Hotspot_Importer() override;
  void Hotspot_Importer_Launch_Task_If_Possible() override;
  bool Has_Tidewell_Launcher() override;
  bool Tidewell_Is_Executable_Running() override;
  void Tidewell_Abort_Task_If_Possible() override;
  void Tidewell_Launch_Task_If_Possible() override;
  int Try_To_Quit_Application_With_Bundle_Id(const std::string& bundle_Identifier) override;
  bool Has_Custom_Skin_Unzipper() override;
  std::optional<std::string> Skin_Unzipper_Receipt_For_Recache(const std::string& skin_Archive) override;
  bool Device_Is_Modem_Locked(devices::DeviceController* device) override;
  void Add_To_Device_History_List(devices::DeviceController* device) override;
  void Backpanel_Close_Attached_Bottom_Drawer_For_GPS_Panel() override;
  void Backpanel_Notify_Device_Connecting(bool attached, devices::DeviceController* device) override;
  void Backpanel_Inform_Enterring_Disconnect_State() override;
  std::uint32_t Backpanel_GPS_Button_Check_Counter() override;
  void Backpanel_Set_GPS_Button_Check_Counter(std::uint32_t counter) override;
  void Backpanel_Show_Modem_Locked(bool locked) override;
  void Backpanel_Dim_GPS_Button() override;
  void GPS_Manager_Update_UI() override;
  bool GPS_Manager_Has_Current_Device() override;
  void Launch_DHCP_Server_Query(devices::DeviceController* device, const std::optional<std::string>& interface_Name) override;
  void Abort_DHCP_Server_Query() override;
  // The handle of a process is its top-level window in the X11 window manager's client list; the
  // raise asks the window manager to activate it (see X11_Window_Raiser).
  int Get_Process_For_Pid(std::int32_t pid, std::uint64_t* process) override;
  int Set_Front_Process(std::uint64_t process) override;

  // ---------------------------------------------------------------- menus, window callbacks and event records
  // The application's main menu (made with the controller; nullptr before).
  Main_Menu* Get_Main_Menu();
  // Connects the main window's events to the controller (once the window exists).
  void Watch_Main_Window_Events();
  void Remove_Debug_Menu_Item() override;
  Menu_Validation_Facts Menu_Validation_State() override;
  bool Key_Window_Is_Modal() override;
  bool Close_Key_Window() override;
  void Miniaturize_Main_Window() override;
  std::optional<std::pair<double, double>> Main_Window_Content_Size() override;
  std::pair<double, double> Backpanel_Unscaled_Shape_Size() override;
  void Backpanel_Reset_Content_Size(double width, double height) override;
  void Backpanel_Window_Did_Resign_Key() override;
  void Backpanel_Application_Did_Become_Active() override;
  void Backpanel_Application_Will_Resign_Active() override;
  void Ready_Device_Stop_NMEA_Stream() override;
  void Add_Windows_Item(const std::string& title) override;
  devices::DeviceController* Current_Ready_Device_Controller() override;
  pgs::Device_Dialogs* Get_Device_Dialogs() override;
  Event_Device_Facts Event_Device(devices::DeviceController* device) override;
  void Set_Recent_Connect_Time(devices::DeviceController* device) override;
  Registry_Outcome Make_Eternal_Registry() override;
  sal::Registry_Eternal_Item_Management* Get_Registry_Eternal_Item_Management() override;
  devices::DeviceController* Current_Device_Controller() override;
  std::optional<std::string> Current_Device_MAC_Address() override;
  QMenu* Main_Menu_Submenu(const std::string& title) override;
  void Set_Tools_Menu_Item_Present(int tag, bool present) override;
  void Settings_Menu_Mark(int which, const std::string& checked_Title, bool on) override;
  void Device_Manager_Toggle_Airplane_Mode() override;
  void Device_Manager_Set_Airplane_Mode(int mode) override;
  void Device_Manager_Set_Auto_Connect(bool on) override;
  void Device_Manager_Reset_Search_Message_Toggle() override;
  void Open_Update_PRL_Window() override;
  void Open_ERI_Window() override;
  void Run_Select_Device_Window() override;
  int Reveal_CCS_Override_Dialog() override;
  void Reveal_Debug_CCS_User_Accept_Windows() override;
  int Run_CCS_User_Accept_Dialog(std::uint32_t invisible_Update_Packages, std::uint32_t visible_Update_Packages) override;
  void Open_CCS_User_Selection_Window(std::uint32_t invisible_Update_Packages, std::uint32_t visible_Update_Packages) override;
  bool Has_CCS_User_Selection_Window() override;
  // The update selection window of the running check while it is open (what it shows), else nullptr.
  update_content::Update_Manager_Window_CCS_Select* Get_CCS_User_Selection_Window() const;
  void Close_CCS_User_Selection_Window() override;
  void Set_CCS_User_Selection_Window_Closeable(bool closeable) override;
  void Set_CCS_User_Selection_Window_Cancelable(bool cancelable) override;
  void Set_CCS_User_Selection_Window_Autoclose_Timer(double seconds) override;
  bool Get_CCS_User_Selection_Window_Is_Autoclosing_Soon() override;
  void Mark_CCS_User_Selection_Window_Items_Aborted() override;
  bool Show_CCS_User_Selection_Window_Failure(const app::Update_Selection_Failure& failure) override;
  bool Show_CCS_User_Selection_Window_Progress(double percentage, const app::Update_Check_Progress_Item& report) override;
  void Abort_Update_Transfers(std::uint64_t semi_Unique_Identifier) override;
  // The current device; nullptr after the no-device alert.
  devices::DeviceController* Current_Device_Or_Alert();
  // The current device for the PRL file window; nullptr after the alert that says why not.
  std::shared_ptr<devices::DeviceController> PRL_File_Window_Device();

  // ---------------------------------------------------------------- window placement, zoom, status and dock menus
  Device_Update_Parts* Get_Device_Update_Parts() override;
  Main_Window_Parts* Get_Main_Window_Parts() override;

  // ---------------------------------------------------------------- start-up steps (Linux_Controller_Parts_Startup.cpp)
  bool User_Is_Admin() override;
  void Create_Log_File_Header() override;
  Registry_Outcome Make_Machine_Registry() override;
  Registry_Outcome Make_User_Registry() override;
  sal::Registry_Item_Management* Get_Registry_Item_Management() override;
  sal::User_Preference_Local_Item_Management* Get_User_Preference_Local_Item_Management() override;
  void Create_Feature_Folder() override;
  void Make_Window_Helpers() override;
  main_window::Variable_String_Replacement* Get_Variable_String_Replacement() override;
  void Repopulate_Launcher_Lists() override;
  // Makes the launch drawer's manager with the main window.
  void Make_Drawer_Manager();
  bool Has_Drawer_Manager() override;
  main_window::Drawer_Manager* Get_Drawer_Manager() override;
  void Drawer_Update_GPS_Data_If_Needed() override;
  void Drawer_Set_Offsets_And_Redisplay() override;
  void Drawer_Launch_Pending_GPS_Queued_Items() override;
  void Drawer_Nib_Handshake() override;
  void Drawer_Will_Finish_Handshake() override;
  bool Drawer_Needs_More_Handshakes() override;
  void Drawer_Final_Handshake() override;
  void Drawer_Initialize_For_Window_Attach() override;
  bool Drawer_Attached() override;
  void Drawer_Reset_Offsets_And_Content_Size() override;
  void Drawer_Purge_Cached_GPS_GUI_States() override;
  void Backpanel_Late_Nib_Connections() override;
  void Backpanel_Reset_Bounds() override;
  void Backpanel_Initialization_After_App_Done_Launching() override;
  bool Backpanel_Dragging_Or_Resizing() override;
  std::vector<std::string> Get_List_Of_Unzippable_Skins() override;
  bool Unzip_And_Cache_All_Remaining_Skins(const std::vector<std::string>& skins) override;
  void Make_Embedded_Updates_Installer() override;
  void Copy_Embedded_Updates_Phase_2() override;
  Registry_Outcome Make_Receipts() override;
  update_content::Update_Manager_Receipts* Get_Update_Manager_Receipts() override;
  bool Had_Good_Update_Server_Check() override;
  bool Read_Installation_Fingerprint(Installation_Fingerprint* fingerprint) override;
  bool Check_Guid_Fingerprint_Exists() override;
  sal::Installation_Global_Id_Fingerprint* Get_Installation_Eternal_Global_Registry() override;
  bool Shared_Registry_Cache_Good() override;
  bool Make_Registry_From_Cache() override;
  Override_Area_Paths Get_Override_Area_Paths() override;
  void Make_Modem_SDK_Driver_Checks() override;
  void Load_User_GUI_Preferences() override;
  void Register_Default_Display_Connection_Timer() override;
  void Dump_Current_Device_Diagnostics() override;
  void Write_Log_Line(const std::string& line) override;
  void Update_Client_Periodic(bool modem_Or_Internet_Up) override;
  std::optional<bool> Update_Client_Offer_Pending_Software_Update() override;
  bool Fetch_Update_Check(bool sent_From_Automatic_Check, bool sent_From_Prl_Check, bool sent_From_Firmware_Check) override;
  void Connect_For_Deferred_Update_Check() override;
  bool Ready_Device_SDK_Started() override;
  bool Ready_Device_Ready_For_Usage() override;
  std::optional<fnd::Date> Ready_Device_Recent_Connect_Time() override;
  void Beep() override;
  // ---------------------------------------------------------------- skin choice, skin loading and attach phases
  // (Linux_Controller_Parts_Skin_Phases.cpp)
  bool Skin_Description_Exists(std::uint32_t skin) override;
  bool Make_Skin_Choices() override;
  void Release_Skin_Choices() override;
  std::optional<std::uint32_t> Fetch_User_Skin_Gui_Choice() override;
  int getSkinPreference() override;
  void setSkinPreference(int skin) override;
  int getSkinMiniviewPreference() override;
  void setSkinMiniviewPreference(int miniview) override;
  void checkSettings() override;
  bool Make_Skin_Engine(std::uint32_t skin) override;
  void Release_Skin_Engine() override;
  bool Load_All_Supported_Skin_Panels() override;
  void Force_Detach_Unload_Of_Every_Window_Item() override;
  skin::Interface_Skin_Loading* Get_Interface_Skin_Loading() override;
  std::optional<std::string> Skin_Description_Path(std::uint32_t skin) override;
  Panel_Image Begin_Reading_Panel_Image(const std::string& name) override;
  bool Missing_Panel_Image_Alert_Quits(const std::string& name) override;
  bool GPS_Manager_Is_GPS_Enabled() override;
  bool Drawer_Is_Opening_Or_Open() override;
  bool Drawer_Is_GPS_Open() override;
  void Drawer_Toggle_Bottom_Drawer() override;
  void Drawer_Hide_Backdrop_Artwork(bool with_Satellite_Tooltip) override;
  void Drawer_Force_Load_And_Attach_Of_All_Visible_Window_Items() override;
  void Drawer_Connect_Programmable_Icons() override;
  void Drawer_Show_Applications_For_Skin(bool restart_GPS) override;
  void Backpanel_Close_GPS_Drawer_Panel(bool from_Reopen_Skin_Swap) override;
  void Backpanel_Detach_Skin_Version_2_Items() override;
  void Backpanel_Remove_Subviews() override;
  void Backpanel_Place_Known_Window_Items() override;
  void Backpanel_Reinitialize_Hardwired_Skin_Regions() override;
  void Backpanel_Set_Had_One_Full_Update(bool had) override;
  void Backpanel_Set_Initial_Grouping_States() override;
  void Backpanel_Enable_Window_Controls() override;
  void Backpanel_Initialize_Window_Dynamic_Shape(bool stackable) override;
  void Backpanel_Set_Shows_Window_Sections(bool middle, bool bottom) override;
  void Backpanel_Attach_Skin_Version_2_Buttons() override;
  void Backpanel_Force_Load_And_Attach_Of_All_Visible_Window_Items(const std::optional<std::string>& named_View) override;
  void Backpanel_Connect_Drawer_Buttons() override;
  void Backpanel_Reset_Lock_Icon_And_Connectivity() override;
  void Backpanel_Readjust_Window_Shape_Rect_If_Nonstacking_Window() override;
  void Backpanel_Attach_Late_Stage_Items() override;
  void Backpanel_Attach_Deferred_Skin_View_Items() override;
  void Backpanel_Refresh_After_Reveal() override;
  void Backpanel_Init_Skin_States() override;
  void Open_Settings_Window() override;
  void Open_Event_History_Window() override;
  void Backpanel_Reopen_GPS_Drawer() override;
  void Window_Set_Almost_Ready_To_Reveal() override;
  // ================================================================ the controller's roles
  // (Linux_Controller_Parts_Roles.cpp)
  void Backpanel_Recognize_Possibly_New_Device_States_And_Reorg_Views() override;
  void Backpanel_Set_Dominate_Auto_Technology(int technology) override;
  bool Backpanel_Allow_Panel_Swap_From_Auto_3g_4g() override;
  void Backpanel_Select_Mode(int technology) override;
  void Backpanel_Select_Auto_Mode_Preferring(int technology) override;
  std::optional<std::uint32_t> Backpanel_Total_Abstract_States_For_Image(const std::string& item_Key) override;
  void Device_Manager_Set_Switching_To_3g(bool switching) override;
  int Device_Manager_Start_OMA_Type(unsigned type) override;
  void Device_Manager_Start_IOTA() override;
  bool Device_Manager_Device_Supports_DSA(std::uint16_t vendor, std::uint16_t product) override;
  bool Device_Manager_Device_Updates_Via_OMA(std::uint16_t vendor, std::uint16_t product) override;
  Device_Activation_Facts Device_Activation(devices::DeviceController* device) override;
  void Device_Start_IOTA(devices::DeviceController* device) override;
  bool Device_Enable(devices::DeviceController* device) override;
  bool Device_Disable(devices::DeviceController* device) override;
  void Device_Manager_Reset_To_Factory_Settings() override;
  bool Device_Manager_Clear_Current_Device_Update_Marks() override;
  void Play_Sound_File(const std::string& path) override;
  void Drawer_Launch(Drawer_Launch_Kind kind, int index) override;
  pgs::Window_Backpanel_Services* Get_Window_Backpanel_Services() override;
  void Tooltip_Update_Textfield(const std::string& text, const std::string& key) override;
  QWidget* Tooltip_Load_View(const std::string& tooltip) override;
  void Tooltip_Close(const std::string& tooltip) override;
  void Display_Non_Modal_Alert(const std::string& message, const std::string& info) override;
  void Show_Profiles_Window(bool shared) override;

 private:
  // The profile windows' services over the device manager, the main window view and the drawer
  // (Linux_Controller_Parts_Profiles.cpp).
  void Install_Profile_Window_Services();
  void Withdraw_Profile_Window_Services();
  // The skin unzipper, made on first use with the package installer as its item installer.
  skin::Custom_Skin_Unzipper& Skin_Unzipper();
  struct Impl;
  std::unique_ptr<Impl> d;
  std::unique_ptr<Main_Window_Parts> main_Window_Parts;  // window placement, zoom, status and dock menus
};

}  // namespace application
