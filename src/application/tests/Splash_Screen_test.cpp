// The start-up splash: the chroma-keyed window itself, the user default that allows it, its closing
// on the third slow tick after the timer reset (virtual time), the missing picture, and the alert
// that closes it first.

#include "application/Splash_Screen.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QScreen>
#include <array>
#include <filesystem>
#include <functional>

#include "app_services/NQLAlert.h"
#include "app_services/tests/support/Alert_Driver.h"
#include "application/TarvelCMAppDelegate.h"
#include "application/tests/support/Recording_Controller_Parts.h"
#include "foundation/Clock.h"
#include "foundation/UserDefaults.h"
#include "support/TempFolder.h"

namespace {

using application::Splash_Screen;
using application::TarvelCMAppDelegate;
using application_test::Recording_Controller_Parts;
using Key_Color = Splash_Screen::Key_Color;

// Stores what the widget paints as screenshots/<name>.png below AIRDECK_TEST_BINARY_DIR, or below
// the working directory when that is not set. A picture that cannot be written fails the calling
// test but lets it run on.
void Save_Screenshot(QWidget& w, const std::string& name) {
  const char* binary = std::getenv("AIRDECK_TEST_BINARY_DIR");
  std::filesystem::path dir = std::filesystem::path(binary ? binary : ".") / "screenshots";
  std::filesystem::create_directories(dir);
  const std::string path = (dir / (name + ".png")).string();
  EXPECT_TRUE(w.grab().save(QString::fromStdString(path))) << path;
}

// A picture without alpha: a filled disk on a background of `key`, the shape a splash draws.
std::string Write_Keyed_Picture(const std::string& folder, const std::string& name, QColor key, QColor disk) {
  // RGB32 carries no alpha, so a transparent pixel in the shown window can only come from the
  // keying.
  QImage image(120, 80, QImage::Format_RGB32);
  image.fill(key);
  QPainter p(&image);
  p.setPen(Qt::NoPen);
  p.setBrush(disk);
  // The disk spans x 20 to 99 over the full height. The point (60, 40) therefore lies inside it,
  // while (2, 2) and (117, 77) lie in the background; the first test reads exactly these three.
  p.drawEllipse(QRect(20, 0, 80, 80));
  // The painter has to finish before the image is saved.
  p.end();
  const std::string path = folder + "/" + name;
  EXPECT_TRUE(image.save(QString::fromStdString(path), "PNG"));
  return path;
}

// Drives the splash both directly and through a controller. The "Enable Splash" default lives in
// the shared user defaults and would leak into other tests, so it is removed before and after each
// one. A test stores the default and sets parts.splash_Image first and calls Make_Controller last,
// because the splash already comes up while the controller is constructed.
class SplashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app::testing::gui();
    Defaults().removeObjectForKey("Enable Splash");
  }
  void TearDown() override {
    if (controller) controller.reset();
    Defaults().removeObjectForKey("Enable Splash");
  }
  static fnd::UserDefaults& Defaults() { return fnd::UserDefaults::standardUserDefaults(); }
  void Make_Controller() {
    controller = std::make_unique<TarvelCMAppDelegate>(parts, loop);
  }
  // Null without a controller, and also when the controller holds no splash window. Splash_Visible
  // covers both and a window that exists but is hidden.
  Splash_Screen* Splash() { return controller ? controller->Get_Splash_Screen_Window() : nullptr; }
  bool Splash_Visible() { return Splash() && Splash()->isVisible(); }

  testsupport::TempFolder folder{"splash-test"};
  // Time stands still until a test advances this clock, so slow ticks arrive only where a test
  // asks for them.
  std::shared_ptr<fnd::ManualClock> clock = fnd::ManualClock::make();
  fnd::RunLoop loop{clock};
  Recording_Controller_Parts parts;
  // Declared after the loop and the parts it is built on, so that it is destroyed before them.
  std::unique_ptr<TarvelCMAppDelegate> controller;
};

// Takes each picture the whole way: file name to key colour, key colour to window, window to
// pixels.
TEST_F(SplashTest, KeyedPictureShowsOnlyItsShapeOnTopAndCentred) {
  struct Case {
    const char* file;
    QColor key;
    bool chroma;
    bool corner_Transparent;
  };
  const Case cases[] = {
      {"tgsplash_mac.png", QColor(0, 255, 0), true, true},
      {"trsplash.png", QColor(255, 0, 0), true, true},
      {"tbsplash.png", QColor(0, 0, 255), true, true},
      // Without a key colour the background stays part of the picture.
      {"splash_mac.png", QColor(0, 255, 0), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = Write_Keyed_Picture(folder.path(), c.file, c.key, QColor(200, 40, 160));
    // The key follows from the file name, not from the pixels: tg gives green, tr red, tb blue,
    // and plain splash_mac.png none. Each case paints its background in the matching colour.
    std::optional<Key_Color> key = Splash_Screen::Chroma_Color_For_Splash_File(path);
    ASSERT_EQ(key.has_value(), c.chroma);
    std::vector<std::string> console;
    Splash_Screen splash([&](const std::string& line) { console.push_back(line); });
    ASSERT_TRUE(splash.Setup_Splash_Screen_Without_NIB(path, key.has_value(), key));
    EXPECT_TRUE(console.empty());
    EXPECT_TRUE(splash.isVisible());
    EXPECT_TRUE(splash.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(splash.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(splash.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(splash.size(), QSize(120, 80));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Sums the horizontal and vertical distance of the two centres; 2 leaves room for rounding
    // when sizes are halved.
    EXPECT_LE((splash.geometry().center() - screen.center()).manhattanLength(), 2);

    // A fixed format lets alpha and colour be read the same way whatever format the grab delivers.
    const QImage shown = splash.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    Save_Screenshot(splash, std::string("splash_") + c.file);
    EXPECT_EQ(qAlpha(shown.pixel(60, 40)), 255);
    EXPECT_EQ(QColor(shown.pixel(60, 40)).rgb() & 0xFFFFFF, QColor(200, 40, 160).rgb() & 0xFFFFFF);
    if (c.corner_Transparent) {
      EXPECT_EQ(qAlpha(shown.pixel(2, 2)), 0);
      EXPECT_EQ(qAlpha(shown.pixel(117, 77)), 0);
    } else {
      // QColor::rgb() reports alpha 255 here, so this also demands that the unkeyed corner is
      // opaque.
      EXPECT_EQ(shown.pixel(2, 2), QColor(c.key).rgb());
    }
    // Closing must do more than hide the window: the picture is released too.
    splash.close_Splash();
    EXPECT_FALSE(splash.isVisible());
    EXPECT_TRUE(splash.Get_Splash_Picture().isNull());
  }
}

// Runs the keying on the picture that ships in the bundle instead of a drawn one. Without
// AIRDECK_BUNDLE_DIR the test fails; it is not skipped.
TEST_F(SplashTest, TheBundleSplashPictureShowsAsARoundedCard) {
  const char* bundle = std::getenv("AIRDECK_BUNDLE_DIR");
  ASSERT_NE(bundle, nullptr);
  const std::string path = std::string(bundle) + "/Contents/Resources/CrossPlatform_APPLICATION/Resources/tgsplash_mac.png";
  std::optional<Key_Color> key = Splash_Screen::Chroma_Color_For_Splash_File(path);
  ASSERT_TRUE(key.has_value());
  Splash_Screen splash;
  ASSERT_TRUE(splash.Setup_Splash_Screen_Without_NIB(path, true, key));
  const QImage shown = splash.grab().toImage().convertToFormat(QImage::Format_ARGB32);
  Save_Screenshot(splash, "splash_bundle_picture");
  const int w = shown.width(), h = shown.height();
  ASSERT_GT(w, 100);
  ASSERT_GT(h, 100);
  // The key-coloured corners are cut away; the card itself is opaque.
  for (QPoint corner : {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1)})
    EXPECT_EQ(qAlpha(shown.pixel(corner)), 0) << corner.x() << "," << corner.y();
  EXPECT_EQ(qAlpha(shown.pixel(w / 2, h / 2)), 255);
  // No key colour is left anywhere in the window.
  int green = 0;
  // Only opaque pixels of exactly 0x00FF00 count, so a pixel that was cut away does not matter,
  // whatever colour bits it still has.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (qAlpha(shown.pixel(x, y)) == 255 && (shown.pixel(x, y) & 0xFFFFFF) == 0x00FF00) ++green;
  EXPECT_EQ(green, 0);
}

// A path that leads to no file makes the setup return false, with one console line that names the
// path and no visible window.
TEST_F(SplashTest, MissingPictureWarnsOnTheConsoleAndShowsNothing) {
  const std::string missing = folder.path() + "/tgsplash_mac.png";
  std::vector<std::string> console;
  Splash_Screen splash([&](const std::string& line) { console.push_back(line); });
  EXPECT_FALSE(splash.Setup_Splash_Screen_Without_NIB(missing, true, Key_Color{}));
  EXPECT_FALSE(splash.isVisible());
  EXPECT_EQ(console, (std::vector<std::string>{"SERIOUS WARNING : Can't open image file: " + missing}));

  // The same through the controller at start-up: a warning, no window.
  Defaults().setInteger("Enable Splash", 1);
  // The path is set although the file does not exist. That differs from the next test, where there
  // is no path at all and the warning is another one.
  parts.splash_Image = missing;
  Make_Controller();
  EXPECT_TRUE(parts.consoled("SERIOUS WARNING : Can't open image file: " + missing));
  EXPECT_FALSE(Splash_Visible());
}

TEST_F(SplashTest, NoPictureInTheResources) {
  Defaults().setInteger("Enable Splash", 1);
  // An empty optional stands for resources without any splash picture. The controller then warns
  // and holds no window object, not merely a hidden one.
  parts.splash_Image.reset();
  Make_Controller();
  EXPECT_TRUE(parts.consoled("SERIOUS WARNING : Image file missing from main bundle: "));
  EXPECT_EQ(Splash(), nullptr);
  // An invocation without a picture names the one it wanted.
  TarvelCMAppDelegate other(parts, loop);
  other.Initialize_Splash_Screen();
  other.Invoke_Splash_Screen(std::nullopt);
  EXPECT_TRUE(parts.consoled("SERIOUS WARNING : Can't locate image file: splash_mac.png"));
  EXPECT_EQ(other.Get_Splash_Screen_Window(), nullptr);
}

// The stored value counts by its number, whatever its type: the text "1" shows the splash, the
// text "No" has no number and counts as zero, and 2 is as good as 1.
TEST_F(SplashTest, ShownOnlyWhenEnableSplashIsStoredAndNotZero) {
  parts.splash_Image = Write_Keyed_Picture(folder.path(), "tgsplash_mac.png", QColor(0, 255, 0), QColor(30, 90, 200));
  struct Case {
    const char* name;
    std::optional<fnd::Value> value;
    bool shown;
  };
  const Case cases[] = {
      {"absent", std::nullopt, false},
      {"zero", fnd::Value(std::int64_t(0)), false},
      {"one", fnd::Value(std::int64_t(1)), true},
      {"two", fnd::Value(std::int64_t(2)), true},
      {"text one", fnd::Value(std::string("1")), true},
      {"text No", fnd::Value(std::string("No")), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Defaults outlive the controller, so the absent case has to remove the key instead of relying
    // on a fresh start.
    if (c.value) Defaults().setObject("Enable Splash", *c.value);
    else Defaults().removeObjectForKey("Enable Splash");
    Make_Controller();
    EXPECT_EQ(Splash_Visible(), c.shown);
    // The closeable flag goes with a splash that was really shown; with the splash disabled there
    // is nothing to close.
    EXPECT_EQ(controller->Get_Splash_Screen_Possibly_Closeable(), c.shown);
    // Once per run: a second invocation shows nothing new.
    Splash_Screen* first = Splash();
    // Comparing the pointers covers both kinds of case: a shown splash is not replaced, and a
    // disabled one does not appear through a later invocation.
    controller->Invoke_Splash_Screen(parts.splash_Image);
    EXPECT_EQ(Splash(), first);
    // Ends this controller before the next is built. Assigning over it in Make_Controller would
    // construct the new one while the old one still lived.
    controller.reset();
  }
}

// Counts calls, not time: the clock never moves here. After the reset, calls 1 and 2 leave the
// splash up, call 3 closes it and call 4 finds it closed.
TEST_F(SplashTest, ClosesOnTheThirdCallAfterTheReset) {
  parts.splash_Image = Write_Keyed_Picture(folder.path(), "tgsplash_mac.png", QColor(0, 255, 0), QColor(30, 90, 200));
  Defaults().setInteger("Enable Splash", 1);
  Make_Controller();
  ASSERT_TRUE(Splash_Visible());
  controller->Reset_Splash_Screen_Timer();
  const bool visible_After[] = {true, true, false, false};
  for (int call = 0; call < 4; ++call) {
    controller->Close_Splash_Screen_When_Ready();
    EXPECT_EQ(Splash_Visible(), visible_After[call]) << "call " << call + 1;
  }
  // Closing again does nothing once it is not closeable any more.
  EXPECT_FALSE(controller->Get_Splash_Screen_Possibly_Closeable());
  // Must be harmless with the splash already gone.
  controller->Close_Splash_Screen();
  EXPECT_FALSE(Splash_Visible());
}

TEST_F(SplashTest, StartUpShowsTheSplashUntilTheSecondSlowTickOnceMostlyInitialised) {
  parts.splash_Image = Write_Keyed_Picture(folder.path(), "tgsplash_mac.png", QColor(0, 255, 0), QColor(30, 90, 200));
  Defaults().setInteger("Enable Splash", 1);
  Make_Controller();
  ASSERT_TRUE(Splash_Visible());
  Save_Screenshot(*Splash(), "splash_at_start_up");
  // The primary NIB awakening resets the splash timer and makes the first call.
  controller->awakeFromNib();
  ASSERT_NE(controller->Get_Timer(1), nullptr);
  // Slow ticks before the controller is mostly initialised leave the splash alone.
  clock->advance(5.0);
  EXPECT_TRUE(Splash_Visible());
  // Sets the mostly initialised state, from which on slow ticks count. The call made on awakening
  // was the first, so the next two ticks are calls two and three.
  controller->applicationWillFinishLaunching();
  ASSERT_TRUE(controller->Get_Primary_Application_Mostly_Initialiazed());
  clock->advance(1.0);  // second call
  EXPECT_TRUE(Splash_Visible());
  clock->advance(1.0);  // third call
  EXPECT_FALSE(Splash_Visible());
}

TEST_F(SplashTest, AnAlertClosesTheSplashFirst) {
  parts.splash_Image = Write_Keyed_Picture(folder.path(), "tgsplash_mac.png", QColor(0, 255, 0), QColor(30, 90, 200));
  Defaults().setInteger("Enable Splash", 1);
  Make_Controller();
  // The alert below is not handed a controller; registering this one is what lets app code find
  // it.
  controller->Register_As_Controller();
  ASSERT_TRUE(Splash_Visible());
  // Starts as true, so the test also fails if the panel callback never runs.
  bool splash_Visible_Under_Alert = true;
  app::testing::Seen seen;
  app::testing::runAlert([] { return app::NQLAlert::displayAlert_withInfo("Something happened", "Details", false, false); },
                         [&](QWidget* panel) {
                           // Looked up while the panel is still open. This proves the order,
                           // splash first and then alert, where a check afterwards would prove
                           // only that both are gone.
                           splash_Visible_Under_Alert = Splash_Visible();
                           app::testing::clickFirst(panel);
                         },
                         seen);
  EXPECT_TRUE(seen.shown);
  EXPECT_FALSE(splash_Visible_Under_Alert);
  EXPECT_FALSE(Splash_Visible());
}

// Two start-up failures, one ending in the abort panel and one in an alert, must both take the
// splash down.
TEST_F(SplashTest, StartUpAlertsCloseTheSplashFirst) {
  parts.splash_Image = Write_Keyed_Picture(folder.path(), "tgsplash_mac.png", QColor(0, 255, 0), QColor(30, 90, 200));
  Defaults().setInteger("Enable Splash", 1);
  struct Case {
    const char* name;
    std::function<void()> fail;
    std::function<bool()> alert_Shown;
  };
  const Case cases[] = {
      {"skin engine missing: abort panel", [&] { parts.skin_Engine = false; }, [&] { return !parts.abort_Panels.empty(); }},
      {"skin archives not unpacked: start-up alert",
       [&] {
         // The cases share one parts object, so the skin engine that the first case removed has to
         // be put back.
         parts.skin_Engine = true;
         parts.unzippable = {"Broken.zip"};
         parts.unzip_Ok = false;
         parts.startup_Alert_Quits = false;
       },
       [&] { return !parts.alerts.empty(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.fail();
    // Emptied before each start, so that alert_Shown answers for this case alone.
    parts.abort_Panels.clear();
    parts.alerts.clear();
    bool visible_Under_Alert = true;
    parts.during_Alert = [&] { visible_Under_Alert = Splash_Visible(); };
    Make_Controller();
    // Construction alone raises the splash; the failure shows only in awakeFromNib below.
    ASSERT_TRUE(Splash_Visible());
    controller->awakeFromNib();
    EXPECT_TRUE(c.alert_Shown());
    EXPECT_FALSE(Splash_Visible());
    // The order is checked only where an alert was recorded. For the abort panel the test settles
    // for the splash being closed afterwards.
    if (!parts.alerts.empty()) {
      EXPECT_FALSE(visible_Under_Alert);
    }
    controller.reset();
  }
  // The hook refers to a local of the loop body that no longer exists, so it must not stay
  // installed.
  parts.during_Alert = nullptr;
}

TEST(SplashNames, CandidatesAndKeyColours) {
  const std::vector<std::string>& names = Splash_Screen::Splash_Candidate_Names();
  // The checked places fit one leading splash_mac.png and then groups of four (tg, tr, tb, plain),
  // for three file types, with and without _mac: 1 + 4 * 3 * 2 = 25. Position 12 ends the _mac
  // names and 13 starts the others.
  ASSERT_EQ(names.size(), 25u);
  EXPECT_EQ(names[0], "splash_mac.png");
  const std::vector<std::string> expected_Start{"splash_mac.png", "tgsplash_mac.png", "trsplash_mac.png", "tbsplash_mac.png",
                                                "splash_mac.png", "tgsplash_mac.bmp"};
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 6), expected_Start);
  EXPECT_EQ(names[12], "splash_mac.jpg");
  EXPECT_EQ(names[13], "tgsplash.png");
  EXPECT_EQ(names.back(), "splash.jpg");

  // The last case has tg only in its folder, which must give no key: the prefix counts in the file
  // name alone.
  struct Case {
    const char* path;
    std::optional<std::array<int, 3>> key;
  };
  const Case cases[] = {
      {"/r/CrossPlatform_APPLICATION/Resources/tgsplash_mac.png", std::array<int, 3>{0, 255, 0}},
      {"trsplash.jpg", std::array<int, 3>{255, 0, 0}},
      {"tbsplash_mac.bmp", std::array<int, 3>{0, 0, 255}},
      {"splash_mac.png", std::nullopt},
      {"/tg/splash.png", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::optional<Key_Color> key = Splash_Screen::Chroma_Color_For_Splash_File(c.path);
    ASSERT_EQ(key.has_value(), c.key.has_value());
    if (key) {
      EXPECT_EQ((std::array<int, 3>{key->red, key->green, key->blue}), *c.key);
    }
  }
}

}  // namespace
