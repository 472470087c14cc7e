// The controller's side of the main window: a window saved off-screen comes back on screen, zoom
// stays within its limits with the window size following, translucency limits, the quit question,
// the status-bar menu, the special keys, the connect toggles, the web areas and the advert timer.
// Real widgets on Qt's offscreen screen (800 x 600); screenshots go to the build tree.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <cmath>
#include <filesystem>
#include <limits>

#include "application/Main_Window_Parts.h"
#include "application/TarvelCMAppDelegate.h"
#include "application/tests/support/Main_Window_Parts_Defaults.h"
#include "application/tests/support/Recording_Controller_Parts.h"
#include "foundation/Bundle.h"
#include "foundation/Clock.h"

namespace {

using application::Attached_Device_State;
using application::Main_Window_Parts;
using application::TarvelCMAppDelegate;
using application::Toggle_Device_State;
using application_test::Recording_Controller_Parts;

// Creates the QApplication on first use and returns the same one afterwards. It has to exist
// before any widget is made, so SetUp calls it first. The static argc and argv must live as long
// as the application, which is not deleted.
QApplication& Qt_App() {
  static int argc = 1;
  static char name[] = "window_placement_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Gives the path of a picture below the build directory named by the environment, or below the
// current directory if the variable is not set, and creates the folder when needed.
std::filesystem::path Screenshot_Path(const std::string& name) {
  const char* binary = std::getenv("AIRDECK_TEST_BINARY_DIR");
  // getenv returns a null pointer for an unset variable, which must not be turned into a path.
  std::filesystem::path dir = std::filesystem::path(binary ? binary : ".") / "screenshots";
  std::filesystem::create_directories(dir);
  return dir / (name + ".png");
}

// What the controller asked of the objects around the window.
class Recording_Main_Window_Parts : public application::Main_Window_Parts_Defaults {
 public:
  // Holds requests in the order they came. Queries, the two section setters and the stored zoom,
  // translucency and location values are not entered here, which is why some tests can compare the
  // complete list with one or two entries.
  std::vector<std::string> calls;
  // The skin's natural size, against which the zoom is measured: a window of 300 x 200 is at 2.0.
  // Resetting the value also makes Has_View answer false.
  std::optional<skin::Skin_Size> unscaled{skin::Skin_Size{150, 100}};
  std::vector<float> zooms, translucencies;
  std::vector<std::pair<float, float>> locations;
  bool tray = false;
  bool middle = false, bottom = false;
  bool valid_Connection = false;
  bool connect_Answer = true;
  Toggle_Device_State current;
  std::map<std::string, Attached_Device_State> attached;
  bool dual_Serves_CDMA = false;
  std::vector<std::string> opened;

  int count(const std::string& c) const { return int(std::count(calls.begin(), calls.end(), c)); }

  bool Has_View() override { return unscaled.has_value(); }
  std::optional<skin::Skin_Size> View_Unscaled_Window_Shape_Size() override { return unscaled; }
  void View_Reset_Tracking_Rect(bool) override { calls.push_back("View_Reset_Tracking_Rect"); }
  void View_Set_Redisplay_Needed() override { calls.push_back("View_Set_Redisplay_Needed"); }
  bool Shows_Middle_Window_Section() override { return middle; }
  bool Shows_Bottom_Window_Section() override { return bottom; }
  void Set_Shows_Middle_Window_Section(bool s) override { middle = s; }
  void Set_Shows_Bottom_Window_Section(bool s) override { bottom = s; }
  void Connect_Web_View_Items() override { calls.push_back("Connect_Web_View_Items"); }
  void Reposition_And_Restate_Service_Panels() override { calls.push_back("Reposition_And_Restate_Service_Panels"); }
  // The argument becomes part of the recorded name, so a refresh that shows the advert can be
  // counted separately from one that hides it.
  void Refresh_Advert_Web_View_Item(bool show) override {
    calls.push_back(std::string("Refresh_Advert_Web_View_Item_") + (show ? "YES" : "NO"));
  }
  Toggle_Device_State Current_Device() override { return current; }
  void User_Connect() override { calls.push_back("User_Connect"); }
  void User_Disconnect() override { calls.push_back("User_Disconnect"); }
  void Set_User_Connect_Pending(const std::string& c) override { calls.push_back("Set_User_Connect_Pending " + c); }
  bool Connect_Button_Action() override {
    calls.push_back("Connect_Button_Action");
    return connect_Answer;
  }
  // The index operator creates a default state for a category that was not set up, and the tests
  // use that as "no such device".
  Attached_Device_State Attached_Device(const std::string& category, bool) override { return attached[category]; }
  // The setting affects "CDMA Devices" alone, so a question about another category is answered
  // with false even while it is on.
  bool Dual_Mode_Device_Serves(const std::string& category) override { return dual_Serves_CDMA && category == "CDMA Devices"; }
  void Set_Attached_Device_In_Use(const std::string& category, bool, bool in_Use) override {
    calls.push_back("In_Use " + category + (in_Use ? " YES" : " NO"));
  }
  void Wake_Attached_Device(const std::string& category) override { calls.push_back("Wake " + category); }
  void Set_Attached_Device_As_GPS_Device(const std::string& category, bool, bool current_Device) override {
    calls.push_back("GPS " + category + (current_Device ? " set" : " clear"));
  }
  bool Any_Valid_Connection() override { return valid_Connection; }
  void changeWindowZoom(float z) override { zooms.push_back(z); }
  void changeWindowTranslucency(float t) override { translucencies.push_back(t); }
  void changeWindowDesiredLocation(float x, float y) override { locations.emplace_back(x, y); }
  bool System_Tray_Available() override { return tray; }
  bool status_Wanted = true;
  bool Status_Item_Wanted() override { return status_Wanted; }
  bool Open_Web_Address(const std::string& url) override {
    opened.push_back(url);
    return true;
  }
};

// Extends the recording object with a real widget, the recorder above and a set of menus, so that
// one test can check true window geometry and recorded requests together.
class Window_Parts : public Recording_Controller_Parts {
 public:
  // Not owned: the fixture holds the widget. A null pointer plays the controller without a window.
  QWidget* window = nullptr;
  Recording_Main_Window_Parts main;
  std::map<std::string, QMenu*> submenus;
  QWidget* Main_Window_Widget() override { return window; }
  // Looks the title up with find instead of the index operator, so that asking for an unknown menu
  // returns null and adds no entry.
  QMenu* Main_Menu_Submenu(const std::string& title) override {
    auto m = submenus.find(title);
    return m == submenus.end() ? nullptr : m->second;
  }
  application::Main_Window_Parts* Get_Main_Window_Parts() override { return &main; }
};

// The edition under test, with its stretching answer, feature file and web HTML set by the test.
class Test_Controller : public TarvelCMAppDelegate {
 public:
  using TarvelCMAppDelegate::TarvelCMAppDelegate;
  // Read through the override at the moment the controller asks, so a test can change it between
  // two calls on the same controller.
  bool stretching = true;
  std::map<std::string, std::string> features;
  std::optional<std::string> advert_Html, theater_Html;
  std::string forum;
  std::vector<std::string> switches;
  bool Is_Skin_Choice_With_Stretching_Windows() override { return stretching; }
  // A path that was not set gives no value, which is different from a feature that is set to an
  // empty text.
  std::optional<std::string> Get_Feature(const std::string& path) override {
    auto f = features.find(path);
    return f == features.end() ? std::nullopt : std::optional<std::string>(f->second);
  }
  std::optional<std::string> Get_Current_Advert_HTML() override { return advert_Html; }
  std::optional<std::string> Get_Current_Theater_HTML() override { return theater_Html; }
  std::string Get_Forum_URL() override { return forum; }
  // Records the request and does not call the base class, so no device switch is carried out.
  void switchToCDMA() override { switches.push_back("switchToCDMA"); }
  void switchToWiMAX() override { switches.push_back("switchToWiMAX"); }
};

// Gives each test a real window at the skin's natural size and a controller wired to it through
// parts. The window is frameless, so its frame and its content rectangle coincide and positions
// can be compared exactly.
class MainWindowPlacement : public ::testing::Test {
 protected:
  std::shared_ptr<fnd::ManualClock> clock = fnd::ManualClock::make();
  fnd::RunLoop loop{clock};
  Window_Parts parts;
  std::unique_ptr<QWidget> window;
  std::unique_ptr<Test_Controller> controller;

  void SetUp() override {
    // Before the widget, because Qt does not allow a QWidget without a QApplication.
    Qt_App();
    window = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
    window->setAutoFillBackground(true);
    QPalette p = window->palette();
    p.setColor(QPalette::Window, QColor(0x2a, 0x7a, 0xc8));
    window->setPalette(p);
    // 150 x 100 equals the unscaled size in the recorder, so every test starts at zoom 1.0.
    window->setGeometry(100, 100, 150, 100);
    parts.window = window.get();
    controller = std::make_unique<Test_Controller>(parts, loop);
  }
  void TearDown() override {
    // The controller goes first because it reaches the window through the pointer in parts.
    controller.reset();
    window.reset();
  }
  QRect Screen() const { return QGuiApplication::primaryScreen()->availableGeometry(); }
  // A picture of the shown main window (build tree, screenshots/).
  void Shot(const std::string& name) {
    // Expects just that the picture could be written; its content is not compared with anything.
    EXPECT_TRUE(window->grab().save(QString::fromStdString(Screenshot_Path("main_window_" + name).string())));
  }
};

// ------------------------------------------------------------------ off-screen windows come back

TEST_F(MainWindowPlacement, WindowSavedOffScreenComesBackOnScreen) {
  // Qt's offscreen screen: 800 points wide, its height H (800) at the origin.
  ASSERT_EQ(Screen().topLeft(), QPoint(0, 0));
  ASSERT_EQ(Screen().width(), 800);
  // Taken from the screen and not written as a number, so the bottom cases stay correct if the
  // platform's screen height differs.
  const int H = Screen().height();
  struct Case {
    const char* name;
    float zoom;  // 1.0 for an unzoomed 150 x 100 window
    // With a width of 150 the title point lies at x + 75. A saved x of 765 puts it at 840, 40 too
    // far, so the window moves to 725. A saved x of -100 puts it at -25, so the window moves to
    // -75. At the top it is the window's edge that is held: -300 becomes 0, not -22.
    QPoint saved;  // top-left from the screen's top-left, as the settings keep it
    QPoint expected;
  };
  // The title point is the window's horizontal middle, 22 x zoom below its top.
  const std::vector<Case> cases = {
      {"inside", 1.0f, {200, 150}, {200, 150}},
      {"title point off the right edge by 40", 1.0f, {765, 150}, {725, 150}},
      {"far off the right edge", 1.0f, {5000, 150}, {725, 150}},
      {"off the left edge by 25", 1.0f, {-100, 150}, {-75, 150}},
      {"above the top", 1.0f, {200, -300}, {200, 0}},
      {"title point below the bottom by 122", 1.0f, {200, H + 100}, {200, H - 22}},
      // Zoomed 4x (held at 3x: a 450 x 300 window) the title point lies 66 below the top.
      {"zoom 4, title point 16 below the bottom", 4.0f, {100, H - 50}, {100, H - 66}},
      {"zoom 1, same place, title point on screen", 1.0f, {100, H - 50}, {100, H - 50}},
  };
  // The same size as the screen, so window coordinates can be drawn into the picture without
  // conversion.
  QImage map(800, H, QImage::Format_RGB32);
  map.fill(QColor(0x30, 0x30, 0x30));
  QPainter painter(&map);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Zoom before moving, because the title point's distance from the top grows with the zoom. At
    // H - 50 it lies 66 lower when zoomed, which is 16 below the screen, but 22 lower at zoom 1,
    // which is still visible.
    controller->change_Window_Size(c.zoom, c.zoom);
    controller->Move_Window_To_Y_Deviation_Stored_Offset(float(c.saved.x()), float(c.saved.y()));
    EXPECT_EQ(window->frameGeometry().topLeft(), c.expected);
    painter.setPen(QColor(0xf0, 0xc0, 0x40));
    // Partly transparent, so that windows drawn over each other remain recognisable.
    painter.setBrush(QColor(0x2a, 0x7a, 0xc8, 120));
    painter.drawRect(window->frameGeometry());
  }
  // The painter must let go of the image before the image is saved.
  painter.end();
  // The screen with every window where it came back to.
  EXPECT_TRUE(map.save(QString::fromStdString(Screenshot_Path("main_window_back_on_screen").string())));
  window->show();
  Shot("placed");
}

// The last argument separates measuring from moving: with true the needed shift is reported and
// the window stays, with false it is carried out as well. The result says whether a shift was
// needed.
TEST_F(MainWindowPlacement, RepositionReportsTheAmountAndMovesOnlyWhenAsked) {
  window->setGeometry(760, 200, 150, 100);  // title point 35 past the right edge
  // Starts with values that no case produces, so that a result which was never written would be
  // noticed. The title point is at 760 + 75 = 835, hence the expected shift of -35.
  skin::Skin_Point amount{9, 9};
  EXPECT_TRUE(controller->Reposition_Window_Center_On_Main_Screeen(window.get(), &amount, true));
  EXPECT_FLOAT_EQ(amount.x, -35.0f);
  EXPECT_FLOAT_EQ(amount.y, 0.0f);
  EXPECT_EQ(window->pos(), QPoint(760, 200));  // ignored
  EXPECT_TRUE(controller->Reposition_Window_Center_On_Main_Screeen(window.get(), &amount, false));
  EXPECT_EQ(window->pos(), QPoint(725, 200));
  // The window was moved by the call before, so there is nothing left to correct and the amount
  // goes back to zero.
  EXPECT_FALSE(controller->Reposition_Window_Center_On_Main_Screeen(window.get(), &amount, false));
  EXPECT_FLOAT_EQ(amount.x, 0.0f);
  EXPECT_FALSE(controller->Reposition_Window_Center_On_Main_Screeen(nullptr, &amount, false));
}

// At the end of a drag the controller works out the zoom from the window's real size, pulls the
// window back on screen and stores both results once.
TEST_F(MainWindowPlacement, FinishedDragSavesZoomAndLocation) {
  struct Case {
    const char* name;
    bool stretching;
    QRect frame;
    float zoom;  // stored; NaN: none
    // The position after the correction. Dragged to 790, the title point is at 865, 65 past the
    // edge, so 725 is stored.
    std::pair<float, float> location;
    bool reset_Logged;
  };
  // 300 / 150 gives 2.0. 600 / 150 gives 4.0, which is above the accepted ratio, so 1.0 is stored
  // and the reset is logged. A skin that cannot stretch stores 1.0 whatever the window's size, and
  // without that message.
  const std::vector<Case> cases = {
      {"doubled window", true, {120, 80, 300, 200}, 2.0f, {120, 80}, false},
      {"ratio above 3.1 reset", true, {120, 80, 600, 400}, 1.0f, {120, 80}, true},
      {"skin cannot stretch", false, {40, 60, 300, 200}, 1.0f, {40, 60}, false},
      {"dragged past the right edge", true, {790, 80, 150, 100}, 1.0f, {725, 80}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Assigns to the existing object, so the address the controller gets from parts stays the
    // same.
    parts.main = {};
    parts.log.clear();
    controller->stretching = c.stretching;
    // Lifts size limits left on the window by an earlier step. Otherwise Qt would clamp the
    // geometry below and the case would test another size.
    window->setMinimumSize(0, 0);
    window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    window->setGeometry(c.frame);
    controller->Window_Did_Finish_Dragging();
    EXPECT_EQ(parts.main.zooms, std::vector<float>{c.zoom});
    ASSERT_EQ(parts.main.locations.size(), 1u);
    EXPECT_EQ(parts.main.locations[0], c.location);
    EXPECT_EQ(parts.logged("ERROR! : Window_Did_Finish_Dragging->Compute_Window_Size_Scale_Ratio invalid scale ratio! Reset."),
              c.reset_Logged);
    EXPECT_EQ(parts.main.count("View_Reset_Tracking_Rect"), 1);
  }
}

// ------------------------------------------------------------------ zoom and skin sizes

TEST_F(MainWindowPlacement, ZoomStaysWithinItsLimitsAndTheWindowFollows) {
  // Two values are checked for one zoom. "saved" is what the controller keeps, within 0.25 to 3.0,
  // and "settings" is what it hands on for storage, which is at most 2.0. A zoom of 4.0 therefore
  // ends as 3.0 and 2.0.
  struct Case {
    const char* name;
    bool stretching;
    float zoom;
    QSize size;
    float saved;
    float settings;
  };
  // The skin's natural size is 150 x 100.
  const std::vector<Case> cases = {
      {"2.0 doubles", true, 2.0f, {300, 200}, 2.0f, 2.0f},
      {"4.0 held at 3.0, settings at 2.0", true, 4.0f, {450, 300}, 3.0f, 2.0f},
      {"0.1 held at 0.25", true, 0.1f, {38, 25}, 0.25f, 0.25f},
      {"1.5", true, 1.5f, {225, 150}, 1.5f, 1.5f},
      {"skin cannot stretch: 100 %", false, 2.0f, {150, 100}, 1.0f, 1.0f},
      {"NaN counts as 1.0", true, std::nanf(""), {150, 100}, 1.0f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The skin must be able to stretch for the intermediate zoom to take effect. Only then does
    // the case's own answer go in.
    controller->stretching = true;
    controller->change_Window_Size(1.25f, 1.25f);  // from another zoom, so that this one is new
    controller->stretching = c.stretching;
    window->move(50, 40);
    // Drops what the intermediate zoom recorded, so that one stored zoom is expected below.
    parts.main = {};
    controller->change_Window_Size(c.zoom, c.zoom);
    EXPECT_EQ(window->size(), c.size);
    EXPECT_EQ(window->pos(), QPoint(50, 40));  // the top edge stays
    float x = 0, y = 0;
    controller->Get_Current_Window_Scaling_Factors(&x, &y);
    EXPECT_FLOAT_EQ(x, c.saved);
    EXPECT_FLOAT_EQ(y, c.saved);
    EXPECT_EQ(parts.main.zooms, std::vector<float>{c.settings});
    EXPECT_TRUE(controller->Compute_Window_Size_Scale_Ratio(&x, &y));
    // Measured from whole pixels, so a small difference is normal: 38 / 150 is 0.2533 for a zoom
    // of 0.25.
    EXPECT_NEAR(x, c.saved, 0.01f);
  }
}

// Asking for the zoom that is already set must be without effect, even where the window's position
// would need correcting.
TEST_F(MainWindowPlacement, SameZoomTwiceNeitherMovesNorRedraws) {
  controller->change_Window_Size(2.0f, 2.0f);
  EXPECT_EQ(window->size(), QSize(300, 200));
  // At 300 wide the title point is at 940, well off the screen, so an unchanged position proves
  // that the call returned early.
  window->move(790, 100);  // would be pulled back by a new zoom
  parts.main = {};
  controller->change_Window_Size(2.0f, 2.0f);
  EXPECT_EQ(window->pos(), QPoint(790, 100));
  EXPECT_TRUE(parts.main.zooms.empty());
  EXPECT_TRUE(parts.main.calls.empty());
  // A different zoom does both.
  controller->change_Window_Size(1.0f, 1.0f);
  // Now 150 wide, the title point is at 865 and the window comes back by 65 to 725.
  EXPECT_EQ(window->frameGeometry(), QRect(725, 100, 150, 100));
  EXPECT_EQ(parts.main.zooms, std::vector<float>{1.0f});
  EXPECT_EQ(parts.main.count("View_Reset_Tracking_Rect"), 1);
}

// Unusable factors are replaced by 1.0 when they are read, separately for each axis, and a message
// is logged. Zero is treated like NaN and gives the same message. Values that are merely out of
// range are held at 3.0 or 0.25 silently.
TEST_F(MainWindowPlacement, BadSavedFactorsAreReportedAsOne) {
  struct Case {
    float x, y;
    float ex, ey;
    std::vector<std::string> log;
  };
  const float nan = std::nanf("");
  const std::vector<Case> cases = {
      {nan, 2.0f, 1.0f, 2.0f, {"Get_Current_Window_Scaling_Factors: saved_Preference_Scale_X had NaN value"}},
      {1.5f, 0.0f, 1.5f, 1.0f, {"Get_Current_Window_Scaling_Factors: saved_Preference_Scale_Y had NaN value"}},
      {nan, nan, 1.0f, 1.0f,
       {"Get_Current_Window_Scaling_Factors: saved_Preference_Scale_X had NaN value",
        "Get_Current_Window_Scaling_Factors: saved_Preference_Scale_Y had NaN value"}},
      {9.0f, 0.1f, 3.0f, 0.25f, {}},
  };
  for (const Case& c : cases) {
    parts.log.clear();
    // Puts the factors in directly, so that the getter meets values that change_Window_Size would
    // have corrected beforehand.
    controller->Set_Saved_Preference_Scale_Factors(c.x, c.y);
    float x = 0, y = 0;
    EXPECT_TRUE(controller->Get_Current_Window_Scaling_Factors(&x, &y));
    EXPECT_FLOAT_EQ(x, c.ex);
    EXPECT_FLOAT_EQ(y, c.ey);
    EXPECT_EQ(parts.log, c.log);
  }
}

// Measures the zoom from the window itself and not from the saved factors, with each axis judged
// on its own.
TEST_F(MainWindowPlacement, CurrentZoomOfTheWindow) {
  struct Case {
    QSize size;
    float x, y;
  };
  // Wider than ten times the skin (or zero) counts as 1.0.
  const std::vector<Case> cases = {{{300, 200}, 2.0f, 2.0f}, {{1651, 200}, 1.0f, 2.0f}, {{75, 1001}, 0.5f, 1.0f},
                                   {{225, 133}, 1.5f, 1.33f}};
  for (const Case& c : cases) {
    // Removes the limits first, since Qt would otherwise hold the window within them and the large
    // sizes would never be reached.
    window->setMinimumSize(0, 0);
    window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    window->resize(c.size);
    float x = 0, y = 0;
    EXPECT_TRUE(controller->Compute_Window_Size_Scale_Ratio(&x, &y));
    EXPECT_FLOAT_EQ(x, c.x);
    EXPECT_FLOAT_EQ(y, c.y);
  }
  float x = 0;
  // Both outputs are required; with one of them null the call is refused.
  EXPECT_FALSE(controller->Compute_Window_Size_Scale_Ratio(&x, nullptr));
  parts.window = nullptr;
  float y = 0;
  EXPECT_FALSE(controller->Compute_Window_Size_Scale_Ratio(&x, &y));
  // Without a window the call fails, but the outputs are still set to 1.0, so a caller that
  // ignores the result continues with a neutral scale.
  EXPECT_FLOAT_EQ(x, 1.0f);
}

// The user may resize between the natural size and twice that size. The controller's own zoom may
// go further, so it has to widen this range for a while and put it back later.
TEST_F(MainWindowPlacement, InitialSizesSetTheUserResizeRange) {
  window->resize(400, 400);
  controller->Adjust_Main_Window_Initial_Sizes(window.get());
  EXPECT_EQ(window->size(), QSize(150, 100));
  EXPECT_EQ(window->minimumSize(), QSize(150, 100));
  EXPECT_EQ(window->maximumSize(), QSize(300, 200));
  // A zoom beyond the user's range still takes effect; going back restores the range.
  controller->change_Window_Size(3.0f, 3.0f);
  EXPECT_EQ(window->size(), QSize(450, 300));
  controller->change_Window_Size(1.0f, 1.0f);
  EXPECT_EQ(window->size(), QSize(150, 100));
  EXPECT_EQ(window->maximumSize(), QSize(300, 200));

  parts.log.clear();
  controller->Adjust_Main_Window_Initial_Sizes(nullptr);
  EXPECT_EQ(parts.log, (std::vector<std::string>{"**********", "Note : Adjust_Main_Window_Initial_Sizes : nil window", "**********"}));
  QWidget empty;
  // Together with the empty geometry this gives a window of zero size, from which no resize range
  // can be derived.
  empty.setMinimumSize(0, 0);
  empty.setGeometry(0, 0, 0, 0);
  parts.log.clear();
  controller->Adjust_Main_Window_Initial_Sizes(&empty);
  EXPECT_EQ(parts.log, (std::vector<std::string>{"**********", "Note : main NIB window or pref BAD SIZE (zero dimensions)", "**********"}));
  // Qt's default maximum: the refused window was left without new limits.
  EXPECT_EQ(empty.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
}

TEST_F(MainWindowPlacement, SkinRectanglesAreZeroBeforeASkinIsLoaded) {
  // Filled with other values first, to show that a failed call clears the rectangle instead of
  // leaving the caller's old numbers.
  skin::Skin_Rect r{1, 2, 3, 4};
  EXPECT_FALSE(controller->Get_Main_Window_Large_Background_Size_From_Skin(&r));
  EXPECT_EQ(r, skin::Skin_Rect{});
  r = {1, 2, 3, 4};
  EXPECT_FALSE(controller->Get_Gps_Drawer_Background_Size_From_Skin(&r));
  EXPECT_TRUE(r.isZero());
}

// ------------------------------------------------------------------ translucency

TEST_F(MainWindowPlacement, TranslucencyLimits) {
  // Opacity is 1 minus translucency, and translucency is held between 0 and 0.85, so a window can
  // never become fully invisible: 0.95 becomes 0.85 and leaves an opacity of 0.15. Tiny and
  // negative values count as 0.
  struct Case {
    float translucency;
    float opacity;
    float stored;
  };
  const std::vector<Case> cases = {
      {0.95f, 0.15f, 0.85f}, {0.000001f, 1.0f, 0.0f}, {0.4f, 0.6f, 0.4f}, {-1.0f, 1.0f, 0.0f}, {0.85f, 0.15f, 0.85f},
  };
  // A comparison with NaN is false, so the first case counts as a change.
  float previous = std::numeric_limits<float>::quiet_NaN();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.translucency);
    parts.main.translucencies.clear();
    controller->change_Window_Transpanency(c.translucency);
    EXPECT_NEAR(controller->Get_Saved_Preference_Opacity(), c.opacity, 1e-6);
    // The tolerance is wider than for the saved value because Qt keeps a window's opacity in
    // coarser steps.
    EXPECT_NEAR(window->windowOpacity(), c.opacity, 0.01);
    // Setting what is already set stores nothing.
    if (std::fabs(previous - c.opacity) < 1e-6) {
      EXPECT_TRUE(parts.main.translucencies.empty());
    } else {
      ASSERT_EQ(parts.main.translucencies.size(), 1u);
      EXPECT_NEAR(parts.main.translucencies[0], c.stored, 1e-6);
    }
    previous = c.opacity;
  }
}

// ------------------------------------------------------------------ quitting

TEST_F(MainWindowPlacement, QuitAsksOnlyWhenAVisibleConnectionWouldDrop) {
  // The question depends on the connection being there and being visible to the user. A hidden
  // connection is dropped without asking.
  struct Case {
    const char* name;
    application::Ready_Device_State ready;
    // The cases without a question also carry the answer "cancel". If the alert were shown by
    // mistake, the quit would stop and the case would fail twice over.
    int answer;  // 1: the user cancels
    bool asked;
    bool terminated;
  };
  const std::vector<Case> cases = {
      {"hidden connection", {true, true, true}, 1, false, true},
      {"visible connection, user cancels", {true, true, false}, 1, true, false},
      {"visible connection, user quits", {true, true, false}, 0, true, true},
      {"not connected", {true, false, false}, 1, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new controller for each case, because the quitting flag and the count of termination
    // requests stay set once a quit has gone ahead.
    controller = std::make_unique<Test_Controller>(parts, loop);
    window->show();
    parts.alerts.clear();
    parts.calls.clear();
    parts.ready = c.ready;
    parts.alert_Answer = c.answer;
    Shot("before_quit");
    controller->verifyTerminate(nullptr);
    // Must hold before alerts[0] is read below.
    ASSERT_EQ(parts.alerts.size(), c.asked ? 1u : 0u);
    EXPECT_EQ(parts.count("Window_Order_Out"), c.terminated ? 1 : 0);  // a quit that goes ahead closes the window
    if (c.asked) {
      EXPECT_EQ(parts.alerts[0].message, controller->Get_Multilanguage_String("kWarning"));
      EXPECT_EQ(parts.alerts[0].informative, controller->Get_Multilanguage_String("kQuitAppWhileConnectedAlert"));
    }
    EXPECT_EQ(controller->Get_Termination_Requests(), c.terminated ? 1 : 0);
    // A cancelled quit has to leave the flag down, since the automatic update checks stop while it
    // is set.
    EXPECT_EQ(controller->Get_App_Quitting_Now(), c.terminated);
  }
}

// ------------------------------------------------------------------ status-bar menu

TEST_F(MainWindowPlacement, StatusMenuOnlyWhereADesktopTrayExists) {
  // The item needs two things, a desktop tray and the user's wish to have it. Each is taken away
  // in turn before both are given.
  parts.main.tray = false;
  EXPECT_FALSE(controller->Create_Status_Bar_Menu());
  EXPECT_FALSE(controller->Has_Status_Item());
  // Updating and removing must be harmless without an item, because callers do not check for one
  // first.
  controller->updateSignalStrengthInStatusMenu("-71 dBm");  // nothing to change
  controller->disableStatusBarMenu();

  // A tray, but the user took the status item away.
  parts.main.tray = true;
  parts.main.status_Wanted = false;
  EXPECT_FALSE(controller->Create_Status_Bar_Menu());
  EXPECT_FALSE(controller->Has_Status_Item());

  parts.main.status_Wanted = true;
  ASSERT_TRUE(controller->Create_Status_Bar_Menu());
  ASSERT_TRUE(controller->Get_Status_Bar_Menu());
  controller->updateSignalStrengthInStatusMenu("-71 dBm");
  // The signal strength occupies the first entry and is changed in place.
  EXPECT_EQ(controller->Get_Status_Bar_Menu()->actions().first()->text().toStdString(),
            controller->Get_Multilanguage_String("Signal Strength") + ": -71 dBm");
  controller->disableStatusBarMenu();
  EXPECT_FALSE(controller->Has_Status_Item());
}

// ------------------------------------------------------------------ keys and connect toggles

TEST_F(MainWindowPlacement, ConnectKeysAndTheirAnswers) {
  // Keys 128 and 296 connect when no modifier is held, and the result is then that of the connect
  // action. With control held the answer is false, and in the remaining cases it is true, without
  // connecting.
  struct Case {
    std::uint16_t key;
    bool option, control;
    bool connects;
    bool answer;
  };
  const std::vector<Case> cases = {
      {128, false, false, true, false}, {296, false, false, true, false}, {128, true, false, false, true},
      {296, false, true, false, false}, {40, false, false, false, true},  {40, false, true, false, false},
  };
  // Differs from the true that an unrelated key gets, so the table can tell whether the action's
  // own result was passed back.
  parts.main.connect_Answer = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    parts.main.calls.clear();
    EXPECT_EQ(controller->Intercept_Another_Keyboard_Key_Answer(c.key, c.option, c.control), c.answer);
    EXPECT_EQ(parts.main.count("Connect_Button_Action"), c.connects ? 1 : 0);
  }
}

// A toggle acts on the current device if it is of the toggle's own kind, disconnecting or
// connecting it. If the other kind is current, the wish to connect is noted under the category
// first and then the switch is requested. With no device it simply asks to connect.
TEST_F(MainWindowPlacement, ConnectTogglesFollowTheCurrentDevice) {
  struct Case {
    const char* name;
    bool four_G;
    Toggle_Device_State current;
    std::vector<std::string> calls;
    std::vector<std::string> switches;
  };
  const std::vector<Case> cases = {
      {"3G toggle, 3G connected", false, {true, "CDMA Devices", true}, {"User_Disconnect"}, {}},
      {"3G toggle, 3G idle", false, {true, "CDMA Devices", false}, {"User_Connect"}, {}},
      {"3G toggle, WiMAX current", false, {true, "WiMAX", true}, {"Set_User_Connect_Pending CDMA Devices"}, {"switchToCDMA"}},
      {"3G toggle, no device", false, {}, {"User_Connect"}, {}},
      {"4G toggle, WiMAX connected", true, {true, "WiMAX", true}, {"User_Disconnect"}, {}},
      {"4G toggle, 3G current", true, {true, "CDMA Devices", false}, {"Set_User_Connect_Pending WiMAX"}, {"switchToWiMAX"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    parts.main.calls.clear();
    // The switch requests are recorded in the controller and not in parts.main, so they need their
    // own reset.
    controller->switches.clear();
    parts.main.current = c.current;
    if (c.four_G) controller->toggle4GConnection();
    else controller->toggle3GConnection();
    EXPECT_EQ(parts.main.calls, c.calls);
    EXPECT_EQ(controller->switches, c.switches);
  }
}

// These toggles change whether an attached device is in use, not its connection. A device in use
// takes the value of its disabled setting, and one not in use goes in use. The 3G toggle also
// updates the GPS assignment, which the 4G one leaves alone.
TEST_F(MainWindowPlacement, InUseTogglesOfThe3GAnd4GDevices) {
  struct Case {
    const char* name;
    bool four_G;
    // Read against the case names, the third value is the node, the fourth "in use", the fifth the
    // disabled setting and the sixth "sleeping".
    Attached_Device_State device;
    bool dual_Serves_CDMA;
    std::vector<std::string> calls;
  };
  const std::vector<Case> cases = {
      {"3G not in use goes in use", false, {true, false, true, false, false, false}, false,
       {"In_Use CDMA Devices YES", "GPS CDMA Devices set"}},
      {"3G in use follows its disabled setting", false, {true, false, true, true, false, false}, false,
       {"In_Use CDMA Devices NO", "GPS CDMA Devices clear"}},
      {"3G without a node", false, {true, false, false, false, false, false}, false, {}},
      {"4G sleeping is woken", true, {true, false, true, true, false, true}, false, {"Wake WiMAX"}},
      {"4G not in use goes in use", true, {true, false, true, false, false, false}, false, {"In_Use WiMAX YES"}},
      {"4G in use, disabled setting set", true, {true, false, true, true, true, false}, false, {"In_Use WiMAX YES"}},
      {"4G while a dual-mode device serves 3G", true, {true, false, true, false, false, false}, true, {}},
      {"no 4G device", true, {}, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    parts.main.calls.clear();
    // Leaves the category that is not set below at its default state, so a toggle that asked for
    // the wrong one would find no device.
    parts.main.attached.clear();
    parts.main.attached[c.four_G ? "WiMAX" : "CDMA Devices"] = c.device;
    parts.main.dual_Serves_CDMA = c.dual_Serves_CDMA;
    if (c.four_G) controller->toggle4g();
    else controller->toggle3g();
    EXPECT_EQ(parts.main.calls, c.calls);
  }
}

// An empty address must not reach the system's browser; with an address, the launch is also
// logged.
TEST_F(MainWindowPlacement, ForumsOpenOnlyWithAnAddress) {
  controller->showForums();
  EXPECT_TRUE(parts.main.opened.empty());
  controller->forum = "https://forum.example.net/airdeck";
  parts.log.clear();
  controller->showForums();
  EXPECT_EQ(parts.main.opened, std::vector<std::string>{"https://forum.example.net/airdeck"});
  EXPECT_TRUE(parts.logged("Launching Forum URL : https://forum.example.net/airdeck"));
}

// ------------------------------------------------------------------ web areas and the advert timer

TEST_F(MainWindowPlacement, WebAreasToggleWithTheirHtml) {
  // Shown first, so that the later checks prove the window is visible again after its sections
  // have changed.
  window->show();
  // Neither section shows and there is no HTML: nothing happens.
  controller->toggleWebViews();
  EXPECT_TRUE(parts.main.calls.empty());
  // With advert HTML alone just the bottom section opens; the middle one depends on the theater
  // HTML.
  controller->advert_Html = "<p>ad</p>";
  controller->toggleWebViews();
  EXPECT_TRUE(parts.main.bottom);
  EXPECT_FALSE(parts.main.middle);
  EXPECT_EQ(parts.main.calls, (std::vector<std::string>{"Connect_Web_View_Items", "Reposition_And_Restate_Service_Panels"}));
  EXPECT_TRUE(window->isVisible());
  controller->theater_Html = "<p>show</p>";
  parts.main.calls.clear();
  // One visible section is enough to make the toggle close both. Although theater HTML is now
  // available, the middle section does not open in this step, and the web views are not connected
  // again.
  controller->toggleWebViews();  // a section shows: both go
  EXPECT_FALSE(parts.main.bottom);
  EXPECT_FALSE(parts.main.middle);
  EXPECT_EQ(parts.main.calls, std::vector<std::string>{"Reposition_And_Restate_Service_Panels"});
  controller->toggleWebViews();
  EXPECT_TRUE(parts.main.bottom);
  EXPECT_TRUE(parts.main.middle);
  EXPECT_TRUE(window->isVisible());
  // The two debugging actions hide and show both sections.
  controller->invoke_Debug_Feature_2();
  EXPECT_FALSE(parts.main.bottom || parts.main.middle);
  parts.main.calls.clear();
  // Shows both sections in one step and connects the web views once.
  controller->invoke_Debug_Feature_1();
  EXPECT_TRUE(parts.main.bottom && parts.main.middle);
  EXPECT_EQ(parts.main.count("Connect_Web_View_Items"), 1);
  EXPECT_TRUE(window->isVisible());
  Shot("web_areas_shown");
}

// Covers the timer's whole life: which values start it, that a second start keeps it, when it
// refreshes, and that both stopping it and destroying the controller end it.
TEST_F(MainWindowPlacement, AdvertRefreshTimerFromTheFeatureFile) {
  const std::string rate = "fm ::group ::feature :>id :=General ::setting :>id :=AdvertisementRefreshRate";
  for (const char* value : {"", "0", "soon"}) {
    // The empty text stands for a feature that is not set. Zero and a text that is not a number
    // are set, and do not start a timer either.
    if (*value) controller->features[rate] = value;
    controller->startAdvertRefreshTimer();
    EXPECT_FALSE(controller->Get_Advert_Refresh_Timer()) << value;
  }
  controller->features[rate] = "30";
  controller->startAdvertRefreshTimer();
  auto timer = controller->Get_Advert_Refresh_Timer();
  ASSERT_TRUE(timer);
  // Starting again while it runs must return the same timer. A second one would double the
  // refreshes, and the first could no longer be stopped.
  controller->startAdvertRefreshTimer();
  EXPECT_EQ(controller->Get_Advert_Refresh_Timer(), timer);
  // Refreshes only with a valid connection.
  clock->advance(30.5);
  EXPECT_EQ(parts.main.count("Refresh_Advert_Web_View_Item_YES"), 0);
  parts.main.valid_Connection = true;
  // Now at 90.5 s. The tick at 30 s passed without a connection and did nothing; those at 60 and
  // 90 s refresh.
  clock->advance(60.0);
  EXPECT_EQ(parts.main.count("Refresh_Advert_Web_View_Item_YES"), 2);
  controller->stopAdvertRefreshTimer();
  EXPECT_FALSE(controller->Get_Advert_Refresh_Timer());
  clock->advance(60.0);
  EXPECT_EQ(parts.main.count("Refresh_Advert_Web_View_Item_YES"), 2);
  controller->startAdvertRefreshTimer();
  EXPECT_TRUE(controller->Get_Advert_Refresh_Timer());
  EXPECT_NE(controller->Get_Advert_Refresh_Timer(), timer);
  controller->stopAdvertRefreshTimer();

  // After a connect or disconnect only when the feature asks for it.
  const std::string on_Connect = "fm ::group ::feature :>id :=General ::setting :>id :=UpdateAdvertisementAreaOnConnectDisconnect";
  parts.main.calls.clear();
  // The feature is not set yet, and its absence has the same effect as "false".
  controller->refreshAdvertOnConnectDisconnect();
  controller->features[on_Connect] = "false";
  controller->refreshAdvertOnConnectDisconnect();
  EXPECT_EQ(parts.main.count("Refresh_Advert_Web_View_Item_YES"), 0);
  controller->features[on_Connect] = "true";
  controller->refreshAdvertOnConnectDisconnect();
  EXPECT_EQ(parts.main.count("Refresh_Advert_Web_View_Item_YES"), 1);

  // A running timer goes with its controller.
  controller->startAdvertRefreshTimer();
  // The timer must not outlive the controller it calls. If it did, ticks at 30 and 60 s would
  // follow, and the valid connection would let them refresh.
  controller.reset();
  clock->advance(60.0);
  EXPECT_EQ(parts.main.count("Refresh_Advert_Web_View_Item_YES"), 1);
}


// ------------------------------------------------------------------ showing, sizing and the Dock menu

TEST_F(MainWindowPlacement, ShowMainWindowRestoresAMinimisedOrHiddenWindow) {
  // Minimised and hidden are separate states in Qt, so both ways back to a visible window are
  // tried.
  window->showMinimized();
  controller->showMainWindow();
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(window->isMinimized());
  window->hide();
  controller->showMainWindow();
  EXPECT_TRUE(window->isVisible());
  Shot("shown_again");
}

// The panel is centred horizontally on the main window, whose centre is at x = 350, so a panel 100
// wide starts at 300. Vertically, 350 - 80 gives 270 when the bottom edges meet, and 250 - 40
// gives 210 when centred. At 260 high it is taller than the main window and is centred without
// being asked: 250 - 130 is 120.
TEST_F(MainWindowPlacement, WindowPlacedOverTheMainWindowsBottomCentre) {
  window->setGeometry(200, 150, 300, 200);  // main window: bottom edge at 350
  struct Case {
    const char* name;
    QSize size;
    bool use_Center;
    QPoint expected;
  };
  const std::vector<Case> cases = {
      {"shorter: bottom edges meet", {100, 80}, false, {300, 270}},
      {"centred when asked", {100, 80}, true, {300, 210}},
      {"taller: centred", {100, 260}, false, {300, 120}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without a frame, the requested size and the frame geometry compared below are the same.
    QWidget panel(nullptr, Qt::FramelessWindowHint);
    panel.setGeometry(0, 0, c.size.width(), c.size.height());
    controller->Position_Window_Bottom_Center_Over_Our_App(&panel, c.use_Center);
    EXPECT_EQ(panel.frameGeometry(), QRect(c.expected, c.size));
  }
}

// Which corner stays fixed depends on the call. The plain setter keeps the top-left one; the
// width-change form, called with true, keeps the bottom-right one.
TEST_F(MainWindowPlacement, BackgroundRectSizesTheWindowFromTheRightCorner) {
  window->setGeometry(200, 150, 150, 100);
  controller->Set_Default_Parent_Window_Large_Image_Rect({0, 0, 180, 140});
  EXPECT_EQ(window->frameGeometry(), QRect(200, 150, 180, 140));  // the top-left corner stays
  skin::Skin_Rect r;
  ASSERT_TRUE(controller->Get_Default_Parent_Window_Large_Image_Rect(&r));
  EXPECT_EQ(r, (skin::Skin_Rect{0, 0, 180, 140}));
  EXPECT_EQ(parts.count("checkSettings"), 1);
  controller->Set_Default_Parent_Window_Large_Image_Rect_WidthChange({0, 0, 150, 100}, true);
  // The right edge was at 200 + 180 = 380 and the bottom at 150 + 140 = 290. Taking off 150 and
  // 100 gives 230 and 190.
  EXPECT_EQ(window->frameGeometry(), QRect(230, 190, 150, 100));  // right and bottom edges stay
}

// The copies have to carry over text, separators, enabled state and tick marks, and triggering one
// must reach the original action.
TEST_F(MainWindowPlacement, DockMenuCopiesTheToolsMenu) {
  QMenu tools;
  QAction* settings = tools.addAction("Settings…");
  tools.addSeparator();
  QAction* locked = tools.addAction("Lock Device…");
  locked->setEnabled(false);
  QAction* ticked = tools.addAction("Always On Top");
  ticked->setCheckable(true);
  ticked->setChecked(true);
  int chosen = 0;
  // Connected to the original action, so a rise in the count proves that a copy forwards its
  // trigger.
  QObject::connect(settings, &QAction::triggered, [&] { ++chosen; });
  // Without a Tools menu the result is an empty menu and not a null pointer.
  EXPECT_TRUE(controller->applicationDockMenu()->actions().isEmpty());  // no Tools menu
  // Registered under the localised title, since that is the text the controller looks the menu up
  // by.
  parts.submenus[controller->Get_Multilanguage_String("kToolsMenuItemTitle")] = &tools;
  QMenu* dock = controller->applicationDockMenu();
  ASSERT_TRUE(dock);
  QList<QAction*> items = dock->actions();
  ASSERT_EQ(items.size(), 4);
  EXPECT_EQ(items[0]->text(), "Settings…");
  EXPECT_TRUE(items[1]->isSeparator());
  EXPECT_FALSE(items[2]->isEnabled());
  EXPECT_TRUE(items[3]->isChecked());
  items[0]->trigger();
  EXPECT_EQ(chosen, 1);
  // The status-bar menu offers the same items below its signal line.
  parts.main.tray = true;
  ASSERT_TRUE(controller->Create_Status_Bar_Menu());
  QMenu* status = controller->Get_Status_Bar_Menu();
  // The copies are made when the menu is about to open, so that they follow the current state of
  // the Tools menu.
  Q_EMIT status->aboutToShow();
  Q_EMIT status->aboutToShow();  // shown twice: the copies do not pile up
  // Below the copies, after a separator: the File and Help menus the parts hold.
  const int app_Menus = (parts.Main_Menu_Submenu("File") ? 1 : 0) +
                        (parts.Main_Menu_Submenu(controller->Get_Multilanguage_String("kHelpMenuItemTitle")) ? 1 : 0);
  // Two entries, the signal line among them, come before the four copies, so the first copy is at
  // index 2. The File and Help menus add their own entries and one separator if parts has them.
  ASSERT_EQ(status->actions().size(), 2 + 4 + (app_Menus ? 1 + app_Menus : 0));
  status->actions()[2]->trigger();
  EXPECT_EQ(chosen, 2);
  // Removes the status item while the Tools menu, a local object here, still exists.
  controller->disableStatusBarMenu();
}


// A nil panel is reported on the console and not stored.
TEST_F(MainWindowPlacement, BackPanelIntroductionRefusesNil) {
  // Any address will do, because the test compares the pointer and nothing else.
  int panel = 0;
  controller->introduce_Delegate_To_Window_Backpanel(nullptr);
  EXPECT_TRUE(parts.consoled("SERIOUS WARNING : the_Window_Backpanel passed as nil. Bad NIB unpack phase or programmer error"));
  EXPECT_EQ(controller->Get_Introduced_Window_Backpanel(), nullptr);
  controller->introduce_Delegate_To_Window_Backpanel(&panel);
  EXPECT_EQ(controller->Get_Introduced_Window_Backpanel(), &panel);
}

TEST_F(MainWindowPlacement, MainWindowGetsItsTitleAndSizeLimits) {
  window->setWindowTitle("untitled");
  controller->Create_Main_Key_Window_Using_NIB();
  EXPECT_EQ(window->minimumSize(), QSize(150, 100));
  std::string expected = "untitled";
  // Works out the expected title from the bundle if there is one, and otherwise expects the title
  // to stay as it was. The test can thus run both inside and outside an application bundle.
  if (std::shared_ptr<fnd::Bundle> bundle = fnd::Bundle::mainBundle()) {
    const fnd::Value& info = bundle->infoDictionary();
    // The executable's name is used when the bundle does not have the localised-name key, the
    // bundle name when it does. The pointer may be null, and then the old title is kept.
    const std::string* title =
        info["LSHasLocalizedDisplayName"].isNull() ? info["CFBundleExecutable"].string() : info["CFBundleName"].string();
    if (title) expected = *title;
  }
  EXPECT_EQ(window->windowTitle().toStdString(), expected);
  // Without a window the call must leave a note in the log and return.
  parts.window = nullptr;
  controller->Create_Main_Key_Window_Using_NIB();
  EXPECT_TRUE(parts.logged("Note : Create_Main_Key_Window_Using_NIB called with no window"));
}

}  // namespace
