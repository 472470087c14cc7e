#pragma once
// Unsigned integers in byte buffers: big-endian (most significant byte first, the order of network
// protocols) and little-endian (least significant byte first, the order of the cards' diagnostic
// payloads). Readers take a pointer to at least as many bytes as the width; writers store exactly
// that many bytes; appenders add them to the end of a byte vector. Values wider than the field are
// cut to its low bytes. Header-only, no state.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fnd {

namespace byteorder_detail {
template <size_t N>
inline uint64_t getBE(const uint8_t* p) {
  uint64_t v = 0;
  for (size_t i = 0; i < N; ++i) v = v << 8 | p[i];
  return v;
}
template <size_t N>
inline uint64_t getLE(const uint8_t* p) {
  uint64_t v = 0;
  for (size_t i = N; i-- > 0;) v = v << 8 | p[i];
  return v;
}
template <size_t N>
inline void putBE(uint8_t* p, uint64_t v) {
  for (size_t i = N; i-- > 0; v >>= 8) p[i] = static_cast<uint8_t>(v);
}
template <size_t N>
inline void putLE(uint8_t* p, uint64_t v) {
  for (size_t i = 0; i < N; ++i, v >>= 8) p[i] = static_cast<uint8_t>(v);
}
}  // namespace byteorder_detail

inline uint16_t getBE16(const uint8_t* p) { return static_cast<uint16_t>(byteorder_detail::getBE<2>(p)); }
inline uint32_t getBE24(const uint8_t* p) { return static_cast<uint32_t>(byteorder_detail::getBE<3>(p)); }
inline uint32_t getBE32(const uint8_t* p) { return static_cast<uint32_t>(byteorder_detail::getBE<4>(p)); }
inline uint64_t getBE64(const uint8_t* p) { return byteorder_detail::getBE<8>(p); }
inline uint16_t getLE16(const uint8_t* p) { return static_cast<uint16_t>(byteorder_detail::getLE<2>(p)); }
inline uint32_t getLE24(const uint8_t* p) { return static_cast<uint32_t>(byteorder_detail::getLE<3>(p)); }
inline uint32_t getLE32(const uint8_t* p) { return static_cast<uint32_t>(byteorder_detail::getLE<4>(p)); }
inline uint64_t getLE64(const uint8_t* p) { return byteorder_detail::getLE<8>(p); }

inline void putBE16(uint8_t* p, uint64_t v) { byteorder_detail::putBE<2>(p, v); }
inline void putBE24(uint8_t* p, uint64_t v) { byteorder_detail::putBE<3>(p, v); }
inline void putBE32(uint8_t* p, uint64_t v) { byteorder_detail::putBE<4>(p, v); }
inline void putBE64(uint8_t* p, uint64_t v) { byteorder_detail::putBE<8>(p, v); }
inline void putLE16(uint8_t* p, uint64_t v) { byteorder_detail::putLE<2>(p, v); }
inline void putLE24(uint8_t* p, uint64_t v) { byteorder_detail::putLE<3>(p, v); }
inline void putLE32(uint8_t* p, uint64_t v) { byteorder_detail::putLE<4>(p, v); }
inline void putLE64(uint8_t* p, uint64_t v) { byteorder_detail::putLE<8>(p, v); }

inline void appendBE16(std::vector<uint8_t>& out, uint64_t v) {
  out.resize(out.size() + 2);
  putBE16(out.data() + out.size() - 2, v);
}
inline void appendBE24(std::vector<uint8_t>& out, uint64_t v) {
  out.resize(out.size() + 3);
  putBE24(out.data() + out.size() - 3, v);
}
inline void appendBE32(std::vector<uint8_t>& out, uint64_t v) {
  out.resize(out.size() + 4);
  putBE32(out.data() + out.size() - 4, v);
}
inline void appendLE16(std::vector<uint8_t>& out, uint64_t v) {
  out.resize(out.size() + 2);
  putLE16(out.data() + out.size() - 2, v);
}
inline void appendLE32(std::vector<uint8_t>& out, uint64_t v) {
  out.resize(out.size() + 4);
  putLE32(out.data() + out.size() - 4, v);
}

}  // namespace fnd
