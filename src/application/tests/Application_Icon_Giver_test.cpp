// The application's icon given after the main window's first frame: not while only the main window
// shows, to every window when it is given, at once when another window shows first, once only, and
// never over an icon the program already has.

#include "application/Application_Icon_Giver.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPixmap>
#include <QWidget>
#include <memory>
#include <string>

#include "app_services/tests/support/Alert_Driver.h"
#include "application/tests/support/Window_Shot.h"

namespace {

using application::Application_Icon_Giver;

// An icon of two sizes, as the bundle's, of one colour.
QIcon Two_Size_Icon(QColor colour) {
  QIcon icon;
  for (int size : {16, 32}) {
    QPixmap pixmap(size, size);
    pixmap.fill(colour);
    icon.addPixmap(pixmap);
  }
  return icon;
}

void Show(QWidget& window) {
  window.show();
  QApplication::processEvents();
}

class ApplicationIconGiver : public ::testing::Test {
 protected:
  void SetUp() override {
    app::testing::gui();
    QApplication::setWindowIcon(QIcon());
  }
  void TearDown() override { QApplication::setWindowIcon(QIcon()); }

  // The giver for `main_Window`, counting how often it makes the icon.
  std::unique_ptr<Application_Icon_Giver> Giver(QWidget* main_Window) {
    return std::make_unique<Application_Icon_Giver>(main_Window, [this] {
      ++made;
      return Two_Size_Icon(Qt::red);
    });
  }
  int made = 0;
};

TEST_F(ApplicationIconGiver, TheMainWindowShowsWithoutItAndEveryWindowHasItOnceGiven) {
  QWidget main_Window, other;
  main_Window.resize(120, 80);
  auto giver = Giver(&main_Window);
  Show(main_Window);
  // A widget inside the main window is no window of its own.
  QWidget child(&main_Window);
  Show(child);
  EXPECT_TRUE(QApplication::windowIcon().isNull());
  EXPECT_TRUE(main_Window.windowIcon().isNull());
  EXPECT_FALSE(giver->Given());
  giver->Give();
  giver->Give();
  EXPECT_TRUE(giver->Given());
  EXPECT_EQ(made, 1);
  EXPECT_EQ(main_Window.windowIcon().availableSizes().size(), 2u);
  EXPECT_EQ(other.windowIcon().availableSizes().size(), 2u);
  // Given once: a window that shows later takes it as Qt gives it, without another making.
  Show(other);
  EXPECT_EQ(made, 1);
  application_test::Shot(&main_Window, "icon_giver_main_window_given");
}

TEST_F(ApplicationIconGiver, AnotherWindowThatShowsFirstGivesItAtItsShow) {
  struct Case {
    const char* name;
    Qt::WindowFlags flags;
  };
  for (const Case& c : {Case{"window", Qt::Window}, Case{"dialog", Qt::Dialog}, Case{"tool_window", Qt::Tool}}) {
    SCOPED_TRACE(c.name);
    QApplication::setWindowIcon(QIcon());
    made = 0;
    QWidget main_Window;
    auto giver = Giver(&main_Window);
    QWidget alert(nullptr, c.flags);
    alert.resize(100, 60);
    Show(alert);
    EXPECT_TRUE(giver->Given());
    EXPECT_EQ(made, 1);
    EXPECT_EQ(alert.windowIcon().availableSizes().size(), 2u);
    EXPECT_EQ(main_Window.windowIcon().availableSizes().size(), 2u);
    application_test::Shot(&alert, std::string("icon_giver_shown_first_") + c.name);
    alert.hide();
  }
}

TEST_F(ApplicationIconGiver, AnIconTheProgramHasAlreadyStays) {
  QApplication::setWindowIcon(Two_Size_Icon(Qt::blue));
  const qint64 before = QApplication::windowIcon().cacheKey();
  QWidget main_Window;
  auto giver = Giver(&main_Window);
  giver->Give();
  EXPECT_EQ(made, 0);
  EXPECT_EQ(QApplication::windowIcon().cacheKey(), before);
}

// Dropped before it gave the icon, it watches no more: a window shown afterwards gets none.
TEST_F(ApplicationIconGiver, DroppedItGivesNothing) {
  QWidget main_Window, other;
  Giver(&main_Window).reset();
  Show(other);
  EXPECT_EQ(made, 0);
  EXPECT_TRUE(QApplication::windowIcon().isNull());
}

}  // namespace
