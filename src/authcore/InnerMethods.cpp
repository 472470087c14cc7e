// The inner method table: the entry points of EAP-MD5, EAP-MS-CHAPv2 and GTC by EAP type.
#include "authcore/InnerMethods.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "authcore/EapMethod.h"
#include "authcore/InnerMethodSupport.h"
#include "authcore/Log.h"

using namespace inner_method;

extern "C" {

// Looks up the type in the inner method table and hands its entry points to the caller through
// info, which stays untouched when the type is unknown.
uint32_t RasEapGetInfoChap(uint32_t eapType, PPP_EAP_INFO *info) {
  if (!info) return 87;
  const EapInnerMethod *method = FindInnerMethod(eapType);
  if (!method) {
    Log("%s", "EapMD5Challenge: Unsupported EAP type");
    return 50;
  }
  memset(info, 0, sizeof(*info));
  info->dwSizeInBytes = kEapInfoSize;
  info->dwEapTypeId = eapType;
  info->RasEapInitialize = nullptr;
  info->RasEapBegin = method->begin;
  info->RasEapEnd = method->end;
  info->RasEapMakeMessage = method->makeMessage;
  return 0;
}

uint32_t RasEapGetIdentityChap(uint32_t eapType, void *, uint32_t flags, const wchar_t *,
                               const wchar_t *, const uint8_t *, uint32_t, const uint8_t *userData,
                               uint32_t userDataSize, uint8_t **userDataOut,
                               uint32_t *userDataOutSize, wchar_t **identityOut) {
  if (!FindInnerMethod(eapType)) return 87;
  if (flags & kEapFlagMachineAuth) return 50;
  if (!userDataOut || !userDataOutSize || !identityOut) return 87;
  auto *credentials = static_cast<InnerUserCredentials *>(calloc(1, sizeof(InnerUserCredentials)));
  if (!credentials) return 8;
  // Only a blob of exactly 2052 bytes is taken over; anything else leaves the zeroed credentials,
  // and the call can still succeed with an empty identity.
  if (userData && userDataSize == sizeof(InnerUserCredentials)) {
    memcpy(credentials, userData, sizeof(*credentials));
    // The blob may lack terminators, so the last element of these fields is forced to 0, leaving
    // at most 127 characters in each.
    credentials->userName[127] = credentials->password[127] = credentials->domain[127] = 0;
  }
  std::wstring domain = WideField(credentials->domain, 128);
  std::wstring name = WideField(credentials->userName, 128);
  // Domain CORP and name ann give CORP\ann; without a domain the name stands alone.
  std::wstring identity = domain.empty() ? name : domain + L"\\" + name;
  auto *text = static_cast<wchar_t *>(calloc(identity.size() + 1, sizeof(wchar_t)));
  if (!text) {
    free(credentials);
    return 8;
  }
  // The extra element from calloc serves as the terminating NUL. The outputs are set only after
  // both allocations succeeded, so a failure hands out nothing to free.
  memcpy(text, identity.data(), identity.size() * sizeof(wchar_t));
  *userDataOut = reinterpret_cast<uint8_t *>(credentials);
  *userDataOutSize = sizeof(InnerUserCredentials);
  *identityOut = text;
  return 0;
}

}  // extern "C"

