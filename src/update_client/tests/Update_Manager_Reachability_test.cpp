// The update manager's two internet reachability probes against sockets of the test on 127.0.0.1
// (no outside network): the answers before, while and after a probe runs, one probe per slot at a
// time, the reconfirmation that can run again, the hand-over to the controller, and a manager
// that ends while its probe still runs. The results come through the manager's run loop, which
// runs on a manual clock.
#include <gtest/gtest.h>

#include "support/Local_Port.h"

#include <optional>

#include "controller_api/Controller_Main_Window_Services.h"
#include "controller_api/tests/support/Controller_Role_Defaults.h"
#include "foundation/Clock.h"
#include "foundation/RunLoop.h"
#include "foundation/UserDefaults.h"
#include "update_client/Update_Manager.h"
#include "update_content/tests/support/Content_Test_Support.h"

using namespace update_client;

namespace {

using testsupport::Local_Port;

class Reachability_Controller : public content_test::Recording_Controller, public app::Controller_Main_Window_Services_Defaults {
 public:
  void Inform_Gui_Possible_Connectivity_Change_Result(bool result) override { informed.push_back(result); }
  bool Get_Primary_Application_Almost_Initialiazed() override { return almost_Initialized; }
  std::vector<bool> informed;
  bool almost_Initialized = true;
};

class Reachability_Probes : public ::testing::Test {
 protected:
  void SetUp() override { manager.emplace(&loop); }
  void TearDown() override {
    manager.reset();
    fnd::UserDefaults::standardUserDefaults().removeObjectForKey(Update_Manager::kReachability_Test_Host_Key);
  }
  void Set_Host(const std::string& host) {
    fnd::UserDefaults::standardUserDefaults().setObject(Update_Manager::kReachability_Test_Host_Key, fnd::Value(host));
  }
  // Runs the manager's loop until the slot's probe has delivered its result (virtual time stands
  // still; the loop wakes when the probe thread posts).
  void Wait_For(bool check) {
    loop.runModeUntil(fnd::Mode::Default(), fnd::Date::distantFuture(),
                      [&] { return !manager->Get_Host_Reachable_Slot(check).pending; });
  }

  content_test::Private_System system;
  content_test::Test_Bundle bundle;
  Reachability_Controller controller;
  std::shared_ptr<fnd::ManualClock> clock = fnd::ManualClock::make(fnd::Date::fromReference(1000));
  fnd::RunLoop loop{clock};
  std::optional<Update_Manager> manager;
  Local_Port listening{true};
  Local_Port refusing{false};
};

TEST_F(Reachability_Probes, LaunchProbeAnswersUnknownUntilItsResultArrives) {
  struct Case {
    const char* name;
    std::string host;
    bool reachable;
    bool host_Reachable;
    std::uint32_t flags;
  };
  const Case cases[] = {
      {"a host that accepts", listening.target(), true, true, 2},
      {"a host that refuses", refusing.target(), false, true, 0},
      {"a malformed host setting", "127.0.0.1:99999", false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    manager.emplace(&loop);
    controller.informed.clear();
    Set_Host(c.host);
    bool unknown = false;
    EXPECT_FALSE(manager->Was_Internet_Reachable_At_Launch(&unknown));
    EXPECT_TRUE(unknown);  // not started yet counts as unknown too

    manager->Start_Internet_Reachable_At_Launch_If_Needed();
    EXPECT_TRUE(manager->Get_Host_Reachable_Slot(false).pending);
    unknown = false;
    EXPECT_FALSE(manager->Was_Internet_Reachable_At_Launch(&unknown));
    EXPECT_TRUE(unknown);

    Wait_For(false);
    const Update_Manager::Host_Reachable_Slot slot = manager->Get_Host_Reachable_Slot(false);
    EXPECT_TRUE(slot.initialized);
    EXPECT_FALSE(slot.pending);
    EXPECT_EQ(slot.host_Reachable, c.host_Reachable);
    EXPECT_EQ(slot.flags, c.flags);
    unknown = true;
    EXPECT_EQ(manager->Was_Internet_Reachable_At_Launch(&unknown), c.reachable);
    EXPECT_FALSE(unknown);
    EXPECT_EQ(controller.informed, std::vector<bool>{c.reachable});
    // The reconfirmation slot is untouched.
    EXPECT_FALSE(manager->Get_Host_Reachable_Slot(true).initialized);
  }
}

TEST_F(Reachability_Probes, LaunchProbeRunsOncePerLaunch) {
  Set_Host(listening.target());
  manager->Start_Internet_Reachable_At_Launch_If_Needed();
  manager->Start_Internet_Reachable_At_Launch_If_Needed();  // already running: no second probe
  Wait_For(false);
  EXPECT_TRUE(manager->Was_Internet_Reachable_At_Launch(nullptr));
  Set_Host(refusing.target());
  manager->Start_Internet_Reachable_At_Launch_If_Needed();  // finished: kept for the launch
  EXPECT_FALSE(manager->Get_Host_Reachable_Slot(false).pending);
  loop.runMode(fnd::Mode::Default(), loop.now().adding(1.0));
  EXPECT_TRUE(manager->Was_Internet_Reachable_At_Launch(nullptr));
  EXPECT_EQ(controller.informed, std::vector<bool>{true});
}

TEST_F(Reachability_Probes, ReconfirmationNeverReportsUnknownAndCanRunAgain) {
  Set_Host(listening.target());
  bool unknown = true;
  EXPECT_FALSE(manager->Was_Internet_Reachable_Reconfirmation(&unknown));
  EXPECT_FALSE(unknown);
  manager->Start_Internet_Reachable_Reconfirmation_If_Needed();
  manager->Start_Internet_Reachable_Reconfirmation_If_Needed();  // one runs: no second probe
  unknown = true;
  EXPECT_FALSE(manager->Was_Internet_Reachable_Reconfirmation(&unknown));
  EXPECT_FALSE(unknown);
  Wait_For(true);
  EXPECT_TRUE(manager->Was_Internet_Reachable_Reconfirmation(&unknown));
  EXPECT_EQ(controller.informed, std::vector<bool>{true});

  // A finished reconfirmation is forgotten by the next start; the new answer replaces it.
  Set_Host(refusing.target());
  manager->Start_Internet_Reachable_Reconfirmation_If_Needed();
  EXPECT_TRUE(manager->Get_Host_Reachable_Slot(true).pending);
  EXPECT_FALSE(manager->Was_Internet_Reachable_Reconfirmation(nullptr));
  Wait_For(true);
  EXPECT_FALSE(manager->Was_Internet_Reachable_Reconfirmation(nullptr));
  EXPECT_EQ(controller.informed, (std::vector<bool>{true, false}));
  // The launch slot was never probed.
  EXPECT_FALSE(manager->Get_Host_Reachable_Slot(false).initialized);
}

TEST_F(Reachability_Probes, ResultReachesTheControllerOnlyOnceItIsAlmostInitialized) {
  Set_Host(listening.target());
  controller.almost_Initialized = false;
  manager->Start_Internet_Reachable_At_Launch_If_Needed();
  Wait_For(false);
  EXPECT_TRUE(manager->Was_Internet_Reachable_At_Launch(nullptr));
  EXPECT_TRUE(controller.informed.empty());
}

TEST_F(Reachability_Probes, ManagerEndingWhileAProbeRunsTakesNoResult) {
  Set_Host(listening.target());
  manager->Start_Internet_Reachable_At_Launch_If_Needed();
  manager->Start_Internet_Reachable_Reconfirmation_If_Needed();
  manager.reset();
  // Whatever the probes post after the end finds no manager; nothing reaches the controller.
  for (int i = 0; i < 20; ++i) loop.runMode(fnd::Mode::Default(), loop.now().adding(0.05));
  EXPECT_TRUE(controller.informed.empty());
}

}  // namespace
