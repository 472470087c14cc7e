// Chroma-key art: art without alpha loses exactly its key-colour pixels; art with alpha is kept.
#include <gtest/gtest.h>

#include "skin/Skin_Cached_Chromakey.h"
#include "support/Skin_Test_Support.h"

using Key = skin::Skin_Cached_Chromakey::Key_Color;

namespace {

// A 4 × 2 strip: pure green, almost green, the explicit key colour, white; then black, green,
// red, blue.
QImage Strip() {
  QImage image(4, 2, QImage::Format_RGB32);
  const QColor row0[] = {QColor(0, 255, 0), QColor(0, 254, 0), QColor(200, 10, 10), Qt::white};
  const QColor row1[] = {Qt::black, QColor(0, 255, 0), Qt::red, Qt::blue};
  for (int x = 0; x < 4; ++x) image.setPixelColor(x, 0, row0[x]), image.setPixelColor(x, 1, row1[x]);
  return image;
}

// Every pixel of `out` equals `in`'s, except that pixels of the key colour are fully transparent.
void Expect_Keyed(const QImage& in, const QImage& out, QRgb key) {
  ASSERT_EQ(in.size(), out.size());
  for (int y = 0; y < in.height(); ++y)
    for (int x = 0; x < in.width(); ++x) {
      QRgb src = in.pixel(x, y), dst = out.pixel(x, y);
      if ((src & 0xFFFFFF) == (key & 0xFFFFFF)) {
        EXPECT_EQ(qAlpha(dst), 0) << x << "," << y;
      } else {
        EXPECT_EQ(qAlpha(dst), 255) << x << "," << y;
        EXPECT_EQ(dst & 0xFFFFFF, src & 0xFFFFFF) << x << "," << y;
      }
    }
}

TEST(ChromaKeyLoading, KeyPixelsBecomeTransparentExactly) {
  skintest::Fake_Controller controller;
  skintest::Temp_Bundle bundle;
  const std::string bmp = bundle.Write_Image("art/strip.bmp", Strip());
  skin::Skin_Cached_Chromakey cache;
  struct Case {
    Key key;
    QRgb rgb;
  } cases[] = {{Key{0, 255, 0}, qRgb(0, 255, 0)}, {Key{200, 10, 10}, qRgb(200, 10, 10)}};
  for (const auto& c : cases) {
    QImage out = cache.Load_Bitmap_From_Path_Converting_Chromakey(bmp, c.key);
    ASSERT_FALSE(out.isNull());
    EXPECT_TRUE(out.hasAlphaChannel());
    Expect_Keyed(Strip(), out, c.rgb);
  }
}

TEST(ChromaKeyLoading, ArtWithAlphaIsUnchanged) {
  skintest::Fake_Controller controller;
  skintest::Temp_Bundle bundle;
  QImage withAlpha = Strip().convertToFormat(QImage::Format_ARGB32);
  withAlpha.setPixel(3, 1, qRgba(0, 0, 255, 128));
  const std::string png = bundle.Write_Image("art/alpha.png", withAlpha);
  skin::Skin_Cached_Chromakey cache;
  QImage out = cache.Load_Bitmap_From_Path_Converting_Chromakey(png, Key{});
  ASSERT_FALSE(out.isNull());
  EXPECT_EQ(out.pixel(0, 0), qRgba(0, 255, 0, 255)) << "green pixels of art with alpha stay green";
  EXPECT_EQ(qAlpha(out.pixel(3, 1)), 128);
}

TEST(ChromaKeyLoading, MissingArtAndGrayscaleArt) {
  skintest::Fake_Controller controller;
  skintest::Temp_Bundle bundle;
  skin::Skin_Cached_Chromakey cache;
  const std::string missing = bundle.Resources() + "/art/none.png";
  EXPECT_TRUE(cache.Load_Bitmap_From_Path_Converting_Chromakey(missing, Key{}).isNull());
  EXPECT_TRUE(controller.Logged("Load_Bitmap_From_Path_Converting_Chromakey : note : artwork not loadable using this path : '" +
                                missing + "'"));
  QImage gray(3, 1, QImage::Format_Grayscale8);
  gray.fill(200);
  const std::string grayPath = bundle.Write_Image("art/gray.png", gray);
  QImage out = cache.Load_Bitmap_From_Path_Converting_Chromakey(grayPath, Key{});
  ASSERT_FALSE(out.isNull());
  EXPECT_EQ(out.pixel(1, 0), qRgba(200, 200, 200, 255));
  EXPECT_TRUE(controller.Logged("strange problem :alpha mask failed to clip using fast code for item " + grayPath));
}

TEST(ChromaKeyLoading, DecodedArtIsUsedAsGiven) {
  skintest::Fake_Controller controller;
  skin::Skin_Cached_Chromakey cache;
  QImage decoded = Strip();
  QImage out = cache.Load_Bitmap_From_Path_Converting_Chromakey("/nonexistent/ignored.bmp", &decoded, Key{});
  Expect_Keyed(Strip(), out, qRgb(0, 255, 0));
}

}  // namespace
