// Skinnable_Window_View: moving and resizing the borderless window by hand.
#include <QGuiApplication>
#include <QScreen>
#include <cmath>

#include "controller_api/Controller_Skin_Window_Services.h"
#include "skin/Skin_Screen_Geometry.h"
#include "skin/Skinnable_Window_View.h"

namespace skin {

// Moves and resizes the window from pointer events. A Start call records the frame, the pointer
// and a drag flag; mouseDragged then routes events to the matching Perform call, and a Stop call
// tells the controller and clears the flag. Moving goes step by step from the last pointer
// location inside the window, while resizing measures from the frame and pointer saved at the
// start. Y grows upwards here, so a frame's y is its bottom edge.
Skin_Rect Skinnable_Window_View::Get_Window_Frame() const { return Screen_Rect_From_Qt(QRectF(window()->geometry())); }

void Skinnable_Window_View::Set_Window_Frame(Skin_Rect frame) {
  window()->setGeometry(Qt_Rect_From_Screen(frame).toRect());
}

void Skinnable_Window_View::Start_Self_Window_Drag(const Skin_Mouse_Event& e) {
  const Skin_Rect f = Get_Window_Frame();
  // y + height is the top edge, so the point kept is the window's top left corner.
  original_Window_Drag_Point = previous_Window_Drag_Point = {f.x, f.y + f.height};
  previous_Window_Drag_Location_In_View = e.location_In_Window;
  initial_Window_Drag_Location_On_Screens = previous_Window_Drag_Location_On_Screens = e.location_On_Screen;
  window_Frame_At_Drag_Start = f;
  screen_Frame_At_Drag_Start = Visible_Screen_Frame_At(e.location_On_Screen);
  is_Dragging_Window_Now = true;
}

void Skinnable_Window_View::Start_Self_Window_Drag_Resize(const Skin_Mouse_Event& e, Skin_Size minimum,
                                                          Skin_Size maximum) {
  const Skin_Rect f = Get_Window_Frame();
  original_Window_Drag_Point = previous_Window_Drag_Point = {f.x, f.y + f.height};
  previous_Window_Drag_Location_In_View = e.location_In_Window;
  initial_Window_Drag_Location_On_Screens = previous_Window_Drag_Location_On_Screens = e.location_On_Screen;
  aspect_Ratio_For_Window_Drag = f.size();
  window_Frame_At_Drag_Start = f;
  screen_Frame_At_Drag_Start = Visible_Screen_Frame_At(e.location_On_Screen);
  resize_Frame_Size_Allowed_Min = minimum;
  resize_Frame_Size_Allowed_Max = maximum;
  is_Drag_Resizing_Window_Now = true;
}

void Skinnable_Window_View::mouseDragged(const Skin_Mouse_Event& e) {
  if (is_Dragging_Window_Now) Perform_Self_Window_Drag(e);
  else if (is_Drag_Resizing_Window_Now) Perform_Self_Window_Drag_Resize(e);
}

void Skinnable_Window_View::Perform_Self_Window_Drag(const Skin_Mouse_Event& e) {
  if (!is_Dragging_Window_Now) return;
  const Skin_Rect f = Get_Window_Frame();
  const Skin_Point p = e.location_In_Window;
  const Skin_Point prev = previous_Window_Drag_Location_In_View;
  if (std::fabs(p.x - prev.x) < 1.0f && std::fabs(p.y - prev.y) < 1.0f) return;
  // d is the pointer's travel reversed. From 100 to 110 across gives d.x = -10, so a frame at x
  // 300 goes to 310, and the pointer is back at 100 inside the moved window, which is the value
  // stored.
  const Skin_Point d{prev.x - p.x, prev.y - p.y};
  const Skin_Rect attempted{f.x - d.x, f.y - d.y, f.width, f.height};
  Skin_Point a{0, 0};
  auto* c = app::Controller_Skin_Window();
  const bool adjusted = c && c->Reposition_Attempted_Window_Center_On_Main_Screen(window(), attempted, true, &a, true);
  if (!adjusted) {
    Set_Window_Frame({f.x - d.x, f.y - d.y, f.width, f.height});
    previous_Window_Drag_Location_In_View = {p.x + d.x, p.y + d.y};
    return;
  }
  // The controller's adjustment comes off the travel: with d.x = -10 and a.x = -4 the window moves
  // 6, and the pointer at 110 ends at 104 inside it.
  const Skin_Point m{d.x - a.x, d.y - a.y};
  if (std::fabs(m.x) < 0.4f && std::fabs(m.y) < 0.4f) {
    previous_Window_Drag_Location_In_View = p;
    return;
  }
  Set_Window_Frame({f.x - m.x, f.y - m.y, f.width, f.height});
  previous_Window_Drag_Location_In_View = {p.x + m.x, p.y + m.y};
}

void Skinnable_Window_View::Perform_Self_Window_Drag_Resize(const Skin_Mouse_Event& e) {
  if (!is_Drag_Resizing_Window_Now) return;
  const Skin_Point s0 = initial_Window_Drag_Location_On_Screens, sp = previous_Window_Drag_Location_On_Screens;
  const Skin_Rect f0 = window_Frame_At_Drag_Start;
  const float aw = aspect_Ratio_For_Window_Drag.width, ah = aspect_Ratio_For_Window_Drag.height;
  const float r = aw > 0 ? ah / aw : 1.0f;
  const Skin_Point p = e.location_On_Screen;
  if (std::fabs(p.x - sp.x) < 1.0f && std::fabs(p.y - sp.y) < 1.0f) return;
  float dw = p.x - s0.x, dh = s0.y - p.y;
  float W = f0.width + dw, H = f0.height + dh;
  // Growth follows the width, shrinking follows the height. From 400 x 300, 40 right and 10 down
  // gives dw = 40, and dh becomes 40 * 0.75 = 30; 10 left and 30 up turns dw into -40, for 360 x
  // 270.
  if (dw + dh > 0) {
    if (W != 0 && H / W != r) {
      dh = dw * r;
      H = f0.height + dh;
    }
  } else if (W != 0 && H / W != r && ah != 0) {
    dw = dh * aw / ah;
    W = f0.width + dw;
  }
  bool width_Clamped = false, height_Clamped = false;
  const Skin_Size mx = resize_Frame_Size_Allowed_Max, mn = resize_Frame_Size_Allowed_Min;
  // A maximum of zero or less means no limit on that axis.
  if (mx.width > 0 && W > mx.width) dw = mx.width - f0.width, W = mx.width, width_Clamped = true;
  if (mx.height > 0 && H > mx.height) dh = mx.height - f0.height, H = mx.height, height_Clamped = true;
  if (W < mn.width) {
    // Shrinking to 10 or less ends the resize; the flag test further down then leaves the frame as
    // it was.
    if (W <= 10.0f) Stop_Self_Window_Drag_Resize();
    dw = mn.width - f0.width;
    width_Clamped = true;
  }
  if (H < mn.height) {
    if (H <= 10.0f) Stop_Self_Window_Drag_Resize();
    dh = mn.height - f0.height;
    height_Clamped = true;
  }
  if (width_Clamped || height_Clamped) {
    // The minimum branches change just dw and dh, so the sizes are worked out again before the
    // ratio test. With a maximum width of 600, a 400 x 300 start and W = 700, dw is 200 and dh
    // becomes 150, giving 600 x 450.
    W = f0.width + dw;
    H = f0.height + dh;
    // The clamped axis keeps its limit and the other one follows it; with both clamped the
    // larger change decides.
    if (width_Clamped && !height_Clamped) {
      if (W != 0 && H / W != r) dh = dw * r;
    } else if (height_Clamped && !width_Clamped) {
      if (W != 0 && H / W != r && ah != 0) dw = dh * aw / ah;
    } else if (dw >= -dh) {
      if (W != 0 && H / W != r && ah != 0) dw = dh * aw / ah;
    } else if (W != 0 && H / W != r) {
      dh = dw * r;
    }
  }
  if (!is_Drag_Resizing_Window_Now) return;
  Skin_Point adjustment{0, 0};
  auto* c = app::Controller_Skin_Window();
  // Taking dh off y keeps the top edge still: y 200 and height 300 with dh = 30 become 170 and
  // 330, both ending at 500.
  if (!(c && c->Reposition_Window_Center_On_Main_Screeen(window(), &adjustment, false)))
    Set_Window_Frame({f0.x, f0.y - dh, f0.width + dw, f0.height + dh});
  previous_Window_Drag_Location_On_Screens = p;
  if (is_Drag_Resizing_Window_Now) previous_Window_Drag_Location_On_Screens = {p.x + dw, p.y + dh};
}

void Skinnable_Window_View::Stop_Self_Window_Drag() {
  // The controller hears of the end only if a move was running, so a Stop call without one is
  // silent.
  if (is_Dragging_Window_Now)
    if (auto* c = app::Controller_Skin_Window()) c->Window_Did_Finish_Dragging();
  is_Dragging_Window_Now = false;
}

void Skinnable_Window_View::Stop_Self_Window_Drag_Resize() {
  if (is_Drag_Resizing_Window_Now)
    if (auto* c = app::Controller_Skin_Window()) c->Window_Did_Completely_Finish_Resizing();
  is_Drag_Resizing_Window_Now = false;
}

}  // namespace skin
