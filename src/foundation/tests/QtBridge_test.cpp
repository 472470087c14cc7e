/*
 * Runs a RunLoop under Qt's own event loop through a QtBridge and checks which mode is current,
 * and which timers and posts are served, while a dialog, an alert, a popup menu or a nested run is
 * active. A second group checks the hold that keeps the loop's passes back until a shown window
 * has its first frame. Tests on a ManualClock move virtual time from a zero-delay Qt timer that
 * fires inside the nested exec, and the others run in real time. Guards of 30 s turn many possible
 * hangs into failures.
 */
#include "foundation/QtBridge.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace fnd;

namespace {

// Qt keeps references to argc and argv for the life of the application object, so both are static.
// The object is made on the first call and not deleted, so no Qt teardown runs among the static
// destructors at exit.
QApplication& qtApp() {
  static int argc = 1;
  static char name[] = "qtbridge_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

struct Bridged : ::testing::Test {
  void SetUp() override { qtApp(); }
};

// Runs `body` from inside the dialog's modal exec, then closes the dialog. A guard closes it after
// a long time should a test go wrong, so that a failure cannot hang the run.
void execDialogAndRun(QDialog& dialog, std::function<void()> body) {
  // A zero-delay shot is delivered once exec() spins the event loop, so `body` sees the dialog
  // already modal. With the dialog as context object, a pending shot is dropped when the dialog is
  // destroyed, and the captured reference does not dangle.
  QTimer::singleShot(0, &dialog, [&dialog, body] {
    body();
    dialog.accept();
  });
  QTimer::singleShot(30000, &dialog, [&dialog] {
    ADD_FAILURE() << "dialog guard fired";
    dialog.reject();
  });
  dialog.exec();
}

}  // namespace

TEST_F(Bridged, ModalDialogSwitchesToModalPanelModeInVirtualTime) {
  auto clock = ManualClock::make();
  RunLoop loop(clock);
  QtBridge bridge(loop);
  std::vector<std::string> log;
  loop.scheduleTimer(1.0, true, [&](Timer&) { log.push_back("default"); });
  loop.scheduleTimer(1.0, true, [&](Timer&) { log.push_back("common"); }, Mode::Common());
  loop.scheduleTimer(1.0, true, [&](Timer&) { log.push_back("modal"); }, ModeSet::DefaultAndModal());
  EXPECT_EQ(loop.currentMode(), Mode::Default());

  QDialog dialog;
  Mode inside;
  // The advance by 2.0 crosses two intervals, so the common and the modal timer fire at 1.0 and
  // again at 2.0, in the order they were added. The default timer becomes due as well but stays
  // pending.
  execDialogAndRun(dialog, [&] {
    inside = loop.currentMode();
    clock->advance(2.0);
  });
  EXPECT_EQ(inside, Mode::ModalPanel());
  EXPECT_EQ(log, (std::vector<std::string>{"common", "modal", "common", "modal"}));

  // The dialog is gone: back in the default mode, the default timer fires once for what it missed.
  EXPECT_EQ(loop.currentMode(), Mode::Default());
  log.clear();
  // An advance by zero moves no time but still makes a pass, and that pass serves the overdue
  // default timer. Its two missed intervals give one entry, not two.
  clock->advance(0);
  EXPECT_EQ(log, (std::vector<std::string>{"default"}));
}

TEST_F(Bridged, RealTimersFireUnderDialogExecAndDefaultOnesWait) {
  RunLoop loop;
  QtBridge bridge(loop);
  int defaultFires = 0, commonFires = 0;
  // With no delay this is due before the dialog opens, so a count of 0 after exec() shows that the
  // mode held it back, not its date.
  loop.performAfterDelay(0.0, [&] { ++defaultFires; }, Mode::Default());
  QDialog dialog;
  // A common-modes timer ends the dialog: it must fire while the modal dialog runs.
  loop.scheduleTimer(0.01, true, [&](Timer& t) {
    // Invalidating at the third fire keeps the count at exactly 3, even if the dialog takes a
    // moment to leave its exec.
    if (++commonFires == 3) {
      t.invalidate();
      dialog.accept();
    }
  }, Mode::Common());
  QTimer::singleShot(30000, &dialog, [&] {
    ADD_FAILURE() << "timer did not fire under the dialog";
    dialog.reject();
  });
  dialog.exec();
  EXPECT_EQ(commonFires, 3);
  EXPECT_EQ(defaultFires, 0);
  // After the dialog, Qt's loop serves the default mode again.
  bool done = false;
  loop.post([&] { done = true; }, Mode::Default());
  // The post and the held-back timer may arrive in different rounds, so both are awaited; the cap
  // of 1000 rounds keeps this from spinning forever.
  for (int i = 0; i < 1000 && !(done && defaultFires == 1); ++i)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  EXPECT_EQ(defaultFires, 1);
}

TEST_F(Bridged, AlertFromTimerCallbackNestsAndOtherTimersKeepFiring) {
  auto clock = ManualClock::make();
  RunLoop loop(clock);
  QtBridge bridge(loop);
  std::vector<std::string> log;
  loop.scheduleTimer(1.0, true, [&](Timer&) { log.push_back("tick"); }, ModeSet::DefaultAndModal());
  loop.performAfterDelay(0.5, [&] {
    // An alert raised from inside a timer callback: the loop is re-entered under it.
    QMessageBox box(QMessageBox::Warning, "t", "alert");
    // The callback starts at 0.5 and this moves the clock on to 2.5, past 1.0 and 2.0, which gives
    // the two ticks. The advance runs inside the outer advance that is still serving the callback.
    QTimer::singleShot(0, &box, [&] {
      log.push_back(std::string("mode:") + loop.currentMode().name());
      clock->advance(2.0);
      box.done(0);
    });
    box.exec();
    log.push_back("alert-closed");
  });
  // Does not return until the alert is closed, because the callback it serves sits in box.exec().
  clock->advance(0.5);
  EXPECT_EQ(log, (std::vector<std::string>{"mode:NSModalPanelRunLoopMode", "tick", "tick", "alert-closed"}));
}

TEST_F(Bridged, PostsFromOtherThreadsArriveUnderModalDialog) {
  RunLoop loop;
  QtBridge bridge(loop);
  std::vector<int> seen;
  QDialog dialog;
  std::thread sender;
  QTimer::singleShot(0, &dialog, [&] {
    // The thread starts from inside exec(), so the posts arrive while the dialog is modal. They
    // name no mode and go to the common modes, which include the modal panel mode.
    sender = std::thread([&] {
      for (int i = 0; i < 500; ++i)
        loop.post([&, i] {
          seen.push_back(i);
          if (i == 499) dialog.accept();
        });
    });
  });
  QTimer::singleShot(30000, &dialog, [&] {
    ADD_FAILURE() << "posts did not arrive";
    dialog.reject();
  });
  dialog.exec();
  // Joined whether the last post or the guard ended the dialog. `seen` needs no lock, as the
  // posted functions that fill it run on the loop's thread.
  sender.join();
  ASSERT_EQ(seen.size(), 500u);
  for (int i = 0; i < 500; ++i) EXPECT_EQ(seen[size_t(i)], i);
}

TEST_F(Bridged, NestedRunModeInCommonModeKeepsServingPostsAndTimers) {
  RunLoop loop;
  QtBridge bridge(loop);
  bool posted = false;
  int ticks = 0;
  // Starts as the failing value, so a nested run that never assigns it cannot pass the check at
  // the end.
  RunResult result = RunResult::TimedOut;
  loop.scheduleTimer(0.005, true, [&](Timer&) { ++ticks; }, Mode::Common());
  loop.performAfterDelay(0.0, [&] {
    std::thread([&] { loop.post([&] { posted = true; }); }).detach();
    // This run is made from a callback that Qt's loop is already serving. It ends as Stopped once
    // the condition holds, well before its 30 s end date if posts and timers are still served.
    result = loop.runModeUntil(Mode::Default(), Date::now().adding(30), [&] { return posted && ticks >= 3; });
    // Ends the exec() below, which is what called this callback.
    QCoreApplication::exit(0);
  });
  QTimer::singleShot(30000, [] {
    ADD_FAILURE() << "nested run did not end";
    QCoreApplication::exit(1);
  });
  QCoreApplication::exec();
  EXPECT_TRUE(posted);
  EXPECT_GE(ticks, 3);
  EXPECT_EQ(result, RunResult::Stopped);
}

TEST_F(Bridged, OpenPopupMenuIsEventTracking) {
  auto clock = ManualClock::make();
  RunLoop loop(clock);
  QtBridge bridge(loop);
  std::vector<std::string> log;
  loop.scheduleTimer(1.0, true, [&](Timer&) { log.push_back("default+modal"); }, ModeSet::DefaultAndModal());
  loop.scheduleTimer(1.0, true, [&](Timer&) { log.push_back("common"); }, Mode::Common());
  QMenu menu;
  menu.addAction("item");
  Mode inside;
  // One virtual second makes both timers due. Event tracking belongs to the common modes but not
  // to DefaultAndModal, so one entry is expected.
  QTimer::singleShot(0, &menu, [&] {
    inside = loop.currentMode();
    clock->advance(1.0);
    menu.close();
  });
  QTimer::singleShot(30000, &menu, [&] {
    ADD_FAILURE() << "menu guard fired";
    menu.close();
  });
  menu.exec(QPoint(0, 0));
  EXPECT_EQ(inside, Mode::EventTracking());
  EXPECT_EQ(log, (std::vector<std::string>{"common"}));
}

namespace {

// A top-level window that notes its paints in `log`.
class Logging_Window : public QWidget {
 public:
  explicit Logging_Window(std::vector<std::string>& log) : log_(log) { resize(120, 80); }

 protected:
  // One entry per paint event, so an extra repaint would show up and break the exact comparisons
  // of the log.
  void paintEvent(QPaintEvent*) override { log_.push_back("paint"); }

 private:
  // Borrowed, not owned: the vector has to outlive the window.
  std::vector<std::string>& log_;
};

// Swallows the expose events of a window: a window that is shown but never mapped.
struct Expose_Swallower : QObject {
  // Answering true stops the event before the window gets it; events of other types pass through.
  bool eventFilter(QObject*, QEvent* e) override { return e->type() == QEvent::Expose; }
};

// A window shown while `bridge` holds its passes for its first frame (up to `limit_Ms`), which
// never comes: its expose events are swallowed (the filter installed last sees them first).
struct Never_Exposed_Hold {
  // show() has to come first, since it creates the native window and windowHandle() is null
  // without one. The filter goes in after the hold has begun, to be ahead of filters installed by
  // then.
  Never_Exposed_Hold(QtBridge& bridge, int limit_Ms) {
    window.show();
    bridge.holdPassesUntilFirstFrame(&window, limit_Ms);
    window.windowHandle()->installEventFilter(&swallower);
  }
  // Declared before `window`, which is built with a reference to it and is destroyed before it.
  std::vector<std::string> log;
  Logging_Window window{log};
  Expose_Swallower swallower;
};

// Serves Qt's events until `done` answers true or 30 s pass.
template <class Done>
void serveUntil(Done done) {
  // Running out of time is not reported here, so callers check the outcome themselves.
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

}  // namespace

TEST_F(Bridged, PostsAndTimersOfALaunchWaitForTheShownWindowsFirstFrame) {
  RunLoop loop;
  QtBridge bridge(loop);
  std::vector<std::string> log;
  Logging_Window window(log);
  window.show();
  bridge.holdPassesUntilFirstFrame(&window, 30000);
  ASSERT_TRUE(bridge.holdingPasses());
  loop.post([&] { log.push_back("post 1"); });
  loop.performAfterDelay(0.0, [&] { log.push_back("timer"); });
  loop.post([&] { log.push_back("post 2"); });
  serveUntil([&] { return log.size() >= 4; });
  // Both posts come before the timer although it was scheduled between them: a pass serves its
  // posts first, then the timers that are due.
  EXPECT_EQ(log, (std::vector<std::string>{"paint", "post 1", "post 2", "timer"}));
  EXPECT_FALSE(bridge.holdingPasses());
}

TEST_F(Bridged, AWindowNeverExposedHoldsPassesOnlyUntilTheLimit) {
  RunLoop loop;
  QtBridge bridge(loop);
  QElapsedTimer held;
  // Started before the hold, so the measured time covers the whole 150 ms limit and cannot come
  // out short through set-up time.
  held.start();
  Never_Exposed_Hold hold(bridge, 150);
  bool ran = false;
  loop.post([&] { ran = true; });
  serveUntil([&] { return ran; });
  EXPECT_TRUE(ran);
  EXPECT_GE(held.elapsed(), 150);
  // No paint was logged, so it was the limit and not a frame that ended the hold.
  EXPECT_TRUE(hold.log.empty());
  EXPECT_FALSE(bridge.holdingPasses());
}

TEST_F(Bridged, ANestedRunEndsAHoldAndIsServed) {
  RunLoop loop;
  QtBridge bridge(loop);
  // Ten minutes is far beyond the 30 s of serveUntil, so the limit cannot be what ends the hold in
  // this test.
  Never_Exposed_Hold hold(bridge, 600000);
  ASSERT_TRUE(bridge.holdingPasses());
  bool posted = false, done = false;
  RunResult result = RunResult::TimedOut;
  // A plain Qt timer is not part of the loop's passes, so it fires in spite of the hold and can
  // start the nested run.
  QTimer::singleShot(0, [&] {
    // Nothing is due when the nested run starts: it waits on the loop, and a Qt timer posts.
    QTimer::singleShot(10, [&] { loop.post([&] { posted = true; }); });
    result = loop.runModeUntil(Mode::Default(), Date::now().adding(30), [&] { return posted; });
    done = true;
  });
  serveUntil([&] { return done; });
  EXPECT_TRUE(posted);
  EXPECT_EQ(result, RunResult::Stopped);
  EXPECT_FALSE(bridge.holdingPasses());
}

TEST_F(Bridged, AWaitInPlaceEndsWithTheFirstFrameAndRunsNoPass) {
  RunLoop loop;
  QtBridge bridge(loop);
  std::vector<std::string> log;
  Logging_Window window(log);
  window.show();
  // Posted before the hold begins, yet still waiting when it does, since no Qt events are
  // processed in between.
  loop.post([&] { log.push_back("post"); });
  bridge.holdPassesUntilFirstFrame(&window, 600000);
  // The wait delivers the window's paint but leaves the post queued, so the log holds one entry
  // here.
  EXPECT_TRUE(bridge.waitForFirstFrame(30000));
  EXPECT_EQ(log, (std::vector<std::string>{"paint"}));
  EXPECT_FALSE(bridge.holdingPasses());
  // Back in Qt's loop, what waited runs.
  serveUntil([&] { return log.size() >= 2; });
  EXPECT_EQ(log, (std::vector<std::string>{"paint", "post"}));
}

TEST_F(Bridged, AWaitInPlaceForAFrameThatDoesNotComeEndsAfterItsTimeAndTheHoldGoesOn) {
  RunLoop loop;
  QtBridge bridge(loop);
  Never_Exposed_Hold hold(bridge, 600000);
  bool ran = false;
  loop.post([&] { ran = true; });
  QElapsedTimer waited;
  waited.start();
  // False means the time ran out. The hold's own limit is much longer, so it is still in force and
  // the post has not run.
  EXPECT_FALSE(bridge.waitForFirstFrame(100));
  EXPECT_GE(waited.elapsed(), 100);
  EXPECT_FALSE(ran);
  EXPECT_TRUE(bridge.holdingPasses());
  // Without a hold there is nothing to wait for.
  RunLoop other_Loop;
  QtBridge other(other_Loop);
  // Answers at once; if it waited for its argument, the test would stall for ten minutes.
  EXPECT_FALSE(other.waitForFirstFrame(600000));
}

TEST_F(Bridged, NoHoldForAWindowHiddenMinimizedExposedOrNotTopLevel) {
  // `prepare` brings the widgets into the state under test and answers the one to hold for, which
  // may be null.
  struct Case {
    const char* what;
    std::function<QWidget*(QWidget& top, QWidget& child)> prepare;
  };
  const std::vector<Case> cases{
      {"hidden", [](QWidget& top, QWidget&) { return &top; }},
      {"minimized", [](QWidget& top, QWidget&) {
         top.showMinimized();
         return &top;
       }},
      {"already exposed", [](QWidget& top, QWidget&) {
         top.show();
         // show() merely asks the window system for the window; it counts as exposed after the
         // expose event has been processed.
         serveUntil([&] { return top.windowHandle()->isExposed(); });
         return &top;
       }},
      {"a child", [](QWidget& top, QWidget& child) {
         top.show();
         return &child;
       }},
      {"none", [](QWidget&, QWidget&) { return static_cast<QWidget*>(nullptr); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RunLoop loop;
    QtBridge bridge(loop);
    QWidget top;
    top.resize(100, 60);
    QWidget child(&top);
    // `prepare` runs as an argument, so the state is in place before the hold is asked for. The
    // widgets are new in each round and carry nothing over.
    bridge.holdPassesUntilFirstFrame(c.prepare(top, child), 600000);
    EXPECT_FALSE(bridge.holdingPasses());
    bool ran = false;
    loop.post([&] { ran = true; });
    // A hold taken by mistake would outlast the 30 s here and leave `ran` false.
    serveUntil([&] { return ran; });
    EXPECT_TRUE(ran);
  }
}
