#pragma once
// Topview_Coverup: the transparent view laid over the location-services combo box of the main
// window (its frame kept equal to the combo box's). It repaints the skin beneath the combo box's
// right end, over a square as tall as the combo box, so that the skin's own art replaces the
// combo box's arrow button there; the rest stays transparent and shows the combo box's text. It
// never takes a mouse event: every click goes through to the combo box beneath.
//
// Main thread only.

#include <QWidget>

#include "skin/Skin_Geometry.h"

namespace main_window {

class Topview_Coverup : public QWidget {
 public:
  explicit Topview_Coverup(QWidget* parent = nullptr);

  // `Redraw_Using_Complete_Composite_Of_Superview:` into `painter` (this view's coordinates); the
  // rect is not used.
  void Redraw_Using_Complete_Composite_Of_Superview(class QPainter& painter);
  // The part of the view that is painted (view coordinates, y downwards): its rightmost square when
  // wider than tall, else all of it.
  static QRect Painted_Part(QSize bounds);

  bool isOpaque() const { return false; }
  bool acceptsFirstResponder() const { return false; }

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace main_window
