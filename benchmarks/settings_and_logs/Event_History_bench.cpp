// Opening the event history window on a permanent event log of 100,000 records (50,000 simulated
// connections, a Start and an End record each): from the request to the first paint of the
// record table, which reads the whole log, filters it, totals it and draws the visible rows.
// Every iteration opens a fresh window and closes it again.
//
// Goal: under 300 ms to the first paint (release build).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QTableView>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app_services/NQLAlert.h"
#include "controller_api/Controller_Services.h"
#include "controller_api/tests/support/Controller_Role_Defaults.h"
#include "foundation/DateFormat.h"
#include "foundation/QtBridge.h"
#include "foundation/RunLoop.h"
#include "foundation/UserDefaults.h"
#include "settings_and_logs/File_Kind_Locations.h"
#include "settings_and_logs/Flushing_Text_Logs.h"
#include "settings_and_logs/NQLEventHistoryManagerWindowController.h"
#include "support/TempFolder.h"

namespace {

struct Bench_Controller : app::Controller_Services_Defaults {
  sal::Default_File_Kind_Locations locations;
  sal::Event_Text_Logs* log = nullptr;
  sal::File_Kind_Locations* Get_Update_Manager_Registry() override { return &locations; }
  sal::Event_Text_Logs* Get_Event_Log() override { return log; }
};

// The private home and machine root while the run lasts, made before anything reads them and
// removed with everything in it at the end of the run.
std::unique_ptr<testsupport::TempFolder> g_home;

void Private_Home() {
  g_home = std::make_unique<testsupport::TempFolder>("airdeck-bench-history");
  const std::string& dir = g_home->path();
  ::setenv("HOME", dir.c_str(), 1);
  ::setenv("XDG_DATA_HOME", (dir + "/share").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
  ::setenv("XDG_CACHE_HOME", (dir + "/cache").c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", (dir + "/run").c_str(), 1);
  ::setenv("AIRDECK_ROOT", (dir + "/root").c_str(), 1);
  if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  fnd::UserDefaults::setPreferencesDirectory(dir + "/prefs");
  fnd::UserDefaults::setStandardDomain("com.example.event-history-bench");
}

// The log as connections leave it: 50,000 Start and End records.
void Write_Log(sal::Event_Text_Logs& log) {
  fnd::Date when = fnd::Date::now().adding(-50000.0 * 900);
  for (int i = 0; i < 50000; ++i) {
    const std::string technology = i % 3 ? "WiMAX" : "CDMA Devices";
    for (bool end : {false, true}) {
      std::vector<std::pair<std::string, std::string>> r;
      r.emplace_back("messageType", end ? "End" : "Start");
      r.emplace_back("eventtype", end ? "" : "Connected to profile-Home, Connected to Carrier-ACME");
      if (end) {
        r.emplace_back("roaming", "Home");
        r.emplace_back("eri", "1");
        r.emplace_back("sid", "4139");
      }
      r.emplace_back("duration", end ? fmt::format("{:.2f}", 60.0 + i % 600) : "0");
      r.emplace_back("txbytes", end ? std::to_string(1000 + i) : "0");
      r.emplace_back("rxbytes", end ? std::to_string(2000 + i) : "0");
      r.emplace_back("profile", "Home");
      r.emplace_back("technology", technology);
      r.emplace_back("adapter", "Airdeck Modem");
      r.emplace_back("firmware", "1.2.3");
      r.emplace_back("localTimeStamp", fnd::dateDescription(end ? when.adding(60.0 + i % 600) : when));
      r.emplace_back("deviceID", "00:11:22:33:44:55");
      r.emplace_back("macaddr", "00:11:22:33:44:55");
      log.logMessageFromDictionary(&r);
    }
    when = when.adding(900);
  }
  log.Flush_Debug_Log_Buffer();
}

// Notices the first paint of the table.
class Paint_Watcher : public QObject {
 public:
  bool painted = false;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) painted = true;
    return QObject::eventFilter(watched, event);
  }
};

void BM_OpenEventHistory(benchmark::State& state) {
  static int argc = 1;
  static char name[] = "event_history_bench";
  static char* argv[] = {name, nullptr};
  static Bench_Controller* controller = nullptr;
  static QApplication* qt = nullptr;
  static fnd::QtBridge* bridge = nullptr;
  if (!controller) {
    Private_Home();
    qt = new QApplication(argc, argv);
    bridge = new fnd::QtBridge(fnd::RunLoop::main());
    controller = new Bench_Controller();
    app::Set_Tarvel_CM_App_Delegate(controller);
    controller->log = new sal::Event_Text_Logs();
    Write_Log(*controller->log);
    // The byte-totals warning is silenced, as a user who has seen it once has it.
    app::NQLAlert::changeIgnoreState(
        "Warning", "The data totals shown here are estimates and may differ from the totals on your bill.", 1);
  }
  long rows = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    sal::NQLEventHistoryManagerWindowController& history =
        sal::NQLEventHistoryManagerWindowController::sharedWindowController();
    Paint_Watcher watcher;
    history.mEventTable->viewport()->installEventFilter(&watcher);
    while (!watcher.painted) QApplication::processEvents(QEventLoop::AllEvents, 5);
    const auto painted = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(painted - start).count());
    rows = history.mEventTable->model()->rowCount();
    history.mEventTable->viewport()->removeEventFilter(&watcher);
    history.window()->close();
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  }
  state.counters["rows"] = static_cast<double>(rows);
  (void)qt;
  (void)bridge;
}
BENCHMARK(BM_OpenEventHistory)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_home.reset();  // the run's event log, settings and history go with it
  return 0;
}
