#pragma once
// Skin_Png_Decoder: decodes the PNG files skin art is made of (8 bits per channel, colour with or
// without alpha, not interlaced, no transparency chunk) straight into the form the painter draws:
// opaque art as Format_RGB32, art with alpha as Format_ARGB32_Premultiplied. The pixels are exactly
// those Qt's reader gives after the same conversion. The file is read whole and its compressed
// pixels inflated in one call (libdeflate) into the memory of the image they become, which is
// several times faster than the row-by-row reading of a general PNG reader; every chunk the decode
// uses has its checksum checked, and so does the compressed stream. Other files are left to Qt's
// reader.

#include <QImage>
#include <QSize>
#include <cstddef>
#include <optional>
#include <string>

namespace skin {

class Skin_Png_Decoder {
 public:
  // The art at `path` in its drawable form; a null image when the file is such a PNG but cannot be
  // decoded; nullopt when it is no PNG of that kind (or cannot be opened), for Qt's reader to read.
  static std::optional<QImage> Decode(const std::string& path);
  // The same for the bytes of a file.
  static std::optional<QImage> Decode_Bytes(const unsigned char* data, std::size_t size);
  // The width and height the first bytes of a PNG file give (its signature and header chunk), of
  // any PNG form; nullopt when they are no PNG header (or are cut short), an empty size for a header
  // that gives no usable size.
  static std::optional<QSize> Header_Size(const unsigned char* data, std::size_t size);
};

}  // namespace skin
