// Server trust (chains made by the openssl command line, judged link by link and against the
// configured anchors), the required-name rule, and the MS-MPPE key attributes.
#include <gtest/gtest.h>
#include <openssl/x509.h>

#include "TlsTestSupport.h"
#include "authcore/AuthcoreHandler.h"
#include "authcore/ServerTrust.h"

using tlstest::Bytes;

namespace {

// Builds real certificates with the openssl command line and checks the verdicts the trust code
// gives on them; also checks server name matching and the packing and unpacking of session keys.
// One fixture, made on first use, supplies certificates to the chain and anchor tests, which wrap
// them in a TLS-style list for the handler or pass them singly to the trust service. The anchor
// set and the evaluation time are set through free functions and outlive a single test, so each of
// those tests clears the anchors before adding its own and leaves them empty afterwards.
struct Chains {
  tlstest::TempFolder dir;
  // Pki keeps a reference to dir, so dir has to stay declared before it: members are constructed
  // in declaration order and destroyed in reverse.
  tlstest::Pki pki{dir};
  Chains() {
    // Must come first: it writes ca.pem and ca.key, which sign the certificates below, and
    // server.csr, which the MD5 certificate reuses.
    pki.Make("gw.example.net");
    const std::string ca = "basicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign,cRLSign\n";
    // Leaves only get the extensions they are given, so the intermediate needs the CA constraints
    // spelled out. It has to exist before leaf2, which is signed with its key.
    pki.Leaf("inter", "/CN=Intermediate CA", ca, "ca");
    pki.Leaf("leaf2", "/CN=gw.example.net", "subjectAltName=DNS:gw.example.net\n", "inter");
    // This one is marked as no CA, yet openssl still signs leaf3 with its key. That yields a link
    // whose signature is good but whose issuer is not entitled to sign.
    pki.Leaf("notca", "/CN=Not A CA", "basicConstraints=CA:FALSE\n", "ca");
    pki.Leaf("leaf3", "/CN=gw.example.net", "subjectAltName=DNS:gw.example.net\n", "notca");
    // Without a subjectAltName the host name stands only in the common name, which the "common
    // name only" case relies on.
    pki.Leaf("cnonly", "/CN=gw.example.net", "basicConstraints=CA:FALSE\n", "ca");
    tlstest::WriteText(dir / "md5.ext", "subjectAltName=DNS:gw.example.net\n");
    // Leaf() always signs with SHA-256, so the MD5 certificate is made directly, from the same
    // request and therefore the same key and subject as "server".
    tlstest::RunOk({"openssl", "x509", "-req", "-in", dir / "server.csr", "-CA", dir / "ca.pem", "-CAkey",
                dir / "ca.key", "-CAcreateserial", "-out", dir / "md5.pem", "-days", "10", "-md5",
                "-extfile", dir / "md5.ext"});
    tlstest::RunOk({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", dir / "other.key",
                "-out", dir / "other.pem", "-days", "30", "-subj", "/CN=Other Root", "-addext",
                "basicConstraints=critical,CA:TRUE"});
  }
  // Each call runs openssl again and returns a fresh vector. A pointer from c.Der(...).data() is
  // therefore good only until the end of the full expression that uses it.
  Bytes Der(const std::string &name) { return pki.Der(name); }
};

Chains &C() {
  static Chains c;  // removed with its folder at exit
  return c;
}

// Lays certificates out as in a TLS Certificate message, each behind a three-byte big-endian
// length, but without the total length in front. A 1000-byte certificate starts with 00 03 E8; no
// certificates give an empty list.
Bytes List(const std::vector<Bytes> &certs) {
  Bytes list;
  for (const Bytes &c : certs) {
    list.push_back(static_cast<uint8_t>(c.size() >> 16));
    list.push_back(static_cast<uint8_t>(c.size() >> 8));
    list.push_back(static_cast<uint8_t>(c.size()));
    list.insert(list.end(), c.begin(), c.end());
  }
  return list;
}

}  // namespace

// The required text is a list split at semicolons, and one matching entry is enough. An empty text
// accepts the name, while a null on either side refuses. In a quoted entry the stars separate
// pieces that must be found in order: "ab*bc" needs at least four characters, so "abc" fails.
TEST(TlsServerTrust, RequiredNameRule) {
  struct Case {
    const char *required;
    const char *name;
    int ok;
  } cases[] = {
      {"", "anything.example", 1},
      {nullptr, "auth", 0},
      {"auth", nullptr, 0},
      {"auth", "auth", 1},
      {"auth", "auth-gw1", 1},  // an unquoted entry is contained in the name
      {"gw1", "auth-gw1", 1},
      {"auth", "gw-aut", 0},
      {"example.net", "gw.example.net", 1},
      {"example.net", "gwexample.net", 1},
      {"example.net", "example.net.evil.org", 1},
      {"example.net", "example.org", 0},
      {"EXAMPLE.net", "GW.example.NET", 1},
      {"\"auth\"", "auth", 1},  // a quoted entry is a pattern as written
      {"\"auth\"", "auth-gw1", 0},
      {"\"*-gw1\"", "auth-gw1", 1},
      {"\"*-gw1\"", "gw1-auth", 0},
      {"\"a*b*c\"", "axxbyyc", 1},
      {"\"a*b*c\"", "axxbyycd", 0},
      {"\"a*b*c\"", "abc", 1},
      {"\"ab*bc\"", "abc", 0},  // the pieces may not overlap
      {"\"gw*\"", "gw.example.net", 1},
      {"\"gw*\"", "a.gw.example.net", 0},
      {"other.org;example.net", "gw.example.net", 1},
      {"other.org;;\"x*\"", "gw.example.net", 0},  // an empty entry is no entry
      {"other.org;\"gw.example.net\";", "gw.example.net", 1},
  };
  for (const auto &c : cases)
    EXPECT_EQ(AcceptableServerName(c.required, c.name), c.ok)
        << (c.required ? c.required : "(null)") << " / " << (c.name ? c.name : "(null)");
}

TEST(TlsServerTrust, KeyAttributes) {
  AuthcoreHandler h;
  // The halves get distinct ranges, 0 to 31 and 100 to 131, so a swapped or shifted half shows up
  // in the bytes read back.
  for (int i = 0; i < 32; ++i) {
    h.mskFirstHalf[i] = static_cast<uint8_t>(i);
    h.mskSecondHalf[i] = static_cast<uint8_t>(100 + i);
  }
  PPP_EAP_OUTPUT out{};
  EXPECT_EQ(h.PutGeneratedKeys(&out), 0u);
  // The output points into the handler's own array, so the handler must outlive any use of the
  // attributes.
  ASSERT_EQ(out.pUserAttributes, h.keyAttributes);
  // The nine bytes are vendor 0x137, type 16, length 0x34, two salt bytes and key length 0x20. The
  // length is 52: 4 for type, length and salt, plus 48 for the key length byte and 32 key bytes
  // padded to a multiple of 16.
  EXPECT_EQ(tlstest::Hex(static_cast<uint8_t *>(out.pUserAttributes[0].Value), 9), "0000013710340000" "20");
  // Type 0 ends the array after the two key attributes.
  EXPECT_EQ(out.pUserAttributes[2].raaType, 0u);
  uint8_t msk[64];
  // One byte short of the two 32-byte halves. The call still returns 0 but raises length to 64, so
  // the same call succeeds when repeated below.
  uint32_t length = 63;
  memset(msk, 0xCC, sizeof(msk));
  ASSERT_EQ(GetGeneratedKeys(&out, msk, &length), 0);
  EXPECT_EQ(length, 64u);
  EXPECT_EQ(msk[0], 0xCC);  // a small buffer is left untouched
  ASSERT_EQ(GetGeneratedKeys(&out, msk, &length), 0);
  EXPECT_EQ(msk[1], 1);
  EXPECT_EQ(msk[32], 100);
  EXPECT_EQ(GetGeneratedKeys(nullptr, msk, &length), -1);

  // The key starts at offset 9 and byte 8 holds its length. In the first row 9 + 2 is exactly the
  // 11 bytes given; in the last, 9 + 5 is beyond its 10.
  struct Case {
    uint32_t type;
    Bytes value;
    int result;
  } cases[] = {
      {26, {0, 0, 1, 0x37, 16, 6, 0, 0, 2, 0xAA, 0xBB}, 0},
      {26, {0, 0, 0, 9, 16, 6, 0, 0, 2, 0xAA, 0xBB}, -1},     // vendor 9
      {25, {0, 0, 1, 0x37, 16, 6, 0, 0, 2, 0xAA, 0xBB}, -1},  // not vendor specific
      {26, {0, 0, 1, 0x37, 16, 6, 0, 0}, -1},                 // shorter than 9
      {26, {0, 0, 1, 0x37, 16, 6, 0, 0, 5, 0xAA}, -1},        // key runs past the value
  };
  for (const auto &c : cases) {
    RAS_AUTH_ATTRIBUTE a{c.type, static_cast<uint32_t>(c.value.size()), const_cast<uint8_t *>(c.value.data())};
    uint8_t key[32];
    uint32_t keyLength = 0;
    EXPECT_EQ(ProcessAttribute(&a, key, &keyLength), c.result) << tlstest::Hex(c.value);
    if (c.result == 0) {
      EXPECT_EQ(keyLength, 2u);
    }
  }
  // The value declares 33 key bytes and really holds them, 42 bytes in all, but that is one more
  // than the 32-byte key buffer takes.
  Bytes big(9 + 33, 0);
  big[2] = 1;
  big[3] = 0x37;
  big[8] = 33;
  RAS_AUTH_ATTRIBUTE a{26, static_cast<uint32_t>(big.size()), big.data()};
  uint8_t key[32];
  uint32_t keyLength = 0;
  EXPECT_EQ(ProcessAttribute(&a, key, &keyLength), -1);
}

TEST(TlsServerTrust, ChainsJudgedLinkByLinkAndByAnchors) {
  Chains &c = C();
  AuthcoreClearTrustAnchors();
  ASSERT_EQ(AuthcoreAddTrustAnchor(c.Der("ca").data(), static_cast<uint32_t>(c.Der("ca").size())), 1);
  int64_t now = static_cast<int64_t>(time(nullptr));
  // Well-formed DER, a sequence holding the integer 0, but not a certificate.
  Bytes garbage = {0x30, 0x03, 0x02, 0x01, 0x00};
  // Two separate answers are expected. The result covers the list itself: decoding, links, dates
  // and name; trusted says whether it leads to an anchor. A leaf without its intermediate thus
  // gives 0 and 0. The MD5 signature gives 801 only when its issuer is in the list to form a link.
  // The 20-day shift passes the leaf's 10 days but not the root's 30.
  struct Case {
    std::string name;
    std::vector<Bytes> chain;
    int64_t at;
    std::string required;
    uint32_t result;
    int trusted;
  } cases[] = {
      {"leaf, intermediate", {c.Der("leaf2"), c.Der("inter")}, now, "example.net", 0, 1},
      {"leaf, intermediate, root", {c.Der("leaf2"), c.Der("inter"), c.Der("ca")}, now, "", 0, 1},
      {"leaf signed by the root", {c.Der("server")}, now, "gw.example.net", 0, 1},
      {"common name only", {c.Der("cnonly")}, now, "gw.example.net", 0, 1},
      {"leaf without its intermediate", {c.Der("leaf2")}, now, "", 0, 0},
      {"unrelated root", {c.Der("leaf2"), c.Der("other")}, now, "", 801, 0},
      {"wrong order", {c.Der("inter"), c.Der("leaf2")}, now, "", 801, 0},
      {"issuer is not a CA", {c.Der("leaf3"), c.Der("notca")}, now, "", 801, 0},
      {"MD5 signature", {c.Der("md5"), c.Der("ca")}, now, "", 801, 0},
      {"MD5 signature, leaf alone", {c.Der("md5")}, now, "", 0, 0},
      {"expired", {c.Der("leaf2"), c.Der("inter")}, now + 20 * 86400, "", 801, 0},
      {"not yet valid", {c.Der("leaf2"), c.Der("inter")}, now - 2 * 86400, "", 801, 0},
      {"name mismatch", {c.Der("leaf2"), c.Der("inter")}, now, "auth.example.net", 801, 0},
      {"untrusted root", {c.Der("other")}, now, "", 0, 0},
      {"undecodable second", {c.Der("leaf2"), garbage}, now, "", 22, 0},
      {"undecodable first", {garbage}, now, "", 87, 0},
      {"empty list", {}, now, "", 87, 0},
  };
  for (const auto &k : cases) {
    SetTrustEvaluationTime(k.at);
    AuthcoreHandler h;
    Bytes list = List(k.chain);
    // Both outputs start with values no case expects, so the checks below prove that they are
    // written on failure too.
    int trusted = -1;
    void *cert = reinterpret_cast<void *>(1);
    uint32_t rc = h.VerifyServerCertificate(list.data(), static_cast<uint32_t>(list.size()), &trusted, &cert, 0,
                                            k.required.c_str());
    EXPECT_EQ(rc, k.result) << k.name;
    EXPECT_EQ(trusted, k.trusted) << k.name;
    EXPECT_EQ(cert, nullptr);
  }
  // The time is global, so the shifted one must not leak into later checks. With 0 the fresh
  // certificates count as valid in the tests below.
  SetTrustEvaluationTime(0);
  // The trust service on its own.
  int result = 0;
  // The return value reports whether the input could be judged; the verdict comes through result.
  // After the anchors are cleared further down, the same call still returns 0 but the verdict
  // changes.
  EXPECT_EQ(WorkFromIncoming(c.Der("ca").data(), static_cast<uint32_t>(c.Der("ca").size()), &result), 0);
  EXPECT_EQ(result, kTrustResultUnspecified);
  EXPECT_EQ(WorkFromIncoming(garbage.data(), static_cast<uint32_t>(garbage.size()), &result), kTrustStatusBadCertificate);
  EXPECT_EQ(checkPolicy(), 0);
  TrustPolicy *policy = nullptr;
  EXPECT_NE(FindPolicy("1.2.3", &policy), 0);
  EXPECT_EQ(policy, nullptr);
  X509 *found = nullptr;
  EXPECT_EQ(GetCertRef("Test Root CA", &found), 0);
  ASSERT_NE(found, nullptr);
  // The certificate found belongs to the caller, who must free it.
  X509_free(found);
  EXPECT_NE(GetCertRef("Nobody", &found), 0);
  AuthcoreClearTrustAnchors();
  EXPECT_EQ(WorkFromIncoming(c.Der("ca").data(), static_cast<uint32_t>(c.Der("ca").size()), &result), 0);
  EXPECT_EQ(result, kTrustResultFatalTrustFailure);
  EXPECT_EQ(AuthcoreLoadTrustAnchors((c.dir / "missing.pem").c_str()), 0);
}

// The anchors are held as copies, once each, in whichever form they were given: a system CA folder
// names most certificates two or three times (file, hash link, bundle), and the caller's bytes are
// gone after the call.
TEST(TlsServerTrust, AnchorsJudgeAlikeInEitherFormAndWhenGivenAgain) {
  Chains &c = C();
  const Bytes ca = c.Der("ca"), other = c.Der("other"), server = c.Der("server");
  const Bytes caPem = tlstest::ReadBytes(c.dir / "ca.pem"), otherPem = tlstest::ReadBytes(c.dir / "other.pem");
  Bytes bundle = otherPem;  // a PEM bundle: another root, then the CA
  bundle.insert(bundle.end(), caPem.begin(), caPem.end());
  struct Case {
    std::string name;
    std::vector<Bytes> anchors;
    int result;  // of the server certificate the CA signed
  } cases[] = {
      {"the CA once", {ca}, kTrustResultUnspecified},
      {"the CA three times", {ca, ca, ca}, kTrustResultUnspecified},
      {"the CA as DER and as PEM", {ca, caPem, ca}, kTrustResultUnspecified},
      {"a bundle holding the CA second", {bundle, other}, kTrustResultUnspecified},
      {"another root only, twice", {other, otherPem}, kTrustResultFatalTrustFailure},
      {"none", {}, kTrustResultFatalTrustFailure},
  };
  SetTrustEvaluationTime(0);
  for (const auto &k : cases) {
    AuthcoreClearTrustAnchors();
    // Taken by value on purpose: the bytes are wiped after the call, and a reference would wipe
    // the table's entry instead of a copy.
    for (Bytes anchor : k.anchors) {
      // A repeated anchor and a bundle of two certificates also give 1, so this is a success flag
      // rather than a count.
      EXPECT_EQ(AuthcoreAddTrustAnchor(anchor.data(), static_cast<uint32_t>(anchor.size())), 1) << k.name;
      std::fill(anchor.begin(), anchor.end(), 0);  // the caller's bytes, reused
    }
    int result = kTrustResultInvalid;
    EXPECT_EQ(WorkFromIncoming(server.data(), static_cast<uint32_t>(server.size()), &result), 0) << k.name;
    EXPECT_EQ(result, k.result) << k.name;
    X509 *found = nullptr;
    // The server certificate is signed directly by the CA, so the expected verdict also tells
    // whether the CA is among the anchors.
    const bool holdsCa = k.result == kTrustResultUnspecified;
    EXPECT_EQ(GetCertRef("Test Root CA", &found) == kTrustStatusOk, holdsCa) << k.name;
    EXPECT_EQ(found != nullptr, holdsCa) << k.name;
    // Once cleared, the anchors judge nothing; the certificate found is the caller's and lives on.
    AuthcoreClearTrustAnchors();
    EXPECT_EQ(WorkFromIncoming(server.data(), static_cast<uint32_t>(server.size()), &result), 0) << k.name;
    EXPECT_EQ(result, kTrustResultFatalTrustFailure) << k.name;
    if (found) {
      char cn[64] = {};
      // Reading the subject after the clear would touch freed memory if the lookup had only lent
      // out the anchor.
      X509_NAME_get_text_by_NID(X509_get_subject_name(found), NID_commonName, cn, sizeof cn);
      EXPECT_STREQ(cn, "Test Root CA") << k.name;
      X509_free(found);
    }
  }
}

// A judgement takes every anchor its certificate can reach through the anchors' own issuers, in any
// order they were given and among unrelated ones; an anchor that ends nowhere trusted is not enough.
TEST(TlsServerTrust, AnchorsReachedThroughOtherAnchorsJudgeTheCertificate) {
  Chains &c = C();
  // Only one certificate is judged, so the rest of its path must come from the anchors: leaf2
  // needs inter, and inter needs ca. Dropping either one breaks the path, which the two failing
  // rows show.
  struct Case {
    std::string name;
    std::vector<std::string> anchors;
    std::string judged;
    int result;
  } cases[] = {
      {"intermediate, then its root", {"inter", "ca"}, "leaf2", kTrustResultUnspecified},
      {"root first, among others", {"other", "ca", "notca", "inter"}, "leaf2", kTrustResultUnspecified},
      {"the intermediate alone", {"inter"}, "leaf2", kTrustResultFatalTrustFailure},
      {"the root without the intermediate", {"other", "ca"}, "leaf2", kTrustResultFatalTrustFailure},
      {"a leaf of the root, among the rest", {"other", "inter", "ca"}, "server", kTrustResultUnspecified},
      {"the root judged itself", {"inter", "ca"}, "ca", kTrustResultUnspecified},
  };
  SetTrustEvaluationTime(0);
  for (const auto &k : cases) {
    AuthcoreClearTrustAnchors();
    for (const std::string &anchor : k.anchors)
      ASSERT_EQ(AuthcoreAddTrustAnchor(c.Der(anchor).data(), static_cast<uint32_t>(c.Der(anchor).size())), 1) << k.name;
    const Bytes judged = c.Der(k.judged);
    // Starts from a value no row expects, so a verdict that was never written cannot pass.
    int result = kTrustResultInvalid;
    EXPECT_EQ(WorkFromIncoming(judged.data(), static_cast<uint32_t>(judged.size()), &result), 0) << k.name;
    EXPECT_EQ(result, k.result) << k.name;
  }
  AuthcoreClearTrustAnchors();
}
