#pragma once
// Unsigned integers in byte buffers, big-endian (most significant byte first: TLS, EAP, RADIUS
// attributes, TLVs, AVPs) and little-endian (the connection data's words and the MD4/MD5 blocks).
// Readers take a pointer to at least as many bytes as the width; writers store exactly that many;
// appenders add them to a byte vector. Values wider than the field keep their low bytes. The
// library includes nothing outside itself, so it keeps these few lines of its own.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace byteorder {

template <size_t N>
inline uint64_t GetBe(const uint8_t *p) {
  uint64_t v = 0;
  for (size_t i = 0; i < N; ++i) v = v << 8 | p[i];
  return v;
}
template <size_t N>
inline uint64_t GetLe(const uint8_t *p) {
  uint64_t v = 0;
  for (size_t i = N; i-- > 0;) v = v << 8 | p[i];
  return v;
}
template <size_t N>
inline void PutBe(uint8_t *p, uint64_t v) {
  for (size_t i = N; i-- > 0; v >>= 8) p[i] = static_cast<uint8_t>(v);
}
template <size_t N>
inline void PutLe(uint8_t *p, uint64_t v) {
  for (size_t i = 0; i < N; ++i, v >>= 8) p[i] = static_cast<uint8_t>(v);
}
template <size_t N>
inline void AppendBe(std::vector<uint8_t> &out, uint64_t v) {
  out.resize(out.size() + N);
  PutBe<N>(out.data() + out.size() - N, v);
}

inline uint16_t GetBe16(const uint8_t *p) { return static_cast<uint16_t>(GetBe<2>(p)); }
inline uint32_t GetBe24(const uint8_t *p) { return static_cast<uint32_t>(GetBe<3>(p)); }
inline uint32_t GetBe32(const uint8_t *p) { return static_cast<uint32_t>(GetBe<4>(p)); }
inline uint32_t GetLe32(const uint8_t *p) { return static_cast<uint32_t>(GetLe<4>(p)); }
inline void PutBe16(uint8_t *p, uint64_t v) { PutBe<2>(p, v); }
inline void PutBe24(uint8_t *p, uint64_t v) { PutBe<3>(p, v); }
inline void PutBe32(uint8_t *p, uint64_t v) { PutBe<4>(p, v); }
inline void PutLe16(uint8_t *p, uint64_t v) { PutLe<2>(p, v); }
inline void PutLe32(uint8_t *p, uint64_t v) { PutLe<4>(p, v); }
inline void AppendBe16(std::vector<uint8_t> &out, uint64_t v) { AppendBe<2>(out, v); }
inline void AppendBe24(std::vector<uint8_t> &out, uint64_t v) { AppendBe<3>(out, v); }

}  // namespace byteorder
