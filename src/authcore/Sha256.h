// SHA-256 (FIPS 180-2). The state is allocated by sha256_init and freed by sha256_done.
#pragma once

#include <cstdint>

struct Sha256State {
  uint64_t length;       // message length in bits
  uint32_t state[8];     // chaining words
  uint32_t curlen;       // bytes waiting in buf
  unsigned char buf[64];
};

// Allocates and initialises a state; 0, or -1 when memory runs out (the pointer is then null).
int sha256_init(Sha256State **state);
// Adds the bytes; 0, or -1 for a null state or null data with a non-zero length.
int sha256_process(Sha256State *state, const unsigned char *data, uint32_t length);
// Pads, writes the 32-byte digest and frees the state; 0, or -1 for a null state or output
// (the state is freed in every case).
int sha256_done(Sha256State *state, unsigned char digest[32]);
// The compression function over one 64-byte block.
void sha256_compress(Sha256State *state, const unsigned char block[64]);
