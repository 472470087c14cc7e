// The menu walk: every item of the program's menus chosen once, as a user chooses it, on a desktop
// with a window manager (Xvfb and IceWM), in the program's own objects on the simulated world that
// AIRDECK_SCENARIO names. The menus walked: the main window's right-click menu, the tray icon's
// menu (the icon in IceWM's tray; where the desktop has no tray, the same menu opened at the main
// window) and the main menu's own menus (File, Tools, Window, Help), submenus (Transparency, Zoom)
// included. The pointer goes through the X server (XTest): it opens the menu, opens each submenu
// on the way and clicks the item. What the item shows (windows, alerts) is listed, pictured and
// closed (Escape for a modal window, else its close); the main window is brought back before the
// next item. Quit ends the walk, as its last item.
//
// It runs for minutes, so it is no test of ./test: scripts/menu-walk runs it in each shipped world
// with a private root and home. It writes <build>/screenshots/menu_walk_<name>.txt (one line an
// item: the menu path, the item's action, whether it was enabled, whether the click reached it,
// what it showed), a picture of each item's menu and of what it showed
// (menu_walk_<name>_<n>_menu.png, _<n>.png), and a contact sheet of the results
// (menu_walk_<name>_sheet_<k>.png); <name> is AIRDECK_WALK_NAME (default "walk").

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "application/Main_Menu.h"
#include "foundation/ModalSession.h"
#include "foundation/QtBridge.h"
#include "integration/Road_Support.h"
#include "support/X_Desktop.h"

namespace {

using testsupport::Desktop_Environment;
using Clock = std::chrono::steady_clock;

const auto* const g_Desktop = ::testing::AddGlobalTestEnvironment(new Desktop_Environment);

std::string Walk_Name() { return road::Env("AIRDECK_WALK_NAME", "walk"); }
std::string Folder() { return road::Env("AIRDECK_TEST_BINARY_DIR", ".") + "/screenshots/"; }

// A menu item as the walk finds it again: its title and place at each level.
struct Item_Path {
  std::string surface;
  std::vector<std::string> titles;
  std::vector<int> places;
  std::string action;  // the main menu's action name, when the item carries one
};

// What one item did.
struct Step_Seen {
  bool found = false, enabled = false, reached = false;
  std::vector<std::string> shown;  // windows and alerts: "class : title"
  std::string picture;             // what it showed (or the main window after it)
};

std::string Plain(const QString& text) { return QString(text).remove('&').toStdString(); }

bool Separator_Or_Hidden(const QAction* a) { return a->isSeparator() || !a->isVisible(); }

// The leaf items of `menu`, depth first, below `prefix`.
void Leaves(QMenu& menu, const Item_Path& prefix, std::vector<Item_Path>& out) {
  const QList<QAction*> items = menu.actions();
  for (int i = 0; i < int(items.size()); ++i) {
    QAction* a = items[i];
    if (Separator_Or_Hidden(a)) continue;
    Item_Path p = prefix;
    p.titles.push_back(Plain(a->text()));
    p.places.push_back(i);
    if (QMenu* sub = a->menu()) {
      Leaves(*sub, p, out);
      continue;
    }
    p.action = a->property("airdeck_action").toString().toStdString();
    out.push_back(p);
  }
}

// The item of `menu` at `level` of the path: by its title, else by its place.
QAction* Find(QMenu& menu, const Item_Path& path, std::size_t level) {
  const QList<QAction*> items = menu.actions();
  for (QAction* a : items)
    if (!Separator_Or_Hidden(a) && Plain(a->text()) == path.titles[level]) return a;
  const int place = path.places[level];
  return place < int(items.size()) && !Separator_Or_Hidden(items[place]) ? items[place] : nullptr;
}

std::string Describe(QWidget* w) {
  std::string kind = w->property("NQLWindowControllerClass").toString().toStdString();
  if (kind.empty()) kind = w->objectName().toStdString();
  if (kind.empty()) kind = w->metaObject()->className();
  std::string title;
  for (const char* name : {"NQLAlert_Message", "NQLAlert_Info"})
    if (auto* label = w->findChild<QLabel*>(name)) title += (title.empty() ? "" : " / ") + label->text().toStdString();
  if (title.empty()) title = w->windowTitle().toStdString();
  return kind + " : " + title;
}

QPixmap Screen_Picture() {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->grabWindow(0) : QPixmap();
}

class Menu_Walk : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Desktop_Environment::ready()) GTEST_SKIP() << Desktop_Environment::reason();
    ::setenv("AIRDECK_SCENARIO", (road::Env("AIRDECK_TEST_SOURCE_DIR") + "/resources/scenarios/default_world.plist").c_str(), 0);
    // The program runs once per machine: the walk waits (longer than a road test) for a copy that
    // another tree's tests run.
    ::testing::AssertionResult prepared = road::Prepare_Machine();
    for (int i = 0; i < 3 && !prepared; ++i) prepared = road::Prepare_Machine();
    ASSERT_TRUE(prepared);
    ASSERT_TRUE(scratch.Made());
    std::filesystem::create_directories(Folder());
    program = std::make_unique<road::Launched_Program>(loop, app, scratch.Path());
    ASSERT_TRUE(program->Helper_Ready());
    ASSERT_TRUE(program->Launch());
    main = program->parts.Main_Window_Widget();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(testsupport::Pump_Until([&] { return testsupport::Is_On_Screen(main); }, 10000));
    // The simulated modem arrives, as a user's would before the menus are looked at.
    road::Serve_Until([&] { return program->parts.Ready_Device().present && program->parts.Current_Device_SDK_Started(); }, 30.0);
    road::Serve_Until([] { return false; }, 3.0);
  }
  void TearDown() override { program.reset(); }

  QMenu* Main_Menu(const std::string& title) { return program->parts.Main_Menu_Submenu(title); }

  // Asks for a surface's menu: the right-click (through the X server), the tray icon's
  // right-click, or the menu popped up at the main window; false when there is none.
  bool Ask_For(const std::string& surface) {
    if (surface == "right-click") {
      const QPoint at = main->mapToGlobal(QPoint(main->width() / 2, 20));
      testsupport::Pump_Until([&] { return QGuiApplication::topLevelAt(at) == main->windowHandle(); }, 2000);
      Desktop_Environment::x().click(at.x(), at.y(), 3);
      return true;
    }
    if (surface == "tray") {
      QMenu* menu = program->controller->Get_Status_Bar_Menu();
      if (!menu) menu = program->controller->Build_Status_Bar_Menu();
      if (!menu) return false;
      if (tray_Icon_Shown()) {
        const QRect icon = tray_Geometry();
        Desktop_Environment::x().click(icon.center().x(), icon.center().y(), 3);
      } else {
        menu->popup(main->mapToGlobal(QPoint(40, 40)));
      }
      return true;
    }
    QMenu* menu = Main_Menu(surface.substr(std::string("main menu ").size()));
    if (!menu) return false;
    menu->popup(main->mapToGlobal(QPoint(0, 0)));
    return true;
  }

  // Opens a surface's menu and runs `body` with it once it is on the screen. A menu may run a
  // loop of its own (the right-click menu does): the body is started from inside whatever loop
  // runs once the menu shows, and the menu's loop ends after the body. False when no menu came.
  bool With_Open_Menu(const std::string& surface, const std::function<void(QMenu&)>& body) {
    bool started = false, finished = false;
    QTimer poll;
    QElapsedTimer asked;
    asked.start();
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (started || !menu) return;
      if (!testsupport::Is_On_Screen(menu)) {
        // A menu that does not come on the screen in time is closed unseen, so that its own loop
        // cannot hold the walk.
        if (asked.elapsed() > 5000) menu->close();
        return;
      }
      started = true;
      poll.stop();
      body(*menu);
      finished = true;
    });
    poll.start(20);
    if (!Ask_For(surface)) return false;
    testsupport::Pump_Until([&] { return started; }, 4000);
    if (!started) {
      poll.stop();
      return false;
    }
    testsupport::Pump_Until([&] { return finished; }, 120000);
    return finished;
  }

  bool tray_Icon_Shown() { return program->controller->Has_Status_Item() && tray_Geometry().isValid() && !tray_Geometry().isEmpty(); }
  QRect tray_Geometry() {
    QSystemTrayIcon* icon = program->controller->Get_Status_Item();
    return icon ? icon->geometry() : QRect();
  }

  // Closes every open menu.
  void Close_Menus() {
    for (int i = 0; i < 6 && QApplication::activePopupWidget(); ++i) {
      Desktop_Environment::x().pressKey(9);
      testsupport::Pump_Until([&] { return false; }, 80);
    }
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  }

  // Brings the main window back on the screen, as it was before the item.
  void Restore_Main_Window() {
    if (!main->isVisible() || main->isMinimized()) program->controller->showMainWindow();
    if (main->isMinimized()) main->showNormal();
    testsupport::Pump_Until([&] { return testsupport::Is_On_Screen(main); }, 3000);
  }

  // Looks after every window the program shows during the walk (from inside whatever loop runs
  // then: a menu's, a dialog's, a wait's): a new window or alert is noted for the item being
  // walked (or for the time between items), pictured once the window manager shows it and closed:
  // Escape for a modal window (then its close, then the end of its run), else its close.
  void Watch() {
    if (QApplication::activePopupWidget()) return;
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal && fnd::ModalSession::current()) modal = fnd::ModalSession::current()->window();
    std::vector<QWidget*> fresh;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && !baseline.count(w) && !qobject_cast<QMenu*>(w) && w->windowType() != Qt::ToolTip &&
          !w->inherits("QSystemTrayIconSys"))
        fresh.push_back(w);
    if (modal && modal->isVisible() && std::find(fresh.begin(), fresh.end(), modal) == fresh.end()) fresh.push_back(modal);
    for (QWidget* w : fresh) {
      if (noted.count(w)) continue;
      if (!testsupport::Is_On_Screen(w)) return;  // until the window manager shows it
      noted.insert(w);
      last_Change = Clock::now();
      const std::string file = stem + "_" + std::to_string(noted.size()) + ".png";
      Screen_Picture().save(QString::fromStdString(file));
      if (current) {
        current->shown.push_back(Describe(w));
        if (current->picture.empty() || current->picture.find("_menu.png") != std::string::npos) current->picture = file;
      } else {
        between.push_back(Describe(w));
      }
    }
    if (modal && modal->isVisible()) {
      if (escaping != modal) {
        escaping = modal;
        modal->activateWindow();
        Desktop_Environment::x().pressKey(9);  // Escape
        escape_Sent = Clock::now();
      } else if (Clock::now() - escape_Sent > std::chrono::milliseconds(1500)) {
        modal->close();
        if (Clock::now() - escape_Sent > std::chrono::milliseconds(4000)) fnd::ModalSession::abort();
      }
      last_Change = Clock::now();
      return;
    }
    for (QWidget* w : fresh)
      if (noted.count(w) && w->isVisible()) {
        w->close();
        last_Change = Clock::now();
      }
  }

  // One step: opens the surface's menu and, with the pointer, the submenus on the item's way, and
  // clicks the item; then waits until nothing new has come for a while (Watch() looks after what
  // the item showed).
  Step_Seen Walk_Item(const Item_Path& path, int number) {
    Step_Seen seen;
    stem = Folder() + "menu_walk_" + Walk_Name() + "_" + std::to_string(number);
    noted.clear();
    current = &seen;
    const bool opened = With_Open_Menu(path.surface, [&](QMenu& top) {
      QMenu* menu = &top;
      QAction* item = nullptr;
      for (std::size_t level = 0; level < path.titles.size() && menu; ++level) {
        item = Find(*menu, path, level);
        if (!item) break;
        const QPoint at = menu->mapToGlobal(menu->actionGeometry(item).center());
        Desktop_Environment::x().movePointer(at.x(), at.y());
        if (level + 1 == path.titles.size()) break;
        QMenu* sub = item->menu();
        if (!sub) {
          item = nullptr;
          break;
        }
        if (!testsupport::Pump_Until([&] { return sub->isVisible() && testsupport::Is_On_Screen(sub); }, 800)) {
          Desktop_Environment::x().click(at.x(), at.y());
          testsupport::Pump_Until([&] { return sub->isVisible() && testsupport::Is_On_Screen(sub); }, 2000);
        }
        menu = sub->isVisible() ? sub : nullptr;
      }
      if (!item || !menu) {
        Close_Menus();
        return;
      }
      seen.found = true;
      seen.enabled = item->isEnabled();
      testsupport::Pump_Until([] { return false; }, 150);
      Screen_Picture().save(QString::fromStdString(stem + "_menu.png"));
      seen.picture = stem + "_menu.png";
      if (!seen.enabled) {
        Close_Menus();
        return;
      }
      bool triggered = false;
      QMetaObject::Connection reached = QObject::connect(item, &QAction::triggered, [&] { triggered = true; });
      last_Change = Clock::now();
      const QPoint at = menu->mapToGlobal(menu->actionGeometry(item).center());
      Desktop_Environment::x().click(at.x(), at.y());
      // Done once no menu, dialog or new window has been up for a while.
      const auto started = Clock::now();
      testsupport::Pump_Until([&] {
        const bool quiet = !QApplication::activePopupWidget() && !QApplication::activeModalWidget() &&
                           Clock::now() - last_Change > std::chrono::milliseconds(1200);
        return (quiet && Clock::now() - started > std::chrono::milliseconds(1500)) || app.isTerminated();
      }, 60000);
      if (item) QObject::disconnect(reached);
      seen.reached = triggered;
    });
    if (opened && !app.isTerminated()) {
      if (seen.enabled && seen.shown.empty()) {
        Screen_Picture().save(QString::fromStdString(stem + ".png"));
        seen.picture = stem + ".png";
      }
      Close_Menus();
      Restore_Main_Window();
    }
    current = nullptr;
    return seen;
  }

  // Lays the pictures out in sheets of twelve with their captions.
  static void Contact_Sheets(const std::vector<std::pair<std::string, std::string>>& pictures) {
    const int columns = 3, rows = 4, w = 560, h = 360, caption = 34;
    for (std::size_t first = 0, sheet = 1; first < pictures.size(); first += columns * rows, ++sheet) {
      QImage page(columns * w, rows * (h + caption), QImage::Format_RGB32);
      page.fill(Qt::white);
      QPainter p(&page);
      QFont f = p.font();
      f.setPixelSize(13);
      p.setFont(f);
      for (std::size_t i = first; i < pictures.size() && i < first + columns * rows; ++i) {
        const int cell = int(i - first), x = (cell % columns) * w, y = (cell / columns) * (h + caption);
        const QImage picture(QString::fromStdString(pictures[i].second));
        if (!picture.isNull())
          p.drawImage(QRect(x + 4, y + caption, w - 8, h - 4), picture.scaled(w - 8, h - 4, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        p.setPen(Qt::black);
        p.drawText(QRect(x + 4, y + 2, w - 8, caption - 2), Qt::TextWordWrap, QString::fromStdString(pictures[i].first));
      }
      p.end();
      page.save(QString::fromStdString(Folder() + "menu_walk_" + Walk_Name() + "_sheet_" + std::to_string(sheet) + ".png"));
    }
  }

  fnd::RunLoop& loop = fnd::RunLoop::main();
  fnd::QtBridge bridge{loop};
  fnd::Application app{loop, fnd::Application::Driver::Qt};
  road::Scratch_Folder scratch{"airdeck-walk"};
  std::unique_ptr<road::Launched_Program> program;
  QWidget* main = nullptr;
  // What Watch() keeps: the item being walked (null between items) and its pictures' stem, the
  // windows noted for it, when something last came or went, the modal window sent Escape.
  Step_Seen* current = nullptr;
  std::string stem = Folder() + "menu_walk_" + Walk_Name() + "_0";
  std::set<QWidget*> noted;
  Clock::time_point last_Change = Clock::now();
  QPointer<QWidget> escaping;
  Clock::time_point escape_Sent = Clock::now();
  std::vector<std::string> between;  // windows that came between items
  std::set<QWidget*> baseline;       // the windows on the screen when the walk began
};

TEST_F(Menu_Walk, EveryItemOfEveryMenuOnce) {
  // The items, as each menu holds them now.
  const std::vector<std::string> surfaces = {"right-click", "tray", "main menu File", "main menu " + program->controller->Get_Multilanguage_String("kToolsMenuItemTitle"),
                                             "main menu Window", "main menu " + program->controller->Get_Multilanguage_String("kHelpMenuItemTitle")};
  std::vector<Item_Path> items;
  for (const std::string& surface : surfaces) {
    Item_Path top;
    top.surface = surface;
    const bool opened = With_Open_Menu(surface, [&](QMenu& menu) {
      Leaves(menu, top, items);
      Close_Menus();
    });
    if (!opened) ADD_FAILURE() << "the " << surface << " menu did not open";
    if (surface == "tray") std::printf("tray: %s\n", tray_Icon_Shown() ? "the icon in the desktop's tray" : "no tray on this desktop");
  }
  // Quit is the walk's last item, once.
  std::vector<Item_Path> walk;
  std::optional<Item_Path> quit;
  for (const Item_Path& p : items) {
    if (p.action == "verifyTerminate:" || (!p.titles.empty() && p.titles.back() == "Quit")) {
      if (!quit) quit = p;
      continue;
    }
    walk.push_back(p);
  }
  if (quit) walk.push_back(*quit);

  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible()) baseline.insert(w);
  baseline.insert(main);
  QTimer watcher;
  QObject::connect(&watcher, &QTimer::timeout, [&] { Watch(); });
  watcher.start(40);
  std::ofstream report(Folder() + "menu_walk_" + Walk_Name() + ".txt");
  std::vector<std::pair<std::string, std::string>> pictures;
  int number = 0;
  for (const Item_Path& p : walk) {
    ++number;
    std::string where = p.surface;
    for (const std::string& t : p.titles) where += " > " + t;
    const Step_Seen seen = Walk_Item(p, number);
    std::string line = std::to_string(number) + ". " + where + " [" + (p.action.empty() ? "-" : p.action) + "] " +
                       (!seen.found ? "NOT FOUND" : !seen.enabled ? "disabled" : seen.reached ? "chosen" : "CLICK DID NOT REACH IT");
    for (const std::string& s : seen.shown) line += " | " + s;
    if (!app.isTerminated())
      line += " (main window " + std::to_string(main->width()) + "x" + std::to_string(main->height()) + ", opacity " +
              QString::number(main->windowOpacity(), 'f', 2).toStdString() + (main->isVisible() ? "" : ", hidden") + ")";
    for (const std::string& b : between) line += " | between items: " + b;
    between.clear();
    report << line << "\n";
    report.flush();
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    EXPECT_TRUE(seen.found) << where;
    if (seen.found && seen.enabled) EXPECT_TRUE(seen.reached) << where;
    if (!seen.picture.empty()) pictures.push_back({line, seen.picture});
    if (app.isTerminated()) break;
  }
  Contact_Sheets(pictures);
  EXPECT_TRUE(app.isTerminated() || road::Serve_Until([&] { return app.isTerminated(); }, 30.0)) << "Quit did not end the program";
}

}  // namespace
