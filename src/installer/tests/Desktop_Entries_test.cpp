// The desktop entries the package installs, checked by the desktop's own validator
// (desktop-file-validate): the program's, and the uninstaller's, which starts the remover where
// the package puts it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/Subprocess.h"

namespace installer {
namespace {

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

TEST(DesktopEntries, BothEntriesValidateAndTheUninstallersStartsTheRemover) {
  const std::string uninstaller = env("AIRDECK_REMOVER_DESKTOP_ENTRY");
  for (const std::string& entry : {uninstaller, env("AIRDECK_TEST_SOURCE_DIR") + "/resources/bundle/airdeck.desktop"}) {
    SCOPED_TRACE(entry);
    auto r = testsupport::runProcess({"desktop-file-validate", entry});
    ASSERT_TRUE(r.started) << "desktop-file-validate is missing (scripts/setup installs desktop-file-utils)";
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(r.out + r.err, "") << "no warnings either";
  }
  std::ifstream in(uninstaller);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("\nExec=" AIRDECK_PACKAGE_PREFIX "/lib/airdeck/remover.app/Contents/MacOS/remover\n"),
            std::string::npos)
      << text.str();
}

}  // namespace
}  // namespace installer
