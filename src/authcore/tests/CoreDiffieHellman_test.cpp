// Diffie-Hellman: private-value sizes from the work-factor table, the public value against
// Python's pow, agreement between two parties, and the length and failure rules.
#include <gtest/gtest.h>

#include <cerrno>
#include <sstream>

#include "CoreTestSupport.h"
#include "authcore/DiffieHellman.h"
#include "authcore/RandomSource.h"

using namespace coretest;

namespace {

// The string is 192 hex digits, so FromHex turns it into the 96 bytes that the tests pass as the
// modulus length.
const char *kPrime768 =
    "FFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74020BBEA63B139B22514A0879"
    "8E3404DDEF9519B3CD3A431B302B0A6DF25F14374FE1356D6D51C245E485B576625E7EC6F44C42E9A63A3620"
    "FFFFFFFFFFFFFFFF";
const char *kPrime1024 =
    "FFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74020BBEA63B139B22514A0879"
    "8E3404DDEF9519B3CD3A431B302B0A6DF25F14374FE1356D6D51C245E485B576625E7EC6F44C42E9A637ED6B"
    "0BFF5CB6F406B7EDEE386BFB5A899FA5AE9F24117C4B1FE649286651ECE65381FFFFFFFFFFFFFFFF";

// Holds the length of the last request made to AllOnes. The parameterised test sets it to 0 before
// generating a key, then reads it back.
size_t gRequested = 0;
// Returning 0 reports success, in contrast to the EIO of Broken. The fixed fill makes the private
// value predictable, so the public value can be recomputed outside the library.
int AllOnes(unsigned char *buffer, size_t length) {
  gRequested = length;
  std::memset(buffer, 0xFF, length);
  return 0;
}
int Broken(unsigned char *, size_t) { return EIO; }

// The three hex numbers travel over standard input, separated by spaces. Python prints the result
// without leading zeros, so a fixed-width value must go through Stripped before it is compared
// with this one.
std::string PythonPowHex(const std::string &base, const std::string &exponent, const std::string &modulus) {
  const char *script =
      "import sys\n"
      "b, e, m = (int(x, 16) for x in sys.stdin.read().split())\n"
      "print(format(pow(b, e, m), 'x'))\n";
  ProcessResult r = RunProcess({"python3", "-c", script}, base + " " + exponent + " " + modulus);
  // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that returns
  // a value.
  EXPECT_EQ(0, r.exitCode) << r.err;
  std::string out = r.out;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// Drops the zero padding of a fixed-width number, so 000a1 becomes a1. A value of all zeros gives
// a single 0, which is also how Python prints it.
std::string Stripped(const Bytes &value) {
  std::string hex = Hex(value);
  size_t first = hex.find_first_not_of('0');
  return first == std::string::npos ? "0" : hex.substr(first);
}

struct SizeCase {
  const char *prime;
  uint32_t bits;            // 2 x work factor
  // The bit count rounded up to whole bytes: 144 bits take 18 bytes, and 164 bits take 20.5, hence
  // 21.
  size_t randomBytes;
};

void PrintTo(const SizeCase &c, std::ostream *os) {
  *os << FromHex(c.prime).size() * 8 << "-bit modulus, " << c.bits << "-bit private value";
}

class CoreDiffieHellman : public testing::TestWithParam<SizeCase> {
protected:
  // Runs even when an ASSERT leaves the test early, so AllOnes does not stay installed for the
  // tests that follow.
  void TearDown() override { rng_set_source_for_tests(nullptr); }
};

}  // namespace

TEST_P(CoreDiffieHellman, PrivateValueSizeFollowsTheWorkFactor) {
  const SizeCase c = GetParam();
  Bytes p = FromHex(c.prime);
  const unsigned char two = 2;
  DiffieHellman dh(p.data(), static_cast<unsigned>(p.size()), &two, 1);
  EXPECT_EQ(c.bits, dh.PrivateValueBits());
  rng_set_source_for_tests(AllOnes);
  RngState *source = rng_create(nullptr);
  unsigned int length = static_cast<unsigned>(p.size());
  Bytes y(length);
  // Cleared after rng_create, so that a request made while creating the state cannot be mistaken
  // for the one made by GenerateKeyPair.
  gRequested = 0;
  ASSERT_EQ(1, dh.GenerateKeyPair(source, y.data(), &length));
  rng_free(source);
  EXPECT_EQ(c.randomBytes, gRequested);
  // With a source of all ones, x is exactly 2^bits - 1: the top byte is masked to the bit count.
  const char *script = "import sys\nb = int(sys.stdin.read())\nprint(format((1 << b) - 1, 'x'))\n";
  // For 164 bits the source delivers 21 bytes of 0xFF, which is 168 ones. Keeping the low 4 bits
  // of the top byte leaves the 164 ones that Python computes here.
  ProcessResult r = RunProcess({"python3", "-c", script}, std::to_string(c.bits));
  ASSERT_EQ(0, r.exitCode);
  std::string xHex = r.out.substr(0, r.out.find('\n'));
  EXPECT_EQ(PythonPowHex("2", xHex, c.prime), Stripped(y));
}

INSTANTIATE_TEST_SUITE_P(Moduli, CoreDiffieHellman,
                         testing::Values(SizeCase{kPrime768, 144, 18}, SizeCase{kPrime1024, 164, 21}),
                         [](const testing::TestParamInfo<SizeCase> &info) {
                           // GoogleTest accepts only letters, digits and underscores here, and
                           // each name must be unique: these become Bits768 and Bits1024.
                           return "Bits" + std::to_string(FromHex(info.param.prime).size() * 8);
                         });

TEST(CoreDiffieHellmanAgreement, TwoPartiesAgree) {
  Bytes p = FromHex(kPrime1024);
  const unsigned char two = 2;
  DiffieHellman alice(p.data(), 128, &two, 1), bob(p.data(), 128, &two, 1);
  RngState *source = rng_create(nullptr);
  // The length is both input and output. With a null buffer, the call succeeds despite the 0 and
  // reports the 128 bytes needed.
  unsigned int length = 0;
  ASSERT_EQ(1, alice.GenerateKeyPair(source, nullptr, &length));
  EXPECT_EQ(128u, length);
  Bytes ya(128), yb(128);
  // One byte less than the modulus is already too short.
  length = 127;
  EXPECT_EQ(0, alice.GenerateKeyPair(source, ya.data(), &length));
  length = 128;
  ASSERT_EQ(1, alice.GenerateKeyPair(source, ya.data(), &length));
  ASSERT_EQ(1, bob.GenerateKeyPair(source, yb.data(), &length));
  Bytes za(128), zb(128);
  unsigned int la = 128, lb = 128;
  ASSERT_EQ(1, alice.Agree(za.data(), &la, yb.data()));
  ASSERT_EQ(1, bob.Agree(zb.data(), &lb, ya.data()));
  EXPECT_EQ(Hex(za), Hex(zb));
  // A longer output is left-padded with zeros.
  Bytes wide(136, 0xEE);
  unsigned int lw = 136;
  ASSERT_EQ(1, alice.Agree(wide.data(), &lw, yb.data()));
  // The 136-byte output has 8 bytes more than the modulus, which is 16 hex zeros in front. The
  // 0xEE fill proves that those bytes are really written.
  EXPECT_EQ(std::string(16, '0') + Hex(za), Hex(wide));
  unsigned int query = 0;
  ASSERT_EQ(1, alice.Agree(nullptr, &query, yb.data()));
  EXPECT_EQ(128u, query);
  unsigned int small = 100;
  EXPECT_EQ(0, alice.Agree(za.data(), &small, yb.data()));
  // Degenerate peer values are refused: 0, 1, p - 1, p and above.
  Bytes pMinus1 = p;
  // The prime is odd, so flipping its lowest bit subtracts 1: the last byte goes from 0xFF to
  // 0xFE.
  pMinus1.back() ^= 1;
  for (const Bytes &bad : {Bytes(128, 0), FromHex(std::string(254, '0') + "01"), pMinus1, p, Bytes(128, 0xFF)}) {
    unsigned int l = 128;
    EXPECT_EQ(0, alice.Agree(za.data(), &l, bad.data())) << Hex(bad).substr(240);
  }
  // Two is the smallest value above the refused 0 and 1, so this pins the lower bound from the
  // accepted side. Agree receives no peer length; each peer value in this test fills the 128 bytes
  // of the modulus.
  Bytes peerTwo(128, 0);
  peerTwo.back() = 2;
  unsigned int l2 = 128;
  EXPECT_EQ(1, alice.Agree(za.data(), &l2, peerTwo.data()));
  rng_free(source);
}

TEST(CoreDiffieHellmanAgreement, UnusableObjectsAndFailingSources) {
  Bytes p = FromHex(kPrime768);
  // A generator of 97 bytes against a modulus of 96. The constructor returns nothing, so the
  // refusal shows only in the calls made on the object.
  Bytes longGenerator(p.size() + 1, 2);
  RngState *source = rng_create(nullptr);
  Bytes out(96);
  unsigned int length = 96;
  DiffieHellman tooLong(p.data(), 96, longGenerator.data(), static_cast<unsigned>(longGenerator.size()));
  EXPECT_EQ(0, tooLong.GenerateKeyPair(source, out.data(), &length));
  EXPECT_EQ(0, tooLong.Agree(out.data(), &length, out.data()));
  DiffieHellman empty;
  EXPECT_EQ(0, empty.GenerateKeyPair(source, out.data(), &length));

  const unsigned char two = 2;
  DiffieHellman dh(p.data(), 96, &two, 1);
  // Agreement needs a generated key pair.
  EXPECT_EQ(0, dh.Agree(out.data(), &length, p.data()));
  rng_set_source_for_tests(Broken);
  EXPECT_EQ(0, dh.GenerateKeyPair(source, out.data(), &length));
  // Broken must be gone before the null-argument checks, or they would fail because of the source
  // and prove nothing about the arguments.
  rng_set_source_for_tests(nullptr);
  EXPECT_EQ(0, dh.GenerateKeyPair(nullptr, out.data(), &length));
  EXPECT_EQ(0, dh.GenerateKeyPair(source, out.data(), nullptr));
  rng_free(source);
}
