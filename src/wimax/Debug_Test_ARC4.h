#pragma once
// `Debug_Test_ARC4_NORQUILL_Keylength`: the start-up check that the cryptographic library's RC4 gives
// the six published RC4 results. It writes its findings to standard output only (the heading, then
// " Test n " for each case and "failed!" after a case whose output differs) and always answers 0.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>

namespace wimax {

uint32_t Debug_Test_ARC4_NORQUILL_Keylength();

// The same check of another RC4 implementation (key, key length, input, length, output), written to
// `out`.
using ARC4_Function =
    std::function<void(const uint8_t* key, size_t keyLength, const uint8_t* in, size_t length, uint8_t* out)>;
uint32_t Debug_Test_ARC4_With(const ARC4_Function& rc4, std::FILE* out);

}  // namespace wimax
