// Window_Backpanel: technology mode selection (automatic 3G/4G, 4G, 3G), its clocks and the guard
// against leaving the automatic panel.
#include "controller_api/Controller_Main_Window_Services.h"
#include "controller_api/Controller_Main_Window_View_Services.h"
#include "main_window/Window_Backpanel_Controls.h"

namespace main_window {

// Carries out the choice of automatic, 4G or 3G mode. With the switch flag set, a selection first
// asks whether switching is allowed, then selects a device by its icon number and records that
// number as the dominant technology; without the flag only the panel changes. The matching Display
// method then updates the panel flags, which the guard at the end reads back. The swap clock is
// restarted by the 4G and 3G selections but not by the automatic one.
void Window_Backpanel::Select_4g_Auto_4G_Mode(bool switch_Antennae_Soon, int preferred_Hardware_Type) {
  Log("user selected : Select_4g_Auto_4G_Mode");
  auto& d = Controls().Devices();
  if (switch_Antennae_Soon && !d.allowSwitchTechnology()) return;
  bool was_Showing_4G = is_Showing_Wimax_Control_Pane;
  if (switch_Antennae_Soon) {
    d.selectDeviceWithIcon(preferred_Hardware_Type, false);
    Set_Dominate_Auto_Technology(preferred_Hardware_Type);
  }
  Display_Wimax_Auto_Grouping_Items_Over_WWAN();
  if (was_Showing_4G != is_Showing_Wimax_Control_Pane) {
    d.checkUI();
    d.checkFastUI();
  }
}

void Window_Backpanel::Select_4G_Mode(bool switch_Antennae_Now, bool) {
  Log("user selected : Select_4G_Mode");
  auto& d = Controls().Devices();
  if (switch_Antennae_Now && !d.allowSwitchTechnology()) return;
  // Has to be read before the Display call, which rewrites the flag; the comparison afterwards
  // decides whether the interface is refreshed.
  bool was_Showing_4G = is_Showing_Wimax_Control_Pane;
  if (switch_Antennae_Now) {
    Reset_Timer_For_Non_Auto_Antennae_Swap_Request();
    d.selectDeviceWithIcon(1, false);
    Set_Dominate_Auto_Technology(1);
    // Asked after the selection, so that it concerns the device that is current by then.
    if (!d.Current_Device_isEnabled())
      if (auto* c = app::Controller_Main_Window_View()) c->doEnableCurrentDevcie();
  }
  Display_Wimax_Grouping_Items_Over_WWAN(true);
  if (was_Showing_4G != is_Showing_Wimax_Control_Pane) {
    // Stamped a second time so that the time spent selecting the device and rebuilding the panel
    // does not count as elapsed.
    if (switch_Antennae_Now) Reset_Timer_For_Non_Auto_Antennae_Swap_Request();
    d.checkUI();
    d.checkFastUI();
  }
}

void Window_Backpanel::Select_3G_Mode(bool switch_Antennae_Now, bool) {
  Log("user selected : Select_3G_Mode");
  auto& d = Controls().Devices();
  if (switch_Antennae_Now && !d.allowSwitchTechnology()) return;
  if (switch_Antennae_Now) {
    Reset_Timer_For_Non_Auto_Antennae_Swap_Request();
    d.selectDeviceWithIcon(2, false);
    Set_Dominate_Auto_Technology(2);
    if (!d.Current_Device_isEnabled())
      if (auto* c = app::Controller_Main_Window_View()) c->doEnableCurrentDevcie();
  }
  Display_WWAN_Grouping_Items_Over_Wimax(false);
  // Unlike the 4G selection, a switch now refreshes whether or not the panel changed.
  if (switch_Antennae_Now) {
    Reset_Timer_For_Non_Auto_Antennae_Swap_Request();
    d.checkUI();
    d.checkFastUI();
  }
}

void Window_Backpanel::Reset_Timer_For_Non_Auto_Antennae_Swap_Request() {
  Controls().timer_For_Non_Auto_Antennae_Swap_Request = loop->clock().now();
}

double Window_Backpanel::Get_Seconds_Since_Non_Auto_Antennae_Swap_Requested() {
  const auto& t = Controls().timer_For_Non_Auto_Antennae_Swap_Request;
  // With no request yet the answer is 999999 seconds, about eleven and a half days, so a test for
  // "long enough ago" passes without a special case.
  return t ? loop->clock().now().since(*t) : 999999.0;
}

void Window_Backpanel::Reset_Timer_For_Device_Detaching() {
  Controls().timer_For_Device_Detaching = loop->clock().now();
}

double Window_Backpanel::Get_Seconds_Since_Any_Device_Detach() {
  const auto& t = Controls().timer_For_Device_Detaching;
  return t ? loop->clock().now().since(*t) : 999999.0;
}

bool Window_Backpanel::Allow_Panel_Swap_From_Auto_3g_4g() {
  if (!Controller()) return true;
  // A swap is refused only while the automatic panel is both shown and wished for, under user
  // control, in an edition that does not allow promotion. Choosing 3G or plain 4G clears the dual
  // wish, which lifts the refusal.
  if (!Editions().Is_Skin_Choice_Auto_Technology_Allow_Promote() && user_Desires_Wimax_Over_3G_Control_Pane_Initialized &&
      user_Desires_Total_Control_Panel_Control && is_Showing_Wimax_Control_Pane && is_Showing_Wimax_Dual_Control_Pane &&
      user_Desires_Wimax_Over_3G_Control_Pane && user_Desires_Wimax_Dual_Control_Pane) {
    Log("NOTE : Avoided discrete Switch from Auto-3g-4g Panel For a Technology");
    return false;
  }
  return true;
}

}  // namespace main_window
