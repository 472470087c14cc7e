/*
 * Drives application launch, termination, hiding, activation and signal handling, both on the run
 * loop alone and on top of Qt's event loop. A delegate that notes its callbacks as strings is the
 * common witness: a test schedules blocks on the run loop, calls run(), and once that has returned
 * compares the log with the expected sequence. Some loops take a manual clock, so seconds of loop
 * time cost no waiting; the tests that raise real signals need the real one. Delegate and signal
 * handling are set up before run(), because the launch callbacks come from inside it.
 */
#include "foundation/Application.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <string>
#include <vector>

#include "foundation/NotificationCenter.h"

using namespace fnd;

namespace {

// QApplication keeps references to argc and argv, so both are static and outlive it. The object is
// made on the first call, shared by later tests and never deleted, since Qt allows one application
// object at a time.
QApplication& qtApp() {
  static int argc = 1;
  static char name[] = "application_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Logs the callbacks in the order they come and plays back scripted termination answers. The
// question about the last closed window is answered without a log entry, so a test sees its effect
// only through what follows.
struct Recorder : ApplicationDelegate {
  std::vector<std::string> log;
  std::vector<TerminateReply> replies;  // answers to successive termination questions
  bool quitAfterLastWindow = false;
  void applicationWillFinishLaunching(Application&) override { log.push_back("willFinishLaunching"); }
  void applicationDidFinishLaunching(Application&) override { log.push_back("didFinishLaunching"); }
  TerminateReply applicationShouldTerminate(Application&) override {
    log.push_back("shouldTerminate");
    // With no script left the answer is Now, so a test that sets no replies ends at its first
    // terminate().
    if (replies.empty()) return TerminateReply::Now;
    // Answers are taken from the front and removed. An empty list therefore also tells a test that
    // the last scripted question has been put, which the reply logic of the Cancel/Later test
    // relies on.
    TerminateReply r = replies.front();
    replies.erase(replies.begin());
    return r;
  }
  bool applicationShouldTerminateAfterLastWindowClosed(Application&) override { return quitAfterLastWindow; }
  void applicationWillTerminate(Application&) override { log.push_back("willTerminate"); }
  void applicationWillBecomeActive(Application&) override { log.push_back("willBecomeActive"); }
  void applicationDidBecomeActive(Application&) override { log.push_back("didBecomeActive"); }
  void applicationWillResignActive(Application&) override { log.push_back("willResignActive"); }
  void applicationDidResignActive(Application&) override { log.push_back("didResignActive"); }
  void applicationWillHide(Application&) override { log.push_back("willHide"); }
  void applicationDidHide(Application&) override { log.push_back("didHide"); }
  void applicationWillUnhide(Application&) override { log.push_back("willUnhide"); }
  void applicationDidUnhide(Application&) override { log.push_back("didUnhide"); }
};

using Log = std::vector<std::string>;
// The entries of an undisturbed launch: an application that runs on its own loop becomes active
// right after it has finished launching.
const Log kLaunch = {"willFinishLaunching", "didFinishLaunching", "willBecomeActive", "didBecomeActive"};

// The first log is taken by value, so the shared kLaunch stays unchanged.
Log concat(Log a, const Log& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The order of the members matters: the loop is built from the clock and the application from the
// loop, and destruction runs the other way. The delegate stands before the application so that the
// pointer handed over in the constructor is still valid while the application is destroyed.
struct Headless : ::testing::Test {
  std::shared_ptr<ManualClock> clock = ManualClock::make();
  RunLoop loop{clock};
  Recorder delegate;
  Application app{loop, Application::Driver::Own};
  Headless() { app.setDelegate(&delegate); }
  // Read once when the fixture is built, so elapsed() doesn't depend on the uptime at which a
  // manual clock starts.
  double elapsed0 = clock->uptime();
  double elapsed() const { return clock->uptime() - elapsed0; }
};

}  // namespace

TEST_F(Headless, LaunchRunAndTerminateNow) {
  const void* willTerminateObject = nullptr;
  auto token = NotificationCenter::defaultCenter().addObserver(
      Application::kWillTerminateNotification, nullptr, [&](const Notification& n) { willTerminateObject = n.object; });
  EXPECT_EQ(Application::shared(), &app);
  bool runningInside = false;
  loop.performAfterDelay(1.0, [&] {
    runningInside = app.isRunning();
    app.terminate();
    // Logged after willTerminate, which shows that terminate() comes back to its caller and that
    // the program ends by run() returning, not by leaving the process.
    delegate.log.push_back("after-terminate");
  });
  EXPECT_EQ(app.run(), 0);
  // The default center outlives this test and the block writes to a local variable, so the
  // observer has to go before the function ends.
  NotificationCenter::defaultCenter().removeObserver(token);
  EXPECT_TRUE(runningInside);
  EXPECT_TRUE(app.isTerminated());
  EXPECT_EQ(willTerminateObject, &app);
  EXPECT_EQ(delegate.log, concat(kLaunch, {"shouldTerminate", "willTerminate", "after-terminate"}));
  // The manual clock has moved just as far as the one delayed block needed: 1.0 seconds, with no
  // extra waiting in launch or shutdown.
  EXPECT_NEAR(elapsed(), 1.0, 1e-9);
}

// Timeline: at 0.5 the request is cancelled. At 1.5 the answer is Later, and the modal tick at
// 2.0, the second, replies NO. The third request is scheduled one second after that, and the
// fourth tick replies YES. Both waits happen inside terminate(), so "still running" follows the
// reply in the log.
TEST_F(Headless, TerminateRepliesCancelLaterNoLaterYes) {
  // Cancel, then Later answered NO, then Later answered YES.
  delegate.replies = {TerminateReply::Cancel, TerminateReply::Later, TerminateReply::Later};
  std::vector<std::string>& log = delegate.log;
  int defaultTicks = 0, modalTicks = 0;
  loop.scheduleTimer(1.0, true, [&](Timer&) { ++defaultTicks; });
  loop.scheduleTimer(1.0, true, [&](Timer&) {
    ++modalTicks;
    // Outside a wait the timer only counts, so that the parity of the ticks stays tied to the
    // clock.
    if (!app.isAwaitingTerminationReply()) return;
    // The deferred quit keeps the loop in the modal-panel mode; answer on the second tick.
    if (modalTicks % 2 == 0) {
      log.push_back(std::string("reply in ") + loop.currentMode().name());
      // During the first wait one scripted Later is still unused, so the reply is false; during
      // the second the list is empty and the reply is true.
      app.replyToApplicationShouldTerminate(delegate.replies.empty());
    }
  }, ModeSet::DefaultAndModal());
  loop.performAfterDelay(0.5, [&] { app.terminate(); log.push_back("still running"); });
  loop.performAfterDelay(1.5, [&] {
    // One default tick has fired by 1.5. The one due at 2.0 falls into the wait and must not have
    // been counted when terminate() returns, though the modal timer with the same period did fire.
    const int before = defaultTicks;
    app.terminate();  // Later -> NO after ticks in modal mode
    EXPECT_EQ(defaultTicks, before);  // no default-mode fires while waiting
    log.push_back("still running");
    loop.performAfterDelay(1.0, [&] { app.terminate(); });  // Later -> YES
  });
  app.run();
  EXPECT_EQ(log, concat(kLaunch, {"shouldTerminate", "still running", "shouldTerminate",
                                  "reply in NSModalPanelRunLoopMode", "still running", "shouldTerminate",
                                  "reply in NSModalPanelRunLoopMode", "willTerminate"}));
}

// The reply arrives before the delegate has returned Later. It has to be remembered, or
// terminate() would go on waiting for an answer that has already been given.
TEST_F(Headless, ReplyInsideTheQuestionIsHonoured) {
  struct Quick : Recorder {
    TerminateReply applicationShouldTerminate(Application& a) override {
      log.push_back("shouldTerminate");
      a.replyToApplicationShouldTerminate(true);
      return TerminateReply::Later;
    }
  } quick;
  app.setDelegate(&quick);
  loop.performAfterDelay(1.0, [&] { app.terminate(); });
  app.run();
  EXPECT_EQ(quick.log, concat(kLaunch, {"shouldTerminate", "willTerminate"}));
  app.replyToApplicationShouldTerminate(false);  // nothing is waiting: ignored
}

// Hiding an active application also deactivates it, after didHide. The single pair of hide entries
// shows that the second hide() is silent. For unhide() and activate() together the log holds one
// become-active pair, so the two must not both announce an activation.
TEST_F(Headless, HideUnhideAndActivation) {
  loop.performAfterDelay(1.0, [&] {
    app.hide();
    app.hide();  // already hidden: nothing
    EXPECT_TRUE(app.isHidden());
    EXPECT_FALSE(app.isActive());
    app.unhide();
    app.activate();
    app.deactivate();
    app.terminate();
  });
  app.run();
  EXPECT_EQ(delegate.log,
            concat(kLaunch, {"willHide", "didHide", "willResignActive", "didResignActive", "willUnhide", "didUnhide",
                             "willBecomeActive", "didBecomeActive", "willResignActive", "didResignActive",
                             "shouldTerminate", "willTerminate"}));
}

TEST(ApplicationSignals, SigtermGoesThroughTerminate) {
  RunLoop loop;  // real clock: the signal arrives through a pipe watched by the loop
  Recorder delegate;
  // The first signal is refused and the second accepted, so each must lead to a question of its
  // own.
  delegate.replies = {TerminateReply::Cancel, TerminateReply::Now};
  Application app(loop, Application::Driver::Own);
  app.setDelegate(&delegate);
  // Must come before the first raise(): by default SIGTERM and SIGINT end the process, and the
  // test run with it.
  app.terminateOnSignals({SIGTERM, SIGINT});
  loop.performAfterDelay(0.0, [&] { ::raise(SIGTERM); });  // cancelled by the delegate
  loop.performAfterDelay(0.05, [&] { ::raise(SIGINT); });
  // A guard against hanging: if no signal gets through, the test fails after 30 seconds and run()
  // can still return.
  loop.performAfterDelay(30, [&] {
    ADD_FAILURE() << "signal not handled";
    loop.requestExit();
  });
  app.run();
  EXPECT_EQ(delegate.log, concat(kLaunch, {"shouldTerminate", "shouldTerminate", "willTerminate"}));
}

// The delegate tells a signal's request from the user's own, and a signal that comes while the
// user is being asked ends the question and the program.
TEST(ApplicationSignals, DelegateKnowsTheSignalAndASignalEndsAnOpenQuestion) {
  // Answers by the origin of the request: a signal's is accepted at once, a user's is refused,
  // either directly or after a modal question that the signal cuts short.
  struct Asking : Recorder {
    Application* app = nullptr;
    RunLoop* loop = nullptr;
    bool signalDuringQuestion = false;
    TerminateReply applicationShouldTerminate(Application& a) override {
      log.push_back("shouldTerminate signal " + std::to_string(a.terminationSignal()));
      // Tested before the flag, which is still set when the signal's own question comes; otherwise
      // that question would open another modal run.
      if (a.terminationSignal() != 0) return TerminateReply::Now;
      if (!signalDuringQuestion) return TerminateReply::Cancel;
      // The question: a modal run the user would end; the signal comes first.
      loop->performAfterDelay(0.0, [] { ::raise(SIGTERM); }, {Mode::ModalPanel()});
      int answer = ModalSession::run(nullptr, *loop);
      log.push_back(answer == kModalResponseAbort ? "question aborted" : "question answered");
      // This refusal answers the user's request alone. The signal's request follows as a separate
      // question, logged as signal 15 after "question aborted".
      return TerminateReply::Cancel;  // as a user who keeps the program would
    }
  };
  RunLoop loop;  // real clock: the signal arrives through a pipe watched by the loop
  Asking delegate;
  delegate.loop = &loop;
  Application app(loop, Application::Driver::Own);
  app.setDelegate(&delegate);
  app.terminateOnSignals({SIGTERM});
  loop.performAfterDelay(0.0, [&] {
    app.terminate();  // the user's own request, kept
    EXPECT_EQ(app.terminationSignal(), 0);
    // Set between the two calls: the first request is turned down without a modal run, the second
    // opens one.
    delegate.signalDuringQuestion = true;
    app.terminate();
  });
  loop.performAfterDelay(30, [&] {
    ADD_FAILURE() << "signal not handled";
    loop.requestExit();
  });
  app.run();
  EXPECT_EQ(delegate.log, concat(kLaunch, {"shouldTerminate signal 0", "shouldTerminate signal 0", "question aborted",
                                           "shouldTerminate signal 15", "willTerminate"}));
  // An accepted signal stays readable after the run, whereas a refused one is reset to 0, as the
  // next test checks.
  EXPECT_EQ(app.terminationSignal(), SIGTERM);
}

TEST(ApplicationSignals, ARefusedSignalLeavesTheNextRequestToTheUser) {
  std::shared_ptr<ManualClock> clock = ManualClock::make();
  RunLoop loop{clock};
  Recorder delegate;
  delegate.replies = {TerminateReply::Cancel, TerminateReply::Cancel};
  Application app(loop, Application::Driver::Own);
  app.setDelegate(&delegate);
  // Called directly, without raising a signal or running the loop, which is why the expected log
  // has no launch entries.
  app.terminateForSignal(SIGINT);
  // The number belongs to one request. If it stayed set after the refusal, the delegate would take
  // the user's next request for the signal's.
  EXPECT_EQ(app.terminationSignal(), 0);
  app.terminate();
  EXPECT_EQ(app.terminationSignal(), 0);
  EXPECT_EQ(delegate.log, Log({"shouldTerminate", "shouldTerminate"}));
}

// The one scripted Cancel goes to Qt's quit request at 0.05; at 0.1 the script is empty and
// terminate() gets Now. Had the closed window asked as well, it would have used up the Cancel and
// the log's tail would differ.
TEST(ApplicationQt, StaysAliveWithoutWindowsAndQuitsThroughTerminate) {
  qtApp();
  RunLoop loop;
  Recorder delegate;
  delegate.replies = {TerminateReply::Cancel};  // Qt's own quit request is asked about, and refused
  Application app(loop, Application::Driver::Qt);
  app.setDelegate(&delegate);
  loop.performAfterDelay(0.0, [&] {
    auto* w = new QWidget;
    // Qt deletes the widget after close(), so nothing here does.
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
    w->close();  // the last window closes: the program goes on
  });
  loop.performAfterDelay(0.05, [&] { QCoreApplication::quit(); });
  loop.performAfterDelay(0.1, [&] {
    delegate.log.push_back("alive");
    app.terminate();
  });
  QTimer::singleShot(30000, [] {
    ADD_FAILURE() << "application did not end";
    QCoreApplication::exit(1);
  });
  EXPECT_EQ(app.run(), 0);
  const Log tail = {"shouldTerminate", "alive", "shouldTerminate", "willTerminate"};
  // Keeps the iterator arithmetic below inside the log. Only the first two and the last four
  // entries are compared; activation entries between them are left open.
  ASSERT_GE(delegate.log.size(), tail.size());
  EXPECT_EQ(Log(delegate.log.end() - long(tail.size()), delegate.log.end()), tail);
  EXPECT_EQ(Log(delegate.log.begin(), delegate.log.begin() + 2), Log({"willFinishLaunching", "didFinishLaunching"}));
}

TEST(ApplicationQt, DeferredQuitWaitsInModalPanelModeUnderQt) {
  qtApp();
  auto clock = ManualClock::make();
  RunLoop loop(clock);
  Recorder delegate;
  delegate.replies = {TerminateReply::Later};
  Application app(loop, Application::Driver::Qt);
  app.setDelegate(&delegate);
  int defaultTicks = 0, modalTicks = 0;
  Mode during;
  loop.scheduleTimer(1.0, true, [&](Timer&) { ++defaultTicks; });
  loop.scheduleTimer(1.0, true, [&](Timer&) { ++modalTicks; }, ModeSet::DefaultAndModal());
  loop.performAfterDelay(0.0, [&] {
    // Queued before terminate(), which doesn't return until the reply has come. The zero timer
    // fires in the Qt events handled during that wait, so it sees the waiting mode.
    QTimer::singleShot(0, [&] {
      during = loop.currentMode();
      // Makes three periods of the one-second timers due at once. The modal timer has to count all
      // 3 of them, the default-mode timer none.
      clock->advance(3.0);
      app.replyToApplicationShouldTerminate(true);
    });
    app.terminate();
  });
  QTimer::singleShot(30000, [] {
    ADD_FAILURE() << "application did not end";
    QCoreApplication::exit(1);
  });
  app.run();
  EXPECT_EQ(during, Mode::ModalPanel());
  EXPECT_EQ(modalTicks, 3);
  EXPECT_EQ(defaultTicks, 0);
  EXPECT_EQ(delegate.log.back(), "willTerminate");
}

// A termination signal that comes before run(), while a start-up alert runs its own Qt event loop
// (no pass of the run loop then), ends that loop and the program.
TEST(ApplicationQt, ASignalBeforeRunEndsTheEventLoopOfAnOpenAlert) {
  qtApp();
  {
    // The inner scope destroys the application and its loop before Qt's event loop is entered once
    // more at the end.
    RunLoop loop;
    Application app(loop, Application::Driver::Qt);
    app.terminateOnSignals({SIGTERM});
    QEventLoop alert;  // what QMessageBox::exec runs
    QTimer::singleShot(0, [] { ::raise(SIGTERM); });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&alert] {
      ADD_FAILURE() << "the signal did not end the alert";
      alert.exit(1);
    });
    // A timer object rather than a single shot, so that it can be stopped; its block refers to the
    // local alert and must not fire after it.
    guard.start(30000);
    alert.exec();
    guard.stop();
    EXPECT_TRUE(app.isTerminated());
    EXPECT_EQ(app.terminationSignal(), SIGTERM);
    EXPECT_EQ(app.run(), 0) << "run() after the end returns at once";
  }
  // The end of the program told every Qt event loop to stop; the next test's loops start afresh.
  QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
  QCoreApplication::exec();
}
