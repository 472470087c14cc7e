// AES (FIPS 197) on single 16-byte blocks. The caller keeps the round keys: 4 x (rounds + 1) words,
// so 44 for 128-bit keys and at most RIJNDAEL_MAX_ROUND_KEYS for 256-bit keys.
#pragma once

#include <cstdint>

enum { RIJNDAEL_MAX_ROUNDS = 14, RIJNDAEL_MAX_ROUND_KEYS = 4 * (RIJNDAEL_MAX_ROUNDS + 1) };

// Expand the key (128, 192 or 256 bits); the round count (10, 12 or 14), or 0 for another size or
// a null argument.
int rijndaelKeySetupEnc(uint32_t roundKeys[], const unsigned char key[], int keyBits);
int rijndaelKeySetupDec(uint32_t roundKeys[], const unsigned char key[], int keyBits);
void rijndaelEncrypt(const uint32_t roundKeys[], int rounds, const unsigned char input[16],
                     unsigned char output[16]);
void rijndaelDecrypt(const uint32_t roundKeys[], int rounds, const unsigned char input[16],
                     unsigned char output[16]);
