// Technology mode selection: automatic 3G/4G, 4G and 3G record the user's wish, select the device
// (switching a dual-mode modem's antennas), and the panel follows; the clocks and the guard.
#include <gtest/gtest.h>

#include "controller_api/Controller_Main_Window_View_Services.h"
#include "controller_api/tests/support/Controller_Role_Defaults.h"
#include "support/Backpanel_Fakes.h"
#include "support/Main_Window_Test_Support.h"

namespace main_window {
namespace {

// Calls the panel's mode selections and reads the result in three places: the wish stored in the
// panel, the control pane it shows, and the ordered calls in the device fake. A selection writes
// its log line even when the device refuses the switch, but a refused one stores no wish and
// selects nothing. Device 1 goes with WiMAX and device 2 with 3G. Time comes from a manual clock,
// so elapsed seconds are exact. Each test or table row builds its own fixture, because wishes and
// running clocks stay in the panel.
struct Mode_Controller : testing::Fake_Controller, app::Controller_Main_Window_View_Services_Defaults {
  void doEnableCurrentDevcie() override { calls.push_back("enable device"); }
  bool Is_Skin_Choice_Auto_Technology_Allow_Promote() override { return promote; }
  bool promote = true;
};

// The loop is built from the clock, and the panel holds pointers to the loop and the fakes. The
// panel is therefore declared last, so that it is destroyed first.
struct Mode_Fixture {
  std::shared_ptr<fnd::ManualClock> clock = fnd::ManualClock::make();
  fnd::RunLoop loop{clock};
  Mode_Controller controller;
  testing::Fake_Skin_Surface skin;
  testing::Fake_Device_Source devices;
  testing::Fake_Window_Devices window_Devices;
  std::unique_ptr<Window_Backpanel> panel;

  Mode_Fixture() {
    // The skin items and device flags are in place before the panel is created, so its
    // initialisation already meets a complete skin and a dual-mode modem.
    skin.Add_Ostrowave_Main_Window_Items();
    devices.statuses = {5, 5, 0, 0, 0, 0};  // a dual-mode modem: both sides ready
    devices.has_3G_Device = devices.has_4G_Device = true;
    devices.dual_Mode = true;
    panel = std::make_unique<Window_Backpanel>(&skin, &loop);
    panel->Initialize();
    panel->Initialize_Post_Launch(&devices);
    panel->Controls().devices = &window_Devices;
  }
};

TEST(MainWindowModeSelection, EachSelectionRecordsTheWishSelectsTheDeviceAndThePanelFollows) {
  struct Case {
    const char* name;
    std::function<void(Window_Backpanel&)> select;
    bool over_3G, dual;
    bool shows_4G;
    const char* log;
    std::vector<std::string> first_Calls;  // the device manager's calls before the UI checks
  };
  // The two automatic rows differ only in the device they select: preferring 3G selects 2, yet
  // still stores the WiMAX wish and shows the 4G pane.
  const Case cases[] = {
      {"automatic preferring WiMAX", [](Window_Backpanel& p) { p.Select_4g_Auto_4G_Mode_Preferring_Wimax(); }, true, true,
       true, "user selected : Select_4g_Auto_4G_Mode", {"select 1"}},
      {"automatic preferring 3G", [](Window_Backpanel& p) { p.Select_4g_Auto_4G_Mode_Preferring_3g(); }, true, true, true,
       "user selected : Select_4g_Auto_4G_Mode", {"select 2"}},
      {"4G", [](Window_Backpanel& p) { p.Select_4G_Mode(); }, true, false, true, "user selected : Select_4G_Mode",
       {"select 1"}},
      {"3G", [](Window_Backpanel& p) { p.Select_3G_Mode(); }, false, false, false, "user selected : Select_3G_Mode",
       {"select 2"}},
      {"3G without switching", [](Window_Backpanel& p) { p.Select_3G_Mode_No_Antennae_Switch(); }, false, false, false,
       "user selected : Select_3G_Mode", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Mode_Fixture f;
    c.select(*f.panel);
    EXPECT_TRUE(f.controller.Logged(c.log));
    // This separate flag tells a stored wish for 3G from no wish at all, since both read as false
    // in the next getter.
    EXPECT_TRUE(f.panel->Get_User_Desires_Wimax_Over_3G_Control_Pane_Initialized());
    EXPECT_EQ(f.panel->Get_User_Desires_Wimax_Over_3G_Control_Pane(), c.over_3G);
    EXPECT_EQ(f.panel->Get_User_Desires_Wimax_Dual_Control_Pane(), c.dual);
    EXPECT_EQ(f.panel->Get_Is_Showing_Wimax_Control_Pane(), c.shows_4G);
    // Compares just the beginning of the call list, because UI checks may follow the selection.
    // With calls "select 1", "checkUI" and one expected entry, the prefix is "select 1". The
    // std::min keeps the range inside the list when fewer calls were made than expected.
    std::vector<std::string> first(f.window_Devices.calls.begin(),
                                   f.window_Devices.calls.begin() +
                                       std::min(f.window_Devices.calls.size(), c.first_Calls.size()));
    EXPECT_EQ(first, c.first_Calls);
  }
}

TEST(MainWindowModeSelection, RefusedSwitchLeavesOnlyTheLogLine) {
  Mode_Fixture f;
  f.window_Devices.allow_Switch = false;
  f.panel->Select_4G_Mode();
  f.panel->Select_3G_Mode();
  f.panel->Select_4g_Auto_4G_Mode_Preferring_Wimax();
  EXPECT_TRUE(f.controller.Logged("user selected : Select_4G_Mode"));
  EXPECT_FALSE(f.panel->Get_User_Desires_Wimax_Over_3G_Control_Pane_Initialized());
  EXPECT_TRUE(f.window_Devices.calls.empty());
  // 999999 is what the getter returns while its clock has not been started, so a refused switch
  // does not start it.
  EXPECT_EQ(f.panel->Get_Seconds_Since_Non_Auto_Antennae_Swap_Requested(), 999999.0);
}

TEST(MainWindowModeSelection, ThreeGRefreshesEvenWhenItsPanelShowsAndFourGDoesNot) {
  Mode_Fixture f;
  f.panel->Select_3G_Mode();
  // Drops the calls of the first selection, which brought the 3G pane up; only the repeat is
  // compared below.
  f.window_Devices.calls.clear();
  f.panel->Select_3G_Mode();
  EXPECT_EQ(f.window_Devices.calls, (std::vector<std::string>{"select 2", "checkUI", "checkFastUI"}));
  f.panel->Select_4G_Mode();
  f.window_Devices.calls.clear();
  f.panel->Select_4G_Mode();
  // The 4G pane is already up, so the repeat selects the device and runs no UI check.
  EXPECT_EQ(f.window_Devices.calls, (std::vector<std::string>{"select 1"}));
}

TEST(MainWindowModeSelection, FourGEnablesADisabledDeviceAndStartsTheSwapClock) {
  Mode_Fixture f;
  f.window_Devices.enabled = false;
  // Moves the clock away from its start. A count taken from the start instead of from the
  // selection would give 102.5 below, not 2.5.
  f.clock->advance(100);
  f.panel->Select_4G_Mode();
  EXPECT_EQ(f.controller.calls, std::vector<std::string>{"enable device"});
  f.clock->advance(2.5);
  EXPECT_DOUBLE_EQ(f.panel->Get_Seconds_Since_Non_Auto_Antennae_Swap_Requested(), 2.5);
  // The detach clock is independent: selecting a mode leaves it unstarted.
  EXPECT_EQ(f.panel->Get_Seconds_Since_Any_Device_Detach(), 999999.0);
  f.panel->Reset_Timer_For_Device_Detaching();
  f.clock->advance(4);
  // Counted from the reset, so 4 and not the 6.5 seconds since the selection.
  EXPECT_DOUBLE_EQ(f.panel->Get_Seconds_Since_Any_Device_Detach(), 4.0);
}

TEST(MainWindowModeSelection, GuardKeepsTheAutomaticPanelOnlyInEditionsThatDoNotPromote) {
  const std::string note = "NOTE : Avoided discrete Switch from Auto-3g-4g Panel For a Technology";
  for (bool promote : {true, false}) {
    SCOPED_TRACE(promote);
    Mode_Fixture f;
    f.controller.promote = promote;
    f.panel->Select_4g_Auto_4G_Mode_Preferring_Wimax();
    // The guard is about leaving the automatic pane, so the test is pointless unless that pane is
    // up.
    ASSERT_TRUE(f.panel->Get_Is_Showing_Wimax_Dual_Control_Pane());
    EXPECT_EQ(f.panel->Allow_Panel_Swap_From_Auto_3g_4g(), promote);
    // The note is logged exactly when the guard refuses: present with promote false, absent with
    // promote true.
    EXPECT_EQ(f.controller.Logged(note), !promote);
    // Once the user chose 3G the automatic panel is no longer wanted.
    f.panel->Select_3G_Mode();
    EXPECT_TRUE(f.panel->Allow_Panel_Swap_From_Auto_3g_4g());
  }
}

}  // namespace
}  // namespace main_window
