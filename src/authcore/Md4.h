// MD4 (RFC 1320). The state is kept by the caller.
#pragma once

#include <cstdint>

struct Md4Context {
  uint32_t state[4];
  uint32_t count[2];   // message length in bits, low word first
  unsigned char buffer[64];
};

void MD4Init(Md4Context *context);
void MD4Update(Md4Context *context, const unsigned char *data, uint32_t length);
void MD4Final(unsigned char digest[16], Md4Context *context);
void MD4Transform(uint32_t state[4], const unsigned char block[64]);
