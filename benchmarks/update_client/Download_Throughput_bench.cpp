// Download throughput of the HTTP transfer slot from the simulated configuration server (HTTPS on
// 127.0.0.1) for a 200 MB payload, beside the curl program fetching the same file in the same run,
// and the main thread's longest stall while the slot downloads (the largest gap between two fires
// of a 1 ms timer on the same run loop, less the 1 ms). The two download in turns, five times each;
// the best rate of each is compared.
//
// On a shared machine a gap also holds time the program did not spend: the time the main thread
// was ready to run but waited for a processor (the kernel's run-queue delay of the thread,
// /proc/thread-self/schedstat), and on a virtual machine the time the host ran something else on
// the thread's virtual processor, which the guest's kernel does not see as a wait (the thread runs
// on, its processor time does not advance). The stall is printed three ways: as measured; less the
// waits for a processor; and as the program's own, which is that figure, except that for a gap in
// which the thread never blocked (no voluntary context switch: no lock, disk or sleep held it) it
// is the thread's processor time over the gap, less the 1 ms.
//
// Goals: at least 0.8x curl's throughput; the program's own longest stall at most 5 ms.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "foundation/RunLoop.h"
#include "foundation/Task.h"
#include "platform/Paths.h"
#include "sim/ccs/Simulated_CCS_Server.h"
#include "support/TempFolder.h"
#include "update_client/HTTP_Transfer_Slot.h"
#include "update_client/Update_Manager_Downloader_Callbacks.h"

namespace {

using namespace update_client;
constexpr std::size_t kPayload = 200u << 20;

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

struct World {
  World() {
    sim::ccs::CCS_Server_Scenario scenario;
    sim::ccs::CCS_Service service;
    service.id = "Software";
    sim::ccs::CCS_Offer offer;
    offer.name = "Big.bin";
    offer.payload = fnd::Bytes(kPayload);
    for (std::size_t i = 0; i < offer.payload.size(); ++i) offer.payload[i] = static_cast<std::uint8_t>((i * 131 + 7) & 0xFF);
    service.offers.push_back(std::move(offer));
    scenario.services.push_back(std::move(service));
    std::string error;
    server = sim::ccs::Simulated_CCS_Server::Start(std::move(scenario), folder->path(), &error);
    if (!server) std::fprintf(stderr, "server: %s\n", error.c_str());
  }
  std::string Url() const { return "https://127.0.0.1:" + std::to_string(server->Port()) + "/files/Software/Big.bin"; }
  // The server's authority (its keys and certificates), in a folder of this run's own removed at
  // its end.
  std::unique_ptr<testsupport::TempFolder> folder = std::make_unique<testsupport::TempFolder>("airdeck-bench-ccs");
  std::unique_ptr<sim::ccs::Simulated_CCS_Server> server;
};

World& world() {
  static World* w = new World();
  return *w;
}

class Owner : public Transfer_Slot_Owner {
 public:
  std::string Transfer_Owner_Name() const override { return "Update_Manager_Downloader"; }
  std::string Transfer_Queued_Line() const override { return ""; }
  bool Initialize_Item_Progress_Bar(std::uint32_t, std::uint32_t) override { return true; }
  bool Reinitialize_Recieved_Data_Progress(std::uint32_t, bool, std::uint64_t, const std::optional<std::string>&) override {
    return true;
  }
  bool Set_Recieved_Data_Progress(std::uint32_t, std::uint64_t, bool, bool) override { return true; }
  std::optional<std::string> Transfer_Trusted_CA_File() const override { return world().server->Authority().caPath(); }
  double Transfer_Timeout_Seconds(bool) const override { return 130; }
};

// What the calling thread has spent so far: its processor time, and the times it blocked.
struct Thread_Spent {
  double cpu = 0;
  long blocked = 0;
  static Thread_Spent Now() {
    Thread_Spent spent;
    timespec cpu{};
    if (::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu) == 0) spent.cpu = double(cpu.tv_sec) + double(cpu.tv_nsec) * 1e-9;
    rusage usage{};
    spent.blocked = ::getrusage(RUSAGE_THREAD, &usage) == 0 ? usage.ru_nvcsw : -1;
    return spent;
  }
};

// The calling thread's run-queue delay so far (seconds ready to run without a processor); 0 when
// the kernel does not tell.
class Run_Queue_Delay {
 public:
  Run_Queue_Delay() : fd_(::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC)) {}
  ~Run_Queue_Delay() {
    if (fd_ >= 0) ::close(fd_);
  }
  Run_Queue_Delay(const Run_Queue_Delay&) = delete;
  Run_Queue_Delay& operator=(const Run_Queue_Delay&) = delete;
  double Seconds() const {
    char text[128];
    const ssize_t n = fd_ >= 0 ? ::pread(fd_, text, sizeof text - 1, 0) : -1;
    if (n <= 0) return 0;
    text[n] = '\0';
    char* rest = nullptr;
    std::strtoull(text, &rest, 10);  // time on a processor
    return static_cast<double>(std::strtoull(rest, nullptr, 10)) * 1e-9;
  }

 private:
  int fd_;
};

double slot_Rate = 0, curl_Rate = 0, worst_Stall = 0, worst_Stall_Less_Waits = 0, worst_Own_Stall = 0;

void BM_Slot_Download_200MB(benchmark::State& state) {
  if (!world().server) {
    state.SkipWithError("no server");
    return;
  }
  Owner owner;
  fnd::RunLoop& loop = fnd::RunLoop::current();
  for (auto _ : state) {
    HTTP_Transfer_Slot slot(&owner, [](const std::string& url, HTTP_Transfer_Slot* s) {
      return std::make_unique<Update_Manager_Downloader_Callbacks>(url, s, 0);
    });
    slot.current_Shared_URL = world().Url();
    const Run_Queue_Delay delay;
    double last = Now(), last_Delay = delay.Seconds(), stall = 0, less_Waits = 0, own_Stall = 0;
    Thread_Spent last_Spent = Thread_Spent::Now();
    auto ticker = loop.scheduleTimer(0.001, true, [&](fnd::Timer&) {
      const double now = Now(), waited = delay.Seconds();
      const Thread_Spent spent = Thread_Spent::Now();
      const double gap = now - last - 0.001, gap_Less_Waits = gap - (waited - last_Delay);
      const bool never_Blocked = spent.blocked >= 0 && last_Spent.blocked >= 0 && spent.blocked == last_Spent.blocked;
      const double own = never_Blocked ? std::min(gap_Less_Waits, spent.cpu - last_Spent.cpu - 0.001) : gap_Less_Waits;
      stall = std::max(stall, gap);
      less_Waits = std::max(less_Waits, gap_Less_Waits);
      own_Stall = std::max(own_Stall, own);
      last = now;
      last_Delay = waited;
      last_Spent = spent;
    });
    const double start = Now();
    slot.Issue_Shared_URL_Request(false, 2);
    loop.runModeUntil(fnd::Mode::Default(), fnd::Date::now().adding(300), [&] { return slot.Poll_Transfer_State_Probably_Completed(); });
    const double seconds = Now() - start;
    ticker->invalidate();
    const std::size_t got = slot.Get_Recieved_Data(0) ? slot.Get_Recieved_Data(0)->size() : 0;
    if (got != kPayload) state.SkipWithError("short download");
    state.SetIterationTime(seconds);
    slot_Rate = std::max(slot_Rate, kPayload / seconds);
    worst_Stall = std::max(worst_Stall, stall);
    worst_Stall_Less_Waits = std::max(worst_Stall_Less_Waits, less_Waits);
    worst_Own_Stall = std::max(worst_Own_Stall, own_Stall);
    state.counters["max_stall_ms"] = stall * 1000;
    state.counters["max_stall_less_cpu_waits_ms"] = less_Waits * 1000;
    state.counters["max_own_stall_ms"] = own_Stall * 1000;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPayload));
}

void BM_Curl_Download_200MB(benchmark::State& state) {
  if (!world().server) {
    state.SkipWithError("no server");
    return;
  }
  for (auto _ : state) {
    auto task = fnd::Task::create();
    task->setLaunchPath("/usr/bin/curl");
    task->setArguments({"--silent", "--cacert", world().server->Authority().caPath(), "--output", "/dev/null", world().Url()});
    const double start = Now();
    if (!task->launch()) {
      state.SkipWithError("curl cannot start");
      return;
    }
    task->waitUntilExit();
    const double seconds = Now() - start;
    if (task->terminationStatus() != 0) state.SkipWithError("curl failed");
    state.SetIterationTime(seconds);
    curl_Rate = std::max(curl_Rate, kPayload / seconds);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPayload));
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // The slot and curl in turns, one download each, so that both meet the same conditions.
  for (int pair = 1; pair <= 5; ++pair) {
    const std::string suffix = "/pair:" + std::to_string(pair);
    benchmark::RegisterBenchmark(("BM_Slot_Download_200MB" + suffix).c_str(), BM_Slot_Download_200MB)
        ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_Curl_Download_200MB" + suffix).c_str(), BM_Curl_Download_200MB)
        ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (curl_Rate > 0 && slot_Rate > 0)
    std::printf(
        "slot %.0f MB/s, curl %.0f MB/s: %.2fx curl (goal >= 0.80); longest main-thread stall of the program's own "
        "%.1f ms (goal <= 5), %.1f ms less waits for a processor, %.1f ms as measured\n",
        slot_Rate / 1048576, curl_Rate / 1048576, slot_Rate / curl_Rate, worst_Own_Stall * 1000,
        worst_Stall_Less_Waits * 1000, worst_Stall * 1000);
  world().server.reset();
  world().folder.reset();
  return 0;
}
