/*
 * Keeps the text's state and paints it with QPainter. The setters for string, font, colour and
 * alignment store the value and call update(), so a change reaches the screen at the next paint
 * event; visibility is recomputed from the parent and the hidden flag together.
 */
#include "skin/Text_Skin_NSTextView.h"

#include <QPainter>

#include "skin/Skin_Host_View.h"

namespace skin {

Text_Skin_NSTextView::Text_Skin_NSTextView(Skin_Rect f, QWidget* parent) : QWidget(parent), frame(f) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setAttribute(Qt::WA_TranslucentBackground);
  setAutoFillBackground(false);
  setFocusPolicy(Qt::NoFocus);
  debug_Color = QColor(255, 0, 0, 40);
  Sync_Visibility();
}

void Text_Skin_NSTextView::Force_Set_acceptsFirstResponder(bool accepts) {
  is_AcceptsFirstResponder = accepts;
  setFocusPolicy(accepts ? Qt::StrongFocus : Qt::NoFocus);
}

void Text_Skin_NSTextView::Set_Frame(Skin_Rect f, Skin_Host_View* host) {
  frame = f;
  if (host) setGeometry(host->To_Widget_Rect(f).toRect());
}

// A parentless QWidget that is made visible becomes a window of its own, hence the test for a
// parent.
void Text_Skin_NSTextView::Sync_Visibility() { setVisible(parentWidget() && !text_Hidden); }

void Text_Skin_NSTextView::Set_Hidden(bool hidden) {
  text_Hidden = hidden;
  Sync_Visibility();
}

void Text_Skin_NSTextView::Move_To_Container(QWidget* container) {
  if (container == parentWidget()) return;
  // setParent() hides the widget, so Sync_Visibility() must follow or a text that is not hidden
  // would stay invisible in its new container.
  setParent(container);
  Sync_Visibility();
}

void Text_Skin_NSTextView::Set_String(const QString& s) {
  string = s;
  update();
}

void Text_Skin_NSTextView::Set_Font(const QFont& f) {
  text_Font = f;
  update();
}

void Text_Skin_NSTextView::Set_Color(const QColor& c) {
  color = c;
  update();
}

void Text_Skin_NSTextView::Set_Alignment(Qt::Alignment a) {
  alignment = a;
  update();
}

void Text_Skin_NSTextView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setFont(text_Font);
  p.setPen(color);
  p.drawText(rect(), int(alignment | Qt::AlignTop | Qt::TextWordWrap), string);
}

}  // namespace skin
