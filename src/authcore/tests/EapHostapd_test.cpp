// The framework against a real authenticator: hostapd's EAP server behind its RADIUS server on
// 127.0.0.1, reached through the Python RADIUS client. EAP-TLS runs through the exported calls in
// the WiMAX controller's order; EAP-TTLS through the method table; MD5, MS-CHAPv2 and GTC as
// methods of their own.
#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <functional>
#include <memory>
#include <thread>
#include <atomic>

#include "EapTestSupport.h"
#include "authcore/EapSession.h"
#include "authcore/InnerMethods.h"
#include "authcore/ServerTrust.h"
#include "authcore/SplitSupplicant.h"
#include "authcore/UserData.h"

using eaptest::Bytes;
using eaptest::Hostapd;
using eaptest::Packet;

namespace {

// Runs the client against a live hostapd and compares the keys it derives with those the server
// returns over RADIUS. One shared Fixture makes the certificates, and the EapHostapd class
// installs its CA as trust anchor for each test. RunTls uses the exported calls, which work on one
// global session, while Converse drives a session opened through a method table. Both pass the
// server's EAP request to the client and relay the reply back until the answer is no longer a
// challenge. Global settings such as the signing callback outlast a session, so the set-up and the
// tests put them back.
struct Fixture {
  tlstest::TempFolder dir;
  // The folder must be declared before the PKI, which is constructed from it and writes into it.
  tlstest::Pki pki{dir};
  Bytes clientDer, caDer;
  std::string clientKeyPem;
  Fixture() {
    pki.Make("radius.example.net");
    // The client key is stored encrypted, so the set-up works only if the same passphrase is
    // passed to EapSetPassphrase.
    tlstest::RunOk({"openssl", "rsa", "-in", dir / "client.key", "-traditional", "-des3", "-passout",
                "pass:key passphrase", "-out", dir / "client_enc.pem"});
    clientDer = tlstest::ReadBytes(dir / "client.der");
    caDer = pki.Der("ca");
    clientKeyPem = tlstest::ReadText(dir / "client_enc.pem");
  }
};

// The certificates are made once, on first use, and shared by the tests, which copy the files they
// need into folders of their own.
Fixture &Shared() {
  static Fixture fixture;
  return fixture;
}

// Code 2 is a Response and type 1 is Identity. The tests send it themselves to open a
// conversation, without asking the client.
Bytes IdentityResponse(const std::string &user, uint8_t id = 0) {
  Bytes data = {1};
  data.insert(data.end(), user.begin(), user.end());
  return Packet(2, id, data);
}

// The reply buffer is larger than the packet in it, so the length in the EAP header decides how
// much is sent.
Bytes ReplyBytes(const Bytes &reply) {
  return Bytes(reply.begin(), reply.begin() + eaptest::PacketLength(reply));
}

// The controller's set-up order for an EAP-TLS session.
void SetUpLikeTheController(const Fixture &f, uint8_t verifyServer) {
  // An earlier test may have left a session, which has to go before the global input and output
  // are built again.
  if (RasEapInitialized()) EapTeardown();
  // Clearing the callback here and the split mode below returns to local signing, whatever an
  // earlier test had chosen.
  setEncryptionCallback(nullptr);
  EapInfoSetup();
  tryToVerifyServerCertificates(verifyServer);
  clearSplitSupplicant();
  EapInputSetup();
  // A failed ASSERT leaves only this function, so the calling test carries on with a half-built
  // session.
  ASSERT_EQ(EapSetCert1(f.clientDer.data(), static_cast<uint32_t>(f.clientDer.size())), 1);
  ASSERT_EQ(EapSetKey(reinterpret_cast<const unsigned char *>(f.clientKeyPem.data()),
                      static_cast<uint32_t>(f.clientKeyPem.size())),
            1);
  ASSERT_EQ(EapSetPassphrase("key passphrase"), 1);
  EapSetUserName(L"tlsuser");
  EapSetPassword(L"tlsuser");
  ASSERT_EQ(EapUserDataSetup(), 1);
  // The session begins only after the certificate, key, passphrase, names and user data are in
  // place.
  ASSERT_EQ(RasAuthcoreBeginWrapper(), 0);
  ASSERT_EQ(EapOutputSetup(), 1);
}

class EapHostapd : public ::testing::Test {
protected:
  void SetUp() override {
    AuthcoreClearTrustAnchors();
    ASSERT_EQ(AuthcoreAddTrustAnchor(Shared().caDer.data(), static_cast<uint32_t>(Shared().caDer.size())), 1);
  }
  void TearDown() override {
    // This also runs after tests that have already torn the session down or never set one up, so
    // teardown has to accept both.
    EapTeardown();
    AuthcoreClearTrustAnchors();
  }
};

// Runs EAP-TLS through the exported interface; returns the RADIUS answer that ended it.
// With inject set, a premature EAP-Success and a request of a foreign type arrive before the
// server's first flight; both are refused and the conversation goes on.
eaptest::RadiusAnswer RunTls(Hostapd &server, uint32_t replySize, int *rounds, Bytes *msk,
                             bool inject = false) {
  Bytes response = IdentityResponse("tlsuser");
  // The 16 extra bytes are not announced to the client; the length check below uses replySize
  // alone.
  Bytes reply(replySize + 16);
  for (int round = 0; round < 60; ++round) {
    eaptest::RadiusAnswer answer = server.Relay("tlsuser", response);
    // Round 0 brings the first challenge, so the injected packets arrive when the second is at
    // hand. They use its identifier, which is byte 1 of the EAP header.
    if (inject && round == 1 && answer.code == "challenge") {
      Bytes success = Packet(3, answer.eap[1]);
      // A Success before the handshake is complete must be refused with 722, and the key call
      // after it must find nothing.
      EXPECT_EQ(RasEapMakeMessageTlsWrapper(eaptest::AsPacket(success), eaptest::AsPacket(reply), replySize), 722);
      uint32_t length = 64;
      Bytes none(64);
      EXPECT_EQ(getKeysFromAttributes(none.data(), &length), -1);
      // A request of type 25 inside an EAP-TLS session is refused with 87. The genuine request is
      // processed afterwards, which shows that neither refusal harmed the session.
      Bytes foreign = eaptest::TlsRequest(answer.eap[1], 25, 0, {0x16});
      EXPECT_EQ(RasEapMakeMessageTlsWrapper(eaptest::AsPacket(foreign), eaptest::AsPacket(reply), replySize), 87);
    }
    if (answer.code != "challenge") {
      if (answer.code == "accept") {
        EXPECT_EQ(answer.eap.size(), 4u);
        EXPECT_EQ(answer.eap[0], 3);
        // The client has to be given the final Success as well: this call is the one that reports
        // Done, and the keys are read after it.
        int rc = RasEapMakeMessageTlsWrapper(eaptest::AsPacket(answer.eap),
                                             eaptest::AsPacket(reply), replySize);
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(pEapOutput->Action, kEapActionDone);
        EXPECT_EQ(pEapOutput->dwAuthResultCode, 0u);
        msk->assign(64, 0);
        uint32_t length = 64;
        EXPECT_EQ(getKeysFromAttributes(msk->data(), &length), 0);
        EXPECT_EQ(length, 64u);
      }
      *rounds = round;
      return answer;
    }
    int rc = RasEapMakeMessageTlsWrapper(eaptest::AsPacket(answer.eap), eaptest::AsPacket(reply),
                                         replySize);
    // The failure is recorded here, and the returned answer still says "challenge", so the
    // caller's check for "accept" fails too.
    if (rc != 0) {
      ADD_FAILURE() << "make-message failed with " << rc << "\n" << server.Log();
      *rounds = round;
      return answer;
    }
    EXPECT_EQ(pEapOutput->Action, kEapActionSend);
    response = ReplyBytes(reply);
    // The reply must keep to the announced size, which forces the client to fragment when that
    // size is 400.
    EXPECT_LE(response.size(), replySize);
  }
  // The limit of 60 rounds turns an endless exchange into a test failure instead of a hang.
  ADD_FAILURE() << "no end of the conversation";
  return {};
}

TEST_F(EapHostapd, TlsThroughTheExportedCallsReachesSuccessWithTheServersKeys) {
  Fixture &f = Shared();
  struct Case {
    const char *name;
    std::string serverConfig;
    uint32_t replySize;
    bool inject;
  } cases[] = {
      {"whole flights", "", 10240, false},
      // The server fragments its flights at 300 bytes; the client fragments its own at 400.
      {"fragmented both ways", "fragment_size=300\n", 400, false},
      {"premature Success and a foreign type on the way", "fragment_size=500\n", 10240, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    tlstest::TempFolder runDir;
    // Each server runs in a folder of its own with copies of the shared certificates, so cases
    // leave nothing behind for each other.
    for (const char *name : {"ca.pem", "server.pem", "server.key"})
      tlstest::WriteText(runDir / name, tlstest::ReadText(f.dir / name));
    Hostapd server(runDir, c.serverConfig);
    SetUpLikeTheController(f, 1);
    int rounds = 0;
    Bytes msk;
    eaptest::RadiusAnswer end = RunTls(server, c.replySize, &rounds, &msk, c.inject);
    ASSERT_EQ(end.code, "accept") << server.Log();
    // The server sends the 64-byte MSK as two halves. The receive key is the first 32 bytes and
    // the send key the last 32, so they are joined in that order.
    ASSERT_EQ(end.recvKey.size(), 32u);
    ASSERT_EQ(end.sendKey.size(), 32u);
    Bytes expected = end.recvKey;
    expected.insert(expected.end(), end.sendKey.begin(), end.sendKey.end());
    EXPECT_EQ(tlstest::Hex(msk), tlstest::Hex(expected));
    // The count is the number of challenges answered before the accept.
    EXPECT_GE(rounds, 4);
    EapTeardown();
    EXPECT_EQ(RasEapInitialized(), 0);
  }
}

}  // namespace

namespace {

// Stores each character as four bytes, the form the blobs use. No terminator is written and no
// length is checked, so the field must be zeroed beforehand and long enough for the text.
void WriteWide(uint8_t *field, const std::wstring &text) {
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = static_cast<uint32_t>(text[i]);
    memcpy(field + 4 * i, &c, 4);
  }
}

// Drives one method-table session against hostapd: the test answers the Identity request itself,
// as the controller does, and hands every other request to make-message.
struct MethodRun {
  // Holds the server's last answer code, or "client failed" when make-message returned an error,
  // or "endless" when the round limit was reached.
  std::string code;
  eaptest::RadiusAnswer last;
  PPP_EAP_OUTPUT output{};
  uint32_t failure = 0;
  std::vector<Bytes> keyValues;  // copies of the key attributes of the last output
};

// The callable gets the request, a reply buffer whose size is the limit, and the output to fill. A
// non-zero result ends the run and is kept in failure.
template <typename MakeMessage>
MethodRun Converse(Hostapd &server, const std::string &user, MakeMessage makeMessage) {
  MethodRun run;
  Bytes response = IdentityResponse(user);
  for (int round = 0; round < 60; ++round) {
    run.last = server.Relay(user, response);
    if (run.last.code != "challenge") {
      run.code = run.last.code;
      // The closing answer may come without an EAP packet. The client is then not called again,
      // and the output stays as the last request left it.
      if (!run.last.eap.empty()) {
        // A Success or Failure gets no answer, so whatever lands in this small buffer is never
        // sent.
        Bytes ignored(64);
        run.failure = makeMessage(run.last.eap, &ignored, &run.output);
        // A zero type marks the end of the attribute list. The values are copied because callers
        // compare them after the session may have ended.
        for (const RAS_AUTH_ATTRIBUTE *a = run.output.pUserAttributes; a && a->raaType; ++a) {
          const auto *v = static_cast<const uint8_t *>(a->Value);
          run.keyValues.emplace_back(v, v + a->dwLength);
        }
      }
      return run;
    }
    Bytes reply(2048);
    // The output is cleared for each request, so results of the previous packet cannot be taken
    // for new ones.
    run.output = PPP_EAP_OUTPUT{};
    run.output.dwSizeInBytes = kEapOutputSize;
    run.failure = makeMessage(run.last.eap, &reply, &run.output);
    if (run.failure != 0) {
      run.code = "client failed";
      return run;
    }
    response = ReplyBytes(reply);
  }
  run.code = "endless";
  return run;
}

class EapHostapdMethods : public EapHostapd {
protected:
  void SetUp() override {
    // The base set-up comes first because it installs the CA that the client needs to verify this
    // server.
    EapHostapd::SetUp();
    Fixture &f = Shared();
    for (const char *name : {"ca.pem", "server.pem", "server.key"})
      tlstest::WriteText(runDir / name, tlstest::ReadText(f.dir / name));
    server = std::make_unique<Hostapd>(runDir);
  }
  void TearDown() override {
    // The server is stopped before its folder is removed. The member order has the same effect, as
    // runDir is declared first and so destroyed last.
    server.reset();
    EapHostapd::TearDown();
  }
  tlstest::TempFolder runDir;
  std::unique_ptr<Hostapd> server;
};

// The input holds raw pointers into this object's own vectors and strings. It must therefore
// outlive the session and must not be copied, or the copy would still point at the original.
struct TtlsInput {
  std::vector<uint8_t> user, connection;
  std::wstring identity = L"ttlsuser", password = L"ttls password";
  PPP_EAP_INPUT input{};
  TtlsInput(uint32_t selector, uint32_t verify, const std::wstring &pass) : password(pass) {
    user.assign(kUserDataDefaultSize, 0);
    // The defaults go in first, since they would reset fields that are written below.
    FillDefaultUserData(user.data());
    WriteWide(user.data() + kUserIdentityOffset, identity);
    WriteWide(user.data() + kUserPasswordOffset, password);
    uint32_t save = 1;
    memcpy(user.data() + kUserSaveCredentialsOffset, &save, 4);
    connection.assign(kConnectionDataDefaultSize, 0);
    FillDefaultConnectionData(connection.data(), 21);
    // The selector picks the method run inside the tunnel, and the other word says whether the
    // server's certificate has to be verified.
    memcpy(connection.data() + kConnInnerSelectorOffset, &selector, 4);
    memcpy(connection.data() + kConnVerifyServerOffset, &verify, 4);
    input.dwSizeInBytes = kEapInputSize;
    input.pwszIdentity = identity.data();
    input.pwszPassword = password.data();
    input.bInitialId = 1;
    input.pConnectionData = connection.data();
    input.dwSizeOfConnectionData = static_cast<uint32_t>(connection.size());
    input.pUserData = user.data();
    input.dwSizeOfUserData = static_cast<uint32_t>(user.size());
  }
};

TEST_F(EapHostapdMethods, TtlsWithPapAndChapReachesSuccessAndTheMsk) {
  struct Case {
    const char *name;
    uint32_t selector;
    std::wstring password;
    const char *expected;
  } cases[] = {
      {"PAP", kTtlsPap, L"ttls password", "accept"},
      {"CHAP", kTtlsChap, L"ttls password", "accept"},
      {"PAP, wrong password", kTtlsPap, L"not the password", "reject"},
      {"CHAP, wrong password", kTtlsChap, L"not the password", "reject"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // One hostapd serves all the cases, so its state is reset to keep a rejected login from
    // affecting the next one.
    server->ResetState();
    TtlsInput in(c.selector, 1, c.password);
    void *session = nullptr;
    ASSERT_EQ(authcore_table::RasEapTtlsBegin(&session, &in.input), 0u);
    MethodRun run = Converse(*server, "ttlsuser", [&](Bytes &request, Bytes *reply, PPP_EAP_OUTPUT *out) {
      return authcore_table::RasEapMakeMessageTls(session, eaptest::AsPacket(request),
                                                  eaptest::AsPacket(*reply),
                                                  static_cast<uint32_t>(reply->size()), out, &in.input);
    });
    EXPECT_EQ(run.code, c.expected) << server->Log();
    // A rejection is a normal end for the client: the call returns 0 with Done, and the refusal
    // shows only as result code 1 in the output.
    EXPECT_EQ(run.failure, 0u);
    EXPECT_EQ(run.output.Action, kEapActionDone);
    if (std::string(c.expected) == "accept") {
      EXPECT_EQ(run.output.dwAuthResultCode, 0u);
      Bytes msk(64);
      uint32_t length = 64;
      // The keys are read from this output and not from the global session, and before the session
      // is ended below.
      ASSERT_EQ(getKeysToBuffer(&run.output, msk.data(), &length), 0);
      Bytes expected = run.last.recvKey;
      expected.insert(expected.end(), run.last.sendKey.begin(), run.last.sendKey.end());
      EXPECT_EQ(tlstest::Hex(msk), tlstest::Hex(expected));
    } else {
      EXPECT_EQ(run.output.dwAuthResultCode, 1u);
      uint32_t length = 64;
      Bytes msk(64);
      // After a rejection there must be no keys to fetch.
      EXPECT_EQ(getKeysToBuffer(&run.output, msk.data(), &length), -1);
    }
    EXPECT_EQ(authcore_table::RasEapEndTls(session), 0u);
  }
}

TEST_F(EapHostapdMethods, TtlsPapRefusesToSendThePasswordThroughAnUnverifiedTunnel) {
  // A verify value of 0 lets the handshake go through without checking the server, which leaves
  // the tunnel unverified.
  TtlsInput in(kTtlsPap, 0, L"ttls password");
  void *session = nullptr;
  ASSERT_EQ(authcore_table::RasEapTtlsBegin(&session, &in.input), 0u);
  MethodRun run = Converse(*server, "ttlsuser", [&](Bytes &request, Bytes *reply, PPP_EAP_OUTPUT *out) {
    return authcore_table::RasEapMakeMessageTls(session, eaptest::AsPacket(request),
                                                eaptest::AsPacket(*reply),
                                                static_cast<uint32_t>(reply->size()), out, &in.input);
  });
  // The client itself stops the exchange with an error; the server has not rejected it.
  EXPECT_EQ(run.code, "client failed");
  EXPECT_EQ(run.failure, static_cast<uint32_t>(kErrorServerCertificateNotAccepted));
  // The password must not appear in the server's log, where it could show up if it had been sent.
  EXPECT_EQ(server->Log().find("ttls password"), std::string::npos);
  authcore_table::RasEapEndTls(session);
}

// An inner method's session with the stored credentials in its user data.
struct InnerInput {
  InnerUserCredentials credentials{};
  std::wstring identity;
  std::wstring password;
  PPP_EAP_INPUT input{};
  InnerInput(const std::wstring &user, const std::wstring &pass, uint32_t flags = 0)
      : identity(user), password(pass) {
    // The structure starts zeroed because wcsncpy writes no terminator when the text fills all 127
    // characters.
    wcsncpy(credentials.userName, user.c_str(), 127);
    wcsncpy(credentials.password, pass.c_str(), 127);
    input.dwSizeInBytes = kEapInputSize;
    input.fFlags = flags;
    input.pwszIdentity = identity.data();
    input.pwszPassword = password.data();
    input.pUserData = reinterpret_cast<uint8_t *>(&credentials);
    input.dwSizeOfUserData = sizeof(credentials);
  }
};

// Runs one inner method without a tunnel around it, from begin to end. The optional callback plays
// the user when the method asks for a dialog.
MethodRun RunInner(Hostapd &server, uint32_t type, const std::string &user, InnerInput &in,
                   const std::function<void(PPP_EAP_OUTPUT *, PPP_EAP_INPUT *)> &interactive = {}) {
  PPP_EAP_INFO info{};
  EXPECT_EQ(RasEapGetInfoChap(type, &info), 0u);
  void *session = nullptr;
  EXPECT_EQ(info.RasEapBegin(&session, &in.input), 0u);
  MethodRun run = Converse(server, user, [&](Bytes &request, Bytes *reply, PPP_EAP_OUTPUT *out) {
    uint32_t rc = info.RasEapMakeMessage(session, eaptest::AsPacket(request), eaptest::AsPacket(*reply),
                                         static_cast<uint32_t>(reply->size()), out, &in.input);
    // A request for a dialog is not a reply to the server. The callback supplies the data, and
    // then the same EAP packet is handed in a second time to get the real answer.
    if (rc == 0 && out->fInvokeInteractiveUI && interactive) {
      interactive(out, &in.input);
      *out = PPP_EAP_OUTPUT{};
      // Clearing the output has wiped its size field, so it is set again before the second call.
      out->dwSizeInBytes = kEapOutputSize;
      rc = info.RasEapMakeMessage(session, eaptest::AsPacket(request), eaptest::AsPacket(*reply),
                                  static_cast<uint32_t>(reply->size()), out, &in.input);
      // Without this, the next request would be treated as if the user had answered once more.
      in.input.fDataReceivedFromInteractiveUI = 0;
    }
    return rc;
  });
  // With the session ended, the tests use only the copied key values and the plain fields of the
  // output.
  EXPECT_EQ(info.RasEapEnd(session), 0u);
  return run;
}

TEST_F(EapHostapdMethods, Md5ChallengeAsAMethodOfItsOwn) {
  for (auto [password, expected] : {std::pair{L"md5 secret", "accept"}, std::pair{L"wrong", "reject"}}) {
    SCOPED_TRACE(expected);
    server->ResetState();
    InnerInput in(L"md5user", password);
    MethodRun run = RunInner(*server, kEapTypeMd5, "md5user", in);
    EXPECT_EQ(run.code, expected) << server->Log();
    EXPECT_EQ(run.output.Action, kEapActionDone);
    // MD5 reports a refused login as 691, where the TTLS session reports 1.
    EXPECT_EQ(run.output.dwAuthResultCode, std::string(expected) == "accept" ? 0u : 691u);
  }
}

TEST_F(EapHostapdMethods, MsChapV2AsAMethodOfItsOwnVerifiesTheServerAndHandsOutItsKeys) {
  InnerInput in(L"mschapuser", L"clientPass");
  MethodRun run = RunInner(*server, kEapTypeMsChapV2, "mschapuser", in);
  ASSERT_EQ(run.code, "accept") << server->Log();
  EXPECT_EQ(run.failure, 0u);
  EXPECT_EQ(run.output.Action, kEapActionDone);
  EXPECT_EQ(run.output.dwAuthResultCode, 0u);
  // The peer's send key is what the server receives with, and the other way round.
  ASSERT_EQ(run.keyValues.size(), 2u);
  // In each 40-byte value the attribute type is at offset 4 and the key itself starts at offset 9.
  ASSERT_EQ(run.keyValues[0].size(), 40u);
  EXPECT_EQ(run.keyValues[0][4], 16);  // MS-MPPE-Send-Key
  EXPECT_EQ(run.keyValues[1][4], 17);  // MS-MPPE-Recv-Key
  const uint8_t *sendValue = run.keyValues[0].data();
  const uint8_t *receiveValue = run.keyValues[1].data();
  ASSERT_GE(run.last.recvKey.size(), 16u);
  ASSERT_GE(run.last.sendKey.size(), 16u);
  // The server may return longer keys, so only the first 16 bytes are compared, after the length
  // checks above.
  EXPECT_EQ(tlstest::Hex(sendValue + 9, 16), tlstest::Hex(run.last.recvKey.data(), 16));
  EXPECT_EQ(tlstest::Hex(receiveValue + 9, 16), tlstest::Hex(run.last.sendKey.data(), 16));
}

TEST_F(EapHostapdMethods, MsChapV2WithAWrongPasswordEndsInFailure) {
  InnerInput in(L"mschapuser", L"wrongPass");
  MethodRun run = RunInner(*server, kEapTypeMsChapV2, "mschapuser", in,
                           [](PPP_EAP_OUTPUT *, PPP_EAP_INPUT *) {});
  // Either side may end the exchange, so the test only demands that it is not an accept and that
  // no keys come out.
  EXPECT_NE(run.code, "accept");
  EXPECT_TRUE(run.keyValues.empty());
}

TEST_F(EapHostapdMethods, GtcSendsTheStoredTokenOnlyInsideAVerifiedTunnel) {
  {
    SCOPED_TRACE("verified tunnel: the stored token goes out");
    InnerInput in(L"gtcuser", L"gtc token", kEapFlagVerifiedTunnel);
    bool asked = false;
    MethodRun run = RunInner(*server, kEapTypeGtc, "gtcuser", in,
                             [&](PPP_EAP_OUTPUT *, PPP_EAP_INPUT *) { asked = true; });
    EXPECT_EQ(run.code, "accept") << server->Log();
    // With the tunnel flag set, the stored token must be used without asking the user.
    EXPECT_FALSE(asked);
  }
  {
    SCOPED_TRACE("no tunnel: the user answers the prompt");
    server->ResetState();
    // The same credentials without the flag: the stored token must be held back and the user
    // asked.
    InnerInput in(L"gtcuser", L"gtc token");
    // Declared outside the callback because the input keeps a pointer to it that is read after the
    // callback has returned.
    EapGtcInteractiveData answer;
    std::wstring prompt;
    MethodRun run = RunInner(*server, kEapTypeGtc, "gtcuser", in,
                             [&](PPP_EAP_OUTPUT *out, PPP_EAP_INPUT *input) {
                               // The first four bytes of the context say which dialog is wanted.
                               // The prompt data follows at offset 12, so 8204 bytes leave 8192
                               // for it.
                               uint32_t kind = 0;
                               memcpy(&kind, out->pUIContextData, 4);
                               EXPECT_EQ(kind, static_cast<uint32_t>(kInteractiveGtcPrompt));
                               EXPECT_EQ(out->dwSizeOfUIContextData, 8204u);
                               EapGtcInteractiveData shown;
                               memcpy(static_cast<void *>(&shown), out->pUIContextData + 12, sizeof(shown));
                               // Called with null, GetServerMessage returns the length of the
                               // text; one more element holds the terminator.
                               std::vector<wchar_t> text(shown.GetServerMessage(nullptr) + 1);
                               shown.GetServerMessage(text.data());
                               prompt = text.data();
                               answer.SetUserResponse(L"gtc token");
                               input->fDataReceivedFromInteractiveUI = 1;
                               input->pDataFromInteractiveUI = reinterpret_cast<uint8_t *>(&answer);
                               input->dwSizeOfDataFromInteractiveUI = sizeof(answer);
                             });
    EXPECT_EQ(run.code, "accept") << server->Log();
    EXPECT_FALSE(prompt.empty());
  }
}

}  // namespace

namespace {

TEST_F(EapHostapd, TlsSessionResumptionWithTheSavedUserData) {
  Fixture &f = Shared();
  tlstest::TempFolder runDir;
  for (const char *name : {"ca.pem", "server.pem", "server.key"})
    tlstest::WriteText(runDir / name, tlstest::ReadText(f.dir / name));
  // The server has to keep finished TLS sessions for a while, or the second run would have nothing
  // to resume.
  Hostapd server(runDir, "tls_session_lifetime=3600\n");
  std::vector<uint8_t> savedUser, savedConnection;
  Bytes firstMsk;
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "full handshake" : "resumed handshake");
    // The set-up makes new default data in both runs, so any session the second run resumes must
    // come from the saved copies put in below.
    SetUpLikeTheController(f, 1);
    // The user lets the framework keep the credentials and the cached session between runs.
    std::vector<uint8_t> user(pEapInput->pUserData, pEapInput->pUserData + pEapInput->dwSizeOfUserData);
    if (run == 1) user = savedUser;
    uint32_t keep = 1;
    // Without this flag the first run's output would not be something the second run could resume
    // from.
    memcpy(user.data() + kUserSaveCredentialsOffset, &keep, 4);
    if (run == 1) {
      ASSERT_EQ(savedConnection.size(), 644u);
      memcpy(pEapInput->pConnectionData, savedConnection.data(), 644);
    }
    void *session = nullptr;
    // This is a separate session on a copy of the global input, with its own user data. The
    // connection data is still the global buffer, which is why the saved bytes are copied into it
    // above.
    PPP_EAP_INPUT input = *pEapInput;
    input.pUserData = user.data();
    input.dwSizeOfUserData = static_cast<uint32_t>(user.size());
    ASSERT_EQ(authcore_table::RasAuthcoreBegin(&session, &input), 0u);
    tlstest::LogCapture log;
    // The reset must leave the server's TLS session cache alone, since the second run is expected
    // to resume.
    server.ResetState();
    MethodRun result = Converse(server, "tlsuser", [&](Bytes &request, Bytes *reply, PPP_EAP_OUTPUT *out) {
      uint32_t rc = authcore_table::RasEapMakeMessageTls(session, eaptest::AsPacket(request),
                                                         eaptest::AsPacket(*reply),
                                                         static_cast<uint32_t>(reply->size()), out, &input);
      // The data is copied here, while the session that provides it is still alive, and only after
      // a successful end.
      if (rc == 0 && out->Action == kEapActionDone && out->dwAuthResultCode == 0) {
        savedUser.assign(out->pUserData, out->pUserData + out->dwSizeOfUserData);
        savedConnection.assign(out->pConnectionData, out->pConnectionData + out->dwSizeOfConnectionData);
      }
      return rc;
    });
    ASSERT_EQ(result.code, "accept") << server.Log();
    // The message must appear in the second run and must be absent from the first.
    EXPECT_EQ(log.Contains("Authcore: Resuming session"), run == 1) << log.All();
    Bytes expected = result.last.recvKey;
    expected.insert(expected.end(), result.last.sendKey.begin(), result.last.sendKey.end());
    ASSERT_EQ(result.keyValues.size(), 2u);
    // Each attribute value carries 32 key bytes from offset 9. The first attribute gives the half
    // the server receives with.
    Bytes msk(result.keyValues[0].begin() + 9, result.keyValues[0].begin() + 9 + 32);
    Bytes second(result.keyValues[1].begin() + 9, result.keyValues[1].begin() + 9 + 32);
    msk.insert(msk.end(), second.begin(), second.end());
    EXPECT_EQ(tlstest::Hex(msk), tlstest::Hex(expected));
    // Resuming reuses the session but not its keys, so the second MSK must differ from the first.
    if (run == 0) firstMsk = msk;
    else EXPECT_NE(tlstest::Hex(msk), tlstest::Hex(firstMsk));
    EXPECT_EQ(authcore_table::RasEapEndTls(session), 0u);
  }
}

}  // namespace

namespace {

// Atomic because the callback runs on the exchange thread while the main thread polls the count.
std::atomic<int> gSigningRequests{0};
// Only counts the request and never supplies a signature, so the signing call stays blocked. The
// 36 bytes are an MD5 digest and a SHA-1 digest together, 16 + 20, as TLS before 1.2 signs them.
void NoteSigningRequest(unsigned char *, uint32_t length) {
  EXPECT_EQ(length, 36u);
  gSigningRequests.fetch_add(1);
}

// In split signing the make-message thread waits for the application's signature; a teardown on
// another thread meanwhile ends that wait, and the session goes away only after the waiting call
// has returned (its failure comes back to its caller, nothing touches freed session state).
TEST_F(EapHostapd, TeardownOnAnotherThreadWhileTheSignerWaits) {
  Fixture &f = Shared();
  tlstest::TempFolder runDir;
  for (const char *name : {"ca.pem", "server.pem", "server.key"})
    tlstest::WriteText(runDir / name, tlstest::ReadText(f.dir / name));
  Hostapd server(runDir);
  SetUpLikeTheController(f, 1);
  gSigningRequests = 0;
  // The callback is installed after the set-up, which clears both it and the split mode.
  setEncryptionCallback(&NoteSigningRequest);
  setSplitSupplicant();
  SplitSupplicantSetWaitLimitMs(60000);  // only the teardown may end the wait
  std::atomic<bool> done{false};
  int failure = 0;
  std::thread exchange([&] {
    Bytes response = IdentityResponse("tlsuser");
    Bytes reply(10240);
    for (int round = 0; round < 20; ++round) {
      eaptest::RadiusAnswer answer = server.Relay("tlsuser", response);
      if (answer.code != "challenge") break;
      int rc = RasEapMakeMessageTlsWrapper(eaptest::AsPacket(answer.eap), eaptest::AsPacket(reply), 10240);
      if (rc != 0) {
        failure = rc;
        break;
      }
      response = ReplyBytes(reply);
    }
    // Set on every way out of the loop, so the main thread stops polling even if the exchange ends
    // before a signature is requested.
    done = true;
  });
  while (gSigningRequests.load() == 0 && !done.load()) std::this_thread::yield();
  EXPECT_EQ(gSigningRequests.load(), 1);
  EapTeardown();
  // The join must come before failure is read: it is a plain int written by the other thread, and
  // the join makes that write visible.
  exchange.join();
  // The interrupted call has to return an error to its own caller and not a reply.
  EXPECT_NE(failure, 0);
  EXPECT_EQ(workBuffer, nullptr);
  EXPECT_EQ(RasEapInitialized(), 0);
  // Split mode, callback and wait limit are global, so they are put back for the tests that
  // follow.
  clearSplitSupplicant();
  setEncryptionCallback(nullptr);
  SplitSupplicantSetWaitLimitMs(30000);
}

}  // namespace
