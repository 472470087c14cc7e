// The connection profile store: lookups, the profile template, removals, the start-up steps of the
// shared manager, the profile menu and the launch options after a connection comes up.

#include "profiles_and_gps/NQLProfileManager.h"

#include <gtest/gtest.h>

#include <QImage>

#include "foundation/RunLoop.h"
#include "foundation/UserDefaults.h"
#include "profiles_and_gps/ProfileAdditions.h"
#include "support/Profiles_Test_Support.h"
#include "support/Subprocess.h"

namespace {

using pgs::NQLProfileManager;
using pgs_test::Profile;
using pgs_test::Stored_Names;

// Members are built in the order declared, so the private root is in place before the manager and
// outlives it. Tests change the store through the static writer or through `manager` and read the
// result back through `manager`, the stored names or the file on disk. The fakes behind
// `controller` and `ui` stand in for the rest of the program and record what the code asked of
// them.
class ProfileStore : public ::testing::Test {
 protected:
  // The controller takes a raw pointer to the fixture's registry, so a test can fill the registry
  // later and the manager still finds it. The UI is shared with the installer, which lets a test
  // read through `ui` what the code under test opened or launched.
  void SetUp() override {
    controller.registry = &registry;
    ui = std::make_shared<pgs_test::Fake_UI>();
    pgs::Profiles_And_Gps_UI::Install(ui);
  }
  // Replaces the whole list. The manager was constructed before this runs, so the tests that store
  // and then look up also show that a lookup reads the current store and not a copy made at
  // construction.
  void Store(const std::vector<fnd::Value>& profiles) { NQLProfileManager::Write_Profiles(profiles); }

  pgs_test::Private_Root root;
  pgs_test::Test_Controller controller;
  pgs_test::Fake_Update_Registry registry;
  std::shared_ptr<pgs_test::Fake_UI> ui;
  NQLProfileManager manager;
};

// The numeric strings follow their leading integer: " +1", "01" and "1 MHz" read as 1 and are
// true, while "2" and "11" read as other numbers and are false. Words must match in full whatever
// their case, so "y" does not count. A missing value is false.
TEST(ProfileFlagRule, IsTrueAcceptsOneAndTheYesWordsOnly) {
  struct Case {
    fnd::Value value;
    bool expected;
  };
  const Case cases[] = {
      {fnd::Value("yes"), true},  {fnd::Value("TRUE"), true}, {fnd::Value("on"), true},
      {fnd::Value("1"), true},    {fnd::Value("01"), true},   {fnd::Value(" +1"), true},
      {fnd::Value("1 MHz"), true}, {fnd::Value("No"), false},  {fnd::Value(""), false},
      {fnd::Value("2"), false},   {fnd::Value("11"), false},  {fnd::Value("y"), false},
      {fnd::Value(), false},      {fnd::Value(1), true},      {fnd::Value(0), false},
  };
  // One assertion serves the whole table, so the value's description is what identifies the
  // failing case.
  for (const auto& c : cases) EXPECT_EQ(pgs::isTrue(c.value), c.expected) << c.value.description();
}

// The virgin profile is stored ahead of "second" and has the right technology, so getting "second"
// proves the skip. Asking with no technology finds nothing, not even the profile whose technology
// is an empty string.
TEST_F(ProfileStore, LookupSkipsVirginProfilesAndOtherTechnologies) {
  Store({Profile("cdma", "CDMA Devices"), Profile("virgin", "WiMAX", "User", {{"Virgin Profile", "Yes"}}),
         Profile("no tech", "", "User"), Profile("second", "WiMAX")});
  EXPECT_EQ(manager.findProfileForTechnology("WiMAX", std::nullopt)["Veldra Profile Name"].toString(), "second");
  EXPECT_TRUE(manager.findProfileForTechnology("WiFi", std::nullopt).isNull());
  EXPECT_TRUE(manager.findProfileForTechnology(std::nullopt, std::nullopt).isNull());
}

// The mode argument excludes rather than selects: asking with "Manual" returns the first profile
// of the technology whose mode is something else, and a profile with no mode at all qualifies.
TEST_F(ProfileStore, LookupWithAModeSkipsOnlyProfilesOfThatMode) {
  struct Case {
    std::vector<fnd::Value> store;
    std::string expected;  // empty: no profile
  };
  auto withMode = [](const std::string& name, const char* mode) {
    return Profile(name, "CDMA Devices", "User", {{"Veldra Profile Mode", mode}});
  };
  const Case cases[] = {
      {{withMode("manual", "Manual"), Profile("no mode", "CDMA Devices")}, "no mode"},
      {{withMode("manual", "Manual"), withMode("prompt", "Prompt")}, "prompt"},
      {{withMode("manual", "Manual"), withMode("auto", "Automatic")}, "auto"},
      {{withMode("manual", "Manual")}, ""},
  };
  for (const auto& c : cases) {
    Store(c.store);
    // Reading the name from a null result gives an empty string, which is how the last case checks
    // that no profile was found.
    EXPECT_EQ(manager.findProfileForTechnology("CDMA Devices", std::string("Manual"))["Veldra Profile Name"].toString(),
              c.expected);
  }
  // The same lone Manual profile that was passed over above is found once no mode is given, so the
  // mode filter was what hid it.
  Store({withMode("manual", "Manual")});
  EXPECT_EQ(manager.findProfileForTechnology("CDMA Devices", std::nullopt)["Veldra Profile Name"].toString(), "manual");
}

// Unlike the lookup, counting and listing keep virgin profiles: "c" is virgin and still counted. A
// missing technology gives an empty list and zero, not the whole store.
TEST_F(ProfileStore, CountsAndListsIncludeVirginProfilesInStoreOrder) {
  Store({Profile("a", "WiMAX"), Profile("b", "CDMA Devices"), Profile("c", "WiMAX", "User", {{"Virgin Profile", "Yes"}})});
  EXPECT_EQ(manager.countProfilesForTechnology("WiMAX"), 2);
  auto list = manager.profilesForTechnology("WiMAX");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["Veldra Profile Name"].toString(), "a");
  EXPECT_EQ(list[1]["Veldra Profile Name"].toString(), "c");
  EXPECT_TRUE(manager.profilesForTechnology(std::nullopt).empty());
  EXPECT_EQ(manager.countProfilesForTechnology(std::nullopt), 0);
}

TEST_F(ProfileStore, RemovalsKeepTheOrderOfTheRestInTheDefaultsFile) {
  Store({Profile("u1", "WiMAX"), Profile("c1", "WiMAX", "Carrier"), Profile("u2", "CDMA Devices"),
         Profile("c2", "WiMAX", "Carrier"), Profile("c3", "CDMA Devices", "Carrier"), Profile("u3", "WiMAX")});
  // Technology and type must both match. This takes c1 and c2; c3 stays because of its technology,
  // u1 and u3 because of their type.
  manager.removeProfilesForTechnology("WiMAX", std::string("Carrier"));
  EXPECT_EQ(Stored_Names(), (std::vector<std::string>{"u1", "u2", "c3", "u3"}));
  // This takes c3, the last carrier profile. The next call gives no type, so it removes u2 on its
  // technology alone and leaves u1 and u3.
  manager.removeCarrierProfiles();
  manager.removeProfilesForTechnology("CDMA Devices", std::nullopt);
  // Another program reads the same order from the file.
  auto r = testsupport::runProcess(
      {"python3", "-c",
       "import plistlib,sys\n"
       "d=plistlib.load(open(sys.argv[1],'rb'))\n"
       "print(','.join(p['Veldra Profile Name'] for p in d['airdeck Profiles']))",
       root.Preferences_File()});
  // The test makes no call to flush the defaults, so the order read here also shows that the
  // removals put their result on disk themselves.
  ASSERT_TRUE(r.ok()) << r.err;
  EXPECT_EQ(r.out, "u1,u3\n");
}

// A null entry on disk means that the key was not even created with an empty list. A removal
// therefore has to find a match before it writes.
TEST_F(ProfileStore, MutationsThatFindNothingWriteNothing) {
  manager.removeProfilesForTechnology("WiMAX", std::nullopt);
  manager.removeCarrierProfiles();
  EXPECT_TRUE(root.On_Disk("airdeck Profiles").isNull());
  EXPECT_TRUE(manager.findProfileForTechnology("WiMAX", std::nullopt).isNull());
}

TEST_F(ProfileStore, NewProfilesFollowTheTemplateOfTheirTechnology) {
  fnd::Value wimax = manager.createProfileForTechnology("WiMAX");
  EXPECT_EQ(wimax["Veldra Profile Name"].toString(), "<Untitled Profile>");
  EXPECT_EQ(wimax["Virgin Profile"].toString(), "Yes");
  // The fallback "missing" separates a key that is present with an empty value from a key that is
  // absent; without it both would read as empty.
  EXPECT_EQ(wimax["Veldra Profile Auto Launch Browser URL"].toString("missing"), "");
  EXPECT_EQ(wimax["NorquillEapMethod.ConnectionData.UseSessionResumption"].toString(), "yes");
  EXPECT_EQ(wimax["identity.username"].toString(), "%MACADDR%");
  // The rest of the realm is left open: it must start with "@" and have at least one character
  // after it.
  EXPECT_EQ(wimax["identity.realm"].toString().substr(0, 1), "@");
  EXPECT_GT(wimax["identity.realm"].toString().size(), 1u);
  EXPECT_EQ(wimax["NorquillEapMethod.UserData.Subject"], wimax["NorquillEapMethod.UserData.UserName"]);
  EXPECT_EQ(wimax["NorquillEapMethod.UserData.Subject"].toString().size(), 12u);
  EXPECT_EQ(wimax["NorquillEapMethod.UserData.Thumbprint"].toString().size(), 40u);
  // Checked as an assertion because the reads of elements 6 and 32 below depend on the list having
  // 33 entries.
  ASSERT_EQ(wimax["centerfrequency"].size(), 33u);
  EXPECT_EQ(wimax["centerfrequency"][0].toString(), "2499000");
  EXPECT_EQ(wimax["centerfrequency"][6].toString(), "2531751");
  EXPECT_EQ(wimax["centerfrequency"][32].toString(), "2611000");
  EXPECT_EQ(wimax["napids"], fnd::Value::arrayOf({"000002", "000004"}));
  EXPECT_EQ(wimax["Veldra Profile Icon Path 1"].toString(), root.Bundle_Path() + "/Contents/Resources/TechIcons/wimax.ico");
  // Nothing is stored.
  EXPECT_EQ(manager.countProfilesForTechnology("WiMAX"), 0);

  // The icon is chosen by technology, and the NAP list belongs to the WiMAX template: a WiFi
  // profile lacks the key instead of holding an empty list.
  fnd::Value wifi = manager.createProfileForTechnology("WiFi");
  EXPECT_EQ(wifi["Veldra Profile Icon Path 1"].toString(), root.Bundle_Path() + "/Contents/Resources/TechIcons/WiFi.ico");
  EXPECT_FALSE(wifi.contains("napids"));
}

// The access point name exists under both paths and the one with network id 1 wins. The dial
// number exists only under the plain path, so the search falls back to it value by value, not
// network by network.
TEST_F(ProfileStore, NewMobileProfilesTakeTheGprsValuesOfNetworkOneFirst) {
  registry.gprs = {{"gprs ::network :>id :=1 ::apn", "net1.apn"},
                   {"gprs ::network ::apn", "plain.apn"},
                   {"gprs ::network ::dialnum", "*99#"}};
  fnd::Value gsm = manager.createProfileForTechnology("GSM Devices");
  EXPECT_EQ(gsm["Access Point Name"].toString(), "net1.apn");
  EXPECT_EQ(gsm["Dialed Number"].toString(), "*99#");
  EXPECT_FALSE(gsm.contains("identity.username"));
  EXPECT_FALSE(gsm.contains("identity.password"));

  controller.registry = nullptr;  // no update manager: only the icon
  // With no registry to ask, creation still returns a profile, and the access point key is left
  // out instead of being stored empty.
  fnd::Value cdma = manager.createProfileForTechnology("CDMA Devices");
  EXPECT_FALSE(cdma.contains("Access Point Name"));
  EXPECT_EQ(cdma["Veldra Profile Icon Path 1"].toString(), root.Bundle_Path() + "/Contents/Resources/TechIcons/mobile.ico");
}

// The override changes the profile passed in. Both start with the name "mine", so the technology
// alone decides that the WiMAX one is renamed and the CDMA one is not.
TEST_F(ProfileStore, WimaxNamesComeFromTheFeatureFileWhenItHasOne) {
  const std::string path = "fm ::group ::feature :>id :=WiMax ::setting :>id :=CustomerPreferredTechName ::value";
  controller.features[path] = "Ostrowave 4G";
  fnd::Value wimax = Profile("mine", "WiMAX");
  fnd::Value cdma = Profile("mine", "CDMA Devices");
  manager.checkNameOverride(wimax);
  manager.checkNameOverride(cdma);
  EXPECT_EQ(wimax["Veldra Profile Name"].toString(), "Ostrowave 4G");
  EXPECT_EQ(cdma["Veldra Profile Name"].toString(), "mine");
}

TEST_F(ProfileStore, MenuListsNamedProfilesTaggedWithTheirStoreIndex) {
  QImage png(32, 32, QImage::Format_ARGB32);
  png.fill(Qt::red);
  std::string icon = root.Path() + "/icon.png";
  // The size check further down needs a readable icon, so a failed save has to end the test here.
  ASSERT_TRUE(png.save(QString::fromStdString(icon)));
  pgs_test::Recording_Backpanel backpanel;
  controller.backpanel = &backpanel;
  Store({Profile("c1", "CDMA Devices"), Profile("w1", "WiMAX", "User", {{"Veldra Profile Icon Path 1", icon}}),
         Profile("c2", "CDMA Devices"), Profile("w2", "WiMAX", "User", {{"Veldra Profile Icon Path 1", "/no/such.ico"}}),
         fnd::Value::dictionaryOf({{"Veldra Profile Technology", "WiMAX"}})});
  // A tag is the position in the whole store, not in the menu: c1 is 0, w1 is 1, c2 is 2 and w2 is
  // 3, so the two WiMAX items carry 1 and 3. The fifth profile has the right technology but no
  // name and gets no item. An icon file that cannot be loaded costs the item its image, not its
  // place.
  pgs::Profile_Menu menu = manager.createProfileMenuForTechnology("WiMAX");
  EXPECT_EQ(menu.title, "profiles");
  EXPECT_FALSE(menu.autoenablesItems);
  EXPECT_EQ(menu.delegate, &backpanel);
  ASSERT_EQ(menu.items.size(), 2u);
  EXPECT_EQ(menu.items[0].title, "w1");
  EXPECT_EQ(menu.items[0].tag, 1);
  EXPECT_EQ(menu.items[0].action, "changeProfilePriority:");
  EXPECT_EQ(menu.items[0].target, &backpanel);
  EXPECT_EQ(menu.items[0].image.size(), QSize(16, 16));
  EXPECT_EQ(menu.items[1].tag, 3);
  EXPECT_TRUE(menu.items[1].image.isNull());
  // Here a missing technology means no filter, unlike in the count and the list: the four named
  // profiles out of five appear.
  EXPECT_EQ(manager.createProfileMenuForTechnology(std::nullopt).items.size(), 4u);
}

// The first call for the shared manager runs the start-up steps. The GSM profile goes although its
// type is Carrier, the WiFi one goes too, and the new mobile profile is appended behind what is
// left.
TEST_F(ProfileStore, SharedManagerAddsTheDefaultMobileProfileAndDropsGsmAndWifi) {
  Store({Profile("carrier", "WiMAX", "Carrier"), Profile("gsm", "GSM Devices", "Carrier"), Profile("wifi", "WiFi")});
  NQLProfileManager::sharedProfileManager();
  EXPECT_EQ(Stored_Names(), (std::vector<std::string>{"carrier", "Mobile Broadband"}));
  fnd::Value cdma = manager.findProfileForTechnology("CDMA Devices", std::nullopt);
  EXPECT_EQ(cdma["Veldra Profile Disable Remove"].toString(), "Yes");
  EXPECT_EQ(cdma["Veldra Profile Type"].toString(), "User");
  EXPECT_EQ(cdma["Veldra Profile Mode"].toString(), "Automatic");
  // A second start of the program adds no second default profile.
  NQLProfileManager::Reset_Shared_Profile_Manager();
  // Dropping the shared object makes this call run the start-up steps again. They find the CDMA
  // profile added the first time and leave it alone.
  NQLProfileManager::sharedProfileManager();
  EXPECT_EQ(manager.countProfilesForTechnology("CDMA Devices"), 1);
}

// This does not use the fixture because the bundle information is given to the root's constructor,
// so each case needs a root of its own. The name is taken from the default profile name, then from
// the network service name, then from the built-in text.
TEST(ProfileStoreStartUp, DefaultProfileNameComesFromTheBundle) {
  struct Case {
    fnd::Value::Dictionary info;
    std::string expected;
  };
  const Case cases[] = {
      {{{"ZV_DefaultProfileName", fnd::Value("Default Name")}, {"ZV_NetworkServiceName", fnd::Value("Service")}},
       "Default Name"},
      {{{"ZV_NetworkServiceName", fnd::Value("Service")}}, "Service"},
      {{}, "Mobile Broadband"},
  };
  for (const auto& c : cases) {
    pgs_test::Private_Root root(c.info);
    NQLProfileManager::sharedProfileManager();
    EXPECT_EQ(Stored_Names(), std::vector<std::string>{c.expected});
  }
}

TEST_F(ProfileStore, LaunchOptionsOpenThePageOrTheBrowserAndForgetTheProfile) {
  struct Case {
    const char* flag;
    fnd::Value url;
    std::vector<std::string> opened;
    int browsers;
  };
  const Case cases[] = {
      {"Yes", fnd::Value("http://portal.example/"), {"http://portal.example/"}, 0},
      {"Yes", fnd::Value(""), {}, 1},
      {"Yes", fnd::Value(), {}, 1},
      {"No", fnd::Value("http://portal.example/"), {}, 0},
  };
  for (const auto& c : cases) {
    // The UI object is shared by the cases, so its records are cleared or they would add up from
    // one case to the next.
    ui->opened.clear();
    ui->browser_Launches = 0;
    fnd::Value::Dictionary more{{"Veldra Profile Auto Launch Browser", fnd::Value(c.flag)}};
    // Leaving the key out keeps the case of a missing address apart from the one that stores an
    // empty address. Both start the browser without a page.
    if (!c.url.isNull()) more["Veldra Profile Auto Launch Browser URL"] = c.url;
    manager.setCurrentProfile(Profile("p", "WiMAX", "User", more));
    manager.handleConnectionOptionsForCurrentProfile();
    EXPECT_EQ(ui->opened, c.opened);
    EXPECT_EQ(ui->browser_Launches, c.browsers);
    // Handling the options uses the profile up, even in the "No" case where nothing was opened. A
    // later call therefore needs a new current profile.
    EXPECT_TRUE(manager.getCurrentProfile().isNull());
  }
  EXPECT_TRUE(controller.Logged("Launching URL with browser : http://portal.example/"));
}

TEST_F(ProfileStore, LauncherQueuesTheAutomaticDrawerApplications) {
  pgs_test::Recording_Drawer drawer;
  controller.drawer = &drawer;
  fnd::UserDefaults::standardUserDefaults().setObject(
      "Regular Applications",
      fnd::Value::arrayOf({fnd::Value::dictionaryOf({{"GPS Launch Type", "manual"}}),
                           fnd::Value::dictionaryOf({{"GPS Launch Type", "auto"}}),
                           fnd::Value::dictionaryOf({{"GPS Launch Type", "prompt"}}),
                           fnd::Value::dictionaryOf({{"GPS Launch Type", "auto"}})}));
  manager.setCurrentProfile(Profile("p", "WiMAX", "User", {{"Veldra Profile Enable Application Launcher", "Yes"}}));
  manager.handleConnectionOptionsForCurrentProfile();
  EXPECT_TRUE(drawer.launched.empty());  // queued, not yet run
  // The launches wait on the main run loop, so the test has to run it. The limit of now keeps the
  // call from waiting for later events.
  fnd::RunLoop::main().runMode(fnd::Mode::Default(), fnd::Date::now());
  // The numbers are positions in the full application list: entries 1 and 3 are "auto", while 0 is
  // "manual" and 2 is "prompt".
  EXPECT_EQ(drawer.launched, (std::vector<long>{1, 3}));
  EXPECT_TRUE(controller.Logged("Launching Applications"));

  // Without the flag nothing is launched.
  drawer.launched.clear();
  // The earlier handling cleared the current profile. Setting one without the flag makes sure that
  // the missing flag, and not a missing profile, is what stops the launch.
  manager.setCurrentProfile(Profile("p", "WiMAX"));
  manager.handleConnectionOptionsForCurrentProfile();
  fnd::RunLoop::main().runMode(fnd::Mode::Default(), fnd::Date::now());
  EXPECT_TRUE(drawer.launched.empty());
}

}  // namespace
