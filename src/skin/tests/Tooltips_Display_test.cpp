// The tooltip window: geometry by side, the automatic side and its nudges, the limits of the
// appearance setters and the font size.
#include <gtest/gtest.h>

#include <QLabel>

#include "skin/Tooltips_Display.h"
#include "support/Skin_Window_Test_Support.h"

using skin::Skin_Point;
using skin::Skin_Rect;
using skin::Skin_Size;
using skin::Tooltips_Display;

namespace {

const Tooltips_Display::Shape kDefaults{};

TEST(TooltipsDisplayGeometry, WindowFrameAndViewFrameBySide) {
  const Skin_Point p{500, 400};
  struct Case {
    int side;
    Skin_Rect window, view;
  };
  const Case cases[] = {
      {2, {500, 388, 118, 24}, {16, 2, 100, 20}},    // right of the point, arrow on the left
      {0, {382, 388, 118, 24}, {2, 2, 100, 20}},     // left of the point
      {1, {448, 362, 104, 38}, {2, 2, 100, 20}},     // below
      {3, {448, 400, 104, 38}, {2, 16, 100, 20}},    // above
      {4, {382, 385, 118, 24}, {2, 2, 100, 20}},     // left, arrow near the bottom-right corner: d = 15
      {9, {485, 400, 104, 38}, {2, 16, 100, 20}},    // above, arrow near the bottom-left corner
  };
  for (const auto& c : cases) {
    const auto g = Tooltips_Display::Calculate_Geometry(c.side, {100, 20}, p, 0, kDefaults);
    EXPECT_EQ(g.window_Frame, c.window) << c.side;
    EXPECT_EQ(g.view_Frame, c.view) << c.side;
  }
  Tooltips_Display::Shape square = kDefaults;
  square.rounded_Near_Arrow = false;
  EXPECT_EQ(square.Arrow_Depth(), 9.0f);
  EXPECT_EQ(Tooltips_Display::Calculate_Geometry(4, {100, 20}, p, 0, square).window_Frame.y, 391.0f);
}

TEST(TooltipsDisplayGeometry, AutomaticSideFollowsTheRoomOnTheScreen) {
  const Skin_Rect V{0, 0, 1024, 768};
  struct Case {
    const char* where;
    Skin_Point p;
    int side;
  };
  const Case cases[] = {
      {"room below", {500, 400}, 1},
      {"at the bottom edge, room to the right", {500, 30}, 2},
      {"bottom right corner, room to the left", {1000, 30}, 0},
      {"bottom of a screen too narrow for either side", {75, 30}, 3},
  };
  for (const auto& c : cases) {
    const Skin_Rect screen = std::string(c.where).find("narrow") != std::string::npos ? Skin_Rect{0, 0, 150, 768} : V;
    EXPECT_EQ(Tooltips_Display::Calculate_Best_Automatic_Side_Placement({100, 20}, c.p, 0, kDefaults, screen, std::nullopt),
              c.side)
        << c.where;
  }
  // Low on a parent window a centred right-hand tooltip hangs upwards from the point instead.
  const Skin_Rect parent{400, 5, 300, 200};
  EXPECT_EQ(Tooltips_Display::Calculate_Best_Automatic_Nudge(2, {104, 24}, {600, 10}, kDefaults, V, parent), 6);
  EXPECT_EQ(Tooltips_Display::Calculate_Best_Automatic_Nudge(0, {104, 24}, {600, 10}, kDefaults, V, parent), 4);
}

TEST(TooltipsDisplayAppearance, SettersKeepTheirLimits) {
  skintest::Qt_App();
  auto* label = new QLabel();
  label->resize(20, 20);
  std::unique_ptr<Tooltips_Display> t(Tooltips_Display::Init_Tooltip_Using_View(label, {300, 300}, nullptr, 2, 0));
  ASSERT_TRUE(t);
  t->Set_Radius_Of_Corners(100);
  EXPECT_EQ(t->Get_Radius_Of_Corners(), 3.0f);
  t->Set_Border_Width(5);
  EXPECT_EQ(t->Get_Border_Width(), 2.0f);
  t->Set_View_Margin(-4);
  EXPECT_EQ(t->Get_View_Margin(), 0.0f);
  EXPECT_EQ(Tooltips_Display::Init_Tooltip_Using_View(nullptr, {0, 0}), nullptr);
}

TEST(TooltipsDisplayAppearance, WithoutArrowTheStripIsStillReserved) {
  skintest::Qt_App();
  auto* label = new QLabel("Signal strength");
  label->resize(120, 20);
  std::unique_ptr<Tooltips_Display> t(Tooltips_Display::Init_Tooltip_Using_View(label, {300, 300}, nullptr, 3, 0));
  ASSERT_TRUE(t);
  t->Set_Arrow_Type(0);
  EXPECT_EQ(t->Get_Window_Frame().height, 24.0f + 14.0f);
  // The fill stops at the body: the arrow's strip below it stays clear.
  const QImage& bg = t->Get_Background_Image();
  EXPECT_EQ(qAlpha(bg.pixel(62, bg.height() - 5)), 0);
  EXPECT_GT(qAlpha(bg.pixel(62, bg.height() - 25)), 0);
  t->grab().toImage().save(QString::fromStdString(skintest::Screenshot_Dir() + "/tooltip_without_arrow.png"));
}

TEST(TooltipsDisplayFont, ScaleRatioSnapsNearWholeSizes) {
  struct Case {
    float ratio, size;
  };
  for (const Case c : {Case{1.0f, 12.0f}, Case{0.8f, 9.6f}, Case{0.83f, 10.0f}, Case{0.75f, 9.0f}})
    EXPECT_FLOAT_EQ(Tooltips_Display::Snap_Tooltip_Font_Size(12.0f * c.ratio), c.size) << c.ratio;
}

}  // namespace
