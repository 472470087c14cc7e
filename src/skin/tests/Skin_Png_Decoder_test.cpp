// The PNG decoder for skin art: for the PNG forms it takes it gives exactly the pixels and format
// Qt's reader gives after conversion to the drawable form; other files are left to Qt's reader;
// damaged files fail, and files other readers accept with a warning are left to Qt's reader.
#include <gtest/gtest.h>
#include <libdeflate.h>
#include <png.h>

#include <QImageReader>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>

#include "skin/Skin_Cached_Chromakey.h"
#include "skin/Skin_Png_Decoder.h"
#include "support/TempFolder.h"

namespace {

using skin::Skin_Png_Decoder;

// Writes `rows` (RGBA or RGB bytes per pixel, as `channels` says) as a PNG with the given filter
// and interlacing.
void Write_Png(const std::string& path, int w, int h, int channels, const std::vector<unsigned char>& pixels,
               int filter = PNG_FILTER_NONE, int interlace = PNG_INTERLACE_NONE, bool transparency_Chunk = false,
               std::size_t chunk_Bytes = 8192) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  // A failed assertion returns from this helper alone, so the calling test still runs on and meets
  // a missing file.
  ASSERT_TRUE(f);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  png_set_IHDR(png, info, w, h, 8, channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, interlace,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // The key makes one RGB colour, (10, 20, 30), stand for clear pixels. It has to be set before
  // png_write_info, which writes the chunks that come ahead of the pixels.
  if (transparency_Chunk) {
    png_color_16 key{};
    key.red = 10, key.green = 20, key.blue = 30;
    png_set_tRNS(png, info, nullptr, 0, &key);
  }
  png_set_filter(png, PNG_FILTER_TYPE_BASE, filter);
  // Caps the length of each IDAT chunk, so a small value splits the same compressed stream over
  // many chunks. It must be set before the first row is written.
  png_set_compression_buffer_size(png, chunk_Bytes);
  png_write_info(png, info);
  // libpng answers 7 for Adam7 and 1 without interlacing. The full rows are handed over again in
  // each pass, and libpng picks the pixels that belong to it.
  const int passes = png_set_interlace_handling(png);
  for (int pass = 0; pass < passes; ++pass)
    for (int y = 0; y < h; ++y) png_write_row(png, pixels.data() + std::size_t(y) * w * channels);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
}

// Random bytes that repeat for the same seed, so a failing case can be run again with the same
// pixels. The alpha option takes the bytes as RGBA and is of no use for three channels.
std::vector<unsigned char> Noise(int count, unsigned seed, bool some_Opaque_Alpha) {
  std::mt19937 random(seed);
  std::vector<unsigned char> v(static_cast<std::size_t>(count));
  for (auto& b : v) b = static_cast<unsigned char>(random());
  // Alpha bytes sit at 3, 7, 11 and so on. Byte 3 divides by 3 and turns opaque, byte 35 divides
  // by 5 and turns clear, byte 7 keeps its noise; byte 15 divides by both and is opaque, as 3 is
  // tried first.
  if (some_Opaque_Alpha)
    for (std::size_t i = 3; i < v.size(); i += 4) v[i] = i % 3 == 0 ? 255 : i % 5 == 0 ? 0 : v[i];
  return v;
}

// RGBA noise whose alpha comes in runs, as in drawn art: opaque runs, clear runs and runs of partial
// alpha, of lengths that do and do not line up with groups of four pixels.
std::vector<unsigned char> Art_Like(int w, int h, unsigned seed) {
  std::vector<unsigned char> v = Noise(w * h * 4, seed, false);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Run lengths go from 3 to 8 with the row, and adding y shifts where they start. Row 0 has x
      // 0–2 opaque, 3–5 clear and 6–8 noisy; in row 1 runs are 4 long, but the first shows just 3
      // pixels because it starts one pixel early.
      const int run = (x + y) / (3 + y % 6);
      unsigned char& a = v[(std::size_t(y) * w + x) * 4 + 3];
      a = run % 3 == 0 ? 255 : run % 3 == 1 ? 0 : a;
    }
  return v;
}

// What the cache made of a file before this decoder: Qt's reading in the drawable form.
QImage Through_Qt(const std::string& path) {
  return skin::Skin_Cached_Chromakey::Drawable_Form(QImageReader(QString::fromStdString(path)).read());
}

// Each case is written by libpng and read twice, by the decoder and by Qt, and the two images must
// be equal. The sizes and filters vary so that filters meet first rows, single columns and widths
// that are not multiples of four.
TEST(SkinPngDecoder, GivesQtsPixelsForTheFormsItTakes) {
  testsupport::TempFolder folder;
  struct Case {
    const char* name;
    int w, h, channels, filter;
    bool art_Like = false;
    std::size_t chunk_Bytes = 8192;  // the writer's pixel chunks are at most this long
  } cases[] = {{"rgba-none", 37, 11, 4, PNG_FILTER_NONE},   {"rgba-paeth", 64, 9, 4, PNG_FILTER_PAETH},
               {"rgba-all", 5, 40, 4, PNG_ALL_FILTERS},    {"rgb-none", 33, 7, 3, PNG_FILTER_NONE},
               {"rgb-sub", 8, 8, 3, PNG_FILTER_SUB},       {"one-pixel", 1, 1, 4, PNG_FILTER_NONE},
               {"rgba-up", 9, 6, 4, PNG_FILTER_UP},        {"rgba-average", 9, 6, 4, PNG_FILTER_AVG},
               {"rgb-paeth", 7, 9, 3, PNG_FILTER_PAETH},   {"rgb-average", 7, 9, 3, PNG_FILTER_AVG},
               {"alpha-runs", 61, 23, 4, PNG_FILTER_NONE, true},
               {"alpha-runs-filtered", 64, 17, 4, PNG_ALL_FILTERS, true},
               {"many-pixel-chunks", 90, 40, 4, PNG_ALL_FILTERS, true, 300},
               {"rgba-all-window-wide", 442, 120, 4, PNG_ALL_FILTERS, true},
               {"rgba-paeth-tall", 19, 300, 4, PNG_FILTER_PAETH},
               {"rgb-all-tall", 110, 300, 3, PNG_ALL_FILTERS},
               {"rgb-one-column", 1, 50, 3, PNG_ALL_FILTERS}};
  unsigned seed = 1;
  for (const auto& c : cases) {
    const std::string path = folder.path() + "/" + c.name + ".png";
    // One branch of the choice runs, so the seed moves on once a case and no two cases share their
    // noise.
    Write_Png(path, c.w, c.h, c.channels,
              c.art_Like ? Art_Like(c.w, c.h, seed++) : Noise(c.w * c.h * c.channels, seed++, c.channels == 4),
              c.filter, PNG_INTERLACE_NONE, false, c.chunk_Bytes);
    const auto decoded = Skin_Png_Decoder::Decode(path);
    // An empty result would mean the file was left to Qt's reader, which is wrong for these forms.
    // Stopping here also keeps the lines below from dereferencing nothing.
    ASSERT_TRUE(decoded) << c.name;
    const QImage want = Through_Qt(path);
    // Compared apart from the pixels, so that a wrong format shows as its own failure with both
    // values.
    EXPECT_EQ(decoded->format(), want.format()) << c.name;
    EXPECT_EQ(*decoded, want) << c.name;
  }
}

// Here the answer must be an empty result, not a null image: empty sends the caller to Qt's
// reader, while a null image means the art is damaged.
TEST(SkinPngDecoder, LeavesOtherFilesToQtsReader) {
  testsupport::TempFolder folder;
  const auto pixels = Noise(6 * 6 * 4, 7, true);
  const std::string interlaced = folder.path() + "/interlaced.png", keyed = folder.path() + "/trns.png",
                    gray = folder.path() + "/gray.png", bmp = folder.path() + "/art.bmp",
                    text = folder.path() + "/text.png";
  Write_Png(interlaced, 6, 6, 4, pixels, PNG_FILTER_NONE, PNG_INTERLACE_ADAM7);
  Write_Png(keyed, 6, 6, 3, Noise(6 * 6 * 3, 8, false), PNG_FILTER_NONE, PNG_INTERLACE_NONE, true);
  QImage g(5, 5, QImage::Format_Grayscale8);
  g.fill(90);
  // The saves are asserted because a missing file is refused as well, so a save that failed
  // unnoticed would let the check below pass for the wrong reason.
  ASSERT_TRUE(g.save(QString::fromStdString(gray)));
  ASSERT_TRUE(QImage(4, 4, QImage::Format_RGB32).save(QString::fromStdString(bmp)));
  // Just the first four bytes of the PNG signature are right. The temporary stream closes at the
  // end of the statement, so the text is on disk before the loop reads it.
  std::ofstream(text) << "\x89PNG but nothing after it";
  for (const std::string& path : {interlaced, keyed, gray, bmp, text, folder.path() + "/missing.png"})
    EXPECT_FALSE(Skin_Png_Decoder::Decode(path)) << path;
}

// A PNG file as its chunks, to be damaged and written out again.
struct Chunk {
  // Neither length nor checksum is kept: Write_Chunks works both out from the type and body, so an
  // edited chunk is consistent again unless `wrong_Checksum` asks otherwise.
  std::string type;
  std::vector<unsigned char> body;
  bool wrong_Checksum = false;
};

// Expects a well-formed file, since the lengths are taken as they stand. The stored checksums are
// dropped.
std::vector<Chunk> Read_Chunks(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<Chunk> chunks;
  // Chunks start after the 8 signature bytes, and each takes 12 bytes besides its body: length,
  // type and checksum. An IHDR body of 13 bytes puts the next chunk at 8 + 13 + 12 = 33.
  for (std::size_t at = 8; at + 12 <= bytes.size();) {
    const std::size_t length = (std::size_t(bytes[at]) << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3];
    chunks.push_back({std::string(bytes.begin() + long(at) + 4, bytes.begin() + long(at) + 8),
                      std::vector<unsigned char>(bytes.begin() + long(at) + 8, bytes.begin() + long(at + 8 + length))});
    at += length + 12;
  }
  return chunks;
}

void Write_Chunks(const std::string& path, const std::vector<Chunk>& chunks) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write("\x89PNG\r\n\x1a\n", 8);
  auto word = [&](std::uint32_t v) {
    const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    out.write(b, 4);
  };
  for (const Chunk& c : chunks) {
    // The checksum covers type and body but not the length, so those two are joined first and the
    // length is written by itself.
    std::vector<unsigned char> checked(c.type.begin(), c.type.end());
    checked.insert(checked.end(), c.body.begin(), c.body.end());
    word(std::uint32_t(c.body.size()));
    out.write(reinterpret_cast<const char*>(checked.data()), std::streamsize(checked.size()));
    // Flipping the lowest bit of the right checksum makes sure that the stored one is wrong.
    word(std::uint32_t(libdeflate_crc32(0, checked.data(), checked.size())) ^ (c.wrong_Checksum ? 1u : 0u));
  }
}

// A PNG of `w` × `h` RGBA pixels whose compressed pixels are `rows` (each row its filter byte and
// its pixel bytes) as given, well formed or not.
void Write_Raw_Png(const std::string& path, std::uint32_t w, std::uint32_t h, const std::vector<unsigned char>& rows) {
  libdeflate_compressor* compressor = libdeflate_alloc_compressor(6);
  // The buffer starts at the worst-case size, so the compression has room whatever the rows hold,
  // and is then cut to the bytes really used.
  std::vector<unsigned char> packed(libdeflate_zlib_compress_bound(compressor, rows.size()));
  packed.resize(libdeflate_zlib_compress(compressor, rows.data(), rows.size(), packed.data(), packed.size()));
  libdeflate_free_compressor(compressor);
  // Width and height go in as big-endian words, followed by bit depth 8, colour type 6 (RGBA) and
  // zeros for compression, filter method and no interlacing.
  const std::vector<unsigned char> header = {
      static_cast<unsigned char>(w >> 24), static_cast<unsigned char>(w >> 16), static_cast<unsigned char>(w >> 8),
      static_cast<unsigned char>(w), static_cast<unsigned char>(h >> 24), static_cast<unsigned char>(h >> 16),
      static_cast<unsigned char>(h >> 8), static_cast<unsigned char>(h), 8, 6, 0, 0, 0};
  Write_Chunks(path, {{"IHDR", header}, {"IDAT", packed}, {"IEND", {}}});
}

std::vector<unsigned char> Raw_Rows(std::uint32_t w, std::uint32_t h, unsigned char filter) {
  std::vector<unsigned char> rows = Noise(int(h * (w * 4 + 1)), 11, false);
  // A row is w * 4 + 1 bytes, its filter byte first. For a width of 6 that byte lies at 0, 25, 50
  // and so on, where it replaces the noise; PNG defines filters 0 to 4.
  for (std::uint32_t y = 0; y < h; ++y) rows[y * (w * 4 + 1)] = filter;
  return rows;
}

TEST(SkinPngDecoder, DamagedArtFails) {
  testsupport::TempFolder folder;
  const std::string path = folder.path() + "/art.png";
  auto write_Art = [&] { Write_Png(path, 40, 30, 4, Noise(40 * 30 * 4, 3, true), PNG_FILTER_PAETH, PNG_INTERLACE_NONE, false, 1000); };
  write_Art();
  const auto size = std::filesystem::file_size(path);
  const std::vector<Chunk> good = Read_Chunks(path);
  // The cases damage the second pixel chunk, and need another after it so that a chunk removed or
  // put in there breaks the middle of the stream.
  ASSERT_GE(std::count_if(good.begin(), good.end(), [](const Chunk& c) { return c.type == "IDAT"; }), 3);
  // Works on a copy of the intact chunks and computes lengths and checksums anew, so the change
  // asked for is the sole damage.
  auto damaged = [&](const std::function<void(std::vector<Chunk>&)>& change) {
    std::vector<Chunk> chunks = good;
    change(chunks);
    Write_Chunks(path, chunks);
  };
  // Finds the nth pixel chunk, counting from 0. `n` goes down at IDAT chunks alone, because &&
  // skips the decrement for other types.
  auto pixel_Chunk = [](std::vector<Chunk>& chunks, int n) {
    return std::find_if(chunks.begin(), chunks.end(), [&](const Chunk& c) { return c.type == "IDAT" && n-- == 0; });
  };
  struct Case {
    const char* what;
    std::function<void()> damage;
  } cases[] = {
      {"cut short", [&] { std::filesystem::resize_file(path, size / 2); }},
      {"pixel data changed", [&] {
         // Opening for both reading and writing keeps the contents; writing alone would empty the
         // file.
         std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
         f.seekp(std::streamoff(size / 2));
         f.put('\x5a').put('\xa5').put('\x5a');
       }},
      {"pixel chunk's checksum wrong", [&] { damaged([&](auto& c) { pixel_Chunk(c, 1)->wrong_Checksum = true; }); }},
      {"compressed pixels changed under a right checksum", [&] {
         damaged([&](auto& c) {
           auto& body = pixel_Chunk(c, 1)->body;
           // Xor with a value other than zero changes each of the eight bytes. The checksum is
           // right again afterwards, so the damage has to be noticed in the compressed data
           // itself.
           for (std::size_t i = body.size() / 3; i < body.size() / 3 + 8; ++i) body[i] ^= 0x5a;
         });
       }},
      {"a pixel chunk missing", [&] { damaged([&](auto& c) { c.erase(pixel_Chunk(c, 1)); }); }},
      {"no end chunk", [&] { damaged([](auto& c) { c.pop_back(); }); }},
      {"pixel chunks apart", [&] { damaged([&](auto& c) { c.insert(pixel_Chunk(c, 1), Chunk{"tEXt", {'a', 0, 'b'}}); }); }},
      {"unknown critical chunk", [&] { damaged([](auto& c) { c.insert(c.end() - 1, Chunk{"ABCD", {1, 2, 3}}); }); }},
      {"unknown filter", [&] { Write_Raw_Png(path, 6, 4, Raw_Rows(6, 4, 5)); }},
      {"too few rows", [&] { Write_Raw_Png(path, 6, 4, Raw_Rows(6, 3, 0)); }},
  };
  for (const auto& c : cases) {
    // The case before left the file damaged, so the art is written afresh.
    write_Art();
    c.damage();
    const auto decoded = Skin_Png_Decoder::Decode(path);
    ASSERT_TRUE(decoded) << c.what << ": the header still reads, so the decoder takes the file";
    EXPECT_TRUE(decoded->isNull()) << c.what;
  }
}

TEST(SkinPngDecoder, LeavesPixelsBeyondTheImageToQtsReader) {
  testsupport::TempFolder folder;
  const std::string path = folder.path() + "/art.png";
  // A fifth row of pixels the header does not count: readers pass it by with a warning.
  Write_Raw_Png(path, 6, 4, Raw_Rows(6, 5, 0));
  EXPECT_FALSE(Skin_Png_Decoder::Decode(path));
  // Qt's reader must still give an image, or leaving the file to it would lose the art.
  EXPECT_FALSE(Through_Qt(path).isNull());
}

TEST(SkinPngDecoder, DecodesFromBytesAsFromTheFile) {
  testsupport::TempFolder folder;
  const std::string path = folder.path() + "/art.png";
  Write_Png(path, 13, 5, 4, Art_Like(13, 5, 4), PNG_ALL_FILTERS);
  std::ifstream in(path, std::ios::binary);
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto from_Bytes = Skin_Png_Decoder::Decode_Bytes(bytes.data(), bytes.size());
  ASSERT_TRUE(from_Bytes);
  EXPECT_EQ(*from_Bytes, Through_Qt(path));
  // Every prefix of the file is refused or fails; none is read beyond its end.
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    // Each prefix gets a vector of its own size, so a read past the end would leave the vector's
    // contents instead of finding the rest of the file there.
    const std::vector<unsigned char> prefix(bytes.begin(), bytes.begin() + long(n));
    const auto cut = Skin_Png_Decoder::Decode_Bytes(prefix.data(), prefix.size());
    EXPECT_TRUE(!cut || cut->isNull()) << n;
  }
}

}  // namespace
