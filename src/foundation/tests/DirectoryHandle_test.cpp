// Folders opened for work in places other users can write to: a link is followed only where nobody
// but the folder's owner could have placed it, never below an open folder, and what is made, written
// and renamed stays in the folders that were opened.
#include "foundation/DirectoryHandle.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "support/TempFolder.h"

using namespace fnd;

namespace {

// SetUp gives each test its own folder, with an empty "victim" inside it as the place a planted
// link points to. Anything that turns up in or vanishes from victim shows that a link was
// followed.
class DirectoryHandleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* home = std::getenv("HOME");
    // An unset HOME and an empty one are treated alike, as both fall back to /tmp.
    const std::string base = home && *home ? std::string(home) : "/tmp";
    ASSERT_TRUE(files::createDirectories(base, 0700));
    folder_ = std::make_unique<testsupport::TempFolder>("handles", base);
    dir_ = folder_->path();
    // Pinned to 0755 so that only its owner can write here; each case then varies the mode of
    // "area" alone.
    ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
    ASSERT_TRUE(files::createDirectories(p("victim"), 0755));
  }
  std::string p(const std::string& rel) const { return dir_ + "/" + rel; }
  std::unique_ptr<testsupport::TempFolder> folder_;
  std::string dir_;
};

TEST_F(DirectoryHandleTest, ALinkIsFollowedOnlyWhereNobodyButTheFoldersOwnerCouldHavePlacedIt) {
  struct Case {
    const char* what;
    mode_t folder_Mode;
    bool link_Owned_By_Another_User;
    bool followed;
  };
  const Case cases[] = {
      {"a folder only its owner writes", 0755, false, true},
      {"a folder the group shares", 02775, false, false},
      {"a folder everybody writes", 0777, false, false},
      {"a sticky folder, the link ours", 01777, false, true},
      {"a sticky folder, the link another user's", 01777, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(files::createDirectories(p("area"), 0755));
    // chmod is not subject to the umask, so the group, world and sticky bits of the case arrive
    // exactly as listed.
    ASSERT_EQ(::chmod(p("area").c_str(), c.folder_Mode), 0);
    ASSERT_EQ(::symlink(p("victim").c_str(), p("area/link").c_str()), 0);
    // lchown changes the link itself; chown would change victim and leave the link ours.
    if (c.link_Owned_By_Another_User && ::lchown(p("area/link").c_str(), 65534, 65534) != 0) {
      ASSERT_TRUE(files::removeTree(p("area")));
      continue;  // only root can give a link away
    }
    Status status;
    const DirectoryHandle through = DirectoryHandle::open(p("area/link"), &status);
    EXPECT_EQ(through.valid(), c.followed) << status.message;
    // A refused link must be reported as ELOOP, so a failure for another reason, such as a missing
    // folder, does not pass.
    if (!c.followed) EXPECT_EQ(status.error, ELOOP);
    // Creating below the link: made through it only where it is followed.
    const DirectoryHandle made = DirectoryHandle::openCreating(p("area/link/new"), 0755);
    EXPECT_EQ(made.valid(), c.followed);
    // Looks at the disk and not just at the handle: a refused call that had still made "new"
    // through the link would show here.
    EXPECT_EQ(files::isDirectory(p("victim/new")), c.followed);
    ::rmdir(p("victim/new").c_str());
    // The next case makes area/link again, and symlink fails with EEXIST if the old one is still
    // there.
    ASSERT_TRUE(files::removeTree(p("area")));
  }
}

TEST_F(DirectoryHandleTest, BelowAnOpenFolderNoLinkIsEverFollowed) {
  ASSERT_TRUE(files::createDirectories(p("own/sub"), 0755));
  ASSERT_EQ(::symlink(p("victim").c_str(), p("own/link").c_str()), 0);
  ASSERT_TRUE(files::writeAtomically(p("victim/secret"), bytesOf("secret")));
  ASSERT_EQ(::symlink(p("victim/secret").c_str(), p("own/file-link").c_str()), 0);
  const DirectoryHandle own = DirectoryHandle::open(p("own"));
  ASSERT_TRUE(own.valid());
  EXPECT_TRUE(own.below("sub").valid());
  EXPECT_FALSE(own.below("link").valid());
  // Here the link is a folder on the way and not the last name, so each part of the path has to be
  // checked.
  EXPECT_FALSE(own.below("link/deeper", true).valid());
  Bytes read;
  EXPECT_FALSE(own.readFile("file-link", read).ok);
  EXPECT_FALSE(own.createFile("file-link", bytesOf("x"), 0644).ok);
  // openFile gives a negative descriptor on failure. Were the link followed, O_TRUNC alone would
  // empty victim/secret without a single write.
  EXPECT_LT(own.openFile("file-link", O_WRONLY | O_TRUNC), 0);
  EXPECT_TRUE(own.writeAtomically("file-link", bytesOf("replaced"), 0644).ok);  // the link itself replaced
  EXPECT_TRUE(own.removeTree("link").ok);  // the link removed, not what it names
  Bytes secret;
  ASSERT_TRUE(files::readFile(p("victim/secret"), secret));
  // Covers all the writes above at once: "x", the truncation or "replaced" would each have changed
  // this text had it gone through file-link.
  EXPECT_EQ(stringOf(secret), "secret");
  EXPECT_TRUE(files::isDirectory(p("victim")));
}

TEST_F(DirectoryHandleTest, MissingFoldersAreMadeWithTheirModeAndRenamesStayInTheOpenFolders) {
  // With this umask a plain mkdir asked for 02775 would lose all group and other bits, so the mode
  // check below proves that openCreating makes up for it. The old mask returns before the first
  // assertion, which could otherwise leave the test early with 077 in force.
  const mode_t old = ::umask(077);
  std::vector<DirectoryHandle> made;
  const DirectoryHandle deep = DirectoryHandle::openCreating(p("a/b/c"), 02775, nullptr, &made);
  ::umask(old);
  ASSERT_TRUE(deep.valid());
  // One handle for each folder that had to be made: a, a/b and a/b/c.
  EXPECT_EQ(made.size(), 3u);
  struct stat st {};
  ASSERT_EQ(::stat(p("a/b").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, mode_t(02775));
  ASSERT_TRUE(deep.createFile("one", bytesOf("1"), 0644).ok);
  const DirectoryHandle a = DirectoryHandle::open(p("a"));
  // The old name is looked up in deep and the new one in a, so a/b/c/one becomes a/moved without a
  // full path being used.
  ASSERT_TRUE(deep.rename("one", a, "moved").ok);
  EXPECT_TRUE(files::exists(p("a/moved")));
  std::string name;
  ASSERT_TRUE(a.makeTemporaryFolder(".staging-", &name).ok);
  ASSERT_EQ(::stat(p("a/" + name).c_str(), &st), 0);
  // Masked with 0777, not 07777: a has the setgid bit, which Linux passes on to folders made
  // inside it.
  EXPECT_EQ(st.st_mode & 0777, mode_t(0700));
  EXPECT_FALSE(DirectoryHandle::openCreating(p("a/moved/x"), 0755).valid());  // a file on the way
}

}  // namespace
