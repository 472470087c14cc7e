// Process-wide split-signing state: when the application signs the TLS CertificateVerify itself,
// the framework hands it the bytes to sign through the encryption callback and takes the signature
// it delivers.
#pragma once

#include <cstdint>

#include "authcore/authcore_export.h"

extern "C" {
typedef void (*Authcore_Encryption_Callback)(unsigned char *data, uint32_t length);

AUTHCORE_EXPORT extern uint8_t SplitSupplicantInUse;
AUTHCORE_EXPORT extern unsigned char *SplitSupplicantInBuffer;
AUTHCORE_EXPORT extern uint32_t SplitSupplicantInBufferSize;
AUTHCORE_EXPORT extern unsigned char *SplitSupplicantOutBuffer;
AUTHCORE_EXPORT extern uint32_t SplitSupplicantOutBufferSize;
AUTHCORE_EXPORT extern Authcore_Encryption_Callback beceemEncryptionRequest;
AUTHCORE_EXPORT extern unsigned char *certificateVerifyBuffer;
AUTHCORE_EXPORT extern uint32_t certVerifyBufferLength;
AUTHCORE_EXPORT extern uint8_t certificateVerifyBufferValid;
}

// Keeps a copy of the data to be signed in the split in-buffer (replacing an earlier copy).
bool SplitSupplicantKeepInBuffer(const unsigned char *data, uint32_t length);
// Asks the application for the signature of the in-buffer and copies the one it delivered into
// out (capacity *length); false when none was delivered or it does not fit.
bool SplitSupplicantObtainSignature(unsigned char *out, uint32_t *length);
// Releases the delivered signature.
void SplitSupplicantReleaseVerifyBuffer();
