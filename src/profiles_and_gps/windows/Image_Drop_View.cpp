/*
 * Shows an image in a label and takes replacements by drag and drop. The enter and drop handlers
 * both extract the image through Image_From, so a drag is offered and accepted by the same test. A
 * successful drop updates the label first and then calls the callback, if one is set.
 */
#include "profiles_and_gps/windows/Image_Drop_View.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPixmap>

namespace pgs {

namespace {
// Decodes each local file in turn until one loads; remote URLs are skipped.
QString Local_Image_File(const QMimeData* data) {
  if (!data || !data->hasUrls()) return {};
  for (const QUrl& url : data->urls())
    if (url.isLocalFile() && !QImage(url.toLocalFile()).isNull()) return url.toLocalFile();
  return {};
}
}  // namespace

Image_Drop_View::Image_Drop_View(QWidget* parent) : QLabel(parent) {
  setAcceptDrops(true);
  setAlignment(Qt::AlignCenter);
  setFrameShape(QFrame::StyledPanel);
}

QImage Image_Drop_View::Image_From(const QMimeData* data) {
  if (!data) return {};
  if (data->hasImage()) {
    QImage image = qvariant_cast<QImage>(data->imageData());
    if (!image.isNull()) return image;
  }
  const QString file = Local_Image_File(data);
  return file.isEmpty() ? QImage() : QImage(file);
}

// Scaled once, to the label's size at this moment: in a 200x100 label the box is 160x80, so a
// square image becomes 80x80.
void Image_Drop_View::setImage(const QImage& image) {
  if (image.isNull()) clear();
  else setPixmap(QPixmap::fromImage(image.scaled(size() * 0.8, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void Image_Drop_View::setHighlighted(bool on) {
  mHighlighted = on;
  setFrameShadow(on ? QFrame::Sunken : QFrame::Plain);
  setLineWidth(on ? 3 : 1);
}

void Image_Drop_View::dragEnterEvent(QDragEnterEvent* event) {
  if (event->source() == this || !mEditable || Image_From(event->mimeData()).isNull()) {
    event->ignore();
    return;
  }
  setHighlighted(true);
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

void Image_Drop_View::dragLeaveEvent(QDragLeaveEvent* event) {
  setHighlighted(false);
  QLabel::dragLeaveEvent(event);
}

void Image_Drop_View::dropEvent(QDropEvent* event) {
  // Cleared before any refusal, since Qt sends no leave event after a drop.
  setHighlighted(false);
  if (event->source() == this || !mEditable) return event->ignore();
  const QImage image = Image_From(event->mimeData());
  if (image.isNull()) return event->ignore();
  setImage(image);
  // The path is empty when the image came from raw data alone.
  if (imageDropped) imageDropped(image, Local_Image_File(event->mimeData()));
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

}  // namespace pgs
