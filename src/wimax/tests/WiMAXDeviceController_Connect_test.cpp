// The WiMAX connect road end to end: the controller in virtual time, the simulated chip with its
// base station, the modem's stored certificate and key, and the network's authenticator relaying
// EAP to hostapd's RADIUS server on 127.0.0.1. Connection up with the address from the dynamic
// store; EAP failures ending in the failure state; the connection-state and failure rules; and,
// with the program's own device manager, the retries of a failure worth retrying.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "authcore/tests/EapTestSupport.h"
#include "devices/BASAuthorizationClientInterface.h"
#include "devices/HardwareDataSourceServices.h"
#include "devices/HelperToolKit.h"
#include "platform/DynamicStore.h"
#include "platform/HelperChannel.h"
#include "platform/NetworkServiceStore.h"
#include "sim/wimaxapi/SimulatedAuthenticator.h"
#include "sim/wimaxapi/SimulatedDeviceCredentials.h"
#include "devices/DeviceAlerts.h"
#include "support/WiMAX_Controller_Fixture.h"
#include "wimax/WiMAX_EAP_Supplicant.h"
#include "wimax/WiMAX_Trust_Anchors.h"
#include "devices/tests/support/Device_Manager_Fakes.h"
#include "devices/tests/support/HardwareDataSourceServices_Defaults.h"
#include "devices/DeviceControllerFactory.h"
#include "devices/NQLDeviceManager.h"
#include "settings_and_logs/NQLSettings.h"

namespace wimax {
namespace {

using namespace test;
using sim::wimax::SimulatedAuthenticator;
using sim::wimax::SimulatedChip;

// A device manager that takes a connection up as the real one does (state 2).
class Connecting_Manager : public Recording_Manager {
 public:
  void pppConnectionIsUp(devices::DeviceController* device) override {
    calls.push_back("pppConnectionIsUp");
    device->setConnectionState(devices::kStateConnected);
  }
  void stopConnectionRetriesAndTurnOffAutoConnect() override { calls.push_back("stopConnectionRetriesAndTurnOffAutoConnect"); }
  void setDisconnectStatusMessage(const std::string& text) override { disconnectStatus = text; }
  devices::AuthorizationRef acquireRights() override {
    calls.push_back("acquireRights");
    return grantRights ? &rights : nullptr;
  }
  void relinquishRights() override { calls.push_back("relinquishRights"); }
  std::string disconnectStatus;
  bool grantRights = false;
  devices::HelperAuthorization rights;
};

// The helper tool's side: every request answered with the same result text.
class Scripted_Tool : public devices::HelperToolKit {
 public:
  std::int32_t setDefaultRules(devices::AuthorizationRef, const privhelper::BASCommandSpec*, const std::string&,
                               const std::string&) override {
    return 0;
  }
  std::int32_t executeRequestInHelperTool(devices::AuthorizationRef, const privhelper::BASCommandSpec*, const std::string&,
                                          const fnd::Value& request, fnd::Value& reply) override {
    requests.push_back(request);
    reply = fnd::Value::dictionaryOf(
        {{platform::helper::kErrorKey, 0}, {"ResultCode", 0}, {"ResultData", resultData}});
    return 0;
  }
  std::uint32_t diagnoseFailure(devices::AuthorizationRef, const std::string&) override { return 0; }
  std::int32_t fixFailure(devices::AuthorizationRef, const std::string&, const std::string&, const std::string&,
                          std::uint32_t) override {
    return 0;
  }
  std::string resultData;
  std::vector<fnd::Value> requests;
};

class Empty_Tree : public devices::HardwareDataSourceServices_Defaults {
 public:
  Empty_Tree() { setShared(this); }
  ~Empty_Tree() override { setShared(nullptr); }
  void interfaceChanged(const std::optional<std::string>&) override { ++rereads; }
  int rereads = 0;
};

// The network CA, hostapd's certificate and the modem's; a second CA with a modem certificate.
struct Pki {
  tlstest::TempFolder dir;
  tlstest::Pki pki{dir};
  tlstest::TempFolder otherDir;
  tlstest::Pki other{otherDir};
  Pki() {
    pki.Make("radius.example.net");
    other.Make("other.example.net");
  }
};
Pki& SharedPki() {
  static Pki p;
  return p;
}

class Connect : public WiMAX_Controller_Test {
 protected:
  void SetUp() override {
    WiMAX_Controller_Test::SetUp();
    device->setDelegate(&connecting);
    connecting.current = device.get();
    connecting.ready = device.get();
    profiles.wimaxProfile = profileWith({{"centerfrequency10MHz", fnd::Value::arrayOf({"2600000"})},
                                         {"Veldra Profile Name", "Test WiMAX"},
                                         {"identity.username", "tlsuser"},
                                         {"identity.realm", ""}});
    network->setBaseStations({station(0x000102, 1, 2600000, -70, 12)});
  }
  void TearDown() override {
    if (device) device->eapSupplicant().waitForAuthThreads();
    EapTeardown();
    fnd::UserDefaults::standardUserDefaults().removeObjectForKey(WiMAX_Trust_Anchors::kLocationsKey);
    WiMAX_Controller_Test::TearDown();
  }

  // Starts the SDK, finds the station and makes the modem's network service, saved as its own.
  void startConnecting() {
    ASSERT_EQ(0, device->startSDK(&connecting));
    settle();
  }
  void startWithService() {
    startConnecting();
    device->startNetworkSearch();
    settle();
    ASSERT_FALSE(device->BSID().empty());
    platform::NetworkServiceStore store;
    ASSERT_EQ(0, store.newService(fnd::Value::dictionaryOf({{"UserDefinedName", "4G WiMAX"},
                                                            {"Hardware", "Ethernet"},
                                                            {"Type", "Ethernet"},
                                                            {"DeviceName", "wmx0"}}),
                                  serviceID));
    device->saveServiceID(serviceID);
  }

  // Runs the loop in real time until `done` holds (the EAP exchange runs on its own threads against
  // hostapd), at most a minute.
  bool runUntil(const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      settle();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    settle();
    return true;
  }

  Connecting_Manager connecting;
  Empty_Tree tree;
  std::string serviceID;
};

struct Road_Case {
  const char* name;
  std::string user, eapType, password;
  bool strangerCertificate;
  bool trustNetworkCA;
  std::string serverConfig;
  bool up;
  int mipError;           // after the road has ended
  bool queuedReconnect;   // a retryable failure
  const char* failureLine;
};

TEST_F(Connect, NetworkEntryAgainstHostapd) {
  Pki& f = SharedPki();
  const Road_Case cases[] = {
      {"EAP-TLS with the device certificate", "tlsuser", "13", "", false, true, "", true, 0, false, nullptr},
      {"fragmented flights", "tlsuser", "13", "", false, true, "fragment_size=300\n", true, 0, false, nullptr},
      {"TTLS/PAP with the profile's credentials", "ttlsuser", "21", "ttls password", false, true, "", true, 0, false,
       nullptr},
      {"wrong device certificate", "tlsuser", "13", "", true, true, "", false, 67, false, "4g Connection Failure Number 1"},
      {"RADIUS reject", "nobody", "13", "", false, true, "", false, 67, false, "4g Connection Failure Number 1"},
      {"untrusted server certificate", "tlsuser", "13", "", false, false, "", false, 0, true, nullptr},
  };
  bool first = true;
  for (const Road_Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!first) {
      TearDown();
      SetUp();
    }
    first = false;
    tlstest::TempFolder runDir;
    for (const char* name : {"ca.pem", "server.pem", "server.key"})
      tlstest::WriteText(runDir / name, tlstest::ReadText(f.dir / name));
    eaptest::Hostapd server(runDir, c.serverConfig);
    fnd::UserDefaults::standardUserDefaults().setObject(
        WiMAX_Trust_Anchors::kLocationsKey, fnd::Value(c.trustNetworkCA ? f.dir / "ca.pem" : f.otherDir / "ca.pem"));
    profiles.wimaxProfile.set("identity.username", fnd::Value(c.user));
    profiles.wimaxProfile.set("NorquillEapMethod.Type", fnd::Value(c.eapType));
    if (!c.password.empty()) profiles.wimaxProfile.set("identity.password", fnd::Value(c.password));

    SimulatedChip& chip = SimulatedChip::instance();
    auto credentials = sim::wimax::SimulatedDeviceCredentials::install(chip);
    const tlstest::TempFolder& certDir = c.strangerCertificate ? f.otherDir : f.dir;
    credentials->setCertificate(1, tlstest::ReadBytes(certDir / "client.der"));
    credentials->setPrivateKey(1, tlstest::ReadBytes(certDir / "client.key"));
    sim::wimax::RadiusServerSettings radius;
    radius.port = static_cast<uint16_t>(server.port);
    radius.secret = server.secret;
    auto authenticator = SimulatedAuthenticator::install(chip, radius);
    startWithService();
    // The network publishes the admitted device's address.
    const std::string id = serviceID;
    authenticator->setOnAdmitted([id] {
      auto store = platform::DynamicStore::create("simulated network");
      store->setValue(platform::DynamicStore::keyCreateNetworkServiceEntity("State:", id, "IPv4"),
                      fnd::Value::dictionaryOf({{"Addresses", fnd::Value::arrayOf({"10.64.0.2"})}, {"Router", "10.64.0.1"}}));
    });
    controller.clearLog();
    const size_t upsBefore = connecting.count("pppConnectionIsUp");
    const size_t reconnectsBefore = connecting.count("queueReconnectAttempt");

    EXPECT_EQ(0, device->connect());
    EXPECT_TRUE(controller.logged("Preflight Succeeded"));
    // The road ends in Getting IP, or in a failure: counted (67) or queued for a retry (199).
    ASSERT_TRUE(runUntil([&] {
      return device->getConnectionState() == devices::kStateGettingIP ||
             controller.logged("4g Connection Failure Number 1") ||
             connecting.count("queueReconnectAttempt") > reconnectsBefore;
    })) << [&] {
      std::string text;
      for (const std::string& l : controller.log()) text += l + "\n";
      return text;
    }();
    device->eapSupplicant().waitForAuthThreads();
    settle();
    if (c.up) {
      EXPECT_EQ(authenticator->state(), SimulatedAuthenticator::State::Admitted);
      // The IP monitor finds the address within its 10 s period.
      advance(10.0);
      EXPECT_EQ(devices::kStateConnected, device->getConnectionState());
      EXPECT_TRUE(controller.logged("WiMAX Device Is Active, IP Address: 10.64.0.2, Gateway: 10.64.0.1"));
      EXPECT_EQ("10.64.0.2", device->getIPAddress());
      EXPECT_EQ(upsBefore + 1, connecting.count("pppConnectionIsUp"));
      EXPECT_EQ(0, RasEapInitialized());
    } else {
      EXPECT_NE(authenticator->state(), SimulatedAuthenticator::State::Admitted);
      // The attempt is over: no longer connecting, authenticating or getting an address (what
      // follows the failure's 3 and 4 depends on the answer to the connection-error alert).
      const int s = device->getConnectionState();
      EXPECT_TRUE(s != devices::kStateConnecting && s != devices::kStateConnected &&
                  s != devices::kStateAuthentication && s != devices::kStateGettingIP)
          << s;
      if (c.mipError != 0) EXPECT_EQ("Connect Error: 67", connecting.disconnectStatus);
      EXPECT_EQ(upsBefore, connecting.count("pppConnectionIsUp"));
    }
    EXPECT_EQ(c.mipError, device->lastMIPError());
    EXPECT_EQ(c.queuedReconnect, connecting.count("queueReconnectAttempt") > reconnectsBefore);
    if (c.failureLine) EXPECT_TRUE(controller.logged(c.failureLine));
    for (const std::string& line : controller.log()) {
      EXPECT_EQ(line.find("PRIVATE KEY"), std::string::npos) << line;
      EXPECT_EQ(line.find("ttls password"), std::string::npos) << line;
    }
  }
}

TEST_F(Connect, ServiceIsMadeThroughTheHelperToolInAtMostFiveRounds) {
  Pki& f = SharedPki();
  auto credentials = sim::wimax::SimulatedDeviceCredentials::install(SimulatedChip::instance());
  credentials->setCertificate(1, tlstest::ReadBytes(f.dir / "client.der"));
  credentials->setPrivateKey(1, tlstest::ReadBytes(f.dir / "client.key"));
  connecting.grantRights = true;
  struct Case {
    const char* name;
    std::string result;
    size_t rounds;
    std::optional<std::string> saved;
  } cases[] = {
      {"service ID between the markers", "made XXZZXXVVservice-42XXZZXXVV", 1, "service-42"},
      {"never a marked ID", "the tool could not make it", 5, std::nullopt},
  };
  startConnecting();
  device->startNetworkSearch();
  settle();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto tool = std::make_shared<Scripted_Tool>();
    tool->resultData = c.result;
    devices::BASAuthorizationClientInterface::setKit(tool);
    device->saveServiceID("");
    device->setConnectionState(devices::kStateIdle);
    controller.clearLog();
    EXPECT_EQ(0, device->connect());
    devices::BASAuthorizationClientInterface::setKit(nullptr);
    EXPECT_TRUE(controller.logged("WiMAX Rights Acquired"));
    EXPECT_EQ(tool->requests.size(), c.rounds);
    EXPECT_EQ(controller.countOf("Service Not Created. Start of Results"), c.saved ? 0u : 5u);
    EXPECT_EQ(device->savedServiceID(), c.saved);
    if (c.saved) EXPECT_TRUE(controller.logged("Service Created: " + *c.saved));
    // The attempt goes on either way, with whatever service is saved: the sync is sent.
    EXPECT_EQ(devices::kStateConnecting, device->getConnectionState());
    EXPECT_EQ(device->serviceToDial(), c.saved);
    EXPECT_EQ(connecting.count("relinquishRights"), connecting.count("acquireRights"));
    device->eapSupplicant().waitForAuthThreads();
    settle();
  }
}

TEST_F(Connect, ConnectDoesNothingWithoutAStationOrWhileConnecting) {
  network->setBaseStations({});  // the SDK start's search finds nothing
  startConnecting();
  controller.clearLog();
  EXPECT_EQ(0, device->connect());  // no base station known yet
  EXPECT_FALSE(controller.logged("Trying To Connect"));
  network->setBaseStations({station(0x000102, 1, 2600000, -70, 12)});
  device->startNetworkSearch();
  settle();
  ASSERT_FALSE(device->BSID().empty());
  device->setConnectionState(devices::kStateConnecting);
  EXPECT_EQ(0, device->connect());
  EXPECT_FALSE(controller.logged("Trying To Connect"));
}

TEST_F(Connect, FailureRulesCountOnlyNonRetryableFailuresAndFallBackOnTheThird) {
  // No station on the air: the attempts send no sync. With the user-disconnect flag of the SDK start
  // set again (the start's search has cleared it), the base class does not read the failures' drop
  // to Disconnected as a lost line: what reaches the manager comes from the failure rules alone.
  network->setBaseStations({});
  startConnecting();
  device->setUserDisconnectFlag(true);
  struct Step {
    int error;
    int countAfter;  // connection errors counted afterwards
  } steps[] = {{199, 0}, {67, 1}, {-41, 1}, {67, 2}, {-40, 2}, {67, 0}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.error);
    device->attemptConnection(1);  // a new attempt: its first failure counts
    device->failedToConnect(s.error);
    settle();
  }
  EXPECT_EQ(1, controller.switchesToCDMA.load());
  EXPECT_TRUE(controller.logged("Falling back to 3g"));
  EXPECT_EQ(3u, connecting.count("queueReconnectAttempt"));
  const size_t before = connecting.count("checkAutoConnect");
  advance(2.5);
  EXPECT_EQ(before + 1, connecting.count("checkAutoConnect"));
  // Only the first failure of an attempt is handled.
  controller.clearLog();
  device->attemptConnection(1);
  device->failedToConnect(67);
  device->failedToConnect(67);
  EXPECT_EQ(1u, controller.countOf("4g Connection Failure Number 1"));
}

// Every three-button alert, by its message.
struct Recording_Alerts : devices::DeviceAlerts {
  int displayAlert(const std::string&, const std::string&, bool, bool, const std::string&, const std::string&) override {
    return 0;
  }
  Choice displayThreeButtonAlert(const std::string& message, const std::string&, const std::string&, const std::string&,
                                 const std::string&, const std::string&) override {
    shown.push_back(message);
    return Choice::Alternate;
  }
  std::vector<std::string> shown;
};

TEST_F(Connect, AFailedConnectShowsItsErrorOnce) {
  // The failure's drop to Disconnected reads as a lost line (no user disconnect), whose check
  // meets the same error as the failure's own report.
  network->setBaseStations({});
  startConnecting();
  device->setUserDisconnectFlag(false);
  auto alerts = std::make_shared<Recording_Alerts>();
  devices::DeviceAlerts::setShared(alerts);
  struct Reset {
    ~Reset() { devices::DeviceAlerts::setShared(nullptr); }
  } reset;
  struct Case {
    int error;
    size_t alerts;
  } cases[] = {{67, 1}, {131, 1}, {12, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    alerts->shown.clear();
    controller.clearLog();
    device->attemptConnection(1);
    device->failedToConnect(c.error);
    settle();
    EXPECT_EQ(alerts->shown.size(), c.alerts);
    EXPECT_EQ(controller.countOf("Connected MIP Error: " + std::to_string(c.error)), 1u);
  }
}

TEST_F(Connect, DisconnectingBecomesDisconnectedAfterFiveSeconds) {
  startConnecting();
  device->setConnectionState(devices::kStateDisconnecting);
  advance(4.5);
  EXPECT_EQ(devices::kStateDisconnecting, device->getConnectionState());
  advance(1.0);
  EXPECT_EQ(devices::kStateDisconnected, device->getConnectionState());
  // Every state change re-arms the watchdog.
  device->setConnectionState(devices::kStateDisconnecting);
  advance(3.0);
  device->setConnectionState(devices::kStateDisconnecting);
  advance(3.0);
  EXPECT_EQ(devices::kStateDisconnecting, device->getConnectionState());
}

TEST_F(Connect, AddressIsAwaitedOnlyWhileGettingIP) {
  startWithService();
  controller.clearLog();
  device->ipHasChanged(serviceID);  // not in state 9: nothing
  EXPECT_FALSE(controller.logged("WiMAX Device IP Address is not yet available from OS, deferring"));
  device->setConnectionState(devices::kStateGettingIP);
  device->ipHasChanged(serviceID);
  advance(1.0);
  EXPECT_EQ(3u, controller.countOf("WiMAX Device IP Address is not yet available from OS, deferring"));
  auto store = platform::DynamicStore::create("test network");
  ASSERT_TRUE(store->setValue(platform::DynamicStore::keyCreateNetworkServiceEntity("State:", serviceID, "IPv4"),
                              fnd::Value::dictionaryOf({{"Addresses", fnd::Value::arrayOf({"10.1.2.3"})}})))
      << store->lastError();
  advance(1.0);
  EXPECT_NE(devices::kStateConnected, device->getConnectionState());  // no gateway yet
  store->setValue(platform::DynamicStore::keyCreateNetworkServiceEntity("State:", serviceID, "IPv4"),
                  fnd::Value::dictionaryOf({{"Addresses", fnd::Value::arrayOf({"10.1.2.3"})}, {"Router", "10.1.2.1"}}));
  advance(0.5);
  EXPECT_EQ(devices::kStateConnected, device->getConnectionState());
  EXPECT_TRUE(controller.logged("WiMAX Device Is Active, IP Address: 10.1.2.3, Gateway: 10.1.2.1"));
}

TEST_F(Connect, ConnectTimeoutFromTheFeatureSettingCancelsTheAttempt) {
  struct Case {
    std::optional<std::string> setting;
    double seconds;
  } cases[] = {{std::nullopt, 30.0}, {"12000", 12.0}, {"0", 30.0}};
  startConnecting();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    controller.features.clear();
    if (c.setting) controller.features["fm ::group ::feature :>id :=WiMAX ::setting :>id :=AuthTimeout"] = *c.setting;
    controller.clearLog();
    const int disconnectsBefore = device->disconnects;
    device->setConnectionState(devices::kStateAuthentication);
    device->startConnectionTimeout();
    advance(c.seconds - 0.5);
    EXPECT_FALSE(controller.logged("cancelAuth"));
    advance(1.0);
    EXPECT_TRUE(controller.logged("cancelAuth"));
    EXPECT_EQ(disconnectsBefore + 1, device->disconnects);
  }
}


// The same road with the program's own device manager in place of the recording one: the manager
// owns the controller (made for the modem's vendor), starts it on arrival and carries out the
// reconnects a failure queues; the window's status line is the manager's status text.
class Connect_With_Device_Manager : public Connect {
 protected:
  void SetUp() override {
    Connect::SetUp();
    devices::DeviceAlerts::setShared(alerts);
    std::shared_ptr<Test_WiMAX_Controller> made = device;
    devices::DeviceControllerFactory::registerClass("WiMAXDeviceController",
                                                    [made](fnd::RunLoop*) -> std::shared_ptr<devices::DeviceController> {
                                                      return made;
                                                    });
    deviceManager = std::make_unique<devices::NQLDeviceManager>(&loop);
    deviceManager->setHardwareDataSource(&managerTree);
    deviceManager->initDeviceManager();
    devices::DeviceControllerFactory::registerClass("WiMAXDeviceController", nullptr);
  }
  void TearDown() override {
    if (device) device->eapSupplicant().waitForAuthThreads();
    if (device && device->isSDKStarted()) device->stopSDK();
    settle();
    deviceManager.reset();
    devices::BASAuthorizationClientInterface::setKit(nullptr);
    devices::DeviceAlerts::setShared(nullptr);
    Connect::TearDown();
  }
  // Moves virtual time on as the program's status timer does: the status line is redrawn (and the
  // connection state repaired) every half second.
  void runStatusTimer(double seconds) {
    for (double t = 0; t < seconds - 1e-9; t += 0.5) {
      deviceManager->showDeviceStatus();
      advance(0.5);
    }
  }
  size_t reconnects() {
    size_t n = 0;
    for (const std::string& line : controller.log()) n += line.rfind("Reconnect Atempt #", 0) == 0;
    return n;
  }

  std::shared_ptr<manager_test::Scripted_Alerts> alerts = std::make_shared<manager_test::Scripted_Alerts>();
  manager_test::Fake_Tree managerTree;
  std::unique_ptr<devices::NQLDeviceManager> deviceManager;
};

// A server certificate the modem does not trust ends the TLS exchange (error 199): a failure worth
// retrying. The status line says why the attempt ended, and the device manager tries again, at
// most three times, before it gives up and turns automatic connecting off.
TEST_F(Connect_With_Device_Manager, AnUntrustedServerCertificateIsRetriedAndShownOnTheStatusLine) {
  Pki& f = SharedPki();
  tlstest::TempFolder runDir;
  for (const char* name : {"ca.pem", "server.pem", "server.key"})
    tlstest::WriteText(runDir / name, tlstest::ReadText(f.dir / name));
  eaptest::Hostapd server(runDir, "");
  // The modem trusts another network's CA only.
  fnd::UserDefaults::standardUserDefaults().setObject(WiMAX_Trust_Anchors::kLocationsKey, fnd::Value(f.otherDir / "ca.pem"));
  profiles.wimaxProfile.set("NorquillEapMethod.Type", fnd::Value("13"));
  SimulatedChip& chip = SimulatedChip::instance();
  auto credentials = sim::wimax::SimulatedDeviceCredentials::install(chip);
  credentials->setCertificate(1, tlstest::ReadBytes(f.dir / "client.der"));
  credentials->setPrivateKey(1, tlstest::ReadBytes(f.dir / "client.key"));
  sim::wimax::RadiusServerSettings radius;
  radius.port = static_cast<uint16_t>(server.port);
  radius.secret = server.secret;
  auto authenticator = SimulatedAuthenticator::install(chip, radius);

  // The modem's network service, which the helper tool answers for.
  platform::NetworkServiceStore store;
  ASSERT_EQ(0, store.newService(fnd::Value::dictionaryOf({{"UserDefinedName", "4G WiMAX"},
                                                          {"Hardware", "Ethernet"},
                                                          {"Type", "Ethernet"},
                                                          {"DeviceName", "wmx0"}}),
                                serviceID));
  auto tool = std::make_shared<Scripted_Tool>();
  tool->resultData = "XXZZXXVV" + serviceID + "XXZZXXVV";
  devices::BASAuthorizationClientInterface::setKit(tool);
  sal::NQLSettings::setPreference("Auto Connect", true);

  // The modem arrives; the manager starts it, it finds the station and connects by itself.
  deviceManager->deviceAppeared(fnd::Value::arrayOf({fnd::Value(std::int64_t{0x198F}), fnd::Value(std::int64_t{0x0220}),
                                                     fnd::Value("WiMAX USB Modem"), fnd::Value(std::int64_t{0x01200000}),
                                                     fnd::Value(true)}));
  runStatusTimer(3.0);
  ASSERT_EQ(deviceManager->currentDevice(), device.get());
  ASSERT_TRUE(device->isSDKStarted());

  // Ends when the attempt has failed and the state has dropped to Disconnected.
  auto attemptEnds = [&] {
    return runUntil([&] {
      return device->getConnectionState() == devices::kStateDisconnected &&
             controller.logged("Authcore: >> ServerCertificate is not trusted");
    });
  };
  auto statusText = [&] {
    deviceManager->showDeviceStatus();
    return deviceManager->disconnectedStatusMessage().value_or("");
  };
  auto logText = [&] {
    std::string text;
    for (const std::string& l : controller.log()) text += l + "\n";
    return text;
  };
  // The automatic connect after the start fails; the user then connects by hand, which turns
  // automatic connecting off, and fails the same way.
  ASSERT_TRUE(attemptEnds()) << device->getConnectionState() << logText();
  device->eapSupplicant().waitForAuthThreads();
  settle();
  controller.clearLog();
  deviceManager->userConnect(std::string());
  settle();
  ASSERT_TRUE(controller.logged("Trying To Connect")) << logText();
  ASSERT_TRUE(attemptEnds()) << device->getConnectionState() << logText();
  device->eapSupplicant().waitForAuthThreads();
  settle();
  ASSERT_FALSE(sal::NQLSettings::isPreferenceSet("Auto Connect", true));
  EXPECT_EQ(0, device->lastMIPError());
  EXPECT_EQ("Connect Error: 199", statusText());
  EXPECT_TRUE(alerts->shown.empty());

  // Each failed attempt comes back to Ready (after 5 s) and is tried again a second later, three
  // times; a minute of the status timer, each attempt's EAP exchange run to its end before time
  // moves on. Every failure says why on the status line.
  controller.clearLog();
  int stepsDisconnected = 0;
  for (int step = 0; step < 120; ++step) {
    runStatusTimer(0.5);
    ASSERT_TRUE(runUntil([&] {
      const int s = device->getConnectionState();
      return s != devices::kStateConnecting && s != devices::kStateAuthentication && s != devices::kStateGettingIP;
    })) << logText();
    device->eapSupplicant().waitForAuthThreads();
    settle();
    deviceManager->showDeviceStatus();
    if (device->getConnectionState() == devices::kStateDisconnected) {
      ++stepsDisconnected;
      EXPECT_EQ("Connect Error: 199", deviceManager->disconnectedStatusMessage().value_or("")) << step;
    }
  }
  EXPECT_GT(stepsDisconnected, 0);
  EXPECT_EQ(3u, reconnects()) << logText();
  for (int attempt = 1; attempt <= 3; ++attempt)
    EXPECT_TRUE(controller.logged(fmt::format("Reconnect Atempt #{} for WiMAX USB Modem", attempt))) << attempt;
  EXPECT_EQ(3u, controller.countOf("Authcore: >> ServerCertificate is not trusted"));
  // No fourth, and automatic connecting stays off.
  EXPECT_EQ(devices::kStateIdle, device->getConnectionState());
  EXPECT_FALSE(sal::NQLSettings::isPreferenceSet("Auto Connect", true));
  EXPECT_TRUE(alerts->shown.empty());
  EXPECT_NE(authenticator->state(), SimulatedAuthenticator::State::Admitted);
}

}  // namespace
}  // namespace wimax
