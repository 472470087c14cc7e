/*
 * Runs the program's main loop, through Qt's event loop or by itself, and takes the program from
 * launch to exit, announcing launch, activation, hiding and termination to the delegate first and
 * then to the notification center. Quit calls, Qt quit events and signals all meet in terminate();
 * decideTermination() puts the question to the delegate, and reallyTerminate() ends the loop when
 * the answer is yes. A signal travels as one byte through a pipe, so its handling happens on the
 * loop and not inside the handler. The flags deciding_, awaitingReply_ and terminated_ keep
 * nested, early and repeated requests apart.
 */
#include "foundation/Application.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QObject>
#include <QScreen>
#include <QSocketNotifier>
#include <stdexcept>

#include "foundation/NotificationCenter.h"
#include "foundation/QtBridge.h"

namespace fnd {
namespace {

Application* g_shared = nullptr;
// Write end of the signal pipe, or -1 while there is none; a handler can reach only a global, not
// the Application.
volatile sig_atomic_t g_signalFd = -1;

void onTerminationSignal(int sig) {
  // write() may change errno under the code that the signal interrupted, so it is put back before
  // returning.
  const int saved = errno;
  const unsigned char b = static_cast<unsigned char>(sig);
  if (g_signalFd >= 0) [[maybe_unused]] auto n = ::write(g_signalFd, &b, 1);
  errno = saved;
}

// Routes Qt's own quit requests (a session manager, QCoreApplication::quit) through terminate().
class QuitFilter : public QObject {
 public:
  explicit QuitFilter(Application& app) : app_(app) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    // A filter on the application object sees the events of other objects too, hence the check of
    // `watched`. Returning true swallows the event: Qt must not quit by itself, because the
    // delegate may still refuse.
    if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit) {
      app_.terminate(nullptr);
      return true;
    }
    return false;
  }

 private:
  Application& app_;
};

}  // namespace

struct Application::QtHooks {
  QObject context;
  std::unique_ptr<QuitFilter> quitFilter;
};

Application::Application(RunLoop& loop, Driver driver) : loop_(loop) {
  useQt_ = driver == Driver::Qt || (driver == Driver::Auto && QCoreApplication::instance() != nullptr);
  // Thrown before g_shared is set, so a failed construction leaves shared() unchanged.
  if (useQt_ && !QCoreApplication::instance()) throw std::logic_error("Application: no Qt application object");
  g_shared = this;
}

Application::~Application() {
  for (auto& [sig, old] : savedSignals_) ::sigaction(sig, &old, nullptr);
  savedSignals_.clear();
  // Cleared before the pipe is closed, so that a late handler cannot write to a descriptor number
  // that may by then belong to another file.
  g_signalFd = -1;
  signalNotifier_.reset();
  if (signalSource_) signalSource_->invalidate();
  for (int& fd : signalPipe_)
    if (fd >= 0) {
      ::close(fd);
      fd = -1;
    }
  if (hooks_ && hooks_->quitFilter && QCoreApplication::instance())
    QCoreApplication::instance()->removeEventFilter(hooks_->quitFilter.get());
  hooks_.reset();
  bridge_.reset();
  // A shell constructed later may have taken over g_shared; its entry must stay.
  if (g_shared == this) g_shared = nullptr;
}

Application* Application::shared() { return g_shared; }

void Application::notify(const char* name) { NotificationCenter::defaultCenter().post(name, this); }

int Application::run() {
  if (ran_) return exitCode_;
  ran_ = true;
  running_ = true;
  if (useQt_) {
    // A loop that already has a driver keeps it; a second bridge is not made.
    if (!loop_.driver()) bridge_ = std::make_unique<QtBridge>(loop_);
    hooks_ = std::make_unique<QtHooks>();
    // Receiver of the connections below: when hooks_ is reset, Qt drops them, so no lambda runs
    // with a dead `this`.
    QObject* ctx = &hooks_->context;
    hooks_->quitFilter = std::make_unique<QuitFilter>(*this);
    QCoreApplication::instance()->installEventFilter(hooks_->quitFilter.get());
    if (auto* g = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
      // Closing the last window does not end the program unless the delegate asks for it.
      QGuiApplication::setQuitOnLastWindowClosed(false);
      QObject::connect(g, &QGuiApplication::lastWindowClosed, ctx, [this] {
        if (delegate_ && delegate_->applicationShouldTerminateAfterLastWindowClosed(*this)) terminate(nullptr);
      });
      QObject::connect(g, &QGuiApplication::applicationStateChanged, ctx, [this](Qt::ApplicationState s) {
        if (s == Qt::ApplicationActive)
          activate();
        else if (s == Qt::ApplicationInactive)
          deactivate();
      });
      auto screens = [this] {
        if (delegate_) delegate_->applicationDidChangeScreenParameters(*this);
        notify(kDidChangeScreenParametersNotification);
      };
      QObject::connect(g, &QGuiApplication::screenAdded, ctx, screens);
      QObject::connect(g, &QGuiApplication::screenRemoved, ctx, screens);
      QObject::connect(g, &QGuiApplication::primaryScreenChanged, ctx, screens);
    }
    if (auto* d = QAbstractEventDispatcher::instance()) {
      QObject::connect(d, &QAbstractEventDispatcher::aboutToBlock, ctx, [this] {
        if (!delegate_ || terminated_) return;
        delegate_->applicationWillUpdate(*this);
        delegate_->applicationDidUpdate(*this);
      });
    }
  }

  if (delegate_) delegate_->applicationWillFinishLaunching(*this);
  notify(kWillFinishLaunchingNotification);
  // Posted rather than called, so that launching finishes inside the running loop.
  loop_.post([this] { didFinishLaunching(); }, Mode::Default());

  if (useQt_) {
    // The delegate may have terminated during will-finish. QCoreApplication::exit() has no effect
    // before exec(), so entering exec() then would never return.
    if (!terminated_) QCoreApplication::exec();
  } else {
    while (!terminated_ && !loop_.exitRequested()) loop_.runMode(Mode::Default(), Date::distantFuture());
  }
  running_ = false;
  return exitCode_;
}

void Application::didFinishLaunching() {
  if (terminated_) return;
  if (delegate_) delegate_->applicationDidFinishLaunching(*this);
  notify(kDidFinishLaunchingNotification);
  // The delegate or an observer may have terminated the program just above.
  if (!terminated_) activate();
}

void Application::terminate(const void*) {
  if (terminated_ || deciding_) return;
  for (;;) {
    // Read before asking, because a signal can arrive while the delegate decides. Example: the
    // user quits (0 here), SIGTERM sets terminationSignal_ to 15 and the answer is no; the loop
    // then asks again with 15 here, and a second no resets it to 0 and returns.
    const int askedBySignal = terminationSignal_;
    decideTermination();
    if (terminated_) return;
    if (askedBySignal != 0) {
      // The program goes on (its delegate said so): a later request is the user's own again.
      terminationSignal_ = 0;
      return;
    }
    // A signal that came while the question was open: decided again, as the signal's.
    if (terminationSignal_ == 0) return;
  }
}

void Application::terminateForSignal(int signalNumber) {
  if (terminated_) return;
  terminationSignal_ = signalNumber;
  if (deciding_) {
    // The question open now (a modal run begun inside the decision) ends as if dismissed.
    if (ModalSession::depth() > decisionModalDepth_) ModalSession::abort();
    return;
  }
  terminate(nullptr);
}

void Application::decideTermination() {
  deciding_ = true;
  decisionModalDepth_ = ModalSession::depth();
  reply_.reset();
  // Set before the delegate is asked, so it may reply from within applicationShouldTerminate(); a
  // Later answer then finds reply_ filled and skips the wait.
  awaitingReply_ = true;
  TerminateReply r = delegate_ ? delegate_->applicationShouldTerminate(*this) : TerminateReply::Now;
  bool go = false;
  switch (r) {
    case TerminateReply::Cancel:
      go = false;
      break;
    case TerminateReply::Now:
      go = true;
      break;
    case TerminateReply::Later:
      // The loop keeps running in ModalPanel mode until the delegate replies.
      if (!reply_) {
        loop_.pushModal();
        if (useQt_) {
          QEventLoop wait;
          laterLoop_ = &wait;
          loop_.driverPass();
          // Checked again because a reply may come during the pass above, and exit() on an event
          // loop that is not yet running would be lost.
          if (!reply_) wait.exec();
          laterLoop_ = nullptr;
        } else {
          loop_.runModeUntil(Mode::ModalPanel(), Date::distantFuture(), [this] { return reply_.has_value(); });
        }
        loop_.popModal();
      }
      // A wait that ended without a reply counts as a refusal.
      go = reply_.value_or(false);
      break;
  }
  awaitingReply_ = false;
  deciding_ = false;
  if (go) reallyTerminate();
}

void Application::replyToApplicationShouldTerminate(bool shouldTerminate) {
  // The first reply stands; later ones, and those outside a decision, are ignored.
  if (!awaitingReply_ || reply_) return;
  reply_ = shouldTerminate;
  // Ends the nested Qt wait, if one is open; wake() lets the run loop's own wait test reply_
  // again.
  if (laterLoop_) laterLoop_->exit(0);
  loop_.wake();
}

void Application::reallyTerminate() {
  if (terminated_) return;
  if (delegate_) delegate_->applicationWillTerminate(*this);
  notify(kWillTerminateNotification);
  terminated_ = true;
  loop_.requestExit();
  if (useQt_) QCoreApplication::exit(exitCode_);
}

void Application::terminateOnSignals(std::initializer_list<int> signalNumbers) {
  // The pipe is made once; further calls only add signals.
  if (signalPipe_[0] < 0) {
    // Non-blocking on both ends: the handler must not hang on a full pipe, and the draining read
    // in onSignalPipe() must stop when the pipe is empty.
    if (::pipe2(signalPipe_, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("Application: no signal pipe");
    signalSource_ = loop_.addFdSource(signalPipe_[0], FdSource::Readable, [this](unsigned) { onSignalPipe(); },
                                      Mode::Common());
    if (useQt_) {
      signalNotifier_ = std::make_unique<QSocketNotifier>(signalPipe_[0], QSocketNotifier::Read);
      QObject::connect(signalNotifier_.get(), &QSocketNotifier::activated, [this] { onSignalPipe(); });
    }
  }
  g_signalFd = signalPipe_[1];
  for (int sig : signalNumbers) {
    struct sigaction sa {};
    sa.sa_handler = onTerminationSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    struct sigaction old {};
    if (::sigaction(sig, &sa, &old) == 0) savedSignals_.emplace_back(sig, old);
  }
}

void Application::onSignalPipe() {
  unsigned char buf[64];
  int last = 0;
  // Drains the pipe and keeps only the newest byte: SIGINT (2) followed by SIGTERM (15) ends as
  // 15. The loop source and the Qt notifier may both fire for one signal; the second finds
  // nothing, and `last` stays 0.
  for (ssize_t n; (n = ::read(signalPipe_[0], buf, sizeof buf)) > 0;) last = buf[n - 1];
  if (last != 0) terminateForSignal(last);
}

void Application::activate() {
  if (active_) return;
  if (delegate_) delegate_->applicationWillBecomeActive(*this);
  notify(kWillBecomeActiveNotification);
  // Flipped between the two announcements, so isActive() is still false during "will" and true
  // during "did".
  active_ = true;
  if (delegate_) delegate_->applicationDidBecomeActive(*this);
  notify(kDidBecomeActiveNotification);
}

void Application::deactivate() {
  if (!active_) return;
  if (delegate_) delegate_->applicationWillResignActive(*this);
  notify(kWillResignActiveNotification);
  active_ = false;
  if (delegate_) delegate_->applicationDidResignActive(*this);
  notify(kDidResignActiveNotification);
}

void Application::hide() {
  if (hidden_) return;
  if (delegate_) delegate_->applicationWillHide(*this);
  notify(kWillHideNotification);
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible()) {
        // Only windows visible now are remembered, so unhide() does not show those that were
        // hidden before. The list's QPointer entries turn null when a window is destroyed
        // meanwhile.
        hiddenWindows_.emplace_back(w);
        w->hide();
      }
  }
  hidden_ = true;
  if (delegate_) delegate_->applicationDidHide(*this);
  notify(kDidHideNotification);
  deactivate();
}

void Application::unhide() {
  if (!hidden_) return;
  if (delegate_) delegate_->applicationWillUnhide(*this);
  notify(kWillUnhideNotification);
  for (auto& w : hiddenWindows_)
    if (w) w->show();
  hiddenWindows_.clear();
  hidden_ = false;
  if (delegate_) delegate_->applicationDidUnhide(*this);
  notify(kDidUnhideNotification);
}

}  // namespace fnd
