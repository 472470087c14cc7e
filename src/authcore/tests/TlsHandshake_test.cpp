// Handshake messages of the TLS client: the client's flights as bytes, the server's flights as
// records.
#include <gtest/gtest.h>

#include "TlsTestSupport.h"
#include "authcore/CertSupport.h"
#include "authcore/EapInterface.h"
#include "authcore/SplitSupplicant.h"
#include "authcore/Tls.h"
#include "authcore/UserData.h"

using tlstest::Bytes;

namespace {

// Checks the handshake layer in both directions. For client flights, Build has TlsAddHandshake
// produce bytes that are compared with hand-computed layouts. For server flights, Message and
// ServerHelloBody make the input, and TlsMakeStructsFromBuffers or sMakeHandshakeFromBuffer turn
// it into records that are inspected and then freed. Context owns the TlsContext for one scope, so
// fields set by hand in one case do not reach the next. The split-signing test also goes through
// process-wide hooks, which it must put back itself.
struct Context {
  TlsContext *tls = nullptr;
  // EXPECT rather than ASSERT, because GoogleTest's fatal assertions return from the function and
  // cannot be used in a constructor.
  explicit Context(uint8_t type) { EXPECT_EQ(TlsNewContext(type, &tls), 1); }
  ~Context() { TlsFreeContext(tls); }
};

// Returns a copy of the flight and frees the heap buffer that TlsAddHandshake hands back. The
// buffer starts null with length 0, so offset 0 of the result is the first byte of the record
// header.
Bytes Build(TlsContext *tls, std::initializer_list<uint8_t> types, int expected = 1,
            const unsigned char *userData = nullptr) {
  Bytes list(types);
  uint8_t *buffer = nullptr;
  uint32_t length = 0;
  int rc = TlsAddHandshake(tls, list.data(), static_cast<uint8_t>(list.size()), &buffer, &length, userData);
  EXPECT_EQ(rc, expected);
  Bytes out(buffer, buffer + length);
  free(buffer);
  return out;
}

// The body length is written as 24 bits, high byte first: a body of 300 bytes gives 00 01 2C. Byte
// 3 is therefore the low length byte, which the cut message at the end of the flight test relies
// on.
Bytes Message(uint8_t type, const Bytes &body) {
  Bytes m = {type, static_cast<uint8_t>(body.size() >> 16), static_cast<uint8_t>(body.size() >> 8),
             static_cast<uint8_t>(body.size())};
  m.insert(m.end(), body.begin(), body.end());
  return m;
}

// Makes 38 + sessionIdLength bytes: version 2, random 32, id length 1, the id, suite 2,
// compression 1. The id length is not limited here, so that a body with a 33-byte id can be made
// too.
Bytes ServerHelloBody(size_t sessionIdLength, uint16_t suite = 0x002F) {
  Bytes b = {3, 1};
  b.insert(b.end(), 32, 0x5A);
  b.push_back(static_cast<uint8_t>(sessionIdLength));
  b.insert(b.end(), sessionIdLength, 0x11);
  b.push_back(static_cast<uint8_t>(suite >> 8));
  b.push_back(static_cast<uint8_t>(suite));
  b.push_back(0);
  return b;
}

}  // namespace

TEST(TlsHandshake, ClientHelloLayouts) {
  {
    Context c(13);
    Bytes flight = Build(c.tls, {client_hello});
    // Record header 5, handshake header 4, body 49. The body is version 2, random 32, an empty
    // session id 1, suite list 2 + 10 and compression 2.
    ASSERT_EQ(flight.size(), 5u + 4 + 49);
    // The record length 0x35 = 53 covers the handshake header as well, while the handshake length
    // 0x31 = 49 covers the body alone.
    EXPECT_EQ(tlstest::Hex(flight.data(), 9), "1603010035" "01000031");
    EXPECT_EQ(tlstest::Hex(flight.data() + 9, 2), "0301");
    EXPECT_EQ(Bytes(flight.begin() + 11, flight.begin() + 43), Bytes(c.tls->client_random, c.tls->client_random + 32));
    EXPECT_EQ(tlstest::Hex(flight.data() + 43, 15), "00" "000a" "002f0033000a00050004" "0100");
  }
  {
    Context c(43);
    // This mask offers four suites, so the list takes 8 bytes instead of 10.
    TlsSetCiphersuites(c.tls, 16 | 4 | 2 | 1);
    c.tls->fast_provisioning_mode = 2;
    c.tls->pac_opaque = static_cast<uint8_t *>(malloc(100));
    memset(c.tls->pac_opaque, 0xEE, 100);
    c.tls->pac_opaque_length = 100;
    Bytes flight = Build(c.tls, {client_hello});
    // 157 = 37 up to and including the suite list length, 8 of suites, 2 of compression, 2 of
    // extension block length, two 4-byte headers and the 100 opaque bytes.
    ASSERT_EQ(flight.size(), 5u + 4 + 157);
    size_t ext = 5 + 4 + 38 + 8 + 1;
    // The lengths nest: 0x64 = 100 opaque bytes, 0x68 = 104 with their own type and length, 0x6c =
    // 108 with the extension's type and length.
    EXPECT_EQ(tlstest::Hex(flight.data() + ext - 2, 12), "0100" "006c" "0023" "0068" "0002" "0064");
    EXPECT_EQ(flight.back(), 0xEE);
  }
  {
    // A session offered for resumption travels in the hello.
    Context c(13);
    c.tls->session_id_length = 32;
    memset(c.tls->session_id, 0x42, 32);
    Bytes flight = Build(c.tls, {client_hello});
    EXPECT_EQ(flight.size(), 5u + 4 + 49 + 32);
    // Offset 34 of the body, after version and random, holds the session id length.
    EXPECT_EQ(flight[5 + 4 + 34], 32);
  }
}

TEST(TlsHandshake, RefusedFlights) {
  struct Case {
    std::vector<uint8_t> types;
    const char *log;
  } cases[] = {
      {{}, "Tls: Refusing to create trivial TLS packet"},
      {{client_hello, server_hello}, "Tls: Unsupported handshake type "},
      {{certificate_request}, "Tls: Unsupported handshake type "},
      {{client_hello, 99}, "Tls: Unknown handshake type"},
      {{certificate_verify}, "TLS: CertificateVerify: no certificate"},
  };
  // A refused call must leave the caller's length alone. The list that starts with a valid
  // client_hello shows that a good first message is not appended when a later one is refused.
  for (const auto &k : cases) {
    Context c(13);
    tlstest::LogCapture log;
    uint8_t *buffer = static_cast<uint8_t *>(malloc(2));
    buffer[0] = 7;
    buffer[1] = 8;
    uint32_t length = 2;
    EXPECT_EQ(TlsAddHandshake(c.tls, k.types.data(), static_cast<uint8_t>(k.types.size()), &buffer, &length, nullptr), 0);
    EXPECT_EQ(length, 2u);
    EXPECT_TRUE(log.Contains(k.log)) << log.All();
    free(buffer);
  }
  Context c(13);
  // The message type is valid here, so the cipher alone causes the refusal, and it has its own
  // return code instead of 0.
  c.tls->bulk_cipher_algorithm = 3;
  uint8_t type = client_hello;
  uint8_t *buffer = nullptr;
  uint32_t length = 0;
  EXPECT_EQ(TlsAddHandshake(c.tls, &type, 1, &buffer, &length, nullptr), kTlsUnknownBulkCipher);
}

TEST(TlsHandshake, EmptyCertificateAndDiffieHellmanKeyExchange) {
  Context c(13);
  Bytes flight = Build(c.tls, {certificate});
  // Without a client certificate the message is still sent, with a three-byte list length of zero:
  // 4 + 3 = 7 bytes in the record.
  EXPECT_EQ(tlstest::Hex(flight), "1603010007" "0b000003" "000000");
  Context dh(43);
  dh.tls->key_exchange = 1;
  dh.tls->bulk_cipher_algorithm = 0;
  dh.tls->client_dh_public = static_cast<uint8_t *>(malloc(3));
  memcpy(dh.tls->client_dh_public, "\x01\x02\x03", 3);
  dh.tls->client_dh_public_length = 3;
  // No suite was agreed on this context, so the sizes that key generation needs are set by hand.
  dh.tls->hash_size = 20;
  dh.tls->bulk_cipher_algorithm = 7;
  dh.tls->key_material_length = 16;
  dh.tls->iv_size = 16;
  dh.tls->fast_provisioning_mode = 1;
  dh.tls->pre_master_secret = static_cast<uint8_t *>(calloc(1, 16));
  dh.tls->pre_master_secret_length = 16;
  Bytes cke = Build(dh.tls, {client_key_exchange});
  // The public value goes out behind a two-byte length: 2 + 3 = 5 bytes of body, 9 with the
  // handshake header.
  EXPECT_EQ(tlstest::Hex(cke), "1603010009" "10000005" "0003010203");
  EXPECT_NE(dh.tls->write_MAC_secret, nullptr);  // keys made right after the key exchange
  EXPECT_EQ(dh.tls->pre_master_secret, nullptr);
}

TEST(TlsHandshake, ServerFlightsToRecords) {
  Context c(13);
  // An empty vector is passed as a null pointer with length 0. The casts are needed because the
  // structure's pointers are not const.
  auto parse = [&](const Bytes &handshake, const Bytes &alerts, HigherProtocolStructData *out) {
    HigherProtocolData d{};
    d.handshake = handshake.empty() ? nullptr : const_cast<uint8_t *>(handshake.data());
    d.handshake_length = static_cast<uint32_t>(handshake.size());
    d.alert = alerts.empty() ? nullptr : const_cast<uint8_t *>(alerts.data());
    d.alert_length = static_cast<uint32_t>(alerts.size());
    return TlsMakeStructsFromBuffers(c.tls, &d, out);
  };
  HigherProtocolStructData s;
  // Alerts: level texts and the unknown description; the handshake bytes are left alone.
  {
    tlstest::LogCapture log;
    // Alerts are read in pairs of level and description: 2/40, 3/0 and 1/41. The seventh byte has
    // no partner and is ignored, so three alerts come out.
    ASSERT_EQ(parse(Message(server_hello_done, {}), {2, 40, 3, 0, 1, 41, 9}, &s), 1);
    EXPECT_EQ(s.alert_count, 3u);
    EXPECT_EQ(s.handshake_count, 0u);
    EXPECT_TRUE(log.Contains("TLS: Received fatal alert: Handshake Failure"));
    EXPECT_TRUE(log.Contains("TLS: Received unknown alert: Close Notify"));
    EXPECT_TRUE(log.Contains("TLS: Received warning alert: Unknown Alert Code"));
    TlsFreeHigherProtocolStructData(&s);
  }
  // A ServerHello that is one byte too long is dropped; the other messages stay.
  {
    Bytes hello = ServerHelloBody(0);
    hello.push_back(0);
    Bytes flight = Message(server_hello, hello);
    // The list length 6 counts the certificate's own three-byte length plus its 3 bytes.
    Bytes cert = {0, 0, 6, 0, 0, 3, 0x30, 0x01, 0x00};
    Bytes m2 = Message(certificate, cert), m3 = Message(certificate_request, {1, 1, 0, 0}),
          m4 = Message(server_hello_done, {}), m5 = Message(finished, Bytes(12, 7));
    for (const Bytes *m : {&m2, &m3, &m4, &m5}) flight.insert(flight.end(), m->begin(), m->end());
    flight.insert(flight.end(), {1, 2});  // stray bytes
    tlstest::LogCapture log;
    ASSERT_EQ(parse(flight, {}, &s), 1);
    // Five messages went in. The dropped ServerHello leaves no gap, so the certificate sits at
    // index 0.
    ASSERT_EQ(s.handshake_count, 4u);
    EXPECT_TRUE(log.Contains("Tls: Wrong message lengths"));
    EXPECT_TRUE(log.Contains("Tls: Error in creating struct from buffer, ignoring"));
    EXPECT_EQ(s.handshakes[0].msg_type, certificate);
    EXPECT_EQ(s.handshakes[0].certificate_count, 1u);
    EXPECT_EQ(s.handshakes[0].certificates[0].length, 3u);
    EXPECT_EQ(s.handshakes[1].msg_type, certificate_request);
    EXPECT_EQ(s.handshakes[1].distinguished_name_count, 0u);
    EXPECT_TRUE(log.Contains("Tls: No certificate authorities: skipping it"));
    EXPECT_EQ(s.handshakes[2].msg_type, server_hello_done);
    EXPECT_EQ(s.handshakes[3].verify_data[11], 7);
    TlsFreeHigherProtocolStructData(&s);
  }
  // Single messages: kept or dropped, with the reason logged.
  struct Case {
    uint8_t type;
    Bytes body;
    // The expected handshake_count. The call itself returns 1 in either case, because a bad body
    // drops only its own message.
    int kept;
    const char *log;
  } cases[] = {
      {server_hello, ServerHelloBody(32), 1, nullptr},
      {server_hello, ServerHelloBody(33), 0, "Tls: wrong session_id length, attack possible"},
      {server_hello, Bytes(37, 0), 0, "Tls: Server hello message is too short"},
      {certificate, {0, 0, 4, 0, 0, 9, 1}, 0, "Tls: Received bad data: possible attack"},
      {certificate, {0, 0, 9, 0}, 0, "Tls: Certificate data len don't match len in buffer"},
      {certificate_request, {}, 0, "Tls: Received bad data, attack possible"},
      {certificate_request, {1, 1, 0, 4, 0, 2, 0x30, 0}, 1, nullptr},
      {certificate_request, {1, 1, 0, 6, 0, 2, 0x30, 0, 9}, 0, "Tls: Bad certificate request data, attack possible"},
      {certificate_request, {1, 1, 0, 4, 0, 5, 0x30, 0}, 0, "Tls: Received bad certificate request data: possible attack"},
      {certificate_request, {1, 1, 0, 1}, 0, "Tls: Server's certificate request data is too short"},
      {server_key_exchange, {0, 1, 5}, 0, "Tls: Unsupported type for buffer to struct (server_key_exchange)"},
      {hello_request, {}, 0, "Tls: Unsupported type for buffer to struct (hello_request)"},
      {certificate_verify, {0, 0}, 0, "Tls: Unsupported type for buffer to struct (certificate_verify)"},
      {7, {1, 2, 3}, 1, "Tls: Unknown handshake type"},
  };
  // The bodies are wrong in one length at a time. Bytes(37, 0) is one short of the smallest
  // ServerHello, and {0, 0, 4, 0, 0, 9, 1} has a correct list length of 4 but a certificate
  // claiming 9 bytes with 1 left. Type 7 is kept although it is logged as unknown.
  for (const auto &k : cases) {
    tlstest::LogCapture log;
    ASSERT_EQ(parse(Message(k.type, k.body), {}, &s), 1);
    EXPECT_EQ(s.handshake_count, static_cast<uint32_t>(k.kept)) << int(k.type) << " " << tlstest::Hex(k.body);
    if (k.log) {
      EXPECT_TRUE(log.Contains(k.log)) << log.All();
    }
    TlsFreeHigherProtocolStructData(&s);
  }
  // A message whose length runs past the flight fails the call.
  Bytes cut = Message(server_hello_done, {});
  // The header now claims 9 body bytes and none follow. Unlike a bad body, this leaves no known
  // start for a next message.
  cut[3] = 9;
  EXPECT_EQ(parse(cut, {}, &s), 0);
  TlsFreeHigherProtocolStructData(&s);
}

TEST(TlsHandshake, ServerKeyExchangeForDiffieHellman) {
  Context c(43);
  // With this value server_key_exchange is parsed; on the context of the test above the same type
  // was reported as unsupported.
  c.tls->key_exchange = 1;
  // Three values, each behind a two-byte length: AB CD, then 02, then 01 02 03. The trailing FF
  // does not make the parse fail.
  Bytes body = {0, 2, 0xAB, 0xCD, 0, 1, 2, 0, 3, 1, 2, 3, 0xFF};
  Handshake h{};
  ASSERT_EQ(sMakeHandshakeFromBuffer(&h, body.data(), server_key_exchange, static_cast<uint32_t>(body.size()), c.tls), 1);
  EXPECT_EQ(h.dh_p_length, 2);
  EXPECT_EQ(h.dh_g_length, 1u);
  EXPECT_EQ(h.dh_Ys_length, 3u);
  EXPECT_EQ(h.dh_Ys[2], 3);
  TlsFreeHandshake(&h);
  // The last length claims 4 bytes but 3 remain.
  Bytes shortBody = {0, 2, 0xAB, 0xCD, 0, 1, 2, 0, 4, 1, 2, 3};
  tlstest::LogCapture log;
  Handshake h2{};
  EXPECT_EQ(sMakeHandshakeFromBuffer(&h2, shortBody.data(), server_key_exchange, static_cast<uint32_t>(shortBody.size()), c.tls), 0);
  EXPECT_TRUE(log.Contains("Tls: Message too short."));
  TlsFreeHandshake(&h2);
}

namespace {
unsigned char gDelivered[256];
// Fills the signature with the length it was given, so the test can read from the finished flight
// how many bytes were handed out for signing.
void DeliverSignature(unsigned char *data, uint32_t length) {
  // The application signs the bytes it was handed; here a recognisable pattern stands in.
  memset(gDelivered, static_cast<int>(length), sizeof(gDelivered));
  setCertVerifyBuffer(gDelivered, 256);
  (void)data;
}
}  // namespace

TEST(TlsHandshake, SplitSigningCarriesTheApplicationsSignature) {
  Context c(13);
  uint8_t cert[4] = {0x30, 0x02, 0x05, 0x00};
  c.tls->client_certificate = X509v3CertFromBuffers(cert, 4, cert, 4);
  SplitSupplicantInUse = 1;
  beceemEncryptionRequest = &DeliverSignature;
  Bytes flight = Build(c.tls, {certificate_verify});
  // Flag and hook are process-wide. They are reset before the first ASSERT, which would leave the
  // function on failure and carry them into later tests.
  SplitSupplicantInUse = 0;
  beceemEncryptionRequest = nullptr;
  ASSERT_EQ(flight.size(), 5u + 4 + 258);
  // 0x0102 = 258 is the body: the two-byte signature length 0x0100 = 256 and the signature.
  EXPECT_EQ(tlstest::Hex(flight.data() + 5, 6), "0f000102" "0100");
  EXPECT_EQ(flight.back(), 36);  // the application was handed the 36 hash bytes
  EXPECT_EQ(SplitSupplicantInBufferSize, 36u);
  EXPECT_EQ(certificateVerifyBuffer, nullptr);  // released after use
}
