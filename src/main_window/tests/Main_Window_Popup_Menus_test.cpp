// The main window's popup menus: each opens on the press with the items and enabled states of its
// kind, under the pressed item, and its items reach their actions.
#include <gtest/gtest.h>

#include <QAction>

#include "main_window/Window_Backpanel_Menu_Builders.h"
#include "skin/Bitmap_Skin_Object.h"
#include "support/Backpanel_Fakes.h"
#include "support/Main_Window_Test_Support.h"

namespace main_window {
namespace {

using testing::Main_Window_Fixture;

// One button at (20, 40) of the skin, 60 × 30, in the Launch.Area panel next to the launcher.
std::string Body() {
  // Both buttons share size, height and art and differ in id and x alone. The states s0 and s1
  // match the two frames of the filmstrip in Art().
  auto button = [](const char* id, int x) {
    return std::string("<imagebutton id=\"") + id + "\" x=\"" + std::to_string(x) +
           "\" y=\"40\" w=\"60\" h=\"30\" file=\"b.png\" zorder=\"3\" initialstate=\"s0\"><state name=\"s0\"/>"
           "<state name=\"s1\"/></imagebutton>";
  };
  // The launcher at x 200 is never pressed here; it gives the applications menu an anchor that
  // differs from the pressed button.
  return std::string(R"(<UIPanel id="Launch.Area" zorder="1" x="0" y="0" w="400" h="300" xstart="0" ystart="0" xend="400" yend="300">)") +
         button("Menu", 20) + button("RE.AppLauncher", 200) + "</UIPanel>";
}
std::vector<std::pair<std::string, QImage>> Art() {
  return {{"b.png", skintest::Filmstrip(60, 30, {QColor(200, 60, 60), QColor(60, 60, 200)})}};
}
// Item keys are made of the element kind, the id of the enclosing panel and the item's own id, so
// this must follow the ids in Body().
constexpr const char* kMenu = "imagebutton:Launch.Area:Menu";

// Binds the button to `action`, presses it and releases it.
void Click(Main_Window_Fixture& f, std::function<void(void*)> action) {
  f.view->Connect_Target_In_Panel_With_Optional_Actions(f.panel.get(), std::move(action), kMenu);
  // Asks for the press to be reported too. Without it the action would run on the release alone
  // and no menu would open, as the last test shows.
  f.view->Specify_Target_In_Panel_Needs_Mouse_Up_And_Down_Timer(kMenu, true);
  // The skin counts y from the top, the view from the bottom. The button spans 40 to 70 in the
  // skin, so its middle is 55 and the press lands at 300 - 40 - 15 = 245; x 40 lies within 20 to
  // 80.
  f.Press(40, 300 - 40 - 15);
  f.Release(40, 300 - 40 - 15);
}

skin::Skin_Point Under(Main_Window_Fixture& f, const char* key) {
  skin::Skin_Rect r = f.Get<skin::Bitmap_Skin_Object>(key)->Get_Resized_Location_Rect(nullptr);
  // View y grows upwards, so subtracting 2 gives a point just below the item.
  return {r.x, r.y - 2};
}

TEST(MainWindowPopupMenus, FileMenuStartsWithTheAirplaneItemThatFitsTheDevices) {
  struct Case {
    const char* name;
    bool airplane, ready;
    std::vector<std::string> items;
  };
  // Airplane mode wins over a ready device: the first row has both and offers Enable. With
  // neither, the adapter item disappears together with its separator, so the menu does not start
  // with a line.
  const Case cases[] = {
      {"airplane on", true, true, {"Enable Wimax Adapter", "-", "Settings", "-", "Quit"}},
      {"ready device", false, true, {"Disable Wimax Adapter", "-", "Settings", "-", "Quit"}},
      {"no ready device", false, false, {"Settings", "-", "Quit"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Main_Window_Fixture f(Body(), Art());
    f.devices.airplane = c.airplane;
    if (c.ready) f.devices.ready = f.devices.Add_Device("WiMAX", 1);
    Window_Backpanel* p = f.panel.get();
    Click(f, [p](void* s) { p->Display_Popup_List_File_Menu_Button(s); });
    // The count covers press and release together, and stops the row before shown[0] is read from
    // an empty list.
    ASSERT_EQ(f.shown.size(), 1u);  // on the press only
    EXPECT_EQ(f.shown[0].title, "Settings");
    EXPECT_EQ(f.shown[0].items, c.items);
    EXPECT_EQ(f.shown[0].at, Under(f, kMenu));
    EXPECT_EQ(f.shown[0].font_Size, 11.0f);
  }
}

TEST(MainWindowPopupMenus, FileMenuItemsReachTheirActions) {
  Main_Window_Fixture f(Body(), Art());
  f.devices.airplane = true;
  // Filled before the menu is built, because "Settings" receives a copy of the Tools menu at that
  // time.
  f.controller.tools.addAction("Preferences…");
  std::unique_ptr<QMenu> menu = Create_Ostrowave_Popup_File_Menu(*f.panel, f.window_Devices);
  QList<QAction*> items = menu->actions();
  // Separators count as actions, so the indices are 0 Enable, 1 separator, 2 Settings, 3 separator
  // and 4 Quit.
  ASSERT_EQ(items.size(), 5);
  ASSERT_NE(items[2]->menu(), nullptr);  // "Settings" carries a copy of the Tools menu
  EXPECT_EQ(items[2]->menu()->actions().at(0)->text(), "Preferences…");
  items[0]->trigger();
  EXPECT_FALSE(f.devices.airplane);
  items[4]->trigger();
  // The exact match shows that leaving airplane mode went to the device source and was not
  // recorded as a controller call.
  EXPECT_EQ(f.controller.calls, std::vector<std::string>{"terminate"});
}

TEST(MainWindowPopupMenus, SimpleMenusOpenUnderTheirButton) {
  struct Case {
    const char* name;
    std::function<void(Window_Backpanel*, void*)> act;
    const char* title;
    std::vector<std::string> items;
    float font;
    // The item the menu opens under, which need not be the one pressed: the applications row
    // presses Menu and opens under the launcher.
    const char* anchor;
  };
  const Case cases[] = {
      {"3G/4G", [](Window_Backpanel* p, void* s) { p->Display_Popup_List_3G_4G_V2(s); }, "Select Connection", {}, 12, kMenu},
      {"tools", [](Window_Backpanel* p, void* s) { p->Display_Popup_List_Tools_Menu_Button(s); }, "", {"Preferences", "-", "About"}, 11, kMenu},
      {"networks", [](Window_Backpanel* p, void* s) { p->Display_Popup_List_Networks_Button_Skin_V2(s); }, "networks 0", {"profile"}, 11, kMenu},
      {"my networks", [](Window_Backpanel* p, void* s) { p->doMyNetworksPopupMenu(s); }, "current networks", {"profile"}, 11, kMenu},
      {"applications", [](Window_Backpanel* p, void* s) { p->Display_Popup_List_Applications_Button_Skin_V2(s); }, "applications", {"Browser", "Mail"}, 11,
       "imagebutton:Launch.Area:RE.AppLauncher"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Main_Window_Fixture f(Body(), Art());
    // Each row gets the same tools and applications, so a menu that took its items from the wrong
    // source would show up in the item comparison.
    f.controller.tools.addAction("Preferences");
    f.controller.tools.addSeparator();
    f.controller.tools.addAction("About");
    f.controller.regular_Applications = {fnd::Value::dictionaryOf({{"GPS Localized Profile Name", "Browser"}}),
                                         fnd::Value::dictionaryOf({{"GPS Localized Profile Name", "Mail"}})};
    Window_Backpanel* p = f.panel.get();
    auto act = c.act;
    Click(f, [p, act](void* s) { act(p, s); });
    ASSERT_EQ(f.shown.size(), 1u);
    if (*c.title) EXPECT_EQ(f.shown[0].title, c.title);
    EXPECT_EQ(f.shown[0].items, c.items);
    EXPECT_EQ(f.shown[0].font_Size, c.font);
    EXPECT_EQ(f.shown[0].at, Under(f, c.anchor));
  }
}

TEST(MainWindowPopupMenus, ApplicationsMenuListsTheRegularApplicationsAndReachesTheDrawer) {
  Main_Window_Fixture f(Body(), Art());
  // Built before any application is stored: the caller still gets a titled menu rather than a null
  // pointer.
  std::unique_ptr<QMenu> empty = Create_Applications_Popup_Menu();
  EXPECT_EQ(empty->title(), "applications");
  EXPECT_TRUE(empty->actions().isEmpty());  // nothing stored: an empty menu
  f.controller.regular_Applications = {fnd::Value::dictionaryOf({{"GPS Localized Profile Name", "Browser"}}),
                                       fnd::Value::dictionaryOf({{"GPS Localized Profile Name", "Mail"}})};
  std::unique_ptr<QMenu> menu = Create_Applications_Popup_Menu();
  ASSERT_EQ(menu->actions().size(), 2);
  EXPECT_EQ(menu->actions()[1]->text(), "Mail");
  menu->actions()[1]->trigger();
  // The launch request carries the zero-based position in the application list, so "Mail", the
  // second entry, gives 1. This menu has no separators, so action and application indices agree.
  EXPECT_EQ(f.controller.calls, std::vector<std::string>{"launch 1"});
}

TEST(MainWindowPopupMenus, GpsMenuChecksTheCurrentModeAndMakesItInert) {
  struct Case {
    int icon_State;
    bool gps_Device, nmea;
    // In these texts "(x)" marks a checked item and "[off]" a disabled one.
    std::vector<std::string> items;
    int inert;
  };
  // Icon state 3 checks On, 4 checks NMEA and 0 checks Off. Without NMEA support that item stays
  // in the menu but is disabled.
  const Case cases[] = {
      {3, false, true, {"Off", "On(x)", "NMEA"}, 1},
      {4, false, true, {"Off", "On", "NMEA(x)"}, 2},
      {0, true, false, {"Off(x)", "On", "NMEA[off]"}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.icon_State);
    Main_Window_Fixture f(Body(), Art());
    // The items must exist before the press, since the menu that opens is made of the controller's
    // own actions, not of new ones.
    for (const char* t : {"Off", "On", "NMEA"}) f.controller.gps_Menu.addAction(t);
    f.window_Devices.icon_State = c.icon_State;
    f.window_Devices.gps_Device = c.gps_Device;
    f.window_Devices.nmea = c.nmea;
    Window_Backpanel* p = f.panel.get();
    Click(f, [p](void* s) { p->doGPSPopupMenu(s); });
    ASSERT_EQ(f.shown.size(), 1u);
    EXPECT_EQ(f.shown[0].items, c.items);
    QList<QAction*> items = f.controller.gps_Menu.actions();
    // Triggers the current mode's item as well, to show that choosing it again sends nothing to
    // the device.
    for (int i = 0; i < 3; ++i) items[i]->trigger();
    std::vector<std::string> expected;
    // Builds the expected calls from the row. With icon state 3 the inert item is 1, leaving modes
    // 0 and 2. In the last row 0 is inert and 2 is disabled, and Qt does not fire a disabled
    // action, so just mode 1 remains.
    for (int i = 0; i < 3; ++i)
      if (i != c.inert && items[i]->isEnabled()) expected.push_back("gps mode " + std::to_string(i));
    EXPECT_EQ(f.window_Devices.calls, expected);
  }
}

TEST(MainWindowPopupMenus, AccountButtonOpensThePageOrFallsBackToTheNetworksMenu) {
  const std::string missing =
      "Error ! Display_Popup_List_Ostrowave_Accounts_Button : Missing feature flag setting for ostrowave user account page!";
  struct Case {
    const char* name;
    std::optional<std::string> link;
    bool opened, error_Logged;
  };
  // There are two kinds of fallback: text that is not a URL leads to the networks menu without the
  // error line, while the last two rows log the error as well.
  const Case cases[] = {
      {"page", "https://account.example/my", true, false},
      {"not a url", "my account page", false, false},
      {"missing", std::nullopt, false, true},
      {"empty", "", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Main_Window_Fixture f(Body(), Art());
    f.controller.account_Link = c.link;
    Window_Backpanel* p = f.panel.get();
    Click(f, [p](void* s) { p->Display_Popup_List_Ostrowave_Accounts_Button(s); });
    EXPECT_EQ(f.controller.Logged(missing), c.error_Logged);
    if (c.opened) {
      // Only the row that opens a page gets here, so the optional link is known to hold a value.
      EXPECT_EQ(f.controller.calls, std::vector<std::string>{"open " + *c.link});
      EXPECT_TRUE(f.controller.Logged("Launching URL with browser : " + *c.link));
      EXPECT_TRUE(f.shown.empty());
    } else {
      ASSERT_EQ(f.shown.size(), 1u);
      // The same title as in the networks row of the simple menus, which identifies the fallback
      // menu.
      EXPECT_EQ(f.shown[0].title, "networks 0");
    }
  }
}

// The menu method itself has to tell a press from a release: here it is called for the release and
// must show nothing. This is also why Click() can send both events and still expect a single menu.
TEST(MainWindowPopupMenus, AReleaseOpensNothing) {
  Main_Window_Fixture f(Body(), Art());
  Window_Backpanel* p = f.panel.get();
  // Bound without the press report: the action runs on the release only.
  f.view->Connect_Target_In_Panel_With_Optional_Actions(p, [p](void* s) { p->Display_Popup_List_3G_4G_V2(s); }, kMenu);
  f.Press(40, 300 - 40 - 15);
  f.Release(40, 300 - 40 - 15);
  // Checked after both events: the press is not reported to the action, and the release is
  // reported but opens no menu.
  EXPECT_TRUE(f.shown.empty());
}

}  // namespace
}  // namespace main_window
