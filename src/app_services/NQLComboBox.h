#pragma once
// NQLComboBox: the editable combo box placed over skinned windows. It draws no border, bezel or
// focus ring, shows white text on black in the menu font sized to its height, starts with the text
// "Edit Or Select", lists 6 items at a time, and owns a cover view with its own frame that repaints
// the skin behind it: every move or resize of the combo box moves and resizes the cover view the
// same way.
//
// The skin engine supplies the cover view (Set_Cover_View_Factory) and the rounding of font sizes
// to screen pixels (Set_Font_Size_Aligner); until it does, the cover view is a plain transparent
// view and sizes are used as computed.

#include <QComboBox>
#include <QPointer>
#include <functional>

namespace app {

class NQLComboBox : public QComboBox {
 public:
  using Cover_View_Factory = std::function<QWidget*(QWidget* parent, const QRect& frame)>;
  using Font_Size_Aligner = std::function<double(double pointSize)>;

  static void Set_Cover_View_Factory(Cover_View_Factory factory);
  static void Set_Font_Size_Aligner(Font_Size_Aligner aligner);
  // The font size for a frame height: height - 8 above 18, else height - 6, then aligned.
  static double Font_Size_For_Height(int height);

  // `initWithFrame:`: `parent` receives both the combo box and its cover view.
  NQLComboBox(const QRect& frame, QWidget* parent);
  // Removes and deletes the cover view.
  ~NQLComboBox() override;

  // `setFrameOrigin:`, `setFrameSize:`, `setFrame:`.
  void setFrameOrigin(const QPoint& origin) {
    move(origin);
    syncCover();
  }
  void setFrameSize(const QSize& size) {
    resize(size);
    syncCover();
  }
  void setFrame(const QRect& frame) {
    setGeometry(frame);
    syncCover();
  }
  // `resizeWithOldSuperviewSize:`: after the parent resized it, the font follows the new height
  // (height - 8).
  void resizeWithOldSuperviewSize(const QSize& oldSize);
  // The combo box never selects its text on its own.
  void selectText() {}
  QWidget* Get_Masking_View() const { return masking_View.data(); }

 protected:
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void syncCover();
  QPointer<QWidget> masking_View;
};

}  // namespace app
