// Drawer manager and drawer view: hand-shakes, sizing and centring under the window, opening and
// toggling, the GPS drawer with its reachability probe, the forwarders, and the view's GPS fields,
// icons, tooltips and regions.
#include "main_window/Drawer_Manager.h"

#include <gtest/gtest.h>

#include "foundation/RunLoop.h"
#include "main_window/Drawer_Launcher_Entry.h"
#include "support/Drawer_Fakes.h"

namespace {

using main_window::Drawer_Backpanel;
using main_window::Drawer_Launcher_Entry;
using main_window::Drawer_Manager;

// The manager is declared after the fakes it points to, so it is destroyed before them. No manual
// clock is installed here.
class Drawer_Manager_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    drawer_test::Use_Private_Preferences();
    app::Set_Tarvel_CM_App_Delegate(&controller);
    controller.manager = &manager;
    // The probe does not answer by itself. It notes the host and keeps the callback in pending, so
    // a test can look at the state before the answer and choose the answer.
    manager.Set_Reachability_Probe([this](const std::string& host, std::function<void(bool, std::uint32_t)> done) {
      probes.push_back(host);
      pending = std::move(done);
    });
    // The view exists only after both hand-shakes and the attach call. View() depends on this
    // order.
    manager.awakeFromNib();
    manager.Init_From_File_Owner_Nib_Handshake();
    manager.Init_From_App_Will_Finish_Launching_Handshake();
    manager.Initialize_Drawer_For_Window_Attach();
  }
  // The lists are stored outside the fixture and the delegate is one of its members, so both are
  // reset before the next test.
  void TearDown() override {
    Drawer_Launcher_Entry::Write_List(false, {});
    Drawer_Launcher_Entry::Write_List(true, {});
    app::Set_Tarvel_CM_App_Delegate(nullptr);
  }
  Drawer_Backpanel& View() { return *manager.Get_Drawer_Backpanel(); }
  // The marker <unset> tells a field that was not written from one that was blanked with an empty
  // text. Looking up with count first avoids adding an entry to the map.
  std::string Text(const std::string& key) { return surface.texts.count(key) ? surface.texts[key] : "<unset>"; }
  // 999 stands for a state that was not set. No test expects it, so a missing update shows up as a
  // failure and not as state 0.
  std::uint32_t State(const std::string& key) { return surface.states.count(key) ? surface.states[key] : 999; }
  // Runs the main loop for 0.05 s so that work posted to it is carried out. The effect of a probe
  // answer is checked only after this.
  void Flush_Posts() { fnd::RunLoop::main().runMode(fnd::Mode::Default(), fnd::RunLoop::main().now().adding(0.05)); }

  drawer_test::Controller controller;
  drawer_test::Devices devices;
  drawer_test::Surface surface;
  Drawer_Manager manager{&surface, &devices};
  std::vector<std::string> probes;
  std::function<void(bool, std::uint32_t)> pending;
};

// Repeating either step must not build a second view: the extra hand-shake is logged as an error,
// and the extra attach call leaves the same pointer.
TEST_F(Drawer_Manager_Test, AttachesOnceAfterBothHandshakes) {
  EXPECT_TRUE(manager.Get_Drawer_Already_Attached());
  EXPECT_FALSE(manager.Get_Needs_More_Finish_Launching_Handshakes());
  Drawer_Backpanel* view = manager.Get_Drawer_Backpanel();
  manager.Init_From_File_Owner_Nib_Handshake();
  EXPECT_TRUE(controller.Logged("Error : Init_From_File_Owner_Nib_Handshake redundant invoke."));
  manager.Initialize_Drawer_For_Window_Attach();
  EXPECT_EQ(manager.Get_Drawer_Backpanel(), view);
  // The applications panel shows first: the GPS panel's items were hidden once.
  ASSERT_FALSE(surface.subpanes.empty());
  EXPECT_EQ(surface.subpanes.front(), std::make_pair(0u, true));

  // This manager gets only one of the two hand-shakes, so the attach call has no effect and its
  // view stays null.
  Drawer_Manager early{&surface, &devices};
  early.Init_From_File_Owner_Nib_Handshake();
  early.Initialize_Drawer_For_Window_Attach();
  EXPECT_FALSE(early.Get_Drawer_Already_Attached());
  EXPECT_EQ(early.Get_Drawer_Backpanel(), nullptr);
  early.Update_Textfield_GPS_Status("x");  // no view: nothing happens
}

// The offset is half of the free width, cut to a whole number and not below zero: (500 - 409) / 2
// = 45.5 gives 45, (500 - 490.8) / 2 = 4.6 gives 4, and a 300 wide window, narrower than the bar,
// gives 0.
TEST_F(Drawer_Manager_Test, CentresTheBarUnderTheWindow) {
  struct Case {
    // The scale is a float, and 1.2f widened to double differs from 1.2. The expected sizes are
    // built from the widened value, or the exact comparison would fail.
    double window_Width;
    float scale;
    double width, height, offset;
  } cases[] = {
      {500, 1.0f, 409, 72, 45},
      {500, 1.2f, 409 * static_cast<double>(1.2f), 72 * static_cast<double>(1.2f), 4},
      {300, 1.0f, 409, 72, 0},
  };
  for (const Case& c : cases) {
    controller.window_Width = c.window_Width;
    controller.scale = c.scale;
    manager.setBottomDrawerOffsets();
    EXPECT_DOUBLE_EQ(manager.Get_Content_Width(), c.width) << c.window_Width << " " << c.scale;
    EXPECT_DOUBLE_EQ(manager.Get_Content_Height(), c.height);
    EXPECT_EQ(manager.Get_Leading_Offset(), c.offset);
    EXPECT_EQ(manager.Get_Trailing_Offset(), c.offset);
  }
}

// Opening and Closing last until Drawer_Animation_Finished is called. A toggle during Closing
// turns the drawer round at once, without waiting for that call.
TEST_F(Drawer_Manager_Test, TogglingAClosingDrawerOpensItAgain) {
  EXPECT_FALSE(manager.Is_Drawer_Openning_Or_Open());
  manager.toggleBottomDrawer();
  EXPECT_EQ(manager.Get_Drawer_State(), Drawer_Manager::Drawer_State::Opening);
  manager.Drawer_Animation_Finished();
  manager.toggleBottomDrawer();
  EXPECT_EQ(manager.Get_Drawer_State(), Drawer_Manager::Drawer_State::Closing);
  manager.toggleBottomDrawer();
  EXPECT_TRUE(manager.Is_Drawer_Openning_Or_Open());
  manager.closeBottomDrawer();
  manager.Drawer_Animation_Finished();
  EXPECT_EQ(manager.Get_Drawer_State(), Drawer_Manager::Drawer_State::Closed);
}

// An empty text sent through the manager is dropped while the applications panel shows, so the
// latitude keeps its 12.5000. After the switch to the GPS panel the same call blanks the field to
// a single space.
TEST_F(Drawer_Manager_Test, EmptyGpsTextsReachTheViewOnlyWhileTheGpsPanelShows) {
  View().Update_Textfield_Gps_Latitude_Data(std::string("12.5"));
  manager.Update_Textfield_Gps_Latitude_Data("");
  EXPECT_EQ(Text("text:hardwired:GPS.Slider:GPS.Latitude"), "12.5000");
  manager.Set_Drawer_Will_Show_Gps(true);
  // The flag is the hidden state: true was recorded when the GPS items were hidden at attach, and
  // false now that they show.
  EXPECT_EQ(surface.subpanes.back(), std::make_pair(0u, false));
  manager.Update_Textfield_Gps_Latitude_Data("");
  EXPECT_EQ(Text("text:hardwired:GPS.Slider:GPS.Latitude"), " ");
}

// The second argument of Set_GPS_Drawer_Open marks a skin swap. Only an ordinary opening or
// closing sends a probe, and only an ordinary closing blanks the fields.
TEST_F(Drawer_Manager_Test, OpeningTheGpsDrawerStartsGpsAndTheProbeAndClosingBlanksTheFields) {
  manager.Set_Drawer_Will_Show_Gps(true);
  View().Update_Textfield_Gps_Latitude_Data(std::string("47.5"));
  manager.Set_GPS_Drawer_Open(true, false);
  EXPECT_TRUE(devices.gps_On);
  ASSERT_EQ(probes.size(), 1u);
  EXPECT_EQ(probes[0], Drawer_Manager::kProbe_Host_Default);
  // Until an answer has arrived and been processed by the run loop, the network counts as not
  // reachable.
  EXPECT_FALSE(manager.networkReachable());  // before the probe answers
  pending(true, 2);
  Flush_Posts();
  EXPECT_TRUE(manager.networkReachable());

  // A skin swap reopens without a probe and without blanking.
  manager.Set_GPS_Drawer_Open(false, true);
  manager.Set_GPS_Drawer_Open(true, true);
  EXPECT_EQ(probes.size(), 1u);
  EXPECT_EQ(Text("text:hardwired:GPS.Slider:GPS.Latitude"), "47.5000");

  // An ordinary closing sends a new probe and drops the earlier answer at once, so the network is
  // unreachable again until the next one arrives.
  manager.Set_GPS_Drawer_Open(false, false);
  EXPECT_EQ(probes.size(), 2u);
  EXPECT_FALSE(manager.networkReachable());
  // The first argument says reachable, but the connection-required flag overrules it.
  pending(true, Drawer_Manager::kConnection_Required);
  Flush_Posts();
  EXPECT_FALSE(manager.networkReachable());  // a connection would be needed first
  EXPECT_EQ(Text("text:hardwired:GPS.Slider:GPS.Latitude"), " ");
  // Blanking differs by field: the latitude gets a single space and the speed an empty text. The
  // cached latitude goes back to 0 as well, so the old position is not kept.
  EXPECT_EQ(Text("text:GPS.Slider:GPS.Speed1"), "");
  EXPECT_EQ(State("image:GPS.Slider:GPS.Icon1"), 0u);
  EXPECT_EQ(View().Get_Gps_Latitude_Data(), 0.0f);
}

// Values may arrive as text or as numbers: the coordinates are strings here and the rest are
// numbers. Each field has its own format, with four decimals for coordinates, three for the
// heading and one for the speed.
TEST_F(Drawer_Manager_Test, FixReachesTheFields) {
  manager.Set_Drawer_Will_Show_Gps(true);
  devices.gps_Fix = fnd::Value::dictionaryOf({{"Latitude", "47.5"},
                                              {"Longitude", "-122.25"},
                                              {"Satellites", 7},
                                              {"HEPE", 12},
                                              {"Elevation Feet", 150},
                                              {"Heading", 90.0},
                                              {"Speed MPH", 31.25}});
  // Set beforehand so that the check below can prove that the update clears the flag. The update
  // also asks for exactly one redisplay.
  devices.needs_Draw = true;
  manager.updateDrawerGPSData();
  EXPECT_EQ(Text("text:hardwired:GPS.Slider:GPS.Latitude"), "47.5000");
  EXPECT_EQ(Text("text:hardwired:GPS.Slider:GPS.Longitude"), "-122.2500");
  EXPECT_EQ(Text("text:hardwired:GPS.Slider:GPS.Status"), "Acquired");
  EXPECT_EQ(Text("text:hardwired:GPS.Slider:GPS.Satellites"), "7");
  // The icon state is the satellite count plus two, so 7 satellites give 9.
  EXPECT_EQ(State("image:GPS.Slider:GPS.Icon1"), 9u);
  EXPECT_EQ(Text("text:hardwired:GPS.Slider:GPS.Altitude"), "150");
  EXPECT_EQ(Text("text:GPS.Slider:GPS.Heading1"), "90.000");
  // 31.25 lies exactly between two results and is rounded to the even digit, which gives 31.2 and
  // not 31.3.
  EXPECT_EQ(Text("text:GPS.Slider:GPS.Speed1"), "31.2");
  EXPECT_FALSE(devices.needs_Draw);
  EXPECT_EQ(surface.redisplays, 1);
  float latitude = 0, longitude = 0;
  // Both values have an exact float form, so comparing them for equality is sound.
  EXPECT_TRUE(manager.Get_Gps_Longitude_Latitude_Cached_Data_If_Ready(&latitude, &longitude));
  EXPECT_EQ(latitude, 47.5f);
  EXPECT_EQ(longitude, -122.25f);
}

// A zero, blank or missing latitude counts as no position: it shows a space and resets the
// satellite count. Any other text counts as acquired, even N/A, which shows 0.0000. The shown and
// cached values can differ: 12.5abc shows 12.5000 but caches 0.
TEST_F(Drawer_Manager_Test, LatitudeAndSatelliteTexts) {
  struct Latitude_Case {
    std::optional<std::string> text;
    const char* shown;
    float cached;
    bool acquired;
  } latitudes[] = {
      {std::string("0"), " ", 0.0f, false},   {std::string("0.0"), " ", 0.0f, false},
      {std::string(" "), " ", 0.0f, false},   {std::nullopt, " ", 0.0f, false},
      {std::string("12.5abc"), "12.5000", 0.0f, true}, {std::string("N/A"), "0.0000", 0.0f, true},
      {std::string("-33.25"), "-33.2500", -33.25f, true},
  };
  for (const auto& c : latitudes) {
    // The status from the case before is erased, or an old Acquired would pass for a new one. The
    // count of 5 set next makes the reset to 0 visible.
    surface.texts.erase("text:hardwired:GPS.Slider:GPS.Status");
    View().Set_GPS_Satellites_Quality_Count(5);
    View().Update_Textfield_Gps_Latitude_Data(c.text);
    EXPECT_EQ(Text("text:hardwired:GPS.Slider:GPS.Latitude"), c.shown) << c.text.value_or("nil");
    EXPECT_EQ(View().Get_Gps_Latitude_Data(), c.cached) << c.text.value_or("nil");
    EXPECT_EQ(Text("text:hardwired:GPS.Slider:GPS.Status") == "Acquired", c.acquired) << c.text.value_or("nil");
    if (!c.acquired) {
      EXPECT_EQ(View().Get_GPS_Satellites_Quality_Count(), 0u);
    }
  }
  // The icon is the count plus two, held at 12: 10 and 14 both give 12. A text that is not
  // entirely a number, such as 7 sats, gives count 0 and icon 0, whereas a plain 0 gives icon 2.
  struct Satellite_Case {
    const char* text;
    std::uint32_t count, icon;
  } satellites[] = {{"7", 7, 9}, {"10", 10, 12}, {"14", 14, 12}, {"7 sats", 0, 0}, {"", 0, 0}, {"0", 0, 2}};
  for (const auto& c : satellites) {
    View().Update_Textfield_Gps_Satellites_Data(std::string(c.text));
    EXPECT_EQ(View().Get_GPS_Satellites_Quality_Count(), c.count) << c.text;
    EXPECT_EQ(State("image:GPS.Slider:GPS.Icon1"), c.icon) << c.text;
  }
  manager.Change_State_GPS_Nema_ButtonWithNumber(fnd::Value(4));
  EXPECT_EQ(State("imagebutton:GPS.Slider:GPS.NMEA"), 4u);
  // A button state out of range falls back to 0, but an icon state that is too high, such as 20
  // below, is held at the top value of 12.
  View().Change_State_GPS_Nema_Button(9);
  EXPECT_EQ(State("imagebutton:GPS.Slider:GPS.NMEA"), 0u);
  View().Change_State_GPS_Satellites_Icon(20);
  EXPECT_EQ(State("image:GPS.Slider:GPS.Icon1"), 12u);
}

// The number in the item id counts from 1, so $AppBar.2.Icon means the second entry. An id without
// a number part means the first entry, while a part that is not a number or lies past the end of
// the list gives no tooltip.
TEST_F(Drawer_Manager_Test, IconTooltipsFollowTheListEntryOfTheItemId) {
  Drawer_Launcher_Entry::Write_List(false, {fnd::Value::dictionaryOf({{Drawer_Launcher_Entry::kTooltip, "Mail"}}),
                                            fnd::Value::dictionaryOf({{Drawer_Launcher_Entry::kTooltip, "Web"}}),
                                            fnd::Value::dictionaryOf({{Drawer_Launcher_Entry::kTooltip, "Maps"}})});
  View().Attach_Tooltip_For_Programmable_Apps_Icons();
  // All ten icons get a provider although the list has three entries, because the entry is looked
  // up when the tooltip is asked for.
  ASSERT_EQ(surface.tooltips.size(), 10u);
  // This reference points into the map that the disconnect call below empties, so it must not be
  // used after that call.
  auto& provider = surface.tooltips[Drawer_Backpanel::Apps_Icon_Key(2)];
  EXPECT_EQ(provider("$AppBar.2.Icon"), "Web");
  EXPECT_EQ(provider("$AppBar.3.Icon"), "Maps");  // the invoking item's id decides, not the key
  EXPECT_EQ(provider("$AppBar.4.Icon"), std::nullopt);
  EXPECT_EQ(provider("AppBar"), "Mail");
  EXPECT_EQ(provider("$AppBar.x.Icon"), std::nullopt);
  EXPECT_EQ(View().Calculate_Tooltip_For_Programmable_GPS_Icons("$GPSBar.1.Icon"), std::nullopt);
  View().Disconnect_Tooltip_For_Programmable_Apps_Icons();
  EXPECT_TRUE(surface.tooltips.empty());
}

// Only the first entry names a skin icon. An entry without an icon name, an entry with nothing to
// launch and a slot with no entry all fall back to the stock art.
TEST_F(Drawer_Manager_Test, IconArtFollowsTheEntries) {
  Drawer_Launcher_Entry::Write_List(
      true, {fnd::Value::dictionaryOf({{Drawer_Launcher_Entry::kRead_Only, "true"},
                                       {Drawer_Launcher_Entry::kParams, "x"},
                                       {Drawer_Launcher_Entry::kIcon_Skin_Base_Name, "Maps_Icon"}}),
             fnd::Value::dictionaryOf({{Drawer_Launcher_Entry::kRead_Only, "true"}, {Drawer_Launcher_Entry::kParams, "x"}}),
             fnd::Value::dictionaryOf({{Drawer_Launcher_Entry::kName, "Nothing to launch"}})});
  EXPECT_TRUE(manager.Swap_Programmable_Gps_Icons_If_User_Defined());
  EXPECT_EQ(surface.art[Drawer_Backpanel::Gps_Icon_Key(1)], "skin:Maps_Icon");
  EXPECT_EQ(surface.art[Drawer_Backpanel::Gps_Icon_Key(2)], "stock");
  EXPECT_EQ(surface.art[Drawer_Backpanel::Gps_Icon_Key(3)], "stock");
  EXPECT_EQ(surface.art[Drawer_Backpanel::Gps_Icon_Key(10)], "stock");
}

// Regions are laid out for 409 by 72 and scaled from there: at 818 by 144 the first one, 18, 9,
// 32, 32, doubles to 36, 18, 64, 64. Returning to 409 by 72 gives the plain values again, so
// scaling starts from the base layout and does not build up.
TEST_F(Drawer_Manager_Test, RegionsScaleWithTheBounds) {
  View().view_Recalculate_Regions(818, 144);
  EXPECT_EQ(View().Get_Panel_Items_Rects()[0], (Drawer_Backpanel::Rect{36, 18, 64, 64}));
  // Neighbouring regions are 34 apart before scaling, so the sixth starts at 18 + 5 * 34 = 188,
  // doubled to 376.
  EXPECT_EQ(View().Get_Panel_Items_Rects()[5], (Drawer_Backpanel::Rect{376, 18, 64, 64}));
  // A second call with unchanged bounds changes nothing.
  View().view_Recalculate_Regions(818, 144);
  EXPECT_EQ(View().Get_Panel_Items_Rects()[0], (Drawer_Backpanel::Rect{36, 18, 64, 64}));
  View().view_Recalculate_Regions(409, 72);
  EXPECT_EQ(View().Get_Panel_Items_Rects()[1], (Drawer_Backpanel::Rect{52, 9, 32, 32}));
  // The six regions have no tooltip; a seventh is a programming error.
  EXPECT_EQ(View().Reveal_Tooltip_For_Region(5), std::nullopt);
  EXPECT_TRUE(controller.alerts.empty());
  EXPECT_EQ(View().Reveal_Tooltip_For_Region(6), std::nullopt);
  // Both functions report an index outside 0 to 5 through an alert, so the two calls leave two
  // alerts, in call order.
  View().Track_Mouse_Region_For_Event(9, true);
  ASSERT_EQ(controller.alerts.size(), 2u);
  EXPECT_EQ(controller.alerts[0].second, "Programming error : undefined case in Reveal_Tooltip_For_Region");
  EXPECT_EQ(controller.alerts[1].second, "Programming error : undefined case in Track_Mouse_Region_For_Event");
}

// With a count of 6 the tooltip gives the number. With the count at 0 and the GPS device disabled
// there is no tooltip at all, rather than a text saying zero.
TEST_F(Drawer_Manager_Test, SatelliteTooltipNeedsAGpsDevice) {
  View().Set_GPS_Satellites_Quality_Count(6);
  EXPECT_EQ(View().Calculate_Tooltip_For_GPS_Satellite_Icon(), "6 Satellites");
  View().Set_GPS_Satellites_Quality_Count(0);
  devices.gps_Device_Enabled = false;
  EXPECT_EQ(View().Calculate_Tooltip_For_GPS_Satellite_Icon(), std::nullopt);
}

}  // namespace
