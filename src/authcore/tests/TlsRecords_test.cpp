// Record layer, PRFs and key schedule of the TLS client, with OpenSSL (libcrypto and the openssl
// command line) and python3's hmac as the outside oracles.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/provider.h>

#include "TlsTestSupport.h"
#include "authcore/AuthcoreHandler.h"
#include "authcore/Cryptor.h"
#include "authcore/Tls.h"

using tlstest::Bytes;

namespace {

// Compares the PRFs, the key schedule and record protection with results computed independently.
// Keyed puts a fixed master secret and randoms into a context, lets sGenerateKeys make the keys
// and cuts the same key block into its six parts. OpensslRecord and the hand-built records use
// those parts to play the other side. Sequence numbers and cipher state live in the context and
// advance with every good record, so cases that count from sequence 0 start with a fresh Keyed.
// Pattern supplies repeatable input whose bytes do not recur within 256 positions.
Bytes Pattern(size_t n, uint8_t seed) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i * 13);
  return b;
}

// A context whose keys come from a known master secret and randoms.
struct Keyed {
  AuthcoreHandler handler;
  // Borrowed from handler, and not freed here.
  TlsContext *tls = nullptr;
  Bytes keyBlock;
  // Sizes of one MAC secret, one key and one IV. For AES-128-CBC with SHA they are 20, 16 and 16,
  // which makes a key block of 2 * 52 = 104 bytes.
  uint32_t m = 0, k = 0, v = 0;
  explicit Keyed(uint16_t suite) {
    EXPECT_TRUE(handler.SetUpTls(13, nullptr, 0, nullptr, 0));
    tls = handler.tls;
    // Has to come before the sizes are read, since the suite decides them.
    EXPECT_TRUE(handler.fill_agreed_security_parameters(suite));
    Bytes master = Pattern(48, 1), cr = Pattern(32, 2), sr = Pattern(32, 3);
    memcpy(tls->master_secret, master.data(), 48);
    memcpy(tls->client_random, cr.data(), 32);
    memcpy(tls->server_random, sr.data(), 32);
    // The master secret was written in directly and there is no pre-master secret to derive it
    // from, so the session is marked as resumed.
    tls->session_resumed = 1;
    m = tls->hash_size;
    k = tls->key_material_length;
    v = tls->iv_size;
    keyBlock.resize(2 * (m + k + v));
    // The key expansion seed is server random first, then client random. Swapping them would give
    // a different key block. TlsPRF itself is checked against OpenSSL in the TlsPrf tests, so it
    // can serve as the reference here.
    EXPECT_EQ(TlsPRF(tls, master.data(), 48, "key expansion", sr.data(), 32, cr.data(), 32,
                     keyBlock.data(), static_cast<int>(keyBlock.size())),
              1);
    // Must come last: it needs the suite, secret and randoms in place, and a second call on the
    // same context is refused.
    EXPECT_EQ(sGenerateKeys(tls), 1);
  }
  // The block is laid out as both MAC secrets, both keys, then both IVs, client before server each
  // time. For the 104-byte block the cuts fall at 0, 20, 40, 56, 72 and 88.
  Bytes ClientMac() const { return Bytes(keyBlock.begin(), keyBlock.begin() + m); }
  Bytes ServerMac() const { return Bytes(keyBlock.begin() + m, keyBlock.begin() + 2 * m); }
  Bytes ClientKey() const { return Bytes(keyBlock.begin() + 2 * m, keyBlock.begin() + 2 * m + k); }
  Bytes ServerKey() const { return Bytes(keyBlock.begin() + 2 * m + k, keyBlock.begin() + 2 * m + 2 * k); }
  Bytes ClientIV() const { return Bytes(keyBlock.begin() + 2 * (m + k), keyBlock.begin() + 2 * (m + k) + v); }
  Bytes ServerIV() const { return Bytes(keyBlock.begin() + 2 * (m + k) + v, keyBlock.end()); }
};

// One protected record made with OpenSSL: MAC, padding, CBC encryption.
Bytes OpensslRecord(uint8_t type, const Bytes &data, const Bytes &macKey, const Bytes &key, Bytes *iv,
                    uint64_t sequence, bool sha, const EVP_CIPHER *cipher, int padding = -1) {
  // The MAC covers a 13-byte prefix that is not sent as such: sequence number 8, type 1, version 2
  // and the length of the data before MAC and padding.
  Bytes macInput(13);
  // High byte first: i = 0 takes the top eight bits, i = 7 the lowest.
  for (int i = 0; i < 8; ++i) macInput[i] = static_cast<uint8_t>(sequence >> (56 - 8 * i));
  macInput[8] = type;
  macInput[9] = 3;
  macInput[10] = 1;
  macInput[11] = static_cast<uint8_t>(data.size() >> 8);
  macInput[12] = static_cast<uint8_t>(data.size());
  macInput.insert(macInput.end(), data.begin(), data.end());
  uint8_t mac[20];
  unsigned int macLength = 0;
  HMAC(sha ? EVP_sha1() : EVP_md5(), macKey.data(), static_cast<int>(macKey.size()), macInput.data(),
       macInput.size(), mac, &macLength);
  Bytes plain = data;
  plain.insert(plain.end(), mac, mac + macLength);
  size_t b = static_cast<size_t>(EVP_CIPHER_block_size(cipher));
  // The smallest padding that fills the block once the length byte is counted. 5 data + 20 MAC =
  // 25 with a 16-byte block: 26 % 16 = 10, so 6. When nothing is missing, as with 31 and a block
  // of 8, the outer % turns 8 into 0. A padding of 0 or more passed in replaces this.
  size_t p = padding >= 0 ? static_cast<size_t>(padding) : (b - (plain.size() + 1) % b) % b;
  // p padding bytes and the length byte all carry the value p, hence p + 1 copies.
  plain.insert(plain.end(), p + 1, static_cast<uint8_t>(p));
  EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
  EVP_EncryptInit_ex(ctx, cipher, nullptr, key.data(), iv->data());
  // The TLS padding is already in place, so OpenSSL must not add its own. With whole blocks and
  // padding off, the update call yields all of the output and no final call is needed.
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  Bytes out(plain.size() + b);
  int n = 0;
  EVP_EncryptUpdate(ctx, out.data(), &n, plain.data(), static_cast<int>(plain.size()));
  EVP_CIPHER_CTX_free(ctx);
  out.resize(static_cast<size_t>(n));
  // TLS 1.0 chains CBC across records: the last ciphertext block is the next record's IV. Callers
  // must pass the same iv object on to the next record, in sending order.
  iv->assign(out.end() - static_cast<long>(b), out.end());
  Bytes record = {type, 3, 1, static_cast<uint8_t>(out.size() >> 8), static_cast<uint8_t>(out.size())};
  record.insert(record.end(), out.begin(), out.end());
  return record;
}

}  // namespace

TEST(TlsPrf, MatchesOpensslKdf) {
  struct Case {
    // An odd length matters because the secret is split into two halves that share the middle
    // byte: 47 gives two halves of 24. With length 1 both halves are that same byte.
    size_t secretLength;
    int outLength;
  } cases[] = {{48, 48}, {47, 104}, {13, 12}, {1, 20}};
  for (const auto &c : cases) {
    Bytes secret = Pattern(c.secretLength, 9), s1 = Pattern(32, 4), s2 = Pattern(32, 5);
    Bytes out(static_cast<size_t>(c.outLength));
    // The PRF works without a context, so null is passed.
    ASSERT_EQ(TlsPRF(nullptr, secret.data(), static_cast<int>(secret.size()), "master secret", s1.data(),
                     32, s2.data(), 32, out.data(), c.outLength),
              1);
    std::string label = "master secret";
    Bytes seed(label.begin(), label.end());
    // The kdf command takes a single seed, so label and both seeds are joined in the order in
    // which TlsPRF takes them.
    seed.insert(seed.end(), s1.begin(), s1.end());
    seed.insert(seed.end(), s2.begin(), s2.end());
    std::string oracle = tlstest::Run({"openssl", "kdf", "-keylen", std::to_string(c.outLength), "-kdfopt",
                                   "digest:MD5-SHA1", "-kdfopt", "hexsecret:" + tlstest::Hex(secret),
                                   "-kdfopt", "hexseed:" + tlstest::Hex(seed), "TLS1-PRF"});
    // The command's output goes through FromHex and back, so that its formatting does not affect
    // the comparison.
    EXPECT_EQ(tlstest::Hex(out), tlstest::Hex(tlstest::FromHex(oracle))) << c.secretLength;
  }
  // An empty secret uses empty HMAC keys for both halves (python3's hmac as the oracle).
  Bytes cr = Pattern(32, 4), sr = Pattern(32, 5);
  Bytes out(64);
  ASSERT_EQ(TlsPRF(nullptr, nullptr, 0, "client EAP encryption", cr.data(), 32, sr.data(), 32,
                   out.data(), 64),
            1);
  // p is the P_hash expansion: a is HMACed again each round, and HMAC(a + seed) is appended until
  // n bytes exist. The MD5 and SHA-1 streams are then XORed.
  std::string script =
      "import hmac,hashlib,sys\n"
      "seed=b'client EAP encryption'+bytes.fromhex(sys.argv[1])\n"
      "def p(h,n):\n"
      "  a=seed; out=b''\n"
      "  while len(out)<n:\n"
      "    a=hmac.new(b'',a,h).digest(); out+=hmac.new(b'',a+seed,h).digest()\n"
      "  return out[:n]\n"
      "print(bytes(x^y for x,y in zip(p(hashlib.md5,64),p(hashlib.sha1,64))).hex())\n";
  EXPECT_EQ(tlstest::Hex(out), tlstest::Hex(tlstest::FromHex(tlstest::Run({"python3", "-c", script, tlstest::Hex(cr) + tlstest::Hex(sr)}))));
  tlstest::LogCapture log;
  // A requested size of 0 is an error, not an empty success.
  EXPECT_EQ(TlsPRF(nullptr, cr.data(), 32, "x", nullptr, 0, nullptr, 0, out.data(), 0), 0);
  EXPECT_TRUE(log.Contains("Tls: Size requested from PRF is too small"));
}

TEST(TlsPrf, FastPrfMatchesRfc4851Construction) {
  // Each SHA-1 block hashes the previous block, the label with its zero byte, the seed, the total
  // output length in two bytes and a counter from 1. The first round has no previous block.
  // Because the length is hashed too, a shorter output is not a prefix of a longer one.
  std::string script =
      "import hmac,hashlib,sys\n"
      "key=bytes.fromhex(sys.argv[1]); s=sys.argv[2].encode()+b'\\0'+bytes.fromhex(sys.argv[3]); n=int(sys.argv[4])\n"
      "out=b''; t=b''; i=1\n"
      "while len(out)<n:\n"
      "  t=hmac.new(key,t+s+n.to_bytes(2,'big')+bytes([i]),hashlib.sha1).digest(); out+=t; i+=1\n"
      "print(out[:n].hex())\n";
  struct Case {
    std::string label;
    size_t seedLength;
    // The sizes cover a cut last block (48 of 60), an exact fit (60) and a fourth block (64 of
    // 80).
    int out;
  } cases[] = {{"PAC to master secret label hash", 64, 48},
               {"Inner Methods Compound Keys", 32, 60},
               {"Session Key Generating Function", 0, 64}};
  for (const auto &c : cases) {
    Bytes key = Pattern(40, 7), seed = Pattern(c.seedLength, 8), out(static_cast<size_t>(c.out));
    ASSERT_EQ(FastPRF(nullptr, key.data(), 40, c.label.c_str(), seed.data(),
                      static_cast<int>(seed.size()), out.data(), c.out),
              1);
    std::string oracle = tlstest::Run({"python3", "-c", script, tlstest::Hex(key), c.label, tlstest::Hex(seed),
                                   std::to_string(c.out)});
    EXPECT_EQ(tlstest::Hex(out), tlstest::Hex(tlstest::FromHex(oracle))) << c.label;
  }
  Bytes key(32), big(240), out(16);
  // A seed of 240 bytes is refused, whereas the 64-byte one above is accepted.
  EXPECT_EQ(FastPRF(nullptr, key.data(), 32, "x", big.data(), 240, out.data(), 16), 0);
}

TEST(TlsContext, SuiteOffers) {
  TlsContext *c = nullptr;
  ASSERT_EQ(TlsNewContext(13, &c), 1);
  // Captures c by reference, so it goes on working after c is pointed at another context below.
  auto codes = [&] {
    std::string s;
    // The count is in suites, not bytes; each suite takes two.
    for (int i = 0; i < c->cipher_suite_count; ++i) s += tlstest::Hex(c->cipher_suites + 2 * i, 2) + " ";
    return s;
  };
  EXPECT_EQ(codes(), "002f 0033 000a 0005 0004 ");
  struct Case {
    // One bit per suite, while the order of the list stays the same whatever the mask: 50 = 32 +
    // 16 + 2 gives 002f, 0033, 0005, and 8 alone gives 0034.
    uint32_t mask;
    std::string list;
  } cases[] = {{50, "002f 0033 0005 "}, {23, "002f 000a 0005 0004 "}, {8, "0034 "}, {0, ""}, {63, "002f 0033 000a 0005 0004 0034 "}};
  for (const auto &k : cases) {
    // Each call replaces the whole offer, so the masks can run one after another on the same
    // context, and 0 empties it.
    TlsSetCiphersuites(c, k.mask);
    EXPECT_EQ(codes(), k.list) << k.mask;
  }
  TlsFreeContext(c);
  ASSERT_EQ(TlsNewContext(43, &c), 1);
  EXPECT_EQ(codes(), "0034 0033 ");
  TlsFreeContext(c);
  ASSERT_EQ(TlsNewContext(4, &c), 1);
  // For this type no list is allocated at all, so the pointer must not be read without looking at
  // the count.
  EXPECT_EQ(c->cipher_suites, nullptr);
  EXPECT_EQ(c->cipher_suite_count, 0);
  TlsFreeContext(c);
  tlstest::LogCapture log;
  EXPECT_EQ(TlsFreeContext(nullptr), 0);
  EXPECT_TRUE(log.Contains("Tls: Invalid context to free"));
}

TEST(TlsRecords, SplittingPlainRecords) {
  TlsContext *c = nullptr;
  ASSERT_EQ(TlsNewContext(13, &c), 1);
  auto record = [](uint8_t type, size_t n, uint8_t minor = 1) {
    Bytes r = {type, 3, minor, static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)};
    Bytes body = Pattern(n, type);
    r.insert(r.end(), body.begin(), body.end());
    return r;
  };
  // The two handshake records of 10 and 5 bytes are separated by other types, yet their bodies are
  // joined into one run of 15.
  Bytes flight = record(22, 10);
  Bytes alert = record(21, 2), app = record(23, 0), hs2 = record(22, 5);
  flight.insert(flight.end(), alert.begin(), alert.end());
  flight.insert(flight.end(), app.begin(), app.end());
  flight.insert(flight.end(), hs2.begin(), hs2.end());
  // Four bytes are fewer than the five of a record header. They are ignored and the call still
  // succeeds.
  flight.insert(flight.end(), {22, 3, 1, 0});  // stray bytes that cannot hold a header
  HigherProtocolData d;
  ASSERT_EQ(TlsParseRecords(c, flight.data(), static_cast<uint32_t>(flight.size()), &d), 1);
  EXPECT_EQ(d.handshake_length, 15u);
  EXPECT_EQ(d.alert_length, 2u);
  EXPECT_EQ(d.application_data_length, 0u);
  EXPECT_EQ(d.application_data, nullptr);
  TlsFreeHigherProtocolData(&d);

  struct Case {
    Bytes bytes;
    // A wrong version has its own result, 8, apart from 0 for other bad input. The largest
    // accepted length is 16384 + 2048 = 18432.
    int result;
    const char *log;
  } cases[] = {
      {record(22, 18432), 1, nullptr},
      {record(22, 18433), 0, "Tls: Received chunk with length > 2^14 + 2048"},
      {record(22, 4, 0), 8, "version other than { 3, 1 }"},
      {record(22, 4, 2), 8, "version other than { 3, 1 }"},
      {record(24, 4), 0, "Tls: Received data of unknown type"},
      {Bytes{22, 3, 1, 0, 9, 1, 2}, 0, "Tls: Received bad TLS data"},
  };
  for (const auto &k : cases) {
    tlstest::LogCapture log;
    // The version text goes to stderr and not to the log, so descriptor 2 is pointed at a pipe
    // during the call. The flush before the switch keeps earlier output out of the pipe, and the
    // one after the call pushes the new text into it.
    int err[2];
    ASSERT_EQ(pipe(err), 0);
    fflush(stderr);
    int saved = dup(2);
    dup2(err[1], 2);
    int rc = TlsParseRecords(c, k.bytes.data(), static_cast<uint32_t>(k.bytes.size()), &d);
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    // The last write end has to be closed before reading. Otherwise the read would block in cases
    // that print nothing.
    close(err[1]);
    char buf[256] = {};
    ssize_t got = read(err[0], buf, sizeof(buf) - 1);
    close(err[0]);
    EXPECT_EQ(rc, k.result);
    if (k.log) {
      EXPECT_TRUE(log.Contains(k.log)) << log.All();
    }
    if (rc == 8) {
      // A failed read returns -1, which as a size would be huge, so it counts as an empty string.
      EXPECT_NE(std::string(buf, got > 0 ? static_cast<size_t>(got) : 0).find("TLS Version values: { 03, 0"),
                std::string::npos);
    }
    TlsFreeHigherProtocolData(&d);
  }
  TlsFreeContext(c);
}

TEST(TlsRecords, ProtectionMatchesOpenssl) {
  struct Case {
    uint16_t suite;
    const EVP_CIPHER *cipher;
    size_t plaintext;
    // 5 + 20 + 7 = 32; 11 + 20 + 1 = 32; 0 + 20 + 12 = 32.
    size_t expectedCiphertext;
  } cases[] = {
      {TLS_RSA_WITH_AES_128_CBC_SHA, EVP_aes_128_cbc(), 5, 32},       // 6 padding + length byte
      {TLS_RSA_WITH_3DES_EDE_CBC_SHA, EVP_des_ede3_cbc(), 11, 32},    // 11+20 = 31: padding 0
      {TLS_RSA_WITH_AES_128_CBC_SHA, EVP_aes_128_cbc(), 0, 32},
  };
  for (const auto &k : cases) {
    Keyed keyed(k.suite);
    TlsContext *tls = keyed.tls;
    Bytes data = Pattern(k.plaintext, 11);
    // Two records in one call and one in a second: CBC chains across records and calls.
    uint8_t *buffer = nullptr;
    uint32_t length = 0;
    // Switched on by hand here; in a real exchange TlsAddChangeCipherSpec does it.
    tls->write_protection_active = 1;
    // The calls append to the same buffer. The second record is encrypted with the last ciphertext
    // block of the first as its IV.
    ASSERT_EQ(TlsAddApplicationData(tls, data.data(), static_cast<uint32_t>(data.size()), &buffer, &length), 1);
    ASSERT_EQ(TlsAddApplicationData(tls, data.data(), static_cast<uint32_t>(data.size()), &buffer, &length), 1);
    Bytes iv = keyed.ClientIV();
    Bytes expected = OpensslRecord(23, data, keyed.ClientMac(), keyed.ClientKey(), &iv, 0, true, k.cipher);
    EXPECT_EQ(expected.size(), 5 + k.expectedCiphertext);
    // The first OpensslRecord call has already moved iv on; only the sequence number is given by
    // hand.
    Bytes second = OpensslRecord(23, data, keyed.ClientMac(), keyed.ClientKey(), &iv, 1, true, k.cipher);
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(tlstest::Hex(buffer, length), tlstest::Hex(expected));
    free(buffer);

    // The server's side: a change-cipher-spec record turns on protection for the records after it.
    Bytes serverIv = keyed.ServerIV();
    Bytes flight = {20, 3, 1, 0, 1, 1};
    // Protection starts off, so the parser has to switch it on in mid-flight or the two records
    // after the change would be taken as plain bytes.
    tls->read_protection_active = 0;
    // Numbering starts at 0 with the first protected record; the change-cipher-spec record does
    // not count.
    Bytes fin = OpensslRecord(22, data, keyed.ServerMac(), keyed.ServerKey(), &serverIv, 0, true, k.cipher);
    Bytes app = OpensslRecord(23, data, keyed.ServerMac(), keyed.ServerKey(), &serverIv, 1, true, k.cipher);
    flight.insert(flight.end(), fin.begin(), fin.end());
    flight.insert(flight.end(), app.begin(), app.end());
    HigherProtocolData d;
    ASSERT_EQ(TlsParseRecords(tls, flight.data(), static_cast<uint32_t>(flight.size()), &d), 1);
    EXPECT_EQ(Bytes(d.handshake, d.handshake + d.handshake_length), data);
    EXPECT_EQ(Bytes(d.application_data, d.application_data + d.application_data_length), data);
    EXPECT_EQ(d.change_cipher_spec_length, 1u);
    // Byte 7 is the low end of the big-endian counter, which now stands at two protected records.
    EXPECT_EQ(tls->read_sequence_number[7], 2);
    TlsFreeHigherProtocolData(&d);

    // A bad MAC and a bad padding end the parse.
    struct Fault {
      int padding;
      bool flipMac;
      const char *log;
    } faults[] = {{-1, true, "Tls: MAC doesn't match"}};
    for (const auto &f : faults) {
      // The records above have moved the sequence number and cipher state of the outer context, so
      // each fault needs new ones.
      Keyed fresh(k.suite);
      fresh.tls->read_protection_active = 1;
      Bytes ivf = fresh.ServerIV();
      Bytes macKey = fresh.ServerMac();
      // One flipped key bit changes the MAC but leaves the padding valid, so the parse gets as far
      // as the MAC comparison.
      if (f.flipMac) macKey[0] ^= 1;
      Bytes bad = OpensslRecord(23, data, macKey, fresh.ServerKey(), &ivf, 0, true, k.cipher, f.padding);
      tlstest::LogCapture log;
      EXPECT_EQ(TlsParseRecords(fresh.tls, bad.data(), static_cast<uint32_t>(bad.size()), &d), 0);
      EXPECT_TRUE(log.Contains(f.log)) << log.All();
      EXPECT_TRUE(log.Contains("Tls: Cannot decrypt and verify fragment"));
      // A refused record does not advance the sequence number.
      EXPECT_EQ(fresh.tls->read_sequence_number[7], 0);
      TlsFreeHigherProtocolData(&d);
    }
  }
}

TEST(TlsRecords, PaddingFaults) {
  struct Case {
    // Of the 32 plaintext bytes, 25 to 30 are padding and 31 is the length byte. Index 27 breaks
    // one padding byte; index 31 makes the padding length 200, more than the record holds.
    size_t index;
    uint8_t value;
    const char *log;
  } cases[] = {
      {27, 5, "Tls: Incorrect padding of server's message"},
      {31, 200, "Tls: Server's message padding out of bounds"},
  };
  for (const auto &k : cases) {
    Keyed keyed(TLS_RSA_WITH_AES_128_CBC_SHA);
    keyed.tls->read_protection_active = 1;
    // Plaintext 5 + MAC 20 + padding 6 + length byte; one byte altered before encryption.
    Bytes data = Pattern(5, 1);
    // Sequence number 0, type 23, version 3 1 and data length 5: the prefix for the first record
    // of a new context.
    Bytes macInput = {0, 0, 0, 0, 0, 0, 0, 0, 23, 3, 1, 0, 5};
    macInput.insert(macInput.end(), data.begin(), data.end());
    uint8_t mac[20];
    unsigned int ml;
    Bytes mk = keyed.ServerMac();
    HMAC(EVP_sha1(), mk.data(), 20, macInput.data(), macInput.size(), mac, &ml);
    Bytes plain = data;
    plain.insert(plain.end(), mac, mac + 20);
    plain.insert(plain.end(), 7, 6);
    // Done after the MAC was computed, so data and MAC still agree and the padding is the only
    // fault.
    plain[k.index] = k.value;
    Bytes key = keyed.ServerKey(), iv = keyed.ServerIV();
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, key.data(), iv.data());
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    Bytes out(32);
    int n;
    EVP_EncryptUpdate(ctx, out.data(), &n, plain.data(), 32);
    EVP_CIPHER_CTX_free(ctx);
    Bytes record = {23, 3, 1, 0, 32};
    record.insert(record.end(), out.begin(), out.end());
    tlstest::LogCapture log;
    HigherProtocolData d;
    EXPECT_EQ(TlsParseRecords(keyed.tls, record.data(), static_cast<uint32_t>(record.size()), &d), 0);
    EXPECT_TRUE(log.Contains(k.log)) << log.All();
    TlsFreeHigherProtocolData(&d);
  }
}

TEST(TlsRecords, ApplicationDataSizesAndFixedRecords) {
  TlsContext *c = nullptr;
  ASSERT_EQ(TlsNewContext(21, &c), 1);
  struct Case {
    size_t bytes;
    // Data is cut at 16384 bytes per record: 40000 = 2 * 16384 + 7232. Empty data still makes one
    // record with an empty body.
    std::vector<size_t> records;
  } cases[] = {{16384, {16384}}, {16385, {16384, 1}}, {0, {0}}, {40000, {16384, 16384, 7232}}};
  for (const auto &k : cases) {
    Bytes data = Pattern(k.bytes, 3);
    // Starts with three bytes of other content, so that the records have to be appended behind
    // them. The block comes from malloc, as it is handed over to be grown and later released with
    // free.
    uint8_t *buffer = static_cast<uint8_t *>(malloc(3));
    memcpy(buffer, "abc", 3);
    uint32_t length = 3;
    ASSERT_EQ(TlsAddApplicationData(c, data.data(), static_cast<uint32_t>(data.size()), &buffer, &length), 1);
    std::vector<size_t> seen;
    uint32_t at = 3;
    // Walks from header to header by the lengths they give. Ending exactly at length shows that no
    // stray bytes lie between or after the records.
    while (at + 5 <= length) {
      EXPECT_EQ(buffer[at], 23);
      size_t n = static_cast<size_t>(buffer[at + 3]) << 8 | buffer[at + 4];
      seen.push_back(n);
      at += 5 + static_cast<uint32_t>(n);
    }
    EXPECT_EQ(at, length);
    EXPECT_EQ(seen, k.records) << k.bytes;
    free(buffer);
  }
  uint8_t *buffer = nullptr;
  uint32_t length = 0;
  ASSERT_EQ(TlsAddChangeCipherSpec(c, &buffer, &length), 1);
  // Returns 0 although the alert record is appended, so the result cannot be read like that of
  // TlsAddChangeCipherSpec.
  EXPECT_EQ(TlsAddAlert(c, &buffer, &length, 40, 2), 0);
  // The alert's body is level first, then description: 02 28 for the arguments 40 and 2, which are
  // passed the other way round.
  EXPECT_EQ(tlstest::Hex(buffer, length), "14030100010115030100020228");
  EXPECT_EQ(c->write_protection_active, 1u);
  free(buffer);
  // With an unknown cipher this call returns 0, where TlsAddHandshake returns
  // kTlsUnknownBulkCipher.
  c->bulk_cipher_algorithm = 9;
  buffer = nullptr;
  length = 0;
  EXPECT_EQ(TlsAddApplicationData(c, nullptr, 0, &buffer, &length), 0);
  TlsFreeContext(c);
}

TEST(TlsRecords, KeyScheduleOnceAndDecryptorBackup) {
  Keyed keyed(TLS_RSA_WITH_AES_128_CBC_SHA);
  TlsContext *tls = keyed.tls;
  // Copied before the second sGenerateKeys call, to show that a refused call leaves the existing
  // secrets as they were.
  Bytes before(tls->write_MAC_secret, tls->write_MAC_secret + 20);
  EXPECT_EQ(before, keyed.ClientMac());
  tlstest::LogCapture log;
  EXPECT_EQ(sGenerateKeys(tls), 0);
  EXPECT_TRUE(log.Contains("Tls: GenerateKeys: some keys are already created"));
  EXPECT_EQ(Bytes(tls->write_MAC_secret, tls->write_MAC_secret + 20), before);

  // Backup and reset make a repeated ciphertext decrypt as before.
  Bytes block = Pattern(16, 5), first = block, second = block;
  // Decrypting moves the CBC chain on, so without the reset the same block would come out
  // differently the second time. Decrypt works in place, hence the two copies of the block.
  ASSERT_EQ(TlsBackupDecryptor(tls), 1);
  ASSERT_EQ(tls->read_cipher->Decrypt(first.data(), 16), 1);
  ASSERT_EQ(TlsResetDecryptor(tls), 1);
  ASSERT_EQ(tls->read_cipher->Decrypt(second.data(), 16), 1);
  EXPECT_EQ(first, second);

  TlsContext *bare = nullptr;
  ASSERT_EQ(TlsNewContext(13, &bare), 1);
  // Nothing was backed up on this context, so there is nothing to go back to and the call fails.
  EXPECT_EQ(TlsResetDecryptor(bare), 0);
  bare->eap_type = 7;
  bare->hash_size = 20;
  EXPECT_EQ(sGenerateKeys(bare), 0);
  TlsFreeContext(bare);
}

TEST(TlsRecords, StreamCipherRecordsMatchOpenssl) {
  // RC4 comes from OpenSSL's legacy provider, loaded into a library context of this test's own:
  // loading providers into the process's default context (and unloading them) would leave it
  // without its default provider for the tests that run after this one.
  OSSL_LIB_CTX *library = OSSL_LIB_CTX_new();
  OSSL_PROVIDER *legacy = OSSL_PROVIDER_load(library, "legacy");
  OSSL_PROVIDER *base = OSSL_PROVIDER_load(library, "default");
  EVP_CIPHER *rc4 = EVP_CIPHER_fetch(library, "RC4", nullptr);
  if (!rc4) {
    // Either load may have failed, so each is checked for null. Providers are unloaded before the
    // library context they belong to is freed.
    if (legacy) OSSL_PROVIDER_unload(legacy);
    if (base) OSSL_PROVIDER_unload(base);
    OSSL_LIB_CTX_free(library);
    GTEST_SKIP() << "RC4 is not available from this OpenSSL";
  }
  struct Case {
    uint16_t suite;
    bool sha;
  } cases[] = {{TLS_RSA_WITH_RC4_128_SHA, true}, {TLS_RSA_WITH_RC4_128_MD5, false}};
  for (const auto &k : cases) {
    Keyed keyed(k.suite);
    TlsContext *tls = keyed.tls;
    Bytes data = Pattern(21, 4);
    uint8_t *buffer = nullptr;
    uint32_t length = 0;
    tls->write_protection_active = 1;
    ASSERT_EQ(TlsAddApplicationData(tls, data.data(), 21, &buffer, &length), 1);
    ASSERT_EQ(TlsAddApplicationData(tls, data.data(), 21, &buffer, &length), 1);
    // The keystream runs on across records.
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    Bytes key = keyed.ClientKey();
    // Set up once, outside the record loop; a new setup for each record would restart the
    // keystream. RC4 takes no IV.
    EVP_EncryptInit_ex(ctx, rc4, nullptr, key.data(), nullptr);
    Bytes expected;
    for (uint64_t seq = 0; seq < 2; ++seq) {
      // Two records are made, so the low byte is enough for the sequence number.
      Bytes macInput = {0, 0, 0, 0, 0, 0, 0, static_cast<uint8_t>(seq), 23, 3, 1, 0, 21};
      macInput.insert(macInput.end(), data.begin(), data.end());
      uint8_t mac[20];
      unsigned int ml = 0;
      Bytes mk = keyed.ClientMac();
      HMAC(k.sha ? EVP_sha1() : EVP_md5(), mk.data(), static_cast<int>(mk.size()), macInput.data(),
           macInput.size(), mac, &ml);
      Bytes plain = data;
      // A stream cipher needs no padding: the body is 21 + 20 = 41 bytes with SHA-1 and 21 + 16 =
      // 37 with MD5.
      plain.insert(plain.end(), mac, mac + ml);
      Bytes out(plain.size());
      int n = 0;
      EVP_EncryptUpdate(ctx, out.data(), &n, plain.data(), static_cast<int>(plain.size()));
      expected.insert(expected.end(), {23, 3, 1, 0, static_cast<uint8_t>(plain.size())});
      expected.insert(expected.end(), out.begin(), out.end());
    }
    EVP_CIPHER_CTX_free(ctx);
    EXPECT_EQ(tlstest::Hex(buffer, length), tlstest::Hex(expected)) << k.suite;
    free(buffer);
    // A record shorter than its MAC is refused.
    tls->read_protection_active = 1;
    // Three body bytes, fewer than the 16 or 20 of either MAC.
    Bytes tiny = {23, 3, 1, 0, 3, 1, 2, 3};
    HigherProtocolData d;
    tlstest::LogCapture log;
    EXPECT_EQ(TlsParseRecords(tls, tiny.data(), static_cast<uint32_t>(tiny.size()), &d), 0);
    EXPECT_TRUE(log.Contains("Tls: Server's message is shorter than its MAC"));
    TlsFreeHigherProtocolData(&d);
  }
  // Released in the reverse order of creation: the cipher, the providers, then the library context
  // that holds them.
  EVP_CIPHER_free(rc4);
  OSSL_PROVIDER_unload(legacy);
  OSSL_PROVIDER_unload(base);
  OSSL_LIB_CTX_free(library);
}
