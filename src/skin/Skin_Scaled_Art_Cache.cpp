#include "skin/Skin_Scaled_Art_Cache.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <QPaintEngine>
#include <QPainter>
#include <QRegion>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <optional>

namespace skin {
namespace {

bool Whole(double v) { return std::fabs(v - std::round(v)) < 1e-6; }

// Qt's raster engine hands a fill of 96 rows or more to its thread pool in parts and waits for
// them all. For art of a skin's size the hand-over costs more than the blend itself, and the first
// one in a process starts the pool's threads during the first frame. Art drawn at its own size on
// whole device pixels is drawn in bands below that height instead: the same pixels, blended on the
// painting thread.
constexpr int kFirst_Pooled_Rows = 96;
constexpr int kMost_Band_Rows = 64;

void Draw_Image(QPainter& painter, const QRectF& drawn, const QImage& image, const QRectF& source) {
  const QTransform device = painter.deviceTransform();
  const bool own_Size_On_Whole_Pixels =
      device.type() <= QTransform::TxTranslate && Whole(device.dx()) && Whole(device.dy()) && Whole(drawn.x()) &&
      Whole(drawn.y()) && Whole(drawn.width()) && Whole(drawn.height()) && Whole(source.x()) && Whole(source.y()) &&
      std::fabs(drawn.width() - source.width()) < 1e-6 && std::fabs(drawn.height() - source.height()) < 1e-6;
  const int rows = int(std::lround(drawn.height()));
  if (!own_Size_On_Whole_Pixels) {
    Paint_Without_Thread_Pool(painter, drawn, [&] { painter.drawImage(drawn, image, source); });
    return;
  }
  if (rows <= kMost_Band_Rows) {
    painter.drawImage(drawn, image, source);
    return;
  }
  for (int row = 0; row < rows; row += kMost_Band_Rows) {
    const int band = std::min(kMost_Band_Rows, rows - row);
    painter.drawImage(QRectF(drawn.x(), drawn.y() + row, drawn.width(), band), image,
                      QRectF(source.x(), source.y() + row, source.width(), band));
  }
}

// What the device adds to the painter's own transform (a widget's offset in its window's
// surface), when that is a move by whole pixels and the painter's transform only moves and scales.
std::optional<QPoint> Whole_Device_Offset(const QPainter& painter) {
  const QTransform device = painter.deviceTransform();
  bool invertible = false;
  const QTransform beyond = painter.worldTransform().inverted(&invertible) * device;
  if (!invertible || device.type() > QTransform::TxScale || beyond.type() > QTransform::TxTranslate ||
      !Whole(beyond.dx()) || !Whole(beyond.dy()))
    return std::nullopt;
  return QPoint(int(std::lround(beyond.dx())), int(std::lround(beyond.dy())));
}

// Runs `paint` clipped to `part` (device pixels; `offset` from Whole_Device_Offset), with
// `mode` when it is given. The clip is set without the painter's transform: it is not rounded,
// and neighbouring parts neither overlap nor leave a pixel between them.
void Paint_Clipped_To(QPainter& painter, const QRect& part, QPoint offset, const std::function<void()>& paint,
                      std::optional<QPainter::CompositionMode> mode = std::nullopt) {
  const QTransform world = painter.worldTransform();
  painter.save();
  painter.resetTransform();
  painter.setClipRect(part.translated(-offset), Qt::IntersectClip);
  painter.setWorldTransform(world);
  if (mode) painter.setCompositionMode(*mode);
  paint();
  painter.restore();
}

// Whether every one of `count` pixels from `p` is opaque: their alphas all together, sixteen
// pixels at a time where the processor has SSE2.
bool All_Opaque(const QRgb* p, int count) {
  int i = 0;
  QRgb all = 0xff000000u;
#ifdef __SSE2__
  __m128i together = _mm_set1_epi32(-1);
  for (; i + 16 <= count; i += 16) {
    const __m128i a = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)),
                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 4)));
    const __m128i b = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 8)),
                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 12)));
    together = _mm_and_si128(together, _mm_and_si128(a, b));
  }
  alignas(16) QRgb lanes[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), together);
  all &= lanes[0] & lanes[1] & lanes[2] & lanes[3];
#endif
  for (; i < count; ++i) all &= p[i];
  return (all & 0xff000000u) == 0xff000000u;
}

// The opaque core of `part` of `image` (device pixels, 32-bit pixels with alpha in their top
// byte): rows whose pixels between their leading and trailing ones that are not opaque are all
// opaque and make up at least half the row; of each run of such rows, the columns opaque in all of
// them; of those, the one of most pixels. Empty when there is none.
QRect Opaque_Core(const QImage& image, const QRect& part) {
  const int width = part.width();
  QRect best;
  int top = -1, lead_Most = 0, trail_Most = 0;
  auto end_Run = [&](int bottom) {
    if (top < 0) return;
    const QRect core(part.left() + lead_Most, top, width - lead_Most - trail_Most, bottom - top + 1);
    if (!core.isEmpty() && qint64(core.width()) * core.height() > qint64(best.width()) * best.height()) best = core;
    top = -1;
  };
  for (int y = part.top(); y <= part.bottom(); ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y)) + part.left();
    int lead = 0, trail = 0;
    while (lead < width && qAlpha(row[lead]) != 255) ++lead;
    while (trail < width - lead && qAlpha(row[width - 1 - trail]) != 255) ++trail;
    const int inner = width - lead - trail;
    if (2 * inner < width || !All_Opaque(row + lead, inner)) {
      end_Run(y - 1);
      continue;
    }
    if (top < 0) {
      top = y;
      lead_Most = lead;
      trail_Most = trail;
    } else {
      lead_Most = std::max(lead_Most, lead);
      trail_Most = std::max(trail_Most, trail);
    }
  }
  end_Run(part.bottom());
  return best;
}

}  // namespace

void Paint_Without_Thread_Pool(QPainter& painter, const QRectF& area, const std::function<void()>& paint) {
  // Every row the draw may touch, and one more on either side.
  const QRect rows = painter.deviceTransform().mapRect(area).toAlignedRect().adjusted(0, -1, 0, 1);
  const std::optional<QPoint> offset = Whole_Device_Offset(painter);
  if (!offset || rows.height() < kFirst_Pooled_Rows) {
    paint();
    return;
  }
  for (int top = rows.top(); top <= rows.bottom(); top += kMost_Band_Rows)
    Paint_Clipped_To(painter, QRect(rows.left(), top, rows.width(), std::min(kMost_Band_Rows, rows.bottom() + 1 - top)),
                     *offset, paint);
}

void Paint_Atop_Destination(QPainter& painter, const QRectF& area, const std::function<void()>& paint) {
  const QPainter::CompositionMode before = painter.compositionMode();
  auto whole = [&](QPainter::CompositionMode mode) {
    painter.setCompositionMode(mode);
    paint();
    painter.setCompositionMode(before);
  };
  QPaintEngine* engine = painter.paintEngine();
  QPaintDevice* device = engine && engine->type() == QPaintEngine::Raster ? engine->paintDevice() : nullptr;
  const QImage* image = device && device->devType() == QInternal::Image ? static_cast<const QImage*>(device) : nullptr;
  const std::optional<QPoint> offset = Whole_Device_Offset(painter);
  if (!image || image->isNull() || !offset) return whole(QPainter::CompositionMode_SourceAtop);
  if (!image->hasAlphaChannel()) return whole(QPainter::CompositionMode_SourceOver);
  if (image->format() != QImage::Format_ARGB32_Premultiplied && image->format() != QImage::Format_ARGB32)
    return whole(QPainter::CompositionMode_SourceAtop);
  // Every pixel the draw may touch, and one more on each side, as far as the paint can reach: the
  // region a paint event repaints, and the painter's own clip.
  const QTransform device_Transform = painter.deviceTransform();
  QRect part = device_Transform.mapRect(area).toAlignedRect().adjusted(-1, -1, 1, 1) & image->rect();
  if (const QRegion repainted = engine->systemClip(); !repainted.isEmpty()) part &= repainted.boundingRect();
  if (painter.hasClipping())
    part &= device_Transform.mapRect(painter.clipBoundingRect()).toAlignedRect().adjusted(-1, -1, 1, 1);
  const QRect core = part.isEmpty() ? QRect() : Opaque_Core(*image, part);
  if (core.isEmpty()) return whole(QPainter::CompositionMode_SourceAtop);
  if (core == part) return whole(QPainter::CompositionMode_SourceOver);
  Paint_Clipped_To(painter, core, *offset, paint, QPainter::CompositionMode_SourceOver);
  // Around the core: the whole rows above and below it, and its own rows left and right of it.
  const QRect around[4] = {QRect(QPoint(part.left(), part.top()), QPoint(part.right(), core.top() - 1)),
                           QRect(QPoint(part.left(), core.bottom() + 1), QPoint(part.right(), part.bottom())),
                           QRect(QPoint(part.left(), core.top()), QPoint(core.left() - 1, core.bottom())),
                           QRect(QPoint(core.right() + 1, core.top()), QPoint(part.right(), core.bottom()))};
  for (const QRect& r : around)
    if (!r.isEmpty()) Paint_Clipped_To(painter, r, *offset, paint, QPainter::CompositionMode_SourceAtop);
}

void Skin_Scaled_Art_Cache::Draw(QPainter& painter, const QRectF& target, const QImage& art, const QRectF& source,
                                 const QRectF& drawn) {
  if (art.isNull() || target.width() <= 0 || target.height() <= 0 || source.width() <= 0 || source.height() <= 0)
    return;
  // The drawn part's share of the source, in the same proportion as the painter would take it.
  const double kx = source.width() / target.width(), ky = source.height() / target.height();
  const QRectF drawn_Source(source.x() + (drawn.x() - target.x()) * kx, source.y() + (drawn.y() - target.y()) * ky,
                            drawn.width() * kx, drawn.height() * ky);
  const QTransform device = painter.deviceTransform();
  const QRectF device_Target = device.mapRect(target);
  const bool same_Size = std::fabs(device_Target.width() - source.width()) < 0.01 &&
                         std::fabs(device_Target.height() - source.height()) < 0.01;
  const bool whole_Source =
      Whole(source.x()) && Whole(source.y()) && Whole(source.width()) && Whole(source.height());
  const QSize size(int(std::lround(device_Target.width())), int(std::lround(device_Target.height())));
  if (same_Size || !whole_Source || device.type() > QTransform::TxScale || size.isEmpty()) {
    Draw_Image(painter, drawn, art, drawn_Source);
    return;
  }
  const QRect part(int(std::lround(source.x())), int(std::lround(source.y())), int(std::lround(source.width())),
                   int(std::lround(source.height())));
  const bool smooth = painter.testRenderHint(QPainter::SmoothPixmapTransform);
  const Key key{art.cacheKey(), part.x(), part.y(), part.width(), part.height(), size.width(), size.height(), smooth};
  auto it = scaled.find(key);
  if (it == scaled.end()) {
    if (scaled.size() >= kMost_Images) scaled.clear();
    QImage made = art.copy(part).scaled(size, Qt::IgnoreAspectRatio,
                                        smooth ? Qt::SmoothTransformation : Qt::FastTransformation);
    if (made.isNull()) {
      Draw_Image(painter, drawn, art, drawn_Source);
      return;
    }
    it = scaled.emplace(key, std::move(made)).first;
  }
  const QImage& image = it->second;
  const double fx = image.width() / target.width(), fy = image.height() / target.height();
  Draw_Image(painter, drawn, image,
             QRectF((drawn.x() - target.x()) * fx, (drawn.y() - target.y()) * fy, drawn.width() * fx,
                    drawn.height() * fy));
}

}  // namespace skin
