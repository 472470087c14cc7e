// Topview_Coverup: the cover over the combo box's arrow button.
#include "main_window/Topview_Coverup.h"

#include <QImage>
#include <QPainter>

#include "main_window/Window_Backpanel_View.h"

namespace main_window {

Topview_Coverup::Topview_Coverup(QWidget* parent) : QWidget(parent) {
  // Clicks fall through to the widget beneath, which would otherwise be blocked by this cover.
  setAttribute(Qt::WA_TransparentForMouseEvents);  // `hitTest:` answers nil
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
}

// For 120 by 22 the result is x 98, y 0, 22 by 22; for 20 by 30 it is the whole view.
QRect Topview_Coverup::Painted_Part(QSize b) {
  if (b.width() > b.height()) return QRect(b.width() - b.height(), 0, b.height(), b.height());
  return QRect(QPoint(0, 0), b);
}

void Topview_Coverup::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  Redraw_Using_Complete_Composite_Of_Superview(painter);
}

void Topview_Coverup::Redraw_Using_Complete_Composite_Of_Superview(QPainter& painter) {
  QWidget* super = parentWidget();
  if (!super) return;
  // 1.-2. The superview's picture up to this view's far corner.
  const QRect f = geometry();
  QImage image(f.x() + f.width() + 1, f.y() + f.height() + 1, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    // This painter must end before the image is drawn below, hence the inner scope.
    QPainter into(&image);
    if (auto* main = dynamic_cast<Window_Backpanel_View*>(super)) {
      // The frame's y is measured from the bottom: a superview 200 high with this view at y 20,
      // height 22, gives 200 - 20 - 22 = 158.
      const skin::Skin_Rect frame{float(f.x()), float(super->height() - f.y() - f.height()), float(f.width()),
                                  float(f.height())};
      main->Paint_Into_From_Subview(into, frame);
    } else {
      // Children are left out, which also keeps this view from being rendered inside its own paint
      // event.
      super->render(&into, QPoint(), QRegion(QRect(QPoint(0, 0), f.bottomRight() + QPoint(1, 1))),
                    QWidget::DrawWindowBackground);
    }
  }
  // 3.-5. Only the rightmost square, copied over whatever was there.
  const QRect part = Painted_Part(size());
  // Source mode replaces the pixels, alpha included, instead of blending.
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(part, image, part.translated(f.topLeft()));
}

}  // namespace main_window
