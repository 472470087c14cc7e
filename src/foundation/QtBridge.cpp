#include "foundation/QtBridge.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QObject>
#include <QSocketNotifier>
#include <QWindow>
#include <stdexcept>

namespace fnd {

struct QtBridge::Impl {
  QObject context;
  std::unique_ptr<QSocketNotifier> notifier;
  int lastMode = -2;
  int depth = 0;
};

bool QtBridge::qtModalWindowShown() {
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) && QGuiApplication::modalWindow() != nullptr;
}

QtBridge::QtBridge(RunLoop& loop) : loop_(loop), impl_(std::make_unique<Impl>()) {
  if (!QCoreApplication::instance()) throw std::logic_error("QtBridge needs a QCoreApplication");
  if (loop_.driver()) throw std::logic_error("run loop already has a driver");
  loop_.setDriver(this);
  impl_->notifier = std::make_unique<QSocketNotifier>(loop_.pollFd(), QSocketNotifier::Read);
  QObject::connect(impl_->notifier.get(), &QSocketNotifier::activated, &impl_->context, [this] { drive(); });
  if (auto* d = QAbstractEventDispatcher::instance()) {
    // Before Qt sleeps: when a modal window appeared or went away since the last pass, run a pass
    // in the new mode (this also re-arms the wake-up for that mode's next timer).
    QObject::connect(d, &QAbstractEventDispatcher::aboutToBlock, &impl_->context, [this] {
      if (loop_.currentMode().id() != impl_->lastMode) drive();
    });
  }
  // The first pass comes from Qt's event loop once it runs, not from here: nothing fires before the
  // program has entered its loop.
  QMetaObject::invokeMethod(&impl_->context, [this] { drive(); }, Qt::QueuedConnection);
}

QtBridge::~QtBridge() {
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
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void QtBridge::drive() {
  impl_->lastMode = loop_.currentMode().id();
  ++impl_->depth;
  loop_.driverPass();
  --impl_->depth;
  impl_->lastMode = loop_.currentMode().id();
}

}  // namespace fnd
