#include "authcore/SplitSupplicant.h"

#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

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
// Make-message calls of the process-wide session in progress, and each calling thread's share:
// how deep it is inside calls and the wait generation its outermost call began in. The shares are
// kept in a table of their own rather than in thread-local variables, since the library may be
// opened late (at the first connection), where thread-local storage would be allocated
// dynamically for every thread.
std::atomic<int> gCallsInFlight{0};
struct CallShare {
  std::thread::id thread;
  int depth;
  uint32_t generation;
};
std::mutex gCallSharesLock;
std::vector<CallShare> gCallShares;

// The calling thread's share, or nullptr when it is inside no call (caller holds the lock).
CallShare *OwnShare() {
  const std::thread::id self = std::this_thread::get_id();
  for (CallShare &share : gCallShares)
    if (share.thread == self) return &share;
  return nullptr;
}

// The wait generation the calling thread's outermost call began in, when it is inside a call.
std::optional<uint32_t> OwnCallGeneration() {
  std::lock_guard<std::mutex> lock(gCallSharesLock);
  const CallShare *share = OwnShare();
  return share ? std::optional<uint32_t>(share->generation) : std::nullopt;
}
// How long a teardown waits for a make-message call in progress on another thread.
constexpr uint32_t kSettleLimitMs = 5000;

void PausePoll() {
  struct timespec pause = {0, 300000};
  nanosleep(&pause, nullptr);
}
}  // namespace

void SplitSupplicantCancelWait() { gWaitGeneration.fetch_add(1, std::memory_order_acq_rel); }

SplitSupplicantCallScope::SplitSupplicantCallScope() {
  std::lock_guard<std::mutex> lock(gCallSharesLock);
  if (CallShare *share = OwnShare()) {
    ++share->depth;
    return;
  }
  gCallShares.push_back({std::this_thread::get_id(), 1, gWaitGeneration.load(std::memory_order_acquire)});
  gCallsInFlight.fetch_add(1, std::memory_order_acq_rel);
}

SplitSupplicantCallScope::~SplitSupplicantCallScope() {
  std::lock_guard<std::mutex> lock(gCallSharesLock);
  CallShare *share = OwnShare();
  if (!share || --share->depth > 0) return;
  *share = gCallShares.back();
  gCallShares.pop_back();
  gCallsInFlight.fetch_sub(1, std::memory_order_acq_rel);
}

void SplitSupplicantSettle() {
  SplitSupplicantCancelWait();
  if (OwnCallGeneration()) return;  // called from inside the call (the encryption callback): no waiting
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
      OwnCallGeneration().value_or(gWaitGeneration.load(std::memory_order_acquire));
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
