#pragma once
// A private folder per test (the tests of one executable run in parallel processes that share
// AIRDECK_ROOT): a root prefix and a temporary folder of its own, set in the environment, and
// helpers to write description files.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "foundation/Files.h"
#include "foundation/PropertyList.h"
#include "foundation/Value.h"
#include "support/TempFolder.h"

namespace platformtest {

class PrivateFolder {
 public:
  PrivateFolder() : folder_("t", baseFolder()) {
    path_ = folder_.path();
    ::chmod(path_.c_str(), 0755);
    root_ = path_ + "/root";
    tmp_ = path_ + "/tmp";
    fnd::files::createDirectories(root_, 0755);
    fnd::files::createDirectories(tmp_, 0755);
    ::setenv("AIRDECK_ROOT", root_.c_str(), 1);
    ::setenv("TMPDIR", tmp_.c_str(), 1);
  }

  // A short path for a Unix socket (their paths are limited to 107 bytes), in a folder of its own.
  std::string socketPath() {
    if (!socketFolder_) socketFolder_ = std::make_unique<testsupport::TempFolder>("adk", "/tmp");
    return socketFolder_->file("helper.socket");
  }

  const std::string& path() const { return path_; }
  const std::string& root() const { return root_; }
  const std::string& tmp() const { return tmp_; }

 private:
  static std::string baseFolder() {
    const char* base = std::getenv("AIRDECK_ROOT");
    return base && *base ? base : "/tmp";
  }

  testsupport::TempFolder folder_;
  std::unique_ptr<testsupport::TempFolder> socketFolder_;
  std::string path_, root_, tmp_;
};

inline fnd::Value modemDescription(const std::string& name = "Modem 3G", const std::string& device = "ppp-modem0") {
  return fnd::Value::dictionaryOf({{"UserDefinedName", name},
                                   {"Hardware", "Modem"},
                                   {"Type", "PPP"},
                                   {"DeviceName", device},
                                   {"PPP", fnd::Value::dictionaryOf({{"DialOnDemand", 0}})},
                                   {"IPv4", fnd::Value::dictionaryOf({{"ConfigMethod", "PPP"}})}});
}

inline std::string writeDescription(const std::string& path, const fnd::Value& description) {
  fnd::Status st = fnd::plist::writeFile(path, description, fnd::plist::Format::Xml, 0644);
  EXPECT_TRUE(st.ok) << st.message;
  return path;
}

inline std::string readText(const std::string& path) {
  fnd::Bytes b;
  fnd::files::readFile(path, b);
  return std::string(b.begin(), b.end());
}

}  // namespace platformtest
