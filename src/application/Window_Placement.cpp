// Window_Placement: keeping a window's title area on a screen.

#include "application/Window_Placement.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace application {

namespace {

bool Holds(const skin::Skin_Rect& r, skin::Skin_Point p) {
  // Edges count as inside, so a point exactly on the border needs no move.
  return p.x >= r.x && p.x <= r.x + r.width && p.y >= r.y && p.y <= r.y + r.height;
}

float Distance(const skin::Skin_Rect& r, skin::Skin_Point p) {
  // Each difference is zero within the rectangle's span, so a point inside has distance 0. For a
  // 100 x 100 rectangle at the origin, (103, 104) gives 5.
  const float dx = std::max({r.x - p.x, 0.0f, p.x - (r.x + r.width)});
  const float dy = std::max({r.y - p.y, 0.0f, p.y - (r.y + r.height)});
  return std::hypot(dx, dy);
}

const Placement_Screen* Choose_Screen(const std::vector<Placement_Screen>& screens, skin::Skin_Point reference,
                                      skin::Skin_Point centre) {
  for (const Placement_Screen& s : screens)
    if (Holds(s.visible, reference)) return &s;
  for (const Placement_Screen& s : screens)
    if (Holds(s.visible, centre)) return &s;
  const Placement_Screen* nearest = nullptr;
  float best = std::numeric_limits<float>::infinity();
  for (const Placement_Screen& s : screens) {
    const float d = Distance(s.visible, reference);
    // Strictly smaller, so the earlier screen in the list wins a tie.
    if (d < best) best = d, nearest = &s;
  }
  return nearest;
}

}  // namespace

float Window_Placement::Limit_Zoom(float zoom) {
  if (std::isnan(zoom)) return 1.0f;
  return std::clamp(zoom, kZoom_Minimum, kZoom_Maximum);
}

Placement_Result Window_Placement::Keep_On_Screen(const std::vector<Placement_Screen>& screens,
                                                  const skin::Skin_Rect& frame, skin::Skin_Point current_Origin,
                                                  bool frame_Is_Anticipatory, float zoom) {
  Placement_Result result;
  if (screens.empty()) return result;
  const float depth = kReference_Depth * Limit_Zoom(zoom);
  // The point in window coordinates, taken to the screen through the window's origin; a frame not
  // yet applied shifts it by the distance to the origin it will have.
  skin::Skin_Point origin = current_Origin;
  if (frame_Is_Anticipatory) origin = {frame.x, frame.y};
  const skin::Skin_Point p{origin.x + frame.width / 2.0f, origin.y + frame.height - depth};
  result.reference = p;
  const skin::Skin_Point centre{frame.x + frame.width / 2.0f, frame.y + frame.height / 2.0f};
  const Placement_Screen* screen = Choose_Screen(screens, p, centre);
  if (!screen) return result;
  const skin::Skin_Rect& v = screen->visible;
  const float top = v.y + v.height;
  const float right = v.x + v.width;
  float dx = 0, dy = 0;
  bool set = false;
  // The overshoot is signed and negated in the result: a point at -50 against a left edge of 0
  // gives dx -50 and an amount of +50.
  if (p.x < v.x) dx = p.x - v.x, set = true;
  else if (p.x > right) dx = p.x - right, set = true;
  if (p.y > top) dy = p.y - top, set = true;
  const float frame_Top = frame.y + frame.height;
  // Replaces the point's overshoot with that of the top edge. With the visible top at 1000 and
  // zoom 1, a frame top of 1010 has its point at 988, inside the area, yet the window moves down
  // by 10.
  if (screen->primary && frame_Top > top) dy = frame_Top - top, set = true;
  // Comes last, so keeping the point above the bottom edge wins if both vertical cases apply.
  if (p.y < v.y) dy = p.y - v.y, set = true;
  if (!set) return result;
  result.moved = true;
  result.amount = {-dx, -dy};
  return result;
}

}  // namespace application
