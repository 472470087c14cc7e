// Window_Backpanel: the window's close command, the close and hide buttons with their modifier keys,
// and the applications drawer request.
#include <QGuiApplication>

#include "controller_api/Controller_Main_Window_Build_Answers.h"
#include "controller_api/Controller_Main_Window_Services.h"
#include "controller_api/Controller_Main_Window_View_Services.h"
#include "controller_api/Controller_Drawer_Services.h"
#include "main_window/Drawer_Manager.h"
#include "main_window/Window_Backpanel_Controls.h"

namespace main_window {

namespace {
// The modifier keys held now, in the skin engine's flags.
std::uint32_t Current_Modifier_Flags() {
  // The query asks the platform for the keys held at this moment, whereas keyboardModifiers()
  // would answer from the last events Qt received.
  Qt::KeyboardModifiers m = QGuiApplication::queryKeyboardModifiers();
  std::uint32_t flags = 0;
  if (m & Qt::ShiftModifier) flags |= skin::k_Modifier_Shift;
  if (m & Qt::ControlModifier) flags |= skin::k_Modifier_Control;
  if (m & Qt::AltModifier) flags |= skin::k_Modifier_Option;
  if (m & Qt::MetaModifier) flags |= skin::k_Modifier_Command;
  return flags;
}

// Option cycles the skin, Command toggles the minibar; answers whether one of them acted.
bool Cycle_Skin_For_Modifiers(std::uint32_t flags) {
  auto* c = app::Controller_Main_Window_View();
  // Option is tested first and wins when both keys are held. True is answered even without a
  // controller, so a modified click never falls through to closing or hiding.
  if (flags & skin::k_Modifier_Option) {
    if (c) c->Cycle_Dynamically_To_Next_GUI_Skin_Soon();
    return true;
  }
  if (flags & skin::k_Modifier_Command) {
    if (c) c->Cycle_Dynamically_To_Toggle_Minibar_View_GUI_Skin_Soon();
    return true;
  }
  return false;
}
}  // namespace

// A skin that hides on close does so here without looking at the modifier keys. For other skins
// the close goes through the overload that reads them, so Option or Command may change the skin
// instead.
void Window_Backpanel::performClose() {
  auto* c = app::Controller_Main_Window_View();
  if (c && c->Is_Skin_Choice_With_Hide_Window_On_Close()) {
    if (auto* v = Controls().view.data()) v->Hide_This_Key_Window_Invisible_Style();
    return;
  }
  Close_This_Skin_Window_And_Possibly_Quit();
}

void Window_Backpanel::Close_This_Skin_Window_And_Possibly_Quit() {
  Close_This_Skin_Window_And_Possibly_Quit(Current_Modifier_Flags());
}

void Window_Backpanel::Close_This_Skin_Window_And_Possibly_Quit(std::uint32_t flags) {
  if (Cycle_Skin_For_Modifiers(flags)) return;
  if (auto* v = Controls().view.data()) v->Close_This_Key_Window_And_Quit();
}

void Window_Backpanel::Hide_This_Skin_Window() { Hide_This_Skin_Window(Current_Modifier_Flags()); }

void Window_Backpanel::Hide_This_Skin_Window(std::uint32_t flags) {
  if (Cycle_Skin_For_Modifiers(flags)) return;
  if (auto* v = Controls().view.data()) v->Hide_This_Key_Window_Invisible_Style();
}

bool Window_Backpanel::validateMenuItem_performClose() { return !Editions().Is_Skin_Choice_With_Disabled_Close_Button(); }

namespace {
// The static defaults object stands in while no controller exists, which spares callers a null
// check. The controller is looked up on each call, so one that is registered later is picked up.
app::Controller_Main_Window_View_Services& View_Services() {
  static app::Controller_Main_Window_View_Services_Defaults defaults;
  auto* c = app::Controller_Main_Window_View();
  return c ? *c : defaults;
}
}  // namespace

// The directly attached manager takes precedence over the one from the drawer service. Null is a
// normal answer that callers have to check.
Drawer_Manager* Window_Backpanel::Window_Controls::Drawer() {
  if (drawer) return drawer;
  auto* d = app::Controller_Drawer();
  return d ? d->Get_Dropdown_Drawer_Manager() : nullptr;
}

namespace {
// Empties the GPS panel's status and values, and with `descriptions` its labels too.
void Empty_GPS_Texts(Drawer_Manager& m, bool labels) {
  m.Update_Textfield_GPS_Status("");
  m.Update_Textfield_Gps_Latitude_Data("");
  m.Update_Textfield_Gps_Longitude_Data("");
  m.Update_Textfield_Gps_Altitude_Data("");
  m.Update_Textfield_Gps_Timestamp_Data("");
  m.Update_Textfield_Gps_Satellites_Data("");
  m.Update_Textfield_Gps_HEPE_Data("");
  m.Update_Textfield_GPS_Speed_Data("");
  m.Update_Textfield_Gps_Heading_Data("");
  m.Update_Textfield_Gps_Port_Data("");
  // The opening path passes false because it writes the captions itself straight afterwards.
  if (!labels) return;
  m.Update_Textfield_GPS_Panel_Label("");
  m.Update_Textfield_Gps_Latitude_Description("");
  m.Update_Textfield_Gps_Longitude_Description("");
  m.Update_Textfield_Gps_Altitude_Description("");
  m.Update_Textfield_Gps_Timestamp_Description("");
  m.Update_Textfield_Gps_Satellites_Description("");
  m.Update_Textfield_Gps_HEPE_Description("");
  m.Update_Textfield_Gps_Speed_Description("");
  m.Update_Textfield_Gps_Heading_Description("");
  m.Update_Textfield_Gps_Port_Description("");
}
}  // namespace

void Window_Backpanel::Toggle_Attached_Bottom_Drawer_Apps_Internal(bool from_Reopen_Skin_Swap) {
  if (View_Services().Get_Cached_State_Main_Device_User_Locked()) {
    Log("User wanted a drawer open, but Device is assumed password locked.");
    return;
  }
  Toggle_Attached_Bottom_Drawer_Specifically(false, from_Reopen_Skin_Swap);
}

void Window_Backpanel::Toggle_Attached_Bottom_Drawer_GPS_Internal(bool reopen) {
  auto& c = View_Services();
  auto& d = Controls().Devices();
  Drawer_Manager* m = Controls().Drawer();
  // An open drawer skips the checks below, so a missing fix, device or agreement cannot keep the
  // user from closing it. A missing manager also goes on, and the called method logs it.
  if (!m || m->Is_GPS_Drawer_Open()) {
    Toggle_Attached_Bottom_Drawer_Specifically(true, reopen);
    return;
  }
  // 1.
  if (!reopen) {
    // These conditions apply to a user request. When the drawer is reopened they are skipped, but
    // the connection mode test that follows still applies.
    if (!c.Determine_Any_Device_Might_GPS()) {
      Log("User wanted GPS drawer open, but Device currently has no GPS support.");
      return;
    }
    if (!c.isGPSEnabledOnDevice()) {
      Log("User wanted GPS drawer open, but user has disabled GPS functionality.");
      return;
    }
    if (!mDeviceManager || !mDeviceManager->currentReadyDevice()) {
      Log("User wanted GPS drawer open, but no Devices attached and ready. (currentReadyDevice)");
      return;
    }
  }
  // 2.
  if (d.Current_Device_getConnectionMode() == 2) {
    c.displayAlert("GPS Disabled", "GPS Will not work in EVDO Only mode", true, false);
    Log("User wanted GPS drawer open, but GPS Will not work in EVDO Only mode");
    return;
  }
  // 3.
  if (reopen) {
    Toggle_Attached_Bottom_Drawer_Specifically(true, true);
  } else if (c.runModal_GPS_FUNC_PCA()) {
    // The agreement is asked for last, after the other refusals, so the user does not answer a
    // dialog for a drawer that would not open anyway.
    Toggle_Attached_Bottom_Drawer_Specifically(true, false);
  } else {
    Log("User wanted GPS drawer open, but declined license agreement for GPS functionality");
  }
}

void Window_Backpanel::Toggle_Attached_Bottom_Drawer_Specifically(bool gps, bool reopen) {
  Drawer_Manager* m = Controls().Drawer();
  // 1.
  if (!m) {
    Log("Toggle_Attached_Bottom_Drawer_Specifically : drawer_Manager nil (not attached bidirectionally to view)");
    return;
  }
  auto& c = View_Services();
  auto& d = Controls().Devices();
  const bool allowed = c.Is_Product_Allowing_Drawers();
  // This is sampled before step 3 can set the flag. Step 5 needs the earlier value to tell a close
  // from an open, since the flag is true by then in both cases.
  const bool gps_Was_Open = m->Is_GPS_Drawer_Open();
  if (!gps) {
    // 2.
    if (m->Is_GPS_Drawer_Open() && m->Is_Drawer_Openning_Or_Open()) {
      // On a reopen the GPS is left running, as the drawer is expected back.
      if (!reopen && d.GPS_isGPSEnabled()) d.GPS_stopGPS();
      if (allowed) m->toggleBottomDrawer();
    }
    Empty_GPS_Texts(*m, true);
    m->Set_Drawer_Will_Show_Gps(false);
    m->Set_Drawer_Will_Show_Applications(true);
    m->Set_GPS_Drawer_Open(false, reopen);
  } else {
    // 3.
    if (!m->Is_GPS_Drawer_Open() && m->Is_Drawer_Openning_Or_Open() && allowed) m->toggleBottomDrawer();
    // Skipped when the GPS drawer is already open, because this call is then closing it.
    if (!m->Is_GPS_Drawer_Open()) {
      m->Set_Drawer_Will_Show_Gps(true);
      m->Set_Drawer_Will_Show_Applications(false);
      // While the server is still launched the last values stay visible. The status line is set to
      // "Acquiring" below in either case.
      if (!c.Is_Server_Still_Launched()) Empty_GPS_Texts(*m, false);
      m->Update_Textfield_GPS_Panel_Label("GPS");
      m->Update_Textfield_Gps_Latitude_Description("Latitude");
      m->Update_Textfield_Gps_Longitude_Description("Longitude");
      m->Update_Textfield_Gps_Altitude_Description("Altitude");
      m->Update_Textfield_Gps_Timestamp_Description("Last Fix");
      m->Update_Textfield_Gps_Satellites_Description("Satellites");
      m->Update_Textfield_Gps_HEPE_Description("HEPE");
      m->Update_Textfield_Gps_Speed_Description("Speed");
      m->Update_Textfield_Gps_Heading_Description("Heading");
      m->Update_Textfield_Gps_Port_Description("GPS Port");
      m->Update_Textfield_GPS_Status("Acquiring");
      m->Set_GPS_Drawer_Open(true, reopen);
    }
  }
  // 4.
  if (allowed) m->toggleBottomDrawer();
  // 5.
  if (gps && gps_Was_Open) {
    // The flag drops after the toggle, so the manager still counts as showing GPS while the drawer
    // is being shut.
    m->Set_GPS_Drawer_Open(false, reopen);
    if (!reopen && d.GPS_isGPSEnabled()) d.GPS_stopGPS();
  }
  // 6.
  if (!gps) {
    // Repeated after the toggle so that the flag and the texts end up cleared whatever the toggle
    // did to them.
    m->Set_GPS_Drawer_Open(false, reopen);
    Empty_GPS_Texts(*m, true);
  }
}

void Window_Backpanel::Close_Attached_Bottom_Drawer_For_GPS_Panel(bool reopen) {
  Drawer_Manager* m = Controls().Drawer();
  // The test turns the toggle into a one-way action: with the GPS drawer already shut, nothing
  // happens instead of it opening.
  if (m && m->Is_GPS_Drawer_Open()) Toggle_Attached_Bottom_Drawer_GPS_Internal(reopen);
}

void Window_Backpanel::Open_Attached_Bottom_Drawer_For_GPS_Panel() {
  Drawer_Manager* m = Controls().Drawer();
  if (m && !m->Is_GPS_Drawer_Open()) Toggle_Attached_Bottom_Drawer_GPS();
}

std::uint32_t Window_Backpanel::Get_Debug_Block_GPS_Drawer_Button_Check_Counter() {
  return Controls().debug_Block_GPS_Drawer_Button_Check_Counter;
}
void Window_Backpanel::Set_Debug_Block_GPS_Drawer_Button_Check_Counter(std::uint32_t counter) {
  Controls().debug_Block_GPS_Drawer_Button_Check_Counter = counter;
}

void Window_Backpanel::Toggle_GPS_NMEA_Button() {
  Drawer_Manager* m = Controls().Drawer();
  if (!m || !m->Is_GPS_Drawer_Open()) return;
  auto& d = Controls().Devices();
  std::uint32_t state = 0;
  // The agreement is asked for just when streaming is off. Declining it leads to the same branch
  // as switching off, with state left at 0.
  if (!d.Current_Device_isNMEAStreamingOn() && View_Services().runModal_NMEA_PCA()) {
    if (d.Has_Current_Device()) d.Current_Device_startNMEAStreamGPS(true);
    state = 3;
  } else {
    d.Current_Device_stopNMEAStreamGPS();
  }
  auto& c = Controls();
  // A pending update from an earlier press is dropped, so two presses within a tenth of a second
  // leave the button showing the later state.
  if (c.nmea_Button_Timer) c.nmea_Button_Timer->invalidate();
  // The state is copied into the callback, while the drawer is looked up again when it runs
  // because it may have gone by then. The callback keeps a bare pointer to the panel, so the panel
  // has to outlive the timer or invalidate it.
  c.nmea_Button_Timer = loop->performAfterDelay(0.1, [this, state] {
    Controls().nmea_Button_Timer.reset();
    if (Drawer_Manager* manager = Controls().Drawer())
      manager->Change_State_GPS_Nema_ButtonWithNumber(fnd::Value(std::int64_t(state)));
  });
}

void Window_Backpanel::Check_MNEA_Button_State() {
  Drawer_Manager* m = Controls().Drawer();
  if (!m || !m->Is_GPS_Drawer_Open()) return;
  // The numbers match those in Toggle_GPS_NMEA_Button, 3 for streaming and 0 for off, but here
  // they come from the device and are applied at once.
  m->Change_State_GPS_Nema_Button(Controls().Devices().Current_Device_isNMEAStreamingOn() ? 3 : 0);
}

}  // namespace main_window
