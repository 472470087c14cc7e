// The main window's Qt events reach the controller's window callbacks, and a control-key press
// reaches the menu's key-equivalent check exactly once.

#include "application/Main_Window_Events.h"

#include <QApplication>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QWidget>
#include <QWindowStateChangeEvent>

#include <gtest/gtest.h>

#include "application/TarvelCMAppDelegate.h"
#include "application/tests/support/Recording_Controller_Parts.h"
#include "foundation/Clock.h"

namespace {

using application::Main_Window_Events;
using application::TarvelCMAppDelegate;
using application_test::Recording_Controller_Parts;

// Qt events are built by hand and sent straight to a plain widget; the Main_Window_Events attached
// to it passes them to a real controller, whose state and recorded calls are then checked. No
// event loop runs here, so each effect must be in place when sendEvent returns. argc and argv sit
// at namespace scope because QApplication refers to them for its whole life.
int argc = 1;
char arg0[] = "Main_Window_Events_test";
char* argv[] = {arg0, nullptr};

QApplication& App() {
  // Qt allows one application object per process, so the tests share this one; it is never deleted
  // and outlives each fixture.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

class MainWindowEvents : public ::testing::Test {
 protected:
  MainWindowEvents() {
    window->setWindowTitle("airdeck");
    new Main_Window_Events(controller, *window, true);  // a child of the window
  }
  QApplication& app = App();
  std::shared_ptr<fnd::ManualClock> clock = fnd::ManualClock::make();
  fnd::RunLoop loop{clock};
  Recording_Controller_Parts parts;
  TarvelCMAppDelegate controller{parts, loop};
  // Declared last, so it is made after the QApplication that a widget needs, and destroyed first,
  // taking its Main_Window_Events child with it while the controller given to that child still
  // exists.
  std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
};

TEST_F(MainWindowEvents, WindowEventsBecomeCallbacks) {
  QEvent activate(QEvent::WindowActivate);
  QApplication::sendEvent(window.get(), &activate);
  EXPECT_TRUE(controller.Get_Main_Window_Definitely_Key_Window());
  EXPECT_EQ(parts.windows_Items, std::vector<std::string>{"airdeck"});

  parts.content_Size = std::make_pair(884.0, 580.0);
  parts.shape_Size = {442, 290};
  // 884 / 442 and 580 / 290 both give the expected scale of 2.
  QResizeEvent resize(QSize(884, 580), QSize(442, 290));
  QApplication::sendEvent(window.get(), &resize);
  EXPECT_FLOAT_EQ(controller.Get_Saved_Preference_Scale_X(), 2.0f);
  EXPECT_FLOAT_EQ(controller.Get_Saved_Preference_Scale_Y(), 2.0f);

  QEvent deactivate(QEvent::WindowDeactivate);
  QApplication::sendEvent(window.get(), &deactivate);
  EXPECT_FALSE(controller.Get_Main_Window_Definitely_Key_Window());
  EXPECT_EQ(parts.count("Backpanel_Window_Did_Resign_Key"), 1);

  controller.Receive_Application_Did_Become_Active();
  window->setWindowState(Qt::WindowMinimized);
  // The event carries only the old state, so the new one has to be set on the widget before it is
  // sent.
  QWindowStateChangeEvent minimised(Qt::WindowNoState);
  QApplication::sendEvent(window.get(), &minimised);
  EXPECT_FALSE(controller.Get_Time_Application_Became_Active_Again());
  window->setWindowState(Qt::WindowNoState);
  QWindowStateChangeEvent restored(Qt::WindowMinimized);
  QApplication::sendEvent(window.get(), &restored);
  EXPECT_TRUE(controller.Get_Time_Application_Became_Active_Again());

  parts.ready.present = true;
  QCloseEvent close;
  QApplication::sendEvent(window.get(), &close);
  EXPECT_EQ(parts.count("Ready_Device_Stop_NMEA_Stream"), 1);
}

TEST_F(MainWindowEvents, ControlKeyReachesTheKeyEquivalentCheckOnce) {
  QEvent activate(QEvent::WindowActivate);
  QApplication::sendEvent(window.get(), &activate);
  QKeyEvent plain(QEvent::KeyPress, Qt::Key_M, Qt::NoModifier, "m");
  QApplication::sendEvent(window.get(), &plain);
  EXPECT_EQ(parts.count("Miniaturize_Main_Window"), 0);
  // Control with M yields the text "\r", not "m". The exact count of 1 also fails if two routes
  // handle the same press.
  QKeyEvent control_M(QEvent::KeyPress, Qt::Key_M, Qt::ControlModifier, "\r");
  QApplication::sendEvent(window.get(), &control_M);
  EXPECT_EQ(parts.count("Miniaturize_Main_Window"), 1);
}

}  // namespace
