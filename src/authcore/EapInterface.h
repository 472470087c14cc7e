// The exported C interface of the framework: one EAP peer session per process over process-wide
// state, the method table in the shape of the RAS EAP method interface, credentials and options,
// the key hand-out and the split-signing hand-off. The application sets the framework up in this
// order: setEncryptionCallback, EapInfoSetup, tryToVerifyServerCertificates and the split option,
// EapInputSetup, the credentials, EapUserDataSetup, RasAuthcoreBeginWrapper, EapOutputSetup; then
// one RasEapMakeMessageTlsWrapper per received packet, getKeysFromAttributes once the handshake
// finished, and EapTeardown.
#pragma once

#include <cstdint>

#include "authcore/RasEapRecords.h"
#include "authcore/SplitSupplicant.h"
#include "authcore/authcore_export.h"

class AuthcoreHandler;

// Size words the records carry (the 32-bit layout of the method interface).
enum : uint32_t {
  kEapInfoSize = 24,
  kEapInputSize = 76,
  kEapOutputSize = 52,
};

// Actions of PPP_EAP_OUTPUT.
enum : uint32_t {
  kEapActionNone = 0,
  kEapActionDone = 2,
  kEapActionSendAndDone = 3,
  kEapActionSend = 4,
};

// Flags of PPP_EAP_INPUT that the methods look at.
enum : uint32_t {
  kEapFlagRouter = 0x01,
  kEapFlagMachineAuth = 0x20,
  // Set by an outer tunnelled method when it hands a packet to an inner method inside a tunnel
  // whose server certificate was verified; only then does an inner method send a stored password
  // in clear text.
  kEapFlagVerifiedTunnel = 0x100,
};

typedef uint32_t (*RasEapInitializeFunction)(int);
typedef uint32_t (*RasEapBeginFunction)(void **session, PPP_EAP_INPUT *input);
typedef uint32_t (*RasEapEndFunction)(void *session);
typedef uint32_t (*RasEapMakeMessageFunction)(void *session, PPP_EAP_PACKET *received,
                                              PPP_EAP_PACKET *reply, uint32_t replySize,
                                              PPP_EAP_OUTPUT *output, PPP_EAP_INPUT *input);

struct PPP_EAP_INFO {
  uint32_t dwSizeInBytes;
  uint32_t dwEapTypeId;
  RasEapInitializeFunction RasEapInitialize;
  RasEapBeginFunction RasEapBegin;
  RasEapEndFunction RasEapEnd;
  RasEapMakeMessageFunction RasEapMakeMessage;
};

// The method-table forms (C++ symbols; the plain exported forms below forward to them).
namespace authcore_table {
uint32_t RasEapGetInfo(uint32_t eapType, PPP_EAP_INFO *info);
uint32_t RasEapInitializeTls(int mode);
uint32_t RasAuthcoreBegin(void **session, PPP_EAP_INPUT *input);
uint32_t RasEapTtlsBegin(void **session, PPP_EAP_INPUT *input);
uint32_t RasEapPeapBegin(void **session, PPP_EAP_INPUT *input);
uint32_t RasEapFastBegin(void **session, PPP_EAP_INPUT *input);
uint32_t RasEapEndTls(void *session);
uint32_t RasEapMakeMessageTls(void *session, PPP_EAP_PACKET *received, PPP_EAP_PACKET *reply,
                              uint32_t replySize, PPP_EAP_OUTPUT *output, PPP_EAP_INPUT *input);
}  // namespace authcore_table

extern "C" {
// Process-wide state.
AUTHCORE_EXPORT extern PPP_EAP_INFO *pEapInfo;
AUTHCORE_EXPORT extern PPP_EAP_INPUT *pEapInput;
AUTHCORE_EXPORT extern PPP_EAP_OUTPUT *pEapOutput;
AUTHCORE_EXPORT extern unsigned char *pEapUserData;
AUTHCORE_EXPORT extern AuthcoreHandler *workBuffer;
AUTHCORE_EXPORT extern uint8_t EapInitialized;
AUTHCORE_EXPORT extern unsigned char *cert1;
AUTHCORE_EXPORT extern uint32_t cert1Length;
AUTHCORE_EXPORT extern unsigned char *cert2;
AUTHCORE_EXPORT extern uint32_t cert2Length;
AUTHCORE_EXPORT extern unsigned char *cert3;
AUTHCORE_EXPORT extern uint32_t cert3Length;
AUTHCORE_EXPORT extern unsigned char *key;
AUTHCORE_EXPORT extern uint32_t keyLength;
AUTHCORE_EXPORT extern unsigned char *passphraseStorage;
AUTHCORE_EXPORT extern uint32_t passphraseLength;
AUTHCORE_EXPORT extern wchar_t *RasEapUserName;
AUTHCORE_EXPORT extern wchar_t *RasEapPassword;
AUTHCORE_EXPORT extern uint8_t verifyServerCert;

// Set-up and teardown: 1 done, 0 failed.
AUTHCORE_EXPORT int EapInfoSetup(void);
AUTHCORE_EXPORT int EapInputSetup(void);
AUTHCORE_EXPORT int EapUserDataSetup(void);
AUTHCORE_EXPORT int EapOutputSetup(void);
AUTHCORE_EXPORT void EapInfoTeardown(void);
AUTHCORE_EXPORT void EapInputTeardown(void);
AUTHCORE_EXPORT void EapUserDataTeardown(void);
AUTHCORE_EXPORT void EapOutputTeardown(void);
AUTHCORE_EXPORT void EapTeardown(void);
AUTHCORE_EXPORT uint32_t RasEapInitializeTls(int mode);
AUTHCORE_EXPORT void OneTimeOnly(void);

// Credentials and options.
AUTHCORE_EXPORT int EapSetCert1(const unsigned char *bytes, uint32_t length);
AUTHCORE_EXPORT int EapSetCert2(const unsigned char *bytes, uint32_t length);
AUTHCORE_EXPORT int EapSetCert3(const unsigned char *bytes, uint32_t length);
AUTHCORE_EXPORT int EapSetKey(const unsigned char *bytes, uint32_t length);
AUTHCORE_EXPORT int EapSetPassphrase(const char *passphrase);
AUTHCORE_EXPORT void EapSetUserName(const wchar_t *name);
AUTHCORE_EXPORT void EapSetPassword(const wchar_t *password);
AUTHCORE_EXPORT uint32_t EapCert1Length(void);
AUTHCORE_EXPORT uint32_t EapCert2Length(void);
AUTHCORE_EXPORT uint32_t EapCert3Length(void);
AUTHCORE_EXPORT uint32_t EapKeyLength(void);
AUTHCORE_EXPORT uint32_t EapPassphraseLength(void);
AUTHCORE_EXPORT int EapPreflight(void);
AUTHCORE_EXPORT void tryToVerifyServerCertificates(uint8_t verify);
AUTHCORE_EXPORT void setSplitSupplicant(void);
AUTHCORE_EXPORT void clearSplitSupplicant(void);
AUTHCORE_EXPORT uint8_t isSplitSupplicant(void);
AUTHCORE_EXPORT void setEncryptionCallback(Authcore_Encryption_Callback callback);

// Session.
AUTHCORE_EXPORT int RasAuthcoreBeginWrapper(void);
AUTHCORE_EXPORT int RasEapTtlsBeginWrapper(void);
AUTHCORE_EXPORT int RasEapPeapBeginWrapper(void);
AUTHCORE_EXPORT int RasEapFastBeginWrapper(void);
AUTHCORE_EXPORT uint32_t RasAuthcoreBegin(void **session, PPP_EAP_INPUT *input);
AUTHCORE_EXPORT uint32_t RasEapTtlsBegin(void **session, PPP_EAP_INPUT *input);
AUTHCORE_EXPORT uint32_t RasEapPeapBegin(void **session, PPP_EAP_INPUT *input);
AUTHCORE_EXPORT uint32_t RasEapFastBegin(void **session, PPP_EAP_INPUT *input);
AUTHCORE_EXPORT int RasEapMakeMessageTlsWrapper(PPP_EAP_PACKET *received, PPP_EAP_PACKET *reply,
                                                uint32_t replySize);
AUTHCORE_EXPORT uint32_t RasEapMakeMessageTls(void *session, PPP_EAP_PACKET *received,
                                              PPP_EAP_PACKET *reply, uint32_t replySize,
                                              PPP_EAP_OUTPUT *output, PPP_EAP_INPUT *input);
AUTHCORE_EXPORT int RasEapEndTlsWrapper(void);
AUTHCORE_EXPORT uint32_t RasEapEndTls(void *session);
AUTHCORE_EXPORT int RasEapGetInfoTlsWrapper(uint32_t eapType);
AUTHCORE_EXPORT uint32_t RasEapGetInfo(uint32_t eapType, PPP_EAP_INFO *info);
AUTHCORE_EXPORT uint8_t RasEapInitialized(void);
AUTHCORE_EXPORT int TlsAddAlertMessageWrapper(void);
// The MSK (64 bytes) of the finished session: 0 with the key copied; -1 when no key was derived or
// the buffer is shorter than 64 bytes (*length is then set to the 64 needed).
AUTHCORE_EXPORT int getKeysFromAttributes(unsigned char *keyBuffer, uint32_t *length);
AUTHCORE_EXPORT int getKeysToBuffer(PPP_EAP_OUTPUT *output, unsigned char *keyBuffer,
                                    uint32_t *length);

// Split signing.
AUTHCORE_EXPORT void setCertVerifyBuffer(const unsigned char *bytes, uint32_t length);
AUTHCORE_EXPORT void setCertVerifyBufferLength(uint32_t length);
AUTHCORE_EXPORT uint32_t getCertVerifyBufferLength(void);
AUTHCORE_EXPORT void setCertificateVerifyBufferValid(void);
AUTHCORE_EXPORT void clearCertificateVerifyBufferValid(void);
AUTHCORE_EXPORT uint8_t isCertificateVerifyBufferValid(void);
AUTHCORE_EXPORT void clearCertVerifyBuffer(void);
AUTHCORE_EXPORT unsigned char *splitSupplicantInData(void);
AUTHCORE_EXPORT uint32_t getSplitSupplicantInBufferSize(void);
AUTHCORE_EXPORT unsigned char *splitSupplicantOutData(void);
AUTHCORE_EXPORT uint32_t getSplitSupplicantOutBufferSize(void);
AUTHCORE_EXPORT void deallocateSplitSupplicantInBuffer(void);
AUTHCORE_EXPORT void deallocateSplitSupplicantOutBuffer(void);

// Diagnostics: a hex dump on standard output.
AUTHCORE_EXPORT void dumper(const char *title, const unsigned char *bytes, int length, int perLine);
}

// TlsAddAlert of the exported interface does nothing and gives 0; the TLS engine's alert builder of
// the same name (with its own argument list) is a different C++ symbol.
extern "C" AUTHCORE_EXPORT int TlsAddAlert_exported(void) __asm__("TlsAddAlert");
