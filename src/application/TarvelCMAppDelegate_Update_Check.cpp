// TarvelCMAppDelegate: what the update client's check engine and automatic-check timers ask of the
// controller, the menu's update check and the automatic-check tests of the slower timer.
#include "app_services/NQLAlert.h"
#include <fmt/format.h>

#include "application/TarvelCMAppDelegate.h"
#include "settings_and_logs/Registry_Eternal_Item_Management.h"

namespace application {

// Answers the update client's questions about devices, runs its dialogs and starts update checks.
// The device answers are gathered through parts at each call and come back empty, false or None
// when the needed part or device is absent. The selection window is handled by polling: one method
// opens it, another records the final button, and Get_Window_For_CCS_User_Selection_Info reads the
// shared ccs_User_Selection fields, which Zap_Final_User_Message_For_CCS_User_Selection must clear
// before a new round. The check starters all end in parts.Fetch_Update_Check, whose second and
// third flags narrow the check to PRL or firmware.
app::Controller_Update_Check_Services::Update_Check_Device TarvelCMAppDelegate::Get_Update_Check_Device(
    bool need_Backpanel) {
  // Only callers that ask for the back panel depend on it; for the others the device alone
  // decides.
  if (need_Backpanel && !parts.Has_Backpanel()) return Update_Check_Device::None;
  const Ready_Device_State ready = parts.Ready_Device();
  if (!ready.present) return Update_Check_Device::None;
  // Tested before readiness, so a present device whose SDK has not started is reported as that and
  // not as Not_Ready_For_Usage.
  if (!parts.Ready_Device_SDK_Started()) return Update_Check_Device::SDK_Not_Started;
  // Until the device has reported its model, firmware and PRL a check would ask for the wrong
  // updates (and be recorded as good).
  return parts.Ready_Device_Ready_For_Usage() ? Update_Check_Device::Ready : Update_Check_Device::Not_Ready_For_Usage;
}

// Gives a time only for a ready device with a connection that is not hidden; a hidden connection
// is treated here like no connection at all.
std::optional<fnd::Date> TarvelCMAppDelegate::Get_Update_Check_Recent_Connect_Time() {
  if (!parts.Has_Backpanel()) return std::nullopt;
  const Ready_Device_State ready = parts.Ready_Device();
  if (!ready.present || !ready.connected || ready.hidden_Connection) return std::nullopt;
  return parts.Ready_Device_Recent_Connect_Time();
}


bool TarvelCMAppDelegate::Get_Preference_Test_Mode() {
  sal::Registry_Eternal_Item_Management* registry = parts.Get_Registry_Eternal_Item_Management();
  if (!registry) return false;
  bool value = false;
  std::optional<fnd::Date> date;
  // Both the read and the stored value must be true, so a failed read counts as test mode off. The
  // date is filled in by the call and dropped.
  return registry->Get_Preference_Test_Mode(&value, &date) && value;
}

// The device texts of the request: manufacturer, model and a version or serial of the ready device,
// joined by the escaped vertical bar.
namespace {
// Already percent-encoded when it is joined in, and the whole text then goes through
// Escape_Temp_String_For_URL_CCS_Paranoia. A change to that function therefore affects the
// separators too.
constexpr const char* kBar = "%7C";
}

// Builds the firmware or PRL text of the ready device. Manufacturer "Maker", model "X1" and
// firmware "2.0" join to "Maker%7CX1%7C2.0" before the final escaping. A missing model leaves its
// field empty but keeps both bars, so the position of the fields stays fixed.
std::optional<std::string> TarvelCMAppDelegate::Active_Device_Text(int purpose, bool prl) {
  Device_Update_Parts* updates = parts.Get_Device_Update_Parts();
  if (!updates || !parts.Has_Backpanel()) return std::nullopt;
  const Update_Device_Facts device = updates->Update_Device(Update_Device_Role::Ready);
  if (!device.present || !device.manufacturer || device.manufacturer->empty()) return std::nullopt;
  // Only purposes 1 and 2 are held back by this test; for other purposes the text is built without
  // asking.
  if ((purpose == 1 || purpose == 2) && !Determine_Device_Allows_CCS_Update(1, device.vendor_ID, device.product_ID)) {
    // The IDs are padded to four hex digits, so a vendor ID of 26 is logged as 0x001a.
    Log_Error(fmt::format("CCS CML : ignore : avoiding CCS for a device that is IOTA-OMA trusted. : vendor= 0x{:04x} "
                          "product= 0x{:04x}",
                          device.vendor_ID, device.product_ID),
              "");
    return std::nullopt;
  }
  const std::optional<std::string>& version = prl ? device.prl_Version_As_Integer : device.firmware_Version;
  // A PRL text without a version is dropped, while a firmware text without one goes on with an
  // empty last field, as in "Maker%7CX1%7C".
  if (prl && !version) return std::nullopt;
  return Escape_Temp_String_For_URL_CCS_Paranoia(*device.manufacturer + kBar + device.model.value_or(std::string()) + kBar +
                                                 version.value_or(std::string()));
}

std::optional<std::string> TarvelCMAppDelegate::Get_Current_Active_Device_Model_Firmware_String(int purpose) {
  return Active_Device_Text(purpose, false);
}
std::optional<std::string> TarvelCMAppDelegate::Get_Current_Active_Device_Model_Prl_String(int purpose) {
  return Active_Device_Text(purpose, true);
}
// Same leading fields as Active_Device_Text, but the last part is itself a pair of network type
// and serial, for example "Maker%7CX1%7CCDMA%7C123", which makes four fields in all.
std::optional<std::string> TarvelCMAppDelegate::Get_Current_Active_Device_Model_Serial_String() {
  Device_Update_Parts* updates = parts.Get_Device_Update_Parts();
  if (!updates || !parts.Has_Backpanel()) return std::nullopt;
  const Update_Device_Facts device = updates->Update_Device(Update_Device_Role::Ready);
  if (!device.present || !device.manufacturer || device.manufacturer->empty()) return std::nullopt;
  std::optional<std::string> esn, imei;
  updates->Ready_Device_Serial_Numbers(&esn, &imei);
  std::string serial;
  // The ESN wins when a device reports both numbers. An empty string counts as missing, and with
  // neither number there is no text, so a request does not carry a device without its serial.
  if (esn && !esn->empty()) serial = std::string("CDMA") + kBar + *esn;
  else if (imei && !imei->empty()) serial = std::string("GSM") + kBar + *imei;
  else return std::nullopt;
  return Escape_Temp_String_For_URL_CCS_Paranoia(*device.manufacturer + kBar + device.model.value_or(std::string()) + kBar +
                                                 serial);
}
bool TarvelCMAppDelegate::Has_Device_History_Log() {
  Device_Update_Parts* updates = parts.Get_Device_Update_Parts();
  // Without update parts the answer is false, the same as for an empty history.
  return updates && updates->Has_Device_History();
}
void TarvelCMAppDelegate::Prune_Device_History_List(const std::string& ccs_Date) {
  if (Device_Update_Parts* updates = parts.Get_Device_Update_Parts()) updates->Prune_Device_History(ccs_Date);
}
std::optional<std::string> TarvelCMAppDelegate::Get_Current_Inactive_Device_Model_Firmware_Strings(int list_Mode) {
  Device_Update_Parts* updates = parts.Get_Device_Update_Parts();
  // The inactive-device methods differ only in the list they name; list_Mode is passed through
  // unread, and missing update parts give no text.
  return updates ? updates->Inactive_Device_Strings(Inactive_Device_List::Firmware, list_Mode) : std::nullopt;
}
std::optional<std::string> TarvelCMAppDelegate::Get_Current_Inactive_Device_Model_Prl_Strings(int list_Mode) {
  Device_Update_Parts* updates = parts.Get_Device_Update_Parts();
  return updates ? updates->Inactive_Device_Strings(Inactive_Device_List::Prl, list_Mode) : std::nullopt;
}
std::optional<std::string> TarvelCMAppDelegate::Get_Current_Inactive_Device_Model_Serial_Strings(int list_Mode) {
  Device_Update_Parts* updates = parts.Get_Device_Update_Parts();
  return updates ? updates->Inactive_Device_Strings(Inactive_Device_List::Serial, list_Mode) : std::nullopt;
}

int TarvelCMAppDelegate::Display_CCS_1_Alert(const std::string& message, const std::string& info, bool allow_Ignore,
                                             bool allow_Cancel, const std::string& default_Button,
                                             const std::string& other_Button) {
  return app::NQLAlert::displayDialogAlert(message, info, allow_Ignore, allow_Cancel, default_Button, other_Button);
}

void TarvelCMAppDelegate::Update_Software_Update_Progress_Window(const app::Update_Check_Progress_Item& item) {
  // The item is kept as it came before it is converted for the window, so the last progress stays
  // available in its original form.
  last_Software_Update_Progress = item;
  Update_Software_Update_Progress_Window(Progress_Window_Item(item));
}

void TarvelCMAppDelegate::Connect_For_Deferred_Update_Check() { parts.Connect_For_Deferred_Update_Check(); }

// ---- the permission dialogs

void TarvelCMAppDelegate::Reveal_Window_For_CCS_User_Accept(bool* skip_List, std::uint32_t invisible_Update_Packages,
                                                            std::uint32_t visible_Update_Packages, bool* user_Wants_Cancel) {
  // The outputs start as "skip, not cancelled", and only two results change them: 0 sets the
  // cancel flag, and 2001 clears the skip flag. A dialog that fails to load (below 0) or any other
  // result therefore skips the list without counting as a cancel. Either pointer may be null.
  if (skip_List) *skip_List = true;
  if (user_Wants_Cancel) *user_Wants_Cancel = false;
  Close_Splash_Screen_If_Visible();
  // A floating main window stands back while the dialog is up.
  const bool lowered = Get_Main_Window_Floating_Window_State_Lower_Temporary();
  const int result = parts.Run_CCS_User_Accept_Dialog(invisible_Update_Packages, visible_Update_Packages);
  // Put back before the result is looked at, so every result below finds the main window restored.
  // It takes the value from the lowering call, so the two calls belong together.
  Reset_Main_Window_Floating_Window_State(lowered);
  if (result < 0) {
    Log_Error("Error loading Nib for document (CCS_Accept)!", "");
  } else if (result == 0) {  // the dialog logs "User cancelled CCS updates" itself
    if (user_Wants_Cancel) *user_Wants_Cancel = true;
  } else if (result == 2001) {
    if (skip_List) *skip_List = false;
  }
}

void TarvelCMAppDelegate::Reveal_Window_For_CCS_User_Selection(update_client::Update_Manager*,
                                                               std::uint32_t invisible_Update_Packages,
                                                               std::uint32_t visible_Update_Packages,
                                                               bool* process_Update_List, bool* something_Was_Old) {
  // Both outputs are set before the window opens and do not carry the user's choice; that arrives
  // later through Record_Final_User_Message_For_CCS_User_Selection.
  if (process_Update_List) *process_Update_List = true;
  if (something_Was_Old) *something_Was_Old = true;
  Close_Splash_Screen_If_Visible();
  parts.Open_CCS_User_Selection_Window(invisible_Update_Packages, visible_Update_Packages);
}

bool TarvelCMAppDelegate::Get_Window_For_CCS_User_Selection_Info(bool* is_Active, bool* is_Result_Ready,
                                                                 std::int32_t* final_Button_Setting) {
  if (is_Active) *is_Active = ccs_User_Selection_Active;
  if (is_Result_Ready) *is_Result_Ready = ccs_User_Selection_Result_Ready;
  if (final_Button_Setting) *final_Button_Setting = ccs_User_Selection_Final_Button;
  // An existing window counts even when the active flag is already off, so the caller keeps seeing
  // the selection until the window is gone as well.
  return ccs_User_Selection_Active || parts.Has_CCS_User_Selection_Window();
}

// Drops any earlier answer, so that a result from the last round is not read as the answer to this
// one.
void TarvelCMAppDelegate::Zap_Final_User_Message_For_CCS_User_Selection(bool window_Active) {
  ccs_User_Selection_Active = window_Active;
  ccs_User_Selection_Result_Ready = false;
  ccs_User_Selection_Final_Button = 0;
}

// Leaves the active flag alone; only the answer becomes ready. The button is stored as signed, so
// 0xFFFFFFFF reads back as -1.
void TarvelCMAppDelegate::Record_Final_User_Message_For_CCS_User_Selection(std::uint32_t result) {
  ccs_User_Selection_Result_Ready = true;
  ccs_User_Selection_Final_Button = static_cast<std::int32_t>(result);
}

void TarvelCMAppDelegate::Set_Window_For_CCS_User_Selection_Closeable(bool closeable) {
  parts.Set_CCS_User_Selection_Window_Closeable(closeable);
}
void TarvelCMAppDelegate::Set_Window_For_CCS_User_Selection_Cancelable(bool cancelable) {
  parts.Set_CCS_User_Selection_Window_Cancelable(cancelable);
}
void TarvelCMAppDelegate::Set_Window_For_CCS_User_Selection_Autoclose_Timer(double seconds) {
  parts.Set_CCS_User_Selection_Window_Autoclose_Timer(seconds);
}
void TarvelCMAppDelegate::Close_Window_For_CCS_User_Selection_If_Open() {
  // Asks for the window first, so callers can use this whether or not one is open.
  if (parts.Has_CCS_User_Selection_Window()) parts.Close_CCS_User_Selection_Window();
}
bool TarvelCMAppDelegate::Get_Window_For_CCS_User_Selection_Is_Autoclosing_Soon() {
  return parts.Get_CCS_User_Selection_Window_Is_Autoclosing_Soon();
}
void TarvelCMAppDelegate::Set_Window_For_CCS_User_Selection_Abortable_Items_Aborted() {
  parts.Mark_CCS_User_Selection_Window_Items_Aborted();
}

void TarvelCMAppDelegate::Set_Window_For_CCS_User_Selection_Failed(const app::Update_Selection_Failure& failure) {
  if (!parts.Has_CCS_User_Selection_Window()) return;
  Log_Error("Set_Window_For_CCS_User_Selection_Failed : entering.", "");
  // The abort is registered only if the window reports that it showed the failure, and it applies
  // to the download named by the failure's identifier.
  if (parts.Show_CCS_User_Selection_Window_Failure(failure)) Register_Abort_For_Primary_Download(failure.semi_Unique_Identifier);
}

void TarvelCMAppDelegate::Terminate_For_Update() { Terminate_Application(); }

void TarvelCMAppDelegate::doCheckForUpdates() {
  if (!Has_Update_Manager()) return;
  // The run loop mode goes into the log line. It can be null, and then the line is written without
  // a mode name.
  const fnd::Mode mode = loop.currentMode();
  if (mode.isNull()) Log_Error("Starting CCS check : from doCheckForUpdates user start", "");
  else Log_Error("Starting CCS check : from doCheckForUpdates user start, mode = " + mode.name(), "");
  // With both narrowing flags false the check covers everything; Initiate_CCS_Update_Prl sets the
  // second and Initiate_CCS_Update_Firmware the third.
  parts.Fetch_Update_Check(false, false, false);
}

void TarvelCMAppDelegate::Start_Deferred_Update_Check() { parts.Fetch_Update_Check(false, false, false); }

void TarvelCMAppDelegate::Initiate_CCS_Update_Every_Technology() {
  // Any answer but 0 ends the method before a check is logged or started.
  if (Display_Alert_From_Keys("Main_Accept_CCS_Update_Check_Everything_1", "Main_Accept_CCS_Update_Check_Everything_2") != 0)
    return;
  if (!Has_Update_Manager()) return;
  Log_Error("Starting CCS check : all : from keyboard user start (f1)", "");
  parts.Fetch_Update_Check(false, false, false);
}

void TarvelCMAppDelegate::Initiate_CCS_Update_Prl() {
  if (Display_Alert_From_Keys("Main_Accept_CCS_Update_Check_Prl_1", "Main_Accept_CCS_Update_Check_Prl_2") != 0) return;
  if (!Has_Update_Manager()) return;
  Log_Error("Starting CCS check : PRL only : from keyboard user start (f3)", "");
  parts.Fetch_Update_Check(false, true, false);
}

void TarvelCMAppDelegate::Initiate_CCS_Update_Firmware() {
  if (Display_Alert_From_Keys("Main_Accept_CCS_Update_Check_Firmware_1", "Main_Accept_CCS_Update_Check_Firmware_2") != 0)
    return;
  // The third flag limits the fetch to firmware, the counterpart of the PRL flag in the method
  // above.
  parts.Fetch_Update_Check(false, false, true);
}

// Translates both keys and returns the number of the chosen button. The callers above take 0 as
// consent, so a change in the button order would turn their meaning round.
int TarvelCMAppDelegate::Display_Alert_From_Keys(const std::string& message_Key, const std::string& info_Key) {
  return parts.Display_Alert(Get_Multilanguage_String(message_Key), Get_Multilanguage_String(info_Key), false, true);
}

}  // namespace application
