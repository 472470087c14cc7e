// Power-management phases in virtual time: a sleep request is held back until sleeping is safe
// and allowed 5 s later, or allowed 26.5 s after it arrived; never refused. Also the watcher's
// filter of the power messages.

#include <gtest/gtest.h>

#include "application/System_Sleep_Stages.h"
#include "application/TarvelCMAppDelegate.h"
#include "application/tests/support/Recording_Controller_Parts.h"
#include "foundation/Clock.h"

namespace {

using namespace application;
using application_test::Recording_Controller_Parts;

// Plays the operating system's side of the sleep handshake. Register keeps the callback, a test
// calls it to deliver a power message, and the answer returns through Allow_Power_Change, which
// notes the message's argument and the virtual time. Comparing that time with the moment of
// delivery gives the delay under test.
class Fake_Power_Source : public Power_Source {
 public:
  Deliver deliver;
  bool refuse = false;
  // Belongs to the test and not to this object. It and the clock have to be set before a
  // permission can arrive, since Allow_Power_Change uses both.
  std::vector<std::pair<std::uint32_t, double>>* allowed = nullptr;
  const fnd::Clock* clock = nullptr;
  bool Register(Deliver d) override {
    // A refused registration keeps no callback, so no message can be delivered through this
    // source.
    if (refuse) return false;
    deliver = std::move(d);
    return true;
  }
  void Deregister() override { deliver = nullptr; }
  bool Allow_Power_Change(std::uint32_t argument) override {
    allowed->emplace_back(argument, clock->uptime());
    return true;
  }
  bool Cancel_Power_Change(std::uint32_t) override { return true; }
};

// The stages are declared after the controller they point to and are therefore destroyed before
// it. The source is owned by the stages; the raw pointer here is just for delivering messages.
class AppControllerPower : public ::testing::Test {
 protected:
  std::shared_ptr<fnd::ManualClock> clock = fnd::ManualClock::make();
  fnd::RunLoop loop{clock};
  Recording_Controller_Parts parts;
  std::unique_ptr<TarvelCMAppDelegate> controller;
  std::unique_ptr<System_Sleep_Stages> stages;
  Fake_Power_Source* source = nullptr;
  std::vector<std::pair<std::uint32_t, double>> allowed;

  void SetUp() override {
    controller = std::make_unique<TarvelCMAppDelegate>(parts, loop);
    // The launch steps run in the order of an application start, before the stages are attached,
    // so the tests begin with a running controller.
    controller->awakeFromNib();
    controller->applicationWillFinishLaunching();
    controller->applicationDidFinishLaunching();
    auto fake = std::make_unique<Fake_Power_Source>();
    // The pointer is taken before ownership moves to the stages; afterwards the unique_ptr is
    // empty.
    source = fake.get();
    source->allowed = &allowed;
    source->clock = clock.get();
    stages = std::make_unique<System_Sleep_Stages>(controller.get(), std::move(fake));
    controller->Set_System_Sleep_Stages(stages.get());
    ASSERT_TRUE(stages->Initialize_Notifications());
    clock->advance(20.0);  // the launch boost is over: one slow tick a second
    // Removes the launch messages, so that a test can demand an empty log.
    parts.log.clear();
  }
  // The stages go away before the controller does, so the controller has to forget them first.
  void TearDown() override { controller->Set_System_Sleep_Stages(nullptr); }
  // Seconds from `start` until the answer (negative when none was sent).
  double Answer_After(double start) const { return allowed.empty() ? -1 : allowed.front().second - start; }
};

// Runs the four cases on one controller, so each must finish its countdown before the next begins.
// Without a device the answer comes after the 5 s delay, between 5.0 and 7.0 s; with a blocking
// reason it comes at the limit, between 26.5 and 27.6 s. The upper bounds leave room for ticks
// that come once a second.
TEST_F(AppControllerPower, SleepAnswerWaitsForSafetyOrTheLongestDelay) {
  struct Case {
    const char* name;
    bool connected;
    bool ready;
    bool sdk_Open;
    double min_Answer, max_Answer;
    // Null marks the case in which sleeping is safe, which is expected to log the 5 s delay and no
    // blocking reason.
    const char* reason;
  };
  std::vector<Case> cases = {
      {"no device", false, false, false, 5.0, 7.0, nullptr},
      {"connected", true, true, true, 26.5, 27.6, "Sleep not safe : modem connected , needs disconnect"},
      {"ready to connect", false, true, true, 26.5, 27.6, "Sleep not safe : modem attached and ready to connect , needs detach"},
      {"SDK still open", false, false, true, 26.5, 27.6, "Sleep not safe : modem attached and SDK open still , should SDK close first?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    allowed.clear();
    parts.log.clear();
    // The order differs from that of the case table: ready comes first here, then connected.
    parts.ready = {c.ready, c.connected, false};
    parts.sdk_Started = c.sdk_Open;
    double start = clock->uptime();
    // The 77 identifies the request and has to come back in the permission.
    source->deliver(kIOMessageSystemWillSleep, 77);
    clock->advance(1.0);
    EXPECT_TRUE(controller->Get_App_Sleeping_Soon());
    // Together with the second before, 30 s have passed, which is beyond the largest allowed
    // answer time of 27.6 s. Exactly one permission must exist by then.
    clock->advance(29.0);
    ASSERT_EQ(allowed.size(), 1u);
    EXPECT_EQ(allowed.front().first, 77u);
    EXPECT_GE(Answer_After(start), c.min_Answer);
    EXPECT_LE(Answer_After(start), c.max_Answer);
    EXPECT_TRUE(parts.logged("PERMITTING OS TO FINALLY SLEEP NOW ! ********"));
    if (c.reason) {
      EXPECT_TRUE(parts.logged(c.reason));
      EXPECT_TRUE(parts.logged("Sleep not yet allowed. BLOCKED (26.0 seconds remaining) - SystemWillSleep"));
      EXPECT_TRUE(parts.logged("****** Sleep still blocked by us after too long of a delay. Allowing OS sleep NOW! *******"));
    } else {
      EXPECT_TRUE(parts.logged("Sleep seems to be allowed, but delaying 5 seconds anyways! (remove this block if not required)"));
    }
    EXPECT_FALSE(controller->Get_App_Sleeping_Soon());
  }
}

// The modem blocks sleep for 10 s and is then gone. The answer is due 5 s after that, so at 15 s
// or up to about two ticks later. The test ends at 20 s, before the 26.5 s limit, so the limit
// cannot be what let the permission through.
TEST_F(AppControllerPower, DisconnectDuringTheCountdownAllowsSleepFiveSecondsLater) {
  parts.ready = {true, true, false};
  double start = clock->uptime();
  source->deliver(kIOMessageCanSystemSleep, 5);
  clock->advance(10.0);
  EXPECT_TRUE(allowed.empty());
  EXPECT_TRUE(parts.logged("Sleep not yet allowed (26.0 seconds remaining) - CanSystemSleep?"));
  parts.ready = {};
  clock->advance(10.0);
  ASSERT_EQ(allowed.size(), 1u);
  EXPECT_GE(Answer_After(start), 15.0);
  EXPECT_LE(Answer_After(start), 17.1);
}

// A message that the system will not sleep arrives 3 s into the countdown. The following 40 s
// exceed both the 5 s delay and the 26.5 s limit, so a countdown that was still alive would have
// answered.
TEST_F(AppControllerPower, AnotherPhaseEndsThePendingAnswer) {
  parts.ready = {true, true, false};
  source->deliver(kIOMessageSystemWillSleep, 9);
  clock->advance(3.0);
  source->deliver(kIOMessageSystemWillNotSleep, 0);
  clock->advance(40.0);
  EXPECT_TRUE(allowed.empty());
  EXPECT_FALSE(controller->Get_App_Sleeping_Soon());
}

// One message that is known but not handled and one unknown number are delivered, and neither may
// leave a trace in the log. The handled ones are then checked through the filter itself, without
// starting their phases.
TEST_F(AppControllerPower, WatcherPassesOnlyTheEightHandledMessages) {
  source->deliver(kIOMessageCanSystemPowerOff, 3);
  source->deliver(0xE0000999, 3);
  clock->advance(40.0);
  EXPECT_TRUE(parts.log.empty());
  for (std::uint32_t m : {kIOMessageSystemWillPowerOff, kIOMessageSystemWillNotPowerOff, kIOMessageCanSystemSleep,
                          kIOMessageSystemWillSleep, kIOMessageSystemWillNotSleep, kIOMessageSystemHasPoweredOn,
                          kIOMessageSystemWillRestart, kIOMessageSystemWillPowerOn})
    EXPECT_TRUE(System_Sleep_Stages::Is_Handled_Message(m)) << std::hex << m;
  EXPECT_FALSE(System_Sleep_Stages::Is_Handled_Message(kIOMessageCanSystemPowerOff));
}

// Uses a second watcher beside the registered one of the fixture. Its source writes to the same
// list of permissions, so an answer given without registration would be seen there.
TEST_F(AppControllerPower, UnregisteredWatcherAnswersNothing) {
  auto fake = std::make_unique<Fake_Power_Source>();
  fake->refuse = true;
  fake->allowed = &allowed;
  fake->clock = clock.get();
  System_Sleep_Stages refused(controller.get(), std::move(fake));
  EXPECT_FALSE(refused.Initialize_Notifications());
  EXPECT_TRUE(parts.logged("IORegisterForSystemPower failed"));
  // Even a direct call to permit the change must report false and not reach the source.
  EXPECT_FALSE(refused.Notify_OS_Powerchange_Permitted(1, true));
  EXPECT_TRUE(allowed.empty());
}

}  // namespace
