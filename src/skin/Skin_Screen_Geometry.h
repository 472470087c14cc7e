#pragma once
// The skinned windows keep window-system coordinates as the skin engine does everywhere: origin at
// the bottom left of the primary screen, y growing upwards. Qt places windows from the top left
// with y growing downwards; these helpers turn one into the other with the primary screen's height
// (a 768-point screen when no screen is known).

#include <QPointF>
#include <QRectF>

#include "skin/Skin_Geometry.h"

namespace skin {

// Height of the primary screen in points.
double Primary_Screen_Height();

// Qt global (top-left origin) to window-system coordinates, and back.
Skin_Point Screen_Point_From_Qt(QPointF p);
QPointF Qt_Point_From_Screen(Skin_Point p);
Skin_Rect Screen_Rect_From_Qt(const QRectF& r);
QRectF Qt_Rect_From_Screen(const Skin_Rect& r);

// The visible frame of the screen that holds `p` (window-system coordinates), the primary screen's
// when none holds it.
Skin_Rect Visible_Screen_Frame_At(Skin_Point p);

}  // namespace skin
