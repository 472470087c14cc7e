#include "foundation/QtBridge.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <stdexcept>

namespace fnd {

namespace {

// Calls `exposed` once the watched window is exposed.
class Expose_Watch final : public QObject {
 public:
  explicit Expose_Watch(std::function<void()> exposed) : exposed_(std::move(exposed)) {}
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Expose) {
      auto* w = qobject_cast<QWindow*>(o);
      if (w && w->isExposed() && exposed_) exposed_();
    }
    return QObject::eventFilter(o, e);
  }

 private:
  std::function<void()> exposed_;
};

}  // namespace

struct QtBridge::Impl {
  QObject context;
  std::unique_ptr<QSocketNotifier> notifier;
  int lastMode = -2;
  int depth = 0;
  // A hold until a window's first frame (holdPassesUntilFirstFrame), its window's expose, and
  // whether waitForFirstFrame serves Qt in place meanwhile (no pass may run then).
  bool held = false;
  bool exposed = false;
  bool waiting_In_Place = false;
  QPointer<QWindow> held_Window;
  std::unique_ptr<Expose_Watch> watch;
  std::unique_ptr<QTimer> limit;
};

bool QtBridge::qtModalWindowShown() {
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) && QGuiApplication::modalWindow() != nullptr;
}

QtBridge::QtBridge(RunLoop& loop) : loop_(loop), impl_(std::make_unique<Impl>()) {
  if (!QCoreApplication::instance()) throw std::logic_error("QtBridge needs a QCoreApplication");
  if (loop_.driver()) throw std::logic_error("run loop already has a driver");
  loop_.setDriver(this);
  impl_->notifier = std::make_unique<QSocketNotifier>(loop_.pollFd(), QSocketNotifier::Read);
  QObject::connect(impl_->notifier.get(), &QSocketNotifier::activated, &impl_->context, [this] {
    if (!impl_->held) drive();
  });
  if (auto* d = QAbstractEventDispatcher::instance()) {
    // Before Qt sleeps: when a modal window appeared or went away since the last pass, run a pass
    // in the new mode (this also re-arms the wake-up for that mode's next timer).
    // A hold ends when a modal window or a menu opens meanwhile: its modes are served at once.
    QObject::connect(d, &QAbstractEventDispatcher::aboutToBlock, &impl_->context, [this] {
      if (impl_->held) {
        if (modalToken() != 0) endHoldAndDrive();
        return;
      }
      if (loop_.currentMode().id() != impl_->lastMode) drive();
    });
  }
  // The first pass comes from Qt's event loop once it runs, not from here: nothing fires before the
  // program has entered its loop.
  QMetaObject::invokeMethod(&impl_->context, [this] {
    if (!impl_->held) drive();
  }, Qt::QueuedConnection);
}

QtBridge::~QtBridge() {
  endHold();
  impl_->notifier.reset();
  loop_.setDriver(nullptr);
}

namespace {

QWidget* openPopup() {
  return qobject_cast<QApplication*>(QCoreApplication::instance()) ? QApplication::activePopupWidget() : nullptr;
}

}  // namespace

Mode QtBridge::idleMode() {
  if (loop_.modalDepth() > 0 || qtModalWindowShown()) return Mode::ModalPanel();
  // An open menu (a popup) is what event tracking was: default-mode-only work waits meanwhile.
  if (openPopup()) return Mode::EventTracking();
  return Mode::Default();
}

std::uintptr_t QtBridge::modalToken() {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return 0;
  return reinterpret_cast<std::uintptr_t>(QGuiApplication::modalWindow()) ^
         (reinterpret_cast<std::uintptr_t>(openPopup()) << 1);
}

void QtBridge::waitForEvents() {
  // A nested run waits on the loop: it is served now, first frame or not.
  if (impl_->held) endHold();
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void QtBridge::holdPassesUntilFirstFrame(QWidget* window, int limit_Ms) {
  if (impl_->held || !window || !window->isWindow() || !window->isVisible() || window->isMinimized()) return;
  QWindow* handle = window->windowHandle();
  if (!handle || handle->isExposed()) return;
  impl_->held = true;
  impl_->exposed = false;
  impl_->held_Window = handle;
  // The loop's descriptor stays readable while passes are held: its notifier rests meanwhile.
  impl_->notifier->setEnabled(false);
  // The frame is drawn while Qt handles the expose: the held passes start after that.
  auto release = [this] { QMetaObject::invokeMethod(&impl_->context, [this] { endHoldAndDrive(); }, Qt::QueuedConnection); };
  impl_->watch = std::make_unique<Expose_Watch>([this, release] {
    impl_->exposed = true;
    release();
  });
  handle->installEventFilter(impl_->watch.get());
  QObject::connect(handle, &QObject::destroyed, &impl_->context, release);
  impl_->limit = std::make_unique<QTimer>();
  impl_->limit->setSingleShot(true);
  impl_->limit->setTimerType(Qt::PreciseTimer);
  QObject::connect(impl_->limit.get(), &QTimer::timeout, &impl_->context, [this] { endHoldAndDrive(); });
  impl_->limit->start(limit_Ms);
}

bool QtBridge::holdingPasses() const { return impl_->held; }

bool QtBridge::waitForFirstFrame(int wait_Ms) {
  if (!impl_->held || impl_->waiting_In_Place) return false;
  impl_->waiting_In_Place = true;
  QTimer wake;
  wake.setSingleShot(true);
  wake.setTimerType(Qt::PreciseTimer);
  wake.start(wait_Ms);
  // The expose is handled (and the frame drawn) within the call that delivers it.
  while (impl_->held && !impl_->exposed && wake.isActive())
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers |
                                    QEventLoop::WaitForMoreEvents);
  impl_->waiting_In_Place = false;
  const bool framed = impl_->exposed;
  // Passes resume once the caller is back in Qt's loop: the work that waited keeps the loop's
  // descriptor readable for the notifier.
  if (framed) endHold();
  return framed;
}

void QtBridge::endHold() {
  if (!impl_->held) return;
  impl_->held = false;
  if (impl_->held_Window) {
    impl_->held_Window->removeEventFilter(impl_->watch.get());
    QObject::disconnect(impl_->held_Window, &QObject::destroyed, &impl_->context, nullptr);
  }
  impl_->held_Window = nullptr;
  impl_->watch.reset();
  impl_->limit.reset();
  if (impl_->notifier) impl_->notifier->setEnabled(true);
}

void QtBridge::endHoldAndDrive() {
  if (!impl_->held) return;
  endHold();
  if (!impl_->waiting_In_Place) drive();
}

void QtBridge::drive() {
  impl_->lastMode = loop_.currentMode().id();
  ++impl_->depth;
  loop_.driverPass();
  --impl_->depth;
  impl_->lastMode = loop_.currentMode().id();
}

}  // namespace fnd
