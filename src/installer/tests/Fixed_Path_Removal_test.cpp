// Removal of fixed paths as the uninstaller's root run does it: links are removed and never
// followed, neither on the way to the item nor inside a folder being removed.
#include "installer/Fixed_Path_Removal.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support/TempFolder.h"

namespace installer {
namespace {

namespace fs = std::filesystem;
using Outcome = Fixed_Path_Removal::Outcome;

// The tests build small trees in a temporary folder, call the removal on one path, and then check
// its outcome, whether the item is gone, and that a sibling folder is untouched. That sibling,
// "outside", is the target of every link, so a followed link would show as a loss there. This
// helper creates missing parent folders first, since opening a stream does not, and its temporary
// stream is closed by the end of the statement, so the file is complete when the removal runs.
void writeFile(const std::string& path) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path) << "content";
}

class FixedPathRemoval : public ::testing::Test {
 protected:
  testsupport::TempFolder dir{"fixed-removal"};
  // Outside the place being cleared: must survive every case.
  std::string outside = dir / "outside";
  void SetUp() override {
    writeFile(outside + "/keep.txt");
    fs::create_directories(dir / "place");
  }
};

TEST_F(FixedPathRemoval, RemovesWhatIsThereAndNeverFollowsALink) {
  struct Case {
    const char* name;
    std::function<void(const std::string& place)> make;
    const char* item;
    Outcome expected;
    bool itemGone;
  };
  // All cases share one "place" folder and leave their remains in it, so item names must stay
  // distinct, as with "tree" and "tree2". A missing item counts as gone, while "via/keep.txt"
  // still resolves through the link to the kept file, so there itemGone is false.
  const Case cases[] = {
      {"plain file", [](const std::string& p) { writeFile(p + "/a.plist"); }, "a.plist", Outcome::Removed, true},
      {"folder tree",
       [](const std::string& p) {
         writeFile(p + "/tree/x/y.txt");
         writeFile(p + "/tree/z.txt");
       },
       "tree", Outcome::Removed, true},
      {"missing item", [](const std::string&) {}, "nothing", Outcome::Missing, true},
      {"missing folder on the way", [](const std::string&) {}, "none/a.txt", Outcome::Missing, true},
      {"the item is a link to a folder outside",
       [this](const std::string& p) { fs::create_directory_symlink(outside, p + "/link"); }, "link", Outcome::Removed,
       true},
      {"a folder on the way is a link outside",
       [this](const std::string& p) { fs::create_directory_symlink(outside, p + "/via"); }, "via/keep.txt",
       Outcome::Failed, false},
      {"a link inside the removed folder",
       [this](const std::string& p) {
         writeFile(p + "/tree2/own.txt");
         fs::create_directory_symlink(outside, p + "/tree2/out");
         fs::create_symlink(outside + "/keep.txt", p + "/tree2/file-link");
       },
       "tree2", Outcome::Removed, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string place = dir / "place";
    c.make(place);
    std::string item = place + "/" + c.item;
    EXPECT_EQ(Fixed_Path_Removal::remove(item), c.expected);
    // symlink_status does not follow a link at the end of the path, so a link left behind would
    // count as present even if its target were gone.
    EXPECT_EQ(!fs::exists(fs::symlink_status(item)), c.itemGone);
    EXPECT_TRUE(fs::exists(outside + "/keep.txt"));
    EXPECT_TRUE(fs::is_directory(outside));
  }
}

TEST_F(FixedPathRemoval, RefusesRelativeAndDotPaths) {
  writeFile(dir / "place/a.txt");
  EXPECT_EQ(Fixed_Path_Removal::remove("place/a.txt"), Outcome::Failed);
  // This path leads to a file that exists, so Failed here means refusal because of the ".." part
  // and not a missing item.
  EXPECT_EQ(Fixed_Path_Removal::remove(dir / "place/../outside/keep.txt"), Outcome::Failed);
  EXPECT_EQ(Fixed_Path_Removal::remove(""), Outcome::Failed);
  EXPECT_TRUE(fs::exists(outside + "/keep.txt"));
  EXPECT_TRUE(fs::exists(dir / "place/a.txt"));
}

}  // namespace
}  // namespace installer
