// Window_Backpanel: the text side of a connection: status and service lines, the connection clock
// (drawn on a push and kept ticking by the controller's fastest timer for 2 s after it), byte
// counts, connection type, roaming banner, signal value, icons and information lines.
#include <strings.h>

#include <fmt/format.h>

#include "controller_api/Controller_Main_Window_Services.h"
#include "controller_api/Controller_Services.h"
#include "controller_api/Controller_Skin_Services.h"
#include "foundation/UserDefaults.h"
#include "main_window/Window_Backpanel.h"
#include "skin/Skin_Animation_List.h"

namespace main_window {

namespace {
// Item key passed by the service line, and by the connection type outside the Classic edition.
constexpr const char* kUnused = "***UNUSED***";
// Joins kind, group and name into an item key: "text:" and "GPRS total" give "text:cdma
// grouping:GPRS total".
std::string Cdma_Key(const char* kind, const char* name) { return std::string(kind) + "cdma grouping" + ":" + name; }
}  // namespace

void Window_Backpanel::Update_Connection_Status_Text(const std::string& text, int technology) {
  if (Should_Block_Message_To_Hidden_Technology(technology)) return;
  Update_Connection_Status_Text_For_Precise_Technology(text, technology);
}

void Window_Backpanel::Update_Service_Status_Text(const std::string& text, int technology) {
  if (!skin_Surface) return;
  // While the Wi-Fi pane is wanted, technology 2 sends an empty text instead of skipping the
  // update, so an older line does not remain.
  skin_Surface->Update_Textfield_In_Panel(technology == 2 && user_Desires_Wifi_Control_Pane ? "" : text, kUnused);
}

void Window_Backpanel::Update_Connection_Time_Text(const std::string& text, int technology) {
  Update_Connection_Time_Text_For_Precise_Technology(text, technology);
}

// Ticks are sixtieths of a second and fractions are cut off: 219659 ticks give 3660 s, shown as
// 01:01:00.
std::string Window_Backpanel::Format_Connection_Time(std::uint32_t ticks) {
  long s = static_cast<long>(ticks / 60);
  return fmt::format("{:02d}:{:02d}:{:02d}", (s / 3600) % 60, (s / 60) % 60, s % 60);
}

// Arms the clock: the flag, the device and the start time are what the fast timer step later
// checks, and each new push restarts the two-second window. The first drawing happens at once, and
// waking the list lets the timer carry on from there.
void Window_Backpanel::Update_Connection_Tickcount_Time(devices::DeviceController* device, int technology) {
  connection_Timer_Recent_Update_Useful = true;
  connection_Timer_Recent_Assumed_Device = device;
  connection_Timer_Recent_Update_Start = Now_Nanoseconds();
  Update_Connection_Tickcount_Time_BASE(device, technology);
  // The armed clock needs the controller's fast timer.
  if (auto* s = app::Controller_Skin())
    if (auto list = s->Get_Animation_Timer_Skin_Item_List()) list->Wake();
}

// Gives the uptime in seconds at which the clock may next be drawn, 0.2 s after the last drawing:
// a drawing at 5000000000 ns gives 5.2. No value means that the clock needs no step.
std::optional<double> Window_Backpanel::Connection_Clock_Next_Step_Uptime() const {
  if (!connection_Timer_Recent_Update_Useful || !mDeviceManager) return std::nullopt;
  return double(connection_Timer_Recent_Render + 200000000ull) / 1e9;
}

void Window_Backpanel::Update_Connection_Tickcount_Time_BASE(devices::DeviceController* device, int technology) {
  // A device that is not connected leaves both the text and the drawing time untouched, so the
  // field keeps its last content.
  if (!mDeviceManager || !device || !mDeviceManager->isConnected(device)) return;
  std::uint32_t ticks = mDeviceManager->getConnectTime(device);
  connection_Timer_Recent_Render = Now_Nanoseconds();
  Update_Textfield_Cdma_Time_BASE(Format_Connection_Time(ticks), technology);
}

// One step of the armed clock. It draws at most every 200 ms, and once more than 2 s have passed
// since the last push it disarms itself until the next push.
void Window_Backpanel::Update_Connection_Tickcount_Time_Super_Fast() {
  if (!connection_Timer_Recent_Update_Useful || !mDeviceManager) return;
  devices::DeviceController* current = mDeviceManager->currentDevice();
  if (!current) return;
  std::uint64_t now = Now_Nanoseconds();
  // Answers 0 when the stamp is not in the past; a plain unsigned subtraction would wrap to a huge
  // age and end the window early.
  auto since = [now](std::uint64_t t) { return now > t ? now - t : 0; };
  if (since(connection_Timer_Recent_Render) < 200000000ull) return;
  if (since(connection_Timer_Recent_Update_Start) <= 2000000000ull) {
    // If the current device is no longer the one that was pushed, nothing is drawn, but the clock
    // stays armed until its window ends or a new push names the device.
    if (current == connection_Timer_Recent_Assumed_Device)
      Update_Connection_Tickcount_Time_BASE(current, mDeviceManager->Determine_Service(current));
    return;
  }
  connection_Timer_Recent_Update_Useful = false;
}

void Window_Backpanel::Update_Textfield_Cdma_Time(const std::optional<std::string>& text) {
  // A missing text or one of at most a single character also stops the clock; otherwise the next
  // fast step would draw a time over the field just cleared.
  if (!text || text->size() <= 1) connection_Timer_Recent_Update_Useful = false;
  Update_Textfield_Cdma_Time_BASE(text.value_or(""), 2);
}

void Window_Backpanel::Update_Textfield_Cdma_Time_BASE(const std::string& text, int technology) {
  fnd::UserDefaults& defaults = fnd::UserDefaults::standardUserDefaults();
  // Only a stored 0 hides the time; a missing preference shows it. Hiding still writes an empty
  // text, which removes a time drawn earlier.
  bool hide = defaults.hasKey("Display Connection Timer") && defaults.integerForKey("Display Connection Timer") == 0;
  Update_Connection_Time_Text_For_Precise_Technology(hide ? std::string() : text, technology);
}

void Window_Backpanel::Update_Textfield_Cdma_BytesReceived(const std::string& text) {
  if (skin_Surface) skin_Surface->Update_Textfield_In_Panel(text, Cdma_Key("text:", "GPRS BytesReceived"));
}
void Window_Backpanel::Update_Textfield_Cdma_BytesSent(const std::string& text) {
  if (skin_Surface) skin_Surface->Update_Textfield_In_Panel(text, Cdma_Key("text:", "GPRS BytesSent"));
}
void Window_Backpanel::Update_Textfield_Cdma_Bytes_Total(const std::string& text) {
  if (skin_Surface) skin_Surface->Update_Textfield_In_Panel(text, Cdma_Key("text:", "GPRS total"));
}

void Window_Backpanel::Update_Cdma_Connection_Type_Fields(const std::string& text, int, int technology) {
  std::string shown = text;
  if (mDeviceManager) {
    devices::DeviceController* current = mDeviceManager->currentDevice();
    // Airplane mode or a locked modem blanks the type whatever the caller passed.
    if (mDeviceManager->getAirplaneMode() || (current && mDeviceManager->isModemLocked(current))) shown.clear();
  }
  // This return leaves the field as it is, in contrast to the blanking above: technology 1 may not
  // write while its pane is hidden.
  if (technology == 1 && !is_Showing_Wimax_Control_Pane) return;
  Update_Textfield_Cdma_Connection_Type(shown);
}

void Window_Backpanel::Update_Textfield_Cdma_Connection_Type(const std::string& text) {
  if (!skin_Surface) return;
  skin_Surface->Update_Textfield_In_Panel(
      text, Editions().Is_Skin_Choice_Product_Classic_Tarvel() ? Cdma_Key("text:", "GPRS connection type") : kUnused);
}

void Window_Backpanel::Update_Textfield_Cdma_Big_State(const std::string& text) {
  if (!skin_Surface) return;
  skin_Surface->Update_Textfield_In_Panel(text, Editions().Is_Skin_Choice_Product_Classic_Tarvel()
                                                    ? std::string("text:hardwired:cdma grouping:GPRS Big Status")
                                                    : std::string("scrollingtext:no lazy key - ignored"));
}

void Window_Backpanel::Update_Textfield_Cdma_Roaming_Banner(const std::string& text, bool periodic_Flash) {
  if (!skin_Surface) return;
  std::string shown = mDeviceManager && mDeviceManager->getAirplaneMode() ? std::string() : text;
  // The banner is a different item in each pane. The text and the flashing below must use the same
  // key, or the wrong banner would flash.
  std::string key = is_Showing_Wimax_Control_Pane
                        ? "text:GV==_gprs grouping:GR$$_gprs subgrouping:GV==_connectedwimax:cdma grouping:roamingtext"
                        : "text:GV==_gprs grouping:GR$$_gprs subgrouping:GV==_normal:cdma grouping:roamingtext";
  if (Editions().Is_Skin_Choice_Product_2_28_Tarvel())
    skin_Surface->Update_Visible_Textfield_In_Panel(shown, key, true);
  else
    skin_Surface->Update_Textfield_In_Panel(shown, key);
  skin_Surface->Schedule_Text_To_Flash_Periodically(key, periodic_Flash);
}

void Window_Backpanel::Update_Textfield_Cdma_SignalValue(const std::string& text) {
  // The status menu gets the caller's text before the panel rule below can blank it.
  if (auto* c = Controller()) c->updateSignalStrengthInStatusMenu(text);
  // One text serves both technology panels: the current device's signal stays off the panel of
  // the other technology.
  std::string shown = text;
  if (mDeviceManager) {
    const int technology = mDeviceManager->Determine_Service(mDeviceManager->currentDevice());
    // Only services 1 and 2 are tested for a hidden panel; for other values the text is shown
    // unchanged.
    if ((technology == 1 || technology == 2) && Should_Block_Message_To_Hidden_Technology(technology)) shown.clear();
  }
  if (skin_Surface) skin_Surface->Update_Textfield_In_Panel(shown, Cdma_Key("text:", "GPRS SignalValue"));
}

void Window_Backpanel::Update_Textfield_In_Panel(const std::string& text, const std::string& item_Key) {
  if (skin_Surface) skin_Surface->Update_Textfield_In_Panel(text, item_Key);
}

void Window_Backpanel::Change_State_Via_Enum_For_Image_In_Panel(const std::string& item_Key, int desired_State) {
  // Negative states are ignored, since the unsigned conversion would turn -1 into 4294967295.
  if (skin_Surface && desired_State >= 0)
    skin_Surface->Change_State_Via_Enum_For_Image_In_Panel(item_Key, static_cast<std::uint32_t>(desired_State));
}

void Window_Backpanel::Change_State_Connection_Time_Icon(int yes) {
  if (skin_Surface) skin_Surface->Change_State_Via_Enum_For_Image_In_Panel("image:cdma grouping:GPRS timeicon", yes ? 0 : 1);
}

void Window_Backpanel::Change_State_Connection_Status_Icon(int yes) {
  if (skin_Surface)
    skin_Surface->Change_State_Via_Enum_For_Image_In_Panel(Cdma_Key("image:", "GPRS connectionicon"), yes ? 0 : 1);
}

// The argument runs opposite to the two icon methods above: non-zero selects state 1 here, where
// non-zero there selects state 0.
void Window_Backpanel::Change_State_Connection_Status_Images_Cdma_Grouping(int hide) {
  if (!skin_Surface) return;
  for (const char* name : {"GPRS receivedicon", "GPRS senticon", "GPRS totalicon"})
    skin_Surface->Change_State_Via_Enum_For_Image_In_Panel(Cdma_Key("image:", name), hide ? 1 : 0);
}

void Window_Backpanel::showInfoString(const std::string& line) {
  // The view callback is optional, and the log line does not depend on it.
  if (infoView) infoView(line);
  if (app::tarvelCMAppDelegate()) Log(line);
}

}  // namespace main_window
