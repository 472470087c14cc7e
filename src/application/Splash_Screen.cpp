/*
 * Loads a picture, shapes a frameless window to it and paints it with its transparency kept. Setup
 * decodes the file, fixes the window to the picture's size, sets the outline and shows it;
 * painting then copies the picture held in the shared field until a close empties it. The mouse
 * handlers share one drag offset, set on press and dropped on release. The two static functions
 * work on file names alone and can be used before a window exists.
 */
#include "application/Splash_Screen.h"

#include <QBitmap>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QScreen>

#include "controller_api/Controller_Logging_Services.h"
#include "foundation/Strings.h"

namespace application {

Splash_Screen::Splash_Screen(Console_Sink console_)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), console(std::move(console_)) {
  if (!console) console = [](const std::string& line) { app::Console_Log(line); };
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_NoSystemBackground);
  setWindowTitle(QString());
}

Splash_Screen::~Splash_Screen() = default;

bool Splash_Screen::Setup_Splash_Screen_Without_NIB(const std::string& path, bool chroma_Used,
                                                    std::optional<Key_Color> chroma_Color) {
  QImage loaded;
  if (chroma_Used) {
    skin::Skin_Cached_Chromakey keyer;
    // Without a colour from the caller the default-constructed key colour is used.
    loaded = keyer.Load_Bitmap_From_Path_Converting_Chromakey(path, chroma_Color.value_or(Key_Color{}));
  } else {
    QImageReader reader(QString::fromStdString(path));
    loaded = reader.read();
  }
  if (loaded.isNull()) {
    console(fnd::substitute("SERIOUS WARNING : Can't open image file: %@", path));
    return false;
  }
  picture = loaded.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  // Content rectangle at (100, 350) of the picture's size, then centred on the screen.
  setGeometry(100, 350, picture.width(), picture.height());
  setFixedSize(picture.size());
  // The window takes the picture's outline also where no compositor blends translucent windows.
  if (picture.hasAlphaChannel() && QGuiApplication::platformName() != QStringLiteral("offscreen")) {
    // A window mask has one bit per pixel, so the alpha is cut at a threshold: each pixel is
    // either inside the window or outside.
    QImage alpha = picture.createAlphaMask(Qt::ThresholdAlphaDither);
    if (!alpha.isNull()) setMask(QRegion(QBitmap::fromImage(alpha)));
  }
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect area = screen->availableGeometry();
    // On a 1920 by 1080 area at the origin the centre is (959, 539), so a 400 by 300 picture goes
    // to (759, 389).
    move(area.center() - QPoint(picture.width() / 2, picture.height() / 2));
  }
  show();
  raise();
  activateWindow();
  return true;
}

void Splash_Screen::close_Splash() {
  if (isVisible()) close();
  // A hidden window gets no close call above, so the picture is released here too.
  picture = QImage();
  drag_Offset.reset();
}

void Splash_Screen::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Source mode replaces the pixels with their alpha; the default mode would blend the picture
  // with the black and leave no transparency.
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.fillRect(rect(), Qt::black);
  if (!picture.isNull()) p.drawImage(QPoint(0, 0), picture);
}

void Splash_Screen::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  if (event->isAccepted()) picture = QImage();
}

void Splash_Screen::mousePressEvent(QMouseEvent* event) {
  // Keeps the distance from the window's corner to the pointer, so that the window does not jump
  // when the drag starts.
  if (event->button() == Qt::LeftButton) drag_Offset = event->globalPosition().toPoint() - frameGeometry().topLeft();
  QWidget::mousePressEvent(event);
}

void Splash_Screen::mouseMoveEvent(QMouseEvent* event) {
  if (drag_Offset && (event->buttons() & Qt::LeftButton)) move(event->globalPosition().toPoint() - *drag_Offset);
  QWidget::mouseMoveEvent(event);
}

void Splash_Screen::mouseReleaseEvent(QMouseEvent* event) {
  drag_Offset.reset();
  QWidget::mouseReleaseEvent(event);
}

const std::vector<std::string>& Splash_Screen::Splash_Candidate_Names() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out{"splash_mac.png"};
    // Names with "_mac" come before those without, then the extension decides, then the prefix:
    // "tgsplash_mac.png" is tried before "splash_mac.bmp".
    for (const char* suffix : {"_mac", ""})
      for (const char* extension : {".png", ".bmp", ".jpg"})
        for (const char* prefix : {"tg", "tr", "tb", ""}) out.push_back(std::string(prefix) + "splash" + suffix + extension);
    return out;
  }();
  return names;
}

std::optional<Splash_Screen::Key_Color> Splash_Screen::Chroma_Color_For_Splash_File(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.rfind("tgsplash", 0) == 0) return Key_Color{0, 255, 0};
  if (name.rfind("trsplash", 0) == 0) return Key_Color{255, 0, 0};
  if (name.rfind("tbsplash", 0) == 0) return Key_Color{0, 0, 255};
  return std::nullopt;
}

}  // namespace application
