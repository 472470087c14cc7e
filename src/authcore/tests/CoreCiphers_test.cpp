// Block and stream ciphers: published known answers (FIPS 197, SP 800-38A, SP 800-67, SP 800-17,
// RFC 6229), CBC chaining rules, and random inputs checked against the openssl command line.
#include <gtest/gtest.h>

#include <cstring>

#include "CoreTestSupport.h"
#include "authcore/Des.h"
#include "authcore/Des3.h"
#include "authcore/Rc4.h"
#include "authcore/Rijndael.h"

using namespace coretest;

namespace {

// Runs one 8-byte block through DES with a schedule that is created, keyed and released within the
// call, so no state passes between calls. Both key and block must hold eight bytes.
Bytes DesBlock(const Bytes &key, const Bytes &block, bool decrypt) {
  DesKeySchedule *s = my_desinit(0);
  EXPECT_NE(nullptr, s);
  EXPECT_EQ(0, my_setkey(s, key.data()));
  // The cipher functions work in place, so a copy keeps the caller's block unchanged.
  Bytes out = block;
  if (decrypt) {
    my_dedes(s, out.data());
  } else {
    my_endes(s, out.data());
  }
  my_desdone(s);
  return out;
}

}  // namespace

TEST(CoreCiphers, AesFips197Examples) {
  const Bytes plain = FromHex("00112233445566778899aabbccddeeff");
  struct Case {
    int bits;
    const char *cipher;
  } cases[] = {{128, "69c4e0d86a7b0430d8cdb78070b4c55a"},
               {192, "dda97ca4864cdfe06eaf70a0ec0d7191"},
               {256, "8ea2b7ca516745bfeafc49904b496089"}};
  for (const auto &c : cases) {
    Bytes key;
    // The key is the byte sequence 00 01 02 and so on, cut at 16, 24 or 32 bytes.
    for (int i = 0; i < c.bits / 8; ++i) key.push_back(static_cast<unsigned char>(i));
    // Encryption and decryption need separate schedules: the one from rijndaelKeySetupDec goes to
    // rijndaelDecrypt and cannot be swapped with the other.
    uint32_t enc[RIJNDAEL_MAX_ROUND_KEYS], dec[RIJNDAEL_MAX_ROUND_KEYS];
    int rounds = rijndaelKeySetupEnc(enc, key.data(), c.bits);
    // The round count follows from the key size: 128 / 32 + 6 = 10, and likewise 12 for 192 bits
    // and 14 for 256. It must be passed on to the block functions.
    EXPECT_EQ(c.bits / 32 + 6, rounds);
    EXPECT_EQ(rounds, rijndaelKeySetupDec(dec, key.data(), c.bits));
    unsigned char out[16], back[16];
    rijndaelEncrypt(enc, rounds, plain.data(), out);
    EXPECT_EQ(c.cipher, Hex(out, 16)) << c.bits;
    rijndaelDecrypt(dec, rounds, out, back);
    EXPECT_EQ(Hex(plain), Hex(back, 16));
  }
  uint32_t rk[RIJNDAEL_MAX_ROUND_KEYS];
  // Zero rounds is the failure result, given both for an unsupported key size and for a null
  // schedule.
  EXPECT_EQ(0, rijndaelKeySetupEnc(rk, plain.data(), 100));
  EXPECT_EQ(0, rijndaelKeySetupEnc(nullptr, plain.data(), 128));
}

TEST(CoreCiphers, DesKnownAnswersAndParity) {
  struct Case {
    const char *key, *plain, *cipher;
  } cases[] = {
      {"133457799bbcdff1", "0123456789abcdef", "85e813540f0ab405"},
      // Variable-plaintext known answers with the all-parity key.
      {"0101010101010101", "8000000000000000", "95f8a5e5dd31d900"},
      {"0101010101010101", "4000000000000000", "dd7f121ca5015619"},
      {"0101010101010101", "2000000000000000", "2e8653104f3834ea"},
      // Variable-key known answers.
      {"8001010101010101", "0000000000000000", "95a8d72813daa94d"},
      {"4001010101010101", "0000000000000000", "0eec1487dd8c26d5"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(c.cipher, Hex(DesBlock(FromHex(c.key), FromHex(c.plain), false))) << c.key << " " << c.plain;
    // The same row is used backwards, so decryption is held to the published value and not just to
    // being the inverse of encryption.
    EXPECT_EQ(c.plain, Hex(DesBlock(FromHex(c.key), FromHex(c.cipher), true)));
  }
  // A key that differs only in its parity bits gives the same result.
  Bytes key = FromHex("133457799bbcdff1");
  Bytes flipped = key;
  // The lowest bit of each key byte is its parity bit, which the DES key schedule ignores.
  for (auto &b : flipped) b ^= 1;
  Bytes plain = FromHex("0123456789abcdef");
  EXPECT_EQ(Hex(DesBlock(key, plain, false)), Hex(DesBlock(flipped, plain, false)));
  EXPECT_EQ(-1, my_setkey(nullptr, key.data()));
  // Releasing a null schedule must be harmless, while setting a key on one is reported as -1.
  my_desdone(nullptr);
}

TEST(CoreCiphers, DesRandomBlocksAgreeWithOpenSsl) {
  Generator g(46);
  for (int i = 0; i < 6; ++i) {
    Bytes key = g.Next(8), data = g.Next(64);
    // The 64 bytes are whole blocks already. Without -nopad, openssl would append a ninth block
    // and the outputs would differ in length.
    ProcessResult r = OpenSsl({"enc", "-des-ecb", "-K", Hex(key), "-nopad"}, data);
    ASSERT_EQ(0, r.exitCode) << r.err;
    Bytes ours;
    // In ECB mode the blocks are independent, so eight single-block calls must add up to the one
    // openssl run.
    for (size_t off = 0; off < data.size(); off += 8) {
      Bytes block(data.begin() + off, data.begin() + off + 8);
      Bytes c = DesBlock(key, block, false);
      ours.insert(ours.end(), c.begin(), c.end());
    }
    EXPECT_EQ(Hex(ToBytes(r.out)), Hex(ours));
  }
}

TEST(CoreCiphers, TripleDesSp80067Example) {
  // The 24 bytes are three different DES keys in a row, so a mix-up in their order changes the
  // result.
  const Bytes key = FromHex("0123456789abcdef23456789abcdef01456789abcdef0123");
  const Bytes plain = FromHex("5468652071756663" "6b2062726f776e20" "666f78206a756d70");
  const char *expected[] = {"a826fd8ce53b855f", "cce21c8112256fe6", "68d5c05dd9b6b900"};
  for (int b = 0; b < 3; ++b) {
    // With a zero IV for every block, CBC is the electronic-codebook example.
    unsigned char iv[8] = {0};
    Bytes block(plain.begin() + 8 * b, plain.begin() + 8 * b + 8);
    ASSERT_EQ(0, Des3Encrypt(key.data(), iv, block.data(), block.data(), 8));
    EXPECT_EQ(expected[b], Hex(block));
    EXPECT_EQ(expected[b], Hex(iv, 8));  // the IV is the last ciphertext block
  }
}

TEST(CoreCiphers, TripleDesChainingAndBuffers) {
  Generator g(67);
  const Bytes key = g.Next(24), ivStart = g.Next(8), plain = g.Next(16);

  // One 16-byte call is compared with two 8-byte calls. They agree only if the first short call
  // leaves its last ciphertext block in the IV for the second.
  Bytes whole = plain;
  Bytes iv1 = ivStart;
  ASSERT_EQ(0, Des3Encrypt(key.data(), iv1.data(), whole.data(), whole.data(), 16));
  Bytes split = plain;
  Bytes iv2 = ivStart;
  ASSERT_EQ(0, Des3Encrypt(key.data(), iv2.data(), split.data(), split.data(), 8));
  // iv2 is deliberately not reset here, because it now carries the chain from the first half.
  ASSERT_EQ(0, Des3Encrypt(key.data(), iv2.data(), split.data() + 8, split.data() + 8, 8));
  EXPECT_EQ(Hex(whole), Hex(split));
  EXPECT_EQ(Hex(iv1), Hex(iv2));

  // Decrypting into another buffer leaves the input untouched and gives the plaintext.
  Bytes input = whole;
  Bytes output(16, 0);
  Bytes iv3 = ivStart;
  ASSERT_EQ(0, Des3Decrypt(key.data(), iv3.data(), input.data(), output.data(), 16));
  EXPECT_EQ(Hex(whole), Hex(input));
  EXPECT_EQ(Hex(plain), Hex(output));
  // After decryption the IV holds the last ciphertext block that was read, not plaintext, so
  // decryption can also be continued in a further call.
  EXPECT_EQ(Hex(whole.data() + 8, 8), Hex(iv3));

  // Bytes beyond the last whole block are left as they are.
  Bytes ragged = plain;
  // Thirteen bytes are one whole block and five left over. Only the first eight are encrypted, and
  // the call still returns 0.
  ragged.resize(13);
  Bytes iv4 = ivStart;
  ASSERT_EQ(0, Des3Encrypt(key.data(), iv4.data(), ragged.data(), ragged.data(), 13));
  EXPECT_EQ(Hex(plain.data() + 8, 5), Hex(ragged.data() + 8, 5));

  // A null key or a null IV is refused with -1.
  EXPECT_EQ(-1, Des3Encrypt(nullptr, iv4.data(), ragged.data(), ragged.data(), 8));
  EXPECT_EQ(-1, Des3Decrypt(key.data(), nullptr, ragged.data(), ragged.data(), 8));
}

TEST(CoreCiphers, TripleDesRandomAgreesWithOpenSsl) {
  Generator g(800);
  for (int i = 0; i < 5; ++i) {
    // The length is a multiple of 8, as -nopad requires, and the added 1 keeps it from being zero.
    Bytes key = g.Next(24), iv = g.Next(8), data = g.Next(8 * (1 + g.Below(20)));
    ProcessResult r = OpenSsl({"enc", "-des-ede3-cbc", "-K", Hex(key), "-iv", Hex(iv), "-nopad"}, data);
    ASSERT_EQ(0, r.exitCode) << r.err;
    Bytes ours = data;
    Bytes chain = iv;
    ASSERT_EQ(0, Des3Encrypt(key.data(), chain.data(), ours.data(), ours.data(), static_cast<uint32_t>(ours.size())));
    EXPECT_EQ(Hex(ToBytes(r.out)), Hex(ours));
    Bytes back = ours;
    // Encryption moved the chain on to its last ciphertext block, so the original IV must be
    // restored before decrypting.
    chain = iv;
    ASSERT_EQ(0, Des3Decrypt(key.data(), chain.data(), back.data(), back.data(), static_cast<uint32_t>(back.size())));
    EXPECT_EQ(Hex(data), Hex(back));
  }
}

TEST(CoreCiphers, Rc4Rfc6229AndOpenSsl) {
  struct Case {
    const char *key, *first32;
  } cases[] = {
      {"0102030405", "b2396305f03dc027ccc3524a0a1118a86982944f18fc82d589c403a47a0d0919"},
      {"0102030405060708090a0b0c0d0e0f10", "9ac7cc9a609d1ef7b2932899cde41b975248c4959014126a6e8a84f11d1a9e1c"},
  };
  for (const auto &c : cases) {
    Bytes key = FromHex(c.key);
    Rc4State s;
    Rc4SetKey(&s, key.data(), static_cast<uint32_t>(key.size()));
    // RC4 XORs its keystream into the data, so encrypting zeros yields the keystream itself, which
    // is what the published vectors list.
    Bytes stream(32, 0);
    Rc4(&s, stream.data(), stream.data(), 16);  // in place, in two calls
    Rc4(&s, stream.data() + 16, stream.data() + 16, 16);
    EXPECT_EQ(c.first32, Hex(stream));
  }
  // Discarding advances the stream exactly like encrypting.
  Bytes key = FromHex("0102030405");
  Rc4State a, b;
  Rc4SetKey(&a, key.data(), 5);
  Rc4SetKey(&b, key.data(), 5);
  Bytes skip(16, 0);
  Rc4(&a, skip.data(), skip.data(), 16);
  // State a used up 16 keystream bytes by encrypting and b by discarding. The next 16 bytes from
  // both must then be equal.
  Rc4GenerateAndDiscardBytes(&b, 16);
  Bytes x(16, 0), y(16, 0);
  Rc4(&a, x.data(), x.data(), 16);
  Rc4(&b, y.data(), y.data(), 16);
  EXPECT_EQ(Hex(x), Hex(y));

  Generator g(6229);
  for (int i = 0; i < 5; ++i) {
    // A stream cipher has no block size, so any length will do, and no padding option is needed in
    // the openssl call.
    Bytes k = g.Next(16), data = g.Next(1 + g.Below(2000));
    ProcessResult r = OpenSsl({"enc", "-rc4", "-K", Hex(k), "-nosalt"}, data);
    ASSERT_EQ(0, r.exitCode) << r.err;
    Rc4State s;
    Rc4SetKey(&s, k.data(), 16);
    // Here the output goes to a separate buffer, unlike the in-place calls above.
    Bytes ours(data.size());
    Rc4(&s, data.data(), ours.data(), static_cast<uint32_t>(data.size()));
    EXPECT_EQ(Hex(ToBytes(r.out)), Hex(ours));
  }
}

TEST(CoreCiphers, AesRandomBlocksAgreeWithOpenSsl) {
  Generator g(197);
  for (int i = 0; i < 5; ++i) {
    Bytes key = g.Next(16), data = g.Next(16 * (1 + g.Below(8)));
    ProcessResult r = OpenSsl({"enc", "-aes-128-ecb", "-K", Hex(key), "-nopad"}, data);
    ASSERT_EQ(0, r.exitCode) << r.err;
    uint32_t rk[RIJNDAEL_MAX_ROUND_KEYS];
    int rounds = rijndaelKeySetupEnc(rk, key.data(), 128);
    Bytes ours(data.size());
    // One key schedule serves all blocks, since rijndaelEncrypt handles a single 16-byte block and
    // does no chaining.
    for (size_t off = 0; off < data.size(); off += 16) rijndaelEncrypt(rk, rounds, data.data() + off, ours.data() + off);
    EXPECT_EQ(Hex(ToBytes(r.out)), Hex(ours));
  }
}
