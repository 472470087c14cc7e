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
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app_services/Controller_Logging.h"
#include "app_services/XML_Scan.h"
#include "application/Controller_Parts.h"
#include "controller_api/Controller_Device_Manager_Services.h"
#include "controller_api/Controller_Device_Services.h"
#include "controller_api/Controller_Dialog_Services.h"
#include "controller_api/Controller_Main_Window_Services.h"
#include "controller_api/Controller_Main_Window_View_Services.h"
#include "controller_api/Controller_Profiles_And_Gps_Services.h"
#include "controller_api/Controller_Services.h"
#include "controller_api/Controller_Skin_Services.h"
#include "controller_api/Controller_Skin_Window_Services.h"
#include "controller_api/Controller_Update_Services.h"
#include "foundation/Application.h"
#include "foundation/Date.h"
#include "foundation/RunLoop.h"
#include "skin/Skin_Geometry.h"

namespace application {

class System_Sleep_Stages;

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
                            public app::Controller_Profiles_And_Gps_Services {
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
  void Determine_First_Time_Ever_Launched();
  bool Get_Has_Ever_Contacted_CCS_Before() const { return has_Ever_Contacted_CCS_Before; }
  bool Anticipate_Drawer_Dropdowns() const { return true; }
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
  bool Get_Default_Parent_Window_Large_Image_Rect(skin::Skin_Rect* rect) override;
  bool Get_Default_Parent_Window_Minibar_Image_Rect(skin::Skin_Rect* rect) override;
  // The panel image and its mask: the loaded skin's window art, whose alpha is the window's shape.
  const QImage* Get_Default_Parent_Window_Image(bool minibar) override;
  const QImage* Get_Default_Parent_Window_Mask_Image(bool minibar) override { return Get_Default_Parent_Window_Image(minibar); }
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
  void Awake_From_Slow_Timer_Watchdog();
  void Awake_From_Slower_Timer_Watchdog();
  // The timer of 0 (animation), 1 (slow) or 2 (slower); nullptr before it is made.
  const std::shared_ptr<fnd::Timer>& Get_Timer(int which) const { return timers[which].timer; }
  bool Get_Timer_In_Speedboost(int which) const { return timers[which].in_Speedboost; }
  std::uint32_t Get_Timer_Guard(int which) const { return timers[which].guard; }
  void Set_Check_UI_And_Cached_UI_Needs_Recheck(bool flag) { check_UI_And_Cached_UI_Needs_Recheck = flag; }
  void Set_Needs_Bottom_Drawer_Offsets_Reset(bool flag) { needs_Bottom_Drawer_Offsets_Reset = flag; }
  bool Get_Needs_Bottom_Drawer_Offsets_Reset() const { return needs_Bottom_Drawer_Offsets_Reset; }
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
  bool Determine_A_Modem_Truly_Connected();
  bool Set_All_Active_Modems_Offline();
  void Schedule_Internet_Path_Validation_Check() override { issue_Internet_Path_Validation_Check_Soon = true; }
  void Inform_Gui_Possible_Connectivity_Change_Result(bool result);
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
  void verifyTerminate(skin::Skinnable_Window_View*) override { Terminate_Application(); }
  void displayAlert(const std::string& message, const std::string& info, bool allow_Ignore, bool allow_Cancel) override {
    parts.Display_Alert(message, info, allow_Ignore, allow_Cancel);
  }
  void Run_Alert_Panel(const std::string& title, const std::string& message, const std::string& button) override {
    parts.Run_Abort_Panel(message);
  }

  // ---------------------------------------------------------------- dialogs
  void Close_Splash_Screen_If_Visible() override { parts.Close_Splash_Screen(); }
  void Close_Splash_Screen() override { parts.Close_Splash_Screen(); }
  void Beep() override { parts.Beep(); }
  void Terminate_Application() override;

  // ---------------------------------------------------------------- edition tests (this edition)
  bool Is_Product_Allowing_Wimax() const { return true; }
  bool Is_Product_Allowing_Auto_CCS_On_Very_First_Launch() const { return true; }
  bool Is_Product_Insisting_Auto_Without_Prompts_CCS_On_Very_First_Launch() const { return true; }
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
  bool Is_Product_Allowing_Tidewell() const { return false; }
  bool Is_Product_Allowing_User_Declined_Updates() const { return false; }
  bool Is_Product_Allowing_OS_10_6_Reported_To_CCS() const { return false; }
  bool Is_Product_Allowing_OS_10_7_Reported_To_CCS() const { return false; }
  bool Is_Product_Allowing_OS_10_8_Reported_To_CCS() const { return false; }
  bool Is_Product_Allowing_Skip_CCS_Expert_Window_List() const { return false; }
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

  void Speedup_Boost(int which);
  void Slowdown_To_Normal_Speed_If_Needed(int which);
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

  // timers
  Periodic_Timer timers[3];
  std::uint64_t g_Timer_Start_Backpanel_checkUI = 0;
  bool check_UI_And_Cached_UI_Needs_Recheck = false;
  bool all_Windows_Should_Update_In_Case_White = false;

  // shutdown
  bool app_Quitting_Now = false;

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

  std::optional<std::string> internal_Bundle_Version;
};

}  // namespace application
