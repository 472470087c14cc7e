// The product's Debian package, installed with dpkg into a fresh root-owned prefix: its files in
// place, airdeck started from it, an upgrade held by the installer pane while that copy runs and
// let go when it quits, and the uninstaller's root run taking everything away again (a listing of
// the prefix before and after).
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "foundation/Files.h"
#include "foundation/Task.h"
#include "platform/Package_Signature.h"
#include "sim/ccs/Simulated_CCS_Update_Signer.h"
#include "installer/Proc_Launched_Applications.h"
#include "installer/Uninstaller.h"
#include "support/Subprocess.h"
#include "support/TempFolder.h"

namespace installer {
namespace {

namespace fs = std::filesystem;
const std::string kID = "com.ostrowave.cell.mac.faroline.connectionmanager";

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

std::string readAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::set<std::string> listing(const std::string& root) {
  std::set<std::string> out;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    std::string rel = it->path().lexically_relative(root).string();
    out.insert(it->is_symlink() ? rel + "@" : it->is_directory() ? rel + "/" : rel);
  }
  return out;
}

// Reads the task's output until it holds `text`; false when the output ends first or nothing
// comes for two minutes (a hung run, reported rather than waited on forever).
bool readUntil(fnd::Task& task, std::string& output, const std::string& text) {
  char buf[4096];
  while (output.find(text) == std::string::npos) {
    pollfd p{task.standardOutputFd(), POLLIN, 0};
    if (::poll(&p, 1, 120000) <= 0) return false;
    ssize_t n = ::read(task.standardOutputFd(), buf, sizeof buf);
    if (n <= 0) return false;
    output.append(buf, static_cast<size_t>(n));
  }
  return true;
}

class PackageTest : public ::testing::Test {
 protected:
  testsupport::TempFolder dir{"airdeck-pkg"};
  std::string root = dir / "root";
  std::string package = env("AIRDECK_PACKAGE");

  std::map<std::string, std::string> baseEnvironment() {
    return {{"PATH", "/usr/sbin:/usr/bin:/sbin:/bin"},
            {"ASAN_OPTIONS", env("ASAN_OPTIONS")},
            {"LSAN_OPTIONS", env("LSAN_OPTIONS")},
            {"UBSAN_OPTIONS", env("UBSAN_OPTIONS")}};
  }

  std::shared_ptr<fnd::Task> dpkgInstall() {
    auto task = fnd::Task::create();
    task->setLaunchPath("/usr/bin/dpkg");
    task->setArguments({"--root=" + root, "--force-script-chrootless", "--force-depends", "-i", package});
    // No display: the installer pane waits in the terminal.
    task->setEnvironment(baseEnvironment());
    task->setStandardInput(fnd::Task::Io::null());
    task->setStandardOutput(fnd::Task::Io::pipe());
    task->setStandardError(fnd::Task::Io::sameAsOutput());
    EXPECT_TRUE(task->launch());
    return task;
  }

  void SetUp() override {
    ASSERT_EQ(::geteuid(), 0u) << "installing a package needs root";
    ASSERT_TRUE(fs::exists(package)) << package;
    for (const char* d : {"var/lib/dpkg/info", "var/lib/dpkg/updates", "var/lib/dpkg/triggers", "etc", "root"})
      fs::create_directories(root + "/" + d);
    std::ofstream(root + "/var/lib/dpkg/status") << "";
    std::ofstream(root + "/var/lib/dpkg/available") << "";
    std::ofstream(root + "/etc/passwd") << "root:x:0:0:root:/root:/bin/bash\n";
    std::ofstream(root + "/etc/group") << "root:x:0:\n";
    std::ofstream(root + "/etc/gshadow") << "root:*::\n";
  }
};

TEST_F(PackageTest, InstallsRunsHoldsAnUpgradeAndIsRemoved) {
  const std::set<std::string> before = listing(root);

  // Install.
  {
    auto task = dpkgInstall();
    std::string out;
    readUntil(*task, out, "\x01");  // to the end
    task->waitUntilExit();
    ASSERT_EQ(task->terminationStatus(), 0) << out;
  }
  const std::string lib = root + "/usr/lib/airdeck";
  for (const std::string& p :
       {lib + "/airdeck.app/Contents/MacOS/airdeck", lib + "/airdeck.app/Contents/Info.plist",
        lib + "/remover.app/Contents/MacOS/remover", lib + "/ExitRequestStep", root + "/usr/libexec/airdeck/" + kID,
        root + "/usr/lib/systemd/system/" + kID + ".socket", root + "/usr/lib/systemd/system/" + kID + ".service",
        root + "/usr/share/polkit-1/actions/" + kID + ".policy", root + "/usr/share/applications/airdeck.desktop",
        root + "/usr/share/icons/hicolor/128x128/apps/airdeck.png"})
    EXPECT_TRUE(fs::is_regular_file(p)) << p;
  EXPECT_EQ(fs::read_symlink(root + "/usr/bin/airdeck"), "../lib/airdeck/airdeck.app/Contents/MacOS/airdeck");
  EXPECT_NE(readAll(root + "/etc/group").find("\nairdeck:x:"), std::string::npos);
  struct stat st;
  ASSERT_EQ(::stat((root + "/var/lib/airdeck").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 02775u);
  EXPECT_NE(readAll(root + "/var/lib/dpkg/status").find("Package: airdeck\nStatus: install ok installed"),
            std::string::npos);

  // airdeck started from the installed command.
  auto app = fnd::Task::create();
  app->setLaunchPath(root + "/usr/bin/airdeck");
  auto appEnv = baseEnvironment();
  appEnv["AIRDECK_ROOT"] = root;
  appEnv["HOME"] = root + "/root";
  appEnv["QT_QPA_PLATFORM"] = "offscreen";
  appEnv["XDG_RUNTIME_DIR"] = dir / "xdg-run";
  fs::create_directories(dir / "xdg-run");
  fs::permissions(dir / "xdg-run", fs::perms::owner_all);
  app->setEnvironment(appEnv);
  app->setStandardOutput(fnd::Task::Io::file(dir / "airdeck.log"));
  app->setStandardError(fnd::Task::Io::sameAsOutput());
  ASSERT_TRUE(app->launch());
  Proc_Launched_Applications installed(fs::canonical(root).string());
  bool seen = false;
  for (int i = 0; i < 600 && !seen && app->isRunning(); ++i) {
    for (const auto& a : installed.launchedApplications())
      if (a.processIdentifier == app->processIdentifier() && a.bundleIdentifier == kID &&
          a.NSApplicationName == "airdeck")
        seen = true;
    if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(seen) << readAll(dir / "airdeck.log");

  // The upgrade waits in the installer pane while that copy runs.
  auto upgrade = dpkgInstall();
  std::string out;
  ASSERT_TRUE(readUntil(*upgrade, out, "Quit airdeck\n\n")) << out;
  ASSERT_TRUE(readUntil(*upgrade, out, "left.\n\nairdeck\n\n")) << out;
  EXPECT_TRUE(upgrade->isRunning());
  EXPECT_EQ(out.find("Unpacking"), std::string::npos) << out;

  // airdeck quits: the installation goes on by itself.
  ASSERT_TRUE(app->terminate());
  app->waitUntilExit();
  readUntil(*upgrade, out, "\x01");
  upgrade->waitUntilExit();
  EXPECT_EQ(upgrade->terminationStatus(), 0) << out;
  EXPECT_NE(out.find("No edition is running any more; the installation goes on."), std::string::npos) << out;
  EXPECT_NE(out.find("Unpacking airdeck (1.0.0) over (1.0.0)"), std::string::npos) << out;

  // What a user's runs leave (whatever this short run wrote already): preferences and support files.
  fs::create_directories(root + "/root/.config/airdeck");
  std::ofstream(root + "/root/.config/airdeck/" + kID + ".plist", std::ios::app) << "";
  fs::create_directories(root + "/root/.local/share/airdeck/Series_A");
  std::ofstream(root + "/root/.local/share/airdeck/Series_A/Diagnostics.txt", std::ios::app) << "a line\n";

  // The uninstaller's root run, as pkexec starts it from the first run.
  auto removal = testsupport::runProcess({"/usr/bin/env", "PKEXEC_UID=0", "AIRDECK_ROOT=" + root,
                                          lib + "/remover.app/Contents/MacOS/remover", "quietHarborTimberLanterns"},
                                         Uninstaller::requestLine(0));
  EXPECT_EQ(removal.exitCode, 0) << removal.err;
  for (const char* line : {"Beginning Uninstall Process\n", "\"airdeck\" package removed\n",
                           "\"com.ostrowave.cell.mac.faroline.connectionmanager.plist\" removed\n",
                           "\"airdeck\" folder in user Application Support removed\n", "\"airdeck\" group removed\n",
                           "Uninstall Process Finished\n"})
    EXPECT_NE(removal.out.find(line), std::string::npos) << line << removal.out;
  EXPECT_EQ(removal.out.find("not removed"), std::string::npos) << removal.out;
  EXPECT_EQ(readAll(root + "/var/lib/dpkg/status").find("Package: airdeck"), std::string::npos);
  EXPECT_FALSE(fs::exists(root + "/var/lib/dpkg/info/airdeck.list"));

  // Everything the package and the program put there is gone but the shared folders and the
  // user's preferences folder, which the removal keeps, and the package manager's own files.
  std::set<std::string> left;
  for (const std::string& p : listing(root)) {
    if (before.count(p)) continue;
    if (p.rfind("var/lib/dpkg/", 0) == 0 || p == "etc/group-" || p == "etc/gshadow-") continue;
    left.insert(p);
  }
  std::set<std::string> kept;
  for (const std::string& p : left)
    if (p == "var/" || p == "var/lib/" || p == "var/lib/airdeck/" || p.rfind("var/lib/airdeck/", 0) == 0 ||
        p == "var/cache/" || p == "var/log/" || p == "etc/airdeck/" || p == "root/.config/" ||
        p == "root/.config/airdeck/" || p == "root/.local/" || p == "root/.local/share/" || p == "root/.local/state/")
      kept.insert(p);
  for (const std::string& p : kept) left.erase(p);
  EXPECT_TRUE(left.empty()) << [&] {
    std::string s;
    for (const auto& p : left) s += p + "\n";
    return s;
  }();
  for (const std::string& p : before) EXPECT_TRUE(fs::exists(fs::symlink_status(root + "/" + p))) << p;
  EXPECT_EQ(readAll(root + "/etc/group"), "root:x:0:\n");
}

// The installed product's root step of the full update (as pkexec starts it) installs the package
// only with a good signature of the keyring shipped below the machine root: a package signed by
// another key is refused and nothing is unpacked; the signed one goes to dpkg.
TEST_F(PackageTest, TheRootStepInstallsOnlyASignedFullUpdate) {
  {
    auto task = dpkgInstall();
    std::string out;
    readUntil(*task, out, "\x01");  // to the end
    task->waitUntilExit();
    ASSERT_EQ(task->terminationStatus(), 0) << out;
  }
  sim::ccs::Simulated_CCS_Update_Signer signer, stranger;
  std::string error;
  ASSERT_TRUE(sim::ccs::Simulated_CCS_Update_Signer::Ensure(dir / "signer", &signer, &error)) << error;
  ASSERT_TRUE(sim::ccs::Simulated_CCS_Update_Signer::Ensure(dir / "stranger", &stranger, &error)) << error;
  fs::create_directories(root + "/usr/share/airdeck");
  fs::copy_file(signer.keyringPath(), root + platform::Package_Signature::kShipped_Keyring);
  fs::permissions(root + platform::Package_Signature::kShipped_Keyring,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  fnd::Bytes bytes;
  ASSERT_TRUE(fnd::files::readFile(package, bytes, std::size_t(1) << 31));
  const std::string holding = dir / "holding";
  fs::create_directories(holding);
  const std::string update = holding + "/airdeck.deb";
  fs::copy_file(package, update);
  const std::string tool = root + "/usr/lib/airdeck/airdeck.app/Contents/MacOS/FarolineUpdateInstallTool";
  struct Case {
    const char* name;
    const sim::ccs::Simulated_CCS_Update_Signer* signed_By;
    bool installed;
  };
  const Case cases[] = {{"signed by another key", &stranger, false}, {"signed by the update signer", &signer, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto signature = c.signed_By->Sign(bytes, &error);
    ASSERT_TRUE(signature) << error;
    ASSERT_TRUE(fnd::files::writeAtomically(update + ".sig", *signature).ok);
    auto run = testsupport::runProcess({"/usr/bin/env", "PKEXEC_UID=0", "AIRDECK_ROOT=" + root, "TMPDIR=" + dir.path(), tool,
                                        update, update + ".sig"});
    EXPECT_EQ(run.exitCode, c.installed ? 0 : 1) << run.out << run.err;
    EXPECT_EQ(run.out.find("Unpacking airdeck (1.0.0) over (1.0.0)") != std::string::npos, c.installed) << run.out;
    if (!c.installed) EXPECT_NE(run.err.find("refused"), std::string::npos) << run.err;
  }
  // The root step's private copies are gone.
  for (const auto& entry : fs::directory_iterator(dir.path()))
    EXPECT_EQ(entry.path().filename().string().rfind("airdeck-update-", 0), std::string::npos) << entry.path();
}

// An upgrade from a session whose DISPLAY names a display that cannot be opened (tmux, ssh, root
// without access to the X server): the installer pane falls back to the terminal, and with nothing
// running the upgrade goes on.
TEST_F(PackageTest, AnUpgradeWithADisplayThatCannotBeOpenedGoesOn) {
  auto run = [&](std::map<std::string, std::string> environment) {
    auto task = fnd::Task::create();
    task->setLaunchPath("/usr/bin/dpkg");
    task->setArguments({"--root=" + root, "--force-script-chrootless", "--force-depends", "-i", package});
    task->setEnvironment(environment);
    task->setStandardInput(fnd::Task::Io::null());
    task->setStandardOutput(fnd::Task::Io::pipe());
    task->setStandardError(fnd::Task::Io::sameAsOutput());
    EXPECT_TRUE(task->launch());
    std::string out;
    readUntil(*task, out, "\x01");  // to the end
    task->waitUntilExit();
    return std::make_pair(task->terminationStatus(), out);
  };
  auto [installed, installOut] = run(baseEnvironment());
  ASSERT_EQ(installed, 0) << installOut;
  EXPECT_TRUE(fs::is_regular_file(root + "/usr/share/applications/airdeck-uninstall.desktop"));
  auto unusable = baseEnvironment();
  unusable["DISPLAY"] = ":4077";
  auto [upgraded, out] = run(unusable);
  EXPECT_EQ(upgraded, 0) << out;
  EXPECT_EQ(out.find("still running"), std::string::npos) << out;
  EXPECT_NE(out.find("Unpacking airdeck (1.0.0) over (1.0.0)"), std::string::npos) << out;
}

}  // namespace
}  // namespace installer
