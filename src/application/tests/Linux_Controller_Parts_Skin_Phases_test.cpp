// The attach phases on the real controller parts: the program starts with the bundle's default skin
// (offscreen), a run-time skin load tears the skin down and builds it again step by step, the
// window's buttons are detached and attached again, the skin-choice file is read from the user's
// storage, a panel image that cannot be read is asked about, and one of few colours is kept small.

#include "application/Linux_Controller_Parts.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QBuffer>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "application/TarvelCMAppDelegate.h"
#include "application/tests/support/Window_Shot.h"
#include "foundation/Bundle.h"
#include "foundation/Clock.h"
#include "foundation/PropertyList.h"
#include "main_window/Window_Backpanel_View.h"
#include "settings_and_logs/Global_Shared_Registry_Helper_Code.h"
#include "skin/Bitmap_Skin_Object.h"
#include "update_content/Update_Manager_Registry.h"

namespace {

using application::Linux_Controller_Parts;
using application::TarvelCMAppDelegate;

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

QApplication& Qt_App() {
  static int argc = 1;
  static char name[] = "skin_phases_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

using application_test::Shot;

// The real parts, noting the skin-phase operations as they are called (after they ran) and letting
// the test look at the objects at that moment.
class Noting_Parts : public Linux_Controller_Parts {
 public:
  using Linux_Controller_Parts::Linux_Controller_Parts;
  std::vector<std::string> calls;
  std::function<void(const std::string&)> on_Call;

  void Note(const std::string& call) {
    calls.push_back(call);
    if (on_Call) on_Call(call);
  }
#define NOTED(name)              \
  void name() override {         \
    Linux_Controller_Parts::name(); \
    Note(#name);                 \
  }
  NOTED(Window_Order_Out)
  NOTED(Release_Skin_Choices)
  NOTED(Release_Skin_Engine)
  NOTED(Force_Detach_Unload_Of_Every_Window_Item)
  NOTED(Backpanel_Detach_Skin_Version_2_Items)
  NOTED(Backpanel_Remove_Subviews)
  NOTED(Backpanel_Place_Known_Window_Items)
  NOTED(Backpanel_Reinitialize_Hardwired_Skin_Regions)
  NOTED(Backpanel_Set_Initial_Grouping_States)
  NOTED(Backpanel_Enable_Window_Controls)
  NOTED(Backpanel_Attach_Skin_Version_2_Buttons)
  NOTED(Backpanel_Connect_Drawer_Buttons)
  NOTED(Backpanel_Reset_Lock_Icon_And_Connectivity)
  NOTED(Backpanel_Readjust_Window_Shape_Rect_If_Nonstacking_Window)
  NOTED(Backpanel_Attach_Late_Stage_Items)
  NOTED(Device_Manager_Show_Device_Status)
  NOTED(Window_Set_Almost_Ready_To_Reveal)
  NOTED(Backpanel_Attach_Deferred_Skin_View_Items)
  NOTED(Window_Make_Key_And_Order_Front)
  NOTED(Backpanel_Refresh_After_Reveal)
  NOTED(Backpanel_Init_Skin_States)
#undef NOTED
  // The program runs once per machine; these tests run side by side with each other and with other
  // copies of the program, which the single-instance check is not about here.
  bool Is_Already_Running() override { return false; }
  bool Make_Skin_Choices() override {
    bool made = Linux_Controller_Parts::Make_Skin_Choices();
    Note(made ? "Make_Skin_Choices" : "Make_Skin_Choices failed");
    return made;
  }
  bool Make_Skin_Engine(std::uint32_t skin) override {
    bool made = Linux_Controller_Parts::Make_Skin_Engine(skin);
    Note("Make_Skin_Engine");
    return made;
  }
  void Backpanel_Close_GPS_Drawer_Panel(bool restart) override {
    Linux_Controller_Parts::Backpanel_Close_GPS_Drawer_Panel(restart);
    Note(restart ? "Backpanel_Close_GPS_Drawer_Panel YES" : "Backpanel_Close_GPS_Drawer_Panel NO");
  }
  void Backpanel_Set_Had_One_Full_Update(bool had) override {
    Linux_Controller_Parts::Backpanel_Set_Had_One_Full_Update(had);
    Note(had ? "Backpanel_Set_Had_One_Full_Update YES" : "Backpanel_Set_Had_One_Full_Update NO");
  }
  void Backpanel_Initialize_Window_Dynamic_Shape(bool stackable) override {
    Linux_Controller_Parts::Backpanel_Initialize_Window_Dynamic_Shape(stackable);
    Note(stackable ? "Backpanel_Initialize_Window_Dynamic_Shape V2" : "Backpanel_Initialize_Window_Dynamic_Shape V1");
  }
  void Backpanel_Force_Load_And_Attach_Of_All_Visible_Window_Items(const std::optional<std::string>& named) override {
    Linux_Controller_Parts::Backpanel_Force_Load_And_Attach_Of_All_Visible_Window_Items(named);
    Note("Backpanel_Force_Load_And_Attach_Of_All_Visible_Window_Items " + named.value_or("nil"));
  }
};

class Noting_Controller : public TarvelCMAppDelegate {
 public:
  using TarvelCMAppDelegate::TarvelCMAppDelegate;
  std::vector<std::string> lines;
  void Log_Error(const std::string& message, const std::string& module) override {
    lines.push_back(message);
    TarvelCMAppDelegate::Log_Error(message, module);
  }
  int Count(const std::string& line) const { return static_cast<int>(std::count(lines.begin(), lines.end(), line)); }
};

// Each test runs the program in a root and a home of its own: the program runs once per machine
// and keeps its settings per user, and the tests of this file run side by side.
struct Private_Root_And_Home {
  Private_Root_And_Home() {
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    const std::string root = Env("AIRDECK_ROOT") + "/" + name;
    const std::string home = Env("HOME") + "/" + name;
    ::setenv("AIRDECK_ROOT", root.c_str(), 1);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
    for (const char* shared : {"var/lib/airdeck", "var/cache/airdeck", "etc/airdeck", "var/log/airdeck", "run"}) {
      std::filesystem::create_directories(root + "/" + shared);
      ::chmod((root + "/" + shared).c_str(), 02775);
    }
    std::filesystem::create_directories(home);
  }
};

class LinuxPartsSkinPhases : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Qt_App();
    fnd::Bundle::setMainBundlePath(Env("AIRDECK_BUNDLE_DIR"));
  }
  void SetUp() override {
    parts.Set_Controller(&controller);
    controller.Register_As_Controller();
    // Any other modal window is noted and closed, so that it cannot hold the test.
    // The alert the test waits for gets its answer.
    watchdog.setInterval(50);
    QObject::connect(&watchdog, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal || !modal->isVisible()) return;
      auto* box = qobject_cast<QMessageBox*>(modal);
      if (box && !answer.isEmpty()) {
        alert_Texts.push_back(box->text().toStdString() + " / " + box->informativeText().toStdString());
        Shot(box, "skin_phases_missing_panel_image_alert");
        for (QAbstractButton* b : box->buttons())
          if (b->text() == answer) b->click();
        answer.clear();
        return;
      }
      unexpected_Alerts.push_back(box ? box->text().toStdString() : modal->metaObject()->className());
      if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
      else modal->close();
    });
    watchdog.start();
  }
  void TearDown() override {
    watchdog.stop();
    for (const std::string& alert : unexpected_Alerts) ADD_FAILURE() << "unexpected alert: " << alert;
    parts.Release_All();
    parts.Set_Controller(nullptr);
  }
  void Start() {
    controller.awakeFromNib();
    controller.applicationWillFinishLaunching();
    controller.applicationDidFinishLaunching();
    ASSERT_FALSE(controller.Get_Startup_Abandoned());
    ASSERT_NE(View(), nullptr);
  }
  main_window::Window_Backpanel_View* View() {
    return dynamic_cast<main_window::Window_Backpanel_View*>(parts.Main_Window_View());
  }
  // The click action of a window button ("imagebutton:cdma grouping:<name>").
  bool Has_Action(const std::string& name) {
    auto* item = dynamic_cast<skin::Bitmap_Skin_Object*>(
        View()->Get_Item_Item_Via_Key(std::string("imagebutton:cdma grouping:") + name).get());
    return item && item->action();
  }
  // Where the user's optional overrides put a file of the resources named `name` (the window's
  // mask, say) for this version; empty when the storage cannot be made.
  std::string Override_Path(const std::string& name) {
    std::string support;
    if (!parts.Make_Resource_Path() ||
        !sal::Global_Shared_Registry_Helper_Code::Check_Shared_File_Exists_Get_Path(
            &support, sal::Global_Shared_Registry_Helper_Code::kApplicationSupport, true))
      return {};
    return support + "/Series_A/Resources_Optional_Overrides/Version_" + parts.Get_Application_Version(true).value_or("") +
           "/" + name;
  }
  struct Removed_At_End {
    std::string path;
    ~Removed_At_End() { std::filesystem::remove(path); }
  };
  // The next message box gets `button` clicked; its texts are kept and it is pictured.
  void Answer_Next_Alert(const QString& button) { answer = button; }
  std::string Skin_Choice_File() {
    if (!parts.Make_Update_Manager() || !parts.Create_Library_Directories()) return {};
    return parts.Get_Update_Manager_Registry()->Get_Best_External_User_Storage_File_Path(24, false).value_or("");
  }

  Private_Root_And_Home private_Root_And_Home;
  std::shared_ptr<fnd::ManualClock> clock = fnd::ManualClock::make();
  fnd::RunLoop loop{clock};
  Noting_Parts parts{loop};
  Noting_Controller controller{parts, loop};
  std::vector<std::string> alert_Texts;
  std::vector<std::string> unexpected_Alerts;
  QString answer;
  QTimer watchdog;
};

TEST_F(LinuxPartsSkinPhases, LoadSkinTearsDownAndBuildsTheSkinStepByStep) {
  Start();
  std::vector<std::pair<std::string, bool>> close_Button;
  parts.on_Call = [&](const std::string& call) {
    if (call == "Backpanel_Detach_Skin_Version_2_Items" || call == "Backpanel_Attach_Skin_Version_2_Buttons")
      close_Button.emplace_back(call, Has_Action("Close"));
  };
  EXPECT_TRUE(Has_Action("Close"));
  EXPECT_TRUE(Has_Action("Minimize"));
  parts.calls.clear();
  controller.Load_Skin(0);
  EXPECT_EQ(parts.calls, (std::vector<std::string>{
                             "Window_Order_Out",
                             // phase 0
                             "Backpanel_Close_GPS_Drawer_Panel NO",
                             "Backpanel_Detach_Skin_Version_2_Items", "Release_Skin_Choices",
                             "Force_Detach_Unload_Of_Every_Window_Item", "Release_Skin_Engine",
                             "Backpanel_Remove_Subviews", "Make_Skin_Choices",
                             // phase 1
                             "Make_Skin_Engine",
                             // phase 2
                             "Backpanel_Place_Known_Window_Items", "Backpanel_Reinitialize_Hardwired_Skin_Regions",
                             "Backpanel_Set_Had_One_Full_Update NO",
                             // phase 3
                             "Backpanel_Set_Initial_Grouping_States", "Backpanel_Enable_Window_Controls",
                             "Backpanel_Initialize_Window_Dynamic_Shape V1", "Backpanel_Attach_Skin_Version_2_Buttons",
                             "Backpanel_Force_Load_And_Attach_Of_All_Visible_Window_Items Window_Backpanel",
                             "Backpanel_Force_Load_And_Attach_Of_All_Visible_Window_Items nil",
                             "Backpanel_Connect_Drawer_Buttons", "Backpanel_Reset_Lock_Icon_And_Connectivity",
                             // phase 4
                             "Backpanel_Readjust_Window_Shape_Rect_If_Nonstacking_Window",
                             "Backpanel_Reinitialize_Hardwired_Skin_Regions", "Backpanel_Attach_Late_Stage_Items",
                             // phase 5
                             "Device_Manager_Show_Device_Status", "Window_Set_Almost_Ready_To_Reveal",
                             "Backpanel_Attach_Deferred_Skin_View_Items", "Window_Make_Key_And_Order_Front",
                             "Backpanel_Refresh_After_Reveal",
                             // phase 6
                             "Backpanel_Init_Skin_States",
                             // the load's end
                             "Window_Set_Almost_Ready_To_Reveal", "Window_Make_Key_And_Order_Front"}));
  // The window buttons lose their actions with the old skin and get them back with the new one.
  EXPECT_EQ(close_Button, (std::vector<std::pair<std::string, bool>>{{"Backpanel_Detach_Skin_Version_2_Items", false},
                                                                     {"Backpanel_Attach_Skin_Version_2_Buttons", true}}));
  EXPECT_TRUE(Has_Action("Minimize"));
  EXPECT_FALSE(controller.Get_Is_Hot_Swapping_A_Skin());
  EXPECT_TRUE(controller.Get_Needs_Bottom_Drawer_Offsets_Reset());
  // Nothing was missing from the bundle: no alert, and the window shows the skin again.
  EXPECT_TRUE(alert_Texts.empty());
  QWidget* window = parts.Main_Window_Widget();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->size(), QSize(442, 290));
  Shot(window, "skin_phases_after_load_skin");
}

// The skin choice comes from the per-user skin-choice file while the settings hold no preference;
// each skin load makes the file's reader anew and reads it again.
TEST_F(LinuxPartsSkinPhases, SkinChoiceFileIsReadFromTheUsersStorage) {
  const std::string failed = "Fetch_User_Skin_Gui_Choice failed ! Default being selected";
  const std::string file = Skin_Choice_File();
  ASSERT_FALSE(file.empty());
  struct Remove {
    std::string path;
    ~Remove() { std::filesystem::remove(path); }
  } remove{file};
  // Without the file: the default, and the settings preference becomes 0.
  std::filesystem::remove(file);
  parts.setSkinPreference(-1);
  Start();
  EXPECT_EQ(controller.Count(failed), 1);
  EXPECT_EQ(parts.getSkinPreference(), 0);
  // With the file and no settings preference: the file answers.
  std::filesystem::create_directories(std::filesystem::path(file).parent_path());
  ASSERT_TRUE(fnd::plist::writeFile(file, fnd::Value::dictionaryOf({{"Skin GUI User Choice", fnd::Value(0)}})));
  parts.setSkinPreference(-1);
  controller.Load_Skin(0);
  EXPECT_EQ(controller.Count(failed), 1);
  EXPECT_EQ(controller.Get_Desired_GUI_Skin_Choice(), 0);
  EXPECT_EQ(parts.Fetch_User_Skin_Gui_Choice(), std::optional<std::uint32_t>(0));
  // A stored number the bundle has no skin for falls back to skin 0 and resets the preferences.
  ASSERT_TRUE(fnd::plist::writeFile(file, fnd::Value::dictionaryOf({{"Skin GUI User Choice", fnd::Value(3)}})));
  parts.setSkinPreference(-1);
  parts.setSkinMiniviewPreference(1);
  controller.Load_Skin(0);
  EXPECT_EQ(controller.Count(failed), 1);
  EXPECT_EQ(controller.Get_Desired_GUI_Skin_Choice(), 0);
  EXPECT_EQ(parts.getSkinPreference(), 0);
  EXPECT_EQ(parts.getSkinMiniviewPreference(), 0);
  // Released: nothing answers until the next load makes the reader again.
  parts.Release_Skin_Choices();
  EXPECT_EQ(parts.Fetch_User_Skin_Gui_Choice(), std::nullopt);
}

// The bundle's large mask is decoded beside the launch: the window's shape takes the whole image,
// at the size its header gave when the launch asked for it.
TEST_F(LinuxPartsSkinPhases, TheLargeMaskReadAtTheLaunchShapesTheWindow) {
  Start();
  EXPECT_TRUE(alert_Texts.empty());
  const QImage* mask = controller.Get_Default_Parent_Window_Mask_Image(false);
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(mask->size(), QSize(442, 290));
  EXPECT_EQ(mask, &controller.Get_Default_Parent_Window_Large_Mask_Image());
  QWidget* window = parts.Main_Window_Widget();
  ASSERT_NE(window, nullptr);
  Shot(window, "skin_phases_launch_large_mask");
}

// A panel image of the resources that cannot be read is named in a warning; "Continue" goes on.
TEST_F(LinuxPartsSkinPhases, UnreadableMaskImageIsAskedAbout) {
  const std::string overridden = Override_Path("Defaults_Encrypted/Skins/Default/MultiMode/WiMax/background_mask_mac.gif");
  ASSERT_FALSE(overridden.empty());
  std::filesystem::create_directories(std::filesystem::path(overridden).parent_path());
  std::ofstream(overridden) << "not a picture";
  const Removed_At_End remove{overridden};
  Answer_Next_Alert(QStringLiteral("Continue"));
  Start();
  EXPECT_EQ(alert_Texts, (std::vector<std::string>{
                             "Image file missing from main bundle: "
                             "Defaults_Encrypted/Skins/Default/MultiMode/WiMax/background_mask_mac.gif / Missing images "
                             "could cause program to fail (update or repair soon)."}));
  EXPECT_EQ(controller.Get_Termination_Requests(), 0);
  // Without the override the bundle's own mask is read.
  std::filesystem::remove(overridden);
  Linux_Controller_Parts::Panel_Image mask =
      parts.Begin_Reading_Panel_Image("Defaults_Encrypted/Skins/Default/MultiMode/WiMax/background_mask_mac.gif");
  EXPECT_EQ(mask.read, Linux_Controller_Parts::Panel_Image_Read::Read);
  EXPECT_EQ(mask.size, QSize(442, 290));
  ASSERT_TRUE(mask.image.valid());
  EXPECT_EQ(mask.image.get().size(), QSize(442, 290));
}

// A GIF's size comes from its header, as its decoding gives it: both signatures, a width and a
// height that differ in both bytes; a file that only looks like a GIF by its name is read by Qt.
TEST_F(LinuxPartsSkinPhases, APanelImageGetsTheSizeItsPictureDecodesTo) {
  constexpr const char* kMask = "Defaults_Encrypted/Skins/Default/MultiMode/WiMax/background_mask_mac.gif";
  const std::string overridden = Override_Path(kMask);
  ASSERT_FALSE(overridden.empty());
  std::filesystem::create_directories(std::filesystem::path(overridden).parent_path());
  const Removed_At_End remove{overridden};
  // One white pixel in a logical screen of 300 by 2 (0x012C by 0x0002).
  auto gif = [](const char* signature) {
    std::string bytes(signature, 6);
    bytes += std::string("\x2C\x01\x02\x00\x80\x00\x00\xFF\xFF\xFF\x00\x00\x00", 13);
    bytes += std::string("\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3B", 16);
    return bytes;
  };
  QImage wide(300, 2, QImage::Format_RGB32);
  wide.fill(Qt::white);
  QByteArray png;
  {
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(wide.save(&buffer, "PNG"));
  }
  struct Case {
    const char* name;
    std::string bytes;
  };
  for (const Case& c : {Case{"GIF89a", gif("GIF89a")}, Case{"GIF87a", gif("GIF87a")},
                        Case{"a PNG under the GIF's name", png.toStdString()}}) {
    SCOPED_TRACE(c.name);
    std::ofstream(overridden, std::ios::binary | std::ios::trunc) << c.bytes;
    Linux_Controller_Parts::Panel_Image panel = parts.Begin_Reading_Panel_Image(kMask);
    ASSERT_EQ(panel.read, Linux_Controller_Parts::Panel_Image_Read::Read);
    EXPECT_EQ(panel.size, QSize(300, 2));
    ASSERT_TRUE(panel.image.valid());
    EXPECT_EQ(panel.image.get().size(), QSize(300, 2));
  }
}

// A panel image of few colours is kept in a form of a bit or a byte a pixel, every pixel as it was
// decoded (the bundle's black and white mask, a mask with transparent corners); one of many colours
// stays as decoded.
TEST_F(LinuxPartsSkinPhases, APanelImageOfFewColoursIsKeptSmallWithEveryPixelAsDecoded) {
  constexpr const char* kMask = "Defaults_Encrypted/Skins/Default/MultiMode/WiMax/background_mask_mac.gif";
  const std::string overridden = Override_Path(kMask);
  ASSERT_FALSE(overridden.empty());
  const Removed_At_End remove{overridden};
  QImage corners(442, 290, QImage::Format_ARGB32);
  corners.fill(Qt::black);
  for (int x = 0; x < 9; ++x) corners.setPixel(x, 0, qRgba(0, 0, 0, 0));
  corners.setPixel(200, 100, qRgb(255, 255, 255));
  QImage many(442, 290, QImage::Format_RGB32);
  for (int y = 0; y < many.height(); ++y)
    for (int x = 0; x < many.width(); ++x) many.setPixel(x, y, qRgb(x & 0xFF, y & 0xFF, (x + y) & 0xFF));
  const std::string bundled = fnd::Bundle::mainBundle()->resourcePath() + "/" + kMask;
  struct Case {
    const char* name;
    QImage written;  // as the override (PNG); none: the bundle's own mask
    int depth;       // bits a pixel kept
  };
  for (const Case& c : {Case{"the bundle's black and white mask", QImage(), 1},
                        Case{"a mask with transparent corners and one white pixel", corners, 8},
                        Case{"a picture of many colours", many, 32}}) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(overridden);
    QImage expected(QString::fromStdString(bundled));
    if (!c.written.isNull()) {
      std::filesystem::create_directories(std::filesystem::path(overridden).parent_path());
      ASSERT_TRUE(c.written.save(QString::fromStdString(overridden), "PNG"));
      expected = QImage(QString::fromStdString(overridden));
    }
    ASSERT_FALSE(expected.isNull());
    Linux_Controller_Parts::Panel_Image panel = parts.Begin_Reading_Panel_Image(kMask);
    ASSERT_EQ(panel.read, Linux_Controller_Parts::Panel_Image_Read::Read);
    ASSERT_TRUE(panel.image.valid());
    const QImage kept = panel.image.get();
    EXPECT_EQ(kept.depth(), c.depth);
    EXPECT_EQ(kept.size(), expected.size());
    EXPECT_EQ(kept.convertToFormat(QImage::Format_ARGB32), expected.convertToFormat(QImage::Format_ARGB32));
    // Drawn on a cleared surface as the window draws it, it gives the same pixels.
    QImage drawn_Kept(expected.size(), QImage::Format_ARGB32_Premultiplied), drawn_Decoded = drawn_Kept;
    for (auto [target, image] : {std::pair<QImage*, const QImage*>{&drawn_Kept, &kept}, {&drawn_Decoded, &expected}}) {
      target->fill(Qt::transparent);
      QPainter p(target);
      p.drawImage(QRectF(QPointF(0, 0), QSizeF(expected.size())), *image, QRectF(QPointF(0, 0), QSizeF(expected.size())));
    }
    EXPECT_EQ(drawn_Kept, drawn_Decoded);
  }
}

}  // namespace
