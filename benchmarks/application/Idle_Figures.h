// What a benchmark child spends while it idles: processor time, wake-ups (the context switches of
// all its threads, voluntary and not) and resident memory at the end, printed as "cpu <seconds>",
// "wakeups <count>", "rss <kB>" and "rss_parts <anonymous kB> <file-backed kB> <shared kB>" lines.
// Shared by the application's child and the floor program.
#pragma once

#include <dirent.h>
#include <sys/resource.h>
#include <time.h>

#include <QEventLoop>
#include <QTimer>
#include <cstdio>
#include <fstream>
#include <string>

namespace bench_idle {

inline double Monotonic() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

inline double Cpu_Seconds() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
}

// A number field of a /proc status file, or 0.
inline long long Status_Field(const std::string& path, const std::string& name) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(name + ":", 0) == 0) return std::atoll(line.c_str() + name.size() + 1);
  return 0;
}

// Context switches of every thread of this process so far.
inline long long Wake_Ups() {
  long long total = 0;
  if (DIR* d = ::opendir("/proc/self/task")) {
    while (dirent* e = ::readdir(d)) {
      if (e->d_name[0] == '.') continue;
      const std::string status = std::string("/proc/self/task/") + e->d_name + "/status";
      total += Status_Field(status, "voluntary_ctxt_switches") + Status_Field(status, "nonvoluntary_ctxt_switches");
    }
    ::closedir(d);
  }
  return total;
}

// Runs Qt's event loop for `seconds`, sleeping between events as a program does.
inline void Serve(double seconds) {
  QEventLoop wait;
  QTimer::singleShot(static_cast<int>(seconds * 1000), &wait, &QEventLoop::quit);
  wait.exec();
}

// Lets the launch settle, then idles for `seconds` and prints what that cost.
inline void Measure_Idle(double seconds) {
  Serve(2.0);
  const double cpu = Cpu_Seconds();
  const long long wakes = Wake_Ups();
  Serve(seconds);
  const std::string status = "/proc/self/status";
  std::printf("cpu %.6f\nwakeups %lld\nrss %lld\nrss_parts %lld %lld %lld\n", Cpu_Seconds() - cpu, Wake_Ups() - wakes,
              Status_Field(status, "VmRSS"), Status_Field(status, "RssAnon"), Status_Field(status, "RssFile"),
              Status_Field(status, "RssShmem"));
  std::fflush(stdout);
}

}  // namespace bench_idle
