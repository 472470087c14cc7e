// First-run embedded updates: the registry export's records, the seeding of PRL receipts and images
// into the override area (read back by plistlib and found by the device lookup), the second run
// that does nothing, and the runs that stop early; the list this edition ships for the simulated
// 3G card.
#include "update_content/Embedded_Updates_Installer.h"

#include <gtest/gtest.h>

#include "foundation/Files.h"
#include "foundation/PropertyList.h"
#include "foundation/Strings.h"
#include "support/Receipts_Test_Support.h"
#include "update_content/Update_Manager_Receipts.h"

namespace update_content {
namespace {

using fnd::Value;

// The folder has the same relative place in the bundle's resources and under the override root, so
// one constant serves for shipping an image and for finding its copy. It ends in a slash because
// the file name is appended directly.
constexpr const char* kImages = "CrossPlatform_COMMON_APPDATA/PRL/unknown_vendor_unknown_model_unknown_version/";

// The export is read as UTF-16 text, so the test writes it that way. A failed encoding is recorded
// as a test failure and yields an empty text instead of dereferencing an empty optional.
std::string Utf16_With_Bom(const std::string& text) {
  auto bytes = fnd::encodeText(text, fnd::TextEncoding::UTF16);
  EXPECT_TRUE(bytes);
  return bytes ? fnd::stringOf(*bytes) : std::string();
}

// A file that cannot be read fails the test at this point, with its path in the message, but the
// caller carries on with whatever was read.
std::string File_Text(const std::string& path) {
  fnd::Bytes data;
  EXPECT_TRUE(fnd::files::readFile(path, data).ok) << path;
  return fnd::stringOf(data);
}

class Embedded_Updates : public ::testing::Test {
 protected:
  void SetUp() override {
    controller.version = "1.3.0.7";
    // The version folder matches the controller's version above. The closing slash matters, since
    // the tests append relative paths to the root without adding one.
    root = content_test::Private_System::Root() + "/shared/Series_A/Resources_Optional_Overrides/Version_1.3.0.7/";
    // The installer reaches the override area through the registry, so the registry has to name
    // the same root before an installer runs.
    registry.machine_Root = root;
    // Start-up has made the (empty) database before the seeding runs.
    database = Update_Manager_Receipts::Create_New_Storage_Path_If_Needed(root).value_or("");
    ASSERT_FALSE(database.empty());
  }
  void Ship_Export(const std::string& lines) {
    content_test::Write(bundle.Resources() + "/CrossPlatform_COMMON_APPDATA/PRL/PRLUpgrades.reg.txt", Utf16_With_Bom(lines));
  }
  // The content carries the version, so a copied image can be told apart from another one. The
  // file is named by the bare number, even where the export's record says PRL_101.prl.
  void Ship_Image(const std::string& version) { content_test::Write(bundle.Resources() + "/" + kImages + version + ".prl", "PRL" + version); }
  // The service hands out a pointer to the fixture's registry and captures the fixture itself, so
  // the returned installer must not outlive the test.
  Embedded_Updates_Installer Installer() {
    Embedded_Updates_Installer::Services services;
    services.Get_Update_Manager_Registry = [this] { return &registry; };
    return Embedded_Updates_Installer(services);
  }
  // Each call makes a new installer. A second Run therefore starts with a fresh done flag, and
  // only what is on disk can stop it. Phase 2 counts as done even when the seeding stopped early,
  // as the partial copy test relies on.
  void Run() {
    Embedded_Updates_Installer installer = Installer();
    installer.Copy_Files_to_Disk_First_Phase();
    installer.Copy_Files_to_Disk_Phase_2();
    EXPECT_TRUE(installer.Get_Phase_2_Done());
  }

  // Members are built in this order and destroyed in reverse, so the private system is there
  // before the others and goes last.
  content_test::Private_System system;
  receipts_test::Controller controller;
  content_test::Test_Bundle bundle;
  receipts_test::Fake_Registry registry;
  std::string root, database;
};

TEST_F(Embedded_Updates, the_first_run_seeds_receipts_and_images_and_a_second_run_does_nothing) {
  // The two records name their image differently, PRL_101.prl and 202.prl, and both come down to
  // the number. The header, blank and section lines yield no receipt.
  Ship_Export("REGEDIT4\r\n\r\n[HKEY\\PRL]\r\n\"Maker&M1&100\"=\"Enabled=1&Type=PRL&Files=PRL_101.prl\"\r\n"
              "\"Maker&M2&200\"=\"a&b&Files=202.prl\"\r\n");
  Ship_Image("101");
  Ship_Image("202");
  Run();
  EXPECT_TRUE(controller.Logged("Embedded_Updates_Installer : success"));
  auto leaves = receipts_test::Plistlib_Leaves(database);
  ASSERT_TRUE(leaves);
  // The list's key carries the running version in place of the placeholder that the converted text
  // holds. The number after it is the receipt's position, which follows the order in the export.
  const std::string receipt = "/CCS__1.3.0.7_PRL/0/";
  for (const std::string& leaf :
       {std::string("/CCS Good Check=bool:False"), std::string("/CCS Good Check Last Date=str:2007-01-01 12:00:00.1"),
        receipt + "CCS Install Package Identifier=str:PRL : Maker : M1 : 100 : 101",
        receipt + "CCS Install Result=bool:True", receipt + "CCS Install Server Date=str:2009-01-01 12:00:00.0",
        receipt + "CCS Extra Description Dictionary/holding_Tank_Location_01=str:" + root + kImages + "101.prl",
        receipt + "CCS Extra Description Dictionary/short_Description_01=str:Updates PRL from 100 to newer 101",
        std::string("/CCS__1.3.0.7_PRL/1/CCS Install Package Identifier=str:PRL : Maker : M2 : 200 : 202")})
    EXPECT_TRUE(leaves->count(leaf)) << leaf;
  // The receipt points into the override area and not into the bundle, so the image has to be
  // there as well.
  EXPECT_EQ(File_Text(root + kImages + "101.prl"), "PRL101");

  auto receipts = Update_Manager_Receipts::Init_With_Path(database);
  Value ready;
  // The lookup says "maker" while the receipt holds "Maker", so the maker's name is matched
  // without regard to case.
  ASSERT_TRUE(receipts->Get_CCS_Update_Ready_For_Device(19, "maker", "M1", "100", &ready));
  EXPECT_EQ(ready["CCS Extra Description Dictionary"]["newrevision"].toString(), "101");
  // The answer and the value say different things. The call returns true because the seeded entry
  // exists, and the value is false because no good check has happened. Starting with true shows
  // that the false was read.
  bool had = true;
  EXPECT_TRUE(receipts->Get_Preference_Had_CCS_Good_Check(&had, nullptr));
  EXPECT_FALSE(had);

  const std::string before = File_Text(database);
  controller.lines.clear();
  Run();
  EXPECT_EQ(File_Text(database), before);
  // The whole log is compared, so the second run may say nothing beyond the skip note. What stops
  // it is the history that the first run left in the database.
  EXPECT_EQ(controller.lines,
            std::vector<std::string>{"note: embedded device updates (prl or firmware) stage skipped (ccs history exists already)"});
}

// The same installer is used throughout. Phase 2 does nothing until the first phase has run, and
// without a controller it returns without marking itself done, so a later call can still do the
// work.
TEST_F(Embedded_Updates, nothing_runs_before_the_first_phase_or_without_a_controller_and_only_once) {
  Ship_Export("x\r\ny\r\n\"Maker&M1&100\"=\"a&b&Files=101.prl\"\r\n");
  Ship_Image("101");
  Embedded_Updates_Installer installer = Installer();
  installer.Copy_Files_to_Disk_Phase_2();
  EXPECT_FALSE(installer.Get_Phase_2_Done());
  installer.Copy_Files_to_Disk_First_Phase();
  app::Set_Tarvel_CM_App_Delegate(nullptr);
  installer.Copy_Files_to_Disk_Phase_2();
  EXPECT_FALSE(installer.Get_Phase_2_Done());
  // The fixture's controller is put back, and the same installer then completes phase 2 without
  // repeating the first phase.
  app::Set_Tarvel_CM_App_Delegate(&controller);
  installer.Copy_Files_to_Disk_Phase_2();
  EXPECT_TRUE(installer.Get_Phase_2_Done());
  // Emptying the database removes the history that would stop a new installer. If the next call
  // still seeds nothing, the installer's own done flag is what held it back.
  ASSERT_TRUE(fnd::plist::writeFile(database, Value(Value::Dictionary{})).ok);
  installer.Copy_Files_to_Disk_Phase_2();
  EXPECT_EQ(File_Text(database).find("CCS Good Check"), std::string::npos);
}

// A record needs a value name of three fields, a value of 3 to 11 fields, a Files= entry ending in
// lower-case .prl and an image in the bundle. In the field count case, 12 and 2 fields are dropped
// and 11 are accepted. A refused record does not end the conversion: the good one after it still
// comes through.
TEST_F(Embedded_Updates, the_registry_export_yields_only_well_formed_records_with_an_image) {
  Ship_Image("101");
  Ship_Image("303");
  struct Case {
    const char* name;
    std::string lines;
    std::vector<std::string> identifiers;
    // Lines that must appear. An empty list is a demand too: that case may not log any line
    // containing ERROR, although some of its records are dropped.
    std::vector<std::string> logged;
  } cases[] = {
      {"a Files= field without .prl after a good line",
       "h\r\n\"A&M&1\"=\"a&b&Files=101.prl\"\r\n\"A&M&2\"=\"a&b&Files=303.PRL\"\r\n",
       {"PRL : A : M : 1 : 101"},
       {}},
      {"a value name of four fields",
       "h\r\n\"A&M&1&X\"=\"a&b&Files=101.prl\"\r\n\"A&M&3\"=\"a&b&Files=x303.prl\"\r\n",
       {"PRL : A : M : 3 : 303"},
       {"Copy_Windows_PRL_Reg_Into_CCS_Mac_Plist : Unexpected data (model not in 3 parts)"}},
      {"values of 12 and of 2 fields", "h\r\n\"A&M&1\"=\"1&2&3&4&5&6&7&8&9&10&11&Files=101.prl\"\r\n\"A&M&2\"=\"a&Files=101.prl\"\r\n"
       "\"A&M&3\"=\"1&2&3&4&5&6&7&8&9&10&Files=101.prl\"\r\n",
       {"PRL : A : M : 3 : 101"},
       {}},
      {"lines separated by LF only", "h\n\"A&M&1\"=\"a&b&Files=101.prl\"\nx\n", {"PRL : A : M : 1 : 101"}, {}},
      {"an image the bundle lacks", "h\r\n\"A&M&1\"=\"a&b&Files=999.prl\"\r\n\r\n",
       {},
       {"======================== WARNING ====================", "ERROR : auto update PRL file missing for =  A :: M :: 1 -> 999 !!!",
        "Either repair the prl list, or add the file. PRL request ignored for item.",
        "======================== WARNING ===================="}},
      {"only two lines", "h\r\n\"A&M&1\"=\"a&b&Files=101.prl\"",
       {},
       {"ERROR ! Convert_Windows_PRL_Reg_Into_CCS_Mac_Plist : no initialization prl installation setup !!! error code = 30 "
        "**************"}},
  };
  // The export lies outside the bundle here because the path is an argument. The images are still
  // looked up in the bundle, which is why 101 and 303 are shipped above.
  const std::string path = content_test::Private_System::Root() + "/export.reg.txt";
  for (const Case& c : cases) {
    content_test::Write(path, Utf16_With_Bom(c.lines));
    controller.lines.clear();
    Embedded_Updates_Installer installer = Installer();
    auto text = installer.Copy_Windows_PRL_Reg_Into_CCS_Mac_Plist(path);
    std::vector<std::string> identifiers;
    // A conversion that fails gives no text. The identifiers then stay empty, and the comparison
    // below covers failure and an empty list alike.
    if (text) {
      Value root;
      ASSERT_TRUE(fnd::plist::parse(fnd::bytesOf(*text), root).ok) << c.name;
      // The key still contains the version placeholder, since this step returns the text before
      // the running version is filled in.
      for (const Value& receipt : *root["CCS__$$Bundle_Internal_Version_PRL"].array())
        identifiers.push_back(receipt["CCS Install Package Identifier"].toString());
    }
    EXPECT_EQ(identifiers, c.identifiers) << c.name;
    for (const std::string& line : c.logged) EXPECT_TRUE(controller.Logged(line)) << c.name << ": " << line;
    if (c.logged.empty())
      for (const std::string& line : controller.lines) EXPECT_EQ(line.find("ERROR"), std::string::npos) << c.name << ": " << line;
  }
}

// The database is XML, so a maker such as A<b> has to be escaped when the receipt is written as
// text. Unescaped, it would open an element and the file could not be parsed. Reading it back must
// give the plain name again.
TEST_F(Embedded_Updates, names_with_markup_characters_keep_the_database_readable) {
  Ship_Export("h\r\n\"A<b>&M&1\"=\"a&b&Files=101.prl\"\r\n\r\n");
  Ship_Image("101");
  Run();
  auto leaves = receipts_test::Plistlib_Leaves(database);
  ASSERT_TRUE(leaves);
  EXPECT_TRUE(leaves->count("/CCS__1.3.0.7_PRL/0/CCS Install Package Identifier=str:PRL : A<b> : M : 1 : 101"));
}

// The translation happens before the receipt is stored, so the later lookup finds the device by
// the translated model and not by the W1 of the export.
TEST_F(Embedded_Updates, device_names_are_translated_when_the_device_manager_knows_them) {
  Ship_Export("h\r\n\"Win Maker&W1&1\"=\"a&b&Files=101.prl\"\r\n\r\n");
  Ship_Image("101");
  Embedded_Updates_Installer::Services services;
  services.Get_Update_Manager_Registry = [this] { return &registry; };
  // Both names are passed by reference and may be rewritten in place. This one changes the model
  // and leaves the maker, so the log line shows one old and one new name.
  services.convertWindowsDeviceNamesToMac = [](std::string& name, std::string& model) {
    model = "Mac W1";
    return true;
  };
  Embedded_Updates_Installer installer(services);
  installer.Copy_Files_to_Disk_First_Phase();
  installer.Copy_Files_to_Disk_Phase_2();
  EXPECT_TRUE(controller.Logged("PRL to update (actual Mac name) =  Win Maker :: Mac W1"));
  Value ready;
  EXPECT_TRUE(Update_Manager_Receipts::Init_With_Path(database)->Get_CCS_Update_Ready_For_Device(19, "Win Maker", "Mac W1", "1", &ready));
}

TEST_F(Embedded_Updates, an_earlier_partial_copy_stops_the_seeding_on_every_run) {
  Ship_Export("h\r\n\"A&M&1\"=\"a&b&Files=101.prl\"\r\n\r\n");
  Ship_Image("101");
  // The folder alone, without an image in it, is enough to make the copy fail, because the copy
  // does not merge into an existing destination.
  ASSERT_TRUE(fnd::files::createDirectories(root + "CrossPlatform_COMMON_APPDATA/PRL").ok);
  // The failed run leaves the folder in place and writes no history. The second run therefore gets
  // past the history check and stops at the same copy again.
  for (int run = 0; run < 2; ++run) {
    controller.lines.clear();
    Run();
    EXPECT_TRUE(controller.Logged("Error : Reset_Permissions_For_Unknown_Number_Of_Files : failed 'copyPath' items '" + root +
                                  "CrossPlatform_COMMON_APPDATA/PRL' (probably existed)"));
    EXPECT_EQ(File_Text(database).find("CCS Good Check"), std::string::npos);
  }
}

// A ready database text in the bundle is used in place of an export, and none is shipped here. The
// text is built with the installer's own header, record and footer steps, in that order, so the
// missing placeholder is what sets it apart from an accepted one.
TEST_F(Embedded_Updates, a_ready_text_without_the_resources_placeholder_seeds_nothing) {
  std::string text;
  Embedded_Updates_Installer::Add_Header_To_Output(&text);
  Embedded_Updates_Installer::Add_Record_To_Output(&text, "A", "M", "1", "101");
  Embedded_Updates_Installer::Add_Footer_To_Output(&text);
  // Every use of the placeholder turns into a fixed folder, so there is nothing left to point at
  // the override area.
  fnd::replaceAll(text, "$$Macintosh_Resources", "/fixed/");
  content_test::Write(bundle.Resources() + "/CrossPlatform_COMMON_APPDATA/PRL/Embedded_Updates_Database.plist", text);
  Ship_Image("101");
  Run();
  EXPECT_EQ(File_Text(database).find("CCS Good Check"), std::string::npos);
  // The refusal comes before the copying: neither the receipts nor the images arrive.
  EXPECT_FALSE(fnd::files::exists(root + kImages + "101.prl"));
}

// This one reads the real bundle instead of a built one. AIRDECK_BUNDLE_DIR must be set, because a
// std::string cannot be made from a null pointer.
TEST(Embedded_Updates_Shipped, the_bundle_brings_the_simulated_card_from_its_prl_to_the_next) {
  content_test::Private_System system;
  receipts_test::Controller controller;
  fnd::Bundle::setMainBundlePath(std::getenv("AIRDECK_BUNDLE_DIR"));
  // Empty services are enough, since the conversion is called directly and neither phase runs.
  // Without a name translation the identifiers keep the names of the export.
  Embedded_Updates_Installer installer{Embedded_Updates_Installer::Services{}};
  const std::string folder = std::string(std::getenv("AIRDECK_BUNDLE_DIR")) + "/Contents/Resources/CrossPlatform_COMMON_APPDATA/PRL/";
  auto text = installer.Copy_Windows_PRL_Reg_Into_CCS_Mac_Plist(folder + "PRLUpgrades.reg.txt");
  // The main bundle path is shared by the whole process. It is reset before the first ASSERT, so a
  // failure below cannot leave it set for other tests.
  fnd::Bundle::setMainBundlePath("");
  ASSERT_TRUE(text);
  Value root;
  ASSERT_TRUE(fnd::plist::parse(fnd::bytesOf(*text), root).ok);
  std::vector<std::string> identifiers;
  for (const Value& receipt : *root["CCS__$$Bundle_Internal_Version_PRL"].array())
    identifiers.push_back(receipt["CCS Install Package Identifier"].toString());
  // The simulated card: "Sierra Wireless, Inc.", model MC5725 (AC597E by product id), PRL 51021.
  EXPECT_EQ(identifiers, (std::vector<std::string>{"PRL : Sierra Wireless, Inc. : MC5725 : 51021 : 51022",
                                                   "PRL : Sierra Wireless, Inc. : AC597E : 51021 : 51022"}));
  // The image names its own version where the card reads it: a 16-bit size, then the version.
  fnd::Bytes image;
  ASSERT_TRUE(fnd::files::readFile(folder + "unknown_vendor_unknown_model_unknown_version/51022.prl", image).ok);
  // The four bytes read below must exist, and ASSERT stops the test before a shorter image would
  // be indexed past its end.
  ASSERT_GE(image.size(), 4u);
  EXPECT_EQ((image[0] << 8) | image[1], static_cast<int>(image.size()));
  // Both numbers have the high byte first. 51022 is 0xC74E, so the bytes are 0xC7 and 0x4E: 199 *
  // 256 + 78 = 51022.
  EXPECT_EQ((image[2] << 8) | image[3], 51022);
}

}  // namespace
}  // namespace update_content
