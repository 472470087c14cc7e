#pragma once
// Application_Icon_Giver: gives the program's windows the bundle's icon once the main window has
// drawn its first frame, or as soon as another window of the program shows before that (an alert
// of the launch). Qt hands a window's icon to the window system as it makes the window: each size
// of the icon converted and sent to the X server, a couple of milliseconds that the main window's
// first frame would wait for; the desktop's picture of the program can come a moment after it.

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace application {

class Application_Icon_Giver : public QObject {
 public:
  // `icon` makes the icon when it is given; the first show of `main_Window` does not give it.
  Application_Icon_Giver(QWidget* main_Window, std::function<QIcon()> icon);
  ~Application_Icon_Giver() override;
  Application_Icon_Giver(const Application_Icon_Giver&) = delete;
  Application_Icon_Giver& operator=(const Application_Icon_Giver&) = delete;

  // Gives the icon to every window now, once; a program that has one already keeps its own.
  void Give();
  bool Given() const { return given_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> main_Window_;
  std::function<QIcon()> icon_;
  bool given_ = false;
};

}  // namespace application
