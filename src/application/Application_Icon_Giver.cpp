#include "application/Application_Icon_Giver.h"

#include <QApplication>
#include <QEvent>

namespace application {

Application_Icon_Giver::Application_Icon_Giver(QWidget* main_Window, std::function<QIcon()> icon)
    : main_Window_(main_Window), icon_(std::move(icon)) {
  if (QCoreApplication* qt = QCoreApplication::instance()) qt->installEventFilter(this);
}

Application_Icon_Giver::~Application_Icon_Giver() {
  if (QCoreApplication* qt = QCoreApplication::instance()) qt->removeEventFilter(this);
}

void Application_Icon_Giver::Give() {
  if (given_) return;
  given_ = true;
  if (QCoreApplication* qt = QCoreApplication::instance()) qt->removeEventFilter(this);
  // Every window that has none of its own takes the application's, the ones already made too.
  if (QApplication::windowIcon().isNull() && icon_) QApplication::setWindowIcon(icon_());
}

bool Application_Icon_Giver::eventFilter(QObject* watched, QEvent* event) {
  // A window shows once it has been made: the icon given now reaches it before it is mapped.
  if (event->type() == QEvent::Show && watched->isWidgetType()) {
    auto* widget = static_cast<QWidget*>(watched);
    if (widget->isWindow() && widget != main_Window_.data()) Give();
  }
  return false;
}

}  // namespace application
