// Chroma-key art: art without alpha loses exactly its key-colour pixels; art with alpha is kept.
// The skin load's art cache: one decode per file version shared by every caller, one keyed form per
// key colour, released on demand.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>
#include <vector>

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

// The key conversion pixel by pixel, from each input format the decoder hands out.
TEST(ChromaKeyConversion, ExactKeyColourOnlyAndOtherAlphaKept) {
  struct Case {
    const char* what;
    QImage::Format format;
    QRgb in;  // unpremultiplied
    Key key;
    QRgb out;  // unpremultiplied; alpha 0 means transparent whatever the colour
  } cases[] = {
      {"key colour", QImage::Format_RGB32, qRgb(0, 255, 0), Key{}, 0},
      {"one step off in green", QImage::Format_RGB32, qRgb(0, 254, 0), Key{}, qRgb(0, 254, 0)},
      {"one step off in red", QImage::Format_RGB32, qRgb(1, 255, 0), Key{}, qRgb(1, 255, 0)},
      {"one step off in blue", QImage::Format_RGB32, qRgb(0, 255, 1), Key{}, qRgb(0, 255, 1)},
      {"another colour", QImage::Format_RGB32, qRgb(20, 40, 60), Key{}, qRgb(20, 40, 60)},
      {"own key colour", QImage::Format_RGB32, qRgb(200, 10, 10), Key{200, 10, 10}, 0},
      {"green under an own key", QImage::Format_RGB32, qRgb(0, 255, 0), Key{200, 10, 10}, qRgb(0, 255, 0)},
      {"24-bit key colour", QImage::Format_RGB888, qRgb(0, 255, 0), Key{}, 0},
      {"24-bit near colour", QImage::Format_RGB888, qRgb(0, 255, 2), Key{}, qRgb(0, 255, 2)},
      {"translucent key colour", QImage::Format_ARGB32, qRgba(0, 255, 0, 128), Key{}, 0},
      {"translucent other colour", QImage::Format_ARGB32, qRgba(255, 0, 0, 128), Key{}, qRgba(255, 0, 0, 128)},
      {"opaque other colour", QImage::Format_ARGB32, qRgba(10, 20, 30, 255), Key{}, qRgba(10, 20, 30, 255)},
      {"premultiplied key colour", QImage::Format_ARGB32_Premultiplied, qRgba(0, 255, 0, 255), Key{}, 0},
      {"premultiplied translucent", QImage::Format_ARGB32_Premultiplied, qRgba(0, 0, 255, 64), Key{},
       qRgba(0, 0, 255, 64)},
  };
  for (const auto& c : cases) {
    QImage in(3, 2, c.format);
    in.fill(QColor::fromRgba(c.in));
    const QImage out = skin::Skin_Cached_Chromakey::Mask_Key_Colour(in, c.key);
    ASSERT_EQ(out.size(), in.size()) << c.what;
    EXPECT_EQ(out.format(), QImage::Format_ARGB32_Premultiplied) << c.what;
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) {
        const QRgb got = qUnpremultiply(out.pixel(x, y));  // pixel() answers premultiplied values here
        EXPECT_EQ(qAlpha(got), qAlpha(c.out)) << c.what;
        if (qAlpha(c.out) == 255) EXPECT_EQ(got, c.out) << c.what;
        // Translucent colours come back through premultiplication: within one step.
        if (qAlpha(c.out) != 0 && qAlpha(c.out) != 255)
          for (int shift : {0, 8, 16}) EXPECT_NEAR(int((got >> shift) & 0xFF), int((c.out >> shift) & 0xFF), 2) << c.what;
      }
  }
  EXPECT_TRUE(skin::Skin_Cached_Chromakey::Mask_Key_Colour(QImage(), Key{}).isNull());
}

// A strip wider than a few pixels: every row and column is converted (no stride mistakes).
TEST(ChromaKeyConversion, WholeImageWithPaddedRows) {
  QImage in(13, 7, QImage::Format_RGB888);  // 39-byte rows, padded to 40
  for (int y = 0; y < in.height(); ++y)
    for (int x = 0; x < in.width(); ++x) in.setPixelColor(x, y, (x + y) % 3 == 0 ? QColor(0, 255, 0) : QColor(x * 10, y * 20, 90));
  const QImage out = skin::Skin_Cached_Chromakey::Mask_Key_Colour(in, Key{});
  for (int y = 0; y < in.height(); ++y)
    for (int x = 0; x < in.width(); ++x)
      EXPECT_EQ(out.pixel(x, y), (x + y) % 3 == 0 ? 0u : qRgb(x * 10, y * 20, 90)) << x << "," << y;
}

TEST(SkinArtCache, SameFileAndKeyShareOneDecodeOtherKeysAreDistinct) {
  skintest::Fake_Controller controller;
  skintest::Temp_Bundle bundle;
  const std::string bmp = bundle.Write_Image("art/strip.bmp", Strip());
  // The same file under another spelling of its path.
  const std::string other = bundle.Resources() + "/art/../art/./strip.bmp";
  skin::Skin_Cached_Chromakey cache;
  const QImage a = cache.Load_Bitmap_From_Path_Converting_Chromakey(bmp, Key{});
  const QImage b = cache.Load_Bitmap_From_Path_Converting_Chromakey(other, Key{});
  ASSERT_FALSE(a.isNull());
  EXPECT_EQ(a.cacheKey(), b.cacheKey()) << "one decode and one keying, shared";
  EXPECT_EQ(cache.Cached_Art_File_Count(), 1u);
  const QImage red = cache.Load_Bitmap_From_Path_Converting_Chromakey(bmp, Key{200, 10, 10});
  EXPECT_NE(red.cacheKey(), a.cacheKey()) << "another key colour is another image";
  Expect_Keyed(Strip(), red, qRgb(200, 10, 10));
  Expect_Keyed(Strip(), a, qRgb(0, 255, 0));
  EXPECT_EQ(cache.Load_Bitmap_From_Path_Converting_Chromakey(bmp, Key{200, 10, 10}).cacheKey(), red.cacheKey());
  const QImage plain = cache.Load_Drawable_Art(bmp);
  EXPECT_EQ(plain.cacheKey(), cache.Load_Drawable_Art(other).cacheKey());
  EXPECT_EQ(plain.pixel(0, 0), qRgb(0, 255, 0)) << "unkeyed art keeps its key colour";
  EXPECT_EQ(cache.Cached_Art_File_Count(), 1u);
}

TEST(SkinArtCache, ArtComesInThePaintersFormat) {
  skintest::Fake_Controller controller;
  skintest::Temp_Bundle bundle;
  QImage withAlpha = Strip().convertToFormat(QImage::Format_ARGB32);
  withAlpha.setPixel(3, 1, qRgba(0, 0, 255, 128));
  const std::string alpha = bundle.Write_Image("art/alpha.png", withAlpha);
  const std::string opaque = bundle.Write_Image("art/opaque.png", Strip());
  skin::Skin_Cached_Chromakey cache;
  EXPECT_EQ(cache.Load_Drawable_Art(alpha).format(), QImage::Format_ARGB32_Premultiplied);
  EXPECT_EQ(cache.Load_Drawable_Art(opaque).format(), QImage::Format_RGB32);
  EXPECT_EQ(cache.Load_Bitmap_From_Path_Converting_Chromakey(opaque, Key{}).format(), QImage::Format_ARGB32_Premultiplied);
  EXPECT_EQ(cache.Load_Bitmap_From_Path_Converting_Chromakey(alpha, Key{}).cacheKey(), cache.Load_Drawable_Art(alpha).cacheKey())
      << "art with alpha is not keyed: its drawable form is shared";
}

TEST(SkinArtCache, RewrittenFileIsDecodedAgain) {
  skintest::Fake_Controller controller;
  skintest::Temp_Bundle bundle;
  const std::string png = bundle.Write_Image("art/b.png", skintest::Solid(4, 4, Qt::red));
  skin::Skin_Cached_Chromakey cache;
  const QImage before = cache.Load_Drawable_Art(png);
  ASSERT_EQ(before.pixel(0, 0), qRgb(255, 0, 0));
  // Replaced by another file (a new inode, as an editor or unpacker writes it).
  const std::string fresh = bundle.Write_Image("art/b-new.png", skintest::Solid(6, 6, Qt::blue));
  std::filesystem::rename(fresh, png);
  const QImage after = cache.Load_Drawable_Art(png);
  EXPECT_EQ(after.size(), QSize(6, 6));
  EXPECT_EQ(after.pixel(0, 0), qRgb(0, 0, 255));
  EXPECT_EQ(before.pixel(0, 0), qRgb(255, 0, 0)) << "images handed out before stay as they were";
  EXPECT_EQ(cache.Cached_Art_File_Count(), 1u) << "the old version is not kept";
  std::filesystem::remove(png);
  EXPECT_TRUE(cache.Load_Drawable_Art(png).isNull()) << "a removed file is not answered from the cache";
  EXPECT_EQ(cache.Cached_Art_File_Count(), 0u);
}

TEST(SkinArtCache, ReleaseDropsEveryImage) {
  skintest::Fake_Controller controller;
  skintest::Temp_Bundle bundle;
  const std::string bmp = bundle.Write_Image("art/strip.bmp", Strip());
  skin::Skin_Cached_Chromakey cache;
  QImage keyed = cache.Load_Bitmap_From_Path_Converting_Chromakey(bmp, Key{});
  QImage plain = cache.Load_Drawable_Art(bmp);
  EXPECT_FALSE(keyed.isDetached()) << "the cache holds it too";
  EXPECT_FALSE(plain.isDetached());
  cache.Release_Cached_Art();
  EXPECT_EQ(cache.Cached_Art_File_Count(), 0u);
  EXPECT_TRUE(keyed.isDetached()) << "after the release only the caller holds the pixels";
  EXPECT_TRUE(plain.isDetached());
  Expect_Keyed(Strip(), keyed, qRgb(0, 255, 0));
}

// Dropping the art only the cache holds: a file a caller still holds in either form stays and is
// not decoded again, and its other form, which no caller has, goes (art with alpha has one form
// only) and is made again when loaded, with the same pixels and size; once the caller lets go the
// file is dropped and decoded again when loaded. Art decoded ahead and never loaded goes with the
// first drop, and still loads afterwards.
TEST(SkinArtCache, ReleaseOfUnheldArtKeepsWhatCallersHold) {
  skintest::Fake_Controller controller;
  skintest::Temp_Bundle bundle;
  QImage withAlpha = Strip().convertToFormat(QImage::Format_ARGB32);
  withAlpha.setPixel(3, 1, qRgba(0, 0, 255, 128));
  const std::string opaque = bundle.Write_Image("art/strip.bmp", Strip());
  const std::string alpha = bundle.Write_Image("art/alpha.png", withAlpha);
  const std::string ahead = bundle.Write_Image("art/ahead.png", skintest::Solid(4, 4, Qt::red));
  struct Case {
    const char* what;
    std::string path;
    bool keyed;  // the caller holds the keyed form (else the drawable form)
  };
  const Case cases[] = {{"opaque art, its keyed form held", opaque, true},
                        {"opaque art, its drawable form held", opaque, false},
                        {"art with alpha, its keyed form (the drawable form itself) held", alpha, true},
                        {"art with alpha, its drawable form held", alpha, false}};
  for (const auto& c : cases) {
    skin::Skin_Cached_Chromakey cache;
    cache.Prefetch_Art({{ahead, std::nullopt}});
    auto load = [&](bool keyed) {
      return keyed ? cache.Load_Bitmap_From_Path_Converting_Chromakey(c.path, Key{}) : cache.Load_Drawable_Art(c.path);
    };
    auto plain_Load = [&](bool keyed) {
      skin::Skin_Cached_Chromakey plain;
      return keyed ? plain.Load_Bitmap_From_Path_Converting_Chromakey(c.path, Key{}) : plain.Load_Drawable_Art(c.path);
    };
    QImage held = load(c.keyed);
    ASSERT_FALSE(held.isNull()) << c.what;
    const qint64 other_Was = load(!c.keyed).cacheKey();
    ASSERT_NE(other_Was, 0) << c.what << ": the other form, not kept";
    EXPECT_EQ(cache.Release_Unheld_Art(), 0u) << c.what;
    EXPECT_EQ(cache.Cached_Art_File_Count(), 1u) << c.what;
    EXPECT_EQ(load(c.keyed).cacheKey(), held.cacheKey()) << c.what << ": kept, not decoded again";
    {
      const auto located = cache.Locate_Art(c.path);
      ASSERT_TRUE(located) << c.what;
      EXPECT_EQ(located->size, QSize(4, 2)) << c.what;
      const QImage other = cache.Load_Located_Art(*located, c.keyed ? std::nullopt : std::optional<Key>(Key{}));
      EXPECT_EQ(other.cacheKey() != other_Was, c.path == opaque) << c.what << ": the other form, let go only where it is one";
      EXPECT_EQ(other, plain_Load(!c.keyed)) << c.what;
      EXPECT_EQ(load(c.keyed).cacheKey(), held.cacheKey()) << c.what << ": kept when the other form is made again";
    }
    EXPECT_EQ(cache.Release_Unheld_Art(), 0u) << c.what;
    const qint64 was = held.cacheKey();
    held = QImage();
    EXPECT_EQ(cache.Release_Unheld_Art(), 1u) << c.what << ": let go of";
    EXPECT_EQ(cache.Cached_Art_File_Count(), 0u) << c.what;
    const QImage again = load(c.keyed);
    EXPECT_NE(again.cacheKey(), was) << c.what << ": decoded again";
    EXPECT_EQ(again, plain_Load(c.keyed)) << c.what;
    EXPECT_EQ(cache.Load_Drawable_Art(ahead).pixel(0, 0), qRgb(255, 0, 0)) << c.what << ": art decoded ahead loads after the drop";
  }
}

// Art decoded ahead on the workers is the art a plain load gives, keyed forms and notes included.
TEST(SkinArtCache, PrefetchedArtIsTheArtALoadGives) {
  skintest::Fake_Controller controller;
  skintest::Temp_Bundle bundle;
  QImage withAlpha = Strip().convertToFormat(QImage::Format_ARGB32);
  withAlpha.setPixel(3, 1, qRgba(0, 0, 255, 128));
  QImage gray(3, 1, QImage::Format_Grayscale8);
  gray.fill(200);
  const std::string files[] = {bundle.Write_Image("art/strip.bmp", Strip()), bundle.Write_Image("art/alpha.png", withAlpha),
                               bundle.Write_Image("art/gray.png", gray)};
  const std::optional<Key> keys[] = {std::nullopt, Key{}, Key{200, 10, 10}};
  skin::Skin_Cached_Chromakey ahead;
  std::vector<skin::Skin_Cached_Chromakey::Art_Request> requests;
  for (const auto& f : files)
    for (const auto& k : keys) requests.push_back({f, k});
  requests.push_back({bundle.Resources() + "/art/missing.png", Key{}});
  ahead.Prefetch_Art(requests);
  for (const auto& f : files)
    for (const auto& k : keys) {
      skin::Skin_Cached_Chromakey plain;
      const QImage want = k ? plain.Load_Bitmap_From_Path_Converting_Chromakey(f, *k) : plain.Load_Drawable_Art(f);
      const QImage got = k ? ahead.Load_Bitmap_From_Path_Converting_Chromakey(f, *k) : ahead.Load_Drawable_Art(f);
      ASSERT_FALSE(got.isNull()) << f;
      EXPECT_EQ(got, want) << f << (k ? " keyed" : " plain");
    }
  EXPECT_EQ(controller.Count("strange problem :alpha mask failed to clip using fast code for item " + files[2]), 4)
      << "gray art is keyed (and noted) by the loading thread: twice ahead, twice plain";
  EXPECT_TRUE(ahead.Load_Drawable_Art(bundle.Resources() + "/art/missing.png").isNull());
  EXPECT_EQ(ahead.Cached_Art_File_Count(), 3u);
}

TEST(SkinArtCache, PrefetchThenFileReplacedGivesTheNewArt) {
  skintest::Fake_Controller controller;
  skintest::Temp_Bundle bundle;
  const std::string png = bundle.Write_Image("art/b.png", skintest::Solid(4, 4, Qt::red));
  skin::Skin_Cached_Chromakey cache;
  cache.Prefetch_Art({{png, std::nullopt}});
  const std::string fresh = bundle.Write_Image("art/b-new.png", skintest::Solid(5, 5, Qt::blue));
  std::filesystem::rename(fresh, png);
  const QImage got = cache.Load_Drawable_Art(png);
  EXPECT_EQ(got.size(), QSize(5, 5));
  EXPECT_EQ(got.pixel(0, 0), qRgb(0, 0, 255));
}

// Releasing or destroying the cache while its workers decode waits for them and keeps nothing.
TEST(SkinArtCache, ReleaseAndDestroyWhileDecodingAhead) {
  skintest::Fake_Controller controller;
  skintest::Temp_Bundle bundle;
  std::vector<skin::Skin_Cached_Chromakey::Art_Request> requests;
  for (int i = 0; i < 24; ++i)
    requests.push_back({bundle.Write_Image("art/big" + std::to_string(i) + ".png", skintest::Solid(300, 200, QColor(i, 0, 0))),
                        i % 2 ? std::optional<Key>(Key{}) : std::nullopt});
  for (int round = 0; round < 3; ++round) {
    skin::Skin_Cached_Chromakey cache;
    cache.Prefetch_Art(requests);
    cache.Release_Cached_Art();
    EXPECT_EQ(cache.Cached_Art_File_Count(), 0u);
    EXPECT_EQ(cache.Load_Drawable_Art(requests[5].path).pixel(0, 0), qRgb(5, 0, 0)) << "still loads after a release";
    cache.Prefetch_Art(requests);
  }  // destroyed with decoding under way
}

// Locating art sizes it without decoding (a PNG from its header, other formats through their
// reader); the located art then loads as a plain load gives it, keyed forms included.
TEST(SkinArtCache, LocatedArtIsSizedFirstAndLoadsLikeAPlainLoad) {
  skintest::Fake_Controller controller;
  skintest::Temp_Bundle bundle;
  QImage keyedArt = Strip();
  const std::string cut = bundle.Write_Image("art/cut.png", skintest::Solid(30, 20, Qt::red));
  std::filesystem::resize_file(cut, 40);
  struct Case {
    std::string path;
    std::optional<QSize> size;  // nullopt: not found or not readable as art
    bool decodes;
  } cases[] = {{bundle.Write_Image("art/strip.png", keyedArt), keyedArt.size(), true},
               {bundle.Write_Image("art/strip.bmp", keyedArt), keyedArt.size(), true},
               {bundle.Write_Image("art/wide.png", skintest::Solid(300, 7, Qt::blue)), QSize(300, 7), true},
               {cut, QSize(30, 20), false},
               {bundle.Write("art/text.png", "not a picture at all, only words"), std::nullopt, false},
               {bundle.Resources() + "/art/missing.png", std::nullopt, false}};
  skin::Skin_Cached_Chromakey cache;
  for (const auto& c : cases) {
    const std::size_t held = cache.Cached_Art_File_Count();
    const auto located = cache.Locate_Art(c.path);
    ASSERT_EQ(located.has_value(), c.size.has_value()) << c.path;
    if (!located) continue;
    EXPECT_EQ(located->size, *c.size) << c.path;
    EXPECT_EQ(cache.Cached_Art_File_Count(), held) << "sizing decodes nothing: " << c.path;
    const QImage plain = cache.Load_Located_Art(*located, std::nullopt);
    const QImage keyed = cache.Load_Located_Art(*located, Key{});
    EXPECT_EQ(!plain.isNull(), c.decodes) << c.path;
    EXPECT_EQ(!keyed.isNull(), c.decodes) << c.path;
    if (!c.decodes) continue;
    skin::Skin_Cached_Chromakey other;
    EXPECT_EQ(plain, other.Load_Drawable_Art(c.path)) << c.path;
    EXPECT_EQ(keyed, other.Load_Bitmap_From_Path_Converting_Chromakey(c.path, Key{})) << c.path;
    EXPECT_EQ(keyed.cacheKey(), cache.Load_Bitmap_From_Path_Converting_Chromakey(c.path, Key{}).cacheKey())
        << "one keyed form per file: " << c.path;
  }
  EXPECT_EQ(cache.Cached_Art_File_Count(), 3u);
}

// Within a batch a path is looked up on disk once; after it, the file as it is then.
TEST(SkinArtCache, ABatchLocatesEachFileOnce) {
  skintest::Fake_Controller controller;
  skintest::Temp_Bundle bundle;
  const std::string png = bundle.Write_Image("art/a.png", skintest::Solid(4, 3, Qt::red));
  skin::Skin_Cached_Chromakey cache;
  {
    skin::Skin_Cached_Chromakey::Located_Batch batch(&cache);
    ASSERT_EQ(cache.Locate_Art(png)->size, QSize(4, 3));
    bundle.Write_Image("art/a.png", skintest::Solid(9, 7, Qt::blue));
    {
      skin::Skin_Cached_Chromakey::Located_Batch inner(&cache);
      EXPECT_EQ(cache.Locate_Art(png)->size, QSize(4, 3)) << "nested batches share what was located";
    }
    EXPECT_EQ(cache.Locate_Art(png)->size, QSize(4, 3)) << "one version of each file for the whole batch";
    std::filesystem::remove(png);
    EXPECT_TRUE(cache.Locate_Art(png)) << "not looked up again, even when gone";
    EXPECT_FALSE(cache.Locate_Art(bundle.Resources() + "/art/none.png"));
  }
  EXPECT_FALSE(cache.Locate_Art(png)) << "after the batch the file is looked up again";
  bundle.Write_Image("art/a.png", skintest::Solid(9, 7, Qt::blue));
  EXPECT_EQ(cache.Locate_Art(png)->size, QSize(9, 7));
}

// A hinted file is sized from what the decoding thread read when that look is fresh, else looked
// up again; either way a located file's size and pixels come from one version of it, and after its
// first locate (or once the thread's look is a second old, or when the path is a link, which the
// threads leave to the loading thread) the file is looked up as it is now.
TEST(SkinArtCache, HintedArtIsSizedAndLoadedFromOneVersion) {
  skintest::Fake_Controller controller;
  skintest::Temp_Bundle bundle;
  struct Case {
    const char* what;
    std::chrono::milliseconds wait_Before_Locate;
    bool link;
    bool surely_New;  // the first locate must see the rewritten file
  } cases[] = {{"rewritten after the hint", std::chrono::milliseconds(0), false, false},
               {"rewritten, the look gone stale", std::chrono::milliseconds(1100), false, true},
               {"hinted through a link", std::chrono::milliseconds(0), true, true}};
  int n = 0;
  for (const auto& c : cases) {
    const std::string name = "art/a" + std::to_string(n++) + ".png";
    const std::string file = bundle.Write_Image(name, skintest::Solid(4, 3, Qt::red));
    std::string path = file;
    if (c.link) {
      path = file + ".link.png";
      std::filesystem::create_symlink(file, path);
    }
    skin::Skin_Cached_Chromakey cache;
    cache.Prefetch_Art({{path, std::nullopt}});
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    bundle.Write_Image(name, skintest::Solid(9, 7, Qt::blue));
    std::this_thread::sleep_for(c.wait_Before_Locate);
    const auto located = cache.Locate_Art(path);
    ASSERT_TRUE(located) << c.what;
    const QImage art = cache.Load_Located_Art(*located, std::nullopt);
    EXPECT_EQ(art.size(), located->size) << c.what;
    EXPECT_EQ(art.pixel(0, 0), located->size == QSize(4, 3) ? qRgb(255, 0, 0) : qRgb(0, 0, 255)) << c.what;
    if (c.surely_New) EXPECT_EQ(located->size, QSize(9, 7)) << c.what;
    EXPECT_EQ(cache.Locate_Art(path)->size, QSize(9, 7)) << c.what << ": the next locate looks on disk";
  }
}

// The decoding threads started ahead of a skin load (once or again, before or between hints, with
// the threads still busy or not) decode what is hinted afterwards as a plain load gives it, for
// every cache.
TEST(SkinArtCache, DecodingThreadsStartedAheadServeLaterHints) {
  skintest::Fake_Controller controller;
  skintest::Temp_Bundle bundle;
  std::vector<skin::Skin_Cached_Chromakey::Art_Request> requests;
  for (int i = 0; i < 12; ++i)
    requests.push_back({bundle.Write_Image("art/ahead" + std::to_string(i) + ".png", skintest::Solid(120, 80, QColor(0, 0, i))),
                        i % 2 ? std::optional<Key>(Key{0, 0, std::uint8_t(i)}) : std::nullopt});
  enum class Order { Started_Then_Hinted, Started_Twice, Hinted_Then_Started_Then_Hinted_Again, Started_Then_Released };
  for (Order order : {Order::Started_Then_Hinted, Order::Started_Twice, Order::Hinted_Then_Started_Then_Hinted_Again,
                      Order::Started_Then_Released}) {
    skin::Skin_Cached_Chromakey cache, other;
    if (order == Order::Hinted_Then_Started_Then_Hinted_Again) other.Prefetch_Art(requests);
    skin::Skin_Cached_Chromakey::Start_Decoding_Threads();
    if (order == Order::Started_Twice) skin::Skin_Cached_Chromakey::Start_Decoding_Threads();
    if (order == Order::Started_Then_Released) cache.Release_Cached_Art();
    cache.Prefetch_Art(requests);
    if (order == Order::Hinted_Then_Started_Then_Hinted_Again) skin::Skin_Cached_Chromakey::Start_Decoding_Threads();
    for (int i = 0; i < 12; ++i) {
      const auto& r = requests[std::size_t(i)];
      for (skin::Skin_Cached_Chromakey* c : {&cache, &other}) {
        const QImage got = r.key ? c->Load_Bitmap_From_Path_Converting_Chromakey(r.path, *r.key) : c->Load_Drawable_Art(r.path);
        ASSERT_EQ(got.size(), QSize(120, 80)) << r.path << " order " << int(order);
        EXPECT_EQ(got.pixel(3, 3), r.key ? 0u : qRgb(0, 0, i)) << r.path << " order " << int(order);
      }
    }
    EXPECT_EQ(cache.Cached_Art_File_Count(), 12u);
  }
}

// The decoding threads serve every cache: one cache letting go of its decodes (released or
// destroyed with work queued) leaves another cache's decodes of the same files alone.
TEST(SkinArtCache, CachesShareDecodingThreadsButNotTheirDecodes) {
  skintest::Fake_Controller controller;
  skintest::Temp_Bundle bundle;
  std::vector<skin::Skin_Cached_Chromakey::Art_Request> requests;
  for (int i = 0; i < 24; ++i)
    requests.push_back({bundle.Write_Image("art/big" + std::to_string(i) + ".png", skintest::Solid(300, 200, QColor(0, i, 0))),
                        i % 3 ? std::nullopt : std::optional<Key>(Key{0, std::uint8_t(i), 0})});
  skin::Skin_Cached_Chromakey kept;
  {
    skin::Skin_Cached_Chromakey dropped;
    dropped.Prefetch_Art(requests);
    kept.Prefetch_Art(requests);
    dropped.Release_Cached_Art();
    dropped.Prefetch_Art(requests);
  }
  for (int i = 0; i < 24; ++i) {
    const auto& r = requests[std::size_t(i)];
    const QImage got = r.key ? kept.Load_Bitmap_From_Path_Converting_Chromakey(r.path, *r.key) : kept.Load_Drawable_Art(r.path);
    ASSERT_EQ(got.size(), QSize(300, 200)) << r.path;
    EXPECT_EQ(got.pixel(7, 7), r.key ? 0u : qRgb(0, i, 0)) << r.path << " (keyed art of the key colour is clear)";
  }
  EXPECT_EQ(kept.Cached_Art_File_Count(), 24u);
}

}  // namespace
