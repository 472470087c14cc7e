// Window reshaping for stackable skins: the theatre and advert sections show only with content,
// and hiding them gives their height back to the window; non-stacking skins cut their shape once
// per skin.
#include <gtest/gtest.h>

#include "skin/Bitmap_Skin_Object.h"
#include "skin/WebView.h"
#include "support/Backpanel_Fakes.h"
#include "support/Main_Window_Test_Support.h"

namespace main_window {
namespace {

using testing::Main_Window_Fixture;

std::string Slider(const char* panel, const char* web, int y, int h) {
  return std::string("<UIPanel id=\"") + panel + "\" zorder=\"1\" x=\"0\" y=\"" + std::to_string(y) +
         "\" w=\"400\" h=\"" + std::to_string(h) + "\" xstart=\"0\" ystart=\"0\" xend=\"400\" yend=\"" +
         std::to_string(h) + "\"><skinbrowser id=\"" + web + "\" x=\"0\" y=\"0\" w=\"400\" h=\"" + std::to_string(h) +
         "\" zorder=\"2\"/></UIPanel>";
}
std::string Body() {
  return Slider("Theatre.Slider", "Theater.WebBrowser", 100, 120) +
         Slider("Advertising.Slider", "Advertising.WebBrowser", 220, 60);
}

struct Reshaping : ::testing::Test {
  void SetUp() override { skin::Set_Web_View_Factory(nullptr); }
};

TEST_F(Reshaping, HiddenSectionsGiveTheirHeightBackAndShowOnlyWithContent) {
  Main_Window_Fixture f(Body());
  f.controller.stackable = true;
  EXPECT_EQ(f.panel->Get_Middle_Window_Section_Height(), 120u);
  EXPECT_EQ(f.panel->Get_Bottom_Window_Section_Height(), 65u);
  f.panel->Initialize_Window_Dynamic_Shape_Skin_V2();
  EXPECT_TRUE(f.panel->Get_Shows_Middle_Window_Section());
  EXPECT_TRUE(f.panel->Get_Shows_Bottom_Window_Section());
  // The controller hides both after the attach: neither has content.
  f.panel->Set_Shows_Bottom_Window_Section(false);
  f.panel->Set_Shows_Middle_Window_Section(false);
  ASSERT_TRUE(f.controller.large_Rect);
  EXPECT_EQ(*f.controller.large_Rect, (skin::Skin_Rect{0, 0, 400, 300 - 185}));
  EXPECT_EQ(f.controller.calls, (std::vector<std::string>{"cut shape", "cut shape"}));
  // Asking to show a section without content changes nothing.
  f.controller.calls.clear();
  f.panel->Set_Shows_Middle_Window_Section(true);
  EXPECT_FALSE(f.panel->Get_Shows_Middle_Window_Section());
  EXPECT_TRUE(f.controller.calls.empty());
  // With theatre content the middle section grows the window again.
  f.controller.theater_Html = "<html>theatre</html>";
  f.panel->Set_Shows_Middle_Window_Section(true);
  EXPECT_TRUE(f.panel->Get_Shows_Middle_Window_Section());
  EXPECT_EQ(*f.controller.large_Rect, (skin::Skin_Rect{0, 0, 400, 300 - 65}));
}

TEST_F(Reshaping, HiddenSectionsTallerThanTheBackgroundAreReportedAndTheRectStays) {
  Main_Window_Fixture f(Body());
  f.controller.stackable = true;
  f.controller.large_Background = {0, 0, 400, 100};
  f.panel->Initialize_Window_Dynamic_Shape_Skin_V2();
  f.panel->Set_Shows_Bottom_Window_Section(false);  // 65 of the 100 hidden: fits
  EXPECT_EQ(*f.controller.large_Rect, (skin::Skin_Rect{0, 0, 400, 35}));
  EXPECT_FALSE(f.controller.Logged("Error : slider group Y offsets specified as taller than default XML window height."));
  f.panel->Set_Shows_Middle_Window_Section(false);  // 185 of the 100: refused
  EXPECT_TRUE(f.controller.Logged("Error : slider group Y offsets specified as taller than default XML window height."));
  EXPECT_EQ(*f.controller.large_Rect, (skin::Skin_Rect{0, 0, 400, 35}));
}

TEST_F(Reshaping, NonStackingSkinCutsItsShapeOncePerAttach) {
  Main_Window_Fixture f(Body());
  f.controller.enforced_Corners = true;
  f.panel->Initialize_Window_Dynamic_Shape_Skin_V1();
  f.panel->Readjust_Window_Shape_Rect_If_Nonstacking_Window();
  f.panel->Readjust_Window_Shape_Rect_If_Nonstacking_Window();
  EXPECT_EQ(f.controller.calls, std::vector<std::string>{"cut shape"});
  f.panel->Initialize_Window_Dynamic_Shape_Skin_V1();  // the same skin attached again
  f.panel->Readjust_Window_Shape_Rect_If_Nonstacking_Window();
  EXPECT_EQ(f.controller.calls.size(), 2u);
  // Sections never show without stackable height; reshaping does nothing then.
  f.panel->Readjust_Window_Shape_Rect();
  EXPECT_FALSE(f.controller.large_Rect);
  EXPECT_FALSE(f.panel->Get_Shows_Middle_Window_Section());
}

}  // namespace
}  // namespace main_window
