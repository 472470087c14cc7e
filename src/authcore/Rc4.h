// RC4 stream cipher.
#pragma once

#include <cstdint>

struct Rc4State {
  uint32_t i;
  uint32_t j;
  unsigned char S[256];
};

// Key schedule (key length at least 1; a null state or key, or length 0, leaves the state zeroed).
void Rc4SetKey(Rc4State *state, const unsigned char *key, uint32_t keyLength);
// XORs the keystream into the data; input and output may be the same buffer.
void Rc4(Rc4State *state, const unsigned char *input, unsigned char *output, uint32_t length);
// Advances the keystream by count bytes without output.
void Rc4GenerateAndDiscardBytes(Rc4State *state, uint32_t count);
