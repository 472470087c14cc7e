// The skin loader: both window sizes into their record, the minibar preference, broken descriptions
// and the alert that reports them, the load-time shift, the skin choice file and the skin count.
#include <gtest/gtest.h>

#include "foundation/PropertyList.h"
#include "settings_and_logs/NQLSettings.h"
#include "skin/Bitmap_Skin_Object.h"
#include "skin/User_Preference_Skin_Choices.h"
#include "support/Skin_Tree_Builder.h"

using skin::Interface_Skin_Loading;

namespace {

// Runs the skin loader against skins written into a temporary bundle and checks what it leaves
// behind: the window record with its full-size and minibar trees, the alerts and log lines that
// reach the fake controller, and the stored minibar preference. A test of this fixture writes
// config.xml and mostly back.png into a skin folder, loads, then inspects skin_Fullsize and
// skin_Minibar. The folder has to match controller.skin_Choice when the load goes through
// Load_All_Supported_Skin_Panels_From_XML. The plain tests further down need no loader; they cover
// the stored skin choice and the count of selectable skins.
class SkinLoading : public ::testing::Test {
 protected:
  void SetUp() override {
    loader = Interface_Skin_Loading::Create_With_Fonts({});
    ASSERT_TRUE(loader);
    // The controller gets a plain pointer while the fixture keeps ownership, so a test that
    // destroys the loader early must clear this pointer first.
    controller.loader = loader.get();
    // The preference is reached through static calls and outlives the fixture, so it is reset
    // here; otherwise a test that sets it to 1 could change which window size a later test gets.
    sal::NQLSettings::setSkinMiniviewPreference(0);
  }
  // Writes a skin's description (and its backdrop) into `folder`.
  void Write_Skin(const std::string& folder, const std::string& xml) {
    // The path is built by plain concatenation, so `folder` must end with a slash.
    bundle.Write(folder + "config.xml", xml);
    bundle.Write_Image(folder + "back.png", skintest::Solid(400, 300, Qt::darkGray));
  }
  skintest::Fake_Controller controller;
  skintest::Temp_Bundle bundle;
  std::unique_ptr<Interface_Skin_Loading> loader;
  // The shift test relies on x being 10. No test here writes b.png, and the first test still
  // expects an empty alert list with this button in its skin.
  const std::string button = R"(<imagebutton id="B" x="10" y="20" w="50" h="30" file="b.png" zorder="1"/>)";
};

// Skin 0 is given a single folder, yet both slots must be filled. The two trees differ in their
// mode size, 0 for full size and 1 for the minibar, and Current() is the full-size one because the
// preference is 0.
TEST_F(SkinLoading, SkinZeroFillsBothSlotsFromOneDescription) {
  Write_Skin("Defaults_Encrypted/Skins/Default/MultiMode/", skintest::Description(button));
  EXPECT_TRUE(loader->Load_All_Supported_Skin_Panels_From_XML());
  auto* record = loader->Get_Main_Window_Ref();
  ASSERT_TRUE(record->skin_Fullsize[0] && record->skin_Minibar[0]);
  EXPECT_EQ(record->skin_Fullsize[0]->Get_Mode_Size(), 0u);
  EXPECT_EQ(record->skin_Minibar[0]->Get_Mode_Size(), 1u);
  EXPECT_EQ(record->Current(), record->skin_Fullsize[0].get());
  EXPECT_TRUE(controller.Logged("Note : Miniview skin was loadable."));
  // The stored sub path gains a leading slash that the folder name passed to Write_Skin does not
  // have.
  EXPECT_EQ(record->skin_Fullsize[0]->Get_File_XML_Sub_Path(), "/Defaults_Encrypted/Skins/Default/MultiMode/");
  EXPECT_FALSE(record->skin_Fullsize[0]->Get_Window_Backdrop_Art_Image().isNull());
  EXPECT_TRUE(controller.alerts.empty());
}

TEST_F(SkinLoading, ReloadReadsChangedArtAndUnloadReleasesIt) {
  const std::string folder = "Defaults_Encrypted/Skins/Default/MultiMode/";
  Write_Skin(folder, skintest::Description(button));
  ASSERT_TRUE(loader->Load_All_Supported_Skin_Panels_From_XML());
  auto* record = loader->Get_Main_Window_Ref();
  // QImage shares its pixels between copies, so this copy keeps the old art alive across the
  // reload, and equal cache keys prove that two images share one pixel block.
  const QImage first = record->skin_Fullsize[0]->Get_Window_Backdrop_Art_Image();
  EXPECT_EQ(first.pixel(0, 0), QColor(Qt::darkGray).rgb());
  EXPECT_EQ(first.cacheKey(), record->skin_Minibar[0]->Get_Window_Backdrop_Art_Image().cacheKey())
      << "both window sizes share one decode of the same art";
  // Rewritten in place with the same size: a reload shows the new art.
  bundle.Write_Image(folder + "back.png", skintest::Solid(400, 300, Qt::darkBlue));
  ASSERT_TRUE(loader->Load_All_Supported_Skin_Panels_From_XML());
  QImage second = record->skin_Fullsize[0]->Get_Window_Backdrop_Art_Image();
  EXPECT_EQ(second.pixel(0, 0), QColor(Qt::darkBlue).rgb());
  // The copy taken before the reload must still be grey: new art has to arrive as a new image, not
  // be painted over the shared pixels.
  EXPECT_EQ(first.pixel(0, 0), QColor(Qt::darkGray).rgb());
  // Not detached means somebody else still shares the pixels, here the loaded skin. The same call
  // after the unload must answer true, which shows that the skin let go of its reference.
  EXPECT_FALSE(second.isDetached());
  // Cleared before the reset so that the controller is not left pointing at a destroyed loader.
  // `record` came from the loader too and must not be used past this point.
  controller.loader = nullptr;
  loader.reset();
  EXPECT_TRUE(second.isDetached()) << "the unloaded skin keeps no art";
}

// Only one description is written, as for skin 0, but with skin 1 it does not also serve as the
// minibar. The load still succeeds: it falls back to full size, logs a note and sets the stored
// preference from 1 back to 0.
TEST_F(SkinLoading, MissingMinibarTurnsThePreferenceOff) {
  controller.skin_Choice = 1;
  sal::NQLSettings::setSkinMiniviewPreference(1);
  Write_Skin("Defaults_Encrypted/Skins/Velm1/MultiMode/", skintest::Description(button));
  EXPECT_TRUE(loader->Load_All_Supported_Skin_Panels_From_XML());
  EXPECT_EQ(sal::NQLSettings::getSkinMiniviewPreference(), 0);
  EXPECT_FALSE(controller.loaded_Miniview);
  EXPECT_TRUE(controller.Logged("Note: This GUI skin does not offer a minibar view"));
  auto* record = loader->Get_Main_Window_Ref();
  ASSERT_TRUE(record->skin_Fullsize[0]);
  EXPECT_EQ(record->skin_Fullsize[0]->Get_Mode_Size(), 0u);
  EXPECT_FALSE(record->skin_Minibar[0]);
}

TEST_F(SkinLoading, BrokenDescriptionsAreReportedByKind) {
  const std::string folder = "Defaults_Encrypted/Skins/Velm2/MultiMode/";
  std::string noRegionFile = skintest::Description(button);
  // The searched text, with its leading blank, is exactly 16 characters long. It has to occur in
  // the description, because replace throws when find returns npos.
  noRegionFile.replace(noRegionFile.find(R"( file="back.png")"), 16, "");
  // The alert text depends on how far the load gets. A missing file attribute names just the
  // folder, a button without an id names the full path as incompatible, a truncated text or a
  // wrong root element names no path, and an absent file names the full path as missing.
  struct Case {
    std::string xml;  // empty: no file at all
    std::string alert;
  } cases[] = {
      {noRegionFile, "Resource file missing from main bundle: /" + folder},
      {skintest::Description(R"(<imagebutton x="1" y="1" w="2" h="2" file="b.png" zorder="0"/>)"),
       "Incompatible resources in main bundle: " + bundle.Resources() + "/" + folder + "config.xml"},
      {"<skin><window", "Resource file missing from main bundle:  "},
      {"<other/>", "Resource file missing from main bundle:  "},
      {"", "Resource file missing from main bundle: " + bundle.Resources() + "/" + folder + "config.xml"},
  };
  controller.skin_Choice = 2;
  for (const auto& c : cases) {
    // Clears what the previous case wrote. Without it the last case, which writes nothing, would
    // find the config.xml of the case before it.
    std::filesystem::remove_all(bundle.Resources() + "/Defaults_Encrypted");
    if (!c.xml.empty()) Write_Skin(folder, c.xml);
    for (bool answerContinue : {true, false}) {
      // Emptied for each answer, since the comparison below demands exactly one alert per load.
      controller.alerts.clear();
      controller.alert_Answer_Continue = answerContinue;
      // Loads one description straight into the full-size slot. The result is the user's answer to
      // the alert, so a broken description fails the load only when the user declines to continue.
      EXPECT_EQ(loader->Load_Main_Multimode_Window_Skin_Panels_From_XML(folder, "config.xml",
                                                                        &loader->Get_Main_Window_Ref()->skin_Fullsize[0], 0, 0),
                answerContinue)
          << c.xml;
      EXPECT_EQ(controller.alerts, (std::vector<std::string>{c.alert})) << c.xml;
    }
  }
}

TEST_F(SkinLoading, MissingBackdropArtIsAMissingResource) {
  const std::string folder = "Defaults_Encrypted/Skins/Default/MultiMode/";
  // Written without Write_Skin on purpose, since that helper would also create back.png.
  bundle.Write(folder + "config.xml", skintest::Description(button));
  EXPECT_TRUE(loader->Load_All_Supported_Skin_Panels_From_XML());
  EXPECT_EQ(controller.alerts.front(), "Resource file missing from main bundle: /" + folder + "back.png");
}

TEST_F(SkinLoading, EveryItemButBackdropsShiftsWhenTheEditionAsks) {
  controller.shift = true;
  Write_Skin("Defaults_Encrypted/Skins/Default/MultiMode/", skintest::Description(button));
  EXPECT_TRUE(loader->Load_All_Supported_Skin_Panels_From_XML());
  auto* tree = loader->Get_Main_Window_Ref()->skin_Fullsize[0].get();
  // The button moves from x 10 to x 29, a shift of 19, while the background stays at 0. Item keys
  // consist of element type, group and id; the button's own markup names no group, yet its key
  // carries "cdma grouping".
  EXPECT_EQ(tree->Get_Window_Item_By_Key("imagebutton:cdma grouping:B")->Get_Location_Rect().x, 29);
  EXPECT_EQ(tree->Get_Window_Item_By_Key("image:cdma grouping:Background")->Get_Location_Rect().x, 0);
}

TEST(SkinChoiceFile, StoredChoices) {
  skintest::Temp_Bundle place;
  // `answer` tells whether a choice was found, `choice` what is handed out. Values up to 1000 are
  // kept, while 1001 and -1 become 0 but still count as found. A missing key, a root that is not a
  // dictionary and a missing file answer false.
  struct Case {
    std::string name;
    std::optional<fnd::Value> plist;  // nullopt: no file
    bool answer;
    std::uint32_t choice;
  } cases[] = {
      {"three", fnd::Value::Dictionary{{"Skin GUI User Choice", fnd::Value(3)}}, true, 3},
      {"large", fnd::Value::Dictionary{{"Skin GUI User Choice", fnd::Value(1001)}}, true, 0},
      {"thousand", fnd::Value::Dictionary{{"Skin GUI User Choice", fnd::Value(1000)}}, true, 1000},
      {"negative", fnd::Value::Dictionary{{"Skin GUI User Choice", fnd::Value(-1)}}, true, 0},
      {"nokey", fnd::Value::Dictionary{{"Other", fnd::Value(2)}}, false, 0},
      {"array", fnd::Value(fnd::Value::Array{fnd::Value(2)}), false, 0},
      {"absent", std::nullopt, false, 0},
  };
  for (const auto& c : cases) {
    const std::string path = place.root + "/" + c.name + ".plist";
    if (c.plist) {
      ASSERT_TRUE(fnd::plist::writeFile(path, *c.plist));
    }
    // Starts at a value no case expects, which proves that a failed fetch also writes 0 instead of
    // leaving the variable alone.
    std::uint32_t choice = 77;
    EXPECT_EQ(skin::User_Preference_Skin_Choices(path).Fetch_User_Skin_Gui_Choice(&choice), c.answer) << c.name;
    EXPECT_EQ(choice, c.choice) << c.name;
  }
  std::uint32_t choice = 5;
  EXPECT_FALSE(skin::User_Preference_Skin_Choices(place.root).Fetch_User_Skin_Gui_Choice(&choice)) << "a folder";
}

TEST(SelectableSkins, CountStopsAtTheFirstMissingPickerFile) {
  skintest::Fake_Controller controller;
  skintest::Temp_Bundle bundle;
  // Even with no picker file written the count is 1, not 0.
  EXPECT_EQ(skin::Count_Total_Selectable_GUI_Skins(), 1);
  // Velm3 is left out, so counting ends after Default, Velm1 and Velm2, and Velm4 behind the gap
  // adds nothing.
  for (const char* f : {"Default/skin.xml", "Velm1/skin.xml", "Velm2/skin.xml", "Velm4/skin.xml"})
    bundle.Write(std::string("Defaults_Encrypted/Skins/") + f, "<skin/>");
  EXPECT_EQ(skin::Count_Total_Selectable_GUI_Skins(), 3);
}

}  // namespace

namespace {

// After the items are built the loader aligns the slider panels; panels that cannot be placed
// (here two that name each other) are reported as a "reposition" problem of the description.
TEST_F(SkinLoading, PanelsAreAlignedAfterTheBuildAndCirclesAreReported) {
  // P names Ref as its start reference. Ref's top edge lies 100 below the top, which is 200 from
  // the bottom in a 300-high view; P is 20 high, so its origin lands at y 180, with x taken over
  // as 200.
  const std::string panels =
      R"(<UIPanel id="Ref" zorder="1" x="200" y="100" w="80" h="40" xstart="200" ystart="100" xend="280" yend="140"/>)"
      R"(<UIPanel id="P" zorder="1" x="0" y="280" w="50" h="20" xstart="0" ystart="280" xend="50" yend="300" refidstart="Ref"/>)";
  Write_Skin("Defaults_Encrypted/Skins/Default/MultiMode/", skintest::Description(button + panels));
  EXPECT_TRUE(loader->Load_All_Supported_Skin_Panels_From_XML());
  EXPECT_TRUE(controller.alerts.empty()) << ::testing::PrintToString(controller.alerts);
  auto* tree = loader->Get_Main_Window_Ref()->skin_Fullsize[0].get();
  ASSERT_TRUE(tree);
  // A panel's key repeats its id in the group position, unlike the button's key.
  auto p = tree->Get_Window_Item_By_Key("UIPanel:P:P");
  ASSERT_TRUE(p);
  // Its top-left corner onto the reference's top-left corner (view coordinates).
  EXPECT_EQ(p->Get_Location_Rect(), (skin::Skin_Rect{200, 200 - 20, 50, 20}));

  // X refers to Y and Y back to X, so neither has a settled position to start from.
  const std::string circle =
      R"(<UIPanel id="X" zorder="1" x="0" y="0" w="10" h="10" xstart="0" ystart="0" xend="10" yend="10" refidstart="Y"/>)"
      R"(<UIPanel id="Y" zorder="1" x="50" y="50" w="10" h="10" xstart="50" ystart="50" xend="60" yend="60" refidstart="X"/>)";
  Write_Skin("Defaults_Encrypted/Skins/Default/MultiMode/", skintest::Description(button + circle));
  controller.alerts.clear();
  loader->Load_All_Supported_Skin_Panels_From_XML();
  // Must stop the test when the list is empty, because front() on an empty vector is undefined.
  ASSERT_FALSE(controller.alerts.empty());
  // rfind with start position 0 returns 0 only if the text begins with this prefix; what follows
  // the prefix is left open.
  EXPECT_EQ(controller.alerts.front().rfind("Resource file problem with self reposition definitions in main bundle: ", 0), 0u)
      << controller.alerts.front();
}

}  // namespace
