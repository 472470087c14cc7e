// The outer method session on hand-made packets: Start, framing, fragments and acknowledgements,
// Success and Failure by state, type changes, Begin's refusals and the blobs it accepts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "EapTestSupport.h"
#include "authcore/EapSession.h"
#include "authcore/PacStore.h"
#include "authcore/UserData.h"

using eaptest::Bytes;
using eaptest::Packet;
using eaptest::TlsRequest;

namespace {

void PutLe32(std::vector<uint8_t> &blob, uint32_t offset, uint32_t value) {
  memcpy(blob.data() + offset, &value, 4);
}

// A session of the type with blobs under the test's control.
struct Session {
  std::wstring identity = L"someone";
  std::wstring password = L"pw";
  std::vector<uint8_t> user, connection;
  PPP_EAP_INPUT input{};
  PPP_EAP_OUTPUT output{};
  Bytes reply;
  void *session = nullptr;
  uint32_t beginResult = 0;

  explicit Session(uint32_t type, uint32_t replySize = 1024,
                   const std::function<void(Session &)> &adjust = {})
      : reply(replySize) {
    user.assign(kUserDataDefaultSize, 0);
    FillDefaultUserData(user.data());
    connection.assign(kConnectionDataDefaultSize, 0);
    FillDefaultConnectionData(connection.data(), type);
    input.dwSizeInBytes = kEapInputSize;
    input.pwszIdentity = identity.data();
    input.pwszPassword = password.data();
    input.bInitialId = 1;
    input.pConnectionData = connection.data();
    input.dwSizeOfConnectionData = static_cast<uint32_t>(connection.size());
    input.pUserData = user.data();
    input.dwSizeOfUserData = static_cast<uint32_t>(user.size());
    output.dwSizeInBytes = kEapOutputSize;
    if (adjust) adjust(*this);
    beginResult = RasEapCustomBegin(&session, &input, type);
  }
  ~Session() { authcore_table::RasEapEndTls(session); }
  EapSession *S() { return EapSession::From(session); }
  uint32_t Send(Bytes packet, uint32_t replySize = 0) {
    std::fill(reply.begin(), reply.end(), 0xEE);
    return authcore_table::RasEapMakeMessageTls(session, eaptest::AsPacket(packet),
                                                eaptest::AsPacket(reply),
                                                replySize ? replySize : static_cast<uint32_t>(reply.size()),
                                                &output, &input);
  }
  Bytes Reply() const { return Bytes(reply.begin(), reply.begin() + eaptest::PacketLength(reply)); }
};

TEST(EapSession, StartAndTheClientHello) {
  Session s(21);
  ASSERT_EQ(s.beginResult, 0u);
  EXPECT_EQ(s.Send(TlsRequest(4, 21, 0x00, {0x16})), 722u);  // no S flag in state 0
  ASSERT_EQ(s.Send(TlsRequest(5, 21, 0x20)), 0u);
  Bytes r = s.Reply();
  ASSERT_GT(r.size(), 6u + 5u);
  EXPECT_EQ(r[0], 2);
  EXPECT_EQ(r[1], 5);
  EXPECT_EQ(r[4], 21);
  EXPECT_EQ(r[5], 0);                          // whole message: no flags
  EXPECT_EQ(Bytes(r.begin() + 6, r.begin() + 9), Bytes({0x16, 3, 1}));
  EXPECT_EQ(r[11], 1);                         // ClientHello
  EXPECT_EQ(s.output.Action, kEapActionSend);
  EXPECT_EQ(s.S()->state, 1u);
  // A duplicated Start now reaches the handshake driver with nothing to read.
  EXPECT_EQ(s.Send(TlsRequest(5, 21, 0x20)), 3u);
  EXPECT_EQ(s.S()->state, 1u);
}

TEST(EapSession, ReplySizeLimits) {
  Session s(21);
  EXPECT_EQ(s.Send(TlsRequest(1, 21, 0x20), 10), 234u);
}

TEST(EapSession, FragmentedServerFlight) {
  Session s(21);
  ASSERT_EQ(s.Send(TlsRequest(1, 21, 0x20)), 0u);
  tlstest::LogCapture log;
  Bytes flight(25000);
  for (size_t i = 0; i < flight.size(); ++i) flight[i] = static_cast<uint8_t>(i);
  Bytes a(flight.begin(), flight.begin() + 10000), b(flight.begin() + 10000, flight.begin() + 20000),
      c(flight.begin() + 20000, flight.end());
  ASSERT_EQ(s.Send(TlsRequest(2, 21, 0xC0, a, 25000)), 0u);
  EXPECT_EQ(s.Reply(), Bytes({2, 2, 0, 6, 21, 0}));
  ASSERT_EQ(s.Send(TlsRequest(3, 21, 0x40, b)), 0u);
  EXPECT_EQ(s.Reply(), Bytes({2, 3, 0, 6, 21, 0}));
  EXPECT_TRUE(s.S()->receiving);
  // The third completes the message, which goes to the handshake driver (and is no TLS).
  uint32_t rc = s.Send(TlsRequest(4, 21, 0x00, c));
  EXPECT_FALSE(s.S()->receiving);
  EXPECT_NE(rc, 0u);
  EXPECT_NE(rc, 722u);
  EXPECT_TRUE(log.Contains("Authcore:")) << log.All();
}

TEST(EapSession, FragmentErrors) {
  struct Case {
    const char *name;
    std::vector<Bytes> packets;
    uint32_t lastResult;
  } cases[] = {
      {"out of order: a continuation before any first fragment", {TlsRequest(2, 21, 0x40, Bytes(100, 1))}, 722},
      {"L without M, total larger than the data", {TlsRequest(2, 21, 0x80, Bytes(100, 1), 300)}, 722},
      {"total smaller than the first fragment", {TlsRequest(2, 21, 0xC0, Bytes(100, 1), 50)}, 722},
      {"announced total beyond any flight", {TlsRequest(2, 21, 0xC0, Bytes(100, 1), 0x7FFFFFFF)}, 722},
      {"empty fragment", {TlsRequest(2, 21, 0xC0, {}, 300)}, 722},
      {"overflowing continuation",
       {TlsRequest(2, 21, 0xC0, Bytes(100, 1), 150), TlsRequest(3, 21, 0x40, Bytes(60, 1))}, 722},
      {"last fragment short of the total",
       {TlsRequest(2, 21, 0xC0, Bytes(100, 1), 150), TlsRequest(3, 21, 0x00, Bytes(20, 1))}, 722},
      {"duplicated middle fragment",
       {TlsRequest(2, 21, 0xC0, Bytes(100, 1), 250), TlsRequest(3, 21, 0x40, Bytes(100, 2)),
        TlsRequest(3, 21, 0x40, Bytes(100, 2))},
       722},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Session s(21);
    ASSERT_EQ(s.Send(TlsRequest(1, 21, 0x20)), 0u);
    uint32_t rc = 0;
    for (const Bytes &p : c.packets) rc = s.Send(p);
    EXPECT_EQ(rc, c.lastResult);
  }
}

TEST(EapSession, ClientFlightFragmentsAndAcknowledgements) {
  Session s(21);
  ASSERT_EQ(s.Send(TlsRequest(1, 21, 0x20)), 0u);
  // A 2,000-byte outgoing message with a 1,024-byte reply buffer.
  EapSession *e = s.S();
  e->ClearOutgoing();
  e->outgoing = static_cast<uint8_t *>(malloc(2000));
  for (int i = 0; i < 2000; ++i) e->outgoing[i] = static_cast<uint8_t>(i * 3);
  e->outgoingLength = 2000;
  e->sending = true;
  ASSERT_EQ(s.Send(TlsRequest(7, 21, 0x00)), 0u);
  Bytes first = s.Reply();
  ASSERT_EQ(first.size(), 1024u);
  EXPECT_EQ(first[5], 0xC0);
  EXPECT_EQ(Bytes(first.begin() + 6, first.begin() + 10), Bytes({0, 0, 0x07, 0xD0}));
  EXPECT_EQ(first[10], 0);
  EXPECT_EQ(first[11], 3);
  // Anything but an acknowledgement while sending is refused.
  EXPECT_EQ(s.Send(TlsRequest(8, 21, 0x00, {1, 2})), 722u);
  EXPECT_EQ(s.Send(TlsRequest(8, 21, 0x20)), 722u);
  ASSERT_EQ(s.Send(TlsRequest(8, 21, 0x80, {}, 0)), 0u);  // length 10, only L, total 0
  Bytes second = s.Reply();
  ASSERT_EQ(second.size(), 6u + 986u);
  EXPECT_EQ(second[1], 8);
  EXPECT_EQ(second[5], 0x00);
  EXPECT_EQ(second[6], static_cast<uint8_t>(1014 * 3));
  EXPECT_FALSE(e->sending);
}

TEST(EapSession, RealClientHelloInSmallPieces) {
  Session s(21, 30);
  ASSERT_EQ(s.Send(TlsRequest(1, 21, 0x20)), 0u);
  Bytes assembled;
  Bytes r = s.Reply();
  ASSERT_EQ(r[5], 0xC0);
  uint32_t total = static_cast<uint32_t>(r[6]) << 24 | r[7] << 16 | r[8] << 8 | r[9];
  assembled.insert(assembled.end(), r.begin() + 10, r.end());
  for (int id = 2; assembled.size() < total && id < 100; ++id) {
    ASSERT_EQ(s.Send(TlsRequest(static_cast<uint8_t>(id), 21, 0x00)), 0u);
    r = s.Reply();
    EXPECT_LE(r.size(), 30u);
    assembled.insert(assembled.end(), r.begin() + 6, r.end());
    EXPECT_EQ((r[5] & 0x40) != 0, assembled.size() < total);
  }
  EXPECT_EQ(assembled.size(), total);
  EXPECT_EQ(assembled[0], 0x16);
  EXPECT_EQ(assembled[5], 1);
}

TEST(EapSession, SuccessAndFailureByState) {
  // state 0 (fresh) or 1 (after Start): code 3 or 4, expected result and action.
  struct Case {
    const char *name;
    uint32_t type;
    bool started;
    uint8_t code;
    uint32_t result;
    uint32_t authResult;
  } cases[] = {
      {"TTLS success in state 0", 21, false, 3, 722, 0},
      {"TTLS success in state 1", 21, true, 3, 722, 0},
      {"TTLS failure in state 0", 21, false, 4, 0, 1},
      {"TTLS failure in state 1", 21, true, 4, 722, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    tlstest::LogCapture log;
    Session s(c.type);
    if (c.started) {
      ASSERT_EQ(s.Send(TlsRequest(1, c.type, 0x20)), 0u);
    }
    EXPECT_EQ(s.Send(Packet(c.code, 9)), c.result);
    if (c.result == 722) {
      EXPECT_TRUE(log.Contains(c.code == 3 ? "Authcore: EAP-SUCCESS packet is not acceptable in this phase"
                                           : "Authcore: EAP-FAILURE packet is not acceptable in this phase"));
    }
    if (c.result == 0) {
      EXPECT_EQ(s.output.Action, kEapActionDone);
      EXPECT_EQ(s.output.dwAuthResultCode, c.authResult);
      EXPECT_EQ(s.output.fSaveUserData, 1u);
      EXPECT_EQ(s.output.dwSizeOfUserData, 2396u);
      EXPECT_EQ(s.output.fSaveConnectionData, 1u);
      EXPECT_EQ(s.output.dwSizeOfConnectionData, 644u);
      EXPECT_EQ(s.output.pUserAttributes, nullptr);
      EXPECT_TRUE(log.Contains("Authcore: EAP/Failure"));
    }
  }
}

TEST(EapSession, FatalAlertFailsTheSession) {
  Session s(21);
  ASSERT_EQ(s.Send(TlsRequest(1, 21, 0x20)), 0u);
  ASSERT_EQ(s.Send(TlsRequest(2, 21, 0x00, {0x15, 3, 1, 0, 2, 2, 40})), 0u);
  EXPECT_EQ(s.Reply(), Bytes({2, 2, 0, 6, 21, 0}));
  EXPECT_TRUE(s.S()->sessionFailed);
  EXPECT_EQ(s.Send(TlsRequest(3, 21, 0x00, {0x16})), 722u);
  EXPECT_EQ(s.Send(Packet(3, 3)), 722u);
}

TEST(EapSession, TypeChangesAndBadInput) {
  Session s(21);
  ASSERT_EQ(s.Send(TlsRequest(1, 21, 0x20)), 0u);
  EXPECT_EQ(s.Send(TlsRequest(2, 25, 0x00, {1})), 87u);
  EXPECT_EQ(s.Send(Packet(2, 2, {21, 0})), 722u);  // a Response
  EXPECT_EQ(s.Send(Packet(1, 2, {21})), 722u);     // shorter than 6
  s.input.fAuthenticator = 1;
  EXPECT_EQ(s.Send(TlsRequest(2, 21, 0x00, {1})), 87u);
  s.input.fAuthenticator = 0;
  EXPECT_EQ(authcore_table::RasEapMakeMessageTls(nullptr, nullptr, nullptr, 0, nullptr, nullptr), 87u);
  Bytes p = TlsRequest(2, 21, 0);
  EXPECT_EQ(authcore_table::RasEapMakeMessageTls(s.session, eaptest::AsPacket(p), eaptest::AsPacket(s.reply),
                                                 100, nullptr, &s.input),
            87u);
}

TEST(EapSession, BeginRefusals) {
  struct Case {
    const char *name;
    uint32_t type;
    std::function<void(Session &)> adjust;
    uint32_t result;
  } cases[] = {
      {"PEAP", 25, {}, 2384},
      {"EAP-FAST", 43, {}, 2380},
      {"TTLS with EAP-MS-CHAPv2", 21, [](Session &s) { PutLe32(s.connection, kConnInnerSelectorOffset, 4); }, 2381},
      {"TTLS with MS-CHAPv2", 21, [](Session &s) { PutLe32(s.connection, kConnInnerSelectorOffset, 3); }, 2381},
      {"TTLS with EAP-MD5", 21, [](Session &s) { PutLe32(s.connection, kConnInnerSelectorOffset, 6); }, 2382},
      {"TTLS with EAP-GTC", 21, [](Session &s) { PutLe32(s.connection, kConnInnerSelectorOffset, 7); }, 2383},
      {"TTLS with OTP", 21, [](Session &s) { PutLe32(s.connection, kConnInnerSelectorOffset, 8); }, 2383},
      {"input size", 21, [](Session &s) { s.input.dwSizeInBytes = 75; }, 50},
      {"routing flag", 21, [](Session &s) { s.input.fFlags = 1; }, 50},
      {"machine flag", 21, [](Session &s) { s.input.fFlags = 0x20; }, 50},
      {"authenticator side", 21, [](Session &s) { s.input.fAuthenticator = 1; }, 50},
      {"no identity", 21, [](Session &s) { s.input.pwszIdentity = nullptr; }, 87},
      {"EAP-TLS without a certificate", 13, {}, 798},
      // The user data's identity is never read as a certificate file.
      {"EAP-TLS with a path as identity", 13,
       [](Session &s) {
         const char *path = "/etc/hostname";
         for (size_t i = 0; path[i]; ++i) PutLe32(s.user, kUserIdentityOffset + 4 * static_cast<uint32_t>(i), static_cast<uint8_t>(path[i]));
       },
       798},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Session s(c.type, 1024, c.adjust);
    EXPECT_EQ(s.beginResult, c.result);
    EXPECT_EQ(s.session, nullptr);
  }
  EXPECT_EQ(RasEapCustomBegin(nullptr, nullptr, 13), 87u);
}

TEST(EapSession, ClientCertificateLinesOfBeginAppearOnceAndOnlyWithTlvs) {
  const std::string parseAsPem =
      "Authcore: Failed to parse private key as PEM file. Continuing as if it was in binary unencrypted format.";
  const std::string badKey = "Authcore: Failed to parse private key, assuming that it's in bad or unsupported format.";
  const std::string notImported =
      "Authcore: Failed to import certificate passed in UserData's TLVs. Continuing to search for acceptable certificate in local store.";
  const std::string missing = "Authcore: TLV data missing";
  const uint8_t certificate[] = {0x30, 0x03, 1, 2, 3};
  const uint8_t key[] = "not a key";
  struct Case {
    const char *name;
    std::vector<uint32_t> tlvs;
    int parseAsPem, badKey, notImported, missing;
  } cases[] = {
      {"no TLV list", {}, 0, 0, 0, 0},
      {"certificate without key", {kUserTlvClientCertificate}, 0, 0, 0, 1},
      // The key is then taken as it is (certificate and key are decoded only when used).
      {"certificate and a key that is not PEM", {kUserTlvClientCertificate, kUserTlvPrivateKey}, 1, 0, 0, 0},
  };
  auto count = [](const std::string &all, const std::string &line) {
    int n = 0;
    for (size_t at = all.find(line); at != std::string::npos; at = all.find(line, at + 1)) ++n;
    return n;
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    tlstest::LogCapture log;
    Session s(21, 1024, [&](Session &x) {
      if (c.tlvs.empty()) return;
      x.user.resize(kUserDataDefaultSize + 256);
      uint32_t capacity = static_cast<uint32_t>(x.user.size());
      for (uint32_t type : c.tlvs) {
        bool isKey = type == kUserTlvPrivateKey;
        ASSERT_EQ(AddTlvToUserData(x.user.data(), &capacity, type,
                                   isKey ? sizeof(key) - 1 : sizeof(certificate),
                                   isKey ? key : certificate),
                  0);
      }
      uint32_t list = 0;
      memcpy(&list, x.user.data() + kUserTlvListLengthOffset, 4);
      x.user.resize(2392 + list);
      x.input.pUserData = x.user.data();
      x.input.dwSizeOfUserData = static_cast<uint32_t>(x.user.size());
    });
    ASSERT_EQ(s.beginResult, 0u);
    std::string all = log.All();
    EXPECT_EQ(count(all, parseAsPem), c.parseAsPem) << all;
    EXPECT_EQ(count(all, badKey), c.badKey) << all;
    EXPECT_EQ(count(all, notImported), c.notImported) << all;
    EXPECT_EQ(count(all, missing), c.missing) << all;
  }
}

TEST(EapSession, BlobsThatBeginReplacesWithDefaults) {
  struct Case {
    const char *name;
    std::function<void(Session &)> adjust;
    bool connectionDefault, userDefault;
  } cases[] = {
      {"valid blobs", {}, false, false},
      {"verify-server word 2", [](Session &s) { PutLe32(s.connection, kConnVerifyServerOffset, 2); }, true, false},
      {"save-credentials word 2", [](Session &s) { PutLe32(s.connection, kConnSaveCredentialsOffset, 2); }, true, false},
      {"connection data too short", [](Session &s) { s.input.dwSizeOfConnectionData = 600; }, true, false},
      {"TLV list beyond the blob", [](Session &s) { PutLe32(s.connection, kConnTlvListLengthOffset, 100); }, true, false},
      {"user data of another size", [](Session &s) { s.input.dwSizeOfUserData = 2000; }, false, true},
      {"user data list length off", [](Session &s) {
         s.user.resize(2392 + 20);
         PutLe32(s.user, kUserTlvListLengthOffset, 12);
         s.input.pUserData = s.user.data();
         s.input.dwSizeOfUserData = 2412;
       }, false, true},
      {"default-size user data whose list runs past it", [](Session &s) { PutLe32(s.user, kUserTlvListLengthOffset, 64); },
       false, true},
      {"default-size user data with a short list past it", [](Session &s) { PutLe32(s.user, kUserTlvListLengthOffset, 7); },
       false, true},
      {"default-size user data with a short list inside it", [](Session &s) { PutLe32(s.user, kUserTlvListLengthOffset, 4); },
       false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    tlstest::LogCapture log;
    Session s(21, 1024, [&](Session &x) {
      PutLe32(x.connection, kConnServerNameOffset, 0x41414141);  // marks the caller's blob
      if (c.adjust) c.adjust(x);
    });
    ASSERT_EQ(s.beginResult, 0u);
    EXPECT_EQ(log.Contains("Authcore: Received wrong connection data.  Using default"), c.connectionDefault);
    EXPECT_EQ(log.Contains("Authcore: Received invalid user data. Using default."), c.userDefault);
    uint32_t mark = 0;
    memcpy(&mark, s.S()->connectionData + kConnServerNameOffset, 4);
    EXPECT_EQ(mark == 0x41414141, !c.connectionDefault);
  }
}

}  // namespace

namespace {

// A default-size user-data blob whose list length word claims more than the blob holds: the
// session works on its default user data, so the TLV search, the wiping of the list when the
// credentials are not saved and the size handed back all stay inside what was allocated.
TEST(EapSession, UserDataListLengthBeyondTheDefaultBlobIsNotTrusted) {
  struct Case {
    const char *name;
    uint32_t list;
  } cases[] = {
      {"a list of 8", 8}, {"a list of 4000", 4000}, {"a list of 5", 5}, {"a list of 0xFFFFFFF0", 0xFFFFFFF0u}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    tlstest::LogCapture log;
    Session s(21, 1024, [&](Session &x) {
      PutLe32(x.user, kUserSaveCredentialsOffset, 0);
      PutLe32(x.user, kUserTlvListLengthOffset, c.list);
      // The type of the entry a TLV search would read on past the blob if it believed the word.
      PutLe32(x.user, kUserTlvListOffset, 1);
    });
    ASSERT_EQ(s.beginResult, 0u);
    EXPECT_TRUE(log.Contains("Authcore: Received invalid user data. Using default."));
    uint32_t length = 99;
    uint8_t *value = nullptr;
    FindTlvInUserData(s.S()->userData, 1, &length, &value);
    EXPECT_EQ(value, nullptr);
    ASSERT_EQ(s.Send(Packet(4, 9)), 0u);  // EAP-Failure: the blobs are handed back
    EXPECT_EQ(s.output.fSaveUserData, 1u);
    EXPECT_EQ(s.output.dwSizeOfUserData, kUserDataDefaultSize);
  }
}

TEST(EapSession, FastBeginLoadsThePacStoreFromTheConnectionData) {
  PACManager store;
  Bytes pac = {0x80, 11, 0, 44, 0, 1, 0, 32};
  pac.insert(pac.end(), 32, 0x11);
  pac.insert(pac.end(), {0, 9, 0, 4, 0, 4, 0, 0});
  store.StorePAC([&] {
    PacTLV p;
    uint32_t n = static_cast<uint32_t>(pac.size());
    EXPECT_TRUE(p.BufferToTLV(pac.data(), &n));
    return p;
  }());
  uint8_t *serialised = nullptr;
  uint32_t serialisedLength = 0;
  ASSERT_TRUE(store.GetData(&serialised, &serialisedLength));
  for (bool damaged : {false, true}) {
    SCOPED_TRACE(damaged ? "damaged store" : "intact store");
    tlstest::LogCapture log;
    Session s(43, 1024, [&](Session &x) {
      Bytes blob(x.connection);
      uint32_t capacity = 0;
      AddTlvToConnectionData(nullptr, &capacity, kConnTlvPacStore, serialisedLength, serialised);
      blob.resize(std::max<size_t>(capacity, blob.size()));
      capacity = static_cast<uint32_t>(blob.size());
      ASSERT_EQ(AddTlvToConnectionData(blob.data(), &capacity, kConnTlvPacStore, serialisedLength, serialised), 0);
      if (damaged) blob[kConnTlvListOffset + 8] ^= 0xFF;
      x.connection = blob;
      x.input.pConnectionData = x.connection.data();
      x.input.dwSizeOfConnectionData = static_cast<uint32_t>(x.connection.size());
    });
    EXPECT_EQ(s.beginResult, 2380u);
    EXPECT_TRUE(log.Contains("EapFast: Unable to load inner library."));
    EXPECT_EQ(log.Contains("EapFast: Cannot init PACManager data."), damaged) << log.All();
  }
  free(serialised);
}

}  // namespace
