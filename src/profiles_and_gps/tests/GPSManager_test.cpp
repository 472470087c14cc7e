// The GPS manager in virtual time with a simulated device: the start gate, assisted and
// autonomous operation with their checks, the drawer refresh, NMEA streaming and the window pushes.

#include "profiles_and_gps/GPSManager.h"

#include <gtest/gtest.h>

#include <cmath>

#include "foundation/Clock.h"
#include "foundation/PropertyList.h"
#include "foundation/RunLoop.h"
#include "foundation/UserDefaults.h"
#include "settings_and_logs/Registry_Eternal_Item_Management.h"
#include "support/Profiles_Test_Support.h"
#include "support/Sim_GPS_Device.h"

namespace {

using pgs::GPSManager;

// Runs the shared GPS manager against a simulated device and checks the mode it reaches, the calls
// the device receives, the log and the state pushed to the backpanel. A start leads to mode 1
// (assisted) or 2 (autonomous), or leaves 0 (off) when a condition fails; timers then check for a
// fix, after 60 seconds in assisted and 300 in autonomous mode. These delays pass by advancing a
// manual clock from this start time. The manager is a singleton, so the fixture, and the loops
// over several cases, reset it to begin anew.
constexpr double kStart = 800000000.0;  // seconds since 2001

// Fixture with the fakes around the manager: user interface, backpanel with its drawer, registry,
// device and device manager. They are linked by raw pointers, so they live as members for the
// whole test.
class GpsManager : public ::testing::Test {
 protected:
  void SetUp() override {
    clock = fnd::ManualClock::make(fnd::Date::fromReference(kStart));
    ASSERT_TRUE(fnd::RunLoop::main().setClock(clock));
    ui = std::make_shared<pgs_test::Fake_UI>();
    // Installed before the manager is first used, because a start may ask for consent or show a
    // warning through this interface.
    pgs::Profiles_And_Gps_UI::Install(ui);
    backpanel.drawer = &drawer;
    controller.backpanel = &backpanel;
    eternal.Init_With_Path(root.Path() + "/eternal.plist");
    controller.eternal = &eternal;
    GPSManager::Set_Device_Manager(&device_Manager);
    device_Manager.current = &device;
    // The tests begin with consent given; those about consent change it.
    Agree(true);
  }
  void TearDown() override {
    // The manager goes first, while the device, the device manager and the virtual clock it works
    // with are still in place.
    GPSManager::Reset_Shared_GPS_Manager();
    GPSManager::Set_Device_Manager(nullptr);
    fnd::RunLoop::main().setClock(fnd::Clock::real());
  }
  void Agree(bool agreed) { fnd::UserDefaults::standardUserDefaults().setObject("GPS Funcionality Agreed To", agreed ? 1 : 0); }
  void Setting(const std::string& key, fnd::Value v) { fnd::UserDefaults::standardUserDefaults().setObject(key, std::move(v)); }
  // Writes a registry file whose last good connection lies the given number of seconds before the
  // virtual now. The total of 3 stands beside the date, which is stored in the registry's own
  // string form.
  void Last_Good_Connection(double secondsAgo) {
    fnd::Date when = clock->now().adding(-secondsAgo);
    fnd::plist::writeFile(eternal.Registry_File_Path(),
                          fnd::Value::dictionaryOf({{"Good Cellular Connections Total", 3},
                                                    {"Good Cellular Connection Last Date",
                                                     sal::Registry_Eternal_Item_Management::Copy_Date_Into_String(when, Milliseconds(when))}}));
  }
  // The milliseconds part of a date, from 0 to 999. A fraction of 0.3456 gives 346; 0.9996 rounds
  // to 1000, which the remainder turns into 0. Taking floor() first keeps the fraction positive
  // for dates before the reference too.
  static int Milliseconds(fnd::Date d) {
    double seconds = d.sinceReference();
    return static_cast<int>(std::lround((seconds - std::floor(seconds)) * 1000.0)) % 1000;
  }
  // A fix as the device would report it. The latitude is a string, and the drawer test expects it
  // back unchanged.
  fnd::Value Fix(int satellites, fnd::Date when) {
    return fnd::Value::dictionaryOf({{"Satellites", satellites}, {"Timestamp", when}, {"Latitude", "47.606200"}});
  }
  GPSManager& Manager() { return GPSManager::sharedGPSManager(); }
  // Starts and then lets 0.2 s pass, which covers the icon refresh that follows a start after 0.1
  // s. Time limits in the tests count from the call, so these 0.2 s belong to them.
  void Start() {
    Manager().enableAndStartGPS(&device);
    clock->advance(0.2);
  }

  // Declared first, so it is created before the other members and destroyed after them; the
  // registry's path lies inside it.
  pgs_test::Private_Root root;
  std::shared_ptr<fnd::ManualClock> clock;
  pgs_test::Test_Controller controller;
  pgs_test::Recording_Backpanel backpanel;
  pgs_test::Recording_Drawer drawer;
  pgs_test::Sim_GPS_Device device;
  pgs_test::Sim_Device_Manager device_Manager;
  sal::Registry_Eternal_Item_Management eternal;
  std::shared_ptr<pgs_test::Fake_UI> ui;
};

TEST_F(GpsManager, StartIsRefusedWithoutConsentOrInAirplaneMode) {
  struct Case {
    const char* name;
    std::function<void()> prepare;
    bool userHasAlreadyAgreed;
    const char* logged;  // nullptr: no line at all about the start
  };
  const Case cases[] = {
      {"consent declined", [&] { ui->consent = false; }, false, nullptr},
      {"airplane mode", [&] { Setting("Airplane Mode", 1); }, true, "GPS Auto Start Skipped"},
      {"device not enabled", [&] { device.enabled = false; }, true, "GPS Auto Start Skipped"},
      {"no valid NAI", [&] { device.nai_Valid = false; }, true, "GPS Auto Start Skipped"},
      {"already running on the device",
       [&] {
         // The device is adopted first and then marked as running, and the calls from the adoption
         // are cleared, so that a startGPS found later can come only from the start under test.
         Manager().setCurrentGPSDevice(&device);
         device.gps_Enabled = true;
         device.calls.clear();
       },
       true, "GPS Already Started"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new root for each case, so that the airplane mode set by one does not reach the next. The
    // consent is written after it for the same reason.
    pgs_test::Private_Root fresh;
    Agree(true);
    // Assigning a new object resets the state but keeps the address, so pointers to the device
    // stay valid.
    device = pgs_test::Sim_GPS_Device();
    ui->consent = true;
    controller.lines.clear();
    c.prepare();
    Manager().enableAndStartGPS(&device, c.userHasAlreadyAgreed);
    clock->advance(0.2);
    EXPECT_EQ(Manager().getGPS_Mode(), 0);
    EXPECT_FALSE(device.Called("startGPS"));
    EXPECT_FALSE(controller.Logged("GPS Started"));
    if (c.logged) {
      EXPECT_TRUE(controller.Logged(c.logged));
    }
    EXPECT_FALSE(Manager().Has_Drawer_Refresh_Timer());
    ASSERT_FALSE(backpanel.pushes.empty());  // the icons are refreshed after 0.1 s
    GPSManager::Reset_Shared_GPS_Manager();
  }
  // Only the first case passes false for the consent, so the question came up once in the whole
  // loop; the other starts must not ask.
  EXPECT_EQ(ui->consents_Asked, 1);
}

TEST_F(GpsManager, AirplaneModeShowsGpsUnavailable) {
  Setting("Airplane Mode", 1);
  Manager().setCurrentGPSDevice(&device);
  ASSERT_FALSE(backpanel.pushes.empty());
  // The push comes from the adoption itself, without a clock step. State 99 marks GPS as
  // unavailable, even though a usable device is present.
  EXPECT_EQ(backpanel.pushes.back().state, 99);
  EXPECT_EQ(backpanel.pushes.back().privacy, 2);
}

TEST_F(GpsManager, AssistedStartWithoutFixFallsBackToAutonomousAfterSixtySeconds) {
  Start();
  EXPECT_EQ(Manager().getGPS_Mode(), 1);
  EXPECT_TRUE(controller.Logged("GPS Started"));
  EXPECT_EQ(device.mode, 1);
  // Start() has used 0.2 s, so this reaches 59.2 s, just before the check. The next second reaches
  // 60.2 s and passes it.
  clock->advance(59.0);
  EXPECT_EQ(Manager().getGPS_Mode(), 1);
  clock->advance(1.0);
  EXPECT_EQ(Manager().getGPS_Mode(), 2);
  EXPECT_EQ(device.mode, 2);
  EXPECT_TRUE(controller.Logged("startAutonomousGPS"));
  // The user is told once of the change, and the assisted check gives way to the autonomous one.
  EXPECT_EQ(ui->autonomous_Warnings, 1);
  EXPECT_FALSE(Manager().Has_Assisted_Check_Timer());
  EXPECT_TRUE(Manager().Has_Autonomous_Check_Timer());
}

TEST_F(GpsManager, AssistedCheckKeepsAssistedModeForAFixAsNewAsTheStart) {
  struct Case {
    double fixAge;  // seconds after the assisted start
    int expectedMode;
  };
  // A fix stamped at the very moment of the start counts as new; one second earlier it is a
  // leftover from before, and the manager falls back to mode 2.
  const Case cases[] = {{0.0, 1}, {30.0, 1}, {-1.0, 2}};
  for (const auto& c : cases) {
    device = pgs_test::Sim_GPS_Device();
    // Noted before the call, and the clock stands still during it, so this is the start time the
    // fix is compared with.
    fnd::Date started = clock->now();
    Manager().enableAndStartGPS(&device);
    device.fix = Fix(5, started.adding(c.fixAge));
    clock->advance(60.0);
    EXPECT_EQ(Manager().getGPS_Mode(), c.expectedMode) << c.fixAge;
    EXPECT_FALSE(Manager().Has_Assisted_Check_Timer());
    GPSManager::Reset_Shared_GPS_Manager();
  }
}

TEST_F(GpsManager, AutonomousCheckNeedsMoreThanThreeSatellites) {
  struct Case {
    fnd::Value satellites;
    bool keepsRunning;
  };
  // The limit lies between 3 and 4. The count may also arrive as text, so "7" has to be read as a
  // number, and the null row stands for a device with no fix at all.
  const Case cases[] = {{fnd::Value(3), false}, {fnd::Value(4), true}, {fnd::Value("7"), true}, {fnd::Value(), false}};
  // This setting makes the start go directly to mode 2, without the 60 seconds of assisted
  // operation.
  Setting("GPS Operating Mode", "Autonomous/Standalone");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.satellites.description());
    device = pgs_test::Sim_GPS_Device();
    ui->alerts.clear();
    Start();
    ASSERT_EQ(Manager().getGPS_Mode(), 2);
    device.fix = c.satellites.isNull() ? fnd::Value() : fnd::Value::dictionaryOf({{"Satellites", c.satellites}});
    // With the 0.2 s of Start() this passes the check at 300 s, which runs once: its timer is gone
    // afterwards whatever the result.
    clock->advance(300.0);
    EXPECT_TRUE(device.Called("setFixNeeded"));
    EXPECT_EQ(Manager().getGPS_Mode(), c.keepsRunning ? 2 : 0);
    EXPECT_FALSE(Manager().Has_Autonomous_Check_Timer());
    if (c.keepsRunning) {
      EXPECT_TRUE(ui->alerts.empty());
    } else {
      EXPECT_EQ(ui->alerts, std::vector<std::string>{
                                "Autonomous Mode Warning / The Tarvel LBS service is currently unavailable in your area. "
                                "Please try again later from a different location."});
      // A failed check switches the device off as well, not just the manager's mode.
      EXPECT_TRUE(device.Called("disableGPS"));
    }
    GPSManager::Reset_Shared_GPS_Manager();
  }
}

TEST_F(GpsManager, RoamingStartsAutonomousDirectly) {
  device.roaming = true;
  Start();
  EXPECT_EQ(Manager().getGPS_Mode(), 2);
  // No assisted phase takes place, so its check must not be waiting either.
  EXPECT_FALSE(Manager().Has_Assisted_Check_Timer());
}

TEST_F(GpsManager, AccountVerificationAfterThirtyDaysWithoutAGoodConnection) {
  struct Case {
    std::optional<double> lastGoodConnectionAgo;
    int answer;
    int verifications;
    int expectedMode;
  };
  // The limit is 30 days, 30 * 86400 = 2592000 seconds. Exactly that age asks nothing; one second
  // more does. Without a record no question comes up. An answer of 1 leaves GPS off, while 0 lets
  // the start go on.
  const Case cases[] = {
      {std::nullopt, 1, 0, 2},
      {2592000.0, 1, 0, 2},
      {2592001.0, 0, 1, 2},
      {2592001.0, 1, 1, 0},
  };
  Setting("GPS Operating Mode", "Autonomous/Standalone");
  for (const auto& c : cases) {
    device = pgs_test::Sim_GPS_Device();
    ::unlink(eternal.Registry_File_Path().c_str());
    // The previous file has been deleted, so the first case really has no record. The others write
    // theirs just before the start, while the clock stands still, which keeps the age exact.
    if (c.lastGoodConnectionAgo) Last_Good_Connection(*c.lastGoodConnectionAgo);
    ui->verifications = 0;
    ui->verification_Answer = c.answer;
    Start();
    EXPECT_EQ(ui->verifications, c.verifications);
    EXPECT_EQ(Manager().getGPS_Mode(), c.expectedMode);
    GPSManager::Reset_Shared_GPS_Manager();
  }
}

TEST_F(GpsManager, FixesReachTheDrawerEveryFiveSecondsWhileGpsRuns) {
  Start();
  ASSERT_TRUE(Manager().Has_Drawer_Refresh_Timer());
  device.fix = Fix(6, clock->now());
  // With a refresh each five seconds, 15 seconds hold three: at 5, 10 and 15.
  clock->advance(15.0);
  EXPECT_EQ(drawer.refreshes, 3);
  EXPECT_EQ(Manager().getCurrentFixGPS()["Latitude"].toString(), "47.606200");
  // Kept as a base, since the drawer may have been closed before; switching off must add exactly
  // one close.
  int closesBefore = backpanel.drawer_Closes;
  Manager().doGPS_Off();
  EXPECT_EQ(Manager().getGPS_Mode(), 0);
  EXPECT_TRUE(Manager().getCurrentFixGPS().isNull());
  EXPECT_EQ(backpanel.drawer_Closes, closesBefore + 1);
  // Long enough for four more refreshes, so an unchanged count shows that the timer has stopped.
  clock->advance(20.0);
  EXPECT_EQ(drawer.refreshes, 3);
}

TEST_F(GpsManager, NmeaStreamingOnAndOff) {
  Manager().setCurrentGPSDevice(&device);
  // Called with GPS off, so it has to start GPS in mode 1 as well as the stream.
  Manager().doGPS_NMEA();
  clock->advance(0.2);
  EXPECT_EQ(Manager().getGPS_Mode(), 1);
  EXPECT_TRUE(device.Called("startNMEAStreamGPS:1"));
  EXPECT_TRUE(controller.Logged("NMEA Started"));
  // The icon separates the cases that the mode does not: 4 while streaming, 2 for running without
  // a stream, 0 for off.
  EXPECT_EQ(Manager().getIconState(), 4);
  EXPECT_EQ(backpanel.pushes.back().state, 4);

  // On while streaming: the stream stops, GPS goes on in its mode.
  Manager().doGPS_On();
  clock->advance(0.2);
  EXPECT_FALSE(device.nmea);
  EXPECT_EQ(Manager().getGPS_Mode(), 1);
  EXPECT_EQ(Manager().getIconState(), 2);
  EXPECT_EQ(backpanel.pushes.back().state, 2);

  Manager().doGPS_Off();
  clock->advance(0.2);
  EXPECT_EQ(Manager().getIconState(), 0);
  EXPECT_EQ(backpanel.pushes.back().state, 0);
}

TEST_F(GpsManager, StartGpsWithoutDeviceOrWhileRunningChangesNothing) {
  // The return value is true even with no device, so the mode has to be checked to see that
  // nothing started.
  EXPECT_TRUE(Manager().startGPS());
  EXPECT_EQ(Manager().getGPS_Mode(), 0);
  Manager().setGPS_Mode(1);
  EXPECT_EQ(Manager().getIconState(), 2);  // running without a device
  // Back to off, since a start while the mode says running would be ignored, as the last lines of
  // this test show.
  Manager().setGPS_Mode(0);
  Start();
  device.calls.clear();
  // A repeated start must not reach the device at all, hence the cleared list of calls before it.
  EXPECT_TRUE(Manager().startGPS());
  EXPECT_TRUE(device.calls.empty());
}

TEST_F(GpsManager, AdoptionRefusesForeignLockedOrInactiveDevices) {
  pgs_test::Sim_GPS_Device other;
  struct Case {
    const char* name;
    std::function<pgs::GPS_Device*()> candidate;
  };
  // The candidates are functions because the flags must be set after the loop has reset the
  // device; set here directly, they would be lost.
  const Case cases[] = {
      {"not the current device", [&]() -> pgs::GPS_Device* { return &other; }},
      {"locked", [&]() -> pgs::GPS_Device* { device.locked = true; return &device; }},
      {"not activated", [&]() -> pgs::GPS_Device* { device.activated = false; return &device; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    device = pgs_test::Sim_GPS_Device();
    backpanel.pushes.clear();
    Manager().setCurrentGPSDevice(c.candidate());
    clock->advance(0.2);
    EXPECT_EQ(Manager().currentGPSDevice(), nullptr);
    // A refused device leaves no trace: not even an icon refresh comes within the 0.2 s.
    EXPECT_TRUE(backpanel.pushes.empty());
  }
  // The same device again changes nothing but the icons.
  device = pgs_test::Sim_GPS_Device();
  Manager().setCurrentGPSDevice(&device);
  device.calls.clear();
  backpanel.pushes.clear();
  Manager().setCurrentGPSDevice(&device);
  EXPECT_TRUE(device.calls.empty());
  EXPECT_EQ(backpanel.pushes.size(), 1u);
}

TEST_F(GpsManager, AdoptingAnotherDeviceStopsGpsOnTheOldOne) {
  Start();
  pgs_test::Sim_GPS_Device next;
  // The device manager has to name the new device first, because the adoption refuses one that is
  // not current.
  device_Manager.current = &next;
  Manager().setCurrentGPSDevice(&next);
  EXPECT_EQ(Manager().getGPS_Mode(), 0);
  EXPECT_TRUE(device.Called("disableGPS"));
  // The new device is told mode 0, so it does not take over the running state of the old one.
  EXPECT_TRUE(next.Called("setGPS_Mode:0"));
  EXPECT_FALSE(Manager().Has_Assisted_Check_Timer());
  Manager().clearCurrentGPSDevice(&device);  // not the adopted one: nothing
  EXPECT_EQ(Manager().currentGPSDevice(), &next);
  // Makes the manager forget `next`, a local object that is gone before TearDown resets the
  // manager.
  Manager().deviceDisconnected(&next);
  EXPECT_EQ(Manager().currentGPSDevice(), nullptr);
}

TEST_F(GpsManager, WindowPushesFollowDeviceConsentAndSettings) {
  struct Case {
    const char* name;
    bool hasDevice, supported, agreed, enabledSetting, classic;
    long state, features, privacy;
  };
  // The expected push for each combination. The classic edition changes the state without a device
  // from 99 to 0. Missing consent lowers privacy from 1 to 0 but leaves the state; switching GPS
  // off in the settings also sets the state to 99.
  const Case cases[] = {
      {"no device", false, true, true, true, false, 99, 2, 2},
      {"no device, classic edition", false, true, true, true, true, 0, 2, 2},
      {"usable", true, true, true, true, false, 0, 1, 1},
      {"no consent", true, true, false, true, false, 0, 1, 0},
      {"GPS switched off in the settings", true, true, true, false, false, 99, 1, 0},
      {"no GPS hardware", true, false, true, true, false, 99, 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    device = pgs_test::Sim_GPS_Device();
    device.gps_Supported = c.supported;
    Agree(c.agreed);
    Setting("GPS Enabled", c.enabledSetting ? 1 : 0);
    controller.classic_Tarvel = c.classic;
    // The settings are in place before the adoption, which pushes by itself; the updateUI() after
    // it gives the cases without a device a push too.
    if (c.hasDevice) Manager().setCurrentGPSDevice(&device);
    Manager().updateUI();
    ASSERT_FALSE(backpanel.pushes.empty());
    EXPECT_EQ(backpanel.pushes.back().state, c.state);
    EXPECT_EQ(backpanel.pushes.back().features, c.features);
    EXPECT_EQ(backpanel.pushes.back().privacy, c.privacy);
    GPSManager::Reset_Shared_GPS_Manager();
  }
  EXPECT_TRUE(controller.Logged("uiState: 99, device_Gps_Features: 2"));
}

}  // namespace
