// The update library loader: built-in classes first, plug-in bundles from the user's folder and the
// application's PlugIns folder accepted by the versions of their Info.plist, and the version
// conversions.
#include <gtest/gtest.h>

#include "foundation/PropertyList.h"
#include "foundation/RunLoop.h"
#include "update_client/Update_Manager_Bundle_Loader.h"
#include "update_client/Update_Manager_Support_CCS_Trees.h"
#include "update_client/tests/support/Update_Client_Test_Support.h"

using namespace update_client;
using Loader = Update_Manager_Bundle_Loader;

namespace {

TEST(Version_Numbers, DottedVersionsOfEightBitPartsConvertOnlyWhenWellFormed) {
  const std::pair<const char*, std::optional<std::uint32_t>> cases[] = {
      {"1.3.16.0", 0x01031000}, {"255.255.255.255", 0xFFFFFFFF}, {"001.3.16.9", 0x01031009}, {"1.3.16", std::nullopt},
      {"1.3.256.0", std::nullopt}, {"1..3.0", std::nullopt},       {"1.3.16.0.1", std::nullopt}, {"1.3.16.a", std::nullopt},
      {"1.3.1000.0", std::nullopt}, {"", std::nullopt},              {"1.3.16.0 ", std::nullopt}, {"1.3.16.", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    // The 77 shows that a refused string still writes the output: it must become 0, not keep its
    // earlier value.
    std::uint32_t value = 77;
    EXPECT_EQ(Loader::Convert_Version_String_To_Integer(text, &value), expected.has_value()) << text;
    EXPECT_EQ(value, expected.value_or(0)) << text;
  }
}

TEST(Version_Numbers, ProductVersionsOfSixteenBitPartsConvertBothWays) {
  std::uint64_t value = 0;
  ASSERT_TRUE(Loader::Convert_Version_String_To_Integer_64("1.3.16.0", &value));
  EXPECT_EQ(value, 0x0001000300100000ull);
  // 16384 would fit in sixteen bits and is refused all the same, so the first part has a tighter
  // limit than its field. In the third refusal it is the last part, 99999, that exceeds 65535.
  EXPECT_FALSE(Loader::Convert_Version_String_To_Integer_64("16384.0.0.0", &value));
  EXPECT_FALSE(Loader::Convert_Version_String_To_Integer_64("123456.0.0.0", &value));
  EXPECT_FALSE(Loader::Convert_Version_String_To_Integer_64("16383.0.0.99999", &value));
  std::string text;
  ASSERT_TRUE(Loader::Convert_Integer_64_To_Version_String(0x0001000300100000ull, &text, 2, 2, 3, 4));
  EXPECT_EQ(text, "01.03.016.0000");
  ASSERT_TRUE(Loader::Convert_Integer_64_To_Version_String(0x0001000300100000ull, &text, 0, 0, 0, 0));
  EXPECT_EQ(text, "1.3.16.0");
  EXPECT_FALSE(Loader::Convert_Integer_64_To_Version_String(1, nullptr, 0, 0, 0, 0));
  EXPECT_EQ(Loader::Get_Padding_Template(3), "%03d");
  // A width of 6 gets the plain template, without padding, instead of an error.
  EXPECT_EQ(Loader::Get_Padding_Template(6), "%d");
}

// The version has to be in the dictionary before the bundle is built, because the fixture passes
// it to the bundle's constructor.
fnd::Value::Dictionary Application_Info(const std::string& version) {
  fnd::Value::Dictionary info = content_test::Test_Bundle::Default_Info();
  info["Bundle_Internal_Version"] = fnd::Value(version);
  return info;
}

// The member order matters. The manager is built from the loop's address and from factories that
// use built_In and made, so those are declared before it; they are also destroyed after it.
class Library_Loader : public ::testing::Test {
 protected:
  explicit Library_Loader(const std::string& application_Version = "1.3.16.0") : bundle(Application_Info(application_Version)) {
    controller.manager = &manager;
    manager.Initialize_Update_Manager_If_Needed();
    loader = manager.Get_Update_Manager_Bundle_Loader();
  }
  Update_Manager::Worker_Factories Factories() {
    Update_Manager::Worker_Factories factories;
    // The lambda reads built_In when it is called, so a test can set it after the fixture is
    // constructed. The counter goes up before that check, so made counts requests, including those
    // answered with nullptr.
    factories.built_In_Libraries = [this](Update_Technology_Type technology) -> std::shared_ptr<Update_Library> {
      ++made[technology];
      if (!built_In) return nullptr;
      return std::make_shared<update_test::Fake_Library>();
    };
    return factories;
  }
  std::string User_Plugins() {
    return *manager.Get_Update_Manager_Registry()->Get_Best_External_User_Storage_Directory(19, false) + "/" +
           manager.Get_Update_Manager_Registry()->Get_Best_External_User_Storage_Subdirectory(19).value_or("");
  }
  std::string Application_Plugins() { return bundle.path + "/Contents/PlugIns"; }
  // A plug-in bundle named after technology 20's library, with the test library as its code.
  void Make_Plugin(const std::string& folder, const std::optional<std::string>& minimum,
                   const std::optional<std::string>& maximum, const std::optional<std::string>& version,
                   const std::optional<std::string>& principal = "Plugin_Update_Library") {
    // An argument given as nullopt leaves its key out of the Info.plist, which is how the tests
    // produce missing entries. A failed ASSERT here ends only this helper; the calling test is
    // marked as failed but runs on.
    const std::string path = folder + "/Wimax_Profiles_Update_Library.bundle";
    fnd::Value::Dictionary info;
    info["CFBundleIdentifier"] = fnd::Value("com.ostrowave.test.plugin");
    info["CFBundleExecutable"] = fnd::Value("Wimax_Profiles_Update_Library");
    if (minimum) info["Faroline_App_Compatible_Minimum"] = fnd::Value(*minimum);
    if (maximum) info["Faroline_App_Compatible_Maximum"] = fnd::Value(*maximum);
    if (version) info["Bundle_Internal_Version"] = fnd::Value(*version);
    if (principal) info["NSPrincipalClass"] = fnd::Value(*principal);
    ASSERT_TRUE(fnd::files::createDirectories(path + "/Contents/MacOS").ok);
    ASSERT_TRUE(fnd::plist::writeFile(path + "/Contents/Info.plist", fnd::Value(info)).ok);
    fnd::Bytes code;
    ASSERT_TRUE(fnd::files::readFile(TEST_PLUGIN_LIBRARY, code).ok);
    ASSERT_TRUE(fnd::files::writeAtomically(path + "/Contents/MacOS/Wimax_Profiles_Update_Library.so", code, 0755).ok);
  }
  std::shared_ptr<Update_Library> Load() { return loader->Load_A_Core_Technology_Library("WIMAX", 20); }

  content_test::Private_System system;
  content_test::Test_Bundle bundle;
  update_test::CCS_Controller controller;
  std::shared_ptr<fnd::ManualClock> clock = fnd::ManualClock::make();
  fnd::RunLoop loop{clock};
  bool built_In = false;
  std::map<Update_Technology_Type, int> made;
  Update_Manager manager{&loop, Factories()};
  Loader* loader = nullptr;
};

// The plug-in on disk has fitting versions, so only the precedence of the built-in class keeps it
// from being used. The second Load must return the same object without asking the factory again.
// The manager's slot for this technology stays empty, because a built-in library is not stored
// there.
TEST_F(Library_Loader, ABuiltInClassIsMadeOnceAndNoBundleIsExamined) {
  built_In = true;
  Make_Plugin(Application_Plugins(), "1.3.16.0", "1.3.16.255", "1.3.16.0");
  const auto first = Load();
  ASSERT_TRUE(first);
  EXPECT_EQ(static_cast<update_test::Fake_Library&>(*first).manager, &manager);
  EXPECT_EQ(Load(), first);
  EXPECT_EQ(made[20], 1);
  EXPECT_FALSE(manager.Get_Wimax_Profiles_Update_Library());
  for (const std::string& line : controller.lines) EXPECT_EQ(line.find("Load Library info"), std::string::npos) << line;
}

TEST_F(Library_Loader, TechnologiesWithoutALibraryGetNone) {
  for (Update_Technology_Type technology : {0u, 3u, 4u, 8u, 21u, 22u}) EXPECT_FALSE(loader->Load_A_Core_Technology_Library("x", technology));
  // An empty map means that these numbers are turned away before the factory is asked.
  EXPECT_TRUE(made.empty());
}

TEST_F(Library_Loader, AnApplicationPlugInIsLoadedIntoTheManagersSlotWhenItsVersionsFit) {
  Make_Plugin(Application_Plugins(), "1.3.16.9", "1.3.16.255", "1.3.16.2");
  const auto library = Load();
  ASSERT_TRUE(library);
  EXPECT_EQ(manager.Get_Wimax_Profiles_Update_Library(), library);
  EXPECT_EQ(Load(), library);
  EXPECT_TRUE(controller.Logged("NOTE  Faroline App Compatible Minimum ver = 1031009"));
}

TEST_F(Library_Loader, PlugInsWithMissingOrDamagedVersionsAreRefusedWithTheirWarnings) {
  struct Case {
    std::optional<std::string> minimum, maximum, version, principal;
    std::string line;
  };
  // The first four cases each spoil one entry of an otherwise fitting plug-in. An empty line means
  // that only the refusal is checked, as for the two version ranges that miss 1.3.16. The last
  // case passes the version checks and fails when its class is looked up.
  const Case cases[] = {
      {std::nullopt, "1.3.16.255", "1.3.16.0", "Plugin_Update_Library",
       "WARNING ! : Not our type of compatible bundle plugin : plist extras MISSING = Faroline App Compatible Minimum !"},
      {"1.3.16.0", "1.3.16", "1.3.16.0", "Plugin_Update_Library",
       "WARNING ! : ******* DAMAGED OR INVALID VERSION STRING !!!! ******* = Faroline App Compatible Maximum !"},
      {"1.3.16.0", "1.3.16.255", std::nullopt, "Plugin_Update_Library",
       "WARNING ! : Not our type of compatible bundle plugin : plist extras MISSING = Library dotted version ! (programmer forgot)"},
      {"1.3.16.0", "1.3.16.255", "1.3.16.0", std::nullopt,
       "WARNING ! : Not our type of compatible bundle plugin : plist extras MISSING = NSPrincipalClass ! (programmer forget to "
       "specify NSPrincipalClass) *******"},
      {"1.3.17.0", "1.3.17.255", "1.3.17.0", "Plugin_Update_Library", ""},  // too new for this application
      {"1.3.0.0", "1.3.15.255", "1.3.15.0", "Plugin_Update_Library", ""},   // too old
      {"1.3.16.0", "1.3.16.255", "1.3.16.0", "No_Such_Class",
       "ERROR! **** Load Library FAILED! (Library failed to open using its preferred Class). Serious Programming Defect ! "
       "******** Path = "},
  };
  for (const Case& c : cases) {
    // The same loader serves all the cases, so the previous bundle and its log lines are cleared
    // first; otherwise an earlier warning could satisfy a later case.
    fnd::files::removeTree(Application_Plugins());
    Make_Plugin(Application_Plugins(), c.minimum, c.maximum, c.version, c.principal);
    controller.lines.clear();
    EXPECT_FALSE(Load()) << c.line;
    if (!c.line.empty()) {
      bool found = false;
      // Only the start of the line is compared, because the last case's message goes on with a
      // path.
      for (const std::string& line : controller.lines) found = found || line.rfind(c.line, 0) == 0;
      EXPECT_TRUE(found) << c.line;
    }
  }
}

TEST_F(Library_Loader, AUserPlugInReplacesOnlyAnOlderCopyThatTheApplicationCarries) {
  Make_Plugin(User_Plugins(), "1.3.16.0", "1.3.16.255", "1.3.16.1");
  // Without a copy in the application the user's plug-in is refused, and nothing else exists.
  EXPECT_FALSE(Load());
  // The application's copy 1.3.16.5 counts as 1.3.16.0: the user's 1.3.16.1 is newer.
  Make_Plugin(Application_Plugins(), "1.3.16.0", "1.3.16.255", "1.3.16.5");
  // Clearing the log limits the counts below to the second Load, since the first one also examined
  // the user's plug-in.
  controller.lines.clear();
  ASSERT_TRUE(Load());
  // The application's copy was read once, as the older copy; had the user's plug-in been refused,
  // the copy would have been read a second time to be loaded itself.
  EXPECT_EQ(controller.Count("NOTE  Faroline App Library dotted version = 1031005"), 1);
  EXPECT_EQ(controller.Count("NOTE  Faroline App Library dotted version = 1031001"), 1);
}

class Library_Loader_Of_A_Newer_Application : public Library_Loader {
 protected:
  Library_Loader_Of_A_Newer_Application() : Library_Loader("1.3.17.0") {}
};

TEST_F(Library_Loader_Of_A_Newer_Application, APlugInWhoseMaximumIsLowerIsRefused) {
  Make_Plugin(Application_Plugins(), "1.3.16.0", "1.3.16.255", "1.3.16.0");
  EXPECT_FALSE(Load());
}

TEST_F(Library_Loader, ThePreflightLoadsEveryLibraryOnceAndReportsTheMissingOne) {
  built_In = true;
  Update_Manager_Support_CCS_Trees trees;
  trees.Setup_Update_Manager_Support(&manager);
  for (int check = 0; check < 2; ++check) EXPECT_FALSE(trees.Preflight_Debug_Build_Test_Load_All_Library());
  // One request per technology after two passes shows that the second pass reuses the loaded
  // libraries, although the first one reported failure.
  for (Update_Technology_Type technology : {1u, 2u, 5u, 7u, 9u, 11u, 13u, 18u, 19u, 20u}) EXPECT_EQ(made[technology], 1) << technology;
  // count is used because made[4] would insert an entry for the missing key.
  EXPECT_EQ(made.count(4), 0u);
}

}  // namespace
