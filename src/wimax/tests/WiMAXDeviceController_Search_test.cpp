// Network search and auto-connect in virtual time against the simulated chip: the search decision,
// the strongest station after culling, roaming from its NAP, the fall-back to 3G after empty
// searches, the low-power scan with the switch to 4G, the exit thresholds, and the chip vanishing
// mid-search.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/WiMAX_Controller_Fixture.h"

namespace wimax {
namespace {

using namespace test;
using sim::wimax::SimulatedChip;

// Each test starts from a profile with two centre frequencies and two home NAPs with filtering on,
// and a test that needs another plan replaces it before the search concerned. Searches are then
// driven by moving virtual time in steps of 7.0, the interval after which the search timer makes
// its next decision.
class Search : public WiMAX_Controller_Test {
 protected:
  // The base SetUp has to run first, because it prepares the fixture that the profile is then
  // written into.
  void SetUp() override {
    WiMAX_Controller_Test::SetUp();
    profiles.wimaxProfile = profileWith({{"centerfrequency10MHz", fnd::Value::arrayOf({"2600000", "2610000"})},
                                         {"napids", fnd::Value::arrayOf({"000102", "000103"})},
                                         {"UseNapFiltering", "Yes"}});
  }
  // Counts the search requests the chip has received since its message record was last cleared. A
  // decision that was skipped therefore shows up as an unchanged number.
  size_t searches() { return sent(1, 1).size(); }
};

// Four stations compete. 0x000999 falls to the NAP filter although it has the best CINR, and
// station 4 falls to the minimum of 8 with its CINR of 7. Of the two left, 20 beats 12, so station
// 3 wins.
TEST_F(Search, PicksTheStrongestStationAfterCullingAndSeesRoamingFromItsNAP) {
  controller.setFeature("EnableWimaxRoamingFeature", "1", false);
  fnd::UserDefaults::standardUserDefaults().setInteger("WiMAX Minimum CINR", 8);
  network->setBaseStations({station(0x000102, 1, 2600000, -70, 12), station(0x000999, 2, 2600000, -50, 30),
                            station(0x000103, 3, 2610000, -60, 20), station(0x000102, 4, 2610000, -55, 7)});
  start();  // the sync down of the SDK start reports back and starts the first search
  EXPECT_EQ(1u, searches());
  // The BSID text is four zeros, the NAP as six hex digits and the station's own six digits: 0000,
  // 000103, 102003.
  EXPECT_EQ("0000000103102003", device->BSID());
  EXPECT_EQ(0x000103, device->NAPID());
  EXPECT_EQ(3, device->preamble());
  EXPECT_FLOAT_EQ(2610.0f, device->frequency());
  // The jump from the first sample (0) to 20 is held until a second sample confirms it.
  EXPECT_EQ(0, device->CiNR());
  // The raw sample is kept beside the shown value, so that the next sample has something to be
  // compared with.
  EXPECT_EQ(20, device->oldCiNR());
  EXPECT_EQ(-60, device->signalStrength());
  EXPECT_FALSE(device->isRoaming());
  EXPECT_EQ(1u, manager.count("checkAutoConnect"));
  EXPECT_EQ(devices::kStateIdle, device->getConnectionState());
  EXPECT_TRUE(device->isSearchTimerRunning());

  // The home NAPs change: the same station is now a roaming one.
  profiles.wimaxProfile.set("napids", fnd::Value::arrayOf({"000102"}));
  // With the filter off, station 2 is no longer culled and wins with CINR 30. Its NAP 0x000999 is
  // missing from the home list, which makes the device roam.
  profiles.wimaxProfile.set("UseNapFiltering", "No");
  advance(7.0);
  EXPECT_EQ(2u, searches());
  EXPECT_EQ("0000000999102002", device->BSID());
  EXPECT_TRUE(device->isRoaming());
  EXPECT_EQ(228, device->getERI());
}

// Roaming needs three things together: detection switched on, a home list with at least one entry,
// and a non-zero NAP that is not in that list. Each case removes or changes one of them.
TEST_F(Search, RoamingFromTheNAP) {
  struct Case {
    const char* name;
    bool detection;
    fnd::Value profile;
    uint32_t nap;
    bool roaming;
  };
  // The list holds hex text while the NAP is a number: "000102" is 0x102, which is 258. The
  // shorter text "102" matches too, so it is the value that is compared, not the spelling.
  const std::vector<Case> cases = {
      {"home NAP", true, profileWith({{"napids", fnd::Value::arrayOf({"000102"})}}), 258, false},
      {"foreign NAP", true, profileWith({{"napids", fnd::Value::arrayOf({"000103"})}}), 258, true},
      {"one text", true, profileWith({{"napids", "102"}}), 258, false},
      {"no profile", true, fnd::Value(), 258, false},
      {"empty list", true, profileWith({{"napids", fnd::Value::arrayOf({})}}), 258, false},
      {"NAP 0", true, profileWith({{"napids", fnd::Value::arrayOf({"000103"})}}), 0, false},
      {"detection off", false, profileWith({{"napids", fnd::Value::arrayOf({"000103"})}}), 258, false},
  };
  for (const Case& c : cases) {
    // Features outlive a case, so they are cleared here; otherwise the last case would still run
    // with detection on.
    controller.features.clear();
    if (c.detection) controller.setFeature("EnableWimaxRoamingFeature", "Yes", false);
    start();
    profiles.wimaxProfile = c.profile;
    // The profile is replaced after the start, so the NAP is set by hand afterwards and does not
    // depend on what the start's own search found.
    device->setNAPID(c.nap);
    EXPECT_EQ(c.roaming, device->isRoaming()) << c.name;
    device->stopSDK();
  }
}

// A user disconnect suppresses exactly one timer decision. The first interval passes without a
// search, and the second searches again without anyone resetting the flag.
TEST_F(Search, DecisionSkipsOnceAfterAUserDisconnect) {
  network->setBaseStations({station(0x000102, 1, 2600000, -70, 12)});
  start();
  EXPECT_EQ(1u, searches());  // the SDK start's own search
  // Restarting the timer puts the next decision a full 7.0 away, so that each advance below covers
  // one decision.
  device->restartNetworkSearchTimer(7.0);
  device->setRealDisconnect(true);
  advance(7.0);
  EXPECT_EQ(1u, searches());
  advance(7.0);
  EXPECT_EQ(2u, searches());
}

// Every guard is tried alone: the previous one is restored before the next is set, so a missing
// search can be put down to a single cause. The final call, with all of them lifted, proves that
// the same call does search.
TEST_F(Search, NoSearchWhileNotTheReadyDeviceOrPausedOrConnecting) {
  network->setBaseStations({station(0x000102, 1, 2600000, -70, 12)});
  start();
  const size_t atStart = searches();  // the SDK start's own search
  manager.ready = nullptr;
  device->searchForNetworkIfNeeded();
  manager.ready = device.get();
  manager.paused = true;
  device->searchForNetworkIfNeeded();
  manager.paused = false;
  device->setConnectionState(devices::kStateConnecting);
  device->searchForNetworkIfNeeded();
  settle();
  EXPECT_EQ(atStart, searches());
  device->setConnectionState(devices::kStateIdle);
  device->searchForNetworkIfNeeded();
  settle();
  EXPECT_EQ(atStart + 1, searches());
}

// The empty-search count is what triggers the fall-back. The start gives 1 and four intervals
// bring it to 5; the next decision switches to CDMA instead of scanning and puts the count back to
// 0.
TEST_F(Search, EmptySearchesFallBackTo3G) {
  auto sibling = std::make_shared<Sibling_3G>(&loop);
  manager.sibling = sibling.get();
  device->setProductID(0x1234);
  manager.fallback = true;
  start();  // the SDK start's own search is the first empty one
  EXPECT_EQ(1, device->searchCounter());
  advance(4 * 7.0);
  EXPECT_EQ(5u, searches());
  EXPECT_EQ(5, device->searchCounter());
  EXPECT_EQ(0, controller.switchesToCDMA.load());
  // Taken before the sixth decision, because the auto-connect check must not come at the moment of
  // the fall-back but only within the following 2.5.
  const size_t autoConnectsBefore = manager.count("checkAutoConnect");
  advance(7.0);
  EXPECT_EQ(5u, searches());  // the sixth decision falls back instead of scanning
  EXPECT_TRUE(controller.logged("3G Fallback is enabled"));
  EXPECT_TRUE(controller.logged("Falling back to CDMA"));
  EXPECT_EQ(1, controller.switchesToCDMA.load());
  EXPECT_EQ(0, device->searchCounter());
  EXPECT_EQ(autoConnectsBefore, manager.count("checkAutoConnect"));
  advance(2.5);
  EXPECT_EQ(autoConnectsBefore + 1, manager.count("checkAutoConnect"));

  // On the dual-mode modem a search that finds a station sets the count back to 0.
  network->setBaseStations({station(0x000102, 1, 2600000, -70, 12)});
  // Together with the 2.5 already spent, this completes one interval of 7.0 and brings the sixth
  // search.
  advance(4.5);
  EXPECT_EQ(6u, searches());
  EXPECT_EQ(0, device->searchCounter());
}

TEST_F(Search, WithoutFallBackEmptySearchesOnlyCount) {
  start();
  advance(6 * 7.0);
  // One search from the start and one from each of the six intervals. No decision is spent on a
  // fall-back here.
  EXPECT_EQ(7u, searches());
  EXPECT_EQ(0, controller.switchesToCDMA.load());
  EXPECT_EQ("", device->BSID());
}

TEST_F(Search, ProfileWithoutFrequencyPlanEndsEverySearchEmpty) {
  // Nothing to search for: each search ends at once with no station, so the next decision can
  // search again, the empty searches count, and the fall-back to 3G still comes.
  struct Case {
    const char* scannerClass;
    bool congestionRanking;
  };
  const Case cases[] = {{"WiMAXScannerDefault", false}, {"WiMAXScannerOSTRO", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scannerClass);
    controller.features.clear();
    if (c.congestionRanking) controller.setFeature("CongestionType", "1");
    profiles.wimaxProfile = profileWith({{"napids", fnd::Value::arrayOf({"000102"})}, {"UseNapFiltering", "Yes"}});
    network->setBaseStations({station(0x000102, 1, 2600000, -70, 12)});
    // The bundle must exist before the controller is built, since the controller takes its scanner
    // class from it.
    Test_Bundle bundle(c.scannerClass);
    auto modem = std::make_shared<Test_WiMAX_Controller>(&loop);
    auto sibling = std::make_shared<Sibling_3G>(&loop);
    modem->setDelegate(&manager);
    modem->setProductID(0x1234);
    manager.current = manager.ready = modem.get();
    manager.sibling = sibling.get();
    manager.fallback = true;
    const size_t autoConnectsBefore = manager.count("checkAutoConnect");
    // The controller's switch count runs on through both cases, so each case compares against its
    // own starting value.
    const int switchesBefore = controller.switchesToCDMA.load();
    // Clearing the record lets the later check for 0 searches cover this case alone, including its
    // SDK start.
    SimulatedChip::instance().clearSentMessages();
    ASSERT_EQ(0, modem->startSDK(&manager));
    settle();  // the SDK start's sync down reports back and starts the first search
    ASSERT_NE(nullptr, modem->scanner());
    // A scanner left in the scanning state would refuse each later scan, and the empty count would
    // stop at 1.
    EXPECT_FALSE(modem->scanner()->isScanning());
    EXPECT_EQ(1, modem->searchCounter());
    EXPECT_EQ(autoConnectsBefore + 1, manager.count("checkAutoConnect"));
    EXPECT_EQ(devices::kStateIdle, modem->getConnectionState());
    EXPECT_TRUE(modem->isSearchTimerRunning());
    advance(4 * 7.0);
    EXPECT_EQ(5, modem->searchCounter());
    advance(7.0);
    EXPECT_EQ(switchesBefore + 1, controller.switchesToCDMA.load());
    // The count rose and the fall-back came although not one search request reached the chip.
    EXPECT_EQ(0u, searches());
    EXPECT_EQ("", modem->BSID());
    EXPECT_FALSE(controller.logged("4G Scanner: Can't start a new scan while already scanning!"));
    modem->stopSDK();
    settle();
    // The manager holds plain pointers to objects that end with this loop pass, so they are
    // redirected before the modem and the sibling are destroyed.
    manager.current = manager.ready = device.get();
    manager.sibling = nullptr;
  }
}

// WiMAX being off on the sibling blocks the explicit search as well as the timer's two decisions
// in 14.0. The timer itself keeps running.
TEST_F(Search, SiblingWithWiMAXOffKeepsTheTimerWithoutSearching) {
  auto sibling = std::make_shared<Sibling_3G>(&loop);
  sibling->wimaxEnabled = false;
  manager.sibling = sibling.get();
  device->setProductID(0x1234);
  network->setBaseStations({station(0x000102, 1, 2600000, -70, 12)});
  start();
  device->startNetworkSearch();
  advance(14.0);
  EXPECT_EQ(0u, searches());
  EXPECT_TRUE(device->isSearchTimerRunning());
}

// The scan runs while the sibling is the ready device. Finding a station leads to the switch only
// with auto-connect on; the first pass shows that the scan otherwise ends with nothing but a log
// line.
TEST_F(Search, LowPowerScanFindingAStationSwitchesTo4G) {
  auto sibling = std::make_shared<Sibling_3G>(&loop);
  manager.sibling = sibling.get();
  manager.ready = sibling.get();  // the 3G side is current
  device->setProductID(0x1234);
  network->setBaseStations({station(0x000102, 1, 2600000, -70, 12)});
  start();

  // Auto-connect off: only the log line.
  device->performLowPowerScan();
  settle();
  ASSERT_EQ(1u, sent(1, 6).size());
  // The first four payload bytes of the low-power request are read as one 32-bit number.
  EXPECT_EQ(103u, sim::wimax::getU32(sent(1, 6)[0].payload.data()));
  EXPECT_TRUE(controller.logged("Auto Switch And Connect To 4G Blocked, Auto Connect: 1"));
  EXPECT_EQ(0, controller.switchesToWiMAX.load());
  EXPECT_FALSE(device->isDoingLowPowerScan());

  manager.autoConnect = true;
  device->performLowPowerScan();
  settle();
  EXPECT_EQ(1, controller.switchesToWiMAX.load());
  EXPECT_EQ(1u, manager.count("set3gFallback:1"));
  EXPECT_TRUE(device->connectingAfterLowPowerScan());
  EXPECT_TRUE(device->shouldSkipPromptForSwitching());
  // While the switch runs with a station known, no new search starts and no low-power scan.
  const size_t before = searches();
  // Making this device the ready one removes the guard for devices that are not ready, so only the
  // running switch can be what holds the search back.
  manager.ready = device.get();
  device->searchForNetworkIfNeeded();
  device->performLowPowerScan();
  settle();
  EXPECT_EQ(before, searches());
}

// A sample under either threshold starts the timer, and one that is over both stops it. The limits
// are CINR 10 and RSSI -80, so -85 with CINR 12 starts it on RSSI alone.
TEST_F(Search, ExitThresholdsStartAndStopTheExitTimer) {
  // These six bytes are the NAP 000102 and the station digits 102001, the same station as the BSID
  // text checked below. Reports for another station would not change the signal.
  const uint8_t id[6] = {0x00, 0x01, 0x02, 0x10, 0x20, 0x01};
  network->setBaseStations({station(0x000102, 1, 2600000, -70, 20)});
  start();
  device->startNetworkSearch();
  settle();
  ASSERT_EQ("0000000102102001", device->BSID());
  device->setUseCustomThresholdValues(true);
  device->setCinrExitThreshold(10);
  device->setRssiExitThreshold(-80);

  struct Step {
    int32_t rssi, cinr;
    bool running;
  };
  // CINR 5 after 15 is a jump held back once; the next sample confirms it.
  const std::vector<Step> steps = {{-70, 15, false}, {-70, 5, false}, {-70, 5, true},
                                   {-70, 12, false}, {-85, 12, true}, {-75, 12, false}};
  for (const Step& s : steps) {
    SimulatedChip::instance().inject({17, 1, statistics(id, s.rssi, s.cinr, 0, 0)});
    settle();
    EXPECT_EQ(s.running, device->exitTimerRunning()) << s.rssi << " " << s.cinr;
  }
  // Outside long enough: the exit timer disconnects.
  SimulatedChip::instance().inject({17, 1, statistics(id, -90, 12, 0, 0)});
  settle();
  ASSERT_TRUE(device->exitTimerRunning());
  // Comparing with an earlier count keeps disconnects from before this point out of the check.
  const int before = device->disconnects;
  advance(120.0, 10.0);
  EXPECT_EQ(before + 1, device->disconnects);
}

// The held search leaves the scanner waiting for an answer that can no longer come. Stopping the
// SDK must still end the scan, stop the timer and clear the global device pointer.
TEST_F(Search, ChipVanishingMidSearchEndsTheSearchCleanly) {
  network->setBaseStations({station(0x000102, 1, 2600000, -70, 12)});
  network->holdSearches(true);
  start();
  device->startNetworkSearch();
  settle();
  ASSERT_TRUE(device->scanner()->isScanning());
  SimulatedChip::instance().unplug();
  settle();
  device->setDevicePulled();
  EXPECT_EQ(0, device->stopSDK());
  settle();
  EXPECT_FALSE(device->scanner()->isScanning());
  EXPECT_FALSE(device->isSearchTimerRunning());
  EXPECT_EQ(nullptr, gWiMAXDevice.load());
  advance(14.0);
  // The start's search is the only one sent: the explicit request came while it was still open,
  // and no timer fires in the two intervals after the stop.
  EXPECT_EQ(1u, searches());
  EXPECT_EQ(0u, manager.count("setSearchMessageToggle"));
}

// Station A has the better raw CINR, 25 against 22, but its log shows it congested. The penalty of
// 6 lowers it to 19, so B is chosen.
TEST_F(Search, CarrierScannerMeasuresThroughTheControllersSync) {
  controller.setFeature("CongestionType", "1");
  controller.setFeature("4GCINRSortThld", "5");
  controller.setFeature("CongDetectFreeSlotThld", "10");
  controller.setFeature("CongestionNEPenalty", "6");
  controller.setFeature("CongDetectUserThld", "1");
  controller.setFeature("CongDetectAllocThld", "50");
  Test_Bundle bundle("WiMAXScannerOSTRO");
  auto carrier = std::make_shared<Test_WiMAX_Controller>(&loop);
  carrier->setDelegate(&manager);
  carrier->setProductName(std::string("Carrier Modem"));
  manager.current = manager.ready = carrier.get();
  auto* scanner = dynamic_cast<WiMAXScannerOSTRO*>(carrier->scanner());
  // The cast gives null for another scanner class, and the test has to stop here because the
  // pointer is used right below.
  ASSERT_NE(nullptr, scanner);
  WiMAXScannerOSTRO::Timing timing;
  // The measurement runs in real time, so its periods are shortened to keep the test quick.
  timing.collection = 0.02;
  timing.pollInterval = 0.002;
  scanner->setTiming(timing);

  // One frame of the strongest station's log: four users share a full station.
  std::vector<uint8_t> busy(12 + 5 * 16, 0);
  sim::wimax::putU32(busy, 0, kCIDLogSignature);
  sim::wimax::putU32(busy, 8, 5);
  const uint32_t sizes[5][2] = {{1, 100}, {2, 100}, {3, 100}, {4, 100}, {0, 20}};
  for (int i = 0; i < 5; ++i) {
    sim::wimax::putU32(busy, 12 + 16 * i, sizes[i][0]);
    sim::wimax::putU32(busy, 12 + 16 * i + 4, sizes[i][1]);
  }
  auto a = station(0x000102, 0xA, 2600000, -60, 25);
  a.cidLog = busy;
  auto b = station(0x000103, 0xB, 2610000, -62, 22);
  network->setBaseStations({a, b});

  ASSERT_EQ(0, carrier->startSDK(&manager));
  settle();
  carrier->startNetworkSearch();
  // Virtual time alone does not finish the measurement, so the loop is settled between real
  // sleeps. The limit of 1000 rounds turns a scan that never ends into a failed assertion instead
  // of a hanging test.
  for (int i = 0; i < 1000 && scanner->isScanning(); ++i) {
    settle();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  settle();
  ASSERT_FALSE(scanner->isScanning());
  EXPECT_EQ("000000010310200B", carrier->BSID());
  EXPECT_EQ(0x000103, carrier->NAPID());
  EXPECT_TRUE(controller.logged("4G Scanner: Congestion detection is penalizing 000000010210200A, 2600.000000."));
  EXPECT_EQ(2u, sent(2, 1).size());  // one sync per station measured
  EXPECT_EQ(2u, sent(24, 2).size());  // the frame ratio asked while synced to each
  // The syncs were made only for measuring, so none may be left once the scan is over.
  EXPECT_FALSE(carrier->isSynced());
  // The penalised value is stored next to the station's other data: 25 - 6 = 19.
  EXPECT_EQ(19, carrier->scanner()->baseStationsFromAllScans()["000000010210200A"][kEffectiveCINR].toInteger());
  carrier->stopSDK();
  settle();
}

// The scanner is created by class name from the bundle, and is already there once the controller
// is constructed. Each block has its own bundle and controller, so the names do not mix.
TEST_F(Search, ScannerClassFromTheApplicationBundle) {
  {
    Test_Bundle bundle("WiMAXScannerOSTRO");
    Test_WiMAX_Controller carrier(&loop);
    EXPECT_NE(nullptr, dynamic_cast<WiMAXScannerOSTRO*>(carrier.scanner()));
  }
  {
    Test_Bundle bundle;
    Test_WiMAX_Controller general(&loop);
    EXPECT_NE(nullptr, dynamic_cast<WiMAXScannerDefault*>(general.scanner()));
    // Checked apart from the line above, so that a carrier scanner cannot pass for the default
    // one.
    EXPECT_EQ(nullptr, dynamic_cast<WiMAXScannerOSTRO*>(general.scanner()));
  }
  {
    Test_Bundle bundle("NoSuchScanner");
    Test_WiMAX_Controller none(&loop);
    // An unknown name leaves the controller usable but without a scanner, so callers have to
    // reckon with null.
    EXPECT_EQ(nullptr, none.scanner());
    EXPECT_TRUE(controller.logged("4G Scanner: Can't locate scanner class. Scanning inoperative. This is a serious error."));
  }
}

}  // namespace
}  // namespace wimax
