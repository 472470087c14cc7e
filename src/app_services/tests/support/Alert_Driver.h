#pragma once
// Drives alerts and modal dialogs in tests on Qt's offscreen platform: one QApplication for the
// process, the main run loop on a manual clock and driven from Qt, and helpers that act on the
// alert once it is up.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "foundation/Clock.h"
#include "foundation/ModalSession.h"
#include "foundation/QtBridge.h"
#include "foundation/RunLoop.h"

namespace app::testing {

struct Gui {
  std::shared_ptr<fnd::ManualClock> clock = fnd::ManualClock::make();
  QApplication* qt;
  std::unique_ptr<fnd::QtBridge> bridge;
  Gui() {
    static int argc = 1;
    static char name[] = "alert_test";
    static char* argv[] = {name, nullptr};
    // A test on a desktop of its own has made its application already (support/X_Desktop.h).
    qt = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!qt) qt = new QApplication(argc, argv);
    EXPECT_TRUE(fnd::RunLoop::main().setClock(clock));
    bridge = std::make_unique<fnd::QtBridge>(fnd::RunLoop::main());
  }
};

inline Gui& gui() {
  static Gui* g = new Gui();
  return *g;
}

inline QWidget* visiblePanel() {
  if (QWidget* top = QApplication::activeModalWidget(); top && top->objectName() == "NQLAlert" && top->isVisible())
    return top;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == "NQLAlert" && w->isVisible()) return w;
  return nullptr;
}

struct Seen {
  bool shown = false;
  std::string message, info, first, second;
  bool checkBox = false;
};

inline Seen look(QWidget* p) {
  Seen s;
  s.shown = true;
  s.message = p->findChild<QLabel*>("NQLAlert_Message")->text().toStdString();
  s.info = p->findChild<QLabel*>("NQLAlert_Info")->text().toStdString();
  s.first = p->findChild<QPushButton*>("NQLAlert_First_Button")->text().toStdString();
  if (auto* b = p->findChild<QPushButton*>("NQLAlert_Second_Button")) s.second = b->text().toStdString();
  s.checkBox = p->findChild<QCheckBox*>("NQLAlert_Ignore_Check_Box") != nullptr;
  return s;
}

inline void click(QWidget* p, const char* button) { p->findChild<QPushButton*>(button)->click(); }
inline void clickFirst(QWidget* p) { click(p, "NQLAlert_First_Button"); }
inline void clickSecond(QWidget* p) { click(p, "NQLAlert_Second_Button"); }
inline void pressEscape(QWidget* p) {
  QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(p, &key);
}
inline void tick(QWidget* p, bool on) { p->findChild<QCheckBox*>("NQLAlert_Ignore_Check_Box")->setChecked(on); }

// Runs `show`; once the alert is up, looks at it and applies `action`. `seen.shown` stays false when
// no alert came up.
inline int runAlert(const std::function<int()>& show, const std::function<void(QWidget*)>& action, Seen& seen) {
  QTimer act, guard;
  act.setSingleShot(true);
  QObject::connect(&act, &QTimer::timeout, [&] {
    QWidget* p = visiblePanel();
    if (!p) {
      ADD_FAILURE() << "no alert visible";
      fnd::ModalSession::abort();
      return;
    }
    seen = look(p);
    action(p);
  });
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] {
    ADD_FAILURE() << "alert did not end";
    fnd::ModalSession::abort();
  });
  act.start(0);
  guard.start(30000);
  return show();
}

}  // namespace app::testing
