/*
 * Builds a combo box and keeps a second widget lying exactly over it. The constructor reads two
 * callbacks held in function-local statics that all instances share, so they must be set before a
 * box is made; setting them later leaves existing covers unchanged. Afterwards move and resize
 * events reach syncCover, which copies the box's geometry to the cover.
 */
#include "app_services/NQLComboBox.h"

#include <QApplication>
#include <QLineEdit>
#include <QPalette>

namespace app {
namespace {

NQLComboBox::Cover_View_Factory& coverFactory() {
  static NQLComboBox::Cover_View_Factory factory;
  return factory;
}

NQLComboBox::Font_Size_Aligner& fontAligner() {
  static NQLComboBox::Font_Size_Aligner aligner;
  return aligner;
}

}  // namespace

void NQLComboBox::Set_Cover_View_Factory(Cover_View_Factory factory) { coverFactory() = std::move(factory); }
void NQLComboBox::Set_Font_Size_Aligner(Font_Size_Aligner aligner) { fontAligner() = std::move(aligner); }

double NQLComboBox::Font_Size_For_Height(int height) {
  // A height of 18 gives 12, and 24 gives 16, before the aligner runs.
  const double size = height > 18 ? height - 8 : height - 6;
  return fontAligner() ? fontAligner()(size) : size;
}

NQLComboBox::NQLComboBox(const QRect& frame, QWidget* parent) : QComboBox(parent) {
  setEditable(true);
  QComboBox::setFrame(false);
  setAttribute(Qt::WA_MacShowFocusRect, false);
  setFocusPolicy(Qt::ClickFocus);
  QFont font = QApplication::font("QMenu");
  const double size = Font_Size_For_Height(frame.height());
  // setPointSizeF accepts only positive sizes; without an aligner a height of 6 or less gives
  // none.
  if (size > 0) font.setPointSizeF(size);
  setFont(font);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Base, Qt::black);
  palette.setColor(QPalette::Window, Qt::black);
  palette.setColor(QPalette::Button, Qt::black);
  palette.setColor(QPalette::Text, Qt::white);
  palette.setColor(QPalette::ButtonText, Qt::white);
  palette.setColor(QPalette::WindowText, Qt::white);
  setPalette(palette);
  setAutoFillBackground(false);
  if (QLineEdit* edit = lineEdit()) {
    edit->setFrame(false);
    edit->setText("Edit Or Select");
  }
  setMaxVisibleItems(6);
  setGeometry(frame);
  QWidget* cover = coverFactory() ? coverFactory()(parent, frame) : nullptr;
  if (!cover) {
    cover = new QWidget(parent);
    cover->setAttribute(Qt::WA_TransparentForMouseEvents);
    cover->setAttribute(Qt::WA_NoSystemBackground);
  }
  masking_View = cover;
  // setGeometry ran before masking_View was set, so the cover is first aligned here.
  syncCover();
}

NQLComboBox::~NQLComboBox() {
  // If the shared parent deleted the cover first, the QPointer is null and nothing is deleted
  // twice.
  if (masking_View) {
    masking_View->hide();
    masking_View->setParent(nullptr);
    delete masking_View.data();
  }
}

void NQLComboBox::resizeWithOldSuperviewSize(const QSize&) {
  QFont f = font();
  const double size = height() - 8;
  // A height of 8 or less keeps the current font.
  if (size > 0) {
    f.setPointSizeF(size);
    setFont(f);
  }
}

void NQLComboBox::syncCover() {
  if (masking_View && masking_View->geometry() != geometry()) masking_View->setGeometry(geometry());
}

void NQLComboBox::moveEvent(QMoveEvent* event) {
  QComboBox::moveEvent(event);
  syncCover();
}

void NQLComboBox::resizeEvent(QResizeEvent* event) {
  QComboBox::resizeEvent(event);
  syncCover();
}

}  // namespace app
