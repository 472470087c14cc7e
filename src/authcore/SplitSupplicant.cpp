#include "authcore/SplitSupplicant.h"

#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdio>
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
uint32_t certificateVerifyBufferDelivered = 0;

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

namespace {
std::atomic<uint32_t> gWaitGeneration{0};
std::atomic<uint32_t> gWaitLimitMs{30000};
}  // namespace

void SplitSupplicantCancelWait() { gWaitGeneration.fetch_add(1, std::memory_order_acq_rel); }

void SplitSupplicantSetWaitLimitMs(uint32_t milliseconds) {
  gWaitLimitMs.store(milliseconds, std::memory_order_relaxed);
}

bool SplitSupplicantObtainSignature(unsigned char *out, uint32_t *length) {
  const uint32_t generation = gWaitGeneration.load(std::memory_order_acquire);
  if (beceemEncryptionRequest)
    beceemEncryptionRequest(SplitSupplicantInBuffer, SplitSupplicantInBufferSize);
  else
    fputs("\n\nbeceemEncryptionRequest is NULL\n\n", stderr);

  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(gWaitLimitMs.load(std::memory_order_relaxed));
  while (!__atomic_load_n(&certificateVerifyBufferValid, __ATOMIC_ACQUIRE)) {
    if (gWaitGeneration.load(std::memory_order_acquire) != generation) return false;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    struct timespec pause = {0, 300000};
    nanosleep(&pause, nullptr);
  }
  const uint32_t announced = certVerifyBufferLength;
  if (announced > *length) return false;
  memset(out, 0, announced);
  const uint32_t delivered = announced < certificateVerifyBufferDelivered ? announced : certificateVerifyBufferDelivered;
  if (certificateVerifyBuffer && delivered) memcpy(out, certificateVerifyBuffer, delivered);
  *length = announced;
  return true;
}

void SplitSupplicantReleaseVerifyBuffer() {
  if (certificateVerifyBuffer) memset(certificateVerifyBuffer, 0, certificateVerifyBufferDelivered);
  free(certificateVerifyBuffer);
  certificateVerifyBufferDelivered = 0;
  certificateVerifyBuffer = nullptr;
  certVerifyBufferLength = 0;
  certificateVerifyBufferValid = 0;
}
