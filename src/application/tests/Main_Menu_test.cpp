// The main menu: its layout, the validation before a menu shows (with the controller's rules in a
// device state), chosen items reaching the controller, the debug menu taken out at start-up, the
// Tools item taken out and put back at its place, and the Window menu's window items.

#include "application/Main_Menu.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>

#include <gtest/gtest.h>

#include "app_services/tests/support/Test_Bundle.h"
#include "application/TarvelCMAppDelegate.h"
#include "foundation/Files.h"
#include "application/tests/support/Recording_Controller_Parts.h"
#include "foundation/Clock.h"

namespace {

using application::Main_Menu;
using application::Menu_Item;
using application::TarvelCMAppDelegate;
using application_test::Recording_Controller_Parts;

// These live as long as the program because QApplication takes argc by reference and keeps using
// argv.
int argc = 1;
char arg0[] = "Main_Menu_test";
char* argv[] = {arg0, nullptr};

// Must be called before any menu is made, since Qt needs the application object before its
// widgets. It is never deleted, so it also outlives the menus.
QApplication& App() {
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Separators become "-", so one comparison covers the items, their order and their grouping.
std::vector<std::string> Titles(const QMenu& menu) {
  std::vector<std::string> out;
  for (QAction* a : menu.actions()) out.push_back(a->isSeparator() ? "-" : a->text().toStdString());
  return out;
}

// Looks only at the menu's direct items, by the text they have now; an item that validation has
// retitled is found under its new title only. Gives nullptr when there is none.
QAction* Item(QMenu& menu, const std::string& title) {
  for (QAction* a : menu.actions())
    if (a->text().toStdString() == title) return a;
  return nullptr;
}

void Save_Screenshot(QMenu& menu, const std::string& name) {
  const char* dir = std::getenv("AIRDECK_TEST_BINARY_DIR");
  // Without the variable no picture is made, and the test goes on.
  if (!dir) return;
  QDir().mkpath(QString::fromUtf8(dir) + "/screenshots");
  // popup returns at once, unlike exec, so the test is not held by an open menu; the events served
  // next let it be shown before it is grabbed.
  menu.popup(QPoint(0, 0));
  QApplication::processEvents();
  EXPECT_TRUE(menu.grab().save(QString::fromUtf8(dir) + "/screenshots/" + QString::fromStdString(name) + ".png"));
  menu.hide();
}

class MainMenu : public ::testing::Test {
 protected:
  // Declared first because members are built in this order: the application must exist before the
  // menu. The list of performed items also precedes the menu whose callback fills it.
  QApplication& app = App();
  std::vector<Menu_Item> performed;
  // The three callbacks stand in for the controller: validation refuses only tag 31, chosen items
  // are recorded, and just the Tools title has a text. Other keys give "#####".
  Main_Menu menu{[](Menu_Item& item) { return item.tag != 31; },
                 [this](const Menu_Item& item) { performed.push_back(item); },
                 [](const std::string& key) { return key == "kToolsMenuItemTitle" ? std::string("Werkzeuge") : std::string("#####"); }};
};

TEST_F(MainMenu, TopMenusWithLocalisedToolsAndFallbacks) {
  std::vector<std::string> titles;
  for (QMenu* m : menu.Menus()) titles.push_back(m->title().toStdString());
  // Only the Tools title comes from the lookup; no "#####" may show as a title, so the other menus
  // keep their built-in ones.
  EXPECT_EQ(titles, (std::vector<std::string>{"File", "Werkzeuge", "Window", "Help", "Debug"}));
  EXPECT_TRUE(menu.Submenu("Werkzeuge"));
  // Menus are found by the title shown, so the English name finds nothing here.
  EXPECT_FALSE(menu.Submenu("Tools"));
  EXPECT_TRUE(menu.Remove_Menu("Debug"));
  // Removing it a second time reports that there was nothing to remove, and the count stays at 5 -
  // 1 = 4.
  EXPECT_FALSE(menu.Remove_Menu("Debug"));
  EXPECT_EQ(menu.Menus().size(), 4u);
}

TEST_F(MainMenu, ChosenItemsReachThePerformerWithActionAndTag) {
  QAction* quit = menu.Find_Item("verifyTerminate:");
  ASSERT_TRUE(quit);
  quit->trigger();
  QAction* lock = menu.Find_Item("openLockUnlockWindow:", 20);
  ASSERT_TRUE(lock);
  lock->trigger();
  // A disabled QAction ignores trigger, so two entries also show that both items were enabled.
  ASSERT_EQ(performed.size(), 2u);
  EXPECT_EQ(performed[0].action, "verifyTerminate:");
  EXPECT_EQ(performed[1].action, "openLockUnlockWindow:");
  EXPECT_EQ(performed[1].tag, 20);
}

TEST_F(MainMenu, ToolsItemGoesOutAndComesBackAtItsPlace) {
  QMenu* tools = menu.Submenu("Werkzeuge");
  ASSERT_TRUE(tools);
  const std::vector<std::string> before = Titles(*tools);
  // Each change is made twice to show that repeating it does nothing: a second removal must not
  // take another item, nor a second return add a duplicate.
  menu.Set_Tools_Item_Present(22, false);
  menu.Set_Tools_Item_Present(22, false);  // once
  std::vector<std::string> without = Titles(*tools);
  EXPECT_EQ(without.size(), before.size() - 1);
  EXPECT_EQ(std::find(without.begin(), without.end(), "Update Services"), without.end());
  menu.Set_Tools_Item_Present(22, true);
  menu.Set_Tools_Item_Present(22, true);
  // Comparing the whole list checks the position too, not just that the item is there again.
  EXPECT_EQ(Titles(*tools), before);
  // The item put back still works.
  Item(*tools, "Update Services")->trigger();
  ASSERT_EQ(performed.size(), 1u);
  EXPECT_EQ(performed[0].tag, 22);
}

TEST_F(MainMenu, WindowItemsOncePerTitle) {
  int raised = 0;
  menu.Add_Windows_Item("airdeck", [&raised] { ++raised; });
  menu.Add_Windows_Item("airdeck", [&raised] { raised += 100; });
  QMenu* window = menu.Submenu("Window");
  ASSERT_TRUE(window);
  EXPECT_EQ(Titles(*window), (std::vector<std::string>{"Minimize", "Close", "-", "airdeck"}));
  Item(*window, "airdeck")->trigger();
  // The second item of the same title was refused along with its callback: replacing the first
  // would give 100, running both 101.
  EXPECT_EQ(raised, 1);
  EXPECT_TRUE(Item(*window, "airdeck")->isEnabled());
  // Window items run their own callback and do not go through the performer.
  EXPECT_TRUE(performed.empty());
}

TEST_F(MainMenu, SettingsMarksTickOneTransparencyAndZoomItem) {
  QMenu* tools = menu.Submenu("Werkzeuge");
  ASSERT_TRUE(tools);
  // Collects every ticked title of a submenu, so comparing with a one-element list proves that no
  // other item is ticked.
  auto ticked = [&](const std::string& submenu) {
    std::vector<std::string> out;
    QAction* holder = Item(*tools, submenu);
    EXPECT_TRUE(holder && holder->menu()) << submenu;
    // ASSERT cannot be used in a lambda that returns a value, so a missing submenu is reported
    // above and left here before it is dereferenced.
    if (!holder || !holder->menu()) return out;
    for (QAction* a : holder->menu()->actions())
      if (a->isChecked()) out.push_back(a->text().toStdString());
    return out;
  };
  menu.Mark(app::Settings_Menu::Transparency, "40%", true);
  EXPECT_EQ(ticked("Transparency"), std::vector<std::string>{"40%"});
  // The new mark must also clear the old one: after "40%" and then "Solid", only "Solid" is
  // ticked.
  menu.Mark(app::Settings_Menu::Transparency, "Solid", true);
  EXPECT_EQ(ticked("Transparency"), std::vector<std::string>{"Solid"});
  // An empty title with false clears the whole group.
  menu.Mark(app::Settings_Menu::Transparency, "", false);
  EXPECT_TRUE(ticked("Transparency").empty());
  menu.Mark(app::Settings_Menu::Zoom, "125%", true);
  menu.Mark(app::Settings_Menu::Zoom, "333%", true);  // no such item: all off
  EXPECT_TRUE(ticked("Zoom").empty());
  menu.Mark(app::Settings_Menu::Zoom, "150%", true);
  EXPECT_EQ(ticked("Zoom"), std::vector<std::string>{"150%"});
  // This item carries its tick itself and has no submenu, so the title stays empty.
  menu.Mark(app::Settings_Menu::Always_On_Top, "", true);
  EXPECT_TRUE(Item(*tools, "Always On Top")->isChecked());
  menu.Mark(app::Settings_Menu::Always_On_Top, "", false);
  EXPECT_FALSE(Item(*tools, "Always On Top")->isChecked());
  // A tick survives the menu's validation before it shows.
  menu.Mark(app::Settings_Menu::Zoom, "200%", true);
  menu.Validate(*Item(*tools, "Zoom")->menu());
  EXPECT_EQ(ticked("Zoom"), std::vector<std::string>{"200%"});
  // Choosing a zoom item reaches the performer.
  menu.Find_Item("invoke_Menu_Select_Zoom_Size_175:")->trigger();
  ASSERT_EQ(performed.size(), 1u);
  EXPECT_EQ(performed[0].action, "invoke_Menu_Select_Zoom_Size_175:");
}

// The layout with the controller's own rules and the program's own texts: a connected 3G modem.
TEST(MainMenuWithController, ShowsTheStatesOfAConnected3GModem) {
  // This test has no fixture, so it makes the application object itself before the menu.
  App();
  app::testing::Test_Bundle bundle("main-menu", {{"ZV_FullVendorName", fnd::Value("Ostrowave Wireless")}});
  fnd::Bytes strings;
  // The texts are read from the source tree and copied into the test bundle, so the titles checked
  // below are those the program shows.
  ASSERT_TRUE(fnd::files::readFile(std::string(std::getenv("AIRDECK_TEST_SOURCE_DIR")) +
                                       "/resources/bundle/English.lproj/InfoPlist.strings",
                                   strings)
                  .ok);
  bundle.write("English.lproj/InfoPlist.strings", std::string(strings.begin(), strings.end()));
  std::shared_ptr<fnd::ManualClock> clock = fnd::ManualClock::make();
  fnd::RunLoop loop{clock};
  Recording_Controller_Parts parts;
  TarvelCMAppDelegate controller{parts, loop};
  application::Menu_Device_Facts modem;
  modem.present = true;
  modem.category = "CDMA Devices";
  modem.sdk_Started = modem.connected = modem.enabled = modem.activated = true;
  modem.supports_Lock_Device = true;
  modem.has_Node = modem.node_In_Use = true;
  // The same modem is both the current device and the attached 3G one. The facts are set before
  // the menu is built, as the checks below make no Validate call of their own.
  parts.menu_Facts.current = modem;
  parts.menu_Facts.attached_3G = modem;
  parts.menu_Facts.any_Valid_Connection = true;
  parts.menu_Facts.interface_Status_3G = 5;
  // The callbacks hold the controller by reference; the menu is declared after it and so is
  // destroyed first.
  Main_Menu menu([&controller](Menu_Item& item) { return controller.validateMenuItem(item); },
                 [&controller](const Menu_Item& item) { controller.Perform_Menu_Action(item); },
                 [&controller](const std::string& key) { return controller.Get_Multilanguage_String(key); });
  EXPECT_EQ(menu.Menus()[1]->title().toStdString(), "Tools");

  QMenu* file = menu.Submenu("File");
  QMenu* tools = menu.Submenu("Tools");
  ASSERT_TRUE(file && tools);
  struct Expect {
    QMenu* menu;
    // Validation may change a title, so each row checks both: an item with another title is not
    // found, and the ASSERT in the loop stops the test.
    const char* title;  // after validation
    bool enabled;
  };
  const std::vector<Expect> expected = {
      {file, "Disable 3G", false},
      {file, "Disable Device", false},  // connected: titled for disabling, and disabled
      {file, "Quit", true},
      {tools, "My Account", true},
      {tools, "Check for Updates\u2026", true},
      {tools, "Update Services", false},
      {tools, "Update PRL\u2026", true},
      {tools, "Rescan 4G", false},
      {tools, "Customize Buttons\u2026", false},
  };
  // Connected: "Disconnect from %@ 3G", enabled.
  QAction* connect_3G = menu.Find_Item("toggle3GConnection:", 40);
  ASSERT_TRUE(connect_3G);
  EXPECT_EQ(connect_3G->text().toStdString(), "Disconnect from Ostrowave Wireless 3G");
  EXPECT_TRUE(connect_3G->isEnabled());
  for (const Expect& e : expected) {
    QAction* a = Item(*e.menu, e.title);
    ASSERT_TRUE(a) << e.title;
    EXPECT_EQ(a->isEnabled(), e.enabled) << e.title;
  }
  Save_Screenshot(*file, "main_menu_file_3g_connected");
  Save_Screenshot(*tools, "main_menu_tools_3g_connected");

  // Choosing items reaches the controller's actions.
  parts.calls.clear();
  menu.Find_Item("toggleAirplaneMode:", 1)->trigger();
  menu.Find_Item("rescan4G:", 35)->trigger();  // disabled: nothing
  menu.Find_Item("doEnableDisableAutoConnect:")->trigger();
  // The search-message call is in the filter on purpose: its absence from the result shows that
  // the disabled rescan item did nothing, while the other two calls came in the order chosen.
  EXPECT_EQ(parts.only({"Device_Manager_Toggle_Airplane_Mode", "Device_Manager_Reset_Search_Message_Toggle",
                        "Device_Manager_Set_Auto_Connect_YES"}),
            (std::vector<std::string>{"Device_Manager_Toggle_Airplane_Mode", "Device_Manager_Set_Auto_Connect_YES"}));
}

}  // namespace
