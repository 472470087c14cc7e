// Big-integer entries: byte conversions, the work-factor table, and modular exponentiation checked
// against Python's pow on random 512- to 4096-bit operands and against OpenSSL's BN_mod_exp on a
// table of edge operands.
#include <gtest/gtest.h>
#include <openssl/bn.h>

#include <memory>
#include <sstream>

#include "CoreTestSupport.h"
#include "authcore/BigInteger.h"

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
