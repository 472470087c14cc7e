#pragma once
// Main_Window_Events: turns the Qt events of the main window into the controller's window delegate
// callbacks (close, resize, shown, key and main, miniaturised and restored), and control-key
// presses anywhere in the application into the main menu's key-equivalent check (the menu
// delegate's single-key shortcuts M and W).
//
// Installed as an event filter on the application (on the window alone while there is no
// application object); it never consumes an event. Main thread only; it must go before the
// controller (made a child of the window, it goes with the window).

#include <QObject>

class QWidget;

namespace application {

class TarvelCMAppDelegate;

class Main_Window_Events : public QObject {
 public:
  // `is_Custom_Window`: the window is the skinned Custom_Window (it then gets its Window menu item
  // when it becomes main).
  Main_Window_Events(TarvelCMAppDelegate& controller, QWidget& window, bool is_Custom_Window);
  ~Main_Window_Events() override;

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TarvelCMAppDelegate& controller;
  QWidget* window;
  bool is_Custom_Window;
  const QEvent* last_Key_Event = nullptr;
  unsigned long last_Key_Timestamp = 0;
};

}  // namespace application
