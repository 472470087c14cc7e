// The carrier scanner: CID log parsing, the congestion judgement, and the ranking by effective CINR
// with the measuring thread against the simulated chip.
#include <gtest/gtest.h>

#include <cstring>

#include "foundation/NotificationCenter.h"
#include "sim/wimaxapi/SimulatedNetwork.h"
#include "support/WiMAX_Test_Support.h"
#include "wimax/WiMAXScannerOSTRO.h"

namespace wimax {
namespace {

using sim::wimax::putU32;
using sim::wimax::SimBaseStation;
using sim::wimax::SimulatedChip;
using sim::wimax::SimulatedNetwork;
using namespace test;

// One CID log frame: signature, frame number, records (cid, size).
std::vector<uint8_t> frame(uint32_t number, const std::vector<std::pair<uint32_t, uint32_t>>& records) {
  // A frame is a 12-byte header followed by 16 bytes per record, so two records make 44 bytes.
  std::vector<uint8_t> out(12 + 16 * records.size(), 0);
  putU32(out, 0, kCIDLogSignature);
  putU32(out, 4, number);
  putU32(out, 8, static_cast<uint32_t>(records.size()));
  for (size_t i = 0; i < records.size(); ++i) {
    putU32(out, 12 + 16 * i, records[i].first);
    putU32(out, 12 + 16 * i + 4, records[i].second);
    // Every record gets FEC 3, eStc 1 and repetition rate 2. The three values differ, so a parser
    // that mixed up these fields would fail the checks.
    putU32(out, 12 + 16 * i + 8, 3);
    out[12 + 16 * i + 12] = 1;
    out[12 + 16 * i + 14] = 2;
  }
  return out;
}

std::vector<uint8_t> concat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Only CID and size are filled in; the other fields stay zero, as the congestion cases vary
// nothing else in a record.
std::vector<CID_Record> records(const std::vector<std::pair<uint32_t, uint32_t>>& cidSizes) {
  std::vector<CID_Record> out;
  for (auto [cid, size] : cidSizes) out.push_back({cid, size, 0, 0, 0});
  return out;
}

// Calls the parser and the congestion judgement directly, with neither chip nor owner. The
// recording controller supplies the log lines that reveal the intermediate figures.
class CarrierScannerLogic : public ::testing::Test {
 protected:
  Recording_Controller controller;
  WiMAXScannerOSTRO scanner;
};

TEST_F(CarrierScannerLogic, CIDLogFramesAreFoundBySignature) {
  // Junk before the first signature, two frames, then a header cut short.
  std::vector<uint8_t> cut(8, 0);
  // Eight bytes hold the signature and frame number but not the record count, so this header is
  // incomplete.
  putU32(cut, 0, kCIDLogSignature);
  // The three junk bytes put the first signature at offset 3, so the search must go byte by byte
  // and not in steps of four. The 13 filler bytes do the same for the last one.
  const auto log = concat({{0x01, 0x02, 0x03}, frame(7, {{0x101, 40}, {0x102, 8}}), frame(8, {{0x103, 4}}),
                           {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}, cut});
  scanner.processCIDLog(log.data(), log.size());
  const auto got = scanner.cidLogs();
  // Two records from frame 7 and one from frame 8; the incomplete header adds none. The records of
  // all frames end up in one list, in log order.
  ASSERT_EQ(3u, got.size());
  EXPECT_EQ(0x101u, got[0].cid);
  EXPECT_EQ(40u, got[0].size);
  EXPECT_EQ(3u, got[0].fec);
  EXPECT_EQ(1, got[0].eStc);
  EXPECT_EQ(2, got[0].repetitionRate);
  EXPECT_EQ(0x103u, got[2].cid);
  EXPECT_EQ(3u, scanner.frameCount());  // the header cut short at the end counts
  EXPECT_TRUE(controller.logged("4G Scanner: +CID Signature 0xFACEFACE, Frame: 7, Alloc: 2"));
  // CIDs are logged in decimal: 0x102 is 258.
  EXPECT_TRUE(controller.logged("4G Scanner: +CID: 258, Size: 8, FEC: 3, eStc: 1, RepRate: 2"));
  EXPECT_TRUE(controller.logged("4G Scanner: Done reading CID Log!"));

  // A frame at the end announcing more records than it holds yields the whole ones.
  WiMAXScannerOSTRO other;
  auto shortFrame = frame(9, {{5, 5}, {6, 6}});
  // Keeps the header, the first record and 10 of the 16 bytes of the second: 38 bytes in place of
  // 44. The header still announces two records.
  shortFrame.resize(12 + 16 + 10);
  const auto log2 = concat({std::vector<uint8_t>(13, 0xEE), shortFrame});
  other.processCIDLog(log2.data(), log2.size());
  EXPECT_EQ(1u, other.frameCount());
  ASSERT_EQ(1u, other.cidLogs().size());
  EXPECT_EQ(5u, other.cidLogs()[0].cid);
}

// A station is congested when two things hold: the total size is above the share of slots that may
// be in use, and the largest users together take less than the allocation threshold. A few heavy
// users filling the station do not count as congestion.
TEST_F(CarrierScannerLogic, CongestionJudgement) {
  struct Case {
    const char* name;
    std::vector<CID_Record> logs;
    // Downlink in the upper 16 bits and uplink in the lower ones; 0xFFFFFFFF selects the default
    // of 29 / 18.
    uint32_t frameRatio;
    // The slot limit grows with the number of frames logged. With 0 frames the limit is 0 and any
    // allocation exceeds it.
    uint32_t frames;
    uint32_t bandwidth;
    WiMAXScannerOSTRO::Thresholds thresholds;
    bool congested;
    const char* line;  // a log line the case must produce
  };
  WiMAXScannerOSTRO::Thresholds t;
  // Percent of the slots that must stay free. With 10, 420 slots give a limit of 420 * 0.9 = 378,
  // and a total of exactly 378 is still not congested.
  t.freeSlot = 10;
  // How many of the largest users are added up, and below it their share in percent. In busy the
  // top two have 200 of 440, 45%, which is under 50, so it is congested. With sizes 300, 100 and
  // 40 they have 400 of 440, 91%, so it is not. Zero in either threshold gives "not congested".
  t.topUser = 2;
  t.topUserAlloc = 50;
  // Copies the common thresholds and changes one, so each case shows just what sets it apart.
  auto with = [&](auto change) {
    WiMAXScannerOSTRO::Thresholds c = t;
    change(c);
    return c;
  };
  // 420 slots per frame at 10 MHz with the default frame ratio; limit 378 for one frame.
  const auto busy = records({{1, 100}, {2, 100}, {3, 60}, {4, 60}, {5, 60}, {6, 60}});  // 440; top two 200 = 45%
  // CIDs 0 and 0xFFFF are no users, but the share is still taken of the full total: CID 7 has 50
  // of 460, 11%. Grouping decides the CID 9 case: 230 of 430 is 53%, while its largest single
  // record would be 47%. The 32-bit case adds up to 0x140000000, of which the top user has 45%. In
  // the last case a total cut to 32 bits would be 48, but the true share is close to 100%.
  const std::vector<Case> cases = {
      {"empty log", {}, 0xFFFFFFFF, 1, 10000, t, false, "4G Scanner: CID Log is empty."},
      {"default frame ratio at 10 MHz", busy, 0xFFFFFFFF, 1, 10000, t, true,
       "4G Scanner: Frame ratio 29 / 18, slots 420"},
      {"downlink 30 gives the same slots", busy, (30u << 16) | 18, 1, 10000, t, true,
       "4G Scanner: Frame ratio 30 / 18, slots 420"},
      {"8750 kHz counts as 8 MHz", records({{1, 10}}), 0xFFFFFFFF, 1, 8750, t, false,
       "4G Scanner: Frame ratio 29 / 18, slots 336"},
      {"3000 kHz counts as 10 MHz", records({{1, 10}}), 0xFFFFFFFF, 1, 3000, t, false,
       "4G Scanner: Frame ratio 29 / 18, slots 420"},
      {"20000 kHz counts as 10 MHz", records({{1, 10}}), 0xFFFFFFFF, 1, 20000, t, false,
       "4G Scanner: Frame ratio 29 / 18, slots 420"},
      {"total equal to the limit", records({{1, 200}, {2, 178}}), 0xFFFFFFFF, 1, 10000, t, false,
       "4G Scanner: Congestion is 378 of 420 (90.0%)"},
      {"few large users are not congestion", records({{1, 300}, {2, 100}, {3, 40}}), 0xFFFFFFFF, 1, 10000, t, false,
       "4G Scanner: CID Log indicates that the base station is NOT CONGESTED!"},
      {"no top-user threshold", busy, 0xFFFFFFFF, 1, 10000, with([](auto& c) { c.topUser = 0; }), false,
       "4G Scanner: CID Log indicates that the base station may be congested..."},
      {"no allocation threshold", busy, 0xFFFFFFFF, 1, 10000, with([](auto& c) { c.topUserAlloc = 0; }), false,
       "4G Scanner: Congestion bandwidth consumed by 6 CIDs."},
      {"CIDs 0 and 0xFFFF count in the total only", records({{0, 300}, {0xFFFF, 100}, {7, 30}, {7, 20}, {8, 10}}),
       0xFFFFFFFF, 1, 10000, with([](auto& c) { c.topUser = 1; }), true,
       "4G Scanner: Congestion bandwidth consumed by 2 CIDs."},
      {"records of one CID form one group", records({{9, 30}, {3, 200}, {9, 200}}), 0xFFFFFFFF, 1, 10000,
       with([](auto& c) { c.topUser = 1; }), false, "4G Scanner: ~~~ CID: 9, Size: 230 ~~~"},
      // The chip reports 32-bit sizes; their sums go beyond 32 bits.
      {"sizes are summed beyond 32 bits", records({{1, 0x90000000}, {2, 0x90000000}, {3, 0x20000000}}), 0xFFFFFFFF, 1,
       10000, with([](auto& c) { c.topUser = 1; }), true, "4G Scanner: Congestion is 5368709120 of 420 (1278264076.2%)"},
      {"a top user's share stays a share when nothing fits", records({{1, 0xFFFFFFF0}, {2, 0x20}, {3, 0x20}}),
       0xFFFFFFFF, 0, 10000, with([](auto& c) { c.topUser = 1; }), false,
       "4G Scanner: CID Log indicates that the base station is NOT CONGESTED!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Several cases expect the same text, such as the line with 420 slots, so lines from earlier
    // cases must not satisfy this one.
    controller.clearLog();
    scanner.setThresholds(c.thresholds);
    EXPECT_EQ(c.congested, scanner.isBSCongested(c.logs, c.frameRatio, c.frames, c.bandwidth));
    EXPECT_TRUE(controller.logged(c.line));
  }
}

// --- against the simulated chip -----------------------------------------------------------------------

SimBaseStation carrierStation(uint8_t last, uint32_t frequency, int32_t rssi, int32_t cinr, uint32_t preamble) {
  SimBaseStation s;
  // The NAP is 000001. With last 0xA the scanner reports the station as "0000000001CCDD0A".
  const uint8_t id[6] = {0x00, 0x00, 0x01, 0xCC, 0xDD, last};
  std::memcpy(s.bsid, id, 6);
  s.frequency = frequency;
  s.bandwidth = 10000;
  s.rssi = rssi;
  s.cinr = cinr;
  s.preamble = preamble;
  return s;
}

// Runs whole scans in which a separate thread syncs to each candidate and collects its CID log
// before the scan is reported complete.
class CarrierScannerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SimulatedChip::instance().reset();
    network = SimulatedNetwork::install(SimulatedChip::instance());
    scanner = std::make_shared<WiMAXScannerOSTRO>();
    WiMAXScannerOSTRO::Thresholds t;
    // A station must have a CINR above this value to be ranked; one equal to it is left out.
    t.cinrSort = 5;
    t.freeSlot = 10;
    // Taken off the CINR of a congested station to give its effective CINR, so 25 becomes 19.
    t.congestionPenalty = 6;
    t.topUser = 1;
    t.topUserAlloc = 50;
    t.congestionType = 1;
    scanner->setThresholds(t);
    WiMAXScannerOSTRO::Timing timing;
    // Collection and polling are brief, so measuring ends quickly. The two limits are much longer,
    // so a slow machine does not turn an ordinary wait into a timeout.
    timing.collection = 0.05;
    timing.pollInterval = 0.002;
    timing.cidAnswerTimeout = 2.0;
    timing.syncWaitLimit = 5.0;
    scanner->setTiming(timing);
    scanner->setOwner(&owner);
    target = std::make_unique<Routing_Target>(scanner.get(), &owner);
    owner.device = WM_OpenWiMAXDevice(WM_Callback, target.get());
    gWiMAXDevice = target.get();
    // Both frequencies are in one bandwidth list and so belong to one subscan; the stations on
    // them are found by the same search.
    profiles.wimaxProfile = profileWith({{"centerfrequency10MHz", fnd::Value::arrayOf({"2600000", "2610000"})}});
    // The address of the base-class part is the one under which the notification is posted.
    auto* identity = static_cast<const void*>(static_cast<WiMAXScanner*>(scanner.get()));
    token = fnd::NotificationCenter::defaultCenter().addObserver(kScanCompleteNotification, identity,
                                                                 [this](const fnd::Notification&) { ++scans; });
  }
  // The observer is removed first, as it counts into this fixture. The measuring thread must have
  // ended before the device is closed and the members it works with are destroyed.
  void TearDown() override {
    fnd::NotificationCenter::defaultCenter().removeObserver(token);
    scanner->stopScan();
    scanner->waitForMeasuringThread();
    gWiMAXDevice = nullptr;
    CloseWiMAXDevice();
    SimulatedChip::instance().reset();
  }
  int countSent(uint16_t type, uint16_t subtype) {
    int n = 0;
    // The comparison adds 1 for a match and 0 otherwise.
    for (const auto& m : SimulatedChip::instance().sentMessages()) n += m.type == type && m.subtype == subtype;
    return n;
  }

  Recording_Controller controller;
  Profile_Manager profiles;
  Plain_Owner owner;
  std::shared_ptr<SimulatedNetwork> network;
  std::shared_ptr<WiMAXScannerOSTRO> scanner;
  std::unique_ptr<Routing_Target> target;
  fnd::NotificationCenter::Token token = 0;
  // Counts completed scans only. A stopped scan posts no completion, so the stop tests expect it
  // to stay 0.
  int scans = 0;
};

TEST_F(CarrierScannerTest, CongestionPenaltyChangesTheRanking) {
  // A is the strongest but its log shows a few users taking little of a full station; B is quiet.
  auto a = carrierStation(0xA, 2600000, -60, 25, 11);
  // The total is 420 against a limit of 378, and the top user has 100 of 420, 24%, which is under
  // 50%. Station A is therefore congested and drops from 25 to 19, below the 22 of B, whose log
  // uses only 50 slots.
  a.cidLog = frame(1, {{1, 100}, {2, 100}, {3, 100}, {4, 100}, {0, 20}});
  auto b = carrierStation(0xB, 2610000, -62, 22, 12);
  b.cidLog = frame(1, {{1, 50}});
  network->setBaseStations({a, b});
  ASSERT_TRUE(scanner->beginScanUsingMode(kScanModeNormal));
  ASSERT_TRUE(runMainLoopUntil([&] { return scans == 1; }));

  const fnd::Value best = scanner->result();
  EXPECT_EQ("0000000001CCDD0B", best[kBaseStationID].toString());
  // The capacity mark means the station was measured; it is set on the penalised station as well.
  EXPECT_TRUE(best[kCapacityChecked].toBool());
  EXPECT_EQ(22, best[kEffectiveCINR].toInteger());
  const fnd::Value all = scanner->baseStationsFromAllScans();
  EXPECT_EQ(19, all["0000000001CCDD0A"][kEffectiveCINR].toInteger());
  EXPECT_TRUE(all["0000000001CCDD0A"][kCapacityChecked].toBool());
  // The penalty goes into the effective value alone, and the measured CINR stays as the chip
  // reported it.
  EXPECT_EQ(25, all["0000000001CCDD0A"][kCINR].toInteger());
  EXPECT_TRUE(controller.logged("4G Scanner: Congestion detection is penalizing 0000000001CCDD0A, 2600.000000."));
  EXPECT_TRUE(controller.logged(
      "4G Scanner: Congestion detection has chosen 0000000001CCDD0B, 2610.000000 (22dB -62dBm) as the best candidate."));
  // Each station was synced to once, tracked once and synced down once.
  EXPECT_EQ(2, owner.syncRequests.load());
  EXPECT_EQ(2, countSent(41, 1));
  EXPECT_EQ(2, countSent(41, 2));
  // Type 3, subtype 1 is the sync down. A station left without one would keep the device synced
  // after the scan.
  EXPECT_EQ(2, countSent(3, 1));
  EXPECT_FALSE(scanner->isScanning());
}

TEST_F(CarrierScannerTest, NoStationAboveTheSortThresholdEmptiesTheList) {
  // Neither CINR is above the sort threshold of 5; the first station equals it and is dropped too.
  network->setBaseStations({carrierStation(1, 2600000, -60, 5, 1), carrierStation(2, 2610000, -60, 3, 2)});
  ASSERT_TRUE(scanner->beginScanUsingMode(kScanModeNormal));
  ASSERT_TRUE(runMainLoopUntil([&] { return scans == 1; }));
  EXPECT_TRUE(scanner->result().isNull());
  EXPECT_TRUE(controller.logged(
      "4G Scanner: Congestion detection has determined that there are no uncongested base stations."));
  // Stations are dropped before measuring, so the device is never synced to them. The scan still
  // completes, with a null result.
  EXPECT_EQ(0, owner.syncRequests.load());
}

TEST_F(CarrierScannerTest, CongestionTypeZeroRanksNothingAndMeasuresNothing) {
  // Starts from the fixture's thresholds, so the congestion type is the only difference.
  auto t = scanner->thresholds();
  t.congestionType = 0;
  scanner->setThresholds(t);
  network->setBaseStations({carrierStation(1, 2600000, -70, 20, 1), carrierStation(2, 2610000, -50, 20, 2)});
  ASSERT_TRUE(scanner->beginScanUsingMode(kScanModeNormal));
  ASSERT_TRUE(runMainLoopUntil([&] { return scans == 1; }));
  EXPECT_EQ(0, owner.syncRequests.load());
  // A missing effective CINR shows that the ranking step was skipped and not merely run without a
  // penalty.
  EXPECT_FALSE(scanner->result().contains(kEffectiveCINR));
  EXPECT_FALSE(controller.logged("4G Scanner: ~~~ Ordering Base Station List ~~~"));
}

TEST_F(CarrierScannerTest, SilentCIDTrackingStopsTheScanAndSyncsDown) {
  // Starts from the default timing, so the sync wait limit is not the fixture's value. The answer
  // timeout is shortened because this test has to sit through it.
  auto t = WiMAXScannerOSTRO::Timing();
  t.collection = 0.01;
  t.pollInterval = 0.002;
  t.cidAnswerTimeout = 0.2;
  scanner->setTiming(t);
  network->silenceCIDTracking(true);
  network->setBaseStations({carrierStation(1, 2600000, -60, 20, 1)});
  ASSERT_TRUE(scanner->beginScanUsingMode(kScanModeNormal));
  ASSERT_TRUE(runMainLoopUntil([&] { return controller.logged("4G Scanner: *****Timeout Waiting For CID Tracking Start*****"); }));
  // The timeout is logged while the thread is still at work. The checks below are valid only once
  // it has stopped the scan and synced down.
  scanner->waitForMeasuringThread();
  EXPECT_FALSE(scanner->isScanning());
  EXPECT_FALSE(owner.isSynced());
  EXPECT_EQ(1, countSent(3, 1));
  // Gives a wrongly queued completion time to arrive before the count is checked.
  runMainLoopUntil([] { return false; }, 0.05);
  EXPECT_EQ(0, scans);
}

TEST_F(CarrierScannerTest, StationThatCannotBeSyncedIsTriedAgainUntilStopped) {
  network->setSyncRefused(true);
  network->setBaseStations({carrierStation(1, 2600000, -60, 20, 1)});
  ASSERT_TRUE(scanner->beginScanUsingMode(kScanModeNormal));
  // There is only one station, so a third sync request proves that the same one is tried again
  // after a refusal.
  ASSERT_TRUE(runMainLoopUntil([&] { return owner.syncRequests.load() >= 3; }));
  EXPECT_TRUE(scanner->isScanning());
  // Nothing else ends this scan: as long as the sync is refused, the station keeps being retried.
  scanner->stopScan();
  scanner->waitForMeasuringThread();
  // The end of the thread need not be the end of the scan, so the main loop runs until the scanner
  // reports that it has stopped.
  runMainLoopUntil([&] { return !scanner->isScanning(); });
  EXPECT_FALSE(scanner->isScanning());
  EXPECT_EQ(0, scans);
}

}  // namespace
}  // namespace wimax
