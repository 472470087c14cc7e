// The simulated card's firmware updater: run as the program it is, it writes the new firmware into
// the card's persisted state, which a later SDK open in this process reports; a failing updater
// leaves the firmware as it was. Also the flash call itself.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "sim/swimac/SimulatedSierraCard.h"
#include "sim/swimac/SwiApi.h"
#include "support/TempFolder.h"

namespace {

using sim::swimac::SimulatedSierraCard;

std::string Updater() { return std::string(std::getenv("AIRDECK_TEST_BINARY_DIR")) + "/src/sim/swimac/sierra_firmware_updater"; }

// Runs the updater (a copy named `name` in `folder`, with its settings beside it); its exit status.
int Run_Updater(const std::string& folder, const std::string& name, const std::string& settings, std::string* output) {
  const std::string copy = folder + "/" + name;
  std::filesystem::copy_file(Updater(), copy, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
  if (!settings.empty()) std::ofstream(copy + ".plist") << settings;
  const std::string out = folder + "/" + name + ".out";
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::freopen(out.c_str(), "w", stdout);
    ::execl(copy.c_str(), copy.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  std::ifstream in(out);
  output->assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Firmware_After_Open() {
  unsigned char port[608] = {};
  EXPECT_EQ(SwiApiOpen(18, port, "/dev/cu.test"), SWI_RCODE_OK);
  char version[128] = {};
  EXPECT_EQ(SwiGetFirmwareVersion(version, sizeof(version), 100), SWI_RCODE_OK);
  SwiApiClose();
  return version;
}

class FirmwareUpdater : public ::testing::Test {
 protected:
  testsupport::TempFolder folder{"airdeck-sierra-updater"};
  void SetUp() override {
    ::setenv("AIRDECK_SIM_CARD_STATE", (folder.path() + "/card.plist").c_str(), 1);
    SimulatedSierraCard::instance().reset();
  }
  void TearDown() override {
    ::unsetenv("AIRDECK_SIM_CARD_STATE");
    SimulatedSierraCard::instance().reset();
  }
};

TEST_F(FirmwareUpdater, WritesTheNewFirmwareThatTheNextSDKOpenReports) {
  const std::string before = Firmware_After_Open();
  std::string output;
  ASSERT_EQ(Run_Updater(folder.path(), "updater",
                        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>New Firmware Version</key>"
                        "<string>p2005800</string><key>Step Seconds</key><real>0.01</real></dict></plist>",
                        &output),
            0)
      << output;
  EXPECT_NE(output.find("PROGRESS 10 Current firmware " + before), std::string::npos) << output;
  EXPECT_NE(output.find("PROGRESS 100 Firmware p2005800 written"), std::string::npos) << output;
  EXPECT_EQ(Firmware_After_Open(), "p2005800");
  // Also after a reset of the card (a new run of the program).
  SimulatedSierraCard::instance().reset();
  EXPECT_EQ(SimulatedSierraCard::instance().state().firmwareVersion, "p2005800");
}

TEST_F(FirmwareUpdater, AFailingUpdaterLeavesTheFirmwareAsItWas) {
  const std::string before = Firmware_After_Open();
  std::string output;
  EXPECT_EQ(Run_Updater(folder.path(), "failing",
                        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>Exit Code</key><integer>3</integer>"
                        "<key>Step Seconds</key><real>0.01</real></dict></plist>",
                        &output),
            3);
  EXPECT_EQ(Firmware_After_Open(), before);
}

TEST_F(FirmwareUpdater, AnUnpluggedCardIsNotFlashed) {
  SimulatedSierraCard::instance().setPresent(false);
  EXPECT_FALSE(SimulatedSierraCard::instance().flashFirmware("p9"));
  SimulatedSierraCard::instance().setPresent(true);
  EXPECT_TRUE(SimulatedSierraCard::instance().flashFirmware("p9"));
  EXPECT_EQ(SimulatedSierraCard::instance().state().firmwareVersion, "p9");
}

}  // namespace
