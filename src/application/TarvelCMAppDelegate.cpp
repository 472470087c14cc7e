// TarvelCMAppDelegate: construction, the start-up moments, the registry set-up and the start-up
// alert.

#include "application/TarvelCMAppDelegate.h"
#include "skin/Skin_Animation_List.h"
#include "application/Splash_Screen.h"  // the splash window the controller owns

#include "foundation/Application.h"
#include "foundation/Strings.h"

namespace application {

namespace {
// Each use adds a number and the closing bracket, which tells the failed checks apart: 25 for no
// folder path, 20 for bad permissions on a proper folder, 10 for a folder that is not proper, 30
// for library directories that could not be created.
const char* const kAbort_Support_Prefix = "SERIOUS WARNING : Aborting (Installer was not run or shared folder missing attributes)... (";
}

// Step I.
TarvelCMAppDelegate::TarvelCMAppDelegate(Controller_Parts& parts_, fnd::RunLoop& loop_, fnd::Application* application_)
    : parts(parts_), loop(loop_), application(application_) {
  // Tried this early so that the splash can be looked for before the rest of the start-up;
  // awakeFromNib tries again when it fails here.
  resource_Path_Made = parts.Make_Resource_Path();
  if (resource_Path_Made) Load_Splash_Screen();
}

TarvelCMAppDelegate::~TarvelCMAppDelegate() {
  // A header asked for and never needed (a start abandoned early): its tool is waited for and
  // its file removed.
  if (pending_OS_Data) (void)Collect_OS_Data(*pending_OS_Data);
  for (Periodic_Timer& t : timers)
    if (t.timer) t.timer->invalidate();
  // The animation list comes from the parts, which this class does not own and which can outlive
  // it, so the list must not keep a wake handler once the controller goes.
  if (timers[0].timer)
    if (std::shared_ptr<skin::Skin_Animation_List> list = parts.Get_Animation_Timer_Skin_Item_List())
      list->Set_Wake_Handler(nullptr);
  // Another controller may have registered since; its entry is left alone.
  if (app::tarvelCMAppDelegate() == this) app::Set_Tarvel_CM_App_Delegate(nullptr);
}

void TarvelCMAppDelegate::Register_As_Controller() { app::Set_Tarvel_CM_App_Delegate(this); }

void TarvelCMAppDelegate::Terminate_Application() {
  // Counted before the application is asked, so a request is recorded even when there is no
  // application or it refuses.
  ++termination_Requests;
  if (application) application->terminate(this);
}

// Answers whether the termination went ahead, and callers return from their start-up step only
// then. Without an application object the request counts as granted. A refused termination answers
// false, and the start goes on from the next statement. The flag set on success makes
// applicationDidFinishLaunching do nothing if it is still called.
bool TarvelCMAppDelegate::Terminate_During_Startup() {
  Terminate_Application();
  bool went_Ahead = application ? application->isTerminated() : true;
  if (went_Ahead) startup_Abandoned = true;
  return went_Ahead;
}

// Picks the two texts for the kind of problem and answers what the alert returned. Kinds 1 and 2
// share their texts and differ in the last argument, which is false for kind 2 alone. The extra
// string is used by kinds 3 and 4. An unknown kind answers false with no alert and leaves the
// splash open.
bool TarvelCMAppDelegate::Ask_User_To_Abort_Before_Nib_Unpack(unsigned kind, const std::string& extra_Info_String) {
  std::string message, informative;
  switch (kind) {
    case 1:
    case 2:
      message = Get_Multilanguage_String("Main_Installer_Not_Run_On_This_OS_Alert_1");
      informative = Get_Multilanguage_String("Main_Installer_Not_Run_On_This_OS_Alert_2");
      break;
    case 3:
      message = fnd::substitute(Get_Multilanguage_String("Main_Unzip_Skin_File_Failed_Alert_1"), extra_Info_String);
      informative = Get_Multilanguage_String("Main_Unzip_Skin_File_Failed_Alert_2");
      break;
    case 4:
      message = "This application seems to have a corrupt build version; value = '" + extra_Info_String + "'";
      informative = "A corrupt primary Plist resource will probably cause this program to fail (update or repair soon).";
      break;
    default:
      return false;
  }
  // The splash stays on top of other windows and could cover the alert.
  Close_Splash_Screen();
  return parts.Run_Startup_Alert(kind, message, informative, kind != 2);
}

// Step A.
void TarvelCMAppDelegate::awakeFromNib() {
  // The whole step must run once: a second NIB with the same owner would otherwise make the
  // registries, logs and timers again.
  if (primary_File_Owner_NIB_Had_Awake) {
    Log_Error("NOTE : awakeFromNib multiple invoke attempt (File Owner object shared on second NIB)", "");
    return;
  }
  primary_File_Owner_NIB_Had_Awake = true;
  if (!resource_Path_Made) resource_Path_Made = parts.Make_Resource_Path();
  had_Admin_Privileges_At_Launch = parts.User_Is_Admin();
  parts.Create_Log_File_Header();

  // 1-3
  parts.Remove_Debug_Menu_Item();
  // The result decides much of this step: without an update manager the support folder checks, the
  // reload of updatable files and the monitored launches are skipped, and the per-user registry is
  // noted as missing.
  update_Manager_Made = parts.Make_Update_Manager();
  if (update_Manager_Made) {
    parts.Start_Internet_Reachable_At_Launch();
    // 4. Support folder (no repair in this edition).
    Support_Folder_State folder = parts.Check_Support_Folder();
    // These lines only warn. Whether the start stops is decided in step 5, where a folder that is
    // not proper but has good permissions passes.
    if (folder.path) {
      if (!folder.proper)
        Console("SERIOUS WARNING : SERIOUS WARNING : MISSING directory '" + *folder.path + "'");
      else if (!folder.permissions_Good)
        Console("SERIOUS WARNING : SERIOUS WARNING : RW permissions bad on directory '" + *folder.path + "'");
    }
    // 5. Final test.
    if (!folder.path) {
      // The alert's answer is not read for kind 2: termination is requested whatever it was, and
      // the start goes on only if the application did not terminate.
      Ask_User_To_Abort_Before_Nib_Unpack(2, "");
      Console(std::string(kAbort_Support_Prefix) + "25)");
      if (Terminate_During_Startup()) return;
    } else if (!folder.permissions_Good) {
      Ask_User_To_Abort_Before_Nib_Unpack(2, "");
      Console(std::string(kAbort_Support_Prefix) + (folder.proper ? "20)" : "10)"));
      if (Terminate_During_Startup()) return;
    }
    // 6.
    if (!parts.Create_Library_Directories()) {
      Ask_User_To_Abort_Before_Nib_Unpack(2, "");
      Console(std::string(kAbort_Support_Prefix) + "30)");
      if (Terminate_During_Startup()) return;
    }
  }
  // 7. Machine-wide registry cache.
  switch (parts.Make_Machine_Registry()) {
    // Problems with the registries are only noted here, under a number for each cause.
    // Setup_Registry_Items shows at most one of them after launch, and clears numbers 2 and 3
    // first if the registry could be made from its cache.
    case Registry_Outcome::No_Path: complain_When_Safe_Because_Missing_Registry[3] = true; break;
    case Registry_Outcome::No_Object: complain_When_Safe_Because_Missing_Registry[2] = true; break;
    case Registry_Outcome::Bad_Permissions: complain_When_Safe_Because_Permissions_Bad = true; break;
    case Registry_Outcome::Made: break;
  }
  // 8. Per-user registry.
  if (!update_Manager_Made) {
    // Without an update manager Make_User_Registry is not called, and the result is recorded as a
    // missing path.
    complain_When_Safe_Because_Missing_Registry[5] = true;
  } else {
    switch (parts.Make_User_Registry()) {
      case Registry_Outcome::No_Path: complain_When_Safe_Because_Missing_Registry[5] = true; break;
      case Registry_Outcome::No_Object: complain_When_Safe_Because_Missing_Registry[4] = true; break;
      default: break;
    }
  }
  // 9. From here on the debug log is open; it starts with the header.
  if (!resource_Path_Made) resource_Path_Made = parts.Make_Resource_Path();
  Finish_Log_File_Header();
  if (!logs_Made) parts.Make_Diagnostics_Logs();
  // 10. Resource path.
  if (!resource_Path_Made) {
    parts.Beep();
    // True means giving up. Otherwise the feature folder is created and the path tried once more;
    // a second failure requests termination without another alert.
    if (Ask_User_To_Abort_Before_Nib_Unpack(1, "")) {
      Console("SERIOUS WARNING : Aborting (Installer was not run or shared folder missing)...");
      if (Terminate_During_Startup()) return;
    } else {
      parts.Create_Feature_Folder();
      resource_Path_Made = parts.Make_Resource_Path();
      if (!resource_Path_Made) {
        Console("SERIOUS WARNING : Aborting (Installer was not run or shared folder missing, and empty folder recreate failed too)...");
        if (Terminate_During_Startup()) return;
      }
    }
  }
  // 11-13.
  parts.Make_Window_Helpers();
  if (update_Manager_Made) {
    parts.Reload_Updatable_Files();
    Recache_Feature_File_Optimized_Strings();
  }
  parts.Make_Event_Log();
  parts.Make_System_Sleep_Stages();
  logs_Made = true;
  // 14. Skin archives.
  std::vector<std::string> skins = parts.Get_List_Of_Unzippable_Skins();
  if (!skins.empty()) {
    std::string list;
    // Joins the names with a comma and a space: two skins "a" and "b" give "a, b".
    for (const std::string& s : skins) list += (list.empty() ? "" : ", ") + s;
    Log_Error("NOTE: Skins need unzip local caching. Starting unzip storage for : " + list, "");
    if (parts.Unzip_And_Cache_All_Remaining_Skins(skins)) {
      Log_Error("NOTE: Updated Skins unzipped to cache OK", "");
    } else {
      Close_Splash_Screen();
      parts.Beep();
      // The alert names the first skin of the list, which need not be the one that failed. The
      // step ends only when the user agrees to abort and the termination goes ahead; otherwise the
      // start goes on without a complete cache.
      if (Ask_User_To_Abort_Before_Nib_Unpack(3, skins.front()) && Terminate_During_Startup()) return;
    }
  }
  // 15.
  if (update_Manager_Made) parts.Make_Monitored_Launches();
  parts.Make_Embedded_Updates_Installer();
  // 16.
  Choose_Startup_Skin();
  // 17.
  if (!Attach_Skin_Phase_1()) return;
  // Reached only when skin phase 1 succeeded; on failure the step ends above, before the splash
  // timer and the periodic timers are set up.
  Reset_Splash_Screen_Timer();
  Close_Splash_Screen_When_Ready();
  // All three timers start at their normal interval with any earlier boost forgotten;
  // applicationDidFinishLaunching speeds them up at its end.
  for (int which = 0; which < 3; ++which) {
    timers[which].in_Speedboost = false;
    timers[which].speedboost_Start.reset();
    Recreate_Periodic_Timer(Normal_Interval(which), which, false);
  }
  // 18 (the advert refresh timer belongs to another edition).
}

// Step W.
void TarvelCMAppDelegate::applicationWillFinishLaunching() {
  parts.Register_Default_Display_Connection_Timer();
  // Must come first: the main window is made in there, and the checks for window, back panel and
  // drawer below depend on it.
  Initialize_Self_After_Other_Nibs();
  if (std::optional<std::string> version = Get_Application_Bundle_Version_Cached(false)) {
    Log_Error("Starting up application version : " + *version, "");
  } else {
    parts.Display_Alert(Get_Multilanguage_String("k_Invalid_Version_Resource_1"),
                        Get_Multilanguage_String("k_Invalid_Version_Resource_2"), false, false);
    // A missing version is reported to the user first; if the termination is refused, the launch
    // continues without a version line in the log.
    if (Terminate_During_Startup()) return;
  }
  if (!parts.Has_Backpanel()) Log_Error("Note : main NIB window not openned before app finished startup", "");
  if (!parts.Has_Window()) Log_Error("Note : main NIB window openned in a late phase (current_Window was nil)", "");
  // 6. Will-finish hand-shakes, back panel first.
  if (parts.Has_Backpanel()) parts.Backpanel_Will_Finish_Handshake();
  if (parts.Has_Drawer_Manager()) parts.Drawer_Will_Finish_Handshake();
  // 7. Drawer attach.
  if (parts.Has_Backpanel() && parts.Has_Drawer_Manager() && !parts.Drawer_Attached() && Anticipate_Drawer_Dropdowns()) {
    // The attach can bring in new objects, so the back panel's late connections are made again
    // right after it, and the settings are checked only if the drawer is attached by then.
    parts.Drawer_Initialize_For_Window_Attach();
    Reconnect_Any_Newly_Unpacked_NIBS_From_Primary_Object();
    if (parts.Drawer_Attached()) parts.checkSettings();
  }
  // 8. The launchers' lists.
  parts.Repopulate_Launcher_Lists();
  // The skin is attached in six phases spread over the launch: phase 1 ran in awakeFromNib, 2 and
  // 3 run here with a settings check between them, and 4 to 6 follow in
  // applicationDidFinishLaunching.
  Attach_Skin_Phase_2();
  parts.checkSettings();
  Attach_Skin_Phase_3();
}

// Step B.
void TarvelCMAppDelegate::Initialize_Self_After_Other_Nibs() {
  // The flag is raised at the end of this method, so a call after a completed one does nothing.
  if (primary_Application_Mostly_Initialiazed) return;
  parts.Make_Modem_SDK_Driver_Checks();
  // 3-4.
  parts.Load_User_GUI_Preferences();
  // A failed read leaves the fields as they were and does not stop the start; Setup_Registry_Items
  // may read again later.
  if (!Read_Installation_Fingerprint_Into_Fields())
    Console("SERIOUS WARNING : ******* Could not read proper compatible global registry plist (delete and recreate with installer) !");
  // 5. The main window with its back panel and the launch drawer's manager.
  parts.Make_Main_Window();
  // The window title and size limits (window placement and zoom).
  if (Get_Current_Window()) Create_Main_Key_Window_Using_NIB();
  // 6. Late NIB connections.
  if (parts.Has_Window() && parts.Has_Backpanel()) {
    if (Anticipate_Drawer_Dropdowns()) {
      if (!parts.Has_Drawer_Manager()) Log_Error("Note : main NIB window drawer_Manager is yet to be NIB unpacked", "");
      parts.Backpanel_Late_Nib_Connections();
    }
  } else if (parts.Has_Window()) {
    // A missing window or back panel is only logged here, because the steps below test for each
    // part before using it.
    Log_Error("Caution : main NIB window is opening in a late phase (nib_Window_Backpanel lacked introduction)", "");
  } else {
    Log_Error("Note : main NIB window is opening in a late phase (nib_Window nil)", "");
  }
  parts.checkSettings();
  // 9.
  if (parts.Has_Window() && parts.Has_Backpanel()) parts.Backpanel_Reset_Bounds();
  // 10. Nib hand-shakes, back panel first.
  if (parts.Has_Backpanel()) parts.Backpanel_Nib_Handshake();
  if (parts.Has_Drawer_Manager()) parts.Drawer_Nib_Handshake();
  // 11. Override-area check.
  if (resource_Path_Made) {
    Override_Area_Paths paths = parts.Get_Override_Area_Paths();
    if (paths.resource_Override_Str && paths.systemwide_Resource_Root) {
      Log_Error("resource_Override_Str: " + *paths.resource_Override_Str, "");
      Log_Error("temp_Str: " + *paths.systemwide_Resource_Root, "");
    }
    // Both paths must be present and equal apart from letter case: "/Data/Skins" and "/data/skins"
    // match, while a missing path counts as divergent.
    bool match = paths.resource_Override_Str && paths.systemwide_Resource_Root &&
                 fnd::equalsIgnoringCase(*paths.resource_Override_Str, *paths.systemwide_Resource_Root);
    if (!match) {
      Console("SERIOUS WARNING : ERROR ! : bug in Get_Best_External_User_Storage_File_Path has divergent path ! ");
      Log_Error("ERROR ! : bug in Get_Best_External_User_Storage_File_Path has divergent path ! ", "");
      if (paths.systemwide_Resource_Root) {
        Console("SERIOUS WARNING : ERROR ! : Divergent path = " + *paths.systemwide_Resource_Root);
        Log_Error("ERROR ! : Divergent path = " + *paths.systemwide_Resource_Root, "");
      }
      // The alert informs only; the start goes on with the divergent path.
      parts.Display_Alert(Get_Multilanguage_String("Resource_Path_Bad_Programming_Alert_1"),
                          Get_Multilanguage_String("Resource_Path_Bad_Programming_Alert_2"), false, false);
    }
  }
  primary_Application_Mostly_Initialiazed = true;
}

bool TarvelCMAppDelegate::Read_Installation_Fingerprint_Into_Fields() {
  Installation_Fingerprint fingerprint;
  if (!parts.Read_Installation_Fingerprint(&fingerprint)) return false;
  // Only the values that were read replace the fields, so a partial fingerprint keeps the earlier
  // values for the rest.
  if (fingerprint.serial) md5_GUI_Product_Serial = fingerprint.serial;
  if (fingerprint.claimed_Date) md5_GUI_Product_Claimed_Install_Date = fingerprint.claimed_Date;
  if (fingerprint.first_Update_Date) md5_GUI_Product_First_Update_CSS_Install_Date = fingerprint.first_Update_Date;
  return true;
}

void TarvelCMAppDelegate::Reconnect_Any_Newly_Unpacked_NIBS_From_Primary_Object() {
  if (parts.Has_Window() && parts.Has_Backpanel()) parts.Backpanel_Late_Nib_Connections();
}

// Repeats the introductions between drawer manager and back panel until neither asks for more.
// Each round does the nib hand-shakes, asks both sides and, if one still asks, does the final
// hand-shakes. If both are content at the first question, no final hand-shake takes place.
void TarvelCMAppDelegate::Final_Handshakes() {
  int passes = 0;
  for (;;) {
    // a. Nib hand-shakes, this time the drawer manager first.
    if (parts.Has_Drawer_Manager()) parts.Drawer_Nib_Handshake();
    if (parts.Has_Backpanel()) parts.Backpanel_Nib_Handshake();
    // b.
    bool drawer_Asks = parts.Has_Drawer_Manager() && parts.Drawer_Needs_More_Handshakes();
    // Asked in a statement of its own, so the back panel is questioned even when the drawer has
    // already asked for more.
    bool backpanel_Asks = parts.Has_Backpanel() && parts.Backpanel_Needs_More_Handshakes();
    if (!drawer_Asks && !backpanel_Asks) break;
    // c.
    bool last = ++passes > 4;
    // The count goes up only in rounds where a side still asks. Rounds one to four give 1 to 4 and
    // go on; the fifth gives 5, writes the warning, does its final hand-shakes and leaves, so two
    // parts that keep asking cannot hang the launch.
    if (last)
      Console("SERIOUS WARNING : ******* Unresolved unconnected objects claim interdependency issues, despite several introductions !");
    // d.
    if (parts.Has_Drawer_Manager()) parts.Drawer_Final_Handshake();
    if (parts.Has_Backpanel()) parts.Backpanel_Final_Handshake();
    if (last) break;
  }
}

// Step C.
void TarvelCMAppDelegate::applicationDidFinishLaunching() {
  // A termination granted in an earlier step may still be followed by this call; nothing more may
  // be set up then.
  if (startup_Abandoned) return;
  if (!parts.Has_Backpanel() || !parts.Has_Window())
    Console("SERIOUS WARNING : ******* Main window never openned or already closed.");
  Final_Handshakes();
  // Comes after the hand-shakes and before the device manager starts, so registry complaints are
  // shown before hardware work begins.
  Setup_Registry_Items();
  if (parts.Has_Backpanel()) parts.Backpanel_Initialize_Post_Launch();
  Log_Error("applicationDidFinishLaunching - Hardware Attaching soon", "");
  if (parts.Has_Backpanel()) {
    parts.Backpanel_Initialization_After_App_Done_Launching();
    parts.Start_Device_Manager();
  }
  Attach_Skin_Phase_4();
  // Raised between skin phases 4 and 5, while the "fully" flag waits for phase 5 and the device
  // history log; code that tests these flags depends on this order.
  primary_Application_Almost_Initialiazed = true;
  Attach_Skin_Phase_5();
  parts.Make_Device_History_Log();
  primary_Application_Fully_Initialiazed = true;
  if (parts.Has_Backpanel() && parts.Has_Window()) parts.Backpanel_Redisplay();
  // 7. Single instance.
  if (parts.Is_Already_Running()) {
    parts.Display_Alert(Get_Multilanguage_String("k_Already_Running_1"),
                        Get_Multilanguage_String("k_Already_Running_2"), false, false);
    // If the termination is refused, this copy carries on with the launch beside the running one.
    if (Terminate_During_Startup()) return;
  }
  Determine_First_Time_Ever_Launched();
  Log_Error("applicationDidFinishLaunching - Hardware Attaching...", "");
  parts.Make_Hardware_Registration_Callbacks();
  Attach_Skin_Phase_6();
  if (parts.Has_Backpanel()) parts.Backpanel_Redisplay();
  Create_Status_Bar_Menu();  // the status-bar menu where the desktop has a tray
  Speedup_Boost_All_Timers_Ten_Seconds();
  Log_Error("applicationDidFinishLaunching - running", "");
}

void TarvelCMAppDelegate::Determine_First_Time_Ever_Launched() {
  // The answer rests on an earlier good check with the update server, not on a count of launches.
  has_Ever_Contacted_CCS_Before = parts.Had_Good_Update_Server_Check();
}

// Step D.
void TarvelCMAppDelegate::Setup_Registry_Items() {
  // 1. Eternal identity.
  if (!parts.Check_Guid_Fingerprint_Exists()) {
    // Set before the alert. It holds back the cache alert below and the single complaint at the
    // end, so one missing identity does not lead to a row of alerts.
    eternal_Global_Registry_Warned_Once = true;
    parts.Registry_Alert("Open_Reinstall_Application_Alert", 0);
    // Read again after the alert, as the files may have changed since the first read during
    // start-up.
    if (!Read_Installation_Fingerprint_Into_Fields())
      Console("SERIOUS WARNING : ******* Could not read proper compatible global registry plist (delete and recreate with installer) !");
  }
  // 2-4. Machine-wide registry cache.
  if (!parts.Shared_Registry_Cache_Good() && !eternal_Global_Registry_Warned_Once && !shared_Global_Registry_Warned_Once) {
    shared_Global_Registry_Warned_Once = true;
    parts.Registry_Alert("Open_Cached_Preferences_Deleted_Alert", 0);
  }
  // On a first start the machine-wide registry is made only here, from the cache made in step 2:
  // the complaint of start-up step A that it was missing no longer holds.
  if (parts.Make_Registry_From_Cache())
    complain_When_Safe_Because_Missing_Registry[2] = complain_When_Safe_Because_Missing_Registry[3] = false;
  // 5. Eternal registry.
  switch (parts.Make_Eternal_Registry()) {
    // For the eternal registry a missing path is 7 and a missing object 8; for the receipts below
    // the order is reversed, with 10 for the path and 9 for the object.
    case Registry_Outcome::No_Path: complain_When_Safe_Because_Missing_Registry[7] = true; break;
    case Registry_Outcome::No_Object: complain_When_Safe_Because_Missing_Registry[8] = true; break;
    case Registry_Outcome::Bad_Permissions: complain_When_Safe_Because_Permissions_Bad = true; break;
    case Registry_Outcome::Made: break;
  }
  // 6. Receipts.
  switch (parts.Make_Receipts()) {
    case Registry_Outcome::No_Path: complain_When_Safe_Because_Missing_Registry[10] = true; break;
    case Registry_Outcome::No_Object: complain_When_Safe_Because_Missing_Registry[9] = true; break;
    case Registry_Outcome::Bad_Permissions: complain_When_Safe_Because_Permissions_Bad = true; break;
    case Registry_Outcome::Made: break;
  }
  // 7. One complaint at most.
  if (eternal_Global_Registry_Warned_Once || shared_Global_Registry_Warned_Once) return;
  // The lowest number wins: with 5 and 9 both noted, only 5 is shown. Entry 0 is not looked at,
  // since 0 is the number passed with alerts that have no such cause.
  for (int n = 1; n <= 10; ++n) {
    if (complain_When_Safe_Because_Missing_Registry[n]) {
      shared_Global_Registry_Warned_Once = true;
      parts.Registry_Alert("Open_Registry_Missing_Or_Not_Creatable_Alert", n);
      return;
    }
  }
  // Reached only when nothing is missing, so a permissions problem never hides a missing registry.
  if (complain_When_Safe_Because_Permissions_Bad) {
    shared_Global_Registry_Warned_Once = true;
    parts.Registry_Alert("Open_Preferences_Bad_Permissions_Alert", 0);
  }
}

}  // namespace application
