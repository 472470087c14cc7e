// Window_Backpanel: actions of the skin's buttons and the window's menus, the technology name
// texts of the service panels and the tooltip texts.
#include <fmt/format.h>

#include "controller_api/Controller_Main_Window_Services.h"
#include "main_window/Window_Backpanel.h"

namespace main_window {

// Handlers in this file fetch the controller anew on each press and do nothing when Controller()
// returns null, so a click without a controller is silently ignored. This one and the event
// history button open the same event manager window.
void Window_Backpanel::Display_Usage_History_Button_Skin() {
  if (auto* c = Controller()) c->openEventManagerWindow();
}
void Window_Backpanel::Display_Event_History_Button_Skin() {
  if (auto* c = Controller()) c->openEventManagerWindow();
}
void Window_Backpanel::Display_Preferences_Button_Skin() {
  if (auto* c = Controller()) c->openSettingsWindow();
}
void Window_Backpanel::Display_Modem_Information_Button_Skin() {
  if (auto* c = Controller()) c->openMobileInfoWindow();
}

// The profile, help, Tidewell and Wi-Fi buttons exist only in skins with multimode panels; other
// skins answer with the unimplemented-feature alert.
void Window_Backpanel::Do_Button_Pressed_GPRS_Profiles() {
  // The pointer is fetched once and reused, so the skin test and the resulting action go to the
  // same controller. The next four handlers follow this pattern and differ only in the multimode
  // action.
  auto* c = Controller();
  if (!c) return;
  if (c->Is_Skin_Choice_With_Multimode_Panels()) c->Run_Profiles_Window_For_Current_Device();
  else c->Display_Unimplemented_Feature_Dialog();
}
void Window_Backpanel::Do_Button_Pressed_Wifi_Profiles() {
  auto* c = Controller();
  if (!c) return;
  if (c->Is_Skin_Choice_With_Multimode_Panels()) c->doShowProfiles();
  else c->Display_Unimplemented_Feature_Dialog();
}
void Window_Backpanel::Do_Button_Pressed_Help() {
  auto* c = Controller();
  if (!c) return;
  if (c->Is_Skin_Choice_With_Multimode_Panels()) c->openHelp();
  else c->Display_Unimplemented_Feature_Dialog();
}
void Window_Backpanel::Do_Button_Pressed_Tidewell() {
  auto* c = Controller();
  if (!c) return;
  if (c->Is_Skin_Choice_With_Multimode_Panels()) c->Launch_Best_Tidewell_App();
  else c->Display_Unimplemented_Feature_Dialog();
}
// Even in a multimode skin this shows a dialog rather than starting a connection.
void Window_Backpanel::Do_Button_Pressed_WiFi_Connect() {
  auto* c = Controller();
  if (!c) return;
  if (c->Is_Skin_Choice_With_Multimode_Panels()) c->Display_Cannot_Connect_Using_Wifi_Dialog();
  else c->Display_Unimplemented_Feature_Dialog();
}
// With multimode panels the press has no effect here; the alert appears only in the other skins.
void Window_Backpanel::Do_Button_Pressed_Sms_Viewer() {
  auto* c = Controller();
  if (c && !c->Is_Skin_Choice_With_Multimode_Panels()) c->Display_Unimplemented_Feature_Dialog();
}
// This handler and the three below it give the alert whatever the skin, so they skip the multimode
// test.
void Window_Backpanel::Do_Button_Pressed_Vpn() {
  if (auto* c = Controller()) c->Display_Unimplemented_Feature_Dialog();
}
void Window_Backpanel::Do_Button_Pressed_GPRS_Bookmarks() {
  if (auto* c = Controller()) c->Display_Unimplemented_Feature_Dialog();
}
void Window_Backpanel::Do_Button_Pressed_Wifi_NetworkInfo() {
  if (auto* c = Controller()) c->Display_Unimplemented_Feature_Dialog();
}
void Window_Backpanel::Do_Button_Pressed_Wifi_Networks() {
  if (auto* c = Controller()) c->Display_Unimplemented_Feature_Dialog();
}
void Window_Backpanel::Do_Button_Pressed_Toggle_Miniview_Mode() {
  auto* c = Controller();
  if (!c) return;
  // The test uses the desired skin choice, and the switch is requested through a call that ends in
  // Soon, so the handler itself changes no skin.
  if (c->Is_Skin_Choice_Allowing_Miniview(c->Get_Desired_GUI_Skin_Choice()))
    c->Cycle_Dynamically_To_Toggle_Minibar_View_GUI_Skin_Soon();
  else
    c->Display_Unimplemented_Feature_Dialog();
}
void Window_Backpanel::Quit_Application() {
  if (auto* c = Controller()) c->Terminate_Application();
}

// ------------------------------------------------------------------------------- device actions

void Window_Backpanel::Enable_Wimax_Airplane_Mode() { Disable_Airplane_Mode(); }

// Writes the setting only when airplane mode is currently on, so repeated calls send the device
// manager no redundant change.
void Window_Backpanel::Disable_Airplane_Mode() {
  if (mDeviceManager && mDeviceManager->getAirplaneMode()) mDeviceManager->setAirplaneMode(false);
}

// The mirror image of Disable_Airplane_Mode: it sets airplane mode to true, and only when it is
// currently false.
void Window_Backpanel::Disable_Wimax_Airplane_Mode() {
  if (mDeviceManager && !mDeviceManager->getAirplaneMode()) mDeviceManager->setAirplaneMode(true);
}

void Window_Backpanel::Toggle_Automatic_Connect_Indicator(const std::string& sender_Item_Key) {
  if (!skin_Surface || !mDeviceManager) return;
  // The indicator's drawn state, not the device manager, decides the direction. State 0 turns
  // automatic connect on and a nonzero state turns it off, so the picture must be kept in step
  // with the setting.
  auto state = skin_Surface->Get_Current_Abstract_State_For_Image_In_Panel(sender_Item_Key);
  if (!state) return;  // not a bitmap item
  if (*state == 0) {
    Log(fmt::format("Button Press while in State 0 for : {}", sender_Item_Key));
    mDeviceManager->setAutoConnect(true);
  } else {
    Log(fmt::format("Button Press while in active mode for : {}", sender_Item_Key));
    mDeviceManager->setAutoConnect(false);
  }
}

// ------------------------------------------------------------------------- technology name texts

void Window_Backpanel::Update_Textfield_Technology(const char* on_Key, const char* off_Key, const std::string& text,
                                                   bool on) {
  // Each technology has two text fields, one for on and one for off, and just one may hold the
  // name. With on true, the OFF field is blanked first and the ON field then gets the text; with
  // on false the roles swap.
  if (!skin_Surface) return;
  skin_Surface->Update_Textfield_In_Panel("", on ? off_Key : on_Key);
  skin_Surface->Update_Textfield_In_Panel(text, on ? on_Key : off_Key);
}
// The five wrappers differ only in their key pair. The ON key must come first, because the helper
// tells the two fields apart by position.
void Window_Backpanel::Update_Textfield_Wimax_Technology(const std::string& text, bool on) {
  Update_Textfield_Technology("text:RE.WiMax.Area:RE.WiMax.NameON", "text:RE.WiMax.Area:RE.WiMax.NameOFF", text, on);
}
void Window_Backpanel::Update_Textfield_Mobile_Technology(const std::string& text, bool on) {
  Update_Textfield_Technology("text:RE.Mobile.Area:RE.Mobile.NameON", "text:RE.Mobile.Area:RE.Mobile.NameOFF", text, on);
}
void Window_Backpanel::Update_Textfield_Wifi_Technology(const std::string& text, bool on) {
  Update_Textfield_Technology("text:RE.WiFi.Area:RE.WiFi.NameON", "text:RE.WiFi.Area:RE.WiFi.NameOFF", text, on);
}
void Window_Backpanel::Update_Textfield_Ethernet_Technology(const std::string& text, bool on) {
  Update_Textfield_Technology("text:RE.Ethernet.Area:RE.Ethernet.NameON", "text:RE.Ethernet.Area:RE.Ethernet.NameOFF",
                              text, on);
}
void Window_Backpanel::Update_Textfield_Dialup_Technology(const std::string& text, bool on) {
  Update_Textfield_Technology("text:RE.Dialup.Area:RE.Dialup.NameON", "text:RE.Dialup.Area:RE.Dialup.NameOFF", text, on);
}

// ------------------------------------------------------------------------------------- tooltips

std::optional<std::string> Window_Backpanel::customConnectToolTip() {
  // An empty optional means there is no custom text to offer, as opposed to an empty string. It is
  // the answer without a manager, without a current device, or before the device's SDK has
  // started.
  if (!mDeviceManager) return std::nullopt;
  devices::DeviceController* device = mDeviceManager->currentDevice();
  if (!device || !mDeviceManager->isSDKStarted(device)) return std::nullopt;
  // This comes before the connection state is read, so airplane mode or a locked modem gives this
  // text even for a device that reports itself connected.
  if (mDeviceManager->getAirplaneMode() || mDeviceManager->isModemLocked(device)) return "Connecting Disabled";
  int state = mDeviceManager->connectionState(device);
  // States 1 and 2 offer a disconnect and 3 or above gives no text. What remains, such as 0,
  // offers to connect, but only when a profile name is known: a profile "Home" gives "Connect to
  // Home".
  if (state == 1 || state == 2) return "Disconnect";
  if (state >= 3) return std::nullopt;
  if (auto name = mDeviceManager->Profile_Name_For_Device(device)) return "Connect to " + *name;
  return std::nullopt;
}

}  // namespace main_window
