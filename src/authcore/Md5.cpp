// MD5 (RFC 1321), with the compression function unrolled.
#include "authcore/Md5.h"

#include "authcore/ByteOrder.h"
#include "authcore/HashBlocks.h"

#include <cstring>

namespace {

// The count must stay within 1 to 31, since a shift by 32 is undefined; the steps below pass 4 to
// 23.
inline uint32_t rol(uint32_t value, int bits) { return (value << bits) | (value >> (32 - bits)); }

// Entry i belongs to step i of the 64, so the order here must match the calls in MD5Transform.
const uint32_t kT[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

}  // namespace

// The four round functions and one step of RFC 1321, unrolled.
#define MD5_F(x, y, z) ((((y) ^ (z)) & (x)) ^ (z))
// The same selection as MD5_F with z as the selector: where a bit of z is 1 the result takes x,
// elsewhere y. For x = 1100, y = 1010 and z = 0110 it gives 1100.
#define MD5_G(x, y, z) ((((x) ^ (y)) & (z)) ^ (y))
#define MD5_H(x, y, z) ((x) ^ (y) ^ (z))
// Where a bit of z is 1 this gives x ^ y, where it is 0 the complement of y.
#define MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))
// Computes a = b + rol(a + f(b, c, d) + x + t, s) modulo 2^32. It expands to two statements and
// names a and b more than once, so it needs plain variables as arguments and braces when placed
// under an if.
#define MD5_STEP(f, a, b, c, d, x, t, s) \
  a += f(b, c, d) + (x) + (t);           \
  a = rol(a, s) + (b);

void MD5Transform(uint32_t state[4], const unsigned char block[64]) {
  uint32_t X[16];
  for (int i = 0; i < 16; ++i) X[i] = byteorder::GetLe32(block + 4 * i);
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  // Round 1 takes the words in order. The arguments turn by one place a step (a b c d, then d a b
  // c), so the word just computed serves as b in the next step. The steps depend on each other and
  // cannot be reordered.
  MD5_STEP(MD5_F, a, b, c, d, X[0], kT[0], 7);
  MD5_STEP(MD5_F, d, a, b, c, X[1], kT[1], 12);
  MD5_STEP(MD5_F, c, d, a, b, X[2], kT[2], 17);
  MD5_STEP(MD5_F, b, c, d, a, X[3], kT[3], 22);
  MD5_STEP(MD5_F, a, b, c, d, X[4], kT[4], 7);
  MD5_STEP(MD5_F, d, a, b, c, X[5], kT[5], 12);
  MD5_STEP(MD5_F, c, d, a, b, X[6], kT[6], 17);
  MD5_STEP(MD5_F, b, c, d, a, X[7], kT[7], 22);
  MD5_STEP(MD5_F, a, b, c, d, X[8], kT[8], 7);
  MD5_STEP(MD5_F, d, a, b, c, X[9], kT[9], 12);
  MD5_STEP(MD5_F, c, d, a, b, X[10], kT[10], 17);
  MD5_STEP(MD5_F, b, c, d, a, X[11], kT[11], 22);
  MD5_STEP(MD5_F, a, b, c, d, X[12], kT[12], 7);
  MD5_STEP(MD5_F, d, a, b, c, X[13], kT[13], 12);
  MD5_STEP(MD5_F, c, d, a, b, X[14], kT[14], 17);
  MD5_STEP(MD5_F, b, c, d, a, X[15], kT[15], 22);
  // Round 2 starts at word 1 and advances by 5 modulo 16: 1, 6, 11, then 16 wraps to 0.
  MD5_STEP(MD5_G, a, b, c, d, X[1], kT[16], 5);
  MD5_STEP(MD5_G, d, a, b, c, X[6], kT[17], 9);
  MD5_STEP(MD5_G, c, d, a, b, X[11], kT[18], 14);
  MD5_STEP(MD5_G, b, c, d, a, X[0], kT[19], 20);
  MD5_STEP(MD5_G, a, b, c, d, X[5], kT[20], 5);
  MD5_STEP(MD5_G, d, a, b, c, X[10], kT[21], 9);
  MD5_STEP(MD5_G, c, d, a, b, X[15], kT[22], 14);
  MD5_STEP(MD5_G, b, c, d, a, X[4], kT[23], 20);
  MD5_STEP(MD5_G, a, b, c, d, X[9], kT[24], 5);
  MD5_STEP(MD5_G, d, a, b, c, X[14], kT[25], 9);
  MD5_STEP(MD5_G, c, d, a, b, X[3], kT[26], 14);
  MD5_STEP(MD5_G, b, c, d, a, X[8], kT[27], 20);
  MD5_STEP(MD5_G, a, b, c, d, X[13], kT[28], 5);
  MD5_STEP(MD5_G, d, a, b, c, X[2], kT[29], 9);
  MD5_STEP(MD5_G, c, d, a, b, X[7], kT[30], 14);
  MD5_STEP(MD5_G, b, c, d, a, X[12], kT[31], 20);
  // Round 3 starts at word 5 and advances by 3 modulo 16: 5, 8, 11, 14, then 17 wraps to 1.
  MD5_STEP(MD5_H, a, b, c, d, X[5], kT[32], 4);
  MD5_STEP(MD5_H, d, a, b, c, X[8], kT[33], 11);
  MD5_STEP(MD5_H, c, d, a, b, X[11], kT[34], 16);
  MD5_STEP(MD5_H, b, c, d, a, X[14], kT[35], 23);
  MD5_STEP(MD5_H, a, b, c, d, X[1], kT[36], 4);
  MD5_STEP(MD5_H, d, a, b, c, X[4], kT[37], 11);
  MD5_STEP(MD5_H, c, d, a, b, X[7], kT[38], 16);
  MD5_STEP(MD5_H, b, c, d, a, X[10], kT[39], 23);
  MD5_STEP(MD5_H, a, b, c, d, X[13], kT[40], 4);
  MD5_STEP(MD5_H, d, a, b, c, X[0], kT[41], 11);
  MD5_STEP(MD5_H, c, d, a, b, X[3], kT[42], 16);
  MD5_STEP(MD5_H, b, c, d, a, X[6], kT[43], 23);
  MD5_STEP(MD5_H, a, b, c, d, X[9], kT[44], 4);
  MD5_STEP(MD5_H, d, a, b, c, X[12], kT[45], 11);
  MD5_STEP(MD5_H, c, d, a, b, X[15], kT[46], 16);
  MD5_STEP(MD5_H, b, c, d, a, X[2], kT[47], 23);
  // Round 4 starts at word 0 and advances by 7 modulo 16: 0, 7, 14, then 21 wraps to 5.
  MD5_STEP(MD5_I, a, b, c, d, X[0], kT[48], 6);
  MD5_STEP(MD5_I, d, a, b, c, X[7], kT[49], 10);
  MD5_STEP(MD5_I, c, d, a, b, X[14], kT[50], 15);
  MD5_STEP(MD5_I, b, c, d, a, X[5], kT[51], 21);
  MD5_STEP(MD5_I, a, b, c, d, X[12], kT[52], 6);
  MD5_STEP(MD5_I, d, a, b, c, X[3], kT[53], 10);
  MD5_STEP(MD5_I, c, d, a, b, X[10], kT[54], 15);
  MD5_STEP(MD5_I, b, c, d, a, X[1], kT[55], 21);
  MD5_STEP(MD5_I, a, b, c, d, X[8], kT[56], 6);
  MD5_STEP(MD5_I, d, a, b, c, X[15], kT[57], 10);
  MD5_STEP(MD5_I, c, d, a, b, X[6], kT[58], 15);
  MD5_STEP(MD5_I, b, c, d, a, X[13], kT[59], 21);
  MD5_STEP(MD5_I, a, b, c, d, X[4], kT[60], 6);
  MD5_STEP(MD5_I, d, a, b, c, X[11], kT[61], 10);
  MD5_STEP(MD5_I, c, d, a, b, X[2], kT[62], 15);
  MD5_STEP(MD5_I, b, c, d, a, X[9], kT[63], 21);
  // Added to the old state, not stored over it, because that state carries the earlier blocks.
  // After 64 steps, a multiple of four, each variable is back in its starting role and matches its
  // state word.
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

// Has to run before the first MD5_Update of a message, also when a context is used again after
// MD5_Final.
void MD5_Init(Md5Context *context) {
  if (!context) return;
  context->state[0] = 0x67452301;
  context->state[1] = 0xefcdab89;
  context->state[2] = 0x98badcfe;
  context->state[3] = 0x10325476;
  context->count[0] = context->count[1] = 0;
  std::memset(context->buffer, 0, sizeof context->buffer);
}

void MD5_Update(Md5Context *context, const unsigned char *data, uint32_t length) {
  // A null or empty piece leaves the context as it was, so an empty message may skip MD5_Update
  // altogether.
  if (!context || !data || length == 0) return;
  authcore_hash::Absorb(context, data, length, MD5Transform);
}

void MD5_Final(Md5Context *context, unsigned char digest[16]) {
  if (!context) return;
  unsigned char bits[8];
  // The length is saved before Pad, which is handed MD5_Update to feed the padding through. A
  // 100-byte message has 800 = 0x320 bits and gives 20 03 00 00 00 00 00 00.
  for (int i = 0; i < 4; ++i) {
    bits[i] = static_cast<unsigned char>(context->count[0] >> (8 * i));
    bits[4 + i] = static_cast<unsigned char>(context->count[1] >> (8 * i));
  }
  authcore_hash::Pad(context, bits, MD5_Update);
  if (digest) {
    // Byte i comes from word i >> 2, lowest byte first: byte 5 is bits 8 to 15 of state[1].
    for (int i = 0; i < 16; ++i)
      digest[i] = static_cast<unsigned char>(context->state[i >> 2] >> (8 * (i & 3)));
  }
  // Clears the state, count and buffered input, also when digest is null.
  std::memset(context, 0, sizeof *context);
}
