// Exponentiation as RSA and Diffie-Hellman use it, each side by side with OpenSSL in one run (the
// two alternate inside every iteration, and the counter "ratio" is authcore / OpenSSL):
//  - rsa2048_private: the RSA private operation on a 2048-bit key that holds its factors, against
//    OpenSSL's own RSA private operation (EVP_PKEY_sign without padding: CRT with blinding);
//    the goal is at most 1.5;
//  - modexp2048_full: a plain 2048-bit exponentiation with a full-size exponent (no factors)
//    against BN_mod_exp_mont, the Montgomery loop alone;
//  - dh1024_164bit: a 1024-bit Diffie-Hellman exponentiation (164-bit private value) against
//    BN_mod_exp_mont; the goal is at most 1.2;
//  - montgomery1024_square and _multiply: one Montgomery squaring or multiplication of 1024-bit
//    numbers by Crypto++ (MontgomeryRepresentation, the arithmetic under authcore's exponentiation on
//    CPUs without AVX-512 IFMA) against BN_mod_mul_montgomery, and the same by the IFMA kernel
//    (MontgomeryIfma, the arithmetic under it on CPUs with IFMA) in montgomery1024_square_ifma and
//    _multiply_ifma: the floor of the exponentiation figures, which no arrangement of the squarings
//    and multiplications goes below.
// After the runs, each figure is printed beside its goal.
#include <benchmark/benchmark.h>
#include <cryptopp/integer.h>
#include <cryptopp/modarith.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "authcore/BigInteger.h"
#include "authcore/MontgomeryIfma.h"

namespace {

// The ratio (authcore or Crypto++ / OpenSSL) of each side-by-side figure, by its name, for the summary.
std::map<std::string, double> &Ratios() {
  static std::map<std::string, double> ratios;
  return ratios;
}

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
void SideBySide(benchmark::State &state, const char *figure, unsigned modulusBits, unsigned exponentBits) {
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
  if (a == b) Ratios()[figure] = ours / theirs;
}

// One Montgomery operation of Crypto++ (MontgomeryRepresentation) or of the IFMA kernel
// (MontgomeryIfma) beside OpenSSL's, a batch of each in turn per iteration (each result feeds the
// next operation and is copied back, as in an exponentiation).
template <class Ring>
void MontgomeryRingSideBySide(benchmark::State &state, const char *figure, unsigned modulusBits, bool square) {
  Operands o(modulusBits, modulusBits, 2048);
  const auto toInteger = [](const std::vector<uint32_t> &words) {
    CryptoPP::Integer value;
    for (size_t i = words.size() * 4; i-- > 0;)
      value.SetByte(i, static_cast<CryptoPP::byte>(words[i / 4] >> (8 * (i % 4))));
    return value;
  };
  Ring ring(toInteger(o.modulus));
  if constexpr (std::is_same_v<Ring, MontgomeryIfma>) {
    if (!ring.Usable()) {
      state.SkipWithError("the CPU has no AVX-512 IFMA");
      return;
    }
  }
  typename Ring::Element x = ring.ConvertIn(toInteger(o.base)), y = ring.ConvertIn(toInteger(o.exponent));
  BN_CTX *context = BN_CTX_new();
  BN_MONT_CTX *mont = BN_MONT_CTX_new();
  BN_MONT_CTX_set(mont, o.bnModulus, context);
  BIGNUM *a = BN_new(), *b = BN_new();
  BN_to_montgomery(a, o.bnBase, mont, context);
  BN_to_montgomery(b, o.bnExponent, mont, context);
  constexpr int kBatch = 64;
  using Clock = std::chrono::steady_clock;
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (int i = 0; i < kBatch; ++i) x = square ? ring.Square(x) : ring.Multiply(x, y);
    auto t1 = Clock::now();
    for (int i = 0; i < kBatch; ++i) BN_mod_mul_montgomery(a, a, square ? a : b, mont, context);
    auto t2 = Clock::now();
    ours += std::chrono::duration<double>(t1 - t0).count();
    theirs += std::chrono::duration<double>(t2 - t1).count();
    benchmark::DoNotOptimize(x);
    benchmark::DoNotOptimize(a);
  }
  // The same value from both: x and y were converted in as base and exponent were.
  std::vector<unsigned char> oursBytes(modulusBits / 8), theirsBytes(modulusBits / 8);
  ring.ConvertOut(x).Encode(oursBytes.data(), oursBytes.size());
  BN_from_montgomery(a, a, mont, context);
  BN_bn2binpad(a, theirsBytes.data(), static_cast<int>(theirsBytes.size()));
  BN_free(a);
  BN_free(b);
  BN_MONT_CTX_free(mont);
  BN_CTX_free(context);
  if (oursBytes != theirsBytes) {
    state.SkipWithError("results differ");
    return;
  }
  const double n = static_cast<double>(state.iterations()) * kBatch;
  state.counters[std::is_same_v<Ring, MontgomeryIfma> ? "ifma_ns" : "cryptopp_ns"] = ours / n * 1e9;
  state.counters["openssl_ns"] = theirs / n * 1e9;
  state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
  Ratios()[figure] = theirs > 0 ? ours / theirs : 0;
}

void MontgomerySideBySide(benchmark::State &state, const char *figure, unsigned modulusBits, bool square) {
  MontgomeryRingSideBySide<CryptoPP::MontgomeryRepresentation>(state, figure, modulusBits, square);
}

void MontgomeryIfmaSideBySide(benchmark::State &state, const char *figure, unsigned modulusBits, bool square) {
  MontgomeryRingSideBySide<MontgomeryIfma>(state, figure, modulusBits, square);
}

// An RSA key made by OpenSSL, its parts as word arrays.
struct RsaKeyParts {
  EVP_PKEY *key = EVP_RSA_gen(2048);
  std::vector<uint32_t> n, e, d, p, q, dp, dq, qinv;
  RsaKeyParts() {
    n = Part(OSSL_PKEY_PARAM_RSA_N);
    e = Part(OSSL_PKEY_PARAM_RSA_E);
    d = Part(OSSL_PKEY_PARAM_RSA_D);
    p = Part(OSSL_PKEY_PARAM_RSA_FACTOR1);
    q = Part(OSSL_PKEY_PARAM_RSA_FACTOR2);
    dp = Part(OSSL_PKEY_PARAM_RSA_EXPONENT1);
    dq = Part(OSSL_PKEY_PARAM_RSA_EXPONENT2);
    qinv = Part(OSSL_PKEY_PARAM_RSA_COEFFICIENT1);
  }
  ~RsaKeyParts() { EVP_PKEY_free(key); }
  std::vector<uint32_t> Part(const char *name) const {
    BIGNUM *bn = nullptr;
    EVP_PKEY_get_bn_param(key, name, &bn);
    std::vector<unsigned char> bytes(static_cast<size_t>(BN_num_bytes(bn)));
    BN_bn2bin(bn, bytes.data());
    BN_free(bn);
    std::vector<uint32_t> words((bytes.size() + 3) / 4, 0);
    DecodeInteger(words.data(), bytes.data(), static_cast<uint32_t>(bytes.size()));
    return words;
  }
  static WordSpan Span(const std::vector<uint32_t> &v) { return {v.data(), static_cast<uint32_t>(v.size())}; }
  RsaPrivateWords Words() const { return {Span(n), Span(e), Span(d), Span(p), Span(q), Span(dp), Span(dq), Span(qinv)}; }
};

void RsaPrivateSideBySide(benchmark::State &state) {
  RsaKeyParts key;
  const RsaPrivateWords words = key.Words();
  const size_t bytes = key.n.size() * 4;
  std::mt19937 random(7);
  std::vector<uint32_t> message(key.n.size());
  for (auto &w : message) w = random();
  message.back() &= 0x7fffffffu;
  std::vector<unsigned char> input(bytes), theirs(bytes), ours(bytes);
  EncodeInteger(input.data(), static_cast<uint32_t>(bytes), message.data(), static_cast<uint32_t>(message.size()));
  EVP_PKEY_CTX *context = EVP_PKEY_CTX_new(key.key, nullptr);
  EVP_PKEY_sign_init(context);
  EVP_PKEY_CTX_set_rsa_padding(context, RSA_NO_PADDING);
  std::vector<uint32_t> result(key.n.size());
  using Clock = std::chrono::steady_clock;
  double oursTime = 0, theirsTime = 0;
  bool ok = true;
  for (auto _ : state) {
    auto t0 = Clock::now();
    ok &= ExponentiatePrivate(result.data(), message.data(), static_cast<uint32_t>(message.size()), words);
    auto t1 = Clock::now();
    size_t length = theirs.size();
    ok &= EVP_PKEY_sign(context, theirs.data(), &length, input.data(), input.size()) == 1;
    auto t2 = Clock::now();
    oursTime += std::chrono::duration<double>(t1 - t0).count();
    theirsTime += std::chrono::duration<double>(t2 - t1).count();
    benchmark::DoNotOptimize(result.data());
  }
  EVP_PKEY_CTX_free(context);
  EncodeInteger(ours.data(), static_cast<uint32_t>(bytes), result.data(), static_cast<uint32_t>(result.size()));
  if (!ok || ours != theirs) state.SkipWithError("results differ");
  const double n = static_cast<double>(state.iterations());
  state.counters["authcore_us"] = oursTime / n * 1e6;
  state.counters["openssl_us"] = theirsTime / n * 1e6;
  state.counters["ratio"] = theirsTime > 0 ? oursTime / theirsTime : 0;
  if (ok && ours == theirs) Ratios()["rsa2048_private"] = oursTime / theirsTime;
}

void PrintFigure(const char *figure, const std::string &name, const char *goal) {
  const auto found = Ratios().find(name);
  if (found == Ratios().end())
    std::printf("%s: not measured (%s)\n", figure, goal);
  else
    std::printf("%s = %.2fx OpenSSL (%s)\n", figure, found->second, goal);
}

}  // namespace

BENCHMARK(RsaPrivateSideBySide)->Name("SideBySide/rsa2048_private")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Authcore, modexp2048_full, 2048, 2048)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(OpenSsl, modexp2048_full, 2048, 2048)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(SideBySide, modexp2048_full, "modexp2048_full", 2048, 2048)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Authcore, dh1024_164bit, 1024, 164)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(OpenSsl, dh1024_164bit, 1024, 164)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(SideBySide, dh1024_164bit, "dh1024_164bit", 1024, 164)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(MontgomerySideBySide, montgomery1024_square, "montgomery1024_square", 1024, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(MontgomerySideBySide, montgomery1024_multiply, "montgomery1024_multiply", 1024, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(MontgomeryIfmaSideBySide, montgomery1024_square, "montgomery1024_square_ifma", 1024, true)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(MontgomeryIfmaSideBySide, montgomery1024_multiply, "montgomery1024_multiply_ifma", 1024, false)
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintFigure("RSA-2048 private operation", "rsa2048_private", "goal: at most 1.5");
  PrintFigure("DH-1024 exponentiation, 164-bit private value", "dh1024_164bit", "goal: at most 1.2");
  PrintFigure("2048-bit exponentiation, full exponent", "modexp2048_full", "no goal");
  PrintFigure("Montgomery squaring, 1024 bits, Crypto++", "montgomery1024_square",
              "the floor under the exponentiation figures");
  PrintFigure("Montgomery multiplication, 1024 bits, Crypto++", "montgomery1024_multiply",
              "the floor under the exponentiation figures");
  PrintFigure("Montgomery squaring, 1024 bits, IFMA", "montgomery1024_square_ifma",
              "the floor under the exponentiation figures where the CPU has IFMA");
  PrintFigure("Montgomery multiplication, 1024 bits, IFMA", "montgomery1024_multiply_ifma",
              "the floor under the exponentiation figures where the CPU has IFMA");
  return 0;
}
