// Custom_Window: the borderless, transparent, shaped window of the skins.
#include "skin/Custom_Window.h"

#include <QBitmap>
#include <QRegion>

#include "controller_api/Controller_Skin_Window_Services.h"
#include "skin/Skin_Screen_Geometry.h"

namespace skin {

Custom_Window::Custom_Window(double x, double y, double width, double height, unsigned, int, bool)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {
  setAttribute(Qt::WA_TranslucentBackground);
  setAutoFillBackground(false);
  setWindowOpacity(1.0);
  // The rectangle is converted from screen to Qt coordinates and then rounded to whole pixels.
  setGeometry(Qt_Rect_From_Screen({float(x), float(y), float(width), float(height)}).toRect());
}

Custom_Window::~Custom_Window() = default;

// The controller is asked only if the menu handler is unset or declines the key; with no
// controller the key is reported as unhandled.
bool Custom_Window::performKeyEquivalent(std::uint16_t key_Code, std::uint32_t flags) {
  if (main_Menu_Handler && main_Menu_Handler(key_Code, flags)) return true;
  if (auto* c = app::Controller_Skin_Window()) return c->Intercept_performKeyEquivalent(key_Code, flags, false);
  return false;
}

void Custom_Window::makeKeyAndOrderFront() {
  // Both flags are set before show(), so code that runs while the window is being shown already
  // sees them as true.
  is_Window_Almost_Ready_To_Reveal = window_Revealed_Once = true;
  show();
  raise();
  activateWindow();
}

// Unlike makeKeyAndOrderFront, this raises the window without asking for activation.
void Custom_Window::orderFront() {
  is_Window_Almost_Ready_To_Reveal = window_Revealed_Once = true;
  show();
  raise();
}

void Custom_Window::orderFrontRegardless() {
  is_Window_Almost_Ready_To_Reveal = window_Revealed_Once = true;
  show();
  raise();
}

// The mask is computed for the current size, so it has to be set again after a resize. Art without
// an alpha channel also restores the full rectangle.
void Custom_Window::Set_Window_Shape_From_Alpha(const QImage& art) {
  if (art.isNull() || !art.hasAlphaChannel()) {
    clearMask();
    return;
  }
  // Ignoring the aspect ratio makes the mask cover the window exactly, and ARGB32 lets the rows
  // below be read as QRgb.
  const QImage scaled = art.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                            .convertToFormat(QImage::Format_ARGB32);
  QImage mask(scaled.size(), QImage::Format_Mono);
  // In a QBitmap mask black pixels belong to the window and white ones are cut away, hence index 1
  // is black.
  mask.setColor(0, qRgb(255, 255, 255));
  mask.setColor(1, qRgb(0, 0, 0));
  for (int y = 0; y < scaled.height(); ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(scaled.constScanLine(y));
    // Alpha 128 is kept and 127 is cut, which also settles the blended edge pixels that smooth
    // scaling produces.
    for (int x = 0; x < scaled.width(); ++x) mask.setPixel(x, y, qAlpha(row[x]) >= 128 ? 1 : 0);
  }
  setMask(QBitmap::fromImage(mask));
}

}  // namespace skin
