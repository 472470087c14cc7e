// The inner EAP methods: EAP-MD5 (type 4, RFC 1994 challenge), EAP-MS-CHAPv2 (type 26, RFC 2759
// with the RFC 3079 keys) and GTC (type 6), behind the method-table interface, plus the MS-CHAP
// helper functions.
#pragma once

#include <cstdint>
#include <string>

#include "authcore/EapInterface.h"

struct CryptProv;

enum : uint32_t {
  kEapTypeIdentity = 1,
  kEapTypeNak = 3,
  kEapTypeMd5 = 4,
  kEapTypeGtc = 6,
  kEapTypeMsChapV2 = 26,
};

// The user's stored credentials (2052 bytes, wide characters of 32 bits).
struct InnerUserCredentials {
  wchar_t userName[128];
  wchar_t password[128];
  wchar_t unused1[128];
  wchar_t domain[128];
  uint32_t unused2;
};
static_assert(sizeof(InnerUserCredentials) == 2052, "credentials layout");

// Kinds of an interactive step. The context block handed out as UI context is a 32-bit kind, a
// 32-bit data size, a reserved 32-bit word (0), then the data.
enum : uint32_t {
  kInteractiveRetry = 1,
  kInteractivePasswordChange = 2,
  kInteractiveGtcPrompt = 3,
  kInteractiveHeaderSize = 12,
  kInteractiveRetrySize = 2052,
  kInteractivePasswordChangeSize = 1024,
  kInteractiveGtcSize = 8192,
};

// The GTC prompt data (8192 bytes): the server's message and the user's response, 1024 wide
// characters each.
class EapGtcInteractiveData {
public:
  EapGtcInteractiveData();
  EapGtcInteractiveData(const EapGtcInteractiveData &other);
  EapGtcInteractiveData &operator=(const EapGtcInteractiveData &other);

  void SetServerMessage(const wchar_t *text);
  void SetUserResponse(const wchar_t *text);
  // With a null buffer: the length in characters; else copies the text (at most 1024 characters
  // with its NUL) and gives its length.
  uint32_t GetServerMessage(wchar_t *buffer) const;
  uint32_t GetUserResponse(wchar_t *buffer) const;

  wchar_t serverMessage[1024];
  wchar_t userResponse[1024];
};
static_assert(sizeof(EapGtcInteractiveData) == 8192, "GTC data layout");

// One MS-CHAPv2 or GTC session.
class MschapV2Handler {
public:
  MschapV2Handler();
  ~MschapV2Handler();
  MschapV2Handler(const MschapV2Handler &) = delete;
  MschapV2Handler &operator=(const MschapV2Handler &) = delete;

  uint32_t Begin(PPP_EAP_INPUT *input, uint32_t eapType);
  uint32_t MakeMessage(PPP_EAP_PACKET *received, PPP_EAP_PACKET *reply, uint32_t replySize,
                       PPP_EAP_OUTPUT *output, PPP_EAP_INPUT *input);
  void End();

  // Session state, visible to the tests.
  uint32_t eapType = 0;
  uint32_t state = 0;  // MS-CHAPv2: 1 challenge, 2 success/failure request, 3 EAP result, 4 done
  uint8_t authenticatorChallenge[16] = {};
  bool authenticatorChallengeFromAttribute = false;
  uint8_t peerChallenge[16] = {};
  bool peerChallengeFromAttribute = false;
  uint8_t ntResponse[24] = {};
  uint32_t lastFailureError = 0;
  bool waitingForInteractive = false;
  bool passwordChangePending = false;
  bool serverAuthenticated = false;
  uint32_t gtcState = 0;
  bool gtcFirstPrompt = false;

private:
  uint32_t MakeMessageMsChap(PPP_EAP_PACKET *received, PPP_EAP_PACKET *reply, uint32_t replySize,
                             PPP_EAP_OUTPUT *output, PPP_EAP_INPUT *input);
  uint32_t BeginGtc(PPP_EAP_INPUT *input);
  uint32_t MakeMessageGtc(PPP_EAP_PACKET *received, PPP_EAP_PACKET *reply, uint32_t replySize,
                          PPP_EAP_OUTPUT *output, PPP_EAP_INPUT *input);
  bool BuildNames(const wchar_t *identity, const wchar_t *password);
  uint32_t WriteResponse(uint8_t identifier, PPP_EAP_PACKET *reply, uint32_t replySize);
  uint32_t WriteChangePassword(uint8_t identifier, PPP_EAP_PACKET *reply, uint32_t replySize);
  uint32_t HandleSuccessRequest(PPP_EAP_PACKET *received, uint32_t length, PPP_EAP_PACKET *reply,
                                uint32_t replySize, PPP_EAP_OUTPUT *output);
  uint32_t HandleFailureRequest(PPP_EAP_PACKET *received, uint32_t length, PPP_EAP_PACKET *reply,
                                uint32_t replySize, PPP_EAP_OUTPUT *output);
  bool PutKeys(PPP_EAP_OUTPUT *output);
  bool LoadUserAttributes(const RAS_AUTH_ATTRIBUTE *list);
  void FreeUserAttributes();
  void HandleUserAttributes();
  void AskInteractive(uint32_t kind, const void *data, uint32_t size, PPP_EAP_OUTPUT *output);
  bool NewPeerChallenge();

  CryptProv *provider = nullptr;
  std::wstring userName;
  std::wstring password;
  std::wstring newPassword;
  std::string userNameMultibyte;
  std::string challengeName;
  uint8_t authenticatorResponse[42] = {};
  bool haveCredentials = false;
  InnerUserCredentials credentials{};
  bool verifiedTunnel = false;
  // GTC.
  std::string gtcUser;
  std::string gtcPassword;
  EapGtcInteractiveData *gtcData = nullptr;
  // Attributes.
  RAS_AUTH_ATTRIBUTE *attributes = nullptr;
  uint32_t attributeCount = 0;
  uint8_t *interactiveContext = nullptr;
  uint8_t keyValues[2][40] = {};
  RAS_AUTH_ATTRIBUTE keyAttributes[3] = {};
  RAS_AUTH_ATTRIBUTE emptyAttributes[1] = {};
};

// RFC 2759 and RFC 3079 building blocks (bytes in, bytes out).
namespace mschap {
// UTF-16LE form of a wide string (code points above U+FFFF become surrogate pairs).
std::string Utf16Le(const std::wstring &text);
std::string Utf8(const std::wstring &text);
void NtPasswordHash(const std::wstring &password, uint8_t hash[16]);
void ChallengeHash(const uint8_t peer[16], const uint8_t authenticator[16], const std::string &name,
                   uint8_t out[8]);
bool GenerateNtResponse(const uint8_t authenticator[16], const uint8_t peer[16],
                        const std::string &name, const std::wstring &password, uint8_t out[24]);
// "S=" and 40 upper-case hex digits.
std::string GenerateAuthenticatorResponse(const std::wstring &password, const uint8_t ntResponse[24],
                                          const uint8_t peer[16], const uint8_t authenticator[16],
                                          const std::string &name);
void MasterKey(const uint8_t passwordHashHash[16], const uint8_t ntResponse[24], uint8_t out[16]);
// The peer's send key (send = true) or receive key of 16 bytes.
void AsymmetricStartKey(const uint8_t masterKey[16], bool send, uint8_t out[16]);
}  // namespace mschap

extern "C" {
AUTHCORE_EXPORT uint32_t RasEapGetInfoChap(uint32_t eapType, PPP_EAP_INFO *info);
// The caller releases the user data and identity handed out with free().
AUTHCORE_EXPORT uint32_t RasEapGetIdentityChap(uint32_t eapType, void *window, uint32_t flags,
                                               const wchar_t *phoneBook, const wchar_t *entry,
                                               const uint8_t *connectionData,
                                               uint32_t connectionDataSize, const uint8_t *userData,
                                               uint32_t userDataSize, uint8_t **userDataOut,
                                               uint32_t *userDataOutSize, wchar_t **identityOut);
AUTHCORE_EXPORT uint32_t EapMD5Begin(void **session, PPP_EAP_INPUT *input);
AUTHCORE_EXPORT uint32_t EapMD5End(void *session);
AUTHCORE_EXPORT uint32_t EapMD5MakeMessage(void *session, PPP_EAP_PACKET *received,
                                           PPP_EAP_PACKET *reply, uint32_t replySize,
                                           PPP_EAP_OUTPUT *output, PPP_EAP_INPUT *input);
AUTHCORE_EXPORT uint32_t EapMschapV2Begin(void **session, PPP_EAP_INPUT *input);
AUTHCORE_EXPORT uint32_t EapGtcBegin(void **session, PPP_EAP_INPUT *input);
AUTHCORE_EXPORT uint32_t RasMorvaneCustomBegin(void **session, PPP_EAP_INPUT *input,
                                               uint32_t eapType);
AUTHCORE_EXPORT uint32_t EapMschapV2End(void *session);
AUTHCORE_EXPORT uint32_t EapMschapV2MakeMessage(void *session, PPP_EAP_PACKET *received,
                                                PPP_EAP_PACKET *reply, uint32_t replySize,
                                                PPP_EAP_OUTPUT *output, PPP_EAP_INPUT *input);
AUTHCORE_EXPORT int NtPasswordHash(const uint8_t *password, uint32_t length, uint8_t hash[16]);
AUTHCORE_EXPORT int DesEncrypt(const uint8_t clear[8], const uint8_t key7[7], uint8_t out[8]);
AUTHCORE_EXPORT int ChallengeResponse(const uint8_t challenge[8], const uint8_t hash[16],
                                      uint8_t response[24]);
AUTHCORE_EXPORT int NtChallengeResponse(const uint8_t challenge[8], const uint8_t *password,
                                        uint32_t length, uint8_t response[24], int hashTwice);
}
