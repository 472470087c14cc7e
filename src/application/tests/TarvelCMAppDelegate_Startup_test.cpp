// Start-up of the controller: the fixed order of the long-lived objects, the paths on which
// start-up gives up with its alert, the registry complaints and the hand-shakes.

#include <gtest/gtest.h>

#include "application/TarvelCMAppDelegate.h"
#include "application/tests/support/Recording_Controller_Parts.h"
#include "foundation/Clock.h"

namespace {

using application::Registry_Outcome;
using application::TarvelCMAppDelegate;
using application_test::Recording_Controller_Parts;

// Runs the controller through its launch moments against one recording object and then reads back
// what was called, logged and asked. A test sets the answers in parts first, calls Launch, and
// checks the record afterwards, so the arrangement has to be finished before the controller is
// built. The table tests reuse the same parts object for each case by assigning a fresh value to
// it.
class AppControllerStartup : public ::testing::Test {
 protected:
  // Time stands still unless a test advances this clock, and no test in this class does, so the
  // timers are inspected here and not driven.
  std::shared_ptr<fnd::ManualClock> clock = fnd::ManualClock::make();
  // Declared after clock because members are initialised in declaration order and the loop takes
  // the clock in its initialiser.
  fnd::RunLoop loop{clock};
  Recording_Controller_Parts parts;

  // Calls the three launch moments in their required order and stops after the first one that
  // leaves the controller abandoned. The controller is returned in that case too, so that a test
  // can read its abandoned flag and its count of termination requests.
  std::unique_ptr<TarvelCMAppDelegate> Launch() {
    auto controller = std::make_unique<TarvelCMAppDelegate>(parts, loop);
    controller->awakeFromNib();
    // Without this check the next moment would run on a controller that has already given up, and
    // the failure tests would see extra calls and perhaps a second termination request.
    if (controller->Get_Startup_Abandoned()) return controller;
    controller->applicationWillFinishLaunching();
    if (controller->Get_Startup_Abandoned()) return controller;
    controller->applicationDidFinishLaunching();
    return controller;
  }
};

// Covers one undisturbed launch: the order of construction, the order of the attach phases, the
// version that is logged and the state of the timers at the end.
TEST_F(AppControllerStartup, BuildsTheLongLivedObjectsInTheFixedOrder) {
  auto controller = Launch();
  EXPECT_FALSE(controller->Get_Startup_Abandoned());
  // The filter keeps the calls with the listed names and drops the rest, so a new recorded call of
  // another name does not disturb the order check.
  std::vector<std::string> made = parts.only({
      "Make_Resource_Path", "Make_Update_Manager", "Check_Support_Folder", "Create_Library_Directories",
      "Make_Machine_Registry", "Make_User_Registry", "Make_Diagnostics_Logs", "Make_Window_Helpers",
      "Reload_Updatable_Files", "Make_Event_Log", "Make_System_Sleep_Stages", "Make_Monitored_Launches",
      "Make_Embedded_Updates_Installer", "Make_Skin_Choices", "Make_Skin_Engine", "Load_All_Supported_Skin_Panels",
      "Make_Modem_SDK_Driver_Checks", "Read_Installation_Fingerprint", "Make_Main_Window", "Make_Eternal_Registry",
      "Make_Receipts", "Backpanel_Initialize_Post_Launch", "Start_Device_Manager", "Make_Device_History_Log",
      "Make_Hardware_Registration_Callbacks"});
  // The vectors are compared whole, so a swapped or absent entry fails. Making the hardware
  // registration callbacks comes last, which is why the later tests use that call as the sign that
  // a launch ran to its end.
  EXPECT_EQ(made, (std::vector<std::string>{
                      "Make_Resource_Path", "Make_Update_Manager", "Check_Support_Folder",
                      "Create_Library_Directories", "Make_Machine_Registry", "Make_User_Registry",
                      "Make_Diagnostics_Logs", "Make_Window_Helpers", "Reload_Updatable_Files", "Make_Event_Log",
                      "Make_System_Sleep_Stages", "Make_Monitored_Launches", "Make_Embedded_Updates_Installer",
                      "Make_Skin_Choices", "Make_Skin_Engine", "Load_All_Supported_Skin_Panels",
                      "Make_Modem_SDK_Driver_Checks", "Read_Installation_Fingerprint", "Make_Main_Window",
                      "Make_Eternal_Registry", "Make_Receipts", "Backpanel_Initialize_Post_Launch",
                      "Start_Device_Manager", "Make_Device_History_Log", "Make_Hardware_Registration_Callbacks"}));
  // The attach phases spread over the launch moments: 1 in awakeFromNib, 2-3 at will-finish, 4-6
  // at did-finish; phase 0 never runs at start-up.
  EXPECT_EQ(parts.only({"Make_Skin_Engine", "Backpanel_Detach_Skin_Version_2_Items", "Backpanel_Place_Known_Window_Items",
                        "Backpanel_Set_Initial_Grouping_States", "Backpanel_Attach_Late_Stage_Items", "Backpanel_Refresh_After_Reveal",
                        "Backpanel_Init_Skin_States"}),
            (std::vector<std::string>{"Make_Skin_Engine", "Backpanel_Place_Known_Window_Items", "Backpanel_Set_Initial_Grouping_States",
                                      "Backpanel_Attach_Late_Stage_Items", "Backpanel_Refresh_After_Reveal",
                                      "Backpanel_Init_Skin_States"}));
  // The flag is read after the third moment, when the launch has had the chance to finish.
  EXPECT_TRUE(controller->Get_Primary_Application_Fully_Initialiazed());
  // The main version (the Info.plist's get-info text), not the internal build version.
  EXPECT_TRUE(parts.logged("Starting up application version : 3.2"));
  // "3.2" is a prefix of "3.2.1", so the positive check alone would not tell the two versions
  // apart if lines were matched by their beginning. This one rules out the longer version.
  EXPECT_FALSE(parts.logged("Starting up application version : 3.2.1"));
  EXPECT_TRUE(parts.logged("applicationDidFinishLaunching - running"));
  // The three timers exist from awakeFromNib on and the launch ends with the boost.
  for (int which = 0; which < 3; ++which) ASSERT_TRUE(controller->Get_Timer(which));
  // 0.4 s is the boosted interval. Without the boost, timer 1 runs at 1.0 s and timer 2 at 3.5 s,
  // so these two values also show that the launch asked for the boost.
  EXPECT_DOUBLE_EQ(controller->Get_Timer(1)->timeInterval(), 0.4);
  EXPECT_DOUBLE_EQ(controller->Get_Timer(2)->timeInterval(), 0.4);
  // Timer 0 drives the animation at 33 ticks a second, about 0.0303 s apart. The tolerance allows
  // for rounding in the division.
  EXPECT_NEAR(controller->Get_Timer(0)->timeInterval(), 1.0 / 33.0, 1e-9);
  EXPECT_TRUE(parts.registry_Alerts.empty());
}

// Each case spoils the recording object's default answers in one way and expects start-up to be
// abandoned with one termination request. The table also fixes which alert is shown first and,
// where given, the console line.
TEST_F(AppControllerStartup, DocumentedFailuresEndTheProgramWithTheirAlert) {
  struct Case {
    const char* name;
    // Runs on the fresh parts before Launch, because the controller asks for these answers while
    // it starts.
    std::function<void(Recording_Controller_Parts&)> arrange;
    unsigned alert_Kind;          // 0: NQLAlert, 99: the "Alert" panel, 100: none
    const char* console;          // nullptr: no console line expected
  };
  // Shared beginning of the support-folder messages, including the trailing space. Table entries
  // that start with a bracket hold just the ending and are joined to this text in the loop.
  const std::string abort_Support = "SERIOUS WARNING : Aborting (Installer was not run or shared folder missing attributes)... ";
  // Several cases differ from a harmless one by a single answer. A folder that fails the directory
  // test ends the launch here because its permissions are bad too, and the failed unpacking ends
  // it because the user quits. ProblemsThatOnlyLogLetStartUpGoOn holds the counterparts.
  std::vector<Case> cases = {
      {"no support folder path", [](auto& p) { p.support.path.reset(); }, 2, "(25)"},
      {"support folder not a directory, permissions bad", [](auto& p) { p.support.proper = false; p.support.permissions_Good = false; }, 2, "(10)"},
      {"support folder permissions cannot be made good", [](auto& p) { p.support.permissions_Good = false; }, 2, "(20)"},
      {"storage folders cannot be created", [](auto& p) { p.library_Directories = false; }, 2, "(30)"},
      {"no resource path, user quits", [](auto& p) { p.resource_Path = false; }, 1,
       "SERIOUS WARNING : Aborting (Installer was not run or shared folder missing)..."},
      {"no resource path even after re-creating the folder", [](auto& p) {
         // The user chooses to continue, so the controller goes on to re-create the folder, and
         // the path still cannot be found afterwards. With resource_Path_After_Folder left at its
         // default the same choice lets start-up succeed.
         p.resource_Path = false; p.resource_Path_After_Folder = false; p.startup_Alert_Quits = false; }, 1,
       "SERIOUS WARNING : Aborting (Installer was not run or shared folder missing, and empty folder recreate failed too)..."},
      {"skin archives not unpacked, user quits", [](auto& p) { p.unzippable = {"Velm1.skx"}; p.unzip_Ok = false; }, 3, nullptr},
      {"no skin engine", [](auto& p) { p.skin_Engine = false; }, 99, nullptr},
      {"skin panels not loadable", [](auto& p) { p.skin_Panels = false; }, 99, nullptr},
      {"no application version", [](auto& p) { p.main_Version.reset(); }, 0, nullptr},
      {"another instance is running", [](auto& p) { p.already_Running = true; }, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Assigning to the fixture's object clears the record of the previous case and restores the
    // default answers. The controller of that case is already gone, since it is local to the loop
    // body.
    parts = Recording_Controller_Parts();
    c.arrange(parts);
    auto controller = Launch();
    EXPECT_TRUE(controller->Get_Startup_Abandoned());
    // Exactly one request: giving up must not ask for termination again from a later step.
    EXPECT_EQ(controller->Get_Termination_Requests(), 1);
    // The "Alert" panel is recorded in abort_Panels and the other kinds in alerts, so a case of
    // kind 99 also checks that no ordinary alert came with it.
    if (c.alert_Kind == 99) {
      ASSERT_EQ(parts.abort_Panels.size(), 1u);
      EXPECT_TRUE(parts.alerts.empty());
    } else {
      // Must stop the test when the list is empty, because front() on an empty vector is
      // undefined.
      ASSERT_FALSE(parts.alerts.empty());
      // Looks at the first alert alone, so the check does not depend on whether others follow it.
      EXPECT_EQ(parts.alerts.front().kind, c.alert_Kind);
    }
    if (c.console) {
      // A text such as "(25)" becomes the shared support-folder message followed by "(25)"; any
      // other text is already the complete line.
      std::string expected = c.console[0] == '(' ? abort_Support + c.console : std::string(c.console);
      EXPECT_TRUE(parts.consoled(expected)) << expected;
    }
    // Nothing of a later moment ran.
    EXPECT_EQ(parts.count("Make_Hardware_Registration_Callbacks"), 0);
  }
}

// The counterpart of the failure table: the same kinds of trouble, each with one answer changed so
// that the launch continues.
TEST_F(AppControllerStartup, ProblemsThatOnlyLogLetStartUpGoOn) {
  struct Case {
    const char* name;
    std::function<void(Recording_Controller_Parts&)> arrange;
  };
  std::vector<Case> cases = {
      // The final test decides on the permission flag alone.
      {"support folder fails the directory test with good permissions", [](auto& p) { p.support.proper = false; }},
      {"skin archives not unpacked, user continues", [](auto& p) {
         p.unzippable = {"Velm1.skx"}; p.unzip_Ok = false; p.startup_Alert_Quits = false; }},
      {"no resource path, user continues and the folder is re-created", [](auto& p) {
         // resource_Path_After_Folder keeps its default here, so the second attempt, after the
         // folder has been re-created, succeeds.
         p.resource_Path = false; p.startup_Alert_Quits = false; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    parts = Recording_Controller_Parts();
    c.arrange(parts);
    auto controller = Launch();
    EXPECT_FALSE(controller->Get_Startup_Abandoned());
    EXPECT_EQ(controller->Get_Termination_Requests(), 0);
    // A count of one shows that the launch reached its last construction step, and reached it
    // once.
    EXPECT_EQ(parts.count("Make_Hardware_Registration_Callbacks"), 1);
  }
}

// Several registry problems may arise in one launch, but the user should see one alert at most.
// The cases with two problems at once therefore fix which of them wins.
TEST_F(AppControllerStartup, RegistryProblemsBecomeAtMostOneAlert) {
  struct Case {
    const char* name;
    std::function<void(Recording_Controller_Parts&)> arrange;
    // Expected alerts by name, each with the number passed along. An empty list means that the
    // launch must stay silent.
    std::vector<std::pair<std::string, int>> alerts;
  };
  std::vector<Case> cases = {
      {"no eternal registry path and no receipts path", [](auto& p) {
         // Both problems would qualify for the same alert, yet a single entry with the number 7 is
         // expected.
         p.eternal_Registry = Registry_Outcome::No_Path; p.receipts = Registry_Outcome::No_Path; },
       {{"Open_Registry_Missing_Or_Not_Creatable_Alert", 7}}},
      {"no machine-wide cache path, none made later, and a receipts object that cannot be made", [](auto& p) {
         // The machine-wide registry cannot be made even from its cache, and the receipts object
         // fails as well. The expected number is 3. Two cases further down, where the cache does
         // help, the same receipts failure gives 9, so the machine-wide problem takes precedence.
         p.machine_Registry = Registry_Outcome::No_Path; p.registry_From_Cache = false; p.receipts = Registry_Outcome::No_Object; },
       {{"Open_Registry_Missing_Or_Not_Creatable_Alert", 3}}},
      // A first start: the machine-wide registry comes from the cache made during start-up.
      {"no machine-wide registry until its cache is made", [](auto& p) { p.machine_Registry = Registry_Outcome::No_Path; }, {}},
      {"the same with a receipts object that cannot be made", [](auto& p) {
         // registry_From_Cache stays at its default, so the machine-wide problem has gone by the
         // time the alert is chosen and the receipts failure is what remains to report.
         p.machine_Registry = Registry_Outcome::No_Path; p.receipts = Registry_Outcome::No_Object; },
       {{"Open_Registry_Missing_Or_Not_Creatable_Alert", 9}}},
      {"skin-choice file cannot be made at start-up", [](auto& p) { p.skin_Choices = false; },
       {{"Open_Registry_Missing_Or_Not_Creatable_Alert", 6}}},
      {"bad permissions only", [](auto& p) { p.eternal_Registry = Registry_Outcome::Bad_Permissions; },
       {{"Open_Preferences_Bad_Permissions_Alert", 0}}},
      {"missing identity suppresses every later registry alert", [](auto& p) {
         // The receipts path problem is there to be suppressed: without the absent fingerprint it
         // would be a registry problem of its own.
         p.fingerprint_Exists = false; p.receipts = Registry_Outcome::No_Path; },
       {{"Open_Reinstall_Application_Alert", 0}}},
      {"deleted registry cache", [](auto& p) { p.registry_Cache_Good = false; p.receipts = Registry_Outcome::No_Path; },
       {{"Open_Cached_Preferences_Deleted_Alert", 0}}},
      {"nothing wrong", [](auto&) {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    parts = Recording_Controller_Parts();
    c.arrange(parts);
    auto controller = Launch();
    // Comparing the whole list catches both a wrong choice and an additional alert.
    EXPECT_EQ(parts.registry_Alerts, c.alerts);
  }
}

// The controller repeats the final hand-shake while the objects still want one, with a limit of
// five. Reaching that limit with the demand unresolved is reported on the console but does not
// stop the launch.
TEST_F(AppControllerStartup, FinalHandShakeGoesOutAtMostFiveTimes) {
  struct Case {
    // The number of hand-shakes the recording object asks for: 0 gives no send and 2 gives two.
    // With -1 the demand is not met by any number of sends, so the limit of five ends the loop.
    int wanted;
    int sent;
    bool warned;
  };
  for (Case c : {Case{0, 0, false}, Case{2, 2, false}, Case{-1, 5, true}}) {
    SCOPED_TRACE(c.wanted);
    parts = Recording_Controller_Parts();
    parts.handshakes_Wanted = c.wanted;
    auto controller = Launch();
    EXPECT_EQ(parts.count("Backpanel_Final_Handshake"), c.sent);
    // Counts whole console lines equal to the warning, so that a repeated warning would show up as
    // 2.
    int warnings = static_cast<int>(std::count(parts.console.begin(), parts.console.end(),
        "SERIOUS WARNING : ******* Unresolved unconnected objects claim interdependency issues, despite several introductions !"));
    EXPECT_EQ(warnings, c.warned ? 1 : 0);
    EXPECT_FALSE(controller->Get_Startup_Abandoned());
  }
}

// Loading a second NIB with the same owner calls awakeFromNib again. That second call may log a
// note, but must not build the long-lived objects and timers twice.
TEST_F(AppControllerStartup, SecondAwakeFromNibCreatesNothing) {
  TarvelCMAppDelegate controller(parts, loop);
  controller.awakeFromNib();
  // A copy of the record after the first call. Comparing it with the record after the second shows
  // that not even one further call was made.
  std::vector<std::string> before = parts.calls;
  controller.awakeFromNib();
  EXPECT_EQ(parts.calls, before);
  EXPECT_TRUE(parts.logged("NOTE : awakeFromNib multiple invoke attempt (File Owner object shared on second NIB)"));
}

TEST_F(AppControllerStartup, FirstLaunchKnowsWhetherTheUpdateServerWasEverReached) {
  for (bool good : {false, true}) {
    parts = Recording_Controller_Parts();
    // Has to be set before Launch, because the controller is asked for its answer straight after
    // the launch.
    parts.good_Update_Check = good;
    auto controller = Launch();
    EXPECT_EQ(controller->Get_Has_Ever_Contacted_CCS_Before(), good);
  }
}

// Follows the global access functions through one controller's life: nothing is registered by
// construction, Register_As_Controller fills the pointers, and destruction clears the main one.
TEST_F(AppControllerStartup, RegistersAsTheControllerEveryModuleReaches) {
  {
    TarvelCMAppDelegate controller(parts, loop);
    // Constructing a controller is not enough, which is what lets the other tests create several
    // without disturbing the global pointer.
    EXPECT_EQ(app::tarvelCMAppDelegate(), nullptr);
    controller.Register_As_Controller();
    EXPECT_EQ(app::tarvelCMAppDelegate(), &controller);
    // The cast picks the base-class part of the controller, whose address can differ from that of
    // the whole object when a class has several bases.
    EXPECT_EQ(app::Controller_Skin(), static_cast<app::Controller_Skin_Services*>(&controller));
    EXPECT_NE(app::Controller_Dialog(), nullptr);
    // Goes in through the free function and comes out in the log of parts, which proves that the
    // interface leads to this controller.
    app::Controller_Log("reached through the interface");
    EXPECT_TRUE(parts.logged("reached through the interface"));
  }
  // The inner block has ended and the controller with it. A pointer left behind here would dangle
  // for whatever module asks next.
  EXPECT_EQ(app::tarvelCMAppDelegate(), nullptr);
}

}  // namespace
