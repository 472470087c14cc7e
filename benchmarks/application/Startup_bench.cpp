// Start-up to the first painted main window, and what the application spends while it idles for
// 20 s with the simulated modem of the default world connected (processor time, wake-ups,
// resident memory), and over the 20 s after those, once the connect's follow-up is over, each
// beside the floor: a minimal Qt Widgets program of its own (startup_floor_window,
// Floor_Window.cpp) showing one empty window of the same size. Every measurement runs in a fresh
// child process under a private root and home: the application's is a program of its own as well
// (startup_app_child, App_Child.cpp), which carries none of the benchmark library, as the floor
// carries none. The children run on an X server (a private Xvfb display that this benchmark
// starts; the offscreen platform only when Xvfb is missing), and the application and the floor
// run in pairs, interleaved, each pair giving one ratio. Start-up is measured as every day (a first
// start that makes the root's registries, caches and the simulated world's keys is not counted;
// Startup_First shows it). For the idle measurement the application's child starts the privileged
// helper tool as ./run does and waits until the modem is connected (by itself, or by a click on
// the connect button) before it counts. The ratios are printed at the end, with where each kind's
// start-up went: the time at which each step of its launch ended and each step's own time.
//
// Goals: start-up within 2x the floor; idle: at most 5 wake-ups a second beyond the timers the
// program is asked to run, processor time under 0.3 % of one core, resident memory within 1.6x the
// floor's.

#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <spawn.h>
#include <unistd.h>
#include <fcntl.h>
#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "Idle_Figures.h"

extern char** environ;

namespace {

using bench_idle::Monotonic;

struct Child_Result {
  double paint_After = -1;
  double cpu = -1;
  double wake_Ups = -1;
  double rss_Kb = -1;
  double rss_Anonymous_Kb = -1, rss_File_Kb = -1, rss_Shared_Kb = -1;
  std::vector<std::pair<double, std::string>> thread_Wake_Ups;  // by thread name, most first
  // The second idle window, once the follow-up of the launch and the connect is over.
  double steady_Cpu = -1, steady_Wake_Ups = -1;
  std::vector<std::pair<double, std::string>> steady_Thread_Wake_Ups;
  // The steps of the launch as the child reached them, seconds after the spawn, in their order.
  std::vector<std::pair<std::string, double>> phases;
  std::string error;
};

// A private X server for the children (Xvfb on a display of its own), ended with the run.
struct Virtual_Display {
  Virtual_Display() {
    if (::access("/usr/bin/Xvfb", X_OK) != 0) return;
    for (int n = 200 + ::getpid() % 300, tries = 0; tries < 20 && name.empty(); ++n, ++tries) {
      const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
      if (::access(socket.c_str(), F_OK) == 0 || ::access(("/tmp/.X" + std::to_string(n) + "-lock").c_str(), F_OK) == 0)
        continue;
      const std::string display = ":" + std::to_string(n);
      std::vector<std::string> args{"/usr/bin/Xvfb", display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"};
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      posix_spawn_file_actions_t actions;
      ::posix_spawn_file_actions_init(&actions);
      ::posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
      const int rc = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
      ::posix_spawn_file_actions_destroy(&actions);
      if (rc != 0) {
        pid = -1;
        return;
      }
      for (int waited = 0; waited < 100 && ::access(socket.c_str(), F_OK) != 0; ++waited) ::usleep(50000);
      if (::access(socket.c_str(), F_OK) == 0) {
        name = display;
      } else {
        Stop();
      }
    }
  }
  ~Virtual_Display() { Stop(); }
  void Stop() {
    if (pid > 0) {
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
      pid = -1;
    }
  }
  pid_t pid = -1;
  std::string name;  // empty: no X server
};

Virtual_Display& X_Server() {
  static Virtual_Display d;
  return d;
}

// A private root and home for children, removed with the benchmark run.
struct Child_Home {
  Child_Home() {
    static int counter = 0;
    path = std::filesystem::temp_directory_path().string() + "/airdeck-bench-" + std::to_string(::getpid()) + "-" +
           std::to_string(counter++);
  }
  ~Child_Home() { std::filesystem::remove_all(path); }
  std::string path;
};

// Runs one child in `home` (made when missing; what the child leaves there stays for the next).
Child_Result Run_Child(const std::string& kind, double idle, const std::string& home) {
  for (const char* d : {"/root/var/lib/airdeck", "/root/var/cache/airdeck", "/root/etc/airdeck", "/root/var/log/airdeck",
                        "/root/run", "/home", "/xdg-run"}) {
    std::filesystem::create_directories(home + d);
    ::chmod((home + d).c_str(), 0700);
  }
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  // A variable set for the child replaces the benchmark's own: the first of two entries of one
  // name is the one a program reads.
  auto set = [&env](const std::string& entry) {
    const std::string name = entry.substr(0, entry.find('=') + 1);
    std::erase_if(env, [&name](const std::string& e) { return e.rfind(name, 0) == 0; });
    env.push_back(entry);
  };
  for (const std::string& v :
       {"AIRDECK_ROOT=" + home + "/root", "HOME=" + home + "/home", "XDG_CONFIG_HOME=" + home + "/home/.config",
        "XDG_DATA_HOME=" + home + "/home/.local/share", "XDG_CACHE_HOME=" + home + "/home/.cache", "XDG_RUNTIME_DIR=" + home + "/xdg-run",
        std::string("AIRDECK_SCENARIO=") + AIRDECK_SOURCE_DIR_DEFAULT + "/resources/scenarios/default_world.plist"})
    set(v);
  if (!X_Server().name.empty()) {
    set("DISPLAY=" + X_Server().name);
    set("QT_QPA_PLATFORM=xcb");
  } else if (!std::getenv("QT_QPA_PLATFORM")) {
    set("QT_QPA_PLATFORM=offscreen");
  }
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string self = kind == "floor" ? std::string(AIRDECK_FLOOR_WINDOW) : std::string(AIRDECK_APP_CHILD);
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
  // Read until the child has ended: programs it started and left behind (after a crash) may still
  // hold the pipe open, so the end of the pipe alone does not say the child is done.
  std::string text;
  char buf[4096];
  int status = 0;
  bool ended = false;
  for (;;) {
    pollfd p{out[0], POLLIN, 0};
    int ready = ::poll(&p, 1, 100);
    if (ready > 0) {
      ssize_t n = ::read(out[0], buf, sizeof buf);
      if (n > 0) {
        text.append(buf, static_cast<size_t>(n));
        continue;
      }
      if (n == 0) break;
    }
    if (ready < 0 && errno != EINTR) break;
    if (!ended && ::waitpid(pid, &status, WNOHANG) == pid) ended = true;
    if (ended && ready == 0) break;  // ended, and nothing more to read
  }
  ::close(out[0]);
  if (!ended) ::waitpid(pid, &status, 0);
  if (WIFSIGNALED(status)) r.error = "the child ended on signal " + std::to_string(WTERMSIG(status));
  double paint = 0, cpu = 0;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (std::sscanf(line.c_str(), "paint %lf", &paint) == 1) r.paint_After = paint - start;
    if (std::sscanf(line.c_str(), "cpu %lf", &cpu) == 1) r.cpu = cpu;
    double value = 0;
    if (std::sscanf(line.c_str(), "wakeups %lf", &value) == 1) r.wake_Ups = value;
    if (std::sscanf(line.c_str(), "rss %lf", &value) == 1) r.rss_Kb = value;
    std::sscanf(line.c_str(), "rss_parts %lf %lf %lf", &r.rss_Anonymous_Kb, &r.rss_File_Kb, &r.rss_Shared_Kb);
    char thread_Name[64] = {};
    char phase[64] = {};
    if (std::sscanf(line.c_str(), "phase %63s %lf", phase, &value) == 2) r.phases.emplace_back(phase, value - start);
    if (std::sscanf(line.c_str(), "thread_wakeups %lf %63[^\n]", &value, thread_Name) == 2)
      r.thread_Wake_Ups.emplace_back(value, thread_Name);
    if (std::sscanf(line.c_str(), "steady_cpu %lf", &value) == 1) r.steady_Cpu = value;
    if (std::sscanf(line.c_str(), "steady_wakeups %lf", &value) == 1) r.steady_Wake_Ups = value;
    if (std::sscanf(line.c_str(), "steady_thread_wakeups %lf %63[^\n]", &value, thread_Name) == 2)
      r.steady_Thread_Wake_Ups.emplace_back(value, thread_Name);
    if (line.rfind("error ", 0) == 0) r.error = line.substr(6);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  std::sort(r.thread_Wake_Ups.rbegin(), r.thread_Wake_Ups.rend());
  std::sort(r.steady_Thread_Wake_Ups.rbegin(), r.steady_Thread_Wake_Ups.rend());
  return r;
}

// Runs one child in a fresh root and home of its own.
Child_Result Run_Child_In_Fresh_Home(const std::string& kind, double idle) {
  Child_Home home;
  return Run_Child(kind, idle, home.path);
}

// Pairs of start-up times (floor, application) and their ratios; idle figures (floor, application).
std::vector<double> g_Startup[2], g_Startup_Ratios;
// The steps of each kind's start-ups, by name: seconds after the spawn, one entry a start.
std::map<std::string, std::vector<double>> g_Startup_Phases[2];
Child_Result g_Idle[2];
constexpr double kIdle_Seconds = 20.0;

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

// Start-up as it is every day, floor and application in turns: each kind keeps one root and home
// of its own, made by a first start that is not counted (the program's first start ever also
// makes its registries, caches and, for the simulated world, its keys and certificates: see
// Startup_First). The pair's order alternates.
void Startup_Pairs(benchmark::State& state) {
  Child_Home homes[2];
  const char* kinds[2] = {"floor", "app"};
  for (int k = 0; k < 2; ++k)
    if (Run_Child(kinds[k], 0, homes[k].path).paint_After < 0) {
      state.SkipWithError("the first start reported no paint");
      return;
    }
  int turn = 0;
  for (auto _ : state) {
    double times[2] = {-1, -1};
    Child_Result results[2];
    for (int i = 0; i < 2; ++i) {
      const int k = (turn + i) % 2;
      results[k] = Run_Child(kinds[k], 0, homes[k].path);
      times[k] = results[k].paint_After;
    }
    ++turn;
    if (times[0] <= 0 || times[1] <= 0) {
      state.SkipWithError("a child reported no paint");
      return;
    }
    state.SetIterationTime(times[1]);
    g_Startup[0].push_back(times[0]);
    g_Startup[1].push_back(times[1]);
    g_Startup_Ratios.push_back(times[1] / times[0]);
    for (int k = 0; k < 2; ++k) {
      for (const auto& [name, at] : results[k].phases) g_Startup_Phases[k][name].push_back(at);
      g_Startup_Phases[k]["painted"].push_back(times[k]);
    }
  }
  state.counters["floor_ms"] = Median(g_Startup[0]) * 1e3;
  state.counters["ratio"] = Median(g_Startup_Ratios);
}

// The first start in a fresh root and home.
void Startup_First(benchmark::State& state, const char* kind) {
  for (auto _ : state) {
    Child_Result r = Run_Child_In_Fresh_Home(kind, 0);
    if (r.paint_After < 0) {
      state.SkipWithError("the child reported no paint");
      return;
    }
    state.SetIterationTime(r.paint_After);
  }
}

// The floor's idle, then the application's with its modem connected.
void Idle_Pair(benchmark::State& state) {
  for (auto _ : state) {
    const char* kinds[2] = {"floor", "app"};
    for (int k = 0; k < 2; ++k) {
      Child_Result r = Run_Child_In_Fresh_Home(kinds[k], kIdle_Seconds);
      if (r.cpu < 0) {
        const std::string why = std::string("the ") + kinds[k] + " child reported no processor time" +
                                (r.error.empty() ? "" : ": " + r.error);
        state.SkipWithError(why.c_str());
        return;
      }
      g_Idle[k] = r;
    }
    state.SetIterationTime(4 * kIdle_Seconds);
    state.counters["cpu_percent_of_one_core"] = 100.0 * g_Idle[1].cpu / kIdle_Seconds;
    state.counters["wakeups_per_second"] = g_Idle[1].wake_Ups / kIdle_Seconds;
    state.counters["steady_cpu_percent_of_one_core"] = 100.0 * g_Idle[1].steady_Cpu / kIdle_Seconds;
    state.counters["steady_wakeups_per_second"] = g_Idle[1].steady_Wake_Ups / kIdle_Seconds;
    state.counters["rss_MB"] = g_Idle[1].rss_Kb / 1024.0;
  }
}

// Where the start-ups went: for each kind the median time after the spawn at which each step of
// its launch ended, and the median of each step's own time (taken start by start, from the end of
// the step before).
void Print_Where_Startup_Goes() {
  struct Step {
    const char* phase;  // the step ends here
    const char* what;
  };
  static const Step kFloor[] = {{"main", "loaded, in main"}, {"qt", "Qt's application object"}, {"painted", "window shown and painted"}};
  static const Step kApp[] = {{"main", "loaded, in main"},
                              {"qt", "Qt's application object"},
                              {"controller", "the controller and its parts made"},
                              {"awake", "awake from the nib (logs, registries, skin read)"},
                              {"will_finish", "will finish launching (main window made)"},
                              {"painted", "did finish launching, to the window painted"}};
  auto median_Ms = [](const std::vector<double>& v) { return Median(v) * 1e3; };
  // Each step's own times, start by start: the step's end less the end of the step before.
  auto step_Ms = [&](int kind, const Step* steps, std::size_t i) {
    const auto& ends = g_Startup_Phases[kind][steps[i].phase];
    if (i == 0) return median_Ms(ends);
    const auto& starts = g_Startup_Phases[kind][steps[i - 1].phase];
    std::vector<double> own;
    for (std::size_t n = 0; n < ends.size() && n < starts.size(); ++n) own.push_back(ends[n] - starts[n]);
    return median_Ms(own);
  };
  auto print_Kind = [&](const char* name, int kind, const Step* steps, std::size_t count) {
    std::printf("  %s, ms after the spawn (median): ", name);
    for (std::size_t i = 0; i < count; ++i)
      std::printf("%s%s %.1f", i ? ", " : "", steps[i].phase, median_Ms(g_Startup_Phases[kind][steps[i].phase]));
    std::printf("\n    steps (median of each):");
    for (std::size_t i = 0; i < count; ++i) std::printf("%s %s %.1f", i ? ";" : "", steps[i].what, step_Ms(kind, steps, i));
    std::printf("\n");
  };
  std::printf("where the start-up goes:\n");
  print_Kind("minimal Qt program", 0, kFloor, std::size(kFloor));
  print_Kind("airdeck", 1, kApp, std::size(kApp));
}

}  // namespace

BENCHMARK(Startup_Pairs)->Name("Startup/airdeck_and_floor_pairs")->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Startup_First, floor_empty_qt_window, "floor")->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Startup_First, airdeck_first_painted_main_window, "app")->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(Idle_Pair)->Name("Idle/floor_then_airdeck_connected_simulated_modem")->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::printf("children run on %s\n", X_Server().name.empty() ? "the offscreen platform (no Xvfb)" : ("Xvfb " + X_Server().name).c_str());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  auto best = [](const std::vector<double>& v) { return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end()); };
  if (!g_Startup_Ratios.empty())
    std::printf("start-up to first paint (median / best of %zu pairs): airdeck %.1f / %.1f ms, minimal Qt program %.1f / "
                "%.1f ms, ratio (median of the pairs) %.2f (goal <= 2)\n",
                g_Startup_Ratios.size(), Median(g_Startup[1]) * 1e3, best(g_Startup[1]) * 1e3, Median(g_Startup[0]) * 1e3,
                best(g_Startup[0]) * 1e3, Median(g_Startup_Ratios));
  if (!g_Startup_Ratios.empty()) Print_Where_Startup_Goes();
  if (g_Idle[1].cpu >= 0 && g_Idle[0].cpu >= 0) {
    auto window = [](const char* what, double cpu, double floor_Cpu, double wakes, double floor_Wakes,
                     const std::vector<std::pair<double, std::string>>& by_Thread) {
      std::printf("idle %s, modem connected: processor time airdeck %.3f %%, floor %.3f %% of one core (goal < 0.3 %%)\n", what,
                  100.0 * cpu / kIdle_Seconds, 100.0 * floor_Cpu / kIdle_Seconds);
      std::printf("  wake-ups a second: airdeck %.1f, floor %.1f (goal: at most 5 beyond the timers asked for)\n",
                  wakes / kIdle_Seconds, floor_Wakes / kIdle_Seconds);
      std::printf("    airdeck's threads living at the end:");
      for (const auto& [count, name] : by_Thread) std::printf(" %s %.2f", name.c_str(), count / kIdle_Seconds);
      std::printf("\n");
    };
    const std::string first = "over the " + std::to_string(static_cast<int>(kIdle_Seconds)) + " s from 2 s after the connect";
    const std::string steady = "over the next " + std::to_string(static_cast<int>(kIdle_Seconds)) +
                               " s (steady: the connect's follow-up over)";
    window(first.c_str(), g_Idle[1].cpu, g_Idle[0].cpu, g_Idle[1].wake_Ups, g_Idle[0].wake_Ups, g_Idle[1].thread_Wake_Ups);
    if (g_Idle[1].steady_Cpu >= 0 && g_Idle[0].steady_Cpu >= 0)
      window(steady.c_str(), g_Idle[1].steady_Cpu, g_Idle[0].steady_Cpu, g_Idle[1].steady_Wake_Ups, g_Idle[0].steady_Wake_Ups,
             g_Idle[1].steady_Thread_Wake_Ups);
    std::printf("  resident memory: airdeck %.1f MB, floor %.1f MB, ratio %.2f (goal <= 1.6)\n", g_Idle[1].rss_Kb / 1024.0,
                g_Idle[0].rss_Kb / 1024.0, g_Idle[0].rss_Kb > 0 ? g_Idle[1].rss_Kb / g_Idle[0].rss_Kb : 0.0);
    std::printf("    anonymous / file-backed / shared: airdeck %.1f / %.1f / %.1f MB, floor %.1f / %.1f / %.1f MB\n",
                g_Idle[1].rss_Anonymous_Kb / 1024.0, g_Idle[1].rss_File_Kb / 1024.0, g_Idle[1].rss_Shared_Kb / 1024.0,
                g_Idle[0].rss_Anonymous_Kb / 1024.0, g_Idle[0].rss_File_Kb / 1024.0, g_Idle[0].rss_Shared_Kb / 1024.0);
  }
  return 0;
}
