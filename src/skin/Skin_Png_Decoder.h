#pragma once
// Skin_Png_Decoder: decodes the PNG files skin art is made of (8 bits per channel, colour with or
// without alpha, not interlaced, no transparency chunk) straight into the form the painter draws,
// in one pass: opaque art as Format_RGB32, art with alpha as Format_ARGB32_Premultiplied. The
// pixels are exactly those Qt's reader gives after the same conversion. Like the browsers' PNG
// decoders it does not verify the deflate stream's Adler-32 checksum (the chunk checksums still
// are): a damaged stream still fails, and the art decodes about a third faster. Other files are
// left to Qt's reader.

#include <QImage>
#include <optional>
#include <string>

namespace skin {

class Skin_Png_Decoder {
 public:
  // The art at `path` in its drawable form; a null image when the file is such a PNG but cannot be
  // decoded; nullopt when it is no PNG of that kind (or cannot be opened), for Qt's reader to read.
  static std::optional<QImage> Decode(const std::string& path);
};

}  // namespace skin
