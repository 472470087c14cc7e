// TarvelCMAppDelegate: PRL updates of the ready 3G device. The device's SDK stays open: the device
// controller writes the list from the manual PRL window and reports 0, then 2 or 3.

#include "application/TarvelCMAppDelegate.h"
#include "foundation/Strings.h"

namespace application {

namespace {

// A missing text, an empty one and "unknown" in any letter case all count as no name.
bool Names_Something(const std::optional<std::string>& text) {
  return text && !text->empty() && !fnd::equalsIgnoringCase(*text, "Unknown");
}

bool Has_Text(const std::optional<std::string>& text) { return text && !text->empty(); }

}  // namespace

// Works in two passes over Determine_Prl_Waiting_Or_Install. The first pass (true) only looks;
// with no list waiting, an update check is fetched and the method ends. With one waiting, a busy
// or connected device gets an alert, and otherwise the second pass (false) makes the offer.
void TarvelCMAppDelegate::Start_Prl_Update_Check() {
  if (!Has_Update_Manager()) return;
  if (!Determine_Prl_Waiting_Or_Install(true)) {
    Log_Error("Starting CCS check : PRL only", "");
    parts.Fetch_Update_Check(false, true, false);
    return;
  }
  Delete_Key_From_User_Queried_Update_List(true);
  const Update_Device_Facts device = Ready_Update_Device();
  // Busy is tested before connected, so a device that is both gets the "Already" alert.
  if (device.present && device.busy) {
    Display_Alert_From_Keys_Without_Cancel("Main_Update_Device_Prl_Already_1", "Main_Update_Device_Prl_Already_2");
    return;
  }
  if (device.present && device.connected) {
    Display_Alert_From_Keys_Without_Cancel("Main_Update_Device_Prl_Needs_Modem_Off_1", "Main_Update_Device_Prl_Needs_Modem_Off_2");
    return;
  }
  Determine_Prl_Waiting_Or_Install(false);
}

// new_Version is cleared first, so an early return cannot leave a caller with an old version text.
std::optional<std::string> TarvelCMAppDelegate::Get_Current_Active_Device_Prl_Pending(std::optional<std::string>* new_Version) {
  if (new_Version) new_Version->reset();
  const Update_Device_Facts device = Ready_Update_Device();
  if (!device.present) return std::nullopt;
  if (!Has_Text(device.prl_Version_As_Integer) || !Has_Text(device.model)) return std::nullopt;
  if (!Names_Something(device.manufacturer) || !Names_Something(device.model)) return std::nullopt;
  std::optional<std::string> path;
  // A true answer without a path counts as nothing pending, since there would be no file to
  // install.
  if (!Is_Prl_Update_Waiting(device.manufacturer, device.model, device.prl_Version_As_Integer, &path, new_Version) || !path)
    return std::nullopt;
  Log_Error(fnd::substitute("Note: This device can be updated with new PRL file at : %@", *path), "");
  return path;
}

// The result says whether a list is waiting, not whether it was installed: it stays true when the
// user declines, and false can also mean that a guard stopped the method before it looked.
bool TarvelCMAppDelegate::Determine_Prl_Waiting_Or_Install(bool only_Check) {
  // 1.
  if (Get_App_Quitting_Now() || Get_App_Sleeping_Soon()) return false;
  if (!only_Check && !Is_Safe_For_PRL_Or_Firmware_Update()) return false;
  // 2.
  Device_Update_Parts* updates = Update_Parts();
  const Update_Device_Facts device = Ready_Update_Device();
  std::string fingerprint;
  if (!only_Check) {
    if (!device.present || device.busy) return false;
    fingerprint = Device_Fingerprint(device, true);
    // Without a fingerprint the device cannot be matched against updated_Devices_List, so it gets
    // no offer, just like a device already in that list.
    if (fingerprint.empty() || (updated_Devices_List && updated_Devices_List->contains(fingerprint))) return false;
  }
  // 3.
  std::optional<std::string> new_Version;
  const std::optional<std::string> path = Get_Current_Active_Device_Prl_Pending(&new_Version);
  const bool waiting = path.has_value();
  // 4.
  if (only_Check || !path || !updates || !Has_Update_Manager() || updates->Update_Checks_Active() || !parts.Has_Backpanel())
    return waiting;
  // The device is read again because the lookup ran in between; one that is gone or busy by now
  // must not be marked.
  const Update_Device_Facts ready = updates->Update_Device(Update_Device_Role::Ready);
  if (!ready.present || ready.busy) return waiting;
  // Counter and mark are set before the question is shown, so both already hold while the alert
  // waits for its answer.
  Increment_Prl_Or_Firmware_Busy_Counter();
  updates->Set_Update_Mark(Update_Device_Role::Ready, Update_Mark::Prl);
  const std::string info = Get_Multilanguage_String("Main_Update_Device_Prl_2") + new_Version.value_or(std::string()) +
                           Get_Multilanguage_String("Main_Update_Device_Prl_3");
  const int answer = Display_Update_Alert("Main_Update_Device_Prl_1", info, true, "Button_OK", "Button_Cancel");
  if (!Take_Update_Offer_Answer(updates, fingerprint, answer)) return waiting;
  // Cleared before the window runs, so the result of an earlier update cannot be taken for this
  // one.
  Set_Prl_Update_Recent_Result(0);
  updates->Run_PRL_Window_For_Ready_Device(*path);
  prl_Updater_State = 1;
  return waiting;
}

void TarvelCMAppDelegate::Prl_Updater_State_Machine() {
  // State 1 is left at once, so a further call made while the failure alert is open returns here.
  if (prl_Updater_State != 1) return;
  // 1.
  prl_Updater_State = 0;
  // 2.
  Device_Update_Parts* updates = Update_Parts();
  Update_Device_Facts device;
  // These facts are read before the mark is cleared and serve again for the event record below.
  if (updates) device = updates->Update_Device(Update_Device_Role::Current);
  if (device.present && device.busy) {
    updates->Set_Update_Mark(Update_Device_Role::Current, Update_Mark::Cleared);
    Decrement_Prl_Or_Firmware_Busy_Counter();
  }
  // 3. and 4.
  if (prl_Update_Recent_Result != 2) {
    Log_Error("ERROR : PRL update failed.", "");
    Display_Alert_From_Keys_Without_Cancel("Main_Update_Device_Prl_Fail_1", "Main_Update_Device_Prl_Fail_2");
    return;
  }
  Log_Error("SUCCESS : PRL update completed.", "");
  Write_Update_Event_Record(device, "PRLUpdate");
}

}  // namespace application
