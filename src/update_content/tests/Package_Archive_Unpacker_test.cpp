// The package installer's zip test and extraction: archives with and without the password, and
// hostile or damaged archives refused with nothing written outside the staging folder.
#include "update_content/Package_Archive_Unpacker.h"

#include <sys/stat.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "foundation/Files.h"
#include "support/Archive_Test_Support.h"
#include "support/Content_Test_Support.h"

namespace update_content {
namespace {

using archive_test::Zip_Entry;
using Unpacker = Package_Archive_Unpacker;

// Sets up a root folder whose dest subfolder already holds one file, old.txt. That file lets a
// test see two things at once: that an extraction adds to the destination instead of replacing it,
// and that a refused archive leaves the folder exactly as it was.
class Archive_Unpacker : public ::testing::Test {
 protected:
  void SetUp() override {
    root = content_test::Private_System::Root() + "/unpack";
    ASSERT_TRUE(fnd::files::createDirectories(root + "/dest").ok);
    ASSERT_TRUE(fnd::files::writeAtomically(root + "/dest/old.txt", fnd::bytesOf("old")).ok);
  }
  // Lists the whole tree below the folder, with names relative to it. Sorting makes the result
  // comparable with a fixed list whatever order the file system reports.
  std::vector<std::string> Listing(const std::string& folder) {
    std::vector<std::string> names;
    fnd::files::enumerate(folder, true, names);
    std::sort(names.begin(), names.end());
    return names;
  }
  // Returns a marker for a file that cannot be read, so a missing file fails a comparison visibly
  // instead of looking like an empty one.
  std::string Text(const std::string& path) {
    fnd::Bytes bytes;
    return fnd::files::readFile(path, bytes).ok ? fnd::stringOf(bytes) : "<none>";
  }
  content_test::Private_System system;
  std::string root;
};

TEST_F(Archive_Unpacker, ArchivesWithAndWithoutThePasswordAreMergedIntoTheDestination) {
  struct Case {
    // An archive_Password without a value makes an archive that is not enciphered; given is what
    // the caller of the unpacker supplies, so the two can disagree.
    const char* name;
    std::optional<std::string> archive_Password, given;
    int status;
  };
  const Case cases[] = {
      {"plain archive", std::nullopt, std::nullopt, Unpacker::kOk},
      {"enciphered archive, right password", "secret", "secret", Unpacker::kOk},
      {"enciphered archive, no password", "secret", std::nullopt, Unpacker::kBad_Password},
      {"enciphered archive, wrong password", "secret", "wrong", Unpacker::kBad_Password},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string zip = root + "/a.zip";
    ASSERT_TRUE(archive_test::Make_Zip(zip, {{"dir/", ""}, {"dir/one.xml", "one"}, {"two.skx", "two"}}, c.archive_Password));
    const std::string dest = root + "/dest";
    // All cases share one destination. Without removing what the previous case unpacked, a refused
    // case would find its two.skx still there, and an accepted case could pass on old files.
    fnd::files::removeTree(dest + "/dir");
    fnd::files::removeTree(dest + "/two.skx");
    std::string listing;
    // The test run and the extraction must reach the same verdict for the same archive and
    // password. The listing is cleared between them so that the line looked for below can only
    // come from the extraction.
    EXPECT_EQ(Unpacker::Test_Archive(zip, c.given, &listing), c.status);
    listing.clear();
    EXPECT_EQ(Unpacker::Extract_Archive(zip, c.given, dest, &listing), c.status);
    if (c.status == Unpacker::kOk) {
      EXPECT_EQ(Text(dest + "/dir/one.xml"), "one");
      EXPECT_EQ(Text(dest + "/two.skx"), "two");
      // The listing names each file as the unzip tool does, which the skin tests read.
      EXPECT_NE(listing.find("  inflating: " + dest + "/two.skx  \n"), std::string::npos) << listing;
    } else {
      EXPECT_FALSE(fnd::files::exists(dest + "/two.skx"));
    }
    EXPECT_EQ(Text(dest + "/old.txt"), "old");  // merged, not replaced
    std::vector<std::string> top;
    // This enumeration is not recursive: it sees just the entries directly below root, where a
    // staging folder left beside dest would appear as a third name.
    fnd::files::enumerate(root, false, top);
    std::sort(top.begin(), top.end());
    EXPECT_EQ(top, (std::vector<std::string>{"a.zip", "dest"}));  // no staging folder left
  }
}

// A program in an archive (a bundle's executable) can be run once unpacked; no other mode bit of
// the archive (set-user-id, writable by all) reaches the disk.
TEST_F(Archive_Unpacker, ProgramsStayRunnableAndNoOtherModeBitIsTaken) {
  struct Case {
    const char* name;
    // Two results are possible in this table: 0755 if the stored mode lets the owner execute the
    // file, otherwise 0644. So 0700 widens to 0755, 04777 loses its set-user-id bit and its write
    // bits for others, and 0666 drops to 0644.
    mode_t stored, unpacked;
  };
  const Case cases[] = {
      {"plain.txt", 0644, 0644},
      {"program", 0755, 0755},
      {"owner_only_program", 0700, 0755},
      {"setuid_program", 04777, 0755},
      {"writable_by_all", 0666, 0644},
  };
  std::vector<Zip_Entry> entries = {{"Tool.app/", ""}, {"Tool.app/Contents/", ""}};
  // Each file carries its own name as content and is stored as a regular file, so the permission
  // bits are what differs between the rows.
  for (const Case& c : cases) entries.push_back({std::string("Tool.app/Contents/") + c.name, c.name, S_IFREG, c.stored});
  const std::string zip = root + "/modes.zip";
  ASSERT_TRUE(archive_test::Make_Zip(zip, entries));
  ASSERT_EQ(Unpacker::Extract_Archive(zip, std::nullopt, root + "/dest", nullptr), Unpacker::kOk);
  // The process mask can only be read by setting it, so it is set to zero and put back at once.
  // The expected modes are reduced by it: under a mask of 077, for example, 0755 becomes 0700.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    struct stat st {};
    ASSERT_EQ(::stat((root + "/dest/Tool.app/Contents/" + c.name).c_str(), &st), 0);
    // Masking with 07777 drops the file type but keeps the set-user-id, set-group-id and sticky
    // bits, so one of those taken over from the archive would fail the comparison.
    EXPECT_EQ(st.st_mode & 07777, c.unpacked & ~mask);
  }
}

TEST_F(Archive_Unpacker, HostileAndDamagedArchivesAreRefusedWithNothingWritten) {
  struct Case {
    const char* name;
    std::vector<Zip_Entry> entries;
    Unpacker::Limits limits;
    double keep;  // the part of the file kept (1: whole)
    int status;
  };
  // The total limit is larger than the entry limit so that each can be reached alone: 120 bytes in
  // one entry break only the limit of 100, while two entries of 80 bytes pass it and break the
  // total of 150 with 160.
  Unpacker::Limits small;
  small.entries = 3;
  small.entry_Size = 100;
  small.total_Size = 150;
  const std::string big(120, 'b');
  // Raises both size limits to 1 MiB, which leaves the packing ratio as the reason to refuse 4000
  // zero bytes: they are past the 1000 bytes from which the ratio counts, and pack into far less
  // than a twentieth of their size.
  Unpacker::Limits packing = small;
  packing.entry_Size = packing.total_Size = 1 << 20;
  packing.ratio = 20;
  packing.ratio_From_Size = 1000;
  // The rows with bad names or file types put a good ok.txt first, so a refusal must also hold
  // back entries that came before the bad one. The size limits are exclusive: an entry of exactly
  // 100 bytes, or 80 and 70 bytes making exactly 150, is already refused. Rows with {} run under
  // the default limits.
  const Case cases[] = {
      {"absolute name", {{"ok.txt", "x"}, {"/tmp/evil.txt", "x"}}, {}, 1, Unpacker::kFormat_Error},
      {"climbing name", {{"ok.txt", "x"}, {"sub/../../evil.txt", "x"}}, {}, 1, Unpacker::kFormat_Error},
      {"backslash name", {{"ok.txt", "x"}, {"..\\evil.txt", "x"}}, {}, 1, Unpacker::kFormat_Error},
      {"link", {{"ok.txt", "x"}, {"link", "/etc/passwd", S_IFLNK}}, {}, 1, Unpacker::kFormat_Error},
      {"named pipe", {{"ok.txt", "x"}, {"pipe", "", S_IFIFO}}, {}, 1, Unpacker::kFormat_Error},
      {"device", {{"ok.txt", "x"}, {"dev", "", S_IFCHR}}, {}, 1, Unpacker::kFormat_Error},
      {"too many entries", {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}}, small, 1, Unpacker::kFormat_Error},
      {"entry too large", {{"a", big}}, small, 1, Unpacker::kFormat_Error},
      {"too large together", {{"a", std::string(80, 'a')}, {"b", std::string(80, 'b')}}, small, 1, Unpacker::kFormat_Error},
      {"entry exactly at the size limit", {{"a", std::string(100, 'a')}}, small, 1, Unpacker::kFormat_Error},
      {"exactly at the total limit", {{"a", std::string(80, 'a')}, {"b", std::string(70, 'b')}}, small, 1,
       Unpacker::kFormat_Error},
      {"packed far tighter than content packs", {{"zeros", std::string(4000, '\0')}}, packing, 1, Unpacker::kFormat_Error},
      {"the installer's limits: a bomb of zeros", {{"ok.txt", "x"}, {"zeros", std::string(std::size_t(2) << 20, '\0')}}, {}, 1,
       Unpacker::kFormat_Error},
      {"truncated archive", {{"ok.txt", std::string(4000, 'q')}, {"more.txt", std::string(4000, 'r')}}, {}, 0.5,
       Unpacker::kFormat_Error},
  };
  const std::string dest = root + "/dest";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string zip = root + "/h.zip";
    ASSERT_TRUE(archive_test::Make_Zip(zip, c.entries));
    if (c.keep < 1) ASSERT_TRUE(archive_test::Truncate_To(zip, c.keep));
    std::string listing;
    EXPECT_EQ(Unpacker::Extract_Archive(zip, std::nullopt, dest, &listing, c.limits), c.status);
    EXPECT_EQ(Listing(dest), (std::vector<std::string>{"old.txt"}));
    std::vector<std::string> top;
    fnd::files::enumerate(root, false, top);
    std::sort(top.begin(), top.end());
    EXPECT_EQ(top, (std::vector<std::string>{"dest", "h.zip"}));
    // The climbing name, resolved from dest, would land here: sub/../../evil.txt leads one level
    // above the destination.
    EXPECT_FALSE(fnd::files::exists(root + "/evil.txt"));
  }
  // A file that does not exist has a status of its own, apart from the one for a damaged archive.
  EXPECT_EQ(Unpacker::Extract_Archive(root + "/missing.zip", std::nullopt, dest, nullptr), Unpacker::kNot_Found);
}

TEST_F(Archive_Unpacker, ArchivesJustBelowEveryLimitAreUnpacked) {
  Unpacker::Limits limits;
  // The entry count is inclusive, unlike the sizes: two entries pass a limit of two, while 99
  // bytes is the most that passes an entry limit of 100, and 99 + 50 = 149 the most that passes a
  // total of 150.
  limits.entries = 2;
  limits.entry_Size = 100;
  limits.total_Size = 150;
  limits.ratio = 20;
  // With the ratio counting from 90 bytes, the text of 99 bytes is judged by it and must pass,
  // while the 50 equal letters stay below the threshold.
  limits.ratio_From_Size = 90;
  // Text that packs less than 20:1, one byte below the entry limit; together one byte below the total.
  std::string text;
  // The multiplication scatters the digits (0,919,838,757,...) so that the text does not shrink
  // much when packed. The loop may run past 99 characters, hence the cut afterwards.
  for (int i = 0; text.size() < 99; ++i) text += std::to_string(i * 7919 % 1000) + ",";
  text.resize(99);
  const std::string zip = root + "/fits.zip";
  ASSERT_TRUE(archive_test::Make_Zip(zip, {{"a.txt", text}, {"b.txt", std::string(50, 'b')}}));
  EXPECT_EQ(Unpacker::Extract_Archive(zip, std::nullopt, root + "/dest", nullptr, limits), Unpacker::kOk);
  EXPECT_EQ(Text(root + "/dest/a.txt"), text);
  EXPECT_EQ(Text(root + "/dest/b.txt"), std::string(50, 'b'));
}

// The check works on the name's parts and does not resolve them: a/../b is refused although it
// would stay inside the folder. Single dots, empty parts and a colon are refused too, while one
// trailing slash, which marks a folder, is accepted.
TEST(Archive_Entry_Names, OnlyNamesInsideTheFolderPass) {
  struct Case {
    const char* name;
    bool safe;
  } cases[] = {{"a.txt", true},  {"dir/", true},     {"dir/b.txt", true}, {"/abs", false}, {"../up", false},
               {"a/../b", false}, {"a/./b", false}, {"a//b", false},     {"c:x", false},  {"", false}};
  for (const Case& c : cases) EXPECT_EQ(Package_Archive_Unpacker::Is_Safe_Entry_Name(c.name), c.safe) << c.name;
}

}  // namespace
}  // namespace update_content
