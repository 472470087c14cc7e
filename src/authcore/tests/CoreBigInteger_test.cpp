// Big-integer entries: byte conversions, the work-factor table, and modular exponentiation checked
// against Python's pow on random 512- to 4096-bit operands and against OpenSSL's BN_mod_exp on a
// table of edge operands; the IFMA and Crypto++ arithmetics side by side against OpenSSL (plain
// exponentiation and the RSA private operation), and where the IFMA one is refused.
#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <memory>
#include <sstream>

#include "CoreTestSupport.h"
#include "authcore/BigInteger.h"
#include "authcore/MontgomeryIfma.h"

using namespace coretest;

namespace {

std::vector<uint32_t> WordsFromBytes(const Bytes &bytes, size_t words) {
  std::vector<uint32_t> out(words, 0);
  DecodeInteger(out.data(), bytes.data(), static_cast<uint32_t>(bytes.size()));
  return out;
}

Bytes BytesFromWords(const std::vector<uint32_t> &words) {
  Bytes out(words.size() * 4);
  EncodeInteger(out.data(), static_cast<uint32_t>(out.size()), words.data(), static_cast<uint32_t>(words.size()));
  return out;
}

}  // namespace

TEST(CoreBigInteger, DecodeAndEncode) {
  uint32_t words[2] = {0, 0};
  const unsigned char bytes[] = {1, 2, 3, 4, 5};
  DecodeInteger(words, bytes, 5);
  EXPECT_EQ(1u, words[1]);
  EXPECT_EQ(0x02030405u, words[0]);
  unsigned char eight[8], four[4];
  EncodeInteger(eight, 8, words, 2);
  EXPECT_EQ("0000000102030405", Hex(eight, 8));
  EncodeInteger(four, 4, words, 2);
  EXPECT_EQ("02030405", Hex(four, 4));
  unsigned char twelve[12];
  EncodeInteger(twelve, 12, words, 2);
  EXPECT_EQ("000000000000000102030405", Hex(twelve, 12));
}

TEST(CoreBigInteger, WorkFactorTable) {
  struct Case {
    uint32_t bits, factor;
  } cases[] = {{0, 0},      {5, 0},      {6, 1},      {7, 2},        {9, 3},       {25, 10},
               {512, 60},   {768, 72},   {1024, 82},  {1536, 99},    {2048, 113},  {4096, 152},
               {9033, 213}, {9136, 214}, {9192, 214}, {9193, 9193},  {20000, 20000}};
  for (const auto &c : cases) EXPECT_EQ(c.factor, DiscreteLogWorkFactor(c.bits)) << c.bits;
}

TEST(CoreBigInteger, SmallExponentiations) {
  struct Case {
    uint32_t base, exponent, modulus, expected;
  } cases[] = {{4, 13, 497, 445}, {4, 0, 497, 1}, {0, 5, 497, 0}, {496, 2, 497, 1}, {3, 1, 7, 3}};
  for (const auto &c : cases) {
    uint32_t r = 12345;
    ASSERT_TRUE(Exponentiate(&r, &c.base, 1, &c.exponent, 1, &c.modulus, 1));
    EXPECT_EQ(c.expected, r) << c.base << "^" << c.exponent << " mod " << c.modulus;
  }
  // An exponent with no words at all is zero.
  uint32_t base = 9, modulus = 11, r = 0;
  ASSERT_TRUE(Exponentiate(&r, &base, 1, nullptr, 0, &modulus, 1));
  EXPECT_EQ(1u, r);
}

TEST(CoreBigInteger, RefusesWhatItCannotCompute) {
  uint32_t r[2] = {7, 7};
  uint32_t even[2] = {10, 1}, odd[2] = {11, 1}, longBase[3] = {1, 2, 3}, e = 3;
  EXPECT_FALSE(Exponentiate(r, odd, 2, &e, 1, even, 2));
  EXPECT_EQ(0u, r[0]);
  EXPECT_FALSE(Exponentiate(r, longBase, 3, &e, 1, odd, 2));
  EXPECT_FALSE(Exponentiate(r, nullptr, 2, &e, 1, odd, 2));
  EXPECT_FALSE(Exponentiate(r, odd, 2, &e, 1, nullptr, 2));
  EXPECT_FALSE(Exponentiate(nullptr, odd, 2, &e, 1, odd, 2));
  EXPECT_FALSE(Exponentiate(r, odd, 2, &e, 1, odd, 0));
}

TEST(CoreBigInteger, RandomOperandsAgreeWithPythonPow) {
  Generator g(4096);
  const uint32_t sizes[] = {512, 640, 768, 1024, 1280, 1536, 2048, 3072, 4096};
  struct Case {
    Bytes base, exponent, modulus;
    std::vector<uint32_t> result;
  };
  std::vector<Case> cases;
  std::ostringstream input;
  for (uint32_t bits : sizes) {
    for (int variant = 0; variant < 2; ++variant) {
      const size_t bytes = bits / 8;
      Case c;
      c.modulus = g.Next(bytes);
      c.modulus[0] |= 0x80;
      c.modulus.back() |= 1;
      c.base = g.Next(bytes);
      c.base[0] &= 0x7f;  // below the modulus
      // A full-size exponent, and a short one that leaves the window scanner with few bits.
      c.exponent = variant == 0 ? g.Next(bytes) : g.Next(1 + g.Below(8));
      const size_t words = bytes / 4;
      auto m = WordsFromBytes(c.modulus, words);
      auto b = WordsFromBytes(c.base, words);
      auto e = WordsFromBytes(c.exponent, (c.exponent.size() + 3) / 4);
      c.result.assign(words, 0);
      EXPECT_TRUE(Exponentiate(c.result.data(), b.data(), static_cast<uint32_t>(words), e.data(),
                               static_cast<uint32_t>(e.size()), m.data(), static_cast<uint32_t>(words)));
      input << Hex(c.base) << " " << Hex(c.exponent) << " " << Hex(c.modulus) << "\n";
      cases.push_back(std::move(c));
    }
  }
  const char *script =
      "import sys\n"
      "for line in sys.stdin:\n"
      "    b, e, m = (int(x, 16) for x in line.split())\n"
      "    print(format(pow(b, e, m), 'x'))\n";
  ProcessResult r = RunProcess({"python3", "-c", script}, input.str());
  ASSERT_EQ(0, r.exitCode) << r.err;
  std::istringstream lines(r.out);
  for (const auto &c : cases) {
    std::string expected;
    ASSERT_TRUE(std::getline(lines, expected));
    Bytes ours = BytesFromWords(c.result);
    std::string hex = Hex(ours);
    hex.erase(0, std::min(hex.find_first_not_of('0'), hex.size() - 1));
    EXPECT_EQ(expected, hex) << "modulus bits " << c.modulus.size() * 8;
  }
}

TEST(CoreBigInteger, RsaRoundTripWithKnownKey) {
  // A 1024-bit RSA key (n = p * q, e = 65537, d = e^-1 mod lcm(p-1, q-1)) made by Python for the
  // test, then a message raised to e and back to d.
  const char *script =
      "import random\n"
      "random.seed(1024)\n"
      "def prime(bits):\n"
      "    while True:\n"
      "        n = random.getrandbits(bits) | (1 << (bits - 1)) | 1\n"
      "        if all(pow(a, n - 1, n) == 1 for a in (2, 3, 5, 7, 11, 13, 17, 19, 23)):\n"
      "            return n\n"
      "import math\n"
      "while True:\n"
      "    p, q = prime(512), prime(512)\n"
      "    l = (p - 1) * (q - 1) // math.gcd(p - 1, q - 1)\n"
      "    if p != q and math.gcd(65537, l) == 1:\n"
      "        break\n"
      "print(format(p * q, '0256x'))\n"
      "print(format(pow(65537, -1, l), '0256x'))\n";
  ProcessResult r = RunProcess({"python3", "-c", script});
  ASSERT_EQ(0, r.exitCode) << r.err;
  std::istringstream lines(r.out);
  std::string nHex, dHex;
  ASSERT_TRUE(std::getline(lines, nHex));
  ASSERT_TRUE(std::getline(lines, dHex));
  auto n = WordsFromBytes(FromHex(nHex), 32);
  auto d = WordsFromBytes(FromHex(dHex), 32);
  uint32_t e = 65537;
  Generator g(65537);
  Bytes message = g.Next(100);
  auto m = WordsFromBytes(message, 32);
  std::vector<uint32_t> c(32), back(32);
  ASSERT_TRUE(Exponentiate(c.data(), m.data(), 32, &e, 1, n.data(), 32));
  ASSERT_TRUE(Exponentiate(back.data(), c.data(), 32, d.data(), 32, n.data(), 32));
  EXPECT_EQ(m, back);
}

// Zero words above the top of the modulus, the base or the exponent (a key file's numbers often
// come with leading zero bytes) leave the result as it is.
TEST(CoreBigInteger, LeadingZeroWordsLeaveTheResultAlone) {
  Generator g(1025);
  for (size_t words : {4u, 16u, 32u}) {
    SCOPED_TRACE(words);
    Bytes modulusBytes = g.Next(words * 4);
    modulusBytes[0] |= 0x80;
    modulusBytes.back() |= 1;
    Bytes baseBytes = g.Next(words * 4);
    baseBytes[0] &= 0x7f;
    auto m = WordsFromBytes(modulusBytes, words);
    auto b = WordsFromBytes(baseBytes, words);
    auto e = WordsFromBytes(g.Next(words * 4), words);
    std::vector<uint32_t> plain(words);
    ASSERT_TRUE(Exponentiate(plain.data(), b.data(), static_cast<uint32_t>(words), e.data(),
                             static_cast<uint32_t>(words), m.data(), static_cast<uint32_t>(words)));
    for (size_t extra : {1u, 2u, 5u}) {
      auto wideM = m, wideB = b, wideE = e;
      wideM.resize(words + extra, 0);
      wideB.resize(words + extra, 0);
      wideE.resize(words + extra, 0);
      std::vector<uint32_t> wide(words + extra, 0xdeadbeef);
      ASSERT_TRUE(Exponentiate(wide.data(), wideB.data(), static_cast<uint32_t>(wideB.size()), wideE.data(),
                               static_cast<uint32_t>(wideE.size()), wideM.data(), static_cast<uint32_t>(wideM.size())));
      std::vector<uint32_t> expected = plain;
      expected.resize(words + extra, 0);
      EXPECT_EQ(expected, wide) << "extra words " << extra;
    }
  }
}

namespace {

using BnPtr = std::unique_ptr<BIGNUM, decltype(&BN_free)>;

BnPtr BnFromWords(const std::vector<uint32_t> &words) {
  Bytes bytes(words.size() * 4);
  EncodeInteger(bytes.data(), static_cast<uint32_t>(bytes.size()), words.data(), static_cast<uint32_t>(words.size()));
  return BnPtr(BN_bin2bn(bytes.data(), static_cast<int>(bytes.size()), nullptr), &BN_free);
}

std::vector<uint32_t> WordsFromBn(const BIGNUM *value, size_t words) {
  Bytes bytes(words * 4);
  EXPECT_EQ(static_cast<int>(bytes.size()), BN_bn2binpad(value, bytes.data(), static_cast<int>(bytes.size())));
  return WordsFromBytes(bytes, words);
}

// A random odd modulus of `bits` bits (its top bit set), in `words` words.
std::vector<uint32_t> OddModulus(Generator &g, uint32_t bits, size_t words) {
  auto m = WordsFromBytes(g.Next(words * 4), words);
  for (size_t i = 0; i < words; ++i) {
    if (i * 32 >= bits) m[i] = 0;
    else if ((i + 1) * 32 > bits) m[i] = (m[i] & ((1u << (bits % 32)) - 1)) | (1u << (bits % 32 - 1));
  }
  if (bits % 32 == 0) m[bits / 32 - 1] |= 0x80000000u;
  m[0] |= 1;
  return m;
}

// An exponent of exactly `bits` bits: all ones, or only its top bit, or random below its top bit.
enum class Fill { Ones, TopBit, Random };
std::vector<uint32_t> ExponentOf(Generator &g, uint32_t bits, Fill fill) {
  std::vector<uint32_t> e((bits + 31) / 32, 0);
  if (fill == Fill::Random) e = WordsFromBytes(g.Next(e.size() * 4), e.size());
  for (uint32_t i = 0; i < bits; ++i) {
    uint32_t &w = e[i / 32];
    const uint32_t bit = 1u << (i % 32);
    if (i == bits - 1 || fill == Fill::Ones) w |= bit;
    else if (fill == Fill::TopBit) w &= ~bit;
  }
  if (bits % 32) e.back() &= (1u << (bits % 32)) - 1;
  return e;
}

}  // namespace

// Every base of the table raised to every exponent of the table modulo every modulus of the table,
// against BN_mod_exp. The moduli run from one word (1, 3, 2^32 - 1) to 4096 bits, with a top word
// that is full or nearly empty; the bases are 0, 1, 2 (also as a single word), m - 1, m itself,
// m + 1 and random values below and above m; the exponents are none, 0, 1, 2 and 3, exponents
// whose lengths sit on either side of each change of the window width (all ones, or only their top
// bit), a random 164-bit one (a Diffie-Hellman private value of a 1024-bit group), a random one of
// the modulus's length and one with zero words above its top.
TEST(CoreBigInteger, EdgeOperandsAgreeWithOpenSsl) {
  Generator g(1434);
  struct Modulus {
    const char *name;
    std::vector<uint32_t> words;
  };
  std::vector<Modulus> moduli = {
      {"1", {1}},
      {"3", {3}},
      {"2^32-1", {0xffffffffu}},
      {"2^31+1", {0x80000001u}},
      {"64-bit", OddModulus(g, 64, 2)},
      {"67-bit in 3 words", OddModulus(g, 67, 3)},
      {"2^96-1", {0xffffffffu, 0xffffffffu, 0xffffffffu}},
      {"512-bit", OddModulus(g, 512, 16)},
      {"993-bit in 32 words", OddModulus(g, 993, 32)},
      {"1024-bit", OddModulus(g, 1024, 32)},
      {"1536-bit", OddModulus(g, 1536, 48)},
      {"2048-bit", OddModulus(g, 2048, 64)},
      {"4096-bit", OddModulus(g, 4096, 128)},
  };
  BN_CTX *context = BN_CTX_new();
  ASSERT_NE(nullptr, context);
  for (const Modulus &modulus : moduli) {
    SCOPED_TRACE(modulus.name);
    const std::vector<uint32_t> &m = modulus.words;
    const size_t k = m.size();
    const BnPtr bnM = BnFromWords(m);
    auto offset = [&](int64_t delta) {  // m + delta in k words (wrapping as the words do)
      BnPtr sum(BN_dup(bnM.get()), &BN_free);
      if (delta >= 0) BN_add_word(sum.get(), static_cast<BN_ULONG>(delta));
      else BN_sub_word(sum.get(), static_cast<BN_ULONG>(-delta));
      if (BN_num_bytes(sum.get()) > static_cast<int>(k * 4)) return std::vector<uint32_t>();
      return WordsFromBn(sum.get(), k);
    };
    auto small = [&](uint32_t value) {
      std::vector<uint32_t> v(k, 0);
      v[0] = value;
      return v;
    };
    std::vector<uint32_t> below = WordsFromBytes(g.Next(k * 4), k);
    {
      BnPtr b = BnFromWords(below);
      BN_mod(b.get(), b.get(), bnM.get(), context);
      below = WordsFromBn(b.get(), k);
    }
    struct Base {
      const char *name;
      std::vector<uint32_t> words;
    };
    const std::vector<Base> bases = {
        {"0", small(0)},         {"1", small(1)},         {"2", small(2)},          {"2 in one word", {2}},
        {"m-1", offset(-1)},     {"m", m},                {"m+1", offset(1)},       {"random below m", below},
        {"random k words", WordsFromBytes(g.Next(k * 4), k)},
    };
    const uint32_t modulusBits = static_cast<uint32_t>(BN_num_bits(bnM.get()));
    struct Exponent {
      std::string name;
      std::vector<uint32_t> words;
    };
    std::vector<Exponent> exponents = {{"none", {}}, {"0", {0}}, {"1", {1}}, {"2", {2}}, {"3", {3}},
                                       {"164-bit random", ExponentOf(g, 164, Fill::Random)},
                                       {"modulus-length random", ExponentOf(g, std::max(modulusBits, 1u), Fill::Random)},
                                       {"5 with zero words above", {5, 0, 0}}};
    for (uint32_t edge : {17u, 24u, 70u, 197u, 539u, 1434u}) {
      if (edge > 2 * std::max(modulusBits, 64u)) continue;
      for (uint32_t bits : {edge, edge + 1}) {
        exponents.push_back({std::to_string(bits) + " ones", ExponentOf(g, bits, Fill::Ones)});
        exponents.push_back({"2^" + std::to_string(bits - 1), ExponentOf(g, bits, Fill::TopBit)});
      }
    }
    for (const Base &base : bases) {
      if (base.words.empty()) continue;  // m + 1 does not fit in the modulus's words
      const BnPtr bnB = BnFromWords(base.words);
      for (const Exponent &exponent : exponents) {
        const BnPtr bnE = BnFromWords(exponent.words);
        BnPtr expected(BN_new(), &BN_free);
        ASSERT_EQ(1, BN_mod_exp(expected.get(), bnB.get(), bnE.get(), bnM.get(), context));
        std::vector<uint32_t> result(k, 0xdeadbeefu);
        ASSERT_TRUE(Exponentiate(result.data(), base.words.data(), static_cast<uint32_t>(base.words.size()),
                                 exponent.words.data(), static_cast<uint32_t>(exponent.words.size()), m.data(),
                                 static_cast<uint32_t>(k)))
            << base.name << " ^ " << exponent.name;
        EXPECT_EQ(WordsFromBn(expected.get(), k), result) << base.name << " ^ " << exponent.name;
      }
    }
  }
  BN_CTX_free(context);
}

namespace {

// The result of both arithmetics, or nothing when one refuses.
struct BothResults {
  std::vector<uint32_t> ifma, cryptopp;
};

BothResults ExponentiateOnBoth(const std::vector<uint32_t> &base, const std::vector<uint32_t> &exponent,
                               const std::vector<uint32_t> &modulus) {
  BothResults r{std::vector<uint32_t>(modulus.size(), 0xdeadbeefu), std::vector<uint32_t>(modulus.size(), 0xdeadbeefu)};
  const auto run = [&](ModularArithmetic arithmetic, std::vector<uint32_t> &result) {
    if (!ExponentiateOn(arithmetic, result.data(), base.data(), static_cast<uint32_t>(base.size()), exponent.data(),
                        static_cast<uint32_t>(exponent.size()), modulus.data(), static_cast<uint32_t>(modulus.size())))
      result.clear();
  };
  run(ModularArithmetic::Ifma, r.ifma);
  run(ModularArithmetic::CryptoPP, r.cryptopp);
  return r;
}

// An exponent with bits set at the given positions only.
std::vector<uint32_t> BitsAt(std::initializer_list<uint32_t> positions) {
  std::vector<uint32_t> e;
  for (uint32_t position : positions) {
    if (e.size() <= position / 32) e.resize(position / 32 + 1, 0);
    e[position / 32] |= 1u << (position % 32);
  }
  return e;
}

}  // namespace

// Both arithmetics on one table of operands, each against BN_mod_exp. The moduli: of one word (1, 3,
// 2^32 - 1), of 1024, 2048 and 4096 bits, of sizes that are multiples of neither 52 nor 64 bits
// (1000; 1038, the most that 20 limbs of 52 bits hold with the room the ring keeps, and 1039; 2078;
// 3327, past eight blocks of limbs; 4159, past ten), and 2^1038 - 1. The bases: 0, 1, 2, m - 1, m,
// a random one below m, and the largest number of the modulus's words (above m, unless m is that
// number). The exponents: none, 0, 1, 2, a random 164-bit one, ones with long runs of zero bits
// (only the top and bottom bits of 1024; a bit every 300; two full words around 700 zero bits) and,
// up to 2048 bits, a random one as long as the modulus.
TEST(CoreBigInteger, IfmaAndCryptoPPArithmeticsAgreeWithOpenSsl) {
  if (!MontgomeryIfma::CpuSupported()) GTEST_SKIP() << "the CPU has no AVX-512 IFMA";
  Generator g(52);
  struct Modulus {
    const char *name;
    std::vector<uint32_t> words;
  };
  std::vector<uint32_t> allOnes1038(33, 0xffffffffu);
  allOnes1038.back() = (1u << (1038 % 32)) - 1;
  const std::vector<Modulus> moduli = {
      {"1", {1}},
      {"3", {3}},
      {"2^32-1", {0xffffffffu}},
      {"1000-bit", OddModulus(g, 1000, 32)},
      {"1024-bit", OddModulus(g, 1024, 32)},
      {"1038-bit", OddModulus(g, 1038, 33)},
      {"1039-bit", OddModulus(g, 1039, 33)},
      {"2^1038-1", allOnes1038},
      {"2048-bit", OddModulus(g, 2048, 64)},
      {"2078-bit", OddModulus(g, 2078, 65)},
      {"3327-bit", OddModulus(g, 3327, 104)},
      {"4096-bit", OddModulus(g, 4096, 128)},
      {"4159-bit", OddModulus(g, 4159, 130)},
  };
  BN_CTX *context = BN_CTX_new();
  ASSERT_NE(nullptr, context);
  for (const Modulus &modulus : moduli) {
    SCOPED_TRACE(modulus.name);
    const std::vector<uint32_t> &m = modulus.words;
    const size_t k = m.size();
    const BnPtr bnM = BnFromWords(m);
    const uint32_t modulusBits = static_cast<uint32_t>(BN_num_bits(bnM.get()));
    auto small = [&](uint32_t value) {
      std::vector<uint32_t> v(k, 0);
      v[0] = value;
      return v;
    };
    std::vector<uint32_t> mMinus1 = m, below = WordsFromBytes(g.Next(k * 4), k);
    mMinus1[0] -= 1;  // m is odd
    {
      BnPtr b = BnFromWords(below);
      BN_mod(b.get(), b.get(), bnM.get(), context);
      below = WordsFromBn(b.get(), k);
    }
    const struct {
      const char *name;
      std::vector<uint32_t> words;
    } bases[] = {{"0", small(0)}, {"1", small(1)}, {"2", small(2)}, {"m-1", mMinus1}, {"m", m},
                 {"random below m", below}, {"all ones", std::vector<uint32_t>(k, 0xffffffffu)}};
    std::vector<std::pair<std::string, std::vector<uint32_t>>> exponents = {
        {"none", {}},
        {"0", {0}},
        {"1", {1}},
        {"2", {2}},
        {"164-bit random", ExponentOf(g, 164, Fill::Random)},
        {"2^1023+1", BitsAt({0, 1023})},
        {"a bit every 300", BitsAt({0, 300, 600, 900, 1200})},
        {"ones around 700 zeros", {0xffffffffu, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                   0xffffffffu}},
    };
    if (modulusBits <= 2048)
      exponents.push_back({"modulus-length random", ExponentOf(g, std::max(modulusBits, 2u), Fill::Random)});
    for (const auto &base : bases) {
      const BnPtr bnB = BnFromWords(base.words);
      for (const auto &[name, exponent] : exponents) {
        const BnPtr bnE = BnFromWords(exponent);
        BnPtr expected(BN_new(), &BN_free);
        ASSERT_EQ(1, BN_mod_exp(expected.get(), bnB.get(), bnE.get(), bnM.get(), context));
        const BothResults r = ExponentiateOnBoth(base.words, exponent, m);
        EXPECT_EQ(WordsFromBn(expected.get(), k), r.ifma) << base.name << " ^ " << name << " on IFMA";
        EXPECT_EQ(WordsFromBn(expected.get(), k), r.cryptopp) << base.name << " ^ " << name << " on Crypto++";
      }
    }
  }
  BN_CTX_free(context);
}

// Naming the IFMA arithmetic where it cannot be had (a modulus longer than it takes, or any modulus
// on a CPU without the instructions) is refused as any exponentiation it cannot compute, with the
// result zeroed; the automatic choice then runs on Crypto++'s and agrees with OpenSSL.
TEST(CoreBigInteger, IfmaArithmeticIsRefusedWhereItCannotBeHad) {
  Generator g(8319);
  std::vector<std::vector<uint32_t>> moduli = {OddModulus(g, MontgomeryIfma::kMaxBits + 1, 260)};
  if (!MontgomeryIfma::CpuSupported()) moduli.push_back(OddModulus(g, 1024, 32));
  BN_CTX *context = BN_CTX_new();
  ASSERT_NE(nullptr, context);
  for (const auto &m : moduli) {
    SCOPED_TRACE(std::to_string(m.size()) + " words");
    const uint32_t k = static_cast<uint32_t>(m.size());
    std::vector<uint32_t> base = WordsFromBytes(g.Next(k * 4), k), exponent = {65537};
    base.back() = 0;  // below m
    std::vector<uint32_t> result(k, 0xdeadbeefu);
    EXPECT_FALSE(ExponentiateOn(ModularArithmetic::Ifma, result.data(), base.data(), k, exponent.data(), 1, m.data(), k));
    EXPECT_EQ(std::vector<uint32_t>(k, 0), result);
    BnPtr expected(BN_new(), &BN_free);
    ASSERT_EQ(1, BN_mod_exp(expected.get(), BnFromWords(base).get(), BnFromWords(exponent).get(), BnFromWords(m).get(),
                            context));
    ASSERT_TRUE(Exponentiate(result.data(), base.data(), k, exponent.data(), 1, m.data(), k));
    EXPECT_EQ(WordsFromBn(expected.get(), k), result);
  }
  BN_CTX_free(context);
}

namespace {

// The parts of an RSA key made by OpenSSL, as word arrays.
struct OpenSslRsaKey {
  EVP_PKEY *key = nullptr;
  std::vector<uint32_t> n, e, d, p, q, dp, dq, qinv;
  explicit OpenSslRsaKey(unsigned bits) : key(EVP_RSA_gen(bits)) {
    n = Part(OSSL_PKEY_PARAM_RSA_N);
    e = Part(OSSL_PKEY_PARAM_RSA_E);
    d = Part(OSSL_PKEY_PARAM_RSA_D);
    p = Part(OSSL_PKEY_PARAM_RSA_FACTOR1);
    q = Part(OSSL_PKEY_PARAM_RSA_FACTOR2);
    dp = Part(OSSL_PKEY_PARAM_RSA_EXPONENT1);
    dq = Part(OSSL_PKEY_PARAM_RSA_EXPONENT2);
    qinv = Part(OSSL_PKEY_PARAM_RSA_COEFFICIENT1);
  }
  ~OpenSslRsaKey() { EVP_PKEY_free(key); }
  OpenSslRsaKey(const OpenSslRsaKey &) = delete;
  OpenSslRsaKey &operator=(const OpenSslRsaKey &) = delete;

  std::vector<uint32_t> Part(const char *name) const {
    const Bytes bytes = BnParam(key, name);
    return WordsFromBytes(bytes, (bytes.size() + 3) / 4);
  }
  static WordSpan Span(const std::vector<uint32_t> &v) { return {v.data(), static_cast<uint32_t>(v.size())}; }
  RsaPrivateWords Whole() const { return {Span(n), Span(e), Span(d), Span(p), Span(q), Span(dp), Span(dq), Span(qinv)}; }
  RsaPrivateWords ExponentOnly() const { return {Span(n), Span(e), Span(d), {}, {}, {}, {}, {}}; }
};

}  // namespace

// The private operation on keys made by OpenSSL (1024, 2048 and 3072 bits: factors of 512, 1024 and
// 1536 bits), on either arithmetic, with the whole key (the work modulo each factor, recombined and
// checked with the public exponent) and with the private exponent alone, against OpenSSL's own
// private operation (EVP_PKEY_sign without padding) for random messages and against BN_mod_exp for
// 0, 1, 2 and n - 1 as well.
TEST(CoreBigInteger, PrivateOperationOnEitherArithmeticAgreesWithOpenSsl) {
  if (!MontgomeryIfma::CpuSupported()) GTEST_SKIP() << "the CPU has no AVX-512 IFMA";
  Generator g(65537);
  BN_CTX *context = BN_CTX_new();
  ASSERT_NE(nullptr, context);
  for (unsigned bits : {1024u, 2048u, 3072u}) {
    SCOPED_TRACE(std::to_string(bits) + "-bit key");
    const OpenSslRsaKey key(bits);
    ASSERT_NE(nullptr, key.key);
    ASSERT_FALSE(key.qinv.empty());
    const size_t k = key.n.size();
    EVP_PKEY_CTX *signing = EVP_PKEY_CTX_new(key.key, nullptr);
    ASSERT_NE(nullptr, signing);
    ASSERT_EQ(1, EVP_PKEY_sign_init(signing));
    ASSERT_EQ(1, EVP_PKEY_CTX_set_rsa_padding(signing, RSA_NO_PADDING));
    std::vector<uint32_t> nMinus1 = key.n;
    nMinus1[0] -= 1;
    std::vector<std::pair<std::string, std::vector<uint32_t>>> messages = {
        {"0", std::vector<uint32_t>(k, 0)}, {"1", {1}}, {"2", {2}}, {"n-1", nMinus1}};
    for (int i = 0; i < 3; ++i) {
      std::vector<uint32_t> random = WordsFromBytes(g.Next(k * 4), k);
      random.back() &= 0x7fffffffu;  // below n, whose top bit is set
      messages.push_back({"random " + std::to_string(i), random});
    }
    for (const auto &[name, message] : messages) {
      BnPtr expected(BN_new(), &BN_free);
      ASSERT_EQ(1, BN_mod_exp(expected.get(), BnFromWords(message).get(), BnFromWords(key.d).get(),
                              BnFromWords(key.n).get(), context));
      const std::vector<uint32_t> expectedWords = WordsFromBn(expected.get(), k);
      if (name.rfind("random", 0) == 0) {
        Bytes input = BytesFromWords(message), signature(k * 4);
        size_t length = signature.size();
        ASSERT_EQ(1, EVP_PKEY_sign(signing, signature.data(), &length, input.data(), input.size()));
        ASSERT_EQ(BytesFromWords(expectedWords), signature) << name;
      }
      for (ModularArithmetic arithmetic : {ModularArithmetic::Ifma, ModularArithmetic::CryptoPP}) {
        const char *on = arithmetic == ModularArithmetic::Ifma ? " on IFMA" : " on Crypto++";
        std::vector<uint32_t> whole(k, 0xdeadbeefu), alone(k, 0xdeadbeefu);
        ASSERT_TRUE(ExponentiatePrivateOn(arithmetic, whole.data(), message.data(),
                                          static_cast<uint32_t>(message.size()), key.Whole()));
        ASSERT_TRUE(ExponentiatePrivateOn(arithmetic, alone.data(), message.data(),
                                          static_cast<uint32_t>(message.size()), key.ExponentOnly()));
        EXPECT_EQ(expectedWords, whole) << name << on << ", whole key";
        EXPECT_EQ(expectedWords, alone) << name << on << ", private exponent alone";
      }
    }
    EVP_PKEY_CTX_free(signing);
  }
  BN_CTX_free(context);
}
