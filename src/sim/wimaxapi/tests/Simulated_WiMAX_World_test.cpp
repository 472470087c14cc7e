// The simulated WiMAX world of ./run from a scenario: its RADIUS server started below the given
// folder, the authenticator installed, and the address published for the modem's services only.
#include "sim/wimaxapi/Simulated_WiMAX_World.h"

#include <gtest/gtest.h>

#include "platform/DynamicStore.h"
#include "platform/NetworkServiceStore.h"
#include "support/TempFolder.h"

namespace {

using sim::wimax::Simulated_WiMAX_World;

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
    auto describe = [](const char* device) {
      return fnd::Value::dictionaryOf(
          {{"UserDefinedName", device}, {"Hardware", "Ethernet"}, {"Type", "Ethernet"}, {"DeviceName", device}});
    };
    ASSERT_EQ(0, services.newService(describe("wmx7"), modem));
    ASSERT_EQ(0, services.newService(describe("eth0"), other));
    world->publishAddress();
    auto store = platform::DynamicStore::create("test");
    fnd::Value ipv4 = store->copyValue(platform::DynamicStore::keyCreateNetworkServiceEntity("State:", modem, "IPv4"));
    EXPECT_EQ(ipv4["Addresses"], fnd::Value::arrayOf({"10.9.8.7"}));
    EXPECT_EQ(ipv4["Router"].toString(), "10.9.8.1");
    EXPECT_TRUE(store->copyValue(platform::DynamicStore::keyCreateNetworkServiceEntity("State:", other, "IPv4")).isNull());
  }
  sim::wimax::SimulatedChip::instance().reset();
}

}  // namespace
