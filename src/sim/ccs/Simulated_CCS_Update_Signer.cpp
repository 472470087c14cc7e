#include "sim/ccs/Simulated_CCS_Update_Signer.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include <cstdio>

#include <vector>

#include "foundation/Files.h"
#include "foundation/Task.h"

namespace sim::ccs {
namespace {

constexpr const char* kGpg = "/usr/bin/gpg";
constexpr const char* kGpgconf = "/usr/bin/gpgconf";

// A private gpg home folder for one piece of work; removed with its agent stopped. Made under /tmp:
// the agent's socket path must stay short.
class Gpg_Home {
 public:
  Gpg_Home() {
    char pattern[] = "/tmp/simccs-gpg-XXXXXX";
    if (::mkdtemp(pattern)) path = pattern;
  }
  ~Gpg_Home() {
    if (path.empty()) return;
    Run(kGpgconf, {"--homedir", path, "--kill", "gpg-agent"});
    fnd::files::removeTree(path);
  }
  Gpg_Home(const Gpg_Home&) = delete;
  Gpg_Home& operator=(const Gpg_Home&) = delete;

  static bool Run(const std::string& program, const std::vector<std::string>& arguments) {
    auto task = fnd::Task::create();
    task->setLaunchPath(program);
    task->setArguments(arguments);
    task->setStandardInput(fnd::Task::Io::null());
    task->setStandardOutput(fnd::Task::Io::null());
    task->setStandardError(fnd::Task::Io::null());
    if (!task->launch()) return false;
    task->waitUntilExit();
    return task->terminationStatus() == 0;
  }
  bool Gpg(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), {"--homedir", path, "--batch", "--no-tty", "--pinentry-mode", "loopback",
                                         "--passphrase", ""});
    return Run(kGpg, arguments);
  }

  std::string path;
};

// Held while a signer's key is made in a folder: programs and tests that start a world at the same
// time on one folder make the key once, one after the other, and never write each other's staging
// files or pair one's keyring with another's secret key.
class Maker_Lock {
 public:
  explicit Maker_Lock(const std::string& path)
      : fd(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600)) {
    while (fd >= 0 && ::flock(fd, LOCK_EX) != 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      fd = -1;
    }
  }
  ~Maker_Lock() {
    if (fd >= 0) ::close(fd);  // the lock goes with the descriptor
  }
  Maker_Lock(const Maker_Lock&) = delete;
  Maker_Lock& operator=(const Maker_Lock&) = delete;
  bool Held() const { return fd >= 0; }

 private:
  int fd;
};

}  // namespace

bool Simulated_CCS_Update_Signer::Ensure(const std::string& folder, Simulated_CCS_Update_Signer* signer,
                                         std::string* error) {
  auto fail = [&](const std::string& what) {
    if (error) *error = what;
    return false;
  };
  const Simulated_CCS_Update_Signer made{folder};
  if (signer) *signer = made;
  if (fnd::Status s = fnd::files::createDirectories(folder, 0700); !s) return fail("cannot make " + folder + ": " + s.message);
  if (fnd::files::exists(made.keyringPath()) && fnd::files::exists(made.secretKeyPath())) return true;
  const Maker_Lock lock(folder + "/update-signer.lock");
  if (!lock.Held()) return fail("cannot lock " + folder + "/update-signer.lock");
  // Another maker may have finished while this one waited.
  if (fnd::files::exists(made.keyringPath()) && fnd::files::exists(made.secretKeyPath())) return true;
  Gpg_Home home;
  if (home.path.empty()) return fail("cannot make a gpg home folder");
  // Both files are written under staging names and take their places by rename, the secret key
  // last: a set with the secret key is complete.
  const std::string staged_Keyring = made.keyringPath() + ".staging", staged_Key = made.secretKeyPath() + ".staging";
  ::unlink(staged_Keyring.c_str());
  ::unlink(staged_Key.c_str());
  if (!home.Gpg({"--quick-gen-key", "Simulated Update Signer <update-signer@simulated.invalid>", "ed25519", "sign", "never"}) ||
      !home.Gpg({"--output", staged_Keyring, "--export"}) ||
      !home.Gpg({"--output", staged_Key, "--export-secret-keys"}))
    return fail("gpg cannot make the update signer's key");
  fnd::files::setPermissions(staged_Key, 0600);
  if (::rename(staged_Keyring.c_str(), made.keyringPath().c_str()) != 0 ||
      ::rename(staged_Key.c_str(), made.secretKeyPath().c_str()) != 0)
    return fail("cannot store the update signer's key in " + folder);
  return true;
}

std::optional<fnd::Bytes> Simulated_CCS_Update_Signer::Sign(const fnd::Bytes& payload, std::string* error) const {
  Gpg_Home home;
  const std::string file = home.path + "/payload", signature = home.path + "/payload.sig";
  fnd::Bytes signed_Bytes;
  if (home.path.empty() || !fnd::files::writeAtomically(file, payload, 0600) ||
      !home.Gpg({"--import", secretKeyPath()}) || !home.Gpg({"--output", signature, "--detach-sign", file}) ||
      !fnd::files::readFile(signature, signed_Bytes)) {
    if (error) *error = "gpg cannot sign with the update signer's key";
    return std::nullopt;
  }
  return signed_Bytes;
}

}  // namespace sim::ccs
