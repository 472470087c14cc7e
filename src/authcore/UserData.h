// The per-network connection data (ConnectionData_s) and per-user data (UserData_s) blobs of an
// EAP session: a fixed header followed by a TLV list. All integers are 32-bit little-endian; wide
// strings are NUL-terminated strings of 32-bit characters. TLV entries: type (4), length n (4),
// value (n), back to back.
#pragma once

#include <cstdint>

#include "authcore/authcore_export.h"

// Connection data layout.
enum : uint32_t {
  kConnClientCertificateOffset = 0,
  kConnAnonymousFlagOffset = 4,
  kConnAnonymousIdentityOffset = 8,        // 256 bytes, up to 63 wide characters
  kConnVerifyServerOffset = 264,
  kConnServerNameOffset = 268,             // 32 bytes, NUL-terminated
  kConnInnerSelectorOffset = 300,
  kConnSaveCredentialsOffset = 304,
  kConnSessionResumptionOffset = 308,
  kConnReserved1Offset = 312,
  kConnReserved2Offset = 316,              // 320 bytes
  kConnTlvListLengthOffset = 636,
  kConnTlvListOffset = 640,
  kConnectionDataDefaultSize = 644,
  kConnAnonymousIdentitySize = 256,
  kConnServerNameSize = 32,
};

// User data layout.
enum : uint32_t {
  kUserIdentityOffset = 0,                 // 512 bytes, up to 127 wide characters
  kUserPasswordOffset = 512,               // 512 bytes
  kUserCredentialsValidOffset = 1024,
  kUserSaveCredentialsOffset = 1028,
  kUserSessionIdOffset = 1032,             // 32 bytes
  kUserSessionIdLengthOffset = 1064,       // 1 byte
  kUserMasterSecretOffset = 1065,          // 48 bytes
  kUserReserved1Offset = 1113,             // 236 bytes
  kUserReserved2Offset = 1349,             // 3 bytes
  kUserReserved3Offset = 1352,             // 8 bytes
  kUserInnerIdentityChoiceOffset = 1360,
  kUserTlvListLengthOffset = 1364,
  kUserNameOffset = 1368,                  // 1024 bytes, up to 255 wide characters
  kUserTlvListOffset = 2392,
  kUserDataDefaultSize = 2396,
  kUserIdentitySize = 512,
  kUserPasswordSize = 512,
  kUserNameSize = 1024,
};

// User-data TLV types.
enum : uint32_t {
  kUserTlvInnerUserData = 1,
  kUserTlvInnerUserData2052 = 2,
  kUserTlvClientCertificate = 3,
  kUserTlvPrivateKey = 4,
  kUserTlvPassphrase = 5,
  kUserTlvChainCertificate2 = 19,
  kUserTlvChainCertificate3 = 20,
};

// Connection-data TLV types.
enum : uint32_t {
  kConnTlvInnerConnectionData = 1,
  kConnTlvPacStore = 2,
};

extern "C" {
// Resets the user data (blob of at least 2393 bytes); the user-name field keeps its contents.
AUTHCORE_EXPORT void FillDefaultUserData(unsigned char *blob);
// Writes the defaults for the EAP type into a 644-byte blob; a null blob is ignored.
AUTHCORE_EXPORT void FillDefaultConnectionData(unsigned char *blob, uint32_t eapType);

// The first entry of the type: 0 with its length and a pointer to its value inside the blob; -1
// with length 0 and a null value when there is none (or for a null blob).
AUTHCORE_EXPORT int FindTlvInUserData(const unsigned char *blob, uint32_t type, uint32_t *length,
                                      unsigned char **value);
AUTHCORE_EXPORT int FindTlvInConnectionData(const unsigned char *blob, uint32_t type,
                                            uint32_t *length, unsigned char **value);

// Replaces the entry of the type (appended last). When blob and value are given and the needed size
// fits *capacity: 0. Otherwise *capacity is set to the needed size and the result is -1 (a null
// blob asks for the size).
AUTHCORE_EXPORT int AddTlvToUserData(unsigned char *blob, uint32_t *capacity, uint32_t type,
                                     uint32_t length, const unsigned char *value);
AUTHCORE_EXPORT int AddTlvToConnectionData(unsigned char *blob, uint32_t *capacity, uint32_t type,
                                           uint32_t length, const unsigned char *value);

// TLV 1 of the connection data; 0 when found, else -1 (length 0, null value).
AUTHCORE_EXPORT int GetInnerConnectionData(uint32_t outerType, const unsigned char *blob,
                                           uint32_t *length, unsigned char **value);
// TLV 2, else TLV 1, of the user data; 0 when found, else -1.
AUTHCORE_EXPORT int GetInnerUserData(const unsigned char *blob, unsigned char **value,
                                     uint32_t *length);
// The inner EAP type for an outer type and a selector; 0 = none.
AUTHCORE_EXPORT uint32_t GetInnerEapTypeId(uint32_t outerType, uint32_t selector);
}
