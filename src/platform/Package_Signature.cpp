/*
 * Decides whether a package is acceptable by running gpgv as a child process and reading the
 * status lines it prints. Verify checks the three files first, then starts the checker, drains its
 * output, waits for it, and answers true when the exit status and the status text agree.
 */
#include "platform/Package_Signature.h"

#include <sys/stat.h>

#include "foundation/Task.h"

namespace platform {

namespace {

// lstat does not follow symbolic links, so a link is refused even when it points at a regular
// file.
bool Is_Plain_File(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

bool Package_Signature::Verify(const std::string& package, const std::string& signature, const std::string& keyring,
                               std::string* why) {
  auto refuse = [&](const std::string& reason) {
    if (why) *why = reason;
    return false;
  };
  if (keyring.empty() || !Is_Plain_File(keyring)) return refuse("the signer's keyring \"" + keyring + "\" is missing");
  if (!Is_Plain_File(signature)) return refuse("it has no signature");
  if (!Is_Plain_File(package)) return refuse("it is not a plain file");
  auto task = fnd::Task::create();
  task->setLaunchPath(kGpgv);
  // A keyring named with a slash is read as it is; the status lines go to the output.
  task->setArguments({"--status-fd", "1", "--keyring", keyring.find('/') == std::string::npos ? "./" + keyring : keyring,
                      "--", signature, package});
  task->setEnvironment({{"PATH", "/usr/bin:/bin"}, {"LC_ALL", "C"}});
  task->setStandardInput(fnd::Task::Io::null());
  task->setStandardOutput(fnd::Task::Io::pipe());
  task->setStandardError(fnd::Task::Io::null());
  if (!task->launch()) return refuse("the signature checker cannot be started");
  // The pipe is read to its end before waiting, since a child blocked on a full pipe would never
  // exit.
  const fnd::Bytes output = task->readStandardOutputToEnd();
  task->waitUntilExit();
  const std::string status(output.begin(), output.end());
  if (task->terminationStatus() != 0 || status.find("[GNUPG:] VALIDSIG ") == std::string::npos)
    return refuse("its signature is not a good one of the update signer");
  return true;
}

}  // namespace platform
