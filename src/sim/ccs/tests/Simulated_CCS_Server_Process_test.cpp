// The world's configuration server in a process of its own (the bundle's simccs --world): where it
// serves, what it was asked, its end with its handle, and the starts that give no server.
#include <gtest/gtest.h>
#include <httplib.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/Files.h"
#include "foundation/PropertyList.h"
#include "foundation/RunLoop.h"
#include "sim/ccs/Simulated_CCS_Server_Process.h"
#include "support/Scoped_Environment.h"

using sim::ccs::Simulated_CCS_Server_Process;

namespace {

// Reads an unset variable as empty, because a std::string must not be built from the null that
// getenv returns.
std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string Simccs() { return Env("AIRDECK_BUNDLE_DIR") + "/Contents/MacOS/simccs"; }

// Makes one HTTPS request that trusts the given authority and folds each way of getting no answer,
// a refused connection or a failed handshake alike, into -1, which no HTTP status can be.
int Get_Status(std::uint16_t port, const std::string& ca, const std::string& path) {
  httplib::SSLClient client("127.0.0.1", port);
  client.set_ca_cert_path(ca.c_str());
  client.enable_server_certificate_verification(true);
  client.set_connection_timeout(5, 0);
  httplib::Result answer = client.Get(path);
  return answer ? answer->status : -1;
}

}  // namespace

TEST(Simulated_CCS_Server_Process, ServesTheWorldAndEndsWithItsHandle) {
  // Start takes no scenario path, so the variable has to be in place before it is called.
  testsupport::Scoped_Environment_Variable scenario("AIRDECK_SCENARIO",
                                                    Env("AIRDECK_TEST_SOURCE_DIR") + "/resources/scenarios/default_world.plist");
  std::vector<std::string> problems;
  auto server = Simulated_CCS_Server_Process::Start(Simccs(), &problems, &fnd::RunLoop::main());
  ASSERT_NE(server, nullptr) << ::testing::PrintToString(problems);
  const std::uint16_t port = server->Port();
  ASSERT_NE(port, 0);
  EXPECT_EQ(server->Host(), "127.0.0.1:" + std::to_string(port));
  EXPECT_EQ(server->CCS_Base_URL(), "https://127.0.0.1:" + std::to_string(port) + "/GetCCS");
  EXPECT_TRUE(fnd::files::exists(server->CA_Path())) << server->CA_Path();
  EXPECT_TRUE(fnd::files::exists(server->Update_Signer_Keyring_Path())) << server->Update_Signer_Keyring_Path();
  // The count is read right after each answer, so a request must already be counted when its
  // client has the status: 0, then 1, then 2.
  EXPECT_EQ(server->Requests_Received(), 0u);
  EXPECT_EQ(Get_Status(port, server->CA_Path(), "/service/Software"), 200);
  EXPECT_EQ(server->Requests_Received(), 1u);
  EXPECT_EQ(Get_Status(port, server->CA_Path(), "/GetCCS?x=1"), 200);
  EXPECT_EQ(server->Requests_Received(), 2u);
  // Copied out first, because the handle that gives the path is gone after the reset.
  const std::string ca = server->CA_Path();
  server.reset();
  EXPECT_EQ(Get_Status(port, ca, "/service/Software"), -1) << "the server still answers after its handle went";
}

// A problem whose text runs over several lines (a scenario's own value) reaches the program whole,
// on one line, and cannot pass for one of the child's own lines.
TEST(Simulated_CCS_Server_Process, AProblemOfSeveralLinesComesOnOne) {
  fnd::Value world;
  ASSERT_TRUE(fnd::plist::readFile(Env("AIRDECK_TEST_SOURCE_DIR") + "/resources/scenarios/default_world.plist", world));
  fnd::Value section = world["Update Server"];
  // Passed on as it stands, the newline would break the problem in two, the second line being just
  // the word ready. The text expected below has a space in its place.
  ASSERT_TRUE(section.set("Failure", fnd::Value("odd\nready")));
  ASSERT_TRUE(world.set("Update Server", section));
  const std::string folder = Env("AIRDECK_ROOT") + "/several-lines";
  ASSERT_TRUE(fnd::files::createDirectories(folder));
  const std::string file = folder + "/world.plist";
  ASSERT_TRUE(fnd::plist::writeFile(file, world));
  testsupport::Scoped_Environment_Variable scenario("AIRDECK_SCENARIO", file);
  std::vector<std::string> problems;
  auto server = Simulated_CCS_Server_Process::Start(Simccs(), &problems, &fnd::RunLoop::main());
  // An unknown failure mode is reported but does not prevent the start, so there is a handle as
  // well as a problem.
  ASSERT_NE(server, nullptr) << ::testing::PrintToString(problems);
  EXPECT_NE(std::find(problems.begin(), problems.end(), "unknown failure mode odd ready"), problems.end())
      << ::testing::PrintToString(problems);
  EXPECT_NE(server->Port(), 0);
}

TEST(Simulated_CCS_Server_Process, StartsThatGiveNoServer) {
  const std::string folder = Env("AIRDECK_ROOT") + "/process-starts";
  ASSERT_TRUE(fnd::files::createDirectories(folder));
  // A program that says nothing and waits.
  const std::string silent = folder + "/silent";
  // Mode 0700 lets the script be run. The exec puts sleep in the shell's place, so the process
  // launched is itself the one that waits, and ending it leaves no sleeping child behind.
  ASSERT_TRUE(fnd::files::writeAtomically(silent, fnd::bytesOf(std::string("#!/bin/sh\nexec sleep 30\n")), 0700));
  // A well-formed property list with an empty dictionary: it can be read, but has no section for a
  // server.
  ASSERT_TRUE(fnd::files::writeAtomically(folder + "/no-server.plist",
                                          fnd::bytesOf(std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                                                   "<plist version=\"1.0\"><dict/></plist>\n"))));
  // The two scenario cases expect no server and no problem, so the caller cannot tell an
  // unreadable scenario from one without a server. The three program cases each expect exactly one
  // problem.
  struct Case {
    const char* what;
    std::string program, scenario;
    std::string problem;  // a part of the one problem said, or empty for none
  } cases[] = {
      {"a scenario without a server", Simccs(), folder + "/no-server.plist", ""},
      {"a scenario that cannot be read", Simccs(), folder + "/missing.plist", ""},
      {"no program", folder + "/missing-program", Env("AIRDECK_TEST_SOURCE_DIR") + "/resources/scenarios/default_world.plist",
       "cannot launch"},
      {"a program that ends at once", "/bin/false", Env("AIRDECK_TEST_SOURCE_DIR") + "/resources/scenarios/default_world.plist",
       "the server ended before it served"},
      {"a program that never says where it serves", silent,
       Env("AIRDECK_TEST_SOURCE_DIR") + "/resources/scenarios/default_world.plist",
       "the server did not say where it serves in time"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::Scoped_Environment_Variable scenario("AIRDECK_SCENARIO", c.scenario);
    std::vector<std::string> problems;
    // The half second is the time the child has to say where it serves. It is far below the
    // script's 30 seconds, so the silent case ends by the limit and not because the program exits.
    EXPECT_EQ(Simulated_CCS_Server_Process::Start(c.program, &problems, &fnd::RunLoop::main(), 0.5), nullptr);
    if (c.problem.empty()) {
      EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
    } else {
      // Asserted and not merely expected, as the next line reads the first element.
      ASSERT_EQ(problems.size(), 1u) << ::testing::PrintToString(problems);
      EXPECT_NE(problems[0].find(c.problem), std::string::npos) << problems[0];
    }
  }
}
