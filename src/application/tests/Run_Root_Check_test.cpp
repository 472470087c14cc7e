// The start-up check of the run root: a root deep enough that the helper's socket path passes the
// Unix socket limit is refused with a message that names the path and the fix.

#include "application/Run_Root_Check.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/Paths.h"

namespace {

using application::Helper_Socket_Path_Problem;

class AppControllerRunRoot : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* root = std::getenv("AIRDECK_ROOT");
    saved = root ? root : "";
  }
  void TearDown() override { ::setenv("AIRDECK_ROOT", saved.c_str(), 1); }
  std::string saved;
};

TEST_F(AppControllerRunRoot, ARootThatLeavesTheHelperSocketTooLongIsRefused) {
  const std::string id = "com.ostrowave.cell.mac.faroline.connectionmanager";
  // "<root>/run/<id>.socket": the root's length that makes the path exactly the limit.
  const std::size_t fitting = platform::Paths::kMaxSocketPathLength - (std::string("/run/") + id + ".socket").size();
  struct Case {
    const char* what;
    std::size_t root_Length;
    bool refused;
  };
  for (Case c : {Case{"a short root", 10, false}, Case{"a root at the limit", fitting, false},
                 Case{"one byte deeper", fitting + 1, true}, Case{"far deeper", fitting + 80, true}}) {
    SCOPED_TRACE(c.what);
    std::string root = "/" + std::string(c.root_Length - 1, 'r');
    ::setenv("AIRDECK_ROOT", root.c_str(), 1);
    std::optional<std::string> problem = Helper_Socket_Path_Problem(id);
    ASSERT_EQ(problem.has_value(), c.refused);
    if (!problem) continue;
    EXPECT_NE(problem->find(root + "/run/" + id + ".socket"), std::string::npos) << *problem;
    EXPECT_NE(problem->find("AIRDECK_ROOT"), std::string::npos) << *problem;
  }
}

}  // namespace
