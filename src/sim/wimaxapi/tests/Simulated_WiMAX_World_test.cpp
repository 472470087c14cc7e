// The simulated WiMAX world of ./run from a scenario: its RADIUS server started below the given
// folder (or prepared on another thread ahead of the start), the authenticator installed, and the
// address published for the modem's services only and withdrawn when the host takes the link down.
#include "sim/wimaxapi/Simulated_WiMAX_World.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <mutex>
#include <optional>

#include "foundation/PropertyList.h"
#include "platform/DynamicStore.h"
#include "platform/NetworkServiceStore.h"
#include "sim/wimaxapi/RadiusClient.h"
#include "sim/wimaxapi/tests/support/Radius_Probe.h"
#include "sim/wimaxapi/WiMaxApi.h"
#include "support/Scoped_Environment.h"
#include "support/TempFolder.h"

namespace {

// A network service of the machine on the Ethernet `device`, as the service store describes one.
fnd::Value Ethernet_Service(const char* device) {
  return fnd::Value::dictionaryOf(
      {{"UserDefinedName", device}, {"Hardware", "Ethernet"}, {"Type", "Ethernet"}, {"DeviceName", device}});
}

using sim::wimax::Simulated_WiMAX_World;

// With the real USB source no stand-in runs: the scenario's world does not start, and a WiMAX
// modem that arrives finds no simulated chip to open.
TEST(SimulatedWiMAXWorld, NothingIsSimulatedWithTheRealUsbSource) {
  auto& chip = sim::wimax::SimulatedChip::instance();
  chip.reset();
  const char* source = std::getenv("AIRDECK_TEST_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  ::setenv("AIRDECK_SCENARIO", (std::string(source) + "/resources/scenarios/default_world.plist").c_str(), 1);
  ::setenv("AIRDECK_USB_SOURCE", "udev", 1);
  EXPECT_FALSE(Simulated_WiMAX_World::startFromEnvironment());
  EXPECT_FALSE(chip.isPresent());
  ::unsetenv("AIRDECK_USB_SOURCE");
  ::unsetenv("AIRDECK_SCENARIO");
  chip.reset();
}

TEST(SimulatedWiMAXWorld, PublishesTheAddressForTheModemsServicesOnly) {
  sim::wimax::SimulatedChip::instance().reset();
  testsupport::TempFolder base{"wimax-world"};
  fnd::Value scenario = fnd::Value::dictionaryOf(
      {{"WiMAX", fnd::Value::dictionaryOf({{"Interface", "wmx7"}, {"Address", "10.9.8.7"}, {"Router", "10.9.8.1"}})}});
  std::vector<std::string> problems;
  {
    std::unique_ptr<Simulated_WiMAX_World> world = Simulated_WiMAX_World::start(scenario, base / "radius", &problems);
    ASSERT_TRUE(world);
    EXPECT_TRUE(problems.empty()) << problems.front();
    EXPECT_TRUE(fnd::files::exists(world->caPath()));
    ASSERT_NE(world->authenticator(), nullptr);

    platform::NetworkServiceStore services;
    std::string modem, other;
    ASSERT_EQ(0, services.newService(Ethernet_Service("wmx7"), modem));
    ASSERT_EQ(0, services.newService(Ethernet_Service("eth0"), other));
    world->publishAddress();
    auto store = platform::DynamicStore::create("test");
    fnd::Value ipv4 = store->copyValue(platform::DynamicStore::keyCreateNetworkServiceEntity("State:", modem, "IPv4"));
    EXPECT_EQ(ipv4["Addresses"], fnd::Value::arrayOf({"10.9.8.7"}));
    EXPECT_EQ(ipv4["Router"].toString(), "10.9.8.1");
    EXPECT_TRUE(store->copyValue(platform::DynamicStore::keyCreateNetworkServiceEntity("State:", other, "IPv4")).isNull());
  }
  sim::wimax::SimulatedChip::instance().reset();
}

// A sync down from the host ends the connection: the address the admission published for the
// modem's service goes, and it is gone by the time the chip reports the link down, so whoever
// reads the service's state on that report finds no address left behind. Another service's state
// stays as it is.
TEST(SimulatedWiMAXWorld, TheAddressIsWithdrawnWhenTheHostTakesTheLinkDown) {
  auto& chip = sim::wimax::SimulatedChip::instance();
  chip.reset();
  testsupport::TempFolder base{"wimax-world-down"};
  fnd::Value scenario = fnd::Value::dictionaryOf({{"WiMAX", fnd::Value::dictionaryOf({{"Interface", "wmx7"}})}});
  {
    std::unique_ptr<Simulated_WiMAX_World> world = Simulated_WiMAX_World::start(scenario, base / "radius");
    ASSERT_TRUE(world);
    platform::NetworkServiceStore services;
    std::string modem, other;
    ASSERT_EQ(0, services.newService(Ethernet_Service("wmx7"), modem));
    ASSERT_EQ(0, services.newService(Ethernet_Service("eth0"), other));
    auto store = platform::DynamicStore::create("test");
    const std::string modemKey = platform::DynamicStore::keyCreateNetworkServiceEntity("State:", modem, "IPv4");
    const std::string otherKey = platform::DynamicStore::keyCreateNetworkServiceEntity("State:", other, "IPv4");
    const fnd::Value otherState = fnd::Value::dictionaryOf({{"Addresses", fnd::Value::arrayOf({"192.0.2.9"})}});
    store->setValue(otherKey, otherState);
    world->publishAddress();
    ASSERT_FALSE(store->copyValue(modemKey).isNull());

    // What the service's state holds when each indication of the sync down arrives.
    struct Seen {
      std::mutex m;
      platform::DynamicStore* store = nullptr;
      std::string key;
      std::vector<std::pair<int, bool>> indications;  // subtype, address still published
    } seen;
    seen.store = store.get();
    seen.key = modemKey;
    const int32_t handle = OpenWiMAXDevice();
    ASSERT_GE(handle, 0);
    RegisterCallback(
        handle,
        [](void* context, void* message, uint32_t length) {
          auto* s = static_cast<Seen*>(context);
          auto parsed = sim::wimax::Message::parse(message, length);
          if (!parsed || parsed->type != sim::wimax::kTypeNetworkEntry) return;
          std::lock_guard<std::mutex> lock(s->m);
          s->indications.emplace_back(parsed->subtype, !s->store->copyValue(s->key).isNull());
        },
        &seen);
    const std::vector<uint8_t> syncDown = sim::wimax::Message{3, 1, {}}.bytes();
    EXPECT_EQ(0, SendWiMAXMessage(handle, syncDown.data(), static_cast<uint32_t>(syncDown.size())));
    chip.waitUntilIdle();
    EXPECT_TRUE(store->copyValue(modemKey).isNull());
    EXPECT_EQ(store->copyValue(otherKey), otherState);
    std::lock_guard<std::mutex> lock(seen.m);
    const std::vector<std::pair<int, bool>> expected = {{2, false}, {5, false}};
    EXPECT_EQ(seen.indications, expected);
    store->removeValue(otherKey);
  }
  chip.reset();
}

// The program starts the world from AIRDECK_SCENARIO only for a scenario with a WiMAX network;
// any other scenario (or none) starts nothing, in particular no RADIUS server.
TEST(SimulatedWiMAXWorld, StartsFromTheEnvironmentOnlyForAScenarioWithAWiMAXSection) {
  testsupport::TempFolder base{"wimax-world-env"};
  fnd::Value withStation = fnd::Value::dictionaryOf(
      {{"BaseStations", fnd::Value::arrayOf({fnd::Value::dictionaryOf({{"BSID", "000001000A01"}, {"Frequency", 2506000}})})}});
  struct Case {
    const char* name;
    std::optional<std::string> file;  // written to the scenario path; nullopt: the file is missing
    bool setVariable;
    bool started;
  };
  const std::string devicesOnly =
      "<plist version=\"1.0\"><dict><key>USB Devices</key><array/></dict></plist>";
  const std::string wimaxNotADictionary =
      "<plist version=\"1.0\"><dict><key>WiMAX</key><string>on</string></dict></plist>";
  const Case cases[] = {
      {"no AIRDECK_SCENARIO", std::nullopt, false, false},
      {"scenario file missing", std::nullopt, true, false},
      {"not a property list", std::string("not a plist"), true, false},
      {"no WiMAX section", devicesOnly, true, false},
      {"WiMAX not a dictionary", wimaxNotADictionary, true, false},
      {"WiMAX section with a station", std::string(), true, true},
  };
  const char* before = std::getenv("AIRDECK_SCENARIO");
  const std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::wimax::SimulatedChip::instance().reset();
    const std::string path = base / ("scenario" + std::to_string(n++) + ".plist");
    if (c.started) {
      ASSERT_TRUE(fnd::plist::writeFile(path, fnd::Value::dictionaryOf({{"WiMAX", withStation}})).ok);
    } else if (c.file) {
      ASSERT_TRUE(fnd::files::writeAtomically(path, fnd::bytesOf(*c.file), 0600).ok);
    }
    if (c.setVariable) ::setenv("AIRDECK_SCENARIO", path.c_str(), 1);
    else ::unsetenv("AIRDECK_SCENARIO");
    std::vector<std::string> problems;
    std::unique_ptr<Simulated_WiMAX_World> world = Simulated_WiMAX_World::startFromEnvironment(&problems);
    EXPECT_EQ(static_cast<bool>(world), c.started);
    if (world) {
      EXPECT_TRUE(problems.empty()) << problems.front();
      EXPECT_TRUE(fnd::files::exists(world->caPath()));
      EXPECT_NE(world->authenticator(), nullptr);
    }
  }
  if (saved) ::setenv("AIRDECK_SCENARIO", saved->c_str(), 1);
  else ::unsetenv("AIRDECK_SCENARIO");
  sim::wimax::SimulatedChip::instance().reset();
}

using sim::wimax::testing::Hostapds_Of;
using sim::wimax::testing::Identity_Response;

// AIRDECK_ROOT and AIRDECK_SCENARIO for one test: a private root, and a scenario file in it.
class Private_World_Environment {
 public:
  explicit Private_World_Environment(const fnd::Value& scenario)
      : root_Variable("AIRDECK_ROOT", root.path()), scenario_Variable("AIRDECK_SCENARIO", Written(scenario)) {}
  std::string radiusFolder() const { return root / "var/lib/airdeck/SimulatedRadius"; }

 private:
  std::string Written(const fnd::Value& scenario) const {
    const std::string path = root / "scenario.plist";
    if (!fnd::plist::writeFile(path, scenario).ok) throw std::runtime_error("cannot write " + path);
    return path;
  }
  testsupport::TempFolder root{"wimax-world-root"};
  testsupport::Scoped_Environment_Variable root_Variable, scenario_Variable;
};

// Prepared on another thread ahead of the start or made at once, the world from the environment is
// the same: its hostapd in the root's folder is the one the world serves with (once it serves, a
// first exchange is asked to start EAP-TLS), the CA is its folder's, and hostapd goes with the
// world. A scenario naming an outside server starts no hostapd either way.
TEST(SimulatedWiMAXWorld, AStartPreparedOnAnotherThreadGivesTheSameWorld) {
  struct Case {
    const char* name;
    bool prepared;
    bool outside_Server;
  } const cases[] = {
      {"prepared on another thread", true, false},
      {"made at once", false, false},
      {"outside server, prepared", true, true},
      {"outside server, made at once", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto& chip = sim::wimax::SimulatedChip::instance();
    chip.reset();
    fnd::Value section = fnd::Value::dictionaryOf({{"Interface", "wmx7"}});
    if (c.outside_Server)
      section = fnd::Value::dictionaryOf(
          {{"RADIUS", fnd::Value::dictionaryOf({{"Address", "127.0.0.1"}, {"Port", 1812}, {"Secret", "s"}})}});
    Private_World_Environment environment{fnd::Value::dictionaryOf({{"WiMAX", section}})};
    std::vector<std::string> problems;
    std::unique_ptr<Simulated_WiMAX_World> world;
    if (c.prepared) {
      std::future<Simulated_WiMAX_World::Prepared_Start> preparing =
          std::async(std::launch::async, [] { return Simulated_WiMAX_World::prepareFromEnvironment(); });
      Simulated_WiMAX_World::Prepared_Start prepared = preparing.get();
      EXPECT_EQ(prepared.radius.has_value(), !c.outside_Server);
      // Nothing of the chip is touched before the start.
      EXPECT_FALSE(chip.handler(4));
      world = Simulated_WiMAX_World::startFromEnvironment(std::move(prepared), &problems);
    } else {
      world = Simulated_WiMAX_World::startFromEnvironment(&problems);
    }
    ASSERT_TRUE(world);
    ASSERT_NE(world->authenticator(), nullptr);
    if (c.outside_Server) {
      EXPECT_EQ(world->radiusServer(), nullptr);
      EXPECT_EQ(problems, (std::vector<std::string>{"no device certificate", "no device key"}));
      EXPECT_TRUE(Hostapds_Of(environment.radiusFolder()).empty());
      continue;
    }
    EXPECT_TRUE(problems.empty()) << problems.front();
    EXPECT_EQ(world->caPath(), environment.radiusFolder() + "/ca.pem");
    sim::wimax::SimulatedRadiusServer* server = world->radiusServer();
    ASSERT_NE(server, nullptr);
    sim::wimax::RadiusClient client("127.0.0.1", server->port(), server->secret());
    ASSERT_TRUE(server->waitUntilServing());
    sim::wimax::RadiusAnswer a = client.exchange("001DE1102030@sim", Identity_Response(), {}, "00-1D-E1-10-20-30");
    ASSERT_EQ(a.code, sim::wimax::RadiusAnswer::Code::Challenge);
    ASSERT_GE(a.eap.size(), 6u);
    EXPECT_EQ(a.eap[4], 13);
    EXPECT_EQ(Hostapds_Of(environment.radiusFolder()).size(), 1u);
    world.reset();
    EXPECT_TRUE(Hostapds_Of(environment.radiusFolder()).empty());
  }
  sim::wimax::SimulatedChip::instance().reset();
}

// A start prepared and then never made (the program ends first) stops its hostapd when it goes;
// with the real USB source nothing is prepared, and the start still makes the chip absent.
TEST(SimulatedWiMAXWorld, APreparedStartDroppedUnusedStopsItsHostapd) {
  sim::wimax::SimulatedChip::instance().reset();
  Private_World_Environment environment{fnd::Value::dictionaryOf({{"WiMAX", fnd::Value::dictionaryOf({})}})};
  {
    Simulated_WiMAX_World::Prepared_Start prepared = Simulated_WiMAX_World::prepareFromEnvironment();
    ASSERT_TRUE(prepared.radius && prepared.radius->server) << (prepared.radius ? prepared.radius->error.message : "");
    EXPECT_EQ(Hostapds_Of(environment.radiusFolder()).size(), 1u);
  }
  EXPECT_TRUE(Hostapds_Of(environment.radiusFolder()).empty());
  ::setenv("AIRDECK_USB_SOURCE", "udev", 1);
  Simulated_WiMAX_World::Prepared_Start prepared = Simulated_WiMAX_World::prepareFromEnvironment();
  EXPECT_TRUE(prepared.scenario.isNull());
  EXPECT_FALSE(prepared.radius);
  EXPECT_FALSE(Simulated_WiMAX_World::startFromEnvironment(std::move(prepared)));
  EXPECT_FALSE(sim::wimax::SimulatedChip::instance().isPresent());
  ::unsetenv("AIRDECK_USB_SOURCE");
  sim::wimax::SimulatedChip::instance().reset();
}

}  // namespace
