/*
 * Tests the dispatch that decides from the argument words whether the program runs a command line
 * tool mode or starts as an application. Most tests call the dispatch in process, capture what it
 * prints, and then look at the service store to confirm that the printed result matches what was
 * stored. Service ids flow from one run to the next: they are parsed out of the printed text and
 * passed back as the key word of later runs. The last test repeats the main paths with the built
 * executable as a child process.
 */
#include "application/ToolModes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "application/ChangeConfigMethod.h"
#include "platform/NetworkServiceStore.h"
#include "platform/tests/PrivateFolder.h"
#include "privhelper/CommandSet.h"
#include "privhelper/CreateService.h"
#include "support/Subprocess.h"

namespace {

// Runs the dispatch with an argument vector of exactly the given words (no terminating null
// entry, so a read past the list is a heap overflow that the address sanitizer reports).
struct ModeRun {
  // Empty when the words choose no tool mode and the application should start; otherwise the exit
  // status. Comparing it with 0 therefore also fails when no mode was chosen.
  std::optional<int> status;
  std::string out;
};
ModeRun dispatch(std::vector<std::string> words) {
  std::unique_ptr<char*[]> argv(new char*[words.empty() ? 1 : words.size()]);
  // The pointers lead into the by-value copy of the words, so they are writable and stay valid
  // until this function returns.
  for (size_t i = 0; i < words.size(); ++i) argv[i] = words[i].data();
  testing::internal::CaptureStdout();
  ModeRun r;
  r.status = application::runToolMode(static_cast<int>(words.size()), words.empty() ? nullptr : argv.get());
  // Ends the capture begun above. Both calls must stay paired around the run, because only one
  // stdout capture can be active at a time.
  r.out = testing::internal::GetCapturedStdout();
  return r;
}

class ToolModesTest : public ::testing::Test {
 protected:
  std::string describe(const std::string& name, const std::string& file) {
    return platformtest::writeDescription(folder.path() + "/" + file, platformtest::modemDescription(name));
  }
  std::vector<std::string> order() {
    fnd::Value o;
    store.copyServiceOrder(o);
    std::vector<std::string> ids;
    for (const auto& v : *o.array()) ids.push_back(v.toString());
    return ids;
  }
  // Declared before the store, so it is constructed first and destroyed last.
  platformtest::PrivateFolder folder;
  platform::NetworkServiceStore store;  // the system's, below the test's root
};

TEST_F(ToolModesTest, WordsThatStartTheApplication) {
  // Covers too few words, then near misses of each tool word: wrong case, one letter too many or
  // too few, and a trailing space. The match must be exact.
  std::vector<std::vector<std::string>> cases = {
      {},
      {"airdeck"},
      {"airdeck", "-psn_0_1234567"},
      {"airdeck", "quietHarborTimberLanterns"},  // a tool word alone is too few words
      {"airdeck", "QuietHarborTimberLanterns", "/p", "k"},
      {"airdeck", "quietHarborTimberLanternsX", "/p", "k"},
      {"airdeck", "quietHarborTimberLantern", "/p", "k"},
      {"airdeck", "Zavovari", "k", "DHCP"},
      {"airdeck", "zavovari ", "k", "DHCP"},
      {"airdeck", "zavovar", "k", "DHCP"},
  };
  for (const auto& words : cases) {
    ModeRun r = dispatch(words);
    EXPECT_FALSE(r.status.has_value()) << (words.size() > 1 ? words[1] : "");
    EXPECT_EQ(r.out, "");
  }
  // None of the rejected words may have created a service on the way.
  EXPECT_TRUE(order().empty());
}

TEST_F(ToolModesTest, CreateServiceModeAndItsOptionWord) {
  ModeRun r = dispatch({"airdeck", "quietHarborTimberLanterns", describe("A", "a.plist"), ""});
  ASSERT_EQ(r.status, 0);
  std::string a = privhelper::serviceIDFromResult(r.out);
  ASSERT_FALSE(a.empty()) << r.out;
  // A search from the end limited to position 0 finds only a prefix, so the path that follows may
  // vary.
  EXPECT_EQ(r.out.rfind("\nCreateService: Old Key Name , Path ", 0), 0u);
  std::string b = privhelper::serviceIDFromResult(
      dispatch({"airdeck", "quietHarborTimberLanterns", describe("B", "b.plist"), ""}).out);
  // New services are appended, which gives the loop below its known starting order.
  ASSERT_EQ(order(), (std::vector<std::string>{a, b}));

  struct Case {
    const char* option;
    bool save;
    bool move;
  } cases[] = {
      {"SAVE.SERVICE", true, false},      {"MOVE.SERVICE.TO.TOP", false, true}, {"save.service", false, false},
      {"move.service.to.top", false, false}, {"SAVE.SERVICE ", false, false},   {"", false, false},
  };
  for (const Case& c : cases) {
    // Each round starts again from a, b with no saved file. Otherwise the file from the first
    // round would fail the second, and the move in the second would leave b in front for the
    // third, which expects a.
    ASSERT_EQ(store.setServiceOrder(fnd::Value::arrayOf({a, b})), 0);
    ::unlink(privhelper::savedServiceFilePath().c_str());
    r = dispatch({"airdeck", "quietHarborTimberLanterns", describe("B", "b2.plist"), b, c.option});
    EXPECT_EQ(r.status, 0) << c.option;
    // Passing b as the key updates that service, so the same id comes back.
    EXPECT_EQ(privhelper::serviceIDFromResult(r.out), b) << c.option;
    EXPECT_EQ(r.out.find("Saving\n") != std::string::npos, c.save) << c.option;
    EXPECT_EQ(fnd::files::exists(privhelper::savedServiceFilePath()), c.save) << c.option;
    EXPECT_EQ(order().front(), c.move ? b : a) << c.option;
  }
  // Extra words after the option are ignored.
  r = dispatch({"airdeck", "quietHarborTimberLanterns", describe("B", "b3.plist"), b, "MOVE.SERVICE.TO.TOP", "x"});
  // The last round left a in front, so b can only be first through this run.
  EXPECT_EQ(order().front(), b);
}

TEST_F(ToolModesTest, CreateServiceModeFailuresKeepExitStatusZero) {
  // Only a path: runs with an empty key and makes a new service.
  ModeRun r = dispatch({"airdeck", "quietHarborTimberLanterns", describe("A", "a.plist")});
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(privhelper::serviceIDFromResult(r.out).empty()) << r.out;
  // A missing file, and deletion of an unknown key.
  r = dispatch({"airdeck", "quietHarborTimberLanterns", folder.path() + "/missing.plist", "", "MOVE.SERVICE.TO.TOP"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("Could Not Open Stream\n"), std::string::npos);
  r = dispatch({"airdeck", "quietHarborTimberLanterns", "DELETE", "NO-SUCH-ID"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("MoreSCDeleteService error"), std::string::npos);
  // Only the service from the first run remains: neither failing run added or removed one.
  EXPECT_EQ(order().size(), 1u);
}

TEST_F(ToolModesTest, ChangeConfigMode) {
  std::string id;
  ASSERT_EQ(store.newService(platformtest::modemDescription(), id), 0);
  std::string bare;
  ASSERT_EQ(store.newService(platformtest::modemDescription(), bare), 0);
  // Only this service gets an IPv4 entity; the other stays without one for the failure case. The
  // extra key shows that changing the method leaves its neighbours alone.
  ASSERT_EQ(store.setEntity(id, "IPv4", fnd::Value::dictionaryOf({{"ConfigMethod", "PPP"}, {"Keep", 1}})), 0);

  ModeRun r = dispatch({"airdeck", "zavovari", id, "Manual"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "ChangeConfigMethod: Key Name: " + id + ", New Config Method: Manual\nSuccess");
  fnd::Value v;
  store.copyEntity(id, "IPv4", v);
  EXPECT_EQ(v, fnd::Value::dictionaryOf({{"ConfigMethod", "Manual"}, {"Keep", 1}}));

  // Failures in turn: a service without an IPv4 entity, an unknown key, a missing method word,
  // which prints as (null), a 5000 character key that must be echoed in full, and a real id
  // extended with path parts.
  struct Case {
    std::vector<std::string> words;
    std::string line;
  } cases[] = {
      {{"airdeck", "zavovari", bare, "DHCP"}, "ChangeConfigMethod: Key Name: " + bare + ", New Config Method: DHCP\n"},
      {{"airdeck", "zavovari", "NO-SUCH", "DHCP"}, "ChangeConfigMethod: Key Name: NO-SUCH, New Config Method: DHCP\n"},
      {{"airdeck", "zavovari", id}, "ChangeConfigMethod: Key Name: " + id + ", New Config Method: (null)\n"},
      {{"airdeck", "zavovari", std::string(5000, 'k'), "DHCP"},
       "ChangeConfigMethod: Key Name: " + std::string(5000, 'k') + ", New Config Method: DHCP\n"},
      {{"airdeck", "zavovari", id + "/../x", "DHCP"}, "ChangeConfigMethod: Key Name: " + id + "/../x, New Config Method: DHCP\n"},
  };
  for (const Case& c : cases) {
    r = dispatch(c.words);
    EXPECT_EQ(r.status, 1) << c.line;
    EXPECT_EQ(r.out, c.line + "Failure");
  }
  // The failed runs must leave the earlier change in place and must not create the entity that the
  // second service lacked.
  store.copyEntity(id, "IPv4", v);
  EXPECT_EQ(v["ConfigMethod"].toString(), "Manual");
  EXPECT_EQ(store.copyEntity(bare, "IPv4", v), platform::NetworkServiceStore::kNoKey);
}

// The real executable: a tool mode prints and exits without starting the application.
TEST_F(ToolModesTest, ExecutableRunsTheToolModes) {
  // The environment variable must be set, since a string cannot be built from the null that getenv
  // returns for an unset name.
  std::string program = std::string(std::getenv("AIRDECK_BUNDLE_DIR")) + "/Contents/MacOS/airdeck";
  auto r = testsupport::runProcess({program, "quietHarborTimberLanterns", describe("A", "a.plist"), ""});
  ASSERT_TRUE(r.started);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::string id = privhelper::serviceIDFromResult(r.out);
  ASSERT_FALSE(id.empty()) << r.out;
  // The description carries an IPv4 entity, so its method can be changed.
  r = testsupport::runProcess({program, "zavovari", id, "Manual"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "ChangeConfigMethod: Key Name: " + id + ", New Config Method: Manual\nSuccess");
  fnd::Value v;
  // Read through this process's store, so the value seen here was written by the child.
  store.copyEntity(id, "IPv4", v);
  EXPECT_EQ(v["ConfigMethod"].toString(), "Manual");
  r = testsupport::runProcess({program, "zavovari", "NO-SUCH-ID", "Manual"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "ChangeConfigMethod: Key Name: NO-SUCH-ID, New Config Method: Manual\nFailure");
}

}  // namespace
