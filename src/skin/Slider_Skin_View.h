#pragma once
// Slider_Skin_View: the host view of a slider panel, a hidden, transparent place-holder. It is made
// 1 x 1 at the panel's origin, takes no focus and no mouse (clicks pass to the skin view beneath)
// and draws nothing. Its debug colour (alpha 0.4) tells panels apart when a developer shows it: 0.5
// in the channel picked by the origin's x (truncated) modulo 3 (0 red, 1 green, 2 blue; a negative
// remainder by its absolute value) plus 0.5 in the channel picked the same way by y.

#include <QColor>
#include <QWidget>

#include "skin/Skin_Geometry.h"

namespace skin {

class Slider_Skin_View : public QWidget {
 public:
  // `initWithFrame:` for a panel at `origin`; `parent` may be null.
  Slider_Skin_View(Skin_Point origin, QWidget* parent);

  const QColor& Get_Debug_Color() const { return debug_Color; }
  static QColor Debug_Color_For_Origin(Skin_Point origin);

 protected:
  void paintEvent(QPaintEvent*) override {}

 private:
  QColor debug_Color;
};

}  // namespace skin
