// The real controller parts and the simulated devices: with the real USB bus watched, the
// simulated Sierra card is off, so a real card that arrives never opens it; with the simulated bus
// it stays as it is.

#include "application/Linux_Controller_Parts.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "application/TarvelCMAppDelegate.h"
#include "foundation/Clock.h"
#include "sim/swimac/SimulatedSierraCard.h"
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

}  // namespace
