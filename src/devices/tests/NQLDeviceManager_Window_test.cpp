// What the device manager shows in the main window: the status groups, technology state keys, the
// signal meter, the roaming indicator with its ERI list, and the state remapping; also the lookup
// files and feature tables it reads.

#include <fmt/format.h>

#include <fstream>
#include <map>
#include <optional>

#include "support/Device_Manager_Fakes.h"

namespace manager_test {
namespace {

class Window_Pushes_Test : public Device_Manager_Test {
 public:
  struct Groups {
    unsigned wimax = 99, cell1 = 99, cell2 = 99, wifi = 99, ethernet = 99, dialup = 99;
    bool operator==(const Groups&) const = default;
  };
  Groups groups() {
    Groups g;
    manager->Get_Enabled_Communications_Status(&g.wimax, &g.cell1, &g.cell2, &g.wifi, &g.ethernet, &g.dialup);
    return g;
  }
};

TEST_F(Window_Pushes_Test, StatusGroupsFollowTreeAirplaneModeSleepAndResets) {
  tree.status = {{"WiMAX", 5}, {"CDMA Devices", 7}, {"GSM Devices", 0}};
  Fake_Modem* sierra = started(kSierra, 0x0301);
  sierra->forceConnected(true);
  EXPECT_EQ(groups(), (Groups{5, 7, 0, 0, 0, 0}));

  // A dual-mode 3G device connected on its 3G side: its WiMAX side reads disabled, or nothing while
  // the modem is locked.
  sierra->dual = true;
  tree.status["WiMAX"] = 0;
  EXPECT_EQ(groups(), (Groups{1, 7, 0, 0, 0, 0}));
  sierra->locked = true;
  EXPECT_EQ(groups(), (Groups{0, 7, 0, 0, 0, 0}));
  // Without any 3G interface a dual-mode device shows no WiMAX either.
  tree.status["CDMA Devices"] = 0;
  sierra->locked = false;
  EXPECT_EQ(groups(), (Groups{0, 0, 0, 0, 0, 0}));
  sierra->dual = false;

  // GSM stands in for CDMA when CDMA has nothing usable.
  tree.status = {{"WiMAX", 3}, {"CDMA Devices", 1}, {"GSM Devices", 6}};
  EXPECT_EQ(groups(), (Groups{3, 6, 0, 0, 0, 0}));

  // Airplane mode shows the groups saved when it went on, whatever the devices report.
  manager->setAirplaneMode(1);
  tree.status = {{"WiMAX", 7}, {"CDMA Devices", 7}};
  EXPECT_EQ(groups(), (Groups{3, 6, 0, 0, 0, 0}));
  manager->setAirplaneMode(0);

  // A sleeping computer shows nothing.
  manager->machineWillSleep();
  EXPECT_EQ(groups(), (Groups{0, 0, 0, 0, 0, 0}));
  manager->wakeDevices();

  // A reset in progress shows the empty groups as disabled.
  tree.status = {{"WiMAX", 0}, {"CDMA Devices", 0}, {"GSM Devices", 0}};
  manager->queueDeviceReset(true);
  EXPECT_EQ(groups(), (Groups{1, 1, 0, 0, 0, 0}));
}

TEST_F(Window_Pushes_Test, FalseConnectedStatusIsLoggedAtMostEightTimes) {
  tree.status = {{"WiMAX", 7}, {"CDMA Devices", 7}};
  for (int i = 0; i < 10; ++i) groups();
  const std::string fourG =
      "Error in Get_Enabled_Communications_Status : false 4g connect value? Delay ? Is not really 'k_DeviceStatus_Connected' yet or anymore ! ";
  const std::string threeG =
      "Error in Get_Enabled_Communications_Status : false 3g connect value? Delay ? Is not really 'k_DeviceStatus_Connected' yet or anymore ! ";
  EXPECT_EQ(controller.loggedCount(fourG) + controller.loggedCount(threeG), 8u);
}

TEST_F(Window_Pushes_Test, TechnologyStateKeys) {
  EXPECT_EQ(manager->connectionStateStringForDeviceOfTechnology(1), "_noDevice");
  manager->setWaitForWiMAXDevice(true);
  EXPECT_EQ(manager->connectionStateStringForDeviceOfTechnology(1), "_switching_Deviceto4G");
  EXPECT_EQ(manager->connectionStateStringForDeviceOfTechnology(2), "_switching_Deviceto4G");
  manager->setWaitForWiMAXDevice(false);
  manager->setWaitFor3gDevice(true);
  EXPECT_EQ(manager->connectionStateStringForDeviceOfTechnology(2), "_switching_Deviceto3G");
  manager->queueDeviceReset(true);
  EXPECT_EQ(manager->connectionStateStringForDeviceOfTechnology(2), "_reseting_device");
}

TEST_F(Window_Pushes_Test, FractionalSignalBars) {
  controller.fractional = true;
  tree.status = {{"WiMAX", 5}};
  Fake_Modem* m = started(kMoto, 0x0220);
  struct Case {
    int dBm, bars, deviceMax, windowMax;
    double fraction;
    std::string text;
  } cases[] = {
      {-88, 4, 5, 5, 4.0 / 6 + 0.001, "-88 dBm"},
      {-88, 4, 6, 5, 4.0 / 7 + 0.001, "-88 dBm"},
      {-101, 1, 6, 5, 1.0 / 6 + 0.001, "-101 dBm"},
      {-70, 5, -3, 5, 5.0 / 1 + 0.001, "-70 dBm"},
  };
  for (const Case& c : cases) {
    m->setSignalStrength(c.dBm);
    m->barsAnswer = c.bars;
    m->maxBarsAnswer = c.deviceMax;
    window.maxBars = c.windowMax;
    manager->showSignalStrength();
    EXPECT_DOUBLE_EQ(window.lastFraction, c.fraction) << c.dBm << " " << c.bars;
    EXPECT_EQ(window.signalText, c.text);
  }
  // No usable interface: nothing is shown and the dBm field is empty.
  tree.status["WiMAX"] = 1;
  manager->showSignalStrength();
  EXPECT_DOUBLE_EQ(window.lastFraction, 0.001);
  EXPECT_EQ(window.signalText, "");
}

TEST_F(Window_Pushes_Test, RemapOfPersistentStates) {
  struct Case {
    int state, window;
  } cases[] = {{0, 4}, {1, 7}, {2, 0}, {3, 3}, {4, 8}, {5, 99}, {6, 3}, {7, 0}, {-1, 0}};
  for (const Case& c : cases) EXPECT_EQ(manager->remapDeviceConnectState(c.state), c.window) << c.state;
  EXPECT_TRUE(controller.logged("Error : remapDeviceConnectState: Illegal common persistent state selected ! = 7"));
  EXPECT_EQ(devices::NQLDeviceManager::computeElapsedTimeString(1530), "1.5 seconds");
}

TEST_F(Window_Pushes_Test, RoamingIndicatorFromTheERIList) {
  writeResource("ERIList.txt", "64,NS,Roaming,x,NF\r\n65,FS,Roaming,x,FI\r\n66,NO,x,x\r\n67,NS,a,b,c,d\r\n1,NO,Home,x,NF");
  manager->loadERIList();
  EXPECT_EQ(manager->eriDictionary().size(), 3u) << "lines with four or six fields are ignored";
  EXPECT_EQ(manager->getRoamingLegend(1), " ");
  EXPECT_EQ(manager->getRoamingLegend(64), "ROAMING");
  EXPECT_EQ(manager->getRoamingLegend(66), " ");
  EXPECT_TRUE(devices::NQLDeviceManager::isInternationalRoaming(126));
  EXPECT_FALSE(devices::NQLDeviceManager::isInternationalRoaming(64));

  controller.anyRoaming = true;
  controller.flashing = true;
  Fake_Modem* m = started(kMoto, 0x0220);
  m->roaming = true;
  m->eri = 64;
  window.roamingIndicator.clear();
  window.banners.clear();
  manager->showRoamingStatus();
  EXPECT_EQ(window.roamingIndicator, std::vector<int>{2});
  EXPECT_EQ(window.banners, std::vector<std::string>{"ROAMING"});

  // An ERI without a record leaves indicator and banner alone.
  m->eri = 70;
  manager->showRoamingStatus();
  EXPECT_EQ(window.roamingIndicator.size(), 1u);

  // A flashing record alternates the indicator every half second.
  m->eri = 65;
  window.roamingIndicator.clear();
  manager->showRoamingStatus();
  EXPECT_EQ(window.roamingIndicator, std::vector<int>{0});
  for (int i = 0; i < 4; ++i) {
    advance(0.51);
    manager->showRoamingStatus();
  }
  EXPECT_EQ(window.roamingIndicator, (std::vector<int>{0, 2, 0, 2, 0}));

  // Airplane mode clears the roaming display.
  manager->setAirplaneMode(1);
  manager->showRoamingStatus();
  EXPECT_EQ(manager->lastERI(), -1);
}

TEST_F(Window_Pushes_Test, LookupFilesAndFeatureTables) {
  writeResource("DeviceUpdatesViaOMA.plist",
                "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>1199.0301</key><string>AC597</string>"
                "<key>1199.0302</key><string>AC598</string></dict></plist>");
  controller.features["fm ::group ::feature :>id :=WWAN ::setting :>id :=PrlUpdatesViaOMA ::AC598"] = "1";
  EXPECT_FALSE(manager->deviceUpdatesViaOMA(kSierra, 0x0301));
  EXPECT_TRUE(controller.logged("deviceUpdatesViaOMA Key: 1199.0301"));
  EXPECT_TRUE(controller.logged("deviceUpdatesViaOMA Translated Name: AC597"));
  EXPECT_TRUE(manager->deviceUpdatesViaOMA(kSierra, 0x0302));
  EXPECT_TRUE(controller.logged("Device supports updates for PRL (and possibly firmware) over OMA: AC598, [1199.0302]"));
  EXPECT_FALSE(manager->deviceUpdatesViaOMA(kSierra, 0x0303));
  EXPECT_FALSE(manager->deviceSupportsDSA(kSierra, 0x0301)) << "no DeviceSelfActivation.plist";

  EXPECT_EQ(manager->minSignalStrength(), -105);
  controller.features["fm ::group ::feature :>id :=WiMax ::setting :>id :=DualMode.Cdma.MinRssi ::value"] = "-98";
  manager->loadMinSignalStrength();
  EXPECT_EQ(manager->minSignalStrength(), -98);
}

TEST_F(Window_Pushes_Test, TheFeatureFileReadyTextIsTheControllersRecordWhenTheFileHadIt) {
  struct Case {
    const char* name;
    std::optional<std::string> text;
    bool found;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"found in the feature file", "ready on '%s'", true, "ready on '%s'"},
      {"the default of a file without it", "to '%s'", false, std::nullopt},
      {"an empty record", std::nullopt, false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    controller.feature_File_Strings.gPRS_Ready_Status_Text = c.text;
    controller.feature_File_Strings.gPRS_Ready_Status_Result = c.found;
    EXPECT_EQ(manager->featureFileReadyText(), c.expected);
  }
}

TEST_F(Window_Pushes_Test, ConnectionFiguresFollowTheConnectedOrDisconnectedForm) {
  Fake_Modem* m = started(kMoto, 0x0220);
  struct Case {
    const char* name;
    bool connected;
    int status;
    bool resetQueued;
    std::vector<std::string> expected;
  } cases[] = {
      {"connected WiMAX", true, 7, false,
       {"Tickcount:1", "Panel:text:cdma grouping:wimaxui total=", "Type:Unknown:0:1", "TimeIcon:0"}},
      {"connected but a reset is queued", true, 7, true, {"Type:Unknown:0:1", "TimeIcon:1"}},
      {"disconnected with no interface", false, 0, false, {"Type::11:1", "TimeIcon:1"}},
  };
  for (const Case& c : cases) {
    window.calls.clear();
    m->forceConnected(c.connected);
    tree.status["WiMAX"] = c.status;
    manager->queueDeviceReset(c.resetQueued);
    manager->showConnectionInfo();
    // Each expected push is a call, or the start of one (the byte texts are the controller's).
    for (const std::string& e : c.expected)
      EXPECT_TRUE(std::any_of(window.calls.begin(), window.calls.end(),
                              [&](const std::string& call) { return call.rfind(e, 0) == 0; }))
          << c.name << ": " << e;
  }
}

// What the connected form wrote into the WiMAX byte texts, the disconnected form takes back: the
// last text each of them got is empty or the offline total, never a count of the connection.
TEST_F(Window_Pushes_Test, DisconnectingClearsEveryByteTextTheConnectionFilled) {
  Fake_Modem* m = started(kMoto, 0x0220);
  tree.status["WiMAX"] = 7;
  m->forceConnected(true);
  m->setBytesSent(1300000);
  m->setBytesReceived(12400000);
  manager->showConnectionInfo();
  auto last = [&](const std::string& key) -> std::optional<std::string> {
    const std::string prefix = "Panel:" + key + "=";
    for (auto it = window.calls.rbegin(); it != window.calls.rend(); ++it)
      if (it->rfind(prefix, 0) == 0) return it->substr(prefix.size());
    return std::nullopt;
  };
  const char* keys[] = {"text:cdma grouping:wimaxui sent", "text:cdma grouping:wimaxui received",
                        "text:cdma grouping:wimaxui total"};
  std::map<std::string, std::string> connected;
  for (const char* key : keys) {
    ASSERT_TRUE(last(key)) << key << " is not written while connected";
    connected[key] = *last(key);
    EXPECT_NE(connected[key], "") << key;
  }
  m->forceConnected(false);
  tree.status["WiMAX"] = 5;
  manager->showConnectionInfo();
  for (const char* key : keys) {
    ASSERT_TRUE(last(key)) << key;
    EXPECT_EQ(*last(key), key == std::string(keys[2]) ? controller.Get_Disconnected_Total_Bytes_String_For_Loaded_Skin() : "")
        << key << " keeps \"" << connected[key] << "\"";
  }
}

// The byte texts of both technologies share their places: after a switch from the WiMAX modem to
// the 3G side, the last WiMAX session's counts leave the window, and the 3G counts stand alone.
TEST_F(Window_Pushes_Test, AfterASwitchOnlyTheShownTechnologysCountsRemain) {
  Fake_Modem* sierra = started(kSierra, 0x0301);
  Fake_Modem* wimax = started(kMoto, 0x0220);
  manager->setCurrentDevice(wimax);
  tree.status["WiMAX"] = 7;
  wimax->forceConnected(true);
  wimax->setBytesSent(1300000);
  wimax->setBytesReceived(12400000);
  manager->showConnectionInfo();
  auto last = [&](const std::string& key) -> std::string {
    const std::string prefix = "Panel:" + key + "=";
    for (auto it = window.calls.rbegin(); it != window.calls.rend(); ++it)
      if (it->rfind(prefix, 0) == 0) return it->substr(prefix.size());
    return "(never written)";
  };
  const char* wimaxKeys[] = {"text:cdma grouping:wimaxui sent", "text:cdma grouping:wimaxui received",
                             "text:cdma grouping:wimaxui total"};
  for (const char* key : wimaxKeys) ASSERT_NE(last(key), "") << key;

  // The switch: the WiMAX side goes down, the 3G side is current and not yet connected.
  wimax->forceConnected(false);
  tree.status["WiMAX"] = 5;
  manager->setCurrentDevice(sierra);
  manager->showConnectionInfo();
  for (const char* key : wimaxKeys) EXPECT_EQ(last(key), "") << key;

  // The 3G side connects: its counts, and still nothing of the WiMAX session.
  sierra->forceConnected(true);
  sierra->setBytesSent(2000);
  sierra->setBytesReceived(3000);
  manager->showConnectionInfo();
  for (const char* key : wimaxKeys) EXPECT_EQ(last(key), "") << key;
  EXPECT_EQ(last("text:cdma grouping:Mobile Transferred"), sierra->getBytesTotalAsString());

  // Back on the WiMAX modem, the 3G texts leave in turn.
  sierra->forceConnected(false);
  manager->setCurrentDevice(wimax);
  wimax->forceConnected(true);
  tree.status["WiMAX"] = 7;
  manager->showConnectionInfo();
  EXPECT_EQ(last("text:cdma grouping:Mobile Transferred"), "");
}

TEST_F(Window_Pushes_Test, FindingDevicesByInterfaceKeyAndName) {
  Fake_Modem* sierra = started(kSierra, 0x0301);
  EXPECT_EQ(manager->findDeviceWithInterfaceKey(std::nullopt), nullptr);
  EXPECT_EQ(manager->findDeviceWithInterfaceKey(sierra->manufacturer()), modem(kFoxCom))
      << "the first controller whose manufacturer equals the key, in vendor order";
  EXPECT_EQ(manager->findDeviceWithName("Modem"), sierra);
  EXPECT_TRUE(controller.logged("Unknown Device Found By Name"));
  EXPECT_EQ(manager->currentReadyDevice(), sierra);
  sierra->setFirmwareVersion(std::nullopt);
}

}  // namespace
}  // namespace manager_test
