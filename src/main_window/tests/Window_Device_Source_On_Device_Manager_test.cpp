// The main window's buttons and menus on the real device manager (with the device manager's fake
// modems), the shared GPS manager and the shared profile manager: the current device's answers,
// the "my networks" menu connecting its profile on its device, the profile manager's menu moving
// the chosen profile to the front, and the GPS answers without a GPS device.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>

#include "main_window/GPS_Search_Combo_Box.h"
#include "main_window/drawer_adapters/NQL_Backpanel_Window_Device_Source.h"
#include "profiles_and_gps/GPSManager.h"
#include "profiles_and_gps/NQLProfileManager.h"
#include "profiles_and_gps/windows/NQLGPSAppsDataSource.h"
#include "settings_and_logs/NQLSettings.h"
#include "support/Device_Manager_Fakes.h"

namespace main_window {
namespace {

// The controller with the "my networks" pop-up menu.
class Networks_Menu_Controller : public manager_test::Fake_App_Controller {
 public:
  bool Has_My_Networks_Popup_Menu() override { return true; }
};

// Profiles by category, also listed.
class Listed_Profiles : public manager_test::Fake_Profiles {
 public:
  fnd::Value profilesForTechnology(const std::string& technology) override {
    auto it = profiles.find(technology);
    if (it == profiles.end()) return {};
    return fnd::Value::arrayOf({it->second});
  }
};

fnd::Value Named_Profile(const std::string& name, const std::string& technology) {
  return fnd::Value::dictionaryOf({{"Veldra Profile Name", name}, {"Veldra Profile Technology", technology}});
}

class Window_Device_Source_On_Device_Manager : public manager_test::Device_Manager_Test {
 public:
  void SetUp() override {
    // Menus need the application object (the offscreen platform).
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = QApplication::instance() ? nullptr : new QApplication(argc, argv);
    (void)app;
    Device_Manager_Test::SetUp();
    menu_Controller.window = &window;
    app::Set_Tarvel_CM_App_Delegate(&menu_Controller);
    manager->setProfileManager(&listed);
    source = std::make_unique<NQL_Backpanel_Window_Device_Source>(*manager);
  }
  void TearDown() override {
    source.reset();
    pgs::GPSManager::Reset_Shared_GPS_Manager();
    Device_Manager_Test::TearDown();
  }
  Networks_Menu_Controller menu_Controller;
  Listed_Profiles listed;
  std::unique_ptr<NQL_Backpanel_Window_Device_Source> source;
};

TEST_F(Window_Device_Source_On_Device_Manager, TheButtonsSeeTheManagersCurrentDevice) {
  EXPECT_FALSE(source->Has_Current_Device());
  EXPECT_FALSE(source->Current_Device_isConnected());
  EXPECT_EQ(source->Current_Device_Roaming_Legend(), "");
  EXPECT_EQ(source->Current_Device_getConnectionMode(), 0);

  manager_test::Fake_Modem* m = started(manager_test::kMoto, 0x0220);
  ASSERT_EQ(manager->currentDevice(), m);
  EXPECT_TRUE(source->Has_Current_Device());
  EXPECT_TRUE(source->Current_Device_isEnabled());
  m->enabled = false;
  EXPECT_FALSE(source->Current_Device_isEnabled());
  m->forceConnected(true);
  EXPECT_TRUE(source->Current_Device_isConnected());

  source->disconnect();
  EXPECT_TRUE(m->saw("disconnect"));
}

TEST_F(Window_Device_Source_On_Device_Manager, AMyNetworksItemConnectsItsProfileOnItsDevice) {
  listed.profiles[devices::kCatagoryWiMAX] = Named_Profile("Home", devices::kCatagoryWiMAX);
  manager_test::Fake_Modem* m = started(manager_test::kMoto, 0x0220);
  ASSERT_EQ(manager->currentDevice(), m);
  std::unique_ptr<QMenu> menu = source->createProfileMenuForCurrentDeviceTechnology();
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->actions().size(), 1);
  QAction* home = menu->actions()[0];
  EXPECT_EQ(home->text(), "Home");
  EXPECT_TRUE(home->isEnabled());

  home->trigger();
  EXPECT_TRUE(m->saw("connect"));
  EXPECT_EQ(listed.current["Veldra Profile Name"].toString(), "Home");

  // Airplane mode: no menu at all.
  manager->setAirplaneMode(1);
  EXPECT_EQ(source->createProfileMenuForCurrentDeviceTechnology(), nullptr);
}

// The location-services combo box over the shared GPS applications data source: it offers the
// user's GPS applications but the first, a chosen one puts its search term into the box, and
// typing makes the typed text the search term.
TEST_F(Window_Device_Source_On_Device_Manager, TheGPSSearchBoxOffersTheGPSApplications) {
  auto entry = [](const char* name, const char* params) {
    return fnd::Value::dictionaryOf({{"GPS Application Name", name}, {"GPS Params", params}});
  };
  sal::NQLSettings::setPreference("GPS Applications", fnd::Value(fnd::Value::Array{
                                                          entry("Finder", ""), entry("Maps", "coffee"), entry("Atlas", "fuel")}));
  GPS_Search_Combo_Box box([this] { return static_cast<Backpanel_Window_Device_Source*>(source.get()); });
  box.show();
  box.showPopup();
  ASSERT_EQ(box.count(), 2);
  EXPECT_EQ(box.itemText(0), "Maps");
  EXPECT_EQ(box.itemText(1), "Atlas");
  box.hidePopup();

  // The data source puts the search term in on the main loop's next pass.
  auto main_Clock = fnd::ManualClock::make();
  ASSERT_TRUE(fnd::RunLoop::main().setClock(main_Clock));
  emit box.activated(1);
  main_Clock->advance(0.0);
  fnd::RunLoop::main().setClock(fnd::Clock::real());
  EXPECT_EQ(box.currentText(), "fuel");
  pgs::NQLGPSAppsDataSource& data = pgs::NQLGPSAppsDataSource::sharedInstance();
  EXPECT_EQ(data.getSelectedIndex(), 2);
  EXPECT_EQ(data.getSearchTerm(), "fuel");

  // What the user types (the line edit tells its own edits apart from texts set by the program).
  box.lineEdit()->setText("pizza");
  emit box.lineEdit()->textEdited("pizza");
  EXPECT_EQ(data.getSelectedIndex(), 0);
  EXPECT_EQ(data.getSearchTerm(), "pizza");
}

TEST_F(Window_Device_Source_On_Device_Manager, TheProfileMenuMovesTheChosenProfileToTheFront) {
  pgs::NQLProfileManager::Write_Profiles(
      {Named_Profile("First", devices::kCatagoryWiMAX), Named_Profile("Mobile", devices::kCatagoryCDMA),
       Named_Profile("Second", devices::kCatagoryWiMAX)});
  struct Case {
    int technology;
    std::vector<std::string> titles;
  } cases[] = {{0, {"First", "Mobile", "Second"}}, {1, {"First", "Second"}}, {2, {"Mobile"}}};
  for (const Case& c : cases) {
    std::unique_ptr<QMenu> menu = source->createProfileMenuForTechnology(c.technology);
    ASSERT_NE(menu, nullptr);
    std::vector<std::string> titles;
    for (QAction* a : menu->actions()) titles.push_back(a->text().toStdString());
    EXPECT_EQ(titles, c.titles) << "technology " << c.technology;
  }
  std::unique_ptr<QMenu> all = source->createProfileMenuForTechnology(0);
  all->actions()[2]->trigger();
  fnd::Value::Array stored = pgs::NQLProfileManager::Read_Profiles();
  ASSERT_EQ(stored.size(), 3u);
  EXPECT_EQ(stored[0]["Veldra Profile Name"].toString(), "Second");
}

TEST_F(Window_Device_Source_On_Device_Manager, WithoutAGpsDeviceTheGpsMenuFindsNoneAndNoStream) {
  started(manager_test::kMoto, 0x0220);
  EXPECT_TRUE(source->Has_GPS_Manager());
  EXPECT_FALSE(source->GPS_Has_Current_Device());
  EXPECT_FALSE(source->GPS_Current_Device_supportsNMEA());
  EXPECT_FALSE(source->GPS_isGPSEnabled());
  EXPECT_FALSE(source->Current_Device_isNMEAStreamingOn());
}

}  // namespace
}  // namespace main_window
