// The install tool, as a staging install below the test's root prefix.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "foundation/PropertyList.h"
#include "platform/Paths.h"
#include "platform/tests/PrivateFolder.h"
#include "privhelper/CommandSet.h"
#include "support/Subprocess.h"

namespace {

// Runs the real install tool as a child process and judges it by exit status, error text and the
// files found below the folder's root.
class InstallToolTest : public ::testing::Test {
 protected:
  std::string macos() const { return std::string(std::getenv("AIRDECK_BUNDLE_DIR")) + "/Contents/MacOS"; }
  testsupport::ProcessResult run(std::vector<std::string> args) {
    // The program's path must be the first word; args is a copy, so the caller's list stays as it
    // was.
    args.insert(args.begin(), macos() + "/FarolineBASInstallTool");
    return testsupport::runProcess(args);
  }
  std::string job(const std::string& label) {
    fnd::Value j = privhelper::helperToolJob(label);
    // The name is fixed, so each call replaces the file of the call before.
    std::string path = folder.path() + "/BASTemp-test.plist";
    fnd::plist::writeFile(path, j);
    return path;
  }
  platformtest::PrivateFolder folder;
  const std::string id = privhelper::kBundleIdentifier;
};

TEST_F(InstallToolTest, InstallsTheToolJobAndUnitsFromThePlatformTable) {
  auto r = run({"install", id, macos() + "/privhelper", job(id)});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::string tool = platform::Paths::privilegedHelperTool(id);
  struct stat st {};
  ASSERT_EQ(::stat(tool.c_str(), &st), 0);
  // The mask 07777 also keeps the set-uid, set-gid and sticky bits, so a stray one fails the test.
  EXPECT_EQ(st.st_mode & 07777, 0755u);
  EXPECT_EQ(platformtest::readText(tool), platformtest::readText(macos() + "/privhelper"));
  fnd::Value installed;
  ASSERT_TRUE(fnd::plist::readFile(platform::Paths::launchDaemonPlist(id), installed).ok);
  // The installed job must equal one built afresh from the same identifier, with nothing lost on
  // the way through the file.
  EXPECT_EQ(installed, privhelper::helperToolJob(id));
  for (std::string f : {"/etc/systemd/system/" + id + ".socket", "/etc/systemd/system/" + id + ".service",
                        "/usr/share/polkit-1/actions/" + id + ".policy"})
    EXPECT_TRUE(fnd::files::exists(folder.root() + f)) << f;
  EXPECT_NE(platformtest::readText(folder.root() + "/etc/systemd/system/" + id + ".socket")
                .find("ListenStream=/run/" + id + ".socket"),
            std::string::npos);
  // Comes after the install, which has put the units for this identifier in place.
  EXPECT_EQ(run({"enable", id}).exitCode, 0);
}

// A refusal means exit status 1 and some message on the error stream.
TEST_F(InstallToolTest, RefusesAnythingButTheProductsOwnTool) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
  } cases[] = {
      {"another identifier", {"install", "org.example.other", macos() + "/privhelper", job("org.example.other")}},
      {"another program", {"install", id, "/bin/true", job(id)}},
      {"a job for something else", {"install", id, macos() + "/privhelper", job("org.example.other")}},
      {"a missing job", {"install", id, macos() + "/privhelper", folder.path() + "/none.plist"}},
      {"too few words", {"install", id}},
      {"unknown verb", {"remove", id}},
  };
  for (const Case& c : cases) {
    auto r = run(c.args);
    EXPECT_EQ(r.exitCode, 1) << c.what;
    EXPECT_NE(r.err, "") << c.what;
  }
  // Checked once after the loop: a single case that installed anything under the product's
  // identifier would leave these files behind.
  EXPECT_FALSE(fnd::files::exists(platform::Paths::privilegedHelperTool(id)));
  EXPECT_FALSE(fnd::files::exists(platform::Paths::launchDaemonPlist(id)));
}

}  // namespace
