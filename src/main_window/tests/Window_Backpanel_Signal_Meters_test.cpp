// Signal meters and the service panels' account buttons: fraction to bar state, meter orientation,
// the guard against the hidden technology.
#include <gtest/gtest.h>

#include "support/Backpanel_Fakes.h"

namespace main_window {
namespace {

using testing::Backpanel_Fixture;
namespace keys = testing::keys;

// Fixture whose panel has already taken in a lone 4G device. The meter's state count must be set
// before the reorganising call, and the constructor dereferences the meter item, so the item table
// has to contain it.
struct Wimax_Panel : Backpanel_Fixture {
  explicit Wimax_Panel(std::uint32_t meter_States = 5) {
    skin.Find(keys::kWimaxMeter)->states = meter_States;
    devices.statuses = {5, 0, 0, 0, 0, 0};
    devices.has_4G_Device = true;
    panel->Recognize_Possibly_New_Device_States_And_Reorg_Views();
  }
  // Reads the last state sent to the meter; it must not be called once the meter item is erased,
  // because the lookup then gives null.
  std::uint32_t Meter() { return skin.Find(keys::kWimaxMeter)->state; }
};

TEST(SignalMeter, FractionAndBarCountToMeterState) {
  // With a count of 9999 the fraction alone decides: it is multiplied by the five states, rounded
  // and held within 0 to 4, so -0.3 gives 0 and 7.0 gives 4. Counts of 1 and 2 are expected back
  // as the state itself, even against a fraction of 0.9 or 0.1.
  struct Case { double fraction; int bars; std::uint32_t state; } cases[] = {
      {1.0, 9999, 4},  // 5 computed, drawn as the top state 4
      {0.5, 9999, 3},  // round(2.5)
      {0.0, 9999, 0},  {-0.3, 9999, 0}, {7.0, 9999, 4},
      {0.9, 1, 1},     {0.1, 2, 2},     {0.4, 3, 2},
  };
  for (const auto& c : cases) {
    Wimax_Panel f;
    f.panel->Change_State_With_Fraction_For_Signal_Strength(c.fraction, c.bars, 1);
    EXPECT_EQ(f.Meter(), c.state) << c.fraction << " " << c.bars;
  }
}

TEST(SignalMeter, ReverseOrderWithLowestDisabled) {
  Wimax_Panel f;
  // Reference into the skin's own map, so the flags set through it are what the panel reads on its
  // next call.
  auto& m = *f.skin.Find(keys::kWimaxMeter);
  m.reverse = true;
  m.lowest_Disabled = true;
  EXPECT_EQ(f.panel->Get_Maximum_Enum_For_Signal_Strength(1), 4);
  f.panel->Change_State_Via_Enum_For_Signal_Strength(1, 1);
  EXPECT_EQ(f.Meter(), 4u);  // 4 - 1 + 1
}

TEST(SignalMeter, MissingMeterArtDrawsNothing) {
  Wimax_Panel f;
  // Erased only after construction, since the fixture itself writes to the meter. The skin then
  // reports no state count, and the panel's maximum becomes 0.
  f.skin.items.erase(keys::kWimaxMeter);
  EXPECT_EQ(f.panel->Get_Maximum_Enum_For_Signal_Strength(1), 0);
  f.panel->Change_State_With_Fraction_For_Signal_Strength(0.8, 9999, 1);  // no crash, nothing to draw
}

TEST(SignalMeter, GuardBlocksTheHiddenTechnologyOnly) {
  Wimax_Panel f;  // single 4G panel: the modem is the hidden technology
  EXPECT_TRUE(f.panel->Should_Block_Message_To_Hidden_Technology(2));
  EXPECT_TRUE(f.panel->Should_Block_Message_To_Hidden_Technology(2, true));
  EXPECT_FALSE(f.panel->Should_Block_Message_To_Hidden_Technology(1));
  EXPECT_FALSE(f.panel->Should_Block_Message_To_Hidden_Technology(4));
  EXPECT_FALSE(f.panel->Change_State_With_Fraction_For_Signal_Strength_Guarded(0.5, 9999, 2));
  // On the automatic dual panel this edition lets the hidden side through.
  f.devices.statuses = {5, 2, 0, 0, 0, 0};
  // Both technologies must be reported present before the dual pane is requested. The ASSERT ends
  // the test if that pane did not come up, because the last expectation depends on it.
  f.devices.has_3G_Device = true;
  f.panel->Display_Wimax_Auto_Grouping_Items_Over_WWAN();
  ASSERT_TRUE(f.panel->Get_Is_Showing_Wimax_Dual_Control_Pane());
  EXPECT_FALSE(f.panel->Should_Block_Message_To_Hidden_Technology(2));
}

TEST(ServicePanels, AccountButtonsFollowTheInternetPath) {
  // Either a valid path or a connected device is enough for state 1; only when both are missing do
  // the buttons fall to 0.
  struct Case { bool valid_Path, connected; std::uint32_t state; } cases[] = {
      {false, false, 0}, {true, false, 1}, {false, true, 1}};
  for (const auto& c : cases) {
    Backpanel_Fixture f;
    auto* d = f.devices.Add_Device("WiMAX", 1);
    d->connected = c.connected;
    f.devices.current = d;
    f.devices.valid_Path = c.valid_Path;
    EXPECT_TRUE(f.panel->Change_State_Via_Enum_For_All_Service_Panels(true, false));
    EXPECT_EQ(f.skin.Find("imagebutton:cdma grouping:myaccount")->state, c.state);
    EXPECT_EQ(f.skin.Find("imagebutton:cdma grouping:fuelguage")->state, c.state);
  }
}

TEST(ServicePanels, ProvenDownPathIsLoggedAtMostTwentyTimes) {
  Backpanel_Fixture f;
  // No current device is set, so the path counts as valid while nothing is connected. Each of the
  // 25 calls meets that disagreement, but only the first 20 may add the line.
  f.devices.valid_Path = true;
  for (int i = 0; i < 25; ++i) f.panel->Change_State_Via_Enum_For_All_Service_Panels(true, false);
  EXPECT_EQ(f.controller.Count_Logged("Change_State_Via_Enum_For_All_Service_Panels : Error in sharedHardwareDataSource "
                                      "or isConnected : TCPIP path proven down not yet 'ready' !"),
            20);
}

}  // namespace
}  // namespace main_window
