// FarolineBASInstallTool: installs or enables the privileged helper tool. The application runs it
// as root (through pkexec) when a request to the tool could not be delivered.
//
//   FarolineBASInstallTool install <bundle id> <helper tool> <job file>
//   FarolineBASInstallTool enable <bundle id>
//
// install copies the helper tool to its installed place, writes its job description, the systemd
// socket and service units and the polkit action, then enables and starts the socket; enable only
// does the last step. Only this product's bundle identifier is accepted, the helper tool must be
// the privhelper that lies beside this program, and every installed path comes from the platform
// table, never from the arguments or the job file. With a root prefix set (AIRDECK_ROOT, a staging
// install) the files go below it and systemd is not asked.

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "foundation/Files.h"
#include "foundation/PropertyList.h"
#include "foundation/Syslog.h"
#include "foundation/Task.h"
#include "platform/Paths.h"
#include "privhelper/CommandSet.h"

namespace {

constexpr const char* kSystemctl = "/usr/bin/systemctl";

int fail(const std::string& message) {
  fnd::syslog::error("FarolineBASInstallTool: " + message);
  std::fprintf(stderr, "FarolineBASInstallTool: %s\n", message.c_str());
  return 1;
}

std::string realPath(const std::string& path) {
  char buf[PATH_MAX];
  return ::realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

std::string selfFolder() {
  std::string self = realPath("/proc/self/exe");
  return self.substr(0, self.rfind('/'));
}

std::string parentOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

fnd::Status installFile(const std::string& from, const std::string& to, mode_t mode) {
  fnd::Bytes data;
  fnd::Status st = fnd::files::readFile(from, data, size_t(256) << 20);
  if (!st) return st;
  st = fnd::files::createDirectories(parentOf(to), 0755);
  if (!st) return st;
  return fnd::files::writeAtomically(to, data, mode);
}

int systemctl(const std::vector<std::string>& arguments) {
  auto task = fnd::Task::create();
  task->setLaunchPath(kSystemctl);
  task->setArguments(arguments);
  if (!task->launch()) return -1;
  task->waitUntilExit();
  return task->terminationReason() == fnd::Task::TerminationReason::Exit ? task->terminationStatus() : -1;
}

int enableSocket(const std::string& id) {
  if (!platform::Paths::root().empty()) return 0;  // staging install: no systemd to ask
  if (::access(kSystemctl, X_OK) != 0) return fail("systemctl is not available");
  if (systemctl({"daemon-reload"}) != 0) return fail("systemctl daemon-reload failed");
  if (systemctl({"enable", "--now", id + ".socket"}) != 0) return fail("cannot enable " + id + ".socket");
  return 0;
}

int install(const std::string& id, const std::string& helperArgument, const std::string& jobArgument) {
  // The helper tool must be the one shipped beside this program.
  std::string helper = realPath(helperArgument);
  std::string expected = realPath(selfFolder() + "/privhelper");
  if (helper.empty() || helper != expected) return fail("not the product's helper tool: " + helperArgument);
  fnd::files::FileAttributes attributes;
  if (!fnd::files::attributes(helper, attributes) || attributes.type != fnd::files::FileType::Regular)
    return fail("not a regular file: " + helper);
  // The job file only confirms the request; what is installed comes from the platform table.
  fnd::Value job;
  fnd::plist::ReadOptions options;
  options.allowBinary = false;
  options.maxBytes = 65536;
  if (!fnd::plist::readFile(jobArgument, job, options) || job["Label"].toString() != id)
    return fail("the job file does not describe " + id);

  fnd::Status st = installFile(helper, platform::Paths::privilegedHelperTool(id), 0755);
  if (!st) return fail(st.message);
  std::string jobPath = platform::Paths::launchDaemonPlist(id);
  st = fnd::files::createDirectories(parentOf(jobPath), 0755);
  if (st) st = fnd::plist::writeFile(jobPath, privhelper::helperToolJob(id), fnd::plist::Format::Xml, 0644);
  if (!st) return fail(st.message);

  std::string resources = parentOf(selfFolder()) + "/Resources";
  const std::string root = platform::Paths::root();
  for (const char* suffix : {".socket", ".service"}) {
    st = installFile(resources + "/systemd/" + id + suffix, root + "/etc/systemd/system/" + id + suffix, 0644);
    if (!st) return fail(st.message);
  }
  st = installFile(resources + "/polkit/" + id + ".policy", root + "/usr/share/polkit-1/actions/" + id + ".policy", 0644);
  if (!st) return fail(st.message);
  return enableSocket(id);
}

}  // namespace

int main(int argc, char** argv) {
  fnd::syslog::open("FarolineBASInstallTool");
  ::umask(022);
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() < 2) return fail("usage: install <bundle id> <helper tool> <job file> | enable <bundle id>");
  if (args[1] != privhelper::kBundleIdentifier) return fail("unknown bundle identifier: " + args[1]);
  if (::geteuid() != 0 && platform::Paths::root().empty()) return fail("must run as root");
  if (args[0] == "install" && args.size() == 4) return install(args[1], args[2], args[3]);
  if (args[0] == "enable" && args.size() == 2) return enableSocket(args[1]);
  return fail("usage: install <bundle id> <helper tool> <job file> | enable <bundle id>");
}
