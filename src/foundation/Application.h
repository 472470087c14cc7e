#pragma once
// The application shell, in place of NSApplication: it runs the main loop, tells its delegate the
// moments of the application's life (will/did finish launching, should terminate with the replies
// cancel / now / later, will terminate, become/resign active, hide/unhide), offers the modal runs,
// and stays alive without any window until it is terminated.
//
// With a QApplication (or QGuiApplication) it drives the run loop from Qt through a QtBridge;
// without one it runs the loop itself (tools, tests).
//
// Termination (terminate()): the delegate's applicationShouldTerminate decides. Cancel keeps the
// program running; Now ends it; Later keeps the loop running in ModalPanel mode until
// replyToApplicationShouldTerminate() says whether to go on. Ending means
// applicationWillTerminate, the "NSApplicationWillTerminateNotification", and then run() returns.
//
// Termination asked by a signal (terminateOnSignals, terminateForSignal) goes the same way, and the
// delegate can tell it by terminationSignal(): a program asked to end by the session or from its
// terminal ends without asking its user. A signal that comes while a termination is being decided
// aborts the modal run open then (a question to the user), and when that decision keeps the
// program running, the termination is decided once more as the signal's.

#include <csignal>
#include <initializer_list>
#include <memory>
#include <vector>

#include "foundation/ModalSession.h"
#include "foundation/RunLoop.h"

class QSocketNotifier;

namespace fnd {

class Application;
class QtBridge;

enum class TerminateReply { Cancel = 0, Now = 1, Later = 2 };

class ApplicationDelegate {
 public:
  virtual ~ApplicationDelegate() = default;
  virtual void applicationWillFinishLaunching(Application&) {}
  virtual void applicationDidFinishLaunching(Application&) {}
  virtual TerminateReply applicationShouldTerminate(Application&) { return TerminateReply::Now; }
  virtual bool applicationShouldTerminateAfterLastWindowClosed(Application&) { return false; }
  virtual void applicationWillTerminate(Application&) {}
  virtual void applicationWillBecomeActive(Application&) {}
  virtual void applicationDidBecomeActive(Application&) {}
  virtual void applicationWillResignActive(Application&) {}
  virtual void applicationDidResignActive(Application&) {}
  virtual void applicationWillHide(Application&) {}
  virtual void applicationDidHide(Application&) {}
  virtual void applicationWillUnhide(Application&) {}
  virtual void applicationDidUnhide(Application&) {}
  virtual void applicationWillUpdate(Application&) {}
  virtual void applicationDidUpdate(Application&) {}
  virtual void applicationDidChangeScreenParameters(Application&) {}
};

class Application {
 public:
  // Notification names posted to the default center (object: the application).
  static constexpr const char* kWillFinishLaunchingNotification = "NSApplicationWillFinishLaunchingNotification";
  static constexpr const char* kDidFinishLaunchingNotification = "NSApplicationDidFinishLaunchingNotification";
  static constexpr const char* kWillTerminateNotification = "NSApplicationWillTerminateNotification";
  static constexpr const char* kWillBecomeActiveNotification = "NSApplicationWillBecomeActiveNotification";
  static constexpr const char* kDidBecomeActiveNotification = "NSApplicationDidBecomeActiveNotification";
  static constexpr const char* kWillResignActiveNotification = "NSApplicationWillResignActiveNotification";
  static constexpr const char* kDidResignActiveNotification = "NSApplicationDidResignActiveNotification";
  static constexpr const char* kWillHideNotification = "NSApplicationWillHideNotification";
  static constexpr const char* kDidHideNotification = "NSApplicationDidHideNotification";
  static constexpr const char* kWillUnhideNotification = "NSApplicationWillUnhideNotification";
  static constexpr const char* kDidUnhideNotification = "NSApplicationDidUnhideNotification";
  static constexpr const char* kDidChangeScreenParametersNotification =
      "NSApplicationDidChangeScreenParametersNotification";

  // `useQt`: drive the loop from Qt; by default exactly when a Qt application object exists.
  enum class Driver { Auto, Qt, Own };
  explicit Application(RunLoop& loop = RunLoop::main(), Driver driver = Driver::Auto);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // NSApp: the live shell, or nullptr.
  static Application* shared();

  void setDelegate(ApplicationDelegate* delegate) { delegate_ = delegate; }
  ApplicationDelegate* delegate() const { return delegate_; }
  RunLoop& loop() const { return loop_; }
  bool usesQt() const { return useQt_; }

  // Finishes launching (will-finish now, did-finish in the first pass of the loop) and runs until
  // terminated; answers the exit code. Runs once.
  int run();
  bool isRunning() const { return running_; }
  bool isTerminated() const { return terminated_; }

  // terminate: -- asks the delegate; see the header comment. Ignored while a termination is
  // already being decided.
  void terminate(const void* sender = nullptr);
  // The answer to a Later reply: true goes on with the quit, false keeps the program running.
  void replyToApplicationShouldTerminate(bool shouldTerminate);
  bool isAwaitingTerminationReply() const { return awaitingReply_; }

  // Termination requested by these signals (default SIGTERM and SIGINT) goes through
  // terminateForSignal(); the handlers are restored when the shell goes away.
  void terminateOnSignals(std::initializer_list<int> signalNumbers = {SIGTERM, SIGINT});
  // terminate() on behalf of signal `signalNumber` (see the header comment).
  void terminateForSignal(int signalNumber);
  // The signal that asked for the termination being decided or done; 0 when none did.
  int terminationSignal() const { return terminationSignal_; }

  void activate();
  void deactivate();
  void hide();
  void unhide();
  bool isActive() const { return active_; }
  bool isHidden() const { return hidden_; }

  // The modal runs of ModalSession, on this shell's loop.
  int runModalForWindow(QWidget* window) { return ModalSession::run(window, loop_); }
  std::shared_ptr<ModalSession> beginModalSessionForWindow(QWidget* window) {
    return ModalSession::begin(window, loop_);
  }
  int runModalSession(const std::shared_ptr<ModalSession>& s) { return s ? s->runPass() : kModalResponseAbort; }
  void endModalSession(const std::shared_ptr<ModalSession>& s) {
    if (s) s->end();
  }
  void stopModal() { ModalSession::stop(kModalResponseStop); }
  void stopModalWithCode(int code) { ModalSession::stop(code); }
  void abortModal() { ModalSession::abort(); }

 private:
  struct QtHooks;
  void didFinishLaunching();
  // One decision of terminate(): asks the delegate and ends the program when it may.
  void decideTermination();
  void reallyTerminate();
  void notify(const char* name);
  void onSignalPipe();

  RunLoop& loop_;
  bool useQt_ = false;
  ApplicationDelegate* delegate_ = nullptr;
  std::unique_ptr<QtBridge> bridge_;
  std::unique_ptr<QtHooks> hooks_;
  bool ran_ = false;
  bool running_ = false;
  bool terminated_ = false;
  bool deciding_ = false;
  bool awaitingReply_ = false;
  int terminationSignal_ = 0;
  int decisionModalDepth_ = 0;
  std::optional<bool> reply_;
  bool active_ = false;
  bool hidden_ = false;
  int exitCode_ = 0;
  std::vector<QPointer<QWidget>> hiddenWindows_;
  std::vector<std::pair<int, struct sigaction>> savedSignals_;
  int signalPipe_[2] = {-1, -1};
  std::shared_ptr<FdSource> signalSource_;
  // Under Qt the pipe is also watched by Qt itself: a signal that comes before run() (while a
  // start-up alert runs its own Qt event loop, with no run-loop pass) still ends the program.
  std::unique_ptr<QSocketNotifier> signalNotifier_;
  QEventLoop* laterLoop_ = nullptr;
};

}  // namespace fnd
