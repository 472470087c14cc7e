// The controller's animation timer in virtual time: it rests while its tick has nothing to drive,
// wakes when an item may animate or the connection clock is armed, and keeps the tick times of a
// timer that never rested, so an animation is asked for its frames at the same moments.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "application/TarvelCMAppDelegate.h"
#include "application/tests/support/Recording_Controller_Parts.h"
#include "foundation/Clock.h"
#include "skin/Skin_Animation_List.h"

namespace {

using application::TarvelCMAppDelegate;
using application_test::Recording_Controller_Parts;

constexpr double kPeriod = 0.03030303030303;

// One started controller on virtual time, with the boost of its start over; records the uptime of
// every animation tick that did work.
struct Started_Controller {
  std::shared_ptr<fnd::ManualClock> clock = fnd::ManualClock::make();
  fnd::RunLoop loop{clock};
  Recording_Controller_Parts parts;
  std::unique_ptr<TarvelCMAppDelegate> controller;
  std::vector<double> ticks;
  // What the test's window does on a tick (after the items were asked).
  std::function<void()> on_Tick;

  explicit Started_Controller(bool items_Could_Animate) {
    parts.items_Could_Animate = items_Could_Animate;
    parts.animation_List = std::make_shared<skin::Skin_Animation_List>();
    parts.on_Animate = [this] {
      ticks.push_back(clock->uptime());
      if (on_Tick) on_Tick();
    };
    controller = std::make_unique<TarvelCMAppDelegate>(parts, loop);
    controller->awakeFromNib();
    controller->applicationWillFinishLaunching();
    controller->applicationDidFinishLaunching();
    clock->advance(20.0);  // the start's boost of the slow timer is over
    ticks.clear();
  }
  // The ticks at or after `from`.
  std::vector<double> Ticks_From(double from) const {
    std::vector<double> out;
    for (double t : ticks)
      if (t >= from) out.push_back(t);
    return out;
  }
};

// The same moments, but for the rounding of sums of periods (well under a microsecond).
void Expect_Same_Times(const std::vector<double>& actual, const std::vector<double>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-6) << i;
}

TEST(AnimationTimer, RestsWhileNothingAnimatesAndWakesOnTheSameTickTimes) {
  Started_Controller always(true), resting(false);
  ASSERT_EQ(always.clock->uptime(), resting.clock->uptime());
  // Nothing to animate: no tick at all, and no wake-up planned.
  resting.clock->advance(5.0);
  EXPECT_TRUE(resting.ticks.empty());
  EXPECT_TRUE(resting.controller->Get_Animation_Timer_Resting());
  always.clock->advance(5.0);
  EXPECT_NEAR(double(always.ticks.size()), 5.0 / kPeriod, 2.0);
  EXPECT_FALSE(always.controller->Get_Animation_Timer_Resting());

  // An item becomes able to animate between two ticks and wakes the timer.
  resting.clock->advance(0.0123);
  always.clock->advance(0.0123);
  const double woken_At = resting.clock->uptime();
  resting.parts.items_Could_Animate = true;
  resting.parts.animation_List->Wake();
  resting.clock->advance(1.0);
  always.clock->advance(1.0);
  const std::vector<double> expected = always.Ticks_From(woken_At);
  ASSERT_GE(expected.size(), 30u);
  Expect_Same_Times(resting.Ticks_From(woken_At), expected);
  EXPECT_FALSE(resting.controller->Get_Animation_Timer_Resting());

  // The item stops animating: after one more tick the timer rests again.
  resting.parts.items_Could_Animate = false;
  resting.clock->advance(kPeriod * 1.5);
  const size_t before = resting.ticks.size();
  resting.clock->advance(3.0);
  EXPECT_EQ(resting.ticks.size(), before);
  EXPECT_TRUE(resting.controller->Get_Animation_Timer_Resting());
}

TEST(AnimationTimer, TheArmedConnectionClockIsSteppedOnTheTicksWhereItDraws) {
  // The window's clock as the main window keeps it: armed by a push, it draws on the first tick
  // 0.2 s after its last drawing, and the push's burst ends 2 s after the push.
  struct Clock_Window {
    fnd::ManualClock* clock = nullptr;
    std::optional<double> render, push;
    std::vector<double> draws;
    void Push() {
      push = render = clock->uptime();
      draws.push_back(*render);
    }
    void Step() {
      if (!push) return;
      const double now = clock->uptime();
      if (now - *render < 0.2) return;
      if (now - *push <= 2.0) {
        render = now;
        draws.push_back(now);
      } else {
        push.reset();
      }
    }
    std::optional<double> Next_Step() const {
      return push ? std::optional<double>(*render + 0.2) : std::nullopt;
    }
  };
  Started_Controller always(false), resting(false);
  Clock_Window windows[2];
  Started_Controller* runs[2] = {&always, &resting};
  for (int i = 0; i < 2; ++i) {
    windows[i].clock = runs[i]->clock.get();
    runs[i]->on_Tick = [&window = windows[i], &parts = runs[i]->parts] {
      window.Step();
      parts.clock_Next_Step = window.Next_Step();
    };
  }
  // The timer of the first run never rests: its parts always report the clock as due.
  always.parts.items_Could_Animate = true;
  for (Started_Controller* run : runs) run->clock->advance(0.5);
  for (int i = 0; i < 2; ++i) {
    windows[i].Push();
    runs[i]->parts.clock_Next_Step = windows[i].Next_Step();
    runs[i]->parts.animation_List->Wake();
  }
  for (Started_Controller* run : runs) run->clock->advance(3.0);
  // The same drawings at the same moments, about five a second, and the burst ended.
  ASSERT_GE(windows[0].draws.size(), 10u);
  Expect_Same_Times(windows[1].draws, windows[0].draws);
  EXPECT_FALSE(windows[1].push);
  // The resting run ticked only where the clock had work: its draws and the end of the burst.
  EXPECT_EQ(resting.ticks.size(), windows[1].draws.size());
  EXPECT_GT(always.ticks.size(), 90u);
  EXPECT_TRUE(resting.controller->Get_Animation_Timer_Resting());
}

TEST(AnimationTimer, EndsTheSlowTimersBoostOnTheTickATimerThatNeverRestsWould) {
  Started_Controller always(true), resting(false);
  double ended_At[2] = {0, 0};
  Started_Controller* runs[2] = {&always, &resting};
  for (int i = 0; i < 2; ++i) {
    runs[i]->clock->advance(0.0123);
    runs[i]->controller->Speedup_Boost_Slow_Timer_Ten_Seconds();
    ASSERT_TRUE(runs[i]->controller->Get_Timer_In_Speedboost(1));
    runs[i]->ticks.clear();
    // Small steps, so that the moment the boost ended is known to a third of a tick.
    while (runs[i]->controller->Get_Timer_In_Speedboost(1) && runs[i]->clock->uptime() < 1040) {
      runs[i]->clock->advance(kPeriod / 3);
      ended_At[i] = runs[i]->clock->uptime();
    }
  }
  EXPECT_NEAR(ended_At[1], ended_At[0], 1e-6);
  EXPECT_GT(always.ticks.size(), 300u);
  // The resting timer ticked once, to end the boost, and rests again.
  EXPECT_EQ(resting.ticks.size(), 1u);
  EXPECT_TRUE(resting.controller->Get_Animation_Timer_Resting());
}

}  // namespace
