// RSA with PKCS#1 version 1.5 blocks: interoperation with openssl pkeyutl (signatures and
// encryption both ways), the padding limits and error numbers, and oversize or null inputs.
#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cerrno>

#include "CoreTestSupport.h"
#include "authcore/BigInteger.h"
#include "authcore/Log.h"
#include "authcore/RandomSource.h"
#include "authcore/Rsa.h"
#include "authcore/Sha1.h"
#include "authcore/Sha256.h"
#include "authcore/Md5.h"

using namespace coretest;

namespace {

// Generates a 1024-bit and a 2048-bit key with the OpenSSL library and checks the RSA functions
// against the openssl command and against hand-built blocks. The key parts go to the functions
// under test as byte arrays, while the command reads the same key from a PEM file. Both keys are
// made once and shared by the tests, which change copies and leave the keys alone. Captured log
// lines and the random source are global, so the fixture resets them around each test. Malformed
// blocks are sealed with the raw exponentiation expi, which adds no padding, and then handed to
// the functions that remove or verify it.
struct RsaKey {
  // Numbers with the most significant byte first, so tests change low bits through back().
  Bytes n, e, d, p, q, dp, dq, qinv;
  std::string pemPath;
};

// Returns a key with empty parts when generation fails, so callers test n or qinv before use. The
// parts are copied out before the OpenSSL key is freed.
RsaKey MakeKey(const testsupport::TempFolder &dir, unsigned bits) {
  RsaKey key;
  EVP_PKEY *pkey = EVP_RSA_gen(bits);
  if (!pkey) return key;
  key.n = BnParam(pkey, OSSL_PKEY_PARAM_RSA_N);
  key.e = BnParam(pkey, OSSL_PKEY_PARAM_RSA_E);
  key.d = BnParam(pkey, OSSL_PKEY_PARAM_RSA_D);
  key.p = BnParam(pkey, OSSL_PKEY_PARAM_RSA_FACTOR1);
  key.q = BnParam(pkey, OSSL_PKEY_PARAM_RSA_FACTOR2);
  key.dp = BnParam(pkey, OSSL_PKEY_PARAM_RSA_EXPONENT1);
  key.dq = BnParam(pkey, OSSL_PKEY_PARAM_RSA_EXPONENT2);
  key.qinv = BnParam(pkey, OSSL_PKEY_PARAM_RSA_COEFFICIENT1);
  key.pemPath = dir.file("key" + std::to_string(bits) + ".pem");
  WriteBytes(dir.file("key" + std::to_string(bits) + ".pem"), {});
  FILE *f = std::fopen(key.pemPath.c_str(), "w");
  // No cipher or passphrase is given, so the openssl command can read the file without prompting.
  PEM_write_PrivateKey(f, pkey, nullptr, nullptr, 0, nullptr, nullptr);
  std::fclose(f);
  EVP_PKEY_free(pkey);
  return key;
}

// The private exponent widened to the modulus length, as a key file would hold it.
Bytes Widened(const Bytes &value, size_t length) {
  // value must not be longer than length, or the unsigned subtraction wraps. A 127-byte exponent
  // for a 128-byte modulus gets one leading zero byte.
  Bytes out(length - value.size(), 0);
  out.insert(out.end(), value.begin(), value.end());
  return out;
}

// Builds the block content that a PKCS#1 v1.5 signature covers: a fixed DER header naming the
// hash, then the digest of data. A name other than sha256 or sha1 selects MD5.
Bytes DigestInfo(const char *name, const Bytes &data) {
  Bytes info;
  if (std::string(name) == "sha256") {
    // The header's last byte gives the digest length: 20 hex for 32 bytes here, 14 hex for 20 and
    // 10 hex for 16 in the other branches.
    info = FromHex("3031300d060960864801650304020105000420");
    Sha256State *s = nullptr;
    sha256_init(&s);
    sha256_process(s, data.data(), static_cast<uint32_t>(data.size()));
    unsigned char d[32];
    sha256_done(s, d);
    info.insert(info.end(), d, d + 32);
  } else if (std::string(name) == "sha1") {
    info = FromHex("3021300906052b0e03021a05000414");
    Sha1Context c;
    SHA1_Init(&c);
    SHA1_Update(&c, data.data(), static_cast<uint32_t>(data.size()));
    unsigned char d[20];
    SHA1_Final(&c, d);
    info.insert(info.end(), d, d + 20);
  } else {
    info = FromHex("3020300c06082a864886f70d020505000410");
    Md5Context c;
    MD5_Init(&c);
    MD5_Update(&c, data.data(), static_cast<uint32_t>(data.size()));
    unsigned char d[16];
    MD5_Final(&c, d);
    info.insert(info.end(), d, d + 16);
  }
  return info;
}

// The bare digest is the tail of the DigestInfo, so both forms come from the same hash call. The
// lengths must match the branches of DigestInfo.
Bytes Digest(const char *name, const Bytes &data) {
  Bytes info = DigestInfo(name, data);
  size_t length = std::string(name) == "sha256" ? 32 : std::string(name) == "sha1" ? 20 : 16;
  return Bytes(info.end() - static_cast<long>(length), info.end());
}

// Global because the log hook is a plain function without a context argument.
std::vector<std::string> gLines;
void Capture(const char *line) { gLines.emplace_back(line); }
// Searches everything logged since SetUp, so a text left by an earlier call in the same test also
// matches.
bool Logged(const std::string &text) {
  for (const auto &l : gLines)
    if (l.find(text) != std::string::npos) return true;
  return false;
}

// Reports success with zero bytes, the one value that type-2 padding may not contain.
int ZeroSource(unsigned char *buffer, size_t length) {
  std::memset(buffer, 0, length);
  return 0;
}
// Leaves the buffer untouched and returns a nonzero code, which the callers must treat as failure.
int BrokenSource(unsigned char *, size_t) { return EIO; }

class CoreRsa : public testing::Test {
protected:
  // RSA key generation is slow, so it runs once for the suite. The folder must exist first because
  // MakeKey writes the PEM files into it.
  static void SetUpTestSuite() {
    dir_ = new testsupport::TempFolder("authcore-rsa");
    key1024_ = new RsaKey(MakeKey(*dir_, 1024));
    key2048_ = new RsaKey(MakeKey(*dir_, 2048));
  }
  static void TearDownTestSuite() {
    delete key1024_;
    delete key2048_;
    delete dir_;
  }
  // The lines are cleared before the hook is installed, so Logged sees nothing from an earlier
  // test.
  void SetUp() override {
    gLines.clear();
    gSupplicantLog = Capture;
  }
  void TearDown() override {
    gSupplicantLog = nullptr;
    // Without this, the zero or failing source of one test would stay in force for the tests after
    // it.
    rng_set_source_for_tests(nullptr);
  }

  static testsupport::TempFolder *dir_;
  static RsaKey *key1024_;
  static RsaKey *key2048_;
};

testsupport::TempFolder *CoreRsa::dir_ = nullptr;
RsaKey *CoreRsa::key1024_ = nullptr;
RsaKey *CoreRsa::key2048_ = nullptr;

}  // namespace

TEST_F(CoreRsa, SignaturesMatchOpenSslBothWays) {
  Generator g(2313);
  for (const RsaKey *key : {key1024_, key2048_}) {
    ASSERT_FALSE(key->n.empty());
    // The modulus length in bytes, 128 or 256, is also the length of a signature or an encrypted
    // block.
    const uint32_t k = static_cast<uint32_t>(key->n.size());
    const Bytes d = Widened(key->d, k);
    for (const char *digest : {"sha256", "sha1", "md5"}) {
      SCOPED_TRACE(std::string(digest) + " " + std::to_string(k * 8));
      // The added 1 keeps the message from being empty, since its first byte is flipped further
      // down.
      Bytes message = g.Next(1 + g.Below(500));
      Bytes info = DigestInfo(digest, message);
      Bytes ours(k);
      // rsa_sign pads and seals what it is given and does not hash, so the caller passes the
      // finished DigestInfo.
      ASSERT_EQ(0, rsa_sign(ours.data(), nullptr, info.data(), static_cast<uint32_t>(info.size()), d.data(), k,
                            key->n.data(), k));
      // pkeyutl takes the bare digest and adds the header itself, as told by the digest option.
      // Feeding it the DigestInfo would wrap the header twice.
      ProcessResult r = RunProcess({"openssl", "pkeyutl", "-sign", "-inkey", key->pemPath, "-pkeyopt",
                                    std::string("digest:") + digest},
                                   std::string(reinterpret_cast<const char *>(Digest(digest, message).data()),
                                               Digest(digest, message).size()));
      ASSERT_EQ(0, r.exitCode) << r.err;
      // PKCS#1 v1.5 signatures are deterministic: the same bytes.
      EXPECT_EQ(Hex(ToBytes(r.out)), Hex(ours));
      Bytes theirs = ToBytes(r.out);
      // Unlike rsa_sign, rsa_verify takes the message itself and hashes it with the algorithm
      // named inside the signature.
      EXPECT_EQ(0, rsa_verify(theirs.data(), message.data(), static_cast<uint32_t>(message.size()), key->e.data(),
                              static_cast<uint32_t>(key->e.size()), key->n.data(), k));
      Bytes other = message;
      other[0] ^= 1;
      errno = 0;
      // 1 means that the signature does not fit the message; -1 is kept for calls that could not
      // be carried out.
      EXPECT_EQ(1, rsa_verify(theirs.data(), other.data(), static_cast<uint32_t>(other.size()), key->e.data(),
                              static_cast<uint32_t>(key->e.size()), key->n.data(), k));
    }
  }
}

// Signing with the whole key gives the bytes that the private exponent alone gives, whether the
// factors are used or, when some part of the key disagrees with the rest, left aside.
TEST_F(CoreRsa, SigningWithTheWholeKeyGivesTheSameBytes) {
  Generator g(4099);
  for (const RsaKey *key : {key1024_, key2048_}) {
    ASSERT_FALSE(key->qinv.empty());
    const uint32_t k = static_cast<uint32_t>(key->n.size());
    const Bytes d = Widened(key->d, k);
    Bytes wrongE = key->e;
    wrongE.back() ^= 2;  // 65537 -> 65539
    Bytes wrongDp = key->dp;
    // Flipping bit 1 changes the value but keeps it odd, so the damage cannot be noticed from
    // parity alone.
    wrongDp.back() ^= 2;
    Bytes wrongQinv = key->qinv;
    wrongQinv.back() ^= 1;
    Bytes wrongD = d;
    wrongD.back() ^= 2;
    // Key files often store a number with a leading zero byte, which must not change its value.
    Bytes paddedP(1, 0);
    paddedP.insert(paddedP.end(), key->p.begin(), key->p.end());
    struct Case {
      const char *what;
      Bytes e, d, p, q, dp, dq, qinv;
    };
    // The modulus stays the same in all rows while other parts are changed or left out. Swapped
    // factors need the inverse of the other prime, so the old coefficient no longer fits. In the
    // last row n times 1 still equals n, so a check of the product alone would let it pass.
    const Case cases[] = {
        {"whole key", key->e, d, key->p, key->q, key->dp, key->dq, key->qinv},
        {"factors with a leading zero byte", key->e, d, paddedP, key->q, key->dp, key->dq, key->qinv},
        {"factors swapped, coefficient then wrong", key->e, d, key->q, key->p, key->dq, key->dp, key->qinv},
        {"no factors", key->e, d, {}, {}, {}, {}, {}},
        {"no public exponent", {}, d, key->p, key->q, key->dp, key->dq, key->qinv},
        {"public exponent of another key", wrongE, d, key->p, key->q, key->dp, key->dq, key->qinv},
        {"exponent 1 disagrees", key->e, d, key->p, key->q, wrongDp, key->dq, key->qinv},
        {"coefficient disagrees", key->e, d, key->p, key->q, key->dp, key->dq, wrongQinv},
        {"private exponent disagrees", key->e, wrongD, key->p, key->q, key->dp, key->dq, key->qinv},
        {"a factor missing", key->e, d, key->p, {}, key->dp, key->dq, key->qinv},
        {"a factor is the modulus", key->e, d, key->n, Bytes{1}, key->dp, key->dq, key->qinv},
    };
    // An absent part becomes a null pointer with length 0. The result only points into b, so the
    // Bytes must outlive the RsaPrivateKey built from it.
    auto part = [](const Bytes &b) { return RsaKeyPart{b.empty() ? nullptr : b.data(), static_cast<uint32_t>(b.size())}; };
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.what) + " " + std::to_string(k * 8));
      Bytes info = DigestInfo("sha256", g.Next(1 + g.Below(300)));
      Bytes plain(k), keyed(k);
      // The reference uses the row's own private exponent. For the wrongD row the expected bytes
      // are therefore those of the wrong exponent: it decides the result, and factors that
      // disagree with it must not.
      ASSERT_EQ(0, rsa_sign(plain.data(), nullptr, info.data(), static_cast<uint32_t>(info.size()), c.d.data(), k,
                            key->n.data(), k));
      RsaPrivateKey whole;
      whole.modulus = part(key->n);
      whole.publicExponent = part(c.e);
      whole.privateExponent = part(c.d);
      whole.prime1 = part(c.p);
      whole.prime2 = part(c.q);
      whole.exponent1 = part(c.dp);
      whole.exponent2 = part(c.dq);
      whole.coefficient = part(c.qinv);
      // A stale error number is planted to show that success resets errno to 0.
      errno = 5;
      ASSERT_EQ(0, rsa_sign_with_key(keyed.data(), info.data(), static_cast<uint32_t>(info.size()), whole));
      EXPECT_EQ(0, errno);
      EXPECT_EQ(Hex(plain), Hex(keyed));
    }
    // The same refusals as rsa_sign.
    RsaPrivateKey even;
    Bytes evenN = key->n;
    // An RSA modulus is a product of odd primes, so clearing the lowest bit makes one that must be
    // refused.
    evenN.back() &= 0xfe;
    even.modulus = part(evenN);
    even.privateExponent = part(d);
    even.prime1 = part(key->p);
    Bytes out(k);
    // The first 20 bytes of d merely serve as input here; the refusal comes from the modulus.
    EXPECT_EQ(-1, rsa_sign_with_key(out.data(), d.data(), 20, even));
    EXPECT_EQ(EINVAL, errno);
  }
}

TEST_F(CoreRsa, EncryptionInteroperatesWithOpenSsl) {
  Generator g(2246);
  for (const RsaKey *key : {key1024_, key2048_}) {
    const uint32_t k = static_cast<uint32_t>(key->n.size());
    const Bytes d = Widened(key->d, k);
    Bytes secret = g.Next(48);  // a TLS pre-master secret
    Bytes cipher(k);
    // Type-2 padding is random, so two encryptions of one secret differ and the ciphertexts cannot
    // be compared. The secret is checked after a decryption by the other side instead.
    ASSERT_EQ(0, rsa_encrypt(cipher.data(), 2, secret.data(), 48, key->e.data(),
                             static_cast<uint32_t>(key->e.size()), key->n.data(), k));
    ProcessResult r = RunProcess({"openssl", "pkeyutl", "-decrypt", "-inkey", key->pemPath},
                                 std::string(cipher.begin(), cipher.end()));
    ASSERT_EQ(0, r.exitCode) << r.err;
    EXPECT_EQ(Hex(secret), Hex(ToBytes(r.out)));

    ProcessResult enc = RunProcess({"openssl", "pkeyutl", "-encrypt", "-inkey", key->pemPath},
                                   std::string(secret.begin(), secret.end()));
    ASSERT_EQ(0, enc.exitCode) << enc.err;
    Bytes theirs = ToBytes(enc.out);
    Bytes plain(k);
    // Holds the room in plain before the call and the length of the recovered data after it.
    uint32_t capacity = k;
    ASSERT_EQ(0, rsa_decrypt(plain.data(), &capacity, 2, theirs.data(), d.data(), k, key->n.data(), k));
    EXPECT_EQ(48u, capacity);
    EXPECT_EQ(Hex(secret), Hex(plain.data(), capacity));
  }
}

TEST_F(CoreRsa, PaddingLimitsAndBlockTypes) {
  const RsaKey &key = *key1024_;
  const uint32_t k = 128;
  Bytes out(k);
  Bytes data(118, 0x42);
  errno = 0;
  // The padding takes at least 11 bytes, so 128 - 11 = 117 is the longest data for this key. 118
  // leaves 10 and is refused below.
  EXPECT_EQ(0, rsa_encrypt(out.data(), 1, data.data(), 117, key.e.data(), static_cast<uint32_t>(key.e.size()),
                           key.n.data(), k));
  EXPECT_EQ(-1, rsa_encrypt(out.data(), 1, data.data(), 118, key.e.data(), static_cast<uint32_t>(key.e.size()),
                            key.n.data(), k));
  EXPECT_EQ(EINVAL, errno);
  EXPECT_TRUE(Logged("padd error: not enough space, padding must be at least 11 bytes. Only 10 supplied"));
  EXPECT_TRUE(Logged("-- rsa_encrypt"));
  EXPECT_EQ(-1, rsa_encrypt(out.data(), 3, data.data(), 16, key.e.data(), static_cast<uint32_t>(key.e.size()),
                            key.n.data(), k));
  EXPECT_EQ(EINVAL, errno);
  EXPECT_TRUE(Logged("padd error: type 3 padding invalid"));

  // Every block type round-trips through the private and public exponents.
  const Bytes d = Widened(key.d, k);
  for (int type : {0, 1, 2}) {
    // The data starts with a nonzero byte on purpose: type 0 pads with zeros, so leading zeros of
    // the data could not be told from padding.
    Bytes message = FromHex("0102030405");
    Bytes sealed(k);
    // The private exponent seals and the public one opens, the reverse of normal encryption.
    // Either order works because the two exponents undo each other.
    ASSERT_EQ(0, rsa_encrypt(sealed.data(), type, message.data(), 5, d.data(), k, key.n.data(), k)) << type;
    Bytes opened(k);
    uint32_t capacity = k;
    ASSERT_EQ(0, rsa_decrypt(opened.data(), &capacity, type, sealed.data(), key.e.data(),
                             static_cast<uint32_t>(key.e.size()), key.n.data(), k));
    EXPECT_EQ("0102030405", Hex(opened.data(), capacity)) << type;
    // The wrong type is refused.
    capacity = k;
    // The sum pairs each type with a wrong one: 0 is opened as 1, 1 as 2 and 2 as 0.
    EXPECT_EQ(-1, rsa_decrypt(opened.data(), &capacity, (type + 1) % 3, sealed.data(), key.e.data(),
                              static_cast<uint32_t>(key.e.size()), key.n.data(), k));
    EXPECT_EQ(EINVAL, errno);
  }
}

TEST_F(CoreRsa, ShortType1PaddingIsAcceptedWhenRemoving) {
  const RsaKey &key = *key1024_;
  const uint32_t k = 128;
  const Bytes d = Widened(key.d, k);
  // 00 01 FF FF 00 followed by the data, sealed with the raw private operation.
  Bytes block(k, 0x5A);
  // The leading zero byte also keeps the block, read as a number, below the modulus; otherwise the
  // public operation would not give the same bytes back.
  block[0] = 0x00;
  block[1] = 0x01;
  block[2] = 0xFF;
  block[3] = 0xFF;
  block[4] = 0x00;
  Bytes sealed(k);
  ASSERT_EQ(0, expi(sealed.data(), block.data(), k, d.data(), k, key.n.data(), k));
  Bytes out(k);
  uint32_t capacity = k;
  ASSERT_EQ(0, rsa_decrypt(out.data(), &capacity, 1, sealed.data(), key.e.data(),
                           static_cast<uint32_t>(key.e.size()), key.n.data(), k));
  // Two FF bytes are fewer than the eight that PKCS#1 asks for, yet the block is accepted. After
  // the 5 bytes of header and padding, 123 bytes of data remain.
  EXPECT_EQ(k - 5, capacity);
  EXPECT_EQ(Hex(Bytes(k - 5, 0x5A)), Hex(out.data(), capacity));
  // A capacity below the data length is refused.
  capacity = 10;
  // 123 bytes do not fit in 10, and the call fails instead of returning a cut result.
  EXPECT_EQ(-1, rsa_decrypt(out.data(), &capacity, 1, sealed.data(), key.e.data(),
                            static_cast<uint32_t>(key.e.size()), key.n.data(), k));
  EXPECT_EQ(EINVAL, errno);
  EXPECT_TRUE(Logged("rsa_decrypt error: result buffer to small"));

  // A block of padding only.
  Bytes padOnly(k, 0xFF);
  // With FF up to the end there is no zero byte to close the padding, so no data can be found.
  padOnly[0] = 0;
  padOnly[1] = 1;
  ASSERT_EQ(0, expi(sealed.data(), padOnly.data(), k, d.data(), k, key.n.data(), k));
  capacity = k;
  EXPECT_EQ(-1, rsa_decrypt(out.data(), &capacity, 1, sealed.data(), key.e.data(),
                            static_cast<uint32_t>(key.e.size()), key.n.data(), k));
  EXPECT_TRUE(Logged("de_padd error: no data in buffer, just padding"));
  // Type-1 padding that is not all 0xFF.
  padOnly[5] = 0x11;
  // The zero gives the block a proper end of padding at byte 20, so the refusal comes from the 11
  // hex at byte 5 and not from missing data.
  padOnly[20] = 0;
  ASSERT_EQ(0, expi(sealed.data(), padOnly.data(), k, d.data(), k, key.n.data(), k));
  capacity = k;
  EXPECT_EQ(-1, rsa_decrypt(out.data(), &capacity, 1, sealed.data(), key.e.data(),
                            static_cast<uint32_t>(key.e.size()), key.n.data(), k));
  EXPECT_TRUE(Logged("de_padd error: for block type 1 padding must be all 0xFF"));
}

TEST_F(CoreRsa, Type2PaddingNeverHoldsZeroAndSourceFailuresAreReported) {
  const RsaKey &key = *key1024_;
  const uint32_t k = 128;
  const Bytes d = Widened(key.d, k);
  rng_set_source_for_tests(ZeroSource);
  Bytes data(20, 0x33), sealed(k), block(k);
  ASSERT_EQ(0, rsa_encrypt(sealed.data(), 2, data.data(), 20, key.e.data(), static_cast<uint32_t>(key.e.size()),
                           key.n.data(), k));
  // The raw private operation undoes the encryption but keeps the padding, so the block can be
  // inspected byte by byte.
  ASSERT_EQ(0, expi(block.data(), sealed.data(), k, d.data(), k, key.n.data(), k));
  EXPECT_EQ(0x00, block[0]);
  EXPECT_EQ(0x02, block[1]);
  // Zero bytes from the source must turn into 01, because a zero inside the padding would be taken
  // for its end. The 20 data bytes and the separator fill the last 21 places, so padding runs from
  // 2 to 106.
  for (uint32_t i = 2; i < k - 21; ++i) ASSERT_EQ(0x01, block[i]) << i;
  EXPECT_EQ(0x00, block[k - 21]);

  rng_set_source_for_tests(BrokenSource);
  // The source's own EIO is not passed on; the caller sees EBUSY.
  EXPECT_EQ(-1, rsa_encrypt(sealed.data(), 2, data.data(), 20, key.e.data(), static_cast<uint32_t>(key.e.size()),
                            key.n.data(), k));
  EXPECT_EQ(EBUSY, errno);  // 16: random source unavailable
  EXPECT_TRUE(Logged("-- padd: rng_random error: unable to acquire resoures"));
}

TEST_F(CoreRsa, VerifyRefusesWrongBlocksWithoutAnError) {
  const RsaKey &key = *key1024_;
  const uint32_t k = 128;
  const Bytes d = Widened(key.d, k);
  Bytes message = ToBytes("message");
  Bytes info = DigestInfo("sha256", message);
  // A type-2 block around a valid DigestInfo is not a signature.
  Bytes sealed(k);
  // Sealed with the private exponent, so opening it with the public one succeeds and the block
  // type alone is wrong.
  ASSERT_EQ(0, rsa_encrypt(sealed.data(), 2, info.data(), static_cast<uint32_t>(info.size()), d.data(), k,
                           key.n.data(), k));
  EXPECT_EQ(1, rsa_verify(sealed.data(), message.data(), static_cast<uint32_t>(message.size()), key.e.data(),
                          static_cast<uint32_t>(key.e.size()), key.n.data(), k));
  // The zero errno lets a caller tell a signature that does not match from a call that failed.
  EXPECT_EQ(0, errno);
  // A type-1 block around something that is not a DigestInfo.
  Bytes junk(40, 0x77);
  ASSERT_EQ(0, rsa_sign(sealed.data(), nullptr, junk.data(), 40, d.data(), k, key.n.data(), k));
  // Content that cannot be read as a DigestInfo gives -1, while a readable one with an unknown
  // algorithm gives 1 below.
  EXPECT_EQ(-1, rsa_verify(sealed.data(), message.data(), static_cast<uint32_t>(message.size()), key.e.data(),
                           static_cast<uint32_t>(key.e.size()), key.n.data(), k));
  // A DigestInfo with an unknown algorithm.
  Bytes sha512Info = FromHex("3051300d060960864801650304020305000440");
  // The header announces a 64-byte digest, so 64 filler bytes complete it. The 83 bytes in total
  // stay under the limit of 117.
  sha512Info.resize(sha512Info.size() + 64, 0xAB);
  ASSERT_EQ(0, rsa_sign(sealed.data(), nullptr, sha512Info.data(), static_cast<uint32_t>(sha512Info.size()),
                        d.data(), k, key.n.data(), k));
  EXPECT_EQ(1, rsa_verify(sealed.data(), message.data(), static_cast<uint32_t>(message.size()), key.e.data(),
                          static_cast<uint32_t>(key.e.size()), key.n.data(), k));
  EXPECT_TRUE(Logged("Invalid hash id in signature"));
}

TEST_F(CoreRsa, NullOversizeAndEvenInputsAreRefused) {
  const RsaKey &key = *key1024_;
  const uint32_t k = 128;
  // out has more room than the 3000-byte modulus tried below, so the refusals do not depend on a
  // short buffer.
  Bytes out(4096), data(16, 1);
  uint32_t capacity = k;
  // The public exponent 65537 takes three bytes, which is why its length is written as 3 in these
  // calls.
  EXPECT_EQ(-1, rsa_encrypt(nullptr, 1, data.data(), 16, key.e.data(), 3, key.n.data(), k));
  EXPECT_EQ(EINVAL, errno);
  EXPECT_EQ(-1, rsa_encrypt(out.data(), 1, nullptr, 16, key.e.data(), 3, key.n.data(), k));
  EXPECT_EQ(EINVAL, errno);
  EXPECT_EQ(-1, rsa_encrypt(out.data(), 1, data.data(), 16, key.e.data(), 3, nullptr, k));
  EXPECT_EQ(EINVAL, errno);
  EXPECT_EQ(-1, rsa_decrypt(out.data(), nullptr, 1, out.data(), key.e.data(), 3, key.n.data(), k));
  EXPECT_EQ(EINVAL, errno);
  EXPECT_EQ(-1, rsa_decrypt(out.data(), &capacity, 1, nullptr, key.e.data(), 3, key.n.data(), k));
  EXPECT_EQ(EINVAL, errno);
  EXPECT_EQ(-1, rsa_verify(out.data(), nullptr, 5, key.e.data(), 3, key.n.data(), k));
  // A missing signature counts as one that does not match, while the missing message above is an
  // error.
  EXPECT_EQ(1, rsa_verify(nullptr, data.data(), 16, key.e.data(), 3, key.n.data(), k));

  // A modulus beyond 16384 bits, an even modulus, a zero-length modulus.
  Bytes huge(3000, 0xFF);
  // 3000 bytes are 24000 bits; the limit of 16384 bits is 2048 bytes.
  EXPECT_EQ(-1, rsa_encrypt(out.data(), 1, data.data(), 16, key.e.data(), 3, huge.data(), 3000));
  EXPECT_EQ(EINVAL, errno);
  Bytes even = key.n;
  even.back() &= 0xFE;
  EXPECT_EQ(-1, rsa_encrypt(out.data(), 1, data.data(), 16, key.e.data(), 3, even.data(), k));
  EXPECT_EQ(EINVAL, errno);
  EXPECT_EQ(-1, expi(out.data(), data.data(), 16, key.e.data(), 3, key.n.data(), 0));
  EXPECT_EQ(EINVAL, errno);
  // A base longer than the modulus.
  Bytes longBase(k + 4, 0x11);
  // The base has 132 bytes against a modulus of 128, and is refused rather than reduced first.
  EXPECT_EQ(-1, expi(out.data(), longBase.data(), k + 4, key.e.data(), 3, key.n.data(), k));
  EXPECT_EQ(4u, modulized_length(13));
  // The length is a byte count divided by 4 and rounded up, so 13 gives 4. Adding 3 before
  // dividing would wrap in 32 bits here and give 0 instead of 0x40000000.
  EXPECT_EQ(0x40000000u, modulized_length(0xFFFFFFFFu));
}
