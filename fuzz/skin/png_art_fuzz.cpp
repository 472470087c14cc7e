// Skin art files (PNG) decoded by `Skin_Png_Decoder::Decode_Bytes` the way the art cache decodes
// every file a skin names: chunk lengths, checksums, the compressed stream and the row filters all
// come from the file. A decoded image must have the size its header gives.
//
// Input: the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "skin/Skin_Png_Decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto image = skin::Skin_Png_Decoder::Decode_Bytes(data, size);
  if (image && !image->isNull()) {
    const auto word = [&](size_t at) {
      return (uint32_t(data[at]) << 24) | (uint32_t(data[at + 1]) << 16) | (uint32_t(data[at + 2]) << 8) | data[at + 3];
    };
    if (size < 24 || uint32_t(image->width()) != word(16) || uint32_t(image->height()) != word(20)) std::abort();
  }
  return 0;
}
