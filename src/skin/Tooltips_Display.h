#pragma once
// Tooltips_Display: the tooltip of the skinned windows. A borderless, partly transparent window
// shaped as a rounded rectangle with an arrow whose tip touches a point of its parent window; it
// holds one content view (a text view or a skinned tooltip view), opens on the side where it fits
// on the visible screen, draws its shape, fill and border as its own background, never takes focus
// and lets the mouse through. The skinnable view makes one when a tooltip is revealed and closes it
// again.
//
// Geometry is in window-system coordinates (origin bottom left, y up). Sides: 0 left of the point
// (arrow on the right edge), 1 below (arrow on top), 2 right (arrow on the left), 3 above (arrow at
// the bottom), 4/5 left with the arrow near the bottom-right/top-right corner, 6/7 right near the
// bottom-left/top-left corner, 8/9 above near the bottom-right/bottom-left corner, 10/11 below near
// the top-right/top-left corner, 12 automatic (creation only). The arrow of a near-corner side sits
// at depth d = s × (base arrow width / 2 + radius when the near-arrow corner is rounded) from the
// corner. All lengths are multiplied by the screen scale s.

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <optional>

#include "skin/Skin_Geometry.h"

namespace skin {

class Tooltips_Display : public QWidget {
 public:
  static constexpr int kSide_Automatic = 12;

  // `Init_Tooltip_Using_View:point_To_Attach:parent_Window:side_To_Attach:atDistance:`: nullptr for
  // a null view. The tooltip takes the view as its child; `parent_Window` may be null (the point is
  // then a screen point, else a point of that window's coordinates, origin bottom left).
  static Tooltips_Display* Init_Tooltip_Using_View(QWidget* view, Skin_Point point_To_Attach, QWidget* parent_Window,
                                                   int side_To_Attach, float atDistance);
  // `Init_Tooltip_Using_View:point_To_Attach:`: no parent, automatic side, distance 0.
  static Tooltips_Display* Init_Tooltip_Using_View(QWidget* view, Skin_Point point_To_Attach) {
    return Init_Tooltip_Using_View(view, point_To_Attach, nullptr, kSide_Automatic, 0);
  }
  ~Tooltips_Display() override;

  // `Calculate_Point_Size_For_Zoomable_Tooltip_Font`: 12 × the window scale ratio, snapped near 9,
  // 10, 11 and 12.
  static float Calculate_Point_Size_For_Zoomable_Tooltip_Font();
  static float Snap_Tooltip_Font_Size(float size);

  // --- appearance
  void setBackgroundColor(const QColor& color);
  QColor windowBackgroundColor() const { return tooltip_Background_Color; }
  void Set_Background_Image(const QImage& image);
  void Set_Border_Color(const QColor& color);
  QColor Get_Border_Color() const { return borderColor; }
  void Set_Border_Width(float width);
  float Get_Border_Width() const { return edge_Width; }
  void Set_View_Margin(float margin);
  float Get_View_Margin() const { return surrounding_Margin; }
  void Set_Radius_Of_Corners(float radius);
  float Get_Radius_Of_Corners() const { return radius_Of_Corners; }
  void set_Base_Arrow_Width(float width);
  float Get_Base_Arrow_Width() const { return base_Arrow_Width; }
  void Set_Arrow_Height(float height);
  float Get_Arrow_Height() const { return arrow_Height; }
  void Set_Arrow_Type(std::uint8_t type);
  std::uint8_t Get_Arrow_Type() const { return arrow_Type; }
  void Set_Draw_Rounded_Corner_Near_Arrow(float flag);
  float Get_Draw_Rounded_Corner_Near_Arrow() const { return draw_Rounded_Corner_Near_Arrow ? 1.0f : 0.0f; }
  bool canBecomeMainWindow() const { return false; }
  bool canBecomeKeyWindow() const { return false; }
  bool isExcludedFromWindowsMenu() const { return true; }

  int Get_Tooltip_Side() const { return tooltip_Side; }
  // The window frame and the view's frame inside it (window-system coordinates).
  Skin_Rect Get_Window_Frame() const { return window_Frame; }
  Skin_Rect Get_View_Frame() const { return tooltip_ViewFrame; }
  // The tooltip's shape (window coordinates, origin bottom left) and the background as drawn.
  QPainterPath Build_Tooltip_Window_Path() const;
  const QImage& Get_Background_Image() const { return background; }
  QWidget* Get_Tooltip_View() const { return tooltip_View; }

  // --- the geometry, also usable without a window
  struct Shape {
    float scale = 1.0f;  // s
    float margin = 2.0f, arrow_Height = 14.0f, base_Arrow_Width = 18.0f, radius = 6.0f;
    bool rounded_Near_Arrow = true;
    float Arrow_Depth() const { return scale * (base_Arrow_Width / 2 + (rounded_Near_Arrow ? radius : 0)); }
  };
  struct Geometry {
    Skin_Rect window_Frame;  // screen
    Skin_Rect view_Frame;    // inside the window
  };
  // `Calculate_Geometry` for a view of `view_Size` pointing at screen point `p` from `side`.
  static Geometry Calculate_Geometry(int side, Skin_Size view_Size, Skin_Point p, float distance, const Shape& shape);
  // `Calculate_Best_Automatic_Side_Placement` with the visible screen frame `V` and the parent
  // window's frame `F` (nullopt without a parent: V is used).
  static int Calculate_Best_Automatic_Side_Placement(Skin_Size view_Size, Skin_Point p, float distance,
                                                     const Shape& shape, Skin_Rect V, std::optional<Skin_Rect> F);
  // `Calculate_Best_Automatic_Nudge:view_Size:pointOnScreen:`.
  static int Calculate_Best_Automatic_Nudge(int side, Skin_Size tooltip_Size, Skin_Point p, const Shape& shape,
                                            Skin_Rect V, Skin_Rect F);

  void Recalculate_And_Redraw_All();

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  Tooltips_Display();
  Shape Current_Shape() const;
  Skin_Point Point_On_Screen() const;
  void Calculate_Geometry();
  void Redraw_Background();
  void Append_Arrow_Onto_Shape(QPainterPath& path, float ex, float ey, float along_X, float along_Y, float out_X,
                               float out_Y) const;
  float Min_View_Side() const;

  bool draw_Rounded_Corner_Near_Arrow = true;
  std::uint8_t arrow_Type = 1;
  float radius_Of_Corners = 6.0f;
  QColor borderColor = Qt::black;
  float base_Arrow_Width = 18.0f;
  float arrow_Height = 14.0f;
  float edge_Width = 2.0f;
  float surrounding_Margin = 2.0f;
  QPointer<QWidget> tooltip_View;
  QPointer<QWidget> tooltip_Window;
  QColor tooltip_Background_Color = QColor::fromRgbF(1.0, 1.0, 0.0, 0.75);
  std::optional<QImage> tooltip_Background_Pattern;
  Skin_Point tooltip_Point;
  Skin_Rect tooltip_ViewFrame;
  bool is_Resizing = false;
  int tooltip_Side = kSide_Automatic;
  float tooltip_Distance = 0;
  Skin_Rect window_Frame;
  QImage background;
};

}  // namespace skin
