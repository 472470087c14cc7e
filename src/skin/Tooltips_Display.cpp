// Tooltips_Display: creation, geometry, side choice, shape and background of the skin tooltip.
#include "skin/Tooltips_Display.h"

#include <QBitmap>
#include <QPainter>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>

#include "controller_api/Controller_Skin_Window_Services.h"
#include "skin/Skin_Screen_Geometry.h"

namespace skin {

// Leaves the window without a view; flags, view and geometry are set by Init_Tooltip_Using_View.
Tooltips_Display::Tooltips_Display() : QWidget(nullptr) {}

Tooltips_Display::~Tooltips_Display() = default;

// The view becomes a child of the tooltip and is destroyed with it. The tooltip itself has no
// parent, so the caller owns it and has to show it. The view must already have its size, as the
// geometry is computed from it. `point` counts from the corner of `parent_Window`, or from that of
// the screen when there is none.
Tooltips_Display* Tooltips_Display::Init_Tooltip_Using_View(QWidget* view, Skin_Point point, QWidget* parent_Window,
                                                            int side, float distance) {
  if (!view) return nullptr;
  auto* t = new Tooltips_Display();
  t->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                    Qt::WindowTransparentForInput | Qt::NoDropShadowWindowHint);
  t->setAttribute(Qt::WA_TranslucentBackground);
  t->setAttribute(Qt::WA_ShowWithoutActivating);
  t->setAttribute(Qt::WA_TransparentForMouseEvents);
  t->tooltip_View = view;
  t->tooltip_Window = parent_Window;
  t->tooltip_Point = point;
  t->tooltip_Side = side;
  t->tooltip_Distance = distance;
  view->setParent(t);
  // Point_On_Screen reads the window and the point, so both are stored before the side is chosen.
  if (side == kSide_Automatic) {
    const Skin_Point p = t->Point_On_Screen();
    std::optional<Skin_Rect> F;
    if (parent_Window) F = Screen_Rect_From_Qt(QRectF(parent_Window->geometry()));
    const Skin_Size vs{float(view->width()), float(view->height())};
    t->tooltip_Side = Calculate_Best_Automatic_Side_Placement(vs, p, distance, t->Current_Shape(),
                                                              Visible_Screen_Frame_At(p), F);
  }
  // The geometry has to come first: the background is built from the frames it stores. The view is
  // shown last because setParent has hidden it.
  t->Calculate_Geometry();
  t->Redraw_Background();
  view->show();
  return t;
}

// Pulls sizes close to 9, 10, 11 and 12 onto the whole number, so 11.85 becomes 12 while 9.5 stays
// as it is.
float Tooltips_Display::Snap_Tooltip_Font_Size(float size) {
  if (size >= 8.8f && size <= 9.2f) return 9;
  if (size >= 9.9f && size <= 10.1f) return 10;
  if (size >= 10.9f && size <= 11.1f) return 11;
  if (size >= 11.8f && size <= 12.2f) return 12;
  return size;
}

// Only the horizontal ratio counts: 0.76 gives 9.12, which snaps to 9. If no ratio is available, k
// is set back to 1 in case the call changed it, and the result is 12.
float Tooltips_Display::Calculate_Point_Size_For_Zoomable_Tooltip_Font() {
  float k = 1.0f, ky = 1.0f;
  auto* c = app::Controller_Skin_Window();
  if (!c || !c->Compute_Window_Size_Scale_Ratio(&k, &ky)) k = 1.0f;
  return Snap_Tooltip_Font_Size(12.0f * k);
}

Tooltips_Display::Shape Tooltips_Display::Current_Shape() const {
  Shape s;
  s.scale = 1.0f;
  s.margin = surrounding_Margin;
  s.arrow_Height = arrow_Height;
  s.base_Arrow_Width = base_Arrow_Width;
  s.radius = radius_Of_Corners;
  s.rounded_Near_Arrow = draw_Rounded_Corner_Near_Arrow;
  return s;
}

// Screen coordinates here have y running upwards, so adding the point to the window's origin is
// enough.
Skin_Point Tooltips_Display::Point_On_Screen() const {
  if (!tooltip_Window) return tooltip_Point;
  const Skin_Rect pf = Screen_Rect_From_Qt(QRectF(tooltip_Window->geometry()));
  return {pf.x + tooltip_Point.x, pf.y + tooltip_Point.y};
}

// The sides come in threes: 0, 4, 5 put the balloon left of the point, 2, 6, 7 right of it, 1, 10,
// 11 below and 3, 8, 9 above. The first of each is centred on the point. For a view of 100 by 40,
// margin 5, arrow height 10, distance 2, side 1 and the point 300, 500, the window is 110 by 60
// with its origin at 245, 438.
Tooltips_Display::Geometry Tooltips_Display::Calculate_Geometry(int side, Skin_Size vs, Skin_Point p, float g,
                                                                const Shape& shape) {
  const float s = shape.scale, m = shape.margin * s, a = shape.arrow_Height * s, d = shape.Arrow_Depth();
  Geometry r;
  r.view_Frame = {m, m, vs.width, vs.height};
  float W = vs.width + 2 * m, H = vs.height + 2 * m;
  // The arrow adds its height on one axis. Where it sits at the left or bottom edge, the view
  // moves by the same amount, since coordinates start at that corner.
  switch (side) {
    case 0: case 4: case 5: W += a; break;
    case 2: case 6: case 7: r.view_Frame.x += a; W += a; break;
    case 1: case 10: case 11: H += a; break;
    case 3: case 8: case 9: r.view_Frame.y += a; H += a; break;
    default: break;
  }
  Skin_Point o = p;
  switch (side) {
    case 0: o = {p.x - W - g, p.y - H / 2}; break;
    case 4: o = {p.x - W - g, p.y - d}; break;
    // In the off-centre variants the arrow depth `d` is the distance from the point to the nearer
    // end of the balloon, so the arrow tip still meets the point.
    case 5: o = {p.x - W - g, p.y - (H - d)}; break;
    case 2: o = {p.x + g, p.y - H / 2}; break;
    case 6: o = {p.x + g, p.y - d}; break;
    case 7: o = {p.x + g, p.y - (H - d)}; break;
    case 1: o = {p.x - W / 2, p.y - H - g}; break;
    case 10: o = {p.x - (W - d), p.y - H - g}; break;
    case 11: o = {p.x - d, p.y - H - g}; break;
    case 3: o = {p.x - W / 2, p.y + g}; break;
    case 8: o = {p.x - (W - d), p.y + g}; break;
    case 9: o = {p.x - d, p.y + g}; break;
    default: break;
  }
  r.window_Frame = {o.x, o.y, W, H};
  return r;
}

// Tries below the point, then right, left and above, and takes the first with room on the visible
// screen; if none has, it stays below. With the screen starting at 0, p.y = 40, th = 50 and a
// reach of 12, below would need -22, so the right side is tried next.
int Tooltips_Display::Calculate_Best_Automatic_Side_Placement(Skin_Size vs, Skin_Point p, float g, const Shape& shape,
                                                              Skin_Rect V, std::optional<Skin_Rect> F) {
  const float m = shape.margin * shape.scale, a = shape.arrow_Height * shape.scale;
  const float tw = vs.width + 2 * m, th = vs.height + 2 * m, reach = a + g;
  int side;
  if (V.y <= p.y - th - reach) side = 1;
  else if (p.x + reach + tw < V.x + V.width) side = 2;
  else if (p.x - tw - reach >= V.x) side = 0;
  else if (p.y + reach + th < V.y + V.height) side = 3;
  else side = 1;
  return Calculate_Best_Automatic_Nudge(side, {tw, th}, p, shape, V, F.value_or(V));
}

// Slides a centred balloon along its edge when it would leave the frame F, but only if the slid
// balloon still fits the visible screen V. Otherwise the centred side is returned unchanged.
int Tooltips_Display::Calculate_Best_Automatic_Nudge(int side, Skin_Size ts, Skin_Point p, const Shape& shape,
                                                     Skin_Rect V, Skin_Rect F) {
  const float tw = ts.width, th = ts.height, d = shape.Arrow_Depth();
  const float Vtop = V.y + V.height, Ftop = F.y + F.height, Fright = F.x + F.width, Vright = V.x + V.width;
  if (side == 0 || side == 2) {
    // The bottom end sticks out of F, so the balloon slides up. With p.y = 120, th = 60 and F.y =
    // 100 the bottom is at 90; with d = 15 the slid top would be at 165, which must lie below
    // Vtop.
    if (p.y - th / 2 < F.y) {
      if (Vtop <= p.y + th - d) return side;
      return side == 0 ? 4 : 6;
    }
    if (p.y + th / 2 < Ftop) return side;
    if (p.y - th + d < V.y) return side;
    return side == 0 ? 5 : 7;
  }
  if (side == 1 || side == 3) {
    // The left end is inside F here, so only the right end can stick out; the balloon then slides
    // left. In the other case below it slides right.
    if (F.x <= p.x - tw / 2) {
      if (Fright <= p.x + tw / 2 && V.x <= p.x - tw + d) return side == 1 ? 10 : 8;
      return side;
    }
    if (p.x + tw - d < Vright) return side == 1 ? 11 : 9;
    return side;
  }
  return side;
}

void Tooltips_Display::Calculate_Geometry() {
  if (!tooltip_View) return;
  const Skin_Size vs{float(tooltip_View->width()), float(tooltip_View->height())};
  Geometry g = Calculate_Geometry(tooltip_Side, vs, Point_On_Screen(), tooltip_Distance, Current_Shape());
  // Both frames are kept for the path and the background, which must match the geometry set here.
  window_Frame = g.window_Frame;
  tooltip_ViewFrame = g.view_Frame;
  setGeometry(Qt_Rect_From_Screen(window_Frame).toRect());
  // The view's frame: window coordinates (origin bottom left) into the widget's.
  tooltip_View->setGeometry(QRectF(g.view_Frame.x, window_Frame.height - g.view_Frame.y - g.view_Frame.height,
                                   g.view_Frame.width, g.view_Frame.height)
                                .toRect());
}

// Adds two lines from the current position: `ax`, `ay` point along the edge and `ox`, `oy`
// outwards. From 45, 50 on a top edge with height 10 and base 20, the tip is at 55, 60 and the end
// at 65, 50. Types other than 1 draw no arrow, though the window keeps the space for it.
void Tooltips_Display::Append_Arrow_Onto_Shape(QPainterPath& path, float, float, float ax, float ay, float ox,
                                               float oy) const {
  if (arrow_Type != 1) return;
  const float s = 1.0f, a = arrow_Height * s, bw = base_Arrow_Width * s;
  const QPointF c = path.currentPosition();
  path.lineTo(c.x() + ox * a + ax * bw / 2, c.y() + oy * a + ay * bw / 2);
  path.lineTo(c.x() + ax * bw, c.y() + ay * bw);
}

// Walks clockwise round the view frame plus its margin, starting after the top left corner. The
// arrow is added in the middle of its edge or next to a corner, and always in walking direction,
// because Append_Arrow_Onto_Shape continues from where the path stands.
QPainterPath Tooltips_Display::Build_Tooltip_Window_Path() const {
  const float s = 1.0f, m = surrounding_Margin * s, r = radius_Of_Corners * s, bw = base_Arrow_Width * s;
  const Skin_Rect v = tooltip_ViewFrame;
  const float x0 = (v.x - m) * s, x1 = (v.x + v.width + m) * s, y0 = (v.y - m) * s, y1 = (v.y + v.height + m) * s;
  const int side = tooltip_Side;
  const bool near = draw_Rounded_Corner_Near_Arrow;
  // A corner next to an off-centre arrow is square unless rounding near the arrow is on. Its
  // radius is then 0, so the edge lines run right up to the corner.
  auto rounded = [&](bool square_When_Near) { return r > 0 && !(square_When_Near && !near); };
  const bool tl = rounded(side == 7 || side == 11), tr = rounded(side == 5 || side == 10),
             br = rounded(side == 4 || side == 8), bl = rounded(side == 6 || side == 9);
  const float rtl = tl ? r : 0, rtr = tr ? r : 0, rbr = br ? r : 0, rbl = bl ? r : 0;
  // With this factor a cubic curve comes very close to a quarter circle.
  constexpr float k = 0.5523f;
  QPainterPath path;
  // Top edge, going right.
  path.moveTo(x0 + rtl, y1);
  const float midX = (x0 + x1) / 2, midY = (y0 + y1) / 2;
  if (side == 11) Append_Arrow_Onto_Shape(path, 0, 0, 1, 0, 0, 1);
  else if (side == 1) { path.lineTo(midX - bw / 2, y1); Append_Arrow_Onto_Shape(path, 0, 0, 1, 0, 0, 1); }
  else if (side == 10) { path.lineTo(x1 - rtr - bw, y1); Append_Arrow_Onto_Shape(path, 0, 0, 1, 0, 0, 1); }
  path.lineTo(x1 - rtr, y1);
  if (tr) path.cubicTo(x1 - rtr + k * rtr, y1, x1, y1 - rtr + k * rtr, x1, y1 - rtr);
  // Right edge, going down.
  if (side == 5) Append_Arrow_Onto_Shape(path, 0, 0, 0, -1, 1, 0);
  else if (side == 0) { path.lineTo(x1, midY + bw / 2); Append_Arrow_Onto_Shape(path, 0, 0, 0, -1, 1, 0); }
  else if (side == 4) { path.lineTo(x1, y0 + rbr + bw); Append_Arrow_Onto_Shape(path, 0, 0, 0, -1, 1, 0); }
  path.lineTo(x1, y0 + rbr);
  if (br) path.cubicTo(x1, y0 + rbr - k * rbr, x1 - rbr + k * rbr, y0, x1 - rbr, y0);
  // Bottom edge, going left.
  if (side == 8) Append_Arrow_Onto_Shape(path, 0, 0, -1, 0, 0, -1);
  else if (side == 3) { path.lineTo(midX + bw / 2, y0); Append_Arrow_Onto_Shape(path, 0, 0, -1, 0, 0, -1); }
  else if (side == 9) { path.lineTo(x0 + rbl + bw, y0); Append_Arrow_Onto_Shape(path, 0, 0, -1, 0, 0, -1); }
  path.lineTo(x0 + rbl, y0);
  if (bl) path.cubicTo(x0 + rbl - k * rbl, y0, x0, y0 + rbl - k * rbl, x0, y0 + rbl);
  // Left edge, going up.
  if (side == 6) Append_Arrow_Onto_Shape(path, 0, 0, 0, 1, -1, 0);
  else if (side == 2) { path.lineTo(x0, midY - bw / 2); Append_Arrow_Onto_Shape(path, 0, 0, 0, 1, -1, 0); }
  else if (side == 7) { path.lineTo(x0, y1 - rtl - bw); Append_Arrow_Onto_Shape(path, 0, 0, 0, 1, -1, 0); }
  path.lineTo(x0, y1 - rtl);
  if (tl) path.cubicTo(x0, y1 - rtl + k * rtl, x0 + rtl - k * rtl, y1, x0 + rtl, y1);
  path.closeSubpath();
  return path;
}

void Tooltips_Display::Redraw_Background() {
  // At least one pixel each way, since a painter cannot work on an empty image.
  const int W = std::max(1, int(std::ceil(window_Frame.width))), H = std::max(1, int(std::ceil(window_Frame.height)));
  background = QImage(W, H, QImage::Format_ARGB32_Premultiplied);
  background.fill(Qt::transparent);
  QPainter p(&background);
  p.setRenderHint(QPainter::Antialiasing);
  // The shape is built with y upwards.
  p.translate(0, H);
  p.scale(1, -1);
  const QPainterPath path = Build_Tooltip_Window_Path();
  // The clip hides the outer half of the border stroke. That is why the pen below is twice as wide
  // as `edge_Width`.
  p.setClipPath(path);
  if (tooltip_Background_Pattern) p.fillPath(path, QBrush(*tooltip_Background_Pattern));
  else p.fillPath(path, tooltip_Background_Color);
  if (edge_Width > 0) {
    QPen pen(borderColor, 2 * edge_Width);
    pen.setJoinStyle(Qt::RoundJoin);
    p.strokePath(path, pen);
  }
  // The painter has to be finished before the image is read for the mask.
  p.end();
  // Without a compositing manager the window system has no translucent windows: the pixels outside
  // the balloon would show black. The window's shape is the balloon itself.
  setMask(QBitmap::fromImage(background.createAlphaMask(Qt::ThresholdAlphaDither)));
  update();
}

// setGeometry can deliver a resize event at once. The flag keeps resizeEvent from drawing in the
// middle of this, so the background is drawn once, after both frames are set.
void Tooltips_Display::Recalculate_And_Redraw_All() {
  if (is_Resizing) return;
  is_Resizing = true;
  Calculate_Geometry();
  Redraw_Background();
  is_Resizing = false;
}

void Tooltips_Display::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Replaces the pixels, so transparent parts of the image do not leave earlier content showing.
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.drawImage(0, 0, background);
}

void Tooltips_Display::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (!is_Resizing && tooltip_View) Redraw_Background();
}

void Tooltips_Display::setBackgroundColor(const QColor& color) {
  // The same colour still counts as a change while a pattern is set, because setting a colour
  // removes the pattern.
  if (color == tooltip_Background_Color && !tooltip_Background_Pattern) return;
  tooltip_Background_Color = color;
  tooltip_Background_Pattern.reset();
  Redraw_Background();
}

// The pattern takes precedence over the colour until setBackgroundColor is called; a null image
// leaves things as they are.
void Tooltips_Display::Set_Background_Image(const QImage& image) {
  if (image.isNull()) return;
  tooltip_Background_Pattern = image;
  Redraw_Background();
}

void Tooltips_Display::Set_Border_Color(const QColor& color) {
  if (color == borderColor) return;
  borderColor = color;
  Redraw_Background();
}

void Tooltips_Display::Set_Border_Width(float width) {
  if (width == edge_Width) return;
  // Held to the margin, so the border does not reach under the view.
  edge_Width = std::min(width, surrounding_Margin);
  Redraw_Background();
}

void Tooltips_Display::Set_View_Margin(float margin) {
  if (margin == surrounding_Margin) return;
  surrounding_Margin = std::max(0.0f, margin);
  // The limits of radius and arrow base depend on the margin. This call checks both again and ends
  // in Recalculate_And_Redraw_All.
  Set_Radius_Of_Corners(radius_Of_Corners);
}

float Tooltips_Display::Min_View_Side() const {
  if (!tooltip_View) return 0;
  return float(std::min(tooltip_View->width(), tooltip_View->height()));
}

// Two corners and the arrow base must fit on the shorter side: with a side of 40, margin 5 and
// base 20 the radius is at most (40 + 10 - 20) / 2 = 15. The new radius in turn limits the base,
// so that is set again.
void Tooltips_Display::Set_Radius_Of_Corners(float radius) {
  const float most = (Min_View_Side() + 2 * surrounding_Margin - base_Arrow_Width) / 2;
  radius_Of_Corners = std::max(0.0f, std::min(radius, most));
  set_Base_Arrow_Width(base_Arrow_Width);
}

void Tooltips_Display::set_Base_Arrow_Width(float width) {
  // Continuing with radius 15, the base may be 50 - 15 = 35 wide, or 20 when the corner next to
  // the arrow is rounded as well.
  float most = Min_View_Side() + 2 * surrounding_Margin - radius_Of_Corners;
  if (draw_Rounded_Corner_Near_Arrow) most -= radius_Of_Corners;
  base_Arrow_Width = std::min(width, most);
  Recalculate_And_Redraw_All();
}

void Tooltips_Display::Set_Arrow_Height(float height) {
  if (height == arrow_Height) return;
  arrow_Height = height;
  Recalculate_And_Redraw_All();
}

void Tooltips_Display::Set_Arrow_Type(std::uint8_t type) {
  if (type == arrow_Type) return;
  arrow_Type = type;
  // The type does not enter the geometry, so a new background is enough.
  Redraw_Background();
}

void Tooltips_Display::Set_Draw_Rounded_Corner_Near_Arrow(float flag) {
  // The fraction is cut off first: 0.9 counts as off, 1 and -1 as on.
  const bool b = std::trunc(flag) != 0;
  if (b == draw_Rounded_Corner_Near_Arrow) return;
  draw_Rounded_Corner_Near_Arrow = b;
  // The flag is also part of the Shape that the placement uses, so the geometry is computed again
  // too.
  Recalculate_And_Redraw_All();
}

}  // namespace skin
