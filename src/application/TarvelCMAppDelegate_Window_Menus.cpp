// TarvelCMAppDelegate: the main window's delegate callbacks, the activation callbacks, the menu
// rules (which item is enabled, ticked and titled how in which device state), the two single-key
// shortcuts and the menu actions.

#include <memory>

#include "app_services/Not_Available.h"
#include "application/TarvelCMAppDelegate.h"
#include "profiles_and_gps/Device_Dialogs.h"
#include "foundation/Bundle.h"
#include "foundation/Strings.h"
#include "foundation/UserDefaults.h"
#include "settings_and_logs/NQLSettings.h"

namespace application {

namespace {

// Connects the main window and the menus to the controller. Window and activation callbacks keep
// the key-window flag, the time of the last activation and the saved scale up to date, and they
// leave redraw requests that the slow timer's tick picks up. validateMenuItem takes one snapshot
// of the device state and decides from it whether an item is enabled, also setting its title or
// tick. Perform_Menu_Action then carries out a chosen item by its action name. The two category
// names below are compared as exact text with a device's category.
constexpr const char* kCDMA = "CDMA Devices";
constexpr const char* kWiMAX = "WiMAX";

// A title from the main bundle's "InfoPlist" table.
std::string InfoPlist_Title(const std::string& key) {
  std::shared_ptr<fnd::Bundle> bundle = fnd::Bundle::mainBundle();
  return bundle ? bundle->localizedStringForKey(key, "No translation", "InfoPlist") : std::string("No translation");
}

// A title from the main bundle's default table.
std::string Localized_Title(const std::string& key, const std::string& fallback) {
  std::shared_ptr<fnd::Bundle> bundle = fnd::Bundle::mainBundle();
  return bundle ? bundle->localizedStringForKey(key, fallback, "") : fallback;
}

std::string Full_Vendor_Name() {
  std::shared_ptr<fnd::Bundle> bundle = fnd::Bundle::mainBundle();
  if (!bundle) return {};
  const std::string* name = bundle->infoDictionary()["ZV_FullVendorName"].string();
  // A missing bundle, key or text value gives an empty name, and the connect titles are then built
  // without a vendor.
  return name ? *name : std::string();
}

// The actions the device windows carry out (pgs::Device_Dialogs).
bool Is_Device_Dialog_Action(const std::string& action) {
  // Names are compared whole, including the closing colon, so an entry without it would not match.
  static const char* const kActions[] = {"openListWindow:",       "openIDWindow:",         "openChangeAKeyWindow:",
                                         "openRTNWindow:",        "openDataWindow:",       "openGPSWindow:",
                                         "openDebugWindow:",      "openPRIWindow:",        "openIPWindow:",
                                         "openLockUnlockWindow:", "openMobileInfoWindow:", "openUpdatePRLWindow:"};
  for (const char* name : kActions)
    if (action == name) return true;
  return false;
}

// Decides between "Disable" and "Enable" in the 3G and 4G titles. A node that is in use but
// switched off by setting counts as not in use, so its title offers to enable it.
bool Node_Shows_In_Use(const Menu_Device_Facts& device) {
  return device.present && device.has_Node && device.node_In_Use && !device.disabled_By_Setting;
}

}  // namespace

// ------------------------------------------------------------------ window delegate callbacks

void TarvelCMAppDelegate::windowWillClose() {
  if (parts.Has_Backpanel() && parts.Ready_Device().present) {
    Log_Error("windowWillClose : stopNMEAStreamGPS", "");
    // Flushed before the stream is stopped, so the line above is already out if stopping takes
    // long or fails.
    parts.Flush_Debug_Log();
    parts.Ready_Device_Stop_NMEA_Stream();
  }
  disableStatusBarMenu();
}

void TarvelCMAppDelegate::windowDidResize() {
  std::optional<std::pair<double, double>> size = parts.Main_Window_Content_Size();
  if (!size) return;
  auto [width, height] = *size;
  if (parts.Has_Backpanel()) {
    auto [shape_Width, shape_Height] = parts.Backpanel_Unscaled_Shape_Size();
    // A shape without size leaves the stored scale as it was.
    if (shape_Width > 0) saved_Preference_Scale_X = static_cast<float>(width / shape_Width);
    if (shape_Height > 0) saved_Preference_Scale_Y = static_cast<float>(height / shape_Height);
    parts.Backpanel_Reset_Content_Size(width, height);
  }
  // Leaves a request for the slow timer's tick, which sets the offsets once more and redraws; the
  // call below adjusts an attached drawer right away.
  Set_Needs_Bottom_Drawer_Offsets_Reset(true);
  if (parts.Drawer_Attached()) parts.Drawer_Reset_Offsets_And_Content_Size();
}

void TarvelCMAppDelegate::windowDidExpose() {
  // The NIB's window and back panel are the current ones (the parts keep just those two).
  Log_Error("windowDidExpose", "");
  parts.checkSettings();
}

void TarvelCMAppDelegate::windowDidBecomeKey() {
  if (!parts.Has_Window()) return;
  // Only the change from not key to key can redraw; a repeated notice while the window is already
  // key falls through.
  if (!main_Window_Definitely_Key_Window && parts.Has_Backpanel()) {
    bool redraw = false;
    // An empty time means the window was miniaturized or no activation has been noted yet. The
    // time is then set and the panel redrawn.
    if (!time_Application_Became_Active_Again) {
      Reset_Time_Application_Became_Active_Again();
      redraw = true;
    } else {
      // With a time on record the panel is redrawn only shortly after activation: 4 s after it
      // yes, 25 s after it no.
      redraw = loop.clock().now().since(*time_Application_Became_Active_Again) < 10.0;
    }
    if (redraw) {
      parts.Backpanel_Redisplay();
      // Asks the slow timer's tick for one more redraw, in case the one just made came too early
      // to show.
      all_Windows_Should_Update_In_Case_White = true;
    }
  }
  main_Window_Definitely_Key_Window = true;
}

void TarvelCMAppDelegate::windowDidResignKey() {
  if (!parts.Has_Window()) return;
  // Must be cleared here, since windowDidBecomeKey redraws only from this state and the single-key
  // shortcuts use the flag to choose their target.
  main_Window_Definitely_Key_Window = false;
  if (parts.Has_Backpanel()) parts.Backpanel_Window_Did_Resign_Key();
}

void TarvelCMAppDelegate::windowDidBecomeMain(const std::string& window_Title, bool is_Custom_Window) {
  if (is_Custom_Window) parts.Add_Windows_Item(window_Title);
}

void TarvelCMAppDelegate::windowWillMiniaturize() {
  // Clearing the time makes the next windowDidBecomeKey redraw however long ago the application
  // was activated.
  time_Application_Became_Active_Again.reset();
  if (Is_Skin_Choice_Kestrel_Canada()) stopAdvertRefreshTimer();
}

void TarvelCMAppDelegate::windowDidDeminiaturize() {
  if (!parts.Has_Window()) return;
  Reset_Time_Application_Became_Active_Again();
  if (Is_Skin_Choice_Kestrel_Canada()) startAdvertRefreshTimer();
  if (parts.Has_Backpanel()) parts.Backpanel_Redisplay();
}

// ------------------------------------------------------------------ activation

void TarvelCMAppDelegate::Reset_Time_Application_Became_Active_Again() {
  // Uses the same clock as the test in windowDidBecomeKey, so the two readings can be subtracted.
  time_Application_Became_Active_Again = loop.clock().now();
}

void TarvelCMAppDelegate::Receive_Application_Did_Become_Active() {
  Reset_Time_Application_Became_Active_Again();
  // The advert timer is started on activation and on leaving the Dock, and stopped on the opposite
  // events, so it rests while the application is in the background or miniaturized.
  if (Is_Skin_Choice_Kestrel_Canada()) startAdvertRefreshTimer();
  if (parts.Has_Window() && parts.Has_Backpanel()) parts.Backpanel_Application_Did_Become_Active();
}

void TarvelCMAppDelegate::Receive_Application_Will_Resign_Active() {
  if (Is_Skin_Choice_Kestrel_Canada()) stopAdvertRefreshTimer();
  if (parts.Has_Window() && parts.Has_Backpanel()) parts.Backpanel_Application_Will_Resign_Active();
}

// ------------------------------------------------------------------ menus

bool TarvelCMAppDelegate::isMyAccountValid() {
  if (parts.Key_Window_Is_Modal()) return false;
  Menu_Validation_Facts facts = parts.Menu_Validation_State();
  // A valid connection of any device is enough; only without one does the current device have to
  // be started and connected.
  if (facts.any_Valid_Connection) return true;
  return facts.current.present && facts.current.sdk_Started && facts.current.connected;
}

// The rows are tried from top to bottom and the first match returns, so a row's place matters when
// an item has both an action and a tag with rows. Titles and ticks are set even when the item ends
// up disabled.
bool TarvelCMAppDelegate::validateMenuItem(Menu_Item& item) {
  const Menu_Validation_Facts facts = parts.Menu_Validation_State();
  const Menu_Device_Facts& d = facts.current;
  const bool device = d.present;
  const bool modal = parts.Key_Window_Is_Modal();
  const bool ready = device && !modal && d.sdk_Started;
  // Busy includes ready, so under a modal window, or before the SDK has started, busy is false
  // whatever the device is doing. Rows that need an idle device therefore test ready as well.
  const bool busy = ready && (d.performing_OMA || d.performing_IOTA || d.modem_Locked);
  const bool free = !modal && !(device && d.modem_Locked);
  const bool switching = facts.switching_To_3g || facts.waiting_For_WiMAX || facts.waiting_For_3g;
  // Every non-zero mode blocks the device items, but only mode 1 ticks the airplane item further
  // down.
  const bool airplane = facts.airplane_Mode != 0;
  const std::string& action = item.action;
  const int tag = item.tag;

  // The tick of automatic connecting; the rows below still decide.
  if (action == "doEnableDisableAutoConnect:") item.state_On = sal::NQLSettings::isPreferenceSet("Auto Connect", false);

  if (action == "doEnableDisableDevice:") {
    bool disable = false;
    // The title and the enabled state are decided separately: a connected device that is ready and
    // not busy shows the "Disable" title, yet the item is greyed out because the return below
    // needs it disconnected.
    if (ready && !busy) disable = d.connected || (d.enabled && !airplane);
    item.title = InfoPlist_Title(disable ? "FILEMENU_DisableDevice" : "FILEMENU_EnableDevice");
    return ready && !busy && !d.connected;
  }
  if (tag == 25) return free;
  if (tag == 1) {
    item.state_On = facts.airplane_Mode == 1;
    // Mode 1 keeps the item enabled without a device and even under a modal window, so airplane
    // mode can be left again. Entering it needs a ready, idle device.
    return facts.airplane_Mode == 1 || (ready && !busy);
  }
  if (tag == 20) {
    // With auto-lock support the title follows the auto-lock setting, otherwise the lock state
    // that is to take effect.
    bool unlock = d.supports_Auto_Lock ? d.auto_Lock_On : d.will_Be_Locked;
    item.title = InfoPlist_Title(unlock ? "TOOLMENU_UnlockDevice" : "TOOLMENU_LockDevice");
    return ready && (!d.connected || busy) && (!d.supports_Auto_Lock || d.sim_Ok) && d.supports_Lock_Device && !airplane;
  }
  if (tag == 26 || tag == 28) return !modal;
  if (tag == 30) return isMyAccountValid();
  if (tag == 22) {
    return d.activated && !d.performing_Activation && !d.performing_IOTA &&
           !fnd::UserDefaults::standardUserDefaults().boolForKey("Disable Service Updates") && !airplane && d.enabled &&
           !d.connected && !busy && d.mode_Of_Category != 2 && d.category != kWiMAX;
  }
  if (tag == 23) {
    item.title = d.supports_DSA && mDeviceSelfActivationEnabled
                     ? Localized_Title("kMenuTitleDeviceSelfActivation", "Device Self Activation\u2026")
                     : Localized_Title("kMenuTitleActivateDevice", "Activate Device\u2026");
    bool not_Started = !d.performing_Activation && !d.performing_OMA;
    // Normally only a device that is not yet activated qualifies. The skin test also lets an
    // activated CDMA device through, provided no activation or OMA session is running.
    return ready && !d.connected &&
           ((not_Started && !d.activated) || (Is_Skin_Choice_Kestrel_Canada() && d.category == kCDMA && not_Started));
  }
  if (tag == 40) {
    // The title offers to disconnect only when the current device itself is the connected CDMA
    // one. A device of another category needs a sibling to reach 3G and is offered "Connect".
    bool disconnect = d.category == kCDMA && !d.modem_Locked && d.connected;
    item.title = fnd::substitute(disconnect ? "Disconnect from %@ 3G" : "Connect to %@ 3G", Full_Vendor_Name());
    return ready && facts.mode_3G != 2 && !switching &&
           ((d.category == kCDMA && !d.modem_Locked) || (d.category != kCDMA && d.has_Sibling));
  }
  if (tag == 41) {
    bool disconnect = d.category == kWiMAX && d.connected;
    item.title = fnd::substitute(disconnect ? "Disconnect from %@ 4G" : "Connect to %@ 4G", Full_Vendor_Name());
    return ready && facts.mode_4G != 2 && !switching && (d.category == kWiMAX || d.has_Sibling || d.supports_Dual_Mode);
  }
  if (action == "switchToCDMA:")
    return device && d.category == kWiMAX && d.has_Sibling && !d.modem_Locked && !airplane && !switching;
  if (action == "switchToWiMAX:")
    return device && d.category == kCDMA && d.supports_Dual_Mode && !d.modem_Locked && !airplane && !switching;
  if (action == "toggle3g:") {
    // Looks at the attached 3G device, which need not be the current one. A dual-mode device is
    // left out, so its title stays "Enable 3G" and the item disabled.
    const Menu_Device_Facts& g = facts.attached_3G;
    item.title = !g.supports_Dual_Mode && Node_Shows_In_Use(g) ? Localized_Title("kMenuDisable3G", "Disable 3G")
                                                                : Localized_Title("kMenuEnable3G", "Enable 3G");
    return g.present && !g.supports_Dual_Mode && (!g.has_Node || !g.connected) && !g.performing_OMA &&
           !g.performing_IOTA && !g.modem_Locked && !airplane && !switching;
  }
  if (action == "toggle4g:") {
    const Menu_Device_Facts& w = facts.attached_4G;
    item.title = !facts.dual_Mode_Device_For_3G && Node_Shows_In_Use(w) ? "Disable 4G" : "Enable 4G";
    return !facts.dual_Mode_Device_For_3G && w.present && (!w.has_Node || (!w.connected && !busy)) &&
           !w.performing_OMA && !w.performing_IOTA && !w.modem_Locked && !airplane && !switching;
  }
  // An interface status of 0 keeps the item disabled even when the device is ready and
  // disconnected.
  if (action == "connectTo3g:") return ready && !d.connected && facts.interface_Status_3G != 0 && !switching;
  if (action == "connectTo4g:")
    return !switching && ((ready && !d.connected && facts.interface_Status_4G != 0) || (device && d.supports_Dual_Mode));
  if (tag == 21) return ready && !busy && !airplane && d.category == kCDMA;
  if (tag == 35) return ready && !busy && !airplane && d.category == kWiMAX;
  if (tag == 31 || tag == 32 || tag == 34) return false;
  if (tag == 24) return free && facts.any_Valid_Connection;
  // A SIM that asks for its PUK cannot have its PIN changed, so it is ruled out along with a SIM
  // that is not in order.
  if (tag == 33) return ready && (busy || !d.connected) && d.supports_Change_PIN && !d.require_PUK && d.sim_Ok;
  if (tag == 27) return !modal;
  // Items without a row are enabled, so a new item that depends on the device needs its own row
  // above this line.
  return true;
}

bool TarvelCMAppDelegate::menuHasKeyEquivalent(int event_Type, const std::string& characters_Ignoring_Modifiers) {
  if (event_Type != 10 || characters_Ignoring_Modifiers.size() != 1) return false;
  // Plain char may be signed, and a byte such as 0xE9 would then be negative and slip past the
  // ASCII test below.
  const unsigned char key = static_cast<unsigned char>(characters_Ignoring_Modifiers[0]);
  if (key > 0x7F) return false;
  const bool main_Key = main_Window_Definitely_Key_Window && parts.Has_Window();
  if (key == 'M' || key == 'm') {
    if (main_Key) parts.Miniaturize_Main_Window();
  } else if (key == 'W' || key == 'w') {
    // W in the main window goes through verifyTerminate and so aims at quitting; in another window
    // it only closes that one. M does nothing unless the main window is key.
    if (main_Key)
      verifyTerminate(nullptr);
    else
      Close_Other_Frontmost_Key_Window();
  }
  // False is returned even after a shortcut has acted, so the result does not tell the caller
  // whether anything happened.
  return false;
}

bool TarvelCMAppDelegate::Close_Other_Frontmost_Key_Window() { return parts.Close_Key_Window(); }

// Names are tried in a fixed order: the rows here, then Perform_Controller_Menu_Action, then the
// device dialogs. A name listed here therefore never reaches the later handlers.
void TarvelCMAppDelegate::Perform_Menu_Action(const Menu_Item& item) {
  const std::string& a = item.action;
  if (a == "doConnection:" || a == "doConnectionForProfile:") {
    // A menu item without a represented device and profile: the ready device, no profile.
    doConnection();
  } else if (a == "toggle3GConnection:") {
    toggle3GConnection();
  } else if (a == "toggle4GConnection:") {
    toggle4GConnection();
  } else if (a == "connectTo3g:") {
    connectTo3g();
  } else if (a == "connectTo4g:") {
    connectTo4g();
  } else if (a == "toggle3g:") {
    toggle3g();
  } else if (a == "toggle4g:") {
    toggle4g();
  } else if (a == "invoke_Debug_Feature_1:") {
    invoke_Debug_Feature_1();
  } else if (a == "invoke_Debug_Feature_2:") {
    invoke_Debug_Feature_2();
  } else if (a == "toggleAirplaneMode:") {
    parts.Device_Manager_Toggle_Airplane_Mode();
  } else if (a == "doEnableDisableDevice:") {
    // Mode 0 becomes 1 and any other mode becomes 0. The mode is read at the moment of the click,
    // not taken from the item's title.
    parts.Device_Manager_Set_Airplane_Mode(sal::NQLSettings::getAirplaneMode() == 0 ? 1 : 0);
  } else if (a == "doEnableDisableAutoConnect:") {
    parts.Device_Manager_Set_Auto_Connect(!sal::NQLSettings::isPreferenceSet("Auto Connect", false));
  } else if (a == "rescan4G:") {
    parts.Device_Manager_Reset_Search_Message_Toggle();
  } else if (a == "toggleAlwaysOnTop:") {
    sal::NQLSettings::toggleWindowFloatSetting();
  } else if (a == "invoke_Menu_Toggle_Always_On_Top:") {
    // Unlike the row above, this one changes the setting only while there is a current window.
    if (Get_Current_Window()) sal::NQLSettings::toggleWindowFloatSetting();
  } else if (a.rfind("chooseTrans_", 0) == 0) {
    static const std::pair<const char*, float> kTranslucency[] = {
        {"chooseTrans_Solid:", 0.0f}, {"chooseTrans_20:", 0.2f}, {"chooseTrans_40:", 0.4f},
        {"chooseTrans_60:", 0.6f}, {"chooseTrans_80:", 0.8f}};
    // The prefix has already claimed the action, so a name with it that is missing from the table
    // changes nothing and is not reported as unavailable.
    for (const auto& [name, value] : kTranslucency)
      if (a == name) change_Window_Transpanency(value);
  } else if (a.rfind("invoke_Menu_Select_Zoom_Size_", 0) == 0) {
    static const std::pair<const char*, float> kZoom[] = {
        {"invoke_Menu_Select_Zoom_Size_100_Normal:", 1.0f}, {"invoke_Menu_Select_Zoom_Size_125:", 1.25f},
        {"invoke_Menu_Select_Zoom_Size_150:", 1.5f}, {"invoke_Menu_Select_Zoom_Size_175:", 1.75f},
        {"invoke_Menu_Select_Zoom_Size_200:", 2.0f}};
    // The factor goes to both axes, which keeps the proportions: the 125 item passes 1.25 for
    // width and height.
    for (const auto& [name, value] : kZoom)
      if (a == name) change_Window_Size(value, value);
  } else if (a == "doShowProfiles:") {
    doShowProfiles();
  } else if (a == "showMyAccount:") {
    showMyAccount();
  } else if (a == "verifyTerminate:") {
    verifyTerminate(nullptr);
  } else if (a == "performMiniaturize:") {
    parts.Miniaturize_Main_Window();
  } else if (a == "performClose:") {
    Close_Other_Frontmost_Key_Window();
  } else if (a == "showMainWindow:") {
    showMainWindow();
  } else if (Perform_Controller_Menu_Action(item)) {
  } else if (pgs::Device_Dialogs* dialogs = parts.Get_Device_Dialogs(); dialogs && dialogs->Perform_Window_Action(a)) {
  } else if (Is_Device_Dialog_Action(a)) {
    // The device windows' actions, where no part opens device windows: nothing to show.
  } else {
    // Reached only by names that no handler accepted and that are not known device window actions;
    // those end quietly in the branch above.
    app::Not_Available_In_This_Build("Menu action", a, true);
  }
}

}  // namespace application
