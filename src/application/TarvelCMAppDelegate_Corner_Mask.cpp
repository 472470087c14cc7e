// TarvelCMAppDelegate: the main window's corner mask. The corners are cut pixel row by pixel row
// with fixed run lengths, so the shape is the same on every system.

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "application/TarvelCMAppDelegate.h"

namespace application {

namespace {
// Pixels cut from each end of a row, counted from the window's edge inwards: with the large
// corners the outermost row loses 9 pixels at a side and the ninth row loses 1.
constexpr int kLarge_Corner_Runs[] = {9, 6, 4, 3, 2, 2, 1, 1, 1};
constexpr int kSmall_Corner_Runs[] = {5, 3, 2, 1, 1};

// Rounds a length to whole pixels and never gives less than 1, so a NaN, infinite, zero or
// negative size still makes a valid image side. 10.5 gives 11.
int Mask_Side(float length) {
  if (!std::isfinite(length) || length < 1.0f) return 1;
  return std::max(1, static_cast<int>(std::lround(length)));
}
}  // namespace

// Rebuilds the mask of the current window size only. The old mask is dropped first, so if the copy
// fails the mask stays null and Get_Default_Parent_Window_Mask_Image falls back to the window
// image.
void TarvelCMAppDelegate::Readjust_Window_Shape_Rect_Alpha() {
  skin::Skin_Rect rect;
  QImage mask;
  if (!Is_Window_Mini_Bar_Size()) {
    setDefault_Parent_Window_Large_Mask_Image(QImage());
    Get_Default_Parent_Window_Large_Image_Rect(&rect);
    // The style is a sum of two flags: 2 for small corners, 1 for a square bottom. Both together
    // give 3, small top corners only. The mini bar always uses 2.
    std::int32_t style = (Is_Skin_Choice_Using_Mini_Corners() ? 2 : 0) + (Is_Skin_Choice_Using_Square_Bottom_Corners() ? 1 : 0);
    if (Copy_Window_Shape_Alpha_Mask(rect, style, &mask)) setDefault_Parent_Window_Large_Mask_Image(mask);
  } else {
    default_Parent_Window_Minibar_Mask_Image = QImage();
    Get_Default_Parent_Window_Minibar_Image_Rect(&rect);
    if (Copy_Window_Shape_Alpha_Mask(rect, 2, &mask)) default_Parent_Window_Minibar_Mask_Image = mask;
  }
}

bool TarvelCMAppDelegate::Copy_Window_Shape_Alpha_Mask(const skin::Skin_Rect& rect, std::int32_t window_Style,
                                                       QImage* resulting_Image) {
  if (!resulting_Image) return false;
  *resulting_Image = QImage();
  QImage image(Mask_Side(rect.width), Mask_Side(rect.height), QImage::Format_ARGB32);
  if (image.isNull()) return false;
  // Starts fully opaque; the corner runs are then cut out of it.
  image.fill(Qt::black);
  switch (window_Style) {
    case 1: Curve_Window_Corners_Mask(image, false, false, false); break;
    case 3: Curve_Window_Corners_Mask(image, false, false, true); break;
    case 2: Curve_Window_Corners_Mask(image, true, true, true); break;
    default: Curve_Window_Corners_Mask(image, true, true, false); break;
  }
  *resulting_Image = image;
  return true;
}

void TarvelCMAppDelegate::Curve_Window_Corners_Mask(QImage& image, bool curve_Lower_Left, bool curve_Lower_Right,
                                                    bool use_Minibar_Curving) {
  if (image.isNull()) return;
  const int* runs = use_Minibar_Curving ? kSmall_Corner_Runs : kLarge_Corner_Runs;
  const int rows = use_Minibar_Curving ? int(std::size(kSmall_Corner_Runs)) : int(std::size(kLarge_Corner_Runs));
  const int w = image.width(), h = image.height();
  QPainter p(&image);
  p.save();
  // Clear mode erases the pixels it covers. In the default mode a transparent fill would leave the
  // black as it is and no corner would be cut.
  p.setCompositionMode(QPainter::CompositionMode_Clear);
  // Row 0 of the image is the window's top row.
  for (int i = 0; i < rows; ++i) {
    const int top = i, bottom = h - 1 - i, run = runs[i];
    p.fillRect(QRect(0, top, run, 1), Qt::transparent);
    // The right run ends at the last column: with a width of 100 and a run of 9 it covers columns
    // 91 to 99.
    p.fillRect(QRect(w - run, top, run, 1), Qt::transparent);
    if (curve_Lower_Left) p.fillRect(QRect(0, bottom, run, 1), Qt::transparent);
    if (curve_Lower_Right) p.fillRect(QRect(w - run, bottom, run, 1), Qt::transparent);
  }
  p.restore();
}

const QImage& TarvelCMAppDelegate::Get_Default_Parent_Window_Large_Mask_Image() const {
  // A mask still being decoded is collected at the first request, which waits until it is ready.
  // The future is then emptied, because its result can be taken just once; later calls return the
  // stored image.
  if (large_Mask_Decoding.valid()) {
    default_Parent_Window_Large_Mask_Image = large_Mask_Decoding.get();
    large_Mask_Decoding = {};
  }
  return default_Parent_Window_Large_Mask_Image;
}

// A non-null mask is returned as a pointer to the member itself, so its content changes with the
// next Readjust_Window_Shape_Rect_Alpha. Don't keep it across that call.
const QImage* TarvelCMAppDelegate::Get_Default_Parent_Window_Mask_Image(bool minibar) {
  const QImage& mask = minibar ? default_Parent_Window_Minibar_Mask_Image : Get_Default_Parent_Window_Large_Mask_Image();
  if (!mask.isNull()) return &mask;
  return Get_Default_Parent_Window_Image(minibar);
}

}  // namespace application
