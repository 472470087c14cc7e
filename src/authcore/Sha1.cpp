// SHA-1 (FIPS 180-1), with the compression function unrolled.
#include "authcore/Sha1.h"

#include "authcore/ByteOrder.h"
#include "authcore/HashBlocks.h"

#include <cstring>

namespace {

// Computes SHA-1 over a message fed in pieces. SHA1_Init loads the starting chaining words,
// SHA1_Update passes the bytes to authcore_hash::Absorb with SHA1_Transform as the block function,
// and SHA1_Final encodes the bit count, pads through SHA1_Update and writes the chaining words out
// high byte first. All running state sits in the caller's Sha1Context, so separate contexts do not
// affect each other. SHA1_Final leaves the context zeroed, so SHA1_Init must run again before it
// is reused.
inline uint32_t rol(uint32_t value, int bits) { return (value << bits) | (value >> (32 - bits)); }

}  // namespace

// W is kept as a 16-word circular schedule.
#define SHA1_BLK0(i) (W[i] = byteorder::GetBe32(block + 4 * (i)))
// Adding 13, 8 and 2 modulo 16 reaches the words 3, 8 and 14 rounds back, and slot i itself still
// holds the one from 16 back. Round 16 mixes W[13], W[8], W[2] and W[0] and overwrites W[0], so
// rounds must run in strict order, each exactly once.
#define SHA1_BLK(i)                                                                            \
  (W[(i) & 15] = rol(W[((i) + 13) & 15] ^ W[((i) + 8) & 15] ^ W[((i) + 2) & 15] ^ W[(i) & 15], 1))
// Only z and w change. Rather than shifting five variables, the next call passes the names moved
// on by one place. The bit expression picks x where w is 1 and y where w is 0. The macro expands
// to two statements, so it cannot be the body of an unbraced if.
#define SHA1_R0(v, w, x, y, z, i)                                    \
  z += ((w & (x ^ y)) ^ y) + SHA1_BLK0(i) + 0x5A827999 + rol(v, 5); \
  w = rol(w, 30);
// Same mixing and constant as R0, but for rounds 16 to 19, whose words come from the schedule
// instead of the block.
#define SHA1_R1(v, w, x, y, z, i)                                   \
  z += ((w & (x ^ y)) ^ y) + SHA1_BLK(i) + 0x5A827999 + rol(v, 5); \
  w = rol(w, 30);
#define SHA1_R2(v, w, x, y, z, i)                           \
  z += (w ^ x ^ y) + SHA1_BLK(i) + 0x6ED9EBA1 + rol(v, 5); \
  w = rol(w, 30);
// Majority: a result bit is set when at least two of w, x and y have it set.
#define SHA1_R3(v, w, x, y, z, i)                                         \
  z += (((w | x) & y) | (w & x)) + SHA1_BLK(i) + 0x8F1BBCDC + rol(v, 5); \
  w = rol(w, 30);
#define SHA1_R4(v, w, x, y, z, i)                           \
  z += (w ^ x ^ y) + SHA1_BLK(i) + 0xCA62C1D6 + rol(v, 5); \
  w = rol(w, 30);

void SHA1_Transform(uint32_t state[5], const unsigned char block[64]) {
  uint32_t W[16];
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
  SHA1_R0(a, b, c, d, e, 0); SHA1_R0(e, a, b, c, d, 1); SHA1_R0(d, e, a, b, c, 2);
  SHA1_R0(c, d, e, a, b, 3); SHA1_R0(b, c, d, e, a, 4); SHA1_R0(a, b, c, d, e, 5);
  SHA1_R0(e, a, b, c, d, 6); SHA1_R0(d, e, a, b, c, 7); SHA1_R0(c, d, e, a, b, 8);
  SHA1_R0(b, c, d, e, a, 9); SHA1_R0(a, b, c, d, e, 10); SHA1_R0(e, a, b, c, d, 11);
  SHA1_R0(d, e, a, b, c, 12); SHA1_R0(c, d, e, a, b, 13); SHA1_R0(b, c, d, e, a, 14);
  SHA1_R0(a, b, c, d, e, 15); SHA1_R1(e, a, b, c, d, 16); SHA1_R1(d, e, a, b, c, 17);
  SHA1_R1(c, d, e, a, b, 18); SHA1_R1(b, c, d, e, a, 19); SHA1_R2(a, b, c, d, e, 20);
  SHA1_R2(e, a, b, c, d, 21); SHA1_R2(d, e, a, b, c, 22); SHA1_R2(c, d, e, a, b, 23);
  SHA1_R2(b, c, d, e, a, 24); SHA1_R2(a, b, c, d, e, 25); SHA1_R2(e, a, b, c, d, 26);
  SHA1_R2(d, e, a, b, c, 27); SHA1_R2(c, d, e, a, b, 28); SHA1_R2(b, c, d, e, a, 29);
  SHA1_R2(a, b, c, d, e, 30); SHA1_R2(e, a, b, c, d, 31); SHA1_R2(d, e, a, b, c, 32);
  SHA1_R2(c, d, e, a, b, 33); SHA1_R2(b, c, d, e, a, 34); SHA1_R2(a, b, c, d, e, 35);
  SHA1_R2(e, a, b, c, d, 36); SHA1_R2(d, e, a, b, c, 37); SHA1_R2(c, d, e, a, b, 38);
  SHA1_R2(b, c, d, e, a, 39); SHA1_R3(a, b, c, d, e, 40); SHA1_R3(e, a, b, c, d, 41);
  SHA1_R3(d, e, a, b, c, 42); SHA1_R3(c, d, e, a, b, 43); SHA1_R3(b, c, d, e, a, 44);
  SHA1_R3(a, b, c, d, e, 45); SHA1_R3(e, a, b, c, d, 46); SHA1_R3(d, e, a, b, c, 47);
  SHA1_R3(c, d, e, a, b, 48); SHA1_R3(b, c, d, e, a, 49); SHA1_R3(a, b, c, d, e, 50);
  SHA1_R3(e, a, b, c, d, 51); SHA1_R3(d, e, a, b, c, 52); SHA1_R3(c, d, e, a, b, 53);
  SHA1_R3(b, c, d, e, a, 54); SHA1_R3(a, b, c, d, e, 55); SHA1_R3(e, a, b, c, d, 56);
  SHA1_R3(d, e, a, b, c, 57); SHA1_R3(c, d, e, a, b, 58); SHA1_R3(b, c, d, e, a, 59);
  SHA1_R4(a, b, c, d, e, 60); SHA1_R4(e, a, b, c, d, 61); SHA1_R4(d, e, a, b, c, 62);
  SHA1_R4(c, d, e, a, b, 63); SHA1_R4(b, c, d, e, a, 64); SHA1_R4(a, b, c, d, e, 65);
  SHA1_R4(e, a, b, c, d, 66); SHA1_R4(d, e, a, b, c, 67); SHA1_R4(c, d, e, a, b, 68);
  SHA1_R4(b, c, d, e, a, 69); SHA1_R4(a, b, c, d, e, 70); SHA1_R4(e, a, b, c, d, 71);
  SHA1_R4(d, e, a, b, c, 72); SHA1_R4(c, d, e, a, b, 73); SHA1_R4(b, c, d, e, a, 74);
  SHA1_R4(a, b, c, d, e, 75); SHA1_R4(e, a, b, c, d, 76); SHA1_R4(d, e, a, b, c, 77);
  SHA1_R4(c, d, e, a, b, 78); SHA1_R4(b, c, d, e, a, 79);
  // Eighty rounds are a multiple of five, so the rotated names are back in place and a belongs to
  // state[0] again. The rounds leave state untouched, so these sums add to the previous chaining
  // value.
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
}

void SHA1_Init(Sha1Context *context) {
  if (!context) return;
  context->state[0] = 0x67452301;
  context->state[1] = 0xEFCDAB89;
  context->state[2] = 0x98BADCFE;
  context->state[3] = 0x10325476;
  context->state[4] = 0xC3D2E1F0;
  context->count[0] = context->count[1] = 0;
  std::memset(context->buffer, 0, sizeof context->buffer);
}

void SHA1_Update(Sha1Context *context, const unsigned char *data, uint32_t length) {
  if (!context || !data || length == 0) return;
  authcore_hash::Absorb(context, data, length, SHA1_Transform);
}

void SHA1_Final(Sha1Context *context, unsigned char digest[20]) {
  if (!context) return;
  unsigned char bits[8];
  // The length is encoded before Pad, which feeds the padding through SHA1_Update on this same
  // context. The high word goes first: a 3-byte message has count[0] = 24, giving seven zero bytes
  // and then 0x18.
  for (int i = 0; i < 4; ++i) {
    bits[i] = static_cast<unsigned char>(context->count[1] >> (24 - 8 * i));
    bits[4 + i] = static_cast<unsigned char>(context->count[0] >> (24 - 8 * i));
  }
  authcore_hash::Pad(context, bits, SHA1_Update);
  if (digest) {
    // i >> 2 selects the word and i & 3 the byte within it: i = 5 takes state[1] shifted right by
    // 16.
    for (int i = 0; i < 20; ++i)
      digest[i] = static_cast<unsigned char>(context->state[i >> 2] >> (24 - 8 * (i & 3)));
  }
  std::memset(context, 0, sizeof *context);
}
