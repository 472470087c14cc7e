// Moving and resizing a borderless skin window by hand: the drag step with and without the
// controller's screen adjustment, and the resize step keeping the aspect within the limits.
#include <gtest/gtest.h>

#include "support/Skin_Window_Test_Support.h"

using skin::Skin_Mouse_Event;
using skin::Skin_Point;
using skin::Skin_Rect;

namespace {

// A view whose window frame is a plain value.
class Frame_View : public skintest::Test_Skin_View {
 public:
  Skin_Rect Get_Window_Frame() const override { return frame; }
  void Set_Window_Frame(Skin_Rect f) override { frame = f; }
  Skin_Rect frame{100, 200, 400, 300};
};

Skin_Mouse_Event Event(Skin_Point in_Window, Skin_Point on_Screen = {}) {
  Skin_Mouse_Event e;
  e.location_In_Window = in_Window;
  e.location_On_Screen = on_Screen;
  return e;
}

struct Drag : ::testing::Test {
  void SetUp() override { skintest::Qt_App(); }
  struct App {
    App() { skintest::Qt_App(); }
  } app;
  skintest::Window_Controller controller;
  Frame_View view;
};

TEST_F(Drag, MovesByWholePointsAndKeepsTheGrabPointUnderTheMouse) {
  view.Start_Self_Window_Drag(Event({50, 280}));
  view.Perform_Self_Window_Drag(Event({50.5f, 280.5f}));
  EXPECT_EQ(view.frame, (Skin_Rect{100, 200, 400, 300}));
  view.Perform_Self_Window_Drag(Event({51, 280}));
  EXPECT_EQ(view.frame, (Skin_Rect{101, 200, 400, 300}));
  // The window moved under the mouse: the same point in the window is where the mouse now is.
  view.Perform_Self_Window_Drag(Event({50, 270}));
  EXPECT_EQ(view.frame, (Skin_Rect{101, 190, 400, 300}));
  view.Stop_Self_Window_Drag();
  view.Stop_Self_Window_Drag();
  EXPECT_EQ(controller.drags_Finished, 1);
}

TEST_F(Drag, AnAdjustmentEqualToTheMoveHoldsTheWindow) {
  controller.adjust = Skin_Point{-5, 0};
  view.Start_Self_Window_Drag(Event({50, 280}));
  view.Perform_Self_Window_Drag(Event({55, 280}));
  EXPECT_EQ(view.frame, (Skin_Rect{100, 200, 400, 300}));
  ASSERT_EQ(controller.attempted.size(), 1u);
  EXPECT_EQ(controller.attempted[0], (Skin_Rect{105, 200, 400, 300}));
  // The grab point follows the mouse, so the next step starts from there.
  controller.adjust = Skin_Point{0, 0};
  view.Perform_Self_Window_Drag(Event({57, 280}));
  EXPECT_EQ(view.frame, (Skin_Rect{102, 200, 400, 300}));
}

struct Resize_Case {
  const char* what;
  float dw, dh_Up;  // mouse movement: right, upwards
  skin::Skin_Size min, max;
  Skin_Rect frame;
  int stops;
};

TEST_F(Drag, ResizeKeepsTheAspectWithinTheLimits) {
  const Resize_Case cases[] = {
      {"right 40, up 10: the height follows the width", 40, 10, {100, 75}, {800, 600}, {100, 170, 440, 330}, 0},
      {"left 30, up 10: the width follows the height", -30, 10, {100, 75}, {800, 600}, {100, 210, 386.66666f, 290}, 0},
      {"past the maximum width", 200, 0, {100, 75}, {480, 600}, {100, 140, 480, 360}, 0},
      {"below the minimum", -200, 100, {300, 225}, {800, 600}, {100, 275, 300, 225}, 0},
      {"down to nothing ends the resize", -395, 300, {1, 1}, {800, 600}, {100, 200, 400, 300}, 1},
  };
  for (const auto& c : cases) {
    skintest::Qt_App();
    Frame_View v;
    skintest::Window_Controller ctl;
    v.Start_Self_Window_Drag_Resize(Event({399, 1}, {499, 201}), c.min, c.max);
    v.Perform_Self_Window_Drag_Resize(Event({}, {499 + c.dw, 201 + c.dh_Up}));
    EXPECT_NEAR(v.frame.width, c.frame.width, 0.01) << c.what;
    EXPECT_NEAR(v.frame.height, c.frame.height, 0.01) << c.what;
    if (c.stops == 0) {
      EXPECT_NEAR(v.frame.y, c.frame.y, 0.01) << c.what;
      EXPECT_NEAR(v.frame.y + v.frame.height, 500, 0.01) << c.what << ": the top edge stays";
    }
    EXPECT_EQ(ctl.resizes_Finished, c.stops) << c.what;
    EXPECT_EQ(v.Determine_Window_Dragging_Or_Resizing(), c.stops == 0) << c.what;
  }
}

}  // namespace
