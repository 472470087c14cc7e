// Window_Backpanel: life cycle, hand-shakes with the controller, application activation, the
// device connecting notice and the state-change diagnostics log.
#include "main_window/Window_Backpanel.h"

#include <fmt/format.h>

#include "controller_api/Controller_Main_Window_Build_Answers.h"
#include "controller_api/Controller_Main_Window_Services.h"
#include "controller_api/Controller_Services.h"

namespace main_window {

namespace {
// The build's answers while no controller takes the role.
app::Controller_Main_Window_Services_Defaults g_build_Editions;
}  // namespace

// A null run_Loop falls back to the main run loop, so Now_Nanoseconds can read the clock through
// loop without a null test.
Window_Backpanel::Window_Backpanel(Backpanel_Skin_Surface* skin, fnd::RunLoop* run_Loop)
    : skin_Surface(skin), loop(run_Loop ? run_Loop : &fnd::RunLoop::main()) {}

Window_Backpanel::~Window_Backpanel() = default;

app::Controller_Main_Window_Services* Window_Backpanel::Controller() {
  return app::Controller_Role<app::Controller_Main_Window_Services>();
}

// Looks the controller up again on each call, so a controller that takes the role later is used
// from then on. Callers get a usable reference either way and need no null test, unlike callers of
// Controller().
app::Controller_Main_Window_Services& Window_Backpanel::Editions() {
  auto* c = Controller();
  return c ? *c : g_build_Editions;
}

void Window_Backpanel::Log(const std::string& line) { app::Controller_Log(line); }

// Uptime is in seconds. Zero or negative values become 0 because converting a negative double to
// an unsigned integer is undefined. For example, 2.5 s gives 2500000000.
std::uint64_t Window_Backpanel::Now_Nanoseconds() const {
  double up = loop->clock().uptime();
  return up <= 0 ? 0 : static_cast<std::uint64_t>(up * 1e9);
}

void Window_Backpanel::Initialize() {
  if (initialization_Completed) return;
  if (auto* c = Controller()) c->introduce_Delegate_To_Window_Backpanel(this);
  // Must come before the cache reset: the reset stores its values through the state log, which
  // needs its record limit and start times in place.
  Initialize_Device_State_Log_Diagnostics();
  Reset_Device_Status_Cache_For_Skin_Load();
  initialization_Completed = true;
}

// This handshake and the will-finish-launching one keep separate flags, so each can run once and
// in either order. Both pass through the same fill-if-empty step, so the second can supply a
// pointer that the first received as null.
void Window_Backpanel::Init_From_File_Owner_Nib_Handshake(void* controller, void* drawer) {
  if (has_Finished_Awake_From_Nib_Handshake) {
    Log("Error : Init_From_File_Owner_Nib_Handshake redundant invoke.");
    return;
  }
  Init_From_App_Final_Launching_Handshakes(controller, drawer);
  has_Finished_Awake_From_Nib_Handshake = true;
}

void Window_Backpanel::Init_From_App_Will_Finish_Launching_Handshake(void* controller, void* drawer) {
  if (has_Finished_App_Will_Finish_Launching_Handshake) {
    Log("Error : Init_From_App_Will_Finish_Launching_Handshake redundant invoke.");
    return;
  }
  Init_From_App_Final_Launching_Handshakes(controller, drawer);
  has_Finished_App_Will_Finish_Launching_Handshake = true;
}

// The first non-null pointer wins; a later handshake never replaces one already stored.
void Window_Backpanel::Init_From_App_Final_Launching_Handshakes(void* controller, void* drawer) {
  if (!delegate_Main) delegate_Main = controller;
  if (!drawer_Manager) drawer_Manager = drawer;
}

// Has no run-once flag, so it can be called repeatedly; once both pointers are set it changes
// nothing.
void Window_Backpanel::Initialize_Late_NIB_Connections_If_Needed(void* controller, void* drawer) {
  if (!delegate_Main && controller) delegate_Main = controller;
  if (!drawer_Manager && drawer) drawer_Manager = drawer;
}

void Window_Backpanel::Initialize_Post_Launch(Backpanel_Device_Source* device_Manager) {
  // Stored even when null, which drops any earlier manager; that is why the other methods test
  // mDeviceManager before use.
  mDeviceManager = device_Manager;
  if (!mDeviceManager) return;
  mDeviceManager->setAllowDevicesToStart(true);
  mDeviceManager->checkUI();
}

void Window_Backpanel::Reset_Device_Status_Cache_For_Skin_Load() {
  skin_Displayed_Initial_Panel = false;
  has_Performed_Initial_Attach_All = false;
  hide_Unwanted_Dial_State_Items_Previous_Wimax = 209;
  hide_Unwanted_Dial_State_Items_Previous_Cell_Modem_1 = 209;
  // Going through the log records the move to 209 as a state change for each technology that was
  // not already at 209, and the next different status is then logged as a change from 209.
  Store_Cached_States_And_Log({209, 209, 209, 209, 209, 209});
  Clear_Jittery_Device_Status_Cache();
}

void Window_Backpanel::Perform_Application_Will_Resign_Active() {
  if (application_Assumed_Inactive) return;
  // Set before the skin tests, so that Perform_Application_Did_Become_Active is paired with this
  // call even when the skin has no controls to grey.
  application_Assumed_Inactive = true;
  if (!skin_Surface || !Editions().Is_Skin_Choice_With_Greyable_Window_Controls()) return;
  skin_Surface->Change_State_Via_Enum_For_Image_In_Panel("imagebutton:cdma grouping:Close", 3);
  skin_Surface->Change_State_Via_Enum_For_Image_In_Panel("imagebutton:cdma grouping:Minimize", 3);
  skin_Surface->Change_State_Via_Enum_For_Image_In_Panel("imagebutton:cdma grouping:Maximize", 3);
}

void Window_Backpanel::Perform_Application_Did_Become_Active(bool remain_Hidden_From_View) {
  if (!application_Assumed_Inactive) return;
  application_Assumed_Inactive = false;
  auto& e = Editions();
  if (skin_Surface && e.Is_Skin_Choice_With_Greyable_Window_Controls()) {
    // With a disabled close button nothing is sent, so Close keeps the state 3 it was given on
    // resigning.
    if (!e.Is_Skin_Choice_With_Disabled_Close_Button())
      skin_Surface->Change_State_Via_Enum_For_Image_In_Panel("imagebutton:cdma grouping:Close", 1);
    skin_Surface->Change_State_Via_Enum_For_Image_In_Panel("imagebutton:cdma grouping:Minimize", 1);
    skin_Surface->Change_State_Via_Enum_For_Image_In_Panel("imagebutton:cdma grouping:Maximize",
                                                           e.Is_Skin_Choice_With_Stretching_Windows() ? 1 : 3);
  }
  if (remain_Hidden_From_View)
    if (auto* c = Controller()) c->showMainWindow();
}

void Window_Backpanel::Notify_Device_Connecting(bool connecting, devices::DeviceController* active_Device) {
  if (connecting) {
    if (active_Device && mDeviceManager) {
      int t = mDeviceManager->Determine_Service(active_Device);
      // The range test must stay first, since t - 1 indexes both caches. Only services 1 and 2 get
      // the panel refresh, and then only if the cached phase is 0 or the connect button is already
      // cached as 99.
      if ((t == 1 || t == 2) &&
          (cached_Attachment_Phase_States[t - 1] == 0 || cached_Connect_Button_States[t - 1] == 99) &&
          Editions().Is_Skin_Choice_Using_Filterred_Skin_Objects()) {
        Log("Notify_Device_Connecting : gui informed : resetting cached panel items");
        Display_Wimax_Or_WWAN_Grouping_Items_Filterred(user_Desires_Wimax_Over_3G_Control_Pane);
        // Moves the cached value off 99 so that it differs from the 99 passed in the next call.
        if (cached_Connect_Button_States[t - 1] == 99) cached_Connect_Button_States[t - 1] = 98;
        Set_New_Connect_State_For_Cached_Gui(99, t);
      }
    }
    if (mDeviceManager) mDeviceManager->resetPowerBarsDebugCounts();
    Log("Notify_Device_Connecting : gui informed");
    return;
  }
  // Not connecting.
  Reset_Timer_For_Device_Detaching();
  if (!mDeviceManager) return;
  Six_Statuses s = mDeviceManager->Get_Enabled_Communications_Status();
  // A ready device with either of the first two statuses non-zero leaves the display as it is.
  // With statuses 0 and 0 the reset below goes ahead even if a device is ready.
  if ((s[0] != 0 || s[1] != 0) && mDeviceManager->currentReadyDevice()) return;
  // The automatic antenna mode is left alone during a device reset and for the first 4 seconds
  // after a non-automatic swap request; the connectivity reset below runs in either case.
  if (!mDeviceManager->isDeviceResetting() && Get_Seconds_Since_Non_Auto_Antennae_Swap_Requested() >= 4.0)
    Select_4g_Auto_4G_Mode_No_Antennae_Switch();
  Reset_GUI_States_Any_Internet_Connectivity();
}

// Until now the state changes have only been gathered in memory; this writes them to the log.
void Window_Backpanel::Notify_Starting_Quit() { Dump_Device_State_Log_Diagnostics(); }

// ------------------------------------------------------------------ state-change diagnostics log

void Window_Backpanel::Initialize_Device_State_Log_Diagnostics() {
  attachment_Phase_State_Total_Records = 0;
  // One limit shared by all six technologies, not 60 for each.
  attachment_Phase_State_Maximum_Records = 60;
  // Read once so that all six first intervals start from the same instant.
  std::uint64_t now = Now_Nanoseconds();
  for (auto& t : attachment_Phase_State_Start_Time) t = now;
  for (auto& list : attachment_Phase_State_List_Time) {
    list.clear();
    // Above the shared limit of 60 records, so adding a record never has to reallocate a list.
    list.reserve(150);
  }
}

void Window_Backpanel::Store_Cached_States_And_Log(const Six_Statuses& states) {
  // The comparison needs the old cache, so logging has to finish before the assignment below;
  // afterwards old and new would be equal and nothing would be recorded.
  for (int t = 1; t <= 6; ++t) Store_To_Device_State_Debug_Log(t, cached_Attachment_Phase_States[t - 1], states[t - 1]);
  cached_Attachment_Phase_States = states;
}

void Window_Backpanel::Store_To_Device_State_Debug_Log(int technology, std::uint32_t old_State,
                                                       std::uint32_t new_State) {
  // Unchanged states return before the counter, so repeated identical statuses use up none of the
  // limit.
  if (old_State == new_State) return;
  if (attachment_Phase_State_Total_Records >= attachment_Phase_State_Maximum_Records) return;
  ++attachment_Phase_State_Total_Records;
  if (technology < 1 || technology > 6) return;
  std::uint64_t now = Now_Nanoseconds();
  std::uint64_t start = attachment_Phase_State_Start_Time[technology - 1];
  // The stored time is how long the old state lasted. With a start of 2000000000 and now at
  // 5000000000 it is 3000000000, and the next interval starts at 5000000000. The comparison keeps
  // the unsigned subtraction from wrapping.
  attachment_Phase_State_List_Time[technology - 1].push_back({old_State, new_State, now > start ? now - start : 0});
  attachment_Phase_State_Start_Time[technology - 1] = now;
}

void Window_Backpanel::Dump_Device_State_Log_Diagnostics() {
  // Only the first two technologies decide whether anything is written: a third record in either
  // brings out every non-empty list, while five wifi records alone bring out nothing.
  if (attachment_Phase_State_List_Time[0].size() <= 2 && attachment_Phase_State_List_Time[1].size() <= 2) return;
  // Indexed by technology - 1, so the order must match the numbering used by
  // Store_To_Device_State_Debug_Log.
  static const char* names[6] = {"4g", "wwan 1", "wwan 2", "wifi", "ethernet", "dialup analog"};
  bool any_Header = false;
  for (int i = 0; i < 6; ++i) {
    const auto& list = attachment_Phase_State_List_Time[i];
    if (list.empty()) continue;
    Log("================================ State Change History =========================================");
    any_Header = true;
    for (const auto& r : list) {
      // Nanoseconds to seconds: 250000000 becomes 0.25 and prints as "0.25000", while 3000000000
      // becomes 3 and prints as " 3.0", padded to four characters.
      double secs = double(r.time) / 1000000000.0;
      // "%4.5lf" below 0.7 s, "%4.1lf" from there on.
      std::string time = secs < 0.7 ? fmt::format("{:4.5f}", secs) : fmt::format("{:4.1f}", secs);
      Log(std::string("Historical State Change : ") + names[i] + " from -> " + Convert_State_To_String(r.old_State) +
          "  to  " + Convert_State_To_String(r.new_State) + "  after " + time + " secs ");
    }
  }
  if (any_Header) Log(std::string(95, '='));
}

}  // namespace main_window
