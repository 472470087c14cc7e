// The skinned window on a desktop with a window manager (Xvfb and IceWM): its shape lets clicks
// through transparent pixels, it drags by its title region and resizes with its aspect, shows a
// tooltip on hover after the delay (only where the window is not covered, and only the balloon),
// and takes the typed service codes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <cstdlib>
#include <memory>

#include "foundation/QtBridge.h"
#include "skin/Custom_Window.h"
#include "skin/Main_Window_Item_Keys.h"
#include "skin/Skin_Screen_Geometry.h"
#include "skin/Tooltips_Display.h"
#include "support/Default_Skin_Support.h"
#include "support/X_Desktop.h"

namespace {

namespace k = skin::main_window_keys;

// One desktop (Xvfb with IceWM) and one application for the whole program, made before any widget;
// Qt drives the main run loop.
const auto* const g_Desktop = ::testing::AddGlobalTestEnvironment(new testsupport::Desktop_Environment);

// Runs Qt's events (and with them the run loop) until `done` or `seconds` pass.
template <class F>
bool Pump_Until(F done, double seconds) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > seconds * 1000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

void Pump(double seconds) {
  Pump_Until([] { return false; }, seconds);
}

// The default skin in a shaped window at Qt position (100, 100), with a title-bar drag region.
struct Skinned_Window : ::testing::Test {
  void SetUp() override {
    if (!testsupport::Desktop_Environment::ready()) GTEST_SKIP() << testsupport::Desktop_Environment::reason();
    bridge = std::make_unique<fnd::QtBridge>();
    controller.shift = true;
    loader = skin::Interface_Skin_Loading::Create();
    ASSERT_TRUE(loader);
    controller.loader = loader.get();
    ASSERT_TRUE(loader->Load_All_Supported_Skin_Panels_From_XML());
    const skin::Skin_Point origin = skin::Screen_Point_From_Qt(QPointF(100, 100 + 290));
    window = std::make_unique<skin::Custom_Window>(origin.x, origin.y, 442, 290);
    controller.current_Window = window.get();
    view = new skintest::Test_Skin_View(window.get());
    view->resize(442, 290);
    view->Initialize();
    view->Force_Load_And_Attach_Of_All_Visible_Window_Items(std::nullopt);
    skintest::Show_Technology_Panel(*view, skintest::Technology_Panel::Panel_4G);
    title = {0, 256, 442, 34};
    view->Register_New_Hardwired_Interface_List(1, &title, &title, &title_State);
    window->Set_Window_Shape_From_Alpha(loader->Get_Main_Window_Ref()->Current()->Get_Window_Backdrop_Art_Image());
    window->makeKeyAndOrderFront();
    ASSERT_TRUE(Pump_Until([&] { return window->isVisible() && window->geometry().topLeft() == QPoint(100, 100); }, 5));
    Pump(0.2);
  }
  void TearDown() override {
    window.reset();
    controller.loader = nullptr;
    bridge.reset();
  }
  std::unique_ptr<fnd::QtBridge> bridge;
  // Moves the real pointer off the window, then to `global`, and waits for the tooltip there.
  skin::Tooltips_Display* Point_At_And_Wait_For_Tooltip(QPoint global) {
    QCursor::setPos(QPoint(20, 20));  // off the window first
    view->mouse_On_Screen = skin::Screen_Point_From_Qt(QPointF(20, 20));
    Pump(0.3);
    view->mouse_On_Screen = skin::Screen_Point_From_Qt(QPointF(global));
    QCursor::setPos(global);
    Pump_Until([&] { return view->Get_Current_Tooltip_Window() && view->Get_Current_Tooltip_Window()->isVisible(); }, 3);
    return view->Get_Current_Tooltip_Window();
  }
  void Mouse(QEvent::Type type, QPoint local, Qt::MouseButtons buttons = Qt::NoButton,
             Qt::MouseButton button = Qt::NoButton) {
    QMouseEvent e(type, QPointF(local), QPointF(view->mapToGlobal(local)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(view, &e);
  }

  skintest::Built_Bundle bundle;
  skintest::Window_Controller controller;
  std::unique_ptr<skin::Interface_Skin_Loading> loader;
  std::unique_ptr<skin::Custom_Window> window;
  skintest::Test_Skin_View* view = nullptr;
  skin::Skin_Rect title;
  std::uint32_t title_State = 0;
};

TEST_F(Skinned_Window, TransparentCornersAreNotTheWindows) {
  // A plain window under the skin's whole rectangle.
  QWidget under;
  under.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  under.setGeometry(100, 100, 442, 290);
  under.show();
  window->raise();
  ASSERT_TRUE(Pump_Until([&] { return under.isVisible(); }, 5));
  // The X server answers for the point; give it time to map and stack both windows.
  auto skin_At = [&](QPoint p) {
    QWidget* w = QApplication::widgetAt(p);
    return w == view || (w && view->isAncestorOf(w));
  };
  EXPECT_TRUE(Pump_Until([&] { return skin_At(QPoint(100 + 221, 100 + 145)); }, 5)) << "the body is the window's";
  EXPECT_TRUE(Pump_Until([&] { return QApplication::widgetAt(QPoint(101, 101)) == &under; }, 5))
      << "the top-left corner lets the click through";
  QImage shot = window->grab().toImage();
  shot.save(QString::fromStdString(skintest::Screenshot_Dir() + "/xvfb_skinned_window.png"));
}

TEST_F(Skinned_Window, DragsByItsTitleRegion) {
  Mouse(QEvent::MouseButtonPress, {60, 15}, Qt::LeftButton, Qt::LeftButton);
  EXPECT_TRUE(view->Determine_Window_Dragging_Or_Resizing());
  Mouse(QEvent::MouseMove, {90, 35}, Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, {60, 15}, Qt::NoButton, Qt::LeftButton);
  EXPECT_TRUE(Pump_Until([&] { return window->geometry().topLeft() == QPoint(130, 120); }, 5))
      << window->geometry().x() << "," << window->geometry().y();
  EXPECT_FALSE(view->Determine_Window_Dragging_Or_Resizing());
  EXPECT_EQ(controller.drags_Finished, 1);
  // A press on the panel (no region there) does not move the window.
  Mouse(QEvent::MouseButtonPress, {200, 150}, Qt::LeftButton, Qt::LeftButton);
  Mouse(QEvent::MouseMove, {260, 190}, Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, {260, 190}, Qt::NoButton, Qt::LeftButton);
  Pump(0.3);
  EXPECT_EQ(window->geometry().topLeft(), QPoint(130, 120));
}

TEST_F(Skinned_Window, ResizesKeepingItsAspect) {
  skin::Skin_Mouse_Event start;
  start.location_On_Screen = skin::Screen_Point_From_Qt(QPointF(541, 389));
  view->Start_Self_Window_Drag_Resize(start, {221, 145}, {884, 580});
  skin::Skin_Mouse_Event move = start;
  move.location_On_Screen = skin::Screen_Point_From_Qt(QPointF(541 + 44, 389 + 10));
  view->mouseDragged(move);
  view->Stop_Self_Window_Drag_Resize();
  ASSERT_TRUE(Pump_Until([&] { return window->geometry().width() == 486; }, 5)) << window->geometry().width();
  EXPECT_EQ(window->geometry().height(), 319);
  EXPECT_EQ(window->geometry().topLeft(), QPoint(100, 100)) << "the top edge stays";
  EXPECT_EQ(controller.resizes_Finished, 1);
}

TEST_F(Skinned_Window, ShowsATooltipAfterHoveringASecond) {
  std::string key;
  auto connect = view->Get_Visible_Item_Via_Partial_End_Key(std::string(k::k_Wimax_Connect_End), &key, 0);
  ASSERT_TRUE(connect);
  const skin::Skin_Point c = connect->Get_Current_Center_In_View(view);
  const QPoint local(int(c.x), int(view->height() - c.y));
  view->mouse_On_Screen = skin::Screen_Point_From_Qt(QPointF(view->mapToGlobal(local)));
  Mouse(QEvent::MouseMove, local);
  Pump(0.5);
  EXPECT_EQ(view->Get_Current_Tooltip_Window(), nullptr) << "not before the delay";
  ASSERT_TRUE(Pump_Until([&] { return view->Get_Current_Tooltip_Window() != nullptr; }, 3));
  EXPECT_EQ(view->Get_Current_Tooltip_Str(), "Disconnect from the network");
  skin::Tooltips_Display* tip = view->Get_Current_Tooltip_Window();
  ASSERT_TRUE(Pump_Until([&] { return tip->isVisible(); }, 2));
  tip->grab().toImage().save(QString::fromStdString(skintest::Screenshot_Dir() + "/xvfb_tooltip.png"));
  // The arrow's tip touches the button's centre.
  const QRect g = tip->geometry();
  EXPECT_LE(std::abs(g.top() - view->mapToGlobal(local).y()), 1) << "opens below the point";
}

// The real pointer (moved on the X server) over a button and over a byte count: the tooltip opens
// after the delay and stays open although its window now lies between the pointer and the view.
// The 3G byte texts share the 4G ones' places and stay blank, as the main window leaves them.
TEST_F(Skinned_Window, TooltipsUnderTheRealPointerStayOpen) {
  for (auto key : {k::k_Bytes_Received, k::k_Bytes_Sent, k::k_Bytes_Total})
    view->Update_Textfield_In_Panel("", std::string(key));
  view->Attach_Deferred_Skin_View_Items();
  struct Case {
    const char* name;
    std::string key;
    const char* tip;
  } cases[] = {{"connect_button", "", "Disconnect from the network"},
               {"bytes_received", std::string(k::k_Wimax_Bytes_Received), "Bytes received"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string key = c.key;
    skin::Skin_Item_Protocol* item = key.empty()
                                         ? view->Get_Visible_Item_Via_Partial_End_Key(std::string(k::k_Wimax_Connect_End), &key, 0).get()
                                         : view->Get_Item_Item_Via_Key(key).get();
    ASSERT_NE(item, nullptr);
    const skin::Skin_Point c_In_View = item->Get_Current_Center_In_View(view);
    const QPoint global = view->mapToGlobal(QPoint(int(c_In_View.x), int(view->height() - c_In_View.y)));
    skin::Tooltips_Display* tip = Point_At_And_Wait_For_Tooltip(global);
    ASSERT_NE(tip, nullptr) << "no tooltip";
    EXPECT_EQ(view->Get_Current_Tooltip_Str(), c.tip);
    // A second later the same tooltip is still open.
    Pump(1.0);
    EXPECT_EQ(view->Get_Current_Tooltip_Window(), tip) << "the tooltip closed under the pointer";
    if (view->Get_Current_Tooltip_Window() == tip && tip->isVisible()) {
      const QRect area = window->frameGeometry().united(tip->frameGeometry());
      QScreen* screen = window->screen();
      screen->grabWindow(0, area.x(), area.y(), area.width(), area.height())
          .save(QString::fromStdString(skintest::Screenshot_Dir() + "/xvfb_tooltip_" + c.name + ".png"));
    }
  }
  QCursor::setPos(QPoint(20, 20));
  view->mouse_On_Screen.reset();
}

// The real pointer over a button: the tooltip draws only its balloon (the screen around it shows
// through, no black box), and when another window comes up over the main window under the pointer,
// the tooltip closes and no other one opens over that window.
TEST_F(Skinned_Window, TooltipsAreTheBalloonOnlyAndStayOffAWindowThatCoversTheMainWindow) {
  std::string key;
  auto connect = view->Get_Visible_Item_Via_Partial_End_Key(std::string(k::k_Wimax_Connect_End), &key, 0);
  ASSERT_TRUE(connect);
  const skin::Skin_Point c = connect->Get_Current_Center_In_View(view);
  const QPoint global = view->mapToGlobal(QPoint(int(c.x), int(view->height() - c.y)));
  QPointer<skin::Tooltips_Display> tip = Point_At_And_Wait_For_Tooltip(global);
  ASSERT_TRUE(tip) << "no tooltip";
  Pump(0.5);
  testsupport::Save_Screen_Screenshot("xvfb_tooltip_balloon");
  // A corner of the tooltip's window lies outside the balloon: the same pixel with the tooltip up
  // and without it.
  const QRect area = tip->frameGeometry();
  const QPoint corner = area.topLeft() + QPoint(2, 2);
  QScreen* screen = window->screen();
  const QRgb with_Tip = screen->grabWindow(0, corner.x(), corner.y(), 1, 1).toImage().pixel(0, 0);
  tip->hide();
  Pump(0.2);
  const QRgb without_Tip = screen->grabWindow(0, corner.x(), corner.y(), 1, 1).toImage().pixel(0, 0);
  EXPECT_EQ(with_Tip, without_Tip) << "the tooltip's window shows outside its balloon";
  tip->show();
  Pump(0.2);

  // Another program's window comes up over the main window, under the pointer.
  QWidget cover;
  cover.setWindowTitle("Another program");
  cover.setGeometry(QRect(global - QPoint(150, 80), QSize(300, 160)));
  cover.show();
  ASSERT_TRUE(Pump_Until([&] { return testsupport::Is_On_Screen(&cover) && testsupport::Is_Stacked_Above(&cover, window.get()); }, 3));
  EXPECT_TRUE(Pump_Until([&] { return !view->Get_Current_Tooltip_Window(); }, 3)) << "the tooltip stayed over the other window";
  Pump(1.5);
  EXPECT_EQ(view->Get_Current_Tooltip_Window(), nullptr) << "a tooltip opened over the other window";
  testsupport::Save_Screen_Screenshot("xvfb_tooltip_covered");
  QCursor::setPos(QPoint(20, 20));
  view->mouse_On_Screen.reset();
}

TEST_F(Skinned_Window, TypedServiceCodesReachTheDispatcher) {
  for (QChar ch : QString("##GWB#")) {
    const int key = ch == '#' ? Qt::Key_NumberSign : Qt::Key_A + (ch.unicode() - 'A');
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(view, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(view, &up);
  }
  EXPECT_EQ(controller.dispatched, std::vector<std::string>{"##GWB#"});
  EXPECT_EQ(view->Get_Keyboard_Fifo(), "");
}

}  // namespace
