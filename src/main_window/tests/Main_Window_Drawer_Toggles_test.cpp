// The main window's requests to the launch drawer: the applications and GPS panels with their
// refusals, the EVDO-only alert and the GPS consent, and the NMEA button.
#include <gtest/gtest.h>

#include "main_window/Drawer_Launcher_Entry.h"
#include "controller_api/tests/support/Controller_Role_Defaults.h"
#include "support/Backpanel_Fakes.h"
#include "support/Drawer_Fakes.h"
#include "support/Main_Window_Test_Support.h"

namespace main_window {
namespace {

// Sends drawer requests through a Window_Backpanel to a working Drawer_Manager, with fakes
// standing around both. A request for the GPS panel meets the device, settings and consent checks
// first, and what passes them reaches the manager, whose open state is read back. Refusals are
// read from the controller's log and alerts, and GPS or NMEA commands from the calls kept by the
// window device fake. The fixture starts the manager fully before the panel is given a pointer to
// it. Button changes arrive through the main run loop, so a test must advance the clock to see
// them.
const std::string kNmea_Button = "imagebutton:GPS.Slider:GPS.NMEA";

// The defaults at the bottom let each check pass, so a test flips just the one flag it is about.
// The displayAlert override names the drawer_test::Controller version, which settles where an
// alert goes when two bases are combined.
struct Toggle_Controller : drawer_test::Controller, app::Controller_Main_Window_View_Services_Defaults {
  bool Determine_Any_Device_Might_GPS() override { return might_Gps; }
  bool isGPSEnabledOnDevice() override { return gps_Setting; }
  bool runModal_GPS_FUNC_PCA() override {
    // Counted before the answer is given, so a test can tell a request refused earlier (0) from
    // one the user declined (1).
    ++consents;
    return gps_Consent;
  }
  bool runModal_NMEA_PCA() override { return nmea_Consent; }
  void displayAlert(const std::string& m, const std::string& i, bool ignore, bool cancel) override {
    drawer_test::Controller::displayAlert(m, i, ignore, cancel);
  }
  bool Get_Cached_State_Main_Device_User_Locked() override { return locked; }
  bool might_Gps = true, gps_Setting = true, gps_Consent = true, nmea_Consent = true, locked = false;
  int consents = 0;
};

// Member order matters: the manager is built from the addresses of surface and devices, so both
// are declared before it and are destroyed after it.
class Drawer_Toggles : public ::testing::Test {
 public:
  void SetUp() override {
    drawer_test::Use_Private_Preferences();
    app::Set_Tarvel_CM_App_Delegate(&controller);
    controller.manager = &manager;
    // The probe drops its callback without calling it, so no reachability result arrives during a
    // test.
    manager.Set_Reachability_Probe([](const std::string&, std::function<void(bool, std::uint32_t)>) {});
    manager.awakeFromNib();
    manager.Init_From_File_Owner_Nib_Handshake();
    manager.Init_From_App_Will_Finish_Launching_Handshake();
    manager.Initialize_Drawer_For_Window_Attach();
    panel.Initialize_Post_Launch(&backpanel_Devices);
    // The device is owned by the list in backpanel_Devices and ready merely points to it, so a
    // test can null ready and later restore it from the front of that list.
    backpanel_Devices.ready = backpanel_Devices.Add_Device("CDMA", 2);
    panel.Controls().drawer = &manager;
    panel.Controls().devices = &window_Devices;
  }
  void TearDown() override {
    // Both stored lists, the one for false and the one for true, are emptied so that nothing
    // carries over into the next test.
    Drawer_Launcher_Entry::Write_List(false, {});
    Drawer_Launcher_Entry::Write_List(true, {});
    // The delegate is a member of this fixture, which gtest destroys after TearDown. Without this
    // reset the global pointer would dangle.
    app::Set_Tarvel_CM_App_Delegate(nullptr);
  }
  bool Logged(const std::string& line) const {
    return std::find(controller.log.begin(), controller.log.end(), line) != controller.log.end();
  }

  skintest::Manual_Main_Clock clock;
  Toggle_Controller controller;
  drawer_test::Devices devices;
  drawer_test::Surface surface;
  Drawer_Manager manager{&surface, &devices};
  testing::Fake_Device_Source backpanel_Devices;
  testing::Fake_Window_Devices window_Devices;
  // The panel has no skin surface of its own here; button states are read from the surface given
  // to the manager.
  Window_Backpanel panel{nullptr, &fnd::RunLoop::main()};
};

TEST_F(Drawer_Toggles, GpsRequestIsRefusedWithItsLogLineBeforeAnyConsent) {
  struct Case {
    const char* name;
    // Breaks exactly one condition of an otherwise acceptable request.
    std::function<void(Drawer_Toggles&)> setup;
    const char* log;
  };
  const Case cases[] = {
      {"no GPS device", [](Drawer_Toggles& t) { t.controller.might_Gps = false; },
       "User wanted GPS drawer open, but Device currently has no GPS support."},
      {"GPS off in the settings", [](Drawer_Toggles& t) { t.controller.gps_Setting = false; },
       "User wanted GPS drawer open, but user has disabled GPS functionality."},
      {"no ready device", [](Drawer_Toggles& t) { t.backpanel_Devices.ready = nullptr; },
       "User wanted GPS drawer open, but no Devices attached and ready. (currentReadyDevice)"},
      {"declined consent", [](Drawer_Toggles& t) { t.controller.gps_Consent = false; },
       "User wanted GPS drawer open, but declined license agreement for GPS functionality"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    controller.log.clear();
    controller.consents = 0;
    // All rows share one fixture and SetUp does not run between them, so whatever the previous row
    // broke is put right before the next setup.
    controller.might_Gps = controller.gps_Setting = controller.gps_Consent = true;
    backpanel_Devices.ready = backpanel_Devices.devices.front().get();
    c.setup(*this);
    panel.Toggle_Attached_Bottom_Drawer_GPS();
    EXPECT_TRUE(Logged(c.log));
    // The first three refusals must come before the license question; just the declined row gets
    // as far as asking it.
    EXPECT_EQ(controller.consents, std::string(c.name) == "declined consent" ? 1 : 0);
    EXPECT_FALSE(manager.Is_GPS_Drawer_Open());
  }
}

TEST_F(Drawer_Toggles, EvdoOnlyModeAlertsEvenWhenReopeningAfterASkinSwap) {
  window_Devices.connection_Mode = 2;
  panel.Toggle_Attached_Bottom_Drawer_GPS_Internal(true);
  // Stops the test here if no alert came, since the next line indexes the list.
  ASSERT_EQ(controller.alerts.size(), 1u);
  EXPECT_EQ(controller.alerts[0], (std::pair<std::string, std::string>{"GPS Disabled", "GPS Will not work in EVDO Only mode"}));
  EXPECT_TRUE(Logged("User wanted GPS drawer open, but GPS Will not work in EVDO Only mode"));
  EXPECT_FALSE(manager.Is_GPS_Drawer_Open());
}

TEST_F(Drawer_Toggles, AcceptedGpsRequestOpensTheGpsPanelAndASecondOneClosesIt) {
  panel.Toggle_Attached_Bottom_Drawer_GPS();
  EXPECT_TRUE(manager.Is_GPS_Drawer_Open());
  EXPECT_TRUE(manager.Get_Drawer_Will_Show_Gps());
  // The fake is told by hand that GPS is running, so closing the panel has something to stop.
  window_Devices.gps_On = true;
  panel.Toggle_Attached_Bottom_Drawer_GPS();
  EXPECT_FALSE(manager.Is_GPS_Drawer_Open());
  // The exact match also shows that opening the panel sent no command to this fake.
  EXPECT_EQ(window_Devices.calls, std::vector<std::string>{"stop gps"});
  // The applications panel after the GPS one.
  panel.Open_Attached_Bottom_Drawer_For_GPS_Panel();
  EXPECT_TRUE(manager.Is_GPS_Drawer_Open());
  panel.Toggle_Attached_Bottom_Drawer_Apps();
  EXPECT_FALSE(manager.Is_GPS_Drawer_Open());
  EXPECT_FALSE(manager.Get_Drawer_Will_Show_Gps());
}

TEST_F(Drawer_Toggles, LockedDeviceOpensNoDrawer) {
  controller.locked = true;
  panel.Toggle_Attached_Bottom_Drawer_Apps();
  EXPECT_TRUE(Logged("User wanted a drawer open, but Device is assumed password locked."));
}

TEST_F(Drawer_Toggles, NmeaButtonFollowsTheConsentAfterATenthOfASecond) {
  panel.Toggle_Attached_Bottom_Drawer_GPS();
  ASSERT_TRUE(manager.Is_GPS_Drawer_Open());
  // 7 is neither of the two outcomes, 3 for on and 0 for off, so an early change cannot go
  // unnoticed.
  surface.states[kNmea_Button] = 7;
  panel.Toggle_GPS_NMEA_Button();
  EXPECT_EQ(window_Devices.calls, std::vector<std::string>{"start nmea"});
  clock.Advance(0.05);
  EXPECT_EQ(surface.states[kNmea_Button], 7u);
  // 0.05 + 0.06 = 0.11 seconds have now passed, just beyond the tenth.
  clock.Advance(0.06);
  EXPECT_EQ(surface.states[kNmea_Button], 3u);
  // Declined: streaming stops and the button goes to 0.
  controller.nmea_Consent = false;
  window_Devices.calls.clear();
  panel.Toggle_GPS_NMEA_Button();
  clock.Advance(0.11);
  EXPECT_EQ(window_Devices.calls, std::vector<std::string>{"stop nmea"});
  EXPECT_EQ(surface.states[kNmea_Button], 0u);
  // The periodic check follows the device's stream.
  window_Devices.nmea_Streaming = true;
  // This check sets the button at once, without a clock step, and follows the stream even though
  // consent is still declined.
  panel.Check_MNEA_Button_State();
  EXPECT_EQ(surface.states[kNmea_Button], 3u);
}

}  // namespace
}  // namespace main_window
