// The default content files of this edition, as the build enciphers them into the bundle: they
// decipher back to the plain sources, every one passes its parser, and the feature file answers the
// values the main road reads.
#include <gtest/gtest.h>

#include "support/Content_Test_Support.h"
#include "update_content/Update_Manager_Registry.h"

using namespace update_content;

namespace {

// Runs the registry against the built bundle instead of a temporary one. AIRDECK_BUNDLE_DIR and
// AIRDECK_TEST_SOURCE_DIR must both be set by whoever starts the tests, because getenv gives null
// for an unset variable and a std::string can't be built from that.
class Default_Content_Files : public ::testing::Test {
 protected:
  void SetUp() override {
    fnd::Bundle::setMainBundlePath(std::getenv("AIRDECK_BUNDLE_DIR"));
    registry.Setup_Update_Manager_Registry(&owner);
  }
  // The main bundle path is set on the class, not on an object, so it would outlive this fixture
  // and reach later tests in the same process.
  void TearDown() override { fnd::Bundle::setMainBundlePath(""); }

  static std::string Source_Folder() {
    return std::string(std::getenv("AIRDECK_TEST_SOURCE_DIR")) + "/resources/content/CrossPlatform_COMMON_APPDATA";
  }
  static std::string Bundle_Folder() {
    return std::string(std::getenv("AIRDECK_BUNDLE_DIR")) + "/Contents/Resources/CrossPlatform_COMMON_APPDATA";
  }

  content_test::Private_System system;
  content_test::Recording_Controller controller;
  content_test::Fake_Owner owner;
  Update_Manager_Registry registry;
};

// The file list is taken from the source folder, so a newly added content file is covered without
// touching the test. Each source must have a built twin of the same name plus ".rc4".
TEST_F(Default_Content_Files, DecipheringTheBuiltCopiesGivesBackThePlainSources) {
  std::vector<std::string> sources;
  ASSERT_TRUE(fnd::files::enumerate(Source_Folder(), false, sources));
  // Without this check an empty folder would let the loop run zero times and the test pass.
  ASSERT_FALSE(sources.empty());
  for (const std::string& name : sources) {
    SCOPED_TRACE(name);
    fnd::Bytes plain, enciphered;
    ASSERT_TRUE(fnd::files::readFile(Source_Folder() + "/" + name, plain));
    ASSERT_TRUE(fnd::files::readFile(Bundle_Folder() + "/" + name + ".rc4", enciphered));
    // Catches a build step that only copies and renames the file.
    EXPECT_NE(enciphered, plain);
    EXPECT_EQ(sal::Decrypt_ARC4_With_Password(enciphered, Get_Resource_Password(), true), plain);
    // Only the enciphered form is shipped.
    EXPECT_FALSE(fnd::files::exists(Bundle_Folder() + "/" + name));
  }
}

// Reload answers true only when the kind's parser takes the document, so a default file that
// breaks a structural rule fails here under its kind's name.
TEST_F(Default_Content_Files, EveryDefaultCopyIsAcceptedByItsParser) {
  for (Supported_File_Enum kind : {28, 34, 32, 33, 29, 30, 35}) {
    SCOPED_TRACE(Supported_File_Enum_Name(kind));
    EXPECT_TRUE(registry.Reload_Encrypted_File_From_Best_Cache(kind));
  }
  // The parsers log some values they read. Checking these lines ties the test to the dates and
  // figures in the default files, so editing those means editing the expectations too. The log is
  // not cleared between kinds, which lets both be checked after the loop.
  EXPECT_TRUE(controller.Logged(
      "Get 'profiles' ->'profile' type='WIMAX' -> 'network' -> update date = 2026-12-01 00:00:00.000, center frequency = 2506000"));
  EXPECT_TRUE(controller.Logged("Get 'gprs' ->'network' id='owner' -> '1' ; =  update date = 2026-12-01 00:00:00.000, dialnum = *99#"));
}

TEST_F(Default_Content_Files, FeatureQueriesAnswerTheValuesTheMainRoadReads) {
  ASSERT_TRUE(registry.Reload_Encrypted_File_From_Best_Cache(28));
  // Common start of the paths; each case adds the feature id and the rest, as in "Update ::setting
  // :>id :=UpdateInterval ::value".
  const std::string setting = "fm ::group ::feature :>id :=";
  struct Case {
    const char* path;
    const char* value;
  };
  // Values are compared as text, so "1.0" and "1" would differ and '%s' stays unexpanded. An empty
  // expected value means the setting exists but holds no text, which is not the same as no answer.
  // The last path selects one value among the setting's children by its id.
  const Case cases[] = {
      {"Update ::setting :>id :=UpdateInterval ::value", "604800"},
      {"Update ::setting :>id :=UpdateStyle ::value", "Auto"},
      {"HelpAbout ::setting :>id :=SupportPhoneNumber ::value", "1-800-555-0142"},
      {"WiMax ::setting :>id :=SigStrWeightingFactor ::value", "1.0"},
      {"WiMax ::setting :>id :=CustomerPreferredTechName ::value", "Ostro 4G"},
      {"WiMax ::setting :>id :=AutoConnect.MinCinr ::value", "-3"},
      {"WiMax ::setting :>id :=DualMode.Cdma.MinRssi ::value", "-105"},
      {"WiMAX ::setting :>id :=AuthTimeout", "30000"},  // milliseconds
      {"WiMax ::setting :>id :=LowPowerScanModeEnabled", "false"},
      {"WiMax ::setting :>id :=EnableWimaxRoamingFeature", "false"},
      {"WiMax ::setting :>id :=CongestionType ::value", "1"},
      {"WWAN ::setting :>id :=GPRSReadyStatusText ::value", "Ready to connect to '%s'"},
      {"WWAN ::setting :>id :=GPRSConnectedStatusText ::value", "Connected to '%s'"},
      {"WWAN ::setting :>id :=NoDeviceMessage ::value", "Please insert your Ostrowave modem"},
      {"General ::setting :>id :=AdvertisementRefreshRate", "0"},
      {"General ::setting :>id :=UpdateAdvertisementAreaOnConnectDisconnect", "false"},
      {"General ::setting :>id :=AdvertiseHTML.ENC", ""},
      {"AppLauncher ::setting :>id :=FeatureSupported", "true"},
      {"DSA ::setting :>id :=ActivationSupportedDevices ::value :>id :=OstroWave U300", "U300"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(registry.Get_Feature(setting + c.path), c.value);
  }
  // The signal-bar tables: one child per bar, the first comma field the threshold.
  for (const char* table : {"CINRLookupTable", "RSSILookupTable"}) {
    SCOPED_TRACE(table);
    auto node = registry.Get_Feature_Node(setting + "WiMAX ::setting :>id :=" + table);
    // The count below dereferences the node, so a table that isn't found must stop the test here.
    ASSERT_TRUE(node);
    EXPECT_EQ(node->count(), 6);
  }
  std::uint32_t service = 0;
  // Two steps lead to the address: the displayed name is turned into the real key, and the
  // registry then looks up the root URL under that key. The result is a template, still holding
  // its $Latitude placeholder.
  auto key = Update_Manager_Registry::Get_Feature_GPS_Real_Key_For_Name_Key("Google Internet Maps", &service);
  ASSERT_TRUE(key);
  auto url = registry.Get_Feature_GPS_Root_URL_For_Name(*key);
  ASSERT_TRUE(url);
  EXPECT_NE(url->find("$Latitude"), std::string::npos);
}

TEST_F(Default_Content_Files, TheDrawersEmberHallEntryCarriesItsUrlTemplate) {
  // The drawer lookups read the tree of kind 32, so it has to be loaded before either of them is
  // asked.
  ASSERT_TRUE(registry.Reload_Encrypted_File_From_Best_Cache(32));
  auto entry = registry.Get_Drawer_Icon_Default_For_Named_Feature("Ember Hall");
  EXPECT_NE(entry["params"].toString().find("$Latitude"), std::string::npos);
  // The same defaults can be reached by position, which is passed as text, not as a number.
  EXPECT_EQ(registry.Get_Drawer_Icon_Default_For_Position("1")["name"].toString(), "Web Browser");
}

}  // namespace
