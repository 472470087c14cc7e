// The real controller parts and the simulated devices: with the real USB bus watched, the
// simulated Sierra card is off, so a real card that arrives never opens it; with the simulated bus
// it stays as it is. The world's configuration server and its WiMAX network, their starts begun
// beside the launch or not, are what the program sees at the hardware step and not before.

#include "application/Linux_Controller_Parts.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <stdlib.h>

#include <string>

#include "application/TarvelCMAppDelegate.h"
#include "foundation/Clock.h"
#include "foundation/UserDefaults.h"
#include "foundation/Bundle.h"
#include "sim/ccs/Simulated_CCS_Server_Process.h"
#include "sim/swimac/SimulatedSierraCard.h"
#include "sim/wimaxapi/RadiusClient.h"
#include "sim/wimaxapi/Simulated_WiMAX_World.h"
#include "sim/wimaxapi/tests/support/Radius_Probe.h"
#include "update_client/Update_Manager_URL_Builder.h"
#include "support/Linux_Parts_Test_Support.h"
#include "support/Scoped_Environment.h"
#include "support/TempFolder.h"
#include "wimax/WiMAX_Trust_Anchors.h"

namespace {

using application::Linux_Controller_Parts;
using sim::swimac::SimulatedSierraCard;

using application_test::Logging_Controller;
using application_test::Qt_App;

TEST(LinuxPartsSimulatedDevices, TheSimulatedSierraCardIsOffWhileTheRealBusIsWatched) {
  Qt_App();
  struct Case {
    const char* source;  // AIRDECK_USB_SOURCE; nullptr: unset
    bool cardPresent;
  } const cases[] = {{"udev", false}, {nullptr, true}, {"simulated", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source ? c.source : "(unset)");
    SimulatedSierraCard::instance().reset();
    if (c.source) ::setenv("AIRDECK_USB_SOURCE", c.source, 1);
    else ::unsetenv("AIRDECK_USB_SOURCE");
    auto clock = fnd::ManualClock::make();
    fnd::RunLoop loop{clock};
    Linux_Controller_Parts parts{loop};
    Logging_Controller controller{parts, loop};
    controller.Register_As_Controller();
    parts.Set_Controller(&controller);
    parts.Start_Simulated_Sierra_Card();
    EXPECT_EQ(SimulatedSierraCard::instance().isPresent(), c.cardPresent);
    // A card that is off answers nothing, its SDK version included.
    char version[256] = {};
    EXPECT_EQ(SwiGetSDKVersion(version, sizeof version) == SWI_RCODE_OK, c.cardPresent);
    EXPECT_EQ(controller.Count("Real USB bus: the simulated 3G card is off"), c.cardPresent ? 0 : 1);
    parts.Release_All();
    parts.Set_Controller(nullptr);
  }
  ::unsetenv("AIRDECK_USB_SOURCE");
  SimulatedSierraCard::instance().reset();
}

// The default world (an "Update Server" section) as AIRDECK_SCENARIO while a test runs, with the
// build's bundle as the main bundle (its simccs runs the world's configuration server).
class Default_World {
 public:
  Default_World()
      : scenario("AIRDECK_SCENARIO",
                 std::string(std::getenv("AIRDECK_TEST_SOURCE_DIR")) + "/resources/scenarios/default_world.plist") {
    fnd::Bundle::setMainBundlePath(std::string(std::getenv("AIRDECK_BUNDLE_DIR")));
  }
  ~Default_World() { fnd::Bundle::setMainBundlePath(""); }
  Default_World(const Default_World&) = delete;
  Default_World& operator=(const Default_World&) = delete;

 private:
  testsupport::Scoped_Environment_Variable scenario;
};

// Begun beside the launch or started at the step itself, the server the step gives is the same:
// unseen before the step, then running, answering over its authority, named in the registered CCS
// host and announced once in the log.
TEST(LinuxPartsSimulatedDevices, TheConfigurationServerIsTheSameWhetherItsStartWasBegunEarly) {
  Qt_App();
  Default_World world;
  using Builder = update_client::Update_Manager_URL_Builder;
  for (const bool begun_Early : {true, false}) {
    SCOPED_TRACE(begun_Early ? "begun early" : "started at the step");
    auto clock = fnd::ManualClock::make();
    fnd::RunLoop loop{clock};
    Linux_Controller_Parts parts{loop};
    Logging_Controller controller{parts, loop};
    controller.Register_As_Controller();
    parts.Set_Controller(&controller);
    if (begun_Early) parts.Begin_Simulated_CCS_Server();
    EXPECT_EQ(parts.Get_Simulated_CCS_Server(), nullptr);
    parts.Start_Simulated_CCS_Server();
    const sim::ccs::Simulated_CCS_Server_Process* server = parts.Get_Simulated_CCS_Server();
    ASSERT_NE(server, nullptr) << ::testing::PrintToString(controller.lines);
    EXPECT_EQ(fnd::UserDefaults::standardUserDefaults().stringForKey(Builder::kDefault_CCS_Host_Key), server->Host());
    EXPECT_EQ(fnd::UserDefaults::standardUserDefaults().stringForKey(Builder::kCCS_Trusted_CA_File_Key), server->CA_Path());
    EXPECT_EQ(controller.Count("Simulated configuration server started at " + server->CCS_Base_URL()), 1);
    httplib::SSLClient client("127.0.0.1", server->Port());
    client.set_ca_cert_path(server->CA_Path().c_str());
    client.enable_server_certificate_verification(true);
    httplib::Result answer = client.Get("/service/Software");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(server->Requests_Received(), 1u);
    // A second start at the step keeps the server it has.
    parts.Start_Simulated_CCS_Server();
    EXPECT_EQ(parts.Get_Simulated_CCS_Server(), server);
    parts.Release_All();
    EXPECT_EQ(parts.Get_Simulated_CCS_Server(), nullptr);
    parts.Set_Controller(nullptr);
  }
}

// A start begun when the program then ends before the hardware step (another copy already runs, a
// start-up alert ends it): the server is stopped with the parts and nothing of it is logged.
TEST(LinuxPartsSimulatedDevices, AConfigurationServerBegunButNeverTakenGoesWithTheParts) {
  Qt_App();
  Default_World world;
  auto clock = fnd::ManualClock::make();
  fnd::RunLoop loop{clock};
  auto parts = std::make_unique<Linux_Controller_Parts>(loop);
  Logging_Controller controller{*parts, loop};
  controller.Register_As_Controller();
  parts->Set_Controller(&controller);
  parts->Begin_Simulated_CCS_Server();
  parts->Release_All();
  EXPECT_EQ(parts->Get_Simulated_CCS_Server(), nullptr);
  parts->Set_Controller(nullptr);
  parts.reset();
  for (const std::string& line : controller.lines) EXPECT_EQ(line.find("Simulated configuration server"), std::string::npos) << line;
}

// A private AIRDECK_ROOT while a test runs: the world's RADIUS folder and its hostapd are the test's
// own.
class Private_Root {
 public:
  std::string Radius_Folder() const { return root / "var/lib/airdeck/SimulatedRadius"; }

 private:
  testsupport::TempFolder root{"parts-world-root"};
  testsupport::Scoped_Environment_Variable variable{"AIRDECK_ROOT", root.path()};
};

// The number of hostapd processes started with the configuration in `folder`.
int Hostapds_Of(const std::string& folder) { return static_cast<int>(sim::wimax::testing::Hostapds_Of(folder).size()); }

// Prepared beside the launch or made at the step itself, the WiMAX network the step gives is the
// same: unseen before the step, then announced once in the log, its CA among the WiMAX trust
// anchors, and its RADIUS server (one hostapd) asking a first exchange to start EAP-TLS; it goes
// with the parts.
TEST(LinuxPartsSimulatedDevices, TheWiMAXNetworkIsTheSameWhetherItsStartWasPreparedEarly) {
  Qt_App();
  Default_World world;
  for (const bool begun_Early : {true, false}) {
    SCOPED_TRACE(begun_Early ? "prepared early" : "made at the step");
    Private_Root root;
    sim::wimax::SimulatedChip::instance().reset();
    auto clock = fnd::ManualClock::make();
    fnd::RunLoop loop{clock};
    Linux_Controller_Parts parts{loop};
    Logging_Controller controller{parts, loop};
    controller.Register_As_Controller();
    parts.Set_Controller(&controller);
    if (begun_Early) parts.Begin_Simulated_WiMAX_World();
    EXPECT_EQ(parts.Get_Simulated_WiMAX_World(), nullptr);
    parts.Start_Simulated_WiMAX_World();
    sim::wimax::Simulated_WiMAX_World* network = parts.Get_Simulated_WiMAX_World();
    ASSERT_NE(network, nullptr);
    EXPECT_EQ(controller.Count("Simulated WiMAX network started"), 1);
    for (const std::string& line : controller.lines)
      EXPECT_EQ(line.find("Simulated WiMAX network: "), std::string::npos) << line;
    const std::vector<std::string> anchors = wimax::WiMAX_Trust_Anchors::locations();
    EXPECT_NE(std::find(anchors.begin(), anchors.end(), root.Radius_Folder() + "/ca.pem"), anchors.end());
    sim::wimax::SimulatedRadiusServer* server = network->radiusServer();
    ASSERT_NE(server, nullptr);
    ASSERT_TRUE(server->waitUntilServing());
    sim::wimax::RadiusClient client("127.0.0.1", server->port(), server->secret());
    using sim::wimax::testing::kModem_Nai;
    sim::wimax::RadiusAnswer answer =
        client.exchange(kModem_Nai, sim::wimax::testing::Identity_Response(), {}, "00-1D-E1-10-20-30");
    ASSERT_EQ(answer.code, sim::wimax::RadiusAnswer::Code::Challenge);
    ASSERT_GE(answer.eap.size(), 6u);
    EXPECT_EQ(answer.eap[4], 13);
    EXPECT_EQ(Hostapds_Of(root.Radius_Folder()), 1);
    // A second start at the step keeps the network it has.
    parts.Start_Simulated_WiMAX_World();
    EXPECT_EQ(parts.Get_Simulated_WiMAX_World(), network);
    parts.Release_All();
    EXPECT_EQ(parts.Get_Simulated_WiMAX_World(), nullptr);
    EXPECT_EQ(Hostapds_Of(root.Radius_Folder()), 0);
    parts.Set_Controller(nullptr);
  }
  sim::wimax::SimulatedChip::instance().reset();
}

// A preparation begun when the program then ends before the hardware step: its hostapd is stopped
// with the parts, the chip is left as it was and nothing of the network is logged.
TEST(LinuxPartsSimulatedDevices, AWiMAXNetworkPreparedButNeverTakenGoesWithTheParts) {
  Qt_App();
  Default_World world;
  Private_Root root;
  sim::wimax::SimulatedChip::instance().reset();
  auto clock = fnd::ManualClock::make();
  fnd::RunLoop loop{clock};
  auto parts = std::make_unique<Linux_Controller_Parts>(loop);
  Logging_Controller controller{*parts, loop};
  controller.Register_As_Controller();
  parts->Set_Controller(&controller);
  parts->Begin_Simulated_WiMAX_World();
  parts->Release_All();
  EXPECT_EQ(parts->Get_Simulated_WiMAX_World(), nullptr);
  EXPECT_EQ(Hostapds_Of(root.Radius_Folder()), 0);
  EXPECT_FALSE(sim::wimax::SimulatedChip::instance().handler(4));
  parts->Set_Controller(nullptr);
  parts.reset();
  for (const std::string& line : controller.lines) EXPECT_EQ(line.find("Simulated WiMAX network"), std::string::npos) << line;
  sim::wimax::SimulatedChip::instance().reset();
}

}  // namespace
