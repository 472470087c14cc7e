// Filtered status texts, connection times and cached connect states: only changes are drawn,
// texts go to the shown panel's fields, and connect states update the panels in the right order.
#include <gtest/gtest.h>

#include "support/Backpanel_Fakes.h"

namespace main_window {
namespace {

using testing::Backpanel_Fixture;
namespace keys = testing::keys;

struct Wimax_Ready : Backpanel_Fixture {
  Wimax_Ready() {
    devices.statuses = {5, 0, 0, 0, 0, 0};
    devices.has_4G_Device = true;
    panel->Recognize_Possibly_New_Device_States_And_Reorg_Views();
  }
};

TEST(FilteredStatusText, SameTextInAnyCaseIsDrawnOnce) {
  Wimax_Ready f;
  f.panel->Update_Connection_Status_Text("Ready to connect", 1);
  int writes = f.skin.Find(keys::kWimaxStatusNormalOn)->text_Writes;
  int redraws = f.skin.redraws;
  f.panel->Update_Connection_Status_Text("READY TO CONNECT", 1);
  // The text is stored again into the visible field, but no blanking, reorganisation or redraw.
  EXPECT_EQ(f.skin.Find(keys::kWimaxStatusNormalOn)->text_Writes, writes + 1);
  EXPECT_EQ(f.skin.redraws, redraws);
  EXPECT_EQ(f.skin.Find(keys::kWimaxStatusNormalOn)->text, "READY TO CONNECT");
}

TEST(FilteredStatusText, StockMessagesAreRemappedPerTechnology) {
  struct Case { const char* m; int t; const char* shown; } cases[] = {
      {"Disconnecting...", 1, "Disconnecting from Network"}, {"disconnecting...", 2, "Disconnecting from Network"},
      {"Disconnected", 2, "Disconnecting from Network"},     {"Disconnected", 1, "Disconnected"},
      {"Disconnecting...", 4, "Disconnecting..."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Window_Backpanel::Remap_Stock_Message_State_String_For_Filterred(c.m, c.t), c.shown) << c.m << c.t;
}

TEST(FilteredStatusText, TextForNoTechnologyIsDroppedWhileTheModemIsConnected) {
  Backpanel_Fixture f;
  f.devices.statuses = {0, 7, 0, 0, 0, 0};
  f.devices.has_3G_Device = true;
  f.panel->Recognize_Possibly_New_Device_States_And_Reorg_Views();
  f.panel->Update_Connection_Status_Text("Stray line", 0);
  for (auto& [k, i] : f.skin.items) EXPECT_NE(i.text, "Stray line") << k;
}

TEST(FilteredStatusText, ChangeOfTheVisibleStatusFieldErasesEveryCachedText) {
  Backpanel_Fixture f;
  f.devices.statuses = {0, 7, 0, 0, 0, 0};
  f.devices.has_3G_Device = true;
  f.panel->Recognize_Possibly_New_Device_States_And_Reorg_Views();
  f.panel->Update_Connection_Status_Text("Connected", 2);
  EXPECT_EQ(f.panel->Get_Visible_Connection_Status_Text_Key(), keys::kGprsStatusNormal);
  // The modem falls back to locked: the connected-to-WiMAX sub-layout takes over the status.
  f.devices.statuses = {0, 2, 0, 0, 0, 0};
  f.panel->Update_Connection_Status_Text("Locked", 2);
  EXPECT_EQ(f.panel->Get_Visible_Connection_Status_Text_Key(), keys::kGprsStatusConnectedWimax);
  EXPECT_EQ(f.panel->Get_Cached_Device_State_String(2), "  ");
  EXPECT_EQ(f.skin.Find(keys::kGprsStatusConnectedWimax)->text, "Locked");
}

TEST(CachedConnectState, PendingUpdatesBeforeStoringAndConnectedStoresFirstAndRepeats) {
  Wimax_Ready f;
  // 99 (connect pending): panel status 6.
  f.panel->Set_New_Connect_State_For_Cached_Gui(99, 1);
  EXPECT_EQ(f.panel->Get_Cached_Connection_States()[0], 6u);
  // The button was given the panel status before the store.
  EXPECT_EQ(f.panel->Get_Cached_Connect_Button_States()[0], 6u);
  // A repeat of a status 6 state changes nothing.
  int redraws = f.skin.redraws;
  f.panel->Set_New_Connect_State_For_Cached_Gui(99, 1);
  EXPECT_EQ(f.skin.redraws, redraws);
  // 12: status 7, and repeats still update the panel.
  f.panel->Set_New_Connect_State_For_Cached_Gui(12, 1);
  EXPECT_EQ(f.panel->Get_Cached_Connection_States()[0], 7u);
  redraws = f.skin.redraws;
  f.panel->Set_New_Connect_State_For_Cached_Gui(12, 1);
  EXPECT_GT(f.skin.redraws, redraws);
}

TEST(CachedConnectState, PanelStatusTable) {
  struct Case { std::uint32_t v, s; } cases[] = {{0, 1}, {2, 1}, {3, 2}, {4, 3}, {6, 3}, {7, 4}, {8, 5},
                                                 {11, 5}, {12, 7}, {15, 7}, {99, 6}, {16, 1}, {98, 1}};
  for (const auto& c : cases) EXPECT_EQ(Window_Backpanel::Panel_Connection_Status_For_Connect_State(c.v), c.s) << c.v;
}

TEST(ConnectionTimeText, HiddenPanelsTimeIsOnlyEverBlanked) {
  Wimax_Ready f;  // 4G panel shows
  f.panel->Update_Connection_Time_Text("00:00:05", 1);
  EXPECT_EQ(f.skin.Find(keys::kWimaxTimeMain)->text, "00:00:05");
  f.panel->Update_Connection_Time_Text("00:00:07", 2);
  EXPECT_EQ(f.skin.Find(keys::kGprsTimeMain)->text_Writes, 0);
  f.panel->Update_Connection_Time_Text(" ", 2);
  EXPECT_EQ(f.skin.Find(keys::kGprsTimeMain)->text_Writes, 0);  // hidden field, only visibles touched
  f.panel->Display_WWAN_Grouping_Items_Over_Wimax();
  f.panel->Update_Connection_Time_Text("00:00:09", 1);
  EXPECT_EQ(f.skin.Find(keys::kWimaxTimeMain)->text, "00:00:05");
}

TEST(SignalMeterKeys, ModemMeterFollowsTheWimaxMeterWhenOnlyA3GDeviceShowsOnThe4GPanel) {
  Backpanel_Fixture f;
  f.devices.statuses = {0, 5, 0, 0, 0, 0};
  f.devices.has_3G_Device = true;
  f.panel->Display_Wimax_Grouping_Items_Over_WWAN();  // the user forces the 4G panel
  bool h, r, l;
  EXPECT_EQ(f.panel->Copy_Filterred_Visible_Signal_Meter_Key(&h, 2, &r, &l), keys::kWimaxMeter);
  EXPECT_EQ(f.panel->Copy_Filterred_Visible_Signal_Meter_Key(&h, 4, &r, &l), std::nullopt);
}

}  // namespace
}  // namespace main_window
