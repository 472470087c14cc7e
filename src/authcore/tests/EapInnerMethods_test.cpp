// The inner methods on hand-made packets: the RFC 2759 / RFC 3079 vectors, the MS-CHAPv2 states
// (challenge, success and failure requests, retry, password change), GTC prompts and EAP-MD5.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstring>
#include <cwchar>
#include <string>

#include "EapTestSupport.h"
#include "authcore/InnerMethods.h"
#include "authcore/Rc4.h"

using eaptest::Bytes;
using eaptest::FromHex;
using eaptest::Packet;

namespace {

// Upper-cases the tlstest::Hex text so it can be compared with literals written the way the RFC
// prints them. The cast to unsigned char is needed because toupper is undefined for negative
// values, which a plain char may hold.
std::string HexOf(const uint8_t *p, size_t n) {
  std::string s = tlstest::Hex(p, n);
  for (char &c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return s;
}

// The 16-byte authenticator challenge of the RFC 2759 example. Several tests reuse it with user
// "User" and password "clientPass", so the published responses stay valid for them.
const Bytes kAuthChallenge = FromHex("5B5D7C7D7B3F2F3E3C2C602132262628");
const Bytes kPeerChallenge = FromHex("21402324255E262A28295F2B3A337C7E");

// The steps form a chain: password hash, hash of the hash, 8-byte challenge hash, NT response,
// master key, start keys. Later steps take earlier outputs as input, so the first failing check
// points at the broken step.
TEST(EapInnerMethods, Rfc2759AndRfc3079Vectors) {
  uint8_t hash[16], hashHash[16], challenge[8], nt[24], master[16];
  mschap::NtPasswordHash(L"clientPass", hash);
  EXPECT_EQ(HexOf(hash, 16), "44EBBA8D5312B8D611474411F56989AE");
  // The unqualified NtPasswordHash works on raw bytes, so running it over the 16-byte hash gives
  // the hash of the hash. It reports success as 1, not 0.
  ASSERT_EQ(NtPasswordHash(hash, 16, hashHash), 1);
  EXPECT_EQ(HexOf(hashHash, 16), "41C00C584BD2D91C4017A2A12FA59F3F");
  // The peer challenge comes first here, while GenerateNtResponse takes the authenticator
  // challenge first. Both are plain byte pointers, so a swap would compile and show up only as a
  // wrong digest.
  mschap::ChallengeHash(kPeerChallenge.data(), kAuthChallenge.data(), "User", challenge);
  EXPECT_EQ(HexOf(challenge, 8), "D02E4386BCE91226");
  ASSERT_TRUE(mschap::GenerateNtResponse(kAuthChallenge.data(), kPeerChallenge.data(), "User",
                                         L"clientPass", nt));
  EXPECT_EQ(HexOf(nt, 24), "82309ECD8D708B5EA08FAA3981CD83544233114A3D85D6DF");
  EXPECT_EQ(mschap::GenerateAuthenticatorResponse(L"clientPass", nt, kPeerChallenge.data(),
                                                  kAuthChallenge.data(), "User"),
            "S=407A5589115FD0D6209F510FE9C04566932CDA56");
  // The exported MS-CHAP functions give the same response from the UTF-16LE password.
  std::string unicode = mschap::Utf16Le(L"clientPass");
  uint8_t viaExport[24];
  // This function takes the 8-byte challenge hash computed above and not the two 16-byte
  // challenges, so the user name is already mixed in.
  ASSERT_EQ(NtChallengeResponse(challenge, reinterpret_cast<const uint8_t *>(unicode.data()),
                                static_cast<uint32_t>(unicode.size()), viaExport, 0),
            1);
  EXPECT_EQ(HexOf(viaExport, 24), HexOf(nt, 24));
  mschap::MasterKey(hashHash, nt, master);
  EXPECT_EQ(HexOf(master, 16), "FDECE3717A8C838CB388E527AE3CDD31");
  // The start keys against Python's SHA-1 as the oracle.
  uint8_t sendKey[16], receiveKey[16];
  // The flag picks the text that is hashed in: true must match the "send key on the client side"
  // sentence in the script, false the "receive key" one.
  mschap::AsymmetricStartKey(master, true, sendKey);
  mschap::AsymmetricStartKey(master, false, receiveKey);
  // A start key is the first 16 bytes of SHA-1 over master key, 40 zero bytes, the direction text
  // and 40 bytes of F2. The backslash before xf2 is doubled so that Python, not the C++ compiler,
  // reads the escape.
  const std::string script =
      "import hashlib,sys\n"
      "m=bytes.fromhex(sys.argv[1])\n"
      "s=b'On the client side, this is the send key; on the server side, it is the receive key.'\n"
      "r=b'On the client side, this is the receive key; on the server side, it is the send key.'\n"
      "f=lambda t: hashlib.sha1(m+bytes(40)+t+b'\\xf2'*40).digest()[:16].hex()\n"
      "print(f(s), f(r))\n";
  auto r = testsupport::runProcess({"python3", "-c", script, tlstest::Hex(master, 16)});
  ASSERT_TRUE(r.ok()) << r.err;
  // Python prints lower-case hex, so this compares with tlstest::Hex directly instead of HexOf.
  EXPECT_EQ(r.out, tlstest::Hex(sendKey, 16) + " " + tlstest::Hex(receiveKey, 16) + "\n");
}

TEST(EapInnerMethods, PasswordsBeyondLatin1HashAsUtf16Le) {
  struct Case {
    std::wstring text;
    // The expected encoding, low byte first. U+1F600 lies above the 16-bit range and needs a
    // surrogate pair: 0x1F600 - 0x10000 = 0xF600, which gives D83D and DE00, hence the bytes 3D D8
    // 00 DE.
    Bytes utf16;
  } cases[] = {
      {L"\u20AC", {0xAC, 0x20}},
      {L"a\u00E9", {0x61, 0x00, 0xE9, 0x00}},
      {L"\U0001F600", {0x3D, 0xD8, 0x00, 0xDE}},
  };
  for (const Case &c : cases) {
    uint8_t viaText[16], viaBytes[16];
    mschap::NtPasswordHash(c.text, viaText);
    // Hashes the hand-written bytes without any conversion, so a difference from viaText can only
    // come from the text-to-UTF-16LE step.
    NtPasswordHash(c.utf16.data(), static_cast<uint32_t>(c.utf16.size()), viaBytes);
    EXPECT_EQ(tlstest::Hex(viaText, 16), tlstest::Hex(viaBytes, 16));
  }
}

TEST(EapInnerMethods, DesEncryptSpreadsTheKeyAndSetsOddParity) {
  // DES-ECB with the expanded key under OpenSSL's legacy-free single-DES check: the 7-byte key
  // 0xFF.. expands to FE FF FF ... with odd parity, the all-zero key to 01 01 ...; both encrypt
  // the same as the parity-adjusted 8-byte key, which the openssl command line confirms.
  const Bytes clear = FromHex("0123456789ABCDEF");
  for (const char *k7 : {"00000000000000", "FFFFFFFFFFFFFF", "0123456789ABCD"}) {
    Bytes key7 = FromHex(k7);
    uint8_t out[8];
    ASSERT_EQ(DesEncrypt(clear.data(), key7.data(), out), 1);
    // Expected 8-byte key computed here independently.
    uint64_t bits = 0;
    // Packs the 7 bytes into one 56-bit number with the first key byte on top, so that 7-bit
    // groups can be cut across byte borders.
    for (uint8_t b : key7) bits = bits << 8 | b;
    std::string key8;
    for (int i = 0; i < 8; ++i) {
      // Takes bits 55 to 49 for i = 0 and bits 6 to 0 for i = 7. For key 0123456789ABCD the second
      // group is the last bit of 01 and the top six bits of 23, 1001000 or 0x48.
      uint8_t seven = static_cast<uint8_t>((bits >> (49 - 7 * i)) & 0x7F);
      uint8_t byte = static_cast<uint8_t>(seven << 1);
      // The low bit is free after the shift and makes the number of set bits odd. 0x48 shifted is
      // 0x90 with two bits set, so it becomes 0x91; 0xFE already has seven and stays.
      if (__builtin_popcount(byte) % 2 == 0) byte |= 1;
      key8 += tlstest::Hex(&byte, 1);
    }
    // OpenSSL 3 keeps single DES in the legacy provider, so it is loaded by name along with the
    // default one. Without -nopad a second block of padding would be added to the 8-byte input.
    auto r = testsupport::runProcess({"openssl", "enc", "-des-ecb", "-provider", "legacy", "-provider",
                                      "default", "-K", key8, "-nopad"},
                                     std::string(clear.begin(), clear.end()));
    // Skipping leaves the whole test at the first key, so on such a machine the expansion is not
    // compared at all.
    if (!r.ok()) GTEST_SKIP() << "openssl has no single DES here: " << r.err;
    EXPECT_EQ(tlstest::Hex(out, 8), tlstest::Hex(reinterpret_cast<const uint8_t *>(r.out.data()), 8)) << k7;
  }
}

// An MS-CHAPv2 session under test with a reply buffer and an output record.
struct ChapSession {
  InnerUserCredentials credentials{};
  // The input record holds raw pointers into identity and password and is passed again on each
  // Send, so both strings must live as long as the session and must not be reallocated.
  std::wstring identity = L"User";
  std::wstring password = L"clientPass";
  std::vector<RAS_AUTH_ATTRIBUTE> attributes;
  PPP_EAP_INPUT input{};
  PPP_EAP_OUTPUT output{};
  Bytes reply = Bytes(1024);
  void *session = nullptr;
  uint32_t type;

  // Begins a session of the given type. The result is checked with EXPECT because the fatal ASSERT
  // macros return from the function and cannot be used in a constructor; a failed begin is
  // recorded and the test runs on.
  explicit ChapSession(uint32_t eapType = kEapTypeMsChapV2, const RAS_AUTH_ATTRIBUTE *list = nullptr,
                       uint32_t flags = 0)
      : type(eapType) {
    input.dwSizeInBytes = kEapInputSize;
    input.fFlags = flags;
    input.pwszIdentity = identity.data();
    input.pwszPassword = password.data();
    input.pUserAttributes = const_cast<RAS_AUTH_ATTRIBUTE *>(list);
    EXPECT_EQ(RasMorvaneCustomBegin(&session, &input, eapType), 0u);
    // The attribute list is offered to the begin call alone. Later messages see a null pointer, so
    // whatever the session needs from the list it must have picked up by then.
    input.pUserAttributes = nullptr;
  }
  // Runs on early returns from a failed ASSERT too, so the session is ended on those paths as
  // well.
  ~ChapSession() { EapMschapV2End(session); }
  // Treats the opaque session pointer as the concrete handler, which lets the tests read its state
  // directly.
  MschapV2Handler *Handler() { return static_cast<MschapV2Handler *>(session); }
  // Delivers one packet. The output record and reply buffer are cleared first, so nothing a test
  // reads can be left from an earlier call. The input record is kept: an interactive answer set by
  // a test stays in place until the test changes it.
  uint32_t Send(Bytes packet) {
    output = PPP_EAP_OUTPUT{};
    output.dwSizeInBytes = kEapOutputSize;
    std::fill(reply.begin(), reply.end(), 0);
    return EapMschapV2MakeMessage(session, eaptest::AsPacket(packet), eaptest::AsPacket(reply),
                                  static_cast<uint32_t>(reply.size()), &output, &input);
  }
  // Cuts the 1024-byte buffer to the packet's own length, so tests can compare whole packets and
  // sizes.
  Bytes Reply() const { return Bytes(reply.begin(), reply.begin() + eaptest::PacketLength(reply)); }
};

// Builds type, opcode 1, identifier, a two-byte length, the value size 16, the challenge and the
// server name. Packet puts the EAP header in front, so the challenge starts at offset 10 of the
// result.
Bytes ChallengeRequest(uint8_t id, const Bytes &challenge, const std::string &name) {
  Bytes body = {kEapTypeMsChapV2, 1, id, 0, 0, 16};
  body.insert(body.end(), challenge.begin(), challenge.end());
  body.insert(body.end(), name.begin(), name.end());
  uint32_t msLength = static_cast<uint32_t>(body.size() + 4 - 5 + 0);
  // The type byte in front of the opcode is not counted. With the name "srv" the body is 6 + 16 +
  // 3 = 25 bytes and the length is 24.
  msLength = static_cast<uint32_t>(body.size() - 1);  // from the opcode to the end
  body[3] = static_cast<uint8_t>(msLength >> 8);
  body[4] = static_cast<uint8_t>(msLength);
  return Packet(1, id, body);
}

// A Success (opcode 3) or Failure (opcode 4) request with its message text.
Bytes OpcodeRequest(uint8_t id, uint8_t opcode, const std::string &message) {
  Bytes body = {kEapTypeMsChapV2, opcode, id, 0, 0};
  body.insert(body.end(), message.begin(), message.end());
  // Equals the body size less the type byte. The message "E=6" gives a body of 8 and a length of
  // 7: four bytes of opcode, identifier and length, then three of text.
  uint32_t msLength = static_cast<uint32_t>(body.size() + 4 - 5);
  body[3] = static_cast<uint8_t>(msLength >> 8);
  body[4] = static_cast<uint8_t>(msLength);
  return Packet(1, id, body);
}

// What a server expects: the authenticator response for the Response just sent.
std::string ServerAuthenticatorResponse(const Bytes &response, const Bytes &authChallenge,
                                        const std::wstring &password, const std::string &name) {
  // In a Response packet the peer challenge starts at 10, after 4 header bytes, the type, 4 bytes
  // of opcode, identifier and length, and the value size. The 16-byte challenge and 8 reserved
  // bytes follow, which puts the NT response at 34.
  return mschap::GenerateAuthenticatorResponse(password, response.data() + 34, response.data() + 10,
                                               authChallenge.data(), name);
}

TEST(EapInnerMethods, MsChapV2ChallengeLengthEdges) {
  struct Case {
    // A one-letter name makes 4 + 6 + 16 + 1 = 27 bytes. At 26 the name is empty, which is
    // accepted; at 25 the last challenge byte is gone and the request is refused.
    size_t totalLength;
    uint32_t expected;
  } cases[] = {{27, 0}, {26, 0}, {25, 722}};
  for (const Case &c : cases) {
    ChapSession s;
    Bytes request = ChallengeRequest(7, kAuthChallenge, "x");
    request.resize(c.totalLength);
    // The EAP length must follow the cut, so that the packet is judged by its real size. The inner
    // length stays as built for 27 bytes.
    request[2] = 0;
    request[3] = static_cast<uint8_t>(c.totalLength);
    EXPECT_EQ(s.Send(request), c.expected) << c.totalLength;
    if (c.expected == 0) {
      Bytes r = s.Reply();
      // The fixed part of a Response is 59 bytes: the NT response ends at 58, one flags byte
      // follows, and the name fills the rest.
      ASSERT_EQ(r.size(), 59u + 4u);  // "User"
      EXPECT_EQ(r[0], 2);
      EXPECT_EQ(r[1], 7);
      EXPECT_EQ(r[5], 2);
      EXPECT_EQ(r[6], 7);
      // The value size covers 16 bytes of peer challenge, 8 reserved, 24 of NT response and 1 of
      // flags.
      EXPECT_EQ(r[9], 49);
      EXPECT_EQ(std::string(r.begin() + 59, r.end()), "User");
      // In state 2 the response is out and the server's Success or Failure request is awaited;
      // state 3, seen in later tests, means the outcome is settled.
      EXPECT_EQ(s.Handler()->state, 2u);
    }
  }
}

TEST(EapInnerMethods, MsChapV2FullExchangeVerifiesTheServerBeforeKeys) {
  struct Case {
    const char *name;
    bool tamper;
  } cases[] = {{"right authenticator", false}, {"one hex digit off", true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ChapSession s;
    ASSERT_EQ(s.Send(ChallengeRequest(1, kAuthChallenge, "server")), 0u);
    Bytes response = s.Reply();
    std::string expected = ServerAuthenticatorResponse(response, kAuthChallenge, L"clientPass", "User");
    // Index 10 lies inside the 40 hex digits after "S=". Swapping between A and B keeps the text
    // well formed, so the refusal is due to the value and not to the syntax.
    if (c.tamper) expected[10] = expected[10] == 'A' ? 'B' : 'A';
    uint32_t rc = s.Send(OpcodeRequest(2, 3, expected + " M=welcome"));
    if (!c.tamper) {
      ASSERT_EQ(rc, 0u);
      // The acknowledgement is just the EAP header, the type and opcode 3, six bytes in all, under
      // the identifier of the request.
      EXPECT_EQ(s.Reply(), Bytes({2, 2, 0, 6, 26, 3}));
      EXPECT_EQ(s.output.Action, kEapActionSend);
      ASSERT_NE(s.output.pUserAttributes, nullptr);
      // A bare EAP-Success ends the exchange. The keys are already present with the
      // acknowledgement and must be present again here.
      ASSERT_EQ(s.Send(Packet(3, 3)), 0u);
      EXPECT_EQ(s.output.Action, kEapActionDone);
      EXPECT_EQ(s.output.dwAuthResultCode, 0u);
      ASSERT_NE(s.output.pUserAttributes, nullptr);
      const auto *v = static_cast<const uint8_t *>(s.output.pUserAttributes[0].Value);
      EXPECT_EQ(s.output.pUserAttributes[0].dwLength, 40u);
      // The value opens with vendor id 0x137 (311), vendor type 16, the MS-MPPE send key, and
      // length 0x24. After a two-byte salt comes the key length 0x10. The 4 bytes of vendor id and
      // the 36 counted by the length make the 40 checked above.
      EXPECT_EQ(tlstest::Hex(v, 9), "0000013710240000" "10");
      EXPECT_EQ(s.Send(Packet(3, 4)), 722u);  // finished
    } else {
      EXPECT_EQ(rc, 722u);
      // The call's own return value is 722, while the output record carries a separate result,
      // 635, for the caller to report.
      EXPECT_EQ(s.output.dwAuthResultCode, 635u);
      EXPECT_EQ(s.output.Action, kEapActionDone);
      EXPECT_EQ(s.Handler()->state, 3u);
      // A following EAP-Success does not hand out keys for an unauthenticated server.
      EXPECT_EQ(s.Send(Packet(3, 3)), 722u);
      EXPECT_EQ(s.output.pUserAttributes, nullptr);
      EXPECT_NE(s.output.dwAuthResultCode, 0u);
    }
  }
}

TEST(EapInnerMethods, MsChapV2ChallengeAttributeFixesThePeerChallenge) {
  // A vendor-specific value: vendor id 0x137, vendor type 11, and length 18, which counts the type
  // and length bytes plus the 16 challenge bytes added next.
  Bytes value = {0x00, 0x00, 0x01, 0x37, 11, 18};
  value.insert(value.end(), kPeerChallenge.begin(), kPeerChallenge.end());
  // The entry with type 0 ends the list. The list points into value, so value must outlive the
  // begin calls.
  RAS_AUTH_ATTRIBUTE list[] = {{26, static_cast<uint32_t>(value.size()), value.data()}, {0, 0, nullptr}};
  // The second round hands the same list to a new session, so a begin that altered or used up the
  // caller's data would fail here.
  for (int i = 0; i < 2; ++i) {
    ChapSession s(kEapTypeMsChapV2, list);
    ASSERT_EQ(s.Send(ChallengeRequest(1, kAuthChallenge, "srv")), 0u);
    Bytes r = s.Reply();
    EXPECT_EQ(Bytes(r.begin() + 10, r.begin() + 26), kPeerChallenge);
    // With the peer challenge fixed as well, the whole response is predictable and must equal the
    // RFC 2759 vector.
    EXPECT_EQ(HexOf(r.data() + 34, 24), "82309ECD8D708B5EA08FAA3981CD83544233114A3D85D6DF");
  }
}

TEST(EapInnerMethods, MsChapV2FailureMessages) {
  const std::string newChallenge = "00112233445566778899AABBCCDDEEFF";
  struct Case {
    const char *name;
    std::string message;
    // What the call returns. In these cases text that cannot be parsed gives 13, while 722 marks a
    // challenge of the right length with a non-hex digit, or a password change offered with a
    // version other than 3. After either error the state stays 2.
    uint32_t rc;
    uint32_t action;
    uint32_t stateAfter;
    // Set where the failure is final: the method acknowledges it with opcode 4 and moves to state
    // 3. R=1 alone does not prevent this, as the case with error 700 shows.
    bool opcode4Reply;
    // The dialog asked for: 1 for new credentials, 2 for a new password, 0 for none. It is the
    // first 32-bit value of the UI context data.
    uint32_t interactiveKind;
  } cases[] = {
      {"retryable 691", "E=691 R=1 C=" + newChallenge + " V=3 M=bad", 0, 0, 2, false, 1},
      {"non-retryable", "E=647 R=0 C=" + newChallenge + " V=3 M=disabled", 0, 4, 3, true, 0},
      {"password expired", "E=648 R=0 C=" + newChallenge + " V=3 M=expired", 0, 0, 2, false, 2},
      {"expired, wrong version", "E=648 R=0 C=" + newChallenge + " V=2", 722, 0, 2, false, 0},
      {"unknown retryable error", "E=700 R=1 C=" + newChallenge + " V=3", 0, 4, 3, true, 0},
      {"no E field", "X=691 R=1 C=" + newChallenge, 13, 0, 2, false, 0},
      {"too short", "E=6", 13, 0, 2, false, 0},
      {"short challenge", "E=691 R=1 C=0011", 13, 0, 2, false, 0},
      {"non-hex challenge", "E=691 R=1 C=" + std::string(31, '0') + "G V=3", 722, 0, 2, false, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ChapSession s;
    ASSERT_EQ(s.Send(ChallengeRequest(1, kAuthChallenge, "srv")), 0u);
    EXPECT_EQ(s.Send(OpcodeRequest(2, 4, c.message)), c.rc);
    EXPECT_EQ(s.output.Action, c.action);
    EXPECT_EQ(s.Handler()->state, c.stateAfter);
    if (c.opcode4Reply) {
      EXPECT_EQ(s.Reply(), Bytes({2, 2, 0, 6, 26, 4}));
    }
    if (c.interactiveKind) {
      EXPECT_EQ(s.output.fInvokeInteractiveUI, 1u);
      uint32_t kind = 0;
      // Copied with memcpy because the context is a byte buffer, with no promise that it is
      // aligned for a 32-bit read.
      memcpy(&kind, s.output.pUIContextData, 4);
      EXPECT_EQ(kind, c.interactiveKind);
      EXPECT_EQ(s.output.dwSizeOfUIContextData, c.interactiveKind == 1 ? 2064u : 1036u);
    }
    if (c.opcode4Reply) {
      // The error number surfaces with the EAP-Failure that follows, so the session has to
      // remember it between the two calls.
      ASSERT_EQ(s.Send(Packet(4, 3)), 0u);
      EXPECT_EQ(s.output.Action, kEapActionDone);
      // Skips "E=" and lets stoul stop at the blank, so "E=647 R=0" gives 647.
      uint32_t error = static_cast<uint32_t>(std::stoul(c.message.substr(2)));
      EXPECT_EQ(s.output.dwAuthResultCode, error);
    }
  }
}

TEST(EapInnerMethods, MsChapV2RetryUsesTheNewChallengeAndCredentials) {
  const Bytes newChallenge = FromHex("00112233445566778899AABBCCDDEEFF");
  ChapSession s;
  ASSERT_EQ(s.Send(ChallengeRequest(1, kAuthChallenge, "srv")), 0u);
  Bytes failure = OpcodeRequest(2, 4, "E=691 R=1 C=" + HexOf(newChallenge.data(), 16) + " V=3 M=x");
  ASSERT_EQ(s.Send(failure), 0u);
  ASSERT_EQ(s.output.fInvokeInteractiveUI, 1u);
  // Without the answer the session keeps waiting.
  EXPECT_EQ(s.Send(failure), 0u);
  EXPECT_EQ(s.output.Action, kEapActionNone);
  InnerUserCredentials fresh{};
  wcscpy(fresh.userName, L"Other");
  wcscpy(fresh.password, L"newPass");
  wcscpy(fresh.domain, L"CORP");
  s.input.fDataReceivedFromInteractiveUI = 1;
  // The input refers to the local record directly, so fresh has to stay alive for the sends below.
  s.input.pDataFromInteractiveUI = reinterpret_cast<uint8_t *>(&fresh);
  s.input.dwSizeOfDataFromInteractiveUI = 100;
  // A refused answer must not use up the pending request: the same failure packet is accepted
  // right after, once the size is right.
  EXPECT_EQ(s.Send(failure), 87u);  // wrong size
  s.input.dwSizeOfDataFromInteractiveUI = sizeof(fresh);
  ASSERT_EQ(s.Send(failure), 0u);
  Bytes r = s.Reply();
  // The name goes out with its domain, but the hash below is taken over "Other" alone. Using the
  // full name there would give a different NT response.
  EXPECT_EQ(std::string(r.begin() + 59, r.end()), "CORP\\Other");
  uint8_t expected[24];
  // The challenge is the one from the failure text, not the one that opened the session. The peer
  // challenge is read back from the reply.
  ASSERT_TRUE(mschap::GenerateNtResponse(newChallenge.data(), r.data() + 10, "Other", L"newPass", expected));
  EXPECT_EQ(tlstest::Hex(r.data() + 34, 24), tlstest::Hex(expected, 24));
  EXPECT_EQ(s.output.fSaveUserData, 1u);
  // The data to save is 2052 bytes, the same size that the identity test gets back for a
  // credentials record.
  EXPECT_EQ(s.output.dwSizeOfUserData, 2052u);
  EXPECT_EQ(s.Handler()->state, 2u);
}

TEST(EapInnerMethods, MsChapV2PasswordChangeBlock) {
  const Bytes newChallenge = FromHex("00112233445566778899AABBCCDDEEFF");
  ChapSession s;
  ASSERT_EQ(s.Send(ChallengeRequest(1, kAuthChallenge, "srv")), 0u);
  Bytes failure = OpcodeRequest(2, 4, "E=648 R=0 C=" + HexOf(newChallenge.data(), 16) + " V=3 M=x");
  ASSERT_EQ(s.Send(failure), 0u);
  wchar_t newPassword[256] = L"n\u00EBwPass";
  s.input.fDataReceivedFromInteractiveUI = 1;
  s.input.pDataFromInteractiveUI = reinterpret_cast<uint8_t *>(newPassword);
  // The size handed over is that of the whole 256-character array, not of the text in it.
  s.input.dwSizeOfDataFromInteractiveUI = sizeof(newPassword);
  ASSERT_EQ(s.Send(failure), 0u);
  Bytes r = s.Reply();
  // Five bytes of EAP header and type come before 586 bytes: 4 of opcode, identifier and length,
  // 516 of password block, 16 of encrypted hash, 16 of peer challenge, 8 reserved, 24 of NT
  // response and 2 of flags. The offsets 9, 525, 541 and 565 used below follow from this.
  ASSERT_EQ(r.size(), 591u);
  EXPECT_EQ(r[5], 7);
  EXPECT_EQ(r[7] << 8 | r[8], 586);
  // The password block decrypts under the old NT hash to the new password at its end.
  uint8_t oldHash[16], newHash[16];
  mschap::NtPasswordHash(L"clientPass", oldHash);
  mschap::NtPasswordHash(newPassword, newHash);
  Rc4State rc4;
  Rc4SetKey(&rc4, oldHash, 16);
  // The block is 512 bytes for the password plus a 4-byte length. They are encrypted as one RC4
  // stream, so all 516 must be decrypted in one run from a fresh key.
  Bytes block(r.begin() + 9, r.begin() + 9 + 516);
  Rc4(&rc4, block.data(), block.data(), 516);
  std::string unicode = mschap::Utf16Le(newPassword);
  EXPECT_EQ(block[512] | block[513] << 8, static_cast<int>(unicode.size()));
  // The password is right-aligned in front of the length. Seven characters take 14 bytes, so they
  // sit at 498 to 511.
  EXPECT_EQ(std::string(block.begin() + 512 - unicode.size(), block.begin() + 512), unicode);
  uint8_t encryptedHash[16];
  // The old hash is the data and the new hash the key. Its bytes 0 to 6 encrypt the first half and
  // 7 to 13 the second; the last two bytes are not used.
  DesEncrypt(oldHash, newHash, encryptedHash);
  DesEncrypt(oldHash + 8, newHash + 7, encryptedHash + 8);
  EXPECT_EQ(tlstest::Hex(r.data() + 525, 16), tlstest::Hex(encryptedHash, 16));
  uint8_t nt[24];
  // The response already proves the new password, against the challenge from the failure text.
  ASSERT_TRUE(mschap::GenerateNtResponse(newChallenge.data(), r.data() + 541, "User", newPassword, nt));
  EXPECT_EQ(tlstest::Hex(r.data() + 565, 24), tlstest::Hex(nt, 24));
  // The server's success under the new password completes it and asks to save the credentials.
  std::string auth = mschap::GenerateAuthenticatorResponse(newPassword, nt, r.data() + 541,
                                                           newChallenge.data(), "User");
  // Send keeps the input between calls, so the answer flag must be cleared or the dialog data
  // would be offered again with the success request.
  s.input.fDataReceivedFromInteractiveUI = 0;
  ASSERT_EQ(s.Send(OpcodeRequest(3, 3, auth)), 0u);
  EXPECT_EQ(s.output.fSaveUserData, 1u);
  EXPECT_EQ(s.Reply(), Bytes({2, 3, 0, 6, 26, 3}));
}

TEST(EapInnerMethods, GtcPrompts) {
  struct Case {
    const char *name;
    // Decides whether stored credentials may be sent: with the verified-tunnel flag the method
    // answers by itself, without it the same prompts go to the user.
    uint32_t flags;
    std::string prompt;
    std::string reply;  // empty: the method asks the user
  } cases[] = {
      {"challenge in a tunnel", kEapFlagVerifiedTunnel, "CHALLENGE=1234",
       std::string("RESPONSE=User\0clientPass\0", 25)},
      {"first prompt in a tunnel", kEapFlagVerifiedTunnel, "Password:", "clientPass"},
      {"challenge outside a tunnel", 0, "CHALLENGE=1234", ""},
      {"first prompt outside a tunnel", 0, "Password:", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // GTC runs through the same session wrapper, and so through the same message function, as
    // MS-CHAPv2.
    ChapSession s(kEapTypeGtc, nullptr, c.flags);
    Bytes body = {kEapTypeGtc};
    body.insert(body.end(), c.prompt.begin(), c.prompt.end());
    ASSERT_EQ(s.Send(Packet(1, 5, body)), 0u);
    if (!c.reply.empty()) {
      Bytes r = s.Reply();
      // The challenge form carries user name and password with a zero byte after each, 9 + 4 + 1 +
      // 10 + 1 = 25 bytes. The table therefore gives the length explicitly; a plain literal would
      // end at the first zero.
      EXPECT_EQ(std::string(r.begin() + 5, r.end()), c.reply);
      EXPECT_EQ(s.output.Action, kEapActionSend);
      ASSERT_NE(s.output.pUserAttributes, nullptr);
      // Type 0 in the first entry means an empty list: the method reports success in building a
      // reply but has no keys to offer.
      EXPECT_EQ(s.output.pUserAttributes[0].raaType, 0u);
      // The first plain prompt gets the stored password once; a later one asks the user.
      Bytes again = {kEapTypeGtc, 'P', 'I', 'N', ':'};
      // Answering a CHALLENGE prompt does not count as the one use of the stored password, so the
      // plain prompt after it still gets the password. The next one is then the second plain
      // prompt in both tunnel cases.
      if (c.prompt.rfind("CHALLENGE=", 0) == 0) {
        ASSERT_EQ(s.Send(Packet(1, 6, again)), 0u);
        Bytes r2 = s.Reply();
        EXPECT_EQ(std::string(r2.begin() + 5, r2.end()), "clientPass");
      }
      ASSERT_EQ(s.Send(Packet(1, 6, again)), 0u);
    }
    EXPECT_EQ(s.output.fInvokeInteractiveUI, 1u);
    EXPECT_EQ(s.output.Action, kEapActionNone);
    // Unanswered, the next call reports it.
    EXPECT_EQ(s.Send(Packet(1, 7, body)), 1223u);
  }
}

TEST(EapInnerMethods, Md5ChallengeNakAndDigest) {
  InnerUserCredentials credentials{};
  wcscpy(credentials.password, L"md5 secret");
  PPP_EAP_INPUT input{};
  input.dwSizeInBytes = kEapInputSize;
  // Here the password comes from the stored user data record, not from the identity and password
  // pointers used by ChapSession.
  input.pUserData = reinterpret_cast<uint8_t *>(&credentials);
  input.dwSizeOfUserData = sizeof(credentials);
  PPP_EAP_INFO info{};
  ASSERT_EQ(RasEapGetInfoChap(kEapTypeMd5, &info), 0u);
  void *session = nullptr;
  ASSERT_EQ(info.RasEapBegin(&session, &input), 0u);
  Bytes reply(64);
  PPP_EAP_OUTPUT output{};
  // Clears the output before each call but not the reply buffer, so the reply is checked only
  // after calls that write one.
  auto send = [&](Bytes packet) {
    output = PPP_EAP_OUTPUT{};
    return info.RasEapMakeMessage(session, eaptest::AsPacket(packet), eaptest::AsPacket(reply), 64,
                                  &output, &input);
  };
  ASSERT_EQ(send(Packet(1, 9, {26, 1, 2, 3})), 0u);
  // A request for another type is answered with a Nak, type 3, that proposes type 4. The session
  // stays usable, and the MD5 challenge below is still answered.
  EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 6), Bytes({2, 9, 0, 6, 3, 4}));
  const Bytes challenge = FromHex("0102030405060708090a0b0c0d0e0f10");
  Bytes body = {kEapTypeMd5, 16};
  body.insert(body.end(), challenge.begin(), challenge.end());
  ASSERT_EQ(send(Packet(1, 10, body)), 0u);
  EXPECT_EQ(output.Action, kEapActionSend);
  // Four header bytes, the type, the value size and 16 bytes of digest, which therefore starts at
  // offset 6.
  ASSERT_EQ(eaptest::PacketLength(reply), 22u);
  // MD5 of identifier, password and challenge, from OpenSSL as the oracle.
  Bytes material = {10};
  // The password enters the digest as plain single bytes, without the UTF-16LE step of the MS-CHAP
  // hashes. The 10 in front is the identifier of the request being answered.
  std::string pw = "md5 secret";
  material.insert(material.end(), pw.begin(), pw.end());
  material.insert(material.end(), challenge.begin(), challenge.end());
  uint8_t digest[16];
  unsigned int len = 0;
  EVP_Digest(material.data(), material.size(), digest, &len, EVP_md5(), nullptr);
  EXPECT_EQ(tlstest::Hex(reply.data() + 6, 16), tlstest::Hex(digest, 16));
  // Malformed value sizes and codes.
  EXPECT_EQ(send(Packet(1, 11, {kEapTypeMd5, 0, 1})), 87u);
  // Announces five bytes of value where one follows. The size has to be checked against the packet
  // before the value is read.
  EXPECT_EQ(send(Packet(1, 11, {kEapTypeMd5, 5, 1})), 87u);
  EXPECT_EQ(send(Packet(7, 11, {})), 87u);
  ASSERT_EQ(send(Packet(4, 12)), 0u);
  // The call itself succeeds; the failed login is reported through the result code in the output.
  EXPECT_EQ(output.dwAuthResultCode, 691u);
  EXPECT_EQ(info.RasEapEnd(session), 0u);
  EXPECT_EQ(EapMD5End(nullptr), 87u);
}

TEST(EapInnerMethods, MethodTableAndIdentity) {
  PPP_EAP_INFO info{};
  // A type without an entry gives 50 here, while the identity function below answers the same type
  // with 87.
  EXPECT_EQ(RasEapGetInfoChap(13, &info), 50u);
  ASSERT_EQ(RasEapGetInfoChap(kEapTypeGtc, &info), 0u);
  EXPECT_EQ(info.RasEapMakeMessage, &EapMschapV2MakeMessage);
  InnerUserCredentials credentials{};
  wcscpy(credentials.userName, L"alice");
  wcscpy(credentials.domain, L"CORP");
  uint8_t *out = nullptr;
  uint32_t outSize = 0;
  wchar_t *identity = nullptr;
  ASSERT_EQ(RasEapGetIdentityChap(26, nullptr, 0, nullptr, nullptr, nullptr, 0,
                                  reinterpret_cast<uint8_t *>(&credentials), sizeof(credentials),
                                  &out, &outSize, &identity),
            0u);
  EXPECT_EQ(std::wstring(identity), L"CORP\\alice");
  EXPECT_EQ(outSize, 2052u);
  // The caller owns both returned buffers and releases them with free.
  free(out);
  free(identity);
  EXPECT_EQ(RasEapGetIdentityChap(13, nullptr, 0, nullptr, nullptr, nullptr, 0, nullptr, 0, &out,
                                  &outSize, &identity),
            87u);
  EXPECT_EQ(RasEapGetIdentityChap(4, nullptr, 0x20, nullptr, nullptr, nullptr, 0, nullptr, 0, &out,
                                  &outSize, &identity),
            50u);
}

}  // namespace
