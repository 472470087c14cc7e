// The main window's corner mask: exact run lengths per corner and style, the smallest mask, and the
// two masks the controller keeps for the full-size and the mini-bar view.

#include <gtest/gtest.h>

#include "application/TarvelCMAppDelegate.h"
#include "application/tests/support/Recording_Controller_Parts.h"
#include "foundation/Clock.h"

namespace {

using application::TarvelCMAppDelegate;
using application_test::Recording_Controller_Parts;

// Whether the mask shows the window at (x, y) in window coordinates (origin bottom left).
bool Opaque(const QImage& mask, int x, int y) { return qAlpha(mask.pixel(x, mask.height() - 1 - y)) == 255; }
bool Transparent(const QImage& mask, int x, int y) { return qAlpha(mask.pixel(x, mask.height() - 1 - y)) == 0; }

int Transparent_Pixels(const QImage& mask) {
  int n = 0;
  for (int y = 0; y < mask.height(); ++y)
    for (int x = 0; x < mask.width(); ++x)
      if (qAlpha(mask.pixel(x, y)) == 0) ++n;
  return n;
}

QImage Mask(float w, float h, int style) {
  QImage mask(3, 3, QImage::Format_ARGB32);  // replaced by the call
  EXPECT_TRUE(TarvelCMAppDelegate::Copy_Window_Shape_Alpha_Mask(skin::Skin_Rect{0, 0, w, h}, style, &mask));
  return mask;
}

TEST(CornerMask, LargeCornersOfA100By50MaskInAllFourCorners) {
  const QImage mask = Mask(100, 50, 0);
  ASSERT_EQ(mask.size(), QSize(100, 50));
  // The upper left corner as given, and the same pattern mirrored into the other three.
  struct Point {
    int x, y;
    bool transparent;
  };
  std::vector<Point> upper_Left;
  for (int x = 0; x <= 8; ++x) upper_Left.push_back({x, 49, true});
  upper_Left.push_back({0, 41, true});
  upper_Left.push_back({9, 49, false});
  upper_Left.push_back({1, 41, false});
  upper_Left.push_back({5, 48, true});   // second row: 6 wide
  upper_Left.push_back({6, 48, false});
  upper_Left.push_back({0, 40, false});  // below the corner
  for (bool mirror_X : {false, true})
    for (bool mirror_Y : {false, true})
      for (const Point& p : upper_Left) {
        const int x = mirror_X ? 99 - p.x : p.x, y = mirror_Y ? 49 - p.y : p.y;
        SCOPED_TRACE(testing::Message() << "(" << x << ", " << y << ")");
        if (p.transparent) EXPECT_TRUE(Transparent(mask, x, y));
        else EXPECT_TRUE(Opaque(mask, x, y));
      }
  EXPECT_TRUE(Opaque(mask, 50, 25));
}

TEST(CornerMask, StylesCutTheirCornersWithTheirRunLengths) {
  struct Case {
    int style;
    bool lower_Cut;
    int corner_Rows;
    int transparent;  // 29 pixels a large corner, 12 a small one
  };
  const Case cases[] = {
      {0, true, 9, 4 * 29}, {1, false, 9, 2 * 29}, {2, true, 5, 4 * 12}, {3, false, 5, 2 * 12}, {7, true, 9, 4 * 29},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "style " << c.style);
    const QImage mask = Mask(100, 50, c.style);
    EXPECT_EQ(Transparent_Pixels(mask), c.transparent);
    // The last row of a corner is one pixel wide; the row after it is whole.
    EXPECT_TRUE(Transparent(mask, 0, 50 - c.corner_Rows));
    EXPECT_TRUE(Opaque(mask, 0, 49 - c.corner_Rows));
    EXPECT_EQ(Transparent(mask, 0, 0), c.lower_Cut);
    EXPECT_EQ(Transparent(mask, 99, 0), c.lower_Cut);
    EXPECT_EQ(Transparent(mask, 0, c.corner_Rows - 1), c.lower_Cut);
    if (!c.lower_Cut) {
      for (int x = 0; x < 10; ++x) EXPECT_TRUE(Opaque(mask, x, 0) && Opaque(mask, 99 - x, 0));
    }
  }
}

TEST(CornerMask, EmptyRectangleGivesOnePixel) {
  QImage mask(8, 8, QImage::Format_ARGB32);
  EXPECT_TRUE(TarvelCMAppDelegate::Copy_Window_Shape_Alpha_Mask(skin::Skin_Rect{0, 0, 0, 0}, 0, &mask));
  EXPECT_EQ(mask.size(), QSize(1, 1));
  // A mask narrower than its corners is cut without writing outside the image.
  const QImage narrow = Mask(3, 2, 0);
  EXPECT_EQ(narrow.size(), QSize(3, 2));
  EXPECT_EQ(Transparent_Pixels(narrow), 6);
}

// A controller whose skin rects and view are set by the test.
class Mask_Controller : public TarvelCMAppDelegate {
 public:
  using TarvelCMAppDelegate::TarvelCMAppDelegate;
  bool mini = false;
  bool Is_Window_Mini_Bar_Size() override { return mini; }
  bool Get_Default_Parent_Window_Large_Image_Rect(skin::Skin_Rect* rect) override {
    *rect = {0, 0, 442, 290};
    return true;
  }
  bool Get_Default_Parent_Window_Minibar_Image_Rect(skin::Skin_Rect* rect) override {
    *rect = {0, 0, 300, 40};
    return true;
  }
};

TEST(CornerMask, ControllerKeepsOneMaskPerViewAndRebuildsOnlyTheCurrentOne) {
  auto clock = fnd::ManualClock::make();
  fnd::RunLoop loop{clock};
  Recording_Controller_Parts parts;
  Mask_Controller controller(parts, loop);
  EXPECT_TRUE(controller.Get_Default_Parent_Window_Large_Mask_Image().isNull());

  controller.Readjust_Window_Shape_Rect_Alpha();
  const QImage& large = controller.Get_Default_Parent_Window_Large_Mask_Image();
  ASSERT_EQ(large.size(), QSize(442, 290));
  // This edition cuts small corners on all four sides.
  EXPECT_EQ(Transparent_Pixels(large), 4 * 12);
  EXPECT_EQ(controller.Get_Default_Parent_Window_Mask_Image(false), &large);
  EXPECT_TRUE(controller.Get_Default_Parent_Window_Minibar_Mask_Image().isNull());

  const QImage large_Before = large.copy();
  const qint64 large_Key = large.cacheKey();
  const QImage* minibar_Background = controller.Get_Default_Parent_Window_Image(true);
  controller.mini = true;
  controller.Readjust_Window_Shape_Rect_Alpha();
  const QImage& minibar = controller.Get_Default_Parent_Window_Minibar_Mask_Image();
  ASSERT_EQ(minibar.size(), QSize(300, 40));
  EXPECT_EQ(Transparent_Pixels(minibar), 4 * 12);
  EXPECT_EQ(controller.Get_Default_Parent_Window_Mask_Image(true), &minibar);
  // The full-size mask and the mini-bar background are left alone.
  EXPECT_EQ(controller.Get_Default_Parent_Window_Large_Mask_Image().cacheKey(), large_Key);
  EXPECT_EQ(controller.Get_Default_Parent_Window_Large_Mask_Image(), large_Before);
  EXPECT_EQ(controller.Get_Default_Parent_Window_Image(true), minibar_Background);
}

}  // namespace
