// The TLS client driven by AuthcoreHandler against a real `openssl s_server -tls1` on 127.0.0.1:
// full handshakes with and without a client certificate, session resumption, application data
// both ways, server trust, and recorded server flights replayed with faults.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>

#include "TlsTestSupport.h"
#include "authcore/AuthcoreHandler.h"
#include "authcore/CertSupport.h"
#include "authcore/ServerTrust.h"
#include "authcore/UserData.h"

using tlstest::Bytes;

namespace {

struct Shared {
  tlstest::TempFolder dir;
  tlstest::Pki pki{dir};
  Shared() {
    pki.Make();
    // The key is stored encrypted so that the tests also go through decryption with a passphrase;
    // the text given here has to equal the one NewHandler puts in the passphrase TLV.
    tlstest::RunOk({"openssl", "rsa", "-in", dir / "client.key", "-traditional", "-des3", "-passout",
                "pass:client pass", "-out", dir / "client.enc.pem"});
  }
};

Shared &S() {
  static Shared s;  // removed with its folder at exit
  return s;
}

// Stores the word least significant byte first, so a value of 1 becomes 01 00 00 00. The caller
// must leave four bytes of room at the offset.
void PutWord(Bytes &blob, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) blob[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

struct Options {
  bool clientCertificate = true;  // the connection data's client-certificate word
  bool verifyServer = true;
  std::string serverName = "auth.example.net";
  bool credentials = true;  // certificate and key in the user data
  uint8_t eapType = 13;
  uint32_t selector = 1;
  // When this is not empty, NewHandler takes it as it is and ignores the credentials flag.
  Bytes userData;           // a user-data blob to start from (resumption)
};

// Builds the two blobs a handler is configured from, user data and connection data, and runs
// SetUpTls on them. Failed checks in here are EXPECTs, so a handler comes back even when the setup
// went wrong and the calling test fails later as well.
std::unique_ptr<AuthcoreHandler> NewHandler(const Options &o) {
  Shared &s = S();
  Bytes user = o.userData;
  if (user.empty()) {
    // The buffer starts larger than the default size because the TLVs are appended in place and
    // need spare capacity; it is cut to the used size once they are in.
    user.assign(kUserDataDefaultSize + 16384, 0);
    FillDefaultUserData(user.data());
    if (o.credentials) {
      uint32_t capacity = static_cast<uint32_t>(user.size());
      Bytes cert = tlstest::ReadBytes(s.dir / "client.der");
      std::string key = tlstest::ReadText(s.dir / "client.enc.pem");
      std::string pass = "client pass";
      EXPECT_EQ(AddTlvToUserData(user.data(), &capacity, kUserTlvClientCertificate,
                                 static_cast<uint32_t>(cert.size()), cert.data()), 0);
      EXPECT_EQ(AddTlvToUserData(user.data(), &capacity, kUserTlvPrivateKey, static_cast<uint32_t>(key.size()),
                                 reinterpret_cast<const uint8_t *>(key.data())), 0);
      // The passphrase goes in with its terminating NUL, 12 bytes for 11 characters, while the
      // certificate and the key are added with their exact sizes.
      EXPECT_EQ(AddTlvToUserData(user.data(), &capacity, kUserTlvPassphrase, static_cast<uint32_t>(pass.size() + 1),
                                 reinterpret_cast<const uint8_t *>(pass.c_str())), 0);
    }
    // The list length is a 16-bit little-endian value: bytes 10 27 (hex) mean 10000.
    uint32_t listLength = user[kUserTlvListLengthOffset] | user[kUserTlvListLengthOffset + 1] << 8;
    // Keeps just the part in use: a list length of 3000 gives 2392 + 3000 = 5392 bytes, and a
    // length below 8 falls back to the default size.
    user.resize(listLength >= 8 ? 2392 + listLength : kUserDataDefaultSize);
  }
  Bytes connection(kConnectionDataDefaultSize, 0);
  FillDefaultConnectionData(connection.data(), o.eapType);
  PutWord(connection, kConnClientCertificateOffset, o.clientCertificate ? 1 : 0);
  PutWord(connection, kConnVerifyServerOffset, o.verifyServer ? 1 : 0);
  PutWord(connection, kConnInnerSelectorOffset, o.selector);
  // The extra byte carries the terminating NUL, so "auth" copies five bytes. The quotes in names
  // such as "\"auth\"" are part of the value.
  memcpy(connection.data() + kConnServerNameOffset, o.serverName.c_str(), o.serverName.size() + 1);
  auto h = std::make_unique<AuthcoreHandler>();
  EXPECT_TRUE(h->SetUpTls(o.eapType, user.data(), static_cast<uint32_t>(user.size()), connection.data(),
                          static_cast<uint32_t>(connection.size())));
  return h;
}

std::vector<std::string> ServerArgs(const std::vector<std::string> &extra = {}) {
  Shared &s = S();
  std::vector<std::string> args = {"-cert", s.dir / "server.pem", "-key", s.dir / "server.key"};
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

// Clearing after the send matters: DriveHandshake and several tests read outgoingLength to learn
// whether a later step queued something new.
void Send(tlstest::Link &link, AuthcoreHandler &h) {
  link.Send(h.outgoing, h.outgoingLength);
  h.ClearOutgoing();
}

struct Outcomes {
  // The second outcome keeps its 99 when DriveHandshake returns after the first flight, as it does
  // for a resumed session.
  uint32_t first = 99, second = 99;
  Bytes firstFlight, secondFlight;
};

// ClientHello, the server's first flight, the client's flight, the server's second flight.
Outcomes DriveHandshake(AuthcoreHandler &h, tlstest::Link &link, PPP_EAP_OUTPUT *out,
              const std::function<void(Bytes &)> &damageSecond = nullptr) {
  Outcomes r;
  EXPECT_EQ(h.BeginTlsHandshake(), kTlsOutcomeContinue);
  Send(link, h);
  r.firstFlight = link.Flight();
  h.SetReceived(r.firstFlight.data(), static_cast<uint32_t>(r.firstFlight.size()));
  r.first = h.ContinueTlsHandshake(nullptr, out);
  if (r.first != kTlsOutcomeContinue) {
    // A resumed handshake is finished on the client's side at this point, but its ChangeCipherSpec
    // and Finished are still queued. Without this send the server would wait for them and
    // application data could not follow.
    if (h.outgoingLength) Send(link, h);
    return r;
  }
  Send(link, h);
  r.secondFlight = link.Flight();
  // The damage is done to a copy, so the returned secondFlight still holds the bytes the server
  // sent.
  Bytes given = r.secondFlight;
  // The hook runs after the client's flight has gone out and before the server's answer is parsed,
  // so a test can use it to change handler state at that moment as well as the bytes.
  if (damageSecond) damageSecond(given);
  h.SetReceived(given.data(), static_cast<uint32_t>(given.size()));
  r.second = h.ContinueTlsHandshake(nullptr, out);
  return r;
}

// Finds the server's own record of the master secret. A key log line reads CLIENT_RANDOM, 64 hex
// digits of client random, then 96 hex digits for the 48-byte secret. The lookup goes by client
// random, so lines of other connections do no harm. A missing line gives an empty string, which
// then fails the caller's comparison.
std::string MasterSecretFromKeylog(const std::string &path, const uint8_t clientRandom[32]) {
  std::string log = tlstest::ReadText(path);
  std::string key = "CLIENT_RANDOM " + tlstest::Hex(clientRandom, 32) + " ";
  size_t at = log.find(key);
  if (at == std::string::npos) {
    // Second attempt with upper-case hex digits, in case the log was written that way; the secret
    // is lower-cased below, so the result does not depend on the log's letter case.
    for (auto &c : key) c = static_cast<char>(toupper(c));
    key.replace(0, 14, "CLIENT_RANDOM ");
    at = log.find(key);
  }
  if (at == std::string::npos) return "";
  std::string master = log.substr(at + key.size(), 96);
  for (auto &c : master) c = static_cast<char>(tolower(c));
  return master;
}

// Clears first so that anchors left by an earlier test cannot add to the result. The trust anchors
// are set through free functions and not on a handler, so tests call this before they drive a
// handshake. A failing ASSERT leaves only this function; the calling test goes on.
void TrustOurCa() {
  AuthcoreClearTrustAnchors();
  ASSERT_EQ(AuthcoreLoadTrustAnchors((S().dir / "ca.pem").c_str()), 1);
}

// Application data both ways over the finished session.
void ExchangeApplicationData(AuthcoreHandler &h, tlstest::Link &link, tlstest::SServer &server) {
  std::string text = "hello from the airdeck client\n";
  uint8_t *records = nullptr;
  uint32_t length = 0;
  ASSERT_EQ(TlsAddApplicationData(h.tls, reinterpret_cast<const uint8_t *>(text.data()),
                                  static_cast<uint32_t>(text.size()), &records, &length), 1);
  link.Send(records, length);
  // The library allocates the record buffer and the caller releases it with free.
  free(records);
  std::string seen;
  // The server prints the decrypted text with some delay, so its output is polled, at most 50
  // times. Each result replaces the last one instead of being appended.
  for (int i = 0; i < 50 && seen.find(text) == std::string::npos; ++i) seen = server.Output();
  EXPECT_NE(seen.find(text), std::string::npos) << seen;
  server.Type("ping from the server\n");
  // OpenSSL may send an empty record first (CBC record splitting); read until the text is there.
  std::string received;
  // The expected line is 21 bytes long including its newline. An empty record adds nothing and the
  // loop reads on; the limit of four records ends the test when the text does not come.
  for (int i = 0; i < 4 && received.size() < 21; ++i) {
    Bytes record = link.Record();
    HigherProtocolData d{};
    ASSERT_EQ(TlsParseRecords(h.tls, record.data(), static_cast<uint32_t>(record.size()), &d), 1);
    received.append(reinterpret_cast<char *>(d.application_data), d.application_data_length);
    TlsFreeHigherProtocolData(&d);
  }
  EXPECT_EQ(received, "ping from the server\n");
}

}  // namespace

TEST(TlsClientSession, FullHandshakeWithoutClientCertificate) {
  TrustOurCa();
  tlstest::TempFolder dir;
  // The folder is declared before the server and therefore destroyed after it, so the key log's
  // directory outlasts the process writing to it.
  tlstest::SServer server(ServerArgs({"-keylogfile", dir / "keys.log"}));
  tlstest::Link link(server.port());
  auto h = NewHandler({});
  PPP_EAP_OUTPUT out{};
  tlstest::LogCapture log;
  Outcomes r = DriveHandshake(*h, link, &out);
  ASSERT_EQ(r.first, kTlsOutcomeContinue) << log.All();
  ASSERT_EQ(r.second, kTlsOutcomeFinished) << log.All();
  EXPECT_TRUE(log.Contains("Selected cipher suite: TLS_RSA_WITH_AES_128_CBC_SHA"));
  EXPECT_TRUE(log.Contains("Authcore: >> ServerCertificate"));
  EXPECT_FALSE(log.Contains("CertificateRequest"));
  // The handler does hold a certificate here, since NewHandler loads one by default. It stays
  // unsent because a server started without a verify option does not ask for it.
  EXPECT_FALSE(h->clientCertificateSent);
  // The server derived this value by itself, so equality shows that the key exchange and the
  // derivation agree with OpenSSL and not merely with this client's own code.
  EXPECT_EQ(MasterSecretFromKeylog(dir / "keys.log", h->tls->client_random),
            tlstest::Hex(h->tls->master_secret, 48));
  // The MSK comes out through the key attributes, Send-Key half first.
  uint8_t msk[64];
  uint32_t mskLength = sizeof(msk);
  ASSERT_EQ(GetGeneratedKeys(&out, msk, &mskLength), 0);
  // EAP-TLS derives 128 bytes of key material, and the MSK is its first 64; the comparison below
  // therefore covers half of the buffer.
  uint8_t expected[128];
  ASSERT_EQ(TlsPRF(h->tls, h->tls->master_secret, 48, "client EAP encryption", h->tls->client_random, 32,
                   h->tls->server_random, 32, expected, 128), 1);
  EXPECT_EQ(tlstest::Hex(msk, 64), tlstest::Hex(expected, 64));
  // The session is cached in the user data for resumption.
  EXPECT_EQ(tlstest::Hex(h->userData + kUserMasterSecretOffset, 48), tlstest::Hex(h->tls->master_secret, 48));
  EXPECT_EQ(h->userData[kUserSessionIdLengthOffset], h->tls->session_id_length);
  ExchangeApplicationData(*h, link, server);
}

TEST(TlsClientSession, ClientCertificateRequiredAndWithheld) {
  TrustOurCa();
  tlstest::TempFolder dir;
  Shared &s = S();
  struct Case {
    std::vector<std::string> server;
    // The value for the connection data's client-certificate word; the certificate itself is
    // loaded in both cases.
    bool word;
    uint32_t second;
    bool sent;
  } cases[] = {
      // The server insists on a certificate and verifies it against the CA.
      {{"-Verify", "1", "-CAfile", s.dir / "ca.pem"}, true, kTlsOutcomeFinished, true},
      // The server asks; the connection data says not to answer with the certificate.
      {{"-verify", "1", "-CAfile", s.dir / "ca.pem"}, false, kTlsOutcomeFinished, false},
  };
  for (const auto &k : cases) {
    std::vector<std::string> extra = k.server;
    extra.push_back("-keylogfile");
    extra.push_back(dir / "keys.log");
    tlstest::SServer server(ServerArgs(extra));
    tlstest::Link link(server.port());
    Options o;
    o.clientCertificate = k.word;
    auto h = NewHandler(o);
    // Confirms that the certificate was loaded, so that in the second case its absence from the
    // handshake can only be due to the connection data.
    ASSERT_NE(h->tls->client_certificate, nullptr);
    PPP_EAP_OUTPUT out{};
    tlstest::LogCapture log;
    Outcomes r = DriveHandshake(*h, link, &out);
    EXPECT_TRUE(log.Contains("Authcore: >> CertificateRequest")) << log.All();
    ASSERT_EQ(r.second, k.second) << log.All();
    EXPECT_EQ(h->clientCertificateSent, k.sent);
    // A client that sends its certificate must also prove that it holds the key, with
    // CertificateVerify. One that withholds it still has to answer the request in TLS 1.0, with an
    // empty Certificate message.
    EXPECT_TRUE(log.Contains(k.sent ? "Tls: << CertificateVerify" : "Tls: << Certificate (length: 0)")) << log.All();
    EXPECT_EQ(MasterSecretFromKeylog(dir / "keys.log", h->tls->client_random),
              tlstest::Hex(h->tls->master_secret, 48));
    ExchangeApplicationData(*h, link, server);
  }
}

TEST(TlsClientSession, SessionResumption) {
  TrustOurCa();
  tlstest::SServer server(ServerArgs());
  // Lives outside the block because the first handler and its connection are gone before the
  // second connection starts.
  Bytes cached;
  {
    tlstest::Link link(server.port());
    auto h = NewHandler({});
    PPP_EAP_OUTPUT out{};
    Outcomes r = DriveHandshake(*h, link, &out);
    ASSERT_EQ(r.second, kTlsOutcomeFinished);
    ASSERT_GT(h->tls->session_id_length, 0);
    cached.assign(h->userData, h->userData + h->userDataSize);
    // A protected close_notify ends the session cleanly, so that the server keeps it cached.
    uint8_t alert[5 + 2 + 20 + 16 + 1] = {21, 3, 1, 0, 2, 1, 0};
    uint32_t alertLength = 0;
    ASSERT_EQ(sAddMACAndEncrypt(h->tls, alert, 2, &alertLength), 1);
    link.Send(alert, alertLength);
    // Reading the server's answer keeps the connection open until the server has dealt with the
    // alert.
    link.Record();
    PutWord(cached, kUserCredentialsValidOffset, 1);  // as after EAP-Success
  }
  tlstest::Link link(server.port());
  Options o;
  o.userData = cached;
  auto h = NewHandler(o);
  // The session ID is already taken over from the user data during setup, before BeginTlsHandshake
  // builds the ClientHello that has to carry it.
  EXPECT_EQ(h->tls->session_id_length, cached[kUserSessionIdLengthOffset]);
  PPP_EAP_OUTPUT out{};
  tlstest::LogCapture log;
  Outcomes r = DriveHandshake(*h, link, &out);
  // In an abbreviated handshake the server's Finished comes in its first flight, so the first
  // ContinueTlsHandshake ends it and there is no second flight.
  ASSERT_EQ(r.first, kTlsOutcomeFinished) << log.All();
  EXPECT_TRUE(log.Contains("Authcore: Resuming session"));
  EXPECT_EQ(h->tls->session_resumed, 1u);
  EXPECT_EQ(tlstest::Hex(h->tls->master_secret, 48), tlstest::Hex(cached.data() + kUserMasterSecretOffset, 48));
  EXPECT_EQ(h->ReplyAfterHandshake(nullptr), 0u);
  // The client's ChangeCipherSpec and Finished went out with the last Send; data flows both ways.
  ExchangeApplicationData(*h, link, server);
}

TEST(TlsClientSession, ServerTrustAndName) {
  // The accepted rows show the name rules: an unquoted name may be just a part of the server's
  // name, such as "example.net" or "auth", while a quoted one must cover the whole name, with * as
  // a wildcard. That is why "\"auth.*\"" passes and "\"auth\"" does not.
  struct Case {
    bool anchors;
    std::string name;
    // The success text ends in a newline because both refusal messages begin with the same words;
    // without it a refused certificate would match too.
    const char *log;
  } cases[] = {
      {false, "auth.example.net", "Authcore: >> ServerCertificate is not trusted"},
      {true, "other.example.net", "Authcore: >> ServerCertificate: chain or server name is bad"},
      {true, "example.net", "Authcore: >> ServerCertificate\n"},
      {true, "\"auth.*\"", "Authcore: >> ServerCertificate\n"},
      {true, "auth", "Authcore: >> ServerCertificate\n"},
      {true, "\"auth\"", "Authcore: >> ServerCertificate: chain or server name is bad"},
  };
  tlstest::SServer server(ServerArgs());
  for (const auto &k : cases) {
    // Needed for the row without anchors, which would otherwise run with those of an earlier test.
    AuthcoreClearTrustAnchors();
    if (k.anchors) TrustOurCa();
    tlstest::Link link(server.port());
    Options o;
    o.serverName = k.name;
    auto h = NewHandler(o);
    tlstest::LogCapture log;
    EXPECT_EQ(h->BeginTlsHandshake(), kTlsOutcomeContinue);
    Send(link, *h);
    Bytes flight = link.Flight();
    h->SetReceived(flight.data(), static_cast<uint32_t>(flight.size()));
    uint32_t outcome = h->ContinueTlsHandshake(nullptr, nullptr);
    // The added newline lets the success text match when it is the last line of the log.
    EXPECT_TRUE((log.All() + "\n").find(k.log) != std::string::npos) << k.name << "\n" << log.All();
    // The expected outcome is derived from the expected log text: rows whose message contains
    // "bad" or "not trusted" must end in a protocol error, the others must continue with the
    // client's flight.
    EXPECT_EQ(outcome, std::string(k.log).find("bad") != std::string::npos ||
                               std::string(k.log).find("not trusted") != std::string::npos
                           ? kTlsOutcomeProtocolError
                           : kTlsOutcomeContinue);
  }
}

TEST(TlsClientSession, RecordedFlightsReplayedWithFaults) {
  TrustOurCa();
  tlstest::SServer server(ServerArgs());
  Bytes flight;
  {
    tlstest::Link link(server.port());
    auto h = NewHandler({});
    h->BeginTlsHandshake();
    Send(link, *h);
    // One recorded flight serves fresh handlers with other client randoms, because with RSA key
    // exchange the ServerHello, Certificate and ServerHelloDone contain nothing bound to the
    // client's random.
    flight = link.Flight();
  }
  ASSERT_GT(flight.size(), 50u);
  // The session ID length follows the record header (5), the handshake header (4), the version (2)
  // and the server random (32), so it is at offset 43. With a 32-byte session ID the cipher suite
  // then starts at 44 + 32 = 76.
  uint8_t sid = flight[5 + 4 + 34];
  size_t suiteAt = 5 + 4 + 35 + sid;
  // Offsets of the records of the flight.
  std::vector<size_t> records;
  // The fragment length is big-endian in header bytes 3 and 4: 02 10 (hex) is 528, which puts the
  // next record 533 bytes further on.
  for (size_t at = 0; at + 5 <= flight.size(); at += 5 + (static_cast<size_t>(flight[at + 3]) << 8 | flight[at + 4]))
    records.push_back(at);
  // ServerHelloDone is a bare 4-byte handshake header at the end of the flight. If it has a record
  // to itself, the whole record is dropped; otherwise four bytes are cut off and the record length
  // is lowered to match, for example from 900 to 896 (03 80 hex). The records stay well formed, so
  // only the missing message can be the cause of the refusal.
  auto withoutHelloDone = [&] {
    Bytes f = flight;
    size_t last = records.back();
    size_t fragment = static_cast<size_t>(f[last + 3]) << 8 | f[last + 4];
    if (fragment == 4) {
      f.resize(last);
    } else {
      f.resize(f.size() - 4);
      f[last + 3] = static_cast<uint8_t>((fragment - 4) >> 8);
      f[last + 4] = static_cast<uint8_t>(fragment - 4);
    }
    return f;
  };
  struct Case {
    std::string name;
    Bytes bytes;
    uint32_t outcome;
    const char *log;
  };
  std::vector<Case> cases;
  {
    Bytes f = flight;
    f[2] = 0;
    cases.push_back({"record version 3.0", f, kTlsOutcomeProtocolError, "Authcore: Server Hello wrong version"});
  }
  // The server may pack its whole flight into one record; there is then no later record to alter
  // and the case is left out.
  if (records.size() > 1) {
    Bytes f = flight;
    f[records[1] + 2] = 2;
    cases.push_back({"later record 3.2", f, kTlsOutcomeVersionMismatch, "Authcore: mismatch in server's TLS version"});
  }
  {
    Bytes f = flight;
    // Offset 10 is the minor version inside the ServerHello, after 5 + 4 header bytes and the
    // major version. The record header keeps 3.1, so this reaches a different check from the first
    // case.
    f[10] = 0;
    cases.push_back({"hello version 3.0", f, kTlsOutcomeProtocolError, "Authcore: Server's TLS version differs from { 3, 1 }!"});
  }
  {
    Bytes f = flight;
    f[suiteAt] = 0;
    // Suite 0x0035 is TLS_RSA_WITH_AES_256_CBC_SHA, a real suite, so it is refused for not being
    // offered and not for being unknown.
    f[suiteAt + 1] = 0x35;
    cases.push_back({"suite not offered", f, kTlsOutcomeProtocolError, "Authcore: Server responded with not offered cipher suite"});
  }
  {
    Bytes f = flight;
    // The compression method is the byte right after the two suite bytes.
    f[suiteAt + 2] = 1;
    cases.push_back({"compression", f, kTlsOutcomeProtocolError, "Authcore: Server's compression method is not null"});
  }
  cases.push_back({"no ServerHelloDone", withoutHelloDone(), kTlsOutcomeProtocolError, "Authcore: Can't find server_hello_done"});
  // Level 2 is fatal and description 40 is handshake_failure. The outcome is still Continue; the
  // failure shows in sessionFailed, and nothing is queued, which is checked below.
  cases.push_back({"fatal alert", {21, 3, 1, 0, 2, 2, 40}, kTlsOutcomeContinue, "TLS: Received fatal alert: Handshake Failure"});
  cases.push_back({"close notify", {21, 3, 1, 0, 2, 1, 0}, kTlsOutcomeAlertQueued, "Tls: << Alert"});
  cases.push_back({"nothing", {}, kTlsOutcomeProtocolError, nullptr});
  cases.push_back({"change cipher spec first", {20, 3, 1, 0, 1, 1}, kTlsOutcomeProtocolError, "Authcore: Expected handshake and only handshake"});
  for (const auto &k : cases) {
    auto h = NewHandler({});
    h->BeginTlsHandshake();
    // The ClientHello is dropped instead of sent, since the answer is already recorded. Leaving it
    // queued would spoil the checks on outgoing below.
    h->ClearOutgoing();
    tlstest::LogCapture log;
    h->SetReceived(k.bytes.data(), static_cast<uint32_t>(k.bytes.size()));
    // Makes sure the handler sees no input, whatever SetReceived does with an empty vector, whose
    // data() may be null.
    if (k.bytes.empty()) h->receivedLength = 0;
    EXPECT_EQ(h->ContinueTlsHandshake(nullptr, nullptr), k.outcome) << k.name << "\n" << log.All();
    if (k.log) {
      EXPECT_TRUE(log.Contains(k.log)) << k.name << "\n" << log.All();
    }
    if (k.name == "fatal alert") {
      EXPECT_TRUE(h->sessionFailed);
      EXPECT_EQ(h->outgoingLength, 0u);
    }
    if (k.name == "close notify") {
      // The answer is a plain alert record, 15 03 01 00 02, with level 2 (fatal) and description 0
      // (close_notify).
      EXPECT_EQ(tlstest::Hex(h->outgoing, h->outgoingLength), "15030100020200");
    }
  }
}

TEST(TlsClientSession, SecondFlightWithBadMacOrPadding) {
  TrustOurCa();
  tlstest::SServer server(ServerArgs());
  struct Case {
    // The plaintext is 16 bytes of Finished, 20 of MAC and 12 of padding. In CBC mode a flipped
    // ciphertext bit garbles its own block and flips the same bit in the next one. Offset 0 thus
    // spoils the Finished and one MAC bit but leaves the padding intact; offset 24 flips a bit at
    // byte 8 of the last block, where bytes 4 to 15 are padding.
    size_t flipAt;  // in the Finished record's ciphertext (3 AES blocks)
    const char *log;
  } cases[] = {
      {0, "Tls: MAC doesn't match"},                         // garbles the MAC block
      {16 + 8, "Tls: Incorrect padding of server's message"},  // flips a padding byte
  };
  for (const auto &k : cases) {
    tlstest::Link link(server.port());
    auto h = NewHandler({});
    tlstest::LogCapture log;
    Outcomes r = DriveHandshake(*h, link, nullptr, [&](Bytes &second) {
      // ChangeCipherSpec takes 6 bytes (header and one byte), then come the Finished record's
      // header and its ciphertext, 59 bytes in all. The ciphertext therefore starts at offset 11.
      ASSERT_EQ(second.size(), 6u + 5 + 48);
      second[11 + k.flipAt] ^= 0x01;
    });
    EXPECT_EQ(r.second, kTlsOutcomeInternal);
    EXPECT_TRUE(log.Contains(k.log)) << log.All();
    EXPECT_TRUE(log.Contains("Authcore: Error in parsing server's TLS data"));
  }
  // An undamaged copy of a second flight with a wrong Finished value is refused as well.
  tlstest::Link link(server.port());
  auto h = NewHandler({});
  tlstest::LogCapture log;
  // The record keys are already derived and the client's own Finished is already sent when the bit
  // flips. The server's record still decrypts with a good MAC, but the value the client computes
  // for comparison now differs.
  Outcomes r = DriveHandshake(*h, link, nullptr, [&](Bytes &) { h->tls->master_secret[0] ^= 1; });
  EXPECT_EQ(r.second, kTlsOutcomeProtocolError);
  EXPECT_TRUE(log.Contains("Authcore: Server's 'finished' message is invalid")) << log.All();
}

TEST(TlsClientSession, TtlsPhaseTwoReachesTheServer) {
  TrustOurCa();
  tlstest::SServer server(ServerArgs());
  tlstest::Link link(server.port());
  Options o;
  // EAP type 21 is EAP-TTLS, where the user's credentials travel inside the tunnel and the client
  // certificate is not needed.
  o.eapType = 21;
  o.clientCertificate = false;
  o.selector = kTtlsPap;
  auto h = NewHandler(o);
  // Identity "bob" and password "abc" as the user data's wide strings.
  auto put = [&](uint32_t offset, const std::string &text) {
    // Each character takes four bytes, least significant first, and the loop runs one step past
    // the text to write the terminator: "bob" fills 16 bytes.
    for (size_t i = 0; i <= text.size(); ++i) {
      uint32_t ch = i < text.size() ? static_cast<uint8_t>(text[i]) : 0;
      for (int b = 0; b < 4; ++b) h->userData[offset + 4 * i + b] = static_cast<uint8_t>(ch >> (8 * b));
    }
  };
  put(kUserIdentityOffset, "bob");
  put(kUserPasswordOffset, "abc");
  PPP_EAP_OUTPUT out{};
  tlstest::LogCapture log;
  Outcomes r = DriveHandshake(*h, link, &out);
  ASSERT_EQ(r.second, kTlsOutcomeFinished) << log.All();
  EXPECT_TRUE(log.Contains("Selected cipher suite: TLS_RSA_WITH_AES_128_CBC_SHA"));
  // The TTLS keys use their own label.
  uint8_t msk[64];
  uint32_t mskLength = sizeof(msk);
  ASSERT_EQ(GetGeneratedKeys(&out, msk, &mskLength), 0);
  uint8_t expected[64];
  ASSERT_EQ(TlsPRF(h->tls, h->tls->master_secret, 48, "ttls keying material", h->tls->client_random, 32,
                   h->tls->server_random, 32, expected, 64), 1);
  EXPECT_EQ(tlstest::Hex(msk, 64), tlstest::Hex(expected, 64));
  // The tunnelled credentials are produced by this call, after the handshake; they are queued in
  // outgoing and reach the server only with the Send below.
  ASSERT_EQ(h->ReplyAfterHandshake(nullptr), 0u);
  EXPECT_TRUE(log.Contains("EapTtls: << Phase2 AVPs"));
  ASSERT_GT(h->outgoingLength, 0u);
  EXPECT_EQ(h->outgoing[0], APPLICATION_DATA);
  Send(link, *h);
  // s_server prints what it decrypted: the User-Name and the padded User-Password AVPs.
  std::string seen;
  for (int i = 0; i < 50 && seen.find("bob") == std::string::npos; ++i) seen = server.Output();
  // The explicit length is needed because the text contains NULs. After "bob" comes one zero byte
  // that pads the AVP to a multiple of four, then 00 00 00 02, the code of the User-Password AVP
  // that follows.
  EXPECT_NE(seen.find(std::string("bob\0\0\0\0\x02", 8)), std::string::npos);
  // The password is padded with zeros to 16 bytes, so that its length does not show: three letters
  // and 13 zeros.
  EXPECT_NE(seen.find(std::string("abc\0\0\0\0\0\0\0\0\0\0\0\0\0", 16)), std::string::npos);
}

TEST(TlsClientSession, DamagedFlightsNeverCrashTheParsers) {
  TrustOurCa();
  // With -verify the flight also contains a CertificateRequest, so the damage can hit that parser
  // too.
  tlstest::SServer server(ServerArgs({"-verify", "1", "-CAfile", S().dir / "ca.pem"}));
  Bytes flight;
  {
    tlstest::Link link(server.port());
    auto h = NewHandler({});
    h->BeginTlsHandshake();
    Send(link, *h);
    flight = link.Flight();
  }
  ASSERT_GT(flight.size(), 100u);
  // The fixed seed repeats the same sequence of random numbers in each run, but the flight itself
  // differs, as it contains a new server random.
  std::mt19937 random(20261217);
  for (int round = 0; round < 300; ++round) {
    Bytes damaged = flight;
    int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits; ++e) {
      size_t at = random() % damaged.size();
      switch (random() % 3) {
        case 0: damaged[at] ^= static_cast<uint8_t>(1u << (random() % 8)); break;
        case 1: damaged[at] = static_cast<uint8_t>(random()); break;
        // Cutting keeps at least one byte, so the modulo by the size in the next edit cannot
        // divide by zero.
        default: damaged.resize(at + 1); break;
      }
    }
    auto h = NewHandler({});
    h->BeginTlsHandshake();
    h->ClearOutgoing();
    tlstest::LogCapture log;
    h->SetReceived(damaged.data(), static_cast<uint32_t>(damaged.size()));
    uint32_t outcome = h->ContinueTlsHandshake(nullptr, nullptr);
    // Which error comes out depends on where the damage fell, so several outcomes pass. Finished
    // is not among them: a first flight without resumption cannot complete a handshake.
    EXPECT_TRUE(outcome == kTlsOutcomeContinue || outcome == kTlsOutcomeProtocolError ||
                outcome == kTlsOutcomeInternal || outcome == kTlsOutcomeVersionMismatch ||
                outcome == kTlsOutcomeAlertQueued)
        << outcome;
  }
  // Damaged certificates: the decoder refuses or decodes, never reads out of bounds.
  Bytes der = tlstest::ReadBytes(S().dir / "server.der");
  for (int round = 0; round < 300; ++round) {
    Bytes damaged = der;
    // The mask lies between 1 and 255 and is never zero, so the chosen byte really changes.
    damaged[random() % damaged.size()] ^= static_cast<uint8_t>(1u + random() % 255);
    if (random() % 2) damaged.resize(random() % damaged.size() + 1);
    X509v3CertRecord *rec = X509v3CertDecode(damaged.data(), static_cast<uint32_t>(damaged.size()));
    if (rec) {
      certsupport::SubjectCommonNames(rec);
      certsupport::SubjectDnsNames(rec);
      int64_t t;
      certsupport::NotAfter(rec, &t);
      X509v3CertDelete(rec);
    }
    const unsigned char *m, *e;
    uint32_t ml, el;
    // Called outside the if, so that it also gets the certificates X509v3CertDecode refused. Its
    // result is ignored; the call only has to return.
    MpGetPublicKey(damaged.data(), static_cast<uint32_t>(damaged.size()), &m, &ml, &e, &el);
  }
}

TEST(TlsClientSession, EphemeralDiffieHellmanSuite) {
  TrustOurCa();
  tlstest::TempFolder dir;
  tlstest::SServer server(ServerArgs({"-keylogfile", dir / "keys.log"}), "DHE-RSA-AES128-SHA:@SECLEVEL=0");
  {
    tlstest::Link link(server.port());
    auto h = NewHandler({});
    // Must come before BeginTlsHandshake, because the ClientHello carries the list of offered
    // suites.
    TlsSetCiphersuites(h->tls, 32);
    PPP_EAP_OUTPUT out{};
    tlstest::LogCapture log;
    Outcomes r = DriveHandshake(*h, link, &out);
    ASSERT_EQ(r.second, kTlsOutcomeFinished) << log.All();
    EXPECT_TRUE(log.Contains("Selected cipher suite: TLS_DHE_RSA_WITH_AES_128_CBC_SHA"));
    EXPECT_EQ(MasterSecretFromKeylog(dir / "keys.log", h->tls->client_random),
              tlstest::Hex(h->tls->master_secret, 48));
    ExchangeApplicationData(*h, link, server);
  }

  // A ServerKeyExchange whose signature does not verify is refused.
  tlstest::Link second(server.port());
  auto h2 = NewHandler({});
  TlsSetCiphersuites(h2->tls, 32);
  h2->BeginTlsHandshake();
  Send(second, *h2);
  // This flight must come from a live exchange with the same handler: the signature covers both
  // randoms, so a flight recorded for another ClientHello would fail even undamaged.
  Bytes flight = second.Flight();
  // The last byte of the ServerKeyExchange record's signature, found by walking the records.
  size_t at = 0, sigEnd = 0;
  // The outer loop steps through records and the inner one through the handshake messages in each,
  // whose lengths are 24-bit big-endian. Type 12 is ServerKeyExchange, and its body ends with the
  // signature: a message at 1000 with length 400 has its last byte at 1000 + 4 + 400 - 1 = 1403.
  while (at + 5 <= flight.size()) {
    size_t n = static_cast<size_t>(flight[at + 3]) << 8 | flight[at + 4];
    for (size_t m = at + 5; m + 4 <= at + 5 + n;) {
      size_t len = static_cast<size_t>(flight[m + 1]) << 16 | flight[m + 2] << 8 | flight[m + 3];
      if (flight[m] == 12) sigEnd = m + 4 + len - 1;
      m += 4 + len;
    }
    at += 5 + n;
  }
  ASSERT_GT(sigEnd, 0u);
  // One flipped bit leaves all lengths valid, so the message still parses and the refusal comes
  // from the signature check.
  flight[sigEnd] ^= 0x01;
  tlstest::LogCapture log2;
  h2->SetReceived(flight.data(), static_cast<uint32_t>(flight.size()));
  EXPECT_EQ(h2->ContinueTlsHandshake(nullptr, nullptr), kTlsOutcomeProtocolError);
  EXPECT_TRUE(log2.Contains("Authcore: Server key exchange signature does not verify")) << log2.All();
}
