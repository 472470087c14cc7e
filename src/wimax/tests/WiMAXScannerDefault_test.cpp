// The general network scanner against the simulated chip: the frequency plan, the search requests,
// culling by CINR and NAP, accumulation, the two notifications, stopping, and refused or broken
// answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "foundation/NotificationCenter.h"
#include "sim/wimaxapi/SimulatedNetwork.h"
#include "support/WiMAX_Test_Support.h"
#include "wimax/WiMAXScannerDefault.h"

namespace wimax {
namespace {

using sim::wimax::SimBaseStation;
using sim::wimax::SimulatedChip;
using sim::wimax::SimulatedNetwork;
using namespace test;

// Builds the BSID from the three low bytes of nap, highest first, then the fixed bytes AA BB and
// last. NAP 0x000102 with last 2 gives 00 01 02 AA BB 02, which the scanner reports as
// "0000000102AABB02", two zero bytes in front. Stations of one NAP differ in last alone, so it
// must be unique among them.
SimBaseStation station(uint32_t nap, uint8_t last, uint32_t frequency, uint32_t bandwidth, int32_t rssi, int32_t cinr,
                       uint32_t preamble = 7) {
  SimBaseStation s;
  s.bsid[0] = static_cast<uint8_t>(nap >> 16);
  s.bsid[1] = static_cast<uint8_t>(nap >> 8);
  s.bsid[2] = static_cast<uint8_t>(nap);
  s.bsid[3] = 0xAA;
  s.bsid[4] = 0xBB;
  s.bsid[5] = last;
  s.frequency = frequency;
  s.bandwidth = bandwidth;
  s.rssi = rssi;
  s.cinr = cinr;
  s.preamble = preamble;
  return s;
}

// An empty list gives an empty array, not a null value. The culling test depends on the
// difference: a null NAP list means no filtering, an empty one drops every station.
fnd::Value texts(std::initializer_list<const char*> items) {
  fnd::Value::Array a;
  for (const char* i : items) a.push_back(i);
  return fnd::Value(std::move(a));
}

class ScannerTest : public ::testing::Test {
 protected:
  // The chip is reset before the simulated network is installed on it, and the device is opened
  // with the routing target as callback context, so the target has to exist by then. The same
  // target becomes gWiMAXDevice.
  void SetUp() override {
    SimulatedChip::instance().reset();
    network = SimulatedNetwork::install(SimulatedChip::instance());
    scanner = std::make_shared<WiMAXScannerDefault>();
    scanner->setOwner(&owner);
    scanner->setScanModeTimeout(5.0);
    target = std::make_unique<Routing_Target>(scanner.get(), &owner);
    owner.device = WM_OpenWiMAXDevice(WM_Callback, target.get());
    gWiMAXDevice = target.get();
    // Notifications are matched by sender address. The cast to WiMAXScanner comes first because a
    // base-class pointer may hold another address than the derived one, and a void pointer no
    // longer adjusts for that.
    auto* identity = static_cast<const void*>(static_cast<WiMAXScanner*>(scanner.get()));
    // Both observers write into one list, so a test can check the order of the notifications as
    // well as their number. A subscan adds "sub", or "sub:last" when its user info marks it as the
    // last one.
    tokens.push_back(fnd::NotificationCenter::defaultCenter().addObserver(
        kSubscanCompleteNotification, identity,
        [this](const fnd::Notification& n) { events.push_back(n.userInfo[kWasLastSubscan].toBool() ? "sub:last" : "sub"); }));
    tokens.push_back(fnd::NotificationCenter::defaultCenter().addObserver(
        kScanCompleteNotification, identity, [this](const fnd::Notification&) { events.push_back("scan"); }));
    // The defaults are shared by the whole process. A minimum CINR or roaming setting left behind
    // by another test would change the culling or the frequency plan here.
    fnd::UserDefaults::standardUserDefaults().removeObjectForKey("WiMAX Minimum CINR");
    fnd::UserDefaults::standardUserDefaults().removeObjectForKey("Roaming Allow International");
  }
  // The observers go first because their lambdas capture this fixture. The device is closed while
  // the target, its callback context, is still alive; the members are destroyed only after this
  // method returns.
  void TearDown() override {
    for (auto t : tokens) fnd::NotificationCenter::defaultCenter().removeObserver(t);
    gWiMAXDevice = nullptr;
    CloseWiMAXDevice();
    SimulatedChip::instance().reset();
    fnd::UserDefaults::standardUserDefaults().removeObjectForKey("WiMAX Minimum CINR");
    fnd::UserDefaults::standardUserDefaults().removeObjectForKey("Roaming Allow International");
  }
  // Waits for the newest event to be "scan". An entry left by an earlier scan satisfies the wait
  // too, so clear events before waiting for another one.
  bool scanDone() {
    return runMainLoopUntil([&] { return !events.empty() && events.back() == "scan"; });
  }
  // The search requests the chip received: (bandwidths, frequencies) each.
  std::vector<std::pair<std::vector<uint32_t>, std::vector<uint32_t>>> searchRequests() {
    // Decodes each search request from its raw payload, so the tests compare what was really sent
    // and not the scanner's own idea of its plan.
    std::vector<std::pair<std::vector<uint32_t>, std::vector<uint32_t>>> out;
    for (const auto& m : SimulatedChip::instance().sentMessages()) {
      // Type 1, subtype 1 is the search request. Scan-mode requests and the search abort, type 1
      // subtype 2, are passed over.
      if (m.type != 1 || m.subtype != 1) continue;
      // The size is fixed whatever the counts say: the frequencies start at byte 44, and 44 + 4 *
      // 120 = 524 leaves room for 120 of them.
      EXPECT_EQ(524u, m.payload.size());
      EXPECT_EQ(0u, sim::wimax::getU32(m.payload.data()));
      EXPECT_EQ(2u, sim::wimax::getU32(m.payload.data() + 4));
      // The bandwidth count is at byte 8 with its values from byte 12, and the frequency count at
      // byte 40 with its values from byte 44. That leaves (40 - 12) / 4 = 7 bandwidth slots; slots
      // past the count are not looked at.
      std::vector<uint32_t> bw, fr;
      for (uint32_t i = 0; i < sim::wimax::getU32(m.payload.data() + 8); ++i)
        bw.push_back(sim::wimax::getU32(m.payload.data() + 12 + 4 * i));
      for (uint32_t i = 0; i < sim::wimax::getU32(m.payload.data() + 40); ++i)
        fr.push_back(sim::wimax::getU32(m.payload.data() + 44 + 4 * i));
      out.push_back({bw, fr});
    }
    return out;
  }
  // The dictionary is dereferenced unchecked, so stations must hold one. The IDs come out in the
  // dictionary's own order, which the tests expect to be ascending and not by signal strength.
  std::vector<std::string> resultIDs(const fnd::Value& stations) {
    std::vector<std::string> ids;
    for (const auto& [id, s] : *stations.dictionary()) ids.push_back(id);
    return ids;
  }

  Recording_Controller controller;
  Profile_Manager profiles;
  Plain_Owner owner;
  std::shared_ptr<SimulatedNetwork> network;
  std::shared_ptr<WiMAXScannerDefault> scanner;
  // Gets raw pointers to the scanner and the owner. It is declared after both and is therefore
  // destroyed before them.
  std::unique_ptr<Routing_Target> target;
  std::vector<fnd::NotificationCenter::Token> tokens;
  std::vector<std::string> events;
};

// Sorts raw records with qsort, as the comparator takes untyped pointers to encoded records and
// not to _BSINFO objects.
TEST(BSIDStrengthCompareTest, SortsByCinrHighestFirst) {
  std::vector<uint8_t> records(3 * kBSInfoSize, 0);
  const int32_t cinrs[3] = {12, 20, 12};
  for (int i = 0; i < 3; ++i) {
    _BSINFO r{};
    r.s32CINR = cinrs[i];
    // Gives the two records of CINR 12 different contents. The comparator must still return 0 for
    // them, which shows that CINR alone decides. qsort promises no order among equals, so their
    // preamble indexes are not checked after sorting.
    r.u32PreambleIndex = static_cast<uint32_t>(i);
    BSINFO_Write(r, records.data() + i * kBSInfoSize);
  }
  std::qsort(records.data(), 3, kBSInfoSize, BSIDStrengthCompare);
  EXPECT_EQ(20, BSINFO_Read(records.data()).s32CINR);
  EXPECT_EQ(12, BSINFO_Read(records.data() + kBSInfoSize).s32CINR);
  EXPECT_EQ(12, BSINFO_Read(records.data() + 2 * kBSInfoSize).s32CINR);
  EXPECT_EQ(0, BSIDStrengthCompare(records.data() + kBSInfoSize, records.data() + 2 * kBSInfoSize));
}

TEST(BaseStationInfoTest, DictionaryFromRecord) {
  _BSINFO r{};
  // The first two bytes are non-zero to show where the NAP lies: they appear in the ID text, but
  // the NAP comes from bytes 2 to 4, here 00 01 02.
  const uint8_t id[8] = {0xFF, 0xEE, 0x00, 0x01, 0x02, 0x1A, 0x2B, 0x3C};
  std::memcpy(r.aucBSID, id, 8);
  r.u32PreambleIndex = 12;
  r.u32CenterFrequency = 2496500;
  r.u32Bandwidth = 8750;
  r.s32RelativeSignalStrength = -71;
  r.s32CINR = -3;
  r.u32DcdChangeCount = 4;
  r.u32NspChangeCount = 5;
  const fnd::Value d = WiMAX_Base_Station_Info(r);
  EXPECT_EQ("FFEE0001021A2B3C", d[kBaseStationID].toString());
  EXPECT_EQ(0x000102, d[kNAPID].toInteger());
  // The record holds kHz and the dictionary MHz: 2496500 / 1000 = 2496.5. The comparison is made
  // in float because the value is a real number.
  EXPECT_FLOAT_EQ(2496.5f, static_cast<float>(d[kCenterFrequency].toReal()));
  EXPECT_EQ(8750, d[kBandwidth].toInteger());
  EXPECT_EQ(-71, d[kRSS].toInteger());
  EXPECT_EQ(-3, d[kCINR].toInteger());
  EXPECT_EQ(12, d[kPreambleIndex].toInteger());
  EXPECT_EQ(4, d[kDCDChangeCount].toInteger());
  EXPECT_EQ(5, d[kNSPChangeCount].toInteger());
  // The text form keeps its leading zeros and has six hex digits, while the dictionary entry above
  // is the plain integer 258.
  EXPECT_EQ("000102", BSINFO_NAPIDText(r));
}

// Runs several profiles through one scanner and compares the search requests the chip received, in
// order. Each expected entry is one subscan: its bandwidths in kHz and its frequencies in kHz.
TEST_F(ScannerTest, FrequencyPlanBecomesSubscansInOrder) {
  struct Case {
    const char* name;
    fnd::Value profile;
    bool allowInternational;
    std::vector<std::pair<std::vector<uint32_t>, std::vector<uint32_t>>> expected;
  };
  fnd::Value::Array international;
  // Fifteen regions, each with a frequency of its own from 3000001 to 3000015. The expected plan
  // ends at 3000014, so a request for region 15 would show up as an extra entry.
  for (int i = 1; i <= 15; ++i) {
    fnd::Value region = fnd::Value::Dictionary{};
    region.set("centerfrequency7MHz", std::to_string(3000000 + i));
    international.push_back(region);
  }
  std::vector<std::pair<std::vector<uint32_t>, std::vector<uint32_t>>> allRegions = {{{10000}, {2600000}}};
  // The regions follow the home list, each as a subscan of its own and not merged into one 7000
  // kHz request.
  for (uint32_t i = 1; i <= 14; ++i) allRegions.push_back({{7000}, {3000000 + i}});
  // In the first case 10 MHz comes before 5 MHz although the profile names them the other way
  // round, the general list is ignored beside the bandwidth keys, and " 2496000 kHz" is read as
  // 2496000. In the third case only the text "1" enables a bandwidth: "0" and "true" do not, which
  // leaves 10000 and 5000 in a single request. An empty list counts as no list.
  const std::vector<Case> cases = {
      {"bandwidth keys in their order",
       profileWith({{"centerfrequency5MHz", texts({"2510000"})},
                    {"centerfrequency10MHz", texts({" 2496000 kHz", "2506000"})},
                    {"centerfrequency", texts({"1"})}}),
       false,
       {{{10000}, {2496000, 2506000}}, {{5000}, {2510000}}}},
      {"one text is a one-element list",
       profileWith({{"centerfrequency875MHz", "2600000"}}),
       false,
       {{{8750}, {2600000}}}},
      {"general list with the enabled bandwidths",
       profileWith({{"centerfrequency", texts({"2496000", "2506000"})},
                    {"bw10MHz", "1"}, {"bw875MHz", "0"}, {"bw7MHz", "true"}, {"bw5MHz", "1"}}),
       false,
       {{{10000, 5000}, {2496000, 2506000}}}},
      {"no frequency list, no request", profileWith({{"bw10MHz", "1"}, {"centerfrequency10MHz", texts({})}}), false, {}},
      {"regions 1 to 14 only with international roaming allowed",
       profileWith({{"centerfrequency10MHz", texts({"2600000"})}, {"international", fnd::Value(international)}}),
       true,
       allRegions},
      {"no regions without international roaming",
       profileWith({{"centerfrequency10MHz", texts({"2600000"})}, {"international", fnd::Value(international)}}),
       false,
       {{{10000}, {2600000}}}},
  };
  network->holdSearches(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The scanner and chip are shared by all cases, so both logs are emptied; otherwise requests
    // and events of the case before would be compared too.
    SimulatedChip::instance().clearSentMessages();
    events.clear();
    if (c.allowInternational)
      fnd::UserDefaults::standardUserDefaults().setInteger("Roaming Allow International", 1);
    else
      fnd::UserDefaults::standardUserDefaults().removeObjectForKey("Roaming Allow International");
    profiles.wimaxProfile = c.profile;
    ASSERT_TRUE(scanner->beginScanUsingMode(kScanModeNormal));
    if (c.expected.empty()) {
      // Nothing to search for: the scan has already ended, with no station.
      EXPECT_EQ(0u, scanner->subscans().size());
      // These checks run without turning the main loop, so both notifications must have been
      // posted before beginScanUsingMode returned. It still returns true for an empty plan.
      EXPECT_FALSE(scanner->isScanning());
      EXPECT_EQ((std::vector<std::string>{"sub:last", "scan"}), events);
      EXPECT_TRUE(scanner->result().isNull());
    } else {
      ASSERT_TRUE(scanDone());
    }
    EXPECT_EQ(c.expected, searchRequests());
  }
}

TEST_F(ScannerTest, RecentFrequencyIsScannedFirstOnce) {
  // The plan alone makes one request, so any second request in this test comes from the recent
  // frequency.
  profiles.wimaxProfile = profileWith({{"centerfrequency10MHz", texts({"2600000"})}});
  owner.recent = true;
  owner.lastFrequency = 0.0f;
  owner.lastBandwidth = 10000;
  // Called before any scan has begun, when the scanner has not yet taken its copy of the profile;
  // it must cope with that and build no subscans.
  scanner->buildScan();
  EXPECT_EQ(0u, scanner->subscans().size());  // no profile copy before a scan begins
  ASSERT_TRUE(scanner->beginScanUsingMode(kScanModeNormal));
  ASSERT_TRUE(scanDone());
  EXPECT_TRUE(owner.recent);  // a last frequency of 0.0 leaves the flag set
  EXPECT_EQ(1u, searchRequests().size());

  SimulatedChip::instance().clearSentMessages();
  events.clear();
  // The last frequency is given in kHz, like the plan. Now that it is not 0.0, it makes a subscan
  // with its own bandwidth of 8750, ahead of the 10000 kHz one from the profile.
  owner.lastFrequency = 2496000.0f;
  owner.lastBandwidth = 8750;
  ASSERT_TRUE(scanner->beginScanUsingMode(kScanModeNormal));
  ASSERT_TRUE(scanDone());
  // The flag is cleared once the frequency has been used, so a later scan would not put it first
  // again.
  EXPECT_FALSE(owner.recent);
  using Requests = std::vector<std::pair<std::vector<uint32_t>, std::vector<uint32_t>>>;
  EXPECT_EQ((Requests{{{8750}, {2496000}}, {{10000}, {2600000}}}), searchRequests());
}

TEST_F(ScannerTest, SearchPicksTheStrongestAfterCulling) {
  profiles.wimaxProfile = profileWith({{"centerfrequency10MHz", texts({"2600000"})},
                                       {"centerfrequency5MHz", texts({"2500000"})},
                                       {"napids", texts({"000102"})},
                                       {"UseNapFiltering", "Yes"}});
  // Station 6 has the best CINR of all, 35, but 2700000 is never searched. After culling, stations
  // 1, 2 and 5 remain with CINR 15, 25 and 18, so station 2 must win.
  network->setBaseStations({
      station(0x000102, 1, 2600000, 10000, -60, 15),
      station(0x000102, 2, 2600000, 10000, -55, 25),
      station(0x000999, 3, 2600000, 10000, -50, 30),  // foreign NAP: culled
      station(0x000102, 4, 2500000, 5000, -80, 2),    // below the threshold: culled
      station(0x000102, 5, 2500000, 5000, -70, 18),
      station(0x000102, 6, 2700000, 10000, -40, 35),  // not on the plan
  });
  fnd::UserDefaults::standardUserDefaults().setInteger("WiMAX Minimum CINR", 5);
  ASSERT_TRUE(scanner->beginScanUsingMode(kScanModeNormal));
  ASSERT_TRUE(scanDone());
  // The profile has two bandwidth lists, hence two subscans; only the second is marked as the
  // last, and the scan notification follows it.
  EXPECT_EQ((std::vector<std::string>{"sub", "sub:last", "scan"}), events);
  // The scanner passes its limits on to the owner: the minimum CINR read from the defaults, 5, and
  // -128 for RSSI.
  EXPECT_EQ(5, owner.cinr);
  EXPECT_EQ(-128, owner.rssi);
  const fnd::Value best = scanner->result();
  EXPECT_EQ("0000000102AABB02", best[kBaseStationID].toString());
  EXPECT_EQ(25, best[kCINR].toInteger());
  EXPECT_EQ(-55, best[kRSS].toInteger());
  // Holds the survivors of both subscans: 1 and 2 from the 10 MHz search and 5 from the 5 MHz one.
  EXPECT_EQ((std::vector<std::string>{"0000000102AABB01", "0000000102AABB02", "0000000102AABB05"}),
            resultIDs(scanner->baseStationsFromAllScans()));
  // The log names index and CINR. Station 4 is listed before station 5, yet its CINR of 2 has
  // index 1, which fits records ordered by CINR before culling: 18 at index 0, then 2.
  EXPECT_TRUE(controller.logged("1 : 2 is below mCinrThreshold."));  // second record of its response
  EXPECT_TRUE(controller.logged("000999 is not in (000102)"));
  EXPECT_TRUE(controller.logged("Read mCinrThreshold 5"));
  EXPECT_TRUE(controller.logged("4G Scanner: ====================Scan Complete===================="));
  EXPECT_FALSE(scanner->isScanning());

  // A later scan where the strongest station has faded: the result follows, the all-scans list
  // keeps every station seen.
  network->setBaseStations({station(0x000102, 1, 2600000, 10000, -60, 15)});
  events.clear();
  ASSERT_TRUE(scanner->beginScanUsingMode(kScanModeNormal));
  ASSERT_TRUE(scanDone());
  // The result is worked out from the latest scan only. Station 2 is gone from the air and can no
  // longer win with its old CINR of 25.
  EXPECT_EQ("0000000102AABB01", scanner->result()[kBaseStationID].toString());
  EXPECT_EQ(3u, scanner->baseStationsFromAllScans().size());
}

// Each case runs one scan with a single frequency, so only the minimum CINR and the NAP list
// decide which stations are kept.
TEST_F(ScannerTest, CullingRules) {
  struct Case {
    const char* name;
    fnd::Value napids;  // null: no NAP filtering
    std::optional<int> minimumCinr;
    std::vector<SimBaseStation> stations;
    std::vector<std::string> kept;  // last BSID bytes, in order
  };
  // The limit itself passes: 10 is kept and 9 dropped for a minimum of 10, and -32 against -33
  // shows the default. NAP 0 is dropped even though the list names it twice. In the last case the
  // empty entry does no harm, "1b" is read as hexadecimal 0x1b, and station 2 leads with CINR 5
  // against 3.
  const std::vector<Case> cases = {
      {"CINR equal to the threshold passes", {}, 10,
       {station(1, 1, 2600000, 10000, -60, 10), station(1, 2, 2600000, 10000, -60, 9)}, {"01"}},
      {"default threshold -32", {}, std::nullopt,
       {station(1, 1, 2600000, 10000, -60, -32), station(1, 2, 2600000, 10000, -60, -33)}, {"01"}},
      {"empty NAP list drops every station", texts({}), std::nullopt,
       {station(1, 1, 2600000, 10000, -60, 30)}, {}},
      {"NAP 000000 never passes", texts({"0", "000000"}), std::nullopt,
       {station(0, 1, 2600000, 10000, -60, 30), station(1, 2, 2600000, 10000, -60, 3)}, {}},
      {"NAP list entries in any hex spelling", texts({"", "0x000001", "1b"}), std::nullopt,
       {station(1, 1, 2600000, 10000, -60, 3), station(0x1b, 2, 2600000, 10000, -60, 5),
        station(2, 3, 2600000, 10000, -60, 9)},
       {"02", "01"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    events.clear();
    // The default has to be removed, not just left alone, or the minimum of 10 from the first case
    // would replace -32 in the cases after it.
    if (c.minimumCinr)
      fnd::UserDefaults::standardUserDefaults().setInteger("WiMAX Minimum CINR", *c.minimumCinr);
    else
      fnd::UserDefaults::standardUserDefaults().removeObjectForKey("WiMAX Minimum CINR");
    fnd::Value profile = profileWith({{"centerfrequency10MHz", texts({"2600000"})}});
    // A null list leaves out both keys. An empty array still switches filtering on, and then no
    // NAP matches.
    if (!c.napids.isNull()) {
      profile.set("napids", c.napids);
      profile.set("UseNapFiltering", "1");
    }
    profiles.wimaxProfile = profile;
    network->setBaseStations(c.stations);
    // The all-scans list grows from scan to scan, so every case needs a new scanner to start with
    // an empty one.
    auto fresh = std::make_shared<WiMAXScannerDefault>();
    fresh->setOwner(&owner);
    // Chip callbacks reach a scanner through the target. Without this line the responses would go
    // to the fixture's scanner and this scan would never complete.
    target->scanner = fresh.get();
    auto* identity = static_cast<const void*>(static_cast<WiMAXScanner*>(fresh.get()));
    bool complete = false;
    // The fixture's observers listen to another sender, so this scanner needs its own. It is
    // removed right after the wait because the lambda refers to a local variable.
    auto token = fnd::NotificationCenter::defaultCenter().addObserver(kScanCompleteNotification, identity,
                                                                      [&](const fnd::Notification&) { complete = true; });
    ASSERT_TRUE(fresh->beginScanUsingMode(kScanModeNormal));
    ASSERT_TRUE(runMainLoopUntil([&] { return complete; }));
    fnd::NotificationCenter::defaultCenter().removeObserver(token);
    const fnd::Value result = fresh->result();
    // The order of the kept stations shows in the result (the first) and the all-scans list (all).
    std::vector<std::string> all;
    const fnd::Value stations = fresh->baseStationsFromAllScans();
    // An ID has 16 hex digits. Skipping 14 leaves the last byte: "0000000001AABB02" becomes "02".
    for (const auto& [id, s] : *stations.dictionary()) all.push_back(id.substr(14));
    // The dictionary is in ID order while kept is in order of strength, so a sorted copy is
    // compared here and the strongest one is checked separately below.
    std::vector<std::string> expectedSorted = c.kept;
    std::sort(expectedSorted.begin(), expectedSorted.end());
    EXPECT_EQ(expectedSorted, all);
    if (c.kept.empty())
      EXPECT_TRUE(result.isNull());
    else
      EXPECT_EQ(c.kept.front(), result[kBaseStationID].toString().substr(14));
    // Routes callbacks back to the fixture's scanner before the case's own one goes out of scope.
    target->scanner = scanner.get();
  }
}

TEST_F(ScannerTest, ResponseWithFlagZeroAdvancesNothing) {
  profiles.wimaxProfile = profileWith({{"centerfrequency10MHz", texts({"2600000"})}});
  network->setBaseStations({station(1, 1, 2600000, 10000, -60, 15)});
  // The flag travels in the second word of a search response; the hand-made answers in the
  // truncation test set it to 1 to get their records accepted.
  network->setSearchFlag(0);
  ASSERT_TRUE(scanner->beginScanUsingMode(kScanModeNormal));
  SimulatedChip::instance().waitUntilIdle();
  // The predicate is never true, so this simply runs the main loop for 0.1 seconds. A notification
  // wrongly queued by the response would arrive in that time.
  runMainLoopUntil([] { return false; }, 0.1);
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(scanner->isScanning());
  EXPECT_TRUE(scanner->baseStationsFromAllScans().size() == 0);
  scanner->stopScan();  // no search results pending any more: stops at once
  EXPECT_FALSE(scanner->isScanning());
  EXPECT_TRUE(controller.logged("4G Scanner: Scan stopped. No ready device, or no search results pending."));
}

// Stopping during a search does not end the scan at once: the scanner asks the chip to abort and
// stays in the scan until the pending response comes in.
TEST_F(ScannerTest, StopWhileSearchingEndsSilentlyWithTheNextResponse) {
  profiles.wimaxProfile = profileWith({{"centerfrequency10MHz", texts({"2600000"})},
                                       {"centerfrequency5MHz", texts({"2500000"})}});
  network->setBaseStations({station(1, 1, 2600000, 10000, -60, 15)});
  // Keeps the first search unanswered, so that stopScan finds a scan that is really waiting.
  network->holdSearches(true);
  ASSERT_TRUE(scanner->beginScanUsingMode(kScanModeNormal));
  // Lets the chip take in the search request first. The abort can then be expected as the last
  // message sent.
  SimulatedChip::instance().waitUntilIdle();
  scanner->stopScan();
  EXPECT_TRUE(controller.logged("4G Scanner: Stopping scan with search abort request."));
  const auto sent = SimulatedChip::instance().sentMessages();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(1, sent.back().type);
  EXPECT_EQ(2, sent.back().subtype);
  // The response is delivered through the main loop, so the loop has to run before isScanning can
  // turn false.
  ASSERT_TRUE(runMainLoopUntil([&] { return !scanner->isScanning(); }));
  runMainLoopUntil([] { return false; }, 0.1);
  // Neither the subscan nor the scan notification may follow a stop, not even for the response
  // that ended the scan.
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(1u, searchRequests().size());  // the second subscan never started
}

// No response to the held search can arrive after the unplugging, so stopScan must not wait for
// one.
TEST_F(ScannerTest, ChipVanishingMidSearchEndsTheSearchCleanly) {
  profiles.wimaxProfile = profileWith({{"centerfrequency10MHz", texts({"2600000"})}});
  network->holdSearches(true);
  ASSERT_TRUE(scanner->beginScanUsingMode(kScanModeNormal));
  SimulatedChip::instance().unplug();
  SimulatedChip::instance().waitUntilIdle();
  owner.sdkStarted = false;  // the controller stops its SDK when the device is gone
  owner.device = 0;
  scanner->stopScan();
  // With the SDK stopped and no device, the scan ends inside stopScan, without any turn of the
  // main loop.
  EXPECT_FALSE(scanner->isScanning());
  EXPECT_FALSE(scanner->beginScanUsingMode(kScanModeNormal));
  runMainLoopUntil([] { return false; }, 0.1);
  EXPECT_TRUE(events.empty());
}

TEST_F(ScannerTest, ResponseWithoutProfileCompletesWithNoStations) {
  // No profile, so no plan; the last connected frequency still makes one subscan whose response
  // arrives with no profile to judge it by.
  profiles.wimaxProfile = {};
  owner.recent = true;
  owner.lastFrequency = 2600000.0f;
  owner.lastBandwidth = 10000;
  network->setBaseStations({station(1, 1, 2600000, 10000, -60, 15)});
  // A missing profile does not prevent a scan from starting. The station on this frequency has a
  // CINR of 15, yet it is not kept.
  ASSERT_TRUE(scanner->beginScanUsingMode(kScanModeNormal));
  ASSERT_TRUE(scanDone());
  using Requests = std::vector<std::pair<std::vector<uint32_t>, std::vector<uint32_t>>>;
  EXPECT_EQ((Requests{{{10000}, {2600000}}}), searchRequests());
  EXPECT_EQ((std::vector<std::string>{"sub:last", "scan"}), events);
  EXPECT_TRUE(controller.logged("Search complete, but no profile"));
  EXPECT_TRUE(scanner->result().isNull());
  EXPECT_EQ(0u, scanner->baseStationsFromAllScans().size());
}

TEST_F(ScannerTest, TruncatedResponsesAreNeverReadPastTheirEnd) {
  profiles.wimaxProfile = profileWith({{"centerfrequency10MHz", texts({"2600000"})}});
  // Count 5, two records present.
  std::vector<uint8_t> payload(8 + 2 * 36, 0);
  // The response starts with the record count at byte 0 and the flag at byte 4; records of 36
  // bytes follow from byte 8.
  sim::wimax::putU32(payload, 0, 5);
  sim::wimax::putU32(payload, 4, 1);
  for (int i = 0; i < 2; ++i) {
    // Byte 7 of a record is the last byte of its BSID. The two must differ, since stations are
    // stored by ID and equal ones would become a single entry.
    payload[8 + 36 * i + 7] = static_cast<uint8_t>(i + 1);
    // The CINR is at byte 24 of a record. The values are 10 and 11, so the second record must be
    // the result.
    sim::wimax::putU32(payload, 8 + 36 * i + 24, static_cast<uint32_t>(10 + i));
  }
  network->setRawSearchAnswer(payload);
  ASSERT_TRUE(scanner->beginScanUsingMode(kScanModeNormal));
  ASSERT_TRUE(scanDone());
  EXPECT_EQ(2u, scanner->baseStationsFromAllScans().size());
  EXPECT_EQ(11, scanner->result()[kCINR].toInteger());
  EXPECT_TRUE(controller.logged("TYPE_NETWORK_SEARCH : count 5 but only 2 records in the response"));

  // A response too short for its count and flag is logged and ignored; a negative count is none.
  events.clear();
  // Three payload bytes cannot hold count and flag. The log line speaks of 7 bytes because it also
  // counts the four in front of the payload.
  network->setRawSearchAnswer(std::vector<uint8_t>{1, 0, 0});
  ASSERT_TRUE(scanner->beginScanUsingMode(kScanModeNormal));
  SimulatedChip::instance().waitUntilIdle();
  EXPECT_TRUE(controller.logged("TYPE_NETWORK_SEARCH : response of 7 bytes is too short"));
  EXPECT_TRUE(scanner->isScanning());
  // The ignored response did not end the scan, and a new scan is refused while one is running, so
  // this one has to be stopped first.
  scanner->stopScan();
  std::vector<uint8_t> negative(8, 0);
  // As a signed 16-bit number 0xFFFF is -1. Taken as unsigned it would announce 65535 records in a
  // response that has none.
  sim::wimax::putU32(negative, 0, 0xFFFF);
  sim::wimax::putU32(negative, 4, 1);
  network->setRawSearchAnswer(negative);
  ASSERT_TRUE(scanner->beginScanUsingMode(kScanModeNormal));
  ASSERT_TRUE(scanDone());
  EXPECT_TRUE(scanner->result().isNull());
}

TEST_F(ScannerTest, ScanModeAnswerGatesTheScan) {
  profiles.wimaxProfile = profileWith({{"centerfrequency10MHz", texts({"2600000"})}});
  EXPECT_FALSE(scanner->isScanningLowPower());
  // Holding the search keeps the low-power scan running, so the second beginScanUsingMode meets a
  // scan in progress.
  network->holdSearches(true);
  ASSERT_TRUE(scanner->beginScanUsingMode(kScanModeLowPower));
  EXPECT_TRUE(scanner->isScanningLowPower());
  EXPECT_FALSE(scanner->beginScanUsingMode(kScanModeNormal));
  EXPECT_TRUE(controller.logged("4G Scanner: Can't start a new scan while already scanning!"));
  // Holding is switched off before the waiting search is released, so later searches are answered
  // without a release.
  network->holdSearches(false);
  network->releaseSearch();
  ASSERT_TRUE(scanDone());
  EXPECT_FALSE(scanner->isScanningLowPower());

  // No answer: the scan does not start.
  network->silenceScanMode(true);
  // beginScanUsingMode waits for the scan-mode answer itself, so the limit is cut from the
  // fixture's 5 seconds to 0.2.
  scanner->setScanModeTimeout(0.2);
  SimulatedChip::instance().clearSentMessages();
  EXPECT_FALSE(scanner->beginScanUsingMode(kScanModeNormal));
  EXPECT_FALSE(scanner->isScanning());
  EXPECT_TRUE(controller.logged("4G Scanner: ***Timed out while waiting for \"set scan mode\" response!***"));
  EXPECT_TRUE(controller.logged("4G Scanner: Can't start a new scan because setting the scan mode failed."));
  EXPECT_TRUE(searchRequests().empty());

  // A refused scan-mode request lets the scan go ahead in the mode in force.
  SimulatedChip::instance().refuseSends(1, 6, -29, 1);
  // Scan-mode answers are still silenced here. The scan can start only because a refused request
  // is not waited for.
  EXPECT_TRUE(scanner->beginScanUsingMode(kScanModeNormal));
  ASSERT_TRUE(scanDone());

  // Without a started SDK nothing happens.
  owner.sdkStarted = false;
  EXPECT_FALSE(scanner->beginScanUsingMode(kScanModeNormal));
}

}  // namespace
}  // namespace wimax
