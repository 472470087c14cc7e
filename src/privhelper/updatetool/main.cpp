// FarolineUpdateInstallTool: the root step of the full application update. The application runs it
// through the elevation tool (pkexec) with the package it found and checked and that package's
// detached signature:
//
//   FarolineUpdateInstallTool <package> <signature>
//
// Nothing the caller's side can change is trusted here. Both files are opened without following
// links, must be plain files, and are copied into a fresh folder of this tool's own (mode 0700, in
// the temporary folder); the copy's signature must be good against the shipped keyring
// (platform::Package_Signature::kShipped_Keyring below the machine root, owned by root and
// writable by nobody else) and its control data must name the product's package. Only then does
// the copy go to the package manager: apt-get install --yes <copy>, or, with a root prefix set
// (AIRDECK_ROOT, a staging install), dpkg installing it below that prefix. The copies are removed
// afterwards. Exit status: the package manager's, 1 when the package was refused.

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Files.h"
#include "foundation/Syslog.h"
#include "foundation/Task.h"
#include "platform/Debian_Package.h"
#include "platform/Package_Signature.h"
#include "platform/Paths.h"

namespace {

constexpr const char* kProduct_Package = "airdeck";
constexpr const char* kApt_Get = "/usr/bin/apt-get";
constexpr const char* kDpkg = "/usr/bin/dpkg";
constexpr off_t kLargest_Package = off_t(2) << 30;

int refuse(const std::string& message) {
  fnd::syslog::error("FarolineUpdateInstallTool: " + message);
  std::fprintf(stderr, "FarolineUpdateInstallTool: %s\n", message.c_str());
  return 1;
}

// Copies the plain file at `from` (never through a link) to the new file `to` (0600).
bool copyPlainFile(const std::string& from, const std::string& to, std::string* why) {
  const int in = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  struct stat info {};
  if (in < 0 || ::fstat(in, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kLargest_Package) {
    if (in >= 0) ::close(in);
    *why = from + " is not a plain file";
    return false;
  }
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  bool copied = out >= 0;
  char buffer[1 << 16];
  off_t total = 0;
  for (ssize_t n; copied && (n = ::read(in, buffer, sizeof buffer)) != 0;) {
    copied = n > 0 && ::write(out, buffer, static_cast<size_t>(n)) == n && (total += n) <= kLargest_Package;
  }
  ::close(in);
  if (out >= 0 && ::close(out) != 0) copied = false;
  if (!copied) *why = "cannot copy " + from;
  return copied;
}

// The keyring must be root's own: a plain file no one else can change.
bool keyringIsRoots(const std::string& keyring) {
  struct stat info {};
  return ::lstat(keyring.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == 0 && (info.st_mode & 022) == 0;
}

int install(const std::string& package) {
  auto task = fnd::Task::create();
  const std::string root = platform::Paths::root();
  if (root.empty()) {
    task->setLaunchPath(kApt_Get);
    task->setArguments({"install", "--yes", package});
  } else {
    task->setLaunchPath(kDpkg);
    task->setArguments({"--root=" + root, "--force-script-chrootless", "--force-depends", "-i", package});
  }
  task->setStandardInput(fnd::Task::Io::null());
  if (!task->launch()) return refuse(std::string("cannot start ") + task->launchPath());
  task->waitUntilExit();
  return task->terminationStatus();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return refuse("usage: FarolineUpdateInstallTool <package> <signature>");
  if (::geteuid() != 0) return refuse("must run as root");
  ::umask(077);
  const std::string keyring = platform::Paths::root() + platform::Package_Signature::kShipped_Keyring;
  if (!keyringIsRoots(keyring)) return refuse("the update signer's keyring " + keyring + " is missing or not root's own");
  std::string temporary = "/tmp";
  if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp == '/') temporary = tmp;
  std::string pattern = temporary + "/airdeck-update-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!::mkdtemp(buffer.data())) return refuse("cannot make a private folder in " + temporary);
  const std::string folder = buffer.data();
  const std::string copy = folder + "/" + kProduct_Package + ".deb", signature = copy + ".sig";
  std::string why;
  int status = 1;
  if (!copyPlainFile(argv[1], copy, &why) || !copyPlainFile(argv[2], signature, &why)) {
    status = refuse(why);
  } else if (!platform::Package_Signature::Verify(copy, signature, keyring, &why)) {
    status = refuse(std::string(argv[1]) + " refused: " + why);
  } else if (platform::Debian_Package::Name_Of(copy) != std::optional<std::string>(kProduct_Package)) {
    status = refuse(std::string(argv[1]) + " refused: it is not the package \"" + kProduct_Package + "\"");
  } else {
    std::printf("FarolineUpdateInstallTool: installing %s\n", argv[1]);
    std::fflush(stdout);
    status = install(copy);
  }
  fnd::files::removeTree(folder);
  return status;
}
