// SHA-1 (FIPS 180-1). The state is kept by the caller. These are C++ functions (not the OpenSSL
// symbols of the same names): include both headers freely, the argument types pick the function.
#pragma once

#include <cstdint>

struct Sha1Context {
  uint32_t state[5];   // chaining words
  uint32_t count[2];   // message length in bits, low word first
  unsigned char buffer[64];
};

void SHA1_Init(Sha1Context *context);
void SHA1_Update(Sha1Context *context, const unsigned char *data, uint32_t length);
// Pads, writes the 20-byte digest, then wipes the whole state to zero.
void SHA1_Final(Sha1Context *context, unsigned char digest[20]);
// The compression function over one 64-byte block.
void SHA1_Transform(uint32_t state[5], const unsigned char block[64]);
