#pragma once
// Update_Manager: the facade of the update client. The controller makes one and keeps it for the
// whole run; every module reaches the update objects, the registry of storage paths, the task
// runner and the storage operations through it.
//
// It owns the registry (made at once, with the per-user support folder) and, from the first check,
// download or task operation on, the worker objects (check engine, downloader, lists, history,
// library loader, URL builder) and one slot per technology update library. The CCS reply list, the
// history, the library loader and the URL builder are its own; the check engine and the downloader
// come from the factories given at construction (a worker without a factory stays empty and the
// operations that need it answer false or do nothing).
//
// One repeating timer, in the default run-loop mode only, steps the check engine and the downloader:
// every 0.2 s while both are idle, every 0.1 s while either is busy; each machine is stepped at most
// twice a tick. A tick while both are idle does nothing, so the timer rests meanwhile (it stays
// valid, with no fire date planned) and a state setter that starts a machine wakes it for the next
// tick on its schedule (its first fire plus whole periods), the tick a timer that never rested
// would have had. A tick that ends by an exception blocks the timer for the rest of the run (reported
// once). Storage: see Update_Manager_Storage.cpp. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app_services/Commandline_Task_Record.h"
#include "foundation/Bytes.h"
#include "foundation/Date.h"
#include "foundation/RunLoop.h"
#include "update_client/Application_Support_Folder.h"
#include "update_client/Update_Manager_Downloader.h"
#include "update_client/Update_Manager_Support.h"
#include "update_client/Update_State_Pair.h"
#include "update_client/Update_Technology_Type.h"
#include "update_content/Update_Manager_Registry.h"
#include "update_content/Update_Manager_Registry_Owner.h"

namespace app {
class Controller_Services;
}

namespace update_client {

using app::Commandline_Task_Record;

// Worker objects of later roads; held as opaque objects until they come.
class Update_Manager_Download_Lists;
class Update_CCS_Update_List;
class Update_Manager_GUI;
class Update_Manager_History;
class Update_Manager_Bundle_Loader;
class Update_Manager_URL_Builder;
class Update_Library;

// How the storage operations make folders: with default attributes (private to the
// user) or shared by every user of the product (the product's group, set-group-ID, never writable by
// everybody).
enum class Folder_Attributes { Default, Shared };

class Update_Manager : public update_content::Update_Manager_Registry_Owner {
 public:
  static constexpr std::uint32_t kTick_Idle_Marker = 0x4321DCBA;
  static constexpr std::uint32_t kTick_Running_Marker = 0x1234ABCD;
  static constexpr double kSlow_Interval = 0.2;
  static constexpr double kFast_Interval = 0.1;

  // Makers of the worker objects, called once by Initialize_Update_Manager_If_Needed.
  struct Worker_Factories {
    std::function<std::unique_ptr<Update_Manager_Support>()> make_Support;
    std::function<std::unique_ptr<Update_Manager_Downloader>()> make_Downloader;
    // The update library classes built into the program, by technology (the library loader's
    // first choice); an empty function or a null answer: none built in.
    std::function<std::shared_ptr<Update_Library>(Update_Technology_Type)> built_In_Libraries;
  };

  // `init`: the support folder, the registry and the default storage area; the timer's run loop is
  // `loop` (the calling thread's when null).
  explicit Update_Manager(fnd::RunLoop* loop = nullptr, Worker_Factories factories = {});
  ~Update_Manager() override;
  Update_Manager(const Update_Manager&) = delete;
  Update_Manager& operator=(const Update_Manager&) = delete;

  // Makes the worker objects and the variable timer on the first call; later calls do nothing.
  void Initialize_Update_Manager_If_Needed();

  // ---- facade
  void Fetch_CCS_XML_Update_List(const void* requester, bool sent_From_Automatic_Check);
  void Fetch_Limited_CCS_XML_Update_List(const void* requester, bool sent_From_Automatic_Check, bool sent_From_Prl_Check,
                                         bool sent_From_Firmware_Check);
  void Download_Approved_CCS_XML_List(const void* requester, bool sent_From_Automatic_Check, bool sent_From_Prl_Check,
                                      bool sent_From_Firmware_Check);
  bool Determine_CCS_Updates_Active();
  bool Launch_Commandline_Task(Commandline_Task_Record* record, const std::string& executable_Path,
                               const std::optional<std::string> (&arguments)[7], bool spawn_Definitely_Has_Mac_Gui);
  bool Is_Task_Still_Launched(Commandline_Task_Record* record);
  void Delete_Temp_Task_Outputfile(Commandline_Task_Record* record);

  // ---- accessors (not owned by the caller; nullptr while absent)
  Update_Manager_Support* Get_Update_Manager_Support() const { return update_Manager_Support.get(); }
  Update_Manager_Downloader* Get_Update_Manager_Downloader() const { return update_Manager_Downloader.get(); }
  Update_Manager_Download_Lists* Get_Update_Manager_Download_Lists() const { return update_Manager_Download_Lists.get(); }
  Update_CCS_Update_List* Get_Update_CCS_Update_List() const { return update_CCS_Update_List.get(); }
  Update_Manager_GUI* Get_Update_Manager_GUI() const { return update_Manager_GUI.get(); }
  Update_Manager_History* Get_Update_Manager_History() const { return update_Manager_History.get(); }
  Update_Manager_Bundle_Loader* Get_Update_Manager_Bundle_Loader() const { return update_Manager_Bundle_Loader.get(); }
  Update_Manager_URL_Builder* Get_Update_Manager_URL_Builder() const { return update_Manager_URL_Builder.get(); }
  update_content::Update_Manager_Registry* Get_Update_Manager_Registry() const { return update_Manager_Registry.get(); }
  Application_Support_Folder* Get_Application_Support_Folder() { return &application_Support_Folder; }
  bool Get_Already_Did_CCS_Check_Once_This_Boot() const { return already_Did_CCS_Check_Once_This_Boot; }
  void Set_Already_Did_CCS_Check_Once_This_Boot(bool done) { already_Did_CCS_Check_Once_This_Boot = done; }
  bool Get_Needs_Semi_Immediate_Quit() const { return needs_Semi_Immediate_Quit; }
  void Set_Needs_Semi_Immediate_Quit(bool quit) { needs_Semi_Immediate_Quit = quit; }
  Update_State_Pair Get_State_CCS_Update() const { return state_CCS_Update; }
  void Set_State_CCS_Update(Update_State_Pair state) {
    state_CCS_Update = state;
    if (state.major != 0) Wake_Variable_Timer();
  }
  Update_State_Pair Get_State_Update_Lists() const { return state_Update_Lists; }
  void Set_State_Update_Lists(Update_State_Pair state) {
    state_Update_Lists = state;
    if (state.major != 0) Wake_Variable_Timer();
  }
  // The controller, looked up once and kept; nullptr (with a console line) when there is none.
  app::Controller_Services* Get_Cached_TarvelCMAppDelegate();

  // ---- technology library slots (the library loader fills them)
  using Library = std::shared_ptr<Update_Library>;
  Library Get_Preferred_Networks_Update_Library() const { return preferred_Networks_Update_Library; }
  void Set_Preferred_Networks_Update_Library(Library library) { preferred_Networks_Update_Library = std::move(library); }
  Library Get_Application_Packages_Library() const { return application_Packages_Library; }
  void Set_Application_Packages_Library(Library library) { application_Packages_Library = std::move(library); }
  Library Get_Broadband_Networks_Update_Library() const { return broadband_Networks_Update_Library; }
  void Set_Broadband_Networks_Update_Library(Library library) { broadband_Networks_Update_Library = std::move(library); }
  Library Get_Common_Items_Library() const { return common_Items_Library; }
  void Set_Common_Items_Library(Library library) { common_Items_Library = std::move(library); }
  Library Get_Tidewell_Update_Library() const { return tidewell_Update_Library; }
  void Set_Tidewell_Update_Library(Library library) { tidewell_Update_Library = std::move(library); }
  Library Get_Feature_File_Updates_Library() const { return feature_File_Updates_Library; }
  void Set_Feature_File_Updates_Library(Library library) { feature_File_Updates_Library = std::move(library); }
  Library Get_Modem_Image_Library() const { return modem_Image_Library; }
  void Set_Modem_Image_Library(Library library) { modem_Image_Library = std::move(library); }
  Library Get_Voip_Update_Library() const { return voip_Update_Library; }
  void Set_Voip_Update_Library(Library library) { voip_Update_Library = std::move(library); }
  Library Get_PRL_Update_Library() const { return prl_Update_Library; }
  void Set_PRL_Update_Library(Library library) { prl_Update_Library = std::move(library); }
  Library Get_Wimax_Profiles_Update_Library() const { return wimax_Profiles_Update_Library; }
  void Set_Wimax_Profiles_Update_Library(Library library) { wimax_Profiles_Update_Library = std::move(library); }

  // ---- variable timer
  // `Awake_Update_Manager_Variable_Timer:`: one tick.
  void Awake_Update_Manager_Variable_Timer();
  // `Reset_Update_Manager_Variable_Timer_If_Logical:`: true slows the timer to 0.2 s, false speeds
  // it up to 0.1 s; nothing when it already runs at that speed or is not valid.
  void Reset_Update_Manager_Variable_Timer_If_Logical(bool slow_Down);
  // The timer's period now; 0 before initialisation.
  double Get_Variable_Timer_Interval() const;
  // Whether the timer rests (valid, no tick planned) while both machines are idle.
  bool Get_Variable_Timer_Resting() const;

  // ---- technology numbers
  // `Copy_Update_Descriptive_String:` (log text) and `Copy_Update_User_Descriptive_String:` (text
  // shown to the user); "undefined" for any number without a text.
  static std::string Copy_Update_Descriptive_String(Update_Technology_Type technology);
  std::string Copy_Update_User_Descriptive_String(Update_Technology_Type technology) const;
  // True for 2, 13 and 19 while the controller exists.
  bool Determine_Technology_Always_One_Url(Update_Technology_Type technology);
  // "1.5 MBytes", "97.7 KBytes", "99998 Bytes", "2.0 Gigabytes".
  std::string Get_CCS_List_Size_Description(std::uint64_t bytes) const;

  // Description dictionaries of the permission dialogs.
  static std::optional<std::string> Extract_Best_Short_Description(const fnd::Value& description);
  static std::optional<std::string> Extract_Best_Semi_Short_Description(const fnd::Value& description);

  // ---- storage (Update_Manager_Storage.cpp)
  std::optional<std::string> Get_Best_External_User_Storage_File_Path(update_content::Supported_File_Enum kind,
                                                                      bool all_Users);
  std::optional<std::string> Reveal_Enclosing_Folder_In_Finder(update_content::Supported_File_Enum kind, bool all_Users);
  std::optional<std::string> Reveal_File_In_Finder(update_content::Supported_File_Enum kind, bool all_Users);
  bool Create_Best_Location_New_Empty_Library_Directory(update_content::Supported_File_Enum kind, bool all_Users) override;
  bool Create_Best_Location_New_Empty_Library_Directories(const void* unused = nullptr);
  bool Recreate_Default_User_Storage_Area();
  bool Store_Supported_File_To_Best_Location(const fnd::Bytes& data, update_content::Supported_File_Enum our_File_Enum);
  bool Store_Supported_File_To_Best_Location_And_Reload(const fnd::Bytes& data,
                                                        update_content::Supported_File_Enum our_File_Enum,
                                                        bool reload_Into_Current_Threads);
  // Writes `data` as `desired_File_Name` in the kind's folder, in the technology subfolder when one
  // is named; `new_File_Name` and `new_File_Full_Path` get the name and path written. Names that would
  // leave their folder ("..", "/" inside) are refused.
  bool Store_Download_Named_Item_To_Sub_Path_Location(const fnd::Bytes& data, update_content::Supported_File_Enum our_File_Enum,
                                                     Update_Technology_Type desired_Technology_Subfolder_ID,
                                                     const std::string& desired_Technology_Subfolder_Name,
                                                     const std::string& desired_File_Name, std::string* new_File_Name,
                                                     std::optional<std::string>* new_File_Full_Path);
  bool Trash_Or_Delete_CCS_Cache_File();

  // Class operations on paths.
  static bool Create_Directory_Path_And_Permissions_If_Needed(const std::optional<std::string>& path);
  static bool Create_Directories_Of_Path(const std::optional<std::string>& path, Folder_Attributes attributes);
  static bool Create_Directory_If_Needed(const std::string& path, Folder_Attributes attributes);
  static std::string Remove_Illegal_Path_Separators_From_Input(const std::string& input);
  static bool Has_Preceding_Directory_Separator(const std::string& text);

  // Update_Manager_Registry_Owner
  std::optional<std::string> Get_Support_Folder_Path() override { return application_Support_Folder.Get_Support_Folder_Path(); }

  // ---- automatic checks (Update_Manager_Automatic_Checks.cpp)
  // The long timer: a check every `updateDays` days (1 to 40000), counted from the end of the last
  // check; a due moment that cannot start a check comes back 300 s later. The short timer: one
  // check per launch, a minute after the controller first finds a usable connection. The
  // controller's slow watchdog tick runs the two tests; the permit reads the receipts database's
  // record of the last check.
  static constexpr double kLong_Timer_Retry_Seconds = 300.0;
  static constexpr double kShort_Timer_Minimum_Seconds = 60.0;
  void Start_CCS_Eternal_Connection_Update_Timer();
  void Stop_CCS_Eternal_Connection_Update_Timer() { update_Recheck_Timer_Started = false; }
  void Start_CCS_Eternal_Connection_Update_Timer_If_Needed();
  void Cache_CCS_Update_Timer_Limit();
  std::uint32_t Get_Cached_Auto_CCS_Long_Update_Timer();
  void Check_CCS_Eternal_Connection_Update_Timer_And_Update();
  void Start_CCS_5_Minute_Connection_Update_Timer();
  void Stop_CCS_5_Minute_Connection_Update_Timer() { update_CCS_5_Minute_Timer_Started = false; }
  void Start_CCS_5_Minute_Connection_Update_Timer_If_Needed();
  void Cache_CCS_Update_Timer_Short_Limit() { cached_Auto_CCS_Short_Update_Timer = 10; }
  std::uint32_t Get_Cached_Auto_CCS_Short_Update_Timer();
  void Check_CCS_5_Minute_Connection_Update_Timer_And_Update();
  bool Logged_Timers_Permit_A_New_CCS_Access(bool from_Short_Timer);
  bool Get_Update_Recheck_Timer_Started() const { return update_Recheck_Timer_Started; }
  bool Get_Update_CCS_5_Minute_Timer_Started() const { return update_CCS_5_Minute_Timer_Started; }
  float Get_Weekly_Timer_CCS_Update_Checked_Total_Seconds_Extra() const {
    return weekly_Timer_CCS_Update_Checked_Total_Seconds_Extra;
  }

  // ---- internet reachability probes (Update_Manager_Reachability.cpp)
  // Two slots of `host_Reachable`: `check` false is slot 0, the probe at launch ("At_Launch");
  // true is slot 1, the reconfirmation. A probe asks whether `Reachability_Test_Host` can be
  // reached (platform::checkReachabilityByName) on a thread of its own; its result is stored on
  // this manager's run loop, which then hands it to the controller. `pending` is set before the
  // thread starts and cleared with the result, so one slot never has two probes at once.
  struct Host_Reachable_Slot {
    bool initialized = false;     // a probe has finished
    bool pending = false;         // a probe runs
    bool host_Reachable = false;  // the reachability query itself succeeded
    std::uint32_t flags = 0;      // the reachability flags it answered
  };
  // The user default naming `Reachability_Test_Host` ("host" or "host:port", port 80 when none).
  static constexpr const char* kReachability_Test_Host_Key = "Reachability Test Host";
  static constexpr const char* kReachability_Test_Host_Default = "www.ostrowave.com";
  std::string Reachability_Test_Host() const;
  // `Start_Internet_Reachable_If_Needed:`: starts a probe for the slot unless one has finished or
  // runs; slot 1 forgets a finished probe first (unless one runs), so each call can reconfirm.
  void Start_Internet_Reachable_If_Needed(bool check);
  void Start_Internet_Reachable_At_Launch_If_Needed() { Start_Internet_Reachable_If_Needed(false); }
  void Start_Internet_Reachable_Reconfirmation_If_Needed() { Start_Internet_Reachable_If_Needed(true); }
  // `Was_Internet_Reachable:check:`: before the slot's probe has finished, false with *unknown
  // true for slot 0 and false for slot 1; after it, *unknown false and true when the query
  // succeeded with the reachable flag (2) and without the connection-required flag (4).
  bool Was_Internet_Reachable(bool* unknown, bool check) const;
  bool Was_Internet_Reachable_At_Launch(bool* unknown) const { return Was_Internet_Reachable(unknown, false); }
  bool Was_Internet_Reachable_Reconfirmation(bool* unknown) const { return Was_Internet_Reachable(unknown, true); }
  Host_Reachable_Slot Get_Host_Reachable_Slot(bool check) const;
  // `Inform_Gui_Possible_Connectivity_Change_Result:`: hands a probe's result to the controller
  // once it is almost initialised.
  static void Inform_Gui_Possible_Connectivity_Change_Result(bool result);

 private:
  // The slots and the loop the results go to, shared with the probe threads; the holder lets go
  // of the loop when the manager ends, so a late probe posts nowhere.
  struct Reachability_Probes;
  struct Reachability_Probes_Holder {
    ~Reachability_Probes_Holder();
    std::shared_ptr<Reachability_Probes> probes;
  };
  Reachability_Probes& Get_Reachability_Probes() const;
  mutable Reachability_Probes_Holder host_Reachable;

  bool Make_Support_Folder_Twice();
  void Schedule_Variable_Timer(double interval);
  bool Step_Machine(bool engine);
  // After a tick (and at the start): rest while both machines are idle. A wake plans the next tick
  // on the schedule when the timer rests.
  void Rest_Variable_Timer_If_Idle();
  void Wake_Variable_Timer();

  fnd::RunLoop* loop_ = nullptr;
  Worker_Factories factories_;

  std::optional<fnd::Date> start_Weekly_Timer_CCS_Update_Date;
  bool update_Recheck_Timer_Started = false;
  bool weekly_Timer_CCS_Update_Checked_Once = false;
  float weekly_Timer_CCS_Update_Checked_Total_Seconds_Extra = 0;
  std::optional<fnd::Date> start_5_Minute_Timer_CCS_Update_Date;
  bool update_CCS_5_Minute_Timer_Started = false;
  bool already_Did_CCS_Check_Once_This_Boot = false;

  Application_Support_Folder application_Support_Folder;
  std::unique_ptr<update_content::Update_Manager_Registry> update_Manager_Registry;
  std::unique_ptr<Update_CCS_Update_List> update_CCS_Update_List;
  std::unique_ptr<Update_Manager_Downloader> update_Manager_Downloader;
  std::unique_ptr<Update_Manager_History> update_Manager_History;
  std::unique_ptr<Update_Manager_Bundle_Loader> update_Manager_Bundle_Loader;
  std::unique_ptr<Update_Manager_Support> update_Manager_Support;
  std::unique_ptr<Update_Manager_URL_Builder> update_Manager_URL_Builder;
  std::unique_ptr<Update_Manager_Download_Lists> update_Manager_Download_Lists;
  std::unique_ptr<Update_Manager_GUI> update_Manager_GUI;

  Library application_Packages_Library, modem_Image_Library, common_Items_Library, tidewell_Update_Library,
      voip_Update_Library, prl_Update_Library, feature_File_Updates_Library, preferred_Networks_Update_Library,
      wimax_Profiles_Update_Library, broadband_Networks_Update_Library;

  app::Controller_Services* cached_Main_Delegate = nullptr;
  std::shared_ptr<fnd::Timer> update_Manager_Variable_Timer;
  double variable_Timer_Origin = 0;  // the timer's first fire on the loop clock's uptime
  bool update_Manager_Variable_Timer_Fastest = false;
  bool update_Manager_Memory_Initilized = false;
  std::uint32_t safety_Soft_Mutex_Reetry_Block = kTick_Idle_Marker;
  bool safety_Soft_Mutex_Reetry_Block_Violated = false;
  int tick_Modal_Depth = 0;  // the modal runs going on when the running tick began
  Update_State_Pair state_CCS_Update;
  Update_State_Pair state_Update_Lists;
  bool needs_Semi_Immediate_Quit = false;
  std::uint32_t cached_Auto_CCS_Long_Update_Timer = 0;
  std::uint32_t cached_Auto_CCS_Short_Update_Timer = 0;
  std::uint32_t already_Busy_CCS_Debug_Counter = 0;
  bool Automatic_Check_Device_Test();
};

}  // namespace update_client
