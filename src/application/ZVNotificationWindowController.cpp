// ZVNotificationWindowController (see ZVNotificationWindowController.h).

#include "application/ZVNotificationWindowController.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace application {

namespace {

std::vector<ZVNotificationWindowController*>& gNotificationWindows() {
  // Allocated once and not deleted, so the list stays usable while other static objects are
  // destroyed at exit.
  static auto* slots = new std::vector<ZVNotificationWindowController*>();
  return *slots;
}

constexpr int kNotification_Width = 380;
constexpr int kNotification_Height = 90;

}  // namespace

const std::vector<ZVNotificationWindowController*>& ZVNotificationWindowController::Slots() {
  return gNotificationWindows();
}

void ZVNotificationWindowController::showNotification(const std::string& text) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  // Queued even when the caller is on the main thread, so the notice appears on a later pass of
  // the event loop; the text is captured by value for that reason.
  QMetaObject::invokeMethod(app, [text] { showNotificationMT(text); }, Qt::QueuedConnection);
}

// The controller deletes itself after endNotification(), so the caller must not delete the
// returned pointer or keep it beyond that.
ZVNotificationWindowController* ZVNotificationWindowController::showNotificationMT(const std::string& text) {
  auto* controller = new ZVNotificationWindowController();
  QWidget* w = controller->window();
  if (!w) {
    delete controller;
    return nullptr;
  }
  std::vector<ZVNotificationWindowController*>& slots = gNotificationWindows();
  // The lowest free slot is taken: with slots 0 and 2 in use the notice gets 1, and with 0 to 2
  // all in use the list grows by slot 3.
  int slot = 0;
  while (slot < static_cast<int>(slots.size()) && slots[slot]) ++slot;
  if (slot == static_cast<int>(slots.size())) slots.push_back(nullptr);
  slots[slot] = controller;
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    // The window's lower left corner stands 140 + 120 x slot points below the screen's top.
    const QRect frame = screen->geometry();
    // On a 1920 x 1080 screen at the origin a window 90 high goes to (1420, 50) in slot 0 and
    // (1420, 170) in slot 1. Being 380 wide, it leaves 120 to the right edge.
    w->move(frame.left() + frame.width() - 500, frame.top() + 140 + 120 * slot - w->height());
  }
  setApplicationIcon(controller->mAppIcon);
  controller->setWindowIndex(slot);
  controller->setNotificationText(text);
  controller->showWindow();
  return controller;
}

QWidget* ZVNotificationWindowController::loadWindow() {
  // Borderless, never deferred, 85 % opaque.
  auto* w = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  w->setObjectName(QString::fromStdString(nibName()));
  // A notice must not take the keyboard focus from the window in use.
  w->setAttribute(Qt::WA_ShowWithoutActivating);
  w->setWindowOpacity(0.85);
  w->setAutoFillBackground(true);
  auto* layout = new QHBoxLayout(w);
  mAppIcon = new QLabel(w);
  mAppIcon->setFixedSize(48, 48);
  mAppIcon->setScaledContents(true);
  mNotificationText = new QLabel(w);
  mNotificationText->setObjectName("mNotificationText");
  mNotificationText->setWordWrap(true);
  layout->addWidget(mAppIcon, 0, Qt::AlignTop);
  layout->addWidget(mNotificationText, 1);
  w->setFixedSize(kNotification_Width, kNotification_Height);
  return w;
}

void ZVNotificationWindowController::setWindowIndex(int slot) {
  mWindowIndex = slot;
  // Each call starts its own 8 s countdown, so call this once per controller. With the window as
  // context, the countdown dies with it.
  QTimer::singleShot(8000, window(), [this] { endNotification(); });
}

void ZVNotificationWindowController::setNotificationText(const std::string& text) {
  if (mNotificationText) mNotificationText->setText(QString::fromStdString(text));
}

void ZVNotificationWindowController::endNotification() {
  std::vector<ZVNotificationWindowController*>& slots = gNotificationWindows();
  // The slot is freed only while it still holds this controller, so another notice's entry is not
  // cleared.
  if (mWindowIndex >= 0 && mWindowIndex < static_cast<int>(slots.size()) && slots[mWindowIndex] == this)
    slots[mWindowIndex] = nullptr;
  close();
  // The notice is done; its window goes with the controller (after the close has been handled).
  QTimer::singleShot(0, [this] { delete this; });
}

}  // namespace application
