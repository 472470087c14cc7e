// Big-integer entries: byte conversions, the work-factor table, and modular exponentiation checked
// against Python's pow on random 512- to 4096-bit operands.
#include <gtest/gtest.h>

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
