#pragma once
// Window_Placement: the rule that keeps a window reachable on the screens. A window counts as
// reachable while its reference point (the horizontal middle of its frame, 22 points times the
// zoom below its top edge, i.e. inside the title area) lies on the visible area of a screen.
// Otherwise it is pulled back by exactly the overshoot:
//   - left or right of the visible area: by the horizontal overshoot;
//   - above the visible area's top: by the vertical overshoot; on the screen with the menu bar
//     (the primary screen) a frame whose top edge lies above the visible top is pulled down until
//     the top edge is at the visible top instead;
//   - below the visible area's bottom: up by the vertical overshoot.
// The screen whose area is used is the one holding the reference point; when none holds it, the
// one holding the frame's centre, and when none holds that either, the screen nearest the
// reference point.
//
// Plain geometry in window-system coordinates (origin bottom left of the primary screen, y up).

#include <vector>

#include "skin/Skin_Geometry.h"

namespace application {

// One screen: its visible area (without panels and docks) and whether it has the menu bar.
struct Placement_Screen {
  skin::Skin_Rect visible;
  bool primary = false;
};

struct Placement_Result {
  bool moved = false;              // the window must move
  skin::Skin_Point amount{0, 0};   // what to add to the window's origin
  skin::Skin_Point reference{0, 0};  // the reference point checked (screen coordinates)
};

class Window_Placement {
 public:
  // Depth of the reference point below the top edge at zoom 1.
  static constexpr float kReference_Depth = 22.0f;
  static constexpr float kZoom_Minimum = 0.25f;
  static constexpr float kZoom_Maximum = 3.0f;

  // The zoom limited to 0.25 ... 3.0 (NaN counts as 1.0).
  static float Limit_Zoom(float zoom);

  // Checks `frame` (the window's frame, or the frame it is about to get when `frame_Is_Anticipatory`)
  // of a window whose origin is now `current_Origin`. Without screens nothing moves.
  static Placement_Result Keep_On_Screen(const std::vector<Placement_Screen>& screens, const skin::Skin_Rect& frame,
                                         skin::Skin_Point current_Origin, bool frame_Is_Anticipatory, float zoom);
};

}  // namespace application
