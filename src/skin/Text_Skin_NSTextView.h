#pragma once
// Text_Skin_NSTextView: the text object of a text item. For items that draw themselves it is a
// child widget of the skin view showing one string in the item's font, colour and alignment on a
// transparent background, wrapped at words from the top of its frame; it never takes focus or a
// click (every click passes to the skin view beneath). Scrolling texts keep one too, hidden and
// outside any view: the skin view draws their string through the item's off-screen buffer.
//
// The frame is kept in the skin view's coordinates (origin bottom left) and turned into widget
// coordinates with the host view's bounds height whenever it changes.

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

#include "skin/Skin_Geometry.h"

namespace skin {

class Skin_Host_View;

class Text_Skin_NSTextView : public QWidget {
 public:
  Text_Skin_NSTextView(Skin_Rect frame, QWidget* parent);

  void Force_Set_acceptsFirstResponder(bool accepts);
  bool acceptsFirstResponder() const { return is_AcceptsFirstResponder; }

  // The frame in view coordinates; `host` turns it into widget coordinates (none: kept only).
  void Set_Frame(Skin_Rect frame, Skin_Host_View* host);
  Skin_Rect Get_Frame() const { return frame; }
  // Hidden texts stay hidden even inside a shown view; a text outside any view never shows.
  void Set_Hidden(bool hidden);
  bool Is_Hidden() const { return text_Hidden; }
  // Moves the text object into `container` (nullptr: out of any view).
  void Move_To_Container(QWidget* container);
  void Set_String(const QString& s);
  const QString& Get_String() const { return string; }
  void Set_Font(const QFont& f);
  const QFont& Get_Font() const { return text_Font; }
  void Set_Color(const QColor& c);
  const QColor& Get_Color() const { return color; }
  // Qt alignment flags (left, centre or right).
  void Set_Alignment(Qt::Alignment a);
  Qt::Alignment Get_Alignment() const { return alignment; }
  const QColor& Get_Debug_Color() const { return debug_Color; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void Sync_Visibility();
  Skin_Rect frame;
  bool text_Hidden = false;
  bool is_AcceptsFirstResponder = false;
  QString string;
  QFont text_Font;
  QColor color = Qt::black;
  Qt::Alignment alignment = Qt::AlignLeft;
  QColor debug_Color;
};

}  // namespace skin
