/*
 * Checks how NQLSettings reads, normalises, stores and applies user settings. A test writes raw
 * values through fnd::UserDefaults or feature strings into the controller, calls the static
 * functions, then looks at the return value, the domain's file on disk, and the window and menu
 * calls the controller received. The standard defaults and the shared settings object outlive a
 * single test, so the fixture resets them before and after each one and points the defaults at a
 * private directory.
 */
#include "settings_and_logs/NQLSettings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <map>

#include "foundation/UserDefaults.h"
#include "support/Recording_Controller.h"
#include "support/Test_Support.h"

using namespace sal;

namespace {

// A menu as the controller keeps it: the settings store's marks land here.
struct Fake_Menu {
  explicit Fake_Menu(std::string t = {}) : title(std::move(t)) {}
  // The returned reference stays valid while more items are added, because the vector holds
  // pointers and only those move when it grows. Settings_Controller relies on this for its raw
  // submenu pointers.
  Fake_Menu& Add(const std::string& t) {
    children.push_back(std::make_unique<Fake_Menu>(t));
    return *children.back();
  }
  // Looks at direct children only and needs an exact title match; the caller must handle null.
  Fake_Menu* Submenu_Item_Titled(const std::string& t) {
    for (auto& c : children)
      if (c->title == t) return c.get();
    return nullptr;
  }
  void Switch_Submenu_Items_Off() {
    for (auto& c : children) c->state = false;
  }
  void Set_State(bool on) { state = on; }
  // Returns the checked titles in menu order, so comparing against a one-element vector catches a
  // missing mark as well as a surplus one.
  std::vector<std::string> On() const {
    std::vector<std::string> on;
    for (auto& c : children)
      if (c->state) on.push_back(c->title);
    return on;
  }
  std::string title;
  bool state = false;
  std::vector<std::unique_ptr<Fake_Menu>> children;
};

class Settings_Controller : public sal_test::Recording_Controller {
 public:
  // Builds Tools with its two submenus and one plain item. The titles must equal, character for
  // character, what NQLSettings passes to Settings_Menu_Mark, or a mark finds no item and is
  // dropped.
  Settings_Controller() {
    Fake_Menu& tools = menu.Add("Tools");
    transparency = &tools.Add("Transparency");
    for (auto t : {"Solid", "10%", "20%", "30%", "40%", "50%"}) transparency->Add(t);
    zoom = &tools.Add("Zoom");
    for (auto t : {"75%", "100%", "125%", "150%"}) zoom->Add(t);
    on_Top = &tools.Add("Always On Top");
  }
  std::string Get_Multilanguage_String(const std::string& key) override {
    static const std::map<std::string, std::string> texts = {{"kToolsMenuItemTitle", "Tools"},
                                                             {"kTransparencyMenuItemTitle", "Transparency"},
                                                             {"kZoomMenuItemTitle", "Zoom"},
                                                             {"kSolid", "Solid"},
                                                             {"kAlwaysOnTopMenuItemTitle", "Always On Top"}};
    auto it = texts.find(key);
    // An unknown key gives a text that matches no menu title, so a mark looked up with it would
    // leave the submenu without a checked item.
    return it == texts.end() ? "#####" : it->second;
  }
  void Settings_Menu_Mark(app::Settings_Menu which, const std::string& title, bool on) override {
    // Always On Top is a single item rather than a submenu, so the title is ignored and the flag
    // is applied directly.
    if (which == app::Settings_Menu::Always_On_Top) {
      on_Top->Set_State(on);
      return;
    }
    Fake_Menu* submenu = which == app::Settings_Menu::Transparency ? transparency : zoom;
    // Clearing first keeps at most one item checked. It also means a title with no matching item
    // leaves the submenu blank instead of keeping the old mark.
    submenu->Switch_Submenu_Items_Off();
    if (Fake_Menu* item = submenu->Submenu_Item_Titled(title)) item->Set_State(true);
  }
  std::optional<std::string> Get_Feature(const std::string& path) override {
    auto it = features.find(path);
    // An absent feature is nullopt, which is distinct from a feature that is present with some
    // text; the update tests depend on that difference.
    if (it == features.end()) return std::nullopt;
    return it->second;
  }
  bool Set_Current_Window_Level(app::Window_Level l) override {
    level = l;
    return true;
  }
  bool Get_Primary_Application_Fully_Initialiazed() override { return true; }
  void disableStatusBarMenu() override { status_Removed = true; }
  void change_Window_Transpanency(float t) override { translucency = t; }
  void change_Window_Size(float x, float y) override { size = {x, y}; }
  void Move_Window_To_Y_Deviation_Stored_Offset(float x, float y) override { position = {x, y}; }

  Fake_Menu menu;
  // These three point into the tree owned by menu and are never freed separately; they are valid
  // as long as the controller is.
  Fake_Menu* transparency;
  Fake_Menu* zoom;
  Fake_Menu* on_Top;
  std::map<std::string, std::string> features;
  app::Window_Level level = app::Window_Level::Normal;
  bool status_Removed = false;
  // Starts outside the range of the menu's values, so a call with 0 (solid) can be told from no
  // call at all.
  float translucency = -1;
  std::pair<float, float> size{0, 0}, position{0, 0};
};

// Both paths are keys for an exact map lookup in Get_Feature. If one differs from what NQLSettings
// asks for, the feature rows silently behave as if no feature were set.
const char* kStyle = "fm ::group ::feature :>id :=Update ::setting :>id :=UpdateStyle ::value";
const char* kInterval = "fm ::group ::feature :>id :=Update ::setting :>id :=UpdateInterval ::value";

// GoogleTest builds a new fixture for each test, so root and controller start fresh. TearDown runs
// before the members are destroyed, which means the shared settings object is dropped while both
// still exist.
class Settings : public ::testing::Test {
 protected:
  void SetUp() override {
    auto info = sal_test::Standard_Info();
    // This name is what the key expansion test expects in place of %@, as in "Foo Profiles".
    info["CFBundleExecutable"] = fnd::Value("Foo");
    sal_test::Install_Main_Bundle(root.Path() + "/Foo.app", info);
    fnd::UserDefaults::setPreferencesDirectory(root.Path() + "/prefs");
    fnd::UserDefaults::setStandardDomain("com.example.settings-test");
    fnd::UserDefaults::resetStandardUserDefaults();
    // The shared object caches the fix interval, so one left over from an earlier test would hide
    // the 300 second default.
    NQLSettings::Reset_Shared_Instance();
  }
  void TearDown() override {
    NQLSettings::Reset_Shared_Instance();
    fnd::UserDefaults::resetStandardUserDefaults();
  }
  static fnd::UserDefaults& Defaults() { return fnd::UserDefaults::standardUserDefaults(); }
  // What another process would read from the domain's file.
  fnd::Value On_Disk(const std::string& key) {
    // Domain and directory must stay the same as in SetUp, otherwise this reads a different file
    // from the one the settings were written to.
    return fnd::UserDefaults::valueForKeyInDomain(key, "com.example.settings-test", root.Path() + "/prefs");
  }
  sal_test::Private_Root root;
  Settings_Controller controller;
};

}  // namespace

TEST_F(Settings, EmptyDomainGivesTheDefaults) {
  EXPECT_EQ(NQLSettings::getSkinPreference(), -1);
  EXPECT_EQ(NQLSettings::getSkinMiniviewPreference(), -1);
  EXPECT_EQ(NQLSettings::getAirplaneMode(), 0);
  EXPECT_TRUE(NQLSettings::isGPSEnabledOnDevice());
  EXPECT_FALSE(NQLSettings::isAgreed("GPS Funcionality Agreed To"));
  // With nothing stored, shouldShow answers yes while isAgreed answers no, so a notice appears and
  // consent is not assumed until the user has chosen.
  EXPECT_TRUE(NQLSettings::shouldShow("Do Not Show NMEA Agreement"));
  EXPECT_EQ(NQLSettings::roamAllowedSetting(), fnd::Value(38));
  EXPECT_EQ(NQLSettings::customExitTimerDuration(), fnd::Value(120));
  EXPECT_EQ(NQLSettings::customEntryCINR(), fnd::Value(0));
  EXPECT_EQ(NQLSettings::windowZoom(), 1.0f);
  EXPECT_EQ(NQLSettings::windowTranslucency(), 0.0f);
  float x = 0, y = 0;
  // The load reports success even with nothing stored and fills in 200 and 50, overwriting the
  // zeros set above.
  EXPECT_TRUE(NQLSettings::Load_Window_Y_Deviation_Stored_Offset(&x, &y));
  EXPECT_EQ(x, 200.0f);
  EXPECT_EQ(y, 50.0f);
  EXPECT_TRUE(NQLSettings::getDictionaryArrayForKey(std::string("%@ Profiles")).empty());
  EXPECT_TRUE(NQLSettings::getDictionaryArrayForKey(std::nullopt).empty());
  EXPECT_EQ(NQLSettings::getDefaultMappingService(), "Google Internet Maps");
  EXPECT_EQ(NQLSettings::gpsOperatingMode(), "Basic");
  EXPECT_EQ(NQLSettings::roamGuardSetting(), "Always Ask");
  EXPECT_EQ(NQLSettings::getModeForCatagory("WiMAX"), fnd::Value(0));
  EXPECT_FALSE(NQLSettings::getLastEventLogResetDate());
  EXPECT_EQ(NQLSettings::getTimeIntervalBetweenFixes(), 300.0);  // no shared instance yet
  // A missing dictionary comes back as a null value, unlike a missing dictionary array, which
  // comes back empty.
  EXPECT_TRUE(NQLSettings::getDictionaryForKey("In Use Interfaces").isNull());
}

TEST_F(Settings, FlagConventionAndAbsentDistinctFromFalse) {
  struct Case {
    fnd::Value stored;
    bool with_Default_Yes;
    bool with_Default_No;
  };
  // A flag is on only when its value amounts to 1: the number, true, "1" or 1.0. Other stored
  // values, such as 2 or "Yes", are off even when the default is yes. The default decides only for
  // the first row, where the value is null and counts as absent.
  const Case cases[] = {
      {fnd::Value(), true, false},        {fnd::Value(1), true, true},         {fnd::Value(true), true, true},
      {fnd::Value("1"), true, true},      {fnd::Value(0), false, false},       {fnd::Value(false), false, false},
      {fnd::Value(2), false, false},      {fnd::Value("Yes"), false, false},   {fnd::Value(1.0), true, true},
      {fnd::Value(fnd::Value::Array{fnd::Value(1)}), false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored.description());
    Defaults().setObject("Auto Connect", c.stored);
    EXPECT_EQ(NQLSettings::isPreferenceSet("Auto Connect", true), c.with_Default_Yes);
    EXPECT_EQ(NQLSettings::isPreferenceSet("Auto Connect", false), c.with_Default_No);
    // Leaving out the second argument means a default of yes.
    EXPECT_EQ(NQLSettings::isPreferenceSet("Auto Connect"), c.with_Default_Yes);
    EXPECT_EQ(NQLSettings::isAgreed("Auto Connect"), c.with_Default_No);
    EXPECT_EQ(NQLSettings::shouldShow("Auto Connect"), c.with_Default_Yes);
  }
  // setPreference stores the numbers 1 and 0 and writes through to disk at once.
  NQLSettings::setPreference("Allow Simultaneous Connections", false);
  EXPECT_EQ(On_Disk("Allow Simultaneous Connections"), fnd::Value(0));
  // The default here is yes, so this result proves that turning a setting off stores a 0; removing
  // the key instead would switch it back on.
  EXPECT_FALSE(NQLSettings::isPreferenceSet("Allow Simultaneous Connections"));
  NQLSettings::setPreference("GPS Enabled", true);
  EXPECT_EQ(On_Disk("GPS Enabled"), fnd::Value(1));
  NQLSettings::setSkinPreference(3);
  EXPECT_EQ(On_Disk("Skin Preference"), fnd::Value(3));
  EXPECT_EQ(NQLSettings::getSkinPreference(), 3);
}

TEST_F(Settings, ValueNormalisationOnRead) {
  struct Case {
    const char* key;
    const char* stored;
    // Static member functions fit a plain function pointer, which lets each row name the getter it
    // exercises.
    std::string (*read)();
    const char* expected;
  };
  // Certain stored names are replaced on read, while others pass through unchanged: "Roam Only"
  // reads as "Always Ask", but "Never Roam" stays as it is.
  const Case cases[] = {
      {"GPS Default Mapping Service", "Microsoft Live Internet Maps", &NQLSettings::getDefaultMappingService,
       "Google Internet Maps"},
      {"GPS Default Mapping Service", "Other Maps", &NQLSettings::getDefaultMappingService, "Other Maps"},
      {"GPS Operating Mode", "MS Based", &NQLSettings::gpsOperatingMode, "Basic"},
      {"GPS Operating Mode", "Autonomous", &NQLSettings::gpsOperatingMode, "Autonomous"},
      {"Roam Guard Prompt Choice", "Roam Only", &NQLSettings::roamGuardSetting, "Always Ask"},
      {"Roam Guard Prompt Choice", "Default", &NQLSettings::roamGuardSetting, "Always Ask"},
      {"Roam Guard Prompt Choice", "Never Roam", &NQLSettings::roamGuardSetting, "Never Roam"},
  };
  for (const auto& c : cases) {
    Defaults().setString(c.key, c.stored);
    EXPECT_EQ(c.read(), c.expected) << c.stored;
  }
  // Only the leading number counts, so the unit is dropped and -70 remains. Text without a number,
  // like "abc" below, reads as 0.
  Defaults().setString("WiMAX Minimum RSSI", "-70dBm");
  EXPECT_EQ(NQLSettings::customEntryRSSI(), fnd::Value(-70));
  Defaults().setString("Airplane Mode", "abc");
  EXPECT_EQ(NQLSettings::getAirplaneMode(), 0);
}

TEST_F(Settings, UpdateModeAndDaysFromFeatureAndStoredValues) {
  struct Mode_Case {
    std::optional<std::string> style;
    std::optional<int> method;
    std::optional<int> version;
    int expected;
  };
  // The feature's word maps to auto 0, prompt 1, manual 2, ignoring case, and the unrecognised
  // "odd" gives 1. A stored method 2 loses to "prompt" when no version is stored (row one gives 1)
  // but wins once version 1 is present (row two gives 2). With a version but no method, "MANUAL"
  // still decides.
  const Mode_Case modes[] = {
      {"prompt", 2, std::nullopt, 1}, {"prompt", 2, 1, 2}, {std::nullopt, 2, std::nullopt, 2},
      {"Auto", std::nullopt, std::nullopt, 0}, {"MANUAL", std::nullopt, 1, 2}, {"odd", std::nullopt, std::nullopt, 1},
      {"", 0, std::nullopt, 0},
  };
  for (const auto& c : modes) {
    controller.features.clear();
    if (c.style) controller.features[kStyle] = *c.style;
    // Both keys are removed for each row because a value left by the previous one would change
    // which source wins.
    Defaults().removeObjectForKey("Update Method");
    Defaults().removeObjectForKey("Update Method Version");
    if (c.method) Defaults().setInteger("Update Method", *c.method);
    if (c.version) Defaults().setInteger("Update Method Version", *c.version);
    EXPECT_EQ(NQLSettings::updateMode(), c.expected) << c.style.value_or("<none>");
  }
  const std::string bogus =
      " Note : Bogus or unsupported Feature File? (fm ::group ::feature :>id :=Update ::setting :>id :=UpdateInterval "
      "::value)";
  struct Days_Case {
    std::optional<std::string> interval;
    std::optional<std::string> period;
    unsigned expected;
    std::vector<std::string> logs;
  };
  // The interval is in seconds and is rounded to whole days of 86400: 129600 is 1.5 days and gives
  // 2, 129540 falls just short and gives 1, and 60 is raised to the minimum of 1. Zero and
  // negative intervals are logged as bogus and fall back to 30. A stored period, as with "7", is
  // used instead of that fallback, and no default is logged.
  const Days_Case days[] = {
      {"43200", std::nullopt, 1, {" Note : default update days to server check set to 1"}},
      {"129540", std::nullopt, 1, {" Note : default update days to server check set to 1"}},
      {"129600", std::nullopt, 2, {" Note : default update days to server check set to 2"}},
      {"60", std::nullopt, 1, {" Note : default update days to server check set to 1"}},
      {"0", std::nullopt, 30, {bogus, " Note : default update days to server check set to 30"}},
      {"-5", std::nullopt, 30, {bogus, " Note : default update days to server check set to 30"}},
      {"-5", "7", 7, {bogus}},
      {"", std::nullopt, 30, {" Note : default update days to server check set to 30"}},
      {std::nullopt, "12", 12, {}},
  };
  for (const auto& c : days) {
    controller.features.clear();
    // Lines() is compared as a whole, including order, so output from the previous row must be
    // gone before updateDays runs.
    controller.Clear();
    if (c.interval) controller.features[kInterval] = *c.interval;
    Defaults().removeObjectForKey("Update Period");
    if (c.period) Defaults().setString("Update Period", *c.period);
    EXPECT_EQ(NQLSettings::updateDays(), c.expected) << c.interval.value_or("<none>");
    EXPECT_EQ(controller.Lines(), c.logs);
  }
}

TEST_F(Settings, MenuMarksFollowTranslucencyAndZoom) {
  struct Case {
    float value;
    const char* translucency_Item;
    const char* zoom_Item;
  };
  // The value times 100 names the item, so 0.4 checks "40%" and 1.25 checks "125%"; zero
  // translucency is the exception and checks "Solid". The null title in each row selects which of
  // the two setters is called.
  for (auto c : {Case{0.4f, "40%", nullptr}, Case{0.0f, "Solid", nullptr}, Case{0.3f, "30%", nullptr},
                 Case{1.25f, nullptr, "125%"}, Case{0.75f, nullptr, "75%"}}) {
    if (c.translucency_Item) {
      NQLSettings::changeWindowTranslucency(c.value);
      EXPECT_EQ(controller.transparency->On(), std::vector<std::string>{c.translucency_Item});
      EXPECT_FLOAT_EQ(On_Disk("Window Translucency").toReal(), c.value);
    } else {
      NQLSettings::changeWindowZoom(c.value);
      EXPECT_EQ(controller.zoom->On(), std::vector<std::string>{c.zoom_Item});
    }
  }
  // A value no menu item can stand for (the defaults file is the user's to edit) switches every
  // item off and checks none.
  for (float odd : {std::nanf(""), INFINITY, -INFINITY, 1e30f, -1e30f, 3e9f}) {
    SCOPED_TRACE(odd);
    // A valid item is checked first, so the empty result below shows that the odd value cleared
    // the mark. The odd values are NaN, infinite or beyond the range of a 32-bit int, so they
    // cannot simply be converted to a whole percentage.
    NQLSettings::changeWindowTranslucency(0.4f);
    NQLSettings::changeWindowTranslucency(odd);
    EXPECT_TRUE(controller.transparency->On().empty());
    NQLSettings::changeWindowZoom(1.25f);
    NQLSettings::changeWindowZoom(odd);
    EXPECT_TRUE(controller.zoom->On().empty());
    // Writes past the setters, as a hand-edited file would. The getters' results are dropped on
    // purpose: what matters is that reading such values leaves no item checked.
    Defaults().setDouble("Window Translucency", odd);
    Defaults().setDouble("Window Zoom", odd);
    NQLSettings::windowTranslucency();
    NQLSettings::windowZoom();
    EXPECT_TRUE(controller.transparency->On().empty());
    EXPECT_TRUE(controller.zoom->On().empty());
  }
}

// Stores a mix of unusable, valid and missing values, then expects one checkSettings call to push
// the result to the window, the status bar and the menu.
TEST_F(Settings, CheckSettingsAppliesTheWindowState) {
  Defaults().setDouble("Window Zoom", std::nan(""));
  Defaults().setDouble("Window Translucency", 0.2);
  Defaults().setInteger("Show Status In Menubar", 0);
  // Only the x offset is stored, so the position expected below pairs 320 with the default y of
  // 50.
  Defaults().setDouble("Window X Upper Offset", 320.0);
  Defaults().setInteger("Always On Top", 1);
  NQLSettings::checkSettings();
  // The replacement is written back to the defaults, not just used for this run, and the window is
  // then sized with 1.0 in both directions.
  EXPECT_EQ(Defaults().doubleForKey("Window Zoom"), 1.0) << "a NaN zoom is replaced";
  EXPECT_EQ(controller.size, (std::pair<float, float>{1.0f, 1.0f}));
  EXPECT_FLOAT_EQ(controller.translucency, 0.2f);
  EXPECT_TRUE(controller.status_Removed);
  EXPECT_EQ(controller.position, (std::pair<float, float>{320.0f, 50.0f}));
  EXPECT_EQ(controller.level, app::Window_Level::Floating);
  EXPECT_TRUE(controller.on_Top->state);
  // SetUp cleared the shared object, so checkSettings must have created it.
  EXPECT_NE(NQLSettings::Shared_Instance(), nullptr);

  // The toggle returns the new state, not the old one. It started from the stored 1, so the first
  // call gives false and also updates the window level, the menu mark and the file.
  EXPECT_FALSE(NQLSettings::toggleWindowFloatSetting());
  EXPECT_EQ(controller.level, app::Window_Level::Normal);
  EXPECT_FALSE(controller.on_Top->state);
  EXPECT_EQ(On_Disk("Always On Top"), fnd::Value(0));
  EXPECT_TRUE(NQLSettings::toggleWindowFloatSetting());
  NQLSettings::changeWindowDesiredLocation(10.0f, 20.0f);
  float x = 0, y = 0;
  NQLSettings::Load_Window_Y_Deviation_Stored_Offset(&x, &y);
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(10.0f, 20.0f));
}

TEST_F(Settings, ExpandedArrayKeysAndFixIntervalCache) {
  EXPECT_EQ(NQLSettings::expandKey("%@ Profiles"), "Foo Profiles");
  // Each placeholder in the key is replaced, not just the first.
  EXPECT_EQ(NQLSettings::expandKey("%@-%@"), "Foo-Foo");
  fnd::Value::Dictionary profile;
  profile["Name"] = fnd::Value("Home");
  fnd::Value::Array profiles = {fnd::Value(profile), fnd::Value("not a dictionary")};
  NQLSettings::changeDictionaryArray(profiles, std::string("%@ Profiles"));
  // Writing keeps the array as given, both entries included; the filtering happens on read, where
  // the entry that is not a dictionary is skipped and one remains.
  EXPECT_EQ(On_Disk("Foo Profiles").size(), 2u);
  auto read = NQLSettings::getDictionaryArrayForKey(std::string("%@ Profiles"));
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0]["Name"], fnd::Value("Home"));
  NQLSettings::changeDictionaryArray(profiles, std::nullopt);  // nothing happens
  NQLSettings::setMode(fnd::Value(2), "WiMAX");
  // The spelling "Catagory" is part of the stored key, so correcting it would lose modes already
  // saved.
  EXPECT_EQ(On_Disk("Catagory WiMAX Mode"), fnd::Value(2));

  NQLSettings::setTimeIntervalBetweenFixes(60.0);  // no instance: nothing stored
  EXPECT_TRUE(On_Disk("GPS Time Interval Between Fixes").isNull());
  // The setter has an effect only once the shared object exists, so the object must be created
  // before the interval is set again.
  NQLSettings::createSettingsObject();
  NQLSettings::setTimeIntervalBetweenFixes(60.0);
  EXPECT_EQ(NQLSettings::getTimeIntervalBetweenFixes(), 60.0);
  // Changing the defaults directly does not reach the cached interval, so the getter still gives
  // 60. Going through the setter replaces the cached value, and 120 is returned.
  Defaults().setDouble("GPS Time Interval Between Fixes", 90.0);
  EXPECT_EQ(NQLSettings::getTimeIntervalBetweenFixes(), 60.0) << "cached";
  NQLSettings::setTimeIntervalBetweenFixes(120.0);
  EXPECT_EQ(NQLSettings::getTimeIntervalBetweenFixes(), 120.0);
}

// The match is on the bundle folder's name, not its full path, so an autostart entry for a copy
// installed elsewhere still counts.
TEST_F(Settings, LoginItemsComparedByBundleName) {
  // mkdir creates one level at a time, so .config has to be made before autostart; the home
  // directory itself must already exist under the private root.
  std::string autostart = root.Path() + "/home/.config/autostart";
  ::mkdir((root.Path() + "/home/.config").c_str(), 0755);
  ::mkdir(autostart.c_str(), 0755);
  EXPECT_FALSE(IsLoginItem("/opt/airdeck/airdeck.app"));
  // Neither entry may match: the first has no Exec line at all, and the second starts a different
  // program.
  sal_test::Write_Text(autostart + "/a.desktop", "[Desktop Entry]\nName=Other\n");
  sal_test::Write_Text(autostart + "/b.desktop", "[Desktop Entry]\nExec=/usr/bin/other --x\n");
  EXPECT_FALSE(IsLoginItem("/opt/airdeck/airdeck.app"));
  sal_test::Write_Text(autostart + "/c.desktop",
                       "[Desktop Entry]\nExec=/home/u/Apps/airdeck.app/Contents/MacOS/airdeck --login\n");
  // The entry's Exec points at a program inside the bundle and carries an argument, while the path
  // asked about ends in a slash; none of these may prevent the match.
  EXPECT_TRUE(IsLoginItem("/opt/airdeck/airdeck.app/"));
  EXPECT_FALSE(IsLoginItem(""));
}
