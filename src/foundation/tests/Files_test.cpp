/*
 * Runs the file helpers against real files and checks the result on disk: atomic writes, folder
 * creation, tree copies and removal, listing, attributes and the trash. Each test works in a
 * folder of its own, and the fixture's helpers take names relative to it. The umask and
 * XDG_DATA_HOME belong to the whole process, so SetUp records them and TearDown puts them back,
 * whatever a test changed in between. Failure cases check the error code and also that nothing was
 * left behind or overwritten.
 */
#include "foundation/Files.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <memory>
#include <string>

#include "foundation/DateFormat.h"
#include "support/TempFolder.h"

using namespace fnd;

namespace {

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* home = std::getenv("HOME");
    base_ = home && *home ? std::string(home) : "/tmp";
    ASSERT_TRUE(files::createDirectories(base_, 0700));
    folder_ = std::make_unique<testsupport::TempFolder>("files", base_);
    dir_ = folder_->path();
    // A fixed umask makes the modes expected below independent of the shell that starts the tests.
    oldUmask_ = ::umask(022);
    // Copied into a string, because the pointer from getenv may no longer hold once a test calls
    // setenv.
    if (const char* data = std::getenv("XDG_DATA_HOME")) savedDataHome_ = data;
  }
  void TearDown() override {
    ::umask(oldUmask_);
    // An empty optional means the variable was not set at all, which is restored by unsetting it;
    // an empty string would be a different state.
    if (savedDataHome_) ::setenv("XDG_DATA_HOME", savedDataHome_->c_str(), 1);
    else ::unsetenv("XDG_DATA_HOME");
    folder_.reset();  // the folder goes with everything in it
  }
  std::string p(const std::string& rel) const { return dir_ + "/" + rel; }
  void write(const std::string& rel, const std::string& text, mode_t mode = 0644) {
    // A fatal failure here returns from this helper only; the calling test carries on with its
    // next line.
    ASSERT_TRUE(files::writeAtomically(p(rel), bytesOf(text), mode));
  }
  std::string read(const std::string& rel) {
    Bytes b;
    // EXPECT and not ASSERT, since gtest's ASSERT macros need a function returning void. After a
    // failure the test goes on with whatever b holds.
    EXPECT_TRUE(files::readFile(p(rel), b)) << rel;
    return stringOf(b);
  }
  mode_t modeOf(const std::string& rel) {
    struct stat st;
    // lstat, so a link reports its own mode and not that of its target.
    EXPECT_EQ(::lstat(p(rel).c_str(), &st), 0) << rel;
    return st.st_mode & 07777;
  }

  std::string base_;
  std::unique_ptr<testsupport::TempFolder> folder_;
  std::string dir_;
  mode_t oldUmask_ = 022;
  std::optional<std::string> savedDataHome_;
};

}  // namespace

TEST_F(FilesTest, AtomicWriteReplacesAndKeepsNoTemporary) {
  write("a.plist", "one");
  write("a.plist", "two", 0600);
  EXPECT_EQ(read("a.plist"), "two");
  EXPECT_EQ(modeOf("a.plist"), 0600);
  std::vector<std::string> names;
  ASSERT_TRUE(files::enumerate(dir_, false, names));
  // The listing holds the one name, so neither of the two writes left its temporary file beside
  // it.
  EXPECT_EQ(names, std::vector<std::string>{"a.plist"});
  // The parent folder has to exist already; writing does not create it.
  EXPECT_FALSE(files::writeAtomically(p("missing/x"), bytesOf("x")));
}

TEST_F(FilesTest, CreateDirectories) {
  struct Case {
    const char* path;
    mode_t mode;
  } cases[] = {{"a/b/c", 0700}, {"a/b/c/", 0755}, {"x//y", 0750}, {"wide/open", 0777}};
  // The cases run in order and build on each other: the first makes a, b and c with 0700, and the
  // second asks for 0755 on the same path with a trailing slash and must change nothing. The third
  // shows that a doubled slash counts as one.
  for (const auto& c : cases) {
    Status st = files::createDirectories(p(c.path), c.mode);
    EXPECT_TRUE(st) << c.path << ": " << st.message;
  }
  EXPECT_EQ(modeOf("a"), 0700);
  EXPECT_EQ(modeOf("a/b/c"), 0700);  // existing folders keep their mode
  EXPECT_EQ(modeOf("x/y"), 0750);
  EXPECT_EQ(modeOf("wide/open"), 0777);  // the mode asked for, not narrowed by the umask
  write("file", "f");
  Status st = files::createDirectories(p("file/sub"));
  EXPECT_FALSE(st);
  // "file" is a regular file, so the error must say that a part of the path is not a folder.
  EXPECT_EQ(st.error, ENOTDIR);
  EXPECT_FALSE(files::createDirectories(""));
}

TEST_F(FilesTest, CopyTreeKeepsContentModesLinksAndTimes) {
  ASSERT_TRUE(files::createDirectories(p("src/sub/deeper"), 0750));
  write("src/top.txt", "top", 0640);
  write("src/sub/script", "#!/bin/true\n", 0755);
  write("src/sub/deeper/empty", "");
  // A relative target must be copied as text. Resolved or rewritten during the copy, it would no
  // longer read "../top.txt".
  ASSERT_EQ(::symlink("../top.txt", p("src/sub/link").c_str()), 0);
  ASSERT_EQ(::symlink("/nonexistent/target", p("src/dangling").c_str()), 0);
  // utimensat takes the access time first and the modification time second. The half second in the
  // latter shows whether the copy keeps fractions.
  const struct timespec times[2] = {{1000000000, 0}, {1234567890, 500000000}};
  ASSERT_EQ(::utimensat(AT_FDCWD, p("src/top.txt").c_str(), times, 0), 0);

  Status st = files::copyTree(p("src"), p("dst"));
  ASSERT_TRUE(st) << st.message;
  std::vector<std::string> a, b;
  ASSERT_TRUE(files::enumerate(p("src"), true, a));
  ASSERT_TRUE(files::enumerate(p("dst"), true, b));
  // Both listings are relative to their own root, so equal lists mean the same names at the same
  // depth.
  EXPECT_EQ(a, b);
  EXPECT_EQ(read("dst/top.txt"), "top");
  EXPECT_EQ(read("dst/sub/script"), "#!/bin/true\n");
  EXPECT_EQ(modeOf("dst/top.txt"), 0640);
  EXPECT_EQ(modeOf("dst/sub/script"), 0755);
  EXPECT_EQ(modeOf("dst/sub"), 0750);
  char target[64] = {};
  // readlink writes no terminator. The buffer starts zeroed and its last byte is held back, so
  // target always ends in a zero.
  ASSERT_GT(::readlink(p("dst/sub/link").c_str(), target, sizeof target - 1), 0);
  EXPECT_STREQ(target, "../top.txt");
  // This holds for a link whose target is missing, so exists looks at the link itself and does not
  // follow it.
  EXPECT_TRUE(files::exists(p("dst/dangling")));
  files::FileAttributes attrs;
  ASSERT_TRUE(files::attributes(p("dst/top.txt"), attrs));
  // 1234567890 s plus 500000000 ns is 1234567890.5, which a double holds exactly.
  EXPECT_DOUBLE_EQ(attrs.modified.since1970(), 1234567890.5);

  // A single file copies too.
  ASSERT_TRUE(files::copyTree(p("src/top.txt"), p("single.txt")));
  EXPECT_EQ(read("single.txt"), "top");
}

TEST_F(FilesTest, CopyTreeRefusesAnExistingDestination) {
  ASSERT_TRUE(files::createDirectories(p("src"), 0755));
  write("src/a", "new");
  struct Case {
    const char* destination;
    bool isLink;
  } cases[] = {{"existing-dir", false}, {"existing-file", false}, {"dangling-link", true}};
  ASSERT_TRUE(files::createDirectories(p("existing-dir"), 0755));
  write("existing-file", "old");
  // The link's target does not exist, so a check that followed links would take the destination
  // for free and copy to "nowhere".
  ASSERT_EQ(::symlink(p("nowhere").c_str(), p("dangling-link").c_str()), 0);
  for (const auto& c : cases) {
    Status st = files::copyTree(p("src"), p(c.destination));
    EXPECT_FALSE(st) << c.destination;
    EXPECT_EQ(st.error, EEXIST) << c.destination;
  }
  EXPECT_EQ(read("existing-file"), "old");
  EXPECT_FALSE(files::exists(p("nowhere")));
  EXPECT_FALSE(files::copyTree(p("no-such-source"), p("fresh")));
  // A copy placed inside its own source would keep meeting its own output, so it is refused with
  // EINVAL before src/copy is made.
  Status inside = files::copyTree(p("src"), p("src/copy"));
  EXPECT_FALSE(inside);
  EXPECT_EQ(inside.error, EINVAL);
  EXPECT_FALSE(files::exists(p("src/copy")));
  EXPECT_TRUE(files::copyTree(p("src"), p("src-sibling")));  // a name that merely starts alike
  EXPECT_FALSE(files::exists(p("fresh")));
}

TEST_F(FilesTest, CopyTreeFailingPartWayLeavesNothing) {
  ASSERT_TRUE(files::createDirectories(p("src/sub"), 0755));
  write("src/a", "a");
  // A named pipe is something copyTree will not copy. It sits one level down, so the failure comes
  // when the destination may already be partly built.
  ASSERT_EQ(::mkfifo(p("src/sub/pipe").c_str(), 0600), 0);
  Status st = files::copyTree(p("src"), p("dst"));
  EXPECT_FALSE(st);
  // The message has to name the entry that stopped the copy, not just the tree.
  EXPECT_NE(st.message.find("pipe"), std::string::npos) << st.message;
  EXPECT_FALSE(files::exists(p("dst")));
}

TEST_F(FilesTest, RemoveTreeDoesNotFollowLinks) {
  ASSERT_TRUE(files::createDirectories(p("keep"), 0755));
  write("keep/precious", "x");
  ASSERT_TRUE(files::createDirectories(p("gone/a/b"), 0755));
  write("gone/a/b/f", "f");
  // Deleting a name needs write permission on its folder, not on the file, so mode 0400 must be no
  // obstacle.
  write("gone/g", "g", 0400);
  ASSERT_EQ(::symlink(p("keep").c_str(), p("gone/a/link-to-keep").c_str()), 0);
  // Empty on purpose: with nothing to unlink inside it, only the parent has to be writable for it
  // to go.
  ASSERT_TRUE(files::createDirectories(p("gone/readonly-dir"), 0500));
  Status st = files::removeTree(p("gone"));
  ASSERT_TRUE(st) << st.message;
  EXPECT_FALSE(files::exists(p("gone")));
  EXPECT_EQ(read("keep/precious"), "x");

  // The same rule for the path passed in: a link given as the root is removed itself, and keep
  // stays.
  ASSERT_EQ(::symlink(p("keep").c_str(), p("toplink").c_str()), 0);
  ASSERT_TRUE(files::removeTree(p("toplink")));
  EXPECT_TRUE(files::isDirectory(p("keep")));

  st = files::removeTree(p("never-was"));
  EXPECT_FALSE(st);
  EXPECT_EQ(st.error, ENOENT);
  // "keep/.." resolves to the test folder, so accepting it would delete everything around keep and
  // not keep itself.
  EXPECT_FALSE(files::removeTree(p("keep/..")));
}

TEST_F(FilesTest, Enumerate) {
  ASSERT_TRUE(files::createDirectories(p("t/b/c"), 0755));
  ASSERT_TRUE(files::createDirectories(p("t/a"), 0755));
  write("t/z", "");
  write("t/b/c/d", "");
  // The link leads to a folder with contents. The recursive case expects "a/loop" but nothing
  // below it, so links are listed and not entered.
  ASSERT_EQ(::symlink(p("t/b").c_str(), p("t/a/loop").c_str()), 0);
  struct Case {
    bool recursive;
    std::vector<std::string> names;
  } cases[] = {
      {false, {"a", "b", "z"}},
      {true, {"a", "a/loop", "b", "b/c", "b/c/d", "z"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> names;
    ASSERT_TRUE(files::enumerate(p("t"), c.recursive, names));
    // The order is compared too: names come sorted, with a folder ahead of what it contains.
    EXPECT_EQ(names, c.names);
  }
  // Starts with an old entry to show that a failed call empties the list, so a caller cannot
  // mistake earlier names for a result.
  std::vector<std::string> names{"stale"};
  EXPECT_FALSE(files::enumerate(p("t/z"), false, names));
  EXPECT_TRUE(names.empty());
  EXPECT_FALSE(files::enumerate(p("missing"), true, names));
}

TEST_F(FilesTest, Attributes) {
  write("f", "12345", 0640);
  ASSERT_TRUE(files::createDirectories(p("d"), 0711));
  ASSERT_EQ(::symlink("f", p("l").c_str()), 0);
  ASSERT_EQ(::mkfifo(p("pipe").c_str(), 0600), 0);
  struct Case {
    const char* name;
    // Decides what "l" stands for: without following it is the link, with Linux's fixed 0777, and
    // with following it is f, with 0640.
    bool follow;
    files::FileType type;
    mode_t mode;
  } cases[] = {
      {"f", false, files::FileType::Regular, 0640},
      {"d", false, files::FileType::Directory, 0711},
      {"l", false, files::FileType::SymbolicLink, 0777},
      {"l", true, files::FileType::Regular, 0640},
      {"pipe", false, files::FileType::Fifo, 0600},
  };
  for (const auto& c : cases) {
    files::FileAttributes a;
    ASSERT_TRUE(files::attributes(p(c.name), a, c.follow)) << c.name;
    EXPECT_EQ(a.type, c.type) << c.name;
    EXPECT_EQ(a.permissions, c.mode) << c.name;
    EXPECT_EQ(a.owner, ::geteuid());
  }
  files::FileAttributes a;
  ASSERT_TRUE(files::attributes(p("f"), a));
  EXPECT_EQ(a.size, 5u);
  // The file was written moments ago; the minute of slack covers a slow run.
  EXPECT_LT(std::abs(a.modified.since(Date::now())), 60.0);
  EXPECT_LE(a.created, a.modified.adding(1));
  // Only user id 0 has a name that can be known beforehand.
  if (::geteuid() == 0) {
    EXPECT_EQ(a.ownerName, "root");
  }
  Status st = files::attributes(p("missing"), a);
  EXPECT_FALSE(st);
  EXPECT_EQ(st.error, ENOENT);
  ASSERT_TRUE(files::setPermissions(p("f"), 0600));
  EXPECT_EQ(modeOf("f"), 0600);
}

TEST_F(FilesTest, MoveToTrash) {
  // XDG_DATA_HOME is pointed into the test folder, so the user's real trash is not touched. "data"
  // does not exist yet, so moveToTrash has to make it and the folders below it.
  const std::string trash = p("data/Trash");
  ::setenv("XDG_DATA_HOME", p("data").c_str(), 1);
  write("report 1%.txt", "r1");
  ASSERT_TRUE(files::createDirectories(p("folder/inner"), 0755));
  write("folder/inner/x", "x");

  std::string where;
  Status st = files::moveToTrash(p("report 1%.txt"), &where);
  ASSERT_TRUE(st) << st.message;
  EXPECT_EQ(where, trash + "/files/report 1%.txt");
  EXPECT_FALSE(files::exists(p("report 1%.txt")));
  Bytes info;
  ASSERT_TRUE(files::readFile(trash + "/info/report 1%.txt.trashinfo", info));
  const std::string text = stringOf(info);
  // rfind with position 0 tests for a prefix. In the recorded path the space becomes %20 and the
  // percent sign %25, while slashes stay. dir_ is compared as it is, so the test folder's own path
  // must hold nothing that needs escaping.
  EXPECT_EQ(text.rfind("[Trash Info]\nPath=" + dir_ + "/report%201%25.txt\nDeletionDate=", 0), 0u) << text;
  // Skips the 13 characters of "DeletionDate=" and takes the 19 of a stamp such as
  // 2001-02-03T04:05:06.
  const std::string stamp = text.substr(text.find("DeletionDate=") + 13, 19);
  auto when = parseDate(stamp, "yyyy-MM-dd'T'HH:mm:ss");
  ASSERT_TRUE(when) << stamp;
  // Also a check on the time zone: a stamp written in a zone other than the one parseDate assumes
  // would be off by far more than two minutes.
  EXPECT_LT(std::abs(when->since(Date::now())), 120.0);
  EXPECT_EQ(modeOf("data/Trash"), 0700);

  // The same name again gets a free one.
  write("report 1%.txt", "r2");
  ASSERT_TRUE(files::moveToTrash(p("report 1%.txt"), &where));
  // The number goes after the whole name, extension included, and the info file takes the same new
  // name so that the pair still matches.
  EXPECT_EQ(where, trash + "/files/report 1%.txt 2");
  EXPECT_TRUE(files::exists(trash + "/info/report 1%.txt 2.trashinfo"));
  Bytes b;
  ASSERT_TRUE(files::readFile(where, b));
  EXPECT_EQ(stringOf(b), "r2");

  // The trailing slash must not leave an empty name in the trash.
  ASSERT_TRUE(files::moveToTrash(p("folder/"), &where));
  EXPECT_EQ(where, trash + "/files/folder");
  EXPECT_TRUE(files::exists(trash + "/files/folder/inner/x"));

  st = files::moveToTrash(p("missing"));
  EXPECT_FALSE(st);
  EXPECT_EQ(st.error, ENOENT);
  std::vector<std::string> infos;
  ASSERT_TRUE(files::enumerate(trash + "/info", false, infos));
  EXPECT_EQ(infos.size(), 3u);  // a failure leaves no info file behind
}

// rename cannot move between file systems, so moveToTrash has to copy the tree and then delete the
// source. The test needs a folder on another device and is skipped where there is none.
TEST_F(FilesTest, MoveToTrashAcrossFileSystems) {
  ::setenv("XDG_DATA_HOME", p("data").c_str(), 1);
  // Has to exist before the stat below, which reads its device number.
  ASSERT_TRUE(files::createDirectories(p("data"), 0700));
  // A writable array, because mkdtemp replaces the X's in place.
  char tmpl[] = "/dev/shm/airdeck-trash.XXXXXX";
  if (::mkdtemp(tmpl) == nullptr) GTEST_SKIP() << "no /dev/shm";
  const std::string other = tmpl;
  struct stat a, b;
  ASSERT_EQ(::stat(other.c_str(), &a), 0);
  ASSERT_EQ(::stat(p("data").c_str(), &b), 0);
  // On one device a plain rename would do, and the test would pass without reaching the copy.
  if (a.st_dev == b.st_dev) {
    files::removeTree(other);
    GTEST_SKIP() << "/dev/shm is on the same file system";
  }
  ASSERT_TRUE(files::createDirectories(other + "/tree/sub", 0755));
  ASSERT_TRUE(files::writeAtomically(other + "/tree/sub/f", bytesOf("far"), 0640));
  std::string where;
  Status st = files::moveToTrash(other + "/tree", &where);
  EXPECT_TRUE(st) << st.message;
  EXPECT_FALSE(files::exists(other + "/tree"));
  EXPECT_EQ(read("data/Trash/files/tree/sub/f"), "far");
  EXPECT_EQ(modeOf("data/Trash/files/tree/sub/f"), 0640);
  EXPECT_TRUE(files::exists(p("data/Trash/info/tree.trashinfo")));
  // This folder lies outside the test folder, so TearDown does not remove it.
  files::removeTree(other);
}
