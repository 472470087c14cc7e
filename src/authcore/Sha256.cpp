// SHA-256 (FIPS 180-2).
#include "authcore/Sha256.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "authcore/ByteOrder.h"

namespace {

// Computes SHA-256 over a message fed in pieces, using a heap state that sha256_init allocates and
// sha256_done frees. sha256_process compresses whole blocks and keeps the remainder in buf, and
// sha256_done pads that remainder and writes the digest. The length field counts compressed blocks
// only, until sha256_done adds the buffered bytes. This table supplies one constant for each of
// the 64 rounds.
const uint32_t kK[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// bits must stay between 1 and 31, since 0 would shift left by 32, which is undefined for a 32-bit
// value.
inline uint32_t ror(uint32_t value, int bits) { return (value >> bits) | (value << (32 - bits)); }

}  // namespace

void sha256_compress(Sha256State *state, const unsigned char block[64]) {
  uint32_t W[64];
  for (int i = 0; i < 16; ++i)
    W[i] = byteorder::GetBe32(block + 4 * i);
  for (int i = 16; i < 64; ++i) {
    uint32_t s0 = ror(W[i - 15], 7) ^ ror(W[i - 15], 18) ^ (W[i - 15] >> 3);
    uint32_t s1 = ror(W[i - 2], 17) ^ ror(W[i - 2], 19) ^ (W[i - 2] >> 10);
    W[i] = W[i - 16] + s0 + W[i - 7] + s1;
  }
  uint32_t a = state->state[0], b = state->state[1], c = state->state[2], d = state->state[3];
  uint32_t e = state->state[4], f = state->state[5], g = state->state[6], h = state->state[7];
  for (int i = 0; i < 64; ++i) {
    uint32_t t1 = h + (ror(e, 6) ^ ror(e, 11) ^ ror(e, 25)) + ((e & f) ^ (~e & g)) + kK[i] + W[i];
    uint32_t t2 = (ror(a, 2) ^ ror(a, 13) ^ ror(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
    // The order matters: each variable is copied onward before it is overwritten, and e takes d +
    // t1 before d receives c.
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  state->state[0] += a;
  state->state[1] += b;
  state->state[2] += c;
  state->state[3] += d;
  state->state[4] += e;
  state->state[5] += f;
  state->state[6] += g;
  state->state[7] += h;
}

int sha256_init(Sha256State **out) {
  if (!out) return -1;
  // calloc leaves length, curlen and buf at zero, so only the chaining words remain to be set.
  auto *state = static_cast<Sha256State *>(std::calloc(1, sizeof(Sha256State)));
  *out = state;
  if (!state) return -1;
  static const uint32_t initial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                      0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  std::memcpy(state->state, initial, sizeof initial);
  return 0;
}

int sha256_process(Sha256State *state, const unsigned char *data, uint32_t length) {
  // A curlen of 64 or more would make 64 - curlen below zero or wrap. Null data with length 0
  // passes as an empty update.
  if (!state || (!data && length) || state->curlen >= 64) return -1;
  while (length > 0) {
    // Input is compressed in place only when nothing is buffered, or bytes would be hashed out of
    // order. On a new state, 100 bytes give one direct block and 36 buffered; 30 more fill the
    // buffer with 28 and leave 2.
    if (state->curlen == 0 && length >= 64) {
      sha256_compress(state, data);
      state->length += 512;
      data += 64;
      length -= 64;
      continue;
    }
    uint32_t n = 64 - state->curlen;
    if (n > length) n = length;
    std::memcpy(state->buf + state->curlen, data, n);
    state->curlen += n;
    data += n;
    length -= n;
    // Emptying a full buffer at once keeps curlen below 64 between calls, which leaves sha256_done
    // room for its 0x80 byte.
    if (state->curlen == 64) {
      sha256_compress(state, state->buf);
      state->length += 512;
      state->curlen = 0;
    }
  }
  return 0;
}

int sha256_done(Sha256State *state, unsigned char digest[32]) {
  if (!state) return -1;
  if (!digest || state->curlen >= 64) {
    std::free(state);
    return -1;
  }
  // Added before padding, so the padding bytes are not counted.
  state->length += uint64_t(state->curlen) * 8;
  state->buf[state->curlen++] = 0x80;
  // The length needs the last 8 bytes of a block. With 55 bytes buffered, the marker makes 56 and
  // one block is enough; with 56 it makes 57, so this block is zero-filled and compressed, and the
  // length goes into another.
  if (state->curlen > 56) {
    while (state->curlen < 64) state->buf[state->curlen++] = 0;
    sha256_compress(state, state->buf);
    state->curlen = 0;
  }
  while (state->curlen < 56) state->buf[state->curlen++] = 0;
  for (int i = 0; i < 8; ++i) state->buf[56 + i] = static_cast<unsigned char>(state->length >> (56 - 8 * i));
  sha256_compress(state, state->buf);
  for (int i = 0; i < 32; ++i)
    digest[i] = static_cast<unsigned char>(state->state[i >> 2] >> (24 - 8 * (i & 3)));
  std::memset(state, 0, sizeof *state);
  std::free(state);
  return 0;
}
