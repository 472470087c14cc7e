/*
 * Pins down the order and the times at which RunLoop serves posts, timers and descriptor events,
 * the modes it serves them in, and the result with which a run ends. Tests on the VirtualLoop
 * fixture move a ManualClock, which runs due callbacks on the calling thread at their virtual
 * times, so the expected times are plain numbers. Tests of threads and of real waits use the
 * system clock, mostly with end dates of 30 or 60 s that bound a hang. The last test brings a
 * clock of its own to show how a loop waits through it.
 */
#include "foundation/RunLoop.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>

#include <string>
#include <thread>
#include <vector>

using namespace fnd;

namespace {

// Member order matters: the loop is built from the clock, and `t0` reads it. gtest makes a new
// fixture for each test, so no timer or time carries over, and times are measured from `t0`
// because the clock need not start at zero.
struct VirtualLoop : ::testing::Test {
  std::shared_ptr<ManualClock> clock = ManualClock::make();
  RunLoop loop{clock};
  double t0 = clock->uptime();
  double elapsed() const { return clock->uptime() - t0; }
};

}  // namespace

TEST(RunLoopMode, PredefinedNamesAndInterning) {
  EXPECT_EQ(Mode::Default().name(), "kCFRunLoopDefaultMode");
  EXPECT_EQ(Mode::ModalPanel().name(), "NSModalPanelRunLoopMode");
  EXPECT_EQ(Mode::EventTracking().name(), "NSEventTrackingRunLoopMode");
  // Modes compare by name: one built from the same text equals the predefined one, so separate
  // places in a program can name a mode independently.
  EXPECT_EQ(Mode("NSModalPanelRunLoopMode"), Mode::ModalPanel());
  Mode wait("Wait");
  EXPECT_EQ(wait, Mode(std::string("Wait")));
  EXPECT_EQ(wait.name(), "Wait");
  EXPECT_TRUE(Mode().isNull());
  EXPECT_TRUE(Mode("").isNull());
}

TEST_F(VirtualLoop, AdvanceFiresRepeatingTimersOncePerIntervalInFireDateOrder) {
  std::vector<std::string> log;
  loop.scheduleTimer(1.0, true, [&](Timer&) { log.push_back(std::to_string(int(elapsed() * 10)) + "a"); });
  // The entries carry the time: 1.25 s times 100 gives "125b", while the first timer's 1.0 s times
  // 10 gives "10a".
  loop.scheduleTimer(1.25, true, [&](Timer&) { log.push_back(std::to_string(int(elapsed() * 100)) + "b"); });
  // Stops at each due time on the way: 1.0, 1.25, 2.0, 2.5 and 3.0. The next ones, 3.75 and 4.0,
  // lie beyond 3.2, and the clock ends at 3.2 rather than at the last fire.
  clock->advance(3.2);
  EXPECT_EQ(log, (std::vector<std::string>{"10a", "125b", "20a", "250b", "30a"}));
  EXPECT_NEAR(elapsed(), 3.2, 1e-9);
}

TEST_F(VirtualLoop, RepeatingTimerDoesNotCatchUpMissedFires) {
  int fires = 0;
  auto t = loop.scheduleTimer(1.0, true, [&](Timer&) { ++fires; });
  // Unlike advance(), a jump moves the time in one step, so the timer finds all its missed dates
  // behind it and fires once for them together.
  clock->jump(10.5);  // a stalled thread: ten intervals passed
  EXPECT_EQ(fires, 1);
  // The next fire keeps the schedule: 11.0, not 11.5.
  EXPECT_NEAR(t->fireDate().since(clock->now()), 0.5, 1e-9);
  clock->advance(0.5);
  EXPECT_EQ(fires, 2);
}

TEST_F(VirtualLoop, OneShotTimerFiresOnceAndIsInvalidated) {
  int fires = 0;
  auto t = loop.scheduleTimer(2.0, false, [&](Timer&) { ++fires; });
  EXPECT_TRUE(t->isValid());
  // A one-shot timer reports no interval, even though it was scheduled with 2.0.
  EXPECT_EQ(t->timeInterval(), 0.0);
  clock->advance(1.999);
  EXPECT_EQ(fires, 0);
  clock->advance(5);
  EXPECT_EQ(fires, 1);
  EXPECT_FALSE(t->isValid());
  // The loop lets go of a timer once it has become invalid.
  EXPECT_EQ(loop.timerCount(), 0u);
}

TEST_F(VirtualLoop, TimerRescheduledFromItsOwnCallback) {
  std::vector<double> at;
  // Repeating 1 s timer that pushes its next fire 5 s out on its first fire.
  loop.scheduleTimer(1.0, true, [&](Timer& t) {
    at.push_back(elapsed());
    // A date set inside the callback replaces the regular next one: after 1.0 comes 6.0 instead of
    // 2.0, and the interval then goes on from there to 7.0 and 8.0.
    if (at.size() == 1) t.setFireDate(clock->now().adding(5.0));
  });
  // One-shot timer that re-arms itself twice.
  int oneShot = 0;
  auto once = loop.scheduleTimer(0.5, false, [&](Timer& t) {
    // A one-shot timer is invalidated after its callback unless the callback gave it a new date.
    // It fires at 0.5, 1.0 and 1.5, and ends after the third because no new date is set.
    if (++oneShot < 3) t.setFireDate(clock->now().adding(0.5));
  });
  // A timer due exactly at the end of the advance still fires, hence the entry for 8.0.
  clock->advance(8.0);
  EXPECT_EQ(at, (std::vector<double>{1.0, 6.0, 7.0, 8.0}));
  EXPECT_EQ(oneShot, 3);
  EXPECT_FALSE(once->isValid());
}

// "Fire now" by a fire date in the distant past (or one that is no date at all) fires the timer
// at once; a repeating one then goes on every interval from there.
TEST_F(VirtualLoop, FireDateInThePastFiresAtOnceAndKeepsRepeating) {
  for (Date past : {Date::distantPast(), Date::fromReference(-1e300), Date::fromReference(std::nan(""))}) {
    SCOPED_TRACE(past.sinceReference());
    std::vector<double> at;
    auto t = loop.scheduleTimer(1.0, true, [&](Timer&) { at.push_back(elapsed()); });
    clock->advance(0.5);
    // In the first round this happens at 0.5, before the regular fire at 1.0. The timer fires at
    // 0.5 and then at 1.5, 2.5 and 3.5, and its next date is one second after the end.
    t->setFireDate(past);
    const double from = elapsed();
    clock->advance(3.0);
    EXPECT_EQ(at, (std::vector<double>{from, from + 1.0, from + 2.0, from + 3.0}));
    EXPECT_NEAR(t->fireDate().since(clock->now()), 1.0, 1e-9);
    // Each round needs an empty loop, and the next one starts at whatever time this one reached.
    t->invalidate();
    EXPECT_EQ(loop.timerCount(), 0u);
  }
  // A run until no date at all makes one pass and returns.
  int ran = 0;
  loop.post([&] { ++ran; });
  // An end date that is not a number counts as already past. The post is still served, because the
  // pass comes before the run gives up.
  EXPECT_EQ(loop.runMode(Mode::Default(), Date::fromReference(std::nan(""))), RunResult::TimedOut);
  EXPECT_EQ(ran, 1);
}

TEST_F(VirtualLoop, InvalidateFromInsideCallbackAndFromAnotherTimer) {
  int a = 0, b = 0;
  std::shared_ptr<Timer> tb;
  loop.scheduleTimer(1.0, true, [&](Timer& t) {
    if (++a == 2) t.invalidate();
  });
  tb = loop.scheduleTimer(1.0, true, [&](Timer&) { ++b; });
  // Cancels tb after its third fire.
  loop.scheduleTimer(3.5, false, [&](Timer&) { tb->invalidate(); });
  // The first timer ends itself at 2.0. `tb` fires at 1.0, 2.0 and 3.0 and is cancelled at 3.5,
  // before its fourth date.
  clock->advance(10);
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 3);
  EXPECT_FALSE(tb->isValid());
}

TEST_F(VirtualLoop, PerformAfterDelayAndCancel) {
  int ran = 0;
  loop.performAfterDelay(1.0, [&] { ++ran; });
  // Adds 100 so that a wrongly served call would stand out from a double run of the other one.
  auto cancelled = loop.performAfterDelay(1.0, [&] { ran += 100; });
  cancelled->invalidate();
  clock->advance(2);
  EXPECT_EQ(ran, 1);
}

TEST_F(VirtualLoop, IntervalsAreSanitised) {
  int fires = 0;
  // A negative interval is raised to 0.0001 s, so three fires fit easily into the 0.01 s below.
  // Without the invalidation the timer would go on for about a hundred.
  auto t = loop.scheduleTimer(-5.0, true, [&](Timer& self) {
    if (++fires == 3) self.invalidate();
  });
  EXPECT_DOUBLE_EQ(t->timeInterval(), 0.0001);
  clock->advance(0.01);
  EXPECT_EQ(fires, 3);
  int nanFires = 0;
  // A delay that is not a number counts as due now, so an advance by zero is enough to fire it.
  loop.scheduleTimer(std::nan(""), false, [&](Timer&) { ++nanFires; });
  clock->advance(0);
  EXPECT_EQ(nanFires, 1);
}

// A timer with a tolerance fires in the first pass at or after its fire date that another timer
// brings, or at its fire date plus tolerance; its own schedule stays put.
TEST_F(VirtualLoop, ToleranceLetsATimerShareAnotherTimersWakeUp) {
  struct Case {
    const char* what;
    double tolerant_Interval;  // first fire after this too
    bool repeats;
    double tolerance;
    double exact_Interval;  // 0: no other timer
    double exact_First;
    double run_For;
    std::vector<double> fires;  // of the tolerant timer, seconds from the start
  };
  // A timer due at 2.0 with tolerance 1.0 may fire up to 3.0. The exact timer wakes the loop at
  // 1.25, which is too early, and at 2.25, where both are served. With tolerance 0.1 the window
  // ends at 2.1, before that wake, so the timer brings a wake of its own at 2.1.
  const Case cases[] = {
      {"alone: at its date plus tolerance", 2.0, false, 0.5, 0, 0, 4, {2.5}},
      {"no tolerance: at its date", 2.0, false, 0.0, 1.0, 1.25, 4, {2.0}},
      {"negative tolerance counts as none", 2.0, false, -1.0, 1.0, 1.25, 4, {2.0}},
      {"NaN tolerance counts as none", 2.0, false, std::nan(""), 1.0, 1.25, 4, {2.0}},
      {"rides the next wake within its tolerance", 2.0, false, 1.0, 1.0, 1.25, 4, {2.25}},
      {"a wake beyond its tolerance is not waited for", 2.0, false, 0.1, 1.0, 1.25, 4, {2.1}},
      {"repeating: each fire late, the schedule its own", 2.0, true, 1.0, 1.0, 1.7, 8.8, {2.7, 4.7, 6.7, 8.7}},
      {"repeating: a slower wake-up sets the pace only within tolerance", 1.0, true, 0.5, 3.0, 1.2, 4.5,
       {1.2, 2.5, 3.5, 4.2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The clock is shared by the cases and keeps running, so each case measures from its own
    // start.
    const double start = clock->uptime();
    std::vector<double> fires;
    auto tolerant = loop.scheduleTimer(c.tolerant_Interval, c.repeats, [&](Timer&) { fires.push_back(clock->uptime() - start); });
    tolerant->setTolerance(c.tolerance);
    // The getter shows the value in force: negative and NaN tolerances read back as 0. NaN also
    // fails the comparison with 0, so the expected value comes out right for it.
    EXPECT_DOUBLE_EQ(tolerant->tolerance(), c.tolerance > 0 ? c.tolerance : 0.0);
    std::shared_ptr<Timer> exact;
    if (c.exact_Interval > 0)
      exact = loop.scheduleTimer(c.exact_Interval, true, [](Timer&) {});
    // A new repeating timer would first fire after one interval; setting the date here lets the
    // first wake differ from the interval, as with 1.25 and 1.0.
    if (exact) exact->setFireDate(clock->now().adding(c.exact_First));
    // In the last case the dates stay at 1, 2, 3 and 4 whatever the actual fires were. The exact
    // timer wakes at 1.2 and 4.2, which fall into the windows of the first and the fourth, while
    // the second and third wait out their tolerance until 2.5 and 3.5.
    clock->advance(c.run_For);
    // Has to stop the test on a mismatch, because the loop below indexes both lists by one size.
    ASSERT_EQ(fires.size(), c.fires.size());
    for (size_t i = 0; i < fires.size(); ++i) EXPECT_NEAR(fires[i], c.fires[i], 1e-9) << "fire " << i;
    // A repeating timer left behind would bring wakes into the next case and change its fire
    // times.
    tolerant->invalidate();
    if (exact) exact->invalidate();
  }
}

// A tolerance given before the timer is added holds once it is.
TEST_F(VirtualLoop, ToleranceGivenBeforeTheTimerIsAddedHolds) {
  std::vector<double> fires;
  const double start = clock->uptime();
  // Made without a loop, so the tolerance is set while the timer is not yet scheduled. Once added
  // it is due at 1.0 with a window to 1.5, and the wake at 1.3 serves it; if the tolerance were
  // lost it would fire at 1.0.
  auto t = Timer::make(1.0, false, [&](Timer&) { fires.push_back(clock->uptime() - start); });
  t->setTolerance(0.5);
  EXPECT_DOUBLE_EQ(t->tolerance(), 0.5);
  loop.addTimer(t);
  loop.scheduleTimer(1.3, false, [](Timer&) {});
  clock->advance(2);
  ASSERT_EQ(fires.size(), 1u);
  EXPECT_NEAR(fires[0], 1.3, 1e-9);
}

TEST_F(VirtualLoop, WallClockChangesDoNotMoveTimers) {
  int fires = 0;
  loop.scheduleTimer(1.0, true, [&](Timer&) { ++fires; });
  // Changes the date but not the uptime, and timers run by the uptime. Were they kept by date,
  // none would fire in the 3 s that follow.
  clock->setDate(clock->now().adding(-3600));  // the user sets the clock back an hour
  clock->advance(3.0);
  EXPECT_EQ(fires, 3);
}

TEST_F(VirtualLoop, DefaultTimerWaitsDuringNestedModalRunCommonTimerDoesNot) {
  std::vector<std::string> log;
  loop.scheduleTimer(1.0, true, [&](Timer&) { log.push_back("default@" + std::to_string(int(elapsed()))); });
  loop.scheduleTimer(1.0, true, [&](Timer&) { log.push_back("common@" + std::to_string(int(elapsed()))); },
                     Mode::Common());
  loop.scheduleTimer(1.0, true, [&](Timer&) { log.push_back("modal@" + std::to_string(int(elapsed()))); },
                     ModeSet::DefaultAndModal());
  // At 1.5 s a "modal dialog" runs its own loop for 3 s of virtual time.
  loop.performAfterDelay(1.5, [&] {
    log.push_back("modal-begin");
    EXPECT_EQ(loop.currentMode(), Mode::Default());
    // Runs from 1.5 to 4.5 inside the callback. The common and the modal timer fire at 2, 3 and 4,
    // and the default timer comes due at 2 but has to wait.
    RunResult r = loop.runMode(Mode::ModalPanel(), clock->now().adding(3.0));
    EXPECT_EQ(r, RunResult::TimedOut);
    // Cuts "4.500000" down to "4.5".
    log.push_back("modal-end@" + std::to_string(elapsed()).substr(0, 3));
  });
  clock->advance(5.0);
  // The late default timer fires at 4.5, which the cast to int logs as "default@4", and its
  // schedule then continues at 5.0. There it comes after the other two, although it was added
  // first.
  EXPECT_EQ(log, (std::vector<std::string>{"default@1", "common@1", "modal@1", "modal-begin", "common@2", "modal@2",
                                           "common@3", "modal@3", "common@4", "modal@4", "modal-end@4.5",
                                           // back in the default mode: the late timer fires once, then its schedule
                                           "default@4", "common@5", "modal@5", "default@5"}));
}

TEST_F(VirtualLoop, CustomModeRunsOnlyWhatIsRegisteredForIt) {
  Mode wait("Wait");
  int common = 0, waitOnly = 0, posted = 0, postedWait = 0;
  loop.scheduleTimer(0.5, true, [&](Timer&) { ++common; }, Mode::Common());
  loop.scheduleTimer(0.5, true, [&](Timer&) { ++waitOnly; }, wait);
  loop.post([&] { ++posted; });  // common modes: not "Wait"
  loop.post([&] { ++postedWait; }, wait);
  // Fires at 0.5, 1.0, 1.5 and 2.0 make the four expected; a timer due exactly at the end date of
  // a run is still served.
  EXPECT_EQ(loop.runMode(wait, clock->now().adding(2.0)), RunResult::TimedOut);
  EXPECT_EQ(common, 0);
  EXPECT_EQ(waitOnly, 4);
  EXPECT_EQ(posted, 0);
  EXPECT_EQ(postedWait, 1);
  // Applies to what is already registered too: the timer and the post made earlier for the common
  // modes are now served in "Wait".
  loop.addCommonMode(wait);
  loop.runMode(wait, clock->now().adding(1.0));
  EXPECT_EQ(posted, 1);
  EXPECT_EQ(common, 3);  // once for the missed fires, then at 2.5 and 3.0
}

TEST_F(VirtualLoop, StopEndsInnermostRunAndAPendingStopEndsTheNextRun) {
  std::vector<std::string> log;
  loop.performAfterDelay(1.0, [&] {
    // Registered in the common modes so that it fires at 2.0 while the inner run is in the modal
    // mode. That run has no end date in reach, so the stop is what ends it.
    loop.performAfterDelay(1.0, [&] { loop.stop(); }, Mode::Common());
    RunResult inner = loop.runMode(Mode::ModalPanel(), Date::distantFuture());
    log.push_back(inner == RunResult::Stopped ? "inner-stopped" : "inner-other");
  });
  // The stop was used up by the inner run, so this one goes on to its end date.
  RunResult outer = loop.runMode(Mode::Default(), clock->now().adding(10));
  log.push_back(outer == RunResult::TimedOut ? "outer-timed-out" : "outer-other");
  EXPECT_EQ(log, (std::vector<std::string>{"inner-stopped", "outer-timed-out"}));
  // No run is active here, so the stop is remembered for the next one.
  loop.stop();
  const double before = clock->uptime();
  EXPECT_EQ(loop.runMode(Mode::Default(), Date::distantFuture()), RunResult::Stopped);
  // The unchanged uptime shows that the run returned without waiting, since an idle wait would
  // have moved the virtual clock.
  EXPECT_EQ(clock->uptime(), before);
}

TEST_F(VirtualLoop, ReturnAfterSourceHandled) {
  loop.scheduleTimer(0.1, true, [](Timer&) {});
  loop.performAfterDelay(1.0, [&] { loop.post([] {}); });
  // With the last argument true the run returns once it has handled a source. Timer fires do not
  // count, so those from 0.1 on leave it running; the post made at 1.0 counts and ends it at that
  // same time.
  EXPECT_EQ(loop.runMode(Mode::Default(), clock->now().adding(5), true), RunResult::HandledSource);
  EXPECT_NEAR(elapsed(), 1.0, 1e-9);
}

TEST_F(VirtualLoop, ExceptionInCallbackIsReportedAndTheLoopGoesOn) {
  std::vector<std::string> reports;
  // The reporter is static and thus shared by all loops, and this one refers to a local vector. It
  // has to be reset before the test returns.
  RunLoop::setExceptionReporter([&](const std::string& what) { reports.push_back(what); });
  int after = 0;
  loop.scheduleTimer(1.0, false, [&](Timer&) { throw std::runtime_error("boom"); });
  // An int carries no message, so the report says "unknown exception". The post is served in the
  // first pass, before the timer at 1.0, and its report therefore comes first.
  loop.post([] { throw 42; });
  loop.scheduleTimer(2.0, false, [&](Timer&) { ++after; });
  clock->advance(3);
  RunLoop::setExceptionReporter(nullptr);
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_NE(reports[0].find("unknown exception"), std::string::npos);
  EXPECT_NE(reports[1].find("boom"), std::string::npos);
  EXPECT_EQ(after, 1);
}

TEST_F(VirtualLoop, TimerBelongsToOneLoop) {
  RunLoop other(clock);
  auto t = Timer::make(1.0, false, [](Timer&) {});
  EXPECT_TRUE(loop.addTimer(t, Mode::Default()));
  EXPECT_TRUE(loop.addTimer(t, Mode::ModalPanel()));  // more modes, same loop
  // The timer already belongs to `loop`, so another loop refuses it.
  EXPECT_FALSE(other.addTimer(t));
  t->invalidate();
  // Invalidation is final: even the loop that had the timer does not take it back.
  EXPECT_FALSE(loop.addTimer(t));
}

TEST_F(VirtualLoop, ExplicitFireDateAndFire) {
  int fires = 0;
  auto t = Timer::make(clock->now().adding(4.0), 1.0, true, [&](Timer&) { ++fires; });
  loop.addTimer(t);
  clock->advance(3.9);
  EXPECT_EQ(fires, 0);
  // The due date stays at 4.0, so the advance to 4.0 below brings the second fire.
  t->fire();  // fired by hand: the schedule stays
  EXPECT_EQ(fires, 1);
  clock->advance(0.1);
  EXPECT_EQ(fires, 2);
  auto once = loop.scheduleTimer(10, false, [&](Timer&) { fires += 10; });
  // Firing a one-shot timer by hand uses it up, without waiting for its date 10 s ahead.
  once->fire();
  EXPECT_EQ(fires, 12);
  EXPECT_FALSE(once->isValid());
}

TEST_F(VirtualLoop, FdSourceServesItsModesOnly) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  std::string got;
  auto src = loop.addFdSource(
      p[0], FdSource::Readable,
      [&](unsigned ev) {
        char buf[16];
        ssize_t n = read(p[0], buf, sizeof buf);
        if (n > 0) got.append(buf, size_t(n));
      },
      Mode::Default());
  ASSERT_TRUE(src);
  Status dup;
  // A descriptor that is already watched is refused with EEXIST, even when the second request
  // names other modes.
  EXPECT_FALSE(loop.addFdSource(p[0], FdSource::Readable, [](unsigned) {}, Mode::Common(), &dup));
  EXPECT_EQ(dup.error, EEXIST);
  Status bad;
  EXPECT_FALSE(loop.addFdSource(-1, FdSource::Readable, [](unsigned) {}, Mode::Common(), &bad));
  EXPECT_FALSE(bad.ok);

  ASSERT_EQ(write(p[1], "ab", 2), 2);
  // The source is not registered for this mode, so the run leaves both bytes in the pipe, where
  // the default-mode run below finds them.
  loop.runMode(Mode::ModalPanel(), clock->now().adding(1));
  EXPECT_EQ(got, "");
  loop.runMode(Mode::Default(), clock->now().adding(1));
  EXPECT_EQ(got, "ab");
  src->invalidate();
  EXPECT_FALSE(src->isValid());
  // Readable again, but the source is invalid and its callback must not run, so the byte stays in
  // the pipe.
  ASSERT_EQ(write(p[1], "c", 1), 1);
  loop.runMode(Mode::Default(), clock->now().adding(1));
  EXPECT_EQ(got, "ab");
  close(p[0]);
  close(p[1]);
}

TEST(RunLoopThreads, PostsFromOtherThreadsArriveInOrderPerSender) {
  RunLoop loop;  // real clock
  constexpr int kSenders = 4, kEach = 2000;
  std::vector<std::vector<int>> seen(kSenders);
  // Plain variables are enough here, because the posted functions that touch `done` and `seen` all
  // run on the loop's thread.
  int done = 0;
  std::vector<std::thread> senders;
  for (int s = 0; s < kSenders; ++s)
    senders.emplace_back([&, s] {
      for (int i = 0; i < kEach; ++i)
        loop.post([&, s, i] {
          seen[size_t(s)].push_back(i);
          // The last of the 8000 posts ends the run, whichever sender it came from. Order is
          // checked per sender, as posts of different senders may interleave.
          if (++done == kSenders * kEach) loop.stop();
        });
    });
  EXPECT_EQ(loop.runMode(Mode::Default(), Date::now().adding(60)), RunResult::Stopped);
  for (auto& t : senders) t.join();
  for (int s = 0; s < kSenders; ++s) {
    ASSERT_EQ(seen[size_t(s)].size(), size_t(kEach));
    for (int i = 0; i < kEach; ++i) ASSERT_EQ(seen[size_t(s)][size_t(i)], i);
  }
}

TEST(RunLoopThreads, PostAndWaitRunsOnTheLoopThread) {
  RunLoop loop;
  std::thread::id ranOn;
  std::thread worker([&] {
    // Blocks the worker until the loop has run the function, so `ranOn` is set before the stop
    // ends the run.
    loop.postAndWait([&] { ranOn = std::this_thread::get_id(); });
    loop.stop();
  });
  loop.runMode(Mode::Default(), Date::now().adding(60));
  worker.join();
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  bool direct = false;
  // Waiting for a pass here would deadlock, since this thread is the one that would have to make
  // it.
  loop.postAndWait([&] { direct = true; });  // on the loop's own thread: at once
  EXPECT_TRUE(direct);
}

TEST(RunLoopThreads, TimerAddedFromAnotherThreadWakesTheLoop) {
  RunLoop loop;
  std::thread worker([&] { loop.scheduleTimer(0.01, false, [&](Timer&) { loop.stop(); }, Mode::Common()); });
  // The loop may already be asleep until its 60 s end date when the timer is added. Stopped
  // instead of TimedOut shows that the new timer shortened that wait.
  EXPECT_EQ(loop.runMode(Mode::Default(), Date::now().adding(60)), RunResult::Stopped);
  worker.join();
}

TEST(RunLoopThreads, RealClockRunModeTimesOut) {
  RunLoop loop;
  const Date start = Date::now();
  EXPECT_EQ(loop.runMode(Mode::Default(), start.adding(0.02)), RunResult::TimedOut);
  // Leaves 1 ms of slack below the 20 ms asked for.
  EXPECT_GE(Date::now().since(start), 0.019);
}

TEST(RunLoopThreads, EachThreadHasItsOwnCurrentLoop) {
  RunLoop* mine = &RunLoop::current();
  RunLoop* theirs = nullptr;
  // The pointer is compared but not followed, because the thread has ended by then.
  std::thread([&] { theirs = &RunLoop::current(); }).join();
  EXPECT_NE(mine, theirs);
  EXPECT_EQ(mine, &RunLoop::main());  // gtest runs the tests on the main thread
}

TEST(RunLoopThreads, TimerInvalidatedFromAnotherThreadStopsFiring) {
  RunLoop loop;
  std::atomic<int> fires{0};
  auto t = loop.scheduleTimer(0.001, true, [&](Timer&) { ++fires; }, Mode::Common());
  std::atomic<int> atInvalidate{-1};
  std::thread worker([&] {
    while (fires.load() < 3) std::this_thread::yield();
    t->invalidate();
    // Read after invalidate() has returned. A callback already running at that moment may still
    // add one after this read, which the bound with + 1 below allows for.
    atInvalidate = fires.load();
    loop.stop();
  });
  loop.runMode(Mode::Default(), Date::now().adding(60));
  worker.join();
  // At most the fire that was already under way when the worker invalidated.
  loop.runMode(Mode::Default(), Date::now().adding(0.02));
  EXPECT_FALSE(t->isValid());
  // The second run gave the 1 ms timer some twenty intervals in which a stray fire would have
  // shown.
  EXPECT_LE(fires.load(), atInvalidate.load() + 1);
  EXPECT_EQ(loop.timerCount(), 0u);
}

// A nested wait for a condition ends as soon as a post or a timer of the same pass makes the
// condition true, instead of sleeping on until its end date.
TEST(RunLoopWaits, RunModeUntilReturnsWhenAPostOrTimerSatisfiesTheCondition) {
  // `byTimer` is looked at first; `fromOtherThread` matters for posts alone.
  struct Case {
    const char* what;
    bool fromOtherThread;
    bool byTimer;
  } cases[] = {{"post from this thread", false, false},
               {"post from another thread", true, false},
               {"timer", false, true}};
  for (const auto& c : cases) {
    RunLoop loop;  // real clock: the fault is a wait on the real clock
    bool done = false;
    std::thread sender;
    if (c.byTimer) {
      loop.scheduleTimer(0.01, false, [&](Timer&) { done = true; });
    } else if (c.fromOtherThread) {
      sender = std::thread([&] { loop.post([&] { done = true; }); });
    } else {
      loop.post([&] { done = true; });
    }
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(loop.runModeUntil(Mode::Default(), Date::now().adding(30), [&] { return done; }),
              RunResult::Stopped)
        << c.what;
    // A joinable std::thread that is destroyed ends the program, and two of the three cases start
    // none.
    if (sender.joinable()) sender.join();
    EXPECT_TRUE(done) << c.what;
    // The result alone would not show a late return. A run that slept on to its end date would
    // take 30 s, so the 10 s limit catches it and still leaves room for a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10)) << c.what;
  }
}

TEST(RunLoopWaits, ATimerBeyondAnyClockNeverFiresAndDoesNotDisturbTheLoop) {
  RunLoop loop;  // real clock: the timer is armed on the system's monotonic timer
  int fires = 0;
  // No integer clock reading can hold 1e300 s. The timer must neither wrap round to a date in the
  // past, which would fire it, nor keep the 10 ms timer from being served.
  auto far = loop.scheduleTimer(1e300, false, [&](Timer&) { ++fires; });
  bool ran = false;
  loop.performAfterDelay(0.01, [&] { ran = true; });
  EXPECT_EQ(loop.runModeUntil(Mode::Default(), Date::now().adding(30), [&] { return ran; }), RunResult::Stopped);
  EXPECT_EQ(fires, 0);
  EXPECT_TRUE(far->isValid());
  far->invalidate();
}

namespace {

// A time source of the test's own: time moves only through the loop's idle waits, and the clock
// notes which loops use it.
class SteppedClock final : public Clock {
 public:
  // Date and uptime are the same number, so an end date seven seconds from now is uptime 57 in the
  // test below.
  Date now() const override { return Date::fromReference(uptime_); }
  double uptime() const override { return uptime_; }
  bool isManual() const override { return true; }
  void attach(TimerPump& loop) override { loops.push_back(&loop); }
  void detach(TimerPump& loop) override { std::erase(loops, &loop); }
  // Notes the requested time and moves straight to it instead of sleeping. A time already past
  // leaves the clock where it is, so it cannot run backwards.
  void idleUntil(double uptime) override {
    waits.push_back(uptime);
    if (uptime > uptime_) uptime_ = uptime;
  }

  double uptime_ = 50.0;
  // Not owned; a loop enters itself through attach() and leaves through detach().
  std::vector<TimerPump*> loops;
  std::vector<double> waits;
};

}  // namespace

TEST(RunLoopTimeSource, AnyClockDrivesTheLoopThroughItsIdleWaits) {
  auto clock = std::make_shared<SteppedClock>();
  {
    RunLoop loop(clock);
    // The loop attached itself when it was constructed.
    ASSERT_EQ(clock->loops.size(), 1u);
    std::vector<double> fired;
    loop.scheduleTimer(2.0, false, [&](Timer&) { fired.push_back(clock->uptime()); });
    loop.scheduleTimer(5.0, false, [&](Timer&) { fired.push_back(clock->uptime()); });
    EXPECT_EQ(loop.runMode(Mode::Default(), clock->now().adding(7.0)), RunResult::TimedOut);
    // The loop waited for each timer and then for the end of the run, never past it.
    EXPECT_EQ(fired, (std::vector<double>{52.0, 55.0}));
    // From the start at 50.0 the timers are due at 52 and 55 and the run ends at 57, which gives
    // three waits, each a single step to the next event.
    EXPECT_EQ(clock->waits, (std::vector<double>{52.0, 55.0, 57.0}));
    EXPECT_EQ(clock->uptime(), 57.0);

    // A loop moved to another clock leaves the first one.
    EXPECT_TRUE(loop.setClock(ManualClock::make()));
    EXPECT_TRUE(clock->loops.empty());
    EXPECT_TRUE(loop.setClock(clock));
    EXPECT_EQ(clock->loops.size(), 1u);
  }
  // The destructor of the loop detached it, so the clock, which lives on, keeps no dangling
  // pointer.
  EXPECT_TRUE(clock->loops.empty());
}
