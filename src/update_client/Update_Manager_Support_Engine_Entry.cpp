// Update_Manager_Support_Engine: the start of a check, the state setters, the abort, the cached
// request values, the test-mode flag and the alerts.
#include <fmt/format.h>

#include "controller_api/Controller_Device_Manager_Services.h"
#include "controller_api/Controller_Services.h"
#include "update_client/Update_Manager.h"
#include "update_client/Update_Manager_Support_Engine.h"

namespace update_client {

// Starts a check by setting state and returning; the periodic timer does the work afterwards.
// Arguments matter only when no run is active: a call during a run leaves the running check's
// flags and state as they were. The requester pointer is ignored.
void Update_Manager_Support_Engine::Fetch_CCS_XML_Update_List_If_Possible(const void*, bool sent_From_Automatic_Check,
                                                                          bool sent_From_Prl_Check,
                                                                          bool sent_From_Firmware_Check) {
  // The delegate must be stored before the test-mode flag is read below, because that getter works
  // from this field and does no lookup of its own. With no controller, the device test is skipped
  // and the test mode reads as false.
  main_Window_Delegate = app::Controller_Role<app::Controller_Update_Check_Services>();
  if (app::Controller_Update_Check_Services* controller = main_Window_Delegate) {
    using Device = app::Controller_Update_Check_Services::Update_Check_Device;
    const Device device = controller->Get_Update_Check_Device(true);
    // This device answer gets its own log line and then falls into the same alert and return as a
    // stack that has not started, so no state has been set in either case.
    if (device == Device::Not_Ready_For_Usage)
      Log("Warning : Bad Driver. Driver claimed OPEN, and SDK Open, and Current Ready Device, but FAILED to report model "
          "or firmware version");
    if (device == Device::Not_Ready_For_Usage || device == Device::SDK_Not_Started) {
      Display_CCS_1_Alert(Text("CCS_Updates_Cancelled_Device_Unready_1"), Text("CCS_Updates_Cancelled_Device_Unready_2"),
                          false, false);
      return;
    }
  }
  is_CCS_Test_Mode = Get_CCS_Test_Mode_Flag();
  if (!update_Manager) return;
  // Major state 0 means idle. The test stands before the three flags are stored, because a running
  // check reads them at each progress step and must not change from silent to visible halfway.
  if (Get_Major_State() != 0) {
    Log("Busy with pending tasks : Fetch_CCS_XML_Update_List_If_Possible");
    return;
  }
  suppress_All_Dialogs_Is_From_Timer = sent_From_Automatic_Check;
  suppress_Other_Technologies_Except_Prl = sent_From_Prl_Check;
  suppress_Other_Technologies_Except_Firmware = sent_From_Firmware_Check;
  // Set last, so that the first timer step already finds the flags of this check.
  Advance_State(200, 0);
  Log("Starting Fetch_CCS_XML_Update_List_If_Possible script machine (uses periodic timer to advance)");
}

void Update_Manager_Support_Engine::Advance_State(std::uint16_t major) { Advance_State(major, 0); }

// The state pair lives in the update manager, not here. Without a manager the setter does nothing
// and both getters give 0, so the engine then counts as idle. The one-argument form restarts the
// minor state at 0.
void Update_Manager_Support_Engine::Advance_State(std::uint16_t major, std::uint16_t minor) {
  if (update_Manager) update_Manager->Set_State_CCS_Update({major, minor});
}

std::uint16_t Update_Manager_Support_Engine::Get_Major_State() const {
  return update_Manager ? update_Manager->Get_State_CCS_Update().major : 0;
}

std::uint16_t Update_Manager_Support_Engine::Get_Minor_State() const {
  return update_Manager ? update_Manager->Get_State_CCS_Update().minor : 0;
}

bool Update_Manager_Support_Engine::Determine_CCS_Updates_Active() { return Get_Major_State() != 0; }

// Asks the running transfer to stop, and answers true on every path, so the result does not tell
// whether anything was aborted. When idle it returns before touching the cancel flag.
bool Update_Manager_Support_Engine::Abort_Pending_Download_If_Possible(bool every, std::uint64_t specific_ID_To_Abort) {
  if (Get_Major_State() == 0) return true;
  // Set before the connection is looked at, so a cancel is remembered even while the run sits in a
  // state with no transfer open. Aborting one specific item leaves this flag alone.
  if (every) abort_Soon_User_Cancelled = true;
  Update_Transfer_Slot* slot = transfer_Callbacks.get();
  if (!slot || !slot->Has_Connection()) return true;
  // The identifier is the one the item bar drew, not the one of the overall bar. Both come from
  // the same counter: if the overall bar took 1 and the item took 2, an abort for 1 leaves the
  // transfer running.
  if (!every && slot_Progress.semi_Unique_Identifier != specific_ID_To_Abort) return true;
  const std::uint32_t flags = slot->Get_Transfer_State_Bit_Flags();
  // A transfer that has completed or was already aborted by the user is left alone, so repeated
  // calls abort once.
  if (flags & (Update_Transfer_Slot::k_TRANSFER_STATE_COMPLETED_MASK | Update_Transfer_Slot::k_TRANSFER_STATE_USER_ABORTED))
    return true;
  Log(every ? "Abort_Pending_Download_If_Possible : Attempting abort of EVERY active NSURLConnection"
            : "Abort_Pending_Download_If_Possible : Attempting abort of specific active NSURLConnection");
  Flush_Debug_Log_Buffer_For_Safety();
  slot->Abort_Transfer();
  Log("Abort_Pending_Download_If_Possible : Abort Set");
  Log("Abort_Pending_Download_If_Possible : Abort Completed");
  return true;
}

std::optional<std::string> Update_Manager_Support_Engine::Get_Application_Bundle_Version_Cached(bool external) {
  return external ? internal_Version : external_Version;
}

namespace {
// Keeps the index inside the three device records: 1 and 2 select their own record, and any other
// purpose, such as 0, 7 or -1, falls back to record 0.
int Record_Index(int purpose) { return purpose == 1 || purpose == 2 ? purpose : 0; }
}  // namespace

// A value that was never filled in comes back as an empty string, so callers cannot tell it from
// one that is known to be empty. The sibling getters below do the same.
std::string Update_Manager_Support_Engine::Get_CCS_Active_Device_Model_Cached(int purpose) {
  return device_Records[Record_Index(purpose)].current_Active_Device_Model.value_or("");
}
std::string Update_Manager_Support_Engine::Get_CCS_Inactive_Device_Firmware_Cached(int purpose) {
  return device_Records[Record_Index(purpose)].current_Inactive_Device_Model.value_or("");
}
std::string Update_Manager_Support_Engine::Get_CCS_Active_Device_Prl_Cached(int purpose) {
  return device_Records[Record_Index(purpose)].current_Active_Device_Prl.value_or("");
}
std::string Update_Manager_Support_Engine::Get_CCS_Inactive_Device_Prl_Cached(int purpose) {
  return device_Records[Record_Index(purpose)].current_Inactive_Device_Prl.value_or("");
}

// Reads the preference at the time of the call; the cached getter returns the copy taken when a
// check was last requested. It needs the delegate stored first, otherwise it logs a warning and
// answers false.
bool Update_Manager_Support_Engine::Get_CCS_Test_Mode_Flag() {
  if (!main_Window_Delegate) {
    app::Console_Log("SERIOUS WARNING : CCS XML : out of order invocation");
    return false;
  }
  return main_Window_Delegate->Get_Preference_Test_Mode();
}

void Update_Manager_Support_Engine::Flush_Debug_Log_Buffer_For_Safety() {
  if (auto* controller = app::Controller_Role<app::Controller_Device_Manager_Services>()) controller->Flush_Debug_Log_Buffer();
}

int Update_Manager_Support_Engine::Display_CCS_1_Alert(const std::string& message, const std::string& info,
                                                       bool allow_Ignore, bool allow_Cancel) {
  return Display_CCS_1_Alert(message, info, allow_Ignore, allow_Cancel, "OK", "Cancel");
}

int Update_Manager_Support_Engine::Display_CCS_1_Alert(const std::string& message, const std::string& info,
                                                       bool allow_Ignore, bool allow_Cancel,
                                                       const std::string& default_Button,
                                                       const std::string& other_Button) {
  // Falls back to a fresh lookup so that an alert can be shown before any check has stored the
  // delegate. With no controller at all nothing is shown and the answer is 0.
  app::Controller_Update_Check_Services* controller =
      main_Window_Delegate ? main_Window_Delegate : app::Controller_Role<app::Controller_Update_Check_Services>();
  if (!controller) return 0;
  return controller->Display_CCS_1_Alert(message, info, allow_Ignore, allow_Cancel, default_Button, other_Button);
}

// ------------------------------------------------------------------ progress accounting

void Update_Manager_Support_Engine::Initialize_Complete_Task_Progress_Bar() {
  // The whole record is replaced first, which also drops old times and byte counts; the new
  // identifier has to be drawn after this or it would be wiped.
  progress = Progress_Record();
  progress.update_Mode = update_Mode;
  progress.needs_Window_Addition = true;
  progress.semi_Unique_Identifier = Get_New_Download_Item_Identifier();
  progress.user_Descriptive_Download_Type = Text("CCS_Checking_For_Updates");
  progress.start_Of_Issue_Time = Now();
}

bool Update_Manager_Support_Engine::Reinitialize_Complete_Update_Progress(bool expected_Size_Valid,
                                                                          std::uint64_t expected_Size,
                                                                          const std::optional<std::string>& server_Filename) {
  progress.server_Filename = server_Filename;
  progress.current_Total_Bytes = 0;
  // An unknown length is stored as 0 with the valid flag false, which keeps it apart from a real
  // length of 0.
  progress.expected_Content_Length = expected_Size_Valid ? expected_Size : 0;
  progress.expected_Content_Length_Valid = expected_Size_Valid;
  progress.start_Of_Transfer_Time = Now();
  // Called last because it copies the fields set above into the item it posts. This zero-byte
  // update also stamps the previous update time if that was empty, which a later final call relies
  // on for its timing.
  return Set_Complete_Task_Progress(0, false, false);
}

// Records the byte count, works out the elapsed seconds and, for a user-started check, posts a
// snapshot to the progress window. Elapsed time runs from the start of the transfer and is 0 if no
// start is known.
bool Update_Manager_Support_Engine::Set_Complete_Task_Progress(std::uint64_t bytes, bool is_Final_Call,
                                                               bool is_Final_Call_Receive_Status) {
  progress.bar_Needs_Update = true;
  progress.current_Total_Bytes = bytes;
  const fnd::Date now = Now();
  double elapsed = 0;
  if (is_Final_Call) {
    // A previous update time shows that a timed transfer is open. It is cleared here, so a second
    // final call logs no second duration and reports 0 seconds, though it still posts the
    // completed text.
    if (progress.previous_Update_Time) {
      elapsed = progress.start_Of_Transfer_Time ? now.since(*progress.start_Of_Transfer_Time) : 0;
      progress.start_Of_Transfer_Time.reset();
      Log(fmt::format("CCS XML : Receiving file took {:f} seconds", elapsed));
      progress.previous_Update_Time.reset();
    }
    progress.user_Descriptive_Download_Type = Text("CCS_Progress_Completed_Updates");
  } else if (!progress.previous_Update_Time) {
    progress.previous_Update_Time = now;
    elapsed = progress.start_Of_Transfer_Time ? now.since(*progress.start_Of_Transfer_Time) : 0;
  } else if (*progress.previous_Update_Time > now) {
    // The clock has gone back since the last update, so no duration is trusted and the old stamp
    // stays.
    elapsed = 0;
  } else {
    elapsed = progress.start_Of_Transfer_Time ? now.since(*progress.start_Of_Transfer_Time) : 0;
    // The stamp stays put during the first three seconds. With a start at 10.0, a call at 12.0
    // reports 2.0 and keeps the stamp; a call at 13.5 reports 3.5 and moves it to 13.5. The item
    // is posted in both cases.
    if (!(progress.start_Of_Transfer_Time && elapsed < 3.0)) progress.previous_Update_Time = now;
  }
  // A timer-started check keeps the same accounts but posts nothing.
  if (!suppress_All_Dialogs_Is_From_Timer) {
    if (main_Window_Delegate) {
      // The item is a full copy, and the posted function captures only that copy and looks up the
      // controller again, so it does not depend on the engine or its record when it runs later.
      app::Update_Check_Progress_Item item;
      item.semi_Unique_Identifier = progress.semi_Unique_Identifier;
      item.server_Filename = progress.server_Filename.value_or("");
      item.user_Descriptive_Download_Type = progress.user_Descriptive_Download_Type;
      item.current_Total_Bytes = progress.current_Total_Bytes;
      item.expected_Content_Length = progress.expected_Content_Length;
      item.expected_Content_Length_Valid = progress.expected_Content_Length_Valid;
      item.update_Mode = progress.update_Mode;
      item.needs_Window_Addition = progress.needs_Window_Addition;
      item.is_Final_Call = is_Final_Call;
      item.is_Final_Call_Receive_Status = is_Final_Call_Receive_Status;
      item.total_Seconds = static_cast<float>(elapsed);
      // Handed on after the current step, as a post to the main thread without waiting.
      loop_->post([item]() {
        if (auto* current = app::Controller_Role<app::Controller_Update_Check_Services>())
          current->Update_Software_Update_Progress_Window(item);
      });
    }
  }
  progress.bar_Needs_Update = false;
  // Cleared after the copy was taken, so only the first item after an initialization asks for a
  // window row.
  progress.needs_Window_Addition = false;
  return true;
}

void Update_Manager_Support_Engine::Initialize_Item_Progress_Bar(std::uint32_t slot, std::uint32_t activity) {
  // There is a single transfer slot, so 0 is the one valid index; any other leaves the record
  // untouched.
  if (slot != 0) {
    app::Console_Log("SERIOUS WARNING : Error : Initialize_Item_Progress_Bar() : programming error. (connection_Slot out "
                     "of bounds! k_MAX_IO_PER_TASK)");
    return;
  }
  slot_Progress = Progress_Record();
  slot_Progress.update_Mode = suppress_All_Dialogs_Is_From_Timer ? update_Mode : 2;
  slot_Progress.needs_Window_Addition = true;
  slot_Progress.semi_Unique_Identifier = Get_New_Download_Item_Identifier();
  // The activity number is kept as the payload type and also chooses the descriptive text.
  slot_Progress.payload_Type = activity;
  slot_Progress.user_Descriptive_Download_Type = Update_Manager::Copy_Update_Descriptive_String(activity);
  slot_Progress.start_Of_Issue_Time = Now();
}

bool Update_Manager_Support_Engine::Reinitialize_Recieved_Data_Progress(std::uint32_t slot, bool expected_Size_Valid,
                                                                        std::uint64_t expected_Size,
                                                                        const std::string& server_Filename) {
  if (slot != 0) {
    app::Console_Log("SERIOUS WARNING : Error : Reinitialize_Recieved_Data_Progress() : programming error. "
                     "(connection_Slot out of bounds! k_MAX_IO_PER_TASK)");
    return false;
  }
  // In a user-started check the overall bar is restarted for each response, with an unknown length
  // and a status text in place of a file name. The real name and length go into the slot record
  // below.
  if (!suppress_All_Dialogs_Is_From_Timer) Reinitialize_Complete_Update_Progress(false, 0, Text("CCS_Progress_State_Get"));
  slot_Progress.server_Filename = server_Filename;
  slot_Progress.current_Total_Bytes = 0;
  slot_Progress.expected_Content_Length = expected_Size_Valid ? expected_Size : 0;
  slot_Progress.expected_Content_Length_Valid = expected_Size_Valid;
  slot_Progress.start_Of_Transfer_Time = Now();
  return true;
}

// Updates the slot record only and posts nothing to the window. The last argument is not used.
bool Update_Manager_Support_Engine::Set_Recieved_Data_Progress(std::uint32_t slot, std::uint64_t new_Size,
                                                               bool is_Final_Call, bool) {
  if (slot != 0) return false;
  slot_Progress.current_Total_Bytes = new_Size;
  slot_Progress.bar_Needs_Update = true;
  const fnd::Date now = Now();
  if (is_Final_Call) {
    // The duration must be logged before the start time is reset. If no data call came before the
    // final one, there is no stamp and nothing is logged.
    if (slot_Progress.previous_Update_Time) {
      const double seconds = slot_Progress.start_Of_Transfer_Time ? now.since(*slot_Progress.start_Of_Transfer_Time) : 0;
      Log(fmt::format("CCS XML : Receiving file took {:f} seconds", seconds));
      slot_Progress.previous_Update_Time.reset();
      slot_Progress.start_Of_Transfer_Time.reset();
    }
  } else if (slot_Progress.previous_Update_Time) {
    // After the first data call, the stamp moves only when 0.75 seconds have passed since it and
    // the transfer is at least 3 seconds old. Start 0, first data 0.5: calls at 1.2 and 2.0 return
    // here, 3.1 moves the stamp, 3.5 returns, 3.9 moves it again. The byte count is already
    // stored, and the update flag stays true on this early return.
    if (now.since(*slot_Progress.previous_Update_Time) < 0.75 ||
        (slot_Progress.start_Of_Transfer_Time && now.since(*slot_Progress.start_Of_Transfer_Time) < 3.0))
      return true;
    slot_Progress.previous_Update_Time = now;
  } else {
    slot_Progress.previous_Update_Time = now;
  }
  slot_Progress.bar_Needs_Update = false;
  slot_Progress.needs_Window_Addition = false;
  return true;
}

// Both listener callbacks pass slot 0 and drop the result, since the transfer has no use for a
// refusal here.
void Update_Manager_Support_Engine::Transfer_Response_Started(bool expected_Size_Valid, std::uint64_t expected_Size,
                                                              const std::string& server_Filename) {
  Reinitialize_Recieved_Data_Progress(0, expected_Size_Valid, expected_Size, server_Filename);
}

void Update_Manager_Support_Engine::Transfer_Data_Received(std::uint64_t new_Size, bool is_Final_Call,
                                                           bool is_Final_Call_Receive_Status) {
  Set_Recieved_Data_Progress(0, new_Size, is_Final_Call, is_Final_Call_Receive_Status);
}

}  // namespace update_client
