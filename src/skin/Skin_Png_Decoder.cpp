#include "skin/Skin_Png_Decoder.h"

#include <png.h>

#include <QImageReader>
#include <QRgb>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace skin {
namespace {

void Fail(png_structp png, png_const_charp) { std::longjmp(png_jmpbuf(png), 1); }
void Ignore_Warning(png_structp, png_const_charp) {}

struct File_Closer {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// Everything the decode touches after setjmp lives here, so a failure can leave through longjmp.
struct Decode_State {
  png_structp png = nullptr;
  png_infop info = nullptr;
  QImage image;
  ~Decode_State() {
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  }
};

// With the header read: true when this decoder takes the file.
bool Is_Plain_Art(png_structp png, png_infop info) {
  const int colour = png_get_color_type(png, info);
  return png_get_bit_depth(png, info) == 8 && (colour == PNG_COLOR_TYPE_RGB || colour == PNG_COLOR_TYPE_RGB_ALPHA) &&
         png_get_interlace_type(png, info) == PNG_INTERLACE_NONE && !png_get_valid(png, info, PNG_INFO_tRNS);
}

}  // namespace

std::optional<QImage> Skin_Png_Decoder::Decode(const std::string& path) {
  std::unique_ptr<std::FILE, File_Closer> file(std::fopen(path.c_str(), "rbe"));
  if (!file) return std::nullopt;
  unsigned char signature[8];
  if (std::fread(signature, 1, sizeof signature, file.get()) != sizeof signature || png_sig_cmp(signature, 0, 8) != 0)
    return std::nullopt;
  // On the heap: what the decode changes after setjmp must still be there after a longjmp.
  const auto s = std::make_unique<Decode_State>();
  s->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Ignore_Warning);
  if (!s->png) return std::nullopt;
  s->info = png_create_info_struct(s->png);
  if (!s->info) return std::nullopt;
  // Errors before the header is read leave the file to Qt's reader; after that they fail the art.
  volatile bool taken = false;
  if (setjmp(png_jmpbuf(s->png))) {
    if (!taken) return std::nullopt;
    return QImage();
  }
  png_init_io(s->png, file.get());
  png_set_sig_bytes(s->png, 8);
#ifdef PNG_IGNORE_ADLER32
  png_set_option(s->png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
  png_read_info(s->png, s->info);
  if (!Is_Plain_Art(s->png, s->info)) return std::nullopt;
  taken = true;
  const png_uint_32 width = png_get_image_width(s->png, s->info), height = png_get_image_height(s->png, s->info);
  const bool alpha = png_get_color_type(s->png, s->info) == PNG_COLOR_TYPE_RGB_ALPHA;
  // Blue, green, red, alpha in memory: Qt's 32-bit formats on this byte order.
  png_set_bgr(s->png);
  if (!alpha) png_set_filler(s->png, 0xff, PNG_FILLER_AFTER);
  png_read_update_info(s->png, s->info);
  // Beyond what Qt's reader would allocate for one image, Qt's reader decides.
  const auto limit_Bytes = std::uint64_t(QImageReader::allocationLimit()) * 1024 * 1024;
  if (width > 32767 || height > 32767 || (limit_Bytes && std::uint64_t(width) * height * 4 > limit_Bytes))
    return std::nullopt;
  s->image = QImage(int(width), int(height), alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
  if (s->image.isNull()) return QImage();
  for (png_uint_32 y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<QRgb*>(s->image.scanLine(int(y)));
    png_read_row(s->png, reinterpret_cast<png_bytep>(row), nullptr);
    if (alpha)
      for (png_uint_32 x = 0; x < width; ++x)
        if (qAlpha(row[x]) != 255) row[x] = qPremultiply(row[x]);
  }
  png_read_end(s->png, nullptr);
  return std::move(s->image);
}

}  // namespace skin
