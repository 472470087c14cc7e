// The update manager's variable timer in virtual time: how often it steps the check engine and the
// downloader, when it runs fast or slow, how it rests while both are idle and wakes on its own
// schedule, and how a tick that ends by an exception blocks it.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "foundation/Clock.h"
#include "foundation/RunLoop.h"
#include "update_client/Update_Manager.h"
#include "update_client/tests/support/Update_Client_Test_Support.h"
#include "update_content/tests/support/Content_Test_Support.h"
// Qt's headers (and their keywords) after the update client's.
#include "foundation/ModalSession.h"

using namespace update_client;

namespace {

// A state machine whose answers the test scripts: each step runs the next scripted action.
struct Scripted_Machine {
  enum class Step { Busy, Wait, Finish, Throw, Dialog };
  std::vector<Step> script;
  std::function<void()> dialog;  // what a Dialog step runs (then it is busy)
  int calls = 0;
  const fnd::Clock* clock = nullptr;
  std::vector<double> at;  // the clock's uptime at each step
  bool Run(Update_Manager* manager, bool engine) {
    const Step step = calls < static_cast<int>(script.size()) ? script[calls] : Step::Busy;
    ++calls;
    if (clock) at.push_back(clock->uptime());
    switch (step) {
      case Step::Busy: return false;
      case Step::Wait: return true;
      case Step::Throw: throw std::runtime_error("step failed");
      case Step::Dialog:
        if (dialog) dialog();
        return false;
      case Step::Finish:
        if (engine) manager->Set_State_CCS_Update({0, 0});
        else manager->Set_State_Update_Lists({0, 0});
        return false;
    }
    return false;
  }
};

class Fake_Engine : public update_test::Engine_Values {
 public:
  explicit Fake_Engine(Scripted_Machine* machine) : machine_(machine) {}
  bool State_Machine_CCS_Update(Update_Manager* manager) override { return machine_->Run(manager, true); }
  void Fetch_CCS_XML_Update_List_If_Possible(const void*, bool automatic, bool prl, bool firmware) override {
    fetches.push_back({automatic, prl, firmware});
  }
  bool Determine_CCS_Updates_Active() override { return true; }
  std::vector<std::tuple<bool, bool, bool>> fetches;

 private:
  Scripted_Machine* machine_;
};

class Fake_Downloader : public Update_Manager_Downloader {
 public:
  explicit Fake_Downloader(Scripted_Machine* machine) : machine_(machine) {}
  bool State_Machine_File_Downloader(Update_Manager* manager) override { return machine_->Run(manager, false); }
  void Download_Approved_CCS_XML_List_If_Possible(const void*, bool, bool, bool) override {}
  bool Launch_Commandline_Task(Commandline_Task_Record*, const std::string&, const std::optional<std::string> (&)[7], bool) override {
    return true;
  }
  bool Is_Task_Still_Launched(Commandline_Task_Record*) override { return false; }
  void Delete_Temp_Task_Outputfile(Commandline_Task_Record*) override {}

 private:
  Scripted_Machine* machine_;
};

class Variable_Timer : public ::testing::Test {
 protected:
  Update_Manager::Worker_Factories Factories() {
    Update_Manager::Worker_Factories factories;
    factories.make_Support = [this] {
      auto engine = std::make_unique<Fake_Engine>(&engine_Script);
      engine_Object = engine.get();
      return engine;
    };
    factories.make_Downloader = [this] { return std::make_unique<Fake_Downloader>(&downloader_Script); };
    return factories;
  }

  content_test::Private_System system;
  content_test::Test_Bundle bundle;
  content_test::Recording_Controller controller;
  std::shared_ptr<fnd::ManualClock> clock = fnd::ManualClock::make(fnd::Date::fromReference(1000));
  fnd::RunLoop loop{clock};
  Scripted_Machine engine_Script, downloader_Script;
  Fake_Engine* engine_Object = nullptr;
  Update_Manager manager{&loop, Factories()};
};

TEST_F(Variable_Timer, StartsSlowOnFirstUseOnly) {
  EXPECT_EQ(manager.Get_Variable_Timer_Interval(), 0.0);
  manager.Initialize_Update_Manager_If_Needed();
  EXPECT_EQ(manager.Get_Variable_Timer_Interval(), Update_Manager::kSlow_Interval);
  EXPECT_EQ(manager.Get_State_CCS_Update(), (Update_State_Pair{0, 0}));
  clock->advance(1.0);
  EXPECT_EQ(engine_Script.calls + downloader_Script.calls, 0);
}

TEST_F(Variable_Timer, BusyEngineIsSteppedTwiceATickAtTheFastRateThenSlowsDown) {
  manager.Initialize_Update_Manager_If_Needed();
  manager.Set_State_CCS_Update({1, 0});
  engine_Script.script = {Scripted_Machine::Step::Busy, Scripted_Machine::Step::Busy, Scripted_Machine::Step::Busy,
                          Scripted_Machine::Step::Finish};
  clock->advance(0.2);
  EXPECT_EQ(engine_Script.calls, 2);
  EXPECT_EQ(downloader_Script.calls, 0);
  EXPECT_EQ(manager.Get_Variable_Timer_Interval(), Update_Manager::kFast_Interval);
  clock->advance(0.1);  // one more busy step, then the engine finishes
  EXPECT_EQ(engine_Script.calls, 4);
  EXPECT_EQ(manager.Get_Variable_Timer_Interval(), Update_Manager::kSlow_Interval);
  clock->advance(0.2);
  EXPECT_EQ(engine_Script.calls, 4);
}

// While both machines are idle a tick does nothing and the timer wakes nobody; a machine set going
// is stepped at the tick a timer that never rested would have had: the first fire plus whole
// periods.
TEST_F(Variable_Timer, RestsWhileBothMachinesAreIdleAndWakesForTheNextTickOnItsSchedule) {
  struct Case {
    const char* name;
    bool engine;         // the check engine is set going, else the downloader
    double set_After;    // seconds after the first use
    double first_Step;   // seconds after the first use
  };
  // The first use schedules the ticks at 0.2 s, 0.4 s, ...
  const Case cases[] = {
      {"engine before the first tick", true, 0.05, 0.2},
      {"engine between ticks", true, 0.35, 0.4},
      {"downloader between ticks", false, 3.33, 3.4},
      {"engine on a tick that has passed", true, 1.0, 1.2},
      {"downloader after a long rest", false, 600.01, 600.2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scripted_Machine engine, downloader;
    Update_Manager::Worker_Factories factories;
    factories.make_Support = [&] { return std::make_unique<Fake_Engine>(&engine); };
    factories.make_Downloader = [&] { return std::make_unique<Fake_Downloader>(&downloader); };
    Update_Manager resting{&loop, factories};
    Scripted_Machine& going = c.engine ? engine : downloader;
    going.clock = clock.get();
    going.script = {Scripted_Machine::Step::Finish};
    resting.Initialize_Update_Manager_If_Needed();
    const double start = clock->uptime();
    EXPECT_TRUE(resting.Get_Variable_Timer_Resting());
    EXPECT_EQ(resting.Get_Variable_Timer_Interval(), Update_Manager::kSlow_Interval);
    clock->advance(c.set_After);
    EXPECT_EQ(engine.calls + downloader.calls, 0);
    if (c.engine) resting.Set_State_CCS_Update({1, 0});
    else resting.Set_State_Update_Lists({1, 0});
    EXPECT_FALSE(resting.Get_Variable_Timer_Resting());
    clock->advance(c.first_Step - c.set_After + 0.05);
    ASSERT_EQ(going.at.size(), 1u);
    EXPECT_NEAR(going.at[0] - start, c.first_Step, 1e-9);
    // Finished: idle again, so resting again.
    EXPECT_TRUE(resting.Get_Variable_Timer_Resting());
    clock->advance(60.0);
    EXPECT_EQ(engine.calls + downloader.calls, 1);
  }
}

// Setting a machine idle, or going while the timer runs anyway, plans no tick of its own.
TEST_F(Variable_Timer, SettersThatStartNothingLeaveTheRestAsItIs) {
  manager.Initialize_Update_Manager_If_Needed();
  manager.Set_State_CCS_Update({0, 3});
  manager.Set_State_Update_Lists({0, 0});
  EXPECT_TRUE(manager.Get_Variable_Timer_Resting());
  engine_Script.clock = clock.get();
  engine_Script.script = {Scripted_Machine::Step::Busy, Scripted_Machine::Step::Wait, Scripted_Machine::Step::Finish};
  const double start = clock->uptime();
  manager.Set_State_CCS_Update({1, 0});
  clock->advance(0.2);  // the tick at 0.2 s speeds the timer up to 0.1 s
  manager.Set_State_CCS_Update({2, 0});
  clock->advance(0.1);
  EXPECT_EQ(engine_Script.at.size(), 3u);
  for (size_t i = 0; i < engine_Script.at.size(); ++i) EXPECT_NEAR(engine_Script.at[i] - start, i < 2 ? 0.2 : 0.3, 1e-9) << i;
  EXPECT_TRUE(manager.Get_Variable_Timer_Resting());
}

TEST_F(Variable_Timer, AStepThatAsksToWaitEndsThatMachinesTick) {
  manager.Initialize_Update_Manager_If_Needed();
  manager.Set_State_CCS_Update({2, 1});
  manager.Set_State_Update_Lists({1, 0});
  engine_Script.script = {Scripted_Machine::Step::Wait};
  downloader_Script.script = {Scripted_Machine::Step::Busy, Scripted_Machine::Step::Wait};
  clock->advance(0.2);
  EXPECT_EQ(engine_Script.calls, 1);
  EXPECT_EQ(downloader_Script.calls, 2);
  EXPECT_EQ(manager.Get_Variable_Timer_Interval(), Update_Manager::kFast_Interval);
}

TEST_F(Variable_Timer, ATickEndedByAnExceptionBlocksTheTimerAndIsReportedOnce) {
  manager.Initialize_Update_Manager_If_Needed();
  manager.Set_State_CCS_Update({1, 0});
  engine_Script.script = {Scripted_Machine::Step::Throw};
  clock->advance(0.2);
  EXPECT_EQ(engine_Script.calls, 1);
  EXPECT_TRUE(controller.lines.empty());
  clock->advance(1.0);
  EXPECT_EQ(engine_Script.calls, 1);
  EXPECT_EQ(controller.lines,
            (std::vector<std::string>{
                "Update_Manager: ============================",
                "Update_Manager: SERIOUS ERROR! An uncaught exception was ignored in the Timer Callback 6. NSTimer is BLOCKED!",
                "Update_Manager: ============================"}));
}

// A check asked for from a modal dialog (the settings window's "Check for Updates Now") goes on
// while the dialog is up; a dialog the engine's step itself runs modally lets the timer fire inside
// it, and that tick waits quietly for the step to end.
TEST_F(Variable_Timer, TicksGoOnWhileAModalDialogRunsAndWaitForTheStepThatRunsOne) {
  manager.Initialize_Update_Manager_If_Needed();
  auto dialog = fnd::ModalSession::begin(nullptr, loop);
  manager.Set_State_CCS_Update({1, 0});
  engine_Script.script = {Scripted_Machine::Step::Busy, Scripted_Machine::Step::Wait};
  clock->advance(0.2);
  EXPECT_EQ(engine_Script.calls, 2) << "the check waited for the dialog to close";
  dialog->end();

  // A step that runs a dialog of its own, during which time goes on.
  manager.Set_State_CCS_Update({1, 0});
  engine_Script.calls = 0;
  engine_Script.script = {Scripted_Machine::Step::Dialog, Scripted_Machine::Step::Wait};
  int calls_During_Dialog = -1;
  engine_Script.dialog = [&] {
    auto inner = fnd::ModalSession::begin(nullptr, loop);
    clock->advance(1.0);
    calls_During_Dialog = engine_Script.calls;
    inner->end();
  };
  clock->advance(0.1);
  EXPECT_EQ(calls_During_Dialog, 1) << "a tick stepped the engine inside its own step";
  EXPECT_EQ(engine_Script.calls, 2);
  EXPECT_TRUE(controller.lines.empty()) << controller.lines.front();
}

TEST_F(Variable_Timer, ChecksMakeTheStorageFoldersAndReachTheEngine) {
  content_test::Private_System::Make_Shared_Folder();
  manager.Fetch_CCS_XML_Update_List(nullptr, true);
  ASSERT_TRUE(engine_Object);
  EXPECT_EQ(engine_Object->fetches, (std::vector<std::tuple<bool, bool, bool>>{{true, false, false}}));
  const std::string user = content_test::Private_System::User_Support_Folder() + "/Series_A/";
  for (const char* folder : {"Plugin_Updates_Normal", "Plugin_Special_Preload", "Plugin_Special_Shutdown", "Large_Updates_Temporary"})
    EXPECT_TRUE(fnd::files::isDirectory(user + folder)) << folder;
  EXPECT_TRUE(fnd::files::isDirectory(content_test::Private_System::Shared_Folder() +
                                      "/Series_A/Resources_Optional_Overrides/Version_0.0.0.0"));
  EXPECT_TRUE(manager.Determine_CCS_Updates_Active());
}

TEST(Update_Manager_Without_Workers, OperationsThatNeedThemAnswerNo) {
  content_test::Private_System system;
  content_test::Test_Bundle bundle;
  auto clock = fnd::ManualClock::make();
  fnd::RunLoop loop{clock};
  Update_Manager manager(&loop);
  manager.Fetch_CCS_XML_Update_List(nullptr, false);
  EXPECT_FALSE(manager.Determine_CCS_Updates_Active());
  Commandline_Task_Record record;
  const std::optional<std::string> arguments[7] = {};
  EXPECT_FALSE(manager.Launch_Commandline_Task(&record, "/bin/true", arguments, false));
  EXPECT_FALSE(manager.Is_Task_Still_Launched(&record));
  EXPECT_FALSE(manager.Get_Update_Manager_Support());
  EXPECT_FALSE(manager.Get_Update_Manager_Downloader());
  // The CCS reply list is the manager's own: with no cached reply there is nothing to trash.
  EXPECT_FALSE(manager.Trash_Or_Delete_CCS_Cache_File());
  EXPECT_EQ(manager.Get_Variable_Timer_Interval(), Update_Manager::kSlow_Interval);
  // The registry is there from the start and knows its owner.
  ASSERT_TRUE(manager.Get_Update_Manager_Registry());
  EXPECT_EQ(manager.Get_Update_Manager_Registry()->Get_Update_Manager(), &manager);
  EXPECT_TRUE(fnd::files::isDirectory(content_test::Private_System::User_Support_Folder() + "/Series_A"));
}

}  // namespace
