/*
 * Sends requests to the privileged helper tool over its Unix socket, and finds out and repairs
 * what keeps the tool from answering. A caller sends a request, reads the tool's own error from
 * the reply, and on a failed delivery passes the code from diagnoseFailure to fixFailure, which
 * runs the install tool as root and waits for it. The kit's only state is an optional socket path,
 * used alike for requests and for diagnosis.
 */
#include <fcntl.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "devices/HelperToolKit.h"
#include "foundation/Bundle.h"
#include "foundation/PropertyList.h"
#include "foundation/Syslog.h"
#include "foundation/Task.h"
#include "platform/HelperChannel.h"
#include "platform/Paths.h"

namespace devices {
namespace {

constexpr const char* kPkexec = "/usr/bin/pkexec";
// pkexec's exit statuses for a dismissed and a refused authorization.
constexpr int kPkexecDismissed = 126;
constexpr int kPkexecNotAuthorized = 127;
constexpr std::int32_t kStatusAuthorizationFailed = -60032;

// Connects and closes at once, sending nothing. A socket file can outlive its listener, so only a
// successful connect shows that something is listening.
bool socketAnswers(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The path has to fit together with its terminating zero: with the 108 bytes of Linux, 107
  // characters are the most.
  if (path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

// A private temporary file "BASTemp-XXXXXXXX.plist" holding `job`; empty on failure.
std::string writeTemporaryJob(const fnd::Value& job) {
  fnd::Bytes data;
  if (!fnd::plist::serialize(job, fnd::plist::Format::Xml, data)) return std::string();
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 16; ++attempt) {
    unsigned char r[8];
    if (::getrandom(r, sizeof r, 0) != static_cast<ssize_t>(sizeof r)) return std::string();
    std::string suffix;
    // sizeof counts the terminating zero, hence the minus one, which leaves 62 letters. Byte 200
    // gives 200 % 62 = 14, the letter O.
    for (unsigned char c : r) suffix += kLetters[c % (sizeof kLetters - 1)];
    std::string path = platform::Paths::mapMacPath("/tmp/BASTemp-" + suffix + ".plist");
    fnd::Status st = fnd::files::createExclusive(path, data, 0600);
    if (st) return path;
    // Only a name already taken is worth another try; any other error would come back with a new
    // name too. The caller has to unlink the file that is returned.
    if (st.error != EEXIST) return std::string();
  }
  return std::string();
}

class LinuxHelperToolKit : public HelperToolKit {
 public:
  explicit LinuxHelperToolKit(std::string socketPath) : socketPath_(std::move(socketPath)) {}

  std::int32_t setDefaultRules(AuthorizationRef, const privhelper::BASCommandSpec*, const std::string&,
                               const std::string&) override {
    // The rights' rules are part of the installed polkit policy; nothing to write at run time.
    return 0;
  }

  std::int32_t executeRequestInHelperTool(AuthorizationRef rights, const privhelper::BASCommandSpec* commands,
                                          const std::string& bundleID, const fnd::Value& request,
                                          fnd::Value& reply) override {
    // Cleared first so that an early return cannot leave the caller with the reply of a previous
    // request.
    reply = fnd::Value();
    const std::string* command = request[platform::helper::kCommandKey].string();
    bool known = false;
    // The table ends at an entry whose commandName is null. A null table, or a request without a
    // command text, leaves the command unknown and nothing is sent.
    for (const privhelper::BASCommandSpec* c = commands; command && c && c->commandName; ++c)
      known = known || *command == c->commandName;
    if (!known) return platform::helper::kStatusUnknownCommand;
    std::string why;
    std::int32_t status = platform::helper::executeRequest(socketFor(bundleID), request, reply, 90, &why);
    if (status != 0) fnd::syslog::debug("helper tool request failed: " + why);
    // The tool asks for the authorization itself: a reply that says only that the user dismissed
    // the authentication dialog is a cancelled authorization, not an answer.
    if (status == 0 && reply.size() == 1 &&
        reply[platform::helper::kErrorKey] == fnd::Value(platform::helper::kStatusUserCanceled)) {
      reply = fnd::Value();
      return platform::helper::kStatusUserCanceled;
    }
    // Status 0 says only that a reply arrived; whether the command itself succeeded is read from
    // it with getErrorFromResponse.
    return status;
  }

  // The two files are checked before the socket, so a silent socket means disabled only when both
  // exist. Tool present and job missing gives kBASFailPartiallyInstalled; both present and the
  // socket answering gives kBASFailUnknown.
  std::uint32_t diagnoseFailure(AuthorizationRef, const std::string& bundleID) override {
    bool tool = fnd::files::exists(platform::Paths::privilegedHelperTool(bundleID));
    bool job = fnd::files::exists(platform::Paths::launchDaemonPlist(bundleID));
    if (!tool && !job) return kBASFailNotInstalled;
    if (!tool || !job) return kBASFailPartiallyInstalled;
    if (!socketAnswers(socketFor(bundleID))) return kBASFailDisabled;
    return kBASFailUnknown;
  }

  std::int32_t fixFailure(AuthorizationRef rights, const std::string& bundleID, const std::string& installToolName,
                          const std::string& helperToolName, std::uint32_t failCode) override {
    auto bundle = fnd::Bundle::mainBundle();
    std::string installTool = bundle ? bundle->pathForAuxiliaryExecutable(installToolName) : std::string();
    std::string helperTool = bundle ? bundle->pathForAuxiliaryExecutable(helperToolName) : std::string();
    if (installTool.empty() || helperTool.empty()) {
      fnd::syslog::error("cannot repair the helper tool: " + installToolName + " or " + helperToolName +
                         " is missing from the application bundle");
      return platform::helper::kStatusToolExecuteFailure;
    }
    // Only a disabled tool is merely enabled; every other code, kBASFailUnknown included, leads to
    // a full installation.
    if (failCode == kBASFailDisabled) return runAsRoot(installTool, {"enable", bundleID});
    std::string jobPath = writeTemporaryJob(privhelper::helperToolJob(bundleID));
    if (jobPath.empty()) return platform::helper::errnoStatus(EIO);
    // The job file must exist until the install tool has read it. runAsRoot returns only after the
    // tool has ended, so the file can be removed right after.
    std::int32_t status = runAsRoot(installTool, {"install", bundleID, helperTool, jobPath});
    ::unlink(jobPath.c_str());
    return status;
  }

 private:
  std::string socketFor(const std::string& bundleID) const {
    return socketPath_.empty() ? platform::Paths::helperSocket(bundleID) : socketPath_;
  }

  static std::int32_t runAsRoot(const std::string& tool, std::vector<std::string> arguments) {
    auto task = fnd::Task::create();
    if (::geteuid() == 0) {
      task->setLaunchPath(tool);
    } else {
      task->setLaunchPath(kPkexec);
      // pkexec takes the program as its first argument, so {"enable", id} becomes {tool, "enable",
      // id}. Root launches the tool itself with the list unchanged.
      arguments.insert(arguments.begin(), tool);
    }
    task->setArguments(arguments);
    fnd::Status st = task->launch();
    if (!st) {
      fnd::syslog::error("cannot run the install tool: " + st.message);
      return platform::helper::kStatusToolExecuteFailure;
    }
    task->waitUntilExit();
    // A process ended by a signal has no exit code to interpret, so this is settled before the
    // status is read.
    if (task->terminationReason() != fnd::Task::TerminationReason::Exit)
      return platform::helper::kStatusToolExecuteFailure;
    int code = task->terminationStatus();
    if (code == 0) return 0;
    // 126 and 127 have pkexec's meaning only when pkexec was launched. For root they are the
    // install tool's own codes and count as an ordinary failure.
    if (::geteuid() != 0 && code == kPkexecDismissed) return platform::helper::kStatusUserCanceled;
    if (::geteuid() != 0 && code == kPkexecNotAuthorized) return kStatusAuthorizationFailed;
    return platform::helper::kStatusToolExecuteFailure;
  }

  std::string socketPath_;
};

}  // namespace

std::int32_t HelperToolKit::getErrorFromResponse(const fnd::Value& reply) {
  const fnd::Value& v = reply[platform::helper::kErrorKey];
  // A real number is accepted as well and converted by toInteger().
  if (!v.isInteger() && !v.isReal()) return platform::helper::kStatusConversionFailed;
  return static_cast<std::int32_t>(v.toInteger());
}

std::shared_ptr<HelperToolKit> HelperToolKit::linuxKit(std::string socketPath) {
  return std::make_shared<LinuxHelperToolKit>(std::move(socketPath));
}

}  // namespace devices
