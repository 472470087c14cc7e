/*
 * Checks the header that opens a debug log, first as text and then inside a real log file. The
 * first two tests build a Test_Bundle with chosen Info values and compare the lines made from
 * them. The last one registers a controller whose Get_Log_File_Header feeds the log, writes
 * through Controller_Logging, flushes, and reads the file back. Values that depend on the machine
 * are matched by pattern or compared with the same functions the program offers.
 */
#include "app_services/Log_File_Header.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>
#include <sstream>

#include "app_services/Controller_Logging.h"
#include "controller_api/Controller_Services.h"
#include "controller_api/tests/support/Controller_Role_Defaults.h"
#include "foundation/Files.h"
#include "settings_and_logs/File_Kind_Locations.h"
#include "settings_and_logs/Flushing_Text_Logs.h"
#include "support/Test_Bundle.h"

using namespace app;

namespace {
std::vector<std::string> Lines_Of(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  // getline adds no empty entry for a final line end, so the counts below are the same with or
  // without one.
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}
}  // namespace

TEST(LogFileHeader, LinesInOrder) {
  fnd::Value::Dictionary info;
  info["CFBundleGetInfoString"] = fnd::Value("3.1.4, Copyright 2009 Ostrowave");
  info["Bundle_Internal_Version"] = fnd::Value("3.1.4.77");
  app::testing::Test_Bundle bundle("header-lines", info);
  Log_File_Header header;
  auto lines = Lines_Of(header.Get_Log_File_Header("Darwin data"));
  // Stops the test on a wrong count, since the checks below index up to lines[12].
  ASSERT_EQ(lines.size(), 13u);
  EXPECT_EQ(lines[0], "-Application Started-");
  EXPECT_TRUE(std::regex_match(lines[1], std::regex(R"(System Time \(UTC\): \d{4}-\d\d-\d\d \d\d:\d\d:\d\d \+0000)"))) << lines[1];
  // Only the label is compared, because the rest depends on the time zone of the machine.
  EXPECT_EQ(lines[2].rfind("Local Time: ", 0), 0u);
  EXPECT_EQ(lines[3], "Process Creation Time: NEED PROCESS CREATION TIME");
  EXPECT_TRUE(std::regex_match(lines[4], std::regex(R"(Process Id: \d+\(0x[0-9a-f]{16}\))"))) << lines[4];
  EXPECT_EQ(lines[5], "Process Name: " + bundle.path);
  EXPECT_EQ(lines[6], "Version: 3.1.4") << "cut at the comma without NSHumanReadableCopyright";
  EXPECT_EQ(lines[7], "Diagnostics Version: 3.1.4.77");
  EXPECT_EQ(lines[8].rfind("OS ", 0), 0u);
  // The expected YES or NO comes from the account running the test, so it passes for
  // administrators and others alike.
  bool admin = false;
  EXPECT_EQ(Determine_User_Currently_Admin_Or_Wheel(&admin), 0);
  EXPECT_TRUE(std::regex_match(lines[9], std::regex(std::string("User Account: .+ / is a Local Admin: ") +
                                                    (admin ? "YES" : "NO"))))
      << lines[9];
  EXPECT_EQ(lines[10], "Number Of Processors: " + std::to_string(countProcessors()));
  EXPECT_EQ(lines[11], "More OS Darwin data");
  EXPECT_EQ(lines[12], "DEBUG WARNING: This version has k_BUILD_LETTING_GPS_BAD_DATA_SCREEN_RENDER activated");
  // Process id: the low word is this process's id.
  std::smatch m;
  // The number has 16 hex digits; the pattern skips the upper eight and captures the lower eight.
  // A process id of 4660 would give 00001234 there.
  ASSERT_TRUE(std::regex_search(lines[4], m, std::regex(R"(0x[0-9a-f]{8}([0-9a-f]{8}))")));
  EXPECT_EQ(std::stoul(m[1].str(), nullptr, 16), static_cast<unsigned long>(::getpid()));
}

TEST(LogFileHeader, VersionTextVariants) {
  struct Case {
    std::optional<std::string> get_Info;
    bool copyright;
    std::string expected;
  };
  // The text is cut at the comma only when the bundle has no NSHumanReadableCopyright: "2.0, (c)
  // X" stays whole with that key and becomes "2.0" without it. With no CFBundleGetInfoString the
  // answer is "Unknown".
  for (const auto& c : {Case{std::nullopt, false, "Unknown"}, Case{"2.0, (c) X", true, "2.0, (c) X"},
                        Case{"2.0, (c) X", false, "2.0"}, Case{"2.0", false, "2.0"}}) {
    fnd::Value::Dictionary info;
    if (c.get_Info) info["CFBundleGetInfoString"] = fnd::Value(*c.get_Info);
    if (c.copyright) info["NSHumanReadableCopyright"] = fnd::Value("(c) X");
    app::testing::Test_Bundle bundle("header-version", info);
    EXPECT_EQ(Log_File_Header::Version_Text(), c.expected);
  }
}

// The debug log of a run begins with the header the controller builds, and the logging entry
// writes its module forms into it.
TEST(LogFileHeader, DebugLogStartsWithTheHeaderAndTakesTheEntrysLines) {
  // The process id keeps runs that go on at the same time out of each other's directories.
  std::string root = std::string(std::getenv("AIRDECK_TEST_BINARY_DIR")) + "/test-roots/header-" + std::to_string(::getpid());
  fnd::files::removeTree(root);
  ASSERT_TRUE(fnd::files::createDirectories(root + "/home").ok);
  ::setenv("AIRDECK_ROOT", root.c_str(), 1);
  ::setenv("XDG_DATA_HOME", (root + "/home/share").c_str(), 1);
  app::testing::Test_Bundle bundle("header-log", fnd::Value::Dictionary{});
  // Supplies the two things this test needs from a controller: where the log files go and the
  // header text.
  struct Controller : Controller_Services_Defaults {
    Log_File_Header header;
    sal::Default_File_Kind_Locations locations;
    sal::File_Kind_Locations* Get_Update_Manager_Registry() override { return &locations; }
    std::string Get_Log_File_Header() override { return header.Get_Log_File_Header("more"); }
  } controller;
  // Registered before the logs are created, so that they can reach the locations and the header.
  Set_Tarvel_CM_App_Delegate(&controller);
  {
    sal::Diagnostics_Logs log;
    Controller_Logging logging;
    logging.Set_Diagnostics_Logs(&log);
    logging.Log_Error(std::string("plain"), std::string());
    logging.Log_Error(std::string("tagged"), std::string("Update_Manager"));
    // No text means no line, even with a module given. An empty or absent module writes the text
    // without a prefix.
    logging.Log_Error(std::nullopt, std::string("Update_Manager"));
    logging.Log_Error(std::string("no module"), std::nullopt);
    // Lines are held in a buffer, so they must be flushed before the file is read.
    log.Flush_Debug_Log_Buffer();
    fnd::Bytes bytes;
    ASSERT_TRUE(fnd::files::readFile(*log.Main_File_Path(), bytes).ok);
    auto lines = Lines_Of(fnd::stringOf(bytes));
    // Thirteen header lines and three entries, as one of the four calls writes nothing.
    ASSERT_EQ(lines.size(), 16u);
    EXPECT_EQ(lines[0], "-Application Started-");
    // The comparison skips the first 27 characters, which come before the message on each entry
    // line.
    EXPECT_EQ(lines[13].substr(27), "plain");
    EXPECT_EQ(lines[14].substr(27), "Update_Manager: tagged");
    EXPECT_EQ(lines[15].substr(27), "no module");
  }
  // The controller is a local object, so the global pointer is cleared before it goes away. The
  // logs that use it have already ended with the inner block.
  Set_Tarvel_CM_App_Delegate(nullptr);
  fnd::files::removeTree(root);
}
