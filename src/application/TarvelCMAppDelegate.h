#pragma once
// TarvelCMAppDelegate: the application controller. It builds the program's long-lived objects in a
// fixed order spread over its construction (`init`), `awakeFromNib`, will-finish-launching,
// did-finish-launching and the registry set-up inside the last; loads the skin through seven attach
// phases; drives nearly all periodic work from three repeating timers (1/33 s, 1.0 s, 3.5 s) in
// the default and modal-panel modes; holds the system's sleep answer back until sleeping is safe;
// asks before a quit drops a visible connection; answers the edition tests; and registers itself as
// the controller every module reaches (app::Set_Tarvel_CM_App_Delegate).
//
// The objects themselves are made and kept by a Controller_Parts (the real one in
// Linux_Controller_Parts); the controller decides the order, the branches and the failures.
//
// Operations are grouped in files:
//   TarvelCMAppDelegate.cpp                 construction, start-up moments, registry set-up, alerts
//   TarvelCMAppDelegate_Skin_Phases.cpp     skin choice, skin counting, attach phases, Load_Skin
//   TarvelCMAppDelegate_Shutdown.cpp        termination question and the last log lines
//   TarvelCMAppDelegate_Timers.cpp          the three timers, guard words, boost
//   TarvelCMAppDelegate_Power.cpp           power-management phases
//   TarvelCMAppDelegate_Accessors.cpp       state flags, summaries, internet path check
//   TarvelCMAppDelegate_Features.cpp        feature-file queries
//   TarvelCMAppDelegate_Edition_Tests.cpp   loaded-skin values and the pixel shift
//   TarvelCMAppDelegate_Window_Menus.cpp    window and activation callbacks, menu rules, key equivalents,
//                                           menu actions
//   TarvelCMAppDelegate_Event_Records.cpp   connection event records, the debug log header
//   TarvelCMAppDelegate_Window_Placement.cpp  keeping the main window on screen, saved location,
//                                           sizing, translucency, showing the window
//   TarvelCMAppDelegate_Zoom.cpp            zoom, size limits, zoom factors, skin rectangles
//   TarvelCMAppDelegate_Menus_And_Adverts.cpp  quit question, status-bar and Dock menus, web areas and
//                                           the advert timer, special keys, connect toggles
//   TarvelCMAppDelegate_Splash.cpp          the start-up splash and its timed closing
//   TarvelCMAppDelegate_Corner_Mask.cpp     the main window's corner masks
//   TarvelCMAppDelegate_Device_Hooks.cpp    device acknowledgement, lock icon, GPS button, DHCP-server
//                                           query, request field, deferred raise, advert HTML
//   TarvelCMAppDelegate_Dual_Mode.cpp       switching a dual-mode modem, service updates over the air,
//                                           activation, the main window view's device forwarders
//   TarvelCMAppDelegate_Firmware_Update.cpp the firmware update of the ready device and the bookkeeping
//                                           it shares with the PRL update
//   TarvelCMAppDelegate_Prl_Update.cpp      the PRL update of the ready device
//   TarvelCMAppDelegate_Progress_Windows.cpp  the software-update progress window and the user's abort
//   TarvelCMAppDelegate_Role_Answers.cpp    the other operations the modules ask through the roles:
//                                           texts with names put in, sounds, the drawer, help, windows
//                                           this build does not have
//
// Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app_services/Controller_Alerts_And_Text.h"  // the roles' operations
#include "app_services/Controller_Logging.h"
#include "app_services/Log_File_Header.h"  // window callbacks, menus and event records
#include "app_services/XML_Scan.h"
#include "application/Controller_Parts.h"
#include "application/Device_Update_Parts.h"  // firmware and PRL updates
#include "app_services/Commandline_Task_Record.h"
#include "update_content/Progress_Bar_List_Item.h"  // update progress windows
#include "update_content/Progress_Record.h"
#include "application/Main_Window_Parts.h"  // window placement, zoom, status and dock menus
#include "application/No_Main_Window_Parts.h"
#include "application/Window_Placement.h"   // window placement, zoom, status and dock menus
#include "controller_api/Controller_CCS_Request_Services.h"
#include "controller_api/Controller_Device_Manager_Services.h"
#include "controller_api/Controller_Device_Services.h"
#include "controller_api/Controller_Dialog_Services.h"
#include "controller_api/Controller_Drawer_Services.h"  // device state hooks and launched programs
#include "controller_api/Controller_Main_Window_Services.h"
#include "controller_api/Controller_Main_Window_View_Services.h"
#include "controller_api/Controller_Profiles_And_Gps_Services.h"
#include "controller_api/Controller_Services.h"
#include "controller_api/Controller_Skin_Services.h"
#include "controller_api/Controller_Skin_Window_Services.h"
#include "controller_api/Controller_Update_Check_Services.h"
#include "controller_api/Controller_Update_Services.h"
#include "controller_api/Controller_Settings_Window_Services.h"
#include "controller_api/Controller_WiMAX_Services.h"
#include "main_window/Drawer_Manager.h"  // the drawer manager the roles hand out (covariant answers)
#include "foundation/Application.h"
#include "foundation/Date.h"
#include "foundation/RunLoop.h"
#include "skin/Skin_Geometry.h"
#include "skin/Skin_Cached_Chromakey.h"  // splash and corner mask (QImage)
#include "update_content/windows/Update_Windows_Host.h"

class QSystemTrayIcon;  // window placement, zoom, status and dock menus

namespace application {

class System_Sleep_Stages;
class Splash_Screen;  // splash, corner mask, device state hooks and launched programs

// The guard word of a timer callback.
constexpr std::uint32_t kTimer_Guard_Running = 0x1234ABCD;
constexpr std::uint32_t kTimer_Guard_Finished = 0x4321DCBA;

// The power messages the sleep watcher queues (their system values).
enum Power_Message : std::uint32_t {
  kIOMessageCanSystemPowerOff = 0xE0000240,
  kIOMessageSystemWillPowerOff = 0xE0000250,
  kIOMessageSystemWillNotPowerOff = 0xE0000260,
  kIOMessageCanSystemSleep = 0xE0000270,
  kIOMessageSystemWillSleep = 0xE0000280,
  kIOMessageSystemWillNotSleep = 0xE0000290,
  kIOMessageSystemHasPoweredOn = 0xE0000300,
  kIOMessageSystemWillRestart = 0xE0000310,
  kIOMessageSystemWillPowerOn = 0xE0000320,
};

class TarvelCMAppDelegate : public app::Controller_Services,
                            public app::Controller_Dialog_Services,
                            public app::Controller_Skin_Services,
                            public app::Controller_Main_Window_Services,
                            public app::Controller_Main_Window_View_Services,
                            public app::Controller_Skin_Window_Services,
                            public app::Controller_Device_Manager_Services,
                            public app::Controller_Device_Services,
                            public app::Controller_Update_Services,
                            public app::Controller_Update_Check_Services,
                            public app::Controller_Profiles_And_Gps_Services,
                            public app::Controller_Drawer_Services,
                            public app::Controller_CCS_Request_Services,
                            public app::Controller_WiMAX_Services,
                            public app::Controller_Settings_Window_Services,
                            public update_content::Update_Windows_Host {
 public:
  // Step I (`init`). `parts` must outlive the controller; `loop` is the main run loop the timers go
  // on; `application` is NSApp (nullptr: termination requests only record themselves).
  TarvelCMAppDelegate(Controller_Parts& parts, fnd::RunLoop& loop, fnd::Application* application = nullptr);
  ~TarvelCMAppDelegate() override;
  TarvelCMAppDelegate(const TarvelCMAppDelegate&) = delete;
  TarvelCMAppDelegate& operator=(const TarvelCMAppDelegate&) = delete;

  // Registers with app::Set_Tarvel_CM_App_Delegate (and clears it again in the destructor).
  void Register_As_Controller();

  // ---------------------------------------------------------------- start-up moments
  void awakeFromNib();
  virtual void applicationWillFinishLaunching();
  virtual void applicationDidFinishLaunching();
  void Initialize_Self_After_Other_Nibs();
  void Setup_Registry_Items();
  void Determine_First_Time_Ever_Launched() override;
  bool Get_Has_Ever_Contacted_CCS_Before() const override { return has_Ever_Contacted_CCS_Before; }
  bool Anticipate_Drawer_Dropdowns() const { return true; }
  // `Reconnect_Any_Newly_Unpacked_NIBS_From_Primary_Object`: the back panel's late connections with
  // the controller and the drawer manager, when the window and its back panel exist.
  void Reconnect_Any_Newly_Unpacked_NIBS_From_Primary_Object();
  // `Recache_Feature_File_Optimized_Strings`: the feature-file texts an edition keeps at hand
  // (TarvelCMAppDelegate_Package_Install.cpp).
  void Recache_Feature_File_Optimized_Strings();
  const app::Feature_File_Strings_Rec* Get_Feature_File_Strings_Rec() override { return &cached; }
  // The installation identity read at start-up (`applicationSerialNumber` is the serial).
  const std::optional<std::string>& applicationSerialNumber() const { return md5_GUI_Product_Serial; }
  std::string Get_Md5_GUI_Product_Serial() override { return md5_GUI_Product_Serial.value_or(std::string()); }
  bool Ask_User_To_Abort_Before_Nib_Unpack(unsigned kind, const std::string& extra_Info_String) override;
  // Whether start-up gave up (a termination that went ahead).
  bool Get_Startup_Abandoned() const { return startup_Abandoned; }
  // How many times the controller asked the application to terminate.
  int Get_Termination_Requests() const { return termination_Requests; }

  // ---------------------------------------------------------------- skins
  void Choose_Startup_Skin();
  std::uint32_t Count_Total_Selectable_GUI_Skins_Unsigned();
  std::int64_t Count_Total_Selectable_GUI_Skins() override { return Count_Total_Selectable_GUI_Skins_Unsigned(); }
  bool Detect_Skin_0_Missing_Yet_1_Present();
  bool Attach_Skin_Phase_0();
  bool Attach_Skin_Phase_1();
  void Attach_Skin_Phase_2();
  void Attach_Skin_Phase_3();
  void Attach_Skin_Phase_4();
  void Attach_Skin_Phase_5();
  void Attach_Skin_Phase_6();
  void Load_Skin(std::uint32_t skin);
  void Cycle_Dynamically_To_Next_GUI_Skin_Soon() override;
  void Cycle_Dynamically_To_Same_GUI_Skin_Soon();
  void Cycle_Dynamically_To_Toggle_Minibar_View_GUI_Skin_Soon() override;
  void Cycle_Dynamically_To_Next_GUI_Skin() { Load_Skin(desired_GUI_Skin_Choice + 1); }
  // `Load_Hardwired_Skin_Panel_Graphics`: in this edition the panel rectangles come from the loaded
  // skin's window sizes (no panel images of their own); false when the user chose to quit over a
  // missing image.
  bool Load_Hardwired_Skin_Panel_Graphics();
  void Unload_Hardwired_Skin_Panel_Graphics();
  void Set_Default_Parent_Window_Minibar_Image_Rect(const skin::Skin_Rect& rect) override;
  void Force_Detach_Unload_Of_Every_Window_Item_For_Skin_Close();
  // `skinInfoPath:`: the path of a skin's description (nullopt: none).
  std::optional<std::string> skinInfoPath(std::uint32_t skin);
  std::string Get_Official_String_Name_From_Skx(const std::string&) { return "untitled"; }
  bool Get_Restart_GPS_At_Skin_Finish() const { return restart_GPS_At_Skin_Finish; }
  // Skin text anti-aliasing: the system's threshold ("AppleAntiAliasingThreshold" of the user's
  // global preferences, 3.0 when unknown; read once) and the one skin texts use.
  double Get_Anti_Alias_Font_Threshold_Low_From_Os();
  double Get_Anti_Alias_Font_Threshold_Low() override;
  bool Is_Window_Trusted_For_Text_Attachment(const skin::Skin_Host_View* view) override;
  bool Is_Main_Window_Trusted_For_Text_Attachment() override;
  bool Get_Default_Parent_Window_Large_Image_Rect(skin::Skin_Rect* rect) override;
  bool Get_Default_Parent_Window_Minibar_Image_Rect(skin::Skin_Rect* rect) override;
  // The panel image and its mask: the loaded skin's window art, whose alpha is the window's shape.
  const QImage* Get_Default_Parent_Window_Image(bool minibar) override;
  // The corner mask of that view once Readjust_Window_Shape_Rect_Alpha has built one; until then
  // the window art, whose alpha is the window's shape.
  const QImage* Get_Default_Parent_Window_Mask_Image(bool minibar) override;
  void Cycle_Dynamically_To_Same_GUI_Skin() { Load_Skin(desired_GUI_Skin_Choice); }
  std::int64_t Get_Desired_GUI_Skin_Choice() override { return desired_GUI_Skin_Choice; }
  bool Get_Is_Hot_Swapping_A_Skin() const { return is_Hot_Swapping_A_Skin; }
  bool Is_Skin_Choice_In_Miniview_Now() override { return loaded_Skin_Is_Miniview; }
  void Set_Loaded_Skin_Is_Miniview(bool miniview) override { loaded_Skin_Is_Miniview = miniview; }

  // ---------------------------------------------------------------- shutdown
  fnd::TerminateReply applicationShouldTerminate();
  virtual void applicationWillTerminate();
  void Abort_All_Pending_Network_Data_For_Termination() override;
  void Force_Abort_Pending_CCS_Packets();
  void Print_Final_Build_Cautions_To_Debuglog();
  void replyToApplicationShouldTerminate(bool shouldTerminate) override;
  void Flush_Debug_Log_Buffer() override { parts.Flush_Debug_Log(); }

  // ---------------------------------------------------------------- timers
  bool Recreate_Periodic_Timer(double interval, int which, bool recreating_Inside_Self);
  void Speedup_Boost_All_Timers_Ten_Seconds() override;
  void Speedup_Boost_Slow_Timer_Ten_Seconds() { Speedup_Boost(1); }
  void Speedup_Boost_Slower_Timer_Ten_Seconds() { Speedup_Boost(2); }
  void Slowdown_Slow_Timer_To_Normal_Speed_If_Needed() { Slowdown_To_Normal_Speed_If_Needed(1); }
  void Slowdown_Slower_Timer_To_Normal_Speed_If_Needed() { Slowdown_To_Normal_Speed_If_Needed(2); }
  void Awake_From_Animation_Timer_Watchdog();
  // The animation timer rests while its tick has nothing to drive (no skin item able to animate,
  // the connection clock disarmed or between its steps, no boost of the slow timer to end now) and is
  // woken when something is; it keeps its period and its tick times (its first fire date plus
  // whole periods), so whatever animates is asked at the same moments. Wake: from now on, tick
  // again as often as there is work.
  void Wake_Animation_Timer();
  // Whether the animation timer rests with no tick planned.
  bool Get_Animation_Timer_Resting() const;
  void Awake_From_Slow_Timer_Watchdog();
  void Awake_From_Slower_Timer_Watchdog();
  // The timer of 0 (animation), 1 (slow) or 2 (slower); nullptr before it is made.
  const std::shared_ptr<fnd::Timer>& Get_Timer(int which) const { return timers[which].timer; }
  bool Get_Timer_In_Speedboost(int which) const { return timers[which].in_Speedboost; }
  std::uint32_t Get_Timer_Guard(int which) const { return timers[which].guard; }
  void Set_Check_UI_And_Cached_UI_Needs_Recheck(bool flag) { check_UI_And_Cached_UI_Needs_Recheck = flag; }
  void Set_Needs_Bottom_Drawer_Offsets_Reset(bool flag) override { needs_Bottom_Drawer_Offsets_Reset = flag; }
  void Set_All_Windows_Should_Update_In_Case_White() { all_Windows_Should_Update_In_Case_White = true; }
  void Update_Diagnostics_Logs_For_Attached_Modems();
  // The stopwatch over the controller's run-loop clock (virtual in tests), in nanoseconds.
  std::uint64_t Get_Raw_Nanosecond_Start_Time() override {
    double up = loop.clock().uptime();
    return up <= 0 ? 0 : static_cast<std::uint64_t>(up * 1e9);
  }

  // ---------------------------------------------------------------- power
  void Set_System_Sleep_Stages(System_Sleep_Stages* stages) { system_Sleep_Stages = stages; }
  void Notify_Power_Management_Phase(std::uint32_t message, std::uint32_t argument);
  void Receive_Power_Management_Phase_Notice();
  bool Determine_Sleep_Safe_Immediately();
  bool Get_App_Sleeping_Soon() const { return seconds_30_Sleep.next_Message_Time.has_value(); }

  // ---------------------------------------------------------------- state and summaries
  bool Get_Primary_File_Owner_NIB_Had_Awake() const { return primary_File_Owner_NIB_Had_Awake; }
  bool Get_Primary_Application_Mostly_Initialiazed() override { return primary_Application_Mostly_Initialiazed; }
  bool Get_Primary_Application_Almost_Initialiazed() override { return primary_Application_Almost_Initialiazed; }
  bool Get_Primary_Application_Fully_Initialiazed() override { return primary_Application_Fully_Initialiazed; }
  bool Get_App_Quitting_Now() override { return app_Quitting_Now; }
  void Set_App_Quitting_Now(bool quitting) { app_Quitting_Now = quitting; }
  bool Get_Had_Admin_Privileges_At_Launch() override { return had_Admin_Privileges_At_Launch; }
  bool Determine_All_Modems_Offline() override;
  bool Determine_A_Modem_Truly_Connected() override;
  bool Set_All_Active_Modems_Offline() override;
  bool Get_Current_Device_Marked_Updating() override;
  void Set_Current_Device_Marked_Updating(bool updating) override;
  void Schedule_Internet_Path_Validation_Check() override { issue_Internet_Path_Validation_Check_Soon = true; }
  void Inform_Gui_Possible_Connectivity_Change_Result(bool result);
  // What the package installer asks after an install (TarvelCMAppDelegate_Package_Install.cpp).
  update_content::Update_Manager_Receipts* Get_Update_Manager_Receipts() override;
  void Recognize_New_Updated_Preferred_Networks_From_CCS() override;
  void Recognize_New_Updated_Wimax_Locations_From_CCS() override;
  void Recognize_New_Updated_Broadband_Networks_From_CCS() override;
  void Recognize_New_General_Updates_From_CCS() override;
  void Recognize_New_Updated_Hotspots_From_CCS() override;
  void Recognize_New_Updated_Feature_File_From_CCS() override;
  void Recache_Number_Of_Firmware_Updates_Dormant() override;
  void Recognize_New_Updated_Wimax_Profiles_From_CCS() override;
  std::optional<std::string> Get_Receipt_For_Skin_For_Skin_Recache(const std::string& skin_Archive) override;
  // The firmware updates waiting in the receipts, counted once and again after each firmware install.
  std::uint32_t Get_Number_Of_Firmware_Updates_Dormant_Cached();
  void Issue_Internet_Path_Validation_Check_If_Needed();
  static std::string Convert_String_To_Safe_Ascii(const std::optional<std::string>& text);
  std::optional<std::string> Get_Application_Bundle_Version_Cached(bool external) override;

  // ---------------------------------------------------------------- feature files
  std::optional<std::string> Get_Feature(const std::string& path) override;
  app::XML_Scan::Ref Get_Feature_Node(const std::string& path);
  std::optional<std::string> Get_Settings_Feature(const std::string& path);
  std::optional<std::string> Get_Gprs_Feature(const std::string& path);
  std::optional<std::string> Get_Wimax_Feature(const std::string& path);
  std::optional<std::string> Get_Profile(const std::string& path);
  std::optional<std::string> Get_Carrier_Feature(const std::string& path);
  std::vector<std::string> Get_Feature_Node_Texts(const std::string& path) override;

  // ---------------------------------------------------------------- the objects, for the modules
  update_client::Update_Manager* Get_Update_Manager() override { return parts.Get_Update_Manager(); }
  sal::File_Kind_Locations* Get_Update_Manager_Registry() override;
  skin::Interface_Skin_Loading* Get_Interface_Skin_Loading() override { return parts.Get_Interface_Skin_Loading(); }
  skin::Main_Window_Skin_Slots* Get_Main_Window_Ref() override;
  std::shared_ptr<skin::Skin_Animation_List> Get_Animation_Timer_Skin_Item_List() override {
    return parts.Get_Animation_Timer_Skin_Item_List();
  }
  devices::Device_Manager_Window* Get_Device_Manager_Window() override { return parts.Get_Device_Manager_Window(); }
  sal::Diagnostics_Logs* Get_Diagnostics_Logs() override { return parts.Get_Diagnostics_Logs(); }
  sal::Event_Text_Logs* Get_Event_Log() override { return parts.Get_Event_Log(); }

  // ---------------------------------------------------------------- logging and texts
  void Log_Error(const std::string& message, const std::string& module) override;
  std::string Get_Multilanguage_String(const std::string& key) override;
  app::Controller_Logging& Get_Controller_Logging() { return logging; }

  // ---------------------------------------------------------------- the main window
  QWidget* Get_Current_Window() override { return parts.Main_Window_Widget(); }
  // The quit question (TarvelCMAppDelegate_Menus_And_Adverts.cpp).
  void verifyTerminate(skin::Skinnable_Window_View* sender) override;
  void displayAlert(const std::string& message, const std::string& info, bool allow_Ignore, bool allow_Cancel) override {
    parts.Display_Alert(message, info, allow_Ignore, allow_Cancel);
  }
  void Run_Alert_Panel(const std::string& title, const std::string& message, const std::string& button) override {
    Close_Splash_Screen_If_Visible();  // the splash never covers an alert
    parts.Run_Abort_Panel(message);
  }

  // ---------------------------------------------------------------- dialogs
  void Close_Splash_Screen_If_Visible() override;
  void Close_Splash_Screen() override;
  void Beep() override { parts.Beep(); }
  void Terminate_Application() override;

  // ---------------------------------------------------------------- edition tests (this edition)
  bool Is_Product_Allowing_Wimax() const override { return true; }
  bool Is_Product_Allowing_Auto_CCS_On_Very_First_Launch() const override { return true; }
  bool Is_Product_Insisting_Auto_Without_Prompts_CCS_On_Very_First_Launch() const override { return true; }
  bool Is_Product_Allowing_Redirected_Skin_Names() override { return true; }
  bool Is_Product_Allowing_Timed_Auto_Window_CCS_Close() const { return true; }
  bool Is_Product_Allowing_CCS_Reported_Device_Serial_Numbers() const { return true; }
  bool Is_Skin_Choice_Using_Longer_Grouping_States() override { return true; }
  bool Is_Skin_Choice_Using_Longer_Grouping_States_And_Extranames() override { return true; }
  bool Is_Skin_Choice_Force_Unity_For_Switching_Status() override { return true; }
  bool Is_Skin_Choice_Auto_Technology_Allow_Promote() override { return true; }
  bool Is_Skin_Choice_With_User_Overrides_Any_View() override { return true; }
  bool Is_Skin_Choice_0_Expected() override { return true; }
  bool Is_Skin_Choice_With_Greyable_Window_Controls() override { return true; }
  bool Is_Skin_Choice_Lacks_Invisible_Connect_Artwork() override { return true; }
  bool Is_Skin_Choice_Using_Fractional_Powerbars() override { return true; }
  bool Is_Skin_Choice_Using_Mini_Corners() const { return true; }
  bool Is_Skin_Choice_With_Text_Independant_Item() override { return true; }
  bool Is_Skin_Choice_Showing_Text_Default_Payloads() override { return true; }
  bool Is_Skin_Choice_Showing_Animated_Items() override { return true; }
  bool Is_Skin_Choice_Animated_Cycle_Means_Opposite() override { return true; }
  bool Is_Skin_Choice_Using_Filterred_Skin_Objects() override { return true; }
  bool Is_Skin_Choice_With_Any_Roaming_String() override { return true; }
  bool Is_Skin_Choice_Must_Attach_Text_After_Window_Revealed() const { return true; }
  bool Is_Skin_Choice_With_Font_Pels_Not_Points() override { return true; }
  bool is_Skin_Allowing_Mislabeled_Images_As_Buttons() override { return true; }
  bool Is_Skin_Choice_Product_Ostrowave() override { return true; }

  bool Is_Product_Allowing_Drawers() override { return false; }
  bool Is_Product_Allowing_Tidewell() const override { return false; }
  bool Is_Product_Allowing_User_Declined_Updates() const { return false; }
  bool Is_Product_Allowing_OS_10_6_Reported_To_CCS() const { return false; }
  bool Is_Product_Allowing_OS_10_7_Reported_To_CCS() const { return false; }
  bool Is_Product_Allowing_OS_10_8_Reported_To_CCS() const { return false; }
  bool Is_Product_Allowing_Skip_CCS_Expert_Window_List() const override { return false; }
  bool Is_Product_Using_Discrete_Gps_Launcher_Defaults() override { return false; }
  bool Is_Product_Allowing_Main_Directory_Repair() const { return false; }
  bool Is_Product_Allowing_Mip_Error_In_Help(std::int32_t) const { return false; }
  bool Is_Skin_Choice_With_Stackable_Height() override { return false; }
  bool Is_Skin_Choice_Showing_Wifi_Connect_Panels(bool) override { return false; }
  bool Is_Skin_Choice_Using_One_Grouping_State() override { return false; }
  bool Is_Skin_Choice_Banning_All_Tooltips() override { return false; }
  bool Is_Skin_Choice_Attach_Empty_Strings_At_Reveal() override { return false; }
  bool Is_Skin_Choice_Using_Techfilters() override { return false; }
  bool Is_Skin_Choice_With_Disabled_Close_Button() override { return false; }
  bool Is_Skin_Choice_With_Hide_Window_On_Close() override { return false; }
  bool Is_Skin_Choice_With_Stretching_Windows() override { return false; }
  bool Is_Skin_Choice_With_Miniview() override { return false; }
  bool Is_Skin_Choice_Allowing_Miniview(std::int64_t) override { return false; }
  bool Is_Skin_Choice_With_App_Drawer() const { return false; }
  bool Is_Skin_Choice_Wants_Invisible_Wimax_Connect_For_Idle() override { return false; }
  bool Is_Skin_Choice_Using_Square_Bottom_Corners() const { return false; }
  bool Is_Skin_Choice_With_Gps_Drawer() const { return false; }
  bool Is_Skin_Choice_With_Multimode_Panels() override { return false; }
  bool Is_Skin_Choice_Showing_Disconnected_Total_Bytes() override { return false; }
  bool Is_Skin_Choice_Sharing_3G_4G_Offline_Total_Bytes_Field() override { return false; }
  bool Is_Skin_Choice_Sharing_3G_4G_Offline_Total_Time_Field() override { return false; }
  bool Is_Skin_Choice_With_Flashing_Roaming_String() override { return false; }
  bool is_Skin_Large_Hide_Firmware_Update_Window_Underneath() const { return false; }
  bool Is_Skin_Choice_Product_Fenwick_Cellular() override { return false; }
  bool Is_Skin_Choice_Kestrel_Canada() override { return false; }
  bool Is_Skin_Choice_Product_Q_Lattice() override { return false; }
  bool Is_Skin_Choice_Product_Quorvex() const { return false; }
  bool Is_Skin_Choice_Product_Harrowgate() override { return false; }
  bool Is_Skin_Choice_Product_Dravon() override { return false; }
  bool Is_Skin_Choice_Product_Classic_Tarvel() override { return false; }
  // The connection profiles' view of the update manager's registry (their carrier files).
  pgs::Profile_Update_Registry* Get_Profile_Update_Registry() override { return parts.Get_Profile_Update_Registry(); }
  bool Is_Skin_Choice_Product_2_28_Tarvel() override { return false; }
  bool Is_Skin_Choice_Product_Velm_Tarvel() override { return false; }
  bool Is_Skin_Choice_Product_Q_Lattice_Pre_2_04() const { return false; }

  // Computed from other answers or from state.
  bool Is_Skin_Choice_With_Enforced_Alpha_Mask_Corners() override { return !Is_Skin_Choice_Product_Ostrowave(); }
  bool Is_Skin_Drawing_False_Powerbars_For_Other_Tech_If_Connected() const { return false; }
  bool Is_Skin_Showing_Powerbars_For_Secondary_Tech_In_Panel() override { return Is_Skin_Choice_Product_2_28_Tarvel(); }
  bool Is_Skin_Choice_With_Illegal_Font_Pels_Bounds_For_Points() override {
    return !Is_Skin_Choice_With_Font_Pels_Not_Points();
  }
  bool Is_Skin_Choice_Needing_Shift_Of_Every_Item() override;
  bool Is_Skin_Choice_Product_UNCHECKED_Classic_Tarvel() { return Is_Skin_Choice_Product_Classic_Tarvel(); }
  bool Is_Skin_Choice_Product_UNCHECKED_Velm_Tarvel() { return Is_Skin_Choice_Product_Velm_Tarvel(); }

  // Loaded-skin values and the pixel shift.
  double Get_Window_Rescale_Factor_For_Loaded_Skin() const { return 1.0; }
  std::string Get_Zero_Seconds_String_For_Loaded_Skin() override { return {}; }
  std::string Get_Disconnected_Total_Bytes_String_For_Loaded_Skin() override { return {}; }
  std::uint32_t Get_Container_Max_Permitted_Z_Order_For_Loaded_Skin() override { return 3; }
  void Set_Load_Skin_Using_Pixl_Shift_Required(double x_Offset, double y_Offset);
  bool Get_Load_Skin_Using_Pixl_Shift_Required(double* x_Offset, double* y_Offset) override;

  // ---------------------------------------------------------------- window callbacks, activation, menus and event records
  // (TarvelCMAppDelegate_Window_Menus.cpp and TarvelCMAppDelegate_Event_Records.cpp)
  // Main window delegate callbacks.
  void windowWillClose();
  void windowDidResize();
  void windowDidExpose();
  void windowDidBecomeKey();
  void windowDidResignKey();
  // `windowDidBecomeMain:`: a Custom_Window gets its item in the Window menu.
  void windowDidBecomeMain(const std::string& window_Title, bool is_Custom_Window);
  void windowDidResignMain() {}
  void windowWillMiniaturize();
  void windowDidDeminiaturize();
  void windowDidChangeScreen() {}
  std::pair<double, double> windowWillResize(std::pair<double, double> proposed) { return proposed; }
  // Activation, passed on by Application_Delegate.
  void Reset_Time_Application_Became_Active_Again();
  void Receive_Application_Did_Become_Active();
  void Receive_Application_Will_Resign_Active();
  // `validateMenuItem:`: whether the item is enabled; may change its title and tick.
  bool validateMenuItem(Menu_Item& item);
  // `menuHasKeyEquivalent:forEvent:target:action:` for an event of `event_Type` (10: key down)
  // whose characters ignoring modifiers are given; always false.
  bool menuHasKeyEquivalent(int event_Type, const std::string& characters_Ignoring_Modifiers);
  bool Close_Other_Frontmost_Key_Window();
  bool isMyAccountValid();
  // The target side of the main menu: carries out the item's action.
  void Perform_Menu_Action(const Menu_Item& item);
  bool Get_Main_Window_Definitely_Key_Window() const { return main_Window_Definitely_Key_Window; }
  const std::optional<fnd::Date>& Get_Time_Application_Became_Active_Again() const {
    return time_Application_Became_Active_Again;
  }
  bool Get_All_Windows_Should_Update_In_Case_White() const { return all_Windows_Should_Update_In_Case_White; }
  void Clear_All_Windows_Should_Update_In_Case_White() { all_Windows_Should_Update_In_Case_White = false; }
  float Get_Saved_Preference_Scale_X() const { return saved_Preference_Scale_X; }
  float Get_Saved_Preference_Scale_Y() const { return saved_Preference_Scale_Y; }
  void Set_Device_Self_Activation_Enabled(bool enabled) { mDeviceSelfActivationEnabled = enabled; }
  QMenu* Get_Main_Menu_Submenu(const std::string& title) override { return parts.Main_Menu_Submenu(title); }
  void Set_Tools_Menu_Item_Present(int tag, bool present) override { parts.Set_Tools_Menu_Item_Present(tag, present); }
  void Settings_Menu_Mark(app::Settings_Menu menu, const std::string& checked_Title, bool on) override {
    parts.Settings_Menu_Mark(static_cast<int>(menu), checked_Title, on);
  }
  // Connection event records.
  void logEvent(const std::string& type, const std::string& description,
                devices::DeviceController* device = nullptr) override;
  void connectionEvent() override { connectionEventForDevice(nullptr); }
  void connectionEventForDevice(devices::DeviceController* device);
  void disconnectionEvent(int errorCode) override;
  void Store_First_Genuine_Connection_Event() override;
  bool Get_Start_Event() const { return mStartEvent != 0; }
  sal::Registry_Eternal_Item_Management* Get_Registry_Eternal_Item_Management() override {
    return parts.Get_Registry_Eternal_Item_Management();
  }
  // The debug log's header (built on first ask) and the system identification it carries.
  // Create_Log_File_Header starts the system tool and notes the time; the header is built with the
  // tool's output when it is first needed (Finish_Log_File_Header, at the latest when the debug log
  // opens), so the tool runs while the launch goes on.
  std::string Get_Log_File_Header() override;
  void Create_Log_File_Header();
  void Finish_Log_File_Header();
  std::optional<std::string> logOSData();
  static bool is64BitMode();
  // The rule of is64BitMode for a uname machine field (nullopt: uname failed).
  static bool Machine_Is_64_Bit_Mode(const std::optional<std::string>& machine);

 protected:
  // Asks the application to terminate with the controller as sender; true when it went ahead.
  bool Terminate_During_Startup();
  void Console(const std::string& line) { parts.Console(line); }

  Controller_Parts& parts;
  fnd::RunLoop& loop;
  fnd::Application* application;

 private:
  struct Periodic_Timer {
    std::shared_ptr<fnd::Timer> timer;
    bool in_Speedboost = false;
    std::optional<fnd::Date> speedboost_Start;
    std::uint32_t guard = 0;
    bool guard_Violated = false;
  };
  struct Sleep_Record {
    std::optional<fnd::Date> next_Message_Time;
    std::uint32_t message = 0;
    std::uint32_t argument = 0;
    std::optional<fnd::Date> start_Time;
    std::optional<fnd::Date> safe_Time;
    bool is_Sleep_Safe = false;
    double delay_Answer_Time = 0;
  };

  // A boost ends at the first tick more than this many seconds after it began.
  static constexpr double kSpeedboost_Seconds = 9.5;
  void Speedup_Boost(int which);
  void Slowdown_To_Normal_Speed_If_Needed(int which);
  // Animation ticks (TarvelCMAppDelegate_Animation_Tick.cpp): the first tick at or after
  // `uptime` on the timer's schedule, the uptime from which the next tick has work (nothing:
  // none until woken), and the timer's schedule kept after a tick.
  double Animation_Tick_At_Or_After(double uptime) const;
  std::optional<double> Animation_Work_From(double uptime);
  void Plan_Next_Animation_Tick();
  void Start_Animation_Schedule();
  double Normal_Interval(int which) const;
  // Runs `work` under timer `which`'s guard protocol.
  template <typename Work>
  void Guarded_Tick(int which, Work&& work);
  void Skin_Choice_From_Preferences(int complaint_When_No_File);
  void Apply_Skin_Range_Rule();
  void Reset_Skin_Preferences_To_Zero();
  void Apply_Skin_0_Swap_Rule();
  void Final_Handshakes();

  app::Controller_Logging logging;
  bool logs_Made = false;

  // start-up flags
  bool primary_File_Owner_NIB_Had_Awake = false;
  bool primary_Application_Mostly_Initialiazed = false;
  bool primary_Application_Almost_Initialiazed = false;
  bool primary_Application_Fully_Initialiazed = false;
  bool had_Admin_Privileges_At_Launch = false;
  bool has_Ever_Contacted_CCS_Before = false;
  // installation identity
  std::optional<std::string> md5_GUI_Product_Serial;
  std::optional<std::string> md5_GUI_Product_Claimed_Install_Date;
  std::optional<std::string> md5_GUI_Product_First_Update_CSS_Install_Date;
  bool Read_Installation_Fingerprint_Into_Fields();
  bool disable_Primary_CCS_URL_Until_Quit = false;
  bool resource_Path_Made = false;
  bool update_Manager_Made = false;
  bool startup_Abandoned = false;
  int termination_Requests = 0;

  // registry complaints (index 1 to 10)
  bool complain_When_Safe_Because_Permissions_Bad = false;
  bool complain_When_Safe_Because_Missing_Registry[11] = {};
  bool eternal_Global_Registry_Warned_Once = false;
  bool shared_Global_Registry_Warned_Once = false;

  // skins
  std::uint32_t desired_GUI_Skin_Choice = 0;
  bool loaded_Skin_Is_Miniview = false;
  bool cycle_Dynamically_To_Next_GUI_Skin_Soon = false;
  bool next_GUI_Skin_To_Load_Is_Same_Skin = false;
  bool next_GUI_Skin_To_Load_Is_Toggled_Miniview = false;
  bool is_Hot_Swapping_A_Skin = false;
  bool needs_Bottom_Drawer_Offsets_Reset = false;
  bool load_Skin_Using_Pixl_Shift_Required = false;
  std::optional<skin::Skin_Rect> default_Parent_Window_Large_Image_Rect;
  std::optional<skin::Skin_Rect> default_Parent_Window_Minibar_Image_Rect;
  double load_Skin_Using_Pixl_Shift_X_Offest = 0;
  double load_Skin_Using_Pixl_Shift_Y_Offest = 0;
  bool restart_GPS_At_Skin_Finish = false;
  std::optional<skin::Skin_Rect> default_Parent_Window_Large_Mask_Image_Rect;
  std::optional<skin::Skin_Rect> default_Parent_Window_Minibar_Mask_Image_Rect;
  std::optional<skin::Skin_Rect> default_Parent_Window_App_Bar_Image_Rect;
  std::optional<skin::Skin_Rect> default_Parent_Window_Gps_Bar_Image_Rect;
  bool anti_Alias_Font_Threshold_Low_From_Os_Cached = false;
  double anti_Alias_Font_Threshold_Low_From_Os = 3.0;
  std::uint32_t debug_Count_Anti_Alias_Font_Threshold_Overridden = 0;
  bool Is_Window_Trusted_For_Text(const QWidget* window);

  // timers
  Periodic_Timer timers[3];
  // The animation timer's first fire, on the loop clock's uptime: its ticks fall on this plus
  // whole periods.
  double animation_Schedule_Origin = 0;
  std::uint64_t g_Timer_Start_Backpanel_checkUI = 0;
  bool check_UI_And_Cached_UI_Needs_Recheck = false;
  bool all_Windows_Should_Update_In_Case_White = false;

  // shutdown
  bool app_Quitting_Now = false;
  std::optional<app::Update_Check_Progress_Item> last_Software_Update_Progress;

  // power
  System_Sleep_Stages* system_Sleep_Stages = nullptr;
  std::uint32_t notify_Power_Management_Phase_Message = 0;
  std::uint32_t notify_Power_Management_Phase_Argument = 0;
  bool notify_Power_Management_Phase_Pending = false;
  std::optional<fnd::Date> notify_Power_Management_Phase_Time;
  Sleep_Record seconds_30_Sleep;

  // internet path check
  bool issue_Internet_Path_Validation_Check_Soon = false;
  bool inform_Gui_Possible_Connectivity_Change = false;
  bool inform_Gui_Possible_Connectivity_Change_Result = false;

  std::optional<std::string> external_Bundle_Version;  // "Bundle_Internal_Version"
  std::optional<std::string> internal_Bundle_Version;  // "CFBundleGetInfoString"

  // window callbacks, activation, menus and event records
  bool main_Window_Definitely_Key_Window = false;
  std::optional<fnd::Date> time_Application_Became_Active_Again;
  float saved_Preference_Scale_X = 1.0f;
  float saved_Preference_Scale_Y = 1.0f;
  bool mDeviceSelfActivationEnabled = false;
  std::uint8_t mStartEvent = 0;
  bool already_Resolved_First_Connection_Into_Event_Log = false;
  std::unique_ptr<app::Log_File_Header> mLogFileHeader;
  // The system tool's run for the header: its task and the private file its output goes to.
  struct OS_Data_Run {
    std::shared_ptr<fnd::Task> task;  // null when it could not be launched
    std::string file;
  };
  std::optional<OS_Data_Run> Launch_OS_Data();
  std::optional<std::string> Collect_OS_Data(OS_Data_Run& run);
  // The header asked for and not built yet: its time and the tool's run (none when its file
  // could not be made).
  bool log_Header_Pending = false;
  fnd::Date log_Header_Time;
  std::optional<OS_Data_Run> pending_OS_Data;

  // ---------------------------------------------------------------- splash, corner mask, device state hooks and launched programs
  // (TarvelCMAppDelegate_Splash.cpp, TarvelCMAppDelegate_Corner_Mask.cpp, TarvelCMAppDelegate_Device_Hooks.cpp)
 public:
  // Splash control. `Load_Splash_Screen` finds the picture at start-up and shows it (the splash
  // shows only when the user default "Enable Splash" exists and is non-zero, once per run);
  // `Close_Splash_Screen_When_Ready` runs on every slow tick from the end of the primary NIB
  // awakening and closes it on the third call after `Reset_Splash_Screen_Timer`.
  void Load_Splash_Screen();
  void Initialize_Splash_Screen();
  void Invoke_Splash_Screen(const std::optional<std::string>& image);
  void Invoke_Splash_Screen_With_Chroma(const std::optional<std::string>& image, bool chroma_Used,
                                        std::optional<skin::Skin_Cached_Chromakey::Key_Color> chroma_Color);
  void Reset_Splash_Screen_Timer() { splash_Screen_Timer_Watchdog_Loops = 0; }
  void Close_Splash_Screen_When_Ready();
  // The splash window (nullptr when none was made) and whether it may still be closed.
  Splash_Screen* Get_Splash_Screen_Window() { return splash_Screen_Window.get(); }
  bool Get_Splash_Screen_Possibly_Closeable() const { return splash_Screen_Possibly_Closeable; }

  // Corner mask of the main window: rebuilds the mask of the current view (full size or mini-bar).
  void Readjust_Window_Shape_Rect_Alpha() override;
  // A new mask of the rectangle's size (each side at least 1 pixel): opaque black with the corners
  // of `window_Style` cut (0 all four large, 1 upper two large, 2 all four small, 3 upper two
  // small; other values as 0). The image has y downwards (row 0 is the window's top row). False
  // only when the image cannot be made.
  static bool Copy_Window_Shape_Alpha_Mask(const skin::Skin_Rect& rect, std::int32_t window_Style, QImage* resulting_Image);
  // Makes the corner runs transparent: the upper corners always, each lower one when asked; large
  // runs (9, 6, 4, 3, 2, 2, 1, 1, 1) or, with `use_Minibar_Curving`, small ones (5, 3, 2, 1, 1).
  static void Curve_Window_Corners_Mask(QImage& image, bool curve_Lower_Left, bool curve_Lower_Right,
                                        bool use_Minibar_Curving);
  void setDefault_Parent_Window_Large_Mask_Image(const QImage& image) {
    large_Mask_Decoding = {};
    default_Parent_Window_Large_Mask_Image = image;
  }
  const QImage& Get_Default_Parent_Window_Large_Mask_Image() const;
  const QImage& Get_Default_Parent_Window_Minibar_Mask_Image() const { return default_Parent_Window_Minibar_Mask_Image; }

  // Device state hooks, adverts and launched programs.
  std::string Get_CCS_Active_Connection_If_Our_Drivers() override;
  // What the CCS request builder asks (TarvelCMAppDelegate_CCS_Request.cpp).
  std::string Get_Md5_GUI_Product_Claimed_Install_Date() override;
  bool Get_Disable_Primary_CCS_URL_Until_Quit() override { return disable_Primary_CCS_URL_Until_Quit; }
  void Set_Disable_Primary_CCS_URL_Until_Quit(bool disable) { disable_Primary_CCS_URL_Until_Quit = disable; }
  std::optional<std::string> Get_Current_Active_Device_Model_Driver_Version_String() override;
  sal::Installation_Global_Id_Fingerprint* Get_Installation_Eternal_Global_Registry() override;
  bool Get_CCS_Update_Installed_Technology_Good_Date(std::uint32_t technology, const std::optional<std::string>& alias,
                                                     std::optional<std::string>* technology_Server_Date,
                                                     std::optional<fnd::Date>* date_Of_Last_Change) override;
  void Debug_Test_Sierra_Modal_Runtime_Calls();
  // The update client launched a program with a window: raise it to the front once it can be
  // found, polled by the slow timer. `serial_Number` is the handle of its window's process (valid
  // when `serial_Number_Ready_Now`), otherwise it is looked up from `original_Pid`.
  void Set_Deferred_Front_Process_Elevation(std::uint64_t serial_Number, bool serial_Number_Ready_Now,
                                            std::int32_t original_Pid);
  void Elevate_Deferred_Front_Process_If_Needed();
  bool Get_Process_To_Raise_Top_Desktop_Soon_Pending() const { return process_To_Raise_Top_Desktop_Soon_Pending; }
  bool Is_Server_Still_Launched() override { return true; }
  bool Launch_GPS_Server() { return true; }
  bool Determine_GPS_Button_Should_Dim(bool detaching);
  void Update_Modem_GPS_Dimmed_GUI_Items(bool dim);
  void Inform_GUI_Skin_Enterring_Disconnect_State() override;
  void Update_Modem_Locked_GUI_Items(bool locked) override;
  void Reexamine_GPS_Button_Lockout_For_Front_Modem() { Update_Modem_GPS_Dimmed_GUI_Items(Determine_GPS_Button_Should_Dim(false)); }
  void Launch_New_Connect_Info_Tasks(devices::DeviceController* device, const std::string& interfaceName) override;
  void Abort_New_Connect_Info_Tasks(devices::DeviceController* device);
  void Acknowledge_Device_Connecting(bool connecting, devices::DeviceController* active_Device) override;
  void Create_Cache_Web_Folder_If_Needed() {}
  std::optional<std::string> Get_Current_Theater_HTML() override { return Get_Current_HTML(std::string("Theatre")); }
  std::optional<std::string> Get_Current_Advert_HTML() override;
  // `Get_Current_HTML:` of the controller's text utilities.
  virtual std::optional<std::string> Get_Current_HTML(const std::optional<std::string>& name);
  bool Get_Cached_State_Main_Device_User_Locked() override { return cached_State_Main_Device_User_Locked != 0; }
  bool Determine_Any_Device_Might_GPS() override { return parts.Has_Backpanel() && parts.GPS_Manager_Has_Current_Device(); }
  bool isGPSEnabledOnDevice() override;
  // The first of the user's preferred languages in its canonical form ("fr", "en-US"); empty
  // when none is known.
  virtual std::string Get_First_Preferred_Language();
  // The monitored launches find the update manager through the drawer role.
  bool Has_Update_Manager() override { return parts.Get_Update_Manager() != nullptr; }
  bool Has_Update_Manager_Registry() override { return parts.Get_Update_Manager_Registry() != nullptr; }

 private:
  bool splash_Screen_Displayed_Once = false;
  bool splash_Screen_Possibly_Closeable = false;
  std::uint32_t splash_Screen_Timer_Watchdog_Loops = 0;
  std::unique_ptr<Splash_Screen> splash_Screen_Window;
  // The large mask read at the launch while it is still decoded beside it
  // (Load_Hardwired_Skin_Panel_Graphics): the first ask for the mask takes it.
  mutable std::shared_future<QImage> large_Mask_Decoding;
  mutable QImage default_Parent_Window_Large_Mask_Image;
  QImage default_Parent_Window_Minibar_Mask_Image;
  std::uint8_t cached_State_Main_Device_User_Locked = 0;
  std::uint64_t process_To_Raise_Top_Desktop_Soon = 0;
  bool process_To_Raise_Top_Desktop_Soon_Pending = false;
  bool process_To_Raise_Top_Desktop_Needs_Serial_Number = false;
  std::optional<fnd::Date> process_To_Raise_Top_Desktop_Soon_Start;
  std::int32_t process_To_Raise_Top_Desktop_PID = 0;
  std::uint32_t process_To_Raise_Top_Desktop_Error_Retries = 0;

  // ---------------------------------------------------------------- window placement, zoom, status and dock menus, advert areas
  // (TarvelCMAppDelegate_Window_Placement.cpp, TarvelCMAppDelegate_Zoom.cpp,
  // TarvelCMAppDelegate_Menus_And_Adverts.cpp)
 public:
  // Keeping the window on screen (Window_Placement); rects in window-system coordinates.
  bool Reposition_Attempted_Window_Center_On_Main_Screen(QWidget* window, const skin::Skin_Rect& attempted_Window_Frame,
                                                         bool frame_Is_Anticipatory, skin::Skin_Point* adjusted_Amount,
                                                         bool ignore_Window_Move) override;
  bool Reposition_Window_Center_On_Main_Screeen(QWidget* window, skin::Skin_Point* adjusted_Amount,
                                                bool ignore_Window_Move) override;
  void Move_Window_To_Y_Deviation_Stored_Offset(float x_Position, float y_Position) override;
  void Window_Did_Finish_Dragging() override;
  void Window_Did_Completely_Finish_Resizing() override;
  void Position_Window_Bottom_Center_Over_Our_App(QWidget* window, bool use_Center);
  // Sizing and look.
  void Set_Default_Parent_Window_Large_Image_Rect(const skin::Skin_Rect& rect) override;
  void Set_Default_Parent_Window_Large_Image_Rect_WidthChange(const skin::Skin_Rect& rect, bool show_Ad) override;
  void Reset_Main_Window_Content_Size();
  // After the window took a new default rectangle: redraw, note the size and its limits.
  void Finish_Default_Rect_Change(QWidget* window);
  void Load_User_GUI_Prefererences();
  void change_Window_Transpanency(float translucency) override;
  void Create_Main_Key_Window_Using_NIB();
  // `introduce_Delegate_To_Window_Backpanel:`: the back panel introduces itself (nil is refused).
  void introduce_Delegate_To_Window_Backpanel(void* window_Backpanel) override;
  void* Get_Introduced_Window_Backpanel() const { return introduced_Window_Backpanel; }
  float Get_Saved_Preference_Opacity() const { return saved_Preference_Opacity; }
  // Showing the window.
  void showMainWindow() override;
  void deminiaturizeMainWindow();
  // Status-bar menu (a system tray icon's menu where the desktop has a tray; without a tray there
  // is no status item) and Dock menu (the application's window menu). The caller does not own
  // the menus.
  bool Create_Status_Bar_Menu();
  // The status-bar menu itself, made once (also where the desktop has no tray): the signal line,
  // then, filled afresh each time it opens, the Dock menu's items and the File menu.
  QMenu* Build_Status_Bar_Menu();
  QMenu* Get_Status_Bar_Menu() const { return mStatusMenu.get(); }
  bool Has_Status_Item() const { return mStatusItem != nullptr; }
  QSystemTrayIcon* Get_Status_Item() const { return mStatusItem.get(); }
  void updateSignalStrengthInStatusMenu(const std::string& text) override;
  void disableStatusBarMenu() override;
  QMenu* applicationDockMenu();
  // Advert and theater web areas.
  void toggleWebViews() override;
  void startAdvertRefreshTimer();
  void stopAdvertRefreshTimer();
  const std::shared_ptr<fnd::Timer>& Get_Advert_Refresh_Timer() const { return mAdvertRefreshTimer.timer; }
  void refreshAdvert();
  void refreshAdvertOnConnectDisconnect() override;
  void connectAdvertWebView(bool connect);
  void invoke_Debug_Feature_1();
  void invoke_Debug_Feature_2();
  // Keys, connect toggles and small actions.
  bool Intercept_performKeyEquivalent(std::uint16_t key_Code, std::uint32_t modifier_Flags, bool current_Result) override;
  void Intercept_Another_Keyboard_Key_From_Backpanel(std::uint16_t key_Code, bool key_Code_Unknown,
                                                     std::uint16_t interpreted_Result_Key, bool key_Held_Down_Command,
                                                     bool key_Held_Down_Shift, bool key_Held_Down_Option,
                                                     bool key_Held_Down_Control) override;
  // The answer of the keyboard hook above.
  bool Intercept_Another_Keyboard_Key_Answer(std::uint16_t interpreted_Result_Key, bool key_Held_Down_Option,
                                             bool key_Held_Down_Control);
  // `doConnection:` with the controller as sender: the connect button's action.
  virtual bool doConnection();
  void toggle3GConnection();
  void toggle4GConnection();
  void connectTo3g();
  void connectTo4g();
  // The connect of `connectTo3g:`/`connectTo4g:` for `category` around `switch_Side`.
  void Connect_Using(const std::string& category, const std::function<void()>& switch_Side);
  void toggle3g();
  void toggle4g();
  void showMyAccount() override;
  void showForums();
  void showNetNanny() {}
  void performSystemInfo();
  // The edition's forum web address (Info.plist "ZV_ForumURL"); empty when the edition has none.
  virtual std::string Get_Forum_URL();
  // Zoom and skin sizes.
  void change_Window_Size(float x_Scale, float y_Scale) override;
  bool Compute_Window_Size_Scale_Ratio(float* x_Scale, float* y_Scale) override;
  bool Get_Current_Window_Scaling_Factors(float* scalefactor_X, float* scalefactor_Y) override;
  // Takes zoom factors kept elsewhere as they are; the readers above repair NaN and 0.
  void Set_Saved_Preference_Scale_Factors(float x_Scale, float y_Scale) {
    saved_Preference_Scale_X = x_Scale;
    saved_Preference_Scale_Y = y_Scale;
  }
  void Adjust_Main_Window_Initial_Sizes(QWidget* window);
  bool Get_Main_Window_Large_Background_Size_From_Skin(skin::Skin_Rect* rect) override;
  bool Get_Minibar_Window_Background_Size_From_Skin(skin::Skin_Rect* rect) override;
  bool Get_Apps_Drawer_Background_Size_From_Skin(skin::Skin_Rect* rect);
  bool Get_Gps_Drawer_Background_Size_From_Skin(skin::Skin_Rect* rect);

  // Menu actions, help and the diagnostics archive (TarvelCMAppDelegate_Menu_Actions.cpp).
  // Carries out the actions of this file; false for any other action.
  bool Perform_Controller_Menu_Action(const Menu_Item& item);
  void openAboutBox();
  void openHelpURL();
  void doLoadSkin();
  void generateDiagnosticsArchive();
  // The help book at its start page (no window frame to prepare here).
  void Open_Help_If_Possible();
  // The page of the anchor "Main_Help_HTML_Error_Anchor_Prefix" + `suffix`; false without a named
  // help book or without the prefix text.
  bool Open_Help_Page_For_Anchor(const std::string& suffix);
  bool Open_Help_Page_For_Enumerated_Anchor_Suffix(const std::string& suffix);
  void openErrorHelpPage(int tag);
  // `openMiniBrowser:`: the mini browser at its start page (the setting "Mini Browser Start Page",
  // else the help book's start page).
  void openMiniBrowser();
  std::optional<std::string> Mini_Browser_Start_Page();
  // `openSystemPrefs:`: the desktop's network settings.
  void openSystemPrefs();
  // Tells the user (an alert, and the log) that something could not be opened: the localised
  // `text_Key` with `what` put in, under the localised "kCannotOpenTitle".
  void Tell_User_Not_Opened(const std::string& text_Key, const std::string& what);
  // `launchBeaconry:`: the main window's Tidewell button.
  void launchBeaconry();
  // The device chooser over the attached devices (modal).
  void openSelectDeviceWindow();
  void doDisableCurrentDevcie();
  // The support page's address: "http://" and the Info.plist value "ZV_AboutHelpURL" (else the
  // edition's support host).
  static std::string Support_Page_Address();

 private:
  Main_Window_Parts& Window_Parts();
  // The unscaled size of the main window (`always_Large`: the full-size form whatever is shown).
  skin::Skin_Size Unscaled_Main_Window_Size(bool always_Large);
  // Sets the window's content size; the size limits widen to hold it (a zoom beyond the user's
  // resize range).
  void Set_Main_Window_Content_Size(QWidget* window, double width, double height);
  std::vector<Placement_Screen> Placement_Screens();
  No_Main_Window_Parts no_Main_Window_Parts;
  void* introduced_Window_Backpanel = nullptr;
  float saved_Preference_Opacity = 1.0f;
  bool saved_Preference_Opacity_Cached = false;
  bool saved_Preference_Scale_X_Cached = false;
  bool saved_Preference_Scale_Y_Cached = false;
  bool saved_Preference_Is_Window_Mini_Bar_Size = false;
  bool saved_Preference_Is_Window_Mini_Bar_Size_Cached = false;
  skin::Skin_Size initial_Parent_Window_Minibar_Image_Size;
  skin::Skin_Size initial_Parent_Window_Large_Image_Size;
  std::shared_ptr<QMenu> mStatusMenu;
  std::shared_ptr<QSystemTrayIcon> mStatusItem;
  std::shared_ptr<QMenu> mDockMenu;
  // The GPS menu (off, on, NMEA) the main window's GPS button pops up.
  std::shared_ptr<QMenu> mGPSPopupMenu;
  // The advert refresh timer; invalidated when the controller goes.
  struct Invalidating_Timer {
    std::shared_ptr<fnd::Timer> timer;
    ~Invalidating_Timer() {
      if (timer) timer->invalidate();
    }
  };
  Invalidating_Timer mAdvertRefreshTimer;

  // ---------------------------------------------------------------- the roles' operations
  // (TarvelCMAppDelegate_Dual_Mode.cpp and TarvelCMAppDelegate_Role_Answers.cpp)
 public:
  // Switching a dual-mode modem and the main window view's device forwarders.
  void switchToCDMA() override;
  void switchToWiMAX() override;
  void Recognize_New_Device_States_And_Reorg_Views() override;
  void Set_Main_Window_Dominate_Auto_Technology(int technology) override;
  bool Get_Total_Abstract_States_For_Image_In_Panel(const std::string& item_Key, int32_t* states) override;
  // Service updates over the air and activation.
  void doOMA() override { doOMAType(1); }
  // `doOMAType:`: after the user's confirmation, the device manager's `startOMAType:` with the type.
  void doOMAType(unsigned type) override;
  void doIOTA(devices::DeviceController* device) override;
  void doManualActivateDevice(devices::DeviceController* device) override;
  void doDeviceSelfActivation(devices::DeviceController* device) override;
  void doActivateDevice(devices::DeviceController* device) override;
  // The "Update Notification" confirmation of a service update; true when the user confirmed.
  bool Confirm_Service_Update();
  void doEnableCurrentDevcie() override;
  // The firmware and PRL busy counter.
  bool Determine_Updating_Firmware_Or_Prl() override { return prl_Or_Firmware_Busy_Counter > 0; }
  void Increment_Prl_Or_Firmware_Busy_Counter() { ++prl_Or_Firmware_Busy_Counter; }
  void Decrement_Prl_Or_Firmware_Busy_Counter() {
    if (prl_Or_Firmware_Busy_Counter > 0) --prl_Or_Firmware_Busy_Counter;
  }
  void Set_Prl_Update_Recent_Result(int result, bool from_Device_Manager) override;
  int Get_Prl_Update_Recent_Result() const { return prl_Update_Recent_Result; }

  // Texts with names put in: the vendor ("ZV_VenderName") and the network service
  // ("ZV_NetworkServiceName"), each read once from Info.plist ("Unknown" when absent).
  std::string Get_Multilanguage_String_Insert_Vender_Name(const std::string& key) override;
  std::string Get_Multilanguage_String_Insert_Network_Service(const std::string& key) override;
  void Play_Sound_File(const std::string& path) override { parts.Play_Sound_File(path); }

  // The launch drawer and the objects the modules reach.
  main_window::Drawer_Manager* Get_Dropdown_Drawer_Manager() override {
    return parts.Has_Drawer_Manager() ? parts.Get_Drawer_Manager() : nullptr;
  }
  bool Has_Dropdown_Drawer_Manager() override { return parts.Has_Drawer_Manager(); }
  void Perform_Action_Programmable_Apps_Icons_Network_Ready(int index) override;
  void Perform_Action_Programmable_Gps_Icons_Network_Ready(int index) override;
  void Perform_Action_Programmable_Apps_Icons_With_MenuItem(int tag) override;
  main_window::Variable_String_Replacement* Get_Variable_String_Replacement() override;
  pgs::Window_Backpanel_Services* Get_Current_Window_Backpanel() override { return parts.Get_Window_Backpanel_Services(); }
  bool Has_Current_Window_Backpanel() override { return parts.Has_Backpanel(); }
  sal::Registry_Item_Management* Get_Registry_Item_Management() override;
  sal::User_Preference_Local_Item_Management* Get_User_Preference_Local_Item_Management() override;
  bool Determine_Device_Allows_CCS_Update(int list_Creation_Mode, std::uint16_t vendor_Id, std::uint16_t product_Id) override;
  std::string Escape_Temp_String_For_URL_CCS_Paranoia(const std::string& text) override;
  std::string Deescape_Temp_String_From_URL_CCS_Paranoia(const std::string& text) override;
  // ---------------------------------------------------------------- firmware and PRL updates
  // (TarvelCMAppDelegate_Firmware_Update.cpp, TarvelCMAppDelegate_Prl_Update.cpp)
  // A downloaded firmware updater or PRL file (receipts of technology 13 or 19) is offered for the
  // ready device while every modem is offline; a firmware updater runs as a task of its own with the
  // device's SDK (and, in the edition, the diagnostics service) stopped, watched from the 1.0 s and
  // 3.5 s timers; a PRL file is written by the device controller from the manual PRL window.
  int numberOfFirmwareUpdatesAvailable();
  void Start_Firmware_Update_Check() override;
  bool Delete_Key_From_User_Queried_Update_List(bool prl);
  bool Is_Safe_For_PRL_Or_Firmware_Update();
  void Ask_To_Update_Active_Device_If_Firmware_Pending() { Determine_Firmware_Update_Waiting_Or_Install(false); }
  void Start_Firmware_Progress_Window();
  void Close_Abort_Firmware_Progress_Window();
  bool Determine_Firmware_Update_Waiting_Or_Install(bool only_Check);
  // The device's SDK out of the way and back (the edition also stops and restarts its diagnostics
  // service).
  virtual void firmwareUpdatePreflight(Update_Device_Role device);
  virtual void firmwareUpdatePostflight(Update_Device_Role device);
  void Close_SDK_Before_Firmware(Update_Device_Role device);
  void Resume_Open_SDK_After_Firmware(Update_Device_Role device);
  void Firmware_Updater_State_Machine();
  static std::string Create_Dictionary_Fingerprint(const std::string& kind, const std::optional<std::string>& make,
                                                   const std::optional<std::string>& model,
                                                   const std::optional<std::string>& version,
                                                   const std::optional<std::string>& mdn);
  std::optional<std::string> Get_Current_Active_Device_Firmware_Pending(std::optional<std::string>* new_Version);
  bool Is_Firmware_Update_Waiting(const std::optional<std::string>& manufacturer, const std::optional<std::string>& model,
                                  const std::optional<std::string>& version, std::optional<std::string>* firmware_Tool_Path,
                                  std::optional<std::string>* new_Version);
  bool Get_CCS_Update_Ready_For_Device(std::uint32_t technology, const std::optional<std::string>& vendor,
                                       const std::optional<std::string>& model, const std::optional<std::string>& version,
                                       fnd::Value* result_Dictionary);
  std::optional<std::string> Get_Bundle_Main_Executable_For_This_OS(const std::string& bundle_Path);
  // PRL.
  void Start_Prl_Update_Check();
  void Ask_To_Update_Active_Device_If_Prl_Pending() { Determine_Prl_Waiting_Or_Install(false); }
  bool Determine_Prl_Waiting_Or_Install(bool only_Check);
  void Prl_Updater_State_Machine();
  void Set_Prl_Update_Recent_Result(int result) { Set_Prl_Update_Recent_Result(result, false); }
  std::optional<std::string> Get_Current_Active_Device_Prl_Pending(std::optional<std::string>* new_Version);
  bool Is_Prl_Update_Waiting(const std::optional<std::string>& manufacturer, const std::optional<std::string>& model,
                             const std::optional<std::string>& version, std::optional<std::string>* prl_File_Path,
                             std::optional<std::string>* new_Version);
  // State, for the timers and tests.
  std::uint32_t Get_Firmware_Updater_State() const { return firmware_Updater_State; }
  std::uint32_t Get_Prl_Updater_State() const { return prl_Updater_State; }
  std::uint32_t Get_Prl_Or_Firmware_Busy_Counter() const { return prl_Or_Firmware_Busy_Counter; }
  const app::Commandline_Task_Record& Get_Firmware_Task() const { return firmware_Task; }
  // The user's stored answer for a fingerprint (nullopt: not asked).
  std::optional<bool> Get_User_Queried_Update_Answer(const std::string& fingerprint) const;
  // How long an updater may run before it is taken as hung, ended and reported as failed.
  void Set_Firmware_Updater_Time_Limit(double seconds) { firmware_Updater_Time_Limit = seconds; }

  // ---------------------------------------------------------------- update progress windows
  // (TarvelCMAppDelegate_Progress_Windows.cpp)
  bool Register_Abort_For_Primary_Download(std::uint64_t semi_Unique_Identifier) override;
  // The software-update progress window (`NQLProgressSoftwareUpdate`): opened by a report asking for
  // window addition, filled from every report, and after a final good one switched to Close and
  // closed by itself after the delay; a final report that is not good closes it at once.
  void Update_Software_Update_Progress_Window(const update_content::Progress_Bar_List_Item& item);
  // The download progress window (`NQLDownloadProgress`, `Update_Download_Progress_Window_Base:`):
  // opened with the transfer's type, expected size, date note and file name by a report asking for
  // window addition, its bar fed from every report, closed by the final one, good or not.
  void Update_Download_Progress_Window_Base(const update_content::Progress_Bar_List_Item& item);
  // The selection window's row of a transfer whose report disables separate progress dialogs
  // (`Update_Download_Progress_Or_Failure_Window:...` without failure fields); the user's wish to
  // abort everything is registered for the transfer.
  void Update_Download_Progress_Or_Failure_Window(const app::Update_Check_Progress_Item& report);
  // The expected size as the download window shows it ("#,###.##" and the localised unit).
  std::string Download_Progress_Size_Text(std::uint64_t bytes);
  // A report of the update client as the progress windows take it.
  static update_content::Progress_Bar_List_Item Progress_Window_Item(const app::Update_Check_Progress_Item& report);
  void Cancel_Autoclose_Software_Update_Window() override;
  void Autoclose_Software_Update_Progress_Window();
  bool Get_Autoclose_CCS_Progress_Timer_Needed() const { return autoclose_CCS_Progress_Timer_Needed; }
  // The percentage a report shows; nullopt for an expected size of 0.
  static std::optional<double> Progress_Percentage(std::uint64_t current, std::uint64_t expected);

  // ---------------------------------------------------------------- update check role
  // (TarvelCMAppDelegate_Update_Check.cpp)
  Update_Check_Device Get_Update_Check_Device(bool need_Backpanel) override;
  std::optional<fnd::Date> Get_Update_Check_Recent_Connect_Time() override;
  bool Get_Preference_Test_Mode() override;
  std::optional<std::string> Get_Current_Active_Device_Model_Firmware_String(int purpose) override;
  // The firmware (or PRL) text of the ready device for a purpose (0 information, 1 PRL, 2 firmware).
  std::optional<std::string> Active_Device_Text(int purpose, bool prl);
  std::optional<std::string> Get_Current_Active_Device_Model_Prl_String(int purpose) override;
  std::optional<std::string> Get_Current_Active_Device_Model_Serial_String() override;
  bool Has_Device_History_Log() override;
  void Prune_Device_History_List(const std::string& ccs_Date) override;
  std::optional<std::string> Get_Current_Inactive_Device_Model_Firmware_Strings(int list_Mode) override;
  std::optional<std::string> Get_Current_Inactive_Device_Model_Prl_Strings(int list_Mode) override;
  std::optional<std::string> Get_Current_Inactive_Device_Model_Serial_Strings(int list_Mode) override;
  int Display_CCS_1_Alert(const std::string& message, const std::string& info, bool allow_Ignore, bool allow_Cancel,
                          const std::string& default_Button, const std::string& other_Button) override;
  void Update_Software_Update_Progress_Window(const app::Update_Check_Progress_Item& item) override;
  void Update_Download_Progress_Window(const app::Update_Check_Progress_Item& item) override;
  void Connect_For_Deferred_Update_Check() override;
  void Reveal_Window_For_CCS_User_Accept(bool* skip_List, std::uint32_t invisible_Update_Packages,
                                         std::uint32_t visible_Update_Packages, bool* user_Wants_Cancel) override;
  void Reveal_Window_For_CCS_User_Selection(update_client::Update_Manager* manager, std::uint32_t invisible_Update_Packages,
                                            std::uint32_t visible_Update_Packages, bool* process_Update_List,
                                            bool* something_Was_Old) override;
  bool Get_Window_For_CCS_User_Selection_Info(bool* is_Active, bool* is_Result_Ready,
                                              std::int32_t* final_Button_Setting) override;
  void Set_Window_For_CCS_User_Selection_Closeable(bool closeable) override;
  void Set_Window_For_CCS_User_Selection_Cancelable(bool cancelable) override;
  void Set_Window_For_CCS_User_Selection_Autoclose_Timer(double seconds) override;
  void Close_Window_For_CCS_User_Selection_If_Open() override;
  bool Get_Window_For_CCS_User_Selection_Is_Autoclosing_Soon() override;
  void Set_Window_For_CCS_User_Selection_Abortable_Items_Aborted() override;
  void Set_Window_For_CCS_User_Selection_Failed(const app::Update_Selection_Failure& failure) override;
  void Terminate_For_Update() override;

  // ---- update_content::Update_Windows_Host (the update windows)
  void Zap_Final_User_Message_For_CCS_User_Selection(bool window_Active) override;
  void Record_Final_User_Message_For_CCS_User_Selection(std::uint32_t result) override;
  bool Is_Product_Allowing_User_Declined_Updates() override { return false; }
  // A confirmation of two localised keys with OK and Cancel; 0 for OK.
  int Display_Alert_From_Keys(const std::string& message_Key, const std::string& info_Key);
  // An alert of two localised keys with OK only.
  void Display_Alert_From_Keys_Without_Cancel(const std::string& message_Key, const std::string& info_Key) {
    parts.Display_Alert(Get_Multilanguage_String(message_Key), Get_Multilanguage_String(info_Key), false, false);
  }
  // The last refresh the software-update progress window received (its window comes with the
  // progress windows).
  const std::optional<app::Update_Check_Progress_Item>& Get_Last_Software_Update_Progress() const {
    return last_Software_Update_Progress;
  }

  void Start_Deferred_Update_Check() override;

  // The main window.
  bool Set_Current_Window_Level(app::Window_Level level) override;
  bool Get_Main_Window_Floating_Window_State_Lower_Temporary() override;
  void Reset_Main_Window_Floating_Window_State(bool floating) override;
  void checkWindowFloatSetting() override;
  std::optional<double> Get_Current_Window_Width() override;
  bool Is_Window_Mini_Bar_Size() override { return loaded_Skin_Is_Miniview; }
  std::optional<Size> Get_Drawer_Bar_Image_Size(bool gps) override { return std::nullopt; }
  Size Get_Drawer_Bar_Image_Rect_Size(bool gps) override { return gps ? Size{409, 98} : Size{409, 72}; }
  bool Get_Needs_Bottom_Drawer_Offsets_Reset() override { return needs_Bottom_Drawer_Offsets_Reset; }
  bool Get_Is_Showing_Wifi_Connect_Panels() override { return is_Showing_Wifi_Connect_Panels; }
  void Set_Is_Showing_Wifi_Connect_Panels(bool showing) override { is_Showing_Wifi_Connect_Panels = showing; }
  std::uint64_t Measure_Elapsed_Nanoseconds(std::uint64_t raw_Start) override {
    std::uint64_t now = Get_Raw_Nanosecond_Start_Time();
    return now > raw_Start ? now - raw_Start : 0;
  }
  bool Run_Skin_Description_Alert(const std::string& message, const std::string& informative) override;
  void Add_To_Windows_Tracking_Mice_Array(QWidget* window) override;
  int Get_Windows_Tracking_Mice_Total() override { return windows_Tracking_Mice_Total; }
  QWidget* Get_Windows_Tracking_Mice_Window(int index) override;

  // Help, alerts and settings the buttons show.
  void Open_Help_Page_For_Anchor_Suffix(const std::string& anchor) override;
  void showHelp() override { openHelp(); }
  void openHelp() override;
  void displayNonModalAlert(const std::string& message, const std::string& info) override;
  void showNotification(const std::string& text) override;
  bool isPreferenceSet(const std::string& key, bool default_If_Not_Set) override;
  // This edition's controller has no usage page (`showMyUsage:` is not among its actions).
  bool showMyUsage() override { return false; }
  bool Open_URL(const std::string& url) override;
  std::vector<fnd::Value> getDictionaryArrayForKey(const std::string& key) override;
  void Display_Cannot_Connect_Using_Wifi_Dialog() override;
  void Display_Unimplemented_Feature_Dialog() override;

  // Resources and the bundle.
  std::optional<std::string> Get_Resource_Path(const std::string& partial_Path) override;
  std::optional<std::string> Get_Best_External_User_Storage_Directory(int file_Kind, bool all_Users) override;
  std::optional<std::string> Get_Feature_GPS_Real_Key_For_Name_Key(const std::string& name, std::uint32_t* search_Type) override;
  std::optional<std::string> Get_Feature_GPS_Root_URL_For_Name(const std::string& key) override;
  std::optional<std::string> Get_Application_Bundle_Path() override;
  std::optional<std::string> Get_Application_Bundle_Version() override;
  std::optional<std::string> Get_Application_Executable_Name() override;
  bool Get_Tidewell_Temporarily_Quit() override { return tidewell_Temporarily_Quit; }
  void Set_Tidewell_Temporarily_Quit(bool quit) override { tidewell_Temporarily_Quit = quit; }
  void Launch_Best_Tidewell_App() override;

  // Windows and dialogs of parts this build does not have: each reports itself through
  // app::Not_Available_In_This_Build.
  void openEventManagerWindow() override;
  void openSettingsWindow() override;
  // `openPRLWindow:`: the PRL file window of the current device.
  void openPRLWindow();
  // `openUpdatePRLWindow:` and `doCheckForUpdates:` (the settings dialogs' buttons).
  void openUpdatePRLWindow() override;
  // Also the menu's "Check for Updates…".
  void doCheckForUpdates() override;
  void openMobileInfoWindow() override;
  void doShowProfiles() override;
  void Run_Profiles_Window_For_Current_Device() override;
  bool runModal_GPS_FUNC_PCA() override;
  bool runModal_NMEA_PCA() override;
  bool runModal_GPS_APPS_PCA() override;
  std::optional<std::string> doModalWithString(const std::string& field_List) override;
  int doMasterLockModal(devices::DeviceController* device) override;
  bool Has_My_Networks_Popup_Menu() override { return false; }
  QMenu* getGPSPopupMenu() override;
  void Dispatch_Service_Code(const std::string& code) override;
  void Open_All_User_Cached_Items_Folder() override;
  void Open_User_Cached_Items_Folder() override;
  void Disable_Primary_CCS_URL_Until_Quit() override;
  void Enable_Alternative_CCS_Window_Until_Quit() override;
  bool Get_Enable_Alternative_CCS_Window_Until_Quit() const override { return enable_Alternative_CCS_Window_Until_Quit; }
  void Reveal_Debug_Windows_For_CCS_User_Accept() override;
  void Take_Screen_Shot_With_Alpha_Mask_For_Mac_Preview_PNG() override;
  void Enter_Exit_Test_CCS_Mode_Panel(bool enter_Test_Mode) override;
  void Reveal_Window_For_CCS_Override() override;
  void set_SDK_logging_Level(int level) override;
  void Initiate_CCS_Update_Every_Technology() override;
  void Initiate_CCS_Update_Prl() override;
  void Initiate_CCS_Update_Firmware() override;
  void Enter_Exit_Disable_Text_Logging_Panel(bool block) override;
  void Update_Textfield_In_Tooltip(const std::string& text, const std::string& key) override;
  QWidget* Load_Skinned_Tooltip_View(const std::string& tooltip) override;
  void closeTooltip(const std::string& tooltip) override;

 private:
  std::uint32_t prl_Or_Firmware_Busy_Counter = 0;
  int prl_Update_Recent_Result = 0;
  // firmware and PRL updates
  Device_Update_Parts* Update_Parts() { return parts.Get_Device_Update_Parts(); }
  // The ready device when a main window exists (else none).
  Update_Device_Facts Ready_Update_Device();
  std::string Device_Fingerprint(const Update_Device_Facts& device, bool prl);
  void Write_Update_Event_Record(const Update_Device_Facts& device, const char* message_Type);
  int Display_Update_Alert(const std::string& message_Key, const std::string& info, bool allow_Cancel,
                           const std::string& first_Button_Key, const std::string& second_Button_Key);
  std::optional<std::string> Localized_Or(const std::string& key, const std::string& fallback);
  // Records the user's answer to an offer for the ready device; true when the update goes ahead.
  bool Take_Update_Offer_Answer(Device_Update_Parts* updates, const std::string& fingerprint, int answer);
  std::shared_ptr<update_content::Progress_Bar_List_Item> firmware_Progress_Bar_List_Item;
  update_content::Progress_Record firmware_Progress_Bar_Status;
  std::optional<fnd::Date> firmware_Progress_Bar_Start_Time;
  std::optional<fnd::Value> updated_Devices_List;
  std::uint32_t firmware_Updater_State = 0;
  // `termination_Status` starts at -1 (no updater has ended yet).
  static app::Commandline_Task_Record Fresh_Task_Record() {
    app::Commandline_Task_Record record;
    record.termination_Status = -1;
    return record;
  }
  app::Commandline_Task_Record firmware_Task = Fresh_Task_Record();
  double firmware_Updater_Time_Limit = 600.0;
  std::uint32_t prl_Updater_State = 0;
  // update progress windows
  bool autoclose_CCS_Progress_Timer_Needed = false;
  std::optional<fnd::Date> autoclose_CCS_Progress_Time;
  std::optional<std::string> mVenderName;
  // The named alerts and the network service name (read once).
  app::Controller_Alerts_And_Text alerts_And_Text;
  bool is_Showing_Wifi_Connect_Panels = false;
  bool tidewell_Temporarily_Quit = false;
  app::Feature_File_Strings_Rec cached;
  std::uint32_t number_Of_Firmware_Updates_Dormant = 0;
  bool number_Of_Firmware_Updates_Dormant_Cached = false;
  bool enable_Alternative_CCS_Window_Until_Quit = false;
  // The selection window's recorded result (`Record_Final_User_Message_For_CCS_User_Selection:`).
  bool ccs_User_Selection_Active = false;
  bool ccs_User_Selection_Result_Ready = false;
  std::int32_t ccs_User_Selection_Final_Button = 0;
  bool main_Window_Lowered_Temporarily = false;
  int windows_Tracking_Mice_Total = 0;
  QWidget* windows_Tracking_Mice_Array[4] = {};
};

}  // namespace application
