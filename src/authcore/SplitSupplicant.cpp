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
// Make-message calls of the process-wide session in progress, and the calling thread's share.
std::atomic<int> gCallsInFlight{0};
thread_local int tCallDepth = 0;
thread_local uint32_t tCallGeneration = 0;
// How long a teardown waits for a make-message call in progress on another thread.
constexpr uint32_t kSettleLimitMs = 5000;

void PausePoll() {
  struct timespec pause = {0, 300000};
  nanosleep(&pause, nullptr);
}
}  // namespace

void SplitSupplicantCancelWait() { gWaitGeneration.fetch_add(1, std::memory_order_acq_rel); }

SplitSupplicantCallScope::SplitSupplicantCallScope() {
  if (tCallDepth++ == 0) {
    tCallGeneration = gWaitGeneration.load(std::memory_order_acquire);
    gCallsInFlight.fetch_add(1, std::memory_order_acq_rel);
  }
}

SplitSupplicantCallScope::~SplitSupplicantCallScope() {
  if (--tCallDepth == 0) gCallsInFlight.fetch_sub(1, std::memory_order_acq_rel);
}

void SplitSupplicantSettle() {
  SplitSupplicantCancelWait();
  if (tCallDepth) return;  // called from inside the call (the encryption callback): no waiting
  // A cancelled call returns within a poll; one held up in the application's own callback is not
  // waited for beyond the limit, so a teardown never hangs on it.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(kSettleLimitMs);
  while (gCallsInFlight.load(std::memory_order_acquire) != 0 &&
         std::chrono::steady_clock::now() < limit)
    PausePoll();
}

void SplitSupplicantSetWaitLimitMs(uint32_t milliseconds) {
  gWaitLimitMs.store(milliseconds, std::memory_order_relaxed);
}

bool SplitSupplicantObtainSignature(unsigned char *out, uint32_t *length) {
  // Inside a make-message call, a cancellation since the call began counts as well.
  const uint32_t generation =
      tCallDepth ? tCallGeneration : gWaitGeneration.load(std::memory_order_acquire);
  // The session is being torn down already: nothing is asked of the application.
  if (gWaitGeneration.load(std::memory_order_acquire) != generation) return false;
  if (beceemEncryptionRequest)
    beceemEncryptionRequest(SplitSupplicantInBuffer, SplitSupplicantInBufferSize);
  else
    fputs("\n\nbeceemEncryptionRequest is NULL\n\n", stderr);

  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(gWaitLimitMs.load(std::memory_order_relaxed));
  while (!__atomic_load_n(&certificateVerifyBufferValid, __ATOMIC_ACQUIRE)) {
    if (gWaitGeneration.load(std::memory_order_acquire) != generation) return false;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    PausePoll();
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
