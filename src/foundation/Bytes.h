#pragma once
// NSData in this code base: a plain byte vector.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fnd {

using Bytes = std::vector<std::uint8_t>;

inline Bytes bytesOf(std::string_view s) { return Bytes(s.begin(), s.end()); }
inline std::string stringOf(const Bytes& b) { return std::string(b.begin(), b.end()); }

}  // namespace fnd
