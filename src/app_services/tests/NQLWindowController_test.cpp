/*
 * Checks the dialog controller's text helpers, its link to user defaults, the loading of the
 * application icon and the modal runs. Tests that touch widgets call gui() first, and those that
 * follow calls into the rest of the application keep a Dialog_Test_Controller on the stack and
 * compare what it recorded. The icon tests build a Test_Bundle on disk and fill it with plain
 * images of 4 and 8 pixels, so that a picture's size and colour tell which file it came from. The
 * modal tests act from a timer, because a modal run blocks its caller until something inside its
 * event loop ends it.
 */
#include "app_services/NQLWindowController.h"

#include <gtest/gtest.h>
#include <png.h>

#include <QCheckBox>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app_services/NQLAlert.h"
#include "foundation/UserDefaults.h"
#include "support/Alert_Driver.h"
#include "support/Dialog_Test_Controller.h"
#include "support/Test_Bundle.h"

using namespace app;
using namespace app::testing;

namespace {

// Bundle names and defaults keys are built from this, so that tests do not share them. It needs a
// running test, since GoogleTest has no current test info outside one.
std::string testName() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

// Overrides the class name and the help anchor, so that DeviceHelpAndLooks can compare it with a
// plain controller that keeps the base behaviour for both.
class Settings_Dialog : public NQLWindowController {
 public:
  Settings_Dialog() : NQLWindowController("Settings") {}
  std::string Class_Name() const override { return "NQLSettingsWindowController"; }
  std::optional<std::string> getHelpAnchor() const override { return std::string("settings"); }
};

// Starts without a category; the test fills it in later to see both the fallback text and the real
// one.
struct Fake_Device : Dialog_Device {
  std::optional<std::string> category;
  std::optional<std::string> getHardwareCatagory() const override { return category; }
};

}  // namespace

TEST(NQLWindowController, DigitsAndTruthTest) {
  struct Digits {
    const char* in;
    const char* out;
  };
  // The first input holds 14 digits and only the first 11 come back, which with the terminator
  // fill the 12 bytes of out. The last input has exactly 11 digits and passes uncut.
  for (const Digits& d : {Digits{"(555) 123-4567 [89] 01", "55512345678"}, Digits{"no digits", ""}, Digits{"", ""},
                          Digits{"1a2b3", "123"}, Digits{"12345678901", "12345678901"}}) {
    SCOPED_TRACE(d.in);
    char out[12];
    // With the buffer full of 'z', a missing terminator shows up in the comparison, above all for
    // the inputs whose result is empty.
    std::memset(out, 'z', sizeof out);
    NQLWindowController::stripDigitsFrom_storeResultTo(d.in, out);
    EXPECT_STREQ(out, d.out);
    EXPECT_EQ(NQLWindowController::stripDigitsFrom(d.in), d.out);
  }
  struct Truth {
    fnd::Value value;
    bool expected;
  };
  // Words match whatever their case but only as a whole, so "yes please" is false. Numbers must
  // equal 1: 1.0 passes and 2 does not, either as a number or as text. A null value is false.
  const std::vector<Truth> truths = {
      {fnd::Value("on"), true},  {fnd::Value("YES"), true},    {fnd::Value("True"), true},
      {fnd::Value("1"), true},   {fnd::Value(1), true},        {fnd::Value(true), true},
      {fnd::Value("2"), false},  {fnd::Value(2), false},       {fnd::Value("yes please"), false},
      {fnd::Value("No"), false}, {fnd::Value(), false},        {fnd::Value(1.0), true},
  };
  for (const auto& t : truths) {
    SCOPED_TRACE(t.value.description());
    EXPECT_EQ(isTrue(t.value), t.expected);
  }
}

TEST(NQLWindowController, CheckBoxesAndUserDefaults) {
  gui();
  auto& defaults = fnd::UserDefaults::standardUserDefaults();
  NQLWindowController dialog("Dialog");
  QCheckBox box;
  const std::string key = "Check " + testName();
  box.setChecked(true);
  dialog.setKeyState_forButton(key, &box);
  EXPECT_EQ(defaults.stringForKey(key), "Yes");
  box.setChecked(false);
  dialog.setKeyState_forButton(key, &box);
  EXPECT_EQ(defaults.stringForKey(key), "No");

  for (const auto& [stored, checked] : std::vector<std::pair<fnd::Value, bool>>{
           {fnd::Value("on"), true}, {fnd::Value("2"), false}, {fnd::Value(1), true}, {fnd::Value(), false}}) {
    SCOPED_TRACE(stored.description());
    defaults.setObject(key, stored);
    // The box starts in the opposite state, so a call that does nothing fails the check, also for
    // the values that must leave it unchecked.
    box.setChecked(!checked);
    dialog.setButtonState_forKey(&box, key);
    EXPECT_EQ(box.isChecked(), checked);
  }
}

TEST(NQLWindowController, DeviceHelpAndLooks) {
  gui();
  Dialog_Test_Controller controller;
  Settings_Dialog settings;
  NQLWindowController plain("Plain");
  settings.performHelp();
  plain.performHelp();
  // The anchor decides the call: the settings dialog has one and asks for that page, while the
  // plain controller falls back to the general help.
  EXPECT_EQ(controller.calls, (std::vector<std::string>{"help settings", "general help"}));

  auto device = std::make_shared<Fake_Device>();
  plain.setCurrentDevice(device);
  // A device that gives no category reads as "Unknown", whereas having no device at all, checked
  // further down, gives no value. Callers can tell the two apart.
  EXPECT_EQ(plain.currentDeviceHardware(), "Unknown");
  device->category = "WiMAX";
  plain.setCurrentDevice(device);
  EXPECT_EQ(plain.currentDeviceHardware(), "WiMAX");
  EXPECT_EQ(plain.currentDevice(), device);
  plain.setCurrentDevice(nullptr);
  EXPECT_FALSE(plain.currentDevice());
  EXPECT_FALSE(plain.currentDeviceHardware());

  // The label is switched to rich text, so its own text has to be escaped: "a < b" must appear as
  // "a &lt; b" or the "<" would be read as markup. A line edit shows plain text only, so there the
  // look comes from the font and the palette.
  QLabel link("a < b");
  NQLWindowController::makeTextFieldLookLikeURL(&link);
  EXPECT_EQ(link.textFormat(), Qt::RichText);
  EXPECT_NE(link.text().indexOf("text-decoration:underline"), -1);
  EXPECT_NE(link.text().indexOf("a &lt; b"), -1);
  QLineEdit edit("x");
  NQLWindowController::makeTextFieldLookLikeURL(&edit);
  EXPECT_TRUE(edit.font().underline());
  EXPECT_EQ(edit.palette().color(QPalette::Text), QColor(Qt::blue));

  EXPECT_EQ(settings.window()->property(kWindowControllerClassProperty).toString(), "NQLSettingsWindowController");
}

TEST(NQLWindowController, ApplicationIcon) {
  gui();
  QLabel view;
  {
    // The inner block ends this bundle before the second one, whose image file does not exist, is
    // made.
    Test_Bundle bundle(testName(), {{"CFBundleIconFile", "airdeck.png"}});
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(QString::fromStdString(bundle.resources() + "/airdeck.png")));
    NQLWindowController::setApplicationIcon(&view);
    EXPECT_EQ(view.pixmap().size(), QSize(4, 4));
    // A null view is accepted; all there is to check is that the call returns.
    NQLWindowController::setApplicationIcon(nullptr);
  }
  // A missing name or image leaves the view as it is.
  view.clear();
  Test_Bundle bare(testName() + "2", {{"CFBundleIconFile", "missing.png"}});
  NQLWindowController::setApplicationIcon(&view);
  EXPECT_TRUE(view.pixmap().isNull());
}

// The windows' icon: the Info.plist's icon file and its double-size twin, when the bundle has them.
TEST(NQLWindowController, ApplicationIconForWindows) {
  gui();
  struct Case {
    const char* name;
    std::vector<int> files;  // sizes written: 4 as "airdeck.png", 8 as "airdeck@2x.png"
    std::vector<QSize> sizes;
  } cases[] = {{"both sizes", {4, 8}, {QSize(4, 4), QSize(8, 8)}},
               {"one size", {4}, {QSize(4, 4)}},
               {"no file", {}, {}}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The counter gives each case a bundle name of its own, so files of the case before cannot be
    // found by the next.
    Test_Bundle bundle(testName() + std::to_string(++n), {{"CFBundleIconFile", "airdeck.png"}});
    for (int size : c.files) {
      QImage image(size, size, QImage::Format_ARGB32);
      image.fill(Qt::red);
      ASSERT_TRUE(image.save(QString::fromStdString(bundle.resources() + (size == 4 ? "/airdeck.png" : "/airdeck@2x.png"))));
    }
    const QIcon icon = NQLWindowController::applicationIcon();
    EXPECT_EQ(icon.isNull(), c.sizes.empty());
    QList<QSize> sizes = icon.availableSizes();
    // The order counts as well: the plain file's size comes first, then that of the double-size
    // twin.
    EXPECT_EQ(std::vector<QSize>(sizes.begin(), sizes.end()), c.sizes);
  }
}

// The icon's files decoded ahead of time: what the windows get is still the icon of the files the
// bundle has when it is asked for, another bundle's included.
TEST(NQLWindowController, ApplicationIconReadAheadOfTime) {
  gui();
  // The assertion inside returns from the lambda only. A failed save is recorded, but the test
  // that called it goes on.
  auto write_Icons = [](const Test_Bundle& bundle, const std::vector<int>& files, Qt::GlobalColor colour) {
    for (int size : files) {
      QImage image(size, size, QImage::Format_ARGB32);
      image.fill(colour);
      ASSERT_TRUE(image.save(QString::fromStdString(bundle.resources() + (size == 4 ? "/airdeck.png" : "/airdeck@2x.png"))));
    }
  };
  struct Case {
    const char* name;
    std::vector<int> files_At_The_Read;   // sizes in the bundle when the read begins
    // No value keeps the first bundle. An empty list replaces it by one without icon files, and
    // then the icon must be null although the first bundle's two files were read ahead.
    std::optional<std::vector<int>> later_Bundle;  // another bundle's sizes when the icon is asked for
    std::vector<QSize> sizes;
    QRgb colour;
  } cases[] = {{"both sizes", {4, 8}, std::nullopt, {QSize(4, 4), QSize(8, 8)}, qRgb(255, 0, 0)},
               {"one size", {4}, std::nullopt, {QSize(4, 4)}, qRgb(255, 0, 0)},
               {"no file", {}, std::nullopt, {}, 0},
               {"another bundle by then", {4}, std::vector<int>{4, 8}, {QSize(4, 4), QSize(8, 8)}, qRgb(0, 0, 255)},
               {"another bundle without the icon by then", {4, 8}, std::vector<int>{}, {}, 0}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto bundle = std::make_unique<Test_Bundle>(testName() + std::to_string(++n), fnd::Value::Dictionary{{"CFBundleIconFile", "airdeck.png"}});
    write_Icons(*bundle, c.files_At_The_Read, Qt::red);
    NQLWindowController::beginReadingApplicationIcon();
    if (c.later_Bundle) {
      // The old bundle has to go first. Assigning the new one directly would construct it while
      // the old one still exists, and the old one's destructor would run last.
      bundle.reset();
      bundle = std::make_unique<Test_Bundle>(testName() + std::to_string(n) + "later", fnd::Value::Dictionary{{"CFBundleIconFile", "airdeck.png"}});
      // Blue marks the later bundle: a red pixel in the result would mean that pictures read ahead
      // from the first bundle were used.
      write_Icons(*bundle, *c.later_Bundle, Qt::blue);
    }
    const QIcon icon = NQLWindowController::applicationIcon();
    EXPECT_EQ(icon.isNull(), c.sizes.empty());
    QList<QSize> sizes = icon.availableSizes();
    EXPECT_EQ(std::vector<QSize>(sizes.begin(), sizes.end()), c.sizes);
    // A null icon gives an empty picture, which has no pixel to look at.
    if (!c.sizes.empty()) EXPECT_EQ(icon.pixmap(QSize(4, 4)).toImage().pixel(1, 1), c.colour);
  }
}

// Icon files are read by what their names say they are, and by what they hold when their names say
// nothing or say wrong; the windows get the same icon either way, read ahead or not.
TEST(NQLWindowController, ApplicationIconFilesWhateverTheirNamesSay) {
  gui();
  struct Case {
    const char* what;
    const char* name;    // CFBundleIconFile; its double-size twin carries "@2x" before the suffix
    const char* format;  // what the files hold
  } cases[] = {{"a PNG named so", "airdeck.png", "PNG"},
               {"a PNG named in capitals", "airdeck.PNG", "PNG"},
               {"a PNG named as a JPEG", "airdeck.jpg", "PNG"},
               {"a PNG under a suffix no decoder has", "airdeck.picture", "PNG"},
               {"a BMP named as a PNG", "airdeck.png", "BMP"}};
  int n = 0;
  for (const Case& c : cases) {
    // Both ways run on fresh bundles, numbered 1 to 10 over the five cases, so neither can profit
    // from what the other has read.
    for (bool read_Ahead : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (read_Ahead ? ", read ahead" : ""));
      Test_Bundle bundle(testName() + std::to_string(++n), {{"CFBundleIconFile", c.name}});
      for (int size : {4, 8}) {
        QImage image(size, size, QImage::Format_RGB32);
        image.fill(Qt::red);
        std::string file = bundle.resources() + "/" + c.name;
        if (size == 8) file.insert(file.rfind('.'), "@2x");
        // The format is passed explicitly, since Qt would otherwise choose the writer by the
        // suffix. That is how a file can hold something other than its name says.
        ASSERT_TRUE(image.save(QString::fromStdString(file), c.format));
      }
      if (read_Ahead) NQLWindowController::beginReadingApplicationIcon();
      const QIcon icon = NQLWindowController::applicationIcon();
      QList<QSize> sizes = icon.availableSizes();
      EXPECT_EQ(std::vector<QSize>(sizes.begin(), sizes.end()), (std::vector<QSize>{QSize(4, 4), QSize(8, 8)}));
      const QImage picture = icon.pixmap(QSize(8, 8)).toImage();
      // Stops here on a wrong size, because the pixel read next must lie inside the picture.
      ASSERT_EQ(picture.size(), QSize(8, 8));
      EXPECT_EQ(picture.pixel(1, 1), qRgb(255, 0, 0));
      QCoreApplication::processEvents();  // the pictures read ahead are let go: the next ask reads the file
      EXPECT_EQ(icon.pixmap(QSize(4, 4)).size(), QSize(4, 4));
      QLabel view;
      NQLWindowController::setApplicationIcon(&view);
      EXPECT_EQ(view.pixmap().size(), QSize(4, 4));
    }
  }
}

// Reading the PNG icon, read ahead and asked for, takes Qt's own decoder alone: no image format
// plugin is loaded for it.
TEST(NQLWindowController, ApplicationIconLoadsNoImageFormatPlugin) {
  gui();
  // On Linux this file lists what is mapped into the process. A library takes several lines there;
  // cutting each line at "/imageformats/" and keeping the rest in a set leaves one entry per
  // plugin.
  auto plugins_Mapped = [] {
    std::ifstream maps("/proc/self/maps");
    std::set<std::string> found;
    for (std::string line; std::getline(maps, line);)
      if (const std::size_t at = line.find("/imageformats/"); at != std::string::npos) found.insert(line.substr(at));
    return found;
  };
  // If plugins are already mapped, the comparison at the end could say nothing about the icon
  // code, so the test is skipped instead of failing for what another test did.
  if (!plugins_Mapped().empty()) GTEST_SKIP() << "an earlier test of this process has loaded image format plugins";
  // The files are written by libpng itself: Qt's image writer loads the plugins too.
  Test_Bundle bundle(testName(), {{"CFBundleIconFile", "airdeck.png"}});
  for (int size : {4, 8}) {
    // libpng's simplified interface wants the structure zeroed and its version set before use.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = image.height = static_cast<png_uint_32>(size);
    image.format = PNG_FORMAT_RGBA;
    const std::vector<unsigned char> red = [size] {
      std::vector<unsigned char> pixels;
      // Four bytes a pixel, as PNG_FORMAT_RGBA lays them out: 64 bytes for the small image and 256
      // for the large one.
      for (int i = 0; i < size * size; ++i) pixels.insert(pixels.end(), {255, 0, 0, 255});
      return pixels;
    }();
    const std::string file = bundle.resources() + (size == 4 ? "/airdeck.png" : "/airdeck@2x.png");
    // The row stride of 0 lets libpng work it out from the width, which suits rows packed without
    // gaps.
    ASSERT_TRUE(png_image_write_to_file(&image, file.c_str(), 0, red.data(), 0, nullptr)) << image.message;
  }
  // Shows that the preparation itself loaded no plugin, so one found at the end must come from
  // reading the icon.
  ASSERT_EQ(plugins_Mapped(), std::set<std::string>{});
  NQLWindowController::beginReadingApplicationIcon();
  const QIcon icon = NQLWindowController::applicationIcon();
  const QImage picture = icon.pixmap(QSize(8, 8)).toImage();
  ASSERT_EQ(picture.size(), QSize(8, 8));
  EXPECT_EQ(picture.pixel(1, 1), qRgb(255, 0, 0));
  // After this turn of the event loop the pictures read ahead are gone, so the asks below also
  // cover reading from the file.
  QCoreApplication::processEvents();
  EXPECT_EQ(icon.pixmap(QSize(4, 4)).size(), QSize(4, 4));
  QLabel view;
  NQLWindowController::setApplicationIcon(&view);
  EXPECT_EQ(view.pixmap().size(), QSize(4, 4));
  EXPECT_EQ(plugins_Mapped(), std::set<std::string>{});
}

// The icon keeps no picture decoded: the pictures read ahead serve the first window that asks,
// and each later ask reads the file as it is then, in the size asked for.
TEST(NQLWindowController, ApplicationIconPicturesAreReadWhenAskedAndNotKept) {
  gui();
  Test_Bundle bundle(testName(), {{"CFBundleIconFile", "airdeck.png"}});
  // The colour tells when a picture was read: red files exist up to the moment the icon is made,
  // and blue ones replace them right after.
  auto write_Icons = [&](Qt::GlobalColor colour) {
    for (int size : {4, 8}) {
      QImage image(size, size, QImage::Format_ARGB32);
      image.fill(colour);
      ASSERT_TRUE(image.save(QString::fromStdString(bundle.resources() + (size == 4 ? "/airdeck.png" : "/airdeck@2x.png"))));
    }
  };
  write_Icons(Qt::red);
  NQLWindowController::beginReadingApplicationIcon();
  const QIcon icon = NQLWindowController::applicationIcon();
  write_Icons(Qt::blue);
  struct Ask {
    const char* what;
    bool after_A_Turn;  // of the event loop, after the asks before
    QSize size, got;
    QRgb colour;
  } asks[] = {{"the small size, read ahead", false, QSize(4, 4), QSize(4, 4), qRgb(255, 0, 0)},
              {"the large size, read ahead", false, QSize(8, 8), QSize(8, 8), qRgb(255, 0, 0)},
              {"the small size again in the same turn, read ahead", false, QSize(4, 4), QSize(4, 4), qRgb(255, 0, 0)},
              {"the small size after the turn, from the file", true, QSize(4, 4), QSize(4, 4), qRgb(0, 0, 255)},
              {"the large size, from the file", false, QSize(8, 8), QSize(8, 8), qRgb(0, 0, 255)},
              {"a size between, the large file made smaller", false, QSize(6, 6), QSize(6, 6), qRgb(0, 0, 255)},
              {"a larger size, the large file as it is", false, QSize(16, 16), QSize(8, 8), qRgb(0, 0, 255)}};
  // The order of the asks matters, since they share one icon. The first three run in the turn that
  // made it and get red, even when the small size is asked for twice. The fourth lets the event
  // loop turn first, and from then on the blue files are read.
  for (const Ask& a : asks) {
    SCOPED_TRACE(a.what);
    if (a.after_A_Turn) QCoreApplication::processEvents();
    const QImage picture = icon.pixmap(a.size).toImage();
    EXPECT_EQ(picture.size(), a.got);
    // The size the icon announces must agree with the picture it delivers: asked for 16, both say
    // 8, as the large file is not blown up.
    EXPECT_EQ(icon.actualSize(a.size), a.got);
    if (!picture.isNull()) EXPECT_EQ(picture.pixel(1, 1), a.colour);
  }
}

TEST(NQLWindowController, ModalRunAndClose) {
  gui();
  Dialog_Test_Controller controller;
  auto& loop = fnd::RunLoop::main();
  NQLWindowController dialog("Dialog");
  int modalFires = 0, defaultFires = 0;
  // This timer runs in the modal mode as well, the next one only in the default mode. Moving the
  // clock by 3.0 inside the modal run therefore fires this one three times and the other not at
  // all.
  auto modalTimer = loop.scheduleTimer(1.0, true, [&](fnd::Timer&) { ++modalFires; }, fnd::ModeSet::DefaultAndModal());
  auto plainTimer = loop.scheduleTimer(1.0, true, [&](fnd::Timer&) { ++defaultFires; });
  int levelInside = -1;
  bool modalInside = false;
  QTimer act;
  act.setSingleShot(true);
  QObject::connect(&act, &QTimer::timeout, [&] {
    // Looked at from inside the run, because by the time runModal returns the window is closed.
    modalInside = dialog.window()->isVisible() && dialog.window()->windowModality() == Qt::ApplicationModal;
    gui().clock->advance(3.0);
    // Something else moves the dialog to the floating level; its next update puts it back.
    Set_Window_Level(dialog.window(), kFloatingWindowLevel);
    dialog.windowDidUpdate(dialog.window());
    levelInside = Get_Window_Level(dialog.window());
    dialog.window()->close();  // closing ends the modal run
  });
  act.start(0);
  EXPECT_EQ(dialog.runModal(), fnd::kModalResponseStop);
  EXPECT_TRUE(modalInside);
  // The flag outlives the run: the dialog still counts as modal after it was closed.
  EXPECT_TRUE(dialog.isModal());
  EXPECT_EQ(levelInside, kNormalWindowLevel + 1);
  EXPECT_EQ(modalFires, 3);
  EXPECT_EQ(defaultFires, 0);
  EXPECT_EQ(controller.calls, (std::vector<std::string>{"level normal", "check float setting"}));
  // The callbacks refer to counters on this test's stack, while the main run loop lives on, so
  // both timers must be ended before the test returns.
  modalTimer->invalidate();
  plainTimer->invalidate();
}

TEST(NQLWindowController, StopOnlyActsOnModallyRunDialogs) {
  gui();
  Dialog_Test_Controller controller;
  NQLWindowController shown("Shown");
  shown.showWindow();
  QWidget other;
  QDialog* shownWindow = static_cast<QDialog*>(shown.window());
  int result = 0;
  QTimer act;
  act.setSingleShot(true);
  // The dialog is merely shown while another window runs modally. Stopping, aborting and closing
  // it must leave that other session alone, so the depth is still 1 afterwards.
  QObject::connect(&act, &QTimer::timeout, [&] {
    shown.stopModal();
    shown.abortModal();
    shownWindow->close();
    // The other window's modal run is still going; end it ourselves.
    EXPECT_EQ(fnd::ModalSession::depth(), 1);
    fnd::ModalSession::stop(42);
  });
  act.start(0);
  result = fnd::ModalSession::run(&other);
  // The value 42 was passed by the test's own stop, which shows that nothing before it ended the
  // run.
  EXPECT_EQ(result, 42);
  EXPECT_TRUE(controller.calls.empty());
  // The update rule also applies only to modally run dialogs and their own window.
  Set_Window_Level(shownWindow, kFloatingWindowLevel);
  shown.windowDidUpdate(shownWindow);
  EXPECT_EQ(Get_Window_Level(shownWindow), kFloatingWindowLevel);
  // Sets the flag without a run. From here the update puts the dialog's own window one above the
  // normal level, but still ignores an update that names another window.
  shown.setModalFlag();
  shown.windowDidUpdate(&other);
  EXPECT_EQ(Get_Window_Level(&other), kNormalWindowLevel);
  shown.windowDidUpdate(shownWindow);
  EXPECT_EQ(Get_Window_Level(shownWindow), kNormalWindowLevel + 1);
}

TEST(NQLWindowController, DialogWithoutAWindowDoesNotRunModally) {
  gui();
  Dialog_Test_Controller controller;
  // Its loadWindow fails, which stands for a dialog whose window cannot be built.
  struct Broken_Dialog : NQLWindowController {
    Broken_Dialog() : NQLWindowController("Broken") {}
    QWidget* loadWindow() override { return nullptr; }
  } broken;
  bool guardFired = false;
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [&] {
    guardFired = true;
    fnd::ModalSession::abort();
  });
  // Without this guard a modal run started by mistake would hang the test. It aborts the run after
  // 30 seconds, and as an abort is also the expected response, guardFired is what tells the two
  // apart.
  guard.start(30000);
  EXPECT_EQ(broken.runModal(), fnd::kModalResponseAbort);
  EXPECT_FALSE(guardFired) << "a modal run without a window was started";
  EXPECT_FALSE(broken.isModal());
  EXPECT_TRUE(controller.calls.empty());  // the main window keeps its level
  EXPECT_EQ(controller.logs, (std::vector<std::string>{"Error loading Nib for document (Broken)!"}));
  // Nothing is left to stop.
  broken.stopModal();
  EXPECT_TRUE(controller.calls.empty());
}
