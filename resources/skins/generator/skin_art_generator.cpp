// skin_art_generator: draws the art of the default skin with QPainter and writes it as PNG files,
// once at the skin's size and once at twice its size ("name@2x.png"), into the folder given as the
// only argument. Filmstrip art holds its states one above the other, state 0 on top. The connect
// buttons are drawn without alpha on the skin's chroma-key colour (pure green 0, 255, 0), which the skin
// engine makes transparent; everything else carries its own alpha.
//
// With a second argument it also draws the start-up splash picture into that file: a rounded card
// on the chroma-key colour without alpha (hence its "tg" name), which the splash window shows as
// the picture's outline only; with a third, the application's icon. With a fourth, the skin's
// description (config.xml), the skin picker's preview beside the folder is the main window as the
// description puts it together from the art (else the window's art alone).
//
// Usage: skin_art_generator <output folder> [<splash picture file> [<icon file> [<skin description>]]]
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QXmlStreamReader>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

const QColor kKey(0, 255, 0);
// How far right of its described place the edition shows every item but the window's backdrop.
constexpr double kItem_Shift_X = 19.0;
const QColor kInk(235, 242, 255);
const QColor kNavy(18, 34, 64), kNavy_Light(38, 66, 112), kAccent(64, 170, 255);

QFont Font(double pixels, bool bold = true) {
  QFont f("DejaVu Sans");
  f.setPixelSize(int(pixels));
  f.setBold(bold);
  f.setStyleStrategy(QFont::PreferAntialias);
  return f;
}

using Painter_Fn = std::function<void(QPainter&, int state)>;

struct Art {
  std::string name;
  int w, h, states;
  bool keyed;  // drawn on the chroma-key colour without alpha
  Painter_Fn draw;
};

// Writes `image` as an 8-bit PNG: RGBA when it has an alpha channel, RGB when it has none. Rows
// are stored unfiltered and deflated at the highest level: skin art is mostly flat colour, so the
// files come out smaller than with per-row filters, and they decode two to three times faster
// (undoing a filter costs more than inflating the longer matches), which the window's first
// frame waits for.
bool Save_Png(const QImage& image, const QString& path) {
  const bool alpha = image.hasAlphaChannel();
  const QImage rows = image.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
  FILE* out = std::fopen(QFile::encodeName(path).constData(), "wb");
  if (!out) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  volatile bool written = false;
  if (png && info && !setjmp(png_jmpbuf(png))) {
    png_init_io(png, out);
    png_set_IHDR(png, info, png_uint_32(rows.width()), png_uint_32(rows.height()), 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    for (int y = 0; y < rows.height(); ++y) png_write_row(png, rows.constScanLine(y));
    png_write_end(png, nullptr);
    written = true;
  }
  png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
  return std::fclose(out) == 0 && written;
}

bool Write(const QString& folder, const Art& a, int scale) {
  QImage image(a.w * scale, a.h * a.states * scale, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.scale(scale, scale);
  for (int s = 0; s < a.states; ++s) {
    p.save();
    p.translate(0, s * a.h);
    p.setClipRect(QRectF(0, 0, a.w, a.h));
    a.draw(p, s);
    p.restore();
  }
  p.end();
  if (a.keyed) {
    // Without alpha: a pixel is either the key colour or opaque art (no blended fringe).
    QImage keyed(image.size(), QImage::Format_RGB32);
    const QImage plain = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < plain.height(); ++y) {
      const QRgb* in = reinterpret_cast<const QRgb*>(plain.constScanLine(y));
      QRgb* out = reinterpret_cast<QRgb*>(keyed.scanLine(y));
      for (int x = 0; x < plain.width(); ++x) out[x] = qAlpha(in[x]) < 128 ? kKey.rgb() : qRgb(qRed(in[x]), qGreen(in[x]), qBlue(in[x]));
    }
    image = keyed;
  }
  const QString file = QString::fromStdString(a.name) + (scale == 1 ? ".png" : "@2x.png");
  if (!Save_Png(image, folder + "/" + file)) {
    std::fprintf(stderr, "skin_art_generator: cannot write %s\n", qPrintable(folder + "/" + file));
    return false;
  }
  return true;
}

void Rounded(QPainter& p, QRectF r, double radius, const QBrush& fill, const QColor& edge = QColor(), double width = 1) {
  p.setPen(edge.isValid() ? QPen(edge, width) : Qt::NoPen);
  p.setBrush(fill);
  p.drawRoundedRect(r, radius, radius);
}

QLinearGradient Vertical(QRectF r, QColor top, QColor bottom) {
  QLinearGradient g(r.topLeft(), r.bottomLeft());
  g.setColorAt(0, top);
  g.setColorAt(1, bottom);
  return g;
}

void Label(QPainter& p, QRectF r, const QString& text, double pixels, QColor color, bool bold = true) {
  p.setFont(Font(pixels, bold));
  p.setPen(color);
  p.drawText(r, Qt::AlignCenter, text);
}

// A label that keeps inside its shape: drawn at `pixels`, or at the largest smaller size at which
// it fits the width of `r` less `margin` on either side (long labels on narrow buttons).
void Fitted_Label(QPainter& p, QRectF r, const QString& text, int pixels, QColor color, double margin) {
  const double room = r.width() - 2 * margin;
  int size = pixels;
  while (size > 8 && QFontMetricsF(Font(size)).horizontalAdvance(text) > room) --size;
  Label(p, r, text, size, color);
}

std::vector<Art> All_Art() {
  std::vector<Art> art;
  // The window: a rounded body with a title band; its alpha is the window's shape.
  art.push_back({"window", 442, 290, 1, false, [](QPainter& p, int) {
                   const QRectF body(1, 1, 440, 288);
                   Rounded(p, body, 18, Vertical(body, QColor(30, 52, 92), kNavy), QColor(90, 130, 190), 1.5);
                   QPainterPath band;
                   band.addRoundedRect(QRectF(2, 2, 438, 60), 17, 17);
                   QPainterPath cut;
                   cut.addRect(QRectF(0, 34, 442, 40));
                   p.setPen(Qt::NoPen);
                   p.setBrush(Vertical(QRectF(0, 0, 442, 34), QColor(70, 110, 170), QColor(44, 76, 128)));
                   p.drawPath(band.subtracted(cut));
                   Label(p, QRectF(24, 4, 120, 28), "airdeck", 19, kInk);
                   p.setPen(QPen(QColor(255, 255, 255, 40), 1));
                   p.drawLine(QPointF(14, 34.5), QPointF(428, 34.5));
                 }});
  // Window buttons: idle, normal, hover, greyed, pressed.
  auto window_Button = [](const char* name, int glyph) {
    return Art{name, 18, 18, 5, false, [glyph](QPainter& p, int s) {
                 const QColor base = glyph == 2 ? QColor(220, 70, 60) : glyph == 0 ? QColor(230, 180, 40) : QColor(70, 190, 90);
                 QColor fill = s == 3 || s == 0 ? QColor(120, 130, 150) : base;
                 if (s == 2) fill = fill.lighter(125);
                 if (s == 4) fill = fill.darker(130);
                 Rounded(p, QRectF(1.5, 1.5, 15, 15), 7.5, fill, fill.darker(150));
                 if (s == 3 || s == 0) return;
                 p.setPen(QPen(QColor(30, 30, 30, 200), 1.6, Qt::SolidLine, Qt::RoundCap));
                 if (glyph == 0) p.drawLine(QPointF(5.5, 9), QPointF(12.5, 9));
                 if (glyph == 1) {
                   p.drawLine(QPointF(5.5, 9), QPointF(12.5, 9));
                   p.drawLine(QPointF(9, 5.5), QPointF(9, 12.5));
                 }
                 if (glyph == 2) {
                   p.drawLine(QPointF(6, 6), QPointF(12, 12));
                   p.drawLine(QPointF(12, 6), QPointF(6, 12));
                 }
               }};
  };
  art.push_back(window_Button("minimize", 0));
  art.push_back(window_Button("maximize", 1));
  art.push_back(window_Button("close", 2));
  art.push_back({"tab_background", 136, 32, 1, false, [](QPainter& p, int) {
                   Rounded(p, QRectF(0.5, 0.5, 135, 31), 8, QColor(10, 22, 44, 200), QColor(80, 110, 160), 1);
                 }});
  // Technology tabs: 0 off, 6 shown, 7 connected (the states between are never used).
  auto tab = [](const char* name, const char* text) {
    return Art{name, 62, 24, 8, false, [text](QPainter& p, int s) {
                 const bool on = s == 6 || s == 7;
                 const QRectF r(1, 1, 60, 22);
                 Rounded(p, r, 6, on ? QBrush(Vertical(r, kAccent, QColor(30, 110, 200))) : QBrush(QColor(50, 62, 86)),
                         on ? QColor(150, 210, 255) : QColor(90, 100, 120));
                 Label(p, r, text, 13, on ? QColor(Qt::white) : QColor(160, 170, 190));
                 if (s == 7) {
                   p.setBrush(QColor(90, 230, 120));
                   p.setPen(Qt::NoPen);
                   p.drawEllipse(QPointF(52, 12), 3.5, 3.5);
                 }
               }};
  };
  art.push_back(tab("tab_4g", "4G"));
  art.push_back(tab("tab_3g", "3G"));
  auto account = [](const char* name, const char* text) {
    return Art{name, 92, 26, 4, false, [text](QPainter& p, int s) {
                 const QRectF r(1, 1, 90, 24);
                 QColor fill = s == 0 ? QColor(60, 70, 90) : QColor(48, 96, 160);
                 if (s == 2) fill = fill.lighter(125);
                 if (s == 3) fill = fill.darker(125);
                 Rounded(p, r, 12, fill, fill.lighter(140));
                 Label(p, r, text, 12, s == 0 ? QColor(140, 150, 165) : kInk);
               }};
  };
  art.push_back(account("myaccount", "My Account"));
  art.push_back(account("usage", "Usage"));
  art.push_back({"details_background", 402, 30, 1, false, [](QPainter& p, int) {
                   Rounded(p, QRectF(0.5, 0.5, 401, 29), 8, QColor(8, 16, 34, 170), QColor(70, 100, 150), 1);
                 }});
  // Panels: a framed area with the technology's name in the corner.
  auto panel = [](const char* name, const char* text, QColor tint) {
    return Art{name, 402, 130, 1, false, [text, tint](QPainter& p, int) {
                 const QRectF r(0.5, 0.5, 401, 129);
                 QColor top = tint, bottom = tint.darker(220);
                 top.setAlpha(150);
                 bottom.setAlpha(190);
                 Rounded(p, r, 10, Vertical(r, top, bottom), tint.lighter(150), 1);
                 p.setFont(Font(std::string(text).size() > 3 ? 30 : 44));
                 QColor mark = Qt::white;
                 mark.setAlpha(28);
                 p.setPen(mark);
                 p.drawText(QRectF(14, 68, 240, 58), Qt::AlignLeft | Qt::AlignBottom, text);
               }};
  };
  art.push_back(panel("panel_4g", "4G", QColor(40, 110, 190)));
  art.push_back(panel("panel_3g", "3G", QColor(40, 150, 120)));
  art.push_back(panel("panel_nodevice", "no modem", QColor(90, 90, 110)));
  // The launch drawer's panels.
  auto drawer = [](const char* name, int h, const char* text) {
    return Art{name, 409, h, 1, false, [h, text](QPainter& p, int) {
                 const QRectF r(0.5, 0.5, 408, h - 1);
                 Rounded(p, r, 10, Vertical(r, QColor(26, 44, 78), QColor(12, 24, 46)), QColor(80, 110, 160), 1);
                 p.setFont(Font(12));
                 p.setPen(QColor(150, 170, 200));
                 p.drawText(QRectF(14, 6, 380, 18), Qt::AlignLeft | Qt::AlignVCenter, text);
               }};
  };
  art.push_back(drawer("drawer_gps", 98, "GPS"));
  art.push_back(drawer("drawer_apps", 72, "Applications"));
  // Signal meter: bars0 (no signal) to bars5.
  art.push_back({"meter", 80, 44, 6, false, [](QPainter& p, int s) {
                   for (int i = 0; i < 5; ++i) {
                     const double h = 8 + i * 7.5;
                     const QRectF bar(6 + i * 14.5, 40 - h, 10, h);
                     const bool lit = i < s;
                     Rounded(p, bar, 2, lit ? QBrush(Vertical(bar, QColor(120, 240, 140), QColor(40, 170, 80))) : QBrush(QColor(70, 80, 100)),
                             lit ? QColor(170, 255, 180) : QColor(100, 110, 130));
                   }
                 }});
  // Connect buttons on the chroma-key colour. The main window sets their art by number: 0 off,
  // 1 ready to connect, 5 connecting (it cancels), 9 connected (it disconnects), 4 disconnecting,
  // 13 switch to the other technology; the others are the hover and press looks, found by name.
  auto connect = [](const char* name, QColor tint) {
    return Art{name, 110, 34, 16, true, [tint](QPainter& p, int s) {
                 static const char* labels[] = {"Connect", "Connect", "Connect", "Connect", "Disconnecting", "Cancel",
                                                "Disconnect", "Disconnect", "Connecting", "Disconnect", "Cancel",
                                                "Cancel", "Please wait", "Switch", "Switch", "Switch"};
                 QColor fill = tint;
                 if (s == 0 || s == 12) fill = QColor(90, 100, 120);
                 if (s == 4 || s == 6 || s == 7 || s == 9) fill = QColor(200, 70, 60);
                 if (s == 5 || s == 8 || s == 10 || s == 11) fill = QColor(220, 150, 40);
                 if (s == 13 || s == 14 || s == 15) fill = QColor(130, 90, 200);
                 if (s == 2 || s == 6 || s == 10 || s == 14) fill = fill.lighter(120);
                 if (s == 3 || s == 7 || s == 11 || s == 15) fill = fill.darker(125);
                 const QRectF r(2, 2, 106, 30);
                 Rounded(p, r, 15, Vertical(r, fill.lighter(125), fill.darker(115)), fill.darker(160), 1.5);
                 // Long labels ("Disconnecting") shrink to stay clear of the rim at the rounded ends.
                 Fitted_Label(p, r, labels[s], 14, s == 0 ? QColor(170, 175, 185) : QColor(Qt::white), 8);
               }};
  };
  art.push_back(connect("connect_4g", QColor(40, 140, 230)));
  art.push_back(connect("connect_3g", QColor(30, 160, 110)));
  // Small icons.
  // Small icons; a two-state icon draws nothing in its first (hidden) state.
  auto icon = [](const char* name, int kind, int states = 1) {
    return Art{name, 14, 14, states, false, [kind, states](QPainter& p, int s) {
                 if (states > 1 && s == 0) return;
                 p.setPen(QPen(QColor(170, 200, 240), 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                 p.setBrush(Qt::NoBrush);
                 switch (kind) {
                   case 0:  // clock
                     p.drawEllipse(QPointF(7, 7), 5.5, 5.5);
                     p.drawLine(QPointF(7, 7), QPointF(7, 3.5));
                     p.drawLine(QPointF(7, 7), QPointF(9.5, 8.5));
                     break;
                   case 1:  // link
                     p.drawEllipse(QRectF(1.5, 4.5, 6, 5));
                     p.drawEllipse(QRectF(6.5, 4.5, 6, 5));
                     break;
                   case 2:  // down arrow
                     p.drawLine(QPointF(7, 2), QPointF(7, 12));
                     p.drawLine(QPointF(3, 8), QPointF(7, 12));
                     p.drawLine(QPointF(11, 8), QPointF(7, 12));
                     break;
                   case 3:  // up arrow
                     p.drawLine(QPointF(7, 2), QPointF(7, 12));
                     p.drawLine(QPointF(3, 6), QPointF(7, 2));
                     p.drawLine(QPointF(11, 6), QPointF(7, 2));
                     break;
                   default:  // sum
                     p.drawLine(QPointF(11, 2.5), QPointF(3, 2.5));
                     p.drawLine(QPointF(3, 2.5), QPointF(8, 7));
                     p.drawLine(QPointF(8, 7), QPointF(3, 11.5));
                     p.drawLine(QPointF(3, 11.5), QPointF(11, 11.5));
                 }
               }};
  };
  art.push_back(icon("icon_time", 0, 2));  // hidden, shown (while connected)
  art.push_back(icon("icon_connection", 1));
  art.push_back(icon("icon_received", 2));
  art.push_back(icon("icon_sent", 3));
  art.push_back(icon("icon_total", 4));
  return art;
}

// The start-up splash: a rounded card with the product name, drawn on the key colour.
// Three signal arcs over a dot at `centre`: the innermost of `radius`, each next `step` wider, the
// outer ones fading from `alpha`.
void Signal_Arcs(QPainter& p, QPointF centre, double radius, double step, double width, int alpha, double dot) {
  p.setBrush(Qt::NoBrush);
  for (int i = 0; i < 3; ++i) {
    const double r = radius + i * step;
    p.setPen(QPen(i == 0 ? kAccent : QColor(64, 170, 255, alpha - i * 50), width, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), 45 * 16, 90 * 16);
  }
  p.setPen(Qt::NoPen);
  p.setBrush(kAccent);
  p.drawEllipse(centre, dot, dot);
}

Art Splash_Art(const std::string& name) {
  return Art{name, 380, 220, 1, true, [](QPainter& p, int) {
               const QRectF card(4, 4, 372, 212);
               Rounded(p, card, 28, Vertical(card, QColor(44, 78, 132), kNavy), QColor(110, 160, 230), 2.5);
               // Signal arcs above the name.
               Signal_Arcs(p, QPointF(190, 78), 16, 14, 5, 200, 6);
               Label(p, QRectF(20, 92, 340, 56), "airdeck", 44, kInk);
               Label(p, QRectF(20, 146, 340, 26), "Mobile broadband connection manager", 15, QColor(170, 195, 230), false);
               Label(p, QRectF(20, 178, 340, 22), "Starting\u2026", 13, QColor(130, 160, 205), false);
             }};
}

// The application's icon: the splash picture's signal arcs on a rounded navy tile, with alpha.
Art Icon_Art(const std::string& name) {
  return Art{name, 128, 128, 1, false, [](QPainter& p, int) {
               const QRectF tile(6, 6, 116, 116);
               Rounded(p, tile, 26, Vertical(tile, QColor(44, 78, 132), kNavy), QColor(110, 160, 230), 3);
               Signal_Arcs(p, QPointF(64, 88), 18, 18, 9, 220, 9);
             }};
}

// The window's shape as a two-colour GIF (black inside, white outside), the mask image the program
// reads with the skin. Written without compression: a clear code before every two pixels keeps the
// codes three bits wide.
bool Write_Mask_Gif(const QImage& art, const QString& path) {
  const QImage image = art.convertToFormat(QImage::Format_ARGB32);
  const int w = image.width(), h = image.height();
  if (w <= 0 || h <= 0 || w > 0xFFFF || h > 0xFFFF) return false;
  std::vector<unsigned char> out = {'G', 'I', 'F', '8', '9', 'a'};
  auto word = [&](int v) {
    out.push_back(static_cast<unsigned char>(v & 0xFF));
    out.push_back(static_cast<unsigned char>(v >> 8));
  };
  word(w);
  word(h);
  out.insert(out.end(), {0x80, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF});  // two colours: black, white
  out.push_back(0x2C);
  word(0);
  word(0);
  word(w);
  word(h);
  out.push_back(0);
  out.push_back(2);  // minimum code size
  std::vector<unsigned char> data;
  unsigned bits = 0, count = 0;
  auto code = [&](unsigned c) {
    bits |= c << count;
    count += 3;
    while (count >= 8) {
      data.push_back(static_cast<unsigned char>(bits & 0xFF));
      bits >>= 8;
      count -= 8;
    }
  };
  constexpr unsigned kClear = 4, kEnd = 5;
  long n = 0;
  for (int y = 0; y < h; ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < w; ++x, ++n) {
      if (n % 2 == 0) code(kClear);
      code(qAlpha(row[x]) >= 128 ? 0 : 1);
    }
  }
  code(kEnd);
  if (count > 0) data.push_back(static_cast<unsigned char>(bits & 0xFF));
  for (size_t at = 0; at < data.size(); at += 255) {
    const size_t size = std::min<size_t>(255, data.size() - at);
    out.push_back(static_cast<unsigned char>(size));
    out.insert(out.end(), data.begin() + long(at), data.begin() + long(at + size));
  }
  out.push_back(0);
  out.push_back(0x3B);
  QFile file(path);
  return file.open(QIODevice::WriteOnly) &&
         file.write(reinterpret_cast<const char*>(out.data()), qint64(out.size())) == qint64(out.size());
}

// One picture item of a skin description as the window first shows it.
struct Preview_Item {
  QString file;
  QRectF rect;  // in the window, from its top left
  int state = 0;
  int zorder = 0;
};

// The second place of an item the window shows in one of two places (the 3G tab and its
// background, "….Bottom" and "Bottom_…"): the first one stands for it.
bool Second_Place(const QString& id) { return id.endsWith(".Bottom") || id.startsWith("Bottom_"); }

// The picture items of the description's first window: images and image buttons in their initial
// state, of each grouping only its first state (what the window shows before it knows a device),
// without the sliding panels and the items' second places.
// Every item but the window's backdrop (the image that covers the whole window) stands `shift_X`
// further right, as the edition moves them when it loads the skin.
bool Read_Preview_Items(const QString& description, double shift_X, QSizeF* window, std::vector<Preview_Item>* items) {
  QFile file(description);
  if (!file.open(QIODevice::ReadOnly)) return false;
  QXmlStreamReader xml(&file);
  int window_Depth = -1, depth = 0;
  // Per open element: whether its content is skipped (a grouping's states after the first).
  std::vector<bool> skipping{false};
  std::vector<int> grouping_States{0};
  Preview_Item* open_Item = nullptr;
  QString initial_State;
  int state_Index = 0;
  auto number = [](const QXmlStreamAttributes& a, const char* name) { return a.value(name).toDouble(); };
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement()) {
      ++depth;
      const QString name = xml.name().toString();
      const QXmlStreamAttributes a = xml.attributes();
      bool skip = skipping.back();
      if (name == "groupingstate") skip = skip || grouping_States.back()++ > 0;
      // The sliding panels (the launch drawer) open below the window, not in it.
      if (name == "UIPanel") skip = true;
      skipping.push_back(skip);
      grouping_States.push_back(0);
      if (skip) continue;
      if (name == "window" && window_Depth < 0) {
        window_Depth = depth;
        *window = QSizeF(number(a, "w"), number(a, "h"));
      } else if (window_Depth > 0 && (name == "image" || name == "imagebutton") && a.hasAttribute("file") &&
                 !Second_Place(a.value("id").toString())) {
        Preview_Item item;
        item.file = a.value("file").toString();
        item.rect = QRectF(number(a, "x"), number(a, "y"), number(a, "w"), number(a, "h"));
        item.zorder = a.value("zorder").toInt();
        const bool backdrop = item.rect == QRectF(QPointF(0, 0), *window);
        if (!backdrop) item.rect.translate(shift_X, 0);
        items->push_back(item);
        open_Item = &items->back();
        initial_State = a.value("initialstate").toString();
        state_Index = 0;
      } else if (open_Item && name == "state") {
        if (a.value("name") == initial_State) open_Item->state = state_Index;
        ++state_Index;
      }
    } else if (xml.isEndElement()) {
      const QString name = xml.name().toString();
      if (name == "image" || name == "imagebutton") open_Item = nullptr;
      if (depth == window_Depth) break;
      --depth;
      skipping.pop_back();
      grouping_States.pop_back();
    }
  }
  return !xml.hasError() && window_Depth > 0 && !items->empty();
}

// The skin picker's preview: the main window drawn from its description and the art in `folder`
// (the twice-size art, at twice the window's size), the items in their z order over the backdrop;
// the chroma-key colour of keyed art is clear.
QImage Main_Window_Preview(const QString& folder, const QString& description, double shift_X) {
  QSizeF window;
  std::vector<Preview_Item> items;
  if (!Read_Preview_Items(description, shift_X, &window, &items)) return {};
  std::stable_sort(items.begin(), items.end(), [](const Preview_Item& a, const Preview_Item& b) { return a.zorder < b.zorder; });
  const int scale = 2;
  QImage preview((window * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
  preview.fill(Qt::transparent);
  QPainter p(&preview);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  std::map<QString, QImage> art;
  for (const Preview_Item& item : items) {
    QImage& strip = art[item.file];
    if (strip.isNull()) {
      const QFileInfo name(item.file);
      strip = QImage(folder + "/" + name.completeBaseName() + "@2x." + name.suffix()).convertToFormat(QImage::Format_ARGB32);
      if (strip.isNull()) return {};
      for (int y = 0; y < strip.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(strip.scanLine(y));
        for (int x = 0; x < strip.width(); ++x)
          if ((row[x] & 0xffffff) == (kKey.rgb() & 0xffffff)) row[x] = qRgba(0, 0, 0, 0);
      }
    }
    const QRect source(0, int(item.rect.height() * scale) * item.state, int(item.rect.width() * scale),
                       int(item.rect.height() * scale));
    const QRect frame = source.bottom() < strip.height() ? source : QRect(0, 0, source.width(), source.height());
    p.drawImage(QRectF(item.rect.topLeft() * scale, item.rect.size() * scale), strip, frame);
  }
  p.end();
  return preview;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 5) {
    std::fprintf(stderr,
                 "usage: skin_art_generator <output folder> [<splash picture file> [<icon file> [<skin description>]]]\n");
    return 2;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  const QString folder = QString::fromLocal8Bit(argv[1]);
  if (!QDir().mkpath(folder)) {
    std::fprintf(stderr, "skin_art_generator: cannot make %s\n", argv[1]);
    return 1;
  }
  for (const Art& a : All_Art())
    for (int scale : {1, 2})
      if (!Write(folder, a, scale)) return 1;
  // The window's mask, where the skin's panel images are looked for.
  const QImage window(folder + "/window.png");
  if (window.isNull() || !QDir().mkpath(folder + "/WiMax") ||
      !Write_Mask_Gif(window, folder + "/WiMax/background_mask_mac.gif")) {
    std::fprintf(stderr, "skin_art_generator: cannot write the window mask\n");
    return 1;
  }
  // The skin picker's preview of the skin's main window, beside its picker file (the folder above
  // the output); without the description, the window's art alone.
  const QImage preview = argc == 5 ? Main_Window_Preview(folder, QString::fromLocal8Bit(argv[4]), kItem_Shift_X)
                                   : window.scaled(window.size() * 2, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  if (preview.isNull() || !preview.save(folder + "/../preview_mac.png")) {
    std::fprintf(stderr, "skin_art_generator: cannot write the skin's preview\n");
    return 1;
  }
  if (argc >= 4) {
    // The icon at 128 and 256 pixels (name.png, name@2x.png).
    const QFileInfo icon(QString::fromLocal8Bit(argv[3]));
    if (!QDir().mkpath(icon.absolutePath())) {
      std::fprintf(stderr, "skin_art_generator: cannot make %s\n", qPrintable(icon.absolutePath()));
      return 1;
    }
    for (int scale : {1, 2})
      if (!Write(icon.absolutePath(), Icon_Art(icon.completeBaseName().toStdString()), scale)) return 1;
  }
  if (argc >= 3) {
    const QFileInfo splash(QString::fromLocal8Bit(argv[2]));
    if (!QDir().mkpath(splash.absolutePath())) {
      std::fprintf(stderr, "skin_art_generator: cannot make %s\n", qPrintable(splash.absolutePath()));
      return 1;
    }
    if (!Write(splash.absolutePath(), Splash_Art(splash.completeBaseName().toStdString()), 1)) return 1;
  }
  return 0;
}
