// Files and bundles found on disk: the first file of a type, the folder walk for a file or for the
// newest (or an exact) version of a bundle, bundle identifiers and versions read without loading,
// and the quit request to a running application by its bundle identifier.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "foundation/PropertyList.h"
#include "update_content/Dotted_Version.h"
#include "update_content/File_List_Installer.h"
#include "update_content/tests/support/Content_Test_Support.h"

using update_content::File_List_Installer;

namespace {

class Bundles_On_Disk : public ::testing::Test {
 protected:
  // Worked out on each call from the private root, so the bundles and files of a test stay inside
  // that test's own area.
  std::string Folder() const { return content_test::Private_System::Root() + "/apps"; }
  // A bundle at `path` with the given Info.plist texts.
  static void Make_Bundle(const std::string& path, const std::map<std::string, std::string>& info) {
    // The values are all stored as strings, and a key left out of the map is absent from the
    // Info.plist. Several cases depend on that absence.
    fnd::Value::Dictionary dictionary;
    for (const auto& [key, value] : info) dictionary[key] = fnd::Value(value);
    ASSERT_TRUE(fnd::files::createDirectories(path + "/Contents").ok);
    ASSERT_TRUE(fnd::plist::writeFile(path + "/Contents/Info.plist", fnd::Value(dictionary)).ok);
  }
  // Searches the folder for .app bundles by identifier. The exact version has an effect when
  // match_Exact is set; otherwise the newest copy is wanted. The call's answer is dropped because
  // the optional already tells whether something was found.
  std::optional<std::string> Newest(const std::string& identifier, std::uint64_t exact = 0, bool match_Exact = false) {
    std::optional<std::string> found;
    File_List_Installer::Locate_Copy_First_Matching_File_Item(Folder(), true, std::string(".app"), true, true, std::nullopt,
                                                              false, identifier, true, exact, match_Exact, &found);
    return found;
  }

  content_test::Private_System system;
  content_test::Recording_Controller controller;
};

// Expected versions go through the same conversion as the installer's, so the tests do not depend
// on how the parts are packed into 64 bits.
std::uint64_t Dotted(const std::string& text) {
  std::uint64_t value = 0;
  EXPECT_TRUE(update_content::Dotted_Version::Convert_Version_String_To_Integer_64(text, &value)) << text;
  return value;
}

// Versions compare part by part as numbers, so 1.10 is newer than 1.2, although it would be
// smaller as text or as a decimal. The identifier is matched without regard to case. The copy
// without a version is reported but not chosen, and the 9.0 bundle does not count because its
// identifier differs.
TEST_F(Bundles_On_Disk, TheNewestCopyOfABundleIsTheOneWithTheLargestDottedVersion) {
  Make_Bundle(Folder() + "/Old/Hotspot.app", {{"CFBundleIdentifier", "com.example.hotspot"}, {"CFBundleVersion", "1.2"}});
  Make_Bundle(Folder() + "/New/Hotspot.app", {{"CFBundleIdentifier", "COM.example.Hotspot"}, {"CFBundleVersion", "1.10"}});
  Make_Bundle(Folder() + "/Bare/Hotspot.app", {{"CFBundleIdentifier", "com.example.hotspot"}});
  Make_Bundle(Folder() + "/Other.app", {{"CFBundleIdentifier", "com.example.other"}, {"CFBundleVersion", "9.0"}});
  EXPECT_EQ(Newest("com.example.hotspot"), Folder() + "/New/Hotspot.app");
  EXPECT_TRUE(controller.Logged("IGNORE IGNORE : BUNDLE matched arbitrary newest version : " + Folder() + "/New/Hotspot.app"));
  EXPECT_TRUE(controller.Logged("IGNORE IGNORE : BUNDLE without version matched partial com.example.hotspot"));
  // Two of the three copies carry a version, and each one is reported once as it is met, not just
  // the one that wins.
  EXPECT_EQ(controller.Count("IGNORE IGNORE : BUNDLE with version matched partial com.example.hotspot"), 2);

  controller.lines.clear();
  EXPECT_EQ(Newest("com.example.hotspot", Dotted("1.2"), true), Folder() + "/Old/Hotspot.app");
  EXPECT_TRUE(controller.Logged("IGNORE IGNORE : BUNDLE matched exact version of com.example.hotspot"));
  // An exact search does not settle for a near version: 1.3 lies between the two copies and gives
  // nothing.
  EXPECT_EQ(Newest("com.example.hotspot", Dotted("1.3"), true), std::nullopt);
  EXPECT_EQ(Newest("com.example.nothing"), std::nullopt);
  EXPECT_EQ(Newest(""), std::nullopt);
}

// The internal version is read up to the first space or comma, so "2.5.1 (build 7), beta" counts
// as 2.5.1. With a leading space the number is empty and the dotted version fails; CFBundleVersion
// does not step in, because the internal key is present. It does step in when that key is absent.
// The classic number comes from CFBundleVersion in each case.
TEST_F(Bundles_On_Disk, AnInternalVersionCountsByItsNumberAlone) {
  struct Case {
    std::map<std::string, std::string> info;
    bool internal;
    bool answer, dotted_Good;
    std::uint64_t dotted;
    std::uint32_t classic;
  };
  const Case cases[] = {
      {{{"Bundle_Internal_Version", "2.5.1 (build 7), beta"}, {"CFBundleVersion", "1.0"}}, true, true, true, Dotted("2.5.1"), 0x01008000},
      {{{"Bundle_Internal_Version", "2.5.1 (build 7)"}, {"CFBundleVersion", "1.0"}}, false, true, true, Dotted("1.0"), 0x01008000},
      {{{"Bundle_Internal_Version", " 2.5"}, {"CFBundleVersion", "1.0"}}, true, true, false, 0, 0x01008000},
      {{{"Bundle_Internal_Version", "2.5,1"}}, true, true, true, Dotted("2.5"), 0},
      {{{"CFBundleVersion", "10.4.1b3"}}, true, false, false, 0, 0x10416003},
      {{{"CFBundleVersion", "3.2.1"}}, true, true, true, Dotted("3.2.1"), 0x03218000},
      {{}, true, false, false, 0, 0},
  };
  for (const Case& c : cases) {
    const std::string path = Folder() + "/Versions.app";
    // The cases share one path. Removing the old bundle first keeps a key of the previous case
    // from being read in this one.
    fnd::files::removeTree(path);
    Make_Bundle(path, c.info);
    // All three outputs start with values that differ from a failed result, so the zeros and the
    // false expected below must have been written.
    std::uint32_t classic = 7;
    std::uint64_t dotted = 7;
    bool good = true;
    const bool answer = File_List_Installer::Get_Unopenned_Bundle_Path_Versions(path, &classic, c.internal, &dotted, &good);
    const std::string what = c.info.empty() ? "-" : c.info.begin()->second;
    // 10.4.1b3 has a classic number, so the answer is true though no dotted version could be made.
    EXPECT_EQ(answer, c.answer || classic != 0) << what;
    EXPECT_EQ(good, c.dotted_Good) << what;
    EXPECT_EQ(dotted, c.dotted) << what;
    EXPECT_EQ(classic, c.classic) << what;
  }
  std::uint32_t classic = 0;
  // Null is passed for the dotted outputs here, and the answer is still a plain false for an empty
  // path and for a missing bundle.
  EXPECT_FALSE(File_List_Installer::Get_Unopenned_Bundle_Path_Versions(std::string(), &classic, true, nullptr, nullptr));
  EXPECT_FALSE(File_List_Installer::Get_Unopenned_Bundle_Path_Versions(Folder() + "/none.app", &classic, true, nullptr, nullptr));
}

// The major number takes two decimal digits, the minor and fix numbers one each, then follow a
// stage byte and a release number. The stage is 20 for d, 40 for a, 60 for b and 80 for fc or a
// plain version. So 2.1a12 becomes 02, 10, 40, 0C. A part that does not fit gives 0 for the whole:
// 100 as major, 10 as minor, 256 as release, or a fourth part.
TEST_F(Bundles_On_Disk, ClassicVersionNumbersFollowTheSystemsForm) {
  const std::pair<const char*, std::uint32_t> cases[] = {
      {"1", 0x01008000},        {"1.2", 0x01208000}, {"1.2.3", 0x01238000}, {"99.9.9", 0x99998000},
      {"1.0d5", 0x01002005},    {"2.1a12", 0x0210400C}, {"2.1fc255", 0x021080FF}, {"1.2.3.4", 0},
      {"100", 0},               {"1.10", 0},         {"1.0b256", 0},         {"x", 0},
  };
  for (const auto& [text, number] : cases) EXPECT_EQ(File_List_Installer::Classic_Version_Number(text), number) << text;
}

// Names and extensions are compared without regard to case, and a name may include folders, as in
// a/b/update.pkg. Without the substring flag "update" does not match Update.PKG, because the
// extension belongs to the name. An extension has to match as a whole, so "p" does not find a
// .pkg.
TEST_F(Bundles_On_Disk, PlainFilesAreFoundByNameAndExtension) {
  content_test::Write(Folder() + "/a/readme.txt", "x");
  content_test::Write(Folder() + "/a/b/Update.PKG", "x");
  struct Case {
    std::optional<std::string> name;
    bool substring;
    std::optional<std::string> suffix;
    bool must_Match;
    bool identifier;
    std::optional<std::string> found;
  };
  const Case cases[] = {
      {"a/b/update.pkg", false, std::nullopt, false, false, Folder() + "/a/b/Update.PKG"},
      {"update", true, "pkg", true, false, Folder() + "/a/b/Update.PKG"},
      {"update", false, "pkg", true, false, std::nullopt},
      {std::nullopt, false, "p", true, false, std::nullopt},
      {std::nullopt, false, "txt", true, false, Folder() + "/a/readme.txt"},
      {"readme", true, std::nullopt, false, true, std::nullopt},  // identifier matching: plain mode never matches
  };
  for (const Case& c : cases) {
    // Holds an old path, so the cases that expect nothing also show that a failed search clears
    // it.
    std::optional<std::string> found = "old";
    EXPECT_EQ(File_List_Installer::Locate_Copy_First_Matching_File_Item(Folder(), false, c.name, c.substring, false, c.suffix,
                                                                        c.must_Match, std::string("id"), c.identifier, 0, false,
                                                                        &found),
              c.found.has_value())
        << c.name.value_or("-");
    EXPECT_EQ(found, c.found) << c.name.value_or("-");
  }
  std::optional<std::string> found;
  EXPECT_FALSE(File_List_Installer::Locate_Copy_First_Matching_File_Item(std::string("/a"), false, std::nullopt, false, false,
                                                                         std::nullopt, false, std::nullopt, false, 0, false, &found));
  // A folder that does not exist is an ordinary miss and gives false.
  EXPECT_FALSE(File_List_Installer::Locate_Copy_First_Matching_File_Item(Folder() + "/none", false, std::nullopt, false, false,
                                                                         std::nullopt, false, std::nullopt, false, 0, false, &found));

  // The first file of a type in the folder itself.
  content_test::Write(Folder() + "/a/payload.ZIP", "x");
  EXPECT_TRUE(File_List_Installer::Locate_First_Matching_Filetype(Folder() + "/a", "zip", &found));
  EXPECT_EQ(found, Folder() + "/a/payload.ZIP");
  // This search does not go into subfolders. The archive lies one level down in a, so asking in
  // the folder above fails and clears the path found before.
  EXPECT_FALSE(File_List_Installer::Locate_First_Matching_Filetype(Folder(), "zip", &found));
  EXPECT_FALSE(found);
}

TEST_F(Bundles_On_Disk, BundleIdentifiersAreReadWithoutLoading) {
  Make_Bundle(Folder() + "/One.app", {{"CFBundleIdentifier", "com.example.one"}});
  Make_Bundle(Folder() + "/None.app", {{"CFBundleName", "none"}});
  std::optional<std::string> identifier;
  EXPECT_TRUE(File_List_Installer::Get_Unopenned_Bundle_Identifier(Folder() + "/One.app", &identifier));
  EXPECT_EQ(identifier, "com.example.one");
  // The bundle has an identifier, but without a place to put it the answer is false rather than a
  // bare "exists".
  EXPECT_FALSE(File_List_Installer::Get_Unopenned_Bundle_Identifier(Folder() + "/One.app", nullptr));
  EXPECT_FALSE(File_List_Installer::Get_Unopenned_Bundle_Identifier(Folder() + "/None.app", &identifier));
  // The identifier of the first bundle was still held here, and the failed read has to remove it.
  EXPECT_FALSE(identifier);
}

// The two failures can be told apart: -1 when no identifier is given, and kProcess_Not_Found when
// no running process belongs to it.
TEST_F(Bundles_On_Disk, ARunningApplicationIsAskedToQuitByItsBundleIdentifier) {
  EXPECT_EQ(File_List_Installer::Try_To_Quit_Application_With_Bundle_Id(std::nullopt), -1);
  EXPECT_EQ(File_List_Installer::Try_To_Quit_Application_With_Bundle_Id(std::string("com.example.not-running")),
            File_List_Installer::kProcess_Not_Found);

  // A companion application: a copy of sleep inside a bundle of its own.
  const std::string bundle = Folder() + "/Companion.app";
  // The companion is recognised through this Info.plist, so its program has to lie inside the
  // bundle rather than be started from its usual place.
  Make_Bundle(bundle, {{"CFBundleIdentifier", "com.example.companion"}});
  fnd::Bytes program;
  ASSERT_TRUE(fnd::files::readFile("/bin/sleep", program).ok);
  ASSERT_TRUE(fnd::files::createDirectories(bundle + "/Contents/MacOS").ok);
  const std::string executable = bundle + "/Contents/MacOS/companion";
  // The mode makes the copy executable; without it the exec in the child would fail.
  ASSERT_TRUE(fnd::files::writeAtomically(executable, program, 0755).ok);
  int ready[2];
  // With O_CLOEXEC a successful exec closes the child's ends of the pipe. That gives the parent a
  // signal for the moment when the companion is running, without a sleep or polling.
  ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child may do nothing but exec here. If that fails, _exit leaves at once, without running
  // the test program's exit handlers in a second process.
  if (child == 0) {
    ::execl(executable.c_str(), "companion", "600", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(ready[1]);
  // The pipe closes when the child's exec replaced it with the companion.
  char byte;
  // The read blocks until no write end is open and then returns 0 for end of file. The parent has
  // to close its own write end first, or it would wait for itself. Asking to quit earlier could
  // find a child that still runs the test program.
  EXPECT_EQ(::read(ready[0], &byte, 1), 0);
  ::close(ready[0]);
  // The identifier is written in another case than in the Info.plist and still finds the process.
  // The 0 means that the request was sent, not that the process has ended.
  EXPECT_EQ(File_List_Installer::Try_To_Quit_Application_With_Bundle_Id(std::string("COM.example.Companion")), 0);
  int status = 0;
  // Waits for the companion to end and collects it, so no zombie stays behind. It would sleep for
  // 600 seconds by itself, so a prompt return already points to the request.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The end must come from SIGTERM, the signal a program can handle to close down in order. A
  // failed exec would show up here as a normal exit with 127.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
}

}  // namespace
