/*
 * Paints a widget with an optional flat colour, repainting whenever the colour is set.
 */
#include "app_services/NQLView.h"

#include <QPaintEvent>
#include <QPainter>

namespace app {

NQLView::NQLView(const QRect& frame, QWidget* parent) : QWidget(parent) {
  // A frame of zero width and height leaves Qt's own geometry.
  if (!frame.isNull()) setGeometry(frame);
}

void NQLView::setFillColor(const std::optional<QColor>& color) {
  mFillColor = color;
  update();
}

void NQLView::paintEvent(QPaintEvent* event) {
  if (!mFillColor) return;
  QPainter painter(this);
  painter.fillRect(event->rect(), *mFillColor);
}

}  // namespace app
