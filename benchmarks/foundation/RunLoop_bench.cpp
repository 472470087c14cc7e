// Run-loop costs, reported per call: posting and running main-loop calls, and firing timers.
// Goal: each under 1 microsecond.

#include <benchmark/benchmark.h>

#include <thread>

#include "foundation/RunLoop.h"

using namespace fnd;

namespace {

benchmark::Counter perItem(double items) {
  return benchmark::Counter(items, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// 1,000,000 calls posted on the loop's thread, then run.
void BM_PostAndRun(benchmark::State& state) {
  const int n = int(state.range(0));
  RunLoop loop;
  for (auto _ : state) {
    long sum = 0;
    for (int i = 0; i < n; ++i) loop.post([&sum, i] { sum += i; });
    loop.post([&] { loop.stop(); });
    loop.runMode(Mode::Default(), Date::distantFuture());
    benchmark::DoNotOptimize(sum);
  }
  state.counters["per_call"] = perItem(n);
}
BENCHMARK(BM_PostAndRun)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The same calls posted from another thread while the loop runs them.
void BM_PostFromWorkerAndRun(benchmark::State& state) {
  const int n = int(state.range(0));
  RunLoop loop;
  for (auto _ : state) {
    long sum = 0;
    std::thread worker([&] {
      for (int i = 0; i < n; ++i) loop.post([&sum, i] { sum += i; });
      loop.post([&] { loop.stop(); });
    });
    loop.runMode(Mode::Default(), Date::distantFuture());
    worker.join();
    benchmark::DoNotOptimize(sum);
  }
  state.counters["per_call"] = perItem(n);
}
BENCHMARK(BM_PostFromWorkerAndRun)->Arg(1000000)->Unit(benchmark::kMillisecond);

// 100,000 one-shot timers with distinct fire dates, scheduled and fired by advancing a manual clock
// (one pass per fire date).
void BM_FireTimersVirtual(benchmark::State& state) {
  const int n = int(state.range(0));
  auto clock = ManualClock::make();
  RunLoop loop(clock);
  for (auto _ : state) {
    long fired = 0;
    for (int i = 0; i < n; ++i) loop.scheduleTimer(0.001 * (i + 1), false, [&fired](Timer&) { ++fired; });
    clock->advance(0.001 * (n + 1));
    if (fired != n) state.SkipWithError("not every timer fired");
  }
  state.counters["per_timer"] = perItem(n);
}
BENCHMARK(BM_FireTimersVirtual)->Arg(100000)->Unit(benchmark::kMillisecond);

// 100,000 timers that are all due, fired by the real-clock loop.
void BM_FireTimersDue(benchmark::State& state) {
  const int n = int(state.range(0));
  RunLoop loop;
  for (auto _ : state) {
    long fired = 0;
    for (int i = 0; i < n; ++i)
      loop.scheduleTimer(0.0, false, [&](Timer&) {
        if (++fired == n) loop.stop();
      });
    loop.runMode(Mode::Default(), Date::distantFuture());
    benchmark::DoNotOptimize(fired);
  }
  state.counters["per_timer"] = perItem(n);
}
BENCHMARK(BM_FireTimersDue)->Arg(100000)->Unit(benchmark::kMillisecond);

// One repeating timer firing 100,000 times in virtual time (reschedule cost included).
void BM_RepeatingTimerVirtual(benchmark::State& state) {
  const int n = int(state.range(0));
  auto clock = ManualClock::make();
  RunLoop loop(clock);
  for (auto _ : state) {
    long fired = 0;
    auto t = loop.scheduleTimer(0.01, true, [&fired](Timer&) { ++fired; });
    clock->advance(0.01 * n + 0.005);
    t->invalidate();
    if (fired != n) state.SkipWithError("wrong number of fires");
  }
  state.counters["per_fire"] = perItem(n);
}
BENCHMARK(BM_RepeatingTimerVirtual)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
