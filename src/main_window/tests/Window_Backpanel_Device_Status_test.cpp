// The back panel's recognition of device states: enhancement by state keys, the repairs of
// contradictory combinations and the change test against the cached codes.
#include <gtest/gtest.h>

#include "support/Backpanel_Fakes.h"

namespace main_window {
namespace {

using testing::Backpanel_Fixture;

// The state key outweighs the raw code here: raw 5 and raw 1 both come out as 208 when the key
// names a switch. Keys are stored per technology, with 1 for WiMAX and 2 for the modem.
TEST(DeviceStatusEnhancement, SwitchingStatesAreShownAsNoNetworkInThisEdition) {
  Backpanel_Fixture f;
  f.devices.state_Keys[1] = "_switching_Deviceto4G";
  EXPECT_EQ(f.panel->Enhance_Wimax_Device_Status(5), 208u);
  // The modem switching to 3G makes WiMAX show the same switching state, which this edition
  // remaps to "no network" as well.
  f.devices.state_Keys = {{1, "_off"}, {2, "_switching_Deviceto3G"}};
  EXPECT_EQ(f.panel->Enhance_Wimax_Device_Status(1), 208u);
  EXPECT_EQ(f.panel->Enhance_WWAN_Device_Status(5), 208u);
  // Other technologies are never enhanced.
  f.devices.state_Keys[4] = "_connecting";
  // The status comes first and the technology second. Technology 4 has a key set, yet its raw 3
  // comes back untouched.
  EXPECT_EQ(f.panel->Enhance_Device_Status(3, 4), 3u);
}

// The first two entries compare by meaning, so a cached 209 equals a fresh 0 and a cached 205
// equals a fresh 6. The remaining entries compare by number, which is why 209 against 0 in the
// fourth entry counts as a change.
TEST(DeviceStatusChangeDetection, EquivalentStatesAreNoChangeAndOtherTechnologiesCompareExactly) {
  struct Case {
    Six_Statuses cached;
    Six_Statuses fresh;
    bool changed;
  } cases[] = {
      {{209, 209, 209, 209, 209, 209}, {0, 0, 209, 209, 209, 209}, false},   // 0 is no device
      {{205, 209, 209, 209, 209, 209}, {6, 0, 209, 209, 209, 209}, false},   // raw and skin form
      {{209, 209, 209, 209, 209, 209}, {0, 0, 209, 0, 209, 209}, true},      // Wi-Fi compares exactly
      {{209, 209, 209, 209, 209, 209}, {5, 0, 209, 209, 209, 209}, true},
      {{5, 209, 209, 209, 209, 209}, {5, 0, 209, 209, 209, 209}, false},
  };
  for (const auto& c : cases) {
    // A new fixture for each case, because both the cached codes and the one-time change after
    // loading are state of the panel.
    Backpanel_Fixture f;
    f.panel->Store_Cached_States_And_Log(c.cached);
    // Detection takes the array by reference and may rewrite it, so it is given a copy and the
    // case table stays constant.
    Six_Statuses unchanged = c.cached;
    ASSERT_TRUE(f.panel->Detect_Device_States_Changing(unchanged, false));  // the one change after the skin load
    Six_Statuses s = c.fresh;
    EXPECT_EQ(f.panel->Detect_Device_States_Changing(s, false), c.changed) << c.fresh[0] << "," << c.fresh[3];
  }
}

// The raw codes are equivalent to the initial cache of 209s, so the first true can come only from
// the pending skin load. That flag is used up by one call and set again by the reset.
TEST(DeviceStatusChangeDetection, FirstRecognitionAfterSkinLoadCountsOnce) {
  Backpanel_Fixture f;
  f.devices.statuses = {0, 0, 209, 209, 209, 209};
  EXPECT_EQ(f.panel->Get_Cached_Attachment_Phase_States(), (Six_Statuses{209, 209, 209, 209, 209, 209}));
  EXPECT_TRUE(f.panel->Detect_If_Has_New_Device_States(false));
  EXPECT_FALSE(f.panel->Detect_If_Has_New_Device_States(false));
  f.panel->Reset_Device_Status_Cache_For_Skin_Load();
  EXPECT_TRUE(f.panel->Detect_If_Has_New_Device_States(false));
}

// Each case feeds raw codes through detection and reads the repaired codes back from the same
// array: W from entry 0, M from entry 1. Entries left out of the initialisers are zero. The two
// reset rows differ only in the dual flag, which spreads 218 from the modem to both technologies.
TEST(DeviceStatusChangeDetection, RewritesContradictoryCombinations) {
  struct Case {
    const char* what;
    Six_Statuses raw;
    std::map<int, std::string> keys;
    bool scanning, animation, dual_Reset;
    Six_Statuses cached_Connection;
    std::uint32_t W, M;
  } cases[] = {
      {"both ready: modem stands back", {5, 5}, {}, false, false, false, {}, 5, 1},
      {"searching while scanning", {3, 0}, {}, true, false, false, {}, 213, 209},
      {"start-up animation on both", {5, 0}, {}, false, true, false, {}, 221, 221},
      {"ready while disconnecting", {5, 6}, {}, false, false, false, {4, 4}, 222, 222},
      {"dual device reset", {0, 0}, {{2, "_reseting_device"}}, false, false, true, {}, 218, 218},
      {"reset of a single device", {0, 0}, {{2, "_reseting_device"}}, false, false, false, {}, 209, 218},
  };
  for (const auto& c : cases) {
    Backpanel_Fixture f;
    f.devices.state_Keys = c.keys;
    f.devices.scanning = c.scanning;
    // The fake's flag blocks the animation, so it is the inverse of the case's field.
    f.devices.blocking_Animation = !c.animation;
    f.devices.resetting_Dual = c.dual_Reset;
    // Technologies count from 1 and the array from 0, hence t - 1. In the disconnecting row both
    // get state 4, which turns raw 5 and 6 into 222.
    for (int t = 1; t <= 2; ++t) f.panel->Set_Service_Technology_State(t, c.cached_Connection[t - 1]);
    Six_Statuses s = c.raw;
    // The result is ignored because the first detection on a new panel reports a change whatever
    // the codes are.
    f.panel->Detect_Device_States_Changing(s, false);
    EXPECT_EQ(s[0], c.W) << c.what;
    EXPECT_EQ(s[1], c.M) << c.what;
  }
}

// Without the wait a raw 0 would become 209, as the single-device reset row above shows. While
// waiting, the cached 216 is kept instead. The true result is the one-time change after loading
// and says nothing about the held code.
TEST(DeviceStatusChangeDetection, SwitchingTo4GIsHeldWhileWaitingForTheWimaxDevice) {
  Backpanel_Fixture f;
  f.panel->Store_Cached_States_And_Log({216, 209, 209, 209, 209, 209});
  f.devices.waiting_For_Wimax = true;
  Six_Statuses s{0, 0, 209, 209, 209, 209};
  EXPECT_TRUE(f.panel->Detect_Device_States_Changing(s, false));
  EXPECT_EQ(s[0], 216u);
}

// The modem's status is the first argument and WiMAX's the second, both changed through their
// pointers. A dominant technology keeps its 5 and the other drops to 1; with 0, no preference, the
// modem gives way.
TEST(TwoReadyDevices, DominantTechnologyDecidesElseTheModemIsForcedDisabledWithCautionLines) {
  Backpanel_Fixture f;
  std::uint32_t M = 5, W = 5;
  f.panel->Set_Dominate_Auto_Technology(2);
  f.panel->Block_One_Technology_If_Two_Ready_Devices(&M, &W);
  EXPECT_EQ(W, 1u);
  EXPECT_EQ(M, 5u);

  // Both values are set again because the previous call overwrote one of them.
  M = 5, W = 5;
  f.panel->Set_Dominate_Auto_Technology(1);
  f.panel->Block_One_Technology_If_Two_Ready_Devices(&M, &W);
  EXPECT_EQ(M, 1u);

  f.panel->Set_Dominate_Auto_Technology(0);
  for (int i = 0; i < 2; ++i) {
    M = 5, W = 5;
    f.panel->Block_One_Technology_If_Two_Ready_Devices(&M, &W);
    EXPECT_EQ(M, 1u);
    EXPECT_EQ(W, 5u);
  }
  // Two forced calls give two caution lines and four star lines, so each call logs one caution and
  // two star lines. The exact totals also show that the calls with a dominant technology logged
  // none.
  EXPECT_EQ(f.controller.Count_Logged("CAUTION ! Forcing state change of status_Cell_Modem_1 to k_DeviceStatus_Disabled to repair"), 2);
  EXPECT_EQ(f.controller.Count_Logged("****************** "), 4);

  // A dual-mode device locked on its 3G side has no WiMAX state of its own.
  f.devices.dual_Mode = true;
  // Neither status is the ready code 5 here, so the dual-mode rule applies even without a conflict
  // between two ready devices.
  M = 2, W = 3;
  f.panel->Block_One_Technology_If_Two_Ready_Devices(&M, &W);
  EXPECT_EQ(W, 0u);
}

// A call made too early leaves the cache at its initial 209. Nothing needs to be replayed later,
// since the next call reads the statuses from the device source again.
TEST(DeviceStateRecognition, IgnoredUntilTheApplicationIsAlmostInitialised) {
  Backpanel_Fixture f;
  f.devices.statuses = {5, 0, 0, 0, 0, 0};
  f.controller.almost_Initialized = false;
  f.panel->Recognize_Possibly_New_Device_States_And_Reorg_Views();
  EXPECT_EQ(f.panel->Get_Cached_Attachment_Phase_States()[0], 209u);
  f.controller.almost_Initialized = true;
  f.panel->Recognize_Possibly_New_Device_States_And_Reorg_Views();
  EXPECT_EQ(f.panel->Get_Cached_Attachment_Phase_States()[0], 5u);
}

}  // namespace
}  // namespace main_window
