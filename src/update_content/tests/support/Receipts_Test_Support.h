#pragma once
// Shared pieces of the receipts, installer and first-run tests: plistlib's reading of a property
// list file, a registry stand-in that answers the resource override roots, and a controller that
// also answers the feature query of the update interval.

#include <cstdlib>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "settings_and_logs/File_Kind_Locations.h"
#include "support/Content_Test_Support.h"
#include "support/Subprocess.h"
#include "update_content/Supported_File_Enum.h"

namespace receipts_test {

// Every leaf of the file as plistlib reads it ("/key/0/key=type:value"); nullopt (with the reason
// in the test's output) when plistlib refuses the file.
inline std::optional<std::set<std::string>> Plistlib_Leaves(const std::string& path) {
  const char* dir = std::getenv("AIRDECK_TEST_SUPPORT");
  auto run = testsupport::runProcess({"python3", std::string(dir ? dir : "tests/support") + "/plist_oracle.py", "flat", path});
  if (!run.ok()) {
    ADD_FAILURE() << "plistlib refused " << path << ": " << run.err;
    return std::nullopt;
  }
  std::set<std::string> leaves;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) leaves.insert(line);
  return leaves;
}

// The registry's answers for the override roots (kind 38), each ending in "/".
class Fake_Registry : public sal::File_Kind_Locations {
 public:
  std::optional<std::string> Get_Best_External_User_Storage_File_Path(std::uint16_t kind, bool all_Users) override {
    if (kind != update_content::k_SUPPORTED_FILE_SYSTEMWIDE_RESOURCE_ROOT) return std::nullopt;
    return all_Users ? machine_Root : user_Root;
  }
  bool Create_Best_Location_New_Empty_Library_Directory(std::uint16_t, bool) override { return false; }
  std::optional<std::string> machine_Root;
  std::optional<std::string> user_Root;
};

class Controller : public content_test::Recording_Controller {
 public:
  std::optional<std::string> Get_Feature(const std::string& path) override {
    if (path.find("UpdateInterval") != std::string::npos) return update_Interval_Seconds;
    return std::nullopt;
  }
  std::optional<std::string> update_Interval_Seconds;
};

}  // namespace receipts_test
