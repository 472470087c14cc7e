#pragma once
// Image_Drop_View: an image view that takes a dragged image while it is editable: a drag from the
// view itself, onto a view that is not editable, or whose data gives no image is refused; an
// accepted drag highlights the view until it leaves or ends; the dropped image is shown and passed
// to `imageDropped`.

#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <functional>

namespace pgs {

class Image_Drop_View : public QLabel {
 public:
  explicit Image_Drop_View(QWidget* parent = nullptr);

  void setEditable(bool editable) { mEditable = editable; }
  bool isEditable() const { return mEditable; }
  void setImage(const QImage& image);
  bool isHighlighted() const { return mHighlighted; }
  // The image a drag's data gives: image data, or the first local file that loads as an image.
  static QImage Image_From(const QMimeData* data);

  std::function<void(const QImage& image, const QString& file)> imageDropped;

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void setHighlighted(bool on);
  bool mEditable = true;
  bool mHighlighted = false;
};

}  // namespace pgs
