// RC4 stream cipher.
#include "authcore/Rc4.h"

#include <cstring>

void Rc4SetKey(Rc4State *state, const unsigned char *key, uint32_t keyLength) {
  if (!state) return;
  // Clearing comes before the key check, so a reused state loses its old permutation even when the
  // key is missing.
  std::memset(state, 0, sizeof *state);
  if (!key || keyLength == 0) return;
  for (int i = 0; i < 256; ++i) state->S[i] = static_cast<unsigned char>(i);
  uint32_t j = 0;
  for (uint32_t i = 0; i < 256; ++i) {
    // The key repeats over the 256 steps: with 5 key bytes, step 7 uses key[2].
    j = (j + state->S[i] + key[i % keyLength]) & 0xff;
    unsigned char t = state->S[i];
    state->S[i] = state->S[j];
    state->S[j] = t;
  }
  state->i = 0;
  state->j = 0;
}

void Rc4(Rc4State *state, const unsigned char *input, unsigned char *output, uint32_t length) {
  if (!state || !input || !output) return;
  uint32_t i = state->i, j = state->j;
  unsigned char *S = state->S;
  for (uint32_t n = 0; n < length; ++n) {
    i = (i + 1) & 0xff;
    j = (j + S[i]) & 0xff;
    unsigned char t = S[i];
    S[i] = S[j];
    S[j] = t;
    output[n] = input[n] ^ S[(S[i] + S[j]) & 0xff];
  }
  // Saved so that the next call continues the keystream: 10 bytes and then 6 give the same result
  // as 16 at once.
  state->i = i;
  state->j = j;
}

void Rc4GenerateAndDiscardBytes(Rc4State *state, uint32_t count) {
  if (!state) return;
  uint32_t i = state->i, j = state->j;
  unsigned char *S = state->S;
  // Has to step exactly as Rc4 does, or later output no longer matches the skipped position.
  for (uint32_t n = 0; n < count; ++n) {
    i = (i + 1) & 0xff;
    j = (j + S[i]) & 0xff;
    unsigned char t = S[i];
    S[i] = S[j];
    S[j] = t;
  }
  state->i = i;
  state->j = j;
}
