// The package installer's destinations per technology and base token, and its file steps:
// partial datasets, the packer's fixed name, re-enciphering (deciphered back by the content
// loader's cipher), the resource rename, shared folders and permission repair.
#include "update_content/File_List_Installer.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "foundation/Files.h"
#include "settings_and_logs/Encryption_Services.h"
#include "support/Receipts_Test_Support.h"
#include "update_content/Resource_Password.h"

namespace update_content {
namespace {

// Stands in for a queue entry that holds one component at offset 0. The installer tests need only
// its service number and its details, so the path and status calls refuse. The service number is a
// public field so that one item can play several technologies in turn.
class Fake_Item : public Queued_Download_Item {
 public:
  std::uint32_t Get_Service_ID() override { return service; }
  std::string Get_Service_Str() override { return "GeneralUpdates"; }
  // The count is written before the offset is checked, so a refused offset still reports a total
  // of 1. A null total is allowed; details is passed on and written to unchecked at offset 0.
  bool Get_Item_Details_And_Count(std::uint32_t offset, std::uint32_t* total, Package_Item_Details* details) override {
    if (total) *total = 1;
    return Get_Item_Details_From_From_Opaque_Details(offset, details);
  }
  bool Get_Item_Download_Path(std::uint32_t, std::uint32_t*, std::optional<std::string>*) override { return false; }
  bool Set_Item_Download_Path(const std::string&, std::uint32_t, std::uint32_t*) override { return false; }
  bool Get_Installation_Status(std::uint32_t, std::uint32_t*, std::uint32_t*) override { return false; }
  bool Set_Installation_Status(std::uint32_t, std::uint32_t, std::uint32_t*) override { return false; }
  bool Get_Item_Needs_Installation() override { return false; }
  void Set_Item_Needs_Installation(bool) override {}
  // Offsets other than 0 return before anything is written, so the caller's details keep their
  // former values.
  bool Get_Item_Details_From_From_Opaque_Details(std::uint32_t offset, Package_Item_Details* details) override {
    if (offset != 0) return false;
    details->description_Str = "Component";
    details->package_Id = {7, 0};
    return true;
  }
  std::uint32_t service = 7;
};

// Gives each test its own folder, registry and installer. The machine and user roots differ, so an
// expected path also shows which of the two the installer picked.
class Installer_Files : public ::testing::Test {
 protected:
  void SetUp() override {
    registry.machine_Root = "/machine/Version_1/";
    registry.user_Root = "/home/u/Version_1/";
    folder = content_test::Private_System::Root() + "/work";
    // The assertion ends the test here if the folder can't be made, because the file tests write
    // straight into it.
    ASSERT_TRUE(fnd::files::createDirectories(folder).ok);
  }
  // Reads a whole file for comparison. A failed read is recorded with its path but doesn't stop
  // the test, so a comparison that follows may fail as well.
  std::string Text(const std::string& path) {
    fnd::Bytes data;
    EXPECT_TRUE(fnd::files::readFile(path, data).ok) << path;
    return fnd::stringOf(data);
  }
  // Members are built in this order and destroyed in reverse. The private system therefore stands
  // before the helpers and outlives them, and the registry exists before the installer that takes
  // its address.
  content_test::Private_System system;
  receipts_test::Controller controller;
  content_test::Test_Bundle bundle;
  receipts_test::Fake_Registry registry;
  File_List_Installer installer{&registry};
  std::string folder;
};

// Each row gives a technology, a base, a finish and the expected path. No value and an empty
// string are different answers: refused destinations give no value, while technology 2 gives an
// empty string.
TEST_F(Installer_Files, destinations_map_the_base_tokens_onto_the_override_areas) {
  struct Case {
    std::uint32_t technology;
    std::optional<std::string> base, finish;
    // The slash rows fit two rounds of turning each pair into one slash: three become two and then
    // one, four become two and then one, but five become three and then two, so "a/////b" ends as
    // "a//b".
    std::optional<std::string> expected;
  } cases[] = {
      {7, "CSIDL_COMMON_APPDATA/Folder/", "File.xml", "/machine/Version_1/CrossPlatform_COMMON_APPDATA/Folder/File.xml"},
      // A token in another case, or behind a slash, is no token: the text would name a folder
      // outside the program's own, so the destination is refused.
      {7, "csidl_common_appdata/Folder/", std::nullopt, std::nullopt},
      {7, "/CSIDL_COMMON_APPDATA/Folder/", "x", std::nullopt},
      {9, "CSIDL_APPDATA/Hot/", "spots.xml", "/home/u/Version_1/Hot/spots.xml"},
      {19, "RCIDL_APPPATH/Bin/", "tool", "/machine/Version_1/CrossPlatform_APPLICATION/Bin/tool"},
      {1, "CSIDL_COMMON_APPDATA/Ignored/", "$$Macintosh_ResourcesCrossPlatform_COMMON_APPDATA/PRL/a.prl",
       "/machine/Version_1/CrossPlatform_COMMON_APPDATA/PRL/a.prl"},
      {21, "CSIDL_APPDATA/a///b", "", "/home/u/Version_1/a/b"},
      {21, "CSIDL_APPDATA/a////b", "", "/home/u/Version_1/a/b"},
      {21, "CSIDL_APPDATA/a/////b", "", "/home/u/Version_1/a//b"},
      // Outside the program's folders: no token, an absolute path of the server's, nothing at all.
      {7, "Base", "Sub/file", std::nullopt},
      {7, "/home/u/.config/autostart/", "evil.desktop", std::nullopt},
      {7, "", "/home/u/.config/autostart/evil.desktop", std::nullopt},
      {7, "", "", std::nullopt},
      {7, "CSIDL_APPDATA", "/../../etc/passwd", std::nullopt},
      {2, "CSIDL_COMMON_APPDATA/", "x", ""},
      {7, "CSIDL_COMMON_APPDATA/../../etc/", "passwd", std::nullopt},
      {7, "CSIDL_COMMON_APPDATA/", "../x", std::nullopt},
  };
  Fake_Item item;
  for (const Case& c : cases) {
    // The one item changes technology for each row, while the details are built anew inside the
    // loop, so no path is carried over from the row before.
    item.service = c.technology;
    Package_Item_Details details;
    details.path_URL_Str = "https://example.net/payload.zip";
    details.path_Local_Start_Str = c.base;
    details.path_Local_Finish_Str = c.finish;
    EXPECT_EQ(installer.Get_Installation_Path(&item, &details), c.expected) << c.base.value_or("") << c.finish.value_or("");
  }
  // The application token leads to the bundle's own path and not to a registry root. The finish
  // part is left unset here, which adds nothing to the path.
  Package_Item_Details application;
  application.path_URL_Str = "u";
  application.path_Local_Start_Str = "CSIDL_APPPATH/Contents/";
  item.service = 7;
  EXPECT_EQ(installer.Get_Installation_Path(&item, &application), bundle.path + "/Contents/");
  // These details lack a base as well as a URL, so the missing path alone wouldn't show the cause;
  // the logged line ties the refusal to the URL.
  Package_Item_Details no_Url;
  EXPECT_EQ(installer.Get_Installation_Path(&item, &no_Url), std::nullopt);
  EXPECT_TRUE(controller.Logged("CCS XML : Error could not get path_URL_Str"));
  // The installer works through a pointer to this registry, so clearing the root takes effect at
  // once. The same token that gave a machine path in the table now gives none, and the log names
  // the root that was missing.
  registry.machine_Root.reset();
  Package_Item_Details details;
  details.path_URL_Str = "u";
  details.path_Local_Start_Str = "CSIDL_COMMON_APPDATA/";
  EXPECT_EQ(installer.Get_Installation_Path(&item, &details), std::nullopt);
  EXPECT_TRUE(controller.Logged(
      "CCS XML : Error could not get storage path! (corrupt or missing?) k_SUPPORTED_FILE_SYSTEMWIDE_RESOURCE_ROOT"));
}

// The check is static and looks at the text alone, so no fixture is needed. Subfolders are
// allowed, but empty parts ("a//b", "a/"), dot parts, a leading slash, a backslash climb and a
// drive prefix are refused. "a/../../x" shows why the first part isn't enough: it goes down one
// level and up two, ending above the destination.
TEST(Installer_Item_Identifiers, OnlyPlainRelativeNamesMayBeJoinedToADestination) {
  const std::pair<const char*, bool> cases[] = {
      {"FeatureManager.xml", true}, {"inside", true},     {"sub/file.txt", true}, {"..", false},
      {"../x", false},              {"a/../../x", false}, {"..\\x", false},      {"/etc/passwd", false},
      {"a//b", false},              {"a/", false},        {"./x", false},         {"C:x", false},
  };
  for (const auto& [identifier, safe] : cases) EXPECT_EQ(File_List_Installer::Is_Safe_Item_Identifier(identifier), safe) << identifier;
}

// The installer asks the queued item for the details, so the item has to be set first. Offset 1
// fails because the fake knows only one entry.
TEST_F(Installer_Files, component_details_come_from_the_queued_item) {
  Fake_Item item;
  installer.Set_Queued_Download_Item(&item);
  ASSERT_TRUE(installer.Get_Package_Item_Details(0, &installer.installer));
  EXPECT_EQ(installer.installer.description_Str, "Component");
  EXPECT_FALSE(installer.Get_Package_Item_Details(1, &installer.installer));
  // The fake never fills this field, so it is set by hand; otherwise finding it empty after the
  // release would prove nothing.
  installer.installer.installation_Path = "/x";
  File_List_Installer::Release_Package_Item_Details(&installer.installer);
  EXPECT_EQ(installer.installer.description_Str, std::nullopt);
  EXPECT_EQ(installer.installer.installation_Path, std::nullopt);
}

// With method 1 the size decides, and the limit itself still counts as partial: 4 bytes for
// technology 1, 80 for technology 9, 6144 for technology 11. Some methods decide without those
// limits: technology 1 with method 0 and technology 9 with method 2 are both partial at 5000
// bytes. Technology 7 isn't partial even at 1 byte.
TEST_F(Installer_Files, partial_datasets_by_technology_method_and_size) {
  struct Case {
    std::uint32_t technology, method;
    size_t size;
    bool partial;
  } cases[] = {
      {1, 1, 4, true},    {1, 1, 5, false},    {1, 0, 5000, true},  {9, 1, 80, true},   {9, 0, 81, false},
      {9, 2, 5000, true}, {11, 1, 6144, true}, {11, 1, 6145, false}, {20, 2, 10, true},  {7, 0, 1, false},
  };
  const std::string path = folder + "/data.xml";
  for (const Case& c : cases) {
    // The same path is rewritten for each row, so the file's length is exactly the row's size.
    content_test::Write(path, std::string(c.size, 'x'));
    installer.installer.update_Method = c.method;
    EXPECT_EQ(installer.Detect_New_File_Is_Partial_Dataset(c.technology, path), c.partial)
        << c.technology << " method " << c.method << " size " << c.size;
  }
  // The last row left method 0, which technology 1 takes as partial even for a large file. Method
  // 1 makes the answer depend on the size, and an absent file must not pass for a small one.
  installer.installer.update_Method = 1;
  EXPECT_FALSE(installer.Detect_New_File_Is_Partial_Dataset(1, folder + "/missing.xml"));
  // The prefix goes onto the file name and not onto the whole path, so the renamed file stays in
  // its folder.
  ASSERT_TRUE(installer.Rename_File_As_Partial_Dataset(1, path));
  EXPECT_TRUE(fnd::files::exists(folder + "/PARTIAL_UPDATE_data.xml"));
}

TEST_F(Installer_Files, the_packers_fixed_name_is_moved_onto_the_expected_file) {
  // The first two arguments are the same in both calls, so the last number alone turns the answer
  // from true to false.
  EXPECT_TRUE(File_List_Installer::Determine_File_Hardwired_Strange_Name("", 9, 2));
  EXPECT_FALSE(File_List_Installer::Determine_File_Hardwired_Strange_Name("", 9, 1));
  const std::string expected = folder + "/TidewellUpdate.xml";
  // The first call comes before sync.xml exists and can only log the full path it looked for,
  // which it builds from the folder of the expected file. The second call finds the file and moves
  // it.
  installer.Rename_Hardwired_Strange_Name_To_Intermediate_XML_Name(expected, 9);
  EXPECT_TRUE(controller.Logged("CCS XML : ERROR! : CANNOT rename missing zip output file ! (not present ! ) " + folder + "/sync.xml"));
  content_test::Write(folder + "/sync.xml", "data");
  installer.Rename_Hardwired_Strange_Name_To_Intermediate_XML_Name(expected, 9);
  EXPECT_EQ(Text(expected), "data");
  EXPECT_TRUE(controller.Logged("CCS XML : File rename was ok. old = sync.xml, new = TidewellUpdate.xml"));
}

TEST_F(Installer_Files, the_reenciphered_payload_deciphers_back_to_its_source) {
  std::string source;
  // The letters repeat every 26 bytes, which divides no power of two. If a 4096-byte block were
  // lost or doubled, the text after it would shift by 14 letters and the comparison would fail.
  for (int i = 0; i < 9000; ++i) source += static_cast<char>('a' + i % 26);
  const std::string plain = folder + "/WiMaxCarrier.xml";
  content_test::Write(plain, source);
  // A file already lies at the output path, so the run must replace it; any old bytes left behind
  // would spoil the deciphered text.
  content_test::Write(plain + ".rc4", "an older copy");
  installer.installer.installation_Reencrpyted_Item = plain;
  std::optional<std::string> path;
  ASSERT_TRUE(installer.Reencrypt_Pending_File_Item(&path));
  EXPECT_EQ(path, plain + ".rc4");
  EXPECT_FALSE(fnd::files::exists(plain));
  fnd::Bytes enciphered;
  ASSERT_TRUE(fnd::files::readFile(*path, enciphered).ok);
  // Deciphering with the loader's password ties both sides together: a change of cipher or
  // password in the installer alone breaks this comparison.
  auto deciphered = sal::Decrypt_ARC4_With_Password(enciphered, Get_Resource_Password(), true);
  ASSERT_TRUE(deciphered);
  EXPECT_EQ(fnd::stringOf(*deciphered), source);
  struct stat st {};
  ASSERT_EQ(::stat(path->c_str(), &st), 0);
  // 0002 is the write bit for others, which the output must not carry.
  EXPECT_EQ(st.st_mode & 0002, 0u);

  // A folder is no payload and is refused; an unset item is refused too, with its own log line.
  installer.installer.installation_Reencrpyted_Item = folder;
  EXPECT_FALSE(installer.Reencrypt_Pending_File_Item(&path));
  installer.installer.installation_Reencrpyted_Item.reset();
  EXPECT_FALSE(installer.Reencrypt_Pending_File_Item(&path));
  EXPECT_TRUE(controller.Logged("Reencrypt_Pending_File_Item : Missing expected file"));
}

// Technology 1 replaces the delivered name with a fixed carrier name. For technology 20 the
// delivered name differs from the expected one only in case, which counts as a match, so the file
// keeps its spelling.
TEST_F(Installer_Files, the_resource_rename_gives_carrier_and_wimax_files_their_names) {
  content_test::Write(folder + "/delivered.xml.rc4", "one");
  ASSERT_TRUE(installer.Rename_New_File_Item_To_Match_Resources(1, folder + "/delivered.xml.rc4"));
  EXPECT_EQ(Text(folder + "/OSTROWAVEEthernetProfiles.xml.rc4"), "one");
  content_test::Write(folder + "/wimaxcarrier.XML.rc4", "two");
  ASSERT_TRUE(installer.Rename_New_File_Item_To_Match_Resources(20, folder + "/wimaxcarrier.XML.rc4"));
  EXPECT_EQ(Text(folder + "/wimaxcarrier.XML.rc4"), "two");
  EXPECT_FALSE(fnd::files::exists(folder + "/WiMaxCarrier.xml.rc4"));
  // Technology 7 has no name to enforce, so it succeeds without the file being there. Technology
  // 20 has to have a file and fails.
  EXPECT_TRUE(installer.Rename_New_File_Item_To_Match_Resources(7, folder + "/missing"));
  EXPECT_FALSE(installer.Rename_New_File_Item_To_Match_Resources(20, folder + "/missing"));
}

// The rows fit one rule: add set-group-ID and full group access, then drop write for others. So
// 0777 becomes 02775, while 0700 becomes 02770 and gives others nothing they lacked.
TEST_F(Installer_Files, shared_folders_get_the_group_mode_and_never_write_for_others) {
  struct Case {
    mode_t before, after;
  } cases[] = {{0755, 02775}, {0700, 02770}, {0777, 02775}, {02775, 02775}};
  for (const Case& c : cases) {
    const std::string path = folder + "/shared";
    ASSERT_TRUE(fnd::files::createDirectories(path).ok);
    // The mode is set explicitly because the one a new folder gets depends on the process umask.
    ASSERT_EQ(::chmod(path.c_str(), c.before), 0);
    // The flag starts with the opposite of the expected answer, here and in the file case below,
    // so a call that never wrote it would be noticed.
    bool good = false;
    EXPECT_TRUE(File_List_Installer::Is_Proper_Shared_Directory(path, &good));
    EXPECT_TRUE(good);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask 07777 keeps the set-group-ID bit in the comparison; 0777 would hide it.
    EXPECT_EQ(st.st_mode & 07777, c.after) << std::oct << c.before;
    fnd::files::removeTree(path);
  }
  content_test::Write(folder + "/file", "x");
  bool good = true;
  EXPECT_FALSE(File_List_Installer::Is_Proper_Shared_Directory(folder + "/file", &good));
  EXPECT_FALSE(good);
  EXPECT_FALSE(File_List_Installer::Create_Shared_Directory(folder + "/file", &good));
  // Neither a nor b exists yet, so the call has to make the parents as well.
  EXPECT_TRUE(File_List_Installer::Create_Shared_Directory(folder + "/a/b/c", &good));
  EXPECT_TRUE(good);
}

// An empty folder counts as a failure and is logged, so a false result doesn't always mean that a
// mode change was denied.
TEST_F(Installer_Files, permission_repair_of_a_tree_needs_something_to_repair) {
  ASSERT_TRUE(fnd::files::createDirectories(folder + "/empty").ok);
  EXPECT_FALSE(File_List_Installer::Reset_Permissions_For_Unknown_Number_Of_Files(folder + "/empty"));
  EXPECT_TRUE(controller.Logged("Error : Reset_Permissions_For_Unknown_Number_Of_Files"));
  content_test::Write(folder + "/tree/sub/file", "x");
  // Starting from 0600, the repair has to add read and write for the group and read for others,
  // giving 0664. The file lies two levels down, so the walk must enter subfolders.
  ASSERT_EQ(::chmod((folder + "/tree/sub/file").c_str(), 0600), 0);
  EXPECT_TRUE(File_List_Installer::Reset_Permissions_For_Unknown_Number_Of_Files(folder + "/tree"));
  struct stat st {};
  ASSERT_EQ(::stat((folder + "/tree/sub/file").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0664u);
  EXPECT_FALSE(File_List_Installer::Reset_Permissions_For_Unknown_Number_Of_Files(std::string("/x")));
}

TEST_F(Installer_Files, file_queries_answer_plain_files_only) {
  content_test::Write(folder + "/f", "12345");
  bool good = false;
  EXPECT_EQ(File_List_Installer::Get_File_Size(folder + "/f", &good), 5u);
  EXPECT_TRUE(good);
  // A size of 0 is also what an empty file would have, so callers must read the flag to tell a
  // failure from a real size.
  EXPECT_EQ(File_List_Installer::Get_File_Size(folder, &good), 0u);
  EXPECT_FALSE(good);
  EXPECT_TRUE(File_List_Installer::Get_File_Creation_Date(folder + "/f", &good).has_value());
  EXPECT_FALSE(File_List_Installer::Get_File_Creation_Date(folder + "/none", &good).has_value());
  EXPECT_FALSE(good);
}

}  // namespace
}  // namespace update_content
