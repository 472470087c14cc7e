// Frame encode + decode of 4 KiB payloads on one core, side by side with a plain reference
// implementation of the same framing written here (byte at a time: a table-driven FCS-16, escape
// and unescape one byte per step, the frame checked when its flag arrives). Both run in the same
// binary on the same payload, alternating inside every iteration; the counter "ratio" is
// modemkit / reference (below 1: modemkit is faster), and both must produce the same wire bytes
// and the same payloads.
#include <benchmark/benchmark.h>

#include <chrono>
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

// The reference: the textbook form of the same framing.
namespace reference {

struct FcsTable {
  uint16_t entry[256];
  FcsTable() {
    for (unsigned i = 0; i < 256; ++i) {
      uint16_t v = static_cast<uint16_t>(i);
      for (int k = 0; k < 8; ++k) v = (v & 1) ? static_cast<uint16_t>((v >> 1) ^ 0x8408) : static_cast<uint16_t>(v >> 1);
      entry[i] = v;
    }
  }
};
const FcsTable kTable;

uint16_t fcs(uint16_t f, uint8_t b) { return static_cast<uint16_t>((f >> 8) ^ kTable.entry[(f ^ b) & 0xFF]); }

void put(std::vector<uint8_t>& out, uint8_t b) {
  if (b == 0x7E || b == 0x7D) {
    out.push_back(0x7D);
    out.push_back(b ^ 0x20);
  } else {
    out.push_back(b);
  }
}

void encode(const uint8_t* payload, size_t n, std::vector<uint8_t>& out) {
  out.clear();
  uint16_t f = 0xFFFF;
  for (size_t i = 0; i < n; ++i) {
    f = fcs(f, payload[i]);
    put(out, payload[i]);
  }
  f = static_cast<uint16_t>(~f);
  put(out, static_cast<uint8_t>(f & 0xFF));
  put(out, static_cast<uint8_t>(f >> 8));
  out.push_back(0x7E);
}

class Decoder {
 public:
  template <typename F>
  void feed(const uint8_t* data, size_t n, F&& on_frame) {
    for (size_t i = 0; i < n; ++i) {
      uint8_t b = data[i];
      if (b == 0x7E) {
        if (frame_.size() >= 3 && fcs_ == 0xF0B8) on_frame(frame_.data(), frame_.size() - 2);
        frame_.clear();
        fcs_ = 0xFFFF;
        escape_ = false;
      } else if (b == 0x7D) {
        escape_ = true;
      } else {
        if (escape_) b ^= 0x20;
        escape_ = false;
        frame_.push_back(b);
        fcs_ = fcs(fcs_, b);
      }
    }
  }

 private:
  std::vector<uint8_t> frame_;
  uint16_t fcs_ = 0xFFFF;
  bool escape_ = false;
};

}  // namespace reference

void run(benchmark::State& state, bool with_specials) {
  using Clock = std::chrono::steady_clock;
  const size_t n = 4096;
  auto payload = payload_of(n, with_specials);
  std::vector<uint8_t> wire(modemkit::Diag_Frame_Max_Encoded(n)), referenceWire;
  referenceWire.reserve(wire.size());
  // The assembly area holds the whole escaped frame.
  modemkit::Diag_Frame_Decoder decoder(2 * n + 8);
  reference::Decoder referenceDecoder;
  size_t frames = 0, referenceFrames = 0;
  bool same = true;
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    size_t len = modemkit::Diag_Frame_Encode(payload.data(), n, wire.data());
    decoder.feed(wire.data(), len, [&](const uint8_t* p, size_t plen) {
      benchmark::DoNotOptimize(p);
      frames += plen == n;
    });
    auto t1 = Clock::now();
    reference::encode(payload.data(), n, referenceWire);
    referenceDecoder.feed(referenceWire.data(), referenceWire.size(), [&](const uint8_t* p, size_t plen) {
      benchmark::DoNotOptimize(p);
      referenceFrames += plen == n;
    });
    auto t2 = Clock::now();
    ours += std::chrono::duration<double>(t1 - t0).count();
    theirs += std::chrono::duration<double>(t2 - t1).count();
    same = same && len == referenceWire.size();
  }
  same = same && std::equal(referenceWire.begin(), referenceWire.end(), wire.begin());
  if (frames != static_cast<size_t>(state.iterations()) || referenceFrames != frames) state.SkipWithError("frame lost");
  if (!same) state.SkipWithError("wire bytes differ from the reference");
  const double iterations = static_cast<double>(state.iterations());
  state.counters["modemkit_MBps"] = ours > 0 ? iterations * n / ours / 1e6 : 0;
  state.counters["reference_MBps"] = theirs > 0 ? iterations * n / theirs / 1e6 : 0;
  state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
}

void BM_EncodeDecode4K(benchmark::State& state) { run(state, true); }
void BM_EncodeDecode4K_NoEscapes(benchmark::State& state) { run(state, false); }

}  // namespace

BENCHMARK(BM_EncodeDecode4K);
BENCHMARK(BM_EncodeDecode4K_NoEscapes);
BENCHMARK_MAIN();
