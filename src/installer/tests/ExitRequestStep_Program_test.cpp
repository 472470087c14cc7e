// The installer pane's program as the package's pre-install step runs it (no display: in the
// terminal): it ends at once when no edition runs below the installation's root, and otherwise
// lists the running editions and waits until the last one quits.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include "foundation/Task.h"
#include "support/TempFolder.h"

namespace installer {
namespace {

namespace fs = std::filesystem;

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// A bundle whose executable is a copy of sleep, started.
std::shared_ptr<fnd::Task> startBundle(const std::string& bundle, const std::string& identifier,
                                       const std::string& name) {
  const std::string exe = fs::path(bundle).stem().string();
  fs::create_directories(bundle + "/Contents/MacOS");
  fs::copy_file("/bin/sleep", bundle + "/Contents/MacOS/" + exe, fs::copy_options::overwrite_existing);
  std::ofstream(bundle + "/Contents/Info.plist")
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
      << "<key>CFBundleExecutable</key><string>" << exe << "</string>"
      << "<key>CFBundleIdentifier</key><string>" << identifier << "</string>"
      << "<key>CFBundleName</key><string>" << name << "</string></dict></plist>\n";
  auto t = fnd::Task::create();
  t->setLaunchPath(bundle + "/Contents/MacOS/" + exe);
  t->setArguments({"600"});
  EXPECT_TRUE(t->launch());
  return t;
}

std::shared_ptr<fnd::Task> startPane(const std::string& installRoot, std::map<std::string, std::string> more = {},
                                     std::vector<std::string> arguments = {}) {
  auto t = fnd::Task::create();
  t->setLaunchPath(env("AIRDECK_EXIT_REQUEST_STEP"));
  std::map<std::string, std::string> environment = {{"DPKG_ROOT", installRoot},
                                                    {"PATH", "/usr/bin:/bin"},
                                                    {"ASAN_OPTIONS", env("ASAN_OPTIONS")},
                                                    {"LSAN_OPTIONS", env("LSAN_OPTIONS")}};
  environment.insert(more.begin(), more.end());
  t->setEnvironment(environment);
  t->setArguments(arguments);
  t->setStandardOutput(fnd::Task::Io::pipe());
  t->setStandardError(fnd::Task::Io::sameAsOutput());
  EXPECT_TRUE(t->launch());
  return t;
}

// Reads until `text` appears or the output ends (a two-minute guard against a hang).
bool readUntil(fnd::Task& task, std::string& out, const std::string& text) {
  char buf[1024];
  while (out.find(text) == std::string::npos) {
    pollfd p{task.standardOutputFd(), POLLIN, 0};
    if (::poll(&p, 1, 120000) <= 0) return false;
    ssize_t n = ::read(task.standardOutputFd(), buf, sizeof buf);
    if (n <= 0) return false;
    out.append(buf, static_cast<size_t>(n));
  }
  return true;
}

class ExitRequestStepProgram : public ::testing::Test {
 protected:
  testsupport::TempFolder dir{"pane-program"};
  std::string installRoot = dir / "root";
  std::string elsewhere = dir / "elsewhere";
};

TEST_F(ExitRequestStepProgram, GoesOnAtOnceWhenNoEditionRunsBelowTheRoot) {
  fs::create_directories(installRoot);
  // An edition installed elsewhere and an application below the root that is not an edition.
  auto outside = startBundle(elsewhere + "/usr/lib/airdeck/airdeck.app",
                             "com.ostrowave.cell.mac.faroline.connectionmanager", "airdeck");
  auto other = startBundle(installRoot + "/opt/Editor.app", "org.example.editor", "Editor");
  auto pane = startPane(installRoot);
  std::string out;
  readUntil(*pane, out, "\x01");
  pane->waitUntilExit();
  EXPECT_EQ(pane->terminationStatus(), 0);
  EXPECT_EQ(out, "");
  for (auto& t : {outside, other}) {
    t->terminate();
    t->waitUntilExit();
  }
}

TEST_F(ExitRequestStepProgram, ListsTheRunningEditionsAndWaitsForTheLast) {
  auto kestrel =
      startBundle(installRoot + "/opt/Kestrel.app", "com.faroline.cell.mac.kestrel.faroline", "Kestrel Manager");
  auto airdeck = startBundle(installRoot + "/usr/lib/airdeck/airdeck.app",
                             "com.ostrowave.cell.mac.faroline.connectionmanager", "airdeck");
  auto editor = startBundle(installRoot + "/opt/Editor.app", "org.example.editor", "Editor");
  auto pane = startPane(installRoot);
  std::string out;
  ASSERT_TRUE(readUntil(*pane, out, "left.\n\nKestrel Manager\nairdeck\n\n")) << out;
  EXPECT_EQ(out.rfind("Quit airdeck\n\n", 0), 0u) << out;
  EXPECT_NE(out.find("left.\n\nKestrel Manager\nairdeck\n\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("Editor"), std::string::npos);

  // One quits: the list shrinks and the pane still waits.
  kestrel->terminate();
  kestrel->waitUntilExit();
  ASSERT_TRUE(readUntil(*pane, out, "left.\n\nairdeck\n\n")) << out;
  EXPECT_TRUE(pane->isRunning());

  // The last one quits: the installation goes on.
  airdeck->terminate();
  airdeck->waitUntilExit();
  readUntil(*pane, out, "\x01");
  pane->waitUntilExit();
  EXPECT_EQ(pane->terminationStatus(), 0);
  EXPECT_NE(out.find("No edition is running any more; the installation goes on.\n"), std::string::npos) << out;
  editor->terminate();
  editor->waitUntilExit();
}

// A DISPLAY that cannot be opened (a tmux or ssh session, root without access to the X server):
// the pane writes to the terminal instead of ending on the display. And an upgrade nobody attends
// is never held for ever: at the wait limit the installation stops.
TEST_F(ExitRequestStepProgram, AnUnusableDisplayFallsBackToTheTerminalAndTheWaitEndsAtItsLimit) {
  auto airdeck = startBundle(installRoot + "/usr/lib/airdeck/airdeck.app",
                             "com.ostrowave.cell.mac.faroline.connectionmanager", "airdeck");
  auto pane = startPane(installRoot, {{"DISPLAY", ":4077"}}, {"--wait-limit=1"});
  std::string out;
  readUntil(*pane, out, "\x01");  // to the end
  pane->waitUntilExit();
  EXPECT_EQ(pane->terminationReason(), fnd::Task::TerminationReason::Exit) << out;
  EXPECT_EQ(pane->terminationStatus(), 1) << out;
  EXPECT_NE(out.find("left.\n\nairdeck\n\n"), std::string::npos) << out;
  EXPECT_NE(out.find("nobody quit it in time; the installation stops."), std::string::npos) << out;
  EXPECT_TRUE(airdeck->isRunning());
  airdeck->terminate();
  airdeck->waitUntilExit();
}

}  // namespace
}  // namespace installer
