// Malformed peer input that once read outside its buffer or ran into undefined behaviour: handshake
// message bodies shorter than the fields they announce, and certificates with negative INTEGER
// fields (version, path length).
#include <gtest/gtest.h>

#include <memory>

#include "TlsTestSupport.h"
#include "authcore/CertSupport.h"
#include "authcore/Tls.h"

using tlstest::Bytes;

namespace {

struct Context {
  TlsContext *tls = nullptr;
  Context() { EXPECT_EQ(TlsNewContext(13, &tls), 1); }
  ~Context() { TlsFreeContext(tls); }
};

// A ClientHello body: version, random, session id, cipher suites, compression methods, each as
// given; `size` cuts or pads the whole body.
Bytes ClientHelloBody(uint8_t sessionIdLength, size_t size) {
  Bytes b = {3, 1};
  b.insert(b.end(), 32, 0x5A);
  b.push_back(sessionIdLength);
  b.insert(b.end(), sessionIdLength, 0x11);
  b.insert(b.end(), {0, 2, 0x00, 0x2F, 1, 0});
  b.resize(size, 0);
  return b;
}

}  // namespace

TEST(TlsMalformedHandshake, ClientHelloBodyEndingInsideItsSessionIdIsRefused) {
  struct Case {
    const char *name;
    uint8_t sessionIdLength;
    size_t size;
    int expected;
  } cases[] = {
      {"session id 32, body of the minimum 41 bytes", 32, 41, 0},
      {"session id 32, body ends one byte short of the suites", 32, 68, 0},
      {"session id 10, body ends inside the session id", 10, 44, 0},
      {"session id 0, complete", 0, 41, 1},
      {"session id 32, complete", 32, 73, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Context context;
    tlstest::LogCapture log;
    // The body in a heap block of exactly its size, so that a read past it is caught.
    Bytes body = ClientHelloBody(c.sessionIdLength, c.size);
    std::unique_ptr<uint8_t[]> exact(new uint8_t[body.size()]);
    std::copy(body.begin(), body.end(), exact.get());
    Handshake h{};
    EXPECT_EQ(sMakeHandshakeFromBuffer(&h, exact.get(), client_hello, static_cast<uint32_t>(body.size()), context.tls),
              c.expected);
    if (c.expected == 0) EXPECT_TRUE(log.Contains("Tls: Client hello message is too short")) << log.All();
    TlsFreeHandshake(&h);
  }
}

namespace {

struct Certificates {
  tlstest::TempFolder dir;
  tlstest::Pki pki{dir};
  Certificates() {
    pki.Make();
    pki.Leaf("intermediate", "/CN=Test Intermediate CA", "basicConstraints=critical,CA:TRUE,pathlen:3\n");
  }
};

Certificates &Certs() {
  static Certificates c;  // removed with its folder at exit
  return c;
}

// `der` with the first occurrence of `pattern` replaced by `replacement` (same length).
Bytes Patched(Bytes der, const Bytes &pattern, const Bytes &replacement) {
  auto at = std::search(der.begin(), der.end(), pattern.begin(), pattern.end());
  EXPECT_NE(at, der.end());
  if (at != der.end()) std::copy(replacement.begin(), replacement.end(), at);
  return der;
}

using RecordPtr = std::unique_ptr<X509v3CertRecord, void (*)(X509v3CertRecord *)>;
RecordPtr Decode(const Bytes &der) {
  return RecordPtr(X509v3CertDecode(der.data(), static_cast<uint32_t>(der.size())), X509v3CertDelete);
}

}  // namespace

TEST(TlsMalformedCertificate, NegativeVersionReadsAsItsValue) {
  // The explicit [0] version: A0 03 02 01 <value>.
  struct Case {
    uint8_t encoded;
    long expected;
  } cases[] = {{0x02, 2}, {0xFF, -1}, {0x80, -128}, {0x7F, 127}};
  Bytes der = Certs().pki.Der("server");
  for (const Case &c : cases) {
    SCOPED_TRACE(static_cast<int>(c.encoded));
    RecordPtr rec = Decode(Patched(der, {0xA0, 0x03, 0x02, 0x01, 0x02}, {0xA0, 0x03, 0x02, 0x01, c.encoded}));
    ASSERT_TRUE(rec);
    EXPECT_EQ(certsupport::Version(rec.get()), c.expected);
  }
}

TEST(TlsMalformedCertificate, NegativePathLengthCountsAsNone) {
  // basicConstraints { cA TRUE, pathLenConstraint 3 }: 30 06 01 01 FF 02 01 03.
  const Bytes constraints = {0x30, 0x06, 0x01, 0x01, 0xFF, 0x02, 0x01, 0x03};
  struct Case {
    uint8_t encoded;
    long expected;
  } cases[] = {{0x03, 3}, {0xFF, -1}, {0x80, -1}};
  Bytes der = Certs().pki.Der("intermediate");
  for (const Case &c : cases) {
    SCOPED_TRACE(static_cast<int>(c.encoded));
    Bytes changed = constraints;
    changed.back() = c.encoded;
    RecordPtr rec = Decode(Patched(der, constraints, changed));
    ASSERT_TRUE(rec);
    bool isCA = false;
    long pathLength = -7;
    ASSERT_TRUE(certsupport::BasicConstraints(rec.get(), &isCA, &pathLength));
    EXPECT_TRUE(isCA);
    EXPECT_EQ(pathLength, c.expected);
  }
}

TEST(TlsMalformedCertificate, SignatureBitStringWithMoreThanSevenUnusedBitsIsRefused) {
  // The certificate ends with the CA's 2048-bit signature: 03 82 01 01 <unused bits> <256 bytes>.
  Bytes der = Certs().pki.Der("server");
  ASSERT_GT(der.size(), 261u);
  const size_t unusedAt = der.size() - 257;
  ASSERT_EQ(Bytes(der.begin() + unusedAt - 4, der.begin() + unusedAt + 1), (Bytes{0x03, 0x82, 0x01, 0x01, 0x00}));
  struct Case {
    uint8_t unused;
    bool accepted;
  } cases[] = {{0, true}, {7, true}, {8, false}, {0x83, false}, {0xFF, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(static_cast<int>(c.unused));
    Bytes changed = der;
    changed[unusedAt] = c.unused;
    RecordPtr rec = Decode(changed);
    EXPECT_EQ(static_cast<bool>(rec), c.accepted);
    if (!rec) continue;
    // What is accepted can be written again.
    std::vector<unsigned char> again;
    EXPECT_TRUE(certsupport::EncodeCertificate(rec.get(), &again));
    if (c.unused == 0) EXPECT_EQ(Bytes(again.begin(), again.end()), der);
  }
}
