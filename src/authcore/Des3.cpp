// Triple DES (encrypt K1, decrypt K2, encrypt K3) in CBC mode. As the cipher was designed here, the
// round keys of each of the three DES keys are recomputed for every block with one key-schedule
// object per call.
#include "authcore/Des3.h"

#include <cstring>

#include "authcore/Des.h"

int Des3Encrypt(const unsigned char key[24], unsigned char iv[8], const unsigned char *input,
                unsigned char *output, uint32_t length) {
  if (!key || !iv || !input || !output) return -1;
  DesKeySchedule *schedule = my_desinit(0);
  if (!schedule) return -1;
  if (input != output) std::memmove(output, input, length);
  for (uint32_t offset = 0; offset + 8 <= length; offset += 8) {
    unsigned char *block = output + offset;
    for (int i = 0; i < 8; ++i) block[i] ^= iv[i];
    my_setkey(schedule, key);
    my_endes(schedule, block);
    my_setkey(schedule, key + 8);
    my_dedes(schedule, block);
    my_setkey(schedule, key + 16);
    my_endes(schedule, block);
    std::memcpy(iv, block, 8);
  }
  my_desdone(schedule);
  return 0;
}

int Des3Decrypt(const unsigned char key[24], unsigned char iv[8], const unsigned char *input,
                unsigned char *output, uint32_t length) {
  if (!key || !iv || !input || !output) return -1;
  DesKeySchedule *schedule = my_desinit(0);
  if (!schedule) return -1;
  if (input != output) std::memmove(output, input, length);
  const uint32_t blocks = length / 8;
  if (blocks > 0) {
    unsigned char nextIv[8];
    std::memcpy(nextIv, output + 8 * (blocks - 1), 8);
    // From the last block to the first, so each block can still read its predecessor's ciphertext.
    for (uint32_t b = blocks; b-- > 0;) {
      unsigned char *block = output + 8 * b;
      my_setkey(schedule, key + 16);
      my_dedes(schedule, block);
      my_setkey(schedule, key + 8);
      my_endes(schedule, block);
      my_setkey(schedule, key);
      my_dedes(schedule, block);
      const unsigned char *previous = b == 0 ? iv : output + 8 * (b - 1);
      for (int i = 0; i < 8; ++i) block[i] ^= previous[i];
    }
    std::memcpy(iv, nextIv, 8);
  }
  my_desdone(schedule);
  return 0;
}
