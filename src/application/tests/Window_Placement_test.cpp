// Keeping a window's title area on a screen: the overshoot it is pulled back by, the menu-bar
// screen's top rule, the zoom-dependent reference point and the choice of screen.

#include <gtest/gtest.h>

#include <cmath>

#include "application/Window_Placement.h"

namespace {

using application::Placement_Screen;
using application::Window_Placement;
using skin::Skin_Point;
using skin::Skin_Rect;

// An 800 x 600 primary screen whose visible area leaves out a 25-point panel at the top, and a
// second 1024 x 768 screen to its right.
const Placement_Screen kPrimary{{0, 0, 800, 575}, true};
const Placement_Screen kSecond{{800, 0, 1024, 768}, false};

TEST(WindowPlacement, PullsTheTitleAreaBackByExactlyTheOvershoot) {
  struct Case {
    const char* name;
    std::vector<Placement_Screen> screens;
    Skin_Rect frame;  // window-system coordinates
    float zoom;
    bool moved;
    Skin_Point amount;
  };
  // The reference point of a 200 x 100 frame at (x, y) is (x + 100, y + 100 - 22 * zoom).
  const std::vector<Case> cases = {
      {"well inside", {kPrimary}, {100, 100, 200, 100}, 1.0f, false, {0, 0}},
      {"off the right edge by 37", {kPrimary}, {737, 100, 200, 100}, 1.0f, true, {-37, 0}},
      {"off the left edge by 60", {kPrimary}, {-160, 100, 200, 100}, 1.0f, true, {60, 0}},
      {"top edge above the visible top of the menu-bar screen", {kPrimary}, {100, 500, 200, 100}, 1.0f, true, {0, -25}},
      {"reference point below the bottom by 30", {kPrimary}, {100, -108, 200, 100}, 1.0f, true, {0, 30}},
      {"right and below at once", {kPrimary}, {720, -98, 200, 100}, 1.0f, true, {-20, 20}},
      // Zoom 4 is held at 3: the point lies 66 below the top, 26 below the bottom here, while at
      // zoom 1 (22 below the top) the same frame stays.
      {"zoom 4 reference 66 below the top", {kPrimary}, {100, -60, 200, 100}, 4.0f, true, {0, 26}},
      {"zoom 1 same frame", {kPrimary}, {100, -60, 200, 100}, 1.0f, false, {0, 0}},
      {"zoom below the limit counts as 0.25", {kPrimary}, {100, -95, 200, 100}, 0.01f, true, {0, 0.5f}},
      {"NaN zoom counts as 1", {kPrimary}, {100, -60, 200, 100}, std::nanf(""), false, {0, 0}},
      // A second screen keeps a window that lies on it; its top gets no menu-bar rule.
      {"on the second screen", {kPrimary, kSecond}, {900, 300, 200, 100}, 1.0f, false, {0, 0}},
      {"top above the second screen, title area on it", {kPrimary, kSecond}, {900, 680, 200, 100}, 1.0f, false, {0, 0}},
      {"off the second screen's right edge by 10", {kPrimary, kSecond}, {1734, 300, 200, 100}, 1.0f, true, {-10, 0}},
      {"no screens", {}, {5000, 5000, 200, 100}, 1.0f, false, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = Window_Placement::Keep_On_Screen(c.screens, c.frame, {c.frame.x, c.frame.y}, false, c.zoom);
    EXPECT_EQ(r.moved, c.moved);
    EXPECT_FLOAT_EQ(r.amount.x, c.amount.x);
    EXPECT_FLOAT_EQ(r.amount.y, c.amount.y);
    if (r.moved) {
      // Moved by the amount, the frame passes the check.
      Skin_Rect after{c.frame.x + r.amount.x, c.frame.y + r.amount.y, c.frame.width, c.frame.height};
      EXPECT_FALSE(Window_Placement::Keep_On_Screen(c.screens, after, {after.x, after.y}, false, c.zoom).moved);
    }
  }
}

TEST(WindowPlacement, ReferencePointDepthFollowsTheZoomWithinItsLimits) {
  const Skin_Rect frame{100, 100, 200, 100};
  for (auto [zoom, depth] : std::vector<std::pair<float, float>>{{1.0f, 22}, {2.0f, 44}, {3.0f, 66}, {4.0f, 66}, {0.1f, 5.5f}}) {
    auto r = Window_Placement::Keep_On_Screen({kPrimary}, frame, {frame.x, frame.y}, false, zoom);
    EXPECT_FLOAT_EQ(r.reference.x, 200.0f);
    EXPECT_FLOAT_EQ(r.reference.y, 200.0f - depth) << "zoom " << zoom;
  }
}

TEST(WindowPlacement, AnticipatoryFrameIsCheckedWhereItWillBe) {
  // The window is at (100, 100) now; a drag would put it 50 past the right edge.
  const Skin_Rect attempted{750, 100, 200, 100};
  auto r = Window_Placement::Keep_On_Screen({kPrimary}, attempted, {100, 100}, true, 1.0f);
  EXPECT_TRUE(r.moved);
  EXPECT_FLOAT_EQ(r.amount.x, -50.0f);
  // Checked as the current frame, the window's own origin counts and nothing moves.
  EXPECT_FALSE(Window_Placement::Keep_On_Screen({kPrimary}, attempted, {100, 100}, false, 1.0f).moved);
}

}  // namespace
