// Configuration layers (defaults, .ini file, command line, special commands) and the log.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "fieldprobe/cfg.h"
#include "fieldprobe/log.h"
#include "support/FieldprobeTestSupport.h"

namespace {

using fptest::readFile;
using fptest::writeFile;

// Points the global configuration's .ini path at a temporary folder, so that the .ini tests do not
// read the user's own file. The tests share gCfgParams and logContext, both process globals: SetUp
// resets the configuration and TearDown the log.
class ConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setConfigurationToDefault(&gCfgParams);
    // Must follow the defaults, which write their own iniPath.
    snprintf(gCfgParams.iniPath, sizeof gCfgParams.iniPath, "%s", dir.file("fieldprobe.ini").c_str());
  }
  // Clears the mask and the log path, so that a later test cannot write to a file in this test's
  // folder.
  void TearDown() override { logCreate("\n", 0); }

  // Feeds the arguments to processCmdLine in the form main receives them. args is taken by value
  // so that its strings stay alive and writable while argv points into them.
  int cmdLine(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return processCmdLine(&gCfgParams, static_cast<int>(args.size()), argv.data());
  }

  // The ASSERT in this helper ends only the helper; a test that calls it goes on after a failure.
  void ini(const std::string& content) {
    writeFile(gCfgParams.iniPath, content);
    ASSERT_EQ(0, processIniFile(&gCfgParams));
  }

  testsupport::TempFolder dir{"fieldprobe-test"};
};

// Pins the parser's edges: either case of the "0x" prefix works, one stray character makes the
// whole result 0, and 4294967295 comes out as -1 because its 32 bits are kept as they are. A bare
// "0x" or "-" also gives 0.
TEST(StringToInteger, ReadsHexDecimalAndNegativeAndRejectsOtherCharacters) {
  struct Case {
    const char* text;
    int32_t expected;
  } cases[] = {
      {"0x6f", 0x6f}, {"111", 111}, {"0xFF", 255},  {"0X1a", 26}, {"-2", -2},  {"12a", 0},   {"", 0},
      {"0x", 0},      {"-", 0},     {"1-2", 0},     {" 5", 0},    {"0x-1", 0}, {"4294967295", -1},
      {"0x10006f", 0x10006f},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, stringToInteger(c.text, static_cast<int>(strlen(c.text)))) << c.text;
}

TEST_F(ConfigTest, DefaultsWithoutIniFileOrArguments) {
  ASSERT_EQ(0, processIniFile(&gCfgParams));  // no file: nothing read
  ASSERT_EQ(0, cmdLine({"fieldprobe"}));
  EXPECT_EQ(300000u, gCfgParams.pollingInterval);
  // The default of 60 seconds to the first transaction is stored with one second added: (60 + 1) *
  // 1000.
  EXPECT_EQ(61000, gCfgParams.countdown);
  EXPECT_EQ(0u, logContext.dbgFlag);
  EXPECT_STREQ("", logContext.path);
  EXPECT_STREQ(cfgBuiltInDiagHost(), gCfgParams.diagHost);
  EXPECT_STREQ("/quillfen/XMLRequestParserServlet", gCfgParams.diagPath);
  // The back-off steps are 30 minutes, 2 hours and 6 hours, in milliseconds.
  EXPECT_EQ(1800000u, gCfgParams.backoffIntervals[0]);
  EXPECT_EQ(7200000u, gCfgParams.backoffIntervals[1]);
  EXPECT_EQ(21600000u, gCfgParams.backoffIntervals[2]);
  EXPECT_EQ(BACKOFF_NORMAL, gCfgParams.backoffState.load());
  EXPECT_EQ(1, gCfgParams.running);
}

TEST_F(ConfigTest, PerUserIniPathFollowsTheUserDatabaseBelowTheRootPrefix) {
  // Runs the defaults again because SetUp has replaced the iniPath under test.
  setConfigurationToDefault(&gCfgParams);
  const std::string ini = gCfgParams.iniPath;
  const char* root = getenv("AIRDECK_ROOT");
  ASSERT_NE(nullptr, root);
  EXPECT_EQ(0u, ini.find(root)) << ini;
  const std::string tail = "/.local/share/airdeck/Series_A/fieldprobe.ini";
  // With a shorter path the unsigned subtraction below would wrap.
  ASSERT_GT(ini.size(), tail.size());
  EXPECT_EQ(tail, ini.substr(ini.size() - tail.size()));
  // HOME of the tests points elsewhere: the daemon does not take it from the environment.
  EXPECT_EQ(std::string::npos, ini.find(getenv("HOME")));
}

// One .ini text and the state expected after reading it on top of the defaults. Intervals here are
// in milliseconds, though the file gives seconds.
struct IniCase {
  const char* name;
  const char* content;
  uint32_t pollingInterval;
  // Holds one second more than firstTransaction: 10 in the file becomes 11000.
  int32_t countdown;
  uint32_t dbgFlag;
  const char* diagHost;  // nullptr: the built-in host
  const char* diagPath;  // nullptr: the default path
  uint8_t singleOpen, version, dbgBackoff;
};

TEST_F(ConfigTest, IniKeysAndTheirValueRules) {
  // Where a key with a value repeats, the later line wins, so an empty value after a set one shows
  // the return to the default. For the cap, 99999999 seconds would be 99999999000 ms, above the
  // signed 32-bit limit of 2147483647, so the largest whole second, 2147483000, is expected. Flags
  // differ: a 1 switches them on and a later 0 does not switch them off.
  const IniCase cases[] = {
      {"polling", "pollingInterval=600\n", 600000, 61000, 0, nullptr, nullptr, 0, 0, 0},
      {"polling without number", "pollingInterval=5\npollingInterval=\n", 300000, 61000, 0, nullptr, nullptr, 0, 0, 0},
      {"polling off", "pollingInterval=0", 0, 61000, 0, nullptr, nullptr, 0, 0, 0},
      {"polling capped", "pollingInterval=99999999\n", 2147483000, 61000, 0, nullptr, nullptr, 0, 0, 0},
      {"first transaction", "firstTransaction=10\n", 300000, 11000, 0, nullptr, nullptr, 0, 0, 0},
      {"first transaction without number", "firstTransaction=\n", 300000, 61000, 0, nullptr, nullptr, 0, 0, 0},
      {"mask hex", "dbgFlag=0x6f\n", 300000, 61000, 0x6f, nullptr, nullptr, 0, 0, 0},
      {"mask decimal", "dbgFlag=111\n", 300000, 61000, 111, nullptr, nullptr, 0, 0, 0},
      {"mask upper hex", "dbgFlag=0xFF\n", 300000, 61000, 255, nullptr, nullptr, 0, 0, 0},
      {"mask negative", "dbgFlag=-2\n", 300000, 61000, 0xfffffffe, nullptr, nullptr, 0, 0, 0},
      {"mask bad digit", "dbgFlag=12a\n", 300000, 61000, 0, nullptr, nullptr, 0, 0, 0},
      {"mask without =", "dbgFlag=7\ndbgFlag 5\n", 300000, 61000, 0, nullptr, nullptr, 0, 0, 0},
      {"mask with CR", "dbgFlag=0x10\r\n", 300000, 61000, 16, nullptr, nullptr, 0, 0, 0},
      {"host word", "diagHost=diag.example:8080 rest\n", 300000, 61000, 0, "diag.example:8080", nullptr, 0, 0, 0},
      {"host empty", "diagHost=x\ndiagHost=\n", 300000, 61000, 0, nullptr, nullptr, 0, 0, 0},
      {"host empty does not take the next line", "diagHost=\npollingInterval=5\n", 5000, 61000, 0, nullptr, nullptr, 0, 0, 0},
      {"path", "diagPath=/a/b\n", 300000, 61000, 0, nullptr, "/a/b", 0, 0, 0},
      {"path empty", "diagPath=/x\ndiagPath=\n", 300000, 61000, 0, nullptr, nullptr, 0, 0, 0},
      {"comments and sections", "; pollingInterval=5\n[Parameters]\npollingInterval=7\n", 7000, 61000, 0, nullptr, nullptr, 0, 0, 0},
      {"flags", "singleOpen=1\nversion=1\ndbgBackoff=1\n", 300000, 61000, 0, nullptr, nullptr, 1, 1, 1},
      {"flags with any separator", "singleOpen:1\nversion 1\n", 300000, 61000, 0, nullptr, nullptr, 1, 1, 0},
      {"zero never resets", "singleOpen=1\nsingleOpen=0\n", 300000, 61000, 0, nullptr, nullptr, 1, 0, 0},
      {"case-sensitive keys", "PollingInterval=5\nDBGFLAG=3\n", 300000, 61000, 0, nullptr, nullptr, 0, 0, 0},
      {"no line end at the end", "pollingInterval=9", 9000, 61000, 0, nullptr, nullptr, 0, 0, 0},
  };
  for (const IniCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row starts from the defaults, which must also clear the mask: the row after "mask with
    // CR" expects 0, not 16.
    setConfigurationToDefault(&gCfgParams);
    snprintf(gCfgParams.iniPath, sizeof gCfgParams.iniPath, "%s", dir.file("fieldprobe.ini").c_str());
    ini(c.content);
    EXPECT_EQ(c.pollingInterval, gCfgParams.pollingInterval);
    EXPECT_EQ(c.countdown, gCfgParams.countdown);
    EXPECT_EQ(c.dbgFlag, logContext.dbgFlag);
    EXPECT_STREQ(c.diagHost ? c.diagHost : cfgBuiltInDiagHost(), gCfgParams.diagHost);
    EXPECT_STREQ(c.diagPath ? c.diagPath : "/quillfen/XMLRequestParserServlet", gCfgParams.diagPath);
    EXPECT_EQ(c.singleOpen, gCfgParams.singleOpen);
    EXPECT_EQ(c.version, gCfgParams.version);
    EXPECT_EQ(c.dbgBackoff, gCfgParams.dbgBackoff);
  }
}

// The value 1 only switches the file on; its name comes from cfgUserFolder, and both the
// configuration and the live log context must carry it.
TEST_F(ConfigTest, IniLogKeyAlwaysNamesThePerUserLogFile) {
  ini("log=1\n");
  EXPECT_EQ(1, gCfgParams.log);
  const std::string expected = std::string(cfgUserFolder()) + "/fieldprobe.log";
  EXPECT_EQ(expected, gCfgParams.logPath);
  EXPECT_EQ(expected, logContext.path);
}

TEST_F(ConfigTest, IniFileOf8192BytesOrMoreIsIgnored) {
  std::string big = "pollingInterval=5\n";
  // Pads with one long comment line, so that only the size differs between the two halves: 8192
  // bytes are ignored, 8191 are read.
  big.resize(8192, ';');
  ini(big);
  EXPECT_EQ(300000u, gCfgParams.pollingInterval);
  big.resize(8191);
  ini(big);
  EXPECT_EQ(5000u, gCfgParams.pollingInterval);
}

TEST_F(ConfigTest, IniContentIsEchoedUnderThePrintClass) {
  const std::string logFile = dir.file("echo.log");
  logSetLogPath(logFile.c_str());
  ini("pollingInterval=5\n");
  // No file appears while the mask is 0, because the log opens its file only for a line it writes.
  EXPECT_FALSE(fptest::fileExists(logFile));
  logSetDbgFlag(APP_FLAG_PRINT);
  ini("pollingInterval=6\n");
  EXPECT_EQ("pollingInterval=6\n", readFile(logFile));
}

struct CmdCase {
  std::vector<std::string> args;
  int rc;
  uint8_t exitNow;
};

TEST_F(ConfigTest, CommandLineOptions) {
  struct Check {
    const char* name;
    std::vector<std::string> args;
    int rc;
    // Reads the globals, so it must run before the next row resets them.
    std::function<void()> check;
  };
  const std::string userLog = std::string(cfgUserFolder()) + "/fieldprobe.log";
  // Order counts in some rows: --log picks ./fieldprobe.log if --app came before it, and the
  // per-user file if not. An empty --pollingInterval gives 0, while text that is not a number
  // leaves the default of 300000. A --pollingInterval with nothing after it is dropped without an
  // error, but an unknown option such as -x or a refused one such as --create returns -1.
  const Check checks[] = {
      {"app", {"fp", "--app"}, 0, [] { EXPECT_EQ(1, gCfgParams.appMode); }},
      {"mask", {"fp", "--dbgFlag", "0x6f"}, 0, [] { EXPECT_EQ(0x6fu, logContext.dbgFlag); }},
      {"mask decimal", {"fp", "--dbgFlag", "65647"}, 0, [] { EXPECT_EQ(0x1006fu, logContext.dbgFlag); }},
      {"polling", {"fp", "--pollingInterval", "600"}, 0, [] { EXPECT_EQ(600000u, gCfgParams.pollingInterval); }},
      {"polling not a number", {"fp", "--pollingInterval", "abc"}, 0, [] { EXPECT_EQ(300000u, gCfgParams.pollingInterval); }},
      {"polling empty", {"fp", "--pollingInterval", ""}, 0, [] { EXPECT_EQ(0u, gCfgParams.pollingInterval); }},
      {"polling capped", {"fp", "--pollingInterval", "5000000"}, 0, [] { EXPECT_EQ(2147483000u, gCfgParams.pollingInterval); }},
      {"first transaction", {"fp", "--firstTransaction", "0"}, 0, [] { EXPECT_EQ(1000, gCfgParams.countdown); }},
      {"first transaction text", {"fp", "--firstTransaction", "x"}, 0, [] { EXPECT_EQ(61000, gCfgParams.countdown); }},
      {"host first word", {"fp", "--diagHost", "127.0.0.1:9 more"}, 0, [] { EXPECT_STREQ("127.0.0.1:9", gCfgParams.diagHost); }},
      {"host empty", {"fp", "--diagHost", "x", "--diagHost", ""}, 0, [] { EXPECT_STREQ(cfgBuiltInDiagHost(), gCfgParams.diagHost); }},
      {"path", {"fp", "--diagPath", "/p/q"}, 0, [] { EXPECT_STREQ("/p/q", gCfgParams.diagPath); }},
      {"path empty", {"fp", "--diagPath", ""}, 0, [] { EXPECT_STREQ("/quillfen/XMLRequestParserServlet", gCfgParams.diagPath); }},
      {"app then log", {"fp", "--app", "--log"}, 0, [] {
         EXPECT_STREQ("./fieldprobe.log", gCfgParams.logPath);
         EXPECT_STREQ("./fieldprobe.log", logContext.path);
         EXPECT_EQ(1, gCfgParams.log);
       }},
      {"log then app", {"fp", "--log", "--app"}, 0, [userLog] { EXPECT_EQ(userLog, gCfgParams.logPath); }},
      {"console", {"fp", "--log", "--console"}, 0, [] {
         // --console comes after --log and undoes it, and it also turns appMode on.
         EXPECT_STREQ("", gCfgParams.logPath);
         EXPECT_STREQ("", logContext.path);
         EXPECT_EQ(0, gCfgParams.log);
         EXPECT_EQ(1, gCfgParams.appMode);
       }},
      {"flags", {"fp", "--dbgBackoff", "--singleOpen"}, 0, [] {
         EXPECT_EQ(1, gCfgParams.dbgBackoff);
         EXPECT_EQ(1, gCfgParams.singleOpen);
       }},
      {"version alone", {"fp", "-v"}, 0, [] {
         // With -v as the only argument exitNow is set; the next row shows that one more option
         // leaves it at 0.
         EXPECT_EQ(1, gCfgParams.version);
         EXPECT_EQ(1, gCfgParams.exitNow);
       }},
      {"version with more", {"fp", "-v", "--app"}, 0, [] {
         EXPECT_EQ(1, gCfgParams.version);
         EXPECT_EQ(0, gCfgParams.exitNow);
         EXPECT_EQ(1, gCfgParams.appMode);
       }},
      {"help ends parsing", {"fp", "-h", "--bogus", "--app"}, 0, [] {
         EXPECT_EQ(1, gCfgParams.help);
         EXPECT_EQ(1, gCfgParams.exitNow);
         // --app after -h would have set this, so 0 shows that parsing stopped.
         EXPECT_EQ(0, gCfgParams.appMode);
       }},
      {"long help", {"fp", "--help"}, 0, [] { EXPECT_EQ(1, gCfgParams.help); }},
      {"create is refused", {"fp", "--create"}, -1, [] { EXPECT_EQ(0, gCfgParams.exitNow); }},
      {"delete is refused", {"fp", "--app", "--delete"}, -1, [] {}},
      {"metric version is refused", {"fp", "--versionOfMCSMetric", "1"}, -1, [] {}},
      {"single dash unknown", {"fp", "-x"}, -1, [] {}},
      {"log file option", {"fp", "-o", "x.log"}, 0, [] {
         EXPECT_STREQ("x.log", gCfgParams.logPath);
         EXPECT_STREQ("x.log", logContext.path);
         EXPECT_EQ(1, gCfgParams.log);
       }},
      {"log file option with suffix", {"fp", "-output", "y.log"}, 0, [] { EXPECT_STREQ("y.log", gCfgParams.logPath); }},
      {"plain argument", {"fp", "plain", "--app"}, 0, [] {
         // A stray word marks the process to end but does not stop the parsing: --app after it
         // still counts.
         EXPECT_EQ(1, gCfgParams.exitNow);
         EXPECT_EQ(1, gCfgParams.appMode);
       }},
      {"value option last is dropped", {"fp", "--app", "--pollingInterval"}, 0, [] {
         EXPECT_EQ(300000u, gCfgParams.pollingInterval);
         EXPECT_EQ(1, gCfgParams.appMode);
       }},
      {"program name", {"/opt/x/fieldprobe", "--app"}, 0, [] { EXPECT_STREQ("fieldprobe", gCfgParams.programName); }},
  };
  for (const Check& c : checks) {
    SCOPED_TRACE(c.name);
    setConfigurationToDefault(&gCfgParams);
    // Captures only the call and ends before the checks, so that their failure messages reach the
    // real output.
    testing::internal::CaptureStdout();
    const int rc = cmdLine(c.args);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(c.rc, rc);
    EXPECT_EQ("", out);  // nothing is printed for these
    c.check();
  }
}

TEST_F(ConfigTest, MissingLogFileNamePrintsTheUsageAndFails) {
  testing::internal::CaptureStdout();
  // -o comes last, so no name follows it; unlike a trailing --pollingInterval, which is dropped,
  // this fails the whole command line.
  EXPECT_EQ(-1, cmdLine({"fp", "--app", "-o"}));
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(std::string("\nMissing log file name\n") + usageString() + "\n", out);
}

TEST_F(ConfigTest, PlainArgumentIsLoggedAsError) {
  const std::string logFile = dir.file("cmd.log");
  logSetLogPath(logFile.c_str());
  logSetDbgFlag(APP_FLAG_ERROR);
  // The return is 0 although the line is logged as an error: a stray word leads to an exit through
  // exitNow, not through the result.
  EXPECT_EQ(0, cmdLine({"fp", "stray"}));
  EXPECT_EQ("ERROR:  Unhandled command line parameter: stray\n", readFile(logFile));
}

TEST(Usage, TextLinesAndHelpOutput) {
  const std::string usage = usageString();
  std::vector<std::string> lines;
  size_t start = 0;
  // Splits at each line end and keeps the piece after the last one, so a text of two ended lines
  // gives three pieces, the third empty. That closing empty piece is one of the 112 counted below.
  while (true) {
    size_t nl = usage.find('\n', start);
    lines.push_back(usage.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  // An ASSERT, because the indexed checks below read as far as lines[105].
  ASSERT_EQ(112u, lines.size());
  EXPECT_EQ("\tUsage:", lines.front());
  EXPECT_EQ("\t    fieldprobe [ --create | --delete |-h | --help ]", lines[1]);
  EXPECT_EQ("\t                  0 - Use the \"Gemtek\" format.", lines[28]);
  EXPECT_EQ("\t                    APP_FLAG_RADIO        (0x00040000)", lines[59]);
  EXPECT_EQ(std::string("\t    fieldprobe --app --console --dbgFlag 0x16f --diagHost ") + cfgEngineeringDiagHost(),
            lines[104]);
  EXPECT_EQ("\t\t  --diagPath /quillfen/XMLRequestParserServlet/index.php", lines[105]);
  EXPECT_EQ("", lines.back());

  setConfigurationToDefault(&gCfgParams);
  gCfgParams.help = 1;
  testing::internal::CaptureStdout();
  EXPECT_EQ(0, processSpecialCommands(&gCfgParams));
  EXPECT_EQ("\nProgram Help:\n" + usage + "\n", testing::internal::GetCapturedStdout());
}

TEST_F(ConfigTest, SpecialCommandsBackupVersionAndBackoff) {
  // Backup: x.log becomes x.backup.log, an older backup goes away.
  const std::string log = dir.file("x.log");
  // Both files exist at the start, so the backup has to replace the older one.
  writeFile(log, "old run\n");
  writeFile(dir.file("x.backup.log"), "older run\n");
  snprintf(gCfgParams.logPath, sizeof gCfgParams.logPath, "%s", log.c_str());
  logSetLogPath(log.c_str());
  snprintf(gCfgParams.programName, sizeof gCfgParams.programName, "fieldprobe");
  gCfgParams.version = 1;
  gCfgParams.dbgBackoff = 1;
  EXPECT_EQ(0, processSpecialCommands(&gCfgParams));
  EXPECT_EQ("old run\n", readFile(dir.file("x.backup.log")));
  // The version line is written although the mask is 0, which stays 0.
  const std::string line = readFile(log);
  // A find result of 0 means that the fresh log begins with this line, so the old text has moved
  // away.
  EXPECT_EQ(0u, line.find("fieldprobe version 1.0.4.1001\n")) << line;
  EXPECT_EQ(0u, logContext.dbgFlag);
  // dbgBackoff swaps the 30 minutes, 2 hours and 6 hours for 2, 4 and 8 minutes.
  EXPECT_EQ(120000u, gCfgParams.backoffIntervals[0]);
  EXPECT_EQ(240000u, gCfgParams.backoffIntervals[1]);
  EXPECT_EQ(480000u, gCfgParams.backoffIntervals[2]);
  EXPECT_EQ(0, gCfgParams.exitNow);

  // Without a log the old backup is still removed.
  ::unlink(log.c_str());
  writeFile(dir.file("x.backup.log"), "stale\n");
  gCfgParams.version = 0;
  processSpecialCommands(&gCfgParams);
  EXPECT_FALSE(fptest::fileExists(dir.file("x.backup.log")));

  // Console mode with collection off ends at start.
  setConfigurationToDefault(&gCfgParams);
  gCfgParams.pollingInterval = 0;
  gCfgParams.appMode = 1;
  processSpecialCommands(&gCfgParams);
  EXPECT_EQ(1, gCfgParams.exitNow);
}

TEST_F(ConfigTest, LogClassMaskDecidesWhichLinesAreWritten) {
  const std::string logFile = dir.file("mask.log");
  logSetLogPath(logFile.c_str());
  // The mask is 0x08 | 0x10000 = 0x10008, so the notice (0x02) and MIB (0x1000) lines are dropped.
  logSetDbgFlag(APP_FLAG_ERROR | APP_FLAG_HEARTBEAT);
  logMsg(APP_FLAG_NOTICE, "INFO:  notice %d\n", 1);
  logMsg(APP_FLAG_ERROR, "ERROR:  error %d\n", 2);
  logMsg(APP_FLAG_MIB, "MIB:   mib\n");
  logMsg(APP_FLAG_HEARTBEAT, "INFO:  beat\n");
  // Longer than the formatter's 1024-byte stack buffer, so this line takes the heap path and must
  // arrive uncut.
  const std::string longText(5000, 'z');
  logMsg(APP_FLAG_ERROR, "ERROR:  %s\n", longText.c_str());
  EXPECT_EQ("ERROR:  error 2\nINFO:  beat\nERROR:  " + longText + "\n", readFile(logFile));

  // A file that cannot be opened loses the line; the next line tries again.
  EXPECT_NE(0, logPrint(dir.file("missing/dir.log").c_str(), "lost\n"));
  EXPECT_EQ(0, logPrint(logFile.c_str(), "again\n"));
  EXPECT_NE(std::string::npos, readFile(logFile).find("again\n"));
}

TEST_F(ConfigTest, ConfigurationReportInIniSyntax) {
  const std::string logFile = dir.file("report.log");
  logSetLogPath(logFile.c_str());
  logSetDbgFlag(APP_FLAG_NOTICE);
  // A fixed host keeps the expected text independent of the host built in.
  snprintf(gCfgParams.diagHost, sizeof gCfgParams.diagHost, "h.example");
  svcDebugReport(&gCfgParams);
  const std::string text = readFile(logFile);
  EXPECT_EQ(0u, text.find("\n\n==========================\nUSER ->"));
  EXPECT_NE(std::string::npos, text.find("dbgFlag - 2 - 0x2\n"));
  EXPECT_NE(std::string::npos, text.find("Diag URL ->h.example/quillfen/XMLRequestParserServlet<-\n\n"));
  // The report turns milliseconds back into the seconds of the .ini file: 300000 becomes 300, and
  // the countdown of 61000 loses its extra second and becomes 60.
  EXPECT_NE(std::string::npos,
            text.find("[Parameters]\npollingInterval=300\nfirstTransaction=60\nsingleOpen=0\ndbgFlag=0x2\n"
                      "dbgBackoff=0\ndiagHost=h.example\ndiagPath=/quillfen/XMLRequestParserServlet\nlog=0\n"
                      "version=0\n==========================\n\n"));

  // Nothing without the notice class.
  ::unlink(logFile.c_str());
  // The file is removed first, so its absence afterwards shows that nothing was written.
  logSetDbgFlag(APP_FLAG_ERROR);
  svcDebugReport(&gCfgParams);
  EXPECT_FALSE(fptest::fileExists(logFile));
}

}  // namespace
