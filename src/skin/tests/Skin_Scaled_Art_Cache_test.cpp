// Art drawn at another size than its own: scaled once and reused, drawn where the painter would
// draw it (whole, in part, from a filmstrip slice), and straight to the painter when no scaling
// is needed.
#include <gtest/gtest.h>

#include <QPainter>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "skin/Skin_Scaled_Art_Cache.h"

using skin::Skin_Scaled_Art_Cache;

namespace {

// Differs from the four quadrant colours, so a pixel the draw did not touch can be told from a
// drawn one.
const QRgb kBackground = qRgb(1, 2, 3);
// The index adds 2 for the lower half and 1 for the right half: the art's pixel (25, 5) has index
// 1, green.
const QRgb kQuadrant[4] = {qRgb(200, 0, 0), qRgb(0, 200, 0), qRgb(0, 0, 200), qRgb(200, 200, 0)};

// 40 × 40 art of four 20 × 20 quadrants: top left, top right, bottom left, bottom right.
QImage Quadrants() {
  QImage art(40, 40, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) art.setPixel(x, y, kQuadrant[(y >= 20 ? 2 : 0) + (x >= 20 ? 1 : 0)]);
  return art;
}

QImage Canvas() {
  QImage c(120, 120, QImage::Format_ARGB32_Premultiplied);
  c.fill(kBackground);
  return c;
}

// The colour the art has at the centre of each quarter of `target`, as drawn from `source`.
QRgb Expected_At(const QRectF& target, const QRectF& source, QPointF p) {
  // Maps a point of the target back to the art in proportion. With an 80 × 80 target at the origin
  // over the whole art, (64, 16) goes to (32, 8), the top right quadrant. For a slice, the
  // source's own offset picks the lower quadrants.
  const double ax = source.x() + (p.x() - target.x()) * source.width() / target.width();
  const double ay = source.y() + (p.y() - target.y()) * source.height() / target.height();
  return kQuadrant[(ay >= 20 ? 2 : 0) + (ax >= 20 ? 1 : 0)];
}

// Each case draws twice through a cache of its own, then checks the number of scaled images,
// colours inside the drawn part and the background just outside it.
TEST(ScaledArt, DrawsWhereThePainterWouldAndScalesOnlyWhenNeeded) {
  struct Case {
    const char* what;
    QRectF target, source, drawn;
    double painter_Scale;
    bool smooth;
    // What the cache should hold after both draws: 0 where the art goes straight to the painter, 1
    // where it is scaled. Device pixels decide: a 20 × 20 target on a painter scaled by 2 covers
    // 40 × 40 pixels, the art's own size, while a 40 × 40 target there covers 80 × 80 and needs
    // scaling. A source that does not end on whole pixels, such as 39.5 rows, adds no image
    // either.
    std::size_t scaled_Images;
  } cases[] = {
      {"own size", {10, 10, 40, 40}, {0, 0, 40, 40}, {10, 10, 40, 40}, 1, false, 0},
      {"twice the size", {0, 0, 80, 80}, {0, 0, 40, 40}, {0, 0, 80, 80}, 1, false, 1},
      {"half the size, smooth", {5, 5, 20, 20}, {0, 0, 40, 40}, {5, 5, 20, 20}, 1, true, 1},
      {"bottom slice of a filmstrip", {10, 10, 80, 40}, {0, 20, 40, 20}, {10, 10, 80, 40}, 1, false, 1},
      {"right half drawn only", {0, 0, 80, 80}, {0, 0, 40, 40}, {40, 0, 40, 80}, 1, false, 1},
      {"lower part drawn only, slice", {8, 8, 60, 30}, {0, 20, 40, 20}, {8, 20, 60, 18}, 1, false, 1},
      {"source off whole pixels", {0, 0, 80, 78}, {0, 0, 40, 39.5}, {0, 0, 80, 78}, 1, false, 0},
      {"double art on a double-density painter", {0, 0, 20, 20}, {0, 0, 40, 40}, {0, 0, 20, 20}, 2, false, 0},
      {"art on a double-density painter", {0, 0, 40, 40}, {0, 0, 40, 40}, {0, 0, 40, 40}, 2, false, 1},
  };
  const QImage art = Quadrants();
  for (const auto& c : cases) {
    Skin_Scaled_Art_Cache cache;
    QImage canvas = Canvas();
    // The second round must find the image of the first. The art is opaque, so drawing it twice
    // leaves the same pixels as drawing it once.
    for (int round = 0; round < 2; ++round) {
      QPainter p(&canvas);
      p.scale(c.painter_Scale, c.painter_Scale);
      p.setRenderHint(QPainter::SmoothPixmapTransform, c.smooth);
      cache.Draw(p, c.target, art, c.source, c.drawn);
    }
    EXPECT_EQ(cache.Count(), c.scaled_Images) << c.what << ": one scaled image, reused";
    // Samples inside each quarter of the drawn part (away from the quadrant edges) and just
    // outside it.
    for (double fx : {0.2, 0.45, 0.55, 0.8})
      for (double fy : {0.2, 0.45, 0.55, 0.8}) {
        const QPointF at(c.drawn.x() + fx * c.drawn.width(), c.drawn.y() + fy * c.drawn.height());
        // The canvas is read in device pixels, while the rectangles are in the painter's units,
        // hence the painter's scale.
        const QPoint device((at * c.painter_Scale).toPoint());
        const double ax = c.source.x() + (at.x() - c.target.x()) * c.source.width() / c.target.width();
        const double ay = c.source.y() + (at.y() - c.target.y()) * c.source.height() / c.target.height();
        // Within two art pixels of the line between quadrants, rounding or smoothing may pick or
        // mix the neighbouring colour. For 78 rows showing 39.5, the sample at 0.55 falls on art
        // row 21.7 and is skipped, while the one at 0.45 falls on 17.8 and counts.
        if (std::abs(ax - 20) < 2 || std::abs(ay - 20) < 2) continue;  // on a quadrant edge
        EXPECT_EQ(canvas.pixel(device), Expected_At(c.target, c.source, at)) << c.what << " at " << at.x() << "," << at.y();
      }
    // Two units beyond opposite corners. For a part that starts at the origin the first point is
    // (-2, -2), off the canvas, and the test below passes it by.
    const QPointF outside[] = {c.drawn.topLeft() - QPointF(2, 2), c.drawn.bottomRight() + QPointF(2, 2)};
    for (QPointF o : outside) {
      const QPoint device((o * c.painter_Scale).toPoint());
      if (canvas.rect().contains(device) && !c.drawn.contains(o))
        EXPECT_EQ(canvas.pixel(device), kBackground) << c.what << ": nothing drawn outside the drawn part";
    }
  }
}

// Art of many rows drawn at its own size (which goes to the painter in bands) gives exactly the
// pixels one draw of the painter gives, in each composition mode the view uses, over a canvas
// whose alpha varies (the view draws items atop the window's shape), for the art whole, a slice of
// it and a part of the item drawn only.
TEST(ScaledArt, ArtOfManyRowsIsDrawnAsOneDrawOfThePainterWould) {
  // Colours and alpha change from pixel to pixel, so a row shifted, left out or blended twice
  // would show in the comparison. Premultiplying keeps each colour at or below its alpha, as the
  // image format requires.
  auto pattern = [](int width, int height, int seed) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        image.setPixel(x, y, qPremultiply(qRgba((x * 7 + seed) & 255, (y * 5 + seed) & 255, (x ^ y) & 255,
                                                (x * y + seed * 3) & 255)));
    return image;
  };
  // The row counts lie on both sides of 96, where the case names place the change, with 95 and 96
  // next to each other. Target and source have equal sizes in each case, so nothing is scaled. The
  // last case reaches row 390 of a canvas 320 rows high.
  struct Case {
    const char* what;
    int art_Rows;
    QRectF target, source, drawn;
  } cases[] = {
      {"fewer rows than a band", 60, {19, 7, 100, 60}, {0, 0, 100, 60}, {19, 7, 100, 60}},
      {"just below the pool's share", 95, {19, 7, 100, 95}, {0, 0, 100, 95}, {19, 7, 100, 95}},
      {"at the pool's share", 96, {19, 7, 100, 96}, {0, 0, 100, 96}, {19, 7, 100, 96}},
      {"a window's height", 290, {0, 0, 100, 290}, {0, 0, 100, 290}, {0, 0, 100, 290}},
      {"a slice of a filmstrip", 544, {3, 20, 100, 130}, {0, 204, 100, 130}, {3, 20, 100, 130}},
      {"a part of the item drawn only", 290, {0, 0, 100, 290}, {0, 0, 100, 290}, {10, 33, 60, 200}},
      {"running off the canvas", 290, {40, 100, 100, 290}, {0, 0, 100, 290}, {40, 100, 100, 290}},
  };
  const QPainter::CompositionMode modes[] = {QPainter::CompositionMode_SourceAtop,
                                             QPainter::CompositionMode_SourceOver, QPainter::CompositionMode_Source};
  const QImage canvas = pattern(160, 320, 11);
  for (const auto& c : cases)
    for (QPainter::CompositionMode mode : modes) {
      // Art and canvas use different seeds, so their alphas vary independently and the blends
      // cover many pairings.
      const QImage art = pattern(100, c.art_Rows, 5);
      QImage drawn = canvas.copy(), expected = canvas.copy();
      {
        Skin_Scaled_Art_Cache cache;
        // Declared in an inner block, so the painter has finished with the image before the
        // comparison reads it.
        QPainter p(&drawn);
        p.setCompositionMode(mode);
        cache.Draw(p, c.target, art, c.source, c.drawn);
        // Art at its own size must not leave a scaled image behind, however many rows it has.
        EXPECT_EQ(cache.Count(), 0u) << c.what;
      }
      {
        QPainter p(&expected);
        p.setCompositionMode(mode);
        // Moves the source by as much as the drawn part lies inside the target. Drawn from (10,
        // 33) in a target at (0, 0), the art is read from (10, 33) too; for the filmstrip the two
        // rectangles coincide and the part is the slice from row 204.
        const QRectF part(c.source.x() + c.drawn.x() - c.target.x(), c.source.y() + c.drawn.y() - c.target.y(),
                          c.drawn.width(), c.drawn.height());
        p.drawImage(c.drawn, art, part);
      }
      // The whole canvases are compared, so a pixel changed outside the drawn part fails as well.
      EXPECT_TRUE(drawn == expected) << c.what << ", composition mode " << int(mode);
    }
}

// One cache serves the whole test, so the counts build up from step to step and the order of the
// draws matters.
TEST(ScaledArt, NewSizesAndNewArtAreScaledAnewWithinABound) {
  Skin_Scaled_Art_Cache cache;
  QImage canvas = Canvas();
  QPainter p(&canvas);
  const QImage art = Quadrants();
  cache.Draw(p, {0, 0, 80, 80}, art, {0, 0, 40, 40}, {0, 0, 80, 80});
  cache.Draw(p, {0, 0, 60, 60}, art, {0, 0, 40, 40}, {0, 0, 60, 60});
  EXPECT_EQ(cache.Count(), 2u);
  // A separate image of the same size and format, so that nothing but the image itself tells it
  // from the first one.
  QImage other = art.copy();
  other.fill(Qt::white);
  cache.Draw(p, {0, 0, 80, 80}, other, {0, 0, 40, 40}, {0, 0, 80, 80});
  EXPECT_EQ(cache.Count(), 3u) << "other art at the same size is other pixels";
  // The first art is red at this place, so white shows that the new art was drawn and not the
  // scaled image kept for the old one.
  EXPECT_EQ(canvas.pixel(10, 10), qRgb(255, 255, 255));
  // Starts at 41 because 40 is the art's own size and would need no scaling. Twice as many sizes
  // as the cache may hold push it past its bound, whatever it held before.
  for (int size = 41; size < 41 + int(Skin_Scaled_Art_Cache::kMost_Images) * 2; ++size)
    cache.Draw(p, {0, 0, double(size), double(size)}, art, {0, 0, 40, 40}, {0, 0, double(size), double(size)});
  EXPECT_LE(cache.Count(), Skin_Scaled_Art_Cache::kMost_Images);
  cache.Clear();
  EXPECT_EQ(cache.Count(), 0u);
}

// The threads of Qt's thread pools living in this process.
int Pooled_Threads() {
  // Reads Linux's /proc, where each thread of the process has a folder with its name in `comm`.
  // The kernel keeps 15 characters of a name, and "Thread (pooled)" has exactly 15, so the full
  // comparison works; getline drops the line end.
  int count = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    if (name == "Thread (pooled)") ++count;
  }
  return count;
}

// Runs each draw in bands and again as one draw, and wants equal pixels from both. The thread
// count is taken between the two sets of draws.
TEST(PaintWithoutThreadPool, DrawsOfManyRowsStartNoThreadsAndGiveThePixelsOfOneDraw) {
  auto pattern = [](int width, int height, int seed, QImage::Format format) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        image.setPixel(x, y, qPremultiply(qRgba((x * 7 + seed) & 255, (y * 5 + seed) & 255, (x ^ y) & 255,
                                                (x * y + seed * 3) & 255)));
    // The conversion comes last, so one pattern serves for the coloured images and for the mask of
    // one bit a pixel.
    return image.convertToFormat(format);
  };
  const QImage window = pattern(442, 290, 3, QImage::Format_ARGB32_Premultiplied);
  const QImage small = pattern(150, 100, 9, QImage::Format_ARGB32_Premultiplied);
  const QImage mask = pattern(442, 290, 1, QImage::Format_Mono);
  struct Case {
    const char* what;
    // The area in the painter's own coordinates, before its transform. It is given both to the
    // banding and to the draw.
    QRectF area;
    // The painter's state before the draw (its transform, clip, hints, composition mode) and the draw.
    std::function<void(QPainter&)> set_Up;
    std::function<void(QPainter&, const QRectF&)> draw;
  } cases[] = {
      {"art at half-pixel offsets, atop", {-0.5, -0.5, 442, 290},
       [](QPainter& p) { p.setCompositionMode(QPainter::CompositionMode_SourceAtop); },
       [&](QPainter& p, const QRectF& a) { p.drawImage(a, window, QRectF(-0.5, -0.5, window.width(), window.height())); }},
      {"art scaled smoothly", {10, 5, 300, 200}, [](QPainter& p) { p.setRenderHint(QPainter::SmoothPixmapTransform); },
       [&](QPainter& p, const QRectF& a) { p.drawImage(a, small); }},
      {"a colour filled atop", {0, 0, 442, 290},
       [](QPainter& p) { p.setCompositionMode(QPainter::CompositionMode_SourceAtop); },
       [](QPainter& p, const QRectF& a) { p.fillRect(a, Qt::black); }},
      {"a mask of one bit a pixel", {0, 0, 442, 290}, [](QPainter&) {},
       [&](QPainter& p, const QRectF& a) { p.drawImage(a, mask); }},
      {"within a clip of the painter's", {0, 0, 442, 290},
       [](QPainter& p) {
         // The clip's left edge lies on half a pixel, so the bands have to keep to the painter's
         // own clip as one draw would, without widening or replacing it.
         p.setClipRect(QRectF(20.5, 30, 300, 200));
         p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
       },
       [](QPainter& p, const QRectF& a) { p.fillRect(a, QColor(10, 200, 30, 128)); }},
      {"through a painter moved and scaled", {3, 4, 200, 130},
       [](QPainter& p) {
         // The transform makes 130 rows of the area into 162.5 rows of the image, so rows of the
         // area and rows of pixels are not the same here.
         p.translate(7, 13);
         p.scale(1.5, 1.25);
       },
       [&](QPainter& p, const QRectF& a) { p.drawImage(a, small); }},
      {"fewer rows than the pool takes", {0, 0, 442, 60}, [](QPainter&) {},
       [&](QPainter& p, const QRectF& a) { p.drawImage(a, window, QRectF(0, 0, 442, 60)); }},
  };
  const QImage canvas = pattern(460, 320, 11, QImage::Format_ARGB32_Premultiplied);
  // First every draw in bands, then the same draws in one: the pool's threads live on after a
  // draw that used them.
  const int pooled_Before = Pooled_Threads();
  std::vector<QImage> banded;
  for (const auto& c : cases) {
    QImage drawn = canvas.copy();
    QPainter p(&drawn);
    c.set_Up(p);
    // The draw is given the full area whenever it runs, so it must be repeatable: it may not count
    // its runs or change the painter for the next one.
    skin::Paint_Without_Thread_Pool(p, c.area, [&] { c.draw(p, c.area); });
    // Painting ends before the image is stored, so the kept copy holds the finished draw.
    p.end();
    banded.push_back(drawn);
  }
  // The check means something just when no pool thread was there beforehand. Otherwise the test
  // says so in its output and still compares the pixels.
  if (pooled_Before == 0)
    EXPECT_EQ(Pooled_Threads(), 0) << "a draw in bands started Qt's painting threads";
  else
    std::printf("Qt's pool had threads before the draws (%d): whether the draws started any is not seen\n",
                pooled_Before);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // Starts from the same canvas and the same painter state as the banded draw, so any difference
    // comes from the banding.
    QImage expected = canvas.copy();
    QPainter p(&expected);
    cases[i].set_Up(p);
    cases[i].draw(p, cases[i].area);
    p.end();
    EXPECT_TRUE(banded[i] == expected) << cases[i].what;
  }
}


// A window's surface: opaque inside a rectangle with rounded corners and an edge of part alpha,
// clear outside, as a skin's backdrop leaves it.
QImage Rounded_Window(int width, int height, QImage::Format format) {
  // Column 0 stays clear and column 1 is half covered, since the shape starts at 1.5; with
  // antialiasing that gives the edge its part alpha. Without a pen, no outline is added.
  // Converting to a format without alpha makes the surface opaque throughout.
  QImage surface(width, height, QImage::Format_ARGB32_Premultiplied);
  surface.fill(Qt::transparent);
  QPainter p(&surface);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(90, 120, 150));
  p.drawRoundedRect(QRectF(1.5, 1.5, width - 3, height - 3), 14, 14);
  p.end();
  return surface.convertToFormat(format);
}

// Art of every alpha, premultiplied.
QImage Translucent_Art(int width, int height) {
  QImage art(width, height, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      art.setPixel(x, y, qPremultiply(qRgba((x * 37) & 255, (y * 11) & 255, (x * y) & 255, (x * 13 + y * 7) & 255)));
  return art;
}

// Each case checks three things: the pixels against a single atop draw, the composition modes the
// draw ran with, and that the painter gets its own mode back.
TEST(PaintAtopDestination, GivesThePixelsOfOneAtopDrawAndBlendsOverWhereTheDestinationIsOpaque) {
  const QImage art = Translucent_Art(150, 120);
  // A spot of 4 × 4 pixels with part alpha, well inside the window and under the art of its case,
  // so that the opaque region cannot be judged from the window's outline alone.
  QImage holed = Rounded_Window(442, 290, QImage::Format_ARGB32_Premultiplied);
  for (int y = 100; y < 104; ++y)
    for (int x = 200; x < 204; ++x) holed.setPixel(x, y, qPremultiply(qRgba(9, 9, 9, 100)));
  QImage opaque(442, 290, QImage::Format_ARGB32_Premultiplied);
  opaque.fill(QColor(30, 60, 90));
  QImage clear(442, 290, QImage::Format_ARGB32_Premultiplied);
  clear.fill(Qt::transparent);
  const QImage window = Rounded_Window(442, 290, QImage::Format_ARGB32_Premultiplied);
  // The composition modes the paints ran with: over alone, over and atop around it, atop alone.
  enum class Modes { Over, Over_And_Atop, Atop };
  // The area is captured by value because the returned function outlives the argument, often a
  // temporary; the art lives as long as the test and is captured by reference.
  auto image_At = [&](const QRectF& area) { return [&, area](QPainter& p) { p.drawImage(area, art); }; };
  // The expected modes follow the surface under the area: opaque throughout gives over alone,
  // partly opaque gives both, wholly clear gives atop alone. The painter's clip narrows what
  // counts, so art across the corner but clipped to the inside needs over alone. A turned painter
  // is expected to use atop alone, even above opaque pixels.
  struct Case {
    const char* what;
    QImage surface;
    QRectF area;
    std::function<void(QPainter&)> set_Up, draw;
    Modes modes;
  } cases[] = {
      {"art inside the window", window, {40, 50, 150, 120}, [](QPainter&) {}, image_At({40, 50, 150, 120}), Modes::Over},
      {"art over the window's rounded corner", window, {-20, -10, 150, 120}, [](QPainter&) {},
       image_At({-20, -10, 150, 120}), Modes::Over_And_Atop},
      {"the whole window's art at half-pixel offsets, in bands", window, {-0.5, -0.5, 442, 290}, [](QPainter&) {},
       [&](QPainter& p) {
         const QRectF a(-0.5, -0.5, 442, 290);
         // Banding nested inside the atop paint: the clip and mode set around the draw must hold
         // through the bands too.
         skin::Paint_Without_Thread_Pool(p, a, [&] { p.drawImage(a, art, QRectF(-0.5, -0.5, 150, 120)); });
       },
       Modes::Over_And_Atop},
      {"a colour filled over the whole window", window, {0, 0, 442, 290}, [](QPainter&) {},
       [](QPainter& p) { p.fillRect(QRectF(0, 0, 442, 290), QColor(200, 10, 10, 90)); }, Modes::Over_And_Atop},
      {"art scaled smoothly through a moved and scaled painter", window, {-3, -4, 200, 130},
       [](QPainter& p) {
         p.translate(7, 13);
         p.scale(1.5, 1.25);
         p.setRenderHint(QPainter::SmoothPixmapTransform);
       },
       image_At({-3, -4, 200, 130}), Modes::Over_And_Atop},
      {"art over the corner, within a clip of the painter's inside the window", window, {0, 0, 300, 200},
       [](QPainter& p) { p.setClipRect(QRectF(20.5, 30, 100, 90)); }, image_At({0, 0, 300, 200}), Modes::Over},
      {"art within a clip of the painter's over the corner", window, {0, 0, 300, 200},
       [](QPainter& p) { p.setClipRect(QRectF(0, 0.5, 100, 90)); }, image_At({0, 0, 300, 200}), Modes::Over_And_Atop},
      {"art over a hole in the window", holed, {150, 60, 150, 120}, [](QPainter&) {}, image_At({150, 60, 150, 120}),
       Modes::Over_And_Atop},
      {"art on an opaque surface", opaque, {10, 10, 150, 120}, [](QPainter&) {}, image_At({10, 10, 150, 120}),
       Modes::Over},
      {"art on a clear surface", clear, {10, 10, 150, 120}, [](QPainter&) {}, image_At({10, 10, 150, 120}),
       Modes::Atop},
      {"art on a surface of no alpha", Rounded_Window(442, 290, QImage::Format_RGB32), {-20, -10, 150, 120},
       [](QPainter&) {}, image_At({-20, -10, 150, 120}), Modes::Over},
      {"art through a turned painter", window, {60, 40, 150, 120}, [](QPainter& p) { p.rotate(10); },
       image_At({60, 40, 150, 120}), Modes::Atop},
      {"art running off the surface", window, {300, 100, 150, 120}, [](QPainter&) {}, image_At({300, 100, 150, 120}),
       Modes::Over_And_Atop},
  };
  for (const auto& c : cases) {
    QImage drawn = c.surface.copy();
    std::vector<QPainter::CompositionMode> modes;
    {
      QPainter p(&drawn);
      c.set_Up(p);
      // A mode that neither the paint nor the cases use, so finding it afterwards proves that it
      // was put back, and finding it in the list would prove that it was never replaced.
      p.setCompositionMode(QPainter::CompositionMode_Xor);
      skin::Paint_Atop_Destination(p, c.area, [&] {
        // Noted on each run of the draw, so the list has one entry per part painted, in order.
        modes.push_back(p.compositionMode());
        c.draw(p);
      });
      EXPECT_EQ(p.compositionMode(), QPainter::CompositionMode_Xor) << c.what << ": the painter's mode is as before";
    }
    // The reference: the same draw run once on a fresh copy of the surface, with one mode for the
    // whole of it.
    auto drawn_With = [&](QPainter::CompositionMode mode) {
      QImage surface = c.surface.copy();
      QPainter p(&surface);
      c.set_Up(p);
      p.setCompositionMode(mode);
      c.draw(p);
      p.end();
      return surface;
    };
    // Each pixel as one atop draw gives it; where the surface was opaque, source-over's rounding
    // may differ from atop's in the last bit of a channel.
    const QImage atop_Drawn = drawn_With(QPainter::CompositionMode_SourceAtop),
                 over_Drawn = drawn_With(QPainter::CompositionMode_SourceOver);
    int wrong = 0;
    for (int y = 0; y < drawn.height(); ++y)
      for (int x = 0; x < drawn.width(); ++x) {
        const QRgb d = drawn.pixel(x, y);
        // Over an opaque pixel both modes come to source plus destination times (1 - source
        // alpha), and differ by rounding at most. Over's value is therefore accepted where the
        // surface's alpha was 255 before the draw; elsewhere the pixel must equal atop's exactly.
        if (d == atop_Drawn.pixel(x, y) || (qAlpha(c.surface.pixel(x, y)) == 255 && d == over_Drawn.pixel(x, y))) continue;
        // Details are given for the first three pixels, to keep a wholly wrong image from flooding
        // the output; the count goes on for the check below.
        if (++wrong <= 3)
          ADD_FAILURE() << c.what << ": at " << x << "," << y << std::hex << " drawn " << d << ", atop gives "
                        << atop_Drawn.pixel(x, y);
      }
    EXPECT_EQ(wrong, 0) << c.what;
    const auto over = std::count(modes.begin(), modes.end(), QPainter::CompositionMode_SourceOver),
               atop = std::count(modes.begin(), modes.end(), QPainter::CompositionMode_SourceAtop);
    // No run may have used a mode other than these two.
    EXPECT_EQ(over + atop, std::ptrdiff_t(modes.size())) << c.what;
    switch (c.modes) {
      case Modes::Over:
        EXPECT_EQ(modes, std::vector{QPainter::CompositionMode_SourceOver}) << c.what;
        break;
      case Modes::Over_And_Atop:
        // One run of over for the opaque part, and one to four of atop for the rest: a rectangle
        // inside a larger one leaves at most four strips around it.
        EXPECT_EQ(over, 1) << c.what;
        EXPECT_GE(atop, 1) << c.what;
        EXPECT_LE(atop, 4) << c.what;
        break;
      case Modes::Atop:
        // Exactly one run, so a surface without a usable opaque part costs no more draws than a
        // plain atop paint.
        EXPECT_EQ(modes, std::vector{QPainter::CompositionMode_SourceAtop}) << c.what;
        break;
    }
  }
}

}  // namespace
