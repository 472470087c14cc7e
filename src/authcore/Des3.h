// Triple DES (EDE, keys K1 K2 K3) in CBC mode. The IV is updated by each call so that consecutive
// calls continue one chain. Only length / 8 whole blocks are processed; bytes beyond the last whole
// block are left as they are.
#pragma once

#include <cstdint>

// 0, or -1 for null arguments or when the DES key-schedule object cannot be had.
int Des3Encrypt(const unsigned char key[24], unsigned char iv[8], const unsigned char *input,
                unsigned char *output, uint32_t length);
int Des3Decrypt(const unsigned char key[24], unsigned char iv[8], const unsigned char *input,
                unsigned char *output, uint32_t length);
