#pragma once
// Skin_Cached_Chromakey: loads skin art and makes its key colour transparent. Art without an alpha
// channel marks its transparent pixels with a key colour (pure green 0, 255, 0 unless an item names
// its own); every pixel of exactly that colour becomes fully transparent. Art that has an alpha
// channel is taken unchanged. One instance per skin load, owned by the loader; it keeps no images
// (every call loads anew).

#include <QImage>
#include <cstdint>
#include <string>

namespace skin {

class Skin_Cached_Chromakey {
 public:
  struct Key_Color {
    std::uint8_t red = 0, green = 255, blue = 0;
  };

  // The entry point: `optional_Image_Representation` is the already decoded art (nullptr: read
  // `path`). A null image when the art cannot be read.
  QImage Load_Bitmap_From_Path_Converting_Chromakey(const std::string& path, const QImage* optional_Image_Representation,
                                                    Key_Color chromakey_Color);
  QImage Load_Bitmap_From_Path_Converting_Chromakey(const std::string& path, Key_Color chromakey_Color) {
    return Load_Bitmap_From_Path_Converting_Chromakey(path, nullptr, chromakey_Color);
  }
  // The masking path for art of three colour components: the key colour masked, other art
  // unchanged; a null image for art it cannot mask (grayscale, unreadable).
  QImage Load_Bitmap_From_Path_Using_Modern_Chromakey(const std::string& path, const QImage* optional_Image_Representation,
                                                      Key_Color chromakey_Color);
};

}  // namespace skin
