#pragma once
// Splash_Screen: the edition's splash picture in a borderless, translucent top-level window above
// the other windows (status level), centred on the screen, until the controller closes it once
// start-up has settled. The picture is drawn with the copy operation, so its transparent pixels
// make the window transparent and the window takes the picture's outline. A picture drawn on a key
// colour (the "tg", "tr" and "tb" splash files: green, red, blue) is loaded through the skin
// engine's chroma-key loader, which makes every pixel of that colour transparent.
//
// One top-level widget is both the object that owns the window and the window's content view. The
// picture is kept while the splash shows and released when it closes. The window can be dragged by
// its background.
//
// Main thread only; needs a QApplication.

#include <QImage>
#include <QPoint>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "skin/Skin_Cached_Chromakey.h"

namespace application {

class Splash_Screen : public QWidget {
 public:
  using Key_Color = skin::Skin_Cached_Chromakey::Key_Color;
  // Receives the system-console lines (the warning about a picture that cannot be opened).
  using Console_Sink = std::function<void(const std::string&)>;

  explicit Splash_Screen(Console_Sink console = {});
  ~Splash_Screen() override;
  Splash_Screen(const Splash_Screen&) = delete;
  Splash_Screen& operator=(const Splash_Screen&) = delete;

  // Loads the picture (through the chroma-key loader with `chroma_Used`, with the key colour given
  // or pure green) and opens the window centred on the primary screen, on top and active. A
  // picture that cannot be opened writes "SERIOUS WARNING : Can't open image file: <path>" to the
  // console, opens nothing and answers false.
  bool Setup_Splash_Screen_Without_NIB(const std::string& path, bool chroma_Used,
                                       std::optional<Key_Color> chroma_Color);
  // Closes the window when there is one (and releases the picture).
  void close_Splash();
  // Whether the window is open.
  bool Is_Showing() const { return isVisible(); }
  // The picture while the splash shows (null otherwise).
  const QImage& Get_Splash_Picture() const { return picture; }

  // The file names the start-up looks for in the resources, in order of preference.
  static const std::vector<std::string>& Splash_Candidate_Names();
  // The key colour a splash file name asks for ("tg…" green, "tr…" red, "tb…" blue; the folder
  // part of a path is ignored); nullopt for a picture drawn without a key colour.
  static std::optional<Key_Color> Chroma_Color_For_Splash_File(const std::string& path);

 protected:
  // `drawRect:`: black under the picture, then the picture copied over it, alpha included.
  void paintEvent(QPaintEvent* event) override;
  // `windowWillClose:`: releases the picture.
  void closeEvent(QCloseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  Console_Sink console;
  QImage picture;
  std::optional<QPoint> drag_Offset;
};

}  // namespace application
