/*
 * Checks where resource files and translated strings are found: an override area in shared
 * storage, kept per version, comes before the bundle's own files. The fixture gives each test an
 * empty root folder, prefers French and records what the code logs. Storage has to exist before
 * init_With_Version can succeed, and the override path is known only after it, so the tests create
 * storage, initialize and then write overrides. The string test also goes through
 * Controller_Logging, which turns a missing text into a placeholder and a log entry.
 */
#include "app_services/Resource_Path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app_services/Controller_Logging.h"
#include "controller_api/Controller_Services.h"
#include "controller_api/tests/support/Controller_Role_Defaults.h"
#include "foundation/Bundle.h"
#include "foundation/Files.h"
#include "settings_and_logs/File_Kind_Locations.h"
#include "settings_and_logs/Flushing_Text_Logs.h"
#include "settings_and_logs/Global_Shared_Registry_Helper_Code.h"
#include "support/Test_Bundle.h"

using namespace app;

namespace {

// Records the controller's debug lines.
struct Lines_Controller : Controller_Services_Defaults {
  // Registers itself as the application delegate for as long as it lives, and the destructor
  // clears the pointer so that no dead object stays registered. As a fixture member it is in place
  // before SetUp and until after TearDown.
  Lines_Controller() { Set_Tarvel_CM_App_Delegate(this); }
  ~Lines_Controller() override { Set_Tarvel_CM_App_Delegate(nullptr); }
  void Log_Error(const std::string& message, const std::string& module) override { lines.push_back(message); }
  // The caller gets a pointer into this object and must not delete it.
  sal::File_Kind_Locations* Get_Update_Manager_Registry() override { return &locations; }
  std::vector<std::string> lines;
  sal::Default_File_Kind_Locations locations;
};

// The development region makes English.lproj the fallback for strings that the preferred language
// lacks.
fnd::Value::Dictionary Info() {
  fnd::Value::Dictionary info;
  info["CFBundleExecutable"] = fnd::Value("airdeck");
  info["CFBundleDevelopmentRegion"] = fnd::Value("English");
  info["Product_Eternal_Preferred_Client"] = fnd::Value("airdeck");
  return info;
}

class Resources : public ::testing::Test {
 protected:
  void SetUp() override {
    // AIRDECK_TEST_BINARY_DIR must be set, since a std::string cannot be made from a null pointer.
    // The process id keeps test processes that run at the same time out of each other's folders.
    root = std::string(std::getenv("AIRDECK_TEST_BINARY_DIR")) + "/test-roots/resources-" + std::to_string(::getpid());
    // Clears what an earlier process with the same id may have left behind.
    fnd::files::removeTree(root);
    ASSERT_TRUE(fnd::files::createDirectories(root).ok);
    ::setenv("AIRDECK_ROOT", root.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root + "/home-share").c_str(), 1);
    fnd::Bundle::setPreferredLanguages({"fr"});
  }
  void TearDown() override {
    // The preferred languages are a static setting that outlives the fixture, so they are reset
    // for the tests that follow.
    fnd::Bundle::setPreferredLanguages({});
    fnd::files::removeTree(root);
  }
  // Kept out of SetUp because one check needs storage to be absent. It uses EXPECT, as
  // GoogleTest's ASSERT macros cannot be used in a function that returns a value.
  std::string Make_Storage() {
    std::string folder;
    EXPECT_TRUE(sal::Global_Shared_Registry_Helper_Code::Create_New_Shared_Registry_Directory_And_Get_Path(
        &folder, sal::Global_Shared_Registry_Helper_Code::kApplicationSupport));
    return folder;
  }
  // Creates the parent folders first, taking everything before the last slash, so the path must
  // contain one.
  static void Write(const std::string& path, const std::string& text) {
    ASSERT_TRUE(fnd::files::createDirectories(path.substr(0, path.rfind('/'))).ok);
    ASSERT_TRUE(fnd::files::writeAtomically(path, fnd::bytesOf(text)).ok);
  }
  std::string root;
  Lines_Controller controller;
};

}  // namespace

TEST_F(Resources, PathsPreferTheOverrideOfThisVersion) {
  app::testing::Test_Bundle bundle("resource-paths", Info());
  bundle.write("skins/config.xml", "bundle");
  // A separate object, asked before Make_Storage has run: without the shared folder the
  // initialization reports failure.
  Resource_Path missing_Storage;
  EXPECT_FALSE(missing_Storage.init_With_Version("1.3"));

  std::string storage = Make_Storage();
  Resource_Path resources;
  ASSERT_TRUE(resources.init_With_Version("1.3"));
  // The path ends in a slash, which is why the tests below append names to it directly.
  EXPECT_EQ(resources.Get_Resource_Override_Str(), storage + "/Series_A/Resources_Optional_Overrides/Version_1.3/");
  // Nothing in the override area: the bundle's path, existing or not.
  EXPECT_EQ(resources.Get_Resource_Path(std::string("skins/"), std::string("/config.xml")),
            bundle.resources() + "/skins/config.xml");
  EXPECT_EQ(resources.Get_Resource_Path(std::string("skins"), std::string("absent.xml")),
            bundle.resources() + "/skins/absent.xml");
  // With neither folder nor name the result is the resources folder itself, without a slash at the
  // end.
  EXPECT_EQ(resources.Get_Resource_Path(std::nullopt, std::nullopt), bundle.resources());
  // An override for another version is ignored; one for this version wins.
  Write(storage + "/Series_A/Resources_Optional_Overrides/Version_1.2/skins/config.xml", "old");
  EXPECT_EQ(resources.Get_Resource_Path(std::string("skins"), std::string("config.xml")),
            bundle.resources() + "/skins/config.xml");
  Write(resources.Get_Resource_Override_Str() + "skins/config.xml", "override");
  // The same object finds the override although it was written after initialization and after
  // earlier lookups of the same file, so a path is looked up anew on each call.
  EXPECT_EQ(resources.Get_Resource_Path(std::string("skins/"), std::string("/config.xml")),
            resources.Get_Resource_Override_Str() + "skins/config.xml");
  // Doubled slashes are repaired and reported; backslashes only reported.
  controller.lines.clear();
  // The C++ literal holds a single backslash. The doubled slash in "a//b" is reduced to one, while
  // the backslash stays in the result.
  auto repaired = resources.Get_Resource_Path(std::string("a//b"), std::string("c\\d"));
  EXPECT_EQ(repaired, bundle.resources() + "/a/b/c\\d");
  ASSERT_EQ(controller.lines.size(), 2u);
  // Searching from the end with position 0 can match only at the start, so this tests a prefix;
  // the path that follows differs from run to run.
  EXPECT_EQ(controller.lines[0].rfind("****WARNING : Get_Resource_Path : multiple / found in path. Will repair = '", 0), 0u);
  EXPECT_EQ(controller.lines[1].rfind("****WARNING : Get_Resource_Path : \\ found in path . NEEDS REPAIR = '", 0), 0u);

  bundle.write("icon.png", "png");
  EXPECT_EQ(resources.pathForResource("icon", "png"), bundle.resources() + "/icon.png");
  Write(resources.Get_Resource_Override_Str() + "icon.png", "new");
  // The override wins here too, and pathForImageResource below finds the same file from the full
  // name with its suffix.
  EXPECT_EQ(resources.pathForResource("icon", "png"), resources.Get_Resource_Override_Str() + "icon.png");
  EXPECT_EQ(resources.pathForImageResource("icon.png"), resources.Get_Resource_Override_Str() + "icon.png");
  EXPECT_EQ(Resource_Path::Validate_File_Path(bundle.resources()), std::nullopt);
}

TEST_F(Resources, StringTablesSearchOrderAndMultilanguageTexts) {
  app::testing::Test_Bundle bundle("resource-strings", Info());
  // Each text names the table it comes from. k_Both stands in the English and the French table,
  // k_Dev only in the English one, so the lookups below show which table was asked first.
  bundle.write("English.lproj/Localizable.strings", "\"k_Dev\" = \"dev bundle\";\n\"k_Both\" = \"dev bundle\";\n");
  bundle.write("fr.lproj/Localizable.strings", "\"k_Both\" = \"fr bundle\";\n\"k_Fr\" = \"fr bundle\";\n");
  bundle.write("English.lproj/Custom_Localizable.strings",
               "\"k_Custom\" = \"custom\";\n\"k_Placeholder\" = \"No translation (missing message)\";\n");
  bundle.write("English.lproj/InfoPlist.strings", "\"k_Vendor\" = \"Made by %@\";\n");
  std::string storage = Make_Storage();
  Resource_Path resources;
  ASSERT_TRUE(resources.init_With_Version("1.3"));
  Write(resources.Get_Resource_Override_Str() + "fr.lproj/Localizable.strings", "\"k_Fr\" = \"fr override\";\n");

  // The table name is given in lower case and still finds Localizable. The override beats the
  // bundle's French text, which beats the English one.
  EXPECT_EQ(resources.localizedStringForKey("k_Fr", "v", std::string("localizable"), false), "fr override");
  EXPECT_EQ(resources.localizedStringForKey("k_Both", "v", std::string("Localizable"), false), "fr bundle");
  EXPECT_EQ(resources.localizedStringForKey("k_Dev", "v", std::string("Localizable"), false), "dev bundle");
  EXPECT_EQ(resources.localizedStringForKey("k_None", "v", std::string("Localizable"), false), std::nullopt);
  // The last argument decides what a missing key gives: the passed value "v" when true, nothing
  // when false.
  EXPECT_EQ(resources.localizedStringForKey("k_None", "v", std::string("Localizable"), true), "v");
  EXPECT_EQ(resources.localizedStringForKey("k_None", "v", std::string("Other"), false), std::nullopt);

  sal::Diagnostics_Logs debug_Log;
  Controller_Logging logging;
  logging.Set_Resource_Path(&resources);
  logging.Set_Diagnostics_Logs(&debug_Log);
  // Emptied so that the check two lookups later covers only these successful ones.
  controller.lines.clear();
  EXPECT_EQ(logging.Get_Multilanguage_String("k_Custom"), "custom");
  EXPECT_EQ(logging.Get_Multilanguage_String("k_Fr"), "fr override");
  EXPECT_TRUE(controller.lines.empty());
  // The key exists, but its text is the "No translation" filler, which counts as missing just like
  // the absent key after it.
  EXPECT_EQ(logging.Get_Multilanguage_String("k_Placeholder"), "#####");
  EXPECT_EQ(logging.Get_Multilanguage_String("k_Missing"), "#####");
  // Entries are buffered, so they must be flushed before the file is read.
  debug_Log.Flush_Debug_Log_Buffer();
  fnd::Bytes bytes;
  ASSERT_TRUE(fnd::files::readFile(*debug_Log.Main_File_Path(), bytes).ok);
  std::string text = fnd::stringOf(bytes);
  EXPECT_NE(text.find(" -  Error : Missing string from conversion table plist : k_Placeholder\n"), std::string::npos);
  EXPECT_NE(text.find(" -  Error : Missing string from conversion table plist : k_Missing\n"), std::string::npos);
  // Strings that were found leave no trace in the log.
  EXPECT_EQ(text.find("k_Custom"), std::string::npos);
  // The vendor name replaces the %@ of the text, and here it comes out as "Unknown".
  EXPECT_EQ(logging.Get_Multilanguage_String_Insert_Vender_Name("k_Vendor"), "Made by Unknown");

  // Without a resource object the main bundle answers the same tables.
  Controller_Logging plain;
  EXPECT_EQ(plain.Get_Multilanguage_String("k_Both"), "fr bundle");
  EXPECT_EQ(plain.Get_Multilanguage_String("k_Custom"), "custom");
}

TEST_F(Resources, DevelopmentLanguagePreferredLoadsOnlyDevelopmentTables) {
  app::testing::Test_Bundle bundle("resource-english", Info());
  bundle.write("English.lproj/Localizable.strings", "\"k\" = \"english\";\n");
  Make_Storage();
  Resource_Path resources;
  ASSERT_TRUE(resources.init_With_Version("1"));
  // The preferred language now equals the development region. Its tables must not be loaded a
  // second time as preferred ones, so pref stays empty.
  fnd::Bundle::setPreferredLanguages({"English"});
  std::optional<fnd::StringsTable> dev, dev_Override, pref, pref_Override;
  resources.Initialize_String_Dictionary("Localizable", &dev, &dev_Override, &pref, &pref_Override);
  EXPECT_TRUE(dev);
  // Storage exists but holds no override file, and that leaves the table without a value.
  EXPECT_FALSE(dev_Override);
  EXPECT_FALSE(pref);
  EXPECT_FALSE(pref_Override);
}
