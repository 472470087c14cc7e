// The drawer view on a real skin tree shown in a skinnable window view: the GPS panel's icons take
// the entries' art, the GPS fields show a fix, the NMEA button its state, a click on an icon
// reaches the launch; a screenshot of the panel (build tree, screenshots/).
#include <gtest/gtest.h>

#include <QColor>

#include "main_window/Drawer_Backpanel.h"
#include "main_window/Drawer_Launcher_Entry.h"
#include "main_window/Skinnable_View_Drawer_Surface.h"
#include "skin/Bitmap_Skin_Object.h"
#include "support/Drawer_Fakes.h"
#include "support/Skin_Window_Test_Support.h"

namespace main_window {
namespace {

// Item n of the icon bar. Its id has to be "$GPSBar.n.Icon", since the click handler and the
// tooltip lookup below work with that name. It has a single state, so its look depends on the art
// alone.
std::string Icon(int n, int x) {
  return "<imagebutton id=\"$GPSBar." + std::to_string(n) + ".Icon\" x=\"" + std::to_string(x) +
         "\" y=\"8\" w=\"32\" h=\"32\" file=\"icon.png\" zorder=\"3\" initialstate=\"s0\"><state name=\"s0\"/>"
         "</imagebutton>";
}
// A text item without content; the string comes later from the panel's setters. The id is inserted
// as it is, so it must not hold characters that are special in XML.
std::string Field(const char* id, int x, int y) {
  return std::string("<text id=\"") + id + "\" x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) +
         "\" w=\"120\" h=\"18\" size=\"13\" face=\"Helvetica\" colorRed=\"230\" colorGreen=\"235\" colorBlue=\"255\" zorder=\"4\"/>";
}
std::string Gps_Panel() {
  std::string icons;
  // Icons are numbered from 1 and stand 39 apart: the first at x = 6, the tenth at 6 + 9 * 39 =
  // 357, which ends at 389 and so fits the panel's 400.
  for (int n = 1; n <= 10; ++n) icons += Icon(n, 6 + (n - 1) * 39);
  // Item positions are relative to the panel, which lies at y = 150: an icon at y = 8 is drawn
  // from 158 down. The pixel checks at the end rely on this.
  return R"(<UIPanel id="GPS.Slider" x="0" y="150" w="400" h="98" xstart="0" ystart="150" xend="400" yend="248" zorder="1">)"
         R"(<image id="GPS_Background" x="0" y="0" w="400" h="98" file="drawer.png" zorder="2"/>)" +
         icons +
         R"(<imagebutton id="GPS.NMEA" x="360" y="56" w="32" h="32" file="nmea.png" zorder="3" initialstate="n0">)"
         R"(<state name="n0"/><state name="n1"/><state name="n2"/><state name="n3"/><state name="n4"/></imagebutton>)"
         "<texts>" + Field("GPS.Speed1", 10, 50) + Field("GPS.Heading1", 130, 50) + Field("GPS.NMEAPort1", 250, 50) +
         "</texts></UIPanel>";
}

TEST(DrawerPanel, GpsPanelOnTheSkinTreeWithScreenshot) {
  drawer_test::Use_Private_Preferences();
  // The NMEA strip holds five frames, one for each of the states n0 to n4; the other pictures are
  // single frames.
  skintest::Skin_Window_Fixture f(
      Gps_Panel(), {{"drawer.png", skintest::Solid(400, 98, QColor(30, 40, 70))},
                    {"icon.png", skintest::Solid(32, 32, QColor(90, 160, 220))},
                    {"nmea.png", skintest::Filmstrip(32, 32, {QColor(80, 80, 80), QColor(60, 200, 90), QColor(200, 60, 60),
                                                              QColor(60, 60, 200), QColor(200, 200, 200)})}});
  // The view keeps pointers to the surface and the devices, so both are declared before it and are
  // destroyed after it.
  Skinnable_View_Drawer_Surface surface(*f.view);
  drawer_test::Devices devices;
  Drawer_Backpanel view(&surface, &devices);
  view.Initialize_After_NIB();

  // The icons' art: a read-only entry takes the skin's art by name, the others keep their stock art.
  Drawer_Launcher_Entry::Write_List(true, {fnd::Value::dictionaryOf({{Drawer_Launcher_Entry::kRead_Only, "true"},
                                                                     {Drawer_Launcher_Entry::kParams, "coffee"},
                                                                     {Drawer_Launcher_Entry::kTooltip, "Coffee nearby"}})});
  // The list has one entry for ten icons, so this also covers the positions that have no entry.
  EXPECT_TRUE(view.Swap_Programmable_Gps_Icons_If_User_Defined());
  view.Attach_Tooltip_For_Programmable_GPS_Icons();
  std::vector<std::string> clicked;
  // The handler only notes the id; it refers to the local vector, so no icon may be clicked once
  // this test has ended.
  EXPECT_TRUE(view.Connect_Action_And_Target_Programmable_GPS_Icons([&](const std::string& id) { clicked.push_back(id); }));

  // The setters take finished text, and the fields show it without rounding: "31.2" is read back
  // as "31.2".
  view.Update_Textfield_GPS_Speed_Data(std::string("31.2"));
  view.Update_Textfield_Gps_Heading_Data(std::string("90.000"));
  view.Update_Textfield_Gps_Port_Data(std::string("/dev/ttyUSB2"));
  view.Change_State_GPS_Nema_Button(4);
  f.view->Force_Load_And_Attach_Of_All_Visible_Window_Items(std::nullopt);

  EXPECT_EQ(f.view->Get_Item_Text_Via_Key("text:GPS.Slider:GPS.Speed1"), "31.2");
  EXPECT_EQ(f.view->Get_Item_Text_Via_Key("text:GPS.Slider:GPS.NMEAPort1"), "/dev/ttyUSB2");
  auto* nmea = f.Get<skin::Bitmap_Skin_Object>("imagebutton:GPS.Slider:GPS.NMEA");
  ASSERT_NE(nmea, nullptr);
  EXPECT_EQ(nmea->Get_Current_Abstract_State_Enum(), 4u);
  // A number beyond the five states falls back to 0 and is not clamped to the last one: 12 gives
  // 0, not 4. The state is then set to 4 again for the screenshot.
  view.Change_State_GPS_Nema_Button(12);
  EXPECT_EQ(nmea->Get_Current_Abstract_State_Enum(), 0u);
  view.Change_State_GPS_Nema_Button(4);

  auto* icon = f.Get<skin::Bitmap_Skin_Object>(Drawer_Backpanel::Gps_Icon_Key(1));
  ASSERT_NE(icon, nullptr);
  ASSERT_TRUE(icon->action());
  // Calls the bound action directly with the icon as sender, which tests the binding without
  // depending on mouse positions.
  icon->action()(icon);
  EXPECT_EQ(clicked, std::vector<std::string>{"$GPSBar.1.Icon"});
  EXPECT_EQ(view.Calculate_Tooltip_For_Programmable_GPS_Icons(icon->Get_Id_Name_Str()), "Coffee nearby");

  QImage shot = f.view->grab().toImage();
  ASSERT_FALSE(shot.isNull());
  // The panel's backdrop and an icon are drawn where the skin puts them.
  EXPECT_EQ(shot.pixelColor(200, 240), QColor(30, 40, 70));
  // The middle of the first icon: x = 6 + 16 and y = 150 + 8 + 16.
  EXPECT_EQ(shot.pixelColor(22, 174), QColor(90, 160, 220));
  shot.save(QString::fromStdString(skintest::Screenshot_Dir() + "/drawer_gps_panel.png"));
  // The list is stored outside the view, so it is emptied here and later tests start without this
  // entry.
  Drawer_Launcher_Entry::Write_List(true, {});
}

}  // namespace
}  // namespace main_window
