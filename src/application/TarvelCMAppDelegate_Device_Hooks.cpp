// TarvelCMAppDelegate: the device state hooks through which the device layer and the update client
// tell the user interface about devices and launched programs, the advert and theatre HTML, and the
// deferred raising of a launched program to the front.

#include <QLocale>
#include <fmt/format.h>

#include "app_services/Controller_Alerts_And_Text.h"
#include "application/TarvelCMAppDelegate.h"
#include "foundation/Strings.h"
#include "foundation/UserDefaults.h"
#include "settings_and_logs/NQLSettings.h"

namespace application {

namespace {

// Compares byte by byte. The casts to unsigned char are needed because std::tolower is undefined
// for negative char values.
bool Equals_Ignoring_Case(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// A language identifier in its canonical form: "_" becomes "-", the language is lower case and a
// two-letter region upper case ("FR_ca" gives "fr-CA").
std::string Canonical_Language(std::string text) {
  for (char& c : text)
    if (c == '_') c = '-';
  std::size_t dash = text.find('-');
  // Without a dash the position is npos, larger than any index, so the whole text becomes lower
  // case.
  for (std::size_t i = 0; i < text.size() && i < dash; ++i) text[i] = char(std::tolower(static_cast<unsigned char>(text[i])));
  // Only a tail of exactly two characters after the first dash counts as a region. "zh_hant_TW"
  // becomes "zh-hant-TW": its tail has seven characters and is left as it is.
  if (dash != std::string::npos && text.size() - dash - 1 == 2)
    for (std::size_t i = dash + 1; i < text.size(); ++i) text[i] = char(std::toupper(static_cast<unsigned char>(text[i])));
  return text;
}

// A missing value counts as false. Surrounding space is ignored, and "true" and "yes" match in any
// case.
bool Feature_Is_True(const std::optional<std::string>& value) {
  if (!value) return false;
  std::string v = fnd::trimmed(*value);
  return Equals_Ignoring_Case(v, "true") || Equals_Ignoring_Case(v, "yes") || v == "1";
}

const char* const kAdvert_Feature_Multiple = "fm ::group ::feature :>id :=General ::setting :>id :=MultipleLanguageSupportForAdvertiseHTML";
const char* const kAdvert_Feature_ENC = "fm ::group ::feature :>id :=General ::setting :>id :=AdvertiseHTML.ENC";
const char* const kAdvert_Feature_FRC = "fm ::group ::feature :>id :=General ::setting :>id :=AdvertiseHTML.FRC";

}  // namespace

// Gives a ready-made URL parameter, or an empty string that can be appended without harm to the
// request when there is no panel, no ready device or all modems are offline.
std::string TarvelCMAppDelegate::Get_CCS_Active_Connection_If_Our_Drivers() {
  if (parts.Has_Backpanel() && parts.Ready_Device().present && !Determine_All_Modems_Offline())
    return "&connectedto=WiMax";
  return {};
}

void TarvelCMAppDelegate::Debug_Test_Sierra_Modal_Runtime_Calls() {
  if (!parts.Has_Backpanel()) return;
  if (!parts.Ready_Device().present) {
    Log_Error("***** Debug_Test_Sierra_Modal_Runtime_Calls : NOTE : no default modem selected", "");
    return;
  }
  // The version is read twice in a row, and each bad read is logged with its number, so the log
  // shows whether only one of them failed. The values themselves are not kept.
  for (int read = 1; read <= 2; ++read) {
    std::optional<std::string> prl = parts.Read_Ready_Device_Modem_Versions();
    if (!prl || prl->empty() || Equals_Ignoring_Case(*prl, "Unknown"))
      Log_Error(fmt::format("***** Debug_Test_Sierra_Modal_Runtime_Calls : NOTE : current_Device is returning invalid "
                            "modem version. modem version call failed ! ***** ({})",
                            read),
                "");
  }
}

// ------------------------------------------------------------------ deferred raise

void TarvelCMAppDelegate::Set_Deferred_Front_Process_Elevation(std::uint64_t serial_Number, bool serial_Number_Ready_Now,
                                                               std::int32_t original_Pid) {
  // Only one process can wait to be raised: a second call replaces the first, and starts the delay
  // and the retry count anew.
  process_To_Raise_Top_Desktop_Soon_Start = loop.now();
  process_To_Raise_Top_Desktop_Soon_Pending = true;
  process_To_Raise_Top_Desktop_Error_Retries = 0;
  process_To_Raise_Top_Desktop_Soon = serial_Number;
  process_To_Raise_Top_Desktop_PID = original_Pid;
  process_To_Raise_Top_Desktop_Needs_Serial_Number = !serial_Number_Ready_Now;
}

// Has to be called repeatedly, since each call does at most one step. It does nothing for the
// first two seconds, then looks up the serial number if it is still needed, and raises the process
// in the same call that finds it.
void TarvelCMAppDelegate::Elevate_Deferred_Front_Process_If_Needed() {
  if (!process_To_Raise_Top_Desktop_Soon_Pending) return;
  // 1.
  if (!process_To_Raise_Top_Desktop_Soon_Start) {
    process_To_Raise_Top_Desktop_Soon_Pending = false;
    return;
  }
  // 2.
  double elapsed = loop.now().since(*process_To_Raise_Top_Desktop_Soon_Start);
  // A negative time means the clock was set back. It counts as due, as otherwise the raise could
  // be held up for as long as the clock was moved.
  if (elapsed >= 0 && elapsed < 2.0) return;
  // 3.
  if (process_To_Raise_Top_Desktop_Needs_Serial_Number) {
    std::uint64_t process = 0;
    int result = parts.Get_Process_For_Pid(process_To_Raise_Top_Desktop_PID, &process);
    if (result == 0) {
      Log_Error("note : GetProcessForPID FAILED, but worked eventually after task reentry delays", "");
      process_To_Raise_Top_Desktop_Soon = process;
      process_To_Raise_Top_Desktop_Needs_Serial_Number = false;
    } else {
      Log_Error(fmt::format("note : GetProcessForPID STILL failed! Despite our task being the launch owner ! (task "
                            "merely already exited?) result = {}",
                            result),
                "");
      // A failed lookup keeps the request pending, so the next call tries again.
      ++process_To_Raise_Top_Desktop_Error_Retries;
    }
  }
  // 4.
  if (!process_To_Raise_Top_Desktop_Needs_Serial_Number || process_To_Raise_Top_Desktop_Error_Retries > 10) {
    // Reached when the serial number is known or at the eleventh failed lookup. The request is
    // closed before the raise, so a failing Set_Front_Process is logged but not tried again.
    process_To_Raise_Top_Desktop_Soon_Start.reset();
    process_To_Raise_Top_Desktop_Soon_Pending = false;
    // After giving up there is still no valid serial number, so nothing is raised.
    if (!process_To_Raise_Top_Desktop_Needs_Serial_Number) {
      int result = parts.Set_Front_Process(process_To_Raise_Top_Desktop_Soon);
      if (result == 0)
        Log_Error("Elevate_Deferred_Front_Process_If_Needed : front launched tool asked to move to top", "");
      else
        Log_Error(fmt::format("Elevate_Deferred_Front_Process_If_Needed : SetFrontProcess failed. Task may already have "
                              "quit though. result = {}",
                              result),
                  "");
    }
  }
}

// ------------------------------------------------------------------ GPS button and lock icon

bool TarvelCMAppDelegate::isGPSEnabledOnDevice() { return sal::NQLSettings::isGPSEnabledOnDevice(); }

// True means the button should be dimmed. The checks run in a fixed order and the first that
// applies gives the logged reason. While detaching, the device is taken as absent even if it is
// still listed, so the answer is true.
bool TarvelCMAppDelegate::Determine_GPS_Button_Should_Dim(bool detaching) {
  // 1.
  if (!parts.Has_Backpanel()) return true;
  // 2.
  devices::DeviceController* device = detaching ? nullptr : parts.Current_Ready_Device_Controller();
  // 3.
  bool may_Log = false;
  // The reason is logged only during the first eight checks, which keeps repeated checks from
  // filling the log. The count is held by the panel and also rises when the button turns out to be
  // enabled.
  std::uint32_t counter = parts.Backpanel_GPS_Button_Check_Counter();
  if (counter < 8) {
    parts.Backpanel_Set_GPS_Button_Check_Counter(counter + 1);
    may_Log = true;
  }
  auto log = [&](const std::string& reason) {
    if (may_Log) Log_Error("GPS Drawer Button Will be Disabled :  " + reason + (detaching ? " (Detaching this device)" : ""), "");
  };
  // 4.-7.
  if (!device) {
    log("no Device attached.");
    return true;
  }
  if (parts.Device_Is_Modem_Locked(device)) {
    log("Device is password locked.");
    return true;
  }
  // Two things are needed for an enabled button: some device that might have GPS, and the user's
  // setting switched on. The two failures are logged apart.
  if (Determine_Any_Device_Might_GPS()) {
    if (isGPSEnabledOnDevice()) return false;
    log("user has disabled GPS functionality.");
    return true;
  }
  log("Device currently has no GPS support.");
  return true;
}

void TarvelCMAppDelegate::Update_Modem_GPS_Dimmed_GUI_Items(bool dim) {
  // Dimming is done directly on the panel, but the way back goes through the GPS manager's own
  // update rather than simply lighting the button.
  if (!dim) {
    parts.GPS_Manager_Update_UI();
  } else if (parts.Has_Backpanel()) {
    parts.Backpanel_Dim_GPS_Button();
  }
}

void TarvelCMAppDelegate::Inform_GUI_Skin_Enterring_Disconnect_State() {
  if (parts.Has_Backpanel()) parts.Backpanel_Inform_Enterring_Disconnect_State();
}

void TarvelCMAppDelegate::Update_Modem_Locked_GUI_Items(bool locked) {
  if (parts.Has_Backpanel()) parts.Backpanel_Show_Modem_Locked(locked);
}

// ------------------------------------------------------------------ DHCP-server query

void TarvelCMAppDelegate::Launch_New_Connect_Info_Tasks(devices::DeviceController* device, const std::string& interfaceName) {
  // An empty interface name is passed on as no name at all, so the query never gets an empty
  // string as an interface.
  parts.Launch_DHCP_Server_Query(device, interfaceName.empty() ? std::nullopt : std::optional<std::string>(interfaceName));
}

void TarvelCMAppDelegate::Abort_New_Connect_Info_Tasks(devices::DeviceController*) { parts.Abort_DHCP_Server_Query(); }

// ------------------------------------------------------------------ device acknowledgement

void TarvelCMAppDelegate::Acknowledge_Device_Connecting(bool connecting, devices::DeviceController* active_Device) {
  // 1.
  Log_Error(fmt::format("Acknowledge_Device_Connecting: {}", connecting ? 1 : 0), "");
  // 2.
  if (connecting && active_Device) parts.Add_To_Device_History_List(active_Device);
  else if (!connecting && active_Device) Abort_New_Connect_Info_Tasks(active_Device);
  // 3.
  parts.Drawer_Purge_Cached_GPS_GUI_States();
  // 4.
  bool locked = connecting && active_Device && parts.Device_Is_Modem_Locked(active_Device);
  // When disconnecting, or without a device, the state is always unlocked, so the lock display is
  // cleared even if the device that left was locked. The cached value and the shown items are set
  // together to keep them in step.
  cached_State_Main_Device_User_Locked = locked ? 1 : 0;
  Update_Modem_Locked_GUI_Items(locked);
  // 5.
  Set_Check_UI_And_Cached_UI_Needs_Recheck(true);
  // 6.
  if (parts.Has_Backpanel()) {
    // The GPS drawer is asked to close before the panel hears of the disconnect.
    if (!connecting) parts.Backpanel_Close_Attached_Bottom_Drawer_For_GPS_Panel();
    parts.Backpanel_Notify_Device_Connecting(connecting, active_Device);
  }
}

// ------------------------------------------------------------------ adverts

std::optional<std::string> TarvelCMAppDelegate::Get_Current_HTML(const std::optional<std::string>& name) {
  app::Controller_Alerts_And_Text texts;
  return texts.Get_Current_HTML(name);
}

// The user's own language list comes before the system's. If it is missing or empty the first
// system language is used, and with neither the result is an empty string. A found language is
// returned in canonical form.
std::string TarvelCMAppDelegate::Get_First_Preferred_Language() {
  fnd::UserDefaults& defaults = fnd::UserDefaults::standardUserDefaults();
  if (std::optional<std::vector<std::string>> languages = defaults.stringArrayForKey("AppleLanguages"))
    if (!languages->empty()) return Canonical_Language(languages->front());
  QStringList system = QLocale::system().uiLanguages();
  return system.isEmpty() ? std::string() : Canonical_Language(system.front().toStdString());
}

std::optional<std::string> TarvelCMAppDelegate::Get_Current_Advert_HTML() {
  // 1.-2.
  std::optional<std::string> html = Get_Current_HTML(std::string("Advertising"));
  // All other skins are answered here with the general advert text; the feature settings below
  // matter to this skin only.
  if (!Is_Skin_Choice_Kestrel_Canada()) return html;
  // 3.
  std::optional<std::string> found;
  // Reads one feature and logs when it is missing. The name is used only for the log text, while
  // the path selects the setting.
  auto feature = [&](const char* path, const char* name) {
    std::optional<std::string> value = Get_Feature(path);
    if (!value)
      Log_Error(std::string("TarvelCMAppleDelegate::Get_Current_Advert_HTML: error - Get_Feature for AdvertiseHTML.") + name +
                    " returned nil",
                "");
    return value;
  };
  // Without multiple-language support, whether switched off or not set, the ENC text is used
  // whatever the user's language is.
  if (!Feature_Is_True(Get_Feature(kAdvert_Feature_Multiple))) {
    found = feature(kAdvert_Feature_ENC, "ENC");
  } else if (Equals_Ignoring_Case(Get_First_Preferred_Language(), "fr")) {
    found = feature(kAdvert_Feature_FRC, "FRC");
  } else {
    found = feature(kAdvert_Feature_ENC, "ENC");
  }
  // A feature that is present but empty still counts as found. A missing one gives no HTML, and
  // the general advert text is not put in its place.
  if (found) return found;
  // 4.
  Log_Error("TarvelCMAppleDelegate::Get_Current_Advert_HTML: error - function_Result is nil", "");
  return std::nullopt;
}

}  // namespace application
