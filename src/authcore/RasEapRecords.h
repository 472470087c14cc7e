// The records of the RAS EAP method interface that cross between the session, its handler and the
// exported interface (native pointer widths on this platform).
#pragma once

#include <cstdint>

// One attribute; a list ends with an entry of type 0.
struct RAS_AUTH_ATTRIBUTE {
  uint32_t raaType;
  uint32_t dwLength;
  void *Value;
};

enum : uint32_t {
  raatMinimum = 0,
  raatVendorSpecific = 26,
};

struct PPP_EAP_PACKET {
  uint8_t Code;
  uint8_t Id;
  uint8_t Length[2];  // most significant byte first
  uint8_t Data[1];
};

struct PPP_EAP_INPUT {
  uint32_t dwSizeInBytes;
  uint32_t fFlags;
  uint32_t fAuthenticator;
  wchar_t *pwszIdentity;
  wchar_t *pwszPassword;
  uint32_t bInitialId;
  RAS_AUTH_ATTRIBUTE *pUserAttributes;
  uint32_t fAuthenticationComplete;
  uint32_t dwAuthResultCode;
  uint32_t hTokenImpersonateUser;
  uint32_t fSuccessPacketReceived;
  uint32_t fDataReceivedFromInteractiveUI;
  uint8_t *pDataFromInteractiveUI;
  uint32_t dwSizeOfDataFromInteractiveUI;
  uint8_t *pConnectionData;
  uint32_t dwSizeOfConnectionData;
  uint8_t *pUserData;
  uint32_t dwSizeOfUserData;
  uint32_t hReserved;
};

struct PPP_EAP_OUTPUT {
  uint32_t dwSizeInBytes;
  uint32_t Action;
  uint32_t dwAuthResultCode;
  RAS_AUTH_ATTRIBUTE *pUserAttributes;
  uint32_t fInvokeInteractiveUI;
  uint8_t *pUIContextData;
  uint32_t dwSizeOfUIContextData;
  uint32_t fSaveConnectionData;
  uint8_t *pConnectionData;
  uint32_t dwSizeOfConnectionData;
  uint32_t fSaveUserData;
  uint8_t *pUserData;
  uint32_t dwSizeOfUserData;
};
