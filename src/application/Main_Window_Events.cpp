// Main_Window_Events: the main window's Qt events to the controller (see Main_Window_Events.h).

#include "application/Main_Window_Events.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QWindowStateChangeEvent>

#include "application/TarvelCMAppDelegate.h"

namespace application {

// Being a child of the window, the filter is deleted with it. Installed on the application, it
// sees events for every object, which is why eventFilter compares `watched` with the window.
Main_Window_Events::Main_Window_Events(TarvelCMAppDelegate& controller_, QWidget& window_, bool is_Custom_Window_)
    : QObject(&window_), controller(controller_), window(&window_), is_Custom_Window(is_Custom_Window_) {
  // The application's filter sees the window's events as well as every key press.
  if (QCoreApplication* app = QCoreApplication::instance())
    app->installEventFilter(this);
  else
    window->installEventFilter(this);
}

Main_Window_Events::~Main_Window_Events() {
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

// Returns false on every path, so events still reach their targets. Key presses are handled before
// the window check because they may arrive at any widget.
bool Main_Window_Events::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    // A key press travels up the widget chain: look at it once.
    auto* key = static_cast<QKeyEvent*>(event);
    // The pointer is only compared, never read later. A new event may reuse a freed event's
    // address, so the timestamp must match too.
    if (key == last_Key_Event && key->timestamp() == last_Key_Timestamp) return false;
    last_Key_Event = key;
    last_Key_Timestamp = key->timestamp();
    if (!(key->modifiers() & Qt::ControlModifier)) return false;
    int k = key->key();
    std::string characters;
    // The letter's case follows Shift: Ctrl+M gives 'a' + 12 = "m", Ctrl+Shift+M gives "M". Other
    // keys with Ctrl are reported with an empty string.
    if (k >= Qt::Key_A && k <= Qt::Key_Z) {
      char c = static_cast<char>((key->modifiers() & Qt::ShiftModifier ? 'A' : 'a') + (k - Qt::Key_A));
      characters.assign(1, c);
    }
    controller.menuHasKeyEquivalent(10, characters);
    return false;
  }
  if (watched != window) return false;
  switch (event->type()) {
    case QEvent::Close:
      controller.windowWillClose();
      break;
    case QEvent::Resize:
      controller.windowDidResize();
      break;
    case QEvent::Show:
      controller.windowDidExpose();
      break;
    case QEvent::WindowActivate:
      controller.windowDidBecomeKey();
      controller.windowDidBecomeMain(window->windowTitle().toStdString(), is_Custom_Window);
      break;
    case QEvent::WindowDeactivate:
      controller.windowDidResignKey();
      controller.windowDidResignMain();
      break;
    case QEvent::WindowStateChange: {
      auto* change = static_cast<QWindowStateChangeEvent*>(event);
      // Only a change of the minimised bit is reported, so going from normal to maximised calls
      // neither method.
      const bool was = change->oldState() & Qt::WindowMinimized;
      const bool is = window->windowState() & Qt::WindowMinimized;
      if (!was && is) controller.windowWillMiniaturize();
      if (was && !is) controller.windowDidDeminiaturize();
      break;
    }
    default:
      break;
  }
  return false;
}

}  // namespace application
