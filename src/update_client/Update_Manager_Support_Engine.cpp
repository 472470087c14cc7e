// Update_Manager_Support_Engine: the state table, the preparation states, the CCS request and its
// judgement, and the two-site probe.
#include "update_client/Update_Manager_Support_Engine.h"

#include <fmt/format.h>

#include "controller_api/Controller_CCS_Request_Services.h"
#include "controller_api/Controller_Services.h"
#include "controller_api/Controller_Update_Services.h"
#include "foundation/Strings.h"
#include "foundation/UserDefaults.h"
#include "settings_and_logs/NQLSettings.h"
#include "update_client/Update_CCS_Update_List.h"
#include "update_client/Update_Manager.h"
#include "update_client/Update_Manager_History.h"
#include "update_client/Update_Manager_URL_Builder.h"
#include "update_client/Update_Transfer_Slot_Http.h"

namespace update_client {

namespace {
const std::string kLine64(64, '=');
const std::string kBanner27(27, '=');
}  // namespace

// Index 0 is the first site and any other index the second. A user default replaces the built-in
// address, but an empty one does not count.
std::string Update_Manager_Support_Engine::Firewall_Test_URL(int index) {
  const char* key = index == 0 ? kFirewall_Test_URL_1_Key : kFirewall_Test_URL_2_Key;
  std::string url = fnd::UserDefaults::standardUserDefaults().objectForKey(key).toString();
  if (url.empty()) url = index == 0 ? kFirewall_Test_URL_1_Default : kFirewall_Test_URL_2_Default;
  return url;
}

Update_Manager_Support_Engine::Update_Manager_Support_Engine(fnd::RunLoop* loop, Slot_Factory make_Slot)
    : loop_(loop ? loop : &fnd::RunLoop::current()), make_Slot(std::move(make_Slot)) {
  // The parameter hides the member and has been moved from by now, hence `this->`. The default
  // factory keeps a pointer to this engine and reads loop_ when called, so the engine must stay at
  // its address.
  if (!this->make_Slot) this->make_Slot = [this] { return std::make_unique<Update_Transfer_Slot_Http>(loop_); };
}

Update_Manager_Support_Engine::~Update_Manager_Support_Engine() {
  // The slot has this engine as its progress listener, so its transfer is ended while the engine's
  // members still exist.
  if (transfer_Callbacks) transfer_Callbacks->Dispose_Transfer_Callbacks();
  trees.Dealloc_State_Machine_Objects();
}

// The trees need the manager as well, to find the stored file and the bundle loader. A null
// manager also clears the list pointer.
void Update_Manager_Support_Engine::Setup_Update_Manager_Support(Update_Manager* manager) {
  update_Manager = manager;
  trees.Setup_Update_Manager_Support(manager);
  update_CCS_Update_List = manager ? manager->Get_Update_CCS_Update_List() : nullptr;
}

app::Controller_Update_Check_Services* Update_Manager_Support_Engine::Controller() const { return main_Window_Delegate; }

void Update_Manager_Support_Engine::Log(const std::string& line) const { app::Controller_Log(line); }

std::string Update_Manager_Support_Engine::Text(const std::string& key) const {
  if (!app::tarvelCMAppDelegate()) return std::string();
  return app::Controller_Text(key);
}

// ------------------------------------------------------------------ the state table

bool Update_Manager_Support_Engine::State_Machine_CCS_Update(Update_Manager* manager) {
  // A step that brings a different manager adopts it first, so the engine also works when it was
  // not set up beforehand.
  if (manager && manager != update_Manager) Setup_Update_Manager_Support(manager);
  if (!update_Manager) return false;
  const std::uint16_t major = Get_Major_State();
  const std::uint16_t minor = Get_Minor_State();
  if (major == 0) {
    app::Console_Log("SERIOUS WARNING : Error : Invalid idle state. (Cannot reach here in design)");
    return false;
  }
  // An unknown state, 289 among them, is put back to idle; otherwise the same step would fail
  // again on each tick.
  if (major < 200 || major > 315 || major == 289) {
    app::Console_Log("SERIOUS WARNING : Error : UNDEFINED state State_Machine_CCS_Update. (Programmer forgot a state)");
    Advance_State(0);
    return false;
  }
  // The numbers are not the order. Preparation runs 200, 201, 202, 204, 205, 206, 207, 208, 203,
  // and then the request 209 to 212. A step returning false has moved on and may be followed by
  // the next at once; true waits for a tick.
  switch (major) {
    case 200: return State_200();
    case 201: Advance_State(202); return false;
    case 202: return State_202();
    case 203: return State_203();
    case 204: return State_204();
    case 205: return State_205();
    case 206: Advance_State(207); return false;
    // The result is dropped on purpose of flow: a missing library is reported in the console, and
    // the check goes on to 208 without it.
    case 207:
      (void)trees.Preflight_Debug_Build_Test_Load_All_Library();
      Advance_State(208);
      return false;
    case 208: return State_208();
    case 209: return State_209();
    case 210: return State_210();
    case 211: return State_211();
    case 212: return State_212();
    default: break;
  }
  // What is left after these three ranges, 303 to 315, goes to State_Ending.
  if (major >= 213 && major <= 282) return State_Service(major);
  if (major >= 283 && major <= 288) return State_Firewall(major, minor);
  if (major >= 290 && major <= 302) return State_Error(major);
  return State_Ending(major);
}

// ------------------------------------------------------------------ preparation

bool Update_Manager_Support_Engine::State_200() {
  // The slot is made once and reused by later checks. Disposing it below clears what an earlier
  // check may have left, before counters and flags start again from zero.
  if (!transfer_Callbacks) {
    transfer_Callbacks = make_Slot();
    if (transfer_Callbacks) transfer_Callbacks->Set_Progress_Listener(this);
  }
  if (transfer_Callbacks) transfer_Callbacks->Dispose_Transfer_Callbacks();
  slot_Progress = Progress_Record();
  internet_TCPIP_Firewall_Test_Issued = false;
  internet_TCPIP_Responded_Once = false;
  https_Server_HTTPS_Not_Possible = https_Server_Credential_Bad_Expired = https_Server_Credential_Bad_Other = 0;
  miscompared_CCS_URL_Retries = miscompared_CCS_Unique_URL_Retries = historic_CCS_Lookback_Index = 0;
  abort_Soon_User_Cancelled = false;
  user_Has_Non_Modal_List_Open = false;
  use_Non_Modal_Progress_List_Window_Only = false;

  // Rows are only ever added to the bans in preparation, so this clearing must come first. Four
  // rows are banned in every check, whatever its limits.
  banned.fill(false);
  banned[k_Dialing_Rule] = banned[k_Driver] = banned[k_Applications] = banned[k_Voip] = true;
  // When both limits are set, firmware wins, because the PRL branch is then not reached. The PRL
  // branch bans every row but its own and the login report, firmware included.
  if (suppress_Other_Technologies_Except_Firmware) {
    for (int row : {k_Feature_File, k_Broadband_Networks, k_Wimax_Profiles, k_Preferred_Networks, k_General_Updates,
                    k_Software, k_Tidewell, k_Prl})
      banned[row] = true;
  } else if (suppress_Other_Technologies_Except_Prl) {
    for (int row = 0; row < kService_Count; ++row)
      if (row != k_Report_Login && row != k_Prl) banned[row] = true;
  }
  // Without a controller the product's permissions are unknown, and both rows are banned.
  app::Controller_Update_Check_Services* controller = Controller();
  if (!controller || !controller->Is_Product_Allowing_Tidewell()) banned[k_Tidewell] = true;
  if (!controller || !controller->Is_Product_Allowing_Wimax()) banned[k_Wimax_Profiles] = true;
  Advance_State(201);
  return false;
}

bool Update_Manager_Support_Engine::State_202() {
  is_CCS_Test_Mode = Get_CCS_Test_Mode_Flag();
  // The setting is read anew for each check, so the switch to automatic below lasts for this check
  // alone.
  update_Mode = static_cast<std::uint32_t>(sal::NQLSettings::updateMode());
  app::Controller_Update_Check_Services* controller = Controller();
  if (controller && !controller->Get_Has_Ever_Contacted_CCS_Before()) {
    Log("CCS XML : This has never totally completed a good update check before. (initial update).");
    // Mode 0 (automatic) is forced only when no check has ever reached CCS, the product asks for
    // both first-launch behaviours, and the timer started the check. A first check the user starts
    // keeps the chosen mode.
    if (update_Mode != 0 && controller->Is_Product_Allowing_Auto_CCS_On_Very_First_Launch() &&
        controller->Is_Product_Insisting_Auto_Without_Prompts_CCS_On_Very_First_Launch() &&
        suppress_All_Dialogs_Is_From_Timer) {
      update_Mode = 0;
      Log("CCS XML : This update is an AUTOMATIC user-choiceless first time ever launched, one time CCS update check");
    }
  }
  // Device values of an earlier check are wiped first, so that none of them gets into this request
  // when there is no controller to supply new ones.
  for (Device_Record& record : device_Records) record = Device_Record();
  current_Active_Device_Serials.reset();
  current_Inactive_Device_Serials.reset();
  external_Version.reset();
  internal_Version.reset();
  if (controller) {
    if (auto* update = app::Controller_Role<app::Controller_Update_Services>()) {
      external_Version = update->Get_Application_Bundle_Version_Cached(false);
      internal_Version = update->Get_Application_Bundle_Version_Cached(true);
    }
    // The purposes follow the list selectors: 0 general, 1 PRL, 2 firmware. The bans below
    // therefore read record 1 for PRL and record 2 for firmware.
    for (int purpose = 0; purpose < 3; ++purpose) {
      device_Records[purpose].current_Active_Device_Model = controller->Get_Current_Active_Device_Model_Firmware_String(purpose);
      device_Records[purpose].current_Active_Device_Prl = controller->Get_Current_Active_Device_Model_Prl_String(purpose);
    }
    current_Active_Device_Serials = controller->Get_Current_Active_Device_Model_Serial_String();
  }
  auto empty = [](const std::optional<std::string>& text) { return !text || text->empty(); };
  // With no PRL text for a device there is nothing to compare, so the row is dropped; an empty
  // text counts as none. A check limited to PRL keeps its row even then, and firmware is treated
  // the same way below.
  if (!suppress_Other_Technologies_Except_Prl && empty(device_Records[1].current_Active_Device_Prl) &&
      empty(device_Records[1].current_Inactive_Device_Prl))
    banned[k_Prl] = true;
  if (!suppress_Other_Technologies_Except_Firmware && empty(device_Records[2].current_Active_Device_Model) &&
      empty(device_Records[2].current_Inactive_Device_Model))
    banned[k_Firmware] = true;
  if (controller) {
    Log("Closing possible open progress window if open.");
    controller->Set_Window_For_CCS_User_Selection_Closeable(true);
    controller->Close_Window_For_CCS_User_Selection_If_Open();
  }
  // State 203 is passed over here and entered from 208, after the line has settled and the
  // libraries have been tried.
  Advance_State(204);
  return false;
}

// Finds the base URL of the first request: from the stored CCS.xml if that is usable, otherwise
// from the next entry of the URL history. Without either, the check goes to error state 295.
bool Update_Manager_Support_Engine::State_203() {
  if (update_CCS_Update_List) update_CCS_Update_List->Empty_List();
  if (trees.Reload_Cached_CCS_XML_File()) {
    Advance_State(abort_Soon_User_Cancelled ? 302 : 209);
    return false;
  }
  // The next state is set before the history is read, and each failure below replaces it with 295,
  // even after a user abort.
  Advance_State(abort_Soon_User_Cancelled ? 302 : 209);
  Update_Manager_History* history = update_Manager->Get_Update_Manager_History();
  // Entries are counted from 1 and the index starts at 0. With a length of 3 and an index of 2,
  // entry 3 is still read; at index 3 the test 3 + 1 > 3 ends the search. An empty history ends it
  // at once.
  if (!history || historic_CCS_Lookback_Index + 1 > history->Get_Cached_CCS_URL_Lookback_Length()) {
    Log(fmt::format("*** Error : In Update_Manager:State_Machine_CCS_Update  *** Programmer failure, "
                    "historic_CCS_Lookback_Index indicated too high value = {}.",
                    historic_CCS_Lookback_Index));
    Advance_State(295);
    return false;
  }
  ++historic_CCS_Lookback_Index;
  std::string url, date;
  if (!history->Get_CCS_URL_Lookback(historic_CCS_Lookback_Index, &url, &date)) {
    Log(fmt::format("*** Error : In Update_Manager:State_Machine_CCS_Update  *** Programmer failure, "
                    "historic_CCS_Lookback_Index possibly too high. value = {}.",
                    historic_CCS_Lookback_Index));
    Advance_State(295);
    return false;
  }
  if (url.empty()) {
    Log(fmt::format("*** Error : In Update_Manager:State_Machine_CCS_Update  *** Programmer failure or corrupt "
                    "history log file, empty URL, historic_CCS_Lookback_Index = {}.",
                    historic_CCS_Lookback_Index));
    Advance_State(295);
    return false;
  }
  trees.ccs_Base_URL_Str = url;
  trees.ccs_Lastupdate_Str = date;
  // The history gives only a URL and one date, so the date of the whole reply is set to empty
  // instead of keeping an older value.
  trees.ccs_Complete_XML_Lastupdate_Str = std::string();
  return false;
}

// Decides whether to wait for a fresh modem connection to settle. With no known connect time there
// is no wait, and State_205 passes straight through.
bool Update_Manager_Support_Engine::State_204() {
  trees.initial_Wait_At_CCS_Start.reset();
  app::Controller_Update_Check_Services* controller = Controller();
  std::optional<fnd::Date> connected_At = controller ? controller->Get_Update_Check_Recent_Connect_Time() : std::nullopt;
  if (connected_At) {
    double age = Now().since(*connected_At);
    // A negative age means the clock was set back since connecting. Taking it as 900 seconds
    // exceeds either delay, so the check is not held up.
    if (age < 0) age = 900.0;
    double delay = 5.0;
    auto* request = app::Controller_Role<app::Controller_CCS_Request_Services>();
    if (suppress_All_Dialogs_Is_From_Timer && update_Mode != 2 && request && request->Is_Skin_Choice_Product_Ostrowave())
      delay = 60.0;
    // The delay runs from now, not from the moment of connecting: with an age of 3 and a delay of
    // 5, the check goes on about 8 seconds after the connection. An age of 5 needs no wait.
    if (age < delay) {
      trees.initial_Wait_At_CCS_Start = Now().adding(delay);
      Log("CCS XML : Delaying a short time because modem recently connected. Waiting until line is stable.");
    } else {
      Log(fmt::format("CCS XML : No delay needed for stability. Line is stable because it finished connecting {} "
                      "seconds ago.",
                      static_cast<long long>(age)));
    }
  }
  Advance_State(205);
  return false;
}

bool Update_Manager_Support_Engine::State_205() {
  if (!trees.initial_Wait_At_CCS_Start) {
    Advance_State(206);
    return false;
  }
  // Returning true without changing state repeats this test on the next tick until the stored time
  // is reached.
  if (trees.initial_Wait_At_CCS_Start->since(Now()) > 0) return true;
  Log("CCS XML : Short delay completed.");
  trees.initial_Wait_At_CCS_Start.reset();
  Advance_State(206);
  return false;
}

bool Update_Manager_Support_Engine::State_208() {
  // The next state is set first, because a check started by the timer leaves at the next line
  // without touching the progress display.
  Advance_State(203);
  if (suppress_All_Dialogs_Is_From_Timer) return false;
  Initialize_Complete_Task_Progress_Bar();
  Set_Current_Expected_Total_Bytes(0);
  Reinitialize_Complete_Update_Progress(false, 0, Text("CCS_Progress_State_Starting"));
  return false;
}

// ------------------------------------------------------------------ the CCS request

bool Update_Manager_Support_Engine::State_209() {
  // The log is flushed before the address is built, so earlier lines are written out even if a
  // later step fails.
  Flush_Debug_Log_Buffer_For_Safety();
  Update_Manager_URL_Builder* builder = update_Manager->Get_Update_Manager_URL_Builder();
  std::optional<std::string> url;
  if (builder) url = builder->Assemble_URL_Revised_CCS(trees.ccs_Base_URL_Str.value_or(""));
  if (url) {
    Log(fnd::substitute("UPDATE PROVIDER : Update , UPDATER: Using secure address : %@", *url));
    current_Shared_URL = *url;
  } else {
    Log("CCS XML CCA request is EMPTY STRING!)!");
    // An empty address is kept instead of nullopt; Issue_Shared_URL_Request refuses both.
    current_Shared_URL = std::string();
  }
  Advance_State(210);
  return false;
}

bool Update_Manager_Support_Engine::State_210() {
  Log("CCS XML UPDATE_ISSUING_REVISED_CCS_URL");
  Flush_Debug_Log_Buffer_For_Safety();
  if (!suppress_All_Dialogs_Is_From_Timer) Reinitialize_Complete_Update_Progress(false, 0, Text("CCS_Progress_State_Firewall"));
  Advance_State(Issue_URL_Response_Revised_CCS() ? 211 : 291);
  // Returns true on either outcome, so a request just issued gets a tick before State_211 first
  // polls it.
  return true;
}

bool Update_Manager_Support_Engine::State_211() {
  if (transfer_Callbacks && transfer_Callbacks->Poll_Transfer_State_Probably_Completed()) {
    Advance_State(212);
    return false;
  }
  return true;
}

// The counts add up over all transfers of a check and are zeroed only in State_200, so one
// certificate failure still shapes the final error after later tries failed in another way.
void Update_Manager_Support_Engine::Add_TLS_Counts(const Update_Transfer_Slot::Other_Results_Rec& results) {
  https_Server_HTTPS_Not_Possible += results.https_Server_HTTPS_Not_Possible;
  https_Server_Credential_Bad_Expired += results.https_Server_Credential_Bad_Expired;
  https_Server_Credential_Bad_Other += results.https_Server_Credential_Bad_Other;
}

// The retry record is carried across the disposal, so that a repeated request continues its tally
// and cannot start over without end. The slot must exist.
void Update_Manager_Support_Engine::Dispose_Keeping_Retries() {
  const Update_Transfer_Slot::Transfer_Retries_Record retries = transfer_Callbacks->Get_Retries();
  transfer_Callbacks->Dispose_Transfer_Callbacks();
  transfer_Callbacks->Set_Retries(retries);
}

void Update_Manager_Support_Engine::Dispose_Transfer_Callbacks() {
  if (transfer_Callbacks) transfer_Callbacks->Dispose_Transfer_Callbacks();
}

// The first matching test wins, so an expired certificate (297) outranks an untrusted one (298).
// Without TLS details, 298 and 299 are passed over and such a failure ends as 300 or 301. State
// 292 stands for a check that never ran the two-site probe and so cannot tell the causes apart.
std::uint16_t Update_Manager_Support_Engine::Classify_Failure(bool with_TLS_Details) {
  if (!internet_TCPIP_Firewall_Test_Issued) return 292;
  if (https_Server_Credential_Bad_Expired != 0) return 297;
  if (with_TLS_Details && https_Server_Credential_Bad_Other != 0) return 298;
  if (with_TLS_Details && https_Server_HTTPS_Not_Possible != 0) return 299;
  // State_Firewall does not set this flag, so an answer from a probe site alone still leads to
  // 300.
  if (!internet_TCPIP_Responded_Once) return 300;
  return 301;
}

void Update_Manager_Support_Engine::Log_Classified_Reason(std::uint16_t state) {
  std::string reason;
  switch (state) {
    case 297:
      reason = "WARNING : Site could not be communicated with, security certificate had invalid date. It is probably "
               "expired, or your computer date is wrong.";
      break;
    case 298:
      reason = "WARNING : Site could not be communicated with, security certificate was untrusted. It is probably "
               "bogus or self signed.";
      break;
    case 299:
      reason = "WARNING : Site could not be communicated with using secure HTTPS protocol. Updates not possible until "
               "access functions.";
      break;
    case 300:
      reason = "WARNING : Site could not be communicated with, though other sites (" + Firewall_Test_URL(0) + ", " +
               Firewall_Test_URL(1) + ") are reachable. A firewall may be blocking this program.";
      break;
    case 301:
      reason = "WARNING : Site could not be communicated with, though is responsing and seems reachable on internet.";
      break;
    // States without a text of their own, such as 292, log nothing here.
    default: return;
  }
  app::Console_Log("SERIOUS WARNING : " + reason);
  Log(kBanner27);
  Log(reason);
  Log(kBanner27);
}

bool Update_Manager_Support_Engine::State_212() {
  // State_211 moves here only after polling an existing slot, so the pointer is not tested. Flags
  // and results are read before any path disposes the slot.
  Update_Transfer_Slot& slot = *transfer_Callbacks;
  const std::uint32_t flags = slot.Get_Transfer_State_Bit_Flags();
  const Update_Transfer_Slot::Other_Results_Rec results = slot.Get_Other_Results_Rec();
  Add_TLS_Counts(results);
  // Any non-zero HTTP result counts, an error status such as 404 included: it shows that a server
  // was reached.
  if (!internet_TCPIP_Responded_Once && results.initial_HTTP_Result_Set != 0 && results.initial_HTTP_Result != 0)
    internet_TCPIP_Responded_Once = true;
  // A repeat goes back to 210 and not 209, so it returns before the cleanup at the end, which
  // would drop current_Shared_URL.
  if (slot.Retry_IO_If_HTTPS_Redirect_Or_Timeout()) {
    Advance_State(210);
    Dispose_Keeping_Retries();
    return false;
  }
  if (Process_URL_Response_Revised_CCS(flags)) {
    // This refers to the slot's own buffer, so the slot may be disposed only after the reply has
    // been stored and parsed.
    const fnd::Bytes& data = slot.Get_Transfer_Data();
    if (data.empty()) {
      Log(kLine64);
      Log("Reload_Cached_CCS_XML_File : Process_URL_Response_Revised_CCS claimed good response, but buffer was nil!");
      Log(kLine64);
    }
    if (!update_Manager->Store_Supported_File_To_Best_Location_And_Reload(data, update_content::k_SUPPORTED_FILE_CCS_XML,
                                                                           true)) {
      Advance_State(293);
    } else {
      Log("UPDATE PROVIDER : Update , Got the update URLs, going to Report Login.");
      Advance_State(abort_Soon_User_Cancelled ? 302 : 278);
    }
    if (trees.tree_CCS_XML_File_Needs_Release)
      Log("UPDATE PROVIDER : Update , About to swap out stale CCS.xml from RAM (was disk-cached in the past but now "
          "undesired).");
    else
      Log("UPDATE PROVIDER : Update , About to swap out CCS.xml from RAM (was not disk-cached in the past).");
    // Runs whatever the storing gave, and its verdict comes last: an unusable reply ends in 294
    // even if storing had already chosen 278. The log lines above must come before it, as they
    // tell of the tree it replaces.
    if (!trees.Reload_CCS_XML_File_From_RAM(&data)) {
      app::Console_Log(
          "SERIOUS WARNING : UPDATE PROVIDER : Update , Aborting CCS automatic updates because initial CCS.xml file "
          "completely invalid");
      Advance_State(294);
    }
    if (!trees.tree_CCS_XML_File_Needs_Release) Log("UPDATE PROVIDER : ERROR : New CCS.xml not truly usable! ");
  } else if (!internet_TCPIP_Firewall_Test_Issued && !internet_TCPIP_Responded_Once) {
    // Nothing has answered yet and no probe was made, so the probe runs first, and this failure is
    // not counted as a retry.
    Advance_State(abort_Soon_User_Cancelled ? 302 : 283);
  } else {
    ++miscompared_CCS_URL_Retries;
    ++miscompared_CCS_Unique_URL_Retries;
    // The limit on unique retries is tested before the plain one and classifies without TLS
    // details. Below it, failures 1 and 2 build the request again at 209, and the third ends the
    // check with a full classification.
    if (miscompared_CCS_Unique_URL_Retries > DIFFERENT_URL_RETRIES_MAX) {
      Log("CCS XML : exiting because Unique_URL_Retries > DIFFERENT_URL_RETRIES_MAX");
      const std::uint16_t next = Classify_Failure(false);
      Log_Classified_Reason(next);
      Advance_State(next);
    } else if (miscompared_CCS_URL_Retries <= 2) {
      Advance_State(abort_Soon_User_Cancelled ? 302 : 209);
    } else {
      const std::uint16_t next = Classify_Failure(true);
      Log_Classified_Reason(next);
      Advance_State(next);
    }
  }
  Dispose_Transfer_Callbacks();
  current_Shared_URL.reset();
  return false;
}

// ------------------------------------------------------------------ the two-site probe

bool Update_Manager_Support_Engine::State_Firewall(std::uint16_t major, std::uint16_t minor) {
  app::Controller_Update_Check_Services* controller = Controller();
  const bool truly_Connected = controller && controller->Determine_A_Modem_Truly_Connected();
  switch (major) {
    case 283:
      // Once set, later CCS failures in State_212 count as retries and do not start another probe.
      internet_TCPIP_Firewall_Test_Issued = true;
      if (minor >= 2) {
        Advance_State(296);
        return false;
      }
      current_Shared_URL = Firewall_Test_URL(minor);
      Advance_State(284, minor + 1);
      return false;
    case 284:
      trees.download_Approved_CCS_XML_List_Start_Time = Now();
      Log(truly_Connected ? "CCS XML : Waiting 60 seconds before another firewall test."
                          : "CCS XML : Waiting 5 seconds before another firewall test.");
      Advance_State(285, minor);
      return false;
    case 285: {
      double elapsed = trees.download_Approved_CCS_XML_List_Start_Time
                           ? Now().since(*trees.download_Approved_CCS_XML_List_Start_Time)
                           : 60.0;
      // A missing start time and a clock set back both count as 60 seconds, which satisfies either
      // wait.
      if (elapsed < 0) elapsed = 60.0;
      // The modem is asked again on each step, so the wait can change while it runs: if the modem
      // drops after 20 seconds, the 60 second wait becomes 5 and is over.
      const double wait = truly_Connected ? 60.0 : 5.0;
      if (elapsed < wait) return true;
      trees.download_Approved_CCS_XML_List_Start_Time.reset();
      Advance_State(286, minor);
      return false;
    }
    case 286:
      if (!suppress_All_Dialogs_Is_From_Timer)
        Reinitialize_Complete_Update_Progress(false, 0, Text("CCS_Progress_State_Firewall"));
      Advance_State(Issue_Shared_URL_Request(true, 0) ? 287 : 291, minor);
      return true;
    case 287:
      if (transfer_Callbacks && transfer_Callbacks->Poll_Transfer_State_Probably_Completed()) {
        Advance_State(288, minor);
        return false;
      }
      return true;
    case 288: {
      Update_Transfer_Slot& slot = *transfer_Callbacks;
      if (slot.Retry_IO_If_HTTPS_Redirect_Or_Timeout()) {
        Advance_State(286, minor);
        Dispose_Keeping_Retries();
        return false;
      }
      // State 296 is the outcome for a transfer that is not flagged as completed; the branches
      // below replace it for one that is.
      Advance_State(296, minor);
      const std::uint32_t flags = slot.Get_Transfer_State_Bit_Flags();
      if (flags & Update_Transfer_Slot::k_TRANSFER_STATE_COMPLETED_MASK) {
        // Success needs a body too; an empty reply counts as a failed site. After a success the
        // CCS request is tried again from 209 with the minor state back at 0.
        if ((flags & Update_Transfer_Slot::k_TRANSFER_STATE_SUCCEEDED) && !slot.Get_Transfer_Data().empty()) {
          Advance_State(abort_Soon_User_Cancelled ? 302 : 209, 0);
          Log_Classified_Reason(300);
        } else {
          // The minor state was raised when this site was chosen, so it already points to the next
          // one.
          Advance_State(abort_Soon_User_Cancelled ? 302 : 283, minor);
        }
      }
      Dispose_Transfer_Callbacks();
      current_Shared_URL.reset();
      return false;
    }
    default: return false;
  }
}

// A missing slot or address is refused before the item's progress bar is touched. State 286 turns
// a false result into 291.
bool Update_Manager_Support_Engine::Issue_Shared_URL_Request(bool short_Timeout, std::uint32_t activity) {
  if (!transfer_Callbacks || !current_Shared_URL || current_Shared_URL->empty()) return false;
  Initialize_Item_Progress_Bar(0, activity);
  return transfer_Callbacks->Issue_Shared_URL_Request(*current_Shared_URL, short_Timeout, activity);
}

}  // namespace update_client
