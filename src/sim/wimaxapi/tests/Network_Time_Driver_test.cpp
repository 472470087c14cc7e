// The simulated network run in a loop's time: its time follows the loop's clock (so the synced
// link's traffic and the stations' signal changes follow it), and the chip reports its statistics
// each period the host set, stopping when the host stops them or the driver goes; the driver's
// timer ticks only when a tick has work. Virtual time throughout: the loop runs on a manual clock.
#include "sim/wimaxapi/Network_Time_Driver.h"

#include <gtest/gtest.h>

#include <mutex>

#include "foundation/Clock.h"
#include "sim/wimaxapi/SimulatedChip.h"
#include "sim/wimaxapi/WiMaxApi.h"

namespace {

using namespace sim::wimax;

struct Inbox {
  std::mutex m;
  std::vector<Message> messages;
  static void callback(void* context, void* message, uint32_t length) {
    auto* self = static_cast<Inbox*>(context);
    std::lock_guard<std::mutex> lock(self->m);
    if (auto parsed = Message::parse(message, length)) self->messages.push_back(*parsed);
  }
  // The statistics records received since the last call.
  size_t takeReports() {
    SimulatedChip::instance().waitUntilIdle();
    std::lock_guard<std::mutex> lock(m);
    size_t n = 0;
    for (const Message& message : messages)
      if (message.type == kTypeStatistics && message.subtype == 1) ++n;
    messages.clear();
    return n;
  }
};

class NetworkTimeDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    chip().reset();
    network = SimulatedNetwork::install(chip());
    handle = OpenWiMAXDevice();
    RegisterCallback(handle, Inbox::callback, &inbox);
  }
  void TearDown() override { chip().reset(); }
  static SimulatedChip& chip() { return SimulatedChip::instance(); }
  void send(const Message& m) {
    auto bytes = m.bytes();
    ASSERT_EQ(0, SendWiMAXMessage(handle, bytes.data(), static_cast<uint32_t>(bytes.size())));
    chip().waitUntilIdle();
  }

  std::shared_ptr<fnd::ManualClock> clock = fnd::ManualClock::make();
  fnd::RunLoop loop{clock};
  Inbox inbox;
  std::shared_ptr<SimulatedNetwork> network;
  int32_t handle = 0;
};

TEST_F(NetworkTimeDriverTest, NetworkTimeAndTheLinksTrafficFollowTheLoopsClock) {
  SimBaseStation station;
  station.frequency = 2506000;
  station.preamble = 7;
  station.rssi = -62;
  station.changes.push_back({4.0, -80, 9});
  network->setBaseStations({station});
  SimTraffic traffic;
  traffic.bytesToHostPerSecond = 61440;
  traffic.bytesFromHostPerSecond = 9216;
  network->setTraffic(traffic);
  std::vector<uint8_t> sync(64, 0);
  putU32(sync, 0, 2506000);
  putU32(sync, 4, 10000);
  putU32(sync, 8, 7);
  Network_Time_Driver driver(network, loop);
  clock->advance(1.0);
  EXPECT_DOUBLE_EQ(1.0, network->time());
  send({2, 1, sync});
  ASSERT_TRUE(network->isSynced());
  clock->advance(5.0);
  EXPECT_DOUBLE_EQ(6.0, network->time());
  EXPECT_DOUBLE_EQ(5.0, network->linkSeconds());
  EXPECT_EQ(-80, network->servingStation()->rssi);  // the station's change at 4 s happened
  const std::vector<uint8_t> record = network->statisticsRecord();
  EXPECT_EQ(5u * 9216, getU32(record.data() + 204));
  EXPECT_EQ(5u * 61440, getU32(record.data() + 208));
}

TEST_F(NetworkTimeDriverTest, ReportsTheStatisticsEachPeriodTheHostSet) {
  struct Phase {
    std::optional<uint32_t> period;  // the host's statistics request before the phase (ms)
    double advance;                  // seconds the loop then runs
    bool stalled;                    // the loop stalls for the whole time (one late tick)
    size_t reports;                  // periodic reports during the phase
  };
  struct Case {
    const char* name;
    std::vector<Phase> phases;
  };
  // With ticks of 0.5 s a period is first seen by the tick after the request; the first report
  // comes one period later.
  const Case cases[] = {
      {"no period set", {{std::nullopt, 20.0, false, 0}}},
      {"every 3 s", {{3000, 3.0, false, 0}, {std::nullopt, 0.5, false, 1}, {std::nullopt, 6.0, false, 2}}},
      {"every second", {{1000, 10.5, false, 10}}},
      {"stopped by the host", {{3000, 7.0, false, 2}, {0, 30.0, false, 0}}},
      {"a new period starts over", {{3000, 3.0, false, 0}, {1000, 2.0, false, 1}}},
      {"a stalled loop reports once", {{3000, 1.0, false, 0}, {std::nullopt, 20.0, true, 1}, {std::nullopt, 3.0, false, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    chip().reset();
    network = SimulatedNetwork::install(chip());
    handle = OpenWiMAXDevice();
    RegisterCallback(handle, Inbox::callback, &inbox);
    Network_Time_Driver driver(network, loop);
    for (size_t i = 0; i < c.phases.size(); ++i) {
      const Phase& phase = c.phases[i];
      SCOPED_TRACE(i);
      if (phase.period) {
        send({kTypeStatistics, 1, u32Value(*phase.period)});
        EXPECT_EQ(1u, inbox.takeReports());  // the record answering the request
      }
      if (phase.stalled) clock->jump(phase.advance);
      else clock->advance(phase.advance);
      EXPECT_EQ(phase.reports, inbox.takeReports());
    }
  }
}

// Between the ticks that send a report (or first see a period) the timer rests; the network's time
// goes on meanwhile.
TEST_F(NetworkTimeDriverTest, TicksOnlyWhenATickHasWork) {
  struct Step {
    std::optional<uint32_t> period;  // the host's statistics request first (ms)
    double advance;                  // then the loop runs this long
    std::optional<double> next_Tick;  // network time of the tick planned then; nullopt: resting
  };
  const Step steps[] = {
      {std::nullopt, 0.0, std::nullopt},  // no reports asked for
      {std::nullopt, 7.3, std::nullopt},
      {3000, 0.0, 7.5},                   // the tick that sees the period
      {std::nullopt, 0.1, 7.5},
      {std::nullopt, 0.1, 10.5},          // seen at 7.5: the first report one period later
      {std::nullopt, 3.0, 13.5},          // reported at 10.5
      {1000, 0.2, 11.0},                  // a new period is seen by the next tick
      {std::nullopt, 0.5, 12.0},
      {0, 0.0, 11.5},                     // stopped: the next tick forgets the period
      {std::nullopt, 1.0, std::nullopt},
  };
  Network_Time_Driver driver(network, loop);
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    if (steps[i].period) {
      send({kTypeStatistics, 1, u32Value(*steps[i].period)});
      inbox.takeReports();
    }
    clock->advance(steps[i].advance);
    const std::optional<double> next = driver.nextTick();
    EXPECT_EQ(bool(next), bool(steps[i].next_Tick));
    if (next && steps[i].next_Tick) EXPECT_NEAR(*next, *steps[i].next_Tick, 1e-9);
  }
  EXPECT_NEAR(network->time(), 12.2, 1e-9);  // between ticks too
}

// With a tolerance the reports wait for another timer of the loop within it (here one firing at
// every whole second plus 0.2 s, as a host's own tick) and keep their period.
TEST_F(NetworkTimeDriverTest, ReportsShareTheHostsWakeUpsWithinTheTolerance) {
  auto host_Tick = loop.scheduleTimer(1.0, true, [](fnd::Timer&) {});
  host_Tick->setFireDate(clock->now().adding(0.2));
  Network_Time_Driver driver(network, loop, 0.5, 1.0);
  send({kTypeStatistics, 1, u32Value(3000)});
  inbox.takeReports();
  size_t reports = 0;
  for (int second = 0; second < 30; ++second) {
    SCOPED_TRACE(second);
    clock->advance(second == 0 ? 0.19 : 0.98);  // to just before the host's tick
    EXPECT_EQ(0u, inbox.takeReports());
    clock->advance(0.02);  // over it
    reports += inbox.takeReports();
  }
  // Seen by the host's tick at 1.2 s, then one each 3 s from 4.2 s on, each at the host's next
  // tick: 5.2, 8.2, ... 29.2.
  EXPECT_EQ(9u, reports);
  host_Tick->invalidate();
}

TEST_F(NetworkTimeDriverTest, StopsWithTheDriver) {
  {
    Network_Time_Driver driver(network, loop);
    send({kTypeStatistics, 1, u32Value(1000)});
    clock->advance(3.0);
    EXPECT_DOUBLE_EQ(3.0, network->time());
  }
  inbox.takeReports();
  clock->advance(10.0);
  EXPECT_DOUBLE_EQ(3.0, network->time());
  EXPECT_EQ(0u, inbox.takeReports());
}

}  // namespace
