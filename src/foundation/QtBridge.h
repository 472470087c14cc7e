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

  // Whether Qt shows a modal window right now.
  static bool qtModalWindowShown();

 private:
  struct Impl;
  RunLoop& loop_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace fnd
