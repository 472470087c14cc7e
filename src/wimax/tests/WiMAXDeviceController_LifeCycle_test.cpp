// The WiMAX controller's life cycle against the simulated chip: SDK start and stop, the chip's
// identity, temperature, shutdown and wake answers, the sibling 3G controller, and the fixed
// answers.
#include <gtest/gtest.h>

#include "support/WiMAX_Controller_Fixture.h"
#include "wimax/WiMAX_EAP_Supplicant.h"

namespace wimax {
namespace {

using namespace test;
using sim::wimax::SimulatedChip;

using LifeCycle = WiMAX_Controller_Test;

TEST_F(LifeCycle, StartOpensRegistersAndAsksTheChip) {
  controller.setFeature("EnableWimaxRoamingFeature", "Yes", false);
  start();
  EXPECT_TRUE(SimulatedChip::instance().isOpen());
  EXPECT_EQ(static_cast<WiMAX_Callback_Target*>(device.get()), gWiMAXDevice.load());
  EXPECT_NE(0, device->getWiMAXDevice());
  EXPECT_TRUE(device->isSDKStarted());
  EXPECT_TRUE(device->deviceSupportsRoaming());
  EXPECT_EQ("Beceem", device->deviceModel().value_or(""));
  EXPECT_TRUE(controller.logged("Found WiMax Device"));
  // The SS information and EEPROM requests, the sync down of WM_Disconnect, statistics every 3000 ms.
  EXPECT_EQ(1u, sent(7, 1).size());
  EXPECT_EQ(1u, sent(7, 2).size());
  EXPECT_EQ(1u, sent(3, 1).size());
  ASSERT_EQ(1u, sent(17, 1).size());
  EXPECT_EQ(3000u, sim::wimax::getU32(sent(17, 1)[0].payload.data()));
  EXPECT_TRUE(controller.logged("start TYPE_STATISTICS, period: 3000 result = 0"));
  // Once by the start itself, once by the search decision after its sync down reported back.
  EXPECT_EQ(2u, manager.count("setWaitForWiMAXDevice:0"));
  EXPECT_EQ(1u, manager.count("resetSearchMessageToggle"));
  EXPECT_TRUE(sal::NQLSettings::isPreferenceSet("Auto Connect", false));

  // The identity of the chip's answer, applied on the controller's loop.
  EXPECT_EQ("1.2.3", device->firmwareVersion());
  EXPECT_EQ("5.2.7", device->driverVersion());
  EXPECT_EQ("04.05.06", device->libraryVersion());
  EXPECT_EQ("bece0120", device->basebandVersion());
  EXPECT_EQ("300", device->RFChipVersion());
  EXPECT_EQ("0.0", device->MACVersion());
  EXPECT_EQ("00-1D-E1-10-20-30", device->MACAddress());
  EXPECT_EQ("CALIBRATED, Band Unknown", device->calibrationStatus());
  EXPECT_EQ("Beceem WiMAX Adapter.00-1D-E1-10-20-30", device->getXMLKeyName().value_or(""));
  // The statistics answer gave the first signal sample.
  EXPECT_TRUE(device->checkedSignal());

  EXPECT_EQ(0u, manager.count("setAutoConnectOn"));
  advance(2.5);
  EXPECT_EQ(1u, manager.count("setAutoConnectOn"));
}

TEST_F(LifeCycle, StartWithoutDeviceFails) {
  SimulatedChip::instance().setPresent(false);
  EXPECT_EQ(-1, device->startSDK(&manager));
  EXPECT_TRUE(controller.logged("WiMax Device Not Found"));
  EXPECT_EQ(0, device->getWiMAXDevice());
  EXPECT_EQ(nullptr, gWiMAXDevice.load());
  EXPECT_FALSE(device->isSDKStarted());
}

// The SDK start's sync down: when the chip reports it back (network-entry status 3), the
// controller leaves the start (state idle), ends the start-up animation the window shows unless
// the manager still waits for the WiMAX device, and searches. Not while a scan runs, and not
// before the report arrives.
TEST_F(LifeCycle, StartUpAnimationEndsWhenTheStartsSyncDownReportsBack) {
  struct Case {
    const char* name;
    bool waitingForWiMAX;
    bool scanning;  // a scan runs when the report arrives
    bool ended;
    bool searched;
    bool endedByTheNextReport;  // the next sync down reported back outside a scan
  };
  const Case cases[] = {
      {"reported back", false, false, true, true, true},
      {"manager waits for the WiMAX device", true, false, false, true, false},
      {"reported back during a scan", false, true, false, false, true},
  };
  bool first = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!first) {
      TearDown();
      SetUp();
    }
    first = false;
    manager.calls.clear();
    profiles.wimaxProfile = profileWith({{"centerfrequency10MHz", fnd::Value::arrayOf({"2600000"})}});
    network->setBaseStations({station(0x000102, 1, 2600000, -70, 12)});
    // The chip keeps the answer to the sync down back until the test delivers it.
    SimulatedChip::instance().setHandler(3, [](SimulatedChip&, const sim::wimax::Message&) {
      return std::vector<sim::wimax::Message>{};
    });
    manager.waitingForWiMAX = c.waitingForWiMAX;
    start();
    ASSERT_EQ(1u, sent(3, 1).size());
    EXPECT_EQ(0u, manager.count("setBlockingOpenSdkAnimation:1"));
    EXPECT_EQ(0u, sent(1, 1).size());
    if (c.scanning) {
      network->holdSearches(true);
      device->scanner()->beginScanUsingMode(kScanModeNormal);
      settle();
      ASSERT_TRUE(device->scanner()->isScanning());
    }
    const size_t searchesBefore = sent(1, 1).size();

    std::vector<uint8_t> status(48, 0);
    sim::wimax::putU32(status, 0, 3);  // host-initiated sync down
    SimulatedChip::instance().inject({sim::wimax::kTypeNetworkEntry, 2, status});
    settle();
    EXPECT_EQ(c.ended ? 1u : 0u, manager.count("setBlockingOpenSdkAnimation:1"));
    EXPECT_EQ(0u, manager.count("setBlockingOpenSdkAnimation:0"));
    EXPECT_EQ(c.searched, sent(1, 1).size() > searchesBefore);
    if (!c.scanning) {
      EXPECT_EQ(devices::kStateIdle, device->getConnectionState());
      EXPECT_FALSE(device->BSID().empty());  // the search found the station
    }
    if (c.scanning) {
      network->holdSearches(false);
      network->releaseSearch();
      settle();
    }
    // The next sync down reported back: the animation ends once at most.
    SimulatedChip::instance().inject({sim::wimax::kTypeNetworkEntry, 2, status});
    settle();
    EXPECT_EQ(c.endedByTheNextReport ? 1u : 0u, manager.count("setBlockingOpenSdkAnimation:1"));
  }
}

TEST_F(LifeCycle, StopClosesAfterTheScanAndTellsTheManager) {
  start();
  SimulatedChip::instance().clearSentMessages();
  EXPECT_EQ(0, device->stopSDK());
  EXPECT_FALSE(SimulatedChip::instance().isOpen());
  EXPECT_EQ(nullptr, gWiMAXDevice.load());
  EXPECT_EQ(0, device->getWiMAXDevice());
  EXPECT_EQ(2, device->closeWaits);
  EXPECT_EQ(1u, manager.count("deviceDisconnected"));
  EXPECT_EQ("Unknown", device->MACAddress());
  ASSERT_EQ(1u, sent(17, 1).size());  // the statistics stop
  EXPECT_EQ(0u, sim::wimax::getU32(sent(17, 1)[0].payload.data()));

  // A message after the stop is not dispatched.
  uint8_t late[8] = {17, 0, 1, 0, 0, 0, 0, 0};
  WM_Callback(device.get(), late, sizeof late);
  EXPECT_TRUE(controller.logged("***** WM_Callback called with NULL global device controller *****"));
}

// The SS information is asked of an open device only: before the start has the device's handle
// (the credential sources ask during the open) and after the stop there is no one to ask, and
// nothing is sent or reported as an error.
TEST_F(LifeCycle, NoSSInformationIsAskedWithoutAnOpenDevice) {
  device->requestSSInfo();
  start();
  EXPECT_EQ(1u, sent(7, 1).size());
  device->stopSDK();
  SimulatedChip::instance().clearSentMessages();
  device->requestSSInfo();
  EXPECT_TRUE(sent(7, 1).empty());
  for (const std::string& line : controller.lines)
    EXPECT_EQ(line.find("Error calling SendWiMAXMessage"), std::string::npos) << line;
}

TEST_F(LifeCycle, StopWhileConnectedTearsDownFirst) {
  start();
  device->setConnected(true);
  // The stop answers -1 after the disconnect; the state "Disconnected" of a controller that is
  // shutting down then runs the stop again (the base class's rule), which closes the device.
  EXPECT_EQ(-1, device->stopSDK());
  EXPECT_EQ(1, device->disconnects);
  EXPECT_FALSE(SimulatedChip::instance().isOpen());
  EXPECT_EQ(1u, manager.count("deviceDisconnected"));
  EXPECT_FALSE(device->isSDKStarted());
  device->setConnected(false);
}

TEST_F(LifeCycle, AnswersReachTheControllerOnItsLoop) {
  start();
  // Handled on the chip's thread, applied only when the controller's loop runs.
  sim::wimax::SSInfo info;
  info.firmware[0] = 7;
  SimulatedChip::instance().setSSInfo(info);
  device->requestSSInfo();
  const uint8_t id[6] = {};
  SimulatedChip::instance().inject({17, 1, statistics(id, -80, 9, 1, 2)});
  SimulatedChip::instance().inject({30, 4, {}});
  SimulatedChip::instance().waitUntilIdle();
  EXPECT_EQ("1.2.3", device->firmwareVersion());
  EXPECT_EQ(0u, device->packetsSent());
  EXPECT_FALSE(controller.logged("Done Waiting For Sync"));
  clock->advance(0);
  EXPECT_EQ("7.2.3", device->firmwareVersion());
  EXPECT_EQ(21u, device->packetsSent());
  EXPECT_TRUE(controller.logged("Done Waiting For Sync"));
}

TEST_F(LifeCycle, CalibrationAndBandTexts) {
  start();
  const std::vector<std::pair<uint8_t, std::string>> cases = {
      {0x0E, "CALIBRATED, Band 0 & Band 1 & Band 2"},
      {0x00, "NOT CALIBRATED, Band Unknown"},
      {254, "NOT KNOWN, Band 0 & Band 1 & Band 2"},
      {0x06, "CALIBRATED, Band 0"},
      {0x0C, "CALIBRATED, Band 1 & Band 2"},
      {0x04, "CALIBRATED, Band 1"},
      {0x08, "CALIBRATED, Band 2"},
  };
  for (const auto& [flags, text] : cases) {
    sim::wimax::SSInfo info;
    info.calibration = flags;
    SimulatedChip::instance().setSSInfo(info);
    device->requestSSInfo();
    settle();
    EXPECT_EQ(text, device->calibrationStatus()) << int(flags);
    EXPECT_EQ(text.rfind("CALIBRATED", 0) == 0, device->isCalibrated()) << int(flags);
  }
}

TEST_F(LifeCycle, MalformedIdentityAnswersChangeNothing) {
  start();
  controller.clearLog();
  auto full = sim::wimax::SSInfo().encode();
  full[0] = 9;  // firmware 9.2.3 if it were taken
  SimulatedChip::instance().inject({7, 1, std::vector<uint8_t>(full.begin(), full.begin() + 176)});
  SimulatedChip::instance().inject({7, 2, full});  // EEPROM answer: not read here
  SimulatedChip::instance().inject({13, 3, {}});   // temperature without its byte
  SimulatedChip::instance().inject({30, 5, {0, 0}});
  settle();
  EXPECT_TRUE(controller.logged("TYPE_SS_INFO : answer of 180 bytes is too short"));
  EXPECT_TRUE(controller.logged("TYPE_SHUTDOWN : answer of 6 bytes is too short"));
  EXPECT_EQ("1.2.3", device->firmwareVersion());
  // A driver text without its terminator stops at the end of its field.
  sim::wimax::SSInfo info;
  info.driverVersion = std::string(200, 'v');
  SimulatedChip::instance().setSSInfo(info);
  device->requestSSInfo();
  settle();
  EXPECT_EQ(std::string(127, 'v'), device->driverVersion());
}

TEST_F(LifeCycle, TemperatureShutdownAndIdleAnswers) {
  start();
  SimulatedChip::instance().setTemperature(0x1234);  // the chip's byte is the low one
  device->temperature();
  settle();
  EXPECT_EQ(0x34, device->temperature());

  network->setShutdownStatus(0);
  device->deviceInShutdownMode();
  settle();
  EXPECT_TRUE(device->deviceInShutdownMode());
  EXPECT_TRUE(controller.logged("TYPE_SHUTDOWN - SUBTYPE_SHUTDOWN_MODE_STATUS_RESP: 0"));
  network->setShutdownStatus(5);
  device->deviceInShutdownMode();
  settle();
  EXPECT_FALSE(device->deviceInShutdownMode());

  SimulatedChip::instance().inject({19, 4, {}});
  SimulatedChip::instance().inject({19, 2, {}});
  settle();
  EXPECT_EQ(1u, controller.countOf("UNKNOWN sub-type in IDLE Mode in Callback func (4)!!!"));

  device->requestShutdown();
  settle();
  EXPECT_TRUE(controller.logged("TYPE_SHUTDOWN - SUBTYPE_SHUTDOWN_RESP"));
  EXPECT_EQ("", device->BSID());
}

TEST_F(LifeCycle, WakeFromShutdownModeWaitsForTheChip) {
  start();
  network->setShutdownStatus(0);
  device->deviceInShutdownMode();
  settle();
  SimulatedChip::instance().clearSentMessages();
  device->requestWakeup();
  // The wake-up sync: frequency 0, preamble 100, bandwidth 900.
  ASSERT_EQ(1u, sent(2, 1).size());
  const auto p = sent(2, 1)[0].payload;
  EXPECT_EQ(64u, p.size());
  EXPECT_EQ(0u, sim::wimax::getU32(p.data()));
  EXPECT_EQ(900u, sim::wimax::getU32(p.data() + 4));
  EXPECT_EQ(100u, sim::wimax::getU32(p.data() + 8));
  settle();  // the sync status (refused: no station) ends the wait
  EXPECT_TRUE(controller.logged("Done Waiting For Sync"));
  EXPECT_FALSE(device->syncPending());
  advance(1.0);
  EXPECT_EQ(1u, sent(7, 1).size());  // identity asked again 1 s later

  // The chip's wake-up indication ends a wait too; a refused sync ends it at once.
  controller.clearLog();
  SimulatedChip::instance().inject({30, 4, {}});
  settle();
  EXPECT_TRUE(controller.logged("TYPE_SHUTDOWN - SUBTYPE_SHUTDOWN_MODE_COMPLETE_WAKE_UP_IND"));
  EXPECT_TRUE(controller.logged("Done Waiting For Sync"));
  SimulatedChip::instance().refuseSends(2, 1, -28, 1);
  device->requestWakeup();
  EXPECT_TRUE(controller.logged("requestWakeup failed. (Error #-28)"));
}

TEST_F(LifeCycle, SleepAndWake) {
  start();
  device->setSessionID(7);
  SimulatedChip::instance().clearSentMessages();
  EXPECT_TRUE(device->sleepDevice());
  EXPECT_TRUE(device->isSleeping());
  EXPECT_FALSE(device->isEnabled());
  EXPECT_FALSE(device->isSearchTimerRunning());
  ASSERT_EQ(1u, sent(17, 1).size());  // statistics off
  EXPECT_EQ(0u, sim::wimax::getU32(sent(17, 1)[0].payload.data()));

  device->wakeDevice();
  EXPECT_FALSE(device->isSleeping());
  advance(1.0);
  EXPECT_EQ(2u, manager.count("resetSearchMessageToggle"));
  EXPECT_EQ(2u, sent(17, 1).size());  // statistics on again
  EXPECT_EQ(3000u, sim::wimax::getU32(sent(17, 1)[1].payload.data()));
}

TEST_F(LifeCycle, DualModeSiblingAnswersForTheModem) {
  auto sibling = std::make_shared<Sibling_3G>(&loop);
  device->setProductID(0x1234);
  // Without a sibling: the fixed answers.
  EXPECT_EQ(7, device->lockGPS(int32_t{7}));
  EXPECT_FALSE(device->isModemLocked());
  EXPECT_EQ("", device->sharedNMEAPort());
  EXPECT_TRUE(device->shouldAllowStartingSDK());
  device->setDevicePulled();
  EXPECT_FALSE(sibling->isShuttingDownSDK());

  manager.sibling = sibling.get();
  EXPECT_EQ(sibling.get(), device->siblingDeviceController());
  EXPECT_EQ(3, device->workMode());
  EXPECT_TRUE(device->isModemLocked());
  EXPECT_EQ(0, device->lockGPS(int32_t{7}));
  EXPECT_FALSE(device->shouldAllowStartingSDK());  // the 3G side starts first
  sibling->startFirst = false;
  EXPECT_TRUE(device->shouldAllowStartingSDK());
  device->setDevicePulled();
  EXPECT_TRUE(sibling->isShuttingDownSDK());  // pulled shows as shutting down
  // With a sibling the modem sleeps through the 3G side.
  start();
  EXPECT_FALSE(device->sleepDevice());
  EXPECT_FALSE(device->isSleeping());
}

// The modem signs the TLS handshake for the framework only with the passphrase block its 3G side
// unlocks: the MAC address text, or the sibling's ESN for one dual-mode product. Without a
// sibling no signature is asked for.
TEST_F(LifeCycle, SplitSigningRequestCarriesThePassphraseOfTheSibling) {
  auto sibling = std::make_shared<Sibling_3G>(&loop);
  sibling->esn = "A1000012345678";
  device->setProductID(0x1234);
  start();
  ASSERT_EQ("00-1D-E1-10-20-30", device->MACAddress());
  struct Case {
    const char* what;
    bool withSibling;
    uint32_t siblingProduct;
    std::string passphrase;  // the block's text; empty: no request
  } cases[] = {
      {"no sibling", false, 0, ""},
      {"a sibling: the MAC text", true, 0x1234, "001DE1102030"},
      {"product 769: the sibling's ESN", true, 769, "A1000012345678"},
  };
  const uint8_t digests[36] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    manager.sibling = c.withSibling ? sibling.get() : nullptr;
    sibling->setProductID(c.siblingProduct);
    sim::wimax::SimulatedChip::instance().clearSentMessages();
    device->eapSupplicant().requestBeceemEncryption(digests, sizeof digests);
    settle();
    std::vector<sim::wimax::Message> requests = sent(4, 9);
    if (c.passphrase.empty()) {
      EXPECT_TRUE(requests.empty());
      continue;
    }
    ASSERT_EQ(1u, requests.size());
    const std::vector<uint8_t>& p = requests[0].payload;
    ASSERT_GE(p.size(), 40u + 256u);
    std::vector<uint8_t> expected(32, 0);
    std::copy(c.passphrase.begin(), c.passphrase.end(), expected.begin());
    EXPECT_EQ(expected, std::vector<uint8_t>(p.begin() + 8, p.begin() + 40));
    // The signature padding around the digests.
    EXPECT_EQ(0x00, p[40]);
    EXPECT_EQ(0x01, p[41]);
    EXPECT_EQ(std::vector<uint8_t>(digests, digests + 36), std::vector<uint8_t>(p.end() - 36, p.end()));
  }
}

TEST_F(LifeCycle, FixedAnswers) {
  EXPECT_EQ("WiMAX", device->getHardwareCatagory());
  EXPECT_EQ("beceem.xml", device->getXMLServiceFileName());
  EXPECT_EQ("Beceem WiMax Adapter", device->manufacturer());
  controller.setFeature("WiMaxAdapterName", "Our Adapter", false);
  EXPECT_EQ("Our Adapter", device->manufacturer());
  EXPECT_EQ(9998, device->homeCarrierID());
  EXPECT_EQ("NA", device->PRLVersion().value_or(""));
  int icon = 0;
  EXPECT_EQ("802.16e", device->serviceType(icon));
  EXPECT_EQ(11, icon);
  EXPECT_EQ("Unset", device->privateFirmwareVersion());
  EXPECT_EQ("Unknown", device->antennaCalibration());
  EXPECT_EQ(1, device->getERI());
  EXPECT_EQ(0, device->getFrameErrorRate());
  EXPECT_EQ("4G WiMAX", device->shortManufactererName());
  EXPECT_EQ(-32, device->CiNR());
  EXPECT_EQ(-32, device->oldCiNR());
}

TEST_F(LifeCycle, SupplicantOptionAnswers) {
  start();
  auto answer = [](uint32_t status) {
    std::vector<uint8_t> p(8, 0);
    p[1] = static_cast<uint8_t>(status);
    p[2] = static_cast<uint8_t>(status >> 8);
    p[3] = static_cast<uint8_t>(status >> 16);
    p[4] = static_cast<uint8_t>(status >> 24);
    return p;
  };
  device->setSupplicantPending();
  SimulatedChip::instance().inject({29, 1, answer(0)});
  settle();
  EXPECT_TRUE(device->isSupplicantTypeSet());
  EXPECT_FALSE(device->isSupplicantPending());
  device->clearSupplicantTypeSet();
  device->setSupplicantPending();
  SimulatedChip::instance().inject({29, 1, answer(0x80000001u)});
  SimulatedChip::instance().inject({29, 3, {}});
  settle();
  EXPECT_FALSE(device->isSupplicantTypeSet());
  EXPECT_FALSE(device->isSupplicantPending());
  EXPECT_TRUE(controller.logged("option not accepted 0x80000001"));
  EXPECT_TRUE(controller.logged("Subtype 3"));
}

}  // namespace
}  // namespace wimax
