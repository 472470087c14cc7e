#include "skin/Skin_Png_Decoder.h"

#include <libdeflate.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <QImageReader>
#include <QRgb>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "foundation/Files.h"

namespace skin {
namespace {

// Files larger than this are left to Qt's reader.
constexpr std::size_t kMost_File_Bytes = std::size_t(64) << 20;

const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

std::uint32_t Word(const unsigned char* p) {
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

bool Type_Is(const unsigned char* type, const char (&name)[5]) { return std::memcmp(type, name, 4) == 0; }

// One inflater per thread, kept: making one costs more than inflating small art.
libdeflate_decompressor* Inflater() {
  struct Free {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
  };
  thread_local std::unique_ptr<libdeflate_decompressor, Free> inflater(libdeflate_alloc_decompressor());
  return inflater.get();
}

// Undoes the PNG filter of one row in place: `row` of `length` bytes, `prior` the row above as
// already unfiltered (all zeros above the first row), `bpp` bytes per pixel.
bool Unfilter(unsigned filter, unsigned char* row, const unsigned char* prior, std::size_t length, std::size_t bpp) {
  switch (filter) {
    case 0:
      return true;
    case 1:
      for (std::size_t i = bpp; i < length; ++i) row[i] = static_cast<unsigned char>(row[i] + row[i - bpp]);
      return true;
    case 2:
      for (std::size_t i = 0; i < length; ++i) row[i] = static_cast<unsigned char>(row[i] + prior[i]);
      return true;
    case 3:
      for (std::size_t i = 0; i < length; ++i) {
        const unsigned left = i >= bpp ? row[i - bpp] : 0;
        row[i] = static_cast<unsigned char>(row[i] + ((left + prior[i]) >> 1));
      }
      return true;
    case 4:
      for (std::size_t i = 0; i < length; ++i) {
        const int a = i >= bpp ? row[i - bpp] : 0, b = prior[i], c = i >= bpp ? prior[i - bpp] : 0;
        const int p = a + b - c;
        const int pa = p > a ? p - a : a - p, pb = p > b ? p - b : b - p, pc = p > c ? p - c : c - p;
        const int predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
        row[i] = static_cast<unsigned char>(row[i] + predicted);
      }
      return true;
    default:
      return false;
  }
}

// One pixel of a row of red, green, blue, alpha bytes as premultiplied ARGB32, exactly as
// qPremultiply makes it.
QRgb Premultiplied(const unsigned char* p) {
  const QRgb argb = (QRgb(p[3]) << 24) | (QRgb(p[0]) << 16) | (QRgb(p[1]) << 8) | p[2];
  return p[3] == 255 ? argb : p[3] == 0 ? 0u : qPremultiply(argb);
}

// A row of `width` pixels of red, green, blue, alpha bytes as premultiplied ARGB32 (blue, green,
// red, alpha in memory). Four pixels at a time where the processor has SSE2: opaque and fully
// transparent groups are only reordered or cleared; the others are multiplied by their alpha per
// channel with qPremultiply's rounding, (c·a + (c·a >> 8) + 0x80) >> 8.
void Premultiply_Row(const unsigned char* in, QRgb* out, std::uint32_t width) {
  std::uint32_t x = 0;
#ifdef __SSE2__
  const __m128i alpha_Mask = _mm_set1_epi32(int(0xff000000u)), red_Blue = _mm_set1_epi32(0x00ff00ff);
  const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(0x80);
  for (; x + 4 <= width; x += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + std::size_t(x) * 4));
    // Red and blue swapped in each pixel: alpha and green stay where they are.
    const __m128i rb = _mm_and_si128(v, red_Blue);
    const __m128i argb = _mm_or_si128(_mm_andnot_si128(red_Blue, v),
                                      _mm_or_si128(_mm_slli_epi32(rb, 16), _mm_srli_epi32(rb, 16)));
    const __m128i alphas = _mm_and_si128(v, alpha_Mask);
    __m128i result;
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(alphas, alpha_Mask)) == 0xffff) {
      result = argb;
    } else if (_mm_movemask_epi8(_mm_cmpeq_epi32(alphas, zero)) == 0xffff) {
      result = zero;
    } else {
      auto multiply = [&](__m128i channels) {
        // Each pixel's alpha in its four 16-bit lanes.
        __m128i a = _mm_shufflelo_epi16(channels, _MM_SHUFFLE(3, 3, 3, 3));
        a = _mm_shufflehi_epi16(a, _MM_SHUFFLE(3, 3, 3, 3));
        const __m128i product = _mm_mullo_epi16(channels, a);
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(product, _mm_srli_epi16(product, 8)), half), 8);
      };
      const __m128i low = multiply(_mm_unpacklo_epi8(argb, zero)), high = multiply(_mm_unpackhi_epi8(argb, zero));
      result = _mm_or_si128(_mm_andnot_si128(alpha_Mask, _mm_packus_epi16(low, high)), alphas);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), result);
  }
#endif
  for (; x < width; ++x) out[x] = Premultiplied(in + std::size_t(x) * 4);
}

}  // namespace

std::optional<QImage> Skin_Png_Decoder::Decode(const std::string& path) {
  fnd::Bytes file;
  if (!fnd::files::readFile(path, file, kMost_File_Bytes)) return std::nullopt;
  return Decode_Bytes(file.data(), file.size());
}

std::optional<QSize> Skin_Png_Decoder::Header_Size(const unsigned char* data, std::size_t size) {
  // The signature, then the first chunk: its length (13), "IHDR", width and height.
  if (size < 24 || std::memcmp(data, kSignature, 8) != 0 || Word(data + 8) != 13 || !Type_Is(data + 12, "IHDR"))
    return std::nullopt;
  const std::uint32_t width = Word(data + 16), height = Word(data + 20);
  if (width == 0 || height == 0 || width > 0x7fffffffu || height > 0x7fffffffu) return QSize();
  return QSize(int(width), int(height));
}

std::optional<QImage> Skin_Png_Decoder::Decode_Bytes(const unsigned char* data, std::size_t size) {
  // The signature, then the header chunk: length 13, "IHDR", width, height, bit depth, colour
  // type, compression, filter and interlace methods, its checksum.
  if (size < 33 || std::memcmp(data, kSignature, 8) != 0 || Word(data + 8) != 13 || !Type_Is(data + 12, "IHDR"))
    return std::nullopt;
  const unsigned char* header = data + 16;
  const std::uint32_t width = Word(header), height = Word(header + 4);
  const unsigned depth = header[8], colour = header[9];
  if (Word(data + 29) != libdeflate_crc32(0, data + 12, 17)) return std::nullopt;
  if (width == 0 || height == 0 || width > 32767 || height > 32767 || depth != 8 || (colour != 2 && colour != 6) ||
      header[10] != 0 || header[11] != 0 || header[12] != 0)
    return std::nullopt;
  const bool alpha = colour == 6;
  // Beyond what Qt's reader would allocate for one image, Qt's reader decides.
  const auto limit_Bytes = std::uint64_t(QImageReader::allocationLimit()) * 1024 * 1024;
  if (limit_Bytes && std::uint64_t(width) * height * 4 > limit_Bytes) return std::nullopt;

  // The chunks up to the pixels: a transparency chunk leaves the file to Qt's reader; the pixels'
  // chunks must follow one another. From the first of them on the decoder has taken the file, and
  // what fails after that fails the art.
  bool taken = false;
  auto fail = [&]() -> std::optional<QImage> {
    if (taken) return QImage();
    return std::nullopt;
  };
  std::size_t at = 33;
  const unsigned char* first_Pixels = nullptr;
  std::vector<unsigned char> joined;  // the pixels' chunks joined, when there are several
  std::size_t compressed_Size = 0;
  bool in_Pixels = false, after_Pixels = false;
  for (bool ended = false; !ended;) {
    if (size - at < 12) return fail();
    const std::uint32_t length = Word(data + at);
    const unsigned char* type = data + at + 4;
    const bool pixels = Type_Is(type, "IDAT");
    if (pixels) taken = true;
    if (!taken && Type_Is(type, "tRNS")) return std::nullopt;
    if (length > 0x7fffffffu || size - at - 12 < length) return fail();
    const unsigned char* body = data + at + 8;
    const bool critical = (type[0] & 0x20) == 0;
    // Checksums of the chunks the decode relies on; other chunks are passed by unread.
    if (critical && Word(body + length) != libdeflate_crc32(0, type, length + 4)) return fail();
    if (pixels) {
      if (after_Pixels) return fail();
      if (!first_Pixels) {
        first_Pixels = body;
        compressed_Size = length;
      } else {
        if (joined.empty()) joined.assign(first_Pixels, first_Pixels + compressed_Size);
        joined.insert(joined.end(), body, body + length);
      }
      in_Pixels = true;
    } else {
      after_Pixels = after_Pixels || in_Pixels;
      in_Pixels = false;
      if (Type_Is(type, "IEND"))
        ended = true;
      else if (critical && (!Type_Is(type, "PLTE") || taken))
        // An unknown critical chunk, a second header, or a palette after the pixels: no reader
        // may pass it by.
        return fail();
    }
    at += std::size_t(length) + 12;
  }
  if (!first_Pixels) return std::nullopt;
  const unsigned char* compressed = joined.empty() ? first_Pixels : joined.data();
  if (!joined.empty()) compressed_Size = joined.size();

  const std::size_t bpp = alpha ? 4 : 3;
  const std::size_t row_Bytes = std::size_t(width) * bpp;
  const std::size_t stride = row_Bytes + 1;  // each row starts with its filter byte
  const std::size_t raw_Size = stride * height;
  // Deflate packs at most 258 bytes into a little over two bits: fewer compressed bytes than that
  // cannot hold the image, and its buffer is not even made.
  if (raw_Size / 1032 > compressed_Size + 1) return QImage();
  // The pixels are inflated straight into the memory of the image they become, at its end: an
  // inflated row takes a byte more than its pixels with alpha, and a quarter less and a byte more
  // without, so the memory holds the larger of the two. Each row then becomes pixels where the
  // image keeps them, from the top: a row's pixels end before the next row's inflated bytes start,
  // and each pixel is written only after the bytes it comes from were read. The row a filter looks
  // up to is kept aside before it is written over. The image's memory is the only memory the decode
  // touches afresh.
  const std::size_t pixel_Row_Bytes = std::size_t(width) * 4;
  const std::size_t memory_Size = std::max(raw_Size, pixel_Row_Bytes * height);
  struct Free {
    void operator()(unsigned char* p) const { std::free(p); }
  };
  std::unique_ptr<unsigned char, Free> memory(static_cast<unsigned char*>(std::malloc(memory_Size)));
  if (!memory) return QImage();
  unsigned char* raw = memory.get() + (memory_Size - raw_Size);
  libdeflate_decompressor* inflater = Inflater();
  if (!inflater) return QImage();
  std::size_t inflated = 0;
  const libdeflate_result r =
      libdeflate_zlib_decompress(inflater, compressed, compressed_Size, raw, raw_Size, &inflated);
  // More data than the image holds: other readers pass the rest by, so Qt's reader decides.
  if (r == LIBDEFLATE_INSUFFICIENT_SPACE) return std::nullopt;
  if (r != LIBDEFLATE_SUCCESS || inflated != raw_Size) return QImage();

  unsigned char* const base = memory.get();
  QImage image(base, int(width), int(height), qsizetype(pixel_Row_Bytes),
               alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32, [](void* p) { std::free(p); }, base);
  if (image.isNull()) return QImage();
  memory.release();  // the image's now
  std::vector<unsigned char> above(row_Bytes, 0);  // the row above, unfiltered (zeros above the first)
  for (std::uint32_t y = 0; y < height; ++y) {
    unsigned char* row = raw + std::size_t(y) * stride;
    unsigned char* pixels = row + 1;
    if (!Unfilter(row[0], pixels, above.data(), row_Bytes, bpp)) return QImage();
    // The next row's filter byte still stands: Up, Average and Paeth look at this row.
    if (y + 1 < height && row[stride] >= 2) std::memcpy(above.data(), pixels, row_Bytes);
    auto* out = reinterpret_cast<QRgb*>(base + std::size_t(y) * pixel_Row_Bytes);
    if (alpha) {
      Premultiply_Row(pixels, out, width);
    } else {
      for (std::uint32_t x = 0; x < width; ++x) {
        const unsigned char* p = pixels + std::size_t(x) * 3;
        out[x] = 0xff000000u | (QRgb(p[0]) << 16) | (QRgb(p[1]) << 8) | p[2];
      }
    }
  }
  return image;
}

}  // namespace skin
