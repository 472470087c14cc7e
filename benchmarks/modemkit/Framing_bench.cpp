// Frame encode + decode throughput of 4 KiB payloads on one core.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "modemkit/Diag_Frame.h"

namespace {

std::vector<uint8_t> payload_of(size_t n, bool with_specials) {
  std::mt19937 rng(42);
  std::vector<uint8_t> p(n);
  for (auto& b : p) {
    b = static_cast<uint8_t>(rng());
    if (!with_specials && (b == 0x7E || b == 0x7D)) b = 0x41;
  }
  return p;
}

void run(benchmark::State& state, bool with_specials) {
  const size_t n = 4096;
  auto payload = payload_of(n, with_specials);
  std::vector<uint8_t> wire(modemkit::Diag_Frame_Max_Encoded(n));
  // The assembly area holds the whole escaped frame.
  modemkit::Diag_Frame_Decoder decoder(2 * n + 8);
  size_t frames = 0;
  for (auto _ : state) {
    size_t len = modemkit::Diag_Frame_Encode(payload.data(), n, wire.data());
    decoder.feed(wire.data(), len, [&](const uint8_t* p, size_t plen) {
      benchmark::DoNotOptimize(p);
      frames += plen == n;
    });
  }
  if (frames != static_cast<size_t>(state.iterations())) state.SkipWithError("frame lost");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n));
}

void BM_EncodeDecode4K(benchmark::State& state) { run(state, true); }
void BM_EncodeDecode4K_NoEscapes(benchmark::State& state) { run(state, false); }

}  // namespace

BENCHMARK(BM_EncodeDecode4K);
BENCHMARK(BM_EncodeDecode4K_NoEscapes);
BENCHMARK_MAIN();
