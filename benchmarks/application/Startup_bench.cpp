// Start-up to the first painted main window, and processor time while the application idles for
// 20 s with the simulated modem of the default world, each beside an empty Qt Widgets application
// showing one window (the floor). Every measurement runs in a fresh child process (this program
// started again with --child=app or --child=floor) under a private root and home; the ratios to
// the floor are printed at the end.
//
// Goals: start-up within 3x the floor; idle processor time under 1 % of one core.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <spawn.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "application/Application_Delegate.h"
#include "application/Linux_Controller_Parts.h"
#include "application/OstroCMAppDelegate.h"
#include "foundation/Application.h"
#include "foundation/Bundle.h"
#include "foundation/QtBridge.h"

extern char** environ;

namespace {

double Monotonic() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

double Cpu_Seconds() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
}

// Reports the first paint of a widget.
class First_Paint : public QObject {
 public:
  bool painted = false;
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint) painted = true;
    return QObject::eventFilter(o, e);
  }
};

// Runs Qt's event loop (and with it the application's run loop) for `seconds`, sleeping between
// events as the program does.
void Serve(double seconds) {
  QEventLoop wait;
  QTimer::singleShot(static_cast<int>(seconds * 1000), &wait, &QEventLoop::quit);
  wait.exec();
}

// The child: prints "paint <monotonic>" at the first paint and, with an idle time, "cpu <seconds>"
// for the processor time spent during it.
int Child(const std::string& kind, double idle) {
  int argc = 1;
  char name[] = "airdeck";
  char* argv[] = {name, nullptr};
  QApplication qt(argc, argv);
  First_Paint watcher;
  auto report = [&] {
    while (!watcher.painted) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    std::printf("paint %.6f\n", Monotonic());
    if (idle > 0) {
      Serve(2.0);  // the launch boost and the device's start settle first
      double before = Cpu_Seconds();
      Serve(idle);
      std::printf("cpu %.6f\n", Cpu_Seconds() - before);
    }
    std::fflush(stdout);
  };
  if (kind == "floor") {
    QWidget window;
    window.resize(442, 290);
    window.installEventFilter(&watcher);
    window.show();
    report();
    return 0;
  }
  fnd::Bundle::setMainBundlePath(AIRDECK_BUNDLE_DIR_DEFAULT);
  fnd::RunLoop& loop = fnd::RunLoop::main();
  fnd::QtBridge bridge(loop);
  fnd::Application app(loop, fnd::Application::Driver::Qt);
  application::Linux_Controller_Parts parts(loop);
  application::Application_Delegate delegate;
  {
    application::OstroCMAppDelegate controller(parts, parts, loop, &app);
    parts.Set_Controller(&controller);
    controller.Register_As_Controller();
    delegate.Set_Main_Window_Delegate(&controller);
    app.setDelegate(&delegate);
    controller.awakeFromNib();
    delegate.applicationWillFinishLaunching(app);
    if (QWidget* view = parts.Main_Window_View()) view->installEventFilter(&watcher);
    delegate.applicationDidFinishLaunching(app);
    report();
    app.terminate(&controller);
    app.setDelegate(nullptr);
    delegate.Set_Main_Window_Delegate(nullptr);
    parts.Release_All();
    parts.Set_Controller(nullptr);
  }
  return 0;
}

struct Child_Result {
  double paint_After = -1;
  double cpu = -1;
};

Child_Result Run_Child(const std::string& kind, double idle) {
  static int counter = 0;
  std::string home = std::filesystem::temp_directory_path().string() + "/airdeck-bench-" + std::to_string(::getpid()) +
                     "-" + std::to_string(counter++);
  for (const char* d : {"/root/var/lib/airdeck", "/root/var/cache/airdeck", "/root/etc/airdeck", "/root/var/log/airdeck",
                        "/root/run", "/home", "/xdg-run"}) {
    std::filesystem::create_directories(home + d);
    ::chmod((home + d).c_str(), 0700);
  }
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  for (std::string v : {"AIRDECK_ROOT=" + home + "/root", "HOME=" + home + "/home", "XDG_CONFIG_HOME=" + home + "/home/.config",
                        "XDG_DATA_HOME=" + home + "/home/.local/share", "XDG_CACHE_HOME=" + home + "/home/.cache",
                        "XDG_RUNTIME_DIR=" + home + "/xdg-run",
                        std::string("AIRDECK_SCENARIO=") + AIRDECK_SOURCE_DIR_DEFAULT + "/resources/scenarios/default_world.plist"})
    env.push_back(v);
  if (!std::getenv("QT_QPA_PLATFORM")) env.push_back("QT_QPA_PLATFORM=offscreen");
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string a1 = "--child=" + kind, a2 = "--idle=" + std::to_string(idle);
  std::vector<char*> argv{self.data(), a1.data(), a2.data(), nullptr};
  int out[2];
  if (::pipe(out) != 0) return {};
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  ::posix_spawn_file_actions_addclose(&actions, out[0]);
  pid_t pid = -1;
  double start = Monotonic();
  int rc = ::posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), envp.data());
  ::posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  Child_Result r;
  if (rc != 0) {
    ::close(out[0]);
    return r;
  }
  std::string text;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(out[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  double paint = 0, cpu = 0;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (std::sscanf(line.c_str(), "paint %lf", &paint) == 1) r.paint_After = paint - start;
    if (std::sscanf(line.c_str(), "cpu %lf", &cpu) == 1) r.cpu = cpu;
    if (end == std::string::npos) break;
    at = end + 1;
  }
  std::filesystem::remove_all(home);
  return r;
}

double g_Startup[2] = {0, 0};
double g_Idle[2] = {0, 0};
constexpr double kIdle_Seconds = 20.0;

void Startup(benchmark::State& state, const char* kind, double* best) {
  for (auto _ : state) {
    Child_Result r = Run_Child(kind, 0);
    if (r.paint_After < 0) {
      state.SkipWithError("the child reported no paint");
      return;
    }
    state.SetIterationTime(r.paint_After);
    if (*best == 0 || r.paint_After < *best) *best = r.paint_After;
  }
}

void Idle(benchmark::State& state, const char* kind, double* percent) {
  for (auto _ : state) {
    Child_Result r = Run_Child(kind, kIdle_Seconds);
    if (r.cpu < 0) {
      state.SkipWithError("the child reported no processor time");
      return;
    }
    *percent = 100.0 * r.cpu / kIdle_Seconds;
    state.SetIterationTime(kIdle_Seconds);
    state.counters["cpu_percent_of_one_core"] = *percent;
  }
}

}  // namespace

BENCHMARK_CAPTURE(Startup, floor_empty_qt_window, "floor", &g_Startup[0])->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Startup, airdeck_first_painted_main_window, "app", &g_Startup[1])->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Idle, floor_empty_qt_window, "floor", &g_Idle[0])->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(Idle, airdeck_with_simulated_modem, "app", &g_Idle[1])->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--child=", 8) == 0) {
      double idle = 0;
      for (int j = 1; j < argc; ++j)
        if (std::strncmp(argv[j], "--idle=", 7) == 0) idle = std::atof(argv[j] + 7);
      return Child(argv[i] + 8, idle);
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_Startup[0] > 0 && g_Startup[1] > 0)
    std::printf("start-up to first paint: airdeck %.1f ms, floor %.1f ms, ratio %.2f (goal <= 3)\n", g_Startup[1] * 1e3,
                g_Startup[0] * 1e3, g_Startup[1] / g_Startup[0]);
  std::printf("idle processor time over %.0f s: airdeck %.2f %%, floor %.2f %% of one core (goal < 1 %%)\n", kIdle_Seconds,
              g_Idle[1], g_Idle[0]);
  return 0;
}
