// The program's windows on a desktop with a window manager (Xvfb and IceWM), in the program's own
// objects on the default simulated world: where the event history window opens, the main window's
// right-click menu right after a dialog has closed (by Escape and by its button), and the skin
// picker's preview of the main window. The user's side goes through the X server (XTest); each
// state is pictured in the build tree (screenshots/desktop_program_*.png).

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "foundation/ModalSession.h"
#include "foundation/QtBridge.h"
#include "integration/Road_Support.h"
#include "settings_and_logs/NQLEventHistoryManagerWindowController.h"
#include "settings_and_logs/NQLSettings.h"
#include "support/X_Desktop.h"

namespace {

using testsupport::Desktop_Environment;
using testsupport::Pump_Until;

const auto* const g_Desktop = ::testing::AddGlobalTestEnvironment(new Desktop_Environment);

std::string Shot_Name(const std::string& name) { return "desktop_program_" + name; }

class Program_On_Desktop : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Desktop_Environment::ready()) GTEST_SKIP() << Desktop_Environment::reason();
    ::setenv("AIRDECK_SCENARIO", (road::Env("AIRDECK_TEST_SOURCE_DIR") + "/resources/scenarios/default_world.plist").c_str(), 0);
    ASSERT_TRUE(road::Prepare_Machine());
    ASSERT_TRUE(scratch.Made());
    program = std::make_unique<road::Launched_Program>(loop, app, scratch.Path());
    ASSERT_TRUE(program->Helper_Ready());
    ASSERT_TRUE(program->Launch());
    main = program->parts.Main_Window_Widget();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(Pump_Until([&] { return testsupport::Is_On_Screen(main); }, 10000)) << "the main window never showed";
  }
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && w != main) w->close();
    program.reset();
  }

  // Carries out a menu item's action as its item does.
  void Perform(const std::string& action, int tag = 0) { program->controller->Perform_Menu_Action({action, tag, "", false}); }

  // Right-clicks the main window once, through the X server, on its title band (no item there);
  // answers whether a menu came up on the screen for it. The menu is pictured and closed.
  bool Right_Click_Opens_A_Menu(const std::string& screenshot) {
    bool shown = false;
    QObject guard;
    QTimer poll;
    QElapsedTimer since_Click;
    // The menu runs a loop of its own: it is looked for from inside it. A menu that does not come
    // on the screen in time is closed unseen, so that its loop cannot hold the test.
    QObject::connect(&poll, &QTimer::timeout, &guard, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu || shown) return;
      if (!testsupport::Is_On_Screen(menu)) {
        if (since_Click.isValid() && since_Click.elapsed() > 5000) menu->close();
        return;
      }
      shown = true;
      testsupport::Save_Screen_Screenshot(Shot_Name(screenshot));
      menu->close();
    });
    poll.start(20);
    const QPoint at = main->mapToGlobal(QPoint(main->width() / 2, 20));
    Pump_Until([&] { return QGuiApplication::topLevelAt(at) == main->windowHandle(); }, 3000);
    since_Click.start();
    Desktop_Environment::x().click(at.x(), at.y(), 3);
    Pump_Until([&] { return shown; }, 3000);
    return shown;
  }

  fnd::RunLoop& loop = fnd::RunLoop::main();
  fnd::QtBridge bridge{loop};
  fnd::Application app{loop, fnd::Application::Driver::Qt};
  road::Scratch_Folder scratch{"airdeck-desktop"};
  std::unique_ptr<road::Launched_Program> program;
  QWidget* main = nullptr;
};

// The event history window is not modal: after its byte-totals warning it opens centred over the
// main window, as the other dialogs do, kept on the screen (it is nearly as large as the screen:
// pulled into its top-left corner), not where the window manager puts new windows (below the
// main window).
TEST_F(Program_On_Desktop, TheEventHistoryOpensCentredOverTheMainWindow) {
  const testsupport::Seen_Modal_Run warning =
      testsupport::Run_And_Escape([&] { Perform("openEventManagerWindow:", 27); }, [] { fnd::ModalSession::abort(); });
  EXPECT_TRUE(warning.shown) << "no byte-totals warning";
  sal::NQLEventHistoryManagerWindowController* history = sal::NQLEventHistoryManagerWindowController::existing();
  ASSERT_NE(history, nullptr);
  QWidget* w = history->window();
  ASSERT_TRUE(Pump_Until([&] { return testsupport::Is_On_Screen(w); })) << "the event history never showed";
  Pump_Until([] { return false; }, 300);
  testsupport::Save_Screen_Screenshot(Shot_Name("event_history"));
  QRect wanted(QPoint(), w->frameGeometry().size());
  wanted.moveCenter(main->frameGeometry().center());
  const QRect screen = w->screen()->availableGeometry();
  wanted.moveLeft(std::max(screen.left(), std::min(wanted.left(), screen.right() - wanted.width())));
  wanted.moveTop(std::max(screen.top(), std::min(wanted.top(), screen.bottom() - wanted.height())));
  const QPoint at = w->frameGeometry().topLeft();
  EXPECT_LE((at - wanted.topLeft()).manhattanLength(), 20)
      << "at " << at.x() << "," << at.y() << " instead of " << wanted.left() << "," << wanted.top();
  w->close();
}

// Marks a case's part done however it is left.
struct Finish_Case {
  bool& done;
  ~Finish_Case() { done = true; }
};

// Whichever way a dialog was closed, the next right-click on the main window opens its menu.
TEST_F(Program_On_Desktop, TheFirstRightClickAfterADialogClosedOpensTheMenu) {
  struct Case {
    const char* name;
    const char* action;
    int tag;
    const char* button;  // the button that closes the dialog; Escape when null
  } cases[] = {
      {"settings_escape", "openSettingsWindow:", 25, nullptr},
      {"settings_cancel", "openSettingsWindow:", 25, "Cancel"},
      {"about_escape", "openAboutBox:", 0, nullptr},
      {"load_skin_escape", "doLoadSkin:", 28, nullptr},
      {"load_skin_load", "doLoadSkin:", 28, "Load"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool on_Screen = false, closed = false, run_Over = false, run_Over_At_Click = false, menu_Shown = false, done = false;
    std::set<QWidget*> before;
    for (QWidget* t : QApplication::topLevelWidgets())
      if (t->isVisible()) before.insert(t);
    QObject guard;
    // The user's side runs in whatever loop runs then: the dialog's modal run, or the program's
    // own loop once the action has returned (a dialog that is not modal, or a run that ended).
    // Once the dialog has gone, the main window is right-clicked, as a user does next; a modal
    // run that the close did not end is then ended, so that the test goes on.
    auto right_Click = [&] {
      Finish_Case finish{done};
      for (QWidget* t : QApplication::topLevelWidgets())
        if (t->isVisible() && !before.count(t) && !qobject_cast<QMenu*>(t)) t->close();  // one that did not close
      run_Over_At_Click = run_Over;
      if (Pump_Until([&] { return testsupport::Is_On_Screen(main); }))
        menu_Shown = Right_Click_Opens_A_Menu("right_click_after_" + std::string(c.name));
      if (!run_Over) fnd::ModalSession::abort();
    };
    QTimer::singleShot(0, &guard, [&] {
      QPointer<QWidget> w;
      Pump_Until([&] {
        w = QApplication::activeModalWidget();
        for (QWidget* t : QApplication::topLevelWidgets())
          if (!w && t->isVisible() && !before.count(t) && !qobject_cast<QMenu*>(t)) w = t;
        return w != nullptr;
      });
      on_Screen = w && Pump_Until([&] { return !w || testsupport::Is_On_Screen(w); }) && w;
      if (on_Screen) {
        testsupport::Save_Screen_Screenshot(Shot_Name(std::string(c.name) + "_dialog"));
        w->activateWindow();
        Pump_Until([&] { return !w || QApplication::activeWindow() == w; }, 1000);
        QAbstractButton* button = nullptr;
        if (c.button)
          for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
            if (b->isVisible() && b->text() == c.button) button = b;
        if (!c.button) Desktop_Environment::x().pressKey(9);  // Escape
        else if (button) testsupport::Click_Reaches(button);
        closed = Pump_Until([&] { return !w || !w->isVisible(); });
      }
      QTimer::singleShot(300, &guard, right_Click);
    });
    Perform(c.action, c.tag);
    run_Over = true;
    Pump_Until([&] { return done; }, 20000);
    EXPECT_TRUE(on_Screen);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(run_Over_At_Click) << "closing the dialog did not end its modal run";
    EXPECT_TRUE(menu_Shown) << "the right-click opened no menu";
  }
}

// The skin picker shows the skin's main window whole in its row, its buttons included.
TEST_F(Program_On_Desktop, TheSkinPickerShowsTheMainWindowOfTheSkin) {
  QImage cell;
  QObject guard;
  QTimer::singleShot(0, &guard, [&] {
    QPointer<QWidget> w;
    Pump_Until([&] {
      w = QApplication::activeModalWidget();
      return w != nullptr;
    });
    if (!w || !Pump_Until([&] { return !w || testsupport::Is_On_Screen(w); }) || !w) return (void)fnd::ModalSession::abort();
    Pump_Until([] { return false; }, 300);
    testsupport::Save_Screen_Screenshot(Shot_Name("load_skin"));
    if (auto* table = w->findChild<QTableWidget*>()) {
      const QRect row = table->visualRect(table->model()->index(0, 0));
      cell = table->viewport()->grab(row).toImage();
    }
    w->close();
  });
  Perform("doLoadSkin:", 28);
  ASSERT_FALSE(cell.isNull());
  // The close button (red, top right of the window) and the connect button (blue, lower right)
  // are in the picture; a cut-off picture or the backdrop alone has neither.
  auto has = [&](QColor colour) {
    for (int y = 0; y < cell.height(); ++y)
      for (int x = 0; x < cell.width(); ++x) {
        const QColor p = cell.pixelColor(x, y);
        if (std::abs(p.red() - colour.red()) + std::abs(p.green() - colour.green()) + std::abs(p.blue() - colour.blue()) < 60)
          return true;
      }
    return false;
  };
  EXPECT_TRUE(has(QColor(220, 70, 60))) << "no close button in the preview";
  EXPECT_TRUE(has(QColor(40, 140, 230))) << "no connect button in the preview";
}

}  // namespace
