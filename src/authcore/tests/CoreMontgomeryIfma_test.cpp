// The IFMA Montgomery ring against Crypto++'s modular arithmetic: products, squares and long chains
// of them on moduli of every kernel size and at both ends of each limb count, operands made of
// extreme limbs (whose sums leave limbs that overflow and runs of full limbs for the final carry to
// cross), a result equal to the modulus, and the moduli the ring takes.
#include <gtest/gtest.h>
#include <cryptopp/integer.h>
#include <cryptopp/modarith.h>

#include <random>
#include <string>
#include <vector>

#include "authcore/MontgomeryIfma.h"

using CryptoPP::Integer;

namespace {

#define SKIP_WITHOUT_IFMA() \
  if (!MontgomeryIfma::CpuSupported()) GTEST_SKIP() << "the CPU has no AVX-512 IFMA"

// A random number of exactly `bits` bits.
Integer RandomOfBits(std::mt19937_64 &random, unsigned bits) {
  Integer value;
  for (unsigned i = 0; i < bits; i += 8) value.SetByte(i / 8, static_cast<CryptoPP::byte>(random()));
  value = value % Integer::Power2(bits);
  value.SetBit(bits - 1);
  return value;
}

// sum of limbs[j] 2^(52 j)
Integer FromLimbs(const std::vector<uint64_t> &limbs) {
  Integer value;
  for (size_t j = limbs.size(); j-- > 0;) value = (value << 52) + Integer(Integer::POSITIVE, static_cast<CryptoPP::lword>(limbs[j]));
  return value;
}

std::string Name(const Integer &value) {
  std::string hex = CryptoPP::IntToString(value, 16);
  return hex.size() <= 40 ? hex : hex.substr(0, 16) + "..." + hex.substr(hex.size() - 16) + " (" +
                                       std::to_string(value.BitCount()) + " bits)";
}

// a * b mod m through the ring: both in, one product, out.
Integer ProductThroughRing(MontgomeryIfma &ring, const Integer &a, const Integer &b) {
  const MontgomeryIfma::Element x = ring.ConvertIn(a);
  return ring.ConvertOut(ring.Multiply(x, ring.ConvertIn(b)));
}

// Modulus sizes on either side of each change of the limb count or of the kernel, up to the
// largest the ring takes: 52 L - 2 bits is the most L limbs hold, 8 limbs make a block, and past
// eight blocks the kernels come in 10, 12, 16 and 20 blocks.
const unsigned kSizes[] = {2,    3,    50,   51,   64,   100,  414,  415,  830,  1000, 1024,
                           1038, 1039, 1500, 2048, 2078, 2079, 3072, 3326, 3327, 4096, 4158,
                           4159, 4990, 4991, 6144, 6654, 6655, 8192, MontgomeryIfma::kMaxBits};

}  // namespace

// For every size, a random odd modulus, 2^bits - 1 and 2^(bits-1) + 1, the products and squares of
// 0, 1, 2, m - 1, m - 2, 2^(bits-1) and two random values, all taken modulo m.
TEST(CoreMontgomeryIfma, ProductsAgreeWithCryptoPP) {
  SKIP_WITHOUT_IFMA();
  std::mt19937_64 random(52);
  for (unsigned bits : kSizes) {
    const Integer moduli[] = {RandomOfBits(random, bits) | Integer::One(), Integer::Power2(bits) - 1,
                              Integer::Power2(bits - 1) + 1};
    for (const Integer &m : moduli) {
      SCOPED_TRACE(Name(m));
      MontgomeryIfma ring(m);
      ASSERT_TRUE(ring.Usable());
      std::vector<Integer> operands = {Integer::Zero(), Integer::One(), Integer::Two(), m - 1, m - 2,
                                       Integer::Power2(bits - 1), RandomOfBits(random, bits) % m,
                                       RandomOfBits(random, bits) % m};
      for (Integer &x : operands) x = x % m;
      for (const Integer &a : operands) {
        const MontgomeryIfma::Element x = ring.ConvertIn(a);
        EXPECT_EQ(a * a % m, ring.ConvertOut(ring.Square(x))) << Name(a) << " squared";
        for (const Integer &b : operands)
          EXPECT_EQ(a * b % m, ProductThroughRing(ring, a, b)) << Name(a) << " * " << Name(b);
      }
    }
  }
}

// A result stays below 2m, not below m, and the next multiplication takes it as it is: chains of
// squarings and multiplications, each result fed back in, end where Crypto++'s end.
TEST(CoreMontgomeryIfma, ChainsOfProductsAgreeWithCryptoPP) {
  SKIP_WITHOUT_IFMA();
  std::mt19937_64 random(104);
  for (unsigned bits : kSizes) {
    const Integer m = RandomOfBits(random, bits) | Integer::One();
    SCOPED_TRACE(Name(m));
    MontgomeryIfma ring(m);
    CryptoPP::MontgomeryRepresentation reference(m);
    const Integer a = RandomOfBits(random, bits) % m, b = m - 1;
    MontgomeryIfma::Element x = ring.ConvertIn(a);
    const MontgomeryIfma::Element y = ring.ConvertIn(b);
    Integer expectedX = reference.ConvertIn(a);
    const Integer expectedY = reference.ConvertIn(b);
    const int steps = bits > 4200 ? 40 : 200;
    for (int step = 0; step < steps; ++step) {
      if (step % 3 == 2) {
        x = ring.Multiply(x, y);
        expectedX = reference.Multiply(expectedX, expectedY);
      } else {
        x = ring.Square(x);
        expectedX = reference.Square(expectedX);
      }
      if (step % 50 == 0 || step == steps - 1)
        ASSERT_EQ(reference.ConvertOut(expectedX), ring.ConvertOut(x)) << "after step " << step;
    }
  }
}

// Moduli whose middle limbs are all 0 or all 2^52 - 1 and operands made of the limbs 0, 1, 2, 2^51,
// 2^52 - 2 and 2^52 - 1: their partial sums leave limbs above 52 bits after the first carry pass,
// and full limbs above them that the carry has to cross, also from one block of eight limbs into
// the next and, past 64 limbs, from one mask word into the next.
TEST(CoreMontgomeryIfma, CarriesCrossRunsOfFullLimbs) {
  SKIP_WITHOUT_IFMA();
  std::mt19937_64 random(2052);
  const uint64_t full = (uint64_t(1) << 52) - 1;
  const uint64_t limbChoices[] = {0, 1, 2, uint64_t(1) << 51, full - 1, full};
  const uint64_t topChoices[] = {1, 2, 3, (uint64_t(1) << 49) - 1, (uint64_t(1) << 50) - 1};
  for (unsigned limbs : {2u, 8u, 9u, 20u, 40u, 64u, 65u, 79u, 80u, 100u, 160u}) {
    SCOPED_TRACE(std::to_string(limbs) + " limbs");
    for (int trial = 0; trial < (limbs > 80 ? 60 : 300); ++trial) {
      std::vector<uint64_t> modulusLimbs(limbs, random() % 2 ? full : 0);
      modulusLimbs[0] = random() % 2 ? 1 : full;
      modulusLimbs[limbs - 1] = topChoices[random() % 5];
      const Integer m = FromLimbs(modulusLimbs);
      MontgomeryIfma ring(m);
      ASSERT_TRUE(ring.Usable());
      // The ring's element of z = x R^-1 mod m is x itself, so these are what the kernel takes.
      const Integer inverseR = Integer::Power2(52 * limbs).InverseMod(m);
      auto operand = [&] {
        std::vector<uint64_t> v(limbs);
        for (uint64_t &limb : v) limb = limbChoices[random() % 6];
        return FromLimbs(v) % m * inverseR % m;
      };
      const Integer a = operand(), b = operand();
      const MontgomeryIfma::Element x = ring.ConvertIn(a);
      ASSERT_EQ(a * b % m, ring.ConvertOut(ring.Multiply(x, ring.ConvertIn(b))))
          << Name(m) << ": " << Name(a) << " * " << Name(b);
      // Converting out multiplies by 1.
      ASSERT_EQ(a, ring.ConvertOut(x)) << Name(m) << ": " << Name(a);
    }
  }
}

// With m = p q, the product of the elements of p and q is congruent to 0 and comes out of the
// multiplication as m itself; converting out makes it 0, and so does multiplying on.
TEST(CoreMontgomeryIfma, AResultEqualToTheModulusComesOutAsZero) {
  SKIP_WITHOUT_IFMA();
  std::mt19937_64 random(7);
  for (unsigned bits : {16u, 512u, 1024u, 2047u}) {
    const Integer p = RandomOfBits(random, bits) | Integer::One(), q = RandomOfBits(random, bits + 1) | Integer::One();
    const Integer m = p * q;
    SCOPED_TRACE(Name(m));
    MontgomeryIfma ring(m);
    ASSERT_TRUE(ring.Usable());
    const MontgomeryIfma::Element x = ring.ConvertIn(p);
    const MontgomeryIfma::Element zero = ring.Multiply(x, ring.ConvertIn(q));
    EXPECT_EQ(Integer::Zero(), ring.ConvertOut(zero));
    EXPECT_EQ(Integer::Zero(), ring.ConvertOut(ring.Multiply(zero, ring.ConvertIn(Integer(5)))));
    EXPECT_EQ(Integer::One(), ring.ConvertOut(ring.MultiplicativeIdentity()));
  }
}

// Odd moduli from 1 up to kMaxBits bits, where the CPU has the instructions; never an even one, 0,
// a negative one or a longer one.
TEST(CoreMontgomeryIfma, TakesOddModuliUpToItsLargestSize) {
  const bool cpu = MontgomeryIfma::CpuSupported();
  const Integer largest = Integer::Power2(MontgomeryIfma::kMaxBits) - 1;
  struct Case {
    const char *name;
    Integer modulus;
    bool usable;
  } cases[] = {{"1", Integer::One(), cpu},
               {"3", Integer(3), cpu},
               {"the longest", largest, cpu},
               {"one bit longer", largest * 2 + 1, false},
               {"even", Integer(1024), false},
               {"0", Integer::Zero(), false},
               {"-3", Integer(-3), false}};
  for (const Case &c : cases) EXPECT_EQ(c.usable, MontgomeryIfma(c.modulus).Usable()) << c.name;
}
