// Window_Backpanel: the technology panel choice (4G, 3G, automatic dual or no device), the
// filtering of the shown panel's sub-layouts, the technology tabs, the switch-technology button,
// the connect-button art and the roaming state.
#include <fmt/format.h>

#include "controller_api/Controller_Main_Window_Services.h"
#include "controller_api/Controller_Services.h"
#include "main_window/Window_Backpanel.h"

namespace main_window {

namespace {
// Chooses which of four skin groupings is visible and keeps tabs, buttons, meters and status
// strings in step with it. The Over_ entry points record the user's wish in the user_Desires
// flags, then call the five-argument Display_Wimax_Or_WWAN_Grouping_Items_Filterred, which weighs
// the wish against fresh device statuses and sets the is_Showing flags. Only then can
// Hide_Unwanted_Dial_State_Items and Set_Switch_Button_For_States run, as both read those flags.
// In the status and cache arrays index 0 is WiMAX and index 1 is WWAN, while technology arguments
// use 1 and 2.
constexpr const char* kGprsGrouping = ":GV==_gprs grouping:";
constexpr const char* kWimaxGrouping = ":GV==_wimaxui grouping:";
constexpr const char* kWifiGrouping = ":GV==_wifi grouping:";
constexpr const char* kNodeviceGrouping = ":GV==_nodevice grouping:";
constexpr const char* kWimaxTab = "imagebutton:cdma grouping:wimax.button";
constexpr const char* kGprsTabTop = "imagebutton:cdma grouping:gprs.button.Top";
constexpr const char* kGprsTabBottom = "imagebutton:cdma grouping:gprs.button.Bottom";
constexpr const char* kTopTabBackground = "image:cdma grouping:Top_Tab_Background";
constexpr const char* kBottomTabBackground = "image:cdma grouping:Bottom_Tab_Background";
}  // namespace

// ------------------------------------------------------------------------- entry points

void Window_Backpanel::Display_WWAN_Grouping_Items_Over_Wimax(bool) {
  // Marks the two wishes below as real choices; until it is set they are treated as not yet made.
  // All the flags must be written before the call at the end, which reads them.
  user_Desires_Wimax_Over_3G_Control_Pane_Initialized = true;
  user_Desires_Wimax_Over_3G_Control_Pane = false;
  user_Desires_Wimax_Dual_Control_Pane = false;
  // The edition decides whether the wish may overrule the device statuses or is only one input
  // among them.
  user_Desires_Total_Control_Panel_Control = Editions().Is_Skin_Choice_With_User_Overrides_Any_View();
  Display_Wimax_Or_WWAN_Grouping_Items_Filterred(false, true, nullptr, true, false);
}

void Window_Backpanel::Display_Wimax_Grouping_Items_Over_WWAN(bool) {
  user_Desires_Wimax_Over_3G_Control_Pane_Initialized = true;
  user_Desires_Wimax_Over_3G_Control_Pane = true;
  user_Desires_Wimax_Dual_Control_Pane = false;
  user_Desires_Total_Control_Panel_Control = Editions().Is_Skin_Choice_With_User_Overrides_Any_View();
  Display_Wimax_Or_WWAN_Grouping_Items_Filterred(true, true, nullptr, true, false);
}

void Window_Backpanel::Display_Wimax_Auto_Grouping_Items_Over_WWAN() {
  user_Desires_Wimax_Over_3G_Control_Pane_Initialized = true;
  user_Desires_Wimax_Over_3G_Control_Pane = true;
  user_Desires_Wimax_Dual_Control_Pane = true;
  user_Desires_Total_Control_Panel_Control = Editions().Is_Skin_Choice_With_User_Overrides_Any_View();
  // Does not force a rebuild, unlike the other two: a dual panel that is wanted under user control
  // but not yet shown triggers one by itself.
  Display_Wimax_Or_WWAN_Grouping_Items_Filterred(true, false, nullptr, true, false);
}

void Window_Backpanel::Display_Wimax_Or_WWAN_Grouping_Items_Filterred(bool want_4G) {
  // Leaves the user's flags alone, so `want_4G` is only a preference that an earlier choice can
  // overrule.
  Display_Wimax_Or_WWAN_Grouping_Items_Filterred(want_4G, false, nullptr, true, false);
}

void Window_Backpanel::Connect_Button_Released_Resync_Interface_Skin() {
  // Asks for the panel already shown and forces the rebuild, so the layout is redone even when no
  // status has changed.
  Display_Wimax_Or_WWAN_Grouping_Items_Filterred(is_Showing_Wimax_Control_Pane, true, nullptr, true, false);
  // The call above can return before it reaches the switch button, for example without a skin
  // surface, so the button is updated here in any case.
  Set_Switch_Button_For_States();
}

void Window_Backpanel::Set_Dominate_Auto_Technology(int technology) {
  assumed_Dominate_Auto_Technology = technology;
  // Zero withdraws the choice: Determine_4G_More_Active_Than_3G_Ignoring_View then ignores the
  // stored number.
  assumed_Dominate_Auto_Technology_Initialized = technology != 0;
}

// --------------------------------------------------------------------- existence and activity

void Window_Backpanel::Get_Cached_Technology_Existence(bool* has_Wimax, bool* has_Wwan) {
  if (has_Wimax) *has_Wimax = false;
  if (!has_Wwan) return;
  *has_Wwan = false;
  std::uint32_t W = cached_Attachment_Phase_States[0], M = cached_Attachment_Phase_States[1];
  // Phases 0, 200 and 209 count as absent for both technologies. Phase 1 is enough for WiMAX, but
  // for WWAN it counts only with a connection state other than 0 and 3: phase 1 with state 2
  // exists, phase 1 with state 3 does not.
  if (has_Wimax) *has_Wimax = W > 0 && W != 200 && W != 209;
  *has_Wwan = (M > 1 && M != 200 && M != 209) ||
              (M == 1 && cached_Connection_States[1] != 0 && cached_Connection_States[1] != 3);
}

bool Window_Backpanel::Determine_4G_More_Active_Than_3G_Ignoring_View(bool* uncertain_Result) {
  if (uncertain_Result) *uncertain_Result = false;
  bool has_Wimax = false, has_Wwan = false;
  Get_Cached_Technology_Existence(&has_Wimax, &has_Wwan);
  if (!has_Wimax && has_Wwan) return false;
  // With both present, 3G wins only if 2 or 3 was recorded as dominant and the modem's phase is
  // not a no-device code. Every remaining case, including neither being present, goes to 4G.
  if (has_Wimax && has_Wwan && assumed_Dominate_Auto_Technology_Initialized &&
      (assumed_Dominate_Auto_Technology == 2 || assumed_Dominate_Auto_Technology == 3) &&
      !Is_No_Device_Code(cached_Attachment_Phase_States[1]))
    return false;
  return true;
}

bool Window_Backpanel::Determine_4G_More_Active_Than_3G_Using_Panel_View(bool use_Panel_View, bool* uncertain_Result) {
  if (uncertain_Result) *uncertain_Result = false;
  if (use_Panel_View) {
    // A panel for a single technology answers by itself: the 3G panel gives false and the plain 4G
    // panel true. The dual panel stands for both, so there the cached device states decide.
    if (!is_Showing_Wimax_Control_Pane) return false;
    if (!is_Showing_Wimax_Dual_Control_Pane) return true;
  }
  return Determine_4G_More_Active_Than_3G_Ignoring_View(nullptr);
}

// ------------------------------------------------------------------------------ panel choice

void Window_Backpanel::Display_Wimax_Or_WWAN_Grouping_Items_Filterred(bool want_4G, bool swap_Required,
                                                                      bool* items_Reorganized, bool ignore_0_States,
                                                                      bool from_External) {
  // 1.
  if (items_Reorganized) *items_Reorganized = false;
  // Kept so that step 13 can tell whether the panel really switched, as step 10 overwrites the
  // flag.
  bool was_Showing_4G = is_Showing_Wimax_Control_Pane;
  if (!mDeviceManager) return;
  auto& e = Editions();
  // 2.
  Six_Statuses s = mDeviceManager->Get_Enabled_Communications_Status();
  // Both statuses are passed by address and may be altered, so this has to come before anything is
  // derived from them.
  Block_One_Technology_If_Two_Ready_Devices(&s[1], &s[0]);
  // 3.
  bool usable_3G = s[1] != 0 && !mDeviceManager->getAirplaneMode();
  // 4.
  bool show_4G;
  bool user_Decides = user_Desires_Wimax_Over_3G_Control_Pane_Initialized && user_Desires_Total_Control_Panel_Control;
  if (user_Decides) {
    show_4G = user_Desires_Wimax_Over_3G_Control_Pane;
    // A user who chose 3G gets the 3G grouping in step 10 even without a modem or in airplane
    // mode, instead of the no-device one.
    if (!show_4G || user_Desires_Wimax_Dual_Control_Pane) usable_3G = true;
  } else if (s[0] == 0) {
    show_4G = false;
  } else if (!want_4G) {
    // The caller prefers 3G, but 4G stays when there is no WWAN: statuses 5 and 0 still show the
    // 4G panel.
    show_4G = s[1] == 0;
  } else {
    // A recorded wish for 3G turns down the caller's 4G preference even in editions where the user
    // has no full control.
    show_4G = !(user_Desires_Wimax_Over_3G_Control_Pane_Initialized && !user_Desires_Wimax_Over_3G_Control_Pane);
  }
  // 5.
  bool changed = Detect_Device_States_Changing(s, ignore_0_States);
  // 6.
  bool dual_Wanted_Not_Shown = user_Desires_Wimax_Over_3G_Control_Pane_Initialized &&
                               user_Desires_Wimax_Dual_Control_Pane && user_Desires_Total_Control_Panel_Control &&
                               !is_Showing_Wimax_Dual_Control_Pane;
  // Any one of these reasons is enough for a full rebuild. Without one, most repeated calls can
  // end in the next block.
  bool full = changed || swap_Required || show_4G != is_Showing_Wimax_Control_Pane || dual_Wanted_Not_Shown;
  if (!full) {
    // A status of 5 or 6 with a non-zero cached connect-button state still needs a pass. It runs
    // the same steps as a full one, except that the cached button states are kept.
    bool partial = false;
    for (int i : {0, 1, 2, 3})
      if ((s[i] == 5 || s[i] == 6) && cached_Connect_Button_States[i] != 0) partial = true;
    if (!partial) return;
  }
  // 7.
  if (items_Reorganized) *items_Reorganized = true;
  // Stored before the skin surface is tested, so the caches follow the devices even while there is
  // nothing to draw on.
  Store_Cached_States_And_Log(s);
  if (full && !from_External) cached_Connect_Button_States = {};
  change_State_Via_Enum_For_GPRS_Connect_Recent_Key.reset();
  if (!skin_Surface) return;
  // 8.
  static const char* groupings[] = {kGprsGrouping, kWimaxGrouping, kWifiGrouping, kNodeviceGrouping};
  // Runs once per panel object: all groupings are made visible a single time, and step 9 hides
  // them again at once.
  if (!has_Performed_Initial_Attach_All && e.Is_Main_Window_Trusted_For_Text_Attachment()) {
    for (const char* g : groupings) skin_Surface->Change_Hidden_Status_For_Item_Grouping(g, false);
    has_Performed_Initial_Attach_All = true;
  }
  // 9.
  for (const char* g : groupings) skin_Surface->Change_Hidden_Status_For_Item_Grouping(g, true);
  // 10.
  const char* shown;
  const std::uint32_t W = s[0], M = s[1];
  if (show_4G) {
    is_Showing_Wimax_Control_Pane = true;
    // Plain 4G remains when there is no modem, the dual panel is not up and the user has not asked
    // for it with full control. Otherwise the recorded wish decides, and with no wish the dual
    // layout is the default. A dual panel shown without a wish therefore stays dual when its modem
    // disappears.
    if (Is_No_Device_Code(M) && !is_Showing_Wimax_Dual_Control_Pane &&
        !(user_Desires_Wimax_Over_3G_Control_Pane_Initialized && user_Desires_Wimax_Dual_Control_Pane &&
          user_Desires_Total_Control_Panel_Control)) {
      is_Showing_Wimax_Dual_Control_Pane = false;
    } else {
      bool dual = user_Desires_Wimax_Over_3G_Control_Pane_Initialized ? user_Desires_Wimax_Dual_Control_Pane : true;
      is_Showing_Wimax_Dual_Control_Pane = dual;
      // The counter only limits logging. Step 14 raises it too, so these small limits are soon
      // used up.
      if (dual && debug_Display_Wimax_Or_WWAN_Grouping_Items_Counter < 10) {
        Log("NOTE 4G Dual display arrangement (_auto) *******");
        ++debug_Display_Wimax_Or_WWAN_Grouping_Items_Counter;
      } else if (!dual && debug_Display_Wimax_Or_WWAN_Grouping_Items_Counter < 40) {
        Log("Switching from NON Dual to 4G Dual display arrangement *******");
        ++debug_Display_Wimax_Or_WWAN_Grouping_Items_Counter;
      }
    }
    shown = kWimaxGrouping;
  } else {
    is_Showing_Wimax_Control_Pane = false;
    is_Showing_Wimax_Dual_Control_Pane = false;
    shown = usable_3G ? kGprsGrouping : kNodeviceGrouping;
  }
  // Step 9 hid all four groupings, so this is the only one of them left visible.
  skin_Surface->Change_Hidden_Status_For_Item_Grouping(shown, false);
  // 11.
  bool wimax_Changed = false, modem_Changed = false;
  // Needs the flags from step 10. The two results say whether the code shown for a technology
  // differs from last time, and only then are blank status strings filled in.
  Hide_Unwanted_Dial_State_Items(s, &wimax_Changed, &modem_Changed);
  if (wimax_Changed) Set_Initial_Default_Status_String_If_Blank(W, 1);
  if (modem_Changed) Set_Initial_Default_Status_String_If_Blank(M, 2);
  // 12. Signal meters from the last pushed bars.
  Six_Bars bars = mDeviceManager->getCachedPreviousPowerBars();
  Six_Bars max = mDeviceManager->getCachedPreviousMaxPowerBars();
  // Keeps the meter value from 0 to 0.99: 2 of 4 bars give 0.5, while 4 of 4 give 0.99 instead of
  // 1.0. The callers test the maximum first, which avoids a division by zero.
  auto fraction = [](double f) { return f >= 1.0 ? 0.99 : (f < 0 ? 0.0 : f); };
  if (!Is_No_Device_Code(W) && max[0] != 0)
    Change_State_With_Fraction_For_Signal_Strength_Unblocked(fraction(double(bars[0]) / max[0]), 9999, 1);
  if (!Is_No_Device_Code(M) && max[1] != 0)
    Change_State_With_Fraction_For_Signal_Strength_Unblocked(fraction(double(bars[1]) / max[1]), 9999, 2);
  // Comes after the fractions in order to override them. The WiMAX meter is set to 0 on the 3G
  // panel and the WWAN meter on any 4G panel, the dual one included, even if a fraction was set
  // just above.
  if (Is_No_Device_Code(W) || !is_Showing_Wimax_Control_Pane) Change_State_Via_Enum_For_Signal_Strength(0, 1);
  if (Is_No_Device_Code(M) || is_Showing_Wimax_Control_Pane) Change_State_Via_Enum_For_Signal_Strength(0, 2);
  // 13.
  mDeviceManager->setCachedEriNeedsRedrawFlush(true);
  Set_Switch_Button_For_States();
  if (was_Showing_4G != is_Showing_Wimax_Control_Pane) Set_GUI_States_Internet_Connectivity();
  // 14.
  if (debug_Display_Wimax_Or_WWAN_Grouping_Items_Counter < 2000) {
    ++debug_Display_Wimax_Or_WWAN_Grouping_Items_Counter;
    Log(fmt::format("{} : 4g status = {}, wwan1 status = {} , desired 4g panel ? = {}",
                    is_Showing_Wimax_Control_Pane ? "Now Showing 4g Panel" : "Now Showing 3g Panel",
                    Convert_State_To_String(W), Convert_State_To_String(M), want_4G ? 1 : 0));
    // An explanation is logged only when the result differs from what the caller asked for.
    if (is_Showing_Wimax_Control_Pane != want_4G) {
      if (user_Decides)
        Log(is_Showing_Wimax_Control_Pane
                ? "Now Showing 4g Panel because of a past user action, rather than callers 3g preference"
                : "Now Showing 3g Panel because of a past user action, rather than callers 4g preference");
      else if (is_Showing_Wimax_Control_Pane && M == 0)
        Log("Now Showing 4g Panel : No wwan technology exists");
      else if (!is_Showing_Wimax_Control_Pane && W == 0)
        Log("Now Showing 3g Panel : No wimax technology exists");
    }
  }
  // 15.
  skin_Surface->Force_Redraw_Of_All_Visible_Text_Strings();
}

// --------------------------------------------------------------------------- item filtering

void Window_Backpanel::Hide_Unwanted_Dial_State_Items(Six_Statuses s, bool* wimax_Changed, bool* modem_Changed) {
  // Cleared before the early return, so the caller reads "unchanged" in editions that do no
  // filtering.
  if (wimax_Changed) *wimax_Changed = false;
  if (modem_Changed) *modem_Changed = false;
  if (!Editions().Is_Skin_Choice_Product_Ostrowave() || !skin_Surface || !mDeviceManager) return;
  Backpanel_Skin_Surface& sk = *skin_Surface;
  std::uint32_t W = s[0], M = s[1];
  // 1.
  bool has_3G = mDeviceManager->Has_Attached_Device_For_Technology("GSM Devices") ||
                mDeviceManager->Has_Attached_Device_For_Technology("CDMA Devices");
  bool has_4G = mDeviceManager->Has_Attached_Device_For_Technology("WiMAX");
  // 2.
  if (W == 221) W = 214;
  if (M == 221) M = 214;
  if ((W == 3 || W == 203) && mDeviceManager->Is_Wimax_Technology_Probably_Scanning()) W = 213;
  auto ready_Or_Changing = [](std::uint32_t c) { return c == 5 || c == 6 || c == 204 || c == 205; };
  // A ready or changing code with connection state 4 becomes 222 and from then on no longer passes
  // ready_Or_Changing. Modem code 5 with state 4 is thus not `active` in step 9.
  if (ready_Or_Changing(M) && cached_Connection_States[1] == 4) M = 222;
  if (ready_Or_Changing(W) && cached_Connection_States[0] == 4) W = 222;
  // 3.
  sk.Change_Hidden_Status_For_Item_Grouping(":GV==_connectedwifi:", true);
  // 4. Tabs.
  const char* wimax_Tab = nullptr;
  const char* gprs_Tab = nullptr;
  bool show_Wimax_Tab = false, show_Top = false, show_Bottom = false, show_Top_Bg = false, show_Bottom_Bg = false;
  // With both technologies WiMAX takes the top tab and 3G the bottom one. A lone 3G device uses
  // the separate top button instead, and with no device the tab pointers stay null and all tabs
  // are hidden.
  if (has_3G && has_4G) {
    show_Wimax_Tab = show_Bottom = show_Top_Bg = show_Bottom_Bg = true;
    wimax_Tab = kWimaxTab;
    gprs_Tab = kGprsTabBottom;
  } else if (has_4G) {
    show_Wimax_Tab = show_Top_Bg = true;
    wimax_Tab = kWimaxTab;
  } else if (has_3G) {
    show_Top = show_Top_Bg = true;
    gprs_Tab = kGprsTabTop;
  }
  // Each tab item is set on every pass, shown or hidden, so nothing remains from a device that has
  // since been removed.
  sk.Change_Hidden_Status_For_Image_In_Panel(kWimaxTab, !show_Wimax_Tab);
  sk.Change_Hidden_Status_For_Image_In_Panel(kGprsTabTop, !show_Top);
  sk.Change_Hidden_Status_For_Image_In_Panel(kGprsTabBottom, !show_Bottom);
  sk.Change_Hidden_Status_For_Image_In_Panel(kTopTabBackground, !show_Top_Bg);
  sk.Change_Hidden_Status_For_Image_In_Panel(kBottomTabBackground, !show_Bottom_Bg);
  // 5.
  bool more_4G = Determine_4G_More_Active_Than_3G_Using_Panel_View(true, nullptr);
  bool dual_Shown = is_Showing_Wimax_Control_Pane && is_Showing_Wimax_Dual_Control_Pane;
  // 6. Shown codes.
  if (Is_No_Device_Code(W) && is_Showing_Wimax_Control_Pane) {
    // On the dual panel only the more active technology has its missing device reported as 209;
    // the other one is replaced in step 8.
    if (dual_Shown) {
      if (more_4G) W = 209;
    } else {
      W = Is_No_Device_Code(M) ? 207 : 209;
    }
  }
  // 207 means that neither technology has a device, 209 that only this one lacks it: on the 3G
  // panel a missing modem gives 209 beside a WiMAX code of 5. The WiMAX code tested there is
  // untouched by the block above, which works only on the 4G panel.
  if (Is_No_Device_Code(M)) {
    if (is_Showing_Wimax_Control_Pane) {
      if (dual_Shown && !more_4G) M = 209;
    } else {
      M = Is_No_Device_Code(W) ? 207 : 209;
    }
  }
  // 7.
  if (W != hide_Unwanted_Dial_State_Items_Previous_Wimax) {
    if (wimax_Changed) *wimax_Changed = true;
    if (debug_Wimax_State_Changing_Counter < 30) ++debug_Wimax_State_Changing_Counter;
    hide_Unwanted_Dial_State_Items_Previous_Wimax = W;
  }
  if (M != hide_Unwanted_Dial_State_Items_Previous_Cell_Modem_1) {
    if (modem_Changed) *modem_Changed = true;
    if (debug_WWAN_State_Changing_Counter < 30) ++debug_WWAN_State_Changing_Counter;
    hide_Unwanted_Dial_State_Items_Previous_Cell_Modem_1 = M;
  }
  // 8.
  if (dual_Shown) {
    if (more_4G)
      M = 224;
    else
      W = 224;
  }
  // 9. Sub-layouts by the driving code.
  std::uint32_t driving = is_Showing_Wimax_Control_Pane ? W : M;
  if (!is_Showing_Wimax_Control_Pane) {
    // On the 3G panel an active modem keeps the connected and normal 3G layouts and hides only the
    // WiMAX one; an inactive modem hides both of the 3G ones.
    bool active = M == 7 || M == 206 || ready_Or_Changing(M) || M == 219;
    if (active) {
      sk.Change_Hidden_Status_For_Item_Grouping(":GV==_connectedwimax:", true);
    } else {
      sk.Change_Hidden_Status_For_Item_Grouping(":GV==_connectedgprs:", true);
      sk.Change_Hidden_Status_For_Item_Grouping(":GV==_normal:", true);
    }
  } else if (more_4G) {
    sk.Change_Hidden_Status_For_Item_Grouping(":GV==_connectedgprs:", true);
  } else {
    sk.Change_Hidden_Status_For_Item_Grouping(":GV==_normal:", true);
  }
  // Exactly one of the "on" and "off" radio layouts is hidden for each technology. Code 211
  // selects "off" only when a single technology is attached; with both, the "on" layouts stay.
  if (driving == 211 && !(has_3G && has_4G)) {
    sk.Change_Hidden_Status_For_Item_Grouping(":GR$$_GPRSRadioState:GV==_on:", true);
    sk.Change_Hidden_Status_For_Item_Grouping(":GR$$_wimaxRadioState:GV==_on:", true);
  } else {
    sk.Change_Hidden_Status_For_Item_Grouping(":GR$$_GPRSRadioState:GV==_off:", true);
    sk.Change_Hidden_Status_For_Item_Grouping(":GR$$_wimaxRadioState:GV==_off:", true);
  }
  mDeviceManager->setCachedEriNeedsRedrawFlush(true);
  (void)Get_Current_Device_Skin_Roam_State_Enum();
  // 10. Tab art.
  const char* driving_Tab = is_Showing_Wimax_Control_Pane ? wimax_Tab : gprs_Tab;
  const char* other_Tab = is_Showing_Wimax_Control_Pane ? gprs_Tab : wimax_Tab;
  // The tab of the shown panel gets state 7 for codes 7 and 206 and state 6 otherwise; the other
  // tab gets 0. A null pointer means that the technology has no tab at present.
  if (driving_Tab)
    sk.Change_State_Via_Enum_For_Image_In_Panel(driving_Tab, (driving == 7 || driving == 206) ? 7 : 6);
  if (other_Tab) sk.Change_State_Via_Enum_For_Image_In_Panel(other_Tab, 0);
  // 11. Switch to the other technology.
  if (has_3G && has_4G) {
    devices::DeviceController* current = mDeviceManager->currentDevice();
    std::string catagory = current ? mDeviceManager->getHardwareCatagory(current) : std::string();
    // Without a current device this is false and the category is empty, so no switch is offered.
    bool unlocked = current && !mDeviceManager->isModemLocked(current);
    const char* partial = nullptr;
    std::function<void()> action;
    // The switch is offered only when the panel shows one technology while the current device
    // belongs to the other. On the 4G panel that device must be CDMA; a GSM device does not
    // qualify.
    if (is_Showing_Wimax_Control_Pane && catagory == "CDMA Devices" && unlocked) {
      partial = ":wimaxui Connect";
      // The controller is looked up when the button is pressed, but the panel itself is captured,
      // so it must outlive the action stored in the skin.
      action = [this] { if (auto* c = Controller()) c->switchToWiMAX(); };
    } else if (!is_Showing_Wimax_Control_Pane && catagory == "WiMAX" && unlocked) {
      partial = ":gprs Connect";
      action = [this] { if (auto* c = Controller()) c->switchToCDMA(); };
    }
    if (partial) {
      // The key is searched among visible items, so the layouts must already have been hidden by
      // step 9; otherwise a button of a hidden layout could be changed.
      if (auto key = sk.Get_Visible_Key_Via_Partial_End_Key(partial)) {
        if (!sk.Change_State_Via_Enum_For_Image_In_Panel(*key, 13))
          Log("Unable to change connect button title to 'switch to alternate technology'");
        if (!sk.Connect_Target_In_Panel_With_Optional_Actions(action, *key))
          Log("Unable to change connect button action to 'switch to alternate technology'");
      }
    }
  }
  // 12. The window mask for the number of tabs is built by the window view from the tab items.
}

// ------------------------------------------------------------------------ connect-button art

std::uint32_t Window_Backpanel::Get_Remapped_Connection_Button_For_Filterred(int t, std::uint32_t s) {
  bool scanning = mDeviceManager && mDeviceManager->Is_Wimax_Technology_Probably_Scanning();
  bool has_Wimax = false, has_Wwan = false;
  Get_Cached_Technology_Existence(&has_Wimax, &has_Wwan);
  switch (s) {
    case 0: return 0;
    case 1: return 1;
    case 2: return 5;
    case 3: return 9;
    case 4: return 4;
    case 5: {
      if (!scanning) return 5;
      bool own_Device = (t == 1 && has_Wimax) || (t == 2 && has_Wwan);
      // While WiMAX is scanning, state 5 survives only for a device that exists and is in phase
      // 219; in any other phase it becomes 0. The test of `t` for 1 or 2 comes first and keeps the
      // index `t - 1` in range.
      if ((t == 1 || t == 2) && own_Device && cached_Attachment_Phase_States[t - 1] == 219) return 5;
      return 0;
    }
    case 6:
      // 13 is the state that Hide_Unwanted_Dial_State_Items sets for switching technology. It is
      // given to the 4G button only when WWAN exists and WiMAX is either scanning or absent.
      if (t == 1 && Is_Probably_Showing_4G_Panel_Items() && has_Wwan && (scanning || !has_Wimax)) return 13;
      return 0;
    default: return 1;
  }
}

void Window_Backpanel::Set_Switch_Button_For_States() {
  hide_Switch_Technology_Button = false;
  bool has_Wimax = false, has_Wwan = false;
  Get_Cached_Technology_Existence(&has_Wimax, &has_Wwan);
  // Both flags are needed, as in the panel choice. An overriding user skips the first branch
  // below, so a dual panel gets art 0 even without WWAN; otherwise 4G without WWAN gets 1. The 3G
  // panel gets 2 in every case.
  bool user_Overrides = user_Desires_Wimax_Over_3G_Control_Pane_Initialized && user_Desires_Total_Control_Panel_Control;
  if (is_Showing_Wimax_Control_Pane && !has_Wwan && !user_Overrides)
    switch_Technology_Button_Art = 1;
  else if (is_Showing_Wimax_Control_Pane)
    switch_Technology_Button_Art = is_Showing_Wimax_Dual_Control_Pane ? 0 : 1;
  else
    switch_Technology_Button_Art = 2;
  // This edition has no switch-technology button art to set.
}

int Window_Backpanel::Get_Current_Device_Skin_Roam_State_Enum() {
  // 0 means that there is no answer yet, because the application is not far enough along or no
  // device is ready. A ready device gives 2 when not roaming, and 3 or 4 when roaming.
  if (!app::tarvelCMAppDelegate() || !Editions().Get_Primary_Application_Almost_Initialiazed() || !mDeviceManager)
    return 0;
  devices::DeviceController* ready = mDeviceManager->currentReadyDevice();
  if (!ready) return 0;
  if (!mDeviceManager->isRoaming(ready)) return 2;
  // Asked only for a roaming device: the listed indicator values give 4, and every other value
  // gives 3.
  switch (mDeviceManager->getERI(ready)) {
    case 74: case 124: case 125: case 126: case 157: case 158: case 159: case 228: return 4;
    default: return 3;
  }
}

}  // namespace main_window
