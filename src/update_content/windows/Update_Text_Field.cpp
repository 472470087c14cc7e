/*
 * Measures and paints the label's text with one shared set of flags, so the height asked of the
 * layout matches what is drawn. Both setText and a resize end in Fit, which turns the current
 * width into a minimum height.
 */
#include "update_content/windows/Update_Text_Field.h"

#include <QPainter>
#include <QResizeEvent>

namespace update_content {

namespace {
constexpr int kFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere;
}

Update_Text_Field::Update_Text_Field(QWidget* parent) : QLabel(parent) {
  setWordWrap(true);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void Update_Text_Field::setText(const QString& text) {
  QLabel::setText(text);
  Fit();
}

int Update_Text_Field::heightForWidth(int width) const {
  if (text().isEmpty()) return fontMetrics().height();
  // The rectangle is far taller than real texts need, so only the width limits the wrapping; a
  // zero width is measured as 1.
  return fontMetrics().boundingRect(QRect(0, 0, std::max(1, width), 100000), kFlags, text()).height();
}

QSize Update_Text_Field::minimumSizeHint() const { return QSize(minimumWidth(), heightForWidth(std::max(width(), minimumWidth()))); }

void Update_Text_Field::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setFont(font());
  painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
  painter.drawText(contentsRect(), kFlags, text());
}

void Update_Text_Field::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  Fit();
}

void Update_Text_Field::Fit() {
  const int needed = heightForWidth(width() > 0 ? width() : std::max(minimumWidth(), 1));
  // Setting only a changed height spares needless layout passes when a resize leaves the wrapping
  // as it was.
  if (minimumHeight() != needed) setMinimumHeight(needed);
  updateGeometry();
}

}  // namespace update_content
