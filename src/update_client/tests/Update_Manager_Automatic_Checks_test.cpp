// The two automatic-check timers and the permit that reads the last check's record, in virtual
// time: the once-per-launch short check a minute after a usable connection, the long check after
// the configured number of days (clock jumps), the 300 s retry of a due moment that could not start
// a check, the manual update mode, a busy engine, and the permit's ages.
#include <gtest/gtest.h>

#include "update_client/tests/support/Update_Check_Test_Support.h"

using namespace update_client;
using update_test::Check_World;

namespace {

constexpr double kDay = 86400.0;

void Set_Update_Days(std::int64_t days) { fnd::UserDefaults::standardUserDefaults().setInteger("Update Period", days); }
void Set_Update_Mode(std::int64_t mode) { fnd::UserDefaults::standardUserDefaults().setInteger("Update Method", mode); }

// The slower timer's tick as the controller runs it.
void Slow_Tick(Update_Manager& manager) {
  if (!manager.Get_Already_Did_CCS_Check_Once_This_Boot()) {
    manager.Start_CCS_5_Minute_Connection_Update_Timer_If_Needed();
    manager.Check_CCS_5_Minute_Connection_Update_Timer_And_Update();
  }
  manager.Start_CCS_Eternal_Connection_Update_Timer_If_Needed();
  manager.Check_CCS_Eternal_Connection_Update_Timer_And_Update();
}

struct Period_Case {
  std::int64_t days;
  std::uint32_t seconds;
};

void PrintTo(const Period_Case& c, std::ostream* out) { *out << c.days << " days"; }

class Long_Period : public ::testing::TestWithParam<Period_Case> {};

TEST_P(Long_Period, IsTheUpdateDaysBetweenOneAndFortyThousand) {
  Check_World world;
  Set_Update_Days(GetParam().days);
  EXPECT_EQ(world.manager->Get_Cached_Auto_CCS_Long_Update_Timer(), GetParam().seconds);
}

INSTANTIATE_TEST_SUITE_P(Timers, Long_Period,
                         ::testing::Values(Period_Case{0, 86400u}, Period_Case{1, 86400u}, Period_Case{7, 7u * 86400u},
                                           Period_Case{50000, 40000u * 86400u}, Period_Case{-1, 40000u * 86400u}),
                         [](const ::testing::TestParamInfo<Period_Case>& info) {
                           return info.param.days < 0 ? std::string("Negative") : std::to_string(info.param.days);
                         });

class Automatic_Checks : public ::testing::Test {
 protected:
  Automatic_Checks() {
    Set_Update_Days(7);
    Set_Update_Mode(1);
    // A good check was recorded long ago: the permit lets a new one run.
    world.controller.receipts->Set_Preference_Had_CCS_Good_Check(true);
    world.clock->setDate(world.loop.now().adding(8 * kDay));
  }
  bool Check_Started() const { return world.Major() != 0; }
  Check_World world;
};

TEST_F(Automatic_Checks, TheShortCheckRunsOnceAMinuteAfterTheFirstUsableConnection) {
  world.controller.truly_Connected = true;
  Slow_Tick(*world.manager);  // the first tick starts the short timer
  world.clock->advance(59.0);
  Slow_Tick(*world.manager);
  EXPECT_FALSE(Check_Started());
  EXPECT_EQ(world.controller.genuine_Connection_Events, 0);
  world.clock->advance(1.5);
  Slow_Tick(*world.manager);
  EXPECT_TRUE(Check_Started());
  EXPECT_EQ(world.controller.genuine_Connection_Events, 1);
  EXPECT_TRUE(world.engine->Get_Suppress_All_Dialogs_Is_From_Timer());
  EXPECT_TRUE(world.controller.Logged(
      "Starting CCS check : all : AUTOMATIC check : Check_CCS_5_Minute_Connection_Update_Timer_And_Update"));
  EXPECT_TRUE(world.manager->Get_Already_Did_CCS_Check_Once_This_Boot());
  EXPECT_FALSE(world.manager->Get_Update_CCS_5_Minute_Timer_Started());
  ASSERT_TRUE(world.Run_Check());
  EXPECT_TRUE(world.controller.progress.empty());
  EXPECT_TRUE(world.controller.alerts.empty());
  // Not again in this launch, however long it runs (the long timer restarted at the check's end).
  world.clock->advance(120.0);
  Slow_Tick(*world.manager);
  EXPECT_FALSE(Check_Started());
}

TEST_F(Automatic_Checks, TheShortTestWaitsWhileACheckRunsAndSaysSoTenTimesAtMost) {
  Slow_Tick(*world.manager);
  world.clock->advance(61.0);
  world.manager->Fetch_CCS_XML_Update_List(&world.controller, false);  // the user's check runs
  for (int i = 0; i < 12; ++i) world.manager->Check_CCS_5_Minute_Connection_Update_Timer_And_Update();
  EXPECT_EQ(world.controller.Count(
                "IGNORE: Check_CCS_5_Minute_Connection_Update_Timer_And_Update : Skipping update ( CCS logic already busy )"),
            10);
  EXPECT_TRUE(world.manager->Get_Update_CCS_5_Minute_Timer_Started());
  EXPECT_FALSE(world.manager->Get_Already_Did_CCS_Check_Once_This_Boot());
  ASSERT_TRUE(world.Run_Check());
}

TEST_F(Automatic_Checks, TheLongCheckRunsAfterTheUpdateDaysAndComesBackAfterTheNext) {
  world.manager->Set_Already_Did_CCS_Check_Once_This_Boot(true);
  Slow_Tick(*world.manager);
  world.clock->jump(7 * kDay - 10);
  Slow_Tick(*world.manager);
  EXPECT_FALSE(Check_Started());
  world.clock->jump(20);
  world.clock->setDate(world.loop.now().adding(8 * kDay));  // the last good check lies a period back
  Slow_Tick(*world.manager);
  EXPECT_TRUE(Check_Started());
  EXPECT_TRUE(world.controller.Logged(
      "Starting CCS check : all : AUTOMATIC check #2 : Check_CCS_Eternal_Connection_Update_Timer_And_Update"));
  EXPECT_TRUE(world.controller.Logged("Starting CCS : seconds_To_Wait_For_Automatic_Update_Check = 604800.0"));
  ASSERT_TRUE(world.Run_Check());
  // The check recorded itself as good (on the system's clock): a day later the permit refuses the
  // due moments that come back every 300 s.
  world.clock->setDate(fnd::Date::now().adding(kDay));
  for (int i = 0; i < 3; ++i) {
    world.clock->jump(300);
    Slow_Tick(*world.manager);
    EXPECT_FALSE(Check_Started());
  }
  EXPECT_EQ(world.controller.Count(
                "Starting CCS check : all : AUTOMATIC check #2 : Check_CCS_Eternal_Connection_Update_Timer_And_Update"),
            1);
}

struct Blocked_Case {
  const char* name;
  int update_Mode;
  bool engine_Busy;
  bool updating_Firmware;
};

void PrintTo(const Blocked_Case& c, std::ostream* out) { *out << c.name; }

class Long_Check_Blocked : public Automatic_Checks, public ::testing::WithParamInterface<Blocked_Case> {};

TEST_P(Long_Check_Blocked, ADueMomentThatCannotStartACheckComesBack300SecondsLater) {
  const Blocked_Case& c = GetParam();
  Set_Update_Mode(c.update_Mode);
  world.controller.updating_Firmware_Or_Prl = c.updating_Firmware;
  world.manager->Set_Already_Did_CCS_Check_Once_This_Boot(true);
  Slow_Tick(*world.manager);
  if (c.engine_Busy) world.manager->Fetch_CCS_XML_Update_List(&world.controller, false);
  world.clock->jump(7 * kDay);
  Slow_Tick(*world.manager);
  EXPECT_EQ(world.controller.Count("Starting Fetch_CCS_XML_Update_List_If_Possible script machine (uses periodic timer "
                                   "to advance)"),
            c.engine_Busy ? 1 : 0);
  EXPECT_FALSE(world.controller.Logged(
      "Starting CCS check : all : AUTOMATIC check #2 : Check_CCS_Eternal_Connection_Update_Timer_And_Update"));
  EXPECT_NEAR(world.manager->Get_Weekly_Timer_CCS_Update_Checked_Total_Seconds_Extra(), 300.0, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Timers, Long_Check_Blocked,
                         ::testing::Values(Blocked_Case{"ManualMode", 2, false, false},
                                           Blocked_Case{"EngineBusy", 1, true, false},
                                           Blocked_Case{"UpdatingFirmware", 1, false, true}),
                         [](const ::testing::TestParamInfo<Blocked_Case>& info) { return std::string(info.param.name); });

// A due short test that finds the engine idle uses up the launch's one check whatever the permit
// and the device then decide; a device that is not ready is refused here, without any alert.
struct Refused_Case {
  const char* name;
  bool good_Check_A_Day_Ago;
  app::Controller_Update_Check_Services::Update_Check_Device device;
  const char* log_Line;  // nullptr: none to look for
};

void PrintTo(const Refused_Case& c, std::ostream* out) { *out << c.name; }

class Short_Check_Refused : public Automatic_Checks, public ::testing::WithParamInterface<Refused_Case> {};

TEST_P(Short_Check_Refused, StartsNoCheckShowsNothingAndUsesUpTheLaunchsCheck) {
  const Refused_Case& c = GetParam();
  if (c.good_Check_A_Day_Ago) {
    world.controller.receipts->Set_Preference_Had_CCS_Good_Check(true);
    world.clock->setDate(fnd::Date::now().adding(kDay));
  }
  world.controller.device = c.device;
  Slow_Tick(*world.manager);
  world.clock->advance(61.0);
  Slow_Tick(*world.manager);
  EXPECT_FALSE(Check_Started());
  EXPECT_TRUE(world.controller.alerts.empty());
  if (c.log_Line) EXPECT_TRUE(world.controller.Logged(c.log_Line)) << c.log_Line;
  EXPECT_TRUE(world.manager->Get_Already_Did_CCS_Check_Once_This_Boot());
  EXPECT_FALSE(world.manager->Get_Update_CCS_5_Minute_Timer_Started());
}

using Device = app::Controller_Update_Check_Services::Update_Check_Device;
const char* kDevice_Not_Open =
    "Cancelling CCS check : AUTOMATIC check : Check_CCS_5_Minute_Connection_Update_Timer_And_Update : DEVICE SDK NOT "
    "REALLY OPEN!";

INSTANTIATE_TEST_SUITE_P(Timers, Short_Check_Refused,
                         ::testing::Values(Refused_Case{"PermitRefuses", true, Device::None, nullptr},
                                           Refused_Case{"DeviceNotReady", false, Device::Not_Ready_For_Usage, kDevice_Not_Open},
                                           Refused_Case{"DeviceSdkNotStarted", false, Device::SDK_Not_Started, kDevice_Not_Open}),
                         [](const ::testing::TestParamInfo<Refused_Case>& info) { return std::string(info.param.name); });

TEST_F(Automatic_Checks, InManualModeTheShortTestOnlyMarksTheLaunchDone) {
  Set_Update_Mode(2);
  Slow_Tick(*world.manager);
  world.clock->advance(61.0);
  Slow_Tick(*world.manager);
  EXPECT_FALSE(Check_Started());
  EXPECT_TRUE(world.manager->Get_Already_Did_CCS_Check_Once_This_Boot());
}

// ---- the permit

struct Permit_Case {
  const char* name;
  std::optional<bool> last_Check_Good;  // nullopt: no record
  double age;                           // seconds since the record was written
  bool edition_Allows_First_Check;
  bool permitted;
  const char* log_Line;  // nullptr: none expected
};

void PrintTo(const Permit_Case& c, std::ostream* out) { *out << c.name; }

class Permit : public ::testing::TestWithParam<Permit_Case> {};

TEST_P(Permit, FollowsTheLastChecksRecord) {
  const Permit_Case& c = GetParam();
  Check_World world;
  Set_Update_Days(30);
  world.controller.allow_First_Launch = c.edition_Allows_First_Check;
  if (c.last_Check_Good) world.controller.receipts->Set_Preference_Had_CCS_Good_Check(*c.last_Check_Good);
  world.clock->setDate(world.loop.now().adding(c.age));
  EXPECT_EQ(world.manager->Logged_Timers_Permit_A_New_CCS_Access(false), c.permitted);
  if (c.log_Line) EXPECT_TRUE(world.controller.Logged(c.log_Line)) << c.log_Line;
  bool had = false;
  std::optional<fnd::Date> date;
  const bool recorded = world.controller.receipts->Get_Preference_Had_CCS_Good_Check(&had, &date);
  if (!c.last_Check_Good && !c.edition_Allows_First_Check) {
    // A first launch that may not check at once records a backdated good check.
    EXPECT_TRUE(recorded);
    EXPECT_TRUE(had);
  }
  if (c.age < -1.0) {
    // A date in the future is moved to now.
    ASSERT_TRUE(date);
    EXPECT_NEAR(date->since(fnd::Date::now()), 0.0, 5.0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Timers, Permit,
    ::testing::Values(
        Permit_Case{"FailedFiveMinutesAgo", false, 300, true, false, nullptr},
        Permit_Case{"FailedTenMinutesAgo", false, 600, true, true, nullptr},
        Permit_Case{"GoodADayAgo", true, kDay, true, false, nullptr},
        Permit_Case{"GoodAPeriodAgo", true, 30 * kDay + 60, true, true, nullptr},
        Permit_Case{"DateAnHourAhead", true, -3600, true, false,
                    "NOTE: CCS records had irrational check date (future), so log time being set in preferences file to "
                    "this moment, but with success. not running this loop"},
        Permit_Case{"FirstLaunchAllowed", std::nullopt, 0, true, true, nullptr},
        Permit_Case{"FirstLaunchNotAllowed", std::nullopt, 0, false, false,
                    "NOTE: CCS has never been run before, so log time being set in preferences file to this moment, but "
                    "with success. not running this loop"}),
    [](const ::testing::TestParamInfo<Permit_Case>& info) { return std::string(info.param.name); });

}  // namespace
