// The crypto wrapper: Cryptor and Hasher by algorithm identifier, the C hash interface, the random
// source and the logger.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "CoreTestSupport.h"
#include "authcore/CryptoWrapper.h"

using namespace coretest;

namespace {

// The log hook is a plain function pointer with no context argument, so the captured lines have to
// live outside the LogCapture object.
std::vector<std::string> gLines;
void CaptureLine(const char *line) { gLines.emplace_back(line); }

// Collects log lines for as long as the object lives. Captures must not overlap: they share
// gLines, and the first one destroyed removes the hook for both.
class LogCapture {
public:
  LogCapture() {
    gLines.clear();
    gSupplicantLog = CaptureLine;
  }
  // The hook is set to null rather than to its earlier value, which sends later lines to standard
  // error.
  ~LogCapture() { gSupplicantLog = nullptr; }
  const std::vector<std::string> &lines() const { return gLines; }
  // True if the text occurs anywhere within a single captured line. Text that spans two lines is
  // not found.
  bool Contains(const std::string &text) const {
    for (const auto &l : gLines)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
};

// Reports an error through a non-zero return and leaves the buffer alone.
int FailingSource(unsigned char *, size_t) { return EIO; }

}  // namespace

TEST(CoreCryptor, AesCbcSp80038aAndIvRule) {
  const Bytes key = FromHex("2b7e151628aed2a6abf7158809cf4f3c");
  Bytes iv = FromHex("000102030405060708090a0b0c0d0e0f");
  const Bytes plain = FromHex(
      "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
      "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
  const std::string cipher =
      "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
      "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7";
  Cryptor aes(nullptr, CALG_AES_128, key.data(), 16);
  // Parameter 1 is the IV, as with KP_IV in CryptoAPI.
  ASSERT_EQ(1, aes.SetKeyParam(1, iv.data()));
  Bytes data = plain;
  ASSERT_EQ(1, aes.Encrypt(data.data(), static_cast<unsigned>(data.size())));
  EXPECT_EQ(cipher, Hex(data));
  // Every call starts again from the stored IV.
  Bytes again = plain;
  ASSERT_EQ(1, aes.Encrypt(again.data(), static_cast<unsigned>(again.size())));
  EXPECT_EQ(cipher, Hex(again));
  // Decryption also begins at the stored IV, so it works although two encryptions have run on the
  // same object.
  ASSERT_EQ(1, aes.Decrypt(data.data(), static_cast<unsigned>(data.size())));
  EXPECT_EQ(Hex(plain), Hex(data));

  // A zero IV on the single-block FIPS 197 example gives its published ciphertext.
  Bytes fipsKey = FromHex("000102030405060708090a0b0c0d0e0f");
  // No IV is set here. With a zero IV the first CBC block equals plain block encryption, which is
  // why the FIPS 197 value applies.
  Cryptor zeroIv(nullptr, CALG_AES_128, fipsKey.data(), 16);
  Bytes block = FromHex("00112233445566778899aabbccddeeff");
  ASSERT_EQ(1, zeroIv.Encrypt(block.data(), 16));
  EXPECT_EQ("69c4e0d86a7b0430d8cdb78070b4c55a", Hex(block));

  // A length that is not whole blocks leaves the data untouched.
  Bytes odd = plain;
  // Seventeen bytes are one block plus one byte. The whole call is refused, and not even the first
  // block is processed.
  odd.resize(17);
  Bytes before = odd;
  EXPECT_EQ(0, aes.Decrypt(odd.data(), 17));
  EXPECT_EQ(0, aes.Encrypt(odd.data(), 17));
  EXPECT_EQ(Hex(before), Hex(odd));
}

TEST(CoreCryptor, AesCbcRandomAgreesWithOpenSsl) {
  Generator g(38);
  for (int i = 0; i < 5; ++i) {
    Bytes key = g.Next(16), iv = g.Next(16), data = g.Next(16 * (1 + g.Below(40)));
    ProcessResult r = OpenSsl({"enc", "-aes-128-cbc", "-K", Hex(key), "-iv", Hex(iv), "-nopad"}, data);
    ASSERT_EQ(0, r.exitCode) << r.err;
    Cryptor aes(nullptr, CALG_AES_128, key.data(), 16);
    ASSERT_EQ(1, aes.SetKeyParam(1, iv.data()));
    Bytes ours = data;
    ASSERT_EQ(1, aes.Encrypt(ours.data(), static_cast<unsigned>(ours.size())));
    EXPECT_EQ(Hex(ToBytes(r.out)), Hex(ours));
    // No SetKeyParam is needed between the two calls, because the AES object does not advance its
    // IV.
    ASSERT_EQ(1, aes.Decrypt(ours.data(), static_cast<unsigned>(ours.size())));
    EXPECT_EQ(Hex(data), Hex(ours));
  }
}

// Unlike AES in this class, 3DES keeps its chain between calls, so the order of calls on one
// object matters.
TEST(CoreCryptor, TripleDesChainContinuesAcrossCalls) {
  Generator g(3);
  Bytes key = g.Next(24), iv = g.Next(8), plain = g.Next(32);
  Cryptor des3(nullptr, CALG_3DES, key.data(), 24);
  ASSERT_EQ(1, des3.SetKeyParam(1, iv.data()));
  Bytes first = plain, second = plain;
  ASSERT_EQ(1, des3.Encrypt(first.data(), 32));
  ASSERT_EQ(1, des3.Encrypt(second.data(), 32));
  // The plaintexts are equal but the ciphertexts differ, because the second call starts from the
  // last block of the first.
  EXPECT_NE(Hex(first), Hex(second));
  ProcessResult r = OpenSsl({"enc", "-des-ede3-cbc", "-K", Hex(key), "-iv", Hex(iv), "-nopad"}, plain);
  ASSERT_EQ(0, r.exitCode) << r.err;
  // Only the first result is compared, since openssl starts from the original IV just as the first
  // call did.
  EXPECT_EQ(Hex(ToBytes(r.out)), Hex(first));

  // A fresh object with the original IV is needed because des3 has moved on. The buffers must be
  // decrypted in the order in which they were encrypted.
  Cryptor back(nullptr, CALG_3DES, key.data(), 24);
  ASSERT_EQ(1, back.SetKeyParam(1, iv.data()));
  ASSERT_EQ(1, back.Decrypt(first.data(), 32));
  ASSERT_EQ(1, back.Decrypt(second.data(), 32));
  EXPECT_EQ(Hex(plain), Hex(first));
  EXPECT_EQ(Hex(plain), Hex(second));
  Bytes seven = g.Next(7);
  EXPECT_EQ(0, back.Encrypt(seven.data(), 7));
}

TEST(CoreCryptor, DesOneBlockAndKeyParams) {
  Bytes key = FromHex("133457799bbcdff1");
  Cryptor des(nullptr, CALG_DES, key.data(), 8);
  Bytes block = FromHex("0123456789abcdef");
  ASSERT_EQ(1, des.Encrypt(block.data(), 8));
  EXPECT_EQ("85e813540f0ab405", Hex(block));
  // DES takes exactly one block per call, so even a whole multiple such as 16 is refused. The
  // buffer holds just 8 bytes, so the refusal must come before any access to it.
  EXPECT_EQ(0, des.Encrypt(block.data(), 16));
  Cryptor copy;
  ASSERT_EQ(1, des.Duplicate(&copy));
  // The duplicate carries the key along and can decrypt what the source encrypted.
  ASSERT_EQ(1, copy.Decrypt(block.data(), 8));
  EXPECT_EQ("0123456789abcdef", Hex(block));
  unsigned char iv[16] = {0};
  // DES has no IV to set and refuses the parameter, while RC4 accepts parameter 1 and refuses 2.
  EXPECT_EQ(0, des.SetKeyParam(1, iv));
  Cryptor rc4(nullptr, CALG_RC4, key.data(), 8);
  EXPECT_EQ(1, rc4.SetKeyParam(1, iv));
  EXPECT_EQ(0, rc4.SetKeyParam(2, iv));
  // A refused parameter shows in the return value alone and leaves the object's error word at
  // zero.
  EXPECT_EQ(0u, rc4.LastError());
}

TEST(CoreCryptor, Rc4DuplicateContinuesFromTheSamePosition) {
  Generator g(4);
  Bytes key = g.Next(16), head = g.Next(10), next = g.Next(50);
  Cryptor source(nullptr, CALG_RC4, key.data(), 16);
  // Ten bytes are used up first, so a duplicate that restarted the keystream from the key would
  // give a different result below.
  ASSERT_EQ(1, source.Encrypt(head.data(), 10));
  Cryptor copy;
  ASSERT_EQ(1, source.Duplicate(&copy));
  Bytes a = next, b = next;
  ASSERT_EQ(1, source.Encrypt(a.data(), 50));
  // The source has already encrypted 50 bytes more by now. Equal output shows that the copy has
  // its own state and was not moved along with it.
  ASSERT_EQ(1, copy.Encrypt(b.data(), 50));
  EXPECT_EQ(Hex(a), Hex(b));
}

TEST(CoreCryptor, UnsupportedAlgorithmsAndKeyLengthsAreRefused) {
  Bytes key(32, 7);
  // The first four rows pair a known algorithm with a key length it does not take; 8, 24, 16 and
  // 5, 8 or 16 bytes are accepted elsewhere in these tests. The last row has an unknown
  // identifier.
  struct Case {
    unsigned algorithm, keyLength;
  } cases[] = {{CALG_DES, 7}, {CALG_3DES, 16}, {CALG_AES_128, 24}, {CALG_RC4, 0}, {0x1234, 16}};
  LogCapture log;
  for (const auto &c : cases) {
    Cryptor cipher(nullptr, c.algorithm, key.data(), c.keyLength);
    Bytes data(16, 1);
    // The constructor cannot return a failure, so it leaves algorithm 0 and error 87, the Windows
    // code for an invalid parameter. Callers have to check one of them.
    EXPECT_EQ(0u, cipher.Algorithm());
    EXPECT_EQ(87u, cipher.LastError());
    EXPECT_EQ(0, cipher.Encrypt(data.data(), 16));
    EXPECT_EQ(0, cipher.Decrypt(data.data(), 16));
    EXPECT_EQ(Bytes(16, 1), data);
  }
  // A default-constructed Cryptor has no key and refuses work; the other tests use one as the
  // target of Duplicate.
  Cryptor empty;
  Bytes data(8, 0);
  EXPECT_EQ(0, empty.Encrypt(data.data(), 8));
}

TEST(CoreHasher, CapacityRuleAndCopies) {
  Hasher md5(nullptr, CALG_MD5, nullptr, 0, 0);
  const unsigned char abc[] = {'a', 'b', 'c'};
  ASSERT_EQ(1, md5.HashData(abc, 3));
  unsigned char out[20];
  // MD5 needs 16 bytes. With 15 the call fails, leaves the capacity as it was and does not finish
  // the digest, so hashing can go on.
  unsigned int capacity = 15;
  EXPECT_EQ(0, md5.GetHashValue(out, &capacity));
  EXPECT_EQ(15u, capacity);
  // The digest is still running: a copy finishes it while the source goes on.
  Hasher copy(md5);
  ASSERT_EQ(1, md5.HashData(abc, 3));
  capacity = 20;
  ASSERT_EQ(1, copy.GetHashValue(out, &capacity));
  // On success the capacity is overwritten with the digest's real size, here 20 becomes 16, so it
  // has to be set again before the next call.
  EXPECT_EQ(16u, capacity);
  EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72", Hex(out, 16));
  capacity = 16;
  ASSERT_EQ(1, md5.GetHashValue(out, &capacity));
  EXPECT_EQ("440ac85892ca43ad26d44c7ad9d47d3e", Hex(out, 16));  // MD5("abcabc")
  // A finished hasher is not reused.
  EXPECT_EQ(0, md5.HashData(abc, 3));

  struct Case {
    unsigned algorithm;
    const char *abcDigest;
  } cases[] = {{CALG_MD4, "a448017aaf21d8525fc10ae87aa6729d"},
               {CALG_MD5, "900150983cd24fb0d6963f7d28e17f72"},
               {CALG_SHA1, "a9993e364706816aba3e25717850c26c9cd0d89d"}};
  for (const auto &c : cases) {
    Hasher h(nullptr, c.algorithm, nullptr, 0, 0);
    unsigned char digest[20];
    unsigned int cap = sizeof digest;
    ASSERT_EQ(1, h.CalculateDigest(abc, 3, digest, &cap));
    // cap now holds the real length, 16 for MD4 and MD5 and 20 for SHA-1, so just the written
    // bytes are compared.
    EXPECT_EQ(c.abcDigest, Hex(digest, cap));
  }
}

TEST(CoreHasher, HmacAndUnknownAlgorithms) {
  Bytes key = ToBytes("Jefe");
  // The last argument selects the hash inside the HMAC.
  Hasher hmac(nullptr, CALG_HMAC, key.data(), 4, CALG_SHA1);
  EXPECT_EQ(0u, hmac.Error());
  unsigned char out[20];
  unsigned int capacity = 19;
  const Bytes data = ToBytes("what do ya want for nothing?");
  EXPECT_EQ(0, hmac.CalculateDigest(data.data(), static_cast<unsigned>(data.size()), out, &capacity));
  capacity = 20;
  // For HMAC the step-by-step calls report success but neither feed data nor deliver a digest. A
  // result comes only from CalculateDigest, with all the data in one call.
  EXPECT_EQ(1, hmac.HashData(data.data(), 3));       // no effect
  EXPECT_EQ(1, hmac.GetHashValue(out, &capacity));   // no effect
  ASSERT_EQ(1, hmac.CalculateDigest(data.data(), static_cast<unsigned>(data.size()), out, &capacity));
  EXPECT_EQ("effcdf6ae5eb2fa2d27416d5f184df9c259a7c79", Hex(out, 20));

  LogCapture log;
  // HMAC is refused with MD5 inside. As with Cryptor, the constructor records the failure, and
  // later calls return 0.
  Hasher wrongInner(nullptr, CALG_HMAC, key.data(), 4, CALG_MD5);
  EXPECT_NE(0u, wrongInner.Error());
  EXPECT_EQ(0, wrongInner.CalculateDigest(data.data(), 3, out, &capacity));
  Hasher unknown(nullptr, 0x1111, nullptr, 0, 0);
  EXPECT_NE(0u, unknown.Error());
  EXPECT_EQ(0, unknown.HashData(data.data(), 3));
  EXPECT_EQ(0, unknown.SetHashValue(out));
  EXPECT_EQ(0, unknown.SignHash(0, out, &capacity));
}

TEST(CoreHashInterface, PlainDigestsHandlesAndRefusals) {
  const unsigned char abc[] = {'a', 'b', 'c'};
  unsigned char out[32];
  unsigned int capacity = sizeof out;
  // In this interface identifier 1 is MD5 and 2 is SHA-1; others, such as 0 and 3, are refused.
  ASSERT_EQ(1, HashDataPlain(1, abc, 3, out, &capacity));
  EXPECT_EQ(16u, capacity);
  EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72", Hex(out, 16));
  // The key of the keyed form has no effect.
  const unsigned char key[] = {1, 2, 3};
  capacity = sizeof out;
  ASSERT_EQ(1, HashDataWithKey(2, abc, 3, out, &capacity, 2, key, 3));
  EXPECT_EQ(20u, capacity);
  EXPECT_EQ("a9993e364706816aba3e25717850c26c9cd0d89d", Hex(out, 20));

  HashHandle *sha = HashCreatePlain(2);
  ASSERT_NE(nullptr, sha);
  EXPECT_EQ(20, HashSize(sha));
  EXPECT_EQ(1, HashDo(sha, abc, 3));
  capacity = 19;
  // The capacity rule of Hasher holds here too: 19 bytes are too few for SHA-1, and the handle
  // remains usable for the retry with 20.
  EXPECT_EQ(0, HashGet(sha, out, &capacity));
  EXPECT_EQ(19u, capacity);
  capacity = 20;
  EXPECT_EQ(1, HashGet(sha, out, &capacity));
  EXPECT_EQ(1, HashFinal(sha));
  // HashDestroy takes the address of the handle and sets it to null, so a repeated call finds
  // nothing to release.
  HashDestroy(&sha);
  EXPECT_EQ(nullptr, sha);
  HashDestroy(&sha);
  HashDestroy(nullptr);

  EXPECT_EQ(nullptr, HashCreatePlain(3));
  // The key's own algorithm identifier is still checked, with 3 and -1 refused, even though the
  // key does not change the digest.
  EXPECT_EQ(nullptr, HashCreateWithKey(1, 3, key, 3));
  EXPECT_EQ(nullptr, HashCreateWithKey(1, -1, key, 3));
  EXPECT_EQ(0, HashDo(nullptr, abc, 3));
  EXPECT_EQ(0, HashGet(nullptr, out, &capacity));
  EXPECT_EQ(0, HashFinal(nullptr));
  EXPECT_EQ(0, HashSize(nullptr));
  EXPECT_EQ(0, HashDataPlain(0, abc, 3, out, &capacity));
  EXPECT_EQ(0, HashDataPlain(1, abc, 3, out, nullptr));
}

TEST(CoreRandomSource, FullRangeOfValuesAndFailures) {
  CryptProv *provider = cryptprov_create();
  ASSERT_NE(nullptr, provider);
  RngState *state = rng_create(provider);
  ASSERT_NE(nullptr, state);
  EXPECT_EQ(provider, state->provider);
  // In 65536 random bytes each value is expected 256 times. The chance that a given one is absent
  // is about e to the power of -256, so the checks for 0 and 255 will not fail by bad luck.
  Bytes buffer(65536);
  ASSERT_EQ(0, rng_generate(state, buffer.data(), static_cast<uint32_t>(buffer.size())));
  bool seen[256] = {false};
  for (unsigned char b : buffer) seen[b] = true;
  EXPECT_TRUE(seen[0]);
  EXPECT_TRUE(seen[255]);
  EXPECT_NE(0, rng_generate(nullptr, buffer.data(), 4));
  EXPECT_NE(0, rng_generate(state, nullptr, 4));
  rng_free(state);
  // The provider still works after the state is freed: rng_free does not release it, and the
  // caller does so at the end.
  EXPECT_EQ(0, rng_random(provider, buffer.data(), 16));

  LogCapture log;
  // The replaced source serves both paths, so rng_generate and rng_random must each pass its
  // failure on.
  rng_set_source_for_tests(FailingSource);
  state = rng_create(provider);
  EXPECT_NE(0, rng_generate(state, buffer.data(), 16));
  rng_free(state);
  EXPECT_EQ(-1, rng_random(provider, buffer.data(), 16));
  // The default source is put back so that later tests get real random bytes again.
  rng_set_source_for_tests(nullptr);
  EXPECT_TRUE(log.Contains("-- rng_random"));
  cryptprov_free(provider);
}

TEST(CoreLog, LinesAreCutAndDataIsNeverTheFormat) {
  LogCapture log;
  std::string long_text(9000, 'x');
  Log("%s", long_text.c_str());
  ASSERT_EQ(1u, log.lines().size());
  // The 9000 characters are cut to 8191, and the excess is dropped rather than carried into a
  // second line.
  EXPECT_EQ(8191u, log.lines()[0].size());
  Log("Tls: value %d", 42);
  EXPECT_EQ("Tls: value 42", log.lines()[1]);
}

TEST(CoreLog, HexDumpLayout) {
  LogCapture log;
  const unsigned char five[] = {0x41, 0x42, 0x25, 0x0A, 0x7E};
  LogHexDump("Title", five, 5);
  ASSERT_EQ(1u, log.lines().size());
  // A row has room for 16 bytes at three characters each. Five are used, so 11 * 3 = 33 spaces
  // fill the hex column and keep the text column aligned. In the text, 0x25 (a percent sign) and
  // 0x0A appear as dots.
  EXPECT_EQ("Title\n  00000000\t41 42 25 0a 7e " + std::string(33, ' ') + "  AB..~", log.lines()[0]);

  LogHexDump("Empty", five, 0);
  // With length zero just the title and its line break remain, without an offset row.
  EXPECT_EQ("Empty\n", log.lines()[1]);

  unsigned char rows[20];
  // The bytes count up from 'a', except for a backslash at index 3 and 0xFF at index 4. Both must
  // appear as dots in the text column but keep their values, 5c and ff, in the hex column.
  for (int i = 0; i < 20; ++i) rows[i] = static_cast<unsigned char>(i == 3 ? '\\' : (i == 4 ? 0xFF : 'a' + i));
  LogHexDump("%s%n", rows, 20);  // a title with percent signs is still just text
  const std::string &dump = log.lines()[2];
  EXPECT_EQ(0u, dump.find("%s%n\n  00000000\t61 62 63 5c ff "));
  // The first row ends after 16 bytes, at 'p', and the next starts at offset 00000010, which is
  // hexadecimal for 16.
  EXPECT_NE(std::string::npos, dump.find("  abc..fghijklmnop\n  00000010\t71 72 73 74 "));
  // The six characters of the last text column must be the very end of the dump, so no line break
  // follows the final row.
  EXPECT_EQ(dump.size() - 6, dump.rfind("  qrst"));
}

TEST(CoreLog, WritesToStandardErrorWithoutAHook) {
  gSupplicantLog = nullptr;
  testing::internal::CaptureStderr();
  Log("Authcore: %s", "no hook");
  std::string err = testing::internal::GetCapturedStderr();
  // The line break is added on the way to standard error. A hook receives the line without it, as
  // the "Tls: value 42" check shows.
  EXPECT_EQ("Authcore: no hook\n", err);
}
