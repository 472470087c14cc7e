// The PNG decoder for skin art: for the PNG forms it takes it gives exactly the pixels and format
// Qt's reader gives after conversion to the drawable form; other files are left to Qt's reader;
// damaged files fail.
#include <gtest/gtest.h>
#include <png.h>

#include <QImageReader>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "skin/Skin_Cached_Chromakey.h"
#include "skin/Skin_Png_Decoder.h"
#include "support/TempFolder.h"

namespace {

using skin::Skin_Png_Decoder;

// Writes `rows` (RGBA or RGB bytes per pixel, as `channels` says) as a PNG with the given filter
// and interlacing.
void Write_Png(const std::string& path, int w, int h, int channels, const std::vector<unsigned char>& pixels,
               int filter = PNG_FILTER_NONE, int interlace = PNG_INTERLACE_NONE, bool transparency_Chunk = false) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_TRUE(f);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  png_set_IHDR(png, info, w, h, 8, channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, interlace,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (transparency_Chunk) {
    png_color_16 key{};
    key.red = 10, key.green = 20, key.blue = 30;
    png_set_tRNS(png, info, nullptr, 0, &key);
  }
  png_set_filter(png, PNG_FILTER_TYPE_BASE, filter);
  png_write_info(png, info);
  const int passes = png_set_interlace_handling(png);
  for (int pass = 0; pass < passes; ++pass)
    for (int y = 0; y < h; ++y) png_write_row(png, pixels.data() + std::size_t(y) * w * channels);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
}

std::vector<unsigned char> Noise(int count, unsigned seed, bool some_Opaque_Alpha) {
  std::mt19937 random(seed);
  std::vector<unsigned char> v(static_cast<std::size_t>(count));
  for (auto& b : v) b = static_cast<unsigned char>(random());
  if (some_Opaque_Alpha)
    for (std::size_t i = 3; i < v.size(); i += 4) v[i] = i % 3 == 0 ? 255 : i % 5 == 0 ? 0 : v[i];
  return v;
}

// What the cache made of a file before this decoder: Qt's reading in the drawable form.
QImage Through_Qt(const std::string& path) {
  return skin::Skin_Cached_Chromakey::Drawable_Form(QImageReader(QString::fromStdString(path)).read());
}

TEST(SkinPngDecoder, GivesQtsPixelsForTheFormsItTakes) {
  testsupport::TempFolder folder;
  struct Case {
    const char* name;
    int w, h, channels, filter;
  } cases[] = {{"rgba-none", 37, 11, 4, PNG_FILTER_NONE},   {"rgba-paeth", 64, 9, 4, PNG_FILTER_PAETH},
               {"rgba-all", 5, 40, 4, PNG_ALL_FILTERS},    {"rgb-none", 33, 7, 3, PNG_FILTER_NONE},
               {"rgb-sub", 8, 8, 3, PNG_FILTER_SUB},       {"one-pixel", 1, 1, 4, PNG_FILTER_NONE}};
  unsigned seed = 1;
  for (const auto& c : cases) {
    const std::string path = folder.path() + "/" + c.name + ".png";
    Write_Png(path, c.w, c.h, c.channels, Noise(c.w * c.h * c.channels, seed++, c.channels == 4));
    const auto decoded = Skin_Png_Decoder::Decode(path);
    ASSERT_TRUE(decoded) << c.name;
    const QImage want = Through_Qt(path);
    EXPECT_EQ(decoded->format(), want.format()) << c.name;
    EXPECT_EQ(*decoded, want) << c.name;
  }
}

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
  ASSERT_TRUE(g.save(QString::fromStdString(gray)));
  ASSERT_TRUE(QImage(4, 4, QImage::Format_RGB32).save(QString::fromStdString(bmp)));
  std::ofstream(text) << "\x89PNG but nothing after it";
  for (const std::string& path : {interlaced, keyed, gray, bmp, text, folder.path() + "/missing.png"})
    EXPECT_FALSE(Skin_Png_Decoder::Decode(path)) << path;
}

TEST(SkinPngDecoder, DamagedArtFails) {
  testsupport::TempFolder folder;
  const std::string path = folder.path() + "/art.png";
  Write_Png(path, 40, 30, 4, Noise(40 * 30 * 4, 3, true), PNG_FILTER_PAETH);
  const auto size = std::filesystem::file_size(path);
  struct Case {
    const char* what;
    std::function<void()> damage;
  } cases[] = {
      {"cut short", [&] { std::filesystem::resize_file(path, size / 2); }},
      {"pixel data changed", [&] {
         std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
         f.seekp(std::streamoff(size / 2));
         f.put('\x5a').put('\xa5').put('\x5a');
       }},
  };
  for (const auto& c : cases) {
    Write_Png(path, 40, 30, 4, Noise(40 * 30 * 4, 3, true), PNG_FILTER_PAETH);
    c.damage();
    const auto decoded = Skin_Png_Decoder::Decode(path);
    ASSERT_TRUE(decoded) << c.what << ": the header still reads, so the decoder takes the file";
    EXPECT_TRUE(decoded->isNull()) << c.what;
  }
}

}  // namespace
