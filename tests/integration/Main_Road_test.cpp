// The main road end to end, in the program's own objects: the controller starts with the real
// parts on the default simulated world, shows the skinned main window with the simulated WiMAX
// modem, a click on the connect button (found by its item key) connects, and quitting while
// connected asks, closes the SDK and ends. The window's texts are read back from its skin items,
// and each step leaves a screenshot in the build tree (screenshots/).

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QMouseEvent>
#include <QWidget>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "application/Application_Delegate.h"
#include "application/Linux_Controller_Parts.h"
#include "application/OstroCMAppDelegate.h"
#include "foundation/Application.h"
#include "foundation/Bundle.h"
#include "foundation/QtBridge.h"
#include "devices/BASAuthorizationClientInterface.h"
#include "devices/HelperToolKit.h"
#include "privhelper/tests/HelperProcess.h"
#include "skin/Interface_Skin_Loading.h"
#include "skin/Skin_Window_Multimode.h"
#include "skin/Skinnable_Window_View.h"
#include "skin/Text_Skin_Object.h"

namespace {

std::string Env(const char* name, const char* fallback = "") {
  const char* v = std::getenv(name);
  return v ? v : fallback;
}

QApplication& Qt_App() {
  static int argc = 1;
  static char name[] = "airdeck";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Serves Qt's events (and with them the run loop) until `done` or `seconds` of real time.
bool Serve_Until(const std::function<bool()>& done, double seconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

class MainRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string root = Env("AIRDECK_ROOT");
    ASSERT_FALSE(root.empty());
    for (const char* shared : {"var/lib/airdeck", "var/cache/airdeck", "etc/airdeck", "var/log/airdeck", "run"}) {
      std::filesystem::create_directories(root + "/" + shared);
      ::chmod((root + "/" + shared).c_str(), 02775);
    }
    ::setenv("AIRDECK_SCENARIO", (Env("AIRDECK_TEST_SOURCE_DIR") + "/resources/scenarios/default_world.plist").c_str(), 1);
    fnd::Bundle::setMainBundlePath(Env("AIRDECK_TEST_BINARY_DIR") + "/airdeck.app");
    Qt_App();
    shots = Env("AIRDECK_TEST_BINARY_DIR", ".") + "/screenshots/";
    std::filesystem::create_directories(shots);
  }
  void Shot(application::Linux_Controller_Parts& parts, const std::string& name) {
    QWidget* view = parts.Main_Window_Widget();
    ASSERT_NE(view, nullptr);

    QImage image = view->grab().toImage();
    EXPECT_FALSE(image.isNull());
    EXPECT_TRUE(image.save(QString::fromStdString(shots + "main_road_" + name + ".png")));
  }
  std::string shots;
};

skin::Skin_Window_Multimode* Tree(application::TarvelCMAppDelegate& c) {
  skin::Main_Window_Skin_Slots* window_Slots = c.Get_Main_Window_Ref();
  return window_Slots ? window_Slots->Current() : nullptr;
}

bool Ends_With(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// The texts of the attached text items whose keys end in `end`.
std::vector<std::string> Texts(application::TarvelCMAppDelegate& c, const std::string& end) {
  std::vector<std::string> out;
  if (skin::Skin_Window_Multimode* tree = Tree(c))
    for (const auto& [key, item] : tree->Get_Window_Items_Keyed())
      if (Ends_With(key, end))
        if (auto* text = dynamic_cast<skin::Text_Skin_Object*>(item.get()))
          if (std::optional<std::string> s = text->Get_Cached_String()) out.push_back(*s);
  return out;
}

// Clicks the middle of the first item whose key ends in `end`; false when there is none.
bool Click(application::TarvelCMAppDelegate& c, QWidget* view, const std::string& end) {
  skin::Skin_Window_Multimode* tree = Tree(c);
  if (!tree || !view) return false;
  for (const auto& [key, item] : tree->Get_Window_Items_Keyed()) {
    if (!Ends_With(key, end)) continue;
    skin::Skin_Rect r = item->Get_Location_Rect();
    QPointF at(r.x + r.width / 2, view->height() - (r.y + r.height / 2));
    QMouseEvent press(QEvent::MouseButtonPress, at, view->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, view->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &press);
    QCoreApplication::sendEvent(view, &release);
    return true;
  }
  return false;
}

TEST_F(MainRoad, StartsShowsTheSimulatedModemAndQuits) {
  fnd::RunLoop& loop = fnd::RunLoop::main();
  // The loop is driven from Qt as in the program (the test serves Qt's events itself).
  fnd::QtBridge bridge(loop);
  fnd::Application app(loop, fnd::Application::Driver::Qt);
  // Answers every modal alert (with its default button) and remembers its texts, so that a
  // question the road does not expect shows up as a failure instead of a hang.
  std::vector<std::string> alerts;
  std::shared_ptr<fnd::Timer> answerer = loop.scheduleTimer(0.5, true, [&](fnd::Timer&) {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      std::string text;
      if (auto* box = qobject_cast<QMessageBox*>(modal)) text = (box->text() + " / " + box->informativeText()).toStdString();
      alerts.push_back(text);
      QPushButton* default_Button = nullptr;
      for (QPushButton* b : modal->findChildren<QPushButton*>())
        if (b->isDefault()) default_Button = b;
      if (default_Button) default_Button->click();
      else modal->close();
    }
  }, fnd::Mode::Common());
  // The privileged helper tool as the system runs it: the connect makes the modem's network
  // service through it. Its socket sits in a short private folder (the build tree's paths are
  // longer than a socket path may be).
  ::setenv("AIRDECK_BUNDLE_DIR", (Env("AIRDECK_TEST_BINARY_DIR") + "/airdeck.app").c_str(), 1);
  char folder[] = "/tmp/airdeck-road-XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  struct Remove_Folder {
    std::string path;
    ~Remove_Folder() { std::filesystem::remove_all(path); }
  } remove_Folder{folder};
  const std::string helperSocket = std::string(folder) + "/helper.socket";
  privtest::HelperProcess helper(helperSocket, {"--allow-uid", std::to_string(::getuid()), "--admin-group", ""});
  ASSERT_TRUE(helper.ready());
  devices::BASAuthorizationClientInterface::setKit(devices::HelperToolKit::linuxKit(helperSocket));
  struct Reset_Kit {
    ~Reset_Kit() { devices::BASAuthorizationClientInterface::setKit(nullptr); }
  } reset_Kit;
  application::Linux_Controller_Parts parts(loop);
  application::Application_Delegate delegate;
  {
    application::OstroCMAppDelegate controller(parts, parts, loop, &app);
    // Whatever way the block is left (a failed assertion too), the parts let go of the controller
    // before it goes.
    struct Release_Parts {
      application::Linux_Controller_Parts& parts;
      fnd::Application& app;
      application::Application_Delegate& delegate;
      ~Release_Parts() {
        app.setDelegate(nullptr);
        delegate.Set_Main_Window_Delegate(nullptr);
        parts.Release_All();
        parts.Set_Controller(nullptr);
      }
    } release_Parts{parts, app, delegate};
    parts.Set_Controller(&controller);
    controller.Register_As_Controller();
    delegate.Set_Main_Window_Delegate(&controller);
    app.setDelegate(&delegate);
    controller.awakeFromNib();
    delegate.applicationWillFinishLaunching(app);
    delegate.applicationDidFinishLaunching(app);
    ASSERT_FALSE(controller.Get_Startup_Abandoned());
    ASSERT_NE(parts.Main_Window_Widget(), nullptr);
    EXPECT_TRUE(parts.Main_Window_Widget()->isVisible());
    ASSERT_NE(Tree(controller), nullptr);
    // Feature queries reach the content registry's feature file.
    EXPECT_EQ(controller.Get_Feature("fm ::group ::feature :>id :=HelpAbout ::setting :>id :=SupportPhoneNumber ::value"),
              std::optional<std::string>("1-800-555-0142"));
    EXPECT_EQ(controller.Get_Feature(""), std::nullopt);
    EXPECT_FALSE(Tree(controller)->Get_Window_Backdrop_Art_Image().isNull());

    // The simulated WiMAX modem arrives and its SDK starts.
    ASSERT_TRUE(Serve_Until([&] { return parts.Ready_Device().present && parts.Current_Device_SDK_Started(); }, 30.0))
        << "the simulated modem never became ready";
    Serve_Until([] { return false; }, 1.5);
    Shot(parts, "1_ready");
    EXPECT_TRUE(Click(controller, parts.Main_Window_View(), "wimaxui Connect"));
    // The click finds the scenario's base station, enters the network (EAP-TLS with the modem's
    // certificate through authcore against the simulated world's hostapd on 127.0.0.1) and takes
    // the address the network publishes: the modem is connected.
    ASSERT_TRUE(Serve_Until([&] { return parts.Ready_Device().connected; }, 60.0)) << "the click never connected";
    Serve_Until([] { return false; }, 1.5);
    Shot(parts, "2_connected");
    for (const std::string& t : Texts(controller, "Status")) std::printf("status text: %s\n", t.c_str());
    // The connection clock runs.
    const std::vector<std::string> time_Before = Texts(controller, "Time");
    for (const std::string& t : time_Before) std::printf("time text: %s\n", t.c_str());
    ASSERT_FALSE(time_Before.empty());
    Serve_Until([] { return false; }, 2.5);
    EXPECT_NE(Texts(controller, "Time"), time_Before) << "the connection clock stands still";
    EXPECT_TRUE(parts.Ready_Device().connected);

    for (const std::string& a : alerts) std::printf("alert: %s\n", a.c_str());
    EXPECT_TRUE(alerts.empty());
    // Quitting while connected asks first (answered with its default button), disconnects and ends.
    app.terminate(&controller);
    EXPECT_TRUE(Serve_Until([&] { return app.isTerminated(); }, 30.0));
    EXPECT_EQ(alerts.size(), 1u) << "the quit while connected did not ask";
    // The device manager closed the SDK before the quit went ahead.
    EXPECT_FALSE(parts.Current_Device_SDK_Started());
    app.setDelegate(nullptr);
    delegate.Set_Main_Window_Delegate(nullptr);
    parts.Release_All();
    parts.Set_Controller(nullptr);
  }
  answerer->invalidate();
}

}  // namespace
