// The diagnostics archive's name and file list, and the help book's pages and anchors.

#include "application/Diagnostics_Archive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "application/Help_Book.h"

namespace {

using application::Diagnostics_Archive;
using application::Diagnostics_Archive_Sources;
using application::Help_Book;

// Gives an empty folder under HOME, which must be set. Removing it first keeps files of an earlier
// run from counting, such as a debug log that should not exist yet.
std::string Scratch(const std::string& name) {
  const std::string folder = std::string(std::getenv("HOME")) + "/" + name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

// The archive name holds local time, so the zone is fixed to UTC, and tzset() makes the C library
// take it up, before a path is built.
TEST(DiagnosticsArchive, NameCarriesLoginMacAddressAndLocalTime) {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  // Midnight plus 3 h 4 min 5 s, which the names show as 12182026_030405: month, day and year,
  // then the time.
  const std::time_t when = 1797552000 + 3 * 3600 + 4 * 60 + 5;  // 18 Dec 2026 03:04:05 UTC
  struct Case {
    std::optional<std::string> mac;
    std::string name;
  };
  // A missing address and "Unknown" both become "wimaxmacidna", while "unknown" is kept as it
  // stands: the comparison minds the case. In the last case each slash turns into an underscore
  // and the dots stay.
  const std::vector<Case> cases = {
      {std::nullopt, "QDX_Diagnostics_kim_wimaxmacidna_12182026_030405.QDX"},
      {"Unknown", "QDX_Diagnostics_kim_wimaxmacidna_12182026_030405.QDX"},
      {"unknown", "QDX_Diagnostics_kim_unknown_12182026_030405.QDX"},
      {"00:1D:88:10:20:30", "QDX_Diagnostics_kim_00:1D:88:10:20:30_12182026_030405.QDX"},
      // A slash would leave the desktop folder.
      {"a/../b", "QDX_Diagnostics_kim_a_.._b_12182026_030405.QDX"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Diagnostics_Archive::Archive_Path("/home/kim/Desktop", "kim", c.mac, when), "/home/kim/Desktop/" + c.name)
        << c.mac.value_or("none");
  // The same second gives the same name: a second archive then replaces the first.
  EXPECT_EQ(Diagnostics_Archive::Archive_Path("/d", "kim", std::nullopt, when),
            Diagnostics_Archive::Archive_Path("/d", "kim", std::nullopt, when));
}

TEST(DiagnosticsArchive, FilesInOrderWithTheDebugLogOnlyWhenItExists) {
  const std::string folder = Scratch("archive_files");
  const std::string debug_Log = folder + "/Diagnostics.txt";
  // Only the debug log lies in the scratch folder. The expected list names the other files
  // although nothing here creates them, so Files() has to list those without looking whether they
  // exist.
  Diagnostics_Archive_Sources sources{debug_Log, "/bundle/Resources", "/shared/permanentevents.txt"};
  const std::vector<std::string> without_Log = {
      "/bundle/Resources/CrossPlatform_COMMON_APPDATA/Profiles.xml.rc4", "/shared/permanentevents.txt",
      "/bundle/Resources/CrossPlatform_COMMON_APPDATA/FeatureManager.xml.rc4",
      "/bundle/Resources/CrossPlatform_COMMON_APPDATA/GPRS_NetworkParams.xml.rc4",
      "/bundle/Resources/CrossPlatform_COMMON_APPDATA/WiMaxCarrier.xml.rc4"};
  EXPECT_EQ(Diagnostics_Archive::Files(sources), without_Log);
  // The same sources are asked again after the log appears: its existence must be looked up at
  // each call, and it goes to the front of the list.
  std::ofstream(debug_Log) << "log\n";
  std::vector<std::string> with_Log = without_Log;
  with_Log.insert(with_Log.begin(), debug_Log);
  EXPECT_EQ(Diagnostics_Archive::Files(sources), with_Log);
  // Nothing can be named: nothing to pack.
  EXPECT_TRUE(Diagnostics_Archive::Files({std::nullopt, std::nullopt, std::nullopt}).empty());
}

TEST(HelpBook, StartPageAndAnchorsOfItsPages) {
  const std::string book = Scratch("help_book");
  std::ofstream(book + "/index.html") << "<h1 id=\"help_Start\">Start</h1>";
  // Two ways to mark an anchor, an id on a heading and a name on a link; both must be found, and
  // on a page other than the start page.
  std::ofstream(book + "/errors.html") << "<h2 id=\"help_CM_67\">67</h2><a name=\"help_CM_131\"></a>";
  std::ofstream(book + "/notes.txt") << "id=\"help_CM_9\"";
  struct Case {
    std::string anchor;
    std::optional<std::string> url;
  };
  // A found anchor gives the file URL of the page that holds it, with the anchor after "#"; the
  // others, the empty name included, give no URL.
  const std::vector<Case> cases = {
      {"help_CM_67", "file://" + book + "/errors.html#help_CM_67"},
      {"help_CM_131", "file://" + book + "/errors.html#help_CM_131"},
      {"help_Start", "file://" + book + "/index.html#help_Start"},
      {"help_CM_6", std::nullopt},   // a prefix of another anchor is not that anchor
      {"help_CM_9", std::nullopt},   // only HTML pages count
      {"", std::nullopt},
      {"x\" onload=\"y", std::nullopt},  // not an anchor name
  };
  for (const Case& c : cases) EXPECT_EQ(Help_Book::Anchor_URL(book, c.anchor), c.url) << c.anchor;
  EXPECT_EQ(Help_Book::Start_Page_URL(book), "file://" + book + "/index.html");
  // Without index.html there is no start page, even though errors.html is still in the book:
  // another page does not stand in for it.
  std::filesystem::remove(book + "/index.html");
  EXPECT_EQ(Help_Book::Start_Page_URL(book), std::nullopt);
}

}  // namespace
