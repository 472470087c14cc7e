// What a benchmark child spends while it idles: processor time, wake-ups (the context switches of
// all its threads, voluntary and not, also of threads that ended meanwhile) and resident memory,
// printed as "cpu <seconds>", "wakeups <count>", "rss <kB>" and "rss_parts <anonymous kB>
// <file-backed kB> <shared kB>" lines, "thread_wakeups <count> <name>" for the threads living at
// the end, by name, and the same figures of a second, steady window prefixed "steady_".
// Shared by the application's child and the floor program.
#pragma once

#include <dirent.h>
#include <sys/resource.h>
#include <time.h>

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <cstdio>
#include <fstream>
#include <map>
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

// Context switches of every thread of this process so far, voluntary and not, also of threads that
// have ended meanwhile (a worker that comes and goes inside the measurement counts too).
inline long long Wake_Ups() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return static_cast<long long>(u.ru_nvcsw) + static_cast<long long>(u.ru_nivcsw);
}

// The same per living thread, by name (`comm`), for the profile of where the wake-ups come from.
inline std::map<std::string, long long> Wake_Ups_By_Thread() {
  std::map<std::string, long long> by_Name;
  if (DIR* d = ::opendir("/proc/self/task")) {
    while (dirent* e = ::readdir(d)) {
      if (e->d_name[0] == '.') continue;
      const std::string task = std::string("/proc/self/task/") + e->d_name;
      std::string name;
      std::ifstream comm(task + "/comm");
      std::getline(comm, name);
      by_Name[name.empty() ? "?" : name] +=
          Status_Field(task + "/status", "voluntary_ctxt_switches") + Status_Field(task + "/status", "nonvoluntary_ctxt_switches");
    }
    ::closedir(d);
  }
  return by_Name;
}

// A step of the launch reached: "phase <name> <monotonic seconds>", for the benchmark's account of
// where the start-up goes. Buffered with the rest of the child's output (no write of its own).
inline void Print_Phase(const char* name) { std::printf("phase %s %.6f\n", name, Monotonic()); }

// The first paint of a watched widget: the time its first paint event has been handled (the
// widget has painted itself), noted before any other work Qt or the program goes on to do.
class First_Paint : public QObject {
 public:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint && painted_At < 0) {
      o->event(e);  // the widget paints now; the event is not delivered a second time
      painted_At = Monotonic();
      return true;
    }
    return QObject::eventFilter(o, e);
  }
  // Serves Qt's events until the first frame is over; prints "paint <monotonic seconds>".
  void Wait_And_Print() {
    while (painted_At < 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    std::printf("paint %.6f\n", painted_At);
    std::fflush(stdout);
  }
  double painted_At = -1;
};

// Runs Qt's event loop for `seconds`, sleeping between events as a program does.
inline void Serve(double seconds) {
  QEventLoop wait;
  QTimer::singleShot(static_cast<int>(seconds * 1000), &wait, &QEventLoop::quit);
  wait.exec();
}

// One idle window: processor time and wake-ups over `seconds`, and the wake-ups of the threads
// living at its end (by name, those that began meanwhile from zero), printed with `prefix` before
// each key ("cpu", "wakeups", "thread_wakeups").
inline void Measure_Window(double seconds, const char* prefix) {
  // The per-thread counts are read first: reading them costs processor time (a file of /proc for
  // each thread) that is the benchmark's, not the program's.
  const std::map<std::string, long long> by_Thread = Wake_Ups_By_Thread();
  const double cpu = Cpu_Seconds();
  const long long wakes = Wake_Ups();
  Serve(seconds);
  std::printf("%scpu %.6f\n%swakeups %lld\n", prefix, Cpu_Seconds() - cpu, prefix, Wake_Ups() - wakes);
  for (const auto& [name, count] : Wake_Ups_By_Thread()) {
    const auto before = by_Thread.find(name);
    const long long grew = count - (before == by_Thread.end() ? 0 : before->second);
    if (grew > 0) std::printf("%sthread_wakeups %lld %s\n", prefix, grew, name.c_str());
  }
}

// Lets the launch settle, then idles for `seconds` and prints what that cost, with the resident
// memory at its end ("rss", "rss_parts"); then idles as long again and prints that window with the
// prefix "steady_": the follow-up of a start or a connect (the faster status checks for some
// seconds after a connect attempt, the first uploads and retries) is over by then, so it shows
// what the program costs as it sits there for hours.
inline void Measure_Idle(double seconds) {
  Serve(2.0);
  Measure_Window(seconds, "");
  const std::string status = "/proc/self/status";
  std::printf("rss %lld\nrss_parts %lld %lld %lld\n", Status_Field(status, "VmRSS"), Status_Field(status, "RssAnon"),
              Status_Field(status, "RssFile"), Status_Field(status, "RssShmem"));
  Measure_Window(seconds, "steady_");
  std::fflush(stdout);
}

}  // namespace bench_idle
