// Digests and HMAC: published known answers, incremental hashing across padding boundaries, the
// wiping of the SHA-1 state, and random inputs checked against the openssl command line.
#include <gtest/gtest.h>

#include "CoreTestSupport.h"
#include "authcore/Hasher.h"
#include "authcore/Md4.h"
#include "authcore/Md5.h"
#include "authcore/Sha1.h"
#include "authcore/Sha256.h"

using namespace coretest;

namespace {

enum class Digest { MD4, MD5, SHA1, SHA256 };

// Hashes the data in pieces of the given size (0 = one update).
Bytes HashInPieces(Digest digest, const Bytes &data, size_t piece) {
  // A piece of 0 becomes the whole length, giving one update. Empty data gets a step of 1, but the
  // loops then run no update at all, so the digest comes from the init and final calls alone.
  if (piece == 0) piece = data.size() ? data.size() : 1;
  Bytes out;
  switch (digest) {
    case Digest::MD4: {
      Md4Context c;
      MD4Init(&c);
      // The last piece is cut to what is left: 10 bytes in pieces of 7 go in as 7 and then 3.
      for (size_t i = 0; i < data.size(); i += piece)
        MD4Update(&c, data.data() + i, static_cast<uint32_t>(std::min(piece, data.size() - i)));
      out.resize(16);
      // MD4Final takes the digest first and the context second, the reverse of MD5_Final and
      // SHA1_Final.
      MD4Final(out.data(), &c);
      break;
    }
    case Digest::MD5: {
      Md5Context c;
      MD5_Init(&c);
      for (size_t i = 0; i < data.size(); i += piece)
        MD5_Update(&c, data.data() + i, static_cast<uint32_t>(std::min(piece, data.size() - i)));
      out.resize(16);
      MD5_Final(&c, out.data());
      break;
    }
    case Digest::SHA1: {
      Sha1Context c;
      SHA1_Init(&c);
      for (size_t i = 0; i < data.size(); i += piece)
        SHA1_Update(&c, data.data() + i, static_cast<uint32_t>(std::min(piece, data.size() - i)));
      out.resize(20);
      SHA1_Final(&c, out.data());
      break;
    }
    case Digest::SHA256: {
      // Unlike the other three contexts, which live on the stack, this state is created by
      // sha256_init and released by sha256_done, so the pointer must not be used after that call.
      Sha256State *s = nullptr;
      EXPECT_EQ(0, sha256_init(&s));
      for (size_t i = 0; i < data.size(); i += piece)
        EXPECT_EQ(0, sha256_process(s, data.data() + i, static_cast<uint32_t>(std::min(piece, data.size() - i))));
      out.resize(32);
      EXPECT_EQ(0, sha256_done(s, out.data()));
      break;
    }
  }
  return out;
}

// SHA256 is served by the default branch, so a new Digest value would silently get -sha256 until
// it has its own case.
const char *OpenSslName(Digest d) {
  switch (d) {
    case Digest::MD4: return "-md4";
    case Digest::MD5: return "-md5";
    case Digest::SHA1: return "-sha1";
    default: return "-sha256";
  }
}

struct KnownDigest {
  Digest digest;
  std::string message;
  // Compared as text with the output of Hex, so it must be written in lower case without
  // separators.
  const char *expected;
};

}  // namespace

TEST(CoreHashes, PublishedKnownAnswers) {
  // These 62 bytes leave too little room in a 64-byte block for the padding byte and the 8-byte
  // length, so the padding spills into a second block.
  const std::string alnum = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  const std::string digits80 =
      "12345678901234567890123456789012345678901234567890123456789012345678901234567890";
  // At 56 bytes this is the shortest length that needs a second block: 56 + 1 + 8 = 65, one more
  // than 64.
  const std::string twoBlocks = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
  const KnownDigest cases[] = {
      // RFC 1321
      {Digest::MD5, "", "d41d8cd98f00b204e9800998ecf8427e"},
      {Digest::MD5, "a", "0cc175b9c0f1b6a831c399e269772661"},
      {Digest::MD5, "abc", "900150983cd24fb0d6963f7d28e17f72"},
      {Digest::MD5, "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {Digest::MD5, "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {Digest::MD5, alnum, "d174ab98d277d9f5a5611c2c9f419d9f"},
      {Digest::MD5, digits80, "57edf4a22be3c955ac49da2e2107b67a"},
      // RFC 1320
      {Digest::MD4, "", "31d6cfe0d16ae931b73c59d7e0c089c0"},
      {Digest::MD4, "a", "bde52cb31de33e46245e05fbdbd6fb24"},
      {Digest::MD4, "abc", "a448017aaf21d8525fc10ae87aa6729d"},
      {Digest::MD4, "message digest", "d9130a8164549fe818874806e1c7014b"},
      {Digest::MD4, alnum, "043f8582f241db351ce627e153e7f0e4"},
      {Digest::MD4, digits80, "e33b4ddc9c38f2199c3e7b164fcc0536"},
      // FIPS 180
      {Digest::SHA1, "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {Digest::SHA1, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {Digest::SHA1, twoBlocks, "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {Digest::SHA1, std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
      {Digest::SHA256, "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {Digest::SHA256, "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {Digest::SHA256, twoBlocks, "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
  };
  for (const auto &c : cases) {
    // The cut to 40 characters keeps the message of a million letters out of the failure output.
    SCOPED_TRACE(c.message.substr(0, 40));
    EXPECT_EQ(c.expected, Hex(HashInPieces(c.digest, ToBytes(c.message), 0)));
    // The same digest when the bytes arrive one or seven at a time.
    EXPECT_EQ(c.expected, Hex(HashInPieces(c.digest, ToBytes(c.message), 1)));
    // Seven does not divide 64, so pieces straddle block ends: after nine pieces 63 bytes are
    // buffered, and the tenth gives one byte to this block and six to the next.
    EXPECT_EQ(c.expected, Hex(HashInPieces(c.digest, ToBytes(c.message), 7)));
  }
}

TEST(CoreHashes, PaddingBoundariesAgreeWithOpenSsl) {
  Generator g(1321);
  for (Digest d : {Digest::MD4, Digest::MD5, Digest::SHA1, Digest::SHA256}) {
    // The lengths sit around the points where padding needs another block. 55 + 1 + 8 fills one
    // block exactly and 56 needs two; 119 fills two blocks exactly and 120 needs three.
    for (size_t length : {0u, 1u, 55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 128u, 1000u, 4099u}) {
      Bytes data = g.Next(length);
      // With -binary, openssl writes the raw digest bytes, which go through Hex just as our own
      // result does.
      ProcessResult r = OpenSsl({"dgst", OpenSslName(d), "-binary"}, data);
      ASSERT_EQ(0, r.exitCode) << r.err;
      SCOPED_TRACE(std::string(OpenSslName(d)) + " length " + std::to_string(length));
      EXPECT_EQ(Hex(ToBytes(r.out)), Hex(HashInPieces(d, data, 0)));
      EXPECT_EQ(Hex(ToBytes(r.out)), Hex(HashInPieces(d, data, 1)));
      // Pieces of 13 also cross block ends: four make 52 bytes, and the fifth reaches 65.
      EXPECT_EQ(Hex(ToBytes(r.out)), Hex(HashInPieces(d, data, 13)));
    }
  }
}

TEST(CoreHashes, Sha1FinalWipesTheState) {
  Sha1Context c;
  SHA1_Init(&c);
  const unsigned char abc[] = {'a', 'b', 'c'};
  SHA1_Update(&c, abc, 3);
  unsigned char digest[20];
  SHA1_Final(&c, digest);
  // Viewing the context as unsigned char is allowed for any object and covers all of its fields,
  // the buffered message included, without naming them.
  const unsigned char *raw = reinterpret_cast<const unsigned char *>(&c);
  for (size_t i = 0; i < sizeof c; ++i) ASSERT_EQ(0, raw[i]) << "byte " << i;
}

TEST(CoreHashes, Sha256RefusesBadArgumentsWithoutCrashing) {
  EXPECT_EQ(-1, sha256_init(nullptr));
  EXPECT_EQ(-1, sha256_process(nullptr, nullptr, 0));
  Sha256State *s = nullptr;
  ASSERT_EQ(0, sha256_init(&s));
  // Null data is refused here because the length is 5, on a state that is itself valid, so the
  // error can come only from the data argument.
  EXPECT_EQ(-1, sha256_process(s, nullptr, 5));
  EXPECT_EQ(-1, sha256_done(s, nullptr));  // frees the state all the same
  EXPECT_EQ(-1, sha256_done(nullptr, nullptr));
}

TEST(CoreHashes, HmacSha1Rfc2202) {
  struct Case {
    Bytes key;
    Bytes data;
    const char *expected;
  };
  // Holds the 25 bytes 0x01 to 0x19 for the fourth case.
  Bytes key4;
  for (int i = 1; i <= 25; ++i) key4.push_back(static_cast<unsigned char>(i));
  // The two 80-byte keys exceed the 64-byte block of SHA-1, so HMAC replaces them with their
  // digest first; the other keys are shorter and are padded with zeros.
  const Case cases[] = {
      {Bytes(20, 0x0b), ToBytes("Hi There"), "b617318655057264e28bc0b6fb378c8ef146be00"},
      {ToBytes("Jefe"), ToBytes("what do ya want for nothing?"), "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
      {Bytes(20, 0xaa), Bytes(50, 0xdd), "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
      {key4, Bytes(50, 0xcd), "4c9007f4026250c6bc8414f9bf50c86c2d7235da"},
      {Bytes(20, 0x0c), ToBytes("Test With Truncation"), "4c1a03424b55e07fe7f27be1d58bb9324a9a5a04"},
      {Bytes(80, 0xaa), ToBytes("Test Using Larger Than Block-Size Key - Hash Key First"),
       "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
      {Bytes(80, 0xaa),
       ToBytes("Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data"),
       "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},
  };
  for (const auto &c : cases) {
    unsigned char out[20];
    // The data and its length come before the key and its length. Both are plain byte pointers, so
    // swapping them would compile and give a different digest.
    ASSERT_EQ(1, HmacSha1(c.data.data(), static_cast<unsigned>(c.data.size()), c.key.data(),
                          static_cast<unsigned>(c.key.size()), out));
    EXPECT_EQ(c.expected, Hex(out, 20));
    // The same through a Hasher of algorithm HMAC.
    Hasher hmac(nullptr, 0x8009, c.key.data(), static_cast<unsigned>(c.key.size()), 0x8004);
    unsigned char viaHasher[20];
    // Goes in as the size of the buffer and comes back as the number of bytes written, which is
    // checked below.
    unsigned int capacity = sizeof viaHasher;
    ASSERT_EQ(1, hmac.CalculateDigest(c.data.data(), static_cast<unsigned>(c.data.size()), viaHasher, &capacity));
    EXPECT_EQ(20u, capacity);
    EXPECT_EQ(c.expected, Hex(viaHasher, 20));
  }
}

// HMAC hashes a key longer than the block, so a 100-byte key and its 20-byte SHA-1 digest must
// give the same result. This checks the rule without relying on a published answer.
TEST(CoreHashes, HmacSha1LongKeyEqualsItsDigestAndMatchesOpenSsl) {
  Generator g(2202);
  Bytes key = g.Next(100);
  Bytes data = g.Next(333);
  unsigned char keyDigest[20];
  Sha1Context c;
  SHA1_Init(&c);
  SHA1_Update(&c, key.data(), 100);
  SHA1_Final(&c, keyDigest);
  unsigned char a[20], b[20];
  HmacSha1(data.data(), 333, key.data(), 100, a);
  HmacSha1(data.data(), 333, keyDigest, 20, b);
  EXPECT_EQ(Hex(a, 20), Hex(b, 20));

  // 64 is the longest key used as it stands and 65 the shortest that is hashed first.
  for (size_t keyLength : {0u, 1u, 20u, 64u, 65u, 100u}) {
    Bytes k = g.Next(keyLength);
    Bytes d = g.Next(g.Below(300));
    unsigned char ours[20];
    HmacSha1(d.data(), static_cast<unsigned>(d.size()), k.data(), static_cast<unsigned>(k.size()), ours);
    if (keyLength == 0) continue;  // openssl refuses an empty hex key
    // The key is passed as hex because a random key may contain zero bytes, which a command-line
    // argument cannot carry.
    ProcessResult r = OpenSsl({"dgst", "-sha1", "-mac", "HMAC", "-macopt", "hexkey:" + Hex(k), "-binary"}, d);
    ASSERT_EQ(0, r.exitCode) << r.err;
    EXPECT_EQ(Hex(ToBytes(r.out)), Hex(ours, 20)) << "key length " << keyLength;
  }
}

TEST(CoreHashes, HmacSha1RefusesNullArguments) {
  unsigned char out[20];
  const unsigned char key[4] = {1, 2, 3, 4};
  // Each call makes one pointer null and keeps the other two valid, so each refusal is tied to a
  // single argument: data, key, then output.
  EXPECT_EQ(0, HmacSha1(nullptr, 5, key, 4, out));
  EXPECT_EQ(0, HmacSha1(key, 4, nullptr, 4, out));
  EXPECT_EQ(0, HmacSha1(key, 4, key, 4, nullptr));
}
