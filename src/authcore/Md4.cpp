// MD4 (RFC 1320).
#include "authcore/Md4.h"

#include "authcore/ByteOrder.h"
#include "authcore/HashBlocks.h"

#include <cstring>

namespace {

// The count must stay within 1 to 31, since a shift by 32 is undefined; the tables below pass 3 to
// 19.
inline uint32_t rol(uint32_t value, int bits) { return (value << bits) | (value >> (32 - bits)); }

}  // namespace

// Folds one 64-byte block into the state: three rounds of 16 steps work on a copy, whose words are
// then added to the old state.
void MD4Transform(uint32_t state[4], const unsigned char block[64]) {
  uint32_t X[16];
  for (int i = 0; i < 16; ++i) X[i] = byteorder::GetLe32(block + 4 * i);
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  auto F = [](uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (~x & z); };
  auto G = [](uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (x & z) | (y & z); };
  auto H = [](uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; };
  static const int s1[4] = {3, 7, 11, 19}, s2[4] = {3, 5, 9, 13}, s3[4] = {3, 9, 11, 15};
  static const int order3[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
  uint32_t v[4] = {a, b, c, d};
  // Each step updates the word that rotates into first position: a, d, c, b, a, ...
  for (int i = 0; i < 16; ++i) {
    // As i counts up, t runs 0, 3, 2, 1, so the three words after v[t], taken in a circle, play b,
    // c and d without being moved.
    int t = (4 - (i & 3)) & 3;
    uint32_t &w = v[t];
    w = rol(w + F(v[(t + 1) & 3], v[(t + 2) & 3], v[(t + 3) & 3]) + X[i], s1[i & 3]);
  }
  for (int i = 0; i < 16; ++i) {
    int t = (4 - (i & 3)) & 3;
    // Walks the block as a 4 by 4 table by columns: i = 1 gives word 4, i = 4 gives word 1.
    int k = (i & 3) * 4 + (i >> 2);
    uint32_t &w = v[t];
    w = rol(w + G(v[(t + 1) & 3], v[(t + 2) & 3], v[(t + 3) & 3]) + X[k] + 0x5A827999, s2[i & 3]);
  }
  for (int i = 0; i < 16; ++i) {
    int t = (4 - (i & 3)) & 3;
    uint32_t &w = v[t];
    w = rol(w + H(v[(t + 1) & 3], v[(t + 2) & 3], v[(t + 3) & 3]) + X[order3[i]] + 0x6ED9EBA1,
            s3[i & 3]);
  }
  state[0] += v[0];
  state[1] += v[1];
  state[2] += v[2];
  state[3] += v[3];
}

void MD4Init(Md4Context *context) {
  if (!context) return;
  context->state[0] = 0x67452301;
  context->state[1] = 0xefcdab89;
  context->state[2] = 0x98badcfe;
  context->state[3] = 0x10325476;
  context->count[0] = context->count[1] = 0;
  std::memset(context->buffer, 0, sizeof context->buffer);
}

void MD4Update(Md4Context *context, const unsigned char *data, uint32_t length) {
  if (!context || !data || length == 0) return;
  authcore_hash::Absorb(context, data, length, MD4Transform);
}

void MD4Final(unsigned char digest[16], Md4Context *context) {
  if (!context) return;
  unsigned char bits[8];
  // The length is saved before Pad, which is handed MD4Update to feed the padding through. Low
  // byte first, a 3-byte message has 24 bits and gives 18 00 00 00 00 00 00 00.
  for (int i = 0; i < 4; ++i) {
    bits[i] = static_cast<unsigned char>(context->count[0] >> (8 * i));
    bits[4 + i] = static_cast<unsigned char>(context->count[1] >> (8 * i));
  }
  authcore_hash::Pad(context, bits, MD4Update);
  if (digest) {
    for (int i = 0; i < 16; ++i)
      digest[i] = static_cast<unsigned char>(context->state[i >> 2] >> (8 * (i & 3)));
  }
  // Done even when no digest is wanted. The state words are now zero, so the context needs MD4Init
  // before it can hash again.
  std::memset(context, 0, sizeof *context);
}
