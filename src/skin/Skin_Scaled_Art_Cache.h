#pragma once
// Skin_Scaled_Art_Cache: art that a view draws at another size than its own (a resized window,
// art at twice the skin size on a normal screen) is scaled once and then copied, instead of being
// scaled again by the painter on every paint. Each scaled image is kept for its art (by the art's
// cache key), the part of the art drawn and the size in device pixels it is drawn at; the view
// clears the cache when its size changes, and the cache empties itself when it holds too many
// images. Art drawn at its own size, parts of art that do not lie on whole pixels, and painters
// that rotate or shear go straight to the painter, as before. Whatever is drawn at its own size on
// whole device pixels goes to the painter in bands of fewer rows than the raster engine hands to
// its thread pool: the same pixels, blended on the painting thread without waiting for the pool.
// Other draws of many rows go to the painter once for each band, clipped to it
// (Paint_Without_Thread_Pool).

#include <QImage>
#include <QRectF>
#include <cstdint>
#include <functional>
#include <map>
#include <tuple>

class QPainter;

namespace skin {

// Runs `paint`, which draws with `painter` within `area` (painter coordinates), so that Qt's raster
// engine never hands the draw to its thread pool: over more rows than the engine keeps to itself,
// once for each band of fewer rows, clipped to it, which gives the pixels of one draw. The pool's
// threads, once started, live on for half a minute and then end, each costing every processor a
// flush of its address cache. Painters that rotate or shear, and devices that scale, get one
// unclipped paint.
void Paint_Without_Thread_Pool(QPainter& painter, const QRectF& area, const std::function<void()>& paint);

// Runs `paint`, which draws within `area` (painter coordinates), composed atop what the painter's
// image holds (QPainter::CompositionMode_SourceAtop: the source shows only where the destination
// does, and the destination keeps its alpha). Where the destination is opaque, atop is source-over,
// which Qt's raster engine blends many times faster (atop goes through its generic per-pixel
// path): the opaque core of the part of the image under `area` is found from its pixels, `paint`
// runs once for it with source-over and once for each part around it with atop, each clipped to
// its part in whole device pixels. Without an alpha channel the destination is opaque everywhere.
// Painters that rotate, shear or paint into anything but an image of 32-bit pixels, and parts with
// no opaque core, get one atop paint. The painter's composition mode is as before afterwards;
// `paint` sets none of its own.
void Paint_Atop_Destination(QPainter& painter, const QRectF& area, const std::function<void()>& paint);

class Skin_Scaled_Art_Cache {
 public:
  // Draws the `source` part of `art` (art pixels, origin top left) as if it filled `target`
  // (painter coordinates), but only its `drawn` part (a part of `target`): the painter's clip and
  // composition mode apply as to any draw. The scaling follows the painter's smooth-pixmap hint.
  void Draw(QPainter& painter, const QRectF& target, const QImage& art, const QRectF& source, const QRectF& drawn);
  void Clear() { scaled.clear(); }
  // Scaled images held.
  std::size_t Count() const { return scaled.size(); }

  // Beyond this many images the cache starts afresh (art changes, state swaps).
  static constexpr std::size_t kMost_Images = 96;

 private:
  using Key = std::tuple<qint64, int, int, int, int, int, int, bool>;
  std::map<Key, QImage> scaled;
};

}  // namespace skin
