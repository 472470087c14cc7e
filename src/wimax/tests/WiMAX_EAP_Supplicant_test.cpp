// The EAP glue on its own: what it sends to the chip for each EAP message, how it re-fragments
// large EAP-TLS replies, the MSK hand-over, preflight's choice of credential source and the
// supplicant-mode request. The framework is a fake whose replies have chosen sizes.
#include "wimax/WiMAX_EAP_Supplicant.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "authcore/Log.h"
#include "support/WiMAX_Test_Support.h"
#include "wimax/Authcore_On_Demand.h"
#include "wimax/WiMAX_Message.h"

namespace {

using wimax::WiMAX_EAP_Supplicant;

// The fake framework's state (one test at a time).
struct Fake {
  // Non-zero means a session is open. The begin functions set it and teardown clears it; tests set
  // it directly to skip the session set-up.
  uint8_t initialized = 0;
  int teardowns = 0;
  int begins = 0;
  int ttlsBegins = 0;
  uint32_t replyTlsLength = 0;  // TLS data bytes of the next reply
  uint8_t replyType = 13;
  std::vector<int> results;      // results of the next make-message calls (then 0)
  int keyResult = 0;
  std::vector<std::wstring> userNames, passwords;
  // Each value handed over is kept in order, so a test can look at the last one.
  std::vector<uint8_t> verify;
  int splitSet = 0, splitCleared = 0;
  std::vector<uint8_t> certVerify;
  bool certVerifyValid = false;
};
// The fake's lambdas capture nothing, so their state has to be global. SetUp replaces it before
// each test.
Fake gFake;


wimax::WiMAX_EAP_Framework FakeFramework() {
  wimax::WiMAX_EAP_Framework f;
  f.initialized = [] { return gFake.initialized; };
  f.teardown = [] {
    ++gFake.teardowns;
    gFake.initialized = 0;
  };
  // The callback is dropped, so the signature test calls requestBeceemEncryption itself.
  f.setEncryptionCallback = [](Authcore_Encryption_Callback) {};
  f.infoSetup = [] { return 1; };
  f.tryToVerifyServerCertificates = [](uint8_t v) { gFake.verify.push_back(v); };
  f.inputSetup = [] { return 1; };
  f.setSplitSupplicant = [] { ++gFake.splitSet; };
  f.clearSplitSupplicant = [] { ++gFake.splitCleared; };
  // A null name is recorded as an empty string, since building a wstring from null is undefined.
  f.setUserName = [](const wchar_t* n) { gFake.userNames.emplace_back(n ? n : L""); };
  f.setPassword = [](const wchar_t* n) { gFake.passwords.emplace_back(n ? n : L""); };
  f.userDataSetup = [] { return 1; };
  f.tlsBegin = [] {
    ++gFake.begins;
    gFake.initialized = 1;
    return 0;
  };
  f.ttlsBegin = [] {
    ++gFake.ttlsBegins;
    gFake.initialized = 1;
    return 0;
  };
  f.outputSetup = [] { return 1; };
  // Takes the next scripted result first. A non-zero one is returned without touching the output;
  // a zero, or an empty script, goes on to build a reply.
  f.makeMessage = [](PPP_EAP_PACKET* in, PPP_EAP_PACKET* out, uint32_t size) {
    if (!gFake.results.empty()) {
      int r = gFake.results.front();
      gFake.results.erase(gFake.results.begin());
      if (r != 0) return r;
    }
    uint8_t* o = reinterpret_cast<uint8_t*>(out);
    // Six bytes precede the TLS data: code, identifier, two length bytes, type and flags.
    uint32_t total = gFake.replyTlsLength + 6;
    // A reply that does not fit is refused before anything is written to the buffer.
    if (total > size) return 234;
    o[0] = 2;
    o[1] = in->Id;
    o[2] = static_cast<uint8_t>(total >> 8);
    o[3] = static_cast<uint8_t>(total);
    o[4] = gFake.replyType;
    o[5] = 0;
    // The bytes count up and wrap at 256, so data that is lost, repeated or reordered by the glue
    // shows up when the pieces are joined.
    for (uint32_t i = 0; i < gFake.replyTlsLength; ++i) o[6 + i] = static_cast<uint8_t>(i);
    return 0;
  };
  // The key bytes are written even when keyResult reports a failure. That lets a test tell whether
  // the glue ignores the buffer's content after an error.
  f.getKeys = [](unsigned char* key, uint32_t* length) {
    for (uint32_t i = 0; i < 64; ++i) key[i] = static_cast<unsigned char>(0xA0 + i);
    *length = 64;
    return gFake.keyResult;
  };
  f.setCertVerifyBuffer = [](const unsigned char* b, uint32_t n) { gFake.certVerify.assign(b, b + n); };
  f.setCertVerifyBufferLength = [](uint32_t) {};
  f.setCertificateVerifyBufferValid = [] { gFake.certVerifyValid = true; };
  f.deallocateSplitSupplicantOutBuffer = [] {};
  f.deallocateSplitSupplicantInBuffer = [] {};
  return f;
}

struct Sent {
  std::string name;
  std::vector<uint8_t> bytes;
};

class Fake_Host : public wimax::WiMAX_EAP_Host {
 public:
  // The caller's buffer is copied, and under the lock, because authentication threads can send at
  // the same time.
  int32_t sendEAPMessage(const char* name, const uint8_t* m, uint32_t length) override {
    std::lock_guard<std::mutex> lock(mu);
    sent.push_back({name, std::vector<uint8_t>(m, m + length)});
    return 0;
  }
  fnd::Value wimaxProfile() override { return profile; }
  std::optional<std::string> nai() override { return naiText; }
  std::string userName() override { return "user"; }
  // Counts the call as well as answering it, so preflight's choice of source can be checked apart
  // from its outcome.
  uint16_t useDeviceCertAndRelated() override {
    ++deviceSources;
    return deviceResult;
  }
  uint16_t useKeychainCertAndRelated() override {
    ++keychainSources;
    return keychainResult;
  }
  bool hasServiceToDial() override { return service; }
  bool isScanning() override { return scanning; }
  int connectionState() override { return 1; }
  // The glue's authentication threads call these side by side.
  void setConnectionStateOnMainThread(int s) override {
    std::lock_guard<std::mutex> lock(mu);
    states.push_back(s);
  }
  void setMIPError(int e) override {
    std::lock_guard<std::mutex> lock(mu);
    mipError = e;
  }
  void wimaxFailureDisconnectOnMainThread() override {
    std::lock_guard<std::mutex> lock(mu);
    ++failureDisconnects;
  }
  bool isSupplicantTypeSet() override { return typeSet; }
  void setSupplicantTypeSet() override { typeSet = true; }
  // The glue's own set calls are remembered here and in typeSet, which is how a repeated preflight
  // sees that the mode was already requested.
  bool isSupplicantPending() override { return pending; }
  void setSupplicantPending() override { pending = true; }
  // Without a sibling the block is left untouched. Otherwise it holds 12 characters of text and 20
  // zero bytes.
  bool signingPassphraseBlock(uint8_t block[32]) override {
    if (!sibling) return false;
    std::memset(block, 0, 32);
    std::memcpy(block, "001DE1102030", 12);
    return true;
  }
  bool sibling = false;

  std::mutex mu;
  std::vector<Sent> sent;
  // No EAP method is named here; the tests show that the glue then behaves as for EAP-TLS, type
  // 13.
  fnd::Value profile = fnd::Value::dictionaryOf({{"Veldra Profile Name", "P"}});
  std::optional<std::string> naiText = std::string("user@realm.example");
  // In these tests 7 makes preflight succeed, and 5 makes it fail.
  uint16_t deviceResult = 7, keychainResult = 7;
  int deviceSources = 0, keychainSources = 0;
  bool service = true, scanning = false, typeSet = false, pending = false;
  std::vector<int> states;
  int mipError = 0, failureDisconnects = 0;
};

// A 4/6 message carrying the EAP packet.
fnd::Bytes ChipRequest(uint8_t code, uint8_t id, std::vector<uint8_t> data = {}) {
  std::vector<uint8_t> eap = {code, id, 0, 0};
  eap.insert(eap.end(), data.begin(), data.end());
  // The length covers the four header bytes too, so it is filled in after the data has been
  // appended.
  eap[2] = static_cast<uint8_t>(eap.size() >> 8);
  eap[3] = static_cast<uint8_t>(eap.size());
  fnd::Bytes m = {4, 0, 6, 0, 0, 0};
  m.insert(m.end(), eap.begin(), eap.end());
  return m;
}

class WiMAXEAPSupplicant : public ::testing::Test {
 protected:
  void SetUp() override { gFake = Fake(); }
  // Order matters: the controller and the host must exist before the glue, which is given the
  // host, and they outlive it.
  wimax::test::Recording_Controller controller;
  Fake_Host host;
  WiMAX_EAP_Supplicant glue{host, FakeFramework()};
};

// For the envelope's fields only; lengths inside the EAP packet are big-endian and are put
// together by hand in the tests.
uint16_t Le16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

// The flags are those of EAP-TLS: 0x80 says that a four-byte total length follows, 0x40 that more
// fragments come. A first fragment therefore has 16 header bytes and later ones 12, leaving 984
// and 988 bytes of data in a 1000-byte message. For 3000 there are 2988 data bytes: 984, 988, 988
// and a rest of 28, which makes a last message of 40.
TEST_F(WiMAXEAPSupplicant, ReplyFragmentationToTheChipsMessageSize) {
  gFake.initialized = 1;
  struct Case {
    uint32_t messageLength;  // 4/7 message the whole reply would need
    std::vector<std::pair<uint32_t, uint8_t>> messages;  // (length, flags) of each message sent
  } cases[] = {
      {1000, {{1000, 0x00}}},
      {1001, {{1000, 0xC0}, {17, 0x00}}},
      {3000, {{1000, 0xC0}, {1000, 0x40}, {1000, 0x40}, {40, 0x00}}},
      {2000, {{1000, 0xC0}, {1000, 0x40}, {28, 0x00}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.messageLength);
    host.sent.clear();
    // The 12 bytes are the envelope's 6, the EAP header's 4, the type and the flags.
    gFake.replyTlsLength = c.messageLength - 12;
    // Raised before each acknowledgement, so that the pieces can be checked to carry consecutive
    // identifiers. The loop below stops after ten rounds even if the glue never reports that it is
    // done.
    uint8_t id = 7;
    ASSERT_EQ(glue.WM_EAPResponse(ChipRequest(1, id, {13, 0x20})), 0);
    // Each acknowledgement of the peer brings the next piece.
    for (int guard = 0; glue.dataRemaining() != 0 && guard < 10; ++guard)
      glue.WM_EAPResponse(ChipRequest(1, ++id, {13, 0x00}));
    ASSERT_EQ(host.sent.size(), c.messages.size());
    std::vector<uint8_t> tls;
    for (size_t i = 0; i < c.messages.size(); ++i) {
      const std::vector<uint8_t>& m = host.sent[i].bytes;
      SCOPED_TRACE(i);
      EXPECT_EQ(host.sent[i].name, "WM_EAPResponse, EAP_TYPE_TLS");
      EXPECT_EQ(m.size(), c.messages[i].first);
      EXPECT_EQ(Le16(m, 0), 4);
      EXPECT_EQ(Le16(m, 2), 7);
      EXPECT_EQ(Le16(m, 4), m.size() - 6);  // the envelope's EAP length
      EXPECT_EQ(m[6], 2);
      EXPECT_EQ(m[7], 7 + i);  // each answer carries its request's identifier
      EXPECT_EQ(size_t(m[8] << 8 | m[9]), m.size() - 6);
      EXPECT_EQ(m[10], 13);
      EXPECT_EQ(m[11], c.messages[i].second);
      size_t data = 12;
      if (m[11] & 0x80) {
        // This is the size of all the TLS data, not of this fragment.
        uint32_t total = uint32_t(m[12]) << 24 | uint32_t(m[13]) << 16 | uint32_t(m[14]) << 8 | m[15];
        EXPECT_EQ(total, c.messageLength - 12);
        data = 16;
      }
      // Skips 12 or 16 header bytes, depending on whether the total length was present.
      tls.insert(tls.end(), m.begin() + static_cast<long>(data), m.end());
    }
    // The pieces put together are the reply's TLS data.
    ASSERT_EQ(tls.size(), c.messageLength - 12);
    for (size_t i = 0; i < tls.size(); ++i) ASSERT_EQ(tls[i], static_cast<uint8_t>(i)) << i;
    // Nothing may stay behind, since the next case uses the same glue.
    EXPECT_EQ(glue.dataRemaining(), 0u);
    EXPECT_TRUE(glue.fragmentationBuffer().empty());
  }
}

TEST_F(WiMAXEAPSupplicant, AnswersByCodeTypeAndConfiguredMethod) {
  gFake.initialized = 1;
  gFake.replyTlsLength = 10;
  // A refused method is answered with a Nak, type 3, naming the configured one: {2, 5, 0, 6, 3,
  // 21} asks for TTLS. With no method configured it names 13. In the relayed TTLS row the type is
  // 13 because the fake's replyType was left alone, which shows that the framework's packet passes
  // through unchanged. The identity answer's length of 23 is 5 header bytes plus the 18 characters
  // of the NAI.
  struct Case {
    const char* name;
    const char* configured;  // "NorquillEapMethod.Type"; nullptr: absent
    fnd::Bytes request;
    // Only EAP-Failure yields an error; malformed or unexpected messages are dropped with 0.
    int result;
    std::vector<uint8_t> eapSent;  // EAP packet of the one answer; empty: no answer
  } cases[] = {
      {"identity", nullptr, ChipRequest(1, 3, {1}), 0,
       {2, 3, 0, 23, 1, 'u', 's', 'e', 'r', '@', 'r', 'e', 'a', 'l', 'm', '.', 'e', 'x', 'a', 'm', 'p', 'l', 'e'}},
      {"notification", nullptr, ChipRequest(1, 4, {2, 'h', 'i'}), 0, {}},
      {"nak from the network", nullptr, ChipRequest(1, 4, {3, 13}), 0, {}},
      {"TLS while TTLS is configured", "21", ChipRequest(1, 5, {13, 0x20}), 0, {2, 5, 0, 6, 3, 21}},
      {"TTLS while TLS is configured", "13", ChipRequest(1, 6, {21, 0x20}), 0, {2, 6, 0, 6, 3, 13}},
      {"PEAP", nullptr, ChipRequest(1, 7, {25, 0x20}), 0, {2, 7, 0, 6, 3, 13}},
      {"FAST", nullptr, ChipRequest(1, 8, {43, 0x20}), 0, {2, 8, 0, 6, 3, 13}},
      {"unknown type", "21", ChipRequest(1, 9, {99}), 0, {2, 9, 0, 6, 3, 21}},
      {"TTLS relayed whole", "21", ChipRequest(1, 10, {21, 0x20}), 0,
       {2, 10, 0, 16, 13, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"EAP-Failure", nullptr, ChipRequest(4, 11), 67, {}},
      {"a response", nullptr, ChipRequest(2, 12, {1}), 0, {}},
      {"length beyond the message", nullptr, fnd::Bytes{4, 0, 6, 0, 0, 0, 1, 1, 0, 40, 1}, 0, {}},
      {"not an EAP request subtype", nullptr, fnd::Bytes{4, 0, 5, 0, 0, 0, 1, 1, 0, 5, 1}, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.sent.clear();
    // Rebuilt for each row so that the method of the row before does not linger.
    host.profile = fnd::Value::dictionaryOf({{"Veldra Profile Name", "P"}});
    if (c.configured) host.profile.set("NorquillEapMethod.Type", fnd::Value(c.configured));
    EXPECT_EQ(glue.WM_EAPResponse(c.request), c.result);
    if (c.eapSent.empty()) {
      EXPECT_TRUE(host.sent.empty());
      continue;
    }
    ASSERT_EQ(host.sent.size(), 1u);
    const std::vector<uint8_t>& m = host.sent[0].bytes;
    // The answer is the EAP packet behind the 6-byte envelope.
    EXPECT_EQ(m.size(), c.eapSent.size() + 6);
    EXPECT_EQ(Le16(m, 4), c.eapSent.size());
    EXPECT_EQ(std::vector<uint8_t>(m.begin() + 6, m.end()), c.eapSent);
  }
  // Without a NAI the identity request goes unanswered.
  host.sent.clear();
  host.naiText.reset();
  EXPECT_EQ(glue.WM_EAPResponse(ChipRequest(1, 20, {1})), 0);
  EXPECT_TRUE(host.sent.empty());
}

TEST_F(WiMAXEAPSupplicant, TraceLinesOfTheGlueAndTheFrameworkGoToTheDebugLogOnly) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  glue.WM_EAPResponse(ChipRequest(1, 3, {1}));
  glue.WM_EAPResponse(ChipRequest(1, 4, {2, 'h', 'i'}));
  // The framework's own hook, in the framework the glue loads.
  SupplicantLogFunction* hook = wimax::Authcore_Log_Hook();
  // The hook is a pointer to a function pointer, so both levels are checked before the call
  // through it.
  ASSERT_NE(hook, nullptr);
  ASSERT_NE(*hook, nullptr);
  (*hook)("Tls: << ClientHello");
  // Both captures end before the first comparison, so that a failure report is not swallowed by
  // them.
  std::string out = testing::internal::GetCapturedStdout();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(out, "");
  EXPECT_EQ(err, "");
  // The lines must have arrived here, which also proves that the empty output above is not due to
  // silence.
  std::vector<std::string> log = controller.log();
  for (const char* line : {"EAP_TYPE_IDENTITY", "EAP_TYPE_NOTIFICATION", "Tls: << ClientHello"})
    EXPECT_NE(std::find(log.begin(), log.end(), line), log.end()) << line;
}

TEST_F(WiMAXEAPSupplicant, SuccessHandsTheKeyToTheChipThenTearsDown) {
  gFake.initialized = 1;
  gFake.replyTlsLength = 0;
  ASSERT_EQ(glue.WM_EAPResponse(ChipRequest(3, 9)), 0);
  ASSERT_EQ(host.sent.size(), 1u);
  EXPECT_EQ(host.sent[0].name, "WM_EAPResponse, 03");
  const std::vector<uint8_t>& m = host.sent[0].bytes;
  // Type and subtype take four bytes, one more byte and a 16-bit length bring the key to offset 7,
  // and 7 + 64 is 71.
  ASSERT_EQ(m.size(), 71u);
  EXPECT_EQ(Le16(m, 0), 4);
  EXPECT_EQ(Le16(m, 2), 8);
  EXPECT_EQ(m[4], 0);
  EXPECT_EQ(Le16(m, 5), 64);
  // The values run from 0xA0 to 0xDF without wrapping, so each key byte is checked at its place.
  for (size_t i = 0; i < 64; ++i) EXPECT_EQ(m[7 + i], 0xA0 + i);
  EXPECT_EQ(gFake.teardowns, 1);
  // The next request sets the framework up again.
  host.sent.clear();
  // With the type marked as set, opening the session again adds no supplicant-mode request, and
  // the one message counted below is the TLS reply.
  host.typeSet = true;
  gFake.replyTlsLength = 4;
  EXPECT_EQ(glue.WM_EAPResponse(ChipRequest(1, 10, {13, 0x20})), 0);
  EXPECT_EQ(gFake.begins, 1);
  EXPECT_TRUE(controller.logged("Re-EAPing TLS"));
  EXPECT_EQ(host.sent.size(), 1u);
  // A key the framework cannot give goes out as zeros, never as stale bytes.
  host.sent.clear();
  gFake.keyResult = -1;
  // Opened by hand so that the success message meets a live session, while the fake still fills
  // the key buffer with its pattern and reports an error.
  gFake.initialized = 1;
  glue.WM_EAPResponse(ChipRequest(3, 11));
  ASSERT_EQ(host.sent.size(), 1u);
  EXPECT_EQ(std::vector<uint8_t>(host.sent[0].bytes.begin() + 7, host.sent[0].bytes.end()), std::vector<uint8_t>(64, 0));
}

TEST_F(WiMAXEAPSupplicant, TlsFailuresStartANewSessionOnceThenGiveUp) {
  gFake.initialized = 1;
  gFake.replyTlsLength = 4;
  struct Case {
    const char* name;
    // The first result goes to the first attempt and the second to the retry in the new session.
    // With {801} the script is then empty, so the retry gets a normal reply. Two times 801 ends in
    // 199, whereas two times 8 ends in 0 with nothing sent.
    std::vector<int> results;
    int expected;
    size_t sent;
  } cases[] = {
      {"second try succeeds", {801}, 0, 1},
      {"both fail", {801, 801}, 199, 0},
      {"out of memory twice", {8, 8}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.sent.clear();
    gFake.results = c.results;
    // The counter runs on across the rows, so each is measured against its own starting value.
    int begins = gFake.begins;
    EXPECT_EQ(glue.WM_EAPResponse(ChipRequest(1, 1, {13, 0})), c.expected);
    // Exactly one new session, whether or not the retry works, so a lasting error cannot loop.
    EXPECT_EQ(gFake.begins, begins + 1);
    EXPECT_EQ(host.sent.size(), c.sent);
  }
}

TEST_F(WiMAXEAPSupplicant, PreflightChoosesTheCredentialSourceFromTheProfile) {
  struct Case {
    const char* name;
    // nullopt leaves the key out of the profile, which preflight logs differently from a "No"
    // although both end up forcing the device certificate.
    std::optional<std::string> deviceFirst, keychain;
    // The last row sets the device result to 0 and still expects success, which only holds if the
    // device source is not consulted.
    uint16_t deviceResult, keychainResult;
    bool expected;
    int device, keychainUses;
    std::vector<std::string> lines;
  } cases[] = {
      {"device first", "Yes", "Yes", 7, 7, true, 1, 0, {"kRLQ_UseDeviceCertFirst"}},
      {"keychain", "No", "Yes", 7, 7, true, 0, 1, {"Don't kRLQ_UseDeviceCertFirst", "kRLQ_UseKeychainCert yes"}},
      {"two NOs", "No", "No", 5, 7, false, 1, 0,
       {"Don't kRLQ_UseDeviceCertFirst", "kRLQ_UseKeychainCert no", "Two NOs; forcing device cert", "stat: 5"}},
      {"two nils", std::nullopt, std::nullopt, 7, 7, true, 1, 0,
       {"kRLQ_UseDeviceCertFirst nil", "Don't kRLQ_UseDeviceCertFirst", "kRLQ_UseKeychainCert nil",
        "Two nils; forcing device cert"}},
      {"keychain without device-first", std::nullopt, "1", 0, 7, true, 0, 1,
       {"kRLQ_UseDeviceCertFirst nil", "Don't kRLQ_UseDeviceCertFirst", "kRLQ_UseKeychainCert yes"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new host and glue for each row keep the call counts and the requested mode from carrying
    // over.
    Fake_Host h;
    WiMAX_EAP_Supplicant g(h, FakeFramework());
    h.profile = fnd::Value::dictionaryOf({{"Veldra Profile Name", "P"}});
    if (c.deviceFirst) h.profile.set("attemptdevicecertfirst", fnd::Value(*c.deviceFirst));
    if (c.keychain) h.profile.set("useKeychainCert", fnd::Value(*c.keychain));
    h.deviceResult = c.deviceResult;
    h.keychainResult = c.keychainResult;
    controller.clearLog();
    EXPECT_EQ(g.preflight(), c.expected);
    EXPECT_EQ(h.deviceSources, c.device);
    EXPECT_EQ(h.keychainSources, c.keychainUses);
    std::vector<std::string> lines = controller.logFrom(c.lines.front());
    // Fatal on purpose: the slice below needs at least this many lines. Lines logged after the
    // expected ones are ignored.
    ASSERT_GE(lines.size(), c.lines.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + static_cast<long>(c.lines.size())), c.lines);
    // A refused preflight reports error 67 and asks for one disconnect; a successful one does
    // neither.
    EXPECT_EQ(h.mipError, c.expected ? 0 : 67);
    EXPECT_EQ(h.failureDisconnects, c.expected ? 0 : 1);
  }
}

TEST_F(WiMAXEAPSupplicant, PreflightRefusalsStillHandOverTheUserName) {
  // 65535 is 16 bits all set, and the expected log line shows them widened to 64.
  struct Case {
    const char* name;
    fnd::Value profile;
    const char* line;
  } cases[] = {
      {"no profile", fnd::Value(), "Connection Attempt With No Profile."},
      {"PEAP", fnd::Value::dictionaryOf({{"NorquillEapMethod.Type", "25"}}), "PEAP, FAST: Not supported yet."},
      {"unknown type", fnd::Value::dictionaryOf({{"NorquillEapMethod.Type", "65535"}}),
       "Unknown type not supported : 0xFFFFFFFFFFFFFFFF."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the names recorded by the row before, since exactly one of each is expected.
    gFake = Fake();
    host.profile = c.profile;
    EXPECT_FALSE(glue.preflight());
    EXPECT_TRUE(controller.logged(c.line));
    EXPECT_EQ(gFake.userNames, std::vector<std::wstring>{L"user"});
    // These profiles hold no password, and the user name is what the framework is given in its
    // place.
    EXPECT_EQ(gFake.passwords, std::vector<std::wstring>{L"user"});
  }
  // None of the refused profiles got as far as asking for a certificate.
  EXPECT_EQ(host.deviceSources, 0);
}

TEST_F(WiMAXEAPSupplicant, ServerVerificationIsOnUnlessTheProfileTurnsItOff) {
  struct Case {
    // "Yes" and "true" count as on, "No" and "0" as off. An absent key leaves verification on, so
    // forgetting the setting does not weaken the check.
    std::optional<std::string> value;
    uint8_t expected;
  } cases[] = {{std::nullopt, 1}, {"Yes", 1}, {"true", 1}, {"No", 0}, {"0", 0}};
  for (const Case& c : cases) {
    gFake = Fake();
    host.profile = fnd::Value::dictionaryOf({{"Veldra Profile Name", "P"}});
    if (c.value) host.profile.set("NorquillEapMethod.ConnectionData.VerifyServerCertificate", fnd::Value(*c.value));
    glue.preflight();
    // Must stop the test on failure, because back() on an empty vector is undefined.
    ASSERT_FALSE(gFake.verify.empty());
    EXPECT_EQ(gFake.verify.back(), c.expected) << c.value.value_or("(absent)");
  }
}

TEST_F(WiMAXEAPSupplicant, TtlsProfileBeginsTheTtlsSessionWithoutCertificateSources) {
  host.profile = fnd::Value::dictionaryOf({{"Veldra Profile Name", "P"}, {"NorquillEapMethod.Type", "21"}});
  // TTLS identifies the user inside the tunnel by name and password, so the session begins without
  // asking the host for a certificate.
  glue.reEap();
  EXPECT_EQ(gFake.ttlsBegins, 1);
  EXPECT_EQ(gFake.begins, 0);
  EXPECT_EQ(host.deviceSources, 0);
  EXPECT_EQ(host.mipError, 0);
}

TEST_F(WiMAXEAPSupplicant, LocalFullSupplicantIsRequestedOncePerOpening) {
  glue.preflight();
  // The second call must find the mode already requested; only one message and one clearing of the
  // split mode may result.
  glue.preflight();
  ASSERT_EQ(host.sent.size(), 1u);
  EXPECT_EQ(host.sent[0].name, "WM_LocalFullSupplicantRequest");
  // Type 29 and subtype 1, both little-endian, followed by the rest of the request.
  EXPECT_EQ(host.sent[0].bytes, (std::vector<uint8_t>{29, 0, 1, 0, 16, 0, 0, 0}));
  EXPECT_EQ(gFake.splitCleared, 1);
  EXPECT_FALSE(glue.areWeUsingSplitSupplicant());
  // A request already pending is not sent again.
  Fake_Host h;
  h.pending = true;
  WiMAX_EAP_Supplicant g(h, FakeFramework());
  // Returns 0 although nothing was sent: a pending request is not an error.
  EXPECT_EQ(g.WM_LocalFullSupplicantRequest(), 0);
  EXPECT_TRUE(h.sent.empty());
}

TEST_F(WiMAXEAPSupplicant, AuthenticationMessagesStartThreadsOnlyWithAServiceToDial) {
  gFake.initialized = 1;
  // Without a service the message is dropped before any thread starts, so not even the connection
  // state changes.
  host.service = false;
  glue.callbackTYPE_AUTHENTICATION(ChipRequest(1, 1, {1}));
  glue.waitForAuthThreads();
  EXPECT_TRUE(host.sent.empty());
  EXPECT_TRUE(host.states.empty());
  host.service = true;
  glue.callbackTYPE_AUTHENTICATION(ChipRequest(1, 1, {1}));
  // Sent without waiting for the first message, so both threads may run together. The order of
  // their effects is open, and the checks below do not depend on it.
  glue.callbackTYPE_AUTHENTICATION(ChipRequest(4, 2));
  // The host's fields are read without its lock afterwards, which is fine only once the threads
  // have ended.
  glue.waitForAuthThreads();
  // The identity request brings the one answer; the EAP-Failure brings the error and the
  // disconnect but sends nothing.
  EXPECT_EQ(host.sent.size(), 1u);
  EXPECT_EQ(host.states, (std::vector<int>{8, 8}));
  EXPECT_EQ(host.mipError, 67);
  EXPECT_EQ(host.failureDisconnects, 1);
  EXPECT_EQ(WiMAX_EAP_Supplicant::authThreadCount(), 0);
}

TEST_F(WiMAXEAPSupplicant, SignatureRequestCarriesThePaddedDigestsAndThePassphraseBlock) {
  std::vector<uint8_t> digests(36);
  // The values run from 0x30 to 0x53 and so cannot be mistaken for the padding's 0x00, 0x01 or
  // 0xFF.
  for (size_t i = 0; i < digests.size(); ++i) digests[i] = static_cast<uint8_t>(0x30 + i);
  // Without a sibling 3G controller no request goes out.
  glue.requestBeceemEncryption(digests.data(), 36);
  EXPECT_TRUE(host.sent.empty());
  EXPECT_FALSE(glue.isPrivateEncryptionPending());
  // Now the host can supply the passphrase block, which is the only thing that changed since the
  // refused call.
  host.sibling = true;
  glue.requestBeceemEncryption(digests.data(), 36);
  ASSERT_EQ(host.sent.size(), 1u);
  EXPECT_EQ(host.sent[0].name, "WM_EncryptRequest");
  const std::vector<uint8_t>& m = host.sent[0].bytes;
  // A 44-byte header, made of 12 bytes of fields and the 32-byte passphrase block, comes before
  // the 256-byte padded block.
  ASSERT_EQ(m.size(), 300u);
  EXPECT_EQ(Le16(m, 0), 4);
  EXPECT_EQ(Le16(m, 2), 9);
  EXPECT_EQ(Le16(m, 4), 256);
  EXPECT_EQ(Le16(m, 8), 1);
  EXPECT_EQ(std::string(m.begin() + 12, m.begin() + 24), "001DE1102030");
  EXPECT_EQ(m[24], 0);
  // PKCS#1 block type 1: 00 01 FF...FF 00 then the data in the last 36 bytes.
  const uint8_t* block = m.data() + 44;
  EXPECT_EQ(block[0], 0x00);
  EXPECT_EQ(block[1], 0x01);
  // The 0xFF bytes fill positions 2 to 218. The zero separator is at 219 and the 36 digest bytes
  // start at 220.
  for (size_t i = 2; i < 256 - 36 - 1; ++i) ASSERT_EQ(block[i], 0xFF) << i;
  EXPECT_EQ(block[256 - 36 - 1], 0x00);
  EXPECT_EQ(std::vector<uint8_t>(block + 256 - 36, block + 256), digests);
  EXPECT_TRUE(glue.isPrivateEncryptionPending());
  // While the signature is pending, a large TLS reply starts with a 100-byte first fragment.
  gFake.initialized = 1;
  // The whole message would be 512 bytes and would normally go out in one piece, so any split here
  // comes from the pending signature.
  gFake.replyTlsLength = 500;
  host.sent.clear();
  glue.WM_EAPResponse(ChipRequest(1, 2, {13, 0}));
  ASSERT_EQ(host.sent.size(), 1u);
  EXPECT_EQ(host.sent[0].bytes.size(), 100u);
  EXPECT_EQ(glue.dataRemaining(), 500u - (100u - 16u));  // the TLS data not in the first fragment
}

TEST_F(WiMAXEAPSupplicant, SignatureAnswerReachesTheFramework) {
  // Marks a request as outstanding without sending one, so that the answer below has something to
  // settle.
  glue.setPrivateEncryptionPending();
  // The signature sits at offset 44, behind a header as long as the request's, and bytes 4 and 5
  // give its length, here 3. Subtype 10 answers the request's 9.
  fnd::Bytes m(44 + 3, 0);
  m[0] = 4;
  m[2] = 10;
  m[4] = 3;
  m[44] = 0xAA;
  m[45] = 0xBB;
  m[46] = 0xCC;
  EXPECT_EQ(glue.WM_EAPResponse(m), 0);
  EXPECT_EQ(gFake.certVerify, (std::vector<uint8_t>{0xAA, 0xBB, 0xCC}));
  EXPECT_TRUE(gFake.certVerifyValid);
  // Once the signature has arrived the pending mark is gone, and with it the reason for the short
  // first fragment.
  EXPECT_FALSE(glue.isPrivateEncryptionPending());
  // The glue also keeps its own copy of the signature besides the one handed to the framework.
  EXPECT_EQ(glue.getPatchBuffer(), (fnd::Bytes{0xAA, 0xBB, 0xCC}));
}

}  // namespace
