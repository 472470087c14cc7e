// Drawer launches: readiness checks, deferral until the simulated device connects, the queue that
// waits for a GPS fix (in virtual time, driven like the controller's 1.0 s timer), URLs and
// executables.
#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/stat.h>

#include <fstream>

#include "foundation/Files.h"
#include "foundation/RunLoop.h"
#include "foundation/Task.h"
#include "main_window/Drawer_Backpanel.h"
#include "main_window/Drawer_Launcher_Entry.h"
#include "main_window/Drawer_Manager.h"
#include "main_window/Variable_String_Replacement.h"
#include "support/Drawer_Fakes.h"

namespace {

using main_window::Drawer_Backpanel;
using main_window::Drawer_Launcher_Entry;

// Virtual start time in seconds from the reference date. A fixed value makes the waiting periods
// below independent of the real time of day.
constexpr double kStart = 800000000.0;

// Builds one launcher list entry. Without a path the path key is left out altogether, not stored
// as an empty string.
fnd::Value App(const std::string& name, const std::string& params, const std::string& path = "") {
  fnd::Value entry = fnd::Value::dictionaryOf({{Drawer_Launcher_Entry::kName, name}, {Drawer_Launcher_Entry::kParams, params}});
  if (!path.empty()) entry.set(Drawer_Launcher_Entry::kPath, path);
  return entry;
}

// The manager and the token replacer hold pointers to the fakes, so they are declared after them
// and are destroyed before them.
class Drawer_Launches : public ::testing::Test {
 protected:
  void SetUp() override {
    drawer_test::Use_Private_Preferences();
    // The manual clock goes in before the timer is scheduled, so that the 1.0 s ticks count
    // virtual seconds and a 150 s wait costs no real time.
    clock = fnd::ManualClock::make(fnd::Date::fromReference(kStart));
    ASSERT_TRUE(fnd::RunLoop::main().setClock(clock));
    app::Set_Tarvel_CM_App_Delegate(&controller);
    // The fakes and the manager refer to each other through raw pointers. This wiring has to be in
    // place before the hand-shakes below run manager code.
    controller.tokens = &tokens;
    controller.manager = &manager;
    devices.manager = &manager;
    manager.Set_Reachability_Probe(nullptr);
    // Both hand-shakes must come before the attach call. With one missing the manager makes no
    // view, and View() below would dereference null.
    manager.Init_From_File_Owner_Nib_Handshake();
    manager.Init_From_App_Will_Finish_Launching_Handshake();
    manager.Initialize_Drawer_For_Window_Attach();
    // Records each address and reports success, so no browser starts and the tests can compare the
    // exact text that would have been opened.
    View().Set_URL_Opener([this](const std::string& url) {
      opened.push_back(url);
      return true;
    });
    // The controller's 1.0 s timer runs the drawer's queue.
    timer = fnd::RunLoop::main().scheduleTimer(1.0, true, [this](fnd::Timer&) { manager.Launch_Pending_GPS_Queued_Items(); },
                                               fnd::ModeSet::DefaultAndModal());
  }
  // Undoes what outlives the fixture: the timer on the main run loop, child processes, stored
  // lists, the delegate pointer and the clock.
  void TearDown() override {
    // The timer's callback uses this fixture's manager, so it must be gone before the members are
    // destroyed.
    timer->invalidate();
    // Covers the ten application icons and the ten GPS icons. An icon whose program was not
    // started has no task, hence the null test.
    for (std::uint32_t i = 0; i < 10; ++i)
      for (const auto* record : {&View().App_Icon_Record(i), &View().Gps_Icon_Record(i)})
        if (record->executable_Task && record->executable_Task->isRunning()) {
          // Waiting after the terminate request makes sure the child has ended before the next
          // step. The test script would otherwise sleep on for up to 30 seconds.
          record->executable_Task->terminate();
          record->executable_Task->waitUntilExit();
        }
    // Both lists are emptied because the entries are stored outside the fixture and would show up
    // in a later test of the same process.
    Drawer_Launcher_Entry::Write_List(false, {});
    Drawer_Launcher_Entry::Write_List(true, {});
    // The delegate is a member of this fixture, so the global pointer is cleared before the member
    // goes away.
    app::Set_Tarvel_CM_App_Delegate(nullptr);
    fnd::RunLoop::main().setClock(fnd::Clock::real());
  }
  // Valid only after SetUp has attached the drawer, since the pointer is dereferenced without a
  // check.
  Drawer_Backpanel& View() { return *manager.Get_Drawer_Backpanel(); }
  // Runs the main loop up to a deadline in virtual time. Run(5) therefore gives the 1.0 s timer
  // its ticks for five virtual seconds.
  void Run(double seconds) { fnd::RunLoop::main().runMode(fnd::Mode::Default(), clock->now().adding(seconds)); }
  // Makes a fix taken the given number of seconds ago. The coordinates become text with six
  // decimals, so 47.5 is stored as 47.500000, which is the form the map address tests expect.
  fnd::Value Fix(double latitude, double longitude, double age) {
    return fnd::Value::dictionaryOf({{"Latitude", std::to_string(latitude)},
                                     {"Longitude", std::to_string(longitude)},
                                     {"Timestamp", clock->now().adding(-age)}});
  }

  std::shared_ptr<fnd::ManualClock> clock;
  drawer_test::Controller controller;
  drawer_test::Devices devices;
  drawer_test::Surface surface;
  main_window::Drawer_Manager manager{&surface, &devices};
  main_window::Variable_String_Replacement tokens{&devices};
  std::shared_ptr<fnd::Timer> timer;
  std::vector<std::string> opened;
};

// Each click asks for a connection, hence two requests, but only one launch is remembered: the
// second click replaces the first, and one.example is not opened when the device comes up.
TEST_F(Drawer_Launches, ClicksWhileDisconnectedLaunchOnlyTheLaterEntryWhenTheDeviceConnects) {
  Drawer_Launcher_Entry::Write_List(false, {App("Firefox", "http://one.example/"), App("Firefox", "two.example/$mdn")});
  // Dropping the actions registered so far ensures that the two called below come from this
  // connect call.
  surface.actions.clear();
  ASSERT_TRUE(manager.Connect_Action_And_Target_Programmable_Apps_Icons());
  surface.actions[Drawer_Backpanel::Apps_Icon_Key(1)]("$AppBar.1.Icon");
  surface.actions[Drawer_Backpanel::Apps_Icon_Key(2)]("$AppBar.2.Icon");
  EXPECT_EQ(devices.connect_Requests, 2);
  Run(5);
  EXPECT_TRUE(opened.empty());

  devices.Connection_Comes_Up();
  Run(1);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], "http://two.example/5551234567");
  EXPECT_TRUE(controller.Logged("URL will fail. Prepending 'http://' as a user aid convenience"));
}

// The scheme is recognised without regard to case, so the address is passed on exactly as typed,
// with no second prefix and no connection request.
TEST_F(Drawer_Launches, ConnectedClickLaunchesAtOnce) {
  devices.connected = true;
  Drawer_Launcher_Entry::Write_List(false, {App("Firefox", "HTTP://Upper.example/")});
  manager.Perform_Action_Programmable_Apps_By_Index(0);
  EXPECT_EQ(opened, std::vector<std::string>{"HTTP://Upper.example/"});
  EXPECT_EQ(devices.connect_Requests, 0);
}

TEST_F(Drawer_Launches, TextsThatAreNotHttpUrlsBecomeHttpUrlsOrAreRefused) {
  devices.connected = true;
  Drawer_Launcher_Entry::Write_List(false, {App("Firefox", "javascript:alert(1)"), App("Firefox", "httpx://evil/"),
                                            App("Firefox", "https://ok.example/a b")});
  for (long i = 0; i < 3; ++i) manager.Perform_Action_Programmable_Apps_By_Index(i);
  EXPECT_EQ(opened, (std::vector<std::string>{"http://javascript:alert(1)", "https://ok.example/a%20b"}));
  EXPECT_TRUE(controller.Logged("URL refused : only http and https addresses are opened : 'httpx://evil/'"));
}

// Waiting for a fix takes both $Latitude and $Longitude in the parameters. With just one of them
// the entry opens at once, although no fix exists here.
TEST_F(Drawer_Launches, ApplicationWantingOnlyLatitudeLaunchesWithoutWaiting) {
  devices.connected = true;
  Drawer_Launcher_Entry::Write_List(false, {App("Firefox", "m.example/?lat=$Latitude")});
  manager.Perform_Action_Programmable_Apps_By_Index(0);
  EXPECT_EQ(View().Queued_Launches(), 0u);
  EXPECT_EQ(opened.size(), 1u);
}

// The limit is 1.5 s but the queue is looked at on 1.0 s ticks: the first tick still waits and the
// second gives up. An application entry is then opened anyway with empty coordinates, which gives
// p=, in the address.
TEST_F(Drawer_Launches, ApplicationWantingAPositionWaitsOneAndAHalfSecondsForAFix) {
  devices.connected = true;
  Drawer_Launcher_Entry::Write_List(false, {App("Firefox", "m.example/?p=$Latitude,$Longitude")});
  manager.Perform_Action_Programmable_Apps_By_Index(0);
  EXPECT_EQ(View().Queued_Launches(), 1u);
  Run(1.0);
  EXPECT_TRUE(opened.empty());
  Run(1.0);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], "http://m.example/?p=,");
  EXPECT_TRUE(controller.Logged("Gave up waiting for GPS to get a fast fix"));
}

// A GPS entry stays queued while no fix is known, here for five seconds. Once the device has a
// fix, in this case three seconds old, the next tick puts the search text and the position into
// the map address and empties the queue.
TEST_F(Drawer_Launches, GpsEntryLaunchesWhenTheDeviceReportsAFix) {
  devices.connected = true;
  Drawer_Launcher_Entry::Write_List(true, {App("Firefox", "coffee")});
  manager.Perform_Action_Programmable_GPS_By_Index(0);
  EXPECT_EQ(View().Queued_Launches(), 1u);
  Run(5);
  EXPECT_TRUE(opened.empty());
  devices.device_Fix = Fix(47.5, -122.25, 3);
  Run(1);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], "http://maps.google.com/maps?f=l&hl=en&&q=coffee&near=47.500000+-122.250000&ie=UTF8");
  EXPECT_EQ(View().Queued_Launches(), 0u);
}

// Unlike an application entry, a GPS entry that gives up opens nothing. It is still queued after
// 21 s and gone after 23 s, leaving one alert and one beep.
TEST_F(Drawer_Launches, GpsEntryWithoutAFixGivesUpAfterTwentyTwoSecondsAndShowsTheNoGpsAlert) {
  devices.connected = true;
  Drawer_Launcher_Entry::Write_List(true, {App("Firefox", "coffee")});
  manager.Perform_Action_Programmable_GPS_By_Index(0);
  Run(21);
  EXPECT_EQ(View().Queued_Launches(), 1u);
  Run(2);
  EXPECT_EQ(View().Queued_Launches(), 0u);
  EXPECT_TRUE(opened.empty());
  ASSERT_EQ(controller.alerts.size(), 1u);
  EXPECT_EQ(controller.alerts[0].first, "<Drawer_App_No_Gps_Alert_1>");
  EXPECT_EQ(controller.beeps, 1);
  EXPECT_TRUE(controller.non_Modal_Alerts.empty());
}

// With GPS on in mode 2 the dialog appears between 8 and 10 s. Two entries share that one dialog,
// and the pushdown value of 2 counts them. Both are still queued at 140 s (8 + 2 + 130) and gone
// by 152 s, when the count is back to 0.
TEST_F(Drawer_Launches, AutonomousGpsWaitsLongerAndShowsTheWaitDialogOnce) {
  devices.connected = true;
  devices.gps_On = true;
  devices.gps_Mode = 2;
  Drawer_Launcher_Entry::Write_List(true, {App("Firefox", "coffee"), App("Firefox", "tea")});
  manager.Perform_Action_Programmable_GPS_By_Index(0);
  manager.Perform_Action_Programmable_GPS_By_Index(1);
  Run(8);
  EXPECT_TRUE(controller.non_Modal_Alerts.empty());
  Run(2);
  ASSERT_EQ(controller.non_Modal_Alerts.size(), 1u);
  EXPECT_EQ(controller.non_Modal_Alerts[0].first, "<Drawer_App_Wait_Gps_Dialog_1>");
  EXPECT_EQ(View().Get_GPS_Wait_Dialog_Pushdown(), 2u);
  Run(130);
  EXPECT_EQ(View().Queued_Launches(), 2u);
  Run(12);
  EXPECT_EQ(View().Queued_Launches(), 0u);
  EXPECT_EQ(controller.non_Modal_Alerts.size(), 1u);
  EXPECT_EQ(View().Get_GPS_Wait_Dialog_Pushdown(), 0u);
  // Both launches found no position: one no-GPS alert (at most one every 30 s), the indoors text.
  ASSERT_EQ(controller.alerts.size(), 1u);
  EXPECT_EQ(controller.alerts[0].first, "<Drawer_App_No_Gps_Satellites_Indoors_Alert_1>");
}

// Neither launch is queued, because the checks fail at the click itself. The first alert stays in
// the list, so the airplane mode alert is read from its end.
TEST_F(Drawer_Launches, GpsEntryWithoutAReadyDeviceShowsTheNoGpsNotification) {
  devices.ready = false;
  Drawer_Launcher_Entry::Write_List(true, {App("Firefox", "coffee")});
  manager.Perform_Action_Programmable_GPS_By_Index(0);
  ASSERT_EQ(controller.alerts.size(), 1u);
  EXPECT_EQ(controller.alerts[0].first, "No GPS Notification");
  devices.ready = true;
  devices.airplane = true;
  manager.Perform_Action_Programmable_GPS_By_Index(0);
  EXPECT_EQ(controller.alerts.back().first, "<Drawer_GPS_Need_Airplane_Off_Alert_1>");
  EXPECT_EQ(View().Queued_Launches(), 0u);
}

// The fix is already there, so the launch needs no timer tick. The answer is percent-encoded: a
// bare ampersand in fish & chips would end the q parameter early.
TEST_F(Drawer_Launches, FirstGpsEntryAsksForTheSearchTerm) {
  devices.connected = true;
  devices.device_Fix = Fix(10.5, 20.25, 1);
  fnd::Value maps = App("Maps", "$Prompt('Search','Find',a,b,c)");
  maps.set(Drawer_Launcher_Entry::kRead_Only, "true");
  Drawer_Launcher_Entry::Write_List(true, {maps});
  controller.prompt_Answer = "fish & chips";
  manager.Perform_Action_Programmable_GPS_By_Index(0);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], "http://maps.google.com/maps?f=l&hl=en&&q=fish%20%26%20chips&near=10.500000+20.250000&ie=UTF8");

  // No answer from the prompt cancels the launch with a log line and a beep, and the count of
  // opened addresses stays at one.
  controller.prompt_Answer = std::nullopt;
  manager.Perform_Action_Programmable_GPS_By_Index(0);
  EXPECT_EQ(opened.size(), 1u);
  EXPECT_TRUE(controller.Logged("User forgot to select a search term"));
  EXPECT_EQ(controller.beeps, 1);
}

// Only the beginning of the address is compared: rfind with position 0 returns 0 just when the
// text starts with the given prefix.
TEST_F(Drawer_Launches, SearchTypeThreeUsesTheFirstTemplate) {
  devices.connected = true;
  devices.device_Fix = Fix(1.5, 2.5, 1);
  controller.map_Index = 3;
  Drawer_Launcher_Entry::Write_List(true, {App("Firefox", "pizza")});
  manager.Perform_Action_Programmable_GPS_By_Index(0);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].rfind("http://maps.google.com/maps?", 0), 0u);
}

// Quotes group words but stay in the argument, so "two words" is returned with its quote marks. A
// doubled quote does not end the argument, and runs of blanks yield no empty arguments.
TEST_F(Drawer_Launches, ArgumentTextSplitsAtBlanksOutsideQuotes) {
  struct Split_Case {
    const char* text;
    std::vector<std::string> arguments;
  } cases[] = {
      {"a  b", {"a", "b"}},
      {"--name \"two words\" x", {"--name", "\"two words\"", "x"}},
      {"'it''s here' z", {"'it''s here'", "z"}},
      {"", {}},
      {"   ", {}},
  };
  for (const Split_Case& c : cases)
    EXPECT_EQ(Drawer_Backpanel::Copy_Commandline_Into_Os_Arguments_Array(c.text), c.arguments) << c.text;
}

// Adds a real child program that reports its arguments, so these tests see what the operating
// system actually passed on.
class Drawer_Executable_Launches : public Drawer_Launches {
 protected:
  void SetUp() override {
    Drawer_Launches::SetUp();
    // Tests of this file may run at once (one process each): every test has a folder of its own.
    folder = std::string(std::getenv("HOME")) + "/launch-tools-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fnd::files::createDirectories(folder);
    script = folder + "/record-args";
    // The script writes one argument per line and then becomes sleep through exec. The process id
    // stays the same, so the task counts as running and a terminate request reaches the sleeping
    // process itself. The unnamed stream closes the file at the end of the statement, before the
    // script can be run.
    std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" << folder
                          << "/args.txt\"\nexec sleep 30\n";
    ::chmod(script.c_str(), 0755);
    ::unlink((folder + "/args.txt").c_str());
  }
  // Polls in real time, because the child does not follow the manual clock: 500 tries of 10 ms,
  // about five seconds. An empty result means that no output arrived. SetUp removes an old
  // args.txt, which would otherwise be returned at once.
  std::string Arguments_Seen() {
    for (int i = 0; i < 500; ++i) {
      fnd::Bytes bytes;
      if (fnd::files::readFile(folder + "/args.txt", bytes).ok && !bytes.empty()) return std::string(bytes.begin(), bytes.end());
      ::usleep(10000);  // the child writes its file; no timer waits on it
    }
    return {};
  }
  std::string folder, script;
};

// The number contains a blank and a semicolon but arrives as one argument, so neither splitting
// nor a shell acts on the expanded value. The quotes around 'a b' reach the program too.
TEST_F(Drawer_Executable_Launches, ExpandedValuesStayInOneArgumentAndASecondClickDoesNotStartASecondCopy) {
  devices.connected = true;
  devices.mdn = "555 1234;touch x";
  Drawer_Launcher_Entry::Write_List(false, {App("Tool", "--mdn $mdn --mode 'a b'", script), App("Tool", "", script)});
  manager.Perform_Action_Programmable_Apps_By_Index(0);
  EXPECT_EQ(Arguments_Seen(), "--mdn\n555 1234;touch x\n--mode\n'a b'\n");
  ASSERT_TRUE(View().App_Icon_Record(0).is_Executable_Running);
  // The process id is kept to prove that the next two clicks leave the first process in place.
  const pid_t first = View().App_Icon_Record(0).executable_Task->processIdentifier();

  manager.Perform_Action_Programmable_Apps_By_Index(0);
  // The second entry names the same program, so the check for a running copy goes by the program
  // and not by the icon.
  manager.Perform_Action_Programmable_Apps_By_Index(1);
  EXPECT_EQ(View().App_Icon_Record(0).executable_Task->processIdentifier(), first);
  EXPECT_FALSE(View().App_Icon_Record(1).is_Executable_Launched);
  EXPECT_EQ(controller.Count_Logged("Launched task with PID of"), 1);

  // Once the first process has ended, the same icon may start the program again, which raises the
  // count of launches to two.
  View().App_Icon_Record(0).executable_Task->terminate();
  View().App_Icon_Record(0).executable_Task->waitUntilExit();
  manager.Perform_Action_Programmable_Apps_By_Index(0);
  EXPECT_EQ(controller.Count_Logged("Launched task with PID of"), 2);
}

// The Exec line is taken from the [Desktop Entry] group, and the one under [Other] is ignored. The
// quotes around the program path are removed, %U does not reach the program, and the entry's own
// parameter x arrives as the last argument.
TEST_F(Drawer_Executable_Launches, DesktopEntryRunsItsExecLine) {
  devices.connected = true;
  const std::string entry_Path = folder + "/tool.desktop";
  std::ofstream(entry_Path) << "[Desktop Entry]\nName=Tool\nExec=\"" << script << "\" --from-entry %U\n[Other]\nExec=nothing\n";
  Drawer_Launcher_Entry::Write_List(false, {App("Tool", "x", entry_Path)});
  manager.Perform_Action_Programmable_Apps_By_Index(0);
  EXPECT_EQ(Arguments_Seen(), "--from-entry\nx\n");
}

// The alert text ends with the full path, so the user can see which program was not found.
TEST_F(Drawer_Executable_Launches, MissingExecutableShowsTheAlert) {
  devices.connected = true;
  Drawer_Launcher_Entry::Write_List(false, {App("Tool", "", folder + "/missing")});
  manager.Perform_Action_Programmable_Apps_By_Index(0);
  ASSERT_EQ(controller.alerts.size(), 1u);
  EXPECT_EQ(controller.alerts[0].second, "<Drawer_App_Missing_Cant_Launch_2>" + folder + "/missing");
}

}  // namespace
