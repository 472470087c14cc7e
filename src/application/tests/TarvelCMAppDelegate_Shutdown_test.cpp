// Quitting: the question when a visible connection would drop, the device manager's deferred
// quit, the abort of update traffic, and the last lines of the debug log.

#include <gtest/gtest.h>
#include <signal.h>

#include "application/Application_Delegate.h"
#include "application/TarvelCMAppDelegate.h"
#include "application/tests/support/Recording_Controller_Parts.h"
#include "foundation/Clock.h"

namespace {

using application::TarvelCMAppDelegate;
using application_test::Recording_Controller_Parts;
using fnd::TerminateReply;

// Each test starts from a controller that has finished launching. The controller is declared last
// and so destroyed first, while the loop and the parts it was built on still exist.
class AppControllerShutdown : public ::testing::Test {
 protected:
  std::shared_ptr<fnd::ManualClock> clock = fnd::ManualClock::make();
  fnd::RunLoop loop{clock};
  Recording_Controller_Parts parts;
  std::unique_ptr<TarvelCMAppDelegate> controller;

  // Runs the launch steps in order, then empties the recorded calls and log so that later checks
  // see only what quitting adds. Tests also call it by hand to get a fresh controller. Alerts and
  // settings such as ready or alert_Answer are left as they were.
  void SetUp() override {
    controller = std::make_unique<TarvelCMAppDelegate>(parts, loop);
    controller->awakeFromNib();
    controller->applicationWillFinishLaunching();
    controller->applicationDidFinishLaunching();
    parts.calls.clear();
    parts.log.clear();
  }
};

TEST_F(AppControllerShutdown, QuestionOnlyWhenAVisibleConnectionWouldDrop) {
  struct Case {
    const char* name;
    application::Ready_Device_State ready;
    bool backpanel;
    int answer;  // 1: the user cancels
    bool asked;
    TerminateReply reply;
  };
  // The rows read as ready, connected, hidden. The last three keep the answer at 1, which would
  // cancel if the question were put, so a reply of Now shows that nobody was asked.
  std::vector<Case> cases = {
      {"connected and visible, user cancels", {true, true, false}, true, 1, true, TerminateReply::Cancel},
      {"connected and visible, user goes on", {true, true, false}, true, 0, true, TerminateReply::Now},
      {"hidden connection", {true, true, true}, true, 1, false, TerminateReply::Now},
      {"ready but not connected", {true, false, false}, true, 1, false, TerminateReply::Now},
      {"no back panel", {true, true, false}, false, 1, false, TerminateReply::Now},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A granted quit leaves Get_App_Quitting_Now true and suppresses later questions, so every row
    // needs a new controller.
    SetUp();
    // SetUp does not touch the alerts; without this the second row would count the first row's
    // question too and find 2 instead of 1.
    parts.alerts.clear();
    parts.ready = c.ready;
    parts.backpanel = c.backpanel;
    parts.alert_Answer = c.answer;
    EXPECT_EQ(controller->applicationShouldTerminate(), c.reply);
    EXPECT_EQ(parts.alerts.size(), c.asked ? 1u : 0u);
    EXPECT_EQ(controller->Get_App_Quitting_Now(), c.reply == TerminateReply::Now);
    // A refused quit must have no side effects: neither the device manager nor the back panel may
    // have heard of it.
    if (c.reply == TerminateReply::Cancel) EXPECT_TRUE(parts.calls.empty());
  }
}

TEST_F(AppControllerShutdown, GrantedQuitAbortsUpdateTrafficThenTellsTheWindow) {
  parts.launch_Pending = true;
  EXPECT_EQ(controller->applicationShouldTerminate(), TerminateReply::Now);
  // The device manager comes first because it can still defer the quit; update traffic is aborted
  // and the window told only after it agrees.
  EXPECT_EQ(parts.only({"Device_Manager_Ready_To_Terminate", "Abort_Pending_Update_Traffic", "Backpanel_Notify_Starting_Quit"}),
            (std::vector<std::string>{"Device_Manager_Ready_To_Terminate", "Abort_Pending_Update_Traffic",
                                      "Backpanel_Notify_Starting_Quit"}));
  // The whole log is compared, so an added, missing or reordered line fails here.
  EXPECT_EQ(parts.log, (std::vector<std::string>{
                           "applicationShouldTerminate query by OS", "Force_Abort_Pending_CCS_Packets (if needed)",
                           "Force_Abort_Pending_CCS_Packets finished (if needed)",
                           "NOTE : Was_Internet_Reachable_At_Launch : has a pending OS http call in thread. Closing thread while SCNetworkCheckReachabilityByName?",
                           "Shutting wifi (if needed). ",
                           "Quitting : sharedZVWifiManager closed, devices hanging up, gps server task closed, etc."}));
  // A second request skips the question.
  parts.ready = {true, true, false};
  parts.alert_Answer = 1;
  EXPECT_EQ(controller->applicationShouldTerminate(), TerminateReply::Now);
  EXPECT_TRUE(parts.alerts.empty());
}

TEST_F(AppControllerShutdown, ASignalEndsAConnectedProgramWithoutTheQuestion) {
  fnd::Application app(loop, fnd::Application::Driver::Own);
  // The fixture's controller was built without an application, so a new one is made that is given
  // this app.
  controller = std::make_unique<TarvelCMAppDelegate>(parts, loop, &app);
  controller->awakeFromNib();
  application::Application_Delegate delegate;
  delegate.Set_Main_Window_Delegate(controller.get());
  // Quit requests now travel from the app through the delegate to the controller, and the
  // controller's reply decides whether the app ends.
  app.setDelegate(&delegate);
  parts.ready = {true, true, false};
  parts.alert_Answer = 1;  // a user at the question keeps the program
  parts.alerts.clear();
  // The user's own quit asks, and is kept.
  app.terminate();
  EXPECT_EQ(parts.alerts.size(), 1u);
  EXPECT_FALSE(app.isTerminated());
  EXPECT_EQ(parts.count("Device_Manager_Ready_To_Terminate"), 0);
  // The signal's quit hangs up and ends, with nobody asked.
  app.terminateForSignal(SIGTERM);
  // Still the one alert from the user's own quit. The answer is also still 1, so the program could
  // not have ended here had the question decided.
  EXPECT_EQ(parts.alerts.size(), 1u);
  EXPECT_TRUE(app.isTerminated());
  EXPECT_EQ(parts.count("Device_Manager_Ready_To_Terminate"), 1);
  EXPECT_EQ(parts.count("Backpanel_Notify_Starting_Quit"), 1);
  EXPECT_TRUE(parts.logged("Terminating soon."));
  // The delegate was declared after the app and is destroyed before it, so the app must let go of
  // it first.
  app.setDelegate(nullptr);
}

TEST_F(AppControllerShutdown, DeviceManagerDefersTheQuitWhileSDKsClose) {
  // With 2 as the device manager's answer the reply is Later: the quit is neither granted nor
  // refused, so the steps of a granted quit must not run yet.
  parts.ready_To_Terminate = 2;
  EXPECT_EQ(controller->applicationShouldTerminate(), TerminateReply::Later);
  EXPECT_EQ(parts.count("Abort_Pending_Update_Traffic"), 0);
  EXPECT_EQ(parts.count("Backpanel_Notify_Starting_Quit"), 0);
  EXPECT_FALSE(controller->Get_App_Quitting_Now());
}

TEST_F(AppControllerShutdown, LastLinesOnlyWhileTheDebugLogIsActive) {
  // SetUp in each pass empties calls and log, so the release count is 1 per pass. The release
  // happens with or without logging; only the lines depend on it.
  for (bool active : {true, false}) {
    SetUp();
    parts.logging_Active = active;
    controller->applicationWillTerminate();
    EXPECT_EQ(parts.count("Release_Monitored_Launches"), 1);
    EXPECT_EQ(parts.logged("Terminating"), active);
    EXPECT_EQ(parts.logged("FINAL NOTE : This product expects the corporate CCS remote update server to not yet utilize the flag (NQL_OS_MAC_10_6)"),
              active);
  }
}

TEST_F(AppControllerShutdown, ApplicationDelegateBoostsTimersAndForwards) {
  application::Application_Delegate delegate;
  fnd::Application* none = nullptr;
  (void)none;
  fnd::Application app(loop, fnd::Application::Driver::Own);
  // Without a controller the quit goes ahead at once and nothing is logged.
  EXPECT_EQ(delegate.applicationShouldTerminate(app), TerminateReply::Now);
  delegate.Set_Main_Window_Delegate(controller.get());
  clock->advance(30.0);
  // Fixes the starting point: timer 1 is not boosted after 30 seconds, so the boost seen below
  // comes from the quit request.
  ASSERT_FALSE(controller->Get_Timer_In_Speedboost(1));
  parts.ready = {true, true, false};
  parts.alert_Answer = 1;
  // Cancel can only be the controller's answer, since the delegate alone replied Now above.
  EXPECT_EQ(delegate.applicationShouldTerminate(app), TerminateReply::Cancel);
  EXPECT_TRUE(controller->Get_Timer_In_Speedboost(1));
  EXPECT_TRUE(parts.logged("Termination check : applicationShouldTerminate."));
  delegate.applicationDidBecomeActive(app);
  delegate.applicationDidBecomeActive(app);
  // Becoming active twice in a row leaves a single line in the log.
  EXPECT_EQ(std::count(parts.log.begin(), parts.log.end(), "applicationDidBecomeActive."), 1);
}

}  // namespace
