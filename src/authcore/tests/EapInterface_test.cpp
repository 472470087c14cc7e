// The exported interface: set-up order, set-up codes, the user-data blob, lengths, teardown, key
// hand-out and the split-signing buffers.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "EapTestSupport.h"
#include "authcore/EapSession.h"
#include "authcore/Log.h"
#include "authcore/ServerTrust.h"
#include "authcore/SplitSupplicant.h"
#include "authcore/UserData.h"

using eaptest::Bytes;
using eaptest::Packet;
using eaptest::TlsRequest;

namespace {

class EapInterface : public ::testing::Test {
protected:
  void SetUp() override { EapTeardown(); }
  void TearDown() override { EapTeardown(); }
};

const unsigned char kCert1[] = {0x30, 0x82, 1, 2, 3};
const unsigned char kCert3[] = {0x30, 0x03, 9, 9, 9};
const unsigned char kKey[] = "-----BEGIN RSA PRIVATE KEY-----";

std::vector<uint32_t> TlvTypes(const unsigned char *blob) {
  uint32_t length = 0;
  memcpy(&length, blob + kUserTlvListLengthOffset, 4);
  std::vector<uint32_t> types;
  for (uint32_t at = 0; at + 8 <= length;) {
    uint32_t type = 0, size = 0;
    memcpy(&type, blob + kUserTlvListOffset + at, 4);
    memcpy(&size, blob + kUserTlvListOffset + at + 4, 4);
    types.push_back(type);
    at += 8 + size;
  }
  return types;
}

TEST_F(EapInterface, MakeMessageSetUpCodes) {
  Bytes p = TlsRequest(1, 13, 0x20), reply(64);
  auto call = [&] { return RasEapMakeMessageTlsWrapper(eaptest::AsPacket(p), eaptest::AsPacket(reply), 64); };
  EXPECT_EQ(call(), -1723);
  EapOutputSetup();
  EXPECT_EQ(call(), -1719);
  EapInputSetup();
  EXPECT_EQ(call(), -1718);
  EapOutputTeardown();
  EXPECT_EQ(call(), -1722);
  // With a session (EAP-TTLS needs no client certificate).
  EapSetUserName(L"someone");
  ASSERT_EQ(RasEapTtlsBeginWrapper(), 0);
  ASSERT_NE(workBuffer, nullptr);
  EXPECT_EQ(call(), -1720);
  PPP_EAP_INPUT *input = pEapInput;
  pEapInput = nullptr;
  EXPECT_EQ(call(), -1721);
  EapOutputSetup();
  EXPECT_EQ(call(), -1717);
  pEapInput = input;
}

TEST_F(EapInterface, WrapperCodesWithoutSetUp) {
  EXPECT_EQ(RasAuthcoreBeginWrapper(), -1701);
  EXPECT_EQ(RasEapInitialized(), 1);
  EXPECT_EQ(RasEapTtlsBeginWrapper(), -1702);
  EXPECT_EQ(RasEapFastBeginWrapper(), -1703);
  EXPECT_EQ(RasEapPeapBeginWrapper(), -1704);
  EXPECT_EQ(RasEapEndTlsWrapper(), -1705);
  EXPECT_EQ(RasEapGetInfoTlsWrapper(13), -1700);
  ASSERT_EQ(EapInfoSetup(), 1);
  EXPECT_EQ(RasEapInitialized(), 0);
  EXPECT_EQ(pEapInfo->dwSizeInBytes, 24u);
  EXPECT_EQ(pEapInfo->dwEapTypeId, 13u);
  EXPECT_EQ(RasEapGetInfoTlsWrapper(4), 50);
  EXPECT_EQ(RasEapGetInfoTlsWrapper(21), 0);
  EXPECT_EQ(pEapInfo->dwEapTypeId, 21u);
  EapInputSetup();
  EXPECT_EQ(RasEapPeapBeginWrapper(), 87);  // no identity yet
  EapSetUserName(L"someone");
  EXPECT_EQ(RasEapPeapBeginWrapper(), 2384);
  EXPECT_EQ(workBuffer, nullptr);
  EXPECT_EQ(RasEapInitialized(), 1);
}

TEST_F(EapInterface, CredentialsLengthsAndTeardown) {
  EXPECT_EQ(EapSetPassphrase(""), 1);
  EXPECT_EQ(EapPassphraseLength(), 1u);
  EXPECT_EQ(EapSetPassphrase("key pass"), 1);
  EXPECT_EQ(EapPassphraseLength(), 9u);
  EXPECT_EQ(EapSetCert1(kCert1, sizeof(kCert1)), 1);
  EXPECT_EQ(EapCert1Length(), sizeof(kCert1));
  EXPECT_EQ(EapSetCert2(nullptr, 10), 0);
  EXPECT_EQ(EapCert2Length(), 0u);
  EXPECT_EQ(EapSetKey(kKey, sizeof(kKey)), 1);
  EXPECT_EQ(EapKeyLength(), sizeof(kKey));
  EXPECT_EQ(EapPreflight(), 0);
  EapSetUserName(L"user@realm");
  EapSetPassword(L"");
  EXPECT_EQ(EapPreflight(), 0);
  EapSetPassword(L"user@realm");
  EXPECT_EQ(EapPreflight(), 1);
  EapInputSetup();
  EapOutputSetup();
  EXPECT_EQ(std::wstring(pEapInput->pwszIdentity), L"user@realm");
  EapSetUserName(L"other");
  EXPECT_EQ(std::wstring(pEapInput->pwszIdentity), L"other");
  EapSetUserName(nullptr);
  EXPECT_EQ(pEapInput->pwszIdentity, nullptr);
  EapTeardown();
  EXPECT_EQ(RasEapInitialized(), 0);
  EXPECT_EQ(EapCert1Length() + EapCert2Length() + EapCert3Length() + EapKeyLength() + EapPassphraseLength(), 0u);
  EXPECT_EQ(pEapInput, nullptr);
  EXPECT_EQ(pEapOutput, nullptr);
  EXPECT_EQ(RasEapPassword, nullptr);
}

TEST_F(EapInterface, UserDataBlob) {
  struct Case {
    const char *name;
    bool cert2, cert3;
    std::vector<uint32_t> types;
  } cases[] = {
      {"certificate 1 only", false, false, {3, 4, 5}},
      {"certificate 3 without 2", false, true, {3, 4, 5}},
      {"full chain", true, true, {3, 19, 20, 4, 5}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EapTeardown();
    EapInfoSetup();
    EapInputSetup();
    EapSetCert1(kCert1, sizeof(kCert1));
    if (c.cert2) EapSetCert2(kCert1, sizeof(kCert1));
    if (c.cert3) EapSetCert3(kCert3, sizeof(kCert3));
    EapSetKey(kKey, sizeof(kKey));
    EXPECT_EQ(EapUserDataSetup(), 0);  // no passphrase yet
    EXPECT_EQ(pEapInput->pUserData, nullptr);
    EXPECT_EQ(pEapInput->dwSizeOfUserData, 0u);
    EapSetPassphrase("pp");
    EapSetUserName(L"name\u00E9");
    ASSERT_EQ(EapUserDataSetup(), 1);
    EXPECT_EQ(TlvTypes(pEapInput->pUserData), c.types);
    uint32_t listLength = 0;
    memcpy(&listLength, pEapInput->pUserData + kUserTlvListLengthOffset, 4);
    EXPECT_EQ(pEapInput->dwSizeOfUserData, 2392u + listLength);
    uint32_t ch = 0;
    memcpy(&ch, pEapInput->pUserData + kUserNameOffset + 16, 4);
    EXPECT_EQ(ch, 0xE9u);
    uint32_t length = 0;
    unsigned char *value = nullptr;
    ASSERT_EQ(FindTlvInUserData(pEapInput->pUserData, kUserTlvPassphrase, &length, &value), 0);
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(value[2], 0);
  }
}

TEST_F(EapInterface, VerifyOptionReachesOnlyTheNextInputBlock) {
  auto verifyWord = [] {
    uint32_t v = 0;
    memcpy(&v, pEapInput->pConnectionData + kConnVerifyServerOffset, 4);
    return v;
  };
  tryToVerifyServerCertificates(1);
  EapInfoSetup();  // empties the option
  EapInputSetup();
  EXPECT_EQ(verifyWord(), 0u);
  tryToVerifyServerCertificates(1);
  EXPECT_EQ(verifyWord(), 0u);
  EapInfoSetup();
  tryToVerifyServerCertificates(1);
  EapInputSetup();
  EXPECT_EQ(verifyWord(), 1u);
}

TEST_F(EapInterface, KeysLeaveOnlyWhenDerivedAndIntoABufferLargeEnough) {
  uint8_t buffer[64];
  uint32_t length = 64;
  EXPECT_EQ(getKeysFromAttributes(buffer, &length), -1);  // no output block
  EapOutputSetup();
  EXPECT_EQ(getKeysFromAttributes(buffer, &length), -1);  // no key attributes
  uint8_t halves[2][32], values[2][56];
  for (int i = 0; i < 32; ++i) halves[0][i] = static_cast<uint8_t>(i), halves[1][i] = static_cast<uint8_t>(100 + i);
  MakeKeyAttributeValue(values[0], 16, halves[0]);
  MakeKeyAttributeValue(values[1], 17, halves[1]);
  RAS_AUTH_ATTRIBUTE list[] = {{26, 56, values[0]}, {26, 56, values[1]}, {0, 0, nullptr}};
  pEapOutput->pUserAttributes = list;
  uint8_t small[32];
  memset(small, 0xAB, sizeof(small));
  length = 32;
  EXPECT_EQ(getKeysFromAttributes(small, &length), -1);
  EXPECT_EQ(length, 64u);
  for (uint8_t b : small) EXPECT_EQ(b, 0xAB);
  length = 64;
  ASSERT_EQ(getKeysFromAttributes(buffer, &length), 0);
  EXPECT_EQ(tlstest::Hex(buffer, 32), tlstest::Hex(halves[0], 32));
  EXPECT_EQ(tlstest::Hex(buffer + 32, 32), tlstest::Hex(halves[1], 32));
  pEapOutput->pUserAttributes = nullptr;
}

TEST_F(EapInterface, SplitSigningBuffers) {
  const unsigned char signature[] = {1, 2, 3, 4};
  setCertVerifyBuffer(signature, 4);
  EXPECT_EQ(isCertificateVerifyBufferValid(), 1);
  EXPECT_EQ(getCertVerifyBufferLength(), 4u);
  clearCertificateVerifyBufferValid();
  EXPECT_EQ(isCertificateVerifyBufferValid(), 0);
  setCertificateVerifyBufferValid();
  setCertVerifyBufferLength(3);
  EXPECT_EQ(getCertVerifyBufferLength(), 3u);
  clearCertVerifyBuffer();
  EXPECT_EQ(isCertificateVerifyBufferValid(), 0);
  EXPECT_EQ(getCertVerifyBufferLength(), 0u);
  // A signature announced without bytes is all zero, never what the memory held before.
  setCertVerifyBuffer(nullptr, 8);
  EXPECT_EQ(isCertificateVerifyBufferValid(), 1);
  ASSERT_NE(certificateVerifyBuffer, nullptr);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(certificateVerifyBuffer[i], 0) << i;
  clearCertVerifyBuffer();
  setSplitSupplicant();
  EXPECT_EQ(isSplitSupplicant(), 1);
  clearSplitSupplicant();
  EXPECT_EQ(isSplitSupplicant(), 0);
  EXPECT_EQ(splitSupplicantOutData(), nullptr);
  EXPECT_EQ(getSplitSupplicantOutBufferSize(), 0u);
  deallocateSplitSupplicantInBuffer();
  EXPECT_EQ(getSplitSupplicantInBufferSize(), 0u);
}

TEST_F(EapInterface, ANewSessionTakesNoSignatureLeftFromTheOldOne) {
  const unsigned char signature[] = {1, 2, 3, 4};
  struct Case {
    const char *name;
    std::function<void()> leave;
  } cases[] = {
      {"delivered, never taken", [&] { setCertVerifyBuffer(signature, 4); }},
      // The application's length and ready calls arrive after the signer already took the bytes.
      {"ready again after the signer took it",
       [&] {
         setCertVerifyBuffer(signature, 4);
         SplitSupplicantReleaseVerifyBuffer();
         setCertVerifyBufferLength(4);
         setCertificateVerifyBufferValid();
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EapTeardown();
    EapInfoSetup();
    EapInputSetup();
    EapOutputSetup();
    EapSetUserName(L"someone");
    c.leave();
    ASSERT_EQ(isCertificateVerifyBufferValid(), 1);
    ASSERT_EQ(RasEapTtlsBeginWrapper(), 0);  // e.g. the retry after a failed request
    EXPECT_EQ(isCertificateVerifyBufferValid(), 0);
    EXPECT_EQ(getCertVerifyBufferLength(), 0u);
  }
}

TEST_F(EapInterface, LogHookAndDumper) {
  tlstest::LogCapture log;
  std::string longLine(10000, 'x');
  Log("%s", longLine.c_str());
  EXPECT_TRUE(log.Contains(std::string(8191, 'x')));
  EXPECT_FALSE(log.Contains(std::string(8192, 'x')));
  testing::internal::CaptureStdout();
  const unsigned char bytes[] = {0x00, 0x11, 0x22};
  dumper("title", bytes, 3, 2);
  dumper("none", bytes, 0, 2);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out,
            "\n================= title =================\n"
            "\n 00000000 : 00 11 "
            "\n 00000002 : 22 "
            "\n================================================");
}

// EAP-TLS sessions need a real certificate and key.
class EapInterfaceTls : public EapInterface {
protected:
  static void SetUpTestSuite() {
    dir_ = new tlstest::TempFolder;
    tlstest::Pki pki(*dir_);
    pki.Make();
    tlstest::RunOk({"openssl", "rsa", "-in", *dir_ / "client.key", "-traditional", "-des3", "-passout",
                "pass:pp", "-out", *dir_ / "client_enc.pem"});
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  void SetUpInterface() {
    EapInfoSetup();
    tryToVerifyServerCertificates(1);
    EapInputSetup();
    Bytes der = tlstest::ReadBytes(*dir_ / "client.der");
    std::string pem = tlstest::ReadText(*dir_ / "client_enc.pem");
    EapSetCert1(der.data(), static_cast<uint32_t>(der.size()));
    EapSetKey(reinterpret_cast<const unsigned char *>(pem.data()), static_cast<uint32_t>(pem.size()));
    EapSetPassphrase("pp");
    EapSetUserName(L"tlsuser");
    EapSetPassword(L"tlsuser");
    ASSERT_EQ(EapUserDataSetup(), 1);
    ASSERT_EQ(RasAuthcoreBeginWrapper(), 0);
    ASSERT_EQ(EapOutputSetup(), 1);
  }
  static tlstest::TempFolder *dir_;
};
tlstest::TempFolder *EapInterfaceTls::dir_ = nullptr;

TEST_F(EapInterfaceTls, SuccessBeforeTheServerFinishedIsRefusedAndNoKeyLeaves) {
  SetUpInterface();
  Bytes reply(1024);
  auto send = [&](Bytes p) {
    return RasEapMakeMessageTlsWrapper(eaptest::AsPacket(p), eaptest::AsPacket(reply), 1024);
  };
  tlstest::LogCapture log;
  EXPECT_EQ(send(Packet(3, 1)), 722);  // state 0
  ASSERT_EQ(send(TlsRequest(2, 13, 0x20)), 0);
  EXPECT_EQ(send(Packet(3, 3)), 722);  // state 1
  EXPECT_TRUE(log.Contains("Authcore: EAP-SUCCESS packet is not acceptable in this phase"));
  pEapInput->fSuccessPacketReceived = 1;
  EXPECT_EQ(send(TlsRequest(4, 13, 0)), 722);
  pEapInput->fSuccessPacketReceived = 0;
  uint8_t msk[64];
  uint32_t length = 64;
  EXPECT_EQ(getKeysFromAttributes(msk, &length), -1);
  EXPECT_EQ(send(TlsRequest(5, 25, 0, {1})), 87);  // type changed
  // A Failure is accepted in every state of EAP-TLS and wipes the cached session.
  ASSERT_EQ(send(Packet(4, 6)), 0);
  EXPECT_EQ(pEapOutput->Action, kEapActionDone);
  EXPECT_EQ(pEapOutput->dwAuthResultCode, 1u);
  EXPECT_EQ(pEapOutput->pUserData[kUserSessionIdLengthOffset], 0);
  EXPECT_EQ(getKeysFromAttributes(msk, &length), -1);
  // The user data left the session without its key material (save-credentials is 0).
  uint32_t listLength = 1;
  memcpy(&listLength, pEapOutput->pUserData + kUserTlvListLengthOffset, 4);
  EXPECT_EQ(listLength, 0u);
  EXPECT_EQ(pEapOutput->dwSizeOfUserData, 2396u);
}

TEST_F(EapInterfaceTls, TeardownEndsTheOpenSessionAndANewBeginReplacesIt) {
  SetUpInterface();
  AuthcoreHandler *first = workBuffer;
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(RasAuthcoreBeginWrapper(), 0);
  EXPECT_NE(workBuffer, nullptr);
  EapTeardown();
  EXPECT_EQ(workBuffer, nullptr);
  EXPECT_EQ(RasEapInitialized(), 0);
}

}  // namespace
