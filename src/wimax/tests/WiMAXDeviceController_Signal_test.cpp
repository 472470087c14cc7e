// Signal samples, bars, status texts and the statistics indication of the WiMAX controller.
#include <gtest/gtest.h>

#include <functional>

#include "support/WiMAX_Controller_Fixture.h"

namespace wimax {
namespace {

using namespace test;
using sim::wimax::SimulatedChip;

// Most tests feed samples or statistics reports straight into a controller and read back what it
// shows, using a search only where a known station is needed.
class Signal : public WiMAX_Controller_Test {
 protected:
  // Builds an array of texts, the form in which the bar tables are handed to the manager.
  fnd::Value numbers(std::initializer_list<const char*> items) {
    fnd::Value::Array a;
    for (const char* i : items) a.push_back(i);
    return fnd::Value(std::move(a));
  }
};

// A sample is compared with the sample before it, not with the value shown. In 10, 25, 11 the last
// one is only 1 from the shown 10 but 14 from the spike, so it is held as well and 10 stays. A
// confirmed jump takes the newest sample: 10, 25, 24 shows 24.
TEST_F(Signal, CinrJumpsAreTakenOnlyWhenConfirmed) {
  struct Case {
    const char* name;
    std::vector<int32_t> samples;
    std::vector<int32_t> cinr;  // after each sample
  };
  const std::vector<Case> cases = {
      {"first sample is taken at once", {30}, {30}},
      {"a jump is held until confirmed", {10, 25, 24}, {10, 10, 24}},
      {"a jump of exactly 7 is taken", {10, 17}, {10, 17}},
      {"a spike that falls back is never shown", {10, 25, 11}, {10, 10, 10}},
  };
  for (const Case& c : cases) {
    // The previous sample is part of the controller's state, so each series needs a controller
    // that has not seen any.
    auto fresh = std::make_shared<Test_WiMAX_Controller>(&loop);
    fresh->setShowSignal(true);
    for (size_t i = 0; i < c.samples.size(); ++i) {
      fresh->setSignalWithRx(-60, 0, c.samples[i]);
      EXPECT_EQ(c.cinr[i], fresh->CiNR()) << c.name << " sample " << i;
    }
  }
}

// The arguments are RSSI, transmit power and CINR, in that order. A sample is dropped whole during
// connecting, replaced by the "none" values when there is neither a station nor leave to show, and
// clears the station when it is too weak.
TEST_F(Signal, SamplesWhileConnectingOrWithoutStation) {
  device->setShowSignal(true);
  device->setSignalWithRx(-60, 3, 12);
  device->setConnectionState(devices::kStateConnecting);
  device->setSignalWithRx(-90, 5, 2);
  EXPECT_TRUE(controller.logged("Signal Bars Not Updated During Connect Process"));
  EXPECT_EQ(-60, device->signalStrength());
  EXPECT_EQ(12, device->CiNR());
  EXPECT_EQ(3, device->TxPower());
  device->setConnectionState(devices::kStateIdle);

  // Without a station and without leave to show the signal, a sample counts as none.
  device->setShowSignal(false);
  device->setSignalWithRx(-60, 3, 12);
  // -125 is the RSSI that stands for no signal, and it goes together with a transmit power of 0.
  EXPECT_EQ(-125, device->signalStrength());
  EXPECT_EQ(0, device->TxPower());
  EXPECT_TRUE(device->checkedSignal());

  // A sample below the minimum drops the station.
  device->setBSID(std::string("0000000102102001"));
  device->setNAPID(0x102);
  // Leave to show the signal is still off, but a station is set now, so the sample is examined. At
  // -110 it is too weak, and BSID and NAP are cleared together.
  device->setSignalWithRx(-110, 0, 12);
  EXPECT_EQ("", device->BSID());
  EXPECT_EQ(0, device->NAPID());
  EXPECT_TRUE(controller.logged("BSID Cleared"));
}

// A signal needs a strong enough sample and a known station. The disconnected state at the end
// counts as having one even without a station.
TEST_F(Signal, HasSignal) {
  device->setShowSignal(true);
  device->setSignalWithRx(-110, 0, 10);
  EXPECT_FALSE(device->privateHasSignal());
  device->setSignalWithRx(-80, 0, 10);
  EXPECT_FALSE(device->privateHasSignal());  // no station
  device->setBSID(std::string("0000000102102001"));
  EXPECT_TRUE(device->privateHasSignal());
  device->setBSID(std::string());
  device->setConnectionState(devices::kStateDisconnected);
  EXPECT_TRUE(device->privateHasSignal());
}

// The weight is the share of CINR in the result. RSSI counts the table entries reached, so -85
// gives 2 and exactly -100 gives 1. CINR counts the entries it exceeds, less one and not below 0,
// so 12 gives 2 and exactly 20 gives 3. For -85 and 25 at weight 0.5, the halves of 2 and 4 make
// 3; at 0.25 the mix is 2.5, shown as 2.
TEST_F(Signal, BarsFromTheTables) {
  manager.cinrTable = numbers({"0", "5", "10", "15", "20"});
  manager.rssiTable = numbers({"-100", "-90", "-80", "-70", "-60"});
  controller.signalImageStates = 6;
  device->setShowSignal(true);
  struct Case {
    float weight;
    int32_t rssi, cinr;
    int bars;
  };
  const std::vector<Case> cases = {
      {1.0f, -80, 12, 2},  {1.0f, -80, 0, 0},   {1.0f, -80, 25, 4},  {1.0f, -80, 20, 3},
      {0.0f, -85, 12, 2},  {0.0f, -60, 12, 5},  {0.0f, -55, 12, 5},  {0.0f, -101, 12, 0},
      {0.0f, -100, 12, 1}, {0.5f, -85, 25, 3},  {0.25f, -85, 25, 2},
  };
  for (const Case& c : cases) {
    controller.setFeature("SigStrWeightingFactor", std::to_string(c.weight));
    // A fresh controller takes its first CINR at once. With a shared one, going from 0 to 25 would
    // be held as a jump and the bars would lag a case behind.
    auto fresh = std::make_shared<Test_WiMAX_Controller>(&loop);
    fresh->setDelegate(&manager);
    fresh->setShowSignal(true);
    fresh->setSignalWithRx(c.rssi, 0, c.cinr);
    fresh->handleSubscanCompletion();  // reads the weighting factor
    EXPECT_EQ(c.bars, fresh->bars()) << "w " << c.weight << " rssi " << c.rssi << " cinr " << c.cinr;
  }
}

// The meter's bars and the dBm text beside it come from one sample: once the station is gone
// (lost, or a search finds none) neither keeps the last station's values.
TEST_F(Signal, BarsAndDbmLeaveTogetherWithTheStation) {
  manager.cinrTable = numbers({"0", "3", "8", "13", "18", "24"});
  manager.rssiTable = numbers({"-100", "-90", "-83", "-76", "-68", "-60"});
  controller.signalImageStates = 6;
  struct Case {
    const char* name;
    // The ways of losing the station take the controller as an argument; the second one also
    // captures the fixture, because it has to empty the network and run a search.
    std::function<void(Test_WiMAX_Controller&)> leave;
  } cases[] = {
      {"the best station is cleared", [](Test_WiMAX_Controller& d) { d.clearBestBaseInfo(); }},
      {"a search finds no network", [this](Test_WiMAX_Controller&) {
         network->setBaseStations({});
         device->startNetworkSearch();
         settle();
       }},
  };
  profiles.wimaxProfile = profileWith({{"centerfrequency10MHz", fnd::Value::arrayOf({"2600000"})}});
  start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The station is put back for each case, since the one before has removed it.
    network->setBaseStations({station(0x000102, 1, 2600000, -62, 24)});
    device->setShowSignal(true);
    for (int confirm = 0; confirm < 2; ++confirm) {  // a CINR jump is taken once confirmed
      device->startNetworkSearch();
      settle();
    }
    // The asserts make sure there really is something to lose; without them the checks after the
    // loss could pass on a controller that never had a station.
    ASSERT_FALSE(device->BSID().empty());
    ASSERT_EQ(-62, device->signalStrength());
    // CINR 24 exceeds five entries of its table but not the last, which is 24 itself, so it gives
    // 4 bars rather than 5.
    ASSERT_EQ(4, device->bars());
    c.leave(*device);
    EXPECT_EQ(-125, device->signalStrength()) << "the dBm text keeps the station";
    EXPECT_EQ(0, device->bars()) << "the meter keeps the station";
  }
}

// The number of bars is one less than the number of image states, as one state shows no bars: 6
// states give 5. Without a known image the result is 10.
TEST_F(Signal, MaxBarsFromTheSignalImage) {
  controller.signalImageStates = 6;
  EXPECT_EQ(5, device->maxBars());
  controller.signalImageStates.reset();
  EXPECT_EQ(10, device->maxBars());
}

// The start text holds for a while after the marked start time: it is still shown at 2.0 and gone
// at 4.0. Once a signal has been seen, the flag passed in decides between "no network" and
// "searching".
TEST_F(Signal, StatusTexts) {
  Test_Bundle bundle;
  device->markSDKStartTime();
  clock->advance(2.0);
  EXPECT_EQ("SDS_StartSDK", device->searchingStatusText(false));
  EXPECT_EQ("SDS_StartSDK", device->searchingStatusText(true));
  clock->advance(2.0);
  EXPECT_EQ("SDS_Searching4G", device->searchingStatusText(false));
  device->setHasSeenSignal(true);
  EXPECT_EQ("SDS_NoNetwork", device->searchingStatusText(false));
  EXPECT_EQ("SDS_Searching4G", device->searchingStatusText(true));
  EXPECT_EQ("SDS_Connected_4G", device->connectedStatusText());
  controller.ostrowave = false;
  EXPECT_EQ("SDS_Connecting_4G", device->connectingStatusText());
}

// The chip reports running totals, so the traffic of a connection is the difference from a
// baseline. Reports before the connection move that baseline, and reports during it leave it
// alone.
TEST_F(Signal, StatisticsKeepSignalAndCountersCurrent) {
  const uint8_t id[6] = {0x00, 0x01, 0x02, 0x10, 0x20, 0x01};
  network->setBaseStations({station(0x000102, 1, 2600000, -70, 20)});
  profiles.wimaxProfile = profileWith({{"centerfrequency10MHz", fnd::Value::arrayOf({"2600000"})}});
  start();
  device->startNetworkSearch();
  settle();
  ASSERT_EQ("0000000102102001", device->BSID());
  device->setHasSeenSignal(true);

  // Not connected: the baselines follow the chip, the counts stay 0.
  SimulatedChip::instance().inject({17, 1, statistics(id, -64, 19, 1000, 2000)});
  settle();
  EXPECT_EQ(-64, device->signalStrength());
  EXPECT_EQ(-7, device->TxPower());
  EXPECT_EQ(0u, device->bytesSent());
  EXPECT_EQ(0u, device->bytesReceived());
  EXPECT_EQ(1000u, device->baselineBytesSent());
  EXPECT_EQ(21u, device->packetsSent());
  EXPECT_EQ(12u, device->packetsReceived());
  EXPECT_EQ(900u, device->downlinkRate());
  EXPECT_EQ(300u, device->uplinkRate());
  // The rate is in parts per ten thousand: 3 * 10000 / 2000 = 15.
  EXPECT_EQ(15, device->getFrameErrorRate());  // 3 frames in error of 2000
  // The report also updates the scanner's entry for the station, so the list of all scans agrees
  // with the signal shown.
  const fnd::Value entry = device->scanner()->baseStationsFromAllScans()["0000000102102001"];
  EXPECT_EQ(-64, entry[kRSS].toInteger());
  EXPECT_EQ(19, entry[kCINR].toInteger());

  // Connected: the counts run from the baselines; a counter that goes back gives 0.
  device->setConnectionState(devices::kStateConnecting);
  device->setConnectionState(devices::kStateConnected);
  SimulatedChip::instance().inject({17, 1, statistics(id, -64, 19, 1500, 2600)});
  settle();
  // 1500 - 1000 = 500 sent and 2600 - 2000 = 600 received.
  EXPECT_EQ(500u, device->bytesSent());
  EXPECT_EQ(600u, device->bytesReceived());
  SimulatedChip::instance().inject({17, 1, statistics(id, -64, 19, 900, 2600)});
  settle();
  // The total of 900 lies below the baseline of 1000. An unsigned subtraction would wrap to a huge
  // number, so the count has to be 0.
  EXPECT_EQ(0u, device->bytesSent());

  // Another station's report does not change the signal; a lower-case BSID text is another one.
  const uint8_t other[6] = {0x00, 0x01, 0x02, 0x10, 0x20, 0x09};
  // Only the last byte differs, 09 against 01, which is enough to make it another station.
  SimulatedChip::instance().inject({17, 1, statistics(other, -90, 3, 0, 0)});
  settle();
  EXPECT_EQ(-64, device->signalStrength());
  // The text made from a report uses upper-case digits and is compared as it stands, so AABBCC
  // does not match this BSID and the sample of -95 is not taken.
  device->setBSID(std::string("0000000102aabbcc"));
  const uint8_t lower[6] = {0x00, 0x01, 0x02, 0xAA, 0xBB, 0xCC};
  SimulatedChip::instance().inject({17, 1, statistics(lower, -95, 3, 0, 0)});
  settle();
  EXPECT_EQ(-64, device->signalStrength());
  EXPECT_TRUE(controller.logged("Connected BSID 0000000102aabbcc not in list"));
  device->setConnectionState(devices::kStateDisconnecting);
  device->setConnectionState(devices::kStateDisconnected);
}

// Messages that are too short or of an unknown sub-type are logged and dropped before any counter
// changes.
TEST_F(Signal, StatisticsMessagesThatAreRefused) {
  start();
  const uint8_t id[6] = {};
  auto full = statistics(id, -64, 19, 1000, 2000);
  controller.clearLog();
  // The logged size includes 4 bytes of header: 963 + 4 = 967 here, and 2 + 4 = 6 for the short
  // answer below.
  SimulatedChip::instance().inject({17, 1, std::vector<uint8_t>(full.begin(), full.begin() + 963)});
  SimulatedChip::instance().inject({17, 5, {}});
  SimulatedChip::instance().inject({17, 2, {1, 0}});
  settle();
  EXPECT_TRUE(controller.logged("TYPE_STATISTICS : indication of 967 bytes is too short"));
  EXPECT_TRUE(controller.logged("UNHANDLED STATISTICS RESPONSE MESSAGE SUB-TYPE"));
  EXPECT_TRUE(controller.logged("TYPE_STATISTICS : answer of 6 bytes is too short"));
  EXPECT_EQ(0u, device->packetsSent());

  // The simulated chip answers the reset with status 1, which the controller logs as a policy
  // successfully applied.
  network->setStatisticsResetStatus(1);
  device->resetStatsInfo();
  settle();
  EXPECT_TRUE(controller.logged("SUBTYPE_STATISTICS_RESET_CONTROL_RESP"));
  EXPECT_TRUE(controller.logged("\nSUCCESSFULLY APPLIED RESET CONTROL POLICY!"));
  EXPECT_TRUE(controller.logged("reset TYPE_STATISTICS, result = 0"));
}

// Start and stop share one message, and a first payload number of 0 means stop. The timer sends
// its request when idle but stays silent while connecting, so that the count moves from 1 to 2
// only after the state changes back.
TEST_F(Signal, StatisticsRequests) {
  start();
  SimulatedChip::instance().clearSentMessages();
  device->requestStatsInfo();  // exactly the stop request
  ASSERT_EQ(1u, sent(17, 1).size());
  EXPECT_EQ(0u, sim::wimax::getU32(sent(17, 1)[0].payload.data()));
  EXPECT_FALSE(network->statisticsReporting());
  device->setConnectionState(devices::kStateConnecting);
  device->statsTimer();
  EXPECT_EQ(1u, sent(17, 1).size());
  device->setConnectionState(devices::kStateIdle);
  device->statsTimer();
  EXPECT_EQ(2u, sent(17, 1).size());
  device->startStatsInfo(500);
  EXPECT_TRUE(network->statisticsReporting());
  EXPECT_EQ(500u, network->statisticsPeriod());
  EXPECT_TRUE(controller.logged("start TYPE_STATISTICS, period: 500 result = 0"));
  device->stopStatsInfo();
  EXPECT_TRUE(controller.logged("stop TYPE_STATISTICS, result = 0"));
  EXPECT_FALSE(network->statisticsReporting());
  // Nothing is sent while asleep or without a started SDK.
  device->stopSDK();
  // Cleared after the stop, so that messages sent by stopping the SDK are not mistaken for the
  // calls below.
  SimulatedChip::instance().clearSentMessages();
  device->startStatsInfo(500);
  device->requestShutdownStatus();
  EXPECT_TRUE(SimulatedChip::instance().sentMessages().empty());
}

TEST_F(Signal, NeighbourhoodOfAllScans) {
  network->setBaseStations({station(0x000102, 1, 2600000, -70, 20), station(0x000102, 2, 2600000, -75, 15)});
  profiles.wimaxProfile = profileWith({{"centerfrequency10MHz", fnd::Value::arrayOf({"2600000"})}});
  start();
  device->startNetworkSearch();
  settle();
  // Fetching the stations also writes them to the log as a table, so the log is emptied first to
  // make its line count exact.
  controller.clearLog();
  const fnd::Value stations = device->baseStationArray();
  // Both stations share NAP and frequency; they stay two entries because their BSIDs differ.
  EXPECT_EQ(2u, stations.size());
  EXPECT_EQ(2u + 2u + 2u, controller.log().size());  // blank, header, rule, two rows, blank
}

}  // namespace
}  // namespace wimax
