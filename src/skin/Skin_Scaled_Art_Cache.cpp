#include "skin/Skin_Scaled_Art_Cache.h"

#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <cmath>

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

}  // namespace

void Paint_Without_Thread_Pool(QPainter& painter, const QRectF& area, const std::function<void()>& paint) {
  const QTransform device = painter.deviceTransform(), world = painter.worldTransform();
  bool invertible = false;
  // What the device adds to the painter's own transform (a widget's offset in its window's surface).
  const QTransform beyond = world.inverted(&invertible) * device;
  // Every row the draw may touch, and one more on either side.
  const QRect rows = device.mapRect(area).toAlignedRect().adjusted(0, -1, 0, 1);
  if (!invertible || device.type() > QTransform::TxScale || beyond.type() > QTransform::TxTranslate ||
      !Whole(beyond.dx()) || !Whole(beyond.dy()) || rows.height() < kFirst_Pooled_Rows) {
    paint();
    return;
  }
  const QPoint offset(int(std::lround(beyond.dx())), int(std::lround(beyond.dy())));
  for (int top = rows.top(); top <= rows.bottom(); top += kMost_Band_Rows) {
    const QRect band(rows.left(), top, rows.width(), std::min(kMost_Band_Rows, rows.bottom() + 1 - top));
    painter.save();
    // The band is clipped in whole device rows: set without the painter's transform, it is not
    // rounded, and neighbouring bands neither overlap nor leave a row between them.
    painter.resetTransform();
    painter.setClipRect(band.translated(-offset), Qt::IntersectClip);
    painter.setWorldTransform(world);
    paint();
    painter.restore();
  }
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
