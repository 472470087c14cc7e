/*
 * Builds the hidden host widget and gives it a debug colour computed once from its origin.
 */
#include "skin/Slider_Skin_View.h"

#include <cstdlib>

#include "skin/Skin_Value_Conversions.h"

namespace skin {

QColor Slider_Skin_View::Debug_Color_For_Origin(Skin_Point origin) {
  double rgb[3] = {0, 0, 0};
  // Origin (4, -2) gives remainders 1 and -2, so green and blue get 0.5 each; equal channels add
  // up to 1.0.
  for (double v : {double(origin.x), double(origin.y)}) rgb[std::abs(Truncate_To_Int(v) % 3)] += 0.5;
  QColor c;
  c.setRgbF(float(rgb[0]), float(rgb[1]), float(rgb[2]), 0.4f);
  return c;
}

Slider_Skin_View::Slider_Skin_View(Skin_Point origin, QWidget* parent) : QWidget(parent) {
  debug_Color = Debug_Color_For_Origin(origin);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setAutoFillBackground(false);
  setFocusPolicy(Qt::NoFocus);
  hide();
}

}  // namespace skin
