// What the main window shows for each device state: the panel (4G, 3G or no device), the status
// text in the visible status field, the connect button's art, the technology tabs, read back from
// the skin items by key after the device manager's pushes.
#include <gtest/gtest.h>

#include "support/Backpanel_Fakes.h"

namespace main_window {
namespace {

using testing::Backpanel_Fixture;
namespace keys = testing::keys;

// Each row expects exactly one of these, and the test checks all three panels, so the two that are
// not named must be hidden.
enum class Panel { Wimax, Gprs, Nodevice };

// Rows are filled by position, so the order of the fields must match the table. The inputs run
// from statuses to connect, and the expected results from panel to driving_Tab_State.
struct Panel_Case {
  const char* what;
  Six_Statuses statuses;
  bool has_4G, has_3G;
  std::map<int, std::string> state_Keys;
  bool scanning;
  int technology;           // of the pushed text and connect state
  const char* text;         // pushed status text
  std::uint32_t connect;    // pushed connect-button state
  Panel panel;
  // W is not simply the first status: the state key and the scanning flag refine it. Status 3
  // becomes 213 while scanning and 208 with "_nonetwork", and status 6 with "_connecting" becomes
  // 219.
  std::uint32_t W, M;       // recognised codes
  const char* status_Key;   // the visible status field ("" for none)
  const char* shown_Text;
  // The art follows from the connect state in two steps, by way of the panel status: 12 gives
  // status 7 and then art 1, 99 gives 6 and then 0, and 7 gives 4 and then 4.
  std::uint32_t art;        // on the visible connect button of the technology
  std::vector<std::string> visible_Tabs;
  // This is 7 when the shown technology is connected and 6 for the other rows with tabs; a row
  // without tabs never has it read.
  std::uint32_t driving_Tab_State;
};

// A key that is absent from the skin counts as not visible, so a check for a hidden item also
// passes when there is no such item.
bool Visible(testing::Fake_Skin_Surface& skin, const std::string& key) {
  auto* i = skin.Find(key);
  return i && !i->hidden;
}

TEST(PanelForDeviceStates, EachStateShowsItsPanelTextConnectArtAndTabs) {
  // The status keys are kept as raw pointers into the key strings, which must therefore outlive
  // the table. Some rows differ on purpose from what was pushed: "Disconnected" on the modem is
  // shown as "Disconnecting from Network", and a locked or disabled modem uses the status field of
  // the connected-to-WiMAX sub-layout.
  const Panel_Case cases[] = {
      {"no device", {0, 0, 0, 0, 0, 0}, false, false, {}, false, 0, "No device found", 0, Panel::Nodevice, 209, 209,
       "", "", 0, {}, 0},
      {"WiMAX ready", {5, 0, 0, 0, 0, 0}, true, false, {{1, "_ready"}}, false, 1, "Ready to connect", 5, Panel::Wimax, 5,
       209, keys::kWimaxStatusNormalOn.c_str(), "Ready to connect", 9, {keys::kWimaxTab, keys::kTopTabBackground}, 6},
      {"WiMAX searching", {3, 0, 0, 0, 0, 0}, true, false, {}, true, 1, "Searching...", 5, Panel::Wimax, 213, 209,
       keys::kWimaxStatusNormalOn.c_str(), "Searching...", 9, {keys::kWimaxTab, keys::kTopTabBackground}, 6},
      {"WiMAX connecting", {6, 0, 0, 0, 0, 0}, true, false, {{1, "_connecting"}}, false, 1, "Connecting...", 99,
       Panel::Wimax, 219, 209, keys::kWimaxStatusNormalOn.c_str(), "Connecting...", 0,
       {keys::kWimaxTab, keys::kTopTabBackground}, 6},
      {"WiMAX connected", {7, 0, 0, 0, 0, 0}, true, false, {{1, "_connected"}}, false, 1, "Connected", 12, Panel::Wimax,
       7, 209, keys::kWimaxStatusNormalOn.c_str(), "Connected", 1, {keys::kWimaxTab, keys::kTopTabBackground}, 7},
      {"WiMAX error: no network", {3, 0, 0, 0, 0, 0}, true, false, {{1, "_nonetwork"}}, false, 1, "No network", 2,
       Panel::Wimax, 208, 209, keys::kWimaxStatusNormalOn.c_str(), "No network", 1,
       {keys::kWimaxTab, keys::kTopTabBackground}, 6},
      {"3G ready", {0, 5, 0, 0, 0, 0}, false, true, {}, false, 2, "Ready", 5, Panel::Gprs, 209, 5,
       keys::kGprsStatusNormal.c_str(), "Ready", 9, {keys::kGprsTabTop, keys::kTopTabBackground}, 6},
      {"3G disconnected", {0, 5, 0, 0, 0, 0}, false, true, {}, false, 2, "Disconnected", 0, Panel::Gprs, 209, 5,
       keys::kGprsStatusNormal.c_str(), "Disconnecting from Network", 1, {keys::kGprsTabTop, keys::kTopTabBackground}, 6},
      {"3G connected", {0, 7, 0, 0, 0, 0}, false, true, {}, false, 2, "Connected", 12, Panel::Gprs, 209, 7,
       keys::kGprsStatusNormal.c_str(), "Connected", 1, {keys::kGprsTabTop, keys::kTopTabBackground}, 7},
      {"3G locked", {0, 2, 0, 0, 0, 0}, false, true, {}, false, 2, "Locked", 7, Panel::Gprs, 209, 2,
       keys::kGprsStatusConnectedWimax.c_str(), "Locked", 4, {keys::kGprsTabTop, keys::kTopTabBackground}, 6},
      {"both attached, modem disabled", {5, 1, 0, 0, 0, 0}, true, true, {}, false, 2, "Disabled", 0, Panel::Gprs, 5, 1,
       keys::kGprsStatusConnectedWimax.c_str(), "Disabled", 1,
       {keys::kWimaxTab, keys::kGprsTabBottom, keys::kTopTabBackground, keys::kBottomTabBackground}, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row needs a new panel, because updates that repeat a cached text or state are filtered
    // out and a row could otherwise pass or fail on what the one before it left behind.
    Backpanel_Fixture f;
    f.devices.statuses = c.statuses;
    f.devices.has_4G_Device = c.has_4G;
    f.devices.has_3G_Device = c.has_3G;
    f.devices.state_Keys = c.state_Keys;
    f.devices.scanning = c.scanning;
    // The device states must be recognised first: that picks the panel and its visible status
    // field, and the text and connect art that follow go to the items then showing.
    f.panel->Recognize_Possibly_New_Device_States_And_Reorg_Views();
    f.panel->Update_Connection_Status_Text(c.text, c.technology);
    f.panel->Change_Connection_Status_13_State_Graphics(static_cast<int>(c.connect), c.technology);

    // The cached arrays are indexed by technology minus one, so slot 0 is WiMAX and slot 1 the
    // modem.
    EXPECT_EQ(f.panel->Get_Cached_Attachment_Phase_States()[0], c.W);
    EXPECT_EQ(f.panel->Get_Cached_Attachment_Phase_States()[1], c.M);
    // The 3G panel needs two keys because its normal connect button is hidden in the locked and
    // disabled rows, where the other sub-layout shows.
    EXPECT_EQ(Visible(f.skin, keys::kWimaxConnectNormalOn), c.panel == Panel::Wimax);
    EXPECT_EQ(Visible(f.skin, keys::kGprsConnectNormal) || Visible(f.skin, keys::kGprsStatusConnectedWimax),
              c.panel == Panel::Gprs);
    EXPECT_EQ(Visible(f.skin, keys::kNodeviceConnect), c.panel == Panel::Nodevice);
    EXPECT_EQ(f.panel->Get_Is_Showing_Wimax_Control_Pane(), c.panel == Panel::Wimax);

    auto status_Key = f.panel->Get_Visible_Connection_Status_Text_Key();
    if (*c.status_Key) {
      // ASSERT guards the dereference that follows, but it also leaves the whole test, so a
      // failure here skips the remaining rows. EXPECT lets them run.
      ASSERT_TRUE(status_Key);
      EXPECT_EQ(*status_Key, c.status_Key);
      EXPECT_EQ(f.skin.Find(*status_Key)->text, c.shown_Text);
      // Several sub-layouts hold a connect button for the same technology, and exactly one may be
      // showing. Its art is read from that one, whichever sub-layout it is in.
      auto connect = f.skin.Visible_Keys_Ending_In(c.technology == 1 ? ":wimaxui Connect" : ":gprs Connect");
      ASSERT_EQ(connect.size(), 1u);
      EXPECT_EQ(f.skin.Find(connect[0])->state, c.art);
    } else {
      EXPECT_FALSE(status_Key);
    }

    std::vector<std::string> tabs;
    for (const auto& k : {keys::kWimaxTab, keys::kGprsTabTop, keys::kGprsTabBottom, keys::kTopTabBackground,
                          keys::kBottomTabBackground})
      if (Visible(f.skin, k)) tabs.push_back(k);
    // Both lists are sorted because only the set of visible tabs matters, and a tab too many fails
    // as well as one missing.
    std::sort(tabs.begin(), tabs.end());
    auto expected_Tabs = c.visible_Tabs;
    std::sort(expected_Tabs.begin(), expected_Tabs.end());
    EXPECT_EQ(tabs, expected_Tabs);
    if (!c.visible_Tabs.empty()) {
      // The 3G tab sits at the top when the modem is alone and moves to the bottom once a 4G
      // device is attached, so has_4G decides which of the two carries the state.
      const std::string& driving = c.panel == Panel::Wimax ? keys::kWimaxTab : (c.has_4G ? keys::kGprsTabBottom : keys::kGprsTabTop);
      EXPECT_EQ(f.skin.Find(driving)->state, c.driving_Tab_State);
    }
  }
}

TEST(PanelForDeviceStates, ConnectButtonClickReachesUserConnect) {
  Backpanel_Fixture f;
  f.devices.statuses = {5, 0, 0, 0, 0, 0};
  f.devices.has_4G_Device = true;
  f.panel->Recognize_Possibly_New_Device_States_And_Reorg_Views();
  // No connect state has been pushed, so the button must already be wired once the panel is up.
  auto connect = f.skin.Visible_Keys_Ending_In(":wimaxui Connect");
  ASSERT_EQ(connect.size(), 1u);
  ASSERT_TRUE(f.skin.Find(connect[0])->action);
  f.skin.Find(connect[0])->action();
  EXPECT_EQ(f.devices.connect_Calls, 1u);
}

TEST(PanelChoice, UserChoiceOfThe3GPanelOverridesTheCallersWish) {
  Backpanel_Fixture f;
  f.devices.statuses = {5, 1, 0, 0, 0, 0};
  f.devices.has_4G_Device = f.devices.has_3G_Device = true;
  f.panel->Display_WWAN_Grouping_Items_Over_Wimax();
  // The argument asks for the 4G panel, but the user's earlier call for 3G wins, and the log line
  // gives that as the reason.
  f.panel->Display_Wimax_Or_WWAN_Grouping_Items_Filterred(true);
  EXPECT_FALSE(f.panel->Get_Is_Showing_Wimax_Control_Pane());
  EXPECT_TRUE(f.controller.Logged("Now Showing 3g Panel because of a past user action, rather than callers 4g preference"));
}

TEST(PanelChoice, BothReadyWithWimaxDominantShowsThe4GPanelWithTheModemDisabled) {
  Backpanel_Fixture f;
  f.devices.statuses = {5, 5, 0, 0, 0, 0};
  f.devices.has_4G_Device = f.devices.has_3G_Device = true;
  // With no user choice made and both devices at 5, the dominant technology settles it. The
  // modem's cached code is then 1, disabled, although its device still reports 5.
  f.panel->Set_Dominate_Auto_Technology(1);
  f.panel->Display_Wimax_Or_WWAN_Grouping_Items_Filterred(true);
  EXPECT_TRUE(f.panel->Get_Is_Showing_Wimax_Control_Pane());
  EXPECT_EQ(f.panel->Get_Cached_Attachment_Phase_States()[1], 1u);
}

TEST(PanelChoice, AutomaticDualPanelFiltersTheLessActiveSide) {
  Backpanel_Fixture f;
  f.devices.statuses = {5, 2, 0, 0, 0, 0};
  f.devices.has_4G_Device = f.devices.has_3G_Device = true;
  // Dominance outweighs the raw statuses here: WiMAX is ready at 5 and the modem only at 2, yet
  // setting technology 2 as dominant leaves the connectedgprs sub-layout showing.
  f.panel->Set_Dominate_Auto_Technology(2);
  f.panel->Display_Wimax_Auto_Grouping_Items_Over_WWAN();
  EXPECT_TRUE(f.panel->Get_Is_Showing_Wimax_Dual_Control_Pane());
  // 3G more active on the dual panel: the normal sub-layout goes, the connected-3G one stays.
  EXPECT_FALSE(Visible(f.skin, keys::kWimaxConnectNormalOn));
  EXPECT_EQ(f.skin.Visible_Keys_Ending_In(":wimaxui Connect").size(), 1u);
  EXPECT_NE(f.skin.Visible_Keys_Ending_In(":wimaxui Connect")[0].find("connectedgprs"), std::string::npos);
}

TEST(ItemFiltering, RadioOffShowsTheOffLayoutOnlyWithOneDeviceKind) {
  for (bool both : {false, true}) {
    Backpanel_Fixture f;
    // WiMAX is the same in both passes and only the modem differs. Alone, a switched-off radio
    // gives the button under ":off:"; with a disabled modem attached, the ":on:" one stays.
    f.devices.statuses = {5, both ? 1u : 0u, 0, 0, 0, 0};
    f.devices.has_4G_Device = true;
    f.devices.has_3G_Device = both;
    f.devices.state_Keys[1] = "_Radio_Off";
    f.panel->Display_Wimax_Grouping_Items_Over_WWAN();
    auto connect = f.skin.Visible_Keys_Ending_In(":wimaxui Connect");
    ASSERT_EQ(connect.size(), 1u) << both;
    EXPECT_NE(connect[0].find(both ? ":on:wimaxui" : ":off:wimaxui"), std::string::npos) << both;
  }
}

TEST(ItemFiltering, LoneWimaxDeviceWithoutStateIsShownAsDeviceDisabled) {
  Backpanel_Fixture f;
  f.devices.has_4G_Device = true;
  f.panel->Display_Wimax_Grouping_Items_Over_WWAN();  // the user's choice shows the 4G panel
  // w reports whether the WiMAX code changed in a call. A status of 0 with a lone 4G device is
  // taken as 207, so the three calls go 207, 5, 207 and only the first finds its code already
  // cached.
  bool w = false, m = false;
  f.panel->Hide_Unwanted_Dial_State_Items({0, 0, 0, 0, 0, 0}, &w, &m);
  // 207 was already taken by the panel choice; a repeat is no change.
  EXPECT_FALSE(w);
  f.panel->Hide_Unwanted_Dial_State_Items({5, 0, 0, 0, 0, 0}, &w, &m);
  EXPECT_TRUE(w);
  f.panel->Hide_Unwanted_Dial_State_Items({0, 0, 0, 0, 0, 0}, &w, &m);
  EXPECT_TRUE(w);  // back to 207
}

TEST(ConnectButtonArt, RemapTableWithScanningAndConnectPending) {
  Backpanel_Fixture f;
  // The second column is the panel status, not the raw connect state. Scanning matters for status
  // 5, whose art drops from 5 to 0.
  struct Case { int t; std::uint32_t s; bool scanning; std::uint32_t art; } cases[] = {
      {1, 0, false, 0}, {1, 1, false, 1}, {1, 2, false, 5}, {1, 3, false, 9}, {1, 4, false, 4},
      {1, 5, false, 5}, {1, 5, true, 0}, {1, 6, false, 0}, {2, 7, false, 1}, {2, 15, false, 1},
  };
  for (const auto& c : cases) {
    f.devices.scanning = c.scanning;
    EXPECT_EQ(f.panel->Get_Remapped_Connection_Button_For_Filterred(c.t, c.s), c.art) << c.t << " " << c.s;
  }
  // While scanning, the technology that is connecting keeps its connect-pending art.
  f.devices.scanning = true;
  // 219 is the code of a connecting WiMAX device. Storing it for technology 1 exempts only that
  // side, so status 5 keeps art 5 there, while technology 2, at 209, still gets 0.
  f.panel->Store_Cached_States_And_Log({219, 209, 209, 209, 209, 209});
  EXPECT_EQ(f.panel->Get_Remapped_Connection_Button_For_Filterred(1, 5), 5u);
  EXPECT_EQ(f.panel->Get_Remapped_Connection_Button_For_Filterred(2, 5), 0u);
}

}  // namespace
}  // namespace main_window
