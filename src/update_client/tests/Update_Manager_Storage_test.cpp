// The update manager's storage operations: storage folders per user and for all users, stored files
// and downloaded items, and the class operations on paths.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "foundation/RunLoop.h"
#include "update_client/Update_Manager.h"
#include "update_content/tests/support/Content_Test_Support.h"

using namespace update_client;
using content_test::Private_System;

namespace {

// Runs the manager's storage calls on real folders and then reads modes, contents and log lines
// back from disk. Numeric kinds select the folder or file, and a flag chooses between the per-user
// and the all-users area. Creating the manager already makes the per-user folder, on which later
// steps rely, while the all-users folder has to be made by a test or by an administrator's call.
// Modes are read without following links, and a path that cannot be examined gives 0.
mode_t Mode_Of(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// The marker keeps a failed read apart from an empty file.
std::string Read(const std::string& path) {
  fnd::Bytes bytes;
  return fnd::files::readFile(path, bytes) ? fnd::stringOf(bytes) : std::string("<unreadable>");
}

class Storage : public ::testing::Test {
 protected:
  // An empty argument leaves a trailing slash, which the reveal test expects in the folder path it
  // gets back.
  std::string User(const std::string& below) const { return Private_System::User_Support_Folder() + "/Series_A/" + below; }
  std::string Shared(const std::string& below) const { return Private_System::Shared_Folder() + "/Series_A/" + below; }

  Private_System system;
  content_test::Test_Bundle bundle;
  content_test::Recording_Controller controller;
  std::shared_ptr<fnd::ManualClock> clock = fnd::ManualClock::make();
  fnd::RunLoop loop{clock};
  // Declared last because its constructor already makes folders and takes the address of the loop,
  // so everything above must exist first.
  Update_Manager manager{&loop};
};

TEST_F(Storage, PerUserFoldersAreMadeWithTheirSubfolder) {
  EXPECT_TRUE(fnd::files::isDirectory(User("")));  // made when the manager was created
  EXPECT_TRUE(manager.Create_Best_Location_New_Empty_Library_Directory(5, false));
  EXPECT_TRUE(fnd::files::isDirectory(User("download_Diagnostics")));
  // A missing folder would also give mode 0 and pass, so the directory check before this one is
  // needed.
  EXPECT_EQ(Mode_Of(User("download_Diagnostics")) & 0002, 0u);
}

TEST_F(Storage, AllUsersFoldersAreSharedByTheGroupAndNeverWritableByEverybody) {
  // The version becomes part of the folder name, so it must be set before the call.
  controller.version = "4.1.2.77";
  // The controller is no administrator here, and without an existing shared folder the call would
  // be refused.
  Private_System::Make_Shared_Folder();
  EXPECT_TRUE(manager.Create_Best_Location_New_Empty_Library_Directory(38, true));
  const std::string folder = Shared("Resources_Optional_Overrides/Version_4.1.2.77");
  ASSERT_TRUE(fnd::files::isDirectory(folder));
  // This is rwxrwxr-x plus the set-group-ID bit. Comparing the whole mode also catches a umask
  // that took away the group's write permission.
  EXPECT_EQ(Mode_Of(folder), 02775u);
  // The folder in between needs the same mode, not just the last one.
  EXPECT_EQ(Mode_Of(Shared("Resources_Optional_Overrides")), 02775u);
}

TEST_F(Storage, TheMachineWideFolderIsMadeOnlyForAnAdministrator) {
  const std::string refusal =
      "Failed to create directory (no permissions to do properly for all?) (Could not create storage folder.)";
  EXPECT_FALSE(manager.Create_Best_Location_New_Empty_Library_Directory(37, true));
  EXPECT_TRUE(controller.Logged(refusal));
  // A refusal must not leave a partly made tree behind.
  EXPECT_FALSE(fnd::files::exists(Private_System::Shared_Folder()));

  controller.admin = true;
  // The refusal logged above would otherwise make the last check fail.
  controller.lines.clear();
  EXPECT_TRUE(manager.Create_Best_Location_New_Empty_Library_Directory(37, true));
  EXPECT_TRUE(fnd::files::isDirectory(Shared("Resources_Optional_Overrides")));
  EXPECT_FALSE(controller.Logged(refusal));
}

TEST_F(Storage, AllStorageFoldersFailWhenOnlyTheVersionedOverrideRootCannotBeMade) {
  Private_System::Make_Shared_Folder();
  // A plain file takes the name of the versioned folder, so just that one folder cannot be made.
  // The controller's version is left unset here, which gives 0.0.0.0.
  content_test::Write(Shared("Resources_Optional_Overrides/Version_0.0.0.0"), "a file in the way");
  EXPECT_FALSE(manager.Create_Best_Location_New_Empty_Library_Directories());
  EXPECT_EQ(controller.Count("Update_Manager: Create_Best_Location_New_Empty_Library_Directories failed for global area. "
                             "Bad file permissions?"),
            1);
  // One failure must not keep the other folders from being made.
  for (const char* folder : {"Plugin_Updates_Normal", "Plugin_Special_Preload", "Plugin_Special_Shutdown", "Large_Updates_Temporary"})
    EXPECT_TRUE(fnd::files::isDirectory(User(folder))) << folder;
  EXPECT_TRUE(fnd::files::isDirectory(Shared("Resources_Optional_Overrides")));
}

TEST_F(Storage, StoredFilesAreWrittenAndConfirmedByTheRegistry) {
  EXPECT_TRUE(manager.Store_Supported_File_To_Best_Location_And_Reload(fnd::bytesOf("<ccs/>"), 3, true));
  EXPECT_EQ(Read(User("CCS.xml")), "<ccs/>");
  EXPECT_TRUE(manager.Store_Supported_File_To_Best_Location(fnd::bytesOf("<login/>"), 5));
  EXPECT_EQ(Read(User("download_Diagnostics/ReportLogin.xml")), "<login/>");
  // A shorter second write replaces the whole file.
  EXPECT_TRUE(manager.Store_Supported_File_To_Best_Location(fnd::bytesOf("<l/>"), 5));
  // Writing over the old bytes without shortening the file would leave "<l/>in/>".
  EXPECT_EQ(Read(User("download_Diagnostics/ReportLogin.xml")), "<l/>");
  // A content kind is written, but the registry confirms only kinds without a parser.
  EXPECT_FALSE(manager.Store_Supported_File_To_Best_Location_And_Reload(fnd::bytesOf("<fm/>"), 28, true));
  // The bytes are on disk although the call returned false, so false does not mean that nothing
  // was stored.
  EXPECT_EQ(Read(User("Small_Updates_Permanent/FeatureManager.xml")), "<fm/>");
  EXPECT_TRUE(controller.Logged("Failed to re-access a file from application support cache area"));
}

TEST_F(Storage, StoredFilesNeverFollowALinkPlantedInTheirPlace) {
  const std::string target = Private_System::Root() + "/elsewhere";
  content_test::Write(target, "untouched");
  // The folder for the link exists already, since creating the manager made it.
  ASSERT_EQ(::symlink(target.c_str(), User("CCS.xml").c_str()), 0);
  EXPECT_FALSE(manager.Store_Supported_File_To_Best_Location(fnd::bytesOf("<ccs/>"), 3));
  // The call has to fail without writing through the link.
  EXPECT_EQ(Read(target), "untouched");
}

TEST_F(Storage, DownloadedItemsGoToTheirTechnologySubfolderAndRetryUnderANewName) {
  std::string name;
  std::optional<std::string> path;
  const std::string folder = User("Large_Updates_Temporary/PRL/");
  // The call reports the name it really used and the full path, which callers need because a retry
  // changes the name.
  EXPECT_TRUE(manager.Store_Download_Named_Item_To_Sub_Path_Location(fnd::bytesOf("prl-1"), 22, 19, "PRL", "a.prl", &name, &path));
  EXPECT_EQ(name, "a.prl");
  EXPECT_EQ(path, folder + "a.prl");
  EXPECT_EQ(Read(folder + "a.prl"), "prl-1");

  // A folder where the file should go makes the write fail: the next try is "01" + the name.
  ASSERT_TRUE(fnd::files::createDirectories(folder + "b.prl").ok);
  EXPECT_TRUE(manager.Store_Download_Named_Item_To_Sub_Path_Location(fnd::bytesOf("prl-2"), 22, 19, "PRL", "b.prl", &name, &path));
  EXPECT_EQ(name, "01b.prl");
  EXPECT_EQ(path, folder + "01b.prl");

  // With both the plain and the "01" name blocked, no further name is tried.
  ASSERT_TRUE(fnd::files::createDirectories(folder + "c.prl").ok);
  ASSERT_TRUE(fnd::files::createDirectories(folder + "01c.prl").ok);
  controller.lines.clear();
  EXPECT_FALSE(manager.Store_Download_Named_Item_To_Sub_Path_Location(fnd::bytesOf("prl-3"), 22, 19, "PRL", "c.prl", &name, &path));
  // The path still held the one from the b.prl call, so this shows that a failure clears it.
  EXPECT_FALSE(path);
  EXPECT_EQ(controller.lines, std::vector<std::string>{"Failed to save a file for application support"});
}

TEST_F(Storage, DownloadedItemNamesCannotLeaveTheirFolder) {
  struct Case {
    const char* subfolder;
    const char* name;
  };
  // Names with a separator, the parent folder and an empty name are refused, not cleaned up as in
  // the separator test below.
  const Case cases[] = {{"PRL", "../escape"}, {"PRL", ".."}, {"..", "x"}, {"a/b", "x"}, {"PRL", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.subfolder) + " " + c.name);
    std::string name;
    std::optional<std::string> path;
    EXPECT_FALSE(manager.Store_Download_Named_Item_To_Sub_Path_Location(fnd::bytesOf("x"), 22, 19, c.subfolder, c.name, &name, &path));
    EXPECT_FALSE(path);
  }
  // These are the places the first and third case would reach: PRL/../escape lies in
  // Large_Updates_Temporary, and Large_Updates_Temporary/../x lies in the per-user folder.
  EXPECT_FALSE(fnd::files::exists(User("Large_Updates_Temporary/escape")));
  EXPECT_FALSE(fnd::files::exists(User("x")));
}

TEST(Storage_Paths, RemovingIllegalPathSeparators) {
  struct Case {
    const char* input;
    const char* output;
  };
  // Each separator becomes two underscores, so three of them give six.
  const Case cases[] = {{"a/b", "a__b"}, {"a:b", "a__b"}, {"a\\b", "a__b"}, {"plain", "plain"}, {"/:\\", "______"}, {"", ""}};
  for (const Case& c : cases) EXPECT_EQ(Update_Manager::Remove_Illegal_Path_Separators_From_Input(c.input), c.output) << c.input;
  // Only the first character counts, and an empty string has none.
  EXPECT_TRUE(Update_Manager::Has_Preceding_Directory_Separator("/x"));
  EXPECT_FALSE(Update_Manager::Has_Preceding_Directory_Separator("x/"));
  EXPECT_FALSE(Update_Manager::Has_Preceding_Directory_Separator(""));
}

TEST(Storage_Paths, MakingAPathCleansItsComponents) {
  Private_System system;
  const std::string base = Private_System::Root();
  // The path is split at its slashes before the parts are cleaned: tw:o turns into tw__o, while
  // the slashes still separate folders.
  EXPECT_TRUE(Update_Manager::Create_Directories_Of_Path(base + "/one/tw:o/three", Folder_Attributes::Default));
  EXPECT_TRUE(fnd::files::isDirectory(base + "/one/tw__o/three"));
  EXPECT_FALSE(Update_Manager::Create_Directories_Of_Path(std::nullopt, Folder_Attributes::Default));
  EXPECT_FALSE(Update_Manager::Create_Directories_Of_Path(std::string(), Folder_Attributes::Default));
  content_test::Write(base + "/file", "x");
  // A plain file cannot have a folder below it, so the call fails.
  EXPECT_FALSE(Update_Manager::Create_Directories_Of_Path(base + "/file/below", Folder_Attributes::Default));
  // Anything that already exists at the path is enough, even a plain file, so true does not prove
  // that a folder is there.
  EXPECT_TRUE(Update_Manager::Create_Directory_Path_And_Permissions_If_Needed(base + "/file"));
  EXPECT_TRUE(Update_Manager::Create_Directory_Path_And_Permissions_If_Needed(base + "/shared/deep"));
  EXPECT_EQ(Mode_Of(base + "/shared/deep"), 02775u);
  EXPECT_FALSE(Update_Manager::Create_Directory_Path_And_Permissions_If_Needed(std::nullopt));
}

TEST_F(Storage, RevealsNeedTheRegistryAndTheSupportFolder) {
  std::vector<std::string> shown;
  // The selector stands in for the Finder and records each path. It holds a reference to the local
  // list, so no reveal may run after this test body ends.
  manager.Get_Update_Manager_Registry()->Set_Finder_Selector([&](const std::string& path) {
    shown.push_back(path);
    return true;
  });
  EXPECT_EQ(manager.Reveal_Enclosing_Folder_In_Finder(4, false), User(""));
  EXPECT_EQ(manager.Reveal_File_In_Finder(4, false), User("CCSHistory.log"));
  EXPECT_EQ(shown, (std::vector<std::string>{User(""), User("CCSHistory.log")}));
}

}  // namespace
