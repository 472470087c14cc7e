/*
 * Runs the queued updates through one numbered state machine that downloads, checks, stores and
 * installs each file. A run starts when the major state moves from 0 to 1. After that, repeated
 * calls of State_Machine_File_Downloader carry out one state each, and the state number itself is
 * kept by the Update_Manager. A file passes from choosing (13, 14) through transfer (15 to 17),
 * storing (18 to 21) and installing (22 to 25) to state 26, which picks the next file or item. The
 * received bytes stay in the single transfer slot from state 17 until state 21 has written them.
 * Endings meet in state 41, which reports, cleans up and returns to 0.
 */
#include "update_client/Update_Manager_File_Downloader.h"

#include <openssl/sha.h>

#include <fmt/format.h>

#include "app_services/Commandline_Task_Runner.h"
#include "app_services/Not_Available.h"
#include "controller_api/Controller_Services.h"
#include "foundation/Files.h"
#include "foundation/Strings.h"
#include "update_client/Update_Manager.h"
#include "update_client/Update_Manager_Download_Lists.h"
#include "update_client/Update_Manager_Downloader_Callbacks.h"
#include "update_client/Update_Manager_URL_Builder.h"

namespace update_client {

using app::Commandline_Task_Runner;

namespace {

const char* const kRule = "=====================";

// Technologies whose payloads go to the File_List_Installer. The list has to agree with
// State_Installable: a number that is neither here, nor the full update, nor in the skipped group
// there ends in its undefined case and is not installed.
bool Is_Package_Installer_Technology(Update_Technology_Type t) {
  for (Update_Technology_Type p : {1u, 4u, 5u, 7u, 9u, 11u, 13u, 18u, 19u, 20u})
    if (p == t) return true;
  return false;
}

// Gives 64 lower-case hex characters, the high half of each byte first, so the byte 0xA7 becomes
// "a7". State_Transfer_Result compares the text without regard to case, so an announced digest may
// use either.
std::string Sha256_Hex(const fnd::Bytes& bytes) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(bytes.data(), bytes.size(), digest);
  static const char* hex = "0123456789abcdef";
  std::string text;
  for (unsigned char b : digest) {
    text += hex[b >> 4];
    text += hex[b & 15];
  }
  return text;
}

// Puts exactly one slash between the parts when the folder does not end in several: "/a" and "/a/"
// joined with "b" both give "/a/b". An empty folder gives the bare name, and an empty name leaves
// "/a/", which can be joined again.
std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace

// The host pointer is used throughout without a null test, so it must be valid for as long as the
// downloader runs. The slot is handed this object and makes its callbacks through the factory,
// always with slot number 0, because the downloader runs one transfer at a time.
Update_Manager_File_Downloader::Update_Manager_File_Downloader(Update_Manager_Downloader_Host* host, fnd::RunLoop* loop)
    : host(host), transfer_Slot(this, [](const std::string& url, HTTP_Transfer_Slot* slot) {
        return std::make_unique<Update_Manager_Downloader_Callbacks>(url, slot, 0);
      }, loop) {
  // A payload that broke off part-way is taken up where it stopped on the retry.
  transfer_Slot.Set_Resumes_Broken_Transfers(true);
}

Update_Manager_File_Downloader::~Update_Manager_File_Downloader() {
  Dealloc_State_Machine_Objects();
  // A child still running when the downloader goes is ended and collected.
  Commandline_Task_Runner::Terminate_Commandline_Task(&system_Task);
  // The output files are removed after the child has been ended, so that it is no longer writing
  // to its own. The installer's task is not ended here; just its output file goes.
  Commandline_Task_Runner::Delete_Temp_Task_Outputfile(&system_Task);
  Commandline_Task_Runner::Delete_Temp_Task_Outputfile(&installer_Task);
}

// Until a manager is set here or passed to State_Machine_File_Downloader, the state reads as 0 and
// Advance_State has no effect.
void Update_Manager_File_Downloader::Setup_Update_Manager_Support(Update_Manager* manager) { update_Manager = manager; }

// ---- task runner

bool Update_Manager_File_Downloader::Launch_Commandline_Task(Commandline_Task_Record* record, const std::string& path,
                                                             const std::optional<std::string> (&arguments)[7], bool gui) {
  return Commandline_Task_Runner::Launch_Commandline_Task(record, path, arguments, gui);
}
bool Update_Manager_File_Downloader::Is_Task_Still_Launched(Commandline_Task_Record* record) {
  return Commandline_Task_Runner::Is_Task_Still_Launched(record);
}
void Update_Manager_File_Downloader::Delete_Temp_Task_Outputfile(Commandline_Task_Record* record) {
  Commandline_Task_Runner::Delete_Temp_Task_Outputfile(record);
}

// ---- state

void Update_Manager_File_Downloader::Advance_State(std::uint16_t major, std::uint16_t minor) {
  // Major and minor are written together, so a call naming only the major state also puts the
  // minor one back to its default.
  if (update_Manager) update_Manager->Set_State_Update_Lists({major, minor});
}
std::uint16_t Update_Manager_File_Downloader::Get_Major_State() const {
  // Without a manager the answer is 0, the same as idle.
  return update_Manager ? update_Manager->Get_State_Update_Lists().major : 0;
}
std::uint16_t Update_Manager_File_Downloader::Get_Minor_State() const {
  return update_Manager ? update_Manager->Get_State_Update_Lists().minor : 0;
}

void Update_Manager_File_Downloader::Download_Approved_CCS_XML_List_If_Possible(const void*, bool from_Timer, bool prl,
                                                                               bool firmware) {
  // The busy test comes before the flags are taken over, so a second request during a run cannot
  // change the options that run was started with. Nothing is transferred here: moving to state 1
  // only arms the machine, and the next step begins the work.
  if (Get_Major_State() != 0) {
    app::Controller_Log("Busy with pending tasks : Download_Approved_CCS_XML_List_If_Possible");
    return;
  }
  // A timer run leaves out the server-security alert of State_Final_Report and reports progress
  // according to the user's update mode. The other alerts of this class do not test this flag.
  suppress_All_Dialogs_Is_From_Timer = from_Timer;
  suppress_Other_Technologies_Except_Prl = prl;
  suppress_Other_Technologies_Except_Firmware = firmware;
  Advance_State(1);
  app::Controller_Log("Starting Download_Approved_CCS_XML_List_If_Possible script machine");
}

int Update_Manager_File_Downloader::Display_CCS_2_Alert(const std::string& message, const std::string& info, bool allow_Ignore,
                                                        bool allow_Cancel) {
  return Display_CCS_2_Alert(message, info, allow_Ignore, allow_Cancel, host->Text("Button_OK"), host->Text("Button_Cancel"));
}

int Update_Manager_File_Downloader::Display_CCS_2_Alert(const std::string& message, const std::string& info, bool allow_Ignore,
                                                        bool allow_Cancel, const std::string& default_Button,
                                                        const std::string& other_Button) {
  // The other button's text reaches the host only when cancelling is allowed; otherwise an empty
  // text is sent, whatever the caller named.
  return host->Display_Alert(message, info, allow_Ignore, allow_Cancel, default_Button, allow_Cancel ? other_Button : "");
}

// Used both at the end of a run and on destruction. The counters belonging to these URLs are left
// alone and are zeroed in state 1 of the next run.
void Update_Manager_File_Downloader::Dealloc_State_Machine_Objects() {
  https_Server_HTTPS_Not_Possible_Url.reset();
  https_Server_Credential_Bad_Expired_Url.reset();
  https_Server_Credential_Bad_Other_Url.reset();
  transfer_Slot.Dispose_Transfer_Callbacks();
}

// Ends the running transfer, the whole run, or both. With abort_All false, only a transfer whose
// identifier equals specific_ID is stopped: a request for 7 while 5 is running changes nothing.
// The answer is true on every path, so it does not tell whether something was stopped.
bool Update_Manager_File_Downloader::Abort_Pending_Download_If_Possible(bool abort_All, std::uint64_t specific_ID) {
  const std::uint16_t major = Get_Major_State();
  if (major == 0) return true;
  const std::uint32_t bits = transfer_Slot.Transfer_State();
  // There is a transfer to stop only in states 15 to 17, with a connection present and neither a
  // completed nor an aborted mark on it yet.
  if ((major == 15 || major == 16 || major == 17) && !(bits & (k_TRANSFER_STATE_COMPLETED_MASK | k_TRANSFER_STATE_USER_ABORTED)) &&
      transfer_Slot.transfer_Callbacks.connection) {
    if (!abort_All && transfer_Slot.transfer_Callbacks.progress.semi_Unique_Identifier != specific_ID) return true;
    app::Controller_Log("Abort_Pending_Download_If_Possible : Attempting abort of active NSURLConnection");
    transfer_Slot.Abort_Transfer();
    app::Controller_Log("Abort_Pending_Download_If_Possible : Abort Set");
    app::Controller_Log("Abort_Pending_Download_If_Possible : Abort issue Completed");
  }
  if (abort_All) {
    // The flag does not stop the machine at once. States 12, 13, 17 and 18 look at it and steer
    // the run to its end, so an abort during an installation takes effect only after that
    // installation's states are through.
    user_Wants_Full_Abort = true;
    app::Controller_Log("All I/O to be aborted");
  }
  return true;
}

// Carries out one state per call. A null manager keeps the one set earlier.
bool Update_Manager_File_Downloader::State_Machine_File_Downloader(Update_Manager* manager) {
  if (manager) update_Manager = manager;
  return Step(Get_Major_State());
}

// Builds base folder, subfolder and service name into one path: "/data", "Updates" and "X" give
// "/data/Updates/X", and without a subfolder "/data/X". An empty service name is refused, because
// the path would then be the folder shared by the technologies, and State_Empty_Payload_Folder
// would remove all of it.
std::optional<std::string> Update_Manager_File_Downloader::Payload_Folder(const std::string& service) const {
  if (!update_Manager || !update_Manager->Get_Update_Manager_Registry() || service.empty()) return std::nullopt;
  auto* registry = update_Manager->Get_Update_Manager_Registry();
  auto base = registry->Get_Best_External_User_Storage_Directory(update_content::k_SUPPORTED_FILE_LARGE_UPDATES_TEMPORARY, false);
  auto sub = registry->Get_Best_External_User_Storage_Subdirectory(update_content::k_SUPPORTED_FILE_LARGE_UPDATES_TEMPORARY);
  if (!base) return std::nullopt;
  return Join(Join(*base, sub.value_or("")), service);
}

// True means the machine is waiting and should be called again later: after issuing a request,
// while a transfer runs, and while a removed folder is still there. State 24 passes on the
// installer's own answer. False means the state is finished, and it is also returned once state 0
// is reached, so the caller has to look at the state to know that the run is over.
bool Update_Manager_File_Downloader::Step(std::uint16_t state) {
  switch (state) {
    case 0:
      app::Console_Log("SERIOUS WARNING : Error : Invalid idle state. (Cannot reach here in design)");
      return false;
    // The same object serves many runs, so results, error flags, URLs and the abort wish of the
    // previous run are cleared here. Without this an old failure would bring up its alert again at
    // the end of a clean run.
    case 1:
      transfer_Slot.Dispose_Transfer_Callbacks();
      transfer_Slot.transfer_Callbacks.progress = {};
      https_Server_HTTPS_Not_Possible = https_Server_Credential_Bad_Expired = https_Server_Credential_Bad_Other = 0;
      https_Server_HTTPS_Not_Possible_Url.reset();
      https_Server_Credential_Bad_Expired_Url.reset();
      https_Server_Credential_Bad_Other_Url.reset();
      inform_User_Modem_Off_For_Firmware_Install = inform_User_Modem_Off_For_Prl_Install = false;
      error_Encounterred_Update_Failed = error_Encounterred_Download_Failed = false;
      user_Wants_Full_Abort = false;
      {
        Update_Manager_Support* engine = update_Manager ? update_Manager->Get_Update_Manager_Support() : nullptr;
        use_Non_Modal_Progress_List_Window_Only = engine && engine->Get_Use_Non_Modal_Progress_List_Window_Only();
      }
      download_Item.reset();
      // Each technology's payload folder is to be emptied once per run, before its first file is
      // stored. State_Empty_Payload_Folder lowers the flag, so later files of the technology join
      // the first.
      for (bool& flag : needs_Cache_Delete_Recreate) flag = true;
      Advance_State(2);
      return false;
    case 2:
      Advance_State(3);
      return false;
    case 3:
      update_Mode = host->Update_Mode();
      // The very first check may run without prompts. With mode 1, no earlier contact, both
      // edition rules true and a timer start, the mode becomes 0, and Set_Recieved_Data_Progress
      // then sends no reports to the windows. If the user started the check, the mode stays as it
      // is.
      if (update_Mode != 0 && !host->Get_Has_Ever_Contacted_CCS_Before() && host->Is_Product_Allowing_Auto_CCS_On_Very_First_Launch() &&
          host->Is_Product_Insisting_Auto_Without_Prompts_CCS_On_Very_First_Launch() && suppress_All_Dialogs_Is_From_Timer) {
        update_Mode = 0;
        app::Controller_Log(
            "CCS XML : This download phase is an AUTOMATIC user-choiceless first time ever launched, one time CCS update check");
      }
      Advance_State(5);
      return false;
    case 5:
      Advance_State(12);
      return false;
    case 12:
      app::Controller_Log(kRule);
      app::Controller_Log("RESUMING DOWNLOADS");
      app::Controller_Log(kRule);
      warn_User_If_File_Set_Unterminated = false;
      Advance_State(user_Wants_Full_Abort ? 38 : 13);
      return false;
    case 13: {
      update_Manager_Download_Lists = update_Manager ? update_Manager->Get_Update_Manager_Download_Lists() : nullptr;
      download_Item = update_Manager_Download_Lists ? update_Manager_Download_Lists->Select_Next_URL_From_List_To_Download() : nullptr;
      // A new item starts at its first file; State_Next_File counts the offset up from here.
      current_Item_Offset = 0;
      full_Update_Installer_Launched = false;
      // On a full abort the item just selected is dropped again, so the branch below leaves the
      // loop as it does for an empty queue.
      if (user_Wants_Full_Abort) {
        download_Item.reset();
        app::Controller_Log("Marking all aborted in download list.");
        host->Set_Window_For_CCS_User_Selection_Abortable_Items_Aborted();
      }
      // When nothing is left, the modem notice of state 27 comes first if an installer asked for a
      // modem to be off; otherwise the result is settled in state 40.
      if (download_Item) Advance_State(14);
      else Advance_State(inform_User_Modem_Off_For_Firmware_Install || inform_User_Modem_Off_For_Prl_Install ? 27 : 40);
      return false;
    }
    case 14: {
      if (!download_Item) {
        Advance_State(29);
        return false;
      }
      total_Bytes_Received = 0;
      // Besides the URL this call fills in how many files the item has, which State_Next_File uses
      // as its limit, and the announced size, which State_Transfer_Result checks against the bytes
      // received.
      auto url = download_Item->Get_URL_From_Opaque_Details(current_Item_Offset, &total_List_Length, &expected_File_Size);
      if (!url) {
        app::Controller_Log("CCS XML : Done scheduling downloads for technology (no remaining urls) : " +
                            download_Item->Get_Service_Str() + ". Should not reach here normally.");
        download_Item->Print_Debug_Info_From_Opaque_Details(current_Item_Offset);
        Advance_State(13);
        return false;
      }
      transfer_Slot.current_Shared_URL = *url;
      // The progress methods fill their record from these fields and not from the item, so they
      // have to be set before state 15 issues the request. The package id keeps its preset value
      // when the item has no details for this offset.
      progress_Item_Serial_Number = download_Item->Get_Item_Serial_Number();
      progress_Item_Serial_Number_Timestamp = download_Item->Get_Item_Serial_Number_Timestamp();
      progress_Service_ID = static_cast<std::int32_t>(download_Item->Get_Service_ID());
      progress_Package_Id = {0, 999};
      update_content::Package_Item_Details details;
      if (download_Item->Get_Item_Details_From_From_Opaque_Details(current_Item_Offset, &details))
        progress_Package_Id = {details.package_Id.main, details.package_Id.offset};
      Advance_State(15);
      return false;
    }
    case 15:
      update_Technology = download_Item ? download_Item->Get_Service_ID() : 0;
      // A request that cannot be issued ends the whole run through state 32 and its alert. A
      // transfer that fails later costs only its own file, and the queue goes on.
      if (transfer_Slot.Issue_Shared_URL_Request(false, update_Technology)) Advance_State(16);
      else Advance_State(32);
      return true;
    case 16:
      if (!transfer_Slot.Poll_Transfer_State_Probably_Completed()) return true;
      Advance_State(17);
      return false;
    case 17:
      State_Transfer_Result();
      return false;
    case 18:
      return State_Empty_Payload_Folder();
    case 19:
      // Waits until the folder removed in state 18 is really gone, so that state 20 does not take
      // the old folder for the new one. The warning is logged on every 100th waiting call, not on
      // each.
      if (new_Temp_Directory && fnd::files::exists(*new_Temp_Directory)) {
        if (++delay_Events_Waiting_For_Trash % 100 == 0)
          app::Controller_Log(
              "CCS XML : Warning Apple's performFileOperation is acting asynchronously and taking far too long to move directory into trash !");
        return true;
      }
      new_Temp_Directory.reset();
      Advance_State(20);
      return false;
    case 20: {
      const std::string service = download_Item ? download_Item->Get_Service_Str() : std::string();
      // A folder left in place by state 18 is used as it is. Failing to create one is only logged
      // here: the store in state 21 decides, and its failure leads to state 34.
      if (auto folder = Payload_Folder(service); folder && !fnd::files::isDirectory(*folder)) {
        if (!Update_Manager::Create_Directories_Of_Path(*folder, Folder_Attributes::Default))
          app::Console_Log("SERIOUS WARNING : Failed to save a file for application support (Could not create storage folder)");
      }
      Advance_State(21);
      return false;
    }
    case 21:
      State_Store_File();
      return false;
    case 22:
      State_Installable();
      return false;
    case 23:
      // The installer object was made in state 22 and is now set up for the current item. A failed
      // setup is logged and the run still moves to state 24.
      if (Is_Package_Installer_Technology(update_Technology)) {
        if (!file_List_Installer)
          app::Controller_Log("CCS XML : File_List_Installer alloc failed");
        else if (!file_List_Installer->Setup_State_Machine_General_Update(download_Item.get(), current_Item_Offset,
                                                                         suppress_Other_Technologies_Except_Prl,
                                                                         suppress_Other_Technologies_Except_Firmware))
          app::Controller_Log("CCS XML : Setup_State_Machine_General_Update setup failed");
      }
      Advance_State(24);
      return false;
    case 24: {
      // State 22 set the installer's state to major 1. Each step calls the installer again until
      // it has brought that number to 0, and only then does the run move on to state 25. For
      // packages package_State is the one that counts, and state_Installation is merely cleared
      // afterwards.
      if (update_Technology == k_Update_Software_Update) {
        if (state_Installation.major != 0) return State_Machine_Software_Installer(&state_Installation);
      } else if (Is_Package_Installer_Technology(update_Technology) && file_List_Installer) {
        if (package_State.major != 0) return file_List_Installer->State_Machine_General_Update_Installer(&package_State);
        state_Installation = {};
      } else if (state_Installation.major != 0) {
        // A pending installation that neither branch above takes is dropped. For a technology
        // outside the package list, package_Aborted then makes state 25 go on to the next item.
        package_Aborted = true;
        state_Installation = {};
        Advance_State(25);
        return false;
      }
      package_Aborted = false;
      Advance_State(25);
      return false;
    }
    case 25: {
      // A package its installer could not take (an archive that does not unpack, a skin whose
      // parts are missing) has been logged and receipted as failed by the installer; the run then
      // ends in the failure summary and its alert, never in the success banner.
      const bool installer_Failed = file_List_Installer && file_List_Installer->Get_Installation_Package_Failed();
      if (installer_Failed) error_Encounterred_Update_Failed = true;
      if (file_List_Installer) {
        // The wishes are copied before the installer is destroyed below. They are only ever raised
        // here, so a later package without such a wish does not cancel an earlier one's notice.
        if (file_List_Installer->Get_Inform_User_Modem_Off_For_Firmware_Install()) inform_User_Modem_Off_For_Firmware_Install = true;
        if (file_List_Installer->Get_Inform_User_Modem_Off_For_Prl_Install()) inform_User_Modem_Off_For_Prl_Install = true;
        file_List_Installer.reset();
      }
      if (package_Aborted && !Is_Package_Installer_Technology(update_Technology)) {
        app::Controller_Log("CCS XML : Programmer Error: bad state location reached");
        package_Aborted = false;
        Advance_State(13);
        return false;
      }
      package_Aborted = false;
      if (!installer_Failed)
        app::Controller_Log("CCS XML : Done installing update of a technology package (advancing to next package) : " +
                            (download_Item ? download_Item->Get_Service_Str() : std::string()));
      Advance_State(26);
      return false;
    }
    case 26:
      State_Next_File();
      return false;
    case 27:
      // The notice is given only while some modem is still on, and the modem is not switched off
      // here. If both firmware and PRL asked for it, only the firmware text is shown.
      if (!host->Determine_All_Modems_Offline()) {
        if (inform_User_Modem_Off_For_Firmware_Install)
          app::Controller_Log("CCS NOTE : Updates desire modem off, if Firmware is for THIS modem.");
        if (inform_User_Modem_Off_For_Prl_Install) app::Controller_Log("CCS NOTE : Updates desire modem off, if PRL is for THIS modem.");
        if (inform_User_Modem_Off_For_Firmware_Install)
          Display_CCS_2_Alert(host->Text("CCS_Download_Device_Firmware_Needs_Modem_Off_1"),
                              host->Text("CCS_Download_Device_Firmware_Needs_Modem_Off_2"), false, false);
        else
          Display_CCS_2_Alert(host->Text("CCS_Download_Device_Prl_Needs_Modem_Off_1"),
                              host->Text("CCS_Download_Device_Prl_Needs_Modem_Off_2"), false, false);
      }
      Advance_State(40);
      return false;
    case 29:
      Error_Report("*** Error : In Update_Manager:State_Machine_File_Downloader  *** Bad input XML error !",
                   "(error code = MISSING_XML_FIELDS_ERROR)");
      return false;
    case 32:
      Error_Report("*** Error : In Update_Manager:State_Machine_File_Downloader  *** No I/O services", "(error code = NO_IO_SERVICES)");
      return false;
    case 34:
      Error_Report("*** Error : In Update_Manager:State_Machine_File_Downloader  *** CCS not savable in ~/Library/Application Support/ !",
                   "(error code = NO_CCS_FILE_SAVE)");
      return false;
    // Reached from state 40 when every download worked but at least one update could not be
    // installed.
    case 30:
      app::Controller_Log(kRule);
      app::Controller_Log("*** Error : In Update_Manager:State_Machine_File_Downloader  *** Bad input XML error or missing downloads !");
      app::Controller_Log(
          "*** Error : In Update_Manager:State_Machine_File_Downloader  *** Error : At least one update was not able to be downloaded and "
          "installed. It may work again later.");
      app::Controller_Log(kRule);
      Display_CCS_2_Alert(host->Text("CCS_Download_Failed_Bad_XML_1"), host->Text("CCS_Download_Failed_Bad_XML_2"), false, false);
      Advance_State(39);
      return false;
    case 31:
      app::Controller_Log(kRule);
      app::Controller_Log(
          "*** Error : In Update_Manager:State_Machine_File_Downloader  *** Error : At least one update was not able to be downloaded. It "
          "may download later.");
      app::Controller_Log(kRule);
      Display_CCS_2_Alert(host->Text("CCS_Download_Failed_Bad_Transmit_1"), host->Text("CCS_Download_Failed_Bad_Transmit_2"), false,
                          false);
      Advance_State(39);
      return false;
    case 38:
      app::Controller_Log(kRule);
      app::Controller_Log("*** Error : In Update_Manager:State_Machine_File_Downloader  *** User aborted !");
      app::Controller_Log(kRule);
      Advance_State(39);
      return false;
    case 39:
      Advance_State(41);
      return false;
    case 40:
      // A failed download outranks a failed installation: with both flags set only the alert of
      // state 31 appears. States 30 and 31 both go on to 39 and do not come back here, so a run
      // shows one of them at most.
      if (error_Encounterred_Download_Failed) {
        Advance_State(31);
      } else if (error_Encounterred_Update_Failed) {
        error_Encounterred_Update_Failed = false;
        Advance_State(30);
      } else {
        app::Controller_Log(kRule);
        app::Controller_Log("*** SUCCESS in Update_Manager:State_Machine_File_Downloader");
        app::Controller_Log(kRule);
        Advance_State(41);
      }
      return false;
    case 41:
      State_Final_Report();
      return false;
    // Numbers without a case, such as 4 or 28, put the machine back to idle so that it does not
    // repeat the same unknown state on every call.
    default:
      app::Console_Log("SERIOUS WARNING : Error : UNDEFINED state State_Machine_File_Downloader. (Programmer forgot a state)");
      Advance_State(0);
      return false;
  }
}

// Judges a finished transfer in a fixed order: note server-security problems, then try again if
// the slot wants to, then check the payload, then record the failure. A good payload stays in the
// slot for state 21; a bad one is dropped and state 26 goes on to the next file.
void Update_Manager_File_Downloader::State_Transfer_Result() {
  const std::uint32_t bits = transfer_Slot.Transfer_State();
  // State bits, results and URL are copied first because the slot's callbacks may be disposed of
  // before the last use of these values.
  const Other_Results_Rec results = transfer_Slot.Other_Results();
  const std::string url = transfer_Slot.transfer_Callbacks.connection_Optional_URL.value_or("");
  https_Server_HTTPS_Not_Possible += results.https_Server_HTTPS_Not_Possible;
  https_Server_Credential_Bad_Expired += results.https_Server_Credential_Bad_Expired;
  https_Server_Credential_Bad_Other += results.https_Server_Credential_Bad_Other;
  // The counters add up over the whole run, while each URL keeps the first server that had the
  // problem. State_Final_Report names that one.
  if (results.https_Server_HTTPS_Not_Possible && !https_Server_HTTPS_Not_Possible_Url) https_Server_HTTPS_Not_Possible_Url = url;
  if (results.https_Server_Credential_Bad_Expired && !https_Server_Credential_Bad_Expired_Url)
    https_Server_Credential_Bad_Expired_Url = url;
  if (results.https_Server_Credential_Bad_Other && !https_Server_Credential_Bad_Other_Url) https_Server_Credential_Bad_Other_Url = url;
  if (user_Wants_Full_Abort) {
    app::Controller_Log("Marking all aborted in download list.");
    host->Set_Window_For_CCS_User_Selection_Abortable_Items_Aborted();
  }
  if (transfer_Slot.Retry_IO_If_HTTPS_Redirect_Or_Timeout(&transfer_Slot.transfer_Callbacks)) {
    // Going to state 15 and not 14 keeps current_Shared_URL as it stands, without asking the item
    // for its URL again. The retries record is carried over the disposal, since otherwise each
    // attempt would count as the first.
    Advance_State(15);
    const Transfer_Retries_Record kept = transfer_Slot.transfer_Callbacks.retries;
    transfer_Slot.Dispose_Transfer_Callbacks();
    transfer_Slot.transfer_Callbacks.retries = kept;
    return;
  }
  // Disposing here also drops the progress record, so Mark_List_Item_Failed_In_GUI has to be
  // called before this, while the record and state 17 are still in place.
  auto give_Up = [&] {
    transfer_Slot.Dispose_Transfer_Callbacks();
    transfer_Slot.current_Shared_URL.reset();
    Advance_State(26);
  };
  if (!(bits & k_TRANSFER_STATE_COMPLETED_MASK)) {
    app::Controller_Log("*** Error : In State_Machine_File_Downloader : File transfer not marked terminated. Strange.");
    give_Up();
    return;
  }
  fnd::Bytes* data = transfer_Slot.Get_Recieved_Data(0);
  total_Bytes_Received = data ? data->size() : 0;
  // Success needs at least one byte: a transfer that reports success with an empty body is handled
  // as a failure below.
  if ((bits & k_TRANSFER_STATE_SUCCEEDED) && total_Bytes_Received > 0) {
    // What arrived must be what the server's answer announced.
    std::optional<std::string> refusal;
    // An announced size of 0 means there is none to compare. With 1000 announced and 998 received
    // the payload is refused, and the digest is not computed. An item without a digest passes on
    // its size alone.
    if (expected_File_Size != 0 && total_Bytes_Received != expected_File_Size)
      refusal = fmt::format("size {} where the answer announced {}", total_Bytes_Received, expected_File_Size);
    const auto digest = download_Item ? download_Item->Get_Expected_Sha256_From_Opaque_Details(current_Item_Offset) : std::nullopt;
    if (!refusal && digest && !fnd::equalsIgnoringCase(Sha256_Hex(*data), *digest))
      refusal = "a SHA-256 digest other than the answer announced";
    if (!refusal) {
      Advance_State(18);
      return;
    }
    app::Controller_Log("*** Error : In State_Machine_File_Downloader : payload refused, it has " + *refusal + " : " + url);
    // The transfer itself succeeded, so the failed bit is added by hand; without it the host would
    // be given bits that speak only of success.
    Mark_List_Item_Failed_In_GUI(bits | k_TRANSFER_STATE_FAILED, results, total_Bytes_Received, false);
    give_Up();
    return;
  }
  const bool aborted = bits & k_TRANSFER_STATE_USER_ABORTED;
  app::Controller_Log(aborted ? "*** Error : In State_Machine_File_Downloader User *ABORTED* this item download! Aborting this technology "
                                "update."
                              : "*** Error : In State_Machine_File_Downloader k_MAJOR_STATE_LIST_DOWNLOAD_ITEM_COMPLETED_RECEIVE *** "
                                "INVALID CCS.xml download or network error");
  Mark_List_Item_Failed_In_GUI(bits, results, total_Bytes_Received, aborted);
  give_Up();
}

void Update_Manager_File_Downloader::Mark_List_Item_Failed_In_GUI(std::uint32_t bits, const Other_Results_Rec& results,
                                                                  std::uint64_t bytes, bool user_Abort) {
  const std::uint16_t major = Get_Major_State();
  // A full abort does not count as a download failure, so the run does not end in the alert of
  // state 31. Aborting a single item does count.
  if (major != 0 && !user_Wants_Full_Abort) error_Encounterred_Download_Failed = true;
  if (major == 15 || major == 16 || major == 17) {
    app::Controller_Log("Marking an item bad receive, in download list.");
    host->Set_Window_For_CCS_User_Selection_Failed(transfer_Slot.transfer_Callbacks.progress, bits, bytes, results, user_Abort);
  }
}

// Clears out what earlier runs stored for this technology before its first new file is written. It
// is also the last point where a full abort can discard a received payload before it is stored.
bool Update_Manager_File_Downloader::State_Empty_Payload_Folder() {
  if (user_Wants_Full_Abort) {
    Advance_State(38);
    return false;
  }
  update_Technology = download_Item ? download_Item->Get_Service_ID() : 0;
  new_Temp_Directory.reset();
  delay_Events_Waiting_For_Trash = 0;
  // The technology number is used as an index into the flags, so it must be checked against the
  // last known number before the array is read.
  const bool known = update_Technology <= kUpdate_Technology_Last;
  if (!known || !needs_Cache_Delete_Recreate[update_Technology]) {
    Advance_State(20);
    return false;
  }
  // Lowered before the removal is tried, so that it happens once per run whatever the outcome. If
  // the flag stayed up, the second file of a package would delete the first.
  needs_Cache_Delete_Recreate[update_Technology] = false;
  auto folder = Payload_Folder(download_Item ? download_Item->Get_Service_Str() : std::string());
  if (!folder || !fnd::files::exists(*folder)) {
    Advance_State(20);
    return false;
  }
  // Old payloads of this technology are our own cache: removed rather than put in the Trash.
  new_Temp_Directory = folder;
  if (!fnd::files::removeTree(*folder)) {
    // What could not be removed stays; the store then goes on in the folder as it is.
    app::Controller_Log("CCS XML : Warning Apple's performFileOperation Reported failure to trash old cached items folder");
    new_Temp_Directory.reset();
    Advance_State(20);
    return false;
  }
  Advance_State(19);
  return true;
}

// Writes the received bytes to the technology's folder under a name made from the item's
// destination, and tells the item where the file is. A failed store ends the run through state 34;
// data that has gone costs only this file.
void Update_Manager_File_Downloader::State_Store_File() {
  fnd::Bytes* data = transfer_Slot.Get_Recieved_Data(0);
  auto release = [&] {
    transfer_Slot.Dispose_Transfer_Callbacks();
    transfer_Slot.current_Shared_URL.reset();
    new_Temp_Directory.reset();
  };
  if (!data || !download_Item) {
    app::Controller_Log("*** Error : In Update_Manager:State_Machine_File_Downloader  *** data purged between states!");
    release();
    Advance_State(26);
    return;
  }
  // This name is kept for a full application update, and also for an item that gives neither a
  // destination root nor a finish.
  std::string name = "Complete_Updater.zip";
  if (download_Item->Get_Service_ID() != k_Update_Software_Update) {
    std::optional<std::string> root, finish, identifier;
    std::uint32_t total = 0;
    if (download_Item->Get_Destination_From_Opaque_Details(current_Item_Offset, &total, &root, &finish, &identifier) &&
        ((root && !root->empty()) || (finish && !finish->empty()))) {
      // Root and finish are joined by two underscores, and general updates add their identifier to
      // tell apart files with the same destination. Root "bin", finish "a/b.dat" and identifier
      // "x1" first give "bin__a/b.dat/x1".
      name.clear();
      if (root && !root->empty()) name = *root + "__";
      if (finish) name += *finish;
      if (download_Item->Get_Service_ID() == k_Update_General_Updates && identifier && !identifier->empty()) {
        if (!name.empty() && name.back() != '/' && identifier->front() != '/') name += "/";
        name += *identifier;
      }
      // Every slash, colon and backslash becomes two underscores, which leaves one flat file name:
      // the example above ends as "bin__a__b.dat__x1".
      std::string safe;
      for (char c : name) safe += (c == '/' || c == ':' || c == '\\') ? std::string("__") : std::string(1, c);
      name = safe;
    }
  }
  file_Name = name;
  update_Technology = download_Item->Get_Service_ID();
  const bool stored = update_Manager && update_Manager->Store_Download_Named_Item_To_Sub_Path_Location(
                                            *data, update_content::k_SUPPORTED_FILE_LARGE_UPDATES_TEMPORARY, update_Technology,
                                            download_Item->Get_Service_Str(), file_Name, &new_File_Name, &new_File_Path_Name);
  if (stored && new_File_Path_Name) {
    // State 22 reads the current path back from the item. Package technologies also record the
    // path under the file's offset, because a package can consist of several files that are
    // installed together.
    download_Item->Set_Item_Current_Path(new_File_Path_Name);
    if (Is_Package_Installer_Technology(update_Technology)) {
      std::uint32_t total = 0;
      download_Item->Set_Item_Download_Path(*new_File_Path_Name, current_Item_Offset, &total);
    }
    Advance_State(22);
  } else {
    Advance_State(34);
  }
  // The bytes written above belong to the slot, so it may be released only after the store.
  release();
}

// Decides whether the stored file can be installed now. A full update always can. A package file
// may have to wait for others: if the installer says of the first two files of three that the
// package is not ready, they go quietly to state 26, and the third leads to state 23.
void Update_Manager_File_Downloader::State_Installable() {
  path_To_Process = download_Item ? download_Item->Get_Item_Current_Path() : std::nullopt;
  const Update_Technology_Type technology = download_Item ? download_Item->Get_Service_ID() : 0;
  bool warn = false;
  if (technology == k_Update_Software_Update) {
    state_Installation = {1, 0};
    Advance_State(23);
    return;
  }
  if (Is_Package_Installer_Technology(technology)) {
    // The package installer says whether this file completes its package.
    if (!file_List_Installer)
      file_List_Installer = std::make_unique<update_content::File_List_Installer>(
          update_Manager ? update_Manager->Get_Update_Manager_Registry() : nullptr);
    bool needs_Abort = false;
    if (file_List_Installer->Determine_Items_Ready_General_Update(current_Item_Offset, download_Item.get(), &needs_Abort)) {
      package_State = {1, 0};
      state_Installation = {1, 0};
      Advance_State(23);
      return;
    }
    warn = needs_Abort;
  } else if (technology == 3 || technology == 6 || technology == 8 || technology == 10 || technology == 12 ||
             (technology >= 14 && technology <= 17)) {
    warn = true;
  } else {
    app::Controller_Log("CCS XML : Error : undefined case (1)");
    warn = true;
  }
  if (warn) {
    // This is only a note for now. State_Next_File turns it into an update failure when the item
    // has no further file to offer.
    warn_User_If_File_Set_Unterminated = true;
    app::Controller_Log("CCS XML Error: a technology was not updated because some portions were not all available");
  }
  path_To_Process.reset();
  Advance_State(26);
}

// Moves to the next file of the item, or closes the item and returns to the queue. With three
// files, offset 1 becomes 2 and leads to state 14, while offset 2 becomes 3 and ends the item.
void Update_Manager_File_Downloader::State_Next_File() {
  ++current_Item_Offset;
  std::uint32_t total = total_List_Length;
  std::optional<std::string> url;
  if (download_Item && current_Item_Offset < total_List_Length) {
    std::uint32_t size = 0;
    // The URL is fetched only to see that there is one; state 14 asks for it again together with
    // the length and size it keeps.
    url = download_Item->Get_URL_From_Opaque_Details(current_Item_Offset, &total, &size);
    if (url) {
      Advance_State(14);
      return;
    }
    app::Controller_Log(fmt::format(
        "*** Error : In Update_Manager:State_Machine_File_Downloader  *** INVALID XML (no url) : {}, bad item = {}, max items = {}",
        download_Item->Get_Service_Str(), current_Item_Offset, total_List_Length));
  }
  // Judged once the item has ended, then lowered so that the next item does not inherit the
  // warning.
  if (warn_User_If_File_Set_Unterminated) {
    error_Encounterred_Update_Failed = true;
    app::Controller_Log(
        "*** Error : In Update_Manager:State_Machine_File_Downloader  *** INVALID XML : missing items, technology skipped");
    warn_User_If_File_Set_Unterminated = false;
  }
  // Nothing is processed after a full update whose installer was started: the program is about to
  // be replaced. A full update only offered as a web page (or declined, or failed) leaves the rest of
  // the queue to be downloaded and installed as usual.
  if (download_Item && download_Item->Get_Service_ID() == k_Update_Software_Update && full_Update_Installer_Launched)
    Advance_State(inform_User_Modem_Off_For_Firmware_Install || inform_User_Modem_Off_For_Prl_Install ? 27 : 40);
  else
    Advance_State(13);
  full_Update_Installer_Launched = false;
  download_Item.reset();
}

// Common ending for errors that stop the run. The code is shown untranslated as the alert's second
// text. From state 39 the run goes to 41, which empties the list, so items still waiting are not
// tried in this run.
void Update_Manager_File_Downloader::Error_Report(const char* line, const char* code) {
  app::Controller_Log(kRule);
  app::Controller_Log(line);
  app::Controller_Log(kRule);
  Display_CCS_2_Alert(host->Text("CCS_Download_Generic_Error_1"), code, false, false);
  Advance_State(39);
}

void Update_Manager_File_Downloader::State_Final_Report() {
  // At most one security alert is shown per run, chosen in this order: expired certificate, other
  // bad certificate, HTTPS not possible. The key is a stem: "_1" gives the message, "_2" the
  // explanation, and "_3" the text placed before the URL.
  const char* keys = nullptr;
  std::optional<std::string> url;
  if (https_Server_Credential_Bad_Expired) {
    keys = "CCS_Download_Failed_Expired_Certs";
    url = https_Server_Credential_Bad_Expired_Url;
  } else if (https_Server_Credential_Bad_Other) {
    keys = "CCS_Download_Failed_Bad_Certs";
    url = https_Server_Credential_Bad_Other_Url;
  } else if (https_Server_HTTPS_Not_Possible) {
    keys = "CCS_Download_Failed_No_Crypto";
    url = https_Server_HTTPS_Not_Possible_Url;
  }
  if (keys && !suppress_All_Dialogs_Is_From_Timer) {
    std::string info = host->Text(std::string(keys) + "_2");
    if (url) info += "\r\r" + host->Text(std::string(keys) + "_3") + *url;
    Display_CCS_2_Alert(host->Text(std::string(keys) + "_1"), info, false, false);
  }
  Dealloc_State_Machine_Objects();
  // The list is emptied before the state returns to 0, because from then on a new run may be
  // started and must not find this run's items.
  if (update_Manager && update_Manager->Get_Update_Manager_Download_Lists()) update_Manager->Get_Update_Manager_Download_Lists()->Empty_List();
  app::Controller_Log("Note : completed State_Machine_File_Downloader ****");
  Advance_State(0);
}

// ---- progress of the slot

bool Update_Manager_File_Downloader::Initialize_Item_Progress_Bar(std::uint32_t io_Slot, std::uint32_t url_Activity) {
  // The number is checked against the limit, but one record serves whatever slot is named, since
  // the downloader has a single transfer slot.
  if (io_Slot >= k_MAX_IO_PER_TASK) {
    app::Console_Log(
        "SERIOUS WARNING : Error : Initialize_Item_Progress_Bar() : programming error. (connection_Slot out of bounds! k_MAX_IO_PER_TASK)");
    return false;
  }
  Progress_Record& p = transfer_Slot.transfer_Callbacks.progress;
  // A check the user started counts as manual (2), so its progress is reported even if the setting
  // is automatic. A timer run takes the run's own mode, where 0 keeps the windows quiet.
  p.update_Mode = suppress_All_Dialogs_Is_From_Timer ? update_Mode : 2;
  p.needs_Window_Addition = true;
  // Abort_Pending_Download_If_Possible compares its specific_ID with this number, so each call
  // takes a new one.
  p.semi_Unique_Identifier = Get_New_Download_Item_Identifier();
  p.item_Serial_Number = progress_Item_Serial_Number;
  p.item_Serial_Number_Timestamp = progress_Item_Serial_Number_Timestamp;
  p.item_Package_Id = progress_Package_Id;
  p.item_Service_ID = progress_Service_ID;
  p.expected_Total_Bytes = Get_Current_Expected_Total_Bytes();
  p.payload_Type = url_Activity;
  p.user_Descriptive_Download_Type = Update_Manager::Copy_Update_Descriptive_String(url_Activity);
  p.expected_Content_Length = p.current_Total_Bytes = 0;
  p.expected_Content_Length_Valid = false;
  p.start_Of_Issue_Time = fnd::Date::now();
  p.server_Filename.reset();
  return true;
}

// Starts the byte count and the transfer clock afresh once the size is reported. A size that is
// not valid is stored as 0 with its flag false, so readers should look at the flag before using
// the length.
bool Update_Manager_File_Downloader::Reinitialize_Recieved_Data_Progress(std::uint32_t, bool valid, std::uint64_t size,
                                                                         const std::optional<std::string>& name) {
  Progress_Record& p = transfer_Slot.transfer_Callbacks.progress;
  p.server_Filename = name;
  p.current_Total_Bytes = 0;
  p.item_Serial_Number = progress_Item_Serial_Number;
  p.item_Serial_Number_Timestamp = progress_Item_Serial_Number_Timestamp;
  p.item_Package_Id = progress_Package_Id;
  p.item_Service_ID = progress_Service_ID;
  p.expected_Content_Length = valid ? size : 0;
  p.expected_Content_Length_Valid = valid;
  p.start_Of_Transfer_Time = fnd::Date::now();
  return true;
}

bool Update_Manager_File_Downloader::Set_Recieved_Data_Progress(std::uint32_t, std::uint64_t new_Size, bool is_Final, bool status) {
  Progress_Record& p = transfer_Slot.transfer_Callbacks.progress;
  p.current_Total_Bytes = new_Size;
  p.bar_Needs_Update = true;
  p.disable_Separate_Progress_Dialogs = use_Non_Modal_Progress_List_Window_Only;
  const fnd::Date now = fnd::Date::now();
  double seconds = 0;
  if (is_Final) {
    // The duration is logged only if an earlier report was let through. A second final call finds
    // the time cleared and reports 0 seconds without logging again.
    if (p.previous_Update_Time) {
      seconds = p.start_Of_Transfer_Time ? now.since(*p.start_Of_Transfer_Time) : 0;
      app::Controller_Log(fmt::format("CCS XML : Receiving file took {:f} seconds", seconds));
      p.previous_Update_Time.reset();
      p.start_Of_Transfer_Time.reset();
    }
  } else {
    // Reports are let through at most every 0.2 seconds. After one at 10.00 s, one at 10.10 s only
    // updates the byte count and one at 10.25 s passes. The first report and the final one are not
    // held back. A negative interval, from a clock that was set back, passes too, so that reports
    // do not stall.
    if (p.previous_Update_Time) {
      const double since = now.since(*p.previous_Update_Time);
      if (since >= 0 && since < 0.2) return true;
    }
    p.previous_Update_Time = now;
    seconds = p.start_Of_Transfer_Time ? now.since(*p.start_Of_Transfer_Time) : 0;
  }
  // Nothing is sent for payload type 0 or for mode 0, but the flags below are lowered all the
  // same.
  if (p.payload_Type != 0 && p.update_Mode != 0)
    host->Update_Download_Progress_Window(Progress_Bar_List_Item{p, is_Final, status, seconds});
  p.bar_Needs_Update = false;
  // Only the first report let through asks for a new row in the window; later ones update it.
  p.needs_Window_Addition = false;
  return true;
}

std::optional<std::string> Update_Manager_File_Downloader::Transfer_Trusted_CA_File() const {
  return Update_Manager_URL_Builder::CCS_Trusted_CA_File();
}

double Update_Manager_File_Downloader::Transfer_Timeout_Seconds(bool short_Timeout) const {
  // The short limit is fixed at 30 seconds, while the long one comes from a field of this object
  // and can differ.
  return short_Timeout ? 30.0 : payload_Timeout_Seconds;
}

}  // namespace update_client
