// TarvelCMAppDelegate: firmware updates of the ready device, and the bookkeeping the PRL update
// shares (busy counter, the answers already given per device state, the fingerprint, the safety
// test, the readiness query into the receipts).

#include <fmt/format.h>
#include <sys/stat.h>

#include "application/TarvelCMAppDelegate.h"
#include "foundation/Bundle.h"
#include "foundation/DateFormat.h"
#include "foundation/Strings.h"
#include "settings_and_logs/Flushing_Text_Logs.h"
#include "update_content/Update_Manager_Receipts.h"

namespace application {

namespace {

// Selects firmware in the receipts' readiness query. Is_Prl_Update_Waiting passes 19 through the
// same helper, so the two kinds differ only in this number.
constexpr std::uint32_t kTechnology_Firmware = 13;

// Non-nil, non-empty and not "Unknown" (any case).
bool Names_Something(const std::optional<std::string>& text) {
  return text && !text->empty() && !fnd::equalsIgnoringCase(*text, "Unknown");
}

// stat follows symbolic links, so a link to a folder counts as a folder. A path that cannot be
// examined counts as no folder.
bool Is_Folder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// True for folders as well as files. False can also mean that the path could not be reached, not
// just that it is absent.
bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

// ------------------------------------------------------------------ bookkeeping

std::string TarvelCMAppDelegate::Create_Dictionary_Fingerprint(const std::string& kind,
                                                               const std::optional<std::string>& make,
                                                               const std::optional<std::string>& model,
                                                               const std::optional<std::string>& version,
                                                               const std::optional<std::string>& mdn) {
  // A missing part is written as "(null)" so that each part keeps its position in the key. A
  // device with model M1 and nothing else known gives "Firmware : (null) : M1 : (null) : (null)".
  auto text = [](const std::optional<std::string>& t) { return t ? *t : std::string("(null)"); };
  return fnd::substitute("%@ : %@ : %@ : %@ : %@", kind, text(make), text(model), text(version), text(mdn));
}

// The key under which the user's answer is remembered. The kind in front keeps PRL and firmware
// answers apart for the same device, and the version inside means that a device reporting a new
// version gets a new key and can be asked again. An absent device gives an empty string, which
// must not be used as a key.
std::string TarvelCMAppDelegate::Device_Fingerprint(const Update_Device_Facts& device, bool prl) {
  if (!device.present) return {};
  return prl ? Create_Dictionary_Fingerprint("PRL", device.manufacturer, device.model, device.prl_Version_As_Integer,
                                             device.mdn)
             : Create_Dictionary_Fingerprint("Firmware", device.manufacturer, device.model, device.firmware_Version,
                                             device.mdn);
}

// Three outcomes: no value when this device state has no recorded answer, true for an accepted
// offer, false for a declined one. Take_Update_Offer_Answer writes these entries.
std::optional<bool> TarvelCMAppDelegate::Get_User_Queried_Update_Answer(const std::string& fingerprint) const {
  if (!updated_Devices_List) return std::nullopt;
  const fnd::Value* answer = updated_Devices_List->find(fingerprint);
  if (!answer) return std::nullopt;
  return answer->toBool();
}

// Without the update parts or the backpanel the caller gets default facts, so test present before
// using any other field. The result is a snapshot: code that waits for the user has to ask again
// afterwards.
Update_Device_Facts TarvelCMAppDelegate::Ready_Update_Device() {
  Device_Update_Parts* updates = Update_Parts();
  if (!updates || !parts.Has_Backpanel()) return {};
  return updates->Update_Device(Update_Device_Role::Ready);
}

// Zero stands for no dormant updates, for missing receipts and for a failed count alike.
int TarvelCMAppDelegate::numberOfFirmwareUpdatesAvailable() {
  update_content::Update_Manager_Receipts* receipts = parts.Get_Update_Manager_Receipts();
  std::uint32_t count = 0;
  if (receipts && receipts->Count_CCS_Updates_Dormant_For_Firmware(&count)) return static_cast<int>(count);
  return 0;
}

// Forgets the stored answer for the ready device, accepted or declined, so that the same update
// can be offered again. Returns true only when an entry was really removed. A busy device keeps
// its answer.
bool TarvelCMAppDelegate::Delete_Key_From_User_Queried_Update_List(bool prl) {
  if (!updated_Devices_List) return false;
  const Update_Device_Facts device = Ready_Update_Device();
  if (!device.present || device.busy) return false;
  const std::string fingerprint = Device_Fingerprint(device, prl);
  if (!updated_Devices_List->contains(fingerprint)) return false;
  updated_Devices_List->erase(fingerprint);
  return true;
}

// Needs an application that is neither quitting nor about to sleep, all modems offline and no open
// PRL window. If the update parts do not exist, the window test is passed over and does not block.
bool TarvelCMAppDelegate::Is_Safe_For_PRL_Or_Firmware_Update() {
  if (Get_App_Quitting_Now() || Get_App_Sleeping_Soon()) return false;
  if (!Determine_All_Modems_Offline()) return false;
  Device_Update_Parts* updates = Update_Parts();
  if (updates && updates->Is_PRL_Window_Open()) return false;
  return true;
}

// "#####" is treated like an empty text, as the sign of a missing translation. The result always
// holds a value; it is optional only in type.
std::optional<std::string> TarvelCMAppDelegate::Localized_Or(const std::string& key, const std::string& fallback) {
  const std::string text = Get_Multilanguage_String(key);
  if (text.empty() || text == "#####") return fallback;
  return text;
}

// The message and the buttons are given as keys and translated here, but info is shown as passed,
// so the caller translates it first. Take_Update_Offer_Answer reads a result of 0 as acceptance.
int TarvelCMAppDelegate::Display_Update_Alert(const std::string& message_Key, const std::string& info, bool allow_Cancel,
                                              const std::string& first_Button_Key,
                                              const std::string& second_Button_Key) {
  return Display_CCS_1_Alert(Get_Multilanguage_String(message_Key), info, false, allow_Cancel,
                             Get_Multilanguage_String(first_Button_Key), Get_Multilanguage_String(second_Button_Key));
}

// ------------------------------------------------------------------ readiness

bool TarvelCMAppDelegate::Get_CCS_Update_Ready_For_Device(std::uint32_t technology, const std::optional<std::string>& vendor,
                                                          const std::optional<std::string>& model,
                                                          const std::optional<std::string>& version,
                                                          fnd::Value* result_Dictionary) {
  // Cleared before any test, so a caller that reuses its record never reads an old one after a
  // false answer.
  if (result_Dictionary) *result_Dictionary = fnd::Value();
  update_content::Update_Manager_Receipts* receipts = parts.Get_Update_Manager_Receipts();
  if (!receipts) return false;
  // Version, vendor and model must all be real values. A device that reports "unknown" in any
  // letter case is turned away here with its own log line, and the receipts are never searched
  // with a placeholder.
  if (!Names_Something(version)) {
    Log_Error("Serious Error : Get_CCS_Update_Ready_For_Device was passed invalid modem version. modem version failed", "");
    return false;
  }
  if (!Names_Something(vendor)) {
    Log_Error("Serious Error : Get_CCS_Update_Ready_For_Device was passed invalid modem vendor. modem vendor failed", "");
    return false;
  }
  if (!Names_Something(model)) {
    Log_Error("Serious Error : Get_CCS_Update_Ready_For_Device was passed invalid modem model. modem model failed", "");
    return false;
  }
  return receipts->Get_CCS_Update_Ready_For_Device(technology, vendor, model, version, result_Dictionary);
}

namespace {

// The waiting test of both kinds: the readiness record's stored file and new version.
bool Update_Waiting(TarvelCMAppDelegate& controller, std::uint32_t technology, const std::optional<std::string>& manufacturer,
                    const std::optional<std::string>& model, const std::optional<std::string>& version,
                    std::optional<std::string>* path, std::optional<std::string>* new_Version) {
  // Both outputs are emptied first, so a false answer leaves no path or version from an earlier
  // call. Either pointer may be null.
  if (path) path->reset();
  if (new_Version) new_Version->reset();
  fnd::Value record;
  if (!controller.Get_CCS_Update_Ready_For_Device(technology, manufacturer, model, version, &record)) return false;
  // The details sit in a nested dictionary inside the readiness record. A record without it does
  // not count as a waiting update.
  const fnd::Value* description = record.find(update_content::Update_Manager_Receipts::kCCS_Extra_Description_Dictionary);
  if (!description || !description->isDictionary()) return false;
  const std::string* location = (*description)[update_content::Update_Manager_Receipts::kHolding_Tank_Location].string();
  // The stored file's location is what makes an update count as waiting. Without "newrevision" the
  // answer is still true, and new_Version simply stays empty, so callers must not rely on it.
  if (!location) return false;
  if (path) *path = *location;
  if (const std::string* revision = (*description)["newrevision"].string(); revision && new_Version) *new_Version = *revision;
  return true;
}

}  // namespace

bool TarvelCMAppDelegate::Is_Firmware_Update_Waiting(const std::optional<std::string>& manufacturer,
                                                     const std::optional<std::string>& model,
                                                     const std::optional<std::string>& version,
                                                     std::optional<std::string>* firmware_Tool_Path,
                                                     std::optional<std::string>* new_Version) {
  return Update_Waiting(*this, kTechnology_Firmware, manufacturer, model, version, firmware_Tool_Path, new_Version);
}

bool TarvelCMAppDelegate::Is_Prl_Update_Waiting(const std::optional<std::string>& manufacturer,
                                                const std::optional<std::string>& model,
                                                const std::optional<std::string>& version,
                                                std::optional<std::string>* prl_File_Path,
                                                std::optional<std::string>* new_Version) {
  return Update_Waiting(*this, 19, manufacturer, model, version, prl_File_Path, new_Version);
}

// Gives the path of the stored updater for the ready device, or nothing. It has no side effect
// beyond a log line, so it also serves checks that must not disturb the user.
std::optional<std::string> TarvelCMAppDelegate::Get_Current_Active_Device_Firmware_Pending(std::optional<std::string>* new_Version) {
  if (new_Version) new_Version->reset();
  const Update_Device_Facts device = Ready_Update_Device();
  if (!device.present || !device.sdk_Started) return std::nullopt;
  // The readiness query would refuse these values too, but it logs a serious error each time.
  // Testing them here keeps a device that has not yet reported its details out of the log.
  if (!Names_Something(device.firmware_Version) || !Names_Something(device.manufacturer) || !Names_Something(device.model))
    return std::nullopt;
  std::optional<std::string> path;
  if (!Is_Firmware_Update_Waiting(device.manufacturer, device.model, device.firmware_Version, &path, new_Version) || !path)
    return std::nullopt;
  Log_Error(fnd::substitute("Note: This device can be updated with new Firmware updater file at : %@", *path), "");
  return path;
}

// Checks the bundle's layout step by step before loading it, so that most failures leave a log
// line naming the missing piece. Only a path to an executable that exists is returned.
std::optional<std::string> TarvelCMAppDelegate::Get_Bundle_Main_Executable_For_This_OS(const std::string& bundle_Path) {
  if (!Is_Folder(bundle_Path)) return std::nullopt;
  const std::string contents = bundle_Path + "/Contents";
  if (!Is_Folder(contents)) {
    Log_Error("Get_Bundle_Main_Executable_For_This_OS : NSBundle is invalid, lacks /Contents (item is a bundle inside another folder?)", "");
    return std::nullopt;
  }
  const std::string info = contents + "/Info.plist";
  if (!Exists(info)) {
    Log_Error("Get_Bundle_Main_Executable_For_This_OS : NSBundle is invalid, lacks /Contents/Info.plist", "");
    return std::nullopt;
  }
  // Exists also accepts a folder, so a folder named Info.plist has to be excluded separately.
  if (Is_Folder(info)) return std::nullopt;
  std::shared_ptr<fnd::Bundle> bundle = fnd::Bundle::bundleWithPath(bundle_Path);
  if (!bundle) {
    Log_Error(fnd::substitute("Get_Bundle_Main_Executable_For_This_OS : NSBundle initWithPath failed for %@", bundle_Path), "");
    return std::nullopt;
  }
  const std::string executable = bundle->executablePath();
  // The bundle may name an executable that is not on disk, so the path is tested as well as the
  // name.
  if (executable.empty() || !Exists(executable)) {
    Log_Error(fnd::substitute("Get_Bundle_Main_Executable_For_This_OS : NSBundle executablePath call failed for %@", bundle_Path), "");
    return std::nullopt;
  }
  return executable;
}

// ------------------------------------------------------------------ the user's check and the offer

void TarvelCMAppDelegate::Start_Firmware_Update_Check() {
  // The first call only looks for an update already stored and shows nothing. If there is none, a
  // fetch is started and the method ends; otherwise the stored update is offered at once.
  if (!Has_Update_Manager()) return;
  if (!Determine_Firmware_Update_Waiting_Or_Install(true)) {
    Log_Error("Starting CCS check : Firmware only", "");
    parts.Fetch_Update_Check(false, false, true);
    return;
  }
  // The second call below refuses any device whose answer is on record. As the user has asked for
  // the check, the earlier answer is dropped so that the offer appears again.
  Delete_Key_From_User_Queried_Update_List(false);
  const Update_Device_Facts device = Ready_Update_Device();
  // The offer would be refused silently for a busy device, and a connected one cannot be updated.
  // These alerts tell the user why nothing follows.
  if (device.present) {
    if (device.busy) {
      Display_Alert_From_Keys_Without_Cancel("Main_Update_Device_Firmware_Already_1", "Main_Update_Device_Firmware_Already_2");
      return;
    }
    if (device.connected) {
      Display_Alert_From_Keys_Without_Cancel("Main_Update_Device_Firmware_Needs_Modem_Off_1",
                                             "Main_Update_Device_Firmware_Needs_Modem_Off_2");
      return;
    }
  }
  Determine_Firmware_Update_Waiting_Or_Install(false);
}

// With only_Check set, this reports whether an updater file is waiting and changes nothing.
// Otherwise it may also offer and launch the update. The result speaks of the waiting file, not of
// a started update: a declined offer or a failed launch still returns true, while a refusal in
// steps 1 or 2 returns false even if a file is stored.
bool TarvelCMAppDelegate::Determine_Firmware_Update_Waiting_Or_Install(bool only_Check) {
  // 1.
  if (Get_App_Quitting_Now() || Get_App_Sleeping_Soon()) return false;
  // A mere check may run while a modem is online; only a real offer needs the safety test.
  if (!only_Check && !Is_Safe_For_PRL_Or_Firmware_Update()) return false;
  // 2.
  Device_Update_Parts* updates = Update_Parts();
  const Update_Device_Facts device = Ready_Update_Device();
  std::string fingerprint;
  if (!only_Check) {
    if (!device.present || !device.sdk_Started || device.busy) return false;
    fingerprint = Device_Fingerprint(device, false);
    // Any recorded answer blocks the offer, accepted as well as declined, so a device state is
    // asked about once. Delete_Key_From_User_Queried_Update_List lifts the block.
    if (fingerprint.empty() || (updated_Devices_List && updated_Devices_List->contains(fingerprint))) return false;
  }
  // 3.
  std::optional<std::string> new_Version;
  const std::optional<std::string> path = Get_Current_Active_Device_Firmware_Pending(&new_Version);
  const bool waiting = path.has_value();
  // 4.
  if (only_Check || !path || !updates || !Has_Update_Manager() || updates->Update_Checks_Active() || !parts.Has_Backpanel())
    return waiting;
  // The facts are read again just before the device is marked, since the earlier snapshot was
  // taken before the search for the file.
  const Update_Device_Facts ready = updates->Update_Device(Update_Device_Role::Ready);
  if (!ready.present || ready.busy) return waiting;
  // From here on the counter is raised and the device marked, before the alert waits for the user.
  // Every way out must undo both: Take_Update_Offer_Answer does so for a refused offer, the two
  // failure branches below do it themselves, and after a launch it falls to
  // Firmware_Updater_State_Machine.
  Increment_Prl_Or_Firmware_Busy_Counter();
  updates->Set_Update_Mark(Update_Device_Role::Ready, Update_Mark::Firmware);
  const int answer = Display_Update_Alert("Main_Update_Device_Firmware_Ostro_1",
                                          Get_Multilanguage_String("Main_Update_Device_Firmware_Ostro_2"), true,
                                          "Main_Update_Device_Firmware_Ostro_Begin", "Main_Update_Device_Firmware_Ostro_Cancel");
  // On false the mark and the counter are already reset. Resetting them here as well would lower
  // the counter twice.
  if (!Take_Update_Offer_Answer(updates, fingerprint, answer)) return waiting;
  std::optional<std::string> executable;
  // The updater may be a bundle folder, whose executable has to be looked up, or a plain file,
  // which is run directly. In the failing cases executable stays empty and the shared branch below
  // cleans up.
  if (!Exists(*path)) {
    Log_Error(fnd::substitute("Cannot launch tool. Cannot find firmware file item at %@", *path), "");
  } else if (Is_Folder(*path)) {
    executable = Get_Bundle_Main_Executable_For_This_OS(*path);
    if (!executable)
      Log_Error(fnd::substitute("Cannot launch tool. Illegal form of bundle missing vital binary plist item "
                                "'[NSBundle executablePath]' for %@",
                                *path),
                "");
  } else {
    Log_Error("About to launch the executable task as commandline item", "");
    executable = *path;
  }
  if (!executable) {
    Log_Error(fnd::substitute("Invalid tool. could not update firmware using : %@", *path), "");
    // The SDK has not been stopped at this point and no window is open, so resetting the mark and
    // the counter is enough.
    updates->Set_Update_Mark(Update_Device_Role::Ready, Update_Mark::Cleared);
    Decrement_Prl_Or_Firmware_Busy_Counter();
    return waiting;
  }
  Log_Error(fnd::substitute("About to launch the executable task %@", *executable), "");
  // Replaces the status of an earlier run, so that an old 0 cannot be taken for the success of
  // this one.
  firmware_Task.termination_Status = -1;
  // The order matters: the SDK is stopped first so that it does not hold the device while the
  // updater works, then the window appears, and only after a pause is the tool launched. The
  // window call also sets the start time, so the pause counts towards the updater's time limit.
  firmwareUpdatePreflight(Update_Device_Role::Ready);
  Start_Firmware_Progress_Window();
  updates->Pause_Main_Thread(1.0);
  if (updates->Launch_Updater_Task(&firmware_Task, *executable)) {
    // State 1 hands the running update to Firmware_Updater_State_Machine. It is set only after a
    // successful launch, and the mark and the counter stay in place until the watcher ends the
    // run.
    firmware_Updater_State = 1;
    return waiting;
  }
  // Undoes the steps before the launch: the progress window is closed, the mark and the counter
  // are reset, and the SDK is started again. The mark goes before the restart because a marked
  // device has its library held closed.
  Close_Abort_Firmware_Progress_Window();
  Log_Error(fnd::substitute("Invalid tool. could not launch firmware tool for this machine : %@", *path), "");
  Display_Alert_From_Keys_Without_Cancel("Main_Update_Device_Firmware_Tool_No_Launch_1",
                                         "Main_Update_Device_Firmware_Tool_No_Launch_2");
  updates->Set_Update_Mark(Update_Device_Role::Ready, Update_Mark::Cleared);
  Decrement_Prl_Or_Firmware_Busy_Counter();
  firmwareUpdatePostflight(Update_Device_Role::Ready);
  return waiting;
}

// ------------------------------------------------------------------ the SDK out of the way and back

void TarvelCMAppDelegate::firmwareUpdatePreflight(Update_Device_Role device) { Close_SDK_Before_Firmware(device); }

// Restarts the SDK first and reads the device facts afterwards for the event record. The record
// carries no result, and a failed launch or update passes through here too, so an "FWUpdate" entry
// does not prove success.
void TarvelCMAppDelegate::firmwareUpdatePostflight(Update_Device_Role device) {
  Resume_Open_SDK_After_Firmware(device);
  if (Device_Update_Parts* updates = Update_Parts()) Write_Update_Event_Record(updates->Update_Device(device), "FWUpdate");
}

// Does nothing for a device whose SDK is not running. A failed stop is only logged; the caller
// gets no sign of it and goes on with the update.
void TarvelCMAppDelegate::Close_SDK_Before_Firmware(Update_Device_Role device) {
  Device_Update_Parts* updates = Update_Parts();
  if (!updates || !updates->Update_Device(device).sdk_Started) return;
  Log_Error("NOTE : Close_SDK_Before_Firmware : SDK needs to STOP, it is running", "");
  // Pushes the note above out of the buffer before the stop call, so that it is not lost if that
  // call never returns.
  Flush_Debug_Log_Buffer();
  if (int result = updates->Stop_Device_SDK(device); result != 0)
    Log_Error(fmt::format("NOTE : Close_SDK_Before_Firmware : SDK STOP FAILED ! reason = {}", result), "");
}

// Makes at most two attempts to start the SDK, with a pause between them. Failure of the second is
// logged and not reported to the caller.
void TarvelCMAppDelegate::Resume_Open_SDK_After_Firmware(Update_Device_Role device) {
  Device_Update_Parts* updates = Update_Parts();
  if (!updates) return;
  if (updates->Update_Device(device).sdk_Started) {
    Log_Error("CAUTION : Resume_Open_SDK_After_Firmware : SDK was already still running after firmware update", "");
    return;
  }
  Log_Error("NOTE : Resume_Open_SDK_After_Firmware : SDK needs to re start, it is not running", "");
  Flush_Debug_Log_Buffer();
  if (updates->Start_Device_SDK(device) == 0) {
    Log_Error("NOTE : Resume_Open_SDK_After_Firmware : SDK OPEN was good on first attempt", "");
    return;
  }
  updates->Pause_Main_Thread(3.0);
  // Something else may have opened the SDK during the pause. The state is read again so that a
  // running SDK is not started a second time.
  if (updates->Update_Device(device).sdk_Started) {
    Log_Error("NOTE : Resume_Open_SDK_After_Firmware : SDK OPEN was openned behind our backs. OK.", "");
    return;
  }
  const int result = updates->Start_Device_SDK(device);
  if (result == 0)
    Log_Error("NOTE : Resume_Open_SDK_After_Firmware : SDK OPEN was good on second attempt after pause", "");
  else
    Log_Error(fmt::format("NOTE : Resume_Open_SDK_After_Firmware : SDK OPEN FAILED ! reason = {}", result), "");
}

// The entry needs one usable identifier, taken in the order MAC address, MEID, ESN. A MAC address
// fills both "macaddr" and "deviceID"; the others fill "deviceID" only. With MAC "Unknown" and a
// valid MEID, the entry has the MEID as "deviceID" and no "macaddr". If none is usable, no entry
// is written.
void TarvelCMAppDelegate::Write_Update_Event_Record(const Update_Device_Facts& device, const char* message_Type) {
  if (!device.present) return;
  std::vector<std::pair<std::string, std::string>> record;
  if (Names_Something(device.mac_Address)) {
    record.emplace_back("macaddr", *device.mac_Address);
    record.emplace_back("deviceID", *device.mac_Address);
  } else if (Names_Something(device.meid)) {
    record.emplace_back("deviceID", *device.meid);
  } else if (Names_Something(device.esn)) {
    record.emplace_back("deviceID", *device.esn);
  } else {
    return;
  }
  record.emplace_back("messageType", message_Type);
  record.emplace_back("adapter", device.model.value_or(std::string()));
  record.emplace_back("localTimeStamp", fnd::dateDescription(loop.clock().now()));
  if (sal::Event_Text_Logs* log = parts.Get_Event_Log()) log->logMessageFromDictionary(&record);
}

// ------------------------------------------------------------------ the progress window of the updater

void TarvelCMAppDelegate::Start_Firmware_Progress_Window() {
  // The watcher measures the updater's running time from here, both for its limit and for the time
  // shown at the end.
  firmware_Progress_Bar_Start_Time = loop.clock().now();
  update_content::Progress_Record& record = firmware_Progress_Bar_Status;
  record.semi_Unique_Identifier = update_content::Progress_Record::kFirmware_Updater_Identifier;
  // Set only for the first item, which adds the row to the window. It is cleared once that item
  // has been handed over, because the later items for closing and finishing are built from the
  // same record.
  record.needs_Window_Addition = true;
  record.disable_Primary_Button = true;
  record.position_Window_Bottom_Center_Over_Our_App = true;
  record.hide_Window_Under_Bottom_Until_Completed = is_Skin_Large_Hide_Firmware_Update_Window_Underneath();
  record.server_Filename = Localized_Or("Main_Update_Device_Firmware_Tool_Launched_1", "Firmware update tool started");
  record.user_Descriptive_Download_Type =
      Localized_Or("Main_Update_Device_Firmware_Tool_Launched_2",
                   "Do not remove device or abort firmware update task while it is writing!\r\rPlease wait up to 5 minutes.");
  auto item = std::make_shared<update_content::Progress_Bar_List_Item>();
  // The flags tell the stages apart: false and false here at the start, true and false when a
  // launch is given up, true and true with the elapsed time when the watcher ends the run.
  item->initialize_Fully(record, false, false, 0);
  firmware_Progress_Bar_List_Item = item;
  Update_Software_Update_Progress_Window(*item);
  record.needs_Window_Addition = false;
}

void TarvelCMAppDelegate::Close_Abort_Firmware_Progress_Window() {
  // Built from the record that Start_Firmware_Progress_Window filled, so it carries the same
  // identifier and concerns the same row. That method must have run first.
  auto item = std::make_shared<update_content::Progress_Bar_List_Item>();
  item->initialize_Fully(firmware_Progress_Bar_Status, true, false, 0);
  firmware_Progress_Bar_List_Item = item;
  Update_Software_Update_Progress_Window(*item);
}

// ------------------------------------------------------------------ the watcher

void TarvelCMAppDelegate::Firmware_Updater_State_Machine() {
  // Meant to be called again and again. It does nothing until a launch has set state 1, and
  // handles the end of each run once, as the state returns to 0 further down.
  if (firmware_Updater_State != 1) return;
  Device_Update_Parts* updates = Update_Parts();
  // 2. (taken first: a hung updater is judged by it)
  const fnd::Date now = loop.clock().now();
  // A missing start time counts as 0, and so does a negative difference, which arises when the
  // clock is set back during the run.
  double elapsed = firmware_Progress_Bar_Start_Time ? now.since(*firmware_Progress_Bar_Start_Time) : 0;
  if (elapsed < 0) elapsed = 0;
  // 1.
  if (updates && updates->Is_Updater_Task_Still_Launched(&firmware_Task)) {
    // Still within its time, so the next call looks again. With a limit of 300, for example, 299.9
    // seconds keeps waiting and 300 ends the tool.
    if (elapsed < firmware_Updater_Time_Limit) return;
    // A hung updater would hold the modem for ever: it is ended and reported as failed.
    Log_Error(fmt::format("ERROR : Firmware updater tool did not finish within {} seconds, ending it",
                          static_cast<long>(firmware_Updater_Time_Limit)),
              "");
    updates->Terminate_Updater_Task(&firmware_Task);
    // An updater that was ended may still show 0, which would read as success, or the -1 set
    // before the launch. Both become 15 so that the failure path below is taken; any other code is
    // kept.
    if (firmware_Task.termination_Status == 0 || firmware_Task.termination_Status == -1) firmware_Task.termination_Status = 15;
  }
  firmware_Task.is_Executable_Launched = false;
  const int status = firmware_Task.termination_Status;
  // 3.
  update_content::Progress_Record& record = firmware_Progress_Bar_Status;
  record.server_Filename = Localized_Or("Main_Update_Device_Firmware_Tool_Finished_1", "Firmware update tool finished.");
  if (status == 0) {
    record.user_Descriptive_Download_Type =
        Localized_Or("Main_Update_Device_Firmware_Tool_Finished_2", "Click 'Close' to complete the update process.");
  } else {
    // The code is added directly to the text, so the fallback with status 15 ends in "process.15".
    // A translation that needs a space or a lead-in before the number has to end with it.
    record.user_Descriptive_Download_Type =
        Localized_Or("Main_Update_Device_Firmware_Tool_Finished_Bad", "Click 'Close' to complete the update process.")
            .value_or(std::string()) +
        fmt::format("{}", status);
  }
  // 4.
  auto item = std::make_shared<update_content::Progress_Bar_List_Item>();
  item->initialize_Fully(record, true, true, static_cast<float>(elapsed));
  firmware_Progress_Bar_List_Item = item;
  Update_Software_Update_Progress_Window(*item);
  // 5.
  firmware_Updater_State = 0;
  // 6.
  if (status != 0) {
    Log_Error(fmt::format("ERROR : Firmware updater tool returned failure code : {}", status), "");
  } else {
    Log_Error("SUCCESS : Firmware updater tool completed.", "");
    // An installed update may no longer count as dormant, so the cached number is refreshed. After
    // a failure nothing was installed and it stays as it is.
    Recache_Number_Of_Firmware_Updates_Dormant();
  }
  // 7.
  if (updates && !firmware_Task.temp_File_Location.empty()) updates->Delete_Updater_Task_Output(&firmware_Task);
  // 8. The device updated: with its SDK closed the device manager may have let it go as its
  // current device.
  if (updates && updates->Update_Device(Update_Device_Role::Updated).present) {
    // The mark is cleared before the postflight restarts the SDK, since a marked device has its
    // library held closed.
    updates->Set_Update_Mark(Update_Device_Role::Updated, Update_Mark::Cleared);
    firmwareUpdatePostflight(Update_Device_Role::Updated);
  }
  // 9.
  Decrement_Prl_Or_Firmware_Busy_Counter();
}

// The user's answer to an offer for the ready device. A device connected while the user read the
// offer is not updated, and neither is a declined one (remembered as declined): its mark and the
// counter are reset, as a mark left behind would hold its device library closed for good. An
// accepted offer is remembered as accepted. True when the update goes ahead.
bool TarvelCMAppDelegate::Take_Update_Offer_Answer(Device_Update_Parts* updates, const std::string& fingerprint, int answer) {
  // The list comes into being with the first answer; until then the other methods treat its
  // absence as nothing answered.
  if (!updated_Devices_List) updated_Devices_List = fnd::Value(fnd::Value::Dictionary());
  // Read again because the alert may have been open for a long time; the facts taken before it are
  // out of date.
  const bool connected = updates->Update_Device(Update_Device_Role::Ready).connected;
  // Answer 0 on an unconnected device stores true and goes ahead; any other answer stores false.
  // On a connected device nothing is stored, whatever the answer, so the same offer can be made
  // again later.
  if (!connected) updated_Devices_List->set(fingerprint, fnd::Value(answer == 0));
  if (!connected && answer == 0) return true;
  updates->Set_Update_Mark(Update_Device_Role::Ready, Update_Mark::Cleared);
  Decrement_Prl_Or_Firmware_Busy_Counter();
  return false;
}

}  // namespace application
