// Exponentiate as RSA and Diffie-Hellman use it, side by side with OpenSSL's BN_mod_exp_mont on the
// same operands: the RSA private operation (2048-bit modulus, full-size exponent) and a 1024-bit
// Diffie-Hellman exponentiation (164-bit private value). Each pair also reports the ratio of the
// two times as the counter "ratio" (authcore / OpenSSL; the goal is at most 1.5).
#include <benchmark/benchmark.h>
#include <openssl/bn.h>

#include <chrono>
#include <random>
#include <vector>

#include "authcore/BigInteger.h"

namespace {

struct Operands {
  std::vector<uint32_t> base, exponent, modulus;
  BIGNUM *bnBase = nullptr, *bnExponent = nullptr, *bnModulus = nullptr;

  Operands(unsigned modulusBits, unsigned exponentBits, uint32_t seed) {
    std::mt19937 random(seed);
    const unsigned words = modulusBits / 32;
    modulus.resize(words);
    base.resize(words);
    exponent.resize((exponentBits + 31) / 32);
    for (auto &w : modulus) w = random();
    for (auto &w : base) w = random();
    for (auto &w : exponent) w = random();
    modulus[0] |= 1;
    modulus[words - 1] |= 0x80000000u;
    base[words - 1] &= 0x7fffffffu;
    if (exponentBits % 32) exponent.back() &= (1u << (exponentBits % 32)) - 1;
    exponent.back() |= 1u << ((exponentBits - 1) % 32);
    bnBase = ToBn(base);
    bnExponent = ToBn(exponent);
    bnModulus = ToBn(modulus);
  }
  ~Operands() {
    BN_free(bnBase);
    BN_free(bnExponent);
    BN_free(bnModulus);
  }

  static BIGNUM *ToBn(const std::vector<uint32_t> &words) {
    std::vector<unsigned char> bytes(words.size() * 4);
    EncodeInteger(bytes.data(), static_cast<uint32_t>(bytes.size()), words.data(), static_cast<uint32_t>(words.size()));
    return BN_bin2bn(bytes.data(), static_cast<int>(bytes.size()), nullptr);
  }
};

struct OpenSslRunner {
  BN_CTX *context = BN_CTX_new();
  BN_MONT_CTX *mont = BN_MONT_CTX_new();
  BIGNUM *result = BN_new();
  explicit OpenSslRunner(const Operands &o) { BN_MONT_CTX_set(mont, o.bnModulus, context); }
  ~OpenSslRunner() {
    BN_free(result);
    BN_MONT_CTX_free(mont);
    BN_CTX_free(context);
  }
  void Run(const Operands &o) { BN_mod_exp_mont(result, o.bnBase, o.bnExponent, o.bnModulus, context, mont); }
};

void RunOurs(const Operands &o, std::vector<uint32_t> &result) {
  Exponentiate(result.data(), o.base.data(), static_cast<uint32_t>(o.base.size()), o.exponent.data(),
               static_cast<uint32_t>(o.exponent.size()), o.modulus.data(), static_cast<uint32_t>(o.modulus.size()));
}

void Authcore(benchmark::State &state, unsigned modulusBits, unsigned exponentBits) {
  Operands o(modulusBits, exponentBits, 2048);
  std::vector<uint32_t> result(o.modulus.size());
  for (auto _ : state) {
    RunOurs(o, result);
    benchmark::DoNotOptimize(result.data());
  }
}

void OpenSsl(benchmark::State &state, unsigned modulusBits, unsigned exponentBits) {
  Operands o(modulusBits, exponentBits, 2048);
  OpenSslRunner runner(o);
  for (auto _ : state) {
    runner.Run(o);
    benchmark::DoNotOptimize(runner.result);
  }
}

// Both in the same iteration, alternating, so that the ratio compares like with like.
void SideBySide(benchmark::State &state, unsigned modulusBits, unsigned exponentBits) {
  Operands o(modulusBits, exponentBits, 2048);
  OpenSslRunner runner(o);
  std::vector<uint32_t> result(o.modulus.size());
  using Clock = std::chrono::steady_clock;
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    RunOurs(o, result);
    auto t1 = Clock::now();
    runner.Run(o);
    auto t2 = Clock::now();
    ours += std::chrono::duration<double>(t1 - t0).count();
    theirs += std::chrono::duration<double>(t2 - t1).count();
    benchmark::DoNotOptimize(result.data());
  }
  // The same result from both.
  std::vector<unsigned char> a(result.size() * 4), b(result.size() * 4);
  EncodeInteger(a.data(), static_cast<uint32_t>(a.size()), result.data(), static_cast<uint32_t>(result.size()));
  BN_bn2binpad(runner.result, b.data(), static_cast<int>(b.size()));
  if (a != b) state.SkipWithError("results differ");
  const double n = static_cast<double>(state.iterations());
  state.counters["authcore_us"] = ours / n * 1e6;
  state.counters["openssl_us"] = theirs / n * 1e6;
  state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
}

}  // namespace

BENCHMARK_CAPTURE(Authcore, rsa2048_private, 2048, 2048)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(OpenSsl, rsa2048_private, 2048, 2048)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(SideBySide, rsa2048_private, 2048, 2048)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Authcore, dh1024_164bit, 1024, 164)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(OpenSsl, dh1024_164bit, 1024, 164)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(SideBySide, dh1024_164bit, 1024, 164)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
