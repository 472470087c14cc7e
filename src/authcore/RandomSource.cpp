// The random source: bytes from the kernel's cryptographically secure generator (getrandom).
#include "authcore/RandomSource.h"

#include <sys/random.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

#include "authcore/CertServiceEmulation.h"
#include "authcore/Log.h"

namespace {

// Null means the kernel generator is used. The pointer is atomic so that it can be swapped while
// other threads draw random bytes.
std::atomic<RngSourceFunction> gTestSource{nullptr};

int system_source(unsigned char *buffer, size_t length) {
  size_t done = 0;
  while (done < length) {
    // getrandom may deliver fewer bytes than asked for, so each pass asks for the remainder,
    // starting at done.
    ssize_t got = getrandom(buffer + done, length - done, 0);
    if (got < 0) {
      // A signal interrupted the call before any bytes arrived; done is unchanged, so the same
      // request is repeated.
      if (errno == EINTR) continue;
      return errno ? errno : EIO;
    }
    done += static_cast<size_t>(got);
  }
  return 0;
}

}  // namespace

void rng_set_source_for_tests(RngSourceFunction source) { gTestSource.store(source); }

RngState *rng_create(CryptProv *provider) {
  auto *state = static_cast<RngState *>(std::malloc(sizeof(RngState)));
  if (!state) {
    Log("%s", "malloc error");
    return nullptr;
  }
  // The provider is only stored: rng_generate does not read it, and rng_free does not release it.
  state->provider = provider;
  return state;
}

int rng_generate(RngState *state, unsigned char *buffer, uint32_t length) {
  if (!state || (!buffer && length)) return EINVAL;
  if (length == 0) return 0;
  RngSourceFunction source = gTestSource.load();
  return source ? source(buffer, length) : system_source(buffer, length);
}

void rng_free(RngState *state) { std::free(state); }

int rng_random(CryptProv *provider, unsigned char *buffer, uint32_t length) {
  RngState *state = rng_create(provider);
  int result = state ? rng_generate(state, buffer, length) : ENOMEM;
  rng_free(state);
  if (result != 0) {
    Log("%s", "-- rng_random");
    errno = result;  // lets callers tell lack of memory from a failing generator
    return -1;
  }
  return 0;
}
