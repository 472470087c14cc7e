#include "app_services/ZVStateTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "foundation/ModalSession.h"
#include "support/Dialog_Test_Controller.h"

using namespace app;
using app::testing::Dialog_Test_Controller;
using V = fnd::Value;

namespace {

struct Recorder : ZVStateTable_Delegate {
  std::set<std::string> known = {"refresh", "count"};
  std::vector<std::string> sent;
  bool Perform_Transition_Method(const std::string& name) override {
    if (!known.count(name)) return false;
    sent.push_back(name);
    return true;
  }
};

// Idle --Connect--> Dialing (a 5 s single timer raises "Timeout" back to Idle; a 1 s repeating
// timer raises "Poll", which only calls "count") --Up--> Online ("Refresh" only calls "refresh";
// "Bogus" names a method nobody has; "Lost" names a state that does not exist).
V table() {
  return V::dictionaryOf({
      {"Idle", V::dictionaryOf({{"Connect", V::dictionaryOf({{"State Name", "Dialing"}})}})},
      {"Dialing", V::dictionaryOf({{"Up", V::dictionaryOf({{"State Name", "Online"}})},
                                   {"Timeout", V::dictionaryOf({{"State Name", "Idle"}, {"Single Timer", 5}})},
                                   {"Poll", V::dictionaryOf({{"Transition Method", "count"},
                                                             {"Repeating Timer", 1.0}})}})},
      {"Online", V::dictionaryOf({{"Refresh", V::dictionaryOf({{"Transition Method", "refresh"}})},
                                  {"Bogus", V::dictionaryOf({{"Transition Method", "noSuchMethod"}})},
                                  {"Lost", V::dictionaryOf({{"State Name", "Nowhere"}})},
                                  {"Down", V::dictionaryOf({{"State Name", "Idle"},
                                                            {"Transition Method", "refresh"}})}})},
  });
}

class StateTableTest : public ::testing::Test {
 protected:
  std::shared_ptr<fnd::ManualClock> clock = fnd::ManualClock::make();
  fnd::RunLoop loop{clock};
  Dialog_Test_Controller controller;
  Recorder delegate;
  std::shared_ptr<ZVStateTable> machine = ZVStateTable::create(loop);

  void SetUp() override {
    machine->setDelegate(&delegate);
    machine->setStateTable_withInitialState(table(), std::string("Idle"));
  }
  bool logged(const std::string& line) const {
    return std::find(controller.logs.begin(), controller.logs.end(), line) != controller.logs.end();
  }
};

}  // namespace

TEST_F(StateTableTest, EventsAndTransitions) {
  EXPECT_EQ(machine->currentStateName(), "Idle");
  EXPECT_TRUE(logged("New State: Idle"));
  struct Step {
    const char* event;
    bool answer;
    const char* stateAfter;
    std::vector<std::string> sentAfter;
  };
  const std::vector<Step> steps = {
      {"Up", false, "Idle", {}},                  // not listed in Idle: nothing changes
      {"Connect", true, "Dialing", {}},
      {"Up", true, "Online", {}},
      {"Refresh", false, "Online", {"refresh"}},  // only a method: sent, answer NO
      {"Bogus", false, "Online", {"refresh"}},    // the delegate lacks it: logged, not sent
      {"Lost", true, "Online", {"refresh"}},      // names a state the table lacks
      {"Down", true, "Idle", {"refresh", "refresh"}},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.event);
    EXPECT_EQ(machine->checkEvent(s.event), s.answer);
    EXPECT_EQ(machine->currentStateName(), s.stateAfter);
    EXPECT_EQ(delegate.sent, s.sentAfter);
  }
  EXPECT_TRUE(logged("Event: Refresh Handled By State: Online"));
  EXPECT_TRUE(logged("Delegate Does Not Respond To Transition Method: noSuchMethod"));
  EXPECT_TRUE(logged("State Missing From State Table: Nowhere"));
  EXPECT_FALSE(logged("Event: Up Handled By State: Idle"));

  // Without a delegate a transition method is neither sent nor logged.
  machine->setDelegate(nullptr);
  machine->changeState("Online");
  controller.logs.clear();
  EXPECT_FALSE(machine->checkEvent("Bogus"));
  EXPECT_FALSE(logged("Delegate Does Not Respond To Transition Method: noSuchMethod"));
}

TEST_F(StateTableTest, ReplacingTheTable) {
  machine->checkEvent("Connect");
  EXPECT_EQ(machine->Event_Timer_Count(), 2u);
  // No initial state: logged, and the machine has no state and handles nothing.
  machine->setStateTable_withInitialState(table(), std::nullopt);
  EXPECT_TRUE(std::any_of(controller.logs.begin(), controller.logs.end(), [](const std::string& l) {
    return l.rfind("No Initial State Specified For State Table: ", 0) == 0;
  }));
  EXPECT_FALSE(machine->currentStateName());
  EXPECT_FALSE(machine->checkEvent("Connect"));
  EXPECT_EQ(machine->Event_Timer_Count(), 0u);
  // An initial state the table lacks leaves no state either.
  machine->setStateTable_withInitialState(table(), std::string("Nowhere"));
  EXPECT_FALSE(machine->currentStateName());
  // A null table clears everything.
  machine->setStateTable_withInitialState(table(), std::string("Dialing"));
  machine->setStateTable_withInitialState(V(), std::nullopt);
  EXPECT_FALSE(machine->currentStateName());
  EXPECT_EQ(machine->Event_Timer_Count(), 0u);
  EXPECT_EQ(loop.timerCount(), 0u);
}

TEST_F(StateTableTest, TimersRaiseTheirEventsInVirtualTime) {
  machine->checkEvent("Connect");
  clock->advance(3.5);
  EXPECT_EQ(delegate.sent, (std::vector<std::string>(3, "count")));
  EXPECT_EQ(machine->currentStateName(), "Dialing");
  clock->advance(1.4);
  EXPECT_EQ(machine->currentStateName(), "Dialing");
  clock->advance(0.2);  // 5 s after entering Dialing
  EXPECT_EQ(machine->currentStateName(), "Idle");
  EXPECT_TRUE(logged("Event: Timeout Handled By State: Dialing"));
  // Leaving the state stopped its timers.
  const size_t counted = delegate.sent.size();
  EXPECT_EQ(machine->Event_Timer_Count(), 0u);
  clock->advance(10);
  EXPECT_EQ(delegate.sent.size(), counted);

  // Leaving before the single timer is due: it never fires.
  machine->checkEvent("Connect");
  clock->advance(2);
  machine->checkEvent("Up");
  clock->advance(10);
  EXPECT_EQ(machine->currentStateName(), "Online");
}

TEST_F(StateTableTest, TimersKeepRunningUnderAModalRun) {
  machine->checkEvent("Connect");
  loop.performAfterDelay(3.5, [] { fnd::ModalSession::stop(); }, fnd::Mode::Common());
  fnd::ModalSession::run(nullptr, loop);
  EXPECT_EQ(delegate.sent, (std::vector<std::string>(3, "count")));
}

TEST_F(StateTableTest, DestroyingTheTableStopsItsTimers) {
  machine->checkEvent("Connect");
  EXPECT_EQ(loop.timerCount(), 2u);
  machine.reset();
  EXPECT_EQ(loop.timerCount(), 0u);
  clock->advance(10);
  EXPECT_TRUE(delegate.sent.empty());
}

TEST_F(StateTableTest, ExampleTableRuns) {
  controller.logs.clear();
  ZVStateTable::testStateTable(loop);
  EXPECT_TRUE(logged("New State: State 1"));
  EXPECT_TRUE(logged("ZVStateTable test : displayNotification"));
  EXPECT_TRUE(logged("Delegate Does Not Respond To Transition Method: NoSelector"));
  EXPECT_TRUE(logged("State Missing From State Table: State 5"));
  EXPECT_EQ(loop.timerCount(), 0u);
}
