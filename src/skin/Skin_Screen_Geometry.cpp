// Window-system coordinates of the skinned windows against Qt's screen coordinates.
#include "skin/Skin_Screen_Geometry.h"

#include <QGuiApplication>
#include <QScreen>

namespace skin {

double Primary_Screen_Height() {
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    if (QScreen* s = QGuiApplication::primaryScreen()) return s->geometry().height();
  return 768.0;
}

// The y axis is flipped about the primary screen's height, so the same subtraction undoes itself
// in Qt_Point_From_Screen. With a height of 768, a Qt y of 100 becomes 668, and 668 becomes 100
// again.
Skin_Point Screen_Point_From_Qt(QPointF p) { return {float(p.x()), float(Primary_Screen_Height() - p.y())}; }

QPointF Qt_Point_From_Screen(Skin_Point p) { return {p.x, Primary_Screen_Height() - p.y}; }

Skin_Rect Screen_Rect_From_Qt(const QRectF& r) {
  // The origin moves from the top edge to the bottom edge, so the height is subtracted as well: at
  // 768, a Qt rect with y 100 and height 50 starts at 618.
  return {float(r.x()), float(Primary_Screen_Height() - r.y() - r.height()), float(r.width()), float(r.height())};
}

QRectF Qt_Rect_From_Screen(const Skin_Rect& r) {
  return {r.x, Primary_Screen_Height() - r.y - r.height, r.width, r.height};
}

Skin_Rect Visible_Screen_Frame_At(Skin_Point p) {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return {0, 0, 1024, 768};
  QScreen* screen = QGuiApplication::screenAt(Qt_Point_From_Screen(p).toPoint());
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return {0, 0, 1024, 768};
  return Screen_Rect_From_Qt(screen->availableGeometry());
}

}  // namespace skin
