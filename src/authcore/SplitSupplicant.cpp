#include "authcore/SplitSupplicant.h"

#include <cstdlib>
#include <cstring>

extern "C" {
uint8_t SplitSupplicantInUse = 0;
unsigned char *SplitSupplicantInBuffer = nullptr;
uint32_t SplitSupplicantInBufferSize = 0;
unsigned char *SplitSupplicantOutBuffer = nullptr;
uint32_t SplitSupplicantOutBufferSize = 0;
Authcore_Encryption_Callback beceemEncryptionRequest = nullptr;
unsigned char *certificateVerifyBuffer = nullptr;
uint32_t certVerifyBufferLength = 0;
uint8_t certificateVerifyBufferValid = 0;
}

bool SplitSupplicantKeepInBuffer(const unsigned char *data, uint32_t length) {
  free(SplitSupplicantInBuffer);
  SplitSupplicantInBuffer = nullptr;
  SplitSupplicantInBufferSize = 0;
  auto *copy = static_cast<unsigned char *>(malloc(length ? length : 1));
  if (!copy) return false;
  if (length) memcpy(copy, data, length);
  SplitSupplicantInBuffer = copy;
  SplitSupplicantInBufferSize = length;
  return true;
}

bool SplitSupplicantObtainSignature(unsigned char *out, uint32_t *length) {
  if (beceemEncryptionRequest && !certificateVerifyBufferValid)
    beceemEncryptionRequest(SplitSupplicantInBuffer, SplitSupplicantInBufferSize);
  if (!certificateVerifyBufferValid || !certificateVerifyBuffer) return false;
  if (certVerifyBufferLength > *length) return false;
  memcpy(out, certificateVerifyBuffer, certVerifyBufferLength);
  *length = certVerifyBufferLength;
  return true;
}

void SplitSupplicantReleaseVerifyBuffer() {
  free(certificateVerifyBuffer);
  certificateVerifyBuffer = nullptr;
  certVerifyBufferLength = 0;
  certificateVerifyBufferValid = 0;
}
