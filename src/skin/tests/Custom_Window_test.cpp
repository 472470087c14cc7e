// The skin window: always borderless and transparent, the reveal flags, becoming main, key
// equivalents for the controller, and the shape cut from the art's alpha.
#include <gtest/gtest.h>

#include <QBitmap>

#include "skin/Custom_Window.h"
#include "support/Skin_Window_Test_Support.h"

using skin::Custom_Window;

namespace {

// Qt needs its application object before any widget is built, so each test calls Qt_App first and
// then makes its own window.
TEST(CustomWindow, ComesUpBorderlessAndTransparentWhateverTheStyleAsked) {
  skintest::Qt_App();
  Custom_Window w(100, 100, 300, 200, /*titled and closable*/ 0xF, 0, true);
  EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(w.testAttribute(Qt::WA_TranslucentBackground));
  EXPECT_FALSE(w.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(w.size(), QSize(300, 200));
  EXPECT_FALSE(w.Get_Window_Revealed_Once());
  EXPECT_FALSE(w.Get_Window_Almost_Ready_To_Reveal());
}

// Main status needs a shown window that is not a panel, while key status holds before showing and
// for panels too.
TEST(CustomWindow, OrderingRevealsAndOnlyVisibleNonPanelsBecomeMain) {
  skintest::Qt_App();
  Custom_Window w(0, 0, 100, 100);
  EXPECT_FALSE(w.canBecomeMainWindow());
  EXPECT_TRUE(w.canBecomeKeyWindow());
  w.orderFront();
  EXPECT_TRUE(w.Get_Window_Revealed_Once());
  EXPECT_TRUE(w.Get_Window_Almost_Ready_To_Reveal());
  EXPECT_TRUE(w.canBecomeMainWindow());
  w.Set_Is_Panel(true);
  EXPECT_FALSE(w.canBecomeMainWindow());
  EXPECT_TRUE(w.canBecomeKeyWindow());
}

TEST(CustomWindow, UnhandledKeyEquivalentsReachTheControllerWithNo) {
  skintest::Qt_App();
  skintest::Window_Controller controller;
  Custom_Window w(0, 0, 100, 100);
  EXPECT_FALSE(w.performKeyEquivalent(13, skin::k_Modifier_Command));
  EXPECT_EQ(controller.key_Equivalents, std::vector<bool>{false});
  // Once the menu handler takes the key, the controller is not told: its list still holds the one
  // entry from the first call.
  w.main_Menu_Handler = [](std::uint16_t, std::uint32_t) { return true; };
  EXPECT_TRUE(w.performKeyEquivalent(13, skin::k_Modifier_Command));
  EXPECT_EQ(controller.key_Equivalents.size(), 1u);
}

TEST(CustomWindow, ShapeLeavesOutTransparentPixels) {
  skintest::Qt_App();
  Custom_Window w(0, 0, 100, 100);
  QImage art(50, 50, QImage::Format_ARGB32);
  // A new QImage has uninitialised pixels, so it must be cleared before the opaque square is
  // drawn.
  art.fill(Qt::transparent);
  for (int y = 10; y < 40; ++y)
    for (int x = 10; x < 40; ++x) art.setPixelColor(x, y, Qt::blue);
  w.Set_Window_Shape_From_Alpha(art);
  const QRegion mask = w.mask();
  // In art coordinates (50, 50) lies outside the square's 10 to 39, so the art must be mapped onto
  // the larger window; stretched twofold, the square covers 20 to 79.
  EXPECT_TRUE(mask.contains(QPoint(50, 50)));
  EXPECT_FALSE(mask.contains(QPoint(5, 5)));
  EXPECT_FALSE(mask.contains(QPoint(95, 50)));
  // A null image drops the earlier shape; mask() returns an empty region when none is set.
  w.Set_Window_Shape_From_Alpha(QImage());
  EXPECT_TRUE(w.mask().isEmpty());
}

}  // namespace
