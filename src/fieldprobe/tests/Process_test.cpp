// The daemon as a process: command-line exits, the per-user .ini file, reports to a local server and
// the orderly end on SIGTERM.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fieldprobe/cfg.h"
#include "support/FieldprobeTestSupport.h"

namespace {

const std::string kExe = FIELDPROBE_EXE;

TEST(FieldprobeProcess, CommandLineExits) {
  testsupport::TempFolder cwd{"fieldprobe-test"};
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string outStart;  // expected beginning of standard output
  } cases[] = {
      {{kExe, "-h"}, 0, "\nProgram Help:\n\tUsage:\n"},
      {{kExe, "--app", "-h", "--create"}, 0, "\nProgram Help:\n\tUsage:\n"},
      {{kExe, "--create"}, 255, ""},
      {{kExe, "--delete"}, 255, ""},
      {{kExe, "-v"}, 0, "fieldprobe version 1.0.4.1001\n"},
      {{kExe, "--app", "stray"}, 0, ""},
      {{kExe, "--app", "-o"}, 255, "\nMissing log file name\n\tUsage:\n"},
      // Console mode with collection off does not start.
      {{kExe, "--app", "--pollingInterval", "0"}, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    const fptest::ProcessResult r = fptest::runProcess(c.args, cwd.path());
    EXPECT_EQ(c.status, r.status);
    EXPECT_EQ(0u, r.out.find(c.outStart)) << r.out;
    if (c.outStart.empty()) {
      EXPECT_EQ("", r.out);
    }
  }
}

TEST(FieldprobeProcess, VersionIntoTheLogFileThenRuns) {
  testsupport::TempFolder cwd{"fieldprobe-test"};
  fptest::Child child({kExe, "--app", "--log", "-v", "--diagHost", "127.0.0.1:1"}, cwd.path());
  ASSERT_TRUE(fptest::waitFor([&] { return fptest::fileExists(cwd.file("fieldprobe.log")); }));
  EXPECT_EQ(0, child.terminate());
  EXPECT_EQ(0u, fptest::readFile(cwd.file("fieldprobe.log")).find("fieldprobe version 1.0.4.1001\n"));
  // A second start keeps the first log as the backup.
  const fptest::ProcessResult r = fptest::runProcess({kExe, "--app", "--log", "-h"}, cwd.path());
  EXPECT_EQ(0, r.status);
  EXPECT_TRUE(fptest::fileExists(cwd.file("fieldprobe.backup.log")));
}

TEST(FieldprobeProcess, RunsAgainstTheSimulatedChipAndEndsOnSigterm) {
  fptest::DiagServer server(R"([{"status": 200, "body": "<response><PollingInterval>1</PollingInterval></response>"}])");
  // The per-user .ini file turns on the printed classes (network counters at exit).
  const std::string folder = cfgUserFolder();
  std::filesystem::create_directories(folder);
  fptest::writeFile(folder + "/fieldprobe.ini", "[Parameters]\ndbgFlag=0x3\nfirstTransaction=0\n");

  testsupport::TempFolder cwd{"fieldprobe-test"};
  fptest::Child child({kExe, "--app", "--console", "--diagHost", server.host()}, cwd.path());
  ASSERT_TRUE(fptest::waitFor([&] { return server.posts() >= 2; }, 60.0));
  EXPECT_EQ(0, child.terminate());
  const std::string out = child.readAllOutput();
  EXPECT_NE(std::string::npos, out.find("firstTransaction=0\n")) << out;
  EXPECT_NE(std::string::npos, out.find("INFO:  svcHandleCtrlC(15)\n")) << out;
  EXPECT_NE(std::string::npos, out.find("NET:  txSuccess    - ")) << out;
  EXPECT_EQ("/quillfen/XMLRequestParserServlet", server.path(0));
  EXPECT_NE(std::string::npos, server.body(1).find("<macAddr>00:1d:e1:10:20:30</macAddr>"));
  std::filesystem::remove(folder + "/fieldprobe.ini");
}

}  // namespace
