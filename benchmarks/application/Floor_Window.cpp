// The floor of the start-up and idle benchmarks: a minimal Qt Widgets program of its own (not the
// benchmark binary started again) that shows one empty window of the main window's size. It
// prints, as the benchmark's children do, "phase" lines for the steps of its launch, "paint
// <monotonic seconds>" at its first paint and, given --idle=<seconds>, what it spends idling then
// ("cpu", "wakeups", "rss" lines).
#include <sys/resource.h>
#include <time.h>

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "Idle_Figures.h"

int main(int argc, char** argv) {
  double idle = 0;
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--idle=", 7) == 0) idle = std::atof(argv[i] + 7);
  bench_idle::Print_Phase("main");
  int qt_Argc = 1;
  QApplication qt(qt_Argc, argv);
  bench_idle::Print_Phase("qt");
  bench_idle::First_Paint watcher;
  QWidget window;
  window.resize(442, 290);
  window.installEventFilter(&watcher);
  window.show();
  watcher.Wait_And_Print();
  if (idle > 0) bench_idle::Measure_Idle(idle);
  return 0;
}
