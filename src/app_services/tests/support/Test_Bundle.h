#pragma once
// A private application bundle for one test: <binary dir>/test-bundles/<name>-<pid>/airdeck.app
// with the given Info.plist values and an empty Resources folder, made the main bundle while the
// object lives.

#include <unistd.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "foundation/Bundle.h"
#include "foundation/Files.h"
#include "foundation/PropertyList.h"

namespace app::testing {

class Test_Bundle {
 public:
  Test_Bundle(const std::string& name, const fnd::Value::Dictionary& info) {
    root = std::string(std::getenv("AIRDECK_TEST_BINARY_DIR")) + "/test-bundles/" + name + "-" +
           std::to_string(::getpid());
    fnd::files::removeTree(root);
    path = root + "/airdeck.app";
    EXPECT_TRUE(fnd::files::createDirectories(resources()).ok);
    EXPECT_TRUE(fnd::plist::writeFile(path + "/Contents/Info.plist", fnd::Value(info)).ok);
    fnd::Bundle::setMainBundlePath(path);
  }
  ~Test_Bundle() {
    fnd::Bundle::setMainBundlePath("");
    fnd::files::removeTree(root);
  }
  std::string resources() const { return path + "/Contents/Resources"; }
  // Writes a file below Resources/ (parents made as needed).
  void write(const std::string& relative, const std::string& content) const {
    std::string full = resources() + "/" + relative;
    EXPECT_TRUE(fnd::files::createDirectories(full.substr(0, full.rfind('/'))).ok);
    EXPECT_TRUE(fnd::files::writeAtomically(full, fnd::bytesOf(content)).ok);
  }

  std::string root;
  std::string path;
};

}  // namespace app::testing
