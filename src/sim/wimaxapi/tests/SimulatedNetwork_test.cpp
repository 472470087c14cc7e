// The network side of the simulated chip: search answers over the stations on the air, station
// values over network time, held and aborted searches, sync and sync down, statistics, shutdown
// mode, CID tracking, and the scenario's WiMAX section.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <mutex>

#include "sim/wimaxapi/SimulatedChip.h"
#include "sim/wimaxapi/SimulatedNetwork.h"
#include "sim/wimaxapi/WiMAX_Scenario.h"
#include "sim/wimaxapi/WiMaxApi.h"

namespace {

using namespace sim::wimax;

// Tests SimulatedNetwork as installed on the shared SimulatedChip: requests go in as chip
// messages, and the answers are read back at fixed byte offsets. The fixture resets the chip,
// installs the network, opens the device and registers Inbox::callback, in that order. exchange()
// then sends one message, waits for the chip to go idle and takes whatever arrived. Station values
// and traffic counters depend on network time, which moves only when a test calls setTime(). The
// last test opens no device and applies a scenario section to the network directly.
struct Inbox {
  std::mutex m;
  std::vector<Message> messages;
  static void callback(void* context, void* message, uint32_t length) {
    auto* self = static_cast<Inbox*>(context);
    std::lock_guard<std::mutex> lock(self->m);
    if (auto parsed = Message::parse(message, length)) self->messages.push_back(*parsed);
  }
  std::vector<Message> take() {
    std::lock_guard<std::mutex> lock(m);
    // Empties the inbox under the lock, so the next take() returns only messages that came later.
    return std::exchange(messages, {});
  }
};

SimBaseStation station(uint8_t last, uint32_t frequency, uint32_t bandwidth, int32_t rssi, int32_t cinr) {
  SimBaseStation s;
  // last goes into both the final BSID byte and the preamble, so a station can be recognised in a
  // search answer by the one and chosen in a sync request by the other.
  const uint8_t id[6] = {0x00, 0x01, 0x02, 0xAA, 0xBB, last};
  std::memcpy(s.bsid, id, 6);
  s.frequency = frequency;
  s.bandwidth = bandwidth;
  s.rssi = rssi;
  s.cinr = cinr;
  s.preamble = last;
  return s;
}

std::vector<uint8_t> searchRequest(std::vector<uint32_t> bandwidths, std::vector<uint32_t> frequencies) {
  // The layout is fixed: the bandwidth count at 8 with its list from 12, the frequency count at 40
  // with its list from 44. That leaves room for 7 bandwidths, (40 - 12) / 4, and 120 frequencies,
  // (524 - 44) / 4. An eighth bandwidth would be overwritten by the frequency count.
  std::vector<uint8_t> p(524, 0);
  putU32(p, 4, 2);
  putU32(p, 8, static_cast<uint32_t>(bandwidths.size()));
  for (size_t i = 0; i < bandwidths.size(); ++i) putU32(p, 12 + 4 * i, bandwidths[i]);
  putU32(p, 40, static_cast<uint32_t>(frequencies.size()));
  for (size_t i = 0; i < frequencies.size(); ++i) putU32(p, 44 + 4 * i, frequencies[i]);
  return p;
}

class NetworkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The chip is shared by the whole process, so state from an earlier test has to go before the
    // network is installed.
    chip().reset();
    network = SimulatedNetwork::install(chip());
    handle = OpenWiMAXDevice();
    RegisterCallback(handle, Inbox::callback, &inbox);
  }
  void TearDown() override { chip().reset(); }
  static SimulatedChip& chip() { return SimulatedChip::instance(); }
  std::vector<Message> exchange(const Message& m) {
    auto bytes = m.bytes();
    EXPECT_EQ(0, SendWiMAXMessage(handle, bytes.data(), static_cast<uint32_t>(bytes.size())));
    // Answers arrive on another thread; without this wait the inbox could still be empty. An empty
    // result therefore means that no answer came. Messages left over from before the send would be
    // returned too, so tests take() them first.
    chip().waitUntilIdle();
    return inbox.take();
  }
  // The last bytes of the station IDs in a search answer, in order.
  static std::vector<int> stationsOf(const Message& answer) {
    std::vector<int> out;
    const uint32_t count = getU32(answer.payload.data());
    // Records of 36 bytes start at 8, after the count and a flag word. The BSID fills record bytes
    // 2 to 7, so the second station's last byte is at 8 + 36 + 7 = 51.
    for (uint32_t i = 0; i < count; ++i) out.push_back(answer.payload[8 + 36 * i + 7]);
    return out;
  }

  Inbox inbox;
  std::shared_ptr<SimulatedNetwork> network;
  int32_t handle = 0;
};

TEST_F(NetworkTest, SearchAnswersTheStationsOnTheListedChannelsStrongestFirst) {
  network->setBaseStations({station(1, 2600000, 10000, -70, 12), station(2, 2600000, 10000, -60, 25),
                            station(3, 2610000, 5000, -65, 30), station(4, 2700000, 10000, -50, 35),
                            station(5, 2600000, 10000, -126, 40)});  // off the air
  // Station 3 has another bandwidth, station 4 is on an unlisted frequency and station 5 is too
  // weak. That leaves 2 at -60 ahead of 1 at -70.
  auto answers = exchange({1, 1, searchRequest({10000}, {2600000, 2610000})});
  ASSERT_EQ(1u, answers.size());
  EXPECT_EQ(1, answers[0].subtype);
  // This flag is 1 in a normal answer and 0 in one that reports an aborted search.
  EXPECT_EQ(1u, getU32(answers[0].payload.data() + 4));
  EXPECT_EQ((std::vector<int>{2, 1}), stationsOf(answers[0]));
  const uint8_t* r = answers[0].payload.data() + 8;
  EXPECT_EQ(0, r[0]);
  EXPECT_EQ(0x01, r[3]);  // NAP at record bytes 2..4
  // From record byte 8 on come five 32-bit words: preamble, frequency, bandwidth, RSSI and CINR.
  EXPECT_EQ(2u, getU32(r + 8));
  EXPECT_EQ(2600000u, getU32(r + 12));
  EXPECT_EQ(10000u, getU32(r + 16));
  EXPECT_EQ(-60, static_cast<int32_t>(getU32(r + 20)));
  EXPECT_EQ(25, static_cast<int32_t>(getU32(r + 24)));

  // Values follow network time.
  network->setBaseStations({[] {
    auto s = station(1, 2600000, 10000, -70, 12);
    // Each change gives a time, an RSSI and a CINR, and holds from that time until the next one.
    // So CINR is 12 at 5 s and already 3 at exactly 10 s, while at 25 s the RSSI of -130 takes the
    // station out of the answer.
    s.changes = {{10.0, -90, 3}, {20.0, -130, 0}};
    return s;
  }()});
  auto at = [&](double t) {
    network->setTime(t);
    return exchange({1, 1, searchRequest({10000}, {2600000})})[0];
  };
  EXPECT_EQ(12, static_cast<int32_t>(getU32(at(5).payload.data() + 8 + 24)));
  EXPECT_EQ(3, static_cast<int32_t>(getU32(at(10).payload.data() + 8 + 24)));
  EXPECT_EQ(0u, getU32(at(25).payload.data()));
}

TEST_F(NetworkTest, HeldSearchIsAnsweredByReleaseOrEndedByAbort) {
  network->setBaseStations({station(1, 2600000, 10000, -70, 12)});
  network->holdSearches(true);
  // The send itself succeeds; only the answer is withheld.
  EXPECT_TRUE(exchange({1, 1, searchRequest({10000}, {2600000})}).empty());
  network->releaseSearch();
  chip().waitUntilIdle();
  // releaseSearch() is not a chip message, so its answer is collected here by hand instead of by
  // exchange().
  auto released = inbox.take();
  ASSERT_EQ(1u, released.size());
  EXPECT_EQ((std::vector<int>{1}), stationsOf(released[0]));

  EXPECT_TRUE(exchange({1, 1, searchRequest({10000}, {2600000})}).empty());
  auto aborted = exchange({1, 2, {}});
  ASSERT_EQ(1u, aborted.size());
  EXPECT_EQ(0u, getU32(aborted[0].payload.data() + 4));  // flag 0: the search ended
  EXPECT_TRUE(exchange({1, 2, {}}).empty());                // nothing to abort

  auto mode = exchange({1, 6, u32Value(103)});
  ASSERT_EQ(1u, mode.size());
  // The mode value sent in the request comes back in the second word of the answer.
  EXPECT_EQ(103u, getU32(mode[0].payload.data() + 4));
}

TEST_F(NetworkTest, SyncAndSyncDown) {
  network->setBaseStations({station(7, 2600000, 10000, -64, 21)});
  // Frequency, bandwidth and preamble select the station, at offsets 0, 4 and 8.
  std::vector<uint8_t> sync(64, 0);
  putU32(sync, 0, 2600000);
  putU32(sync, 4, 10000);
  putU32(sync, 8, 7);
  auto synced = exchange({2, 1, sync});
  ASSERT_EQ(1u, synced.size());
  // The first word is the result: 0 for synced, 1 for failed. The CINR of the station follows at
  // 16.
  EXPECT_EQ(0u, getU32(synced[0].payload.data()));
  EXPECT_EQ(21, static_cast<int32_t>(getU32(synced[0].payload.data() + 16)));
  EXPECT_TRUE(network->isSynced());
  ASSERT_TRUE(network->servingStation());
  EXPECT_EQ(7, network->servingStation()->bsid[5]);

  auto down = exchange({3, 1, {}});
  // A sync down produces two messages; the contents of the first are checked.
  ASSERT_EQ(2u, down.size());
  EXPECT_EQ(2, down[0].subtype);
  EXPECT_EQ(3u, getU32(down[0].payload.data()));
  EXPECT_FALSE(network->isSynced());

  putU32(sync, 8, 8);  // no such preamble on that frequency
  EXPECT_EQ(1u, getU32(exchange({2, 1, sync})[0].payload.data()));
  // The preamble is set back to the existing station's 7, so the refusal is the only reason left
  // for the failure.
  network->setSyncRefused(true);
  putU32(sync, 8, 7);
  EXPECT_EQ(1u, getU32(exchange({2, 1, sync})[0].payload.data()));
}

TEST_F(NetworkTest, StatisticsShutdownAndCIDTracking) {
  auto s = station(7, 2600000, 10000, -64, 21);
  s.cidLog = {0xCE, 0xFA, 0xCE, 0xFA};
  network->setBaseStations({s});
  // Picks the serving station by its index in the list, so the record has a station to describe
  // without a sync exchange.
  network->setServingStation(0);
  SimTraffic traffic;
  traffic.bytesFromHost = 1234;
  traffic.txPower = -9;
  network->setTraffic(traffic);
  // Returns false until the host has turned reporting on with message 17/1. A nonzero value there
  // starts the reports and is answered with a first record; zero stops them.
  EXPECT_FALSE(network->emitStatistics());
  auto first = exchange({17, 1, u32Value(3000)});
  ASSERT_EQ(1u, first.size());
  EXPECT_EQ(1004u, first[0].payload.size());
  // RSSI is a 32-bit word at 24, the bytes from the host are at 204, the transmit power is one
  // signed byte at 234 (-9 is stored as 0xF7) and the station's BSID starts at 244.
  EXPECT_EQ(-64, static_cast<int32_t>(getU32(first[0].payload.data() + 24)));
  EXPECT_EQ(1234u, getU32(first[0].payload.data() + 204));
  EXPECT_EQ(static_cast<uint8_t>(-9), first[0].payload[234]);
  EXPECT_EQ(7, first[0].payload[244 + 5]);
  EXPECT_TRUE(network->emitStatistics());
  chip().waitUntilIdle();
  EXPECT_EQ(1u, inbox.take().size());
  exchange({17, 1, u32Value(0)});
  EXPECT_FALSE(network->statisticsReporting());
  // The status set here is what the answer to 17/2 carries, as setShutdownStatus() does for 30/5.
  network->setStatisticsResetStatus(0);
  EXPECT_EQ(u32Value(0), exchange({17, 2, u32Value(0)})[0].payload);

  network->setShutdownStatus(0);
  EXPECT_EQ(u32Value(0), exchange({30, 5, {}})[0].payload);

  auto start = exchange({41, 1, {}});
  // Starting the tracking is answered twice: subtype 1 first, then the station's log unchanged as
  // subtype 3.
  ASSERT_EQ(2u, start.size());
  EXPECT_EQ(1, start[0].subtype);
  EXPECT_EQ(3, start[1].subtype);
  EXPECT_EQ(s.cidLog, start[1].payload);
  EXPECT_TRUE(network->cidTracking());
  EXPECT_EQ(2, exchange({41, 2, {}})[0].subtype);
  network->silenceCIDTracking(true);
  EXPECT_TRUE(exchange({41, 1, {}}).empty());
}

// The link carries the traffic's rates while it is synced, in network time: the statistics
// record's byte counters grow from their base counts, stand still while the link is down or time
// moves backwards, and wrap as 32-bit chip counters.
TEST_F(NetworkTest, SyncedLinkCarriesTheTrafficInNetworkTime) {
  // seconds is read by Time steps only and is the absolute network time, not a duration.
  struct Step {
    enum Kind { Time, Sync, SyncDown } kind;
    double seconds = 0;
  };
  struct Case {
    const char* name;
    uint32_t baseUp, baseDown;
    std::vector<Step> steps;
    uint32_t up, down;  // counters of the record after the steps
    double linkSeconds;
  };
  const uint32_t upRate = 9216, downRate = 61440;
  // Only forward movement of time while synced counts. In the backwards case 0 to 3 gives 3 s, 3
  // to 1 gives nothing and 1 to 2 gives 1 s, so 4 s in all. In the wrap case the upload base is
  // 2^32 - 9216; two seconds add 18432 and leave 9216. The download base is 2^32 - 1, and adding
  // 122880 leaves 122879.
  const Case cases[] = {
      {"never synced", 10, 20, {{Step::Time, 5}, {Step::Time, 30}}, 10, 20, 0},
      {"synced for 10 s", 0, 0, {{Step::Sync}, {Step::Time, 4}, {Step::Time, 10}}, 10 * upRate, 10 * downRate, 10},
      {"synced from 2 s to 6 s", 100, 200,
       {{Step::Time, 2}, {Step::Sync}, {Step::Time, 6}, {Step::SyncDown}, {Step::Time, 60}},
       100 + 4 * upRate, 200 + 4 * downRate, 4},
      {"time moved backwards", 0, 0, {{Step::Sync}, {Step::Time, 3}, {Step::Time, 1}, {Step::Time, 2}},
       4 * upRate, 4 * downRate, 4},
      {"half a second", 0, 0, {{Step::Sync}, {Step::Time, 0.5}}, upRate / 2, downRate / 2, 0.5},
      {"counters wrap", 0xFFFFFFFFu - upRate + 1, 0xFFFFFFFFu, {{Step::Sync}, {Step::Time, 2}}, upRate, 2 * downRate - 1, 2},
  };
  std::vector<uint8_t> sync(64, 0);
  putU32(sync, 0, 2600000);
  putU32(sync, 4, 10000);
  putU32(sync, 8, 7);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Network time and link seconds build up over the steps, so each case needs a new network and,
    // after the reset, a newly opened device.
    chip().reset();
    network = SimulatedNetwork::install(chip());
    handle = OpenWiMAXDevice();
    RegisterCallback(handle, Inbox::callback, &inbox);
    network->setBaseStations({station(7, 2600000, 10000, -64, 21)});
    SimTraffic traffic;
    traffic.bytesFromHost = c.baseUp;
    traffic.bytesToHost = c.baseDown;
    traffic.bytesFromHostPerSecond = upRate;
    traffic.bytesToHostPerSecond = downRate;
    network->setTraffic(traffic);
    for (const Step& step : c.steps) {
      if (step.kind == Step::Time) network->setTime(step.seconds);
      if (step.kind == Step::Sync) {
        // Stops at a failed sync, which would otherwise show up only as wrong counters.
        ASSERT_EQ(0u, getU32(exchange({2, 1, sync})[0].payload.data()));
      }
      if (step.kind == Step::SyncDown) exchange({3, 1, {}});
    }
    // Checked apart from the counters, so a wrong duration can be told from a wrong rate or base.
    EXPECT_DOUBLE_EQ(c.linkSeconds, network->linkSeconds());
    const std::vector<uint8_t> record = network->statisticsRecord();
    EXPECT_EQ(c.up, getU32(record.data() + 204));
    EXPECT_EQ(c.down, getU32(record.data() + 208));
    // The answer to the host's request carries the same counters.
    auto answer = exchange({17, 1, u32Value(3000)});
    // No time step lies between the two readings, so the counters must be equal.
    ASSERT_EQ(1u, answer.size());
    EXPECT_EQ(c.up, getU32(answer[0].payload.data() + 204));
    EXPECT_EQ(c.down, getU32(answer[0].payload.data() + 208));
  }
}

TEST(WiMAXScenarioTest, SectionBecomesTheNetwork) {
  // There is no fixture here, so the test resets the shared chip itself at both ends.
  SimulatedChip::instance().reset();
  auto network = SimulatedNetwork::install(SimulatedChip::instance());
  const fnd::Value section = fnd::Value::dictionaryOf({
      {"BaseStations",
       fnd::Value::arrayOf({
           fnd::Value::dictionaryOf({{"BSID", "000102AABB01"},
                                     {"Preamble", 3},
                                     {"Frequency", 2600000},
                                     {"RSSI", -61},
                                     {"CINR", 22},
                                     {"Changes", fnd::Value::arrayOf({fnd::Value::dictionaryOf(
                                                     {{"At", 30}, {"RSSI", -99}, {"CINR", 1}})})},
                                     {"CIDLog", fnd::Bytes{1, 2, 3}}}),
           fnd::Value::dictionaryOf({{"BSID", "nothex"}, {"Frequency", 1}}),
           fnd::Value::dictionaryOf({{"BSID", "000102AABB02"}}),
       })},
      {"Traffic", fnd::Value::dictionaryOf({{"BytesToHost", 99},
                                            {"TxPower", -4},
                                            {"BytesToHostPerSecond", 61440},
                                            {"BytesFromHostPerSecond", 9216}})},
      {"ShutdownStatus", 0},
      {"SyncRefused", true},
  });
  const auto skipped = sim::wimax::applyWiMAXScenario(section, *network);
  // One entry for the station whose BSID is not hexadecimal and one for the station without a
  // frequency. Neither stops the rest of the section from being applied.
  EXPECT_EQ(2u, skipped.size());
  const auto stations = network->baseStations();
  ASSERT_EQ(1u, stations.size());
  // The first three BSID bytes, 00 01 02, form this number.
  EXPECT_EQ(0x000102u, stations[0].napID());
  EXPECT_EQ(0x01, stations[0].bsid[5]);
  // The section names no bandwidth, so this is the default.
  EXPECT_EQ(10000u, stations[0].bandwidth);
  // A change applies from its exact time on, so at 30 s the RSSI is already -99 and no longer -61.
  EXPECT_EQ(-99, SimulatedNetwork::valuesAt(stations[0], 30).rssi);
  EXPECT_EQ((std::vector<uint8_t>{1, 2, 3}), stations[0].cidLog);
  EXPECT_EQ(99u, network->traffic().bytesToHost);
  EXPECT_EQ(-4, network->traffic().txPower);
  EXPECT_EQ(61440u, network->traffic().bytesToHostPerSecond);
  EXPECT_EQ(9216u, network->traffic().bytesFromHostPerSecond);
  // An empty value is accepted as a section with nothing to skip.
  EXPECT_TRUE(sim::wimax::applyWiMAXScenario(fnd::Value(), *network).empty());
  SimulatedChip::instance().reset();
}

}  // namespace
