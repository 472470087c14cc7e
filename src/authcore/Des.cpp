// Single-block DES (FIPS 46-3). The key-schedule object holds combined S-box/P tables and, for
// mode 0, nibble lookup tables of the initial and final permutations, so that one block costs two
// table permutations and sixteen table-driven rounds.
#include "authcore/Des.h"

#include <cstdlib>
#include <cstring>

namespace {

// Initial permutation (bit numbers 1..64, most significant bit of byte 0 is bit 1).
const unsigned char kIP[64] = {58, 50, 42, 34, 26, 18, 10, 2,  60, 52, 44, 36, 28, 20, 12, 4,
                               62, 54, 46, 38, 30, 22, 14, 6,  64, 56, 48, 40, 32, 24, 16, 8,
                               57, 49, 41, 33, 25, 17, 9,  1,  59, 51, 43, 35, 27, 19, 11, 3,
                               61, 53, 45, 37, 29, 21, 13, 5,  63, 55, 47, 39, 31, 23, 15, 7};

// Permuted choice 1 and 2 of the key schedule.
const unsigned char kPC1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
                                10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
                                63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
                                14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};
// Selects 48 of the 56 rotated bits. The first 24 entries lie in 1..28 and the last 24 in 29..56,
// so round-key pieces 0 to 3 draw on the left key half and pieces 4 to 7 on the right.
const unsigned char kPC2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10,
                                23, 19, 12, 4,  26, 8,  16, 7,  27, 20, 13, 2,
                                41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48,
                                44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};
// Cumulative left rotations of the key halves per round.
const unsigned char kTotalRotations[16] = {1, 2, 4, 6, 8, 10, 12, 14, 15, 17, 19, 21, 23, 25, 27, 28};

// The permutation P applied to the S-box outputs.
const unsigned char kP[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                              2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};

// The eight S-boxes, each four rows of sixteen.
const unsigned char kS[8][64] = {
    {14, 4,  13, 1,  2,  15, 11, 8,  3,  10, 6,  12, 5,  9,  0,  7,  0,  15, 7,  4,  14, 2,
     13, 1,  10, 6,  12, 11, 9,  5,  3,  8,  4,  1,  14, 8,  13, 6,  2,  11, 15, 12, 9,  7,
     3,  10, 5,  0,  15, 12, 8,  2,  4,  9,  1,  7,  5,  11, 3,  14, 10, 0,  6,  13},
    {15, 1,  8,  14, 6,  11, 3,  4,  9,  7,  2,  13, 12, 0,  5,  10, 3,  13, 4,  7,  15, 2,
     8,  14, 12, 0,  1,  10, 6,  9,  11, 5,  0,  14, 7,  11, 10, 4,  13, 1,  5,  8,  12, 6,
     9,  3,  2,  15, 13, 8,  10, 1,  3,  15, 4,  2,  11, 6,  7,  12, 0,  5,  14, 9},
    {10, 0,  9,  14, 6,  3,  15, 5,  1,  13, 12, 7,  11, 4,  2,  8,  13, 7,  0,  9,  3,  4,
     6,  10, 2,  8,  5,  14, 12, 11, 15, 1,  13, 6,  4,  9,  8,  15, 3,  0,  11, 1,  2,  12,
     5,  10, 14, 7,  1,  10, 13, 0,  6,  9,  8,  7,  4,  15, 14, 3,  11, 5,  2,  12},
    {7,  13, 14, 3,  0,  6,  9,  10, 1,  2,  8,  5,  11, 12, 4,  15, 13, 8,  11, 5,  6,  15,
     0,  3,  4,  7,  2,  12, 1,  10, 14, 9,  10, 6,  9,  0,  12, 11, 7,  13, 15, 1,  3,  14,
     5,  2,  8,  4,  3,  15, 0,  6,  10, 1,  13, 8,  9,  4,  5,  11, 12, 7,  2,  14},
    {2,  12, 4,  1,  7,  10, 11, 6,  8,  5,  3,  15, 13, 0,  14, 9,  14, 11, 2,  12, 4,  7,
     13, 1,  5,  0,  15, 10, 3,  9,  8,  6,  4,  2,  1,  11, 10, 13, 7,  8,  15, 9,  12, 5,
     6,  3,  0,  14, 11, 8,  12, 7,  1,  14, 2,  13, 6,  15, 0,  9,  10, 4,  5,  3},
    {12, 1,  10, 15, 9,  2,  6,  8,  0,  13, 3,  4,  14, 7,  5,  11, 10, 15, 4,  2,  7,  12,
     9,  5,  6,  1,  13, 14, 0,  11, 3,  8,  9,  14, 15, 5,  2,  8,  12, 3,  7,  0,  4,  10,
     1,  13, 11, 6,  4,  3,  2,  12, 9,  5,  15, 10, 11, 14, 1,  7,  6,  0,  8,  13},
    {4,  11, 2,  14, 15, 0,  8,  13, 3,  12, 9,  7,  5,  10, 6,  1,  13, 0,  11, 7,  4,  9,
     1,  10, 14, 3,  5,  12, 2,  15, 8,  6,  1,  4,  11, 13, 12, 3,  7,  14, 10, 15, 6,  8,
     0,  5,  9,  2,  6,  11, 13, 8,  1,  4,  10, 7,  9,  5,  0,  15, 14, 2,  3,  12},
    {13, 2,  8,  4,  6,  15, 11, 1,  10, 9,  3,  14, 5,  0,  12, 7,  1,  15, 13, 8,  10, 3,
     7,  4,  12, 5,  6,  11, 0,  14, 9,  2,  7,  11, 4,  1,  9,  12, 14, 2,  0,  6,  10, 13,
     15, 3,  5,  8,  2,  1,  14, 7,  4,  10, 8,  13, 15, 12, 9,  0,  3,  5,  6,  11}};

// Octal masks with index 0 as the most significant bit, so bit number n of the standard's tables
// is kByteBit[(n - 1) & 7] of byte (n - 1) >> 3.
const unsigned char kByteBit[8] = {0200, 0100, 040, 020, 010, 04, 02, 01};
const unsigned char kNibbleBit[4] = {010, 04, 02, 01};

// Builds a nibble lookup table for a 64-bit permutation: table[i][v] holds the output bits that
// nibble i of the input contributes when it has value v.
void perminit(unsigned char (*table)[16][8], const unsigned char permutation[64]) {
  std::memset(table, 0, 16 * 16 * 8);
  for (int i = 0; i < 16; ++i) {
    for (int v = 0; v < 16; ++v) {
      for (int k = 0; k < 64; ++k) {
        // Output bit k is copied from input bit source, counted from 0. For kIP and k = 0, source
        // is 57: nibble 14, bit 1 inside it (mask 4). So table[14][v][0] gets 0x80 for those v
        // that contain 4.
        int source = permutation[k] - 1;
        if ((source >> 2) != i) continue;
        if (!(v & kNibbleBit[source & 3])) continue;
        table[i][v][k >> 3] |= kByteBit[k & 7];
      }
    }
  }
}

// Splits the input into 16 nibbles and ORs their table rows together. OR is enough because each
// output bit comes from exactly one input bit, so no two rows set the same bit.
void permute(const unsigned char input[8], unsigned char (*table)[16][8], unsigned char output[8]) {
  // Collecting in a local buffer lets input and output be the same block.
  unsigned char result[8] = {0};
  for (int j = 0; j < 16; j += 2) {
    const unsigned char *hi = table[j][(input[j >> 1] >> 4) & 017];
    const unsigned char *lo = table[j + 1][input[j >> 1] & 017];
    for (int k = 0; k < 8; ++k) result[k] |= hi[k] | lo[k];
  }
  std::memcpy(output, result, 8);
}

void spinit(DesKeySchedule *schedule) {
  // Where each pre-P bit ends up after P.
  unsigned char destination[32];
  // Inverts kP: its entry p names the source bit, while the loop below needs the target of a given
  // source. With kP[0] = 16, destination[15] is 0, the leftmost bit.
  for (int p = 0; p < 32; ++p) destination[kP[p] - 1] = static_cast<unsigned char>(p);
  for (int box = 0; box < 8; ++box) {
    for (int j = 0; j < 64; ++j) {
      // The outer two of the six index bits choose the row and the middle four the column. For j =
      // 27 (011011) that is row 1, column 13, where the first box holds 5.
      int row = ((j >> 4) & 2) | (j & 1);
      int column = (j >> 1) & 0xf;
      int value = kS[box][row * 16 + column];
      uint32_t word = 0;
      for (int k = 0; k < 4; ++k) {
        // Position 0 is bit 31 of the word. Value 5 of the first box sets k = 1 and k = 3, whose
        // destinations are 16 and 30, so sp[0][27] becomes 0x00008002.
        if (value & kNibbleBit[k]) word |= uint32_t(1) << (31 - destination[4 * box + k]);
      }
      schedule->sp[box][j] = word;
    }
  }
}

// The cipher function: expansion, key mixing, S-boxes and P.
uint32_t f(const DesKeySchedule *schedule, uint32_t r, const unsigned char subkey[8]) {
  // The expansion is done by shifts: each 6-bit index is four bits of r plus one neighbour on
  // either side. The first index wraps around and takes bit 32 followed by bits 1 to 5. The box
  // results can be ORed because P sends them to separate bit positions.
  uint32_t result = schedule->sp[0][((((r & 1) << 5) | (r >> 27)) ^ subkey[0]) & 0x3f];
  // For i = 1 the shift is 23, which leaves bits 4 to 9 in the low six places; for i = 6 it is 3,
  // which leaves bits 24 to 29.
  for (int i = 1; i < 7; ++i) result |= schedule->sp[i][((r >> (27 - 4 * i)) ^ subkey[i]) & 0x3f];
  // The last index wraps the other way: bits 28 to 32 followed by bit 1.
  result |= schedule->sp[7][((((r & 0x1f) << 1) | (r >> 31)) ^ subkey[7]) & 0x3f];
  return result;
}

// One Feistel round: the left half absorbs f of the right half.
inline void des_round(const DesKeySchedule *schedule, uint32_t &left, uint32_t right,
                      const unsigned char subkey[8]) {
  left ^= f(schedule, right, subkey);
}

// Serves both directions: decryption is the same network with the round keys taken in reverse. The
// round keys must have been set by my_setkey beforehand.
void crypt_block(DesKeySchedule *schedule, unsigned char block[8], bool decrypt) {
  unsigned char work[8];
  if (schedule->mode == 0) {
    permute(block, schedule->iperm, work);
  } else {
    std::memcpy(work, block, 8);
  }
  // The halves are loaded most significant byte first, so that bit 1 of the standard's numbering
  // is bit 31 of left. The shifts in f and the words in sp rely on this.
  uint32_t left = (uint32_t(work[0]) << 24) | (uint32_t(work[1]) << 16) | (uint32_t(work[2]) << 8) | work[3];
  uint32_t right = (uint32_t(work[4]) << 24) | (uint32_t(work[5]) << 16) | (uint32_t(work[6]) << 8) | work[7];
  // Two rounds per pass with the roles of left and right alternating, which saves swapping the
  // variables. Encryption uses round keys 0, 1, 2 and so on; decryption uses 15, 14 down to 0.
  for (int round = 0; round < 16; round += 2) {
    int a = decrypt ? 15 - round : round;
    int b = decrypt ? 14 - round : round + 1;
    des_round(schedule, left, right, schedule->kn[a]);
    des_round(schedule, right, left, schedule->kn[b]);
  }
  // The halves are exchanged at the end.
  for (int i = 0; i < 4; ++i) {
    // Writing right before left is what lets a second run with reversed round keys undo the first.
    work[i] = static_cast<unsigned char>(right >> (24 - 8 * i));
    work[4 + i] = static_cast<unsigned char>(left >> (24 - 8 * i));
  }
  if (schedule->mode == 0) {
    permute(work, schedule->fperm, block);
  } else {
    std::memcpy(block, work, 8);
  }
}

}  // namespace

DesKeySchedule *my_desinit(int mode) {
  // Zeroed memory leaves iperm and fperm null when mode is not 0, and my_desdone tests them before
  // freeing.
  auto *schedule = static_cast<DesKeySchedule *>(std::calloc(1, sizeof(DesKeySchedule)));
  if (!schedule) return nullptr;
  schedule->mode = mode;
  spinit(schedule);
  if (mode == 0) {
    schedule->iperm = static_cast<unsigned char(*)[16][8]>(std::malloc(16 * 16 * 8));
    schedule->fperm = static_cast<unsigned char(*)[16][8]>(std::malloc(16 * 16 * 8));
    if (!schedule->iperm || !schedule->fperm) {
      // Either allocation may have failed on its own; free accepts the null one.
      std::free(schedule->iperm);
      std::free(schedule->fperm);
      std::free(schedule);
      return nullptr;
    }
    unsigned char finalPermutation[64];
    // Derives the final permutation as the inverse of the initial one. kIP[0] = 58 moves input bit
    // 58 to place 1, so finalPermutation[57] = 1 brings it back.
    for (int i = 0; i < 64; ++i) finalPermutation[kIP[i] - 1] = static_cast<unsigned char>(i + 1);
    perminit(schedule->iperm, kIP);
    perminit(schedule->fperm, finalPermutation);
  }
  return schedule;
}

// Touches only kn. The S-box and permutation tables do not depend on the key, so one schedule can
// be rekeyed any number of times, as the triple DES code does for each block.
int my_setkey(DesKeySchedule *schedule, const unsigned char key[8]) {
  if (!schedule || !key) return -1;
  unsigned char pc1m[56];
  unsigned char pcr[56];
  for (int j = 0; j < 56; ++j) {
    int l = kPC1[j] - 1;
    // Spreads the chosen key bits to one byte each, so that the rotations below become plain index
    // arithmetic.
    pc1m[j] = (key[l >> 3] & kByteBit[l & 7]) ? 1 : 0;
  }
  for (int i = 0; i < 16; ++i) {
    // The bits are ORed in further down, so round keys left from an earlier key have to be cleared
    // first.
    std::memset(schedule->kn[i], 0, 8);
    for (int j = 0; j < 56; ++j) {
      // Rotations are counted from the original halves, not from the previous round. In round 0
      // the rotation is 1, so j = 27 gives 28, past the end of the left half, and wraps to
      // pc1m[0]; j = 55 gives 56 and wraps to pc1m[28].
      int l = j + kTotalRotations[i];
      if (l < (j < 28 ? 28 : 56)) {
        pcr[j] = pc1m[l];
      } else {
        pcr[j] = pc1m[l - 28];
      }
    }
    for (int j = 0; j < 48; ++j) {
      // Shifting the mask right by 2 aligns each 6-bit piece with the low end of its byte,
      // matching the 0x3f index in f. For j = 7 the mask is 0x40 >> 2 = 0x10 in piece 1.
      if (pcr[kPC2[j] - 1]) schedule->kn[i][j / 6] |= kByteBit[j % 6] >> 2;
    }
  }
  return 0;
}

void my_endes(DesKeySchedule *schedule, unsigned char block[8]) {
  if (!schedule || !block) return;
  crypt_block(schedule, block, false);
}

void my_dedes(DesKeySchedule *schedule, unsigned char block[8]) {
  if (!schedule || !block) return;
  crypt_block(schedule, block, true);
}

void my_desdone(DesKeySchedule *schedule) {
  if (!schedule) return;
  // The tables go before the object, since their only pointers are stored inside it. In modes
  // other than 0 both are null and are skipped.
  if (schedule->iperm) {
    std::memset(schedule->iperm, 0, 16 * 16 * 8);
    std::free(schedule->iperm);
  }
  if (schedule->fperm) {
    std::memset(schedule->fperm, 0, 16 * 16 * 8);
    std::free(schedule->fperm);
  }
  std::memset(schedule, 0, sizeof *schedule);
  std::free(schedule);
}
