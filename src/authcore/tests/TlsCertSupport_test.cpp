// Certificate and key parsing checked against the openssl command line and python3's ssl module.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "TlsTestSupport.h"
#include "authcore/CertSupport.h"
#include "authcore/Rsa.h"
#include "authcore/SplitSupplicant.h"

using tlstest::Bytes;

namespace {

// Checks the certificate, key and signature code against outside answers, mostly from the openssl
// command line and python3, and against tables of good and refused input. The Fixture makes the
// test certificates and several forms of the client key, and F() shares that one instance between
// tests, some of which add files of their own to its folder. Decode ties a record to
// X509v3CertDelete, while records made from files, PEM text or buffers are released by hand. The
// last test ends with 500 rounds of randomly damaged keys and certificates.
struct Fixture {
  tlstest::TempFolder dir;
  tlstest::Pki pki{dir};
  Fixture() {
    pki.Make();
    tlstest::RunOk({"openssl", "rsa", "-in", dir / "client.key", "-traditional", "-outform", "DER", "-out",
                dir / "client.key.der"});
    tlstest::RunOk({"openssl", "rsa", "-in", dir / "client.key", "-traditional", "-des3", "-passout",
                "pass:open sesame", "-out", dir / "client.enc.pem"});
    tlstest::RunOk({"openssl", "rsa", "-in", dir / "client.key", "-traditional", "-aes128", "-passout",
                "pass:open sesame", "-out", dir / "client.aes.pem"});
  }
};

Fixture &F() {
  // Built on first use, so the slow key generation runs once however many tests ask for it.
  static Fixture f;  // removed with its folder at exit
  return f;
}

using RecordPtr = std::unique_ptr<X509v3CertRecord, void (*)(X509v3CertRecord *)>;
RecordPtr Decode(const Bytes &der) {
  // A refused certificate gives a null pointer, for which unique_ptr does not call the deleter, so
  // callers can simply test the result as a boolean.
  return RecordPtr(X509v3CertDecode(der.data(), static_cast<uint32_t>(der.size())), X509v3CertDelete);
}

std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

}  // namespace

TEST(TlsBerReaders, TagsAndLengths) {
  // The first byte holds the class in two bits, the constructed flag in one and the tag in five:
  // 0xA3 is class 2, constructed, tag 3. Five set tag bits mean that the number follows in groups
  // of seven bits, so 0x81 0x01 gives 1 * 128 + 1 = 129. A result of -1 is a refusal.
  struct TagCase {
    Bytes in;
    int consumed;
    int cls, cons;
    uint32_t tag;
  } tags[] = {
      {{0x30}, 1, 0, 1, 16},
      {{0xA3, 0x00}, 1, 2, 1, 3},
      {{0x1F, 0x81, 0x01}, 3, 0, 0, 129},
      {{0x9F, 0x1F}, 2, 2, 0, 31},
      {{0x1F, 0x81}, -1, 0, 0, 0},                    // cut short
      {{0x1F, 0x81, 0x81, 0x81, 0x81, 0x01}, -1, 0, 0, 0},  // more than four bytes
      {{}, -1, 0, 0, 0},
  };
  for (const auto &c : tags) {
    int cls = -1, cons = -1;
    uint32_t tag = 0;
    int n = BERDecodeTag(c.in.data(), static_cast<uint32_t>(c.in.size()), &cls, &cons, &tag);
    EXPECT_EQ(n, c.consumed) << tlstest::Hex(c.in);
    if (n > 0) {
      EXPECT_EQ(cls, c.cls);
      EXPECT_EQ(cons, c.cons);
      EXPECT_EQ(tag, c.tag);
    }
  }
  // A first byte below 0x80 is the length itself; otherwise its low bits count the length bytes
  // that follow, so 0x82 0x01 0x00 is 256 in three bytes. Four length bytes are the most accepted.
  // A lone 0x80, the indefinite form, is taken as one byte with length 0.
  struct LengthCase {
    Bytes in;
    int consumed;
    uint32_t length;
  } lengths[] = {
      {{0x7F}, 1, 127},     {{0x81, 0x80}, 2, 128}, {{0x82, 0x01, 0x00}, 3, 256},
      {{0x80}, 1, 0},       {{0x85, 1, 2, 3, 4, 5}, -1, 0}, {{0x82, 0x01}, -1, 0},
      {{}, -1, 0},          {{0x84, 0x01, 0x02, 0x03, 0x04}, 5, 0x01020304},
  };
  for (const auto &c : lengths) {
    // Starting from a value that is not zero shows that the reader really stores the 0 expected
    // for 0x80.
    uint32_t length = 0xFFFFFFFF;
    int n = BERDecodeLength(c.in.data(), static_cast<uint32_t>(c.in.size()), &length);
    EXPECT_EQ(n, c.consumed) << tlstest::Hex(c.in);
    if (n > 0) {
      EXPECT_EQ(length, c.length);
    }
  }
}

TEST(TlsBerReaders, DigestInfo) {
  // Builds SEQUENCE { SEQUENCE { OID, NULL }, OCTET STRING } from the inside out, because each
  // length has to be known before its header is written. All lengths are single bytes, so the
  // contents must stay below 128; SHA-256, the largest here, needs 49. The digest bytes count up
  // from 1, which is why digest[0] is expected to be 1.
  auto make = [](const Bytes &oid, size_t digestLength) {
    Bytes inner = {0x06, static_cast<uint8_t>(oid.size())};
    inner.insert(inner.end(), oid.begin(), oid.end());
    inner.push_back(0x05);
    inner.push_back(0x00);
    Bytes d = {0x30, static_cast<uint8_t>(inner.size())};
    d.insert(d.end(), inner.begin(), inner.end());
    d.push_back(0x04);
    d.push_back(static_cast<uint8_t>(digestLength));
    for (size_t i = 0; i < digestLength; ++i) d.push_back(static_cast<uint8_t>(i + 1));
    Bytes out = {0x30, static_cast<uint8_t>(d.size())};
    out.insert(out.end(), d.begin(), d.end());
    return out;
  };
  Bytes md5 = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x02, 0x05};
  Bytes sha1 = {0x2B, 0x0E, 0x03, 0x02, 0x1A};
  Bytes sha256 = {0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x01};
  // A known OID with a digest of the wrong size, such as SHA-1 with 16 bytes, still parses with
  // result 0 but reports kMpDigestNone, so a caller has to look at the algorithm as well as the
  // result.
  struct Case {
    Bytes in;
    int result;
    uint32_t algorithm;
  } cases[] = {
      {make(md5, 16), 0, kMpDigestMD5},      {make(sha1, 20), 0, kMpDigestSHA1},
      {make(sha256, 32), 0, kMpDigestSHA256}, {make(sha1, 16), 0, kMpDigestNone},
      {make(sha256, 20), 0, kMpDigestNone},
  };
  for (const auto &c : cases) {
    MpDigestInfo info;
    // The fill shows that the parser clears what it does not use: digest[63] lies beyond the
    // longest digest here, 32 bytes, and must come back as 0.
    memset(&info, 0xAA, sizeof(info));
    ASSERT_EQ(MpDigestInfoParse(c.in.data(), static_cast<uint32_t>(c.in.size()), &info), c.result);
    EXPECT_EQ(info.algorithm, c.algorithm);
    if (c.algorithm != kMpDigestNone) {
      EXPECT_EQ(info.digest[0], 1);
    }
    EXPECT_EQ(info.digest[63], 0);
  }
  Bytes bad = make(sha1, 20);
  bad[1] += 1;  // outer length not the input length - 2
  MpDigestInfo info;
  EXPECT_EQ(MpDigestInfoParse(bad.data(), static_cast<uint32_t>(bad.size()), &info), -1);
  Bytes cut = make(sha1, 20);
  cut.pop_back();
  EXPECT_EQ(MpDigestInfoParse(cut.data(), static_cast<uint32_t>(cut.size()), &info), -1);
  // Nine bytes end inside the object identifier, so the lengths read before it point past the end
  // of the input.
  EXPECT_EQ(MpDigestInfoParse(cut.data(), 9, &info), -1);
}

TEST(TlsCertSupport, CertificateDecodesFieldForField) {
  Fixture &f = F();
  Bytes der = tlstest::ReadBytes(f.dir / "server.der");
  RecordPtr rec = Decode(der);
  ASSERT_TRUE(rec);
  // Modulus and exponent.
  std::string modulus = tlstest::Run({"openssl", "x509", "-in", f.dir / "server.pem", "-noout", "-modulus"});
  std::vector<uint8_t> n, e;
  ASSERT_TRUE(certsupport::PublicKey(rec.get(), &n, &e));
  // The tool prints upper-case digits, so the text is lower-cased from index 8 on, just past
  // "Modulus=", before it is compared with Hex.
  EXPECT_EQ("Modulus=" + tlstest::Hex(n), [&] {
    std::string m = Trim(modulus);
    for (size_t i = 8; i < m.size(); ++i) m[i] = static_cast<char>(tolower(m[i]));
    return m;
  }());
  EXPECT_EQ(tlstest::Hex(e), "010001");
  const unsigned char *pm, *pe;
  uint32_t pml, pel;
  ASSERT_EQ(MpGetPublicKey(der.data(), static_cast<uint32_t>(der.size()), &pm, &pml, &pe, &pel), 0);
  EXPECT_EQ(Bytes(pm, pm + pml), n);
  EXPECT_EQ(Bytes(pe, pe + pel), e);
  // Serial number.
  std::string serial = Trim(tlstest::Run({"openssl", "x509", "-in", f.dir / "server.pem", "-noout", "-serial"}));
  Bytes s = certsupport::SerialNumber(rec.get());
  // DER puts a zero byte before a serial number whose top bit is set, and the printed number need
  // not show it. Leading zeros are therefore dropped on both sides, but one byte is kept so that a
  // serial of zero would still compare.
  std::string mine = tlstest::Hex(s);
  while (mine.size() > 2 && mine.compare(0, 2, "00") == 0) mine.erase(0, 2);
  std::string theirs = serial.substr(7);
  for (auto &c : theirs) c = static_cast<char>(tolower(c));
  while (theirs.size() > 2 && theirs.compare(0, 2, "00") == 0) theirs.erase(0, 2);
  EXPECT_EQ(mine, theirs);
  // Names, dates and alternative names through python3's decoder.
  std::string script =
      "import ssl,sys\n"
      "c=ssl._ssl._test_decode_cert(sys.argv[1])\n"
      "print(int(ssl.cert_time_to_seconds(c['notBefore'])))\n"
      "print(int(ssl.cert_time_to_seconds(c['notAfter'])))\n"
      "print(dict(x[0] for x in c['subject'])['commonName'])\n"
      "print(dict(x[0] for x in c['issuer'])['commonName'])\n"
      "print(c['subjectAltName'][0][1])\n";
  std::string py = tlstest::Run({"python3", "-c", script, f.dir / "server.pem"});
  std::istringstream lines(py);
  std::string from, to, cn, issuer, dns;
  std::getline(lines, from);
  std::getline(lines, to);
  std::getline(lines, cn);
  std::getline(lines, issuer);
  std::getline(lines, dns);
  int64_t notBefore = 0, notAfter = 0;
  ASSERT_TRUE(certsupport::NotBefore(rec.get(), &notBefore));
  ASSERT_TRUE(certsupport::NotAfter(rec.get(), &notAfter));
  EXPECT_EQ(notBefore, std::stoll(from));
  EXPECT_EQ(notAfter, std::stoll(to));
  EXPECT_EQ(certsupport::SubjectCommonNames(rec.get()), std::vector<std::string>{cn});
  EXPECT_EQ(certsupport::IssuerAttributes(rec.get(), "2.5.4.3"), std::vector<std::string>{issuer});
  EXPECT_EQ(certsupport::SubjectDnsNames(rec.get()), std::vector<std::string>{dns});
  // The field counts from zero, so 2 means X.509 version 3.
  EXPECT_EQ(certsupport::Version(rec.get()), 2);
  EXPECT_EQ(certsupport::SignatureAlgorithm(rec.get()), "1.2.840.113549.1.1.11");
  EXPECT_EQ(X509v3CertTimeValidityOK(rec.get()), 1);
  // Re-encoding gives the original bytes; the walkers find the signed part and the signature.
  uint32_t length = 0;
  ASSERT_EQ(X509v3CertEncode(rec.get(), nullptr, &length), 1);
  ASSERT_EQ(length, der.size());
  Bytes encoded(length);
  // The call that must fail gets its own variable, so that length still holds the right size for
  // the real call after it.
  uint32_t wrong = length - 1;
  EXPECT_EQ(X509v3CertEncode(rec.get(), encoded.data(), &wrong), 0);
  ASSERT_EQ(X509v3CertEncode(rec.get(), encoded.data(), &length), 1);
  EXPECT_EQ(encoded, der);
  const unsigned char *tbs, *sig;
  uint32_t tbsLength, sigLength;
  ASSERT_EQ(MpGetTbsCertificate(der.data(), static_cast<uint32_t>(der.size()), &tbsLength, &tbs), 0);
  ASSERT_EQ(MpGetIssuerSignature(der.data(), static_cast<uint32_t>(der.size()), &sigLength, &sig), 0);
  // The signed part starts right behind the outer SEQUENCE header, which takes four bytes here:
  // the tag, 0x82 and two length bytes.
  EXPECT_EQ(tbs, der.data() + 4);
  EXPECT_EQ(sig + sigLength, der.data() + der.size());
  // The signature is returned as the whole BIT STRING element: a 4-byte header, the byte that
  // counts unused bits, and 256 bytes from a 2048-bit key, 261 in all.
  EXPECT_EQ(sigLength, 4u + 1 + 256);
  // The CA's constraints.
  RecordPtr ca = Decode(f.pki.Der("ca"));
  ASSERT_TRUE(ca);
  bool isCA = false;
  long path = 0;
  uint32_t usage = 0;
  EXPECT_TRUE(certsupport::BasicConstraints(ca.get(), &isCA, &path));
  EXPECT_TRUE(isCA);
  EXPECT_TRUE(certsupport::KeyUsage(ca.get(), &usage));
  // Bit n of the mask stands for bit n of the KeyUsage extension; bit 5 is keyCertSign.
  EXPECT_TRUE(usage & (1u << 5));
  // isCA still holds true from the CA, so the check after this call also proves that the value is
  // overwritten for a certificate that is not one.
  EXPECT_TRUE(certsupport::BasicConstraints(rec.get(), &isCA, &path));
  EXPECT_FALSE(isCA);
}

TEST(TlsCertSupport, PemCertificates) {
  Fixture &f = F();
  std::string pem = tlstest::ReadText(f.dir / "server.pem");
  X509v3CertRecord *rec = X509v3CertDecodePEM(pem.data(), static_cast<uint32_t>(pem.size()));
  ASSERT_NE(rec, nullptr);
  std::vector<unsigned char> der;
  ASSERT_TRUE(certsupport::EncodeCertificate(rec, &der));
  EXPECT_EQ(der, tlstest::ReadBytes(f.dir / "server.der"));
  X509v3CertDelete(rec);
  // Half the text has lost its END line and part of the base64.
  std::string cut = pem.substr(0, pem.size() / 2);
  EXPECT_EQ(X509v3CertDecodePEM(cut.data(), static_cast<uint32_t>(cut.size())), nullptr);
  std::string damaged = pem;
  // With the 27-character BEGIN line and its newline at the start of the file, index 40 falls in
  // the first line of base64, where '!' is not a valid character.
  damaged[40] = '!';
  EXPECT_EQ(X509v3CertDecodePEM(damaged.data(), static_cast<uint32_t>(damaged.size())), nullptr);
}

TEST(TlsCertSupport, TruncatedOrDamagedDerIsRefused) {
  Bytes der = tlstest::ReadBytes(F().dir / "server.der");
  // The cuts leave a lone tag, a few header bytes, half the certificate, and everything but the
  // last byte. Even the last must fail, because the outer length then promises one byte more than
  // is there.
  for (size_t cut : {size_t{1}, size_t{10}, der.size() / 2, der.size() - 1}) {
    Bytes part(der.begin(), der.begin() + static_cast<long>(cut));
    EXPECT_FALSE(Decode(part)) << cut;
    const unsigned char *m, *e;
    uint32_t ml, el;
    EXPECT_EQ(MpGetPublicKey(part.data(), static_cast<uint32_t>(part.size()), &m, &ml, &e, &el), -1);
  }
  EXPECT_EQ(X509v3CertDecode(nullptr, 0), nullptr);
}

TEST(TlsCertSupport, FilesThroughTheWindow) {
  Fixture &f = F();
  tlstest::TempFolder dir;
  Bytes cert = tlstest::ReadBytes(f.dir / "client.der");
  Bytes key = tlstest::ReadBytes(f.dir / "client.key.der");
  tlstest::WriteText(dir / "whole.crt", std::string(cert.begin(), cert.end()));
  tlstest::WriteText(dir / "whole.key", std::string(key.begin(), key.end()));
  // The path is given without an extension; the function finds the certificate in whole.crt and
  // the key in whole.key.
  X509v3CertRecord *rec = X509v3CertFromFile((dir / "whole").c_str());
  ASSERT_NE(rec, nullptr);
  EXPECT_NE(rec->privateKey, nullptr);
  EXPECT_EQ(rec->publicKey, nullptr);
  Bytes keyDer;
  ASSERT_TRUE(certsupport::PrivateKeyDer(rec, &keyDer));
  EXPECT_EQ(keyDer, key);
  X509v3CertDelete(rec);

  tlstest::WriteText(dir / "nokey.crt", std::string(cert.begin(), cert.end()));
  // An empty key file is not an error: the certificate still loads and privateKey stays null, so
  // callers must check that pointer before they use the key.
  tlstest::WriteText(dir / "nokey.key", "");
  rec = X509v3CertFromFile((dir / "nokey").c_str());
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->privateKey, nullptr);
  X509v3CertDelete(rec);

  // A good key does not make up for a cut certificate; the whole load fails and returns null.
  tlstest::WriteText(dir / "cut.crt", std::string(cert.begin(), cert.begin() + 700));
  tlstest::WriteText(dir / "cut.key", std::string(key.begin(), key.end()));
  EXPECT_EQ(X509v3CertFromFile((dir / "cut").c_str()), nullptr);
  EXPECT_EQ(X509v3CertFromFile((dir / "missing").c_str()), nullptr);
}

TEST(TlsCertSupport, PemKeys) {
  Fixture &f = F();
  Bytes der = tlstest::ReadBytes(f.dir / "client.key.der");
  struct Case {
    std::string file;
    std::string passphrase;
    int result;
    std::string log;
  } cases[] = {
      {"client.key", "", 1, ""},
      {"client.enc.pem", "open sesame", 1, ""},
      {"client.aes.pem", "open sesame", 0, "PEM Parse Error : 2"},  // a 16-byte IV
      {"client.othercipher.pem", "open sesame", 0, "PEM decrypt Error : 1"},
  };
  {
    std::string enc = tlstest::ReadText(f.dir / "client.enc.pem");
    // Only the cipher name in the header changes, 12 characters for 7, while the 8-byte IV stays
    // as it was. The text therefore still parses and fails later, at the choice of cipher, with
    // decrypt error 1 and not parse error 2. The file has to exist before the loop below reads it.
    enc.replace(enc.find("DES-EDE3-CBC"), 12, "DES-CBC");
    tlstest::WriteText(f.dir / "client.othercipher.pem", enc);
  }
  for (const auto &c : cases) {
    tlstest::LogCapture log;
    std::string pem = tlstest::ReadText(f.dir / c.file);
    // The decoder is not told how large out is, so it is made as long as the PEM text. Base64
    // turns four characters into three bytes, so the key fits, and outLength carries a result
    // only.
    Bytes out(pem.size());
    uint32_t outLength = 0;
    EXPECT_EQ(X509v3PEMPrivateKeyDecode(pem.data(), static_cast<uint32_t>(pem.size()),
                                        c.passphrase.c_str(), out.data(), &outLength),
              c.result)
        << c.file;
    if (c.result) {
      out.resize(outLength);
      EXPECT_EQ(out, der) << c.file;
    } else {
      EXPECT_TRUE(log.Contains(c.log)) << log.All();
    }
  }
  // A wrong passphrase never yields the key (almost always padding error 5).
  {
    tlstest::LogCapture log;
    std::string pem = tlstest::ReadText(f.dir / "client.enc.pem");
    Bytes out(pem.size());
    uint32_t outLength = 0;
    int rc = X509v3PEMPrivateKeyDecode(pem.data(), static_cast<uint32_t>(pem.size()), "wrong",
                                       out.data(), &outLength);
    // The wrong key yields noise, and noise ends in valid padding by chance about once in 256
    // times. As the IV is new on each run, the test has to allow both results: either error 5 is
    // logged, or the returned bytes differ from the key and do not parse as one.
    if (rc == 0) {
      EXPECT_TRUE(log.Contains("PEM decrypt Error : 5")) << log.All();
    } else {
      out.resize(outLength);
      EXPECT_NE(out, der);
      MpPrivateKeyParts parts;
      EXPECT_NE(MpGetPrivateKeyParts(out.data(), outLength, &parts), 0);
    }
  }
  // Format errors: one header only, a bad IV, no end marker, base64 of a wrong length.
  std::string enc = tlstest::ReadText(f.dir / "client.enc.pem");
  std::string onlyProc = enc;
  // Removes the 9 characters of the header's name and leaves its value, so Proc-Type stands
  // without the DEK-Info header that has to go with it.
  onlyProc.erase(onlyProc.find("DEK-Info:"), 9);
  std::string shortIv = enc;
  size_t iv = shortIv.find("DES-EDE3-CBC,") + 13;
  // Two hex digits fewer leave an IV of 7 bytes where the cipher needs 8.
  shortIv.erase(iv, 2);
  std::string plain = tlstest::ReadText(f.dir / "client.key");
  std::string noEnd = plain.substr(0, plain.find("-----END"));
  std::string badBase64 = plain;
  // One more character right after the BEGIN line makes the base64 length something other than a
  // multiple of four.
  badBase64.insert(plain.find('\n') + 1, "A");
  for (const std::string &text : {onlyProc, shortIv, noEnd, badBase64}) {
    tlstest::LogCapture log;
    Bytes out(text.size() + 1);
    uint32_t outLength = 0;
    EXPECT_EQ(X509v3PEMPrivateKeyDecode(text.data(), static_cast<uint32_t>(text.size()), "open sesame",
                                        out.data(), &outLength),
              0);
    EXPECT_TRUE(log.Contains("PEM Parse Error : 2")) << log.All();
  }
}

TEST(TlsCertSupport, Base64AndKeyDerivation) {
  struct Case {
    std::string in;
    int result;
    std::string hex;
  } cases[] = {
      {"TWFu", 1, "4d616e"}, {"TWE=", 1, "4d61"}, {"TQ==", 1, "4d"},
      {"TWF", 0, ""},        {"TW!u", 0, ""},     {"", 1, ""},
  };
  for (const auto &c : cases) {
    uint8_t out[8];
    // The 99 shows that the count is written even for empty input, which succeeds with 0 bytes.
    uint32_t n = 99;
    ASSERT_EQ(base64_decode(c.in.data(), static_cast<uint32_t>(c.in.size()), out, &n), c.result) << c.in;
    if (c.result) {
      EXPECT_EQ(tlstest::Hex(out, n), c.hex) << c.in;
    }
  }
  // The traditional PEM derivation is EVP_BytesToKey with MD5 and one round.
  const uint8_t salt[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  uint8_t key[24];
  // One MD5 digest gives 16 bytes, so a 24-byte key also takes 8 bytes from a second digest,
  // computed over the first one, the passphrase and the salt. Asking for 24 covers that chaining,
  // which a 16-byte key would not.
  pem_generate_key("open sesame", salt, key, 24);
  std::string oracle = tlstest::Run({"openssl", "enc", "-des-ede3-cbc", "-P", "-md", "md5", "-pass",
                                 "pass:open sesame", "-S", "0102030405060708"});
  size_t at = oracle.find("key=");
  ASSERT_NE(at, std::string::npos) << oracle;
  // Skips "key=" and takes 48 hex digits, which are the 24 key bytes.
  std::string expected = oracle.substr(at + 4, 48);
  for (auto &c : expected) c = static_cast<char>(tolower(c));
  EXPECT_EQ(tlstest::Hex(key, 24), expected);
  uint8_t data[16] = {};
  uint8_t out[16];
  uint32_t outLength = sizeof(out);
  EXPECT_EQ(pem_decrypt(data, 16, 0x6601, "x", salt, 8, out, &outLength), 1);
  // 15 bytes are not a whole number of cipher blocks, which gives 3; the call before has a good
  // length but a cipher id that is not accepted, which gives 1.
  EXPECT_EQ(pem_decrypt(data, 15, 0x6603, "x", salt, 8, out, &outLength), 3);
}

TEST(TlsCertSupport, SignEncryptAndVerifyAgainstOpenssl) {
  Fixture &f = F();
  Bytes cert = tlstest::ReadBytes(f.dir / "client.der");
  Bytes key = tlstest::ReadBytes(f.dir / "client.key.der");
  // The key length is set through this separate call as well as passed to X509v3CertFromBuffers.
  // The two agree here, and again further down, where both are 20 for the broken key.
  setPrivKeyLen(static_cast<uint32_t>(key.size()));
  X509v3CertRecord *client = X509v3CertFromBuffers(cert.data(), static_cast<uint32_t>(cert.size()),
                                                   key.data(), static_cast<uint32_t>(key.size()));
  ASSERT_NE(client, nullptr);
  Bytes data(36);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
  uint32_t size = 0;
  ASSERT_EQ(X509v3CertSign(client, data.data(), 36, nullptr, &size), 1);
  EXPECT_EQ(size, 256u);
  Bytes signature(size);
  // One byte less than the 256-byte signature must be refused; the separate variable keeps size at
  // 256 for the call that follows.
  uint32_t small = 255;
  EXPECT_EQ(X509v3CertSign(client, data.data(), 36, signature.data(), &small), 0);
  ASSERT_EQ(X509v3CertSign(client, data.data(), 36, signature.data(), &size), 1);
  // This test releases records made from buffers with X509v3CertMyDelete, not with the
  // X509v3CertDelete that Decode attaches to its records.
  X509v3CertMyDelete(client);
  tlstest::WriteText(f.dir / "sig.bin", std::string(signature.begin(), signature.end()));
  std::string recovered = tlstest::Run({"openssl", "pkeyutl", "-verifyrecover", "-inkey",
                                    f.dir / "client.key", "-in", f.dir / "sig.bin"});
  // The tool undoes the RSA padding and returns what was signed. Getting the 36 bytes back
  // unchanged shows that they were signed as given, without a DigestInfo around them.
  EXPECT_EQ(Bytes(recovered.begin(), recovered.end()), data);

  RecordPtr server = Decode(tlstest::ReadBytes(f.dir / "server.der"));
  ASSERT_TRUE(server);
  uint32_t outLength = 0;
  ASSERT_EQ(X509v3CertEncrypt(server.get(), data.data(), 36, nullptr, &outLength), 1);
  Bytes encrypted(outLength);
  ASSERT_EQ(X509v3CertEncrypt(server.get(), data.data(), 36, encrypted.data(), &outLength), 1);
  // RSA encryption padding is random, so the ciphertext differs on each run and cannot be compared
  // with a fixed value; it is decrypted with the server's private key instead.
  tlstest::WriteText(f.dir / "ct.bin", std::string(encrypted.begin(), encrypted.end()));
  std::string plain = tlstest::Run({"openssl", "pkeyutl", "-decrypt", "-inkey", f.dir / "server.key",
                                "-in", f.dir / "ct.bin"});
  EXPECT_EQ(Bytes(plain.begin(), plain.end()), data);

  // A key that does not parse gives no signature.
  X509v3CertRecord *broken = X509v3CertFromBuffers(cert.data(), static_cast<uint32_t>(cert.size()),
                                                   key.data(), 20);
  setPrivKeyLen(20);
  // Starting at 5 shows that the failing call sets the size to 0 and does not leave the caller's
  // old value in place.
  uint32_t brokenSize = 5;
  EXPECT_EQ(X509v3CertSign(broken, data.data(), 36, nullptr, &brokenSize), 0);
  EXPECT_EQ(brokenSize, 0u);
  X509v3CertMyDelete(broken);
}

TEST(TlsCertSupport, SplitSigningAnnouncesTheSizeFromTheDataLength) {
  // The application holds the key: no key is read, and the size follows the data length.
  struct Restore {
    // The flag is shared and changes how X509v3CertSign works, so a destructor clears it however
    // the test ends; otherwise later signing tests would not use their own key.
    ~Restore() { SplitSupplicantInUse = 0; }
  } restore;
  SplitSupplicantInUse = 1;
  // The sizes fit (dataLength / 128 + 2) * 128 in whole numbers: 127 gives 2 * 128 = 256, 128
  // gives 3 * 128 = 384, and 300 gives 4 * 128 = 512. The pair 127 and 128 pins the step.
  const struct {
    uint32_t dataLength;
    uint32_t size;
  } cases[] = {{0, 256}, {36, 256}, {127, 256}, {128, 384}, {300, 512}};
  Bytes data(300, 0x5A);
  for (const auto &c : cases) {
    uint32_t size = 0;
    EXPECT_EQ(X509v3CertSign(nullptr, data.data(), c.dataLength, nullptr, &size), 1) << c.dataLength;
    EXPECT_EQ(size, c.size) << c.dataLength;
  }
  // Too little room for the announced size fails.
  Bytes signature(256);
  uint32_t small = 255;
  EXPECT_EQ(X509v3CertSign(nullptr, data.data(), 36, signature.data(), &small), 0);
}

TEST(TlsCertSupport, SignatureChecksRefuseWrongIssuerAndMd5) {
  Fixture &f = F();
  tlstest::TempFolder dir;
  // Make is not called on this Pki; its ca and md5 certificates come from the openssl commands
  // below, and Der is then asked for them by name.
  tlstest::Pki other(dir);
  // This CA gets a new key of its own, so the leaf must fail against it on the signature itself,
  // whatever the names say.
  tlstest::RunOk({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", dir / "ca.key",
              "-out", dir / "ca.pem", "-days", "30", "-subj", "/CN=Test Root CA", "-addext",
              "basicConstraints=critical,CA:TRUE"});
  // A certificate of the same CA key signed with MD5.
  tlstest::WriteText(dir / "md5.ext", "basicConstraints=CA:FALSE\n");
  tlstest::RunOk({"openssl", "x509", "-req", "-in", f.dir / "server.csr", "-CA", f.dir / "ca.pem", "-CAkey",
              f.dir / "ca.key", "-CAcreateserial", "-out", dir / "md5.pem", "-days", "10", "-md5",
              "-extfile", dir / "md5.ext"});
  RecordPtr leaf = Decode(tlstest::ReadBytes(f.dir / "server.der"));
  RecordPtr ca = Decode(f.pki.Der("ca"));
  RecordPtr impostor = Decode(other.Der("ca"));
  RecordPtr md5 = Decode(other.Der("md5"));
  ASSERT_TRUE(leaf && ca && impostor && md5);
  EXPECT_EQ(X509v3CertSignatureOk(leaf.get(), ca.get()), 1);
  EXPECT_EQ(X509v3CertSignatureOk(ca.get(), ca.get()), 1);
  EXPECT_EQ(X509v3CertSignatureOk(leaf.get(), impostor.get()), 0);
  EXPECT_EQ(certsupport::SignatureAlgorithm(md5.get()), "1.2.840.113549.1.1.4");
  // The real CA key made this signature, so a result of 0 here means that MD5 is refused, not that
  // the signature does not match.
  EXPECT_EQ(X509v3CertSignatureOk(md5.get(), ca.get()), 0);
}

TEST(TlsCertSupport, NameTextsAndTimes) {
  // The text comes out as UTF-8 whatever the string type. The surrogate pair D83D DE00 becomes
  // 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600, four bytes in UTF-8. 0x110000 is one past the last
  // code point, and 0xC3 must be followed by a byte from 0x80 to 0xBF, which 0x28 is not.
  struct Case {
    Bytes element;
    bool ok;
    std::string text;
  } cases[] = {
      {{0x0C, 0x02, 0xC3, 0xA9}, true, "\xC3\xA9"},            // UTF8String
      {{0x1E, 0x02, 0x00, 0xE9}, true, "\xC3\xA9"},            // BMPString
      {{0x1E, 0x04, 0xD8, 0x3D, 0xDE, 0x00}, true, "\xF0\x9F\x98\x80"},
      {{0x1C, 0x04, 0x00, 0x00, 0x00, 0xE9}, true, "\xC3\xA9"},  // UniversalString
      {{0x13, 0x02, 'o', 'k'}, true, "ok"},                    // PrintableString
      {{0x1E, 0x01, 0x00}, false, ""},                         // odd BMP length
      {{0x1C, 0x04, 0x00, 0x11, 0x00, 0x00}, false, ""},       // beyond Unicode
      {{0x0C, 0x02, 0xC3, 0x28}, false, ""},                   // broken UTF-8
      {{0x04, 0x01, 0x00}, false, ""},                         // not a string
  };
  for (const auto &c : cases) {
    std::string text;
    EXPECT_EQ(certsupport::DecodeDirectoryString(c.element.data(), c.element.size(), &text), c.ok)
        << tlstest::Hex(c.element);
    if (c.ok) {
      EXPECT_EQ(text, c.text);
    }
  }
  // A two-digit year from 50 on belongs to the 1900s and one below 50 to the 2000s. The cases sit
  // on both sides of that edge, and the last second of 2049 is exactly one less than the start of
  // 2050 in the four-digit form.
  struct TimeCase {
    std::string text;
    bool generalized;
    int64_t seconds;
  } times[] = {
      {"500101000000Z", false, -631152000},  // 1950
      {"491231235959Z", false, 2524607999},  // 2049
      {"700101000000Z", false, 0},
      {"20500101000000Z", true, 2524608000},
  };
  for (const auto &t : times) {
    int64_t s = 0;
    ASSERT_TRUE(certsupport::ParseAsn1Time(t.text.data(), t.text.size(), t.generalized, &s)) << t.text;
    EXPECT_EQ(s, t.seconds) << t.text;
  }
  int64_t s;
  // Refused in turn: a time without seconds, month 13, and an ending other than 'Z'.
  EXPECT_FALSE(certsupport::ParseAsn1Time("5001010000Z", 11, false, &s));
  EXPECT_FALSE(certsupport::ParseAsn1Time("501301000000Z", 13, false, &s));
  EXPECT_FALSE(certsupport::ParseAsn1Time("500101000000+", 13, false, &s));
}

TEST(TlsCertSupport, PrivateKeyParts) {
  Bytes key = tlstest::ReadBytes(F().dir / "client.key.der");
  MpPrivateKeyParts parts;
  ASSERT_EQ(MpGetPrivateKeyParts(key.data(), static_cast<uint32_t>(key.size()), &parts), 0);
  EXPECT_EQ(parts.part[kKeyPartVersion].length, 1u);
  EXPECT_EQ(parts.part[kKeyPartModulus].length, 257u);  // leading zero kept
  EXPECT_EQ(tlstest::Hex(parts.part[kKeyPartPublicExponent].data, parts.part[kKeyPartPublicExponent].length), "010001");
  const unsigned char *m, *d;
  uint32_t ml, dl;
  ASSERT_EQ(MpGetPrivateKey(key.data(), static_cast<uint32_t>(key.size()), &m, &ml, &d, &dl), 0);
  EXPECT_EQ(ml, 256u);
  // The parts keep the zero byte that DER puts before a modulus with its top bit set, 257 bytes,
  // while MpGetPrivateKey leaves it out, 256; so the comparison starts at data + 1.
  EXPECT_EQ(Bytes(m, m + ml), Bytes(parts.part[kKeyPartModulus].data + 1, parts.part[kKeyPartModulus].data + 257));
  // Parts are released after each successful parse and before the structure is used again. After a
  // refusal nothing is released; the null check on part[0] below goes with that.
  MpFreePrivateKeyParts(&parts);
  // Input longer than the SEQUENCE, an element cut short, a mistagged element.
  Bytes longer = key;
  // The outer length no longer matches the input size, and trailing bytes are not tolerated.
  longer.push_back(0);
  EXPECT_LT(MpGetPrivateKeyParts(longer.data(), static_cast<uint32_t>(longer.size()), &parts), 0);
  Bytes mistagged = key;
  // Index 4 is the tag of the version number, right behind the four bytes of the outer SEQUENCE
  // header.
  mistagged[4] = 0x04;  // first INTEGER becomes an OCTET STRING
  // The negative result depends on where parsing stopped. The test does not pin the exact value,
  // just the range from -4 to -36.
  int step = MpGetPrivateKeyParts(mistagged.data(), static_cast<uint32_t>(mistagged.size()), &parts);
  EXPECT_LT(step, -3);
  EXPECT_GE(step, -36);
  EXPECT_EQ(parts.part[0].data, nullptr);
  // Damaged keys and certificates: the readers refuse or answer, never read out of bounds.
  Bytes cert = tlstest::ReadBytes(F().dir / "client.der");
  // The fixed seed gives the same damage on each run, so a failing round can be repeated.
  std::mt19937 random(7);
  for (int round = 0; round < 500; ++round) {
    Bytes k = key, c = cert;
    // The XOR value lies between 1 and 255, never 0, so the chosen byte is certain to change.
    k[random() % k.size()] ^= static_cast<uint8_t>(1 + random() % 255);
    c[random() % c.size()] ^= static_cast<uint8_t>(1 + random() % 255);
    // The new size lies between 1 and the old size, so the input is never empty and is sometimes
    // left at full length.
    k.resize(random() % k.size() + 1);
    c.resize(random() % c.size() + 1);
    if (MpGetPrivateKeyParts(k.data(), static_cast<uint32_t>(k.size()), &parts) == 0) MpFreePrivateKeyParts(&parts);
    const unsigned char *p1, *p2;
    uint32_t l1, l2;
    // The results are ignored from here on, because a damaged input may still happen to parse;
    // either answer is acceptable.
    MpGetPrivateKey(k.data(), static_cast<uint32_t>(k.size()), &p1, &l1, &p2, &l2);
    MpGetTbsCertificate(c.data(), static_cast<uint32_t>(c.size()), &l1, &p1);
    MpGetIssuerSignature(c.data(), static_cast<uint32_t>(c.size()), &l1, &p1);
    MpDigestInfo info;
    // Starting in the middle of the certificate feeds the parser bytes that were not laid out as a
    // DigestInfo, with the length cut to what remains.
    MpDigestInfoParse(c.data() + c.size() / 2, static_cast<uint32_t>(c.size() - c.size() / 2), &info);
  }
}
