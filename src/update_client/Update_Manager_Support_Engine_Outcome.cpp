// Update_Manager_Support_Engine: the error states that end a failed check with one alert, and the
// states that end every check: the good-check record, the permission step, the downloads and the
// clean-up of the last state.
#include <fmt/format.h>

#include "controller_api/Controller_Device_Manager_Services.h"
#include "controller_api/Controller_Services.h"
#include "update_client/Update_CCS_Update_List.h"
#include "update_client/Update_Manager.h"
#include "update_client/Update_Manager_Download_Lists.h"
#include "update_client/Update_Manager_GUI.h"
#include "update_client/Update_Manager_Support_Engine.h"
#include "update_client/Update_Manager_URL_Builder.h"
#include "update_content/Update_Manager_Receipts.h"

namespace update_client {

namespace {

const std::string kBanner21(21, '=');
const std::string kPrefix = "*** Error : In Update_Manager:State_Machine_CCS_Update  *** ";

// One row of the error table. State_Error tests alert_1 alone before it passes both keys to Text,
// so a row sets both alerts or neither. A null pair does not always mean silence: 302 shows no
// alert, while 296 chooses its own in State_296.
struct Error_State {
  std::uint16_t state;
  std::vector<const char*> lines;  // the first with the prefix
  const char* alert_1;
  const char* alert_2;
};

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid. It has one row for each state from 290 to 302; a new error state needs a row here,
// or State_Error ends the check without logging a reason.
const std::vector<Error_State>& Error_States() {
  static const char* kSome = "Some sites reachable, but our update site not possible to communicate with fully";
  static const std::vector<Error_State> states = {
      {290, {"Programmer resource error !"}, "CCS_Programmer_Resource_Error_1", "CCS_Programmer_Resource_Error_2"},
      {291, {"No I/O services"}, "CCS_No_IO_Services_1", "CCS_No_IO_Services_2"},
      {292, {"Too many retries XML mismatch. Giving up on CCS update."}, "CCS_Too_Many_Retries_1", "CCS_Too_Many_Retries_2"},
      {293, {"CCS not savable in ~/Library/Application Support/ !"}, "CCS_Files_Not_Savable_1", "CCS_Files_Not_Savable_2"},
      {294, {"INVALID CCS.xml download"}, "CCS_Invalid_CCS_XML_1", "CCS_Invalid_CCS_XML_1"},
      {295, {"Programmer failure, Hardwired CCS URL failed."}, "CCS_Invalid_Hardwired_CCS_URL_1",
       "CCS_Invalid_Hardwired_CCS_URL_2"},
      {296, {"No Reachable External Internet ?"}, nullptr, nullptr},
      {297,
       {kSome, "Some of our servers appear to be using expired https certificates",
        "An update check later on may work, unless the certificate truly is expired, and your computer date is correct"},
       "CCS_Server_Certificate_Expired_1", "CCS_Server_Certificate_Expired_2"},
      {298,
       {kSome, "Some of our servers appear to be using invalid https certificates",
        "An update check later on may work, unless the certificate truly is invalid."},
       "CCS_Server_Certificate_Untrusted_1", "CCS_Server_Certificate_Untrusted_2"},
      {299, {kSome}, "CCS_Servers_No_HTTPS_Established_1", "CCS_Servers_No_HTTPS_Established_2"},
      {300, {"Firewall? Some sites reachable, but not our update site"}, "CCS_Firewalled_Location_On_Internet_1",
       "CCS_Firewalled_Location_On_Internet_2"},
      {301, {kSome}, "CCS_Servers_Not_Responding_Correctly_1", "CCS_Servers_Not_Responding_Correctly_2"},
      {302, {"User aborted"}, nullptr, nullptr},
  };
  return states;
}

}  // namespace

// Looks the state up in the table, logs its lines between two banners, shows its alert if dialogs
// are allowed, and moves to 303. For 291 that gives the prefixed line "No I/O services" and the
// two CCS_No_IO_Services texts. The result false means that the step is done and nothing has to be
// waited for.
bool Update_Manager_Support_Engine::State_Error(std::uint16_t major) {
  for (const Error_State& error : Error_States()) {
    if (error.state != major) continue;
    Log(kBanner21);
    // The prefix goes on the first line alone. State 297 therefore logs three lines, of which the
    // second and third stand without it.
    for (std::size_t i = 0; i < error.lines.size(); ++i) Log(i == 0 ? kPrefix + error.lines[i] : error.lines[i]);
    Log(kBanner21);
    // A check started by the timer leaves its trace in the log and opens no alert. The flag is
    // still valid here because State_315 clears it later.
    if (!suppress_All_Dialogs_Is_From_Timer) {
      // 296 has no alert keys in its row, so it must be tested before alert_1; otherwise it would
      // fall into the last branch and show nothing.
      if (major == 296) {
        Set_Complete_Task_Progress(100, true, false);
        State_296();
      } else if (error.alert_1) {
        Set_Complete_Task_Progress(100, true, false);
        Display_CCS_1_Alert(Text(error.alert_1), Text(error.alert_2), false, false);
      } else {
        Set_Complete_Task_Progress(100, true, false);
      }
    }
    break;
  }
  // Reached with or without a matching row, and with dialogs suppressed too, so a failed check
  // still gets to the clean-up in State_315.
  Advance_State(303);
  return false;
}

// Picks the alert for a missing internet connection from two facts: whether a device is present
// and whether a modem is connected. Without a controller neither can be asked, and no alert
// appears. The result is false on each path, and State_Error does not read it.
bool Update_Manager_Support_Engine::State_296() {
  app::Controller_Update_Check_Services* controller = Controller();
  if (!controller) return false;
  using Device = app::Controller_Update_Check_Services::Update_Check_Device;
  const bool device_Present = controller->Get_Update_Check_Device(true) != Device::None;
  const bool connected = controller->Determine_A_Modem_Truly_Connected();
  // A device that is present but not connected is the one case in which the user can be offered a
  // connection. Connected, with or without a device reported, takes the second branch; no
  // connection and no device takes the last.
  if (!connected && device_Present) {
    Log("*** Error : No internet connection, Prompt User To Connect To CDMA First");
    // The plain text is the fall-back; the device manager, when there is one, supplies the same
    // message with the network service's name inserted.
    std::string info = Text("CCS_No_Reachable_External_Internet_2");
    if (auto* devices = app::Controller_Role<app::Controller_Device_Manager_Services>())
      info = devices->Get_Multilanguage_String_Insert_Network_Service("CCS_No_Reachable_External_Internet_2");
    // The result 0 starts the connection, and other results do nothing more. In both cases
    // State_Error goes on to 303, so the present check ends here.
    if (Display_CCS_1_Alert(Text("CCS_No_Reachable_External_Internet_1"), info, true, true, Text("Connect"),
                            Text("Don't Connect")) == 0)
      controller->Connect_For_Deferred_Update_Check();
  } else if (connected) {
    Log("*** Error : Abnormal Error : This system has no communication path to anyplace on the internet. It cannot "
        "check for updates.");
    Log("*** No new software update was found. An update check later on may work, unless a firewall is blocking all "
        "activity by this program.");
    Display_CCS_1_Alert(Text("CCS_No_Reachable_External_Internet_Device_Active_1"),
                        Text("CCS_No_Reachable_External_Internet_Device_Active_2"), false, false);
  } else {
    Log("*** Error : No internet connection, No devices attached. 'An internet connection is required to perform "
        "updates'");
    Display_CCS_1_Alert(Text("CCS_No_Reachable_External_Internet_Device_Missing_1"),
                        Text("CCS_No_Reachable_External_Internet_Device_Missing_2"), false, false);
  }
  return false;
}

// Runs the states from 303 on. A successful check enters at 304, asks permission in 307 or 308,
// downloads in 310 to 312 and tidies up in 313 to 315. A state that has done its work advances and
// returns false; 308 and 312 return true while they wait and are entered again unchanged.
bool Update_Manager_Support_Engine::State_Ending(std::uint16_t major) {
  app::Controller_Update_Check_Services* controller = Controller();
  Update_Manager_GUI* permission_List = update_Manager->Get_Update_Manager_GUI();
  switch (major) {
    // State_Error comes here, which by-passes the good-check record of 304 as well as the
    // permission and download states.
    case 303: Advance_State(315); return false;
    case 304:
      Log(kBanner21);
      Log("*** SUCCESS in Update_Manager:State_Machine_CCS_Update");
      Log(kBanner21);
      // State_Service goes from the PRL row to 304 without looking at this flag. A cancel made
      // that late is cleared here so that it does not carry over into a later check.
      abort_Soon_User_Cancelled = false;
      if (controller) {
        if (update_content::Update_Manager_Receipts* receipts = controller->Get_Update_Manager_Receipts())
          receipts->Set_Preference_Had_CCS_Good_Check(true);
        controller->Determine_First_Time_Ever_Launched();
      }
      Advance_State(305);
      return false;
    case 305:
      // The found updates are handed to the permission list first and the source list is emptied
      // second; the other order would leave nothing to offer. 310 follows the same order towards
      // the download list.
      if (update_CCS_Update_List) {
        update_CCS_Update_List->Migrate_Updates_To_Download_GUI_List(true);
        update_CCS_Update_List->Empty_List();
      }
      Advance_State(306);
      return false;
    case 306: Advance_State(307); return false;
    case 307: {
      user_Has_Non_Modal_List_Open = false;
      bool pending = false;
      std::uint32_t invisible = 0, visible = 0;
      // Redundant updates are blocked before permission is asked, because the counts found here
      // are passed on to that question. Without a permission list they stay at false and 0.
      if (permission_List) permission_List->Block_Redundant_Updates(&pending, &invisible, &visible);
      // The first match wins: expired certificates, then other bad ones, then servers without
      // HTTPS. With one expired and three without HTTPS the expired text is used. The key is a
      // stem; "_1" and "_2" are added for the alert's two texts.
      if (https_Server_Credential_Bad_Expired != 0) permission_Alert_Key = "CCS_Seems_Up_to_Date_Some_Expired_Certs";
      else if (https_Server_Credential_Bad_Other != 0) permission_Alert_Key = "CCS_Seems_Up_to_Date_Some_Bad_Certs";
      else if (https_Server_HTTPS_Not_Possible != 0) permission_Alert_Key = "CCS_Seems_Up_to_Date_No_Crypto";
      else permission_Alert_Key = "CCS_Already_Up_to_Date";
      if (!suppress_All_Dialogs_Is_From_Timer) {
        if (pending) {
          Set_Complete_Task_Progress(100, true, false);
        } else {
          Reinitialize_Complete_Update_Progress(false, 0, Text("CCS_Progress_No_Updates"));
          Set_Complete_Task_Progress(100, true, true);
        }
      }
      bool download_Wanted = false, something_Old = false, non_Modal_List = false, cancel = false;
      if (permission_List)
        permission_List->Get_Permission_To_Download_If_Needed(&download_Wanted, invisible, visible, &something_Old,
                                                              &non_Modal_List, &cancel);
      user_Has_Non_Modal_List_Open = non_Modal_List;
      // An open non-modal list has not answered yet. With updates pending both flags are forced to
      // true, so that the choice below leads to 308, where the answer is awaited.
      if (non_Modal_List) {
        use_Non_Modal_Progress_List_Window_Only = true;
        if (pending) download_Wanted = something_Old = true;
      }
      // Cancel outranks the other answers. Something old and wanted goes to 308 with a non-modal
      // list and straight to 310 without one; something old but not wanted goes to 315, as does
      // finding nothing old.
      if (cancel) Advance_State(315);
      else if (something_Old) Advance_State(download_Wanted ? (non_Modal_List ? 308 : 310) : 315);
      else {
        if (!suppress_All_Dialogs_Is_From_Timer && pending)
          Display_CCS_1_Alert(Text(permission_Alert_Key + "_1"), Text(permission_Alert_Key + "_2"), false, false);
        Advance_State(315);
      }
      return false;
    }
    case 308: {
      bool download_Wanted = false, needs_Update = false, cancelled_Optional = false;
      // False from the wait means no answer yet, so the state stays at 308 and asks again on the
      // next turn.
      if (permission_List && !permission_List->Wait_Permission_To_Download(&download_Wanted, &needs_Update, &cancelled_Optional))
        return true;
      if (!permission_List) cancelled_Optional = needs_Update = true;
      // The cancelled case is tested first because 309 leads to 310 by itself: the optional
      // updates are removed and the remaining ones are still downloaded.
      Advance_State(cancelled_Optional ? 309 : needs_Update ? 310 : 315);
      return false;
    }
    case 309:
      Log("CCS XML : User wanted to cancel all non mandatory updates. Cancelling them.");
      if (permission_List) permission_List->Cancel_Every_Optional_Update();
      Advance_State(310);
      return false;
    case 310:
      if (permission_List) {
        permission_List->Migrate_Updates_To_Download_List(true);
        permission_List->Empty_List();
      }
      if (controller) controller->Set_Window_For_CCS_User_Selection_Cancelable(true);
      Advance_State(311);
      return false;
    case 311:
      // Taken before the downloads start, since 314 measures the whole download time from it.
      trees.download_Approved_CCS_XML_List_Start_Time = Now();
      update_Manager->Download_Approved_CCS_XML_List(controller, suppress_All_Dialogs_Is_From_Timer,
                                                     suppress_Other_Technologies_Except_Prl,
                                                     suppress_Other_Technologies_Except_Firmware);
      Advance_State(312);
      return false;
    case 312: {
      // The downloads have a state machine of their own in Update_Manager. This state polls it and
      // goes on once it stands at 0 or 41.
      const std::uint16_t downloader = update_Manager->Get_State_Update_Lists().major;
      if (downloader != 0 && downloader != 41) return true;
      Advance_State(313);
      return false;
    }
    case 313:
      if (Update_Manager_Download_Lists* downloads = update_Manager->Get_Update_Manager_Download_Lists())
        downloads->Empty_List();
      Advance_State(314);
      return false;
    case 314: {
      // The selection window, which shows the downloads' progress, closes by itself some time after.
      const double elapsed = trees.download_Approved_CCS_XML_List_Start_Time
                                 ? Now().since(*trees.download_Approved_CCS_XML_List_Start_Time)
                                 : 0.0;
      if (controller && controller->Get_Window_For_CCS_User_Selection_Info(nullptr, nullptr, nullptr)) {
        double delay;
        // The time the window stays open grows with the download time. 45 seconds give 180 (3
        // minutes), 600 give 900 (15 minutes), and 1000 give 2000, logged as 33 minutes because
        // the fraction is cut off. Without a start time, elapsed is 0 and the shortest delay
        // applies.
        if (elapsed <= 60.0) {
          delay = 180.0;
          Log("Note : downloading all took under one minute !");
        } else if (elapsed <= 900.0) {
          delay = 900.0;
        } else {
          delay = 2.0 * elapsed;
        }
        Log(fmt::format("Note : user has install progress list window open, will autoclose in {} minutes",
                        static_cast<int>(delay / 60.0)));
        controller->Set_Window_For_CCS_User_Selection_Closeable(true);
        controller->Set_Window_For_CCS_User_Selection_Autoclose_Timer(delay);
      }
      Advance_State(315);
      return false;
    }
    case 315: return State_315();
    default: return false;
  }
}

// The common end of failed, refused and successful checks. It drops what the check collected,
// renews the timer and returns the engine to state 0, so whatever a new check must not inherit has
// to be reset here.
bool Update_Manager_Support_Engine::State_315() {
  app::Controller_Update_Check_Services* controller = Controller();
  // A window that is about to close by itself is left open, so that the delay set in 314 is not
  // cut short.
  if (controller && !controller->Get_Window_For_CCS_User_Selection_Is_Autoclosing_Soon()) {
    controller->Set_Window_For_CCS_User_Selection_Closeable(true);
    controller->Close_Window_For_CCS_User_Selection_If_Open();
  }
  Log("Note : completed State_Machine_CCS_Update (deleting temp lists) ****");
  // The lists are emptied again because a check can arrive from 303 or 307 without having passed
  // 310 or 313.
  if (update_CCS_Update_List) update_CCS_Update_List->Empty_List();
  if (Update_Manager_GUI* permission_List = update_Manager->Get_Update_Manager_GUI()) permission_List->Empty_List();
  if (Update_Manager_Download_Lists* downloads = update_Manager->Get_Update_Manager_Download_Lists())
    downloads->Empty_List();
  if (transfer_Callbacks) transfer_Callbacks->Dispose_Transfer_Callbacks();
  current_Shared_URL.reset();
  trees.Dealloc_State_Machine_Objects();
  external_Version.reset();
  internal_Version.reset();
  for (Device_Record& record : device_Records) record = Device_Record();
  current_Active_Device_Serials.reset();
  current_Inactive_Device_Serials.reset();
  Update_Manager_URL_Builder* builder = update_Manager->Get_Update_Manager_URL_Builder();
  std::optional<std::string> warning;
  // One warning at most is given, and the builder's comes first; the test mode flag is asked only
  // when the builder has none.
  if (builder && builder->Display_Debug_Build_Safety_Warning())
    warning = "WARNING: THIS IS NOT A SHIPPABLE VERSION : QA TEST SERVER ONLY VERSION. DANGER";
  else if (Get_CCS_Test_Mode_Flag_Cached())
    warning = "WARNING: THIS IS REQUESTING TEST UPDATES, NOT REGULAR PRODUCTIONS UPDATES - DANGER- Use Control-P to exit "
              "QA test mode";
  if (warning) {
    const std::string banner(80, '=');
    Log(banner);
    for (int i = 0; i < 3; ++i) Log(*warning);
    Log(banner);
    app::Console_Log("SERIOUS WARNING : " + *warning);
  }
  update_Manager->Stop_CCS_Eternal_Connection_Update_Timer();
  update_Manager->Start_CCS_Eternal_Connection_Update_Timer();
  // Cleared after the states that read them, so these limits hold for a single check and the next
  // one starts without them.
  suppress_All_Dialogs_Is_From_Timer = false;
  suppress_Other_Technologies_Except_Prl = false;
  suppress_Other_Technologies_Except_Firmware = false;
  if (update_Manager->Get_Needs_Semi_Immediate_Quit()) {
    // The request is taken back before it is acted on, so it is served once. The quit comes after
    // the clean-up above.
    update_Manager->Set_Needs_Semi_Immediate_Quit(false);
    Log("Quitting semi-immediately. Modem already off hook. Complete full updater already launched with no error in "
        "launch.");
    if (controller) controller->Terminate_For_Update();
  }
  Advance_State(0);
  return false;
}

}  // namespace update_client
