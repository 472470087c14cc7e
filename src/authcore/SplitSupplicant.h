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

// Bytes really held by certificateVerifyBuffer (the announced length can be changed apart from it).
extern uint32_t certificateVerifyBufferDelivered;

// Keeps a copy of the data to be signed in the split in-buffer (replacing an earlier copy).
bool SplitSupplicantKeepInBuffer(const unsigned char *data, uint32_t length);
// Asks the application for the signature of the in-buffer through the encryption callback, then
// polls every 300 microseconds until the application delivers it (setCertVerifyBuffer and the ready
// flag), the wait limit passes or a teardown cancels the wait. The delivered bytes, at most the
// announced length, go into out (capacity *length), which is cleared to the announced length first;
// *length becomes the announced length. False on time-out, cancellation or when it does not fit.
bool SplitSupplicantObtainSignature(unsigned char *out, uint32_t *length);
// Releases the delivered signature.
void SplitSupplicantReleaseVerifyBuffer();
// Ends a signature wait in progress (teardown): the waiting signer gives up at its next poll.
void SplitSupplicantCancelWait();
// Marks the calling thread as inside a make-message call of the process-wide session for the
// object's lifetime. A cancellation after the call began also ends a signature wait that starts
// later in the same call.
class SplitSupplicantCallScope {
public:
  SplitSupplicantCallScope();
  ~SplitSupplicantCallScope();
  SplitSupplicantCallScope(const SplitSupplicantCallScope &) = delete;
  SplitSupplicantCallScope &operator=(const SplitSupplicantCallScope &) = delete;
};
// Before the session's state is released: cancels any signature wait, then, unless the calling
// thread is itself inside the make-message call, waits until the call in progress on another
// thread has returned (a cancelled signer gives up at its next poll; at most 5 s).
void SplitSupplicantSettle();
// How long the signer waits for the application's signature, in milliseconds (default 30000, the
// WiMAX controller's default authentication time-out).
void SplitSupplicantSetWaitLimitMs(uint32_t milliseconds);
