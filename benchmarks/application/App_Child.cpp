// The application's child of the start-up and idle benchmarks (bench_application_Startup): the
// program's launch as its main makes it, in a program of its own like the floor's
// (startup_floor_window), so that it carries none of the benchmark library. It prints
// "phase <step> <monotonic seconds>" as the launch's steps end, "paint <monotonic seconds>" at its
// first paint and, given --idle=<seconds>, waits until the
// simulated modem is connected ("connected <monotonic seconds>") and prints what idling then costs
// ("cpu", "wakeups", "rss" lines: Idle_Figures.h), or "error <text>" when it never gets there.
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "application/Application_Delegate.h"
#include "application/Linux_Controller_Parts.h"
#include "application/OstroCMAppDelegate.h"
#include "devices/BASAuthorizationClientInterface.h"
#include "devices/HelperToolKit.h"
#include "foundation/Application.h"
#include "foundation/Bundle.h"
#include "foundation/QtBridge.h"
#include "foundation/Task.h"
#include "platform/Heap_Trim.h"
#include "platform/on_demand/On_Demand_Curl.h"
#include "skin/Bitmap_Skin_Object.h"
#include "skin/Skinnable_Window_View.h"
#include "Idle_Figures.h"

namespace {

using bench_idle::Monotonic;

// Serves Qt's events until `done` answers true or `seconds` pass; answers `done`'s last answer.
template <class Done>
bool Serve_Until(Done done, double seconds) {
  const double end = Monotonic() + seconds;
  while (!done() && Monotonic() < end) {
    QEventLoop wait;
    QTimer::singleShot(50, &wait, &QEventLoop::quit);
    wait.exec();
  }
  return done();
}

// The privileged helper tool of the build's bundle on a socket of the child's own, as ./run starts
// it; it ends with the child.
struct Helper_Tool {
  explicit Helper_Tool(std::string socket_Path) : socket(std::move(socket_Path)) {
    task = fnd::Task::create();
    task->setLaunchPath(std::string(AIRDECK_BUNDLE_DIR_DEFAULT) + "/Contents/MacOS/privhelper");
    task->setArguments({"--foreground", "--socket", socket, "--allow-uid", std::to_string(::getuid()), "--admin-group",
                        "", "--idle-timeout", "0"});
    task->setStandardOutput(fnd::Task::Io::pipe());
    if (!task->launch()) return;
    // The tool prints one line once it listens.
    std::string line;
    char c;
    while (::read(task->standardOutputFd(), &c, 1) == 1 && c != '\n') line += c;
    ready = line.find("listening on") != std::string::npos;
  }
  ~Helper_Tool() {
    if (task && task->isRunning()) {
      task->terminate();
      task->waitUntilExit();
    }
  }
  std::string socket;
  std::shared_ptr<fnd::Task> task;
  bool ready = false;
};

// The visible connect button of the 4G panel, or nullptr.
skin::Bitmap_Skin_Object* Connect_Button(QWidget* view_Widget) {
  auto* view = dynamic_cast<skin::Skinnable_Window_View*>(view_Widget);
  if (!view) return nullptr;
  return dynamic_cast<skin::Bitmap_Skin_Object*>(view->Get_Visible_Item_Via_Partial_End_Key("wimaxui Connect", nullptr, 0).get());
}

// True while the button offers to connect (its state is the skin's "connect").
bool Offers_To_Connect(skin::Bitmap_Skin_Object* button) {
  if (!button) return false;
  if (const auto* list = button->Get_Total_Abstract_State_List())
    for (const auto& s : *list)
      if (s.Get_Abstract_Enumerated_State() == button->Get_Current_Abstract_State_Enum()) return s.Get_State_Name() == "connect";
  return false;
}

// Clicks the middle of the visible connect button of the 4G panel; false when none shows.
bool Click_Connect(QWidget* view) {
  skin::Bitmap_Skin_Object* button = Connect_Button(view);
  if (!button) return false;
  skin::Skin_Rect r = button->Get_Location_Rect();
  QPointF at(r.x + r.width / 2, view->height() - (r.y + r.height / 2));
  QMouseEvent press(QEvent::MouseButtonPress, at, view->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, at, view->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(view, &press);
  QCoreApplication::sendEvent(view, &release);
  return true;
}

// The launch, and with an idle time the connect and the idle windows; the quit without its question.
int Child(double idle) {
  int argc = 1;
  char name[] = "airdeck";
  char* argv[] = {name, nullptr};
  bench_idle::Print_Phase("main");
  platform::Limit_Heap_Arenas();  // as the program's main does
  QApplication qt(argc, argv);
  bench_idle::Print_Phase("qt");
  bench_idle::First_Paint watcher;
  auto painted = [&] { watcher.Wait_And_Print(); };
  auto measure_Idle = [&] { bench_idle::Measure_Idle(idle); };
  fnd::Bundle::setMainBundlePath(AIRDECK_BUNDLE_DIR_DEFAULT);
  fnd::RunLoop& loop = fnd::RunLoop::main();
  platform::Set_Curl_Closing_Hook(platform::Request_Settled_Give_Back);  // as the program's main does
  fnd::QtBridge bridge(loop);
  fnd::Application app(loop, fnd::Application::Driver::Qt);
  // The connect makes the modem's network service through the helper tool.
  std::unique_ptr<Helper_Tool> helper;
  if (idle > 0) {
    const char* home = std::getenv("HOME");
    helper = std::make_unique<Helper_Tool>(std::string(home ? home : "/tmp") + "/helper.socket");
    if (!helper->ready) {
      std::printf("error the helper tool did not start\n");
      return 1;
    }
    devices::BASAuthorizationClientInterface::setKit(devices::HelperToolKit::linuxKit(helper->socket));
  }
  application::Linux_Controller_Parts parts(loop);
  application::Application_Delegate delegate;
  {
    application::OstroCMAppDelegate controller(parts, parts, loop, &app);
    parts.Set_Controller(&controller);
    controller.Register_As_Controller();
    bench_idle::Print_Phase("controller");
    delegate.Set_Main_Window_Delegate(&controller);
    app.setDelegate(&delegate);
    controller.awakeFromNib();
    bench_idle::Print_Phase("awake");
    delegate.applicationWillFinishLaunching(app);
    bench_idle::Print_Phase("will_finish");
    if (QWidget* view = parts.Main_Window_View()) view->installEventFilter(&watcher);
    delegate.applicationDidFinishLaunching(app);
    painted();
    if (idle > 0) {
      // The modem connects by itself (automatic connect is on after its SDK starts); when the
      // button still offers to connect some seconds after the modem is ready, it is clicked.
      const bool ready = Serve_Until([&] { return parts.Ready_Device().present && parts.Current_Device_SDK_Started(); }, 30.0);
      const double ready_At = Monotonic();
      double clicked_At = 0;
      const bool connected = ready && Serve_Until([&] {
        if (parts.Ready_Device().connected) return true;
        const double now = Monotonic();
        if (now - ready_At > 5.0 && now - clicked_At > 10.0 && Offers_To_Connect(Connect_Button(parts.Main_Window_View())) &&
            Click_Connect(parts.Main_Window_View()))
          clicked_At = now;
        return false;
      }, 60.0);
      if (connected) {
        std::printf("connected %.6f\n", Monotonic());
        std::fflush(stdout);
        measure_Idle();
      }
      else
        std::printf("error the simulated modem never connected (%s)\n", ready ? "no connection" : "no ready modem");
      std::fflush(stdout);
    }
    // The end without the quit question: the measurement is over.
    controller.Set_App_Quitting_Now(true);
    app.terminate(&controller);
    app.setDelegate(nullptr);
    delegate.Set_Main_Window_Delegate(nullptr);
    parts.Release_All();
    parts.Set_Controller(nullptr);
  }
  devices::BASAuthorizationClientInterface::setKit(nullptr);
  return 0;
}


}  // namespace

int main(int argc, char** argv) {
  double idle = 0;
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--idle=", 7) == 0) idle = std::atof(argv[i] + 7);
  return Child(idle);
}
