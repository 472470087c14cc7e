// Single-block DES (FIPS 46-3) with a key-schedule object that keeps its combined S-box and
// permutation tables precomputed.
#pragma once

#include <cstdint>

struct DesKeySchedule {
  uint32_t sp[8][64];                  // combined S-box and P permutation (2048 bytes)
  unsigned char kn[16][8];             // the 16 round keys, eight 6-bit pieces each (128 bytes)
  int mode;                            // 0: standard DES with initial and final permutations
  unsigned char (*iperm)[16][8];       // initial permutation lookup (16 x 16 x 8 = 2048 bytes)
  unsigned char (*fperm)[16][8];       // final permutation lookup (2048 bytes)
};

// Allocates a key-schedule object and builds its tables; null when memory runs out.
DesKeySchedule *my_desinit(int mode);
// Computes the 16 round keys from an 8-byte key (parity bits ignored); 0, or -1 for null arguments.
int my_setkey(DesKeySchedule *schedule, const unsigned char key[8]);
// Encrypts / decrypts one 8-byte block in place.
void my_endes(DesKeySchedule *schedule, unsigned char block[8]);
void my_dedes(DesKeySchedule *schedule, unsigned char block[8]);
// Frees the tables and the object (zeroed first); nothing for a null object.
void my_desdone(DesKeySchedule *schedule);
