#pragma once
// Modal runs of a window, as NSApplication offers them: run a window modally until the run is
// stopped (with a code) or aborted, or run it pass by pass (begin, one pass at a time, end).
// While a modal run is active the loop's mode is ModalPanel, so only what is registered for that
// mode (or the common modes) runs. With a QtBridge on the loop the window is shown application-
// modal and Qt's events flow; without one (tests, tools) the loop runs in ModalPanel mode itself.
// Qt gives a window its modality when it shows it, so the run shows the window itself: a caller
// does not show it first (a window already on the screen is run as it is, without being made
// modal, since hiding and showing it again can leave it unmapped under a window manager).
//
// stop() and abort() act on the innermost active session of the calling thread.

#include <memory>
#include <optional>

#include <QPointer>
#include <QWidget>

#include "foundation/RunLoop.h"

class QEventLoop;

namespace fnd {

constexpr int kModalResponseStop = -1000;
constexpr int kModalResponseAbort = -1001;
constexpr int kModalResponseContinue = -1002;

class ModalSession {
 public:
  // beginModalSessionForWindow: -- `window` may be null (a modal run without a window).
  static std::shared_ptr<ModalSession> begin(QWidget* window, RunLoop& loop = RunLoop::current());
  // runModalForWindow: -- runs until stopped; answers the stop code, kModalResponseStop, or
  // kModalResponseAbort (also when the program is ending).
  static int run(QWidget* window, RunLoop& loop = RunLoop::current());

  // stopModal / stopModalWithCode: / abortModal on the innermost session; false when none.
  static bool stop(int code = kModalResponseStop);
  static bool abort() { return stop(kModalResponseAbort); }
  static ModalSession* current();
  static int depth();

  ~ModalSession();
  ModalSession(const ModalSession&) = delete;
  ModalSession& operator=(const ModalSession&) = delete;

  // runModalSession: -- one pass (handles what is pending, never waits); answers
  // kModalResponseContinue while the session goes on, else its stop code.
  int runPass();
  // endModalSession: -- idempotent; the window stays open (the caller closes it) and gets its own
  // modality back. A window still on the screen stays modal to Qt (and the loop in the modal mode)
  // until the caller hides it.
  void end();
  bool isEnded() const { return ended_; }
  std::optional<int> result() const { return result_; }
  QWidget* window() const { return window_.data(); }

 private:
  ModalSession(QWidget* window, RunLoop& loop);
  void finish(int code);

  RunLoop& loop_;
  QPointer<QWidget> window_;
  std::optional<Qt::WindowModality> savedModality_;
  bool useQt_ = false;
  bool ended_ = false;
  std::optional<int> result_;
  QEventLoop* eventLoop_ = nullptr;
};

}  // namespace fnd
