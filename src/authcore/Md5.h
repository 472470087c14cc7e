// MD5 (RFC 1321). The state is kept by the caller. These are C++ functions (not the OpenSSL
// symbols of the same names).
#pragma once

#include <cstdint>

struct Md5Context {
  uint32_t state[4];
  uint32_t count[2];   // message length in bits, low word first
  unsigned char buffer[64];
};

void MD5_Init(Md5Context *context);
void MD5_Update(Md5Context *context, const unsigned char *data, uint32_t length);
void MD5_Final(Md5Context *context, unsigned char digest[16]);
void MD5Transform(uint32_t state[4], const unsigned char block[64]);
