// The block bookkeeping shared by the 64-byte-block hashes (MD4, MD5, SHA-1): the running bit count
// in two 32-bit words (low word first), a 64-byte partial block, and the final padding.
#pragma once

#include <cstdint>
#include <cstring>

namespace authcore_hash {

// Adds `length` bytes of `data` to `context` (which has count[2] and buffer[64]), calling
// transform(state, block) for every complete 64-byte block.
template <typename Context, typename Transform>
inline void Absorb(Context *context, const unsigned char *data, uint32_t length, Transform transform) {
  uint32_t used = (context->count[0] >> 3) & 63;
  uint32_t low = context->count[0] + (length << 3);
  if (low < context->count[0]) context->count[1]++;
  context->count[0] = low;
  context->count[1] += length >> 29;
  uint32_t i = 0;
  if (used + length > 63) {
    i = 64 - used;
    std::memcpy(context->buffer + used, data, i);
    transform(context->state, context->buffer);
    for (; i + 63 < length; i += 64) transform(context->state, data + i);
    used = 0;
  }
  std::memcpy(context->buffer + used, data + i, length - i);
}

// Appends the 0x80 byte, zeros up to 56 bytes into a block, then the eight length bytes `bits`
// (laid out by the caller in the hash's own byte order), through the hash's update function.
template <typename Context, typename Update>
inline void Pad(Context *context, const unsigned char bits[8], Update update) {
  static const unsigned char padding[64] = {0x80};
  const uint32_t used = (context->count[0] >> 3) & 63;
  update(context, padding, used < 56 ? 56 - used : 120 - used);
  update(context, bits, 8);
}

}  // namespace authcore_hash
