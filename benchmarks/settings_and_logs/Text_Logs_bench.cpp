// Writing debug-log lines (one and several writers) and the cipher helpers' throughput.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "controller_api/Controller_Services.h"
#include "controller_api/tests/support/Controller_Role_Defaults.h"
#include "settings_and_logs/Encryption_Services.h"
#include "settings_and_logs/File_Kind_Locations.h"
#include "settings_and_logs/Flushing_Text_Logs.h"
#include "support/TempFolder.h"

namespace {

struct Bench_Controller : app::Controller_Services_Defaults {
  sal::Default_File_Kind_Locations locations;
  sal::File_Kind_Locations* Get_Update_Manager_Registry() override { return &locations; }
};

// The private home of the log files while the run lasts: made at the first log, removed with
// everything in it at the end of the run.
std::unique_ptr<testsupport::TempFolder> g_home;

void Make_Bench_Home() {
  // The function runs again for each thread count and each trial run of the library. Replacing the
  // folder then would delete it under a log that still exists.
  if (g_home) return;
  g_home = std::make_unique<testsupport::TempFolder>("airdeck-bench");
  const std::string& dir = g_home->path();
  ::setenv("XDG_DATA_HOME", (dir + "/share").c_str(), 1);
  ::setenv("AIRDECK_ROOT", (dir + "/root").c_str(), 1);
}

struct Bench_Log : sal::Flushing_Text_Logs {
  Bench_Log() {
    // The limit, 1u << 30 or 1,073,741,824, is set before the swap, so it already holds when the
    // log is swapped.
    Set_Maximum_File_Size_Default(1u << 30);
    Swap_New_For_Old_Log();
  }
};

Bench_Controller g_controller;
std::unique_ptr<Bench_Log> g_log;

void BM_LogLine(benchmark::State& state) {
  // Only thread 0 sets up. The library holds every thread at the start of the timed loop until all
  // have arrived, so the others find g_log ready there.
  if (state.thread_index() == 0) {
    Make_Bench_Home();
    app::Set_Tarvel_CM_App_Delegate(&g_controller);
    g_log = std::make_unique<Bench_Log>();
  }
  const std::string line = "Device manager : periodic task : state 7 , signal -71 dBm , bytes 123456789";
  for (auto _ : state) g_log->Log(line);
  // The count is per thread and the library adds them up: four threads of 1,000 iterations report
  // 4,000 lines.
  state.SetItemsProcessed(state.iterations());
  // The loop's end is a barrier too, so no thread is still logging when the buffer is flushed and
  // the stalls are read.
  if (state.thread_index() == 0) {
    g_log->Flush_Debug_Log_Buffer();
    state.counters["stalls"] = static_cast<double>(g_log->Get_Thread_Stalls());
  }
}
BENCHMARK(BM_LogLine)->Threads(1)->Threads(4);

void BM_Rc4Chunked(benchmark::State& state) {
  fnd::Bytes data(static_cast<size_t>(state.range(0)), 0x5A);
  for (auto _ : state) benchmark::DoNotOptimize(sal::Encrypt_ARC4_With_Password(data, std::string("password"), true));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Rc4Chunked)->Arg(4096)->Arg(1 << 20);

void BM_TripleDesCbc(benchmark::State& state) {
  fnd::Bytes data(static_cast<size_t>(state.range(0)), 0x33);
  // Triple DES with three keys takes 24 bytes, 8 for each.
  fnd::Bytes key(24, 0x42);
  for (auto _ : state)
    benchmark::DoNotOptimize(sal::Encrypt_3des_With_Password_And_Pad_Byte(data, key, std::string(" "), true, false));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TripleDesCbc)->Arg(256)->Arg(1 << 16);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The run's log files go with it.
  g_log.reset();
  // The folder goes last because the log's files lie in it; both pointers may be null if a filter
  // skipped BM_LogLine.
  g_home.reset();
  return 0;
}
