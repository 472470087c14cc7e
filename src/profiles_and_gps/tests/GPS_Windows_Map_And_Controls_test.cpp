// The GPS window on the Sierra controller over swimac's simulated card: its fields from the card
// and the fix, the controls with and without GPS in the settings, activation and NMEA streaming
// through the GPS manager, the PDE server written to the card, the fix interval, the EV-DO-only
// refusals, the removed device, and the map lookup's address built from the fix (the mapping
// hosts pointed at a local page).

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "foundation/Clock.h"
#include "foundation/ModalSession.h"
#include "foundation/UserDefaults.h"
#include "profiles_and_gps/GPSManager.h"
#include "profiles_and_gps/adapters/DeviceController_GPS_Device.h"
#include "profiles_and_gps/device_windows/NQLGPSWindowController.h"
#include "settings_and_logs/NQLSettings.h"
#include "support/Device_Windows_Test_Support.h"
#include "support/Profiles_Test_Support.h"
#include "support/Sierra_Card_Fixture.h"

namespace {

using pgs::GPSManager;
using pgs::NQLGPSWindowController;
using pgs_test::saveScreenshot;
using sim::swimac::Card_State;

fnd::UserDefaults& Defaults() { return fnd::UserDefaults::standardUserDefaults(); }

// The Sierra controller with its GPS support read from the card once the SDK runs, and the
// connection mode the test chooses.
class Gps_Sierra : public devices::SierraDeviceController {
 public:
  using devices::SierraDeviceController::SierraDeviceController;
  // Start() calls this after card.start(), because the flag is copied from what
  // privateIsGPSSupported() answers at that moment; later changes on the card do not reach
  // mGPSSupportFlag unless this runs again.
  void Read_GPS_Support() { mGPSSupportFlag = privateIsGPSSupported(); }
  // The mode comes from the test and not from the card, so the EV-DO-only test can switch it while
  // the window is open: 2 is refused, 0 works.
  int getConnectionMode() override { return connection_Mode; }
  int connection_Mode = 0;
};

// SetUp() builds the controller, the alerts and the settings but leaves the SDK stopped; a test
// that needs the card calls Start() first, and Fix() after that to have a position. The window,
// the GPS manager, the defaults and the run loop's clock are shared objects that outlive a test,
// so TearDown() undoes them one by one.
class GpsWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    pgs_test::windowApp();
    // Time stands still until a test calls advance(), so the window's one-second refresh runs at
    // points the test picks.
    clock = fnd::ManualClock::make(fnd::Date::fromReference(800000000.0));
    ASSERT_TRUE(fnd::RunLoop::main().setClock(clock));
    pgs::Profiles_And_Gps_UI::Install(ui);
    pgs::Dialog_Alerts::Install(alerts);
    sal::NQLSettings::createSettingsObject();
    controller.backpanel = &backpanel;
    controller.drawer = &drawer;
    backpanel.drawer = &drawer;
    // The card's controller, with GPS support read from the card.
    card.device = device = std::make_shared<Gps_Sierra>(&fnd::RunLoop::main());
    device->setDelegate(&card.manager);
    device->setVenderID(0x1199);
    device->setProductID(0x0020);
    device->setProductName(std::string("Sierra Wireless USB Modem"));
    // The manager gets a plain pointer here; the fixture's `device` member keeps the controller
    // alive for the length of the test.
    card.manager.current = device.get();
    // Consent is given in advance so that the activation tests are not held up by the agreement.
    // The NMEA test sets the same key back to 0 to show what happens without it.
    Defaults().setObject("GPS Funcionality Agreed To", 1);
    // The position in this array is the service index that Map_Lookup_URL() takes: 0 google, 1
    // mapquest, 2 yahoo. Reordering the hosts would break the expected addresses below.
    Defaults().setObject(NQLGPSWindowController::kMapHostsKey,
                         fnd::Value::arrayOf({fnd::Value("127.0.0.1:8931/google"), fnd::Value("127.0.0.1:8931/mapquest"),
                                              fnd::Value("127.0.0.1:8931/yahoo")}));
  }
  void TearDown() override {
    // The window goes first, while the GPS manager, the alerts and the manual clock it works with
    // are still in place.
    if (auto* window = NQLGPSWindowController::existing()) window->close();
    // Closing leaves work for the run loop; a pass without moving the time lets it finish before
    // the shared objects are taken away.
    clock->advance(0.0);
    GPSManager::Reset_Shared_GPS_Manager();
    // gps_View is a fixture member and dies right after TearDown(), so the static pointer set in
    // Start() must not keep its address.
    GPSManager::Set_Device_Manager(nullptr);
    pgs::Dialog_Alerts::Install(nullptr);
    pgs::Profiles_And_Gps_UI::Install(nullptr);
    sal::NQLSettings::Reset_Shared_Instance();
    // The main run loop is shared by the whole process; a manual clock left in it would stop the
    // time for the tests that follow.
    fnd::RunLoop::main().setClock(fnd::Clock::real());
  }
  // The order matters: the card runs, then GPS support is read from it, then the GPS manager
  // learns its device manager, and last the current device is set. The two checks make a card
  // without GPS support, or a device that was not taken, fail here and not later in some field of
  // the window.
  void Start() {
    ASSERT_TRUE(card.start());
    device->Read_GPS_Support();
    ASSERT_TRUE(device->isGPSSupported());
    GPSManager::Set_Device_Manager(&gps_View);
    GPSManager::sharedGPSManager().setCurrentGPSDevice(pgs::DeviceController_GPS_Device::For(device.get()));
    ASSERT_NE(GPSManager::sharedGPSManager().currentGPSDevice(), nullptr);
  }
  // A fix on the card, read by the controller.
  void Fix(std::int32_t latitude, std::int32_t longitude) {
    // The card's time stamp counts from 1980-01-06, which is 315964800 seconds (3657 days) after
    // 1970-01-01. Taking it from the manual clock makes the fix as old as the test's own "now".
    const auto cdmaNow = static_cast<std::uint32_t>(clock->now().since1970() - 315964800);
    pgs_test::Sierra_Card::card().script([&](Card_State& s) {
      s.fix.iLatitude = latitude;
      s.fix.iLongitude = longitude;
      s.fix.iHeightIncl = 1;
      s.fix.iAltitude = 600;
      s.fix.iSatelliteNum = 7;
      s.fix.iVelocityIncl = 1;
      s.fix.iFix = 1;
      s.fix.iVelHoriz = 12;
      s.fix.iVelVert = 8;
      s.fix.iHeading = 512;
      s.fix.iTimeStamp = cdmaNow;
    });
    // The script above only changes the card's state; this call makes the controller fetch it, so
    // it has to come second.
    device->aquireDataGPS();
  }
  static std::string Text(QLabel* l) { return l->text().toStdString(); }
  static std::string Text(QLineEdit* l) { return l->text().toStdString(); }

  pgs_test::Private_Root root;
  std::shared_ptr<fnd::ManualClock> clock;
  pgs_test::Test_Controller controller;
  pgs_test::Recording_Backpanel backpanel;
  pgs_test::Recording_Drawer drawer;
  // Both the test and the code under test hold the recorder: Install() receives it in SetUp() and
  // the test reads what was recorded.
  std::shared_ptr<pgs_test::Fake_UI> ui = std::make_shared<pgs_test::Fake_UI>();
  std::shared_ptr<pgs_test::Recording_Alerts> alerts = std::make_shared<pgs_test::Recording_Alerts>();
  pgs_test::Sierra_Card card;
  std::shared_ptr<Gps_Sierra> device;
  // Declared after `card`, whose manager it points at, so it is also destroyed before it.
  pgs::Device_Manager_GPS_Adapter gps_View{&card.manager};
};

// Start() is not needed here, since the fix is passed in as an argument and only the hosts come
// from the defaults.
TEST_F(GpsWindow, MapLookupAddressFromTheFix) {
  const fnd::Value fix = fnd::Value::dictionaryOf({{"Latitude", "-33.868820"}, {"Longitude", "151.209296"}});
  struct Case {
    int index;
    std::optional<std::string> term;
    const char* url;  // nullptr: no lookup
  };
  // The rows cover the three services, then the edges: indexes 3 and -1 fall back to service 0, an
  // empty term still gives an address with an empty q, and a missing term gives none. Spaces turn
  // into %20 one by one, so "a b  c" keeps its double space as %20%20.
  const Case cases[] = {
      {0, "coffee shop", "http://127.0.0.1:8931/google/maps?f=l&hl=en&&q=coffee%20shop&near=-33.868820+151.209296&ie=UTF8"},
      {1, "fuel", "http://127.0.0.1:8931/mapquest/maps/map.adp?searchtype=address&formtype=latlong&latlongtype=decimal&"
                  "latitude=-33.868820&longitude=151.209296&cat=fuel"},
      {2, "a b  c", "http://127.0.0.1:8931/yahoo/#mvt=m&lat=-33.868820&lon=151.209296&mag=4&trf=0&tt=a%20b%20%20c"},
      {3, "x", "http://127.0.0.1:8931/google/maps?f=l&hl=en&&q=x&near=-33.868820+151.209296&ie=UTF8"},
      {-1, "x", "http://127.0.0.1:8931/google/maps?f=l&hl=en&&q=x&near=-33.868820+151.209296&ie=UTF8"},
      {0, "", "http://127.0.0.1:8931/google/maps?f=l&hl=en&&q=&near=-33.868820+151.209296&ie=UTF8"},
      {0, std::nullopt, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.index) + " " + c.term.value_or("(nil)"));
    auto url = NQLGPSWindowController::Map_Lookup_URL(c.index, c.term, fix);
    EXPECT_EQ(url.has_value(), c.url != nullptr);
    // The texts are compared only when both sides have one; a mismatch in presence has already
    // been reported by the line above.
    if (c.url && url) EXPECT_EQ(*url, c.url);
  }
  // Without a fix there is no address, even with a valid index and term.
  EXPECT_FALSE(NQLGPSWindowController::Map_Lookup_URL(0, "x", fnd::Value()));
  // The built-in host of a service whose setting is missing.
  Defaults().removeObjectForKey(NQLGPSWindowController::kMapHostsKey);
  // rfind() with position 0 can match only at the very start, so a result of 0 means the address
  // begins with this text.
  EXPECT_EQ(NQLGPSWindowController::Map_Lookup_URL(1, "x", fix)->rfind("http://www.mapquest.com/maps/map.adp?", 0), 0u);
  // Names outside the known services are answered with index 0, the same fallback as for a bad
  // index.
  for (const char* name : {"Microsoft Live Internet Maps", "Nowhere Maps"})
    EXPECT_EQ(NQLGPSWindowController::Mapping_Service_Index(name), 0) << name;
  EXPECT_EQ(NQLGPSWindowController::Mapping_Service_Index("Yahoo! local Internet Maps"), 2);
}

TEST_F(GpsWindow, MapLookupOpensTheAddressOnlyWithAFix) {
  Start();
  NQLGPSWindowController::doMapClickWithIndex(0, "pizza", device.get());
  EXPECT_TRUE(ui->opened.empty()) << "GPS is off: no fix";
  GPSManager::sharedGPSManager().startAssistedGPS();
  // A southern and eastern position, so the latitude has a minus sign that must survive into the
  // address.
  Fix(-6318660, 28184420);
  // The expected text is taken from the controller's own fix, which keeps the raw-to-degrees
  // conversion out of this test.
  const std::string latitude = device->lastFixGPS()["Latitude"].toString();
  ASSERT_EQ(latitude.front(), '-');
  NQLGPSWindowController::doMapClickWithIndex(0, "pizza place", device.get());
  ASSERT_EQ(ui->opened.size(), 1u);
  // Checking the "+" right after the latitude shows that the number was not cut or rounded again
  // on its way into the address.
  EXPECT_NE(ui->opened[0].find("q=pizza%20place&near=" + latitude + "+"), std::string::npos) << ui->opened[0];
  EXPECT_TRUE(controller.Logged("Launching URL with browser : " + ui->opened[0]));
}

// The defaults are filled in before the window is created, because the window takes its first
// contents from them as it opens.
TEST_F(GpsWindow, FieldsFromTheCardAndTheFix) {
  Start();
  Defaults().setObject("GPS Operating Mode", "Autonomous/Standalone");
  Defaults().setObject("GPS Default Mapping Service", "Yahoo! local Internet Maps");
  Defaults().setObject("GPS Time Interval Between Fixes", 300.0);
  // The second entry has no localized GPS name and is left out of the list, hence a count of 2
  // with "Geo Notes" at index 1.
  Defaults().setObject("GPS Applications",
                       fnd::Value::arrayOf({fnd::Value::dictionaryOf({{"GPS Localized Profile Name", "Trail Map"}}),
                                            fnd::Value::dictionaryOf({{"Name", "no GPS name"}}),
                                            fnd::Value::dictionaryOf({{"GPS Localized Profile Name", "Geo Notes"}})}));
  NQLGPSWindowController* window = NQLGPSWindowController::sharedWindowController(device.get());
  EXPECT_EQ(Text(window->mCardStatus), "Ready");
  EXPECT_TRUE(window->mAutonomousRow->isChecked());
  EXPECT_EQ(window->mSearchLocations->currentText().toStdString(), "Yahoo! local Internet Maps");
  // The setting is in seconds and the field in minutes: 300 / 60 = 5.
  EXPECT_EQ(Text(window->mFixInterval), "5");
  EXPECT_EQ(Text(window->mPDEIP), device->getPDE_IPAddress());
  ASSERT_EQ(window->mGPSApplications->count(), 2);
  EXPECT_EQ(window->mGPSApplications->itemText(1).toStdString(), "Geo Notes");
  EXPECT_TRUE(window->isTimerRunning());
  EXPECT_TRUE(window->mFixControlGPS->isEnabled());
  EXPECT_EQ(window->mFixControlGPS->text().toStdString(), "Activate GPS");
  saveScreenshot(window->window(), "gps_window_ready");

  // Activate (autonomous row): the card's GPS lock is cleared and GPS runs; the fix shows.
  pgs_test::Sierra_Card::card().script([](Card_State& s) { s.gpsLock = 1; });
  window->mFixControlGPS->click();
  // The modes seen in these tests are 0 for off, 1 for the assisted row and 2 for the autonomous
  // row.
  EXPECT_EQ(GPSManager::sharedGPSManager().getGPS_Mode(), 2);
  EXPECT_EQ(pgs_test::Sierra_Card::card().state().gpsLock, 0u);
  EXPECT_EQ(window->mFixControlGPS->text().toStdString(), "Deactivate GPS");
  Fix(7595971, -12345678);
  // The labels follow the refresh timer and not the click, so a second has to pass before they are
  // read.
  clock->advance(1.0);
  EXPECT_EQ(Text(window->mGPSSession), "Active");
  EXPECT_EQ(Text(window->mLatitude), device->lastFixGPS()["Latitude"].toString());
  // 328 ft is 100 m, so the raw altitude of 600 from Fix() is read with 500 taken off.
  EXPECT_EQ(Text(window->mAltitude), "328 ft");
  // 11.2 mph is 5 m/s to one decimal. The raw velocities agree with that as 12 quarters and 8
  // halves of a metre per second: 3 across and 4 up, and sqrt(9 + 16) = 5.
  EXPECT_EQ(Text(window->mSpeed), "11.2 mph");
  // A raw heading of 512 is half a turn, which makes 1024 steps to the full 360 degrees.
  EXPECT_EQ(Text(window->mDirection), "180.000");
  EXPECT_EQ(Text(window->mGPSPort), "cu.sierra05");
  saveScreenshot(window->window(), "gps_window_active_fix");

  window->mFixControlGPS->click();
  EXPECT_EQ(GPSManager::sharedGPSManager().getGPS_Mode(), 0);
  clock->advance(1.0);
  EXPECT_EQ(Text(window->mGPSSession), "None");
}

TEST_F(GpsWindow, GpsDisabledInTheSettingsDisablesTheControlsAndTheRefresh) {
  Start();
  // Set before the window opens, so the controls are disabled from the start.
  Defaults().setObject("GPS Enabled", 0);
  NQLGPSWindowController* window = NQLGPSWindowController::sharedWindowController(device.get());
  for (QWidget* w : std::initializer_list<QWidget*>{window->mAutonomousRow, window->mAssistedRow, window->mFixControlGPS,
                                                    window->mGPSApplications, window->mLaunchButton, window->mNMEAPort,
                                                    window->mPDEIP, window->mPDEPort, window->mFixInterval,
                                                    window->mSetPDPIP, window->mNMEAControlGPS, window->mSearchFor,
                                                    window->mSearchLocations, window->mSearchGo})
    EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
  EXPECT_FALSE(window->isTimerRunning());
  // The card status is filled in although the refresh is not running.
  EXPECT_EQ(Text(window->mCardStatus), "Ready");
  saveScreenshot(window->window(), "gps_window_gps_disabled");
}

TEST_F(GpsWindow, FixIntervalOfAMinuteOrMoreIsStored) {
  Start();
  NQLGPSWindowController* window = NQLGPSWindowController::sharedWindowController(device.get());
  // Written after the window has opened, so that the first row starts from a known 600.
  Defaults().setObject("GPS Time Interval Between Fixes", 600.0);
  struct Case {
    const char* typed;
    double stored;
  };
  // Minutes are typed and seconds stored. 0.5 would be 30 seconds, under the minimum, so 600
  // stays; 2 gives 120; 1 gives 60, the smallest value accepted; "abc" leaves the 60 of the row
  // before, so the order of the rows matters.
  for (const Case& c : {Case{"0.5", 600.0}, Case{"2", 120.0}, Case{"1", 60.0}, Case{"abc", 60.0}}) {
    window->mFixInterval->setText(c.typed);
    // QLineEdit::setText() does not emit editingFinished, so the handler is called by hand.
    window->intervalHasChanged();
    EXPECT_DOUBLE_EQ(Defaults().objectForKey("GPS Time Interval Between Fixes").toReal(), c.stored) << c.typed;
  }
}

TEST_F(GpsWindow, PdeServerIsWrittenToTheCardOnlyAfterTheWarning) {
  Start();
  NQLGPSWindowController* window = NQLGPSWindowController::sharedWindowController(device.get());
  window->mPDEIP->setText("192.168.10.3");
  window->mPDEPort->setText("4911");
  alerts->answers = {0};  // Cancel
  window->mSetPDPIP->click();
  // Cancel leaves the card as it was, with the port still 0.
  EXPECT_EQ(pgs_test::Sierra_Card::card().state().pdePort, 0u);
  alerts->answers = {1};  // Set Values
  window->mSetPDPIP->click();
  EXPECT_EQ(pgs_test::Sierra_Card::card().state().pdePort, 4911u);
  // The first octet sits in the highest byte: 192 is C0, 168 is A8, 10 is 0A and 3 is 03.
  EXPECT_EQ(pgs_test::Sierra_Card::card().state().pdeAddress, 0xC0A80A03u);
  ASSERT_EQ(alerts->all.size(), 2u);
  EXPECT_EQ(alerts->all[0].message, "Warning!");
  EXPECT_EQ(alerts->all[0].defaultButton, "Cancel");
  EXPECT_EQ(alerts->all[0].otherButton, "Set Values");
}

TEST_F(GpsWindow, EvdoOnlyModeRefusesGpsMapsAndApplications) {
  Start();
  Defaults().setObject("GPS Applications",
                       fnd::Value::arrayOf({fnd::Value::dictionaryOf({{"GPS Localized Profile Name", "Trail Map"}})}));
  NQLGPSWindowController* window = NQLGPSWindowController::sharedWindowController(device.get());
  // Changed after the window was opened: the mode is looked at when a button is clicked.
  device->connection_Mode = 2;
  window->mSearchFor->setText("tea");
  for (QPushButton* button : {window->mFixControlGPS, window->mNMEAControlGPS, window->mSearchGo, window->mLaunchButton})
    button->click();
  // One alert for each of the four buttons, and no others.
  EXPECT_EQ(alerts->shown, std::vector<std::string>(4, "GPS Disabled / GPS Will not work in EVDO Only mode"));
  EXPECT_EQ(GPSManager::sharedGPSManager().getGPS_Mode(), 0);
  EXPECT_TRUE(ui->opened.empty());
  EXPECT_TRUE(drawer.launched_Gps.empty());

  // The same window accepts the launch as soon as the mode allows it; the drawer gets index 0, the
  // only application in the list.
  device->connection_Mode = 0;
  window->mLaunchButton->click();
  EXPECT_EQ(drawer.launched_Gps, std::vector<std::uint32_t>{0});
}

TEST_F(GpsWindow, NmeaStreamingStartsInTheChosenModeAndStops) {
  Start();
  NQLGPSWindowController* window = NQLGPSWindowController::sharedWindowController(device.get());
  window->mAssistedRow->setChecked(true);
  window->mNMEAControlGPS->click();
  EXPECT_EQ(GPSManager::sharedGPSManager().getGPS_Mode(), 1);
  clock->advance(1.0);  // the card starts tracking a second later
  clock->advance(1.0);  // and the window's refresh shows it
  EXPECT_TRUE(device->isNMEAStreamingOn());
  EXPECT_EQ(window->mNMEAControlGPS->text().toStdString(), "Stop GPS");
  window->mNMEAControlGPS->click();
  // Stopping takes effect within the click, unlike starting, which needs the clock to move.
  EXPECT_FALSE(device->isNMEAStreamingOn());
  EXPECT_EQ(GPSManager::sharedGPSManager().getGPS_Mode(), 0);
  EXPECT_EQ(window->mNMEAControlGPS->text().toStdString(), "Start GPS");

  // Without the consent nothing starts.
  Defaults().setObject("GPS Funcionality Agreed To", 0);
  Defaults().setObject("Do Not Show GPS Funcionality Agreement", 0);
  window->mNMEAControlGPS->click();
  // Streaming would begin a second after the click, so the time is moved on before checking that
  // it did not.
  clock->advance(1.0);
  EXPECT_FALSE(device->isNMEAStreamingOn());
  EXPECT_EQ(GPSManager::sharedGPSManager().getGPS_Mode(), 0);
}

TEST_F(GpsWindow, RemovedDeviceClosesTheWindowAfterTheAlert) {
  Start();
  // The returned pointer is not kept, because the window is gone by the end of this test.
  NQLGPSWindowController::sharedWindowController(device.get());
  device->setConnected(false);
  device->stopSDK();
  // The refresh timer notices the missing device and shows the alert; the pass after it, with no
  // time added, lets the closed window be released.
  clock->advance(1.0);
  clock->advance(0.0);
  EXPECT_EQ(alerts->shown,
            std::vector<std::string>{"Device Removed / The ##GPS window will close because the device has been removed."});
  EXPECT_EQ(NQLGPSWindowController::existing(), nullptr);
}

TEST_F(GpsWindow, ClosingStoresTheOperatingModeAndOpeningAgainReusesTheWindow) {
  Start();
  NQLGPSWindowController* window = NQLGPSWindowController::sharedWindowController(device.get());
  // A second call returns the same object and does not open another window.
  EXPECT_EQ(NQLGPSWindowController::sharedWindowController(device.get()), window);
  window->mAutonomousRow->setChecked(true);
  window->mFixInterval->setText("3");
  window->close();
  // Both values are stored by close() itself, without a separate edit event: the checked row as
  // its name, and 3 minutes as 180 seconds.
  EXPECT_EQ(Defaults().objectForKey("GPS Operating Mode").toString(), "Autonomous/Standalone");
  EXPECT_DOUBLE_EQ(Defaults().objectForKey("GPS Time Interval Between Fixes").toReal(), 180.0);
  // `window` must not be used from here on, since this pass of the run loop releases it.
  clock->advance(0.0);
  EXPECT_EQ(NQLGPSWindowController::existing(), nullptr);
}

}  // namespace
