// Text_Skin_Object (Bufferred): scrolling texts drawn by the skin view through an off-screen
// image. The string is rendered once into a 2048-pixel-wide image and copied into the view on
// every draw; a string wider than its rect scrolls left one pixel per 1/33 s frame after the
// opening pause, and its start re-enters from the right once the gap after its end reaches half
// the rect's width. Image and rect coordinates here have their origin at the bottom left, as the
// skin's; they are flipped only where Qt is called.
#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "controller_api/Controller_Skin_Services.h"
#include "skin/Skin_Host_View.h"
#include "skin/Text_Skin_Object.h"

namespace skin {
namespace {

// This width also limits the text: scrolling strings are laid out in `image->width() - 1` pixels
// from x = 1, and whatever lies beyond is clipped.
constexpr int kBuffer_Width = 2048;
// Taller images are refused (a description with an absurd rect must not take all memory).
constexpr int kBuffer_Height_Limit = 4096;

// Halves go away from zero, so 2.5 gives 3 and -2.5 gives -3.
double Round_Half_Away(double v) { return std::round(v); }

// Without the controller this gives 0 and Seconds_Since gives 0 as well, so no time ever seems to
// pass.
std::uint64_t Now_Ticks() {
  if (auto* s = app::Controller_Skin()) return s->Get_Raw_Nanosecond_Start_Time();
  return 0;
}

double Seconds_Since(std::uint64_t ticks) {
  auto* s = app::Controller_Skin();
  return s ? double(s->Measure_Elapsed_Nanoseconds(ticks)) / 1e9 : 0.0;
}

}  // namespace

// Returns the member image itself, which stays owned by this object, or null when none can be
// made. The 27 extra rows leave room for the bottom offset of 11 and the taller rect that
// Draw_In_Rect renders into. A rect 16 high with a font height of 12 needs 43 rows.
QImage* Text_Skin_Object::Reset_View_Cache_If_Needed(Skin_Size size) {
  const double need = Round_Half_Away(std::max(double(size.height), double(cached_Font_Height))) + 27;
  const double current = redraw_Buffer.isNull() ? 0 : redraw_Buffer.height();
  // A larger image is kept until it is more than 20 rows too tall, so small changes of the rect do
  // not reallocate it: one of 43 rows serves needs from 23 to 43.
  if (redraw_Buffer.isNull() || need > current || need < current - 20) {
    double height = std::max(need, double(font_Size) + 27);
    // The old image is released before the new one is allocated. Clearing the flag makes
    // Draw_In_Rect render the string again, since the new image starts out empty.
    redraw_Buffer = QImage();
    redraw_Buffer_Size = {};
    offscreen_Buffer_Still_Valid = false;
    // Written as a negated range so that a height that is not a number is refused too.
    if (!(height >= 1 && height <= kBuffer_Height_Limit)) return nullptr;
    redraw_Buffer = QImage(kBuffer_Width, int(height), Buffer_Format());
    if (redraw_Buffer.isNull()) return nullptr;
    redraw_Buffer.fill(Qt::transparent);
    redraw_Buffer_Size = {float(kBuffer_Width), float(height)};
  }
  return &redraw_Buffer;
}

// Draws into `image` when there is one, otherwise through the view's current painter. The outputs
// are zeroed before the first early return, so a caller reads zeros when nothing was drawn. `used`
// receives the measured size and `descender` the rounded descent; Draw_In_Rect needs both to find
// the text again in the image.
void Text_Skin_Object::Draw_In_Rect_Directly(Skin_Rect rect, const std::string& string, QImage* image,
                                             Skin_Host_View* view, float* tweaked, Skin_Size* used,
                                             std::int32_t* descender) {
  if (tweaked) *tweaked = 0;
  if (used) *used = {};
  if (descender) *descender = 0;
  if (!cached_Font_Selector || string.empty() || (!image && !view)) return;
  QPainter imagePainter;
  QPainter* p = nullptr;
  double targetHeight = 0;
  if (image) {
    if (!imagePainter.begin(image)) return;
    p = &imagePainter;
    targetHeight = image->height();
  } else {
    p = view->Drawing_Painter();
    if (!p) return;
    targetHeight = view->Bounds_Height();
  }
  p->save();
  const QString qs = QString::fromStdString(string);
  QFont font = *cached_Font_Selector;
  if (cached_Font_Height >= 20) font.setLetterSpacing(QFont::AbsoluteSpacing, -0.5);
  // Anti-aliasing: always for large text; below that for fractional sizes, and for near-whole
  // sizes at or above the edition's threshold (or tiny ones).
  bool antialias;
  // A size of 11.25 is 0.25 away from a whole number and is smoothed. 11 gives 0 and 12.5 gives
  // exactly 0.5; both fall outside the ranges and go by the threshold.
  const double sz = cached_Font_Height;
  if (sz >= 20) {
    antialias = true;
  } else {
    const double f = std::fabs(sz - Round_Half_Away(sz));
    if ((f >= 0.01 && f <= 0.49) || (f >= 0.51 && f <= 0.99))
      antialias = true;
    else
      antialias = sz >= anti_Alias_Font_Threshold_Low || sz <= 4.0;
  }
  font.setStyleStrategy(antialias ? QFont::PreferAntialias : QFont::NoAntialias);
  p->setRenderHint(QPainter::TextAntialiasing, antialias);
  p->setFont(font);
  p->setPen(cached_Color.isValid() ? cached_Color : QColor(Qt::black));
  // Measured against the painter's own device, so the metrics match the resolution that is drawn
  // to.
  const QFontMetricsF fm(font, p->device());
  int alignment = font_Justification == 1 ? 1 : font_Justification == 2 ? 2 : 0;
  auto measure = [&] { return fm.size(0, qs); };
  QSizeF M = measure();
  auto flip = [&](double y, double h) { return targetHeight - y - h; };
  // The rect is cleared first.
  p->setCompositionMode(QPainter::CompositionMode_Source);
  p->fillRect(QRectF(rect.x, flip(rect.y, rect.height), rect.width, rect.height), Qt::transparent);
  p->setCompositionMode(QPainter::CompositionMode_SourceOver);
  const double D = -fm.descent(), L = fm.lineSpacing(), A = fm.ascent(), G = fm.leading();
  // At least 1, because the line height is divided by it below.
  const double P = std::max(1.0, double(QFontInfo(font).pixelSize()));
  const double r = L / P;
  const double x = rect.x, y = rect.y, w = rect.width, h = rect.height;
  // T, B and E are vertical corrections from the leading, the spare em height and the descent.
  // They stay 0 when the rect is lower than one line. Adding 0.4999 before rounding nearly always
  // rounds up: 3.2 gives 4, while 3.0 stays 3.
  double T = 0, B = 0, E = 0, X = 0;
  bool block = false;
  if (h < L) {
  } else if (M.height() >= 2 * L) {
    block = true;
  } else {
    T = Round_Half_Away(r * G + 0.4999);
    B = Round_Half_Away((P - (A + std::fabs(D) + G)) * r + 0.4999);
    // Here the alignment is replaced by left alignment plus the offset X. Text 60 wide in a rect
    // of 100 gets X = 20 when centred and 40 when right aligned; text wider than the rect keeps X
    // = 0 and so shows its start.
    if (must_Render_Always_Using_Left_Align && alignment != 0) {
      const int was = alignment;
      alignment = 0;
      M = measure();
      if (M.width() <= w) X = was == 1 ? Round_Half_Away((w - M.width()) / 2) : Round_Half_Away(w - M.width());
    }
    E = Round_Half_Away(std::fabs(D) * r + 0.4999);
  }
  double reportedWidth = M.width();
  const double V = std::max(0.0, h - M.height());
  // Smoothed glyphs can spill past their measured width, so the reported width gets a margin and
  // the later copy does not cut them.
  if (antialias && M.width() <= w + 4) reportedWidth += font_Justification == 1 ? 3 : 1;
  const Qt::Alignment qalign = alignment == 1 ? Qt::AlignHCenter : alignment == 2 ? Qt::AlignRight : Qt::AlignLeft;
  if (block) {
    const QRectF box(Round_Half_Away(x), flip(Round_Half_Away(y), h), w, h);
    p->setClipRect(box);
    // Scrolling text must keep its full line length, so only text that does not scroll is wrapped.
    p->drawText(box, int(qalign | Qt::AlignTop | (has_Scrolling_Animation ? 0 : Qt::TextWordWrap)), qs);
  } else {
    double yy = y + E + (V >= 1 ? 1 : 0);
    if (T > 0 && T <= A) yy += T;
    if (B > 0 && B <= A) yy += B;
    yy += E / 2;
    double x0 = Round_Half_Away(x) + X;
    if (font_Justification == 1 && X >= 1 && w >= reportedWidth + 1) {
      x0 -= 1;
      reportedWidth += 1;
    }
    // With y = 11, V = 4, E = 3, T = 0 and B not positive, yy is 11 + 3 + 1 + 1.5 = 16.5, and the
    // baseline is 4 + 16.5 - 3 = 17.5, rounded to 18 above the bottom.
    const double baseline = Round_Half_Away(V + yy - E);
    const double room = w - X;
    // One line: its baseline at `baseline`, cut at the right edge of the rect.
    double lineX = x0;
    if (alignment == 1)
      lineX += (room - M.width()) / 2;
    else if (alignment == 2)
      lineX += room - M.width();
    // The clip spans the full target height, so ascenders and descenders may leave the rect; only
    // the sides cut. Just the first line of the string is drawn.
    p->setClipRect(QRectF(x0, 0, std::max(0.0, room), targetHeight));
    p->drawText(QPointF(lineX, targetHeight - baseline), qs.section('\n', 0, 0));
  }
  p->restore();
  if (used) *used = {float(reportedWidth), float(M.height())};
  if (descender) *descender = std::int32_t(E);
  if (image) imagePainter.end();
}

// Copies a piece of the image to the top of `d`, placed sideways by the justification. As y runs
// upwards, text 14 high in a rect of 20 is raised by 6.
void Text_Skin_Object::Blit_Region_From_Offscreen(Skin_Rect d, const QImage& source, Skin_Point from, Skin_Size size,
                                                  Skin_Host_View* view) {
  QPainter* p = view ? view->Drawing_Painter() : nullptr;
  if (!p || source.isNull()) return;
  const double slack = std::max(0.0, double(d.width) - size.width);
  double dx = d.x;
  if (font_Justification == 1)
    dx += Round_Half_Away(slack / 2);
  else if (font_Justification == 2)
    dx += slack;
  double dy = d.y + std::max(0.0, double(d.height) - size.height);
  dx = Round_Half_Away(dx), dy = Round_Half_Away(dy);
  const double cw = std::ceil(std::min(d.width, size.width)), ch = std::ceil(std::min(d.height, size.height));
  const double sx = std::floor(from.x), sy = std::floor(from.y);
  if (cw <= 0 || ch <= 0) return;
  // Flips the source for Qt: with 43 rows, sy = 20 and ch = 14 the copy starts at row 43 - 20 - 14
  // = 9 from the top.
  const QRectF sourceRect(sx, source.height() - sy - ch, cw, ch);
  const QRectF target = view->To_Widget_Rect({float(dx), float(dy), float(cw), float(ch)});
  p->save();
  p->setCompositionMode(QPainter::CompositionMode_SourceOver);
  p->setOpacity(1.0);
  p->drawImage(target, source, sourceRect);
  p->restore();
}

// Moves the scroll offset on and tells whether a step was made; on true, Draw_In_Rect restarts the
// clock. Before the first timed draw it only sets the offset to 0, which starts the opening pause.
bool Text_Skin_Object::Scroll_Advance(float aw, float w) {
  if (!last_Animation_Ticks_Initialized) {
    text_Scroll_Buffer_Offset = 0;
    return true;
  }
  double e = Seconds_Since(last_Animation_Ticks);
  if (needs_Initial_Pause_Check) {
    text_Scroll_Buffer_Offset = 0;
    if (e < left_Pause_XML_Interval) return false;
    needs_Initial_Pause_Check = false;
    // Returning true with the offset still 0 restarts the clock, so the pause itself is not
    // counted as scrolling time.
    return true;
  }
  if (e < seconds_Between_Frames) return false;
  // Late draws catch up by fractions of frames, but after a gap of more than 60 frames the text
  // moves on by a single frame instead of leaping.
  double frames = e / seconds_Between_Frames;
  if (frames > 60) frames = 1;
  double offset = text_Scroll_Buffer_Offset + frames * text_Scroll_Pixels_Per_Frame;
  // For text 300 wide in a rect of 100 the limit is 350, where the second copy has just reached
  // the left edge. Starting over there lets the first copy take its place without a visible jump.
  if (offset > aw + w / 2)
    offset = origin_Offset_2_For_Reset < w + aw ? origin_Offset_2_For_Reset : 0;
  else
    offset = Round_Half_Away(offset);
  text_Scroll_Buffer_Offset = float(offset);
  return true;
}

// Renders the string if needed, then copies it once, or twice while the scrolled text wraps round.
// The string is not compared with the one in the image, so a change of text, font or colour shows
// only after `offscreen_Buffer_Still_Valid` is cleared.
void Text_Skin_Object::Draw_In_Rect(Skin_Rect R, const std::optional<std::string>& S, Skin_Host_View* view) {
  if (!S || S->empty() || *S == " ") {
    offscreen_Buffer_Still_Valid = false;
    return;
  }
  const float x = R.x, y = R.y, w = R.width, h = R.height;
  // Must come before the validity test, because a reallocation clears that flag.
  QImage* image = Reset_View_Cache_If_Needed({w, h});
  if (!image) return;
  if (!offscreen_Buffer_Still_Valid) {
    redraw_Buffer_Origin = {1, 11};
    image->fill(Qt::transparent);
    const float DW = has_Scrolling_Animation ? float(image->width() - 1) : w;
    Skin_Size M;
    std::int32_t E = 0;
    float tweak = 0;
    Draw_In_Rect_Directly({1, 11, DW, h + 8}, *S, image, nullptr, &tweak, &M, &E);
    double slack = 0;
    // Text that fits is first measured, then drawn again for centre or right justification, this
    // time in the width of the rect. Left-justified text needs no second pass.
    if (M.width > w) {
      slack = std::max(0.0, double(DW) - M.width);
    } else if (font_Justification == 1 || font_Justification == 2) {
      {
        // The inner scope ends this painter before Draw_In_Rect_Directly begins its own; Qt allows
        // one active painter per image.
        QPainter clear(image);
        clear.setCompositionMode(QPainter::CompositionMode_Source);
        clear.fillRect(QRectF(0, image->height() - 10 - (M.height + 2), M.width + 2, M.height + 2), Qt::transparent);
      }
      Draw_In_Rect_Directly({1, 11, font_Justification == 1 ? w + 1 : w, h + 8}, *S, image, nullptr, &tweak, &M, &E);
      slack = std::max(0.0, double(w) - M.width);
    }
    if (font_Justification == 1)
      redraw_Buffer_Origin.x += float(Round_Half_Away(slack / 2));
    else if (font_Justification == 2)
      redraw_Buffer_Origin.x += float(slack);
    // Finds the bottom of the text in the image. With h = 20, a text height of 14 and E = 3, oy is
    // 6 + 8 + 1 = 15 and the origin's y becomes 11 + 15 - 3 = 23.
    float oy = std::max(0.0f, h - M.height) + 8;
    if (h > M.height || (h >= cached_Font_Height && cached_Font_Height > 9)) oy += 1;
    redraw_Buffer_Origin.y += oy;
    if (E != 0) redraw_Buffer_Origin.y -= float(std::min<std::int32_t>(E, 10));
    redraw_Buffer_Actual_Bounds = M;
    offscreen_Buffer_Still_Valid = true;
  }
  const float aw = redraw_Buffer_Actual_Bounds.width, ah = redraw_Buffer_Actual_Bounds.height;
  float sx = redraw_Buffer_Origin.x;
  const float sy = redraw_Buffer_Origin.y;
  bool stepped = false;
  if (has_Scrolling_Animation) {
    stepped = Scroll_Advance(aw, w);
    // Rounded to whole pixels so that the copied glyphs stay sharp while scrolling.
    sx = float(Round_Half_Away(redraw_Buffer_Origin.x + text_Scroll_Buffer_Offset));
  }
  if (aw <= w) {
    Blit_Region_From_Offscreen(R, *image, {sx, sy}, {aw, ah}, view);
  } else {
    const float offset = text_Scroll_Buffer_Offset;
    if (aw > offset) Blit_Region_From_Offscreen(R, *image, {sx, sy}, {aw, ah}, view);
    if (has_Scrolling_Animation && offset != 0) {
      // `d` is how far the second copy has come in. With aw = 300, w = 100 and an offset of 270 it
      // is 20, so the copy starts at x + 80 and is 20 wide.
      const float d = offset - (aw - w / 2);
      const float x2 = x + w - d;
      if (d > 0 && x2 > 0 && x2 < x + w) {
        origin_Offset_2_For_Reset = redraw_Buffer_Origin.x;
        Blit_Region_From_Offscreen({x2, y, w - (x2 - x), h}, *image, redraw_Buffer_Origin, {aw, ah}, view);
      }
    }
  }
  // The clock restarts only after a step, so extra draws between two frames do not slow the
  // scrolling. Text that fits drops the clock, which also stops the animation requests.
  if (has_Scrolling_Animation) {
    if (aw <= w) {
      last_Animation_Ticks_Initialized = false;
    } else if (stepped) {
      last_Animation_Ticks = Now_Ticks();
      last_Animation_Ticks_Initialized = true;
      origin_Offset_2_For_Reset = 0;
    }
  }
}

// The clock flag is set by a draw of a string wider than its rect, so the first draw has to be
// caused by something else.
bool Text_Skin_Object::Could_Animate_In_Active_View() const {
  return is_This_View_Already_Attached && !view_Is_Actively_Blocked_For_Delete_Soon && has_Scrolling_Animation &&
         !is_Invisible_Contents && !item_Hidden_Offscreen && !is_Invisible && attached_View && animation_Events_Permitted &&
         last_Animation_Ticks_Initialized;
}

// Returns whether a redraw was requested. During the opening pause every call requests one, as
// Scroll_Advance itself decides there when the pause is over; afterwards requests are held back
// until a frame has passed.
bool Text_Skin_Object::Mark_For_Animation_Update_If_In_Active_View() {
  if (!Could_Animate_In_Active_View()) return false;
  if (!needs_Initial_Pause_Check && Seconds_Since(last_Animation_Ticks) < seconds_Between_Frames) return false;
  attached_View->setNeedsDisplayInRect(cached_Frame_Rect);
  return true;
}

}  // namespace skin
