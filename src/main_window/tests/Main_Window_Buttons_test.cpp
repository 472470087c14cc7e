// The main window's buttons and indicators on a real skin tree: each setter's state and visibility
// read back from the items, the close button with each modifier, the window controls' actions, the
// version-2 technology buttons with their press-and-hold, and the account buttons that follow
// internet connectivity.
#include <gtest/gtest.h>

#include <QComboBox>

#include "skin/Bitmap_Skin_Object.h"
#include "skin/Text_Skin_Object.h"
#include "support/Backpanel_Fakes.h"
#include "support/Main_Window_Test_Support.h"

namespace main_window {
namespace {

using testing::Main_Window_Fixture;

// Builds one item with states s0, s1 and so on, starting in s0. The number of states also picks
// the picture, so 4 states use "strip4.png"; Art() must supply a strip for each number used here.
std::string Button(const char* kind, const char* id, int x, int y, int w, int h, int states) {
  std::string s = std::string("<") + kind + " id=\"" + id + "\" x=\"" + std::to_string(x) + "\" y=\"" +
                  std::to_string(y) + "\" w=\"" + std::to_string(w) + "\" h=\"" + std::to_string(h) +
                  "\" file=\"strip" + std::to_string(states) + ".png\" zorder=\"3\" initialstate=\"s0\">";
  for (int i = 0; i < states; ++i) s += "<state name=\"s" + std::to_string(i) + "\"/>";
  return s + "</" + kind + ">";
}
// Each panel covers the whole 400 by 300 window from the origin, so an item's position in its
// panel is also its position in the window. The mouse positions and geometry checks below depend
// on that.
std::string Panel(const char* id, const std::string& inside) {
  return std::string("<UIPanel id=\"") + id +
         "\" zorder=\"1\" x=\"0\" y=\"0\" w=\"400\" h=\"300\" xstart=\"0\" ystart=\"0\" xend=\"400\" yend=\"300\">" +
         inside + "</UIPanel>";
}

// The middle part of an item's key is its panel's id. Items that stand outside a panel are found
// under "cdma grouping", for example "imagebutton:cdma grouping:Close". The numbers of states set
// the limits that the clamping cases expect, so changing one here changes those results.
std::string Body() {
  return Button("imagebutton", "Close", 10, 10, 12, 12, 4) + Button("imagebutton", "Minimize", 30, 10, 12, 12, 4) +
         Button("imagebutton", "Maximize", 50, 10, 12, 12, 4) + Button("image", "GPRS Roaming", 70, 10, 12, 12, 4) +
         Button("imagebutton", "GPRS lockStatus", 90, 10, 12, 12, 3) +
         Button("imagebutton", "myaccount", 110, 10, 30, 12, 2) + Button("imagebutton", "fuelguage", 150, 10, 30, 12, 2) +
         Panel("MultiMode Panel", Button("imagebutton", "GPS.Button", 10, 40, 20, 20, 8) +
                                      Button("image", "GPS.Privacy", 40, 40, 20, 20, 3) +
                                      Button("imagebutton", "WiFi Close", 70, 40, 20, 20, 2) +
                                      Button("imagebutton", "WiFi MenuFile", 100, 40, 20, 20, 2)) +
         Panel("RE.Mobile.Area", Button("imagebutton", "RE.Mobile.Button", 10, 100, 60, 30, 4) +
                                     Button("imagebutton", "RE.Mobile.TechProfiles", 80, 100, 20, 30, 2)) +
         Panel("RE.Ethernet.Area", Button("imagebutton", "RE.Ethernet.Button", 120, 100, 60, 30, 4) +
                                       Button("imagebutton", "RE.Ethernet.TechProfiles", 190, 100, 20, 30, 2)) +
         Panel("GPS.Area", Button("imagebutton", "RE.GPS", 10, 160, 30, 20, 4) +
                               Button("imagebutton", "RE.GPSDropDown", 40, 160, 10, 20, 2)) +
         Panel("LBS.Area", Button("imagebutton", "RE.LBSServices", 60, 160, 120, 20, 2) +
                               Button("imagebutton", "RE.VertSepatator", 185, 160, 4, 20, 2) +
                               Button("imagebutton", "RE.Find", 195, 160, 20, 20, 2));
}

std::vector<std::pair<std::string, QImage>> Art() {
  std::vector<std::pair<std::string, QImage>> art;
  // The numbers of states that Body() uses. A button with another number would name a picture that
  // is not in this list.
  for (int n : {2, 3, 4, 8}) {
    std::vector<QColor> colors;
    // Hue steps of 40 keep the frames apart: the eighth frame has hue 280, so no colour repeats
    // within a strip.
    for (int i = 0; i < n; ++i) colors.push_back(QColor::fromHsv((i * 40) % 360, 200, 200));
    // The frames are 60 by 30 whatever the size of the item that shows them.
    art.push_back({"strip" + std::to_string(n) + ".png", skintest::Filmstrip(60, 30, colors)});
  }
  return art;
}

// One call on the back panel and what a single item must show after it. The state and the
// invisible flag are checked separately because an item can be hidden by either: the privacy icon
// switches to an art state, the lock icon is made invisible.
struct Indicator_Case {
  const char* name;
  std::function<void(Window_Backpanel&)> act;
  const char* key;
  std::uint32_t state;
  bool invisible;
};

TEST(MainWindowIndicators, EachSetterShowsItsClampedStateOnItsItem) {
  // Clamping goes to the item's last state: privacy has 3 states, so 9 gives 2; the lock has 3, so
  // 7 gives 2; the version 1 GPS button has 8, so 12 gives 7. For
  // Change_State_GPS_Button_Cdma_Grouping the second argument decides whether the GPS items show,
  // and with 0 there the separator takes state 1 whatever the first argument is.
  const Indicator_Case cases[] = {
      {"privacy", [](Window_Backpanel& p) { p.Change_State_GPS_Privacy_Icon(1); }, "image:MultiMode Panel:GPS.Privacy", 1, false},
      {"privacy clamped", [](Window_Backpanel& p) { p.Change_State_GPS_Privacy_Icon(9); }, "image:MultiMode Panel:GPS.Privacy", 2, false},
      {"privacy hidden", [](Window_Backpanel& p) { p.Hide_GPS_Privacy_Icon(); }, "image:MultiMode Panel:GPS.Privacy", 2, false},
      {"lock clamped", [](Window_Backpanel& p) { p.Change_Device_Lock_Status_Icon(7); }, "imagebutton:cdma grouping:GPRS lockStatus", 2, false},
      {"lock hidden", [](Window_Backpanel& p) { p.Hide_Device_Lock_Status_Icon_Cdma_Grouping(); }, "imagebutton:cdma grouping:GPRS lockStatus", 0, true},
      {"window controls clamped", [](Window_Backpanel& p) { p.Change_State_Via_Enum_For_Window_Controls(3); }, "imagebutton:MultiMode Panel:WiFi Close", 1, false},
      {"file menu", [](Window_Backpanel& p) { p.Change_State_Via_Enum_For_File_Menu_Popup(1); }, "imagebutton:MultiMode Panel:WiFi MenuFile", 1, false},
      {"gps v1 clamped", [](Window_Backpanel& p) { p.Change_State_GPS_Button_Cdma_Grouping_V1(12); }, "imagebutton:MultiMode Panel:GPS.Button", 7, false},
      {"gps with hardware", [](Window_Backpanel& p) { p.Change_State_GPS_Button_Cdma_Grouping(3, 1); }, "imagebutton:GPS.Area:RE.GPS", 3, false},
      {"gps without hardware", [](Window_Backpanel& p) { p.Change_State_GPS_Button_Cdma_Grouping(0, 2); }, "imagebutton:GPS.Area:RE.GPS", 0, false},
      {"separator without gps", [](Window_Backpanel& p) { p.Change_State_GPS_Button_Cdma_Grouping(99, 0); }, "imagebutton:LBS.Area:RE.VertSepatator", 1, false},
      // Outside the classic edition the roaming state goes to the placeholder key only.
      {"roaming elsewhere", [](Window_Backpanel& p) { p.Change_State_Via_Enum_For_GPRS_Roaming_Indicator(2); }, "image:cdma grouping:GPRS Roaming", 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new window for each case, since states would carry over: the "lock hidden" case expects
    // state 0, but the case before it leaves the lock at 2.
    Main_Window_Fixture f(Body(), Art());
    auto* item = f.Get<skin::Bitmap_Skin_Object>(c.key);
    // Stops the whole test, not just this case, because the item is used right after.
    ASSERT_NE(item, nullptr);
    c.act(*f.panel);
    EXPECT_EQ(item->Get_Current_Abstract_State_Enum(), c.state);
    EXPECT_EQ(item->Get_Invisible(), c.invisible);
  }
}

TEST(MainWindowIndicators, GpsWithoutHardwareHidesTheLocationItemsAndWithHardwareShowsThemAgain) {
  Main_Window_Fixture f(Body(), Art());
  const char* keys[] = {"imagebutton:GPS.Area:RE.GPS", "imagebutton:GPS.Area:RE.GPSDropDown",
                        "imagebutton:LBS.Area:RE.LBSServices", "imagebutton:LBS.Area:RE.VertSepatator",
                        "imagebutton:LBS.Area:RE.Find"};
  // Hidden first and shown afterwards, so the second loop proves that the items come back and not
  // merely that they started visible.
  f.panel->Change_State_GPS_Button_Cdma_Grouping(0, 2);
  // This is the hidden-from-drawing status, a different flag from the invisible one that the table
  // above reads. The key is printed to tell which of the items failed.
  for (const char* k : keys) EXPECT_TRUE(f.Get<skin::Bitmap_Skin_Object>(k)->Get_Hidden_From_Drawing_Status()) << k;
  f.panel->Change_State_GPS_Button_Cdma_Grouping(2, 1);
  for (const char* k : keys) EXPECT_FALSE(f.Get<skin::Bitmap_Skin_Object>(k)->Get_Hidden_From_Drawing_Status()) << k;
  EXPECT_EQ(f.Get<skin::Bitmap_Skin_Object>("imagebutton:GPS.Area:RE.GPS")->Get_Current_Abstract_State_Enum(), 2u);
  // The search field lies over the services item with the prompt text, and empties without GPS.
  QComboBox* combo = f.panel->Controls().mGPSComboBox;
  ASSERT_NE(combo, nullptr);
  // The exact rectangle of RE.LBSServices in Body(); moving that item means changing this line
  // too.
  EXPECT_EQ(combo->geometry(), QRect(60, 160, 120, 20));
  EXPECT_EQ(combo->currentText(), "Edit Or Select");
  // The cover is a second widget, and it has to lie exactly over the field.
  ASSERT_NE(f.panel->Controls().mGPSComboBox_Cover, nullptr);
  EXPECT_EQ(f.panel->Controls().mGPSComboBox_Cover->geometry(), combo->geometry());
  // The window shape and art come from the controller.
  f.controller.window_Image = skintest::Solid(400, 300, QColor(70, 80, 90));
  f.controller.mask_Image = skintest::Solid(400, 300, Qt::white);
  QImage shot = f.view->grab().toImage();
  shot.save(QString::fromStdString(skintest::Screenshot_Dir() + "/main_window_buttons.png"));
  // The point lies inside RE.GPS, which spans 10 to 40 across and 160 to 180 down. A non-zero
  // alpha shows that the window was painted there at all; the colour is not checked.
  EXPECT_NE(shot.pixelColor(20, 170).alpha(), 0);
  f.panel->Change_State_GPS_Button_Cdma_Grouping(0, 2);
  // Losing the hardware only empties the field; the widget stays until the version 2 items are
  // detached.
  EXPECT_EQ(combo->currentText(), "");
  f.panel->Detach_Late_Stage_Items_Skin_Version_2();
  // Read again through Controls(), because after the detach the saved combo pointer must no longer
  // be used.
  EXPECT_EQ(f.panel->Controls().mGPSComboBox, nullptr);
}

// A skin without the location-services item has no place for the search field: none is made, and
// nothing of it shows when the window shows (it must not sit in the window's corner over the title).
TEST(MainWindowIndicators, SearchFieldWithoutItsItemIsNotMadeAndNothingShowsForIt) {
  Main_Window_Fixture f(Button("imagebutton", "Close", 10, 10, 12, 12, 4), Art());
  // Hidden before the attach, so that the later show() is what would reveal a stray child widget.
  f.view->hide();
  // Attaching still succeeds: a skin without this item is a valid skin, not an error.
  EXPECT_TRUE(f.panel->Attach_Late_Stage_Items_Skin_Version_2());
  EXPECT_EQ(f.panel->Controls().mGPSComboBox, nullptr);
  EXPECT_EQ(f.panel->Controls().mGPSComboBox_Cover, nullptr);
  EXPECT_FALSE(f.panel->Controls().combobox_Is_Initialised_mGPSComboBox);
  f.view->show();
  // Looks at child widgets of every type, so a frame or a cover left behind would be caught as
  // well as the field itself.
  for (QWidget* child : f.view->findChildren<QWidget*>()) EXPECT_FALSE(child->isVisible()) << child->metaObject()->className();
  // Asked for again (the GPS button's unhide), it still makes none.
  f.panel->Unhide_LBSServices_Combobox_Skin_Version_2();
  EXPECT_EQ(f.panel->Controls().mGPSComboBox, nullptr);
  f.view->grab().save(QString::fromStdString(skintest::Screenshot_Dir() + "/main_window_without_search_field.png"));
}

TEST(MainWindowIndicators, RoamingStateAboveTwoIsLoggedAndStillWrittenInTheClassicEdition) {
  Main_Window_Fixture f(Body(), Art());
  // Has to be set before the call: outside the classic edition this item keeps its state, as the
  // "roaming elsewhere" case shows.
  f.controller.classic = true;
  f.panel->Change_State_Via_Enum_For_GPRS_Roaming_Indicator(3);
  EXPECT_TRUE(f.controller.Logged("Change_State_Via_Enum_For_GPRS_Roaming_Indicator : State possibly too large for XML definition."));
  auto* roaming = f.Get<skin::Bitmap_Skin_Object>("image:cdma grouping:GPRS Roaming");
  // The log line is only a warning. The item has four states, so 3 is its last one and is written
  // without clamping.
  EXPECT_EQ(roaming->Get_Current_Abstract_State_Enum(), 3u);
  // State 0 means not roaming here: the indicator is hidden and does not show its first frame.
  f.panel->Change_State_Via_Enum_For_GPRS_Roaming_Indicator(0);
  EXPECT_TRUE(roaming->Get_Hidden_From_Drawing_Status());
}

// The device manager drives the back panel only as a Device_Manager_Window: its roaming push must
// reach the indicator as the back panel's own operation does.
TEST(MainWindowIndicators, TheDeviceManagersRoamingPushReachesTheIndicator) {
  Main_Window_Fixture f(Body(), Art());
  f.controller.classic = true;
  // The call goes through the base class on purpose. A back panel method that had the same name
  // but did not override the base one would still pass the test above, yet the manager's push
  // would never reach it.
  devices::Device_Manager_Window& seen_By_Manager = *f.panel;
  auto* roaming = f.Get<skin::Bitmap_Skin_Object>("image:cdma grouping:GPRS Roaming");
  ASSERT_NE(roaming, nullptr);
  seen_By_Manager.Change_State_Via_Enum_For_GPRS_Roaming_Indicator(2);
  EXPECT_EQ(roaming->Get_Current_Abstract_State_Enum(), 2u);
  EXPECT_FALSE(roaming->Get_Hidden_From_Drawing_Status());
  f.controller.window_Image = skintest::Solid(400, 300, QColor(70, 80, 90));
  f.controller.mask_Image = skintest::Solid(400, 300, Qt::white);
  f.view->grab().toImage().save(QString::fromStdString(skintest::Screenshot_Dir() + "/main_window_roaming_pushed.png"));
  // Hiding must work through the base class as well, after the push above has made the indicator
  // visible.
  seen_By_Manager.Change_State_Via_Enum_For_GPRS_Roaming_Indicator(0);
  EXPECT_TRUE(roaming->Get_Hidden_From_Drawing_Status());
}

TEST(MainWindowCloseButton, ModifierKeysChooseBetweenQuitNextSkinAndMinibar) {
  struct Case {
    const char* name;
    std::uint32_t flags;
    const char* call;  // nullptr: the quit question
  };
  // Option wins when both keys are held, and Shift alone counts as no modifier. A null call stands
  // for the unmodified outcome, which is the quit question for the close button and hiding for the
  // hide button.
  const Case cases[] = {
      {"none", 0, nullptr},
      {"option", skin::k_Modifier_Option, "next skin"},
      {"command", skin::k_Modifier_Command, "toggle minibar"},
      {"option and command", skin::k_Modifier_Option | skin::k_Modifier_Command, "next skin"},
      {"shift only", skin::k_Modifier_Shift, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Main_Window_Fixture f(Body(), Art());
    f.panel->Close_This_Skin_Window_And_Possibly_Quit(c.flags);
    EXPECT_EQ(f.controller.quit_Questions, c.call ? 0 : 1);
    // Compares the whole list, so an extra action next to the expected one fails too.
    EXPECT_EQ(f.controller.calls, c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{});
    // The hide button: the same keys, hiding in place of the quit question.
    Main_Window_Fixture g(Body(), Art());
    g.panel->Hide_This_Skin_Window(c.flags);
    // The window stays hidden only when no modifier redirected the click; with a redirect it
    // remains in view.
    EXPECT_EQ(g.view->Get_Remain_Hidden_From_View(), c.call == nullptr);
    EXPECT_EQ(g.controller.quit_Questions, 0);
  }
}

TEST(MainWindowCloseButton, WindowCommandHidesInEditionsThatHideOnClose) {
  Main_Window_Fixture f(Body(), Art());
  f.panel->performClose();
  EXPECT_EQ(f.controller.quit_Questions, 1);
  f.controller.hide_On_Close = true;
  f.panel->performClose();
  // The count is still 1 from the first close, so the second one hid the window without asking.
  EXPECT_EQ(f.controller.quit_Questions, 1);
  EXPECT_TRUE(f.view->Get_Remain_Hidden_From_View());
  // The close command stays enabled even though the window is already hidden.
  EXPECT_TRUE(f.panel->validateMenuItem_performClose());
}

TEST(MainWindowControls, AttachedCloseButtonAsksToQuitAndTheZoomButtonIsHiddenWithoutStretching) {
  Main_Window_Fixture f(Body(), Art());
  ASSERT_TRUE(f.panel->Attach_Close_Zoom_Minimize_Window_Buttons());
  // Mouse positions count y from the bottom of the 300 high window, while the skin counts from the
  // top. Close lies at y = 10 and is 12 high, so its middle is 300 - 10 - 6 = 284.
  f.Press(15, 300 - 10 - 6);
  f.Release(15, 300 - 10 - 6);
  EXPECT_EQ(f.controller.quit_Questions, 1);
  // Attaching the buttons is also what hides Maximize; the test does nothing else to it.
  EXPECT_FALSE(f.view->Is_Visible_Image_In_Panel(f.Get<skin::Bitmap_Skin_Object>("imagebutton:cdma grouping:Maximize")));
  auto* close = f.Get<skin::Bitmap_Skin_Object>("imagebutton:cdma grouping:Close");
  ASSERT_TRUE(close->Get_Tooltip_Action());
  // The tooltip is a single space, not an absent value, so the comparison is with an optional that
  // holds " ".
  EXPECT_EQ(close->Get_Tooltip_Action()(nullptr, *close), std::optional<std::string>(" "));
  EXPECT_TRUE(f.panel->Detach_Close_Zoom_Minimize_Window_Buttons());
  // Detaching takes the action away from the item, while the item itself stays in the tree and can
  // still be asked.
  EXPECT_FALSE(close->action());
}

// Binds the mobile or Ethernet button to its toggle as a version-2 skin does.
void Bind_Technology_Buttons(Main_Window_Fixture& f) {
  // The bound actions hold this plain pointer, so the buttons may be pressed only while the
  // fixture and its panel exist.
  Window_Backpanel* p = f.panel.get();
  f.view->Connect_Target_In_Panel_With_Optional_Actions(
      p, [p](void* s) { p->Toggle_Mobile_Button_Skin_V2(s); }, "imagebutton:RE.Mobile.Area:RE.Mobile.Button");
  f.view->Connect_Target_In_Panel_With_Optional_Actions(
      p, [p](void* s) { p->Toggle_Ethernet_Button_Skin_V2(s); }, "imagebutton:RE.Ethernet.Area:RE.Ethernet.Button");
  // Both report the press as well as the release.
  f.view->Specify_Target_In_Panel_Needs_Mouse_Up_And_Down_Timer("imagebutton:RE.Mobile.Area:RE.Mobile.Button", true);
  f.view->Specify_Target_In_Panel_Needs_Mouse_Up_And_Down_Timer("imagebutton:RE.Ethernet.Area:RE.Ethernet.Button", true);
}

TEST(MainWindowTechnologyButtons, ShortClickOnMobileTogglesTheConnectionAndTurnsAutoConnectOff) {
  // Replaces the main loop's time, so the length of a press is set by Advance() and the test does
  // not wait. It is declared before the fixture and so outlives it.
  skintest::Manual_Main_Clock clock;
  struct Case {
    bool connected;
    std::vector<std::string> calls;
  };
  // The order within each list is part of the check: auto-connect goes off before the connection
  // is changed, in both directions.
  for (const Case& c : {Case{true, {"auto off", "disconnect"}}, Case{false, {"auto off", "connect"}}}) {
    Main_Window_Fixture f(Body(), Art());
    Bind_Technology_Buttons(f);
    f.window_Devices.connected = c.connected;
    // Inside the mobile button, which spans 10 to 70 across and 100 to 130 down; 300 - 100 - 15 =
    // 185 is its middle counted from the bottom.
    f.Press(30, 300 - 100 - 15);
    // Half a second still counts as a click. The next test holds for 1.5 s and gets the menu, so
    // the limit lies between the two.
    clock.Advance(0.5);
    f.Release(30, 300 - 100 - 15);
    EXPECT_EQ(f.window_Devices.calls, c.calls);
    EXPECT_TRUE(f.shown.empty());
  }
}

TEST(MainWindowTechnologyButtons, HoldingOpensTheProfilesMenuUnderTheProfilesItemAndTheReleaseDoesNothing) {
  skintest::Manual_Main_Clock clock;
  Main_Window_Fixture f(Body(), Art());
  Bind_Technology_Buttons(f);
  f.Press(30, 300 - 100 - 15);
  // The menu opens while the button is still down; no release is needed for it.
  clock.Advance(1.5);
  ASSERT_EQ(f.shown.size(), 1u);
  EXPECT_EQ(f.shown[0].title, "current networks");
  auto* profiles = f.Get<skin::Bitmap_Skin_Object>("imagebutton:RE.Mobile.Area:RE.Mobile.TechProfiles");
  const skin::Skin_Rect r = profiles->Get_Resized_Location_Rect(nullptr);
  // With y growing upwards, r.y is the item's lower edge, so the menu starts at its left edge and
  // 2 points below it.
  EXPECT_EQ(f.shown[0].at, (skin::Skin_Point{r.x, r.y - 2}));
  f.Release(30, 300 - 100 - 15);
  // The hold has used up the press: the release must not toggle the connection as a short click
  // would.
  EXPECT_TRUE(f.window_Devices.calls.empty());
  // Ethernet reaches the technology popup, which opens nothing for it.
  f.Press(150, 300 - 100 - 15);
  clock.Advance(1.5);
  f.Release(150, 300 - 100 - 15);
  // The one menu counted is still the one from the mobile button.
  EXPECT_EQ(f.shown.size(), 1u);
}

TEST(MainWindowConnectivity, AccountButtonsAppearWithConnectivityAndCallTheAccountPagesOnRelease) {
  Main_Window_Fixture f(Body(), Art());
  // The path is made valid before the flag is set, so the two agree when the panel compares them.
  f.devices.valid_Path = true;
  f.panel->Set_GUI_States_Internet_Connectivity_Possible_OS_Devices(true);
  auto* account = f.Get<skin::Bitmap_Skin_Object>("imagebutton:cdma grouping:myaccount");
  // State 1 is the second of the button's two states, the one shown with connectivity.
  EXPECT_EQ(account->Get_Current_Abstract_State_Enum(), 1u);
  bool known = f.panel->Get_GUI_States_Any_Internet_Connectivity(nullptr);
  EXPECT_TRUE(known);
  // x = 120 lies in "myaccount" (110 to 140) and x = 160 in "fuelguage" (150 to 180); both are in
  // the top row at the height of the Close button.
  f.Press(120, 300 - 10 - 6);
  EXPECT_TRUE(f.controller.calls.empty());  // the press does nothing
  f.Release(120, 300 - 10 - 6);
  f.Press(160, 300 - 10 - 6);
  f.Release(160, 300 - 10 - 6);
  EXPECT_EQ(f.controller.calls, (std::vector<std::string>{"my account", "my usage"}));
}

TEST(MainWindowConnectivity, ManagedDeviceFlagsAndPathValidationsFollowTheirTimeLimits) {
  skintest::Manual_Main_Clock clock;
  Main_Window_Fixture f(Body(), Art());
  // The fixture's address serves just as a non-null device pointer to tell one device from
  // another. There is no DeviceController behind it, so nothing on this path may dereference it.
  auto* device = reinterpret_cast<devices::DeviceController*>(&f);
  // NO while another modem is connected counts as YES: nothing scheduled when the tree agrees.
  f.controller.all_Modems_Offline = false;
  f.devices.valid_Path = true;
  f.panel->Set_GUI_States_Internet_Connectivity_Possible(true, device);
  // This NO is taken as YES, which matches the valid path, so no validation follows.
  f.panel->Set_GUI_States_Internet_Connectivity_Possible(false, device);
  EXPECT_TRUE(f.controller.calls.empty());
  // The tree disagrees: one validation, a second disagreement within 50 s schedules none, and one
  // within 5 s of the last comparison is not even looked at.
  f.devices.valid_Path = false;
  // Six seconds get past the 5 s limit since the last comparison, so this disagreement is looked
  // at and schedules the first validation.
  clock.Advance(6);
  f.panel->Set_GUI_States_Internet_Connectivity_Possible(true, device);
  EXPECT_EQ(f.controller.calls, (std::vector<std::string>{"validate path"}));
  // Now 12 s on the clock: the comparison is made again, but the validation at 6 s is too recent
  // for another.
  clock.Advance(6);
  f.panel->Set_GUI_States_Internet_Connectivity_Possible(true, device);
  EXPECT_EQ(f.controller.calls.size(), 1u);
  // Now 57 s on the clock, which is 51 s after the first validation and so just past the 50 s
  // limit: a second one is scheduled.
  clock.Advance(45);
  f.panel->Set_GUI_States_Internet_Connectivity_Possible(true, device);
  EXPECT_EQ(f.controller.calls.size(), 2u);
  // A flag going from YES to NO with every modem offline schedules a validation at once.
  f.controller.all_Modems_Offline = true;
  // The clock has not moved since the last validation, so neither time limit holds back a change
  // from YES to NO. It counts as a change because the last call left the flag at YES.
  f.panel->Set_GUI_States_Internet_Connectivity_Possible(false, device);
  EXPECT_EQ(f.controller.calls.size(), 3u);
}

}  // namespace
}  // namespace main_window
