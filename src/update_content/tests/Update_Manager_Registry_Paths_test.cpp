// The registry of file kinds: folder, subfolder and file of every kind per user and for all users,
// the undefined kinds, the product plist name and the folder-window reveals.
#include <gtest/gtest.h>

#include "support/Content_Test_Support.h"
#include "update_content/Update_Manager_Registry.h"

using namespace update_content;
using content_test::Private_System;

namespace {

// Where a kind lives: below "Series_A/" of the support folder, in the support folder itself, in the
// machine-wide Application Support or Caches application folder, or in the versioned override root.
enum class Base { Storage, Support, Local_Support, Local_Caches, Override_Root };

// One row of expectations. `below` is appended to the base as it stands, so its ending matters: a
// trailing slash marks a kind that is a folder without a file name, and the empty text of kind 39
// stands for the support folder itself.
struct Kind_Case {
  Supported_File_Enum kind;
  Base base;
  const char* below;  // subfolder and file name as the file-kind table gives them
};

// The file-kind table, written out from its description.
const Kind_Case kKinds[] = {
    {1, Base::Storage, "Diagnostics.txt"},
    {2, Base::Storage, "DiagnosticsBackup.txt"},
    {3, Base::Storage, "CCS.xml"},
    {4, Base::Storage, "CCSHistory.log"},
    {5, Base::Storage, "download_Diagnostics/ReportLogin.xml"},
    {6, Base::Storage, "download_Diagnostics/FeatureManager.xml"},
    {7, Base::Storage, "download_Diagnostics/GPRS_APN_Settings.xml"},
    {8, Base::Storage, "download_Diagnostics/WimaxProfilesUpdate.xml"},
    {9, Base::Storage, "download_Diagnostics/PreferredNetworks.xml"},
    {10, Base::Storage, "download_Diagnostics/TidewellUpdate.xml"},
    {11, Base::Storage, "download_Diagnostics/Applications_Update.xml"},
    {12, Base::Storage, "download_Diagnostics/GeneralUpdates.xml"},
    {13, Base::Storage, "download_Diagnostics/SoftwareUpdate.xml"},
    {14, Base::Storage, "download_Diagnostics/FirmwareUpdate.xml"},
    {15, Base::Storage, "download_Diagnostics/DriverUpdate.xml"},
    {16, Base::Storage, "download_Diagnostics/DialingruleUpdate.xml"},
    {17, Base::Storage, "download_Diagnostics/VOIP_Update.xml"},
    {18, Base::Storage, "download_Diagnostics/PRL_Update.xml"},
    {19, Base::Storage, "Plugin_Updates_Normal/"},
    {20, Base::Storage, "Plugin_Special_Preload/"},
    {21, Base::Storage, "Plugin_Special_Shutdown/"},
    {22, Base::Storage, "Large_Updates_Temporary/"},
    {23, Base::Local_Support, "com.ostrowave.airdeck.plist"},
    {24, Base::Local_Support, "skinchoice.plist"},
    {25, Base::Local_Caches, "com.ostrowave.airdeck.plist"},
    {26, Base::Storage, "user_Specific_Registry.plist"},
    {27, Base::Storage, "Small_Updates_Permanent/"},
    {28, Base::Storage, "Small_Updates_Permanent/FeatureManager.xml"},
    {29, Base::Storage, "Small_Updates_Permanent/GPRS_NetworkParams.xml"},
    {30, Base::Storage, "Small_Updates_Permanent/WiMaxCarrier.xml"},
    {31, Base::Storage, "Small_Updates_Permanent/Nonexistantfile_EONS.xml"},
    {32, Base::Storage, "Small_Updates_Permanent/Profiles.xml"},
    {33, Base::Storage, "Small_Updates_Permanent/FeatureManagerSettings.xml"},
    {34, Base::Storage, "Small_Updates_Permanent/OSTROWAVEEthernetProfiles.xml"},
    {35, Base::Storage, "Small_Updates_Permanent/Applications.xml"},
    {36, Base::Storage, "Small_Updates_Permanent/Nonexistantfile_XML_Extras.xml"},
    {37, Base::Storage, "Resources_Optional_Overrides/"},
    {38, Base::Override_Root, "Version_4.1.2.77/"},
    {39, Base::Support, ""},
    {40, Base::Support, "permanentevents.txt"},
    {41, Base::Support, "permanenteventsBackup.txt"},
    {42, Base::Support, "shared_devices_history.plist"},
    {43, Base::Storage, "Small_Updates_Permanent/EnhancedReport.xml"},
    {44, Base::Storage, "Small_Updates_Permanent/NetworkLayout.xml"},
    {45, Base::Storage, "download_Diagnostics/WimaxLocationsUpdate.xml"},
};

class Registry_Paths : public ::testing::Test {
 protected:
  void SetUp() override {
    // Paths for all users are answered only while this folder exists, so it has to be made before
    // the first lookup.
    Private_System::Make_Shared_Folder();
    ASSERT_TRUE(fnd::files::createDirectories(Private_System::Root() + "/var/cache").ok);
    // The registry needs an owner for per-user paths; without this call those lookups answer
    // nothing.
    registry.Setup_Update_Manager_Registry(&owner);
    controller.version = "4.1.2.77";
  }

  // Builds the expected path independently of the registry. The flag only chooses between the
  // shared and the user's support folder; the two machine-wide bases ignore it, so kinds 23 to 25
  // have the same path either way. Kind 5 per user, for example, becomes the user's support folder
  // + "/Series_A/" + "download_Diagnostics/ReportLogin.xml".
  std::string Expected(const Kind_Case& c, bool all_Users) const {
    const std::string support = all_Users ? Private_System::Shared_Folder() : Private_System::User_Support_Folder();
    switch (c.base) {
      case Base::Storage: return support + "/Series_A/" + c.below;
      case Base::Support: return support + "/" + c.below;
      case Base::Local_Support: return Private_System::Root() + "/var/lib/airdeck/" + c.below;
      case Base::Local_Caches: return Private_System::Root() + "/var/cache/airdeck/" + c.below;
      case Base::Override_Root: return support + "/Series_A/Resources_Optional_Overrides/" + c.below;
    }
    // Reached only with a value outside the enumeration. The switch has no default, so a compiler
    // can warn when a new base is added without a case.
    return {};
  }

  Private_System system;
  content_test::Test_Bundle bundle;
  content_test::Recording_Controller controller;
  // The registry is given a pointer to this object. Declaring the owner first means that it is
  // destroyed after the registry.
  content_test::Fake_Owner owner;
  Update_Manager_Registry registry;
};

TEST_F(Registry_Paths, EveryKindResolvesToItsFolderAndFileForTheUserAndForAllUsers) {
  // Stops the build if a row is dropped or added without changing the number, so a kind cannot
  // silently fall out of the loops over the table.
  static_assert(std::size(kKinds) == 45);
  for (const Kind_Case& c : kKinds) {
    for (bool all_Users : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "kind " << c.kind << (all_Users ? " all users" : " per user"));
      // The plain text is compared with an optional answer, so a missing path fails here just like
      // a wrong one.
      EXPECT_EQ(registry.Get_Best_External_User_Storage_File_Path(c.kind, all_Users), Expected(c, all_Users));
    }
  }
}

// Separates two answers that are easily confused. Kinds 23 to 25 have a folder but no subfolder
// value at all, while a kind directly in its base, such as 1, has a subfolder that is present and
// empty.
TEST_F(Registry_Paths, SubfoldersAndFoldersEndInASlashAndKinds23To25HaveNoSubfolder) {
  for (const Kind_Case& c : kKinds) {
    SCOPED_TRACE(::testing::Message() << "kind " << c.kind);
    auto folder = registry.Get_Best_External_User_Storage_Directory(c.kind, false);
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->back(), '/');
    auto subfolder = registry.Get_Best_External_User_Storage_Subdirectory(c.kind);
    if (c.kind >= 23 && c.kind <= 25) {
      EXPECT_FALSE(subfolder);
      continue;
    }
    ASSERT_TRUE(subfolder);
    const std::string below = c.below;
    const auto slash = below.find('/');
    EXPECT_EQ(*subfolder, slash == std::string::npos ? std::string() : below.substr(0, slash + 1));
  }
}

TEST_F(Registry_Paths, UndefinedKindsHaveNoFileAndTheFolderOperationAnswersTheBareBase) {
  // 0 and 46 lie directly on either side of the valid range 1 to 45; 65535 lies far beyond it.
  for (Supported_File_Enum kind : {0, 46, 65535}) {
    SCOPED_TRACE(kind);
    EXPECT_FALSE(registry.Get_Best_External_User_Storage_File_Path(kind, false));
    EXPECT_FALSE(registry.Get_Best_External_User_Storage_Subdirectory(kind));
  }
  // The folder lookup does not report an undefined kind: it answers the support folder with
  // nothing appended. A caller therefore cannot use it to tell whether a kind exists and has to
  // ask for the file path instead.
  EXPECT_EQ(registry.Get_Best_External_User_Storage_Directory(0, false), Private_System::User_Support_Folder());
  EXPECT_EQ(registry.Get_Best_External_User_Storage_Directory(0, true), Private_System::Shared_Folder());
}

// Both kinds use the file name FeatureManager.xml, so only the subfolder keeps the downloaded copy
// and the content copy from overwriting each other.
TEST_F(Registry_Paths, FeatureFileDownloadAndContentCopiesDifferBySubfolder) {
  EXPECT_NE(registry.Get_Best_External_User_Storage_File_Path(6, false),
            registry.Get_Best_External_User_Storage_File_Path(28, false));
}

// The loop also covers kinds 23 to 25, whose expected paths are not built from the shared folder:
// they too are missing once it is gone. Per-user paths are not affected.
TEST_F(Registry_Paths, WithoutTheMachineWideFolderEveryAllUsersPathIsMissing) {
  fnd::files::removeTree(Private_System::Shared_Folder());
  for (const Kind_Case& c : kKinds) {
    SCOPED_TRACE(c.kind);
    EXPECT_FALSE(registry.Get_Best_External_User_Storage_File_Path(c.kind, true));
  }
  EXPECT_EQ(registry.Get_Best_External_User_Storage_File_Path(40, false), Private_System::User_Support_Folder() + "/permanentevents.txt");
}

// This registry never had Setup_Update_Manager_Registry called. Paths for all users still work,
// since they do not need the owner, while per-user paths and the creation of a folder fail.
TEST_F(Registry_Paths, WithoutAnOwnerThereIsNoPerUserPath) {
  Update_Manager_Registry alone;
  EXPECT_FALSE(alone.Get_Best_External_User_Storage_File_Path(1, false));
  EXPECT_TRUE(alone.Get_Best_External_User_Storage_File_Path(1, true));
  EXPECT_FALSE(alone.Create_Best_Location_New_Empty_Library_Directory(22, false));
}

TEST_F(Registry_Paths, VersionedOverrideRootFallsBackWithoutAVersion) {
  const std::string base = Private_System::Shared_Folder() + "/Series_A/Resources_Optional_Overrides/";
  controller.version.reset();
  EXPECT_EQ(registry.Get_Best_External_User_Storage_File_Path(38, true), base + "Version_0.0.0.0/");
  controller.version = "";
  EXPECT_EQ(registry.Get_Best_External_User_Storage_File_Path(38, true), base + "Version_0.0.0.0/");
}

// Unlike the test before, no controller object is created here at all, and the lookup has to cope
// with that and reach the same fallback.
TEST(Registry_Paths_Without_Controller, VersionedOverrideRootIsVersionZero) {
  Private_System system;
  Private_System::Make_Shared_Folder();
  content_test::Test_Bundle bundle;
  Update_Manager_Registry registry;
  EXPECT_EQ(registry.Get_Best_External_User_Storage_File_Path(38, true),
            Private_System::Shared_Folder() + "/Series_A/Resources_Optional_Overrides/Version_0.0.0.0/");
}

// An empty key is treated like a missing one; otherwise the file would be called just ".plist".
// The note must appear exactly when the fallback name is used, so the first row also checks that
// it stays away.
TEST(Registry_Product_Plist, AMissingOrEmptyProductKeyGivesTheFallbackNameWithANote) {
  const char* fallback = "com.tarvel.cell.mac.faroline.veldra.plist";
  struct Case {
    const char* what;
    std::optional<std::string> value;
    std::string name;
    bool note;
  };
  const Case cases[] = {
      {"key set", std::string("com.ostrowave.airdeck"), "com.ostrowave.airdeck.plist", false},
      {"key empty", std::string(""), fallback, true},
      {"key missing", std::nullopt, fallback, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // System, bundle, controller and registry are made anew for each row, so neither the bundle's
    // values nor a logged note can carry over into the next.
    Private_System system;
    Private_System::Make_Shared_Folder();
    auto info = content_test::Test_Bundle::Default_Info();
    // Removed first and put back only if the row has a value, so that "key missing" really means
    // an absent key and not the default one.
    info.erase("Product_Eternal_Preferred_Client");
    if (c.value) info["Product_Eternal_Preferred_Client"] = fnd::Value(*c.value);
    content_test::Test_Bundle bundle(info);
    content_test::Recording_Controller controller;
    Update_Manager_Registry registry;
    // Asks for the all-users path because this registry has no owner and would answer nothing per
    // user.
    EXPECT_EQ(registry.Get_Best_External_User_Storage_File_Path(23, true),
              Private_System::Root() + "/var/lib/airdeck/" + c.name);
    EXPECT_EQ(controller.Logged("WARNING ! : Incompatible bundle plugin : plist extras MISSING = "
                                "Product_Eternal_Preferred_Client ! (programmer forgot)"),
              c.note);
  }
}

// The executable name is the folder name below var/lib, so "airdeck" turns into "Unknown" without
// it. Kind 24 suits this check because its file name is fixed and does not depend on the product
// key.
TEST(Registry_Executable_Name, AMissingExecutableNameNamesTheMachineWideFoldersUnknown) {
  Private_System system;
  Private_System::Make_Shared_Folder();
  auto info = content_test::Test_Bundle::Default_Info();
  info.erase("CFBundleExecutable");
  content_test::Test_Bundle bundle(info);
  Update_Manager_Registry registry;
  EXPECT_EQ(registry.Get_Best_External_User_Storage_File_Path(24, true), Private_System::Root() + "/var/lib/Unknown/skinchoice.plist");
}

// Calls through the interface to show that a caller knowing only File_Kind_Locations reaches the
// same behaviour. The owner is set to refuse, so the false result proves that its answer is passed
// back, and the recorded pair shows kind and flag unchanged.
TEST_F(Registry_Paths, FileKindInterfaceForwardsFolderCreationToTheOwner) {
  sal::File_Kind_Locations& locations = registry;
  owner.create_Answer = false;
  EXPECT_FALSE(locations.Create_Best_Location_New_Empty_Library_Directory(22, true));
  ASSERT_EQ(owner.created.size(), 1u);
  EXPECT_EQ(owner.created[0], std::make_pair(22, true));
  EXPECT_EQ(locations.Get_Best_External_User_Storage_File_Path(1, false),
            Private_System::User_Support_Folder() + "/Series_A/Diagnostics.txt");
}

TEST_F(Registry_Paths, RevealingAFolderKindRetriesWithoutTheTrailingSlash) {
  std::vector<std::string> asked;
  // Stands in for the real folder window: it notes each path it is asked for and refuses those
  // with a trailing slash, which forces the second try.
  registry.Set_Finder_Selector([&](const std::string& path) {
    asked.push_back(path);
    return path.back() != '/';
  });
  const std::string folder = Private_System::User_Support_Folder() + "/Series_A/Large_Updates_Temporary/";
  // The answer is the path that was accepted, without the slash, and not the one tried first.
  EXPECT_EQ(registry.Reveal_File_In_Finder(22, false), folder.substr(0, folder.size() - 1));
  EXPECT_EQ(asked, (std::vector<std::string>{folder, folder.substr(0, folder.size() - 1)}));
  EXPECT_FALSE(registry.Reveal_File_In_Finder(44, false));
  // Kind 0 does have a folder answer, the bare support folder, but the reveal still answers
  // nothing for it.
  EXPECT_FALSE(registry.Reveal_Enclosing_Folder_In_Finder(0, false));
}

// Here the selector refuses both tries, and the result is still the shorter path. A caller
// therefore cannot take a returned path as proof that a window was opened.
TEST_F(Registry_Paths, RevealingAnEnclosingFolderLogsEachTry) {
  std::vector<std::string> asked;
  registry.Set_Finder_Selector([&](const std::string& path) {
    asked.push_back(path);
    return false;
  });
  const std::string folder = Private_System::User_Support_Folder() + "/Series_A/download_Diagnostics/";
  const std::string shorter = folder.substr(0, folder.size() - 1);
  EXPECT_EQ(registry.Reveal_Enclosing_Folder_In_Finder(6, false), shorter);
  EXPECT_EQ(asked, (std::vector<std::string>{folder, shorter}));
  // The whole log is compared, so order and number of lines matter: the first path, its failure,
  // then the path without the slash. The second refusal adds no line.
  EXPECT_EQ(controller.lines, (std::vector<std::string>{"Reveal_Enclosing_Folder_In_Finder : '" + folder + "'",
                                                        "Reveal_Enclosing_Folder_In_Finder FAILED !",
                                                        "Reveal_Enclosing_Folder_In_Finder (less / ) : '" + shorter + "'"}));
}

// Ties the rename names to the file-kind table: kind 34 is OSTROWAVEEthernetProfiles.xml and kind
// 30 is WiMaxCarrier.xml. If one side were changed alone, a renamed download would no longer lie
// where a lookup by kind expects it.
TEST_F(Registry_Paths, CarrierAndWimaxRenameNamesAreTheFileNamesOfKinds34And30) {
  EXPECT_EQ(Update_Manager_Registry::Get_File_Name_Of_Kind(34), Update_Manager_Registry::Get_Carrier_Filename_For_CCS_Rename());
  EXPECT_EQ(Update_Manager_Registry::Get_File_Name_Of_Kind(30),
            Update_Manager_Registry::Get_Wimax_Profiles_Filename_For_CCS_Rename());
}

}  // namespace

namespace {

// Covers the first and last valid kind, 1 and 45, and their neighbours 0 and 46, which give an
// empty name.
TEST(Supported_File_Enum, EnumeratorNamesForTheControllersStartUpLines) {
  EXPECT_EQ(update_content::Supported_File_Enum_Name(32), "k_SUPPORTED_FILE_UPDATABLE_PROFILES");
  EXPECT_EQ(update_content::Supported_File_Enum_Name(1), "k_SUPPORTED_FILE_DIAGNOSTICS_LOG");
  EXPECT_EQ(update_content::Supported_File_Enum_Name(45), "k_SUPPORTED_FILE_RAW_WIMAX_LOCATIONS_UPDATE_XML");
  EXPECT_EQ(update_content::Supported_File_Enum_Name(0), "");
  EXPECT_EQ(update_content::Supported_File_Enum_Name(46), "");
}

}  // namespace
