// The state jitter filter: off in this build (states pass, rings stay empty); switched on it holds
// "disconnecting" while a device falls back briefly, for the state's timeout in virtual time.
#include <gtest/gtest.h>

#include "support/Backpanel_Fakes.h"

namespace main_window {
namespace {

using testing::Backpanel_Fixture;

// A back panel with the filter switched on and a 3 s hold for every state.
class Jitter_On_Backpanel : public Window_Backpanel {
 public:
  using Window_Backpanel::Window_Backpanel;
  bool Use_State_Jitter_Filtering() override { return true; }
  double Determine_Jitter_Timeout_For_Event(std::uint32_t, int) override { return 3.0; }
};

void Expect_Empty_Rings(const Window_Backpanel& p) {
  for (int t = 1; t <= 6; ++t) {
    const Jitter_Ring& ring = p.Get_Jitter_Ring(t);
    EXPECT_EQ(ring.next_Offset, 0u);
    for (std::uint32_t i = 0; i < 6; ++i) {
      const auto& r = ring.history[i];
      EXPECT_FALSE(r.valid);
      EXPECT_FALSE(r.blocked);
      EXPECT_EQ(r.state, 200);
      EXPECT_EQ(r.self_Offset, i);
      EXPECT_EQ(r.offset_Causing_Block, i);
      EXPECT_EQ(r.sentinel, 0x87654321u);
      EXPECT_EQ(r.entrytime, 0u);
    }
  }
}

TEST(JitterFilter, OffInThisBuildStatesPassAndRingsStayEmpty) {
  Backpanel_Fixture f;
  f.devices.state_Keys[1] = "_disconnecting";
  EXPECT_EQ(f.panel->Enhance_Wimax_Device_Status(7), 220u);
  f.devices.state_Keys[1] = "_ready";
  EXPECT_EQ(f.panel->Enhance_Wimax_Device_Status(5), 5u);
  Expect_Empty_Rings(*f.panel);
}

TEST(JitterFilter, HoldsDisconnectingForTheTimeoutInVirtualTime) {
  Backpanel_Fixture f;
  Jitter_On_Backpanel p(&f.skin, &f.loop);
  p.Initialize();
  // A hold needs a full ring of recent, unheld states ending in "disconnecting".
  for (std::uint32_t s : {5u, 6u, 5u, 6u, 7u, 220u}) {
    EXPECT_EQ(p.Remap_Jittery_Device_Status(s, 1), s);
    f.clock->advance(0.1);
  }
  // A brief fall-back to "connected" keeps showing "disconnecting".
  EXPECT_EQ(p.Remap_Jittery_Device_Status(7, 1), 220u);
  const Jitter_Ring& ring = p.Get_Jitter_Ring(1);
  const auto& held = ring.history[(ring.next_Offset + 5) % 6];
  EXPECT_TRUE(held.blocked);
  EXPECT_EQ(held.offset_Causing_Block, 5u);  // the slot of the 220 record
  // While the oldest unheld state is younger than its timeout, that state answers.
  f.clock->advance(0.1);
  EXPECT_EQ(p.Remap_Jittery_Device_Status(7, 1), 6u);
  // Once the timeout has passed, the hold ends and the state itself shows.
  f.clock->advance(3.0);
  EXPECT_EQ(p.Remap_Jittery_Device_Status(7, 1), 7u);
  EXPECT_FALSE(held.blocked);
}

TEST(JitterFilter, NoHoldWithoutAFullRingOrAfterAnExitState) {
  Backpanel_Fixture f;
  Jitter_On_Backpanel p(&f.skin, &f.loop);
  p.Initialize();
  EXPECT_EQ(p.Remap_Jittery_Device_Status(220, 2), 220u);
  EXPECT_EQ(p.Remap_Jittery_Device_Status(7, 2), 7u);  // ring not full yet
  for (std::uint32_t s : {5u, 6u, 220u, 204u}) p.Remap_Jittery_Device_Status(s, 2);
  EXPECT_EQ(p.Remap_Jittery_Device_Status(7, 2), 220u) << "204 was written unheld, so it ends nothing";
}

TEST(JitterFilter, ExitStateEndsTheHold) {
  for (std::uint32_t exit : {200u, 204u, 212u, 219u, 220u})
    EXPECT_TRUE(Window_Backpanel::Determine_If_Jitter_Exit_State(exit, 220)) << exit;
  for (std::uint32_t other : {7u, 201u, 205u, 209u, 221u}) EXPECT_FALSE(Window_Backpanel::Determine_If_Jitter_Exit_State(other, 220)) << other;
  EXPECT_FALSE(Window_Backpanel::Determine_If_Jitter_Exit_State(204, 219));
}

TEST(JitterFilter, SameStateWithinADayWritesNothingAndADayLaterWritesAgain) {
  Backpanel_Fixture f;
  Jitter_On_Backpanel p(&f.skin, &f.loop);
  p.Initialize();
  p.Remap_Jittery_Device_Status(5, 2);
  EXPECT_EQ(p.Get_Jitter_Ring(2).next_Offset, 1u);
  f.clock->advance(3600);
  p.Remap_Jittery_Device_Status(5, 2);
  EXPECT_EQ(p.Get_Jitter_Ring(2).next_Offset, 1u);
  f.clock->advance(86400);
  p.Remap_Jittery_Device_Status(5, 2);
  EXPECT_EQ(p.Get_Jitter_Ring(2).next_Offset, 2u);
}

TEST(JitterFilter, NextSlotWrapsAndABadSlotIsTakenAsZero) {
  Backpanel_Fixture f;
  Jitter_On_Backpanel p(&f.skin, &f.loop);
  p.Initialize();
  for (std::uint32_t s : {1u, 3u, 5u, 6u, 7u, 3u}) p.Remap_Jittery_Device_Status(s, 3);
  EXPECT_EQ(p.Get_Jitter_Ring(3).next_Offset, 0u);
  p.Get_Jitter_Ring_For_Repair(3).next_Offset = 9;
  p.Remap_Jittery_Device_Status(1, 3);
  EXPECT_EQ(p.Get_Jitter_Ring(3).next_Offset, 1u);
  EXPECT_EQ(p.Get_Jitter_Ring(3).history[0].state, 1);
  p.Reset_Device_Status_Cache_For_Skin_Load();
  Expect_Empty_Rings(p);
}

}  // namespace
}  // namespace main_window
