// The main road end to end, in the program's own objects, on a real X server: the test starts
// Xvfb on a free display, the controller starts with the real parts on the default simulated
// world and shows the skinned main window with the simulated WiMAX modem, a click on the connect
// button (found by its item key, delivered through the window system) connects, and quitting while
// connected asks; the test answers the question, the SDK is closed and the program ends. The
// window's texts are read back from its skin items, and each step leaves a screenshot of what the
// X server shows in the build tree (screenshots/main_road_*.png). Only where Xvfb is not installed
// at all does the road run on Qt's offscreen platform instead.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>

#include "devices/NQLDeviceManager.h"
#include "foundation/QtBridge.h"
#include "foundation/UserDefaults.h"
#include "integration/Road_Support.h"
#include "main_window/Device_Status_Code.h"
#include "main_window/Window_Backpanel.h"
#include "main_window/Window_Backpanel_View.h"
#include "skin/Bitmap_Skin_Object.h"
#include "skin/Interface_Skin_Loading.h"
#include "skin/Main_Window_Item_Keys.h"
#include "skin/Skin_Window_Multimode.h"
#include "skin/Skinnable_Window_View.h"
#include "support/Private_Session_Bus.h"
#include "support/Xvfb_Display.h"

namespace {

using road::Alert_Text;
using road::Env;
using road::Serve_Until;

// True when an executable named `name` is on PATH.
bool On_Path(const std::string& name) {
  std::istringstream path(Env("PATH", "/usr/bin:/bin"));
  for (std::string dir; std::getline(path, dir, ':');)
    if (!dir.empty() && ::access((dir + "/" + name).c_str(), X_OK) == 0) return true;
  return false;
}

// One X server, its session bus and one application for the whole program, made before any widget and taken
// down in the opposite order (the application lets go of its X connection before the server
// ends).
struct X_Session {
  X_Session() {
    if (On_Path("Xvfb")) {
      xvfb = std::make_unique<testsupport::Xvfb_Display>();
      if (!xvfb->ok()) {
        problem = xvfb->reason();
        return;
      }
      bus = std::make_unique<testsupport::Private_Session_Bus>();
      if (!bus->ok()) {
        problem = bus->reason();
        return;
      }
      bus->Name_In_Environment();
      ::setenv("DISPLAY", xvfb->display().c_str(), 1);
      ::setenv("QT_QPA_PLATFORM", "xcb", 1);
      on_X = true;
    } else {
      std::printf("Xvfb is not installed: the road runs on Qt's offscreen platform\n");
      ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    static int argc = 1;
    static char name[] = "airdeck";
    static char* argv[] = {name, nullptr};
    app = std::make_unique<QApplication>(argc, argv);
  }
  ~X_Session() {
    app.reset();
    bus.reset();
    xvfb.reset();
  }
  std::unique_ptr<testsupport::Xvfb_Display> xvfb;
  std::unique_ptr<testsupport::Private_Session_Bus> bus;
  std::unique_ptr<QApplication> app;
  bool on_X = false;
  std::string problem;
};

X_Session* g_Session = nullptr;

class Session_Environment : public ::testing::Environment {
 public:
  void SetUp() override { g_Session = new X_Session(); }
  void TearDown() override {
    delete g_Session;
    g_Session = nullptr;
  }
};
const auto* const g_Environment = ::testing::AddGlobalTestEnvironment(new Session_Environment);

// What the road reads from the window: the skinned view of the main window.
skin::Skinnable_Window_View* View(application::Linux_Controller_Parts& parts) {
  return dynamic_cast<skin::Skinnable_Window_View*>(parts.Main_Window_View());
}

// The back panel behind the main window's view (it keeps the status codes the panels follow).
main_window::Window_Backpanel* Backpanel(application::Linux_Controller_Parts& parts) {
  auto* view = dynamic_cast<main_window::Window_Backpanel_View*>(parts.Main_Window_View());
  return view ? view->Get_Backpanel() : nullptr;
}

// The text of the visible text item whose key ends in `end` ("" when none shows).
std::string Visible_Text(application::Linux_Controller_Parts& parts, application::TarvelCMAppDelegate& c,
                         const std::string& end) {
  skin::Skinnable_Window_View* view = View(parts);
  skin::Main_Window_Skin_Slots* slots = c.Get_Main_Window_Ref();
  skin::Skin_Window_Multimode* tree = slots ? slots->Current() : nullptr;
  if (!view || !tree) return "";
  for (const auto& entry : tree->Get_Window_Items_Keyed()) {
    const std::string& key = entry.first;
    if (key.size() < end.size() || key.compare(key.size() - end.size(), end.size(), end) != 0) continue;
    if (view->Is_Text_Key_Invisible(key)) continue;
    if (std::optional<std::string> text = view->Get_Item_Text_Via_Key(key)) return *text;
  }
  return "";
}

// A byte count as the window shows it ("0 B", "512 B", "118.0 KB", "1.5 MB", "2.0 GB") in bytes;
// nullopt for any other text.
std::optional<double> Byte_Count(const std::string& text) {
  static const std::regex shape(R"(^([0-9]+|[0-9]+\.[0-9]) (B|KB|MB|GB)$)");
  std::smatch m;
  if (!std::regex_match(text, m, shape)) return std::nullopt;
  if (m[2] == "B" && m[1].str().find('.') != std::string::npos) return std::nullopt;
  const double unit = m[2] == "B" ? 1 : m[2] == "KB" ? 1024.0 : m[2] == "MB" ? 1048576.0 : 1073741824.0;
  return std::stod(m[1].str()) * unit;
}

// The three byte counts of the connection details row (received, sent, total).
struct Byte_Counts {
  std::string received, sent, total;
  // All three are byte counts and the total is the sum of the others (within their rounding).
  bool Formatted() const {
    auto r = Byte_Count(received), s = Byte_Count(sent), t = Byte_Count(total);
    if (!r || !s || !t) return false;
    const double slack = 0.06 * std::max({*r, *s, *t}) + 1;
    return *t + slack >= *r + *s && *t <= *r + *s + slack;
  }
  double Received() const { return Byte_Count(received).value_or(-1); }
};

// The visible image button whose key ends in `end`, or nullptr.
skin::Bitmap_Skin_Object* Visible_Button(application::Linux_Controller_Parts& parts, const std::string& end) {
  skin::Skinnable_Window_View* view = View(parts);
  if (!view) return nullptr;
  return dynamic_cast<skin::Bitmap_Skin_Object*>(view->Get_Visible_Item_Via_Partial_End_Key(end, nullptr, 0).get());
}

// The label the button shows: the skin's name of its current state.
std::string Label(skin::Bitmap_Skin_Object* button) {
  if (!button) return "";
  if (const auto* list = button->Get_Total_Abstract_State_List())
    for (const auto& s : *list)
      if (s.Get_Abstract_Enumerated_State() == button->Get_Current_Abstract_State_Enum()) return s.Get_State_Name().value_or("");
  return "";
}

// Clicks the middle of the visible item whose key ends in `end`, through the window system (press
// and release on the top-level window, as the X server delivers them); false when none shows.
bool Click(application::Linux_Controller_Parts& parts, const std::string& end) {
  skin::Bitmap_Skin_Object* item = Visible_Button(parts, end);
  QWidget* view = parts.Main_Window_View();
  QWidget* top = parts.Main_Window_Widget();
  if (!item || !view || !top || !top->windowHandle()) return false;
  skin::Skin_Rect r = item->Get_Location_Rect();
  // Skin rectangles count from the bottom left; Qt's from the top left.
  QPoint in_View(static_cast<int>(r.x + r.width / 2), static_cast<int>(view->height() - (r.y + r.height / 2)));
  QPoint in_Window = view->mapTo(top, in_View);
  QTest::mouseMove(top->windowHandle(), in_Window);
  QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier, in_Window);
  return true;
}

// A picture of `widget` as the screen shows it (on X the server's own pixels), saved under the
// build tree's screenshots folder.
bool Shot(QWidget* widget, const std::string& name) {
  if (!widget) return false;
  QPixmap picture;
  QScreen* screen = widget->screen();
  if (g_Session->on_X && screen) {
    const QRect frame = widget->frameGeometry();
    picture = screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
  } else {
    picture = widget->grab();
  }
  const std::string folder = Env("AIRDECK_TEST_BINARY_DIR", ".") + "/screenshots/";
  std::filesystem::create_directories(folder);
  return !picture.isNull() && picture.save(QString::fromStdString(folder + "main_road_" + name + ".png"));
}

class Main_Road : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(g_Session, nullptr);
    ASSERT_TRUE(g_Session->problem.empty()) << "Xvfb is installed but its session did not start: " << g_Session->problem;
    // The default world, unless the caller chose another one for the road to run against.
    ::setenv("AIRDECK_SCENARIO", (Env("AIRDECK_TEST_SOURCE_DIR") + "/resources/scenarios/default_world.plist").c_str(), 0);
    // The program runs once per machine: a copy started elsewhere (another build tree's road) is
    // waited for.
    ASSERT_TRUE(road::Prepare_Machine());
  }
};

TEST_F(Main_Road, ConnectsTheSimulatedModemAndQuitsWhileConnectedOnXvfb) {
  fnd::RunLoop& loop = fnd::RunLoop::main();
  // The loop is driven from Qt as in the program (the test serves Qt's events itself).
  fnd::QtBridge bridge(loop);
  fnd::Application app(loop, fnd::Application::Driver::Qt);
  // Watches for modal alerts (also inside their modal runs). The quit question is expected only
  // once the test has asked to quit: it is pictured and answered with its first button (quit); any
  // other alert is a failure of the road, noted and closed so that it cannot hang the test.
  bool quit_Asked = false;
  std::vector<std::string> quit_Questions, unexpected_Alerts;
  std::shared_ptr<fnd::Timer> answerer = loop.scheduleTimer(0.2, true, [&](fnd::Timer&) {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) return;
    if (!quit_Asked) {
      unexpected_Alerts.push_back(Alert_Text(modal));
      modal->close();
      return;
    }
    if (g_Session->on_X && modal->windowHandle() && !modal->windowHandle()->isExposed()) return;
    quit_Questions.push_back(Alert_Text(modal));
    Shot(modal, "5_quit_question");
    auto* quit = modal->findChild<QPushButton*>("NQLAlert_First_Button");
    if (!quit) {
      modal->close();
      return;
    }
    QTest::mouseClick(quit, Qt::LeftButton);
  }, fnd::Mode::Common());
  // The privileged helper tool as the system runs it: the connect makes the modem's network
  // service through it. Its socket sits in a short private folder (the build tree's paths are
  // longer than a socket path may be).
  road::Scratch_Folder scratch("airdeck-road");
  ASSERT_TRUE(scratch.Made());
  const char* folder = scratch.Path();
  {
    // Whatever way the block is left (a failed assertion too), the parts let go of the controller
    // before it goes.
    road::Launched_Program program(loop, app, folder);
    ASSERT_TRUE(program.Helper_Ready());
    application::Linux_Controller_Parts& parts = program.parts;
    application::OstroCMAppDelegate& controller = *program.controller;
    fnd::UserDefaults::standardUserDefaults().removeObjectForKey("Display Connection Timer");
    ASSERT_TRUE(program.Launch());
    QWidget* window = parts.Main_Window_Widget();
    ASSERT_NE(window, nullptr);
    ASSERT_NE(View(parts), nullptr);
    EXPECT_TRUE(window->isVisible());
    // The window shows the bundle's icon, at the sizes the bundle has.
    EXPECT_FALSE(window->windowIcon().isNull()) << "the main window has no icon";
    EXPECT_GE(window->windowIcon().availableSizes().size(), 2u);
    if (g_Session->on_X) {
      // The X server maps the window and it gets painted.
      ASSERT_TRUE(QTest::qWaitForWindowExposed(window->windowHandle(), 10000)) << "the main window never showed on X";
      EXPECT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    }
    // Feature queries reach the content registry's feature file.
    EXPECT_EQ(controller.Get_Feature("fm ::group ::feature :>id :=HelpAbout ::setting :>id :=SupportPhoneNumber ::value"),
              std::optional<std::string>("1-800-555-0142"));
    Serve_Until([] { return false; }, 0.5);
    EXPECT_TRUE(Shot(window, "1_started"));
    // The connection clock stands still until the user asks for it (the settings' "Display
    // Connection Timer", registered as 0; the road starts as a user who never changed it).
    EXPECT_EQ(fnd::UserDefaults::standardUserDefaults().integerForKey("Display Connection Timer"), 0);

    // The simulated WiMAX modem arrives and its SDK starts; the 4G panel offers to connect.
    ASSERT_TRUE(Serve_Until([&] { return parts.Ready_Device().present && parts.Current_Device_SDK_Started(); }, 30.0))
        << "the simulated modem never became ready";
    // The modem's SDK start switches automatic connect on (2.5 s later), and the modem may then
    // connect by itself. The road switches automatic connect off as the user does (the "Auto
    // Connect" menu item) and, when the automatic connect got going meanwhile, stops it with the
    // button (it offers to cancel or disconnect then), so that the click below is what connects.
    Serve_Until([] { return false; }, 3.0);
    devices::NQLDeviceManager::sharedDeviceManager().setAutoConnect(false);
    auto last_Stop = std::chrono::steady_clock::now() - std::chrono::seconds(10);
    ASSERT_TRUE(Serve_Until([&] {
      const std::string label = Label(Visible_Button(parts, "wimaxui Connect"));
      if (label == "connect" && !parts.Ready_Device().connected) return true;
      if ((label == "cancel" || label == "disconnect") && std::chrono::steady_clock::now() - last_Stop > std::chrono::seconds(3)) {
        std::printf("automatic connect under way (button \"%s\"): stopping it\n", label.c_str());
        last_Stop = std::chrono::steady_clock::now();
        Click(parts, "wimaxui Connect");
      }
      return false;
    }, 30.0)) << "the connect button shows \"" << Label(Visible_Button(parts, "wimaxui Connect")) << "\"";
    Serve_Until([] { return false; }, 1.0);
    const std::string ready_Status = Visible_Text(parts, controller, "wimaxui Status");
    std::printf("ready: status \"%s\"\n", ready_Status.c_str());
    EXPECT_FALSE(ready_Status.empty() || ready_Status == "   ");
    EXPECT_TRUE(Shot(window, "2_ready"));

    // The click by the button's key finds the scenario's base station, enters the network
    // (EAP-TLS with the modem's certificate through authcore against the simulated world's
    // authenticator on 127.0.0.1) and takes the address the network publishes.
    ASSERT_TRUE(Click(parts, "wimaxui Connect"));
    Serve_Until([&] { return Label(Visible_Button(parts, "wimaxui Connect")) == "cancel" || parts.Ready_Device().connected; },
                10.0);
    std::printf("connecting: status \"%s\", button \"%s\"\n", Visible_Text(parts, controller, "wimaxui Status").c_str(),
                Label(Visible_Button(parts, "wimaxui Connect")).c_str());
    EXPECT_TRUE(Shot(window, "3_connecting"));
    ASSERT_TRUE(Serve_Until([&] { return parts.Ready_Device().connected; }, 60.0)) << "the click never connected";
    // Once connected the button offers to disconnect, and the status says so.
    EXPECT_TRUE(Serve_Until([&] { return Label(Visible_Button(parts, "wimaxui Connect")) == "disconnect"; }, 10.0))
        << "the connect button shows \"" << Label(Visible_Button(parts, "wimaxui Connect")) << "\" while connected";
    // Connected with the default settings, the clock stands at the skin's zero time; once the
    // setting says so it runs, from the window's next periodic update of the connection.
    std::string standing_Time;
    Serve_Until([&] {
      standing_Time = Visible_Text(parts, controller, "wimaxui Time");
      return !standing_Time.empty();
    }, 5.0);
    EXPECT_FALSE(Serve_Until([&] { return Visible_Text(parts, controller, "wimaxui Time") != standing_Time; }, 3.0))
        << "the connection clock runs by default: \"" << standing_Time << "\" became \""
        << Visible_Text(parts, controller, "wimaxui Time") << "\"";
    fnd::UserDefaults::standardUserDefaults().setInteger("Display Connection Timer", 1);
    std::string time_Before;
    Serve_Until([&] {
      time_Before = Visible_Text(parts, controller, "wimaxui Time");
      return !time_Before.empty();
    }, 10.0);
    const std::string status = Visible_Text(parts, controller, "wimaxui Status");
    std::printf("connected: status \"%s\", time \"%s\", button \"%s\"\n", status.c_str(), time_Before.c_str(),
                Label(Visible_Button(parts, "wimaxui Connect")).c_str());
    EXPECT_EQ(status.rfind("Connected to ", 0), 0u) << status;
    // The panels follow the modem's own state: the start-up animation's code ended with the SDK
    // start.
    main_window::Window_Backpanel* panel = Backpanel(parts);
    ASSERT_NE(panel, nullptr);
    const std::uint32_t wimax_Code = panel->Get_Cached_Attachment_Phase_States()[0];
    std::printf("connected: WiMAX status code %u, 4G tab \"%s\"\n", wimax_Code,
                Label(Visible_Button(parts, "wimax.button")).c_str());
    EXPECT_NE(wimax_Code, main_window::k_Simulated_Starting_Device);
    ASSERT_FALSE(time_Before.empty());
    // The byte counts of the connection show in the details row, and the simulated link carries
    // traffic: once the modem's statistics report it, the received count is above zero.
    auto counts = [&] {
      return Byte_Counts{Visible_Text(parts, controller, "wimaxui received"), Visible_Text(parts, controller, "wimaxui sent"),
                         Visible_Text(parts, controller, "wimaxui total")};
    };
    Byte_Counts first;
    EXPECT_TRUE(Serve_Until([&] {
      first = counts();
      return first.Formatted() && first.Received() > 0;
    }, 10.0)) << "the byte counts show \"" << first.received << "\", \"" << first.sent << "\", \"" << first.total << "\"";
    std::printf("connected: received \"%s\", sent \"%s\", total \"%s\"\n", first.received.c_str(), first.sent.c_str(),
                first.total.c_str());
    // So does the clock's icon beside the connection time.
    auto* clock_Icon = dynamic_cast<skin::Bitmap_Skin_Object*>(
        View(parts)->Get_Item_Item_Via_Key(std::string(skin::main_window_keys::k_Time_Icon)).get());
    ASSERT_NE(clock_Icon, nullptr);
    EXPECT_FALSE(clock_Icon->Get_Hidden_From_Drawing_Status()) << "the clock icon is hidden while connected";
    EXPECT_TRUE(Shot(window, "4_connected"));
    // The connection clock runs.
    Serve_Until([] { return false; }, 2.5);
    EXPECT_NE(Visible_Text(parts, controller, "wimaxui Time"), time_Before) << "the connection clock stands still";
    // The byte counts grow with the link's traffic (the modem reports it every 3 s).
    Byte_Counts later;
    EXPECT_TRUE(Serve_Until([&] {
      later = counts();
      return later.Formatted() && later.Received() > first.Received();
    }, 10.0)) << "the byte counts stand still at \"" << later.received << "\", \"" << later.sent << "\", \"" << later.total << "\"";
    std::printf("later: received \"%s\", sent \"%s\", total \"%s\"\n", later.received.c_str(), later.sent.c_str(),
                later.total.c_str());
    EXPECT_TRUE(parts.Ready_Device().connected);
    // The account and usage pages open only over a valid connection: the modem's is one.
    EXPECT_TRUE(parts.Any_Valid_Connection()) << "My Account and Usage find no valid connection while connected";
    for (const std::string& a : unexpected_Alerts) ADD_FAILURE() << "unexpected alert: " << a;
    unexpected_Alerts.clear();

    // Quitting while connected asks first; the test answers with the quit button, the device
    // manager hangs up and closes the SDK, and the application ends.
    quit_Asked = true;
    app.terminate(&controller);
    EXPECT_TRUE(Serve_Until([&] { return app.isTerminated(); }, 30.0)) << "the application never ended";
    ASSERT_EQ(quit_Questions.size(), 1u) << "the quit while connected did not ask exactly once";
    std::printf("quit question: %s\n", quit_Questions.front().c_str());
    // The question is worded (a missing text shows as "#####").
    EXPECT_GT(quit_Questions.front().size(), 3u);
    EXPECT_EQ(quit_Questions.front().find("#####"), std::string::npos) << quit_Questions.front();
    EXPECT_FALSE(parts.Current_Device_SDK_Started()) << "the SDK was still open when the application ended";
    EXPECT_FALSE(parts.Ready_Device().connected);
  }
  answerer->invalidate();
}

}  // namespace
