/*
 * Runs modal sessions to their end and checks the result code, the run loop mode in force
 * meanwhile and which timers fired. The headless tests pass no window and drive a RunLoop on a
 * ManualClock, so seconds go by without real waiting; the Qt tests add a QtBridge and a widget and
 * check window modality too. A blocking run gets its answer from a callback that it serves itself,
 * while a pass-by-pass session picks up a stop made between two passes. Session depth is shared
 * through static calls, so a session left open would change what the next stop reaches.
 */
#include "foundation/ModalSession.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <string>
#include <vector>

#include "foundation/QtBridge.h"

using namespace fnd;

namespace {

// Qt allows one QApplication in a process, so the Qt tests share this one. It keeps references to
// argc and argv, which is why they are static, and it is never deleted.
QApplication& qtApp() {
  static int argc = 1;
  static char name[] = "modal_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// The clock is declared before the loop because members are initialised in that order and the loop
// takes the clock. GoogleTest builds a new fixture for each test, so timers do not carry over.
struct Headless : ::testing::Test {
  std::shared_ptr<ManualClock> clock = ManualClock::make();
  RunLoop loop{clock};
};

}  // namespace

TEST_F(Headless, RunUntilStoppedWithCodeOrAborted) {
  struct Case {
    const char* name;
    std::function<void()> end;
    int expected;
  };
  const std::vector<Case> cases = {
      {"stop", [] { ModalSession::stop(); }, kModalResponseStop},
      {"stop with code", [] { ModalSession::stop(2002); }, 2002},
      {"abort", [] { ModalSession::abort(); }, kModalResponseAbort},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int defaultFires = 0, modalFires = 0;
    // Has the same period as the modal timer below, so a count of 0 against 3 shows that the mode
    // held this timer back, not the time.
    auto d = loop.scheduleTimer(1.0, true, [&](Timer&) { ++defaultFires; });
    auto m = loop.scheduleTimer(1.0, true, [&](Timer&) {
      if (++modalFires == 3) c.end();
    }, ModeSet::DefaultAndModal());
    Mode inside;
    // Due at 0.5 s, before the first timer tick at 1 s, and in the common modes, so it is served
    // inside the run and sees the run's mode.
    loop.performAfterDelay(0.5, [&] { inside = loop.currentMode(); }, Mode::Common());
    EXPECT_EQ(ModalSession::run(nullptr, loop), c.expected);
    EXPECT_EQ(inside, Mode::ModalPanel());
    EXPECT_EQ(defaultFires, 0);
    EXPECT_EQ(modalFires, 3);
    EXPECT_EQ(ModalSession::depth(), 0);
    EXPECT_EQ(loop.modalDepth(), 0);
    // Both timers repeat and hold references to this pass's locals, so they must be gone before
    // the next case runs the same loop.
    d->invalidate();
    m->invalidate();
  }
  EXPECT_FALSE(ModalSession::stop());  // nothing to stop
}

TEST_F(Headless, NestedSessionsStopInnermostFirst) {
  std::vector<std::string> log;
  loop.performAfterDelay(1.0, [&] {
    // Scheduled before the inner run starts because that run blocks. The outer run calls the outer
    // callback at 1 s, this stop ends the inner run at 2 s, and only then can stop(2) reach the
    // outer run.
    loop.performAfterDelay(1.0, [&] { ModalSession::stop(1); }, Mode::Common());
    log.push_back("inner=" + std::to_string(ModalSession::run(nullptr, loop)));
    EXPECT_EQ(ModalSession::depth(), 1);
    ModalSession::stop(2);
  }, Mode::Common());
  log.push_back("outer=" + std::to_string(ModalSession::run(nullptr, loop)));
  EXPECT_EQ(log, (std::vector<std::string>{"inner=1", "outer=2"}));
}

TEST_F(Headless, PassByPassSession) {
  int modalFires = 0, defaultFires = 0;
  loop.scheduleTimer(1.0, true, [&](Timer&) { ++modalFires; }, ModeSet::DefaultAndModal());
  loop.scheduleTimer(1.0, true, [&](Timer&) { ++defaultFires; }, Mode::Default());
  auto s = ModalSession::begin(nullptr, loop);
  int passes = 0, r;
  while ((r = s->runPass()) == kModalResponseContinue) {
    ++passes;
    clock->moveTo(clock->uptime() + 1.0);  // a second passes between passes
    // The first pass happens at 0 s with nothing due, so four passes give three fires. The fifth
    // pass finds the stop and returns 7 without serving the tick due at 4 s.
    if (passes == 4) ModalSession::stop(7);
  }
  s->end();
  EXPECT_EQ(r, 7);
  EXPECT_EQ(passes, 4);
  EXPECT_EQ(modalFires, 3);  // at 1, 2 and 3 s; the stop came before a pass at 4 s
  EXPECT_EQ(defaultFires, 0);
  EXPECT_EQ(s->runPass(), 7);  // the answer stays
  s->end();                     // ending twice is harmless
  EXPECT_EQ(loop.modalDepth(), 0);
}

TEST(QtModal, RunModalForWindowWithBridge) {
  qtApp();
  auto clock = ManualClock::make();
  RunLoop loop(clock);
  QtBridge bridge(loop);
  QWidget window;
  int defaultFires = 0, commonFires = 0;
  loop.scheduleTimer(1.0, true, [&](Timer&) { ++defaultFires; });
  loop.scheduleTimer(1.0, true, [&](Timer&) {
    if (++commonFires == 2) ModalSession::stop(2001);
  }, Mode::Common());
  bool wasModal = false;
  // A zero timer waits for Qt to process events, which first happens inside the run, so the window
  // is looked at while it is modal.
  QTimer::singleShot(0, &window, [&] {
    wasModal = window.isVisible() && window.windowModality() == Qt::ApplicationModal;
    clock->advance(5.0);
  });
  // Qt timers follow real time, not the manual clock, so a run that hangs fails after 30 s instead
  // of blocking the tests. With the window as context, the timer is dropped when the window is
  // destroyed.
  QTimer::singleShot(30000, &window, [] {
    ADD_FAILURE() << "modal run did not end";
    ModalSession::abort();
  });
  EXPECT_EQ(ModalSession::run(&window, loop), 2001);
  EXPECT_TRUE(wasModal);
  EXPECT_EQ(commonFires, 5);  // the stop ends the run once the 5 s advance has returned
  EXPECT_EQ(defaultFires, 0);
  // The window stays on the screen (never hidden and shown again) and modal until it is hidden.
  EXPECT_TRUE(window.isVisible());
  window.hide();
  EXPECT_EQ(window.windowModality(), Qt::NonModal);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(loop.currentMode(), Mode::Default());
}

TEST(QtModal, PassByPassWithBridgeServesModalPanelMode) {
  qtApp();
  auto clock = ManualClock::make();
  RunLoop loop(clock);
  QtBridge bridge(loop);
  QWidget window;
  int defaultFires = 0, modalFires = 0;
  loop.scheduleTimer(1.0, true, [&](Timer&) { ++defaultFires; });
  loop.scheduleTimer(1.0, true, [&](Timer&) { ++modalFires; }, ModeSet::DefaultAndModal());
  auto s = ModalSession::begin(&window, loop);
  EXPECT_EQ(loop.currentMode(), Mode::ModalPanel());
  int r = kModalResponseContinue;
  for (int i = 0; i < 3 && r == kModalResponseContinue; ++i) {
    // The clock moves before each pass, so the three passes find ticks due at 1, 2 and 3 s.
    clock->moveTo(clock->uptime() + 1.0);
    r = s->runPass();
  }
  EXPECT_EQ(r, kModalResponseContinue);
  ModalSession::stop();
  EXPECT_EQ(s->runPass(), kModalResponseStop);
  s->end();
  EXPECT_EQ(modalFires, 3);
  EXPECT_EQ(defaultFires, 0);
  window.hide();  // modal until the caller closes it
  EXPECT_EQ(loop.currentMode(), Mode::Default());
}
