// The main window's skin layout after a load: the platform realignment of the large window, the
// items' initial states, and the advert section hidden on demand.
#include <gtest/gtest.h>

#include "skin/Bitmap_Skin_Object.h"
#include "skin/WebView.h"
#include "support/Backpanel_Fakes.h"
#include "support/Main_Window_Test_Support.h"

namespace main_window {
namespace {

using testing::Main_Window_Fixture;

// The panel covers the whole 400 by 300 window from its origin, so the button's x and y are also
// window coordinates. The area and the id form the item's key, as in
// "imagebutton:VPN.Area:RE.VPN".
std::string Button(const char* area, const char* id, int x, int y, int w, int h) {
  return std::string("<UIPanel id=\"") + area +
         "\" zorder=\"1\" x=\"0\" y=\"0\" w=\"400\" h=\"300\" xstart=\"0\" ystart=\"0\" xend=\"400\" yend=\"300\">"
         "<imagebutton id=\"" + id + "\" x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" w=\"" +
         std::to_string(w) + "\" h=\"" + std::to_string(h) +
         "\" file=\"b.png\" zorder=\"3\" initialstate=\"s0\"><state name=\"s0\"/><state name=\"s1\"/></imagebutton></UIPanel>";
}
// Two slices, one for each of the states s0 and s1 that Button declares.
std::vector<std::pair<std::string, QImage>> Art() {
  return {{"b.png", skintest::Filmstrip(60, 40, {QColor(200, 60, 60), QColor(60, 60, 200)})}};
}

TEST(MainWindowSkinLayout, AirplaneButtonTakesTheWimaxButtonsColumn) {
  Main_Window_Fixture f(Button("RE.WiMax.Area", "RE.WiMax.Button", 30, 50, 60, 40) +
                            Button("RE.Airplane.Area", "RE.Airplane.Button", 200, 20, 30, 30),
                        Art());
  f.panel->Set_Mac_Specific_Realignment_For_Known_Window_Items();
  auto* airplane = f.Get<skin::Bitmap_Skin_Object>("imagebutton:RE.Airplane.Area:RE.Airplane.Button");
  const skin::Skin_Rect r = airplane->Get_Location_Rect();
  EXPECT_EQ(r.x, 30);
  // The skin counts y from the top, the location rect from the bottom: 300 less the top offset 20
  // and the height 30 gives 250.
  EXPECT_EQ(r.y, 300 - 20 - 30);  // y, width and height stay
  EXPECT_EQ(r.width, 30);
}

TEST(MainWindowSkinLayout, InitialStatesFollowTheAutoConnectSettingAndHideTheVpnButton) {
  for (bool automatic : {false, true}) {
    SCOPED_TRACE(automatic);
    Main_Window_Fixture f(Button("Automatic.Area", "RE.Automatic", 30, 50, 60, 40) +
                              Button("VPN.Area", "RE.VPN", 200, 20, 60, 40),
                          Art());
    f.controller.auto_Connect = automatic;
    f.panel->initSkinStates();
    EXPECT_EQ(f.Get<skin::Bitmap_Skin_Object>("imagebutton:Automatic.Area:RE.Automatic")->Get_Current_Abstract_State_Enum(),
              automatic ? 1u : 0u);
    EXPECT_FALSE(f.view->Is_Visible_Image_In_Panel(f.Get<skin::Bitmap_Skin_Object>("imagebutton:VPN.Area:RE.VPN")));
    // The exact comparison also proves that setting the initial states asks nothing else of the
    // window devices.
    EXPECT_EQ(f.window_Devices.calls, std::vector<std::string>{"clearLastERI"});
  }
}

TEST(MainWindowSkinLayout, HidingTheAdvertNarrowsTheWindowAndMovesEveryItemLeft) {
  // The factory is set outside the fixture, so it is cleared here instead of depending on what an
  // earlier test left behind.
  skin::Set_Web_View_Factory(nullptr);
  Main_Window_Fixture f(Button("RE.WiMax.Area", "RE.WiMax.Button", 200, 50, 60, 40) +
                            R"(<UIPanel id="Advertising.Slider" zorder="1" x="280" y="0" w="120" h="300" xstart="0" )"
                            R"(ystart="0" xend="120" yend="300"><skinbrowser id="Advertising.WebBrowser" x="0" y="0" )"
                            R"(w="120" h="300" zorder="2"/></UIPanel>)",
                        Art());
  auto* wimax = f.Get<skin::Bitmap_Skin_Object>("imagebutton:RE.WiMax.Area:RE.WiMax.Button");
  // Taken before hiding, because the move changes the item itself and the old position could not
  // be read afterwards.
  const float x = wimax->Get_Location_Rect().x;
  EXPECT_FALSE(f.panel->refreshAdvertWebViewItem(false));
  EXPECT_TRUE(f.controller.Logged("Window_Backpanel::refreshAdvertWebViewItem: HIDE ad panel"));
  ASSERT_TRUE(f.controller.large_Rect);
  // The advert's 120 pixels go from the window's width while the height stays, and the button
  // moves by the same amount, from 200 to 80.
  EXPECT_EQ(*f.controller.large_Rect, (skin::Skin_Rect{0, 0, 400 - 120, 300}));
  EXPECT_EQ(wimax->Get_Location_Rect().x, x - 120);
  // Showing it without advert content fails; a web view never attached is left as it is.
  EXPECT_TRUE(f.panel->refreshAdvertWebViewItem(true));
  // The call returns true although it logs the missing content, so the return value alone does not
  // tell whether an advert appeared.
  EXPECT_TRUE(f.controller.Logged("Window_Backpanel::refreshAdvertWebViewItem: error - Get_Current_Advert_HTML returned nil."));
  // Still one hide message: the failed request to show did not hide the panel a second time, which
  // would have moved the button another 120 pixels left.
  EXPECT_EQ(f.controller.Count("Window_Backpanel::refreshAdvertWebViewItem: HIDE ad panel"), 1);
  EXPECT_EQ(wimax->Get_Location_Rect().x, x - 120);
}

}  // namespace
}  // namespace main_window
