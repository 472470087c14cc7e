// The real controller parts and the simulated devices: with the real USB bus watched, the
// simulated Sierra card is off, so a real card that arrives never opens it; with the simulated bus
// it stays as it is. The world's configuration server, its start begun beside the launch or not,
// is what the program sees at the hardware step and not before.

#include "application/Linux_Controller_Parts.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <stdlib.h>

#include <optional>
#include <string>

#include "application/TarvelCMAppDelegate.h"
#include "foundation/Clock.h"
#include "foundation/UserDefaults.h"
#include "sim/ccs/Simulated_CCS_Server.h"
#include "sim/swimac/SimulatedSierraCard.h"
#include "update_client/Update_Manager_URL_Builder.h"
#include "support/Linux_Parts_Test_Support.h"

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

// The default world (an "Update Server" section) as AIRDECK_SCENARIO while a test runs.
class Default_World {
 public:
  Default_World() {
    if (const char* old = std::getenv("AIRDECK_SCENARIO")) saved = old;
    ::setenv("AIRDECK_SCENARIO", (std::string(std::getenv("AIRDECK_TEST_SOURCE_DIR")) + "/resources/scenarios/default_world.plist").c_str(), 1);
  }
  ~Default_World() {
    if (saved) ::setenv("AIRDECK_SCENARIO", saved->c_str(), 1);
    else ::unsetenv("AIRDECK_SCENARIO");
  }
  std::optional<std::string> saved;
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
    const sim::ccs::Simulated_CCS_Server* server = parts.Get_Simulated_CCS_Server();
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(fnd::UserDefaults::standardUserDefaults().stringForKey(Builder::kDefault_CCS_Host_Key), server->Host());
    EXPECT_EQ(controller.Count("Simulated configuration server started at " + server->CCS_Base_URL()), 1);
    httplib::SSLClient client("127.0.0.1", server->Port());
    client.set_ca_cert_path(server->Authority().caPath().c_str());
    client.enable_server_certificate_verification(true);
    httplib::Result answer = client.Get("/service/Software");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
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

}  // namespace
