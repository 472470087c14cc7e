#pragma once
// Drives a fnd::RunLoop from Qt's event loop, for the GUI program, where Qt owns the main thread.
// The loop's descriptor (posts, sources, the next timer) is watched by a socket notifier; each
// activation runs one pass of the loop in its current mode. That mode is ModalPanel while a modal
// window runs (QDialog::exec, a QMessageBox, a modal session or a deferred quit) and Default
// otherwise (EventTracking while a popup menu is open), so default-mode-only timers wait while a
// modal dialog is up and the others keep firing. A nested runMode in a common mode keeps Qt's events flowing while it waits.
//
// Only the foundation touches Qt's timers and notifiers; everything else uses fnd::RunLoop.

#include <memory>

#include "foundation/RunLoop.h"

class QWidget;

namespace fnd {

class QtBridge final : public RunLoopDriver {
 public:
  // Needs a QCoreApplication (a QGuiApplication for modal-window detection) on the loop's thread.
  explicit QtBridge(RunLoop& loop = RunLoop::main());
  ~QtBridge() override;
  QtBridge(const QtBridge&) = delete;
  QtBridge& operator=(const QtBridge&) = delete;

  RunLoop& loop() const { return loop_; }
  Mode idleMode() override;
  void waitForEvents() override;
  std::uintptr_t modalToken() override;
  // Runs one pass now (also re-arms the wake-up for the next timer).
  void drive();

  // Holds the passes Qt would start (posts, timers and sources wait) until the shown top-level
  // `window` has been exposed and drawn its first frame, until `limit_Ms` have passed or until a
  // nested run waits on the loop; then a pass runs. What a launch posts while it reveals its window
  // comes after the window's first frame instead of delaying it. Nothing is held for a window that
  // is hidden, minimized or already exposed, nor while another hold lasts.
  void holdPassesUntilFirstFrame(QWidget* window, int limit_Ms);
  bool holdingPasses() const;
  // While a hold lasts, serves Qt's window events in place (no pass, no user input, no socket
  // notifier) until the held window has drawn its first frame, which ends the hold, or until
  // `wait_Ms` have passed, when the hold goes on; the caller goes on after the frame. Answers
  // whether the frame came.
  bool waitForFirstFrame(int wait_Ms);

  // Whether Qt shows a modal window right now.
  static bool qtModalWindowShown();

 private:
  void endHold();
  void endHoldAndDrive();

  struct Impl;
  RunLoop& loop_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace fnd
