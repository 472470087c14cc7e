#include "skin/Skin_Cached_Chromakey.h"

#include <QImageReader>

#include "foundation/Strings.h"
#include "skin/Skin_Log.h"

namespace skin {
namespace {

QImage readArt(const std::string& path) {
  QImageReader reader(QString::fromStdString(path));
  return reader.read();
}

bool isThreeComponentColour(const QImage& image) {
  switch (image.format()) {
    case QImage::Format_Invalid:
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Grayscale8:
    case QImage::Format_Grayscale16:
    case QImage::Format_Alpha8:
      return false;
    case QImage::Format_Indexed8:
      return !image.isGrayscale();
    default:
      return true;
  }
}

// Every pixel of exactly the key colour becomes transparent; all others keep their colour, opaque.
QImage maskKey(const QImage& source, Skin_Cached_Chromakey::Key_Color key) {
  QImage out = source.convertToFormat(QImage::Format_ARGB32);
  const QRgb keyRgb = qRgb(key.red, key.green, key.blue);
  for (int y = 0; y < out.height(); ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x)
      if ((row[x] & 0x00FFFFFFu) == (keyRgb & 0x00FFFFFFu)) row[x] = 0;
  }
  return out;
}

}  // namespace

QImage Skin_Cached_Chromakey::Load_Bitmap_From_Path_Converting_Chromakey(const std::string& path, const QImage* r,
                                                                         Key_Color key) {
  QImage rep = r ? *r : readArt(path);
  if (rep.isNull()) {
    Log_Debug(fnd::substitute("Load_Bitmap_From_Path_Converting_Chromakey : note : artwork not loadable using this path : '%@'", path));
    return {};
  }
  if (rep.hasAlphaChannel()) return rep;
  QImage masked = Load_Bitmap_From_Path_Using_Modern_Chromakey(path, r, key);
  if (!masked.isNull()) return masked;
  Log_Debug(fnd::substitute("strange problem :alpha mask failed to clip using fast code for item %@", path));
  if (rep.width() > 65535 || rep.height() > 65535) return {};
  return maskKey(rep, key);
}

QImage Skin_Cached_Chromakey::Load_Bitmap_From_Path_Using_Modern_Chromakey(const std::string& path, const QImage* r,
                                                                          Key_Color key) {
  QImage image = r ? *r : readArt(path);
  if (image.isNull()) return {};
  if (image.hasAlphaChannel()) return image;
  if (!isThreeComponentColour(image)) return {};
  return maskKey(image, key);
}

}  // namespace skin
