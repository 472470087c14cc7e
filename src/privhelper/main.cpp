// privhelper: the privileged helper tool. Started by systemd when the application connects to its
// socket (socket activation), it serves "CreateService" requests, reading several connections at a
// time and running one request at a time, and ends after 120 seconds without a connection.
//
//   privhelper                      service mode: the socket systemd hands over, else the
//                                   standard socket path
//   privhelper --foreground --socket PATH [--allow-uid UID]... [--admin-group NAME] [--polkit]
//              [--idle-timeout SECONDS]
//                                   serves on PATH (tests, manual runs); SIGTERM/SIGINT end it
//
// Who may connect comes from the options, else from the settings file privhelper.plist in the
// machine-wide Preferences folder (AllowedUIDs: array of numbers, AdminGroup: string, UsePolkit:
// boolean), which is trusted only when root (or the tool's own user) owns it and nobody else can
// write it. Without either: root and members of the "sudo" group.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/Files.h"
#include "foundation/PropertyList.h"
#include "foundation/Syslog.h"
#include "platform/HelperChannel.h"
#include "platform/NetworkServiceStore.h"
#include "platform/Paths.h"
#include "privhelper/CommandSet.h"
#include "privhelper/BASHelperToolMain.h"

namespace {

int usage() {
  std::fputs("usage: privhelper [--foreground --socket PATH] [--allow-uid UID]... [--admin-group NAME] [--polkit]"
             " [--idle-timeout SECONDS]\n",
             stderr);
  return 64;
}

bool parseNumber(const char* text, long long& out) {
  if (!text || !*text) return false;
  char* end = nullptr;
  errno = 0;
  out = std::strtoll(text, &end, 10);
  return errno == 0 && end && *end == '\0';
}

// The access policy of the settings file, when it is there and trustworthy.
void loadPolicySettings(platform::helper::AccessPolicy& policy) {
  auto folder = platform::Paths::searchPath(platform::SearchPathDirectory::Preferences, platform::Domain::Local);
  if (!folder) return;
  std::string path = *folder + "/privhelper.plist";
  // Checked and read through one descriptor, never through a link.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    if (errno != ENOENT) fnd::syslog::warning("ignoring " + path + ": " + std::strerror(errno));
    return;
  }
  constexpr size_t kMaxSettingsBytes = 65536;
  struct stat st {};
  fnd::Bytes bytes;
  bool trusted = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_uid == 0 || st.st_uid == ::geteuid()) &&
                 !(st.st_mode & 022);
  if (trusted) {
    unsigned char buf[4096];
    for (ssize_t n; bytes.size() <= kMaxSettingsBytes && (n = ::read(fd, buf, sizeof buf)) != 0;) {
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      bytes.insert(bytes.end(), buf, buf + n);
    }
  }
  ::close(fd);
  if (!trusted) {
    fnd::syslog::warning("ignoring " + path + ": not a file that only its owner can change");
    return;
  }
  fnd::Value settings;
  fnd::plist::ReadOptions options;
  options.allowBinary = false;
  options.maxBytes = kMaxSettingsBytes;
  if (!fnd::plist::parse(bytes, settings, options) || !settings.isDictionary()) {
    fnd::syslog::warning("ignoring " + path + ": not a settings dictionary");
    return;
  }
  if (const fnd::Value::Array* uids = settings["AllowedUIDs"].array()) {
    policy.allowedUids.clear();
    for (const fnd::Value& v : *uids)
      if (v.isInteger() && v.toInteger() >= 0) policy.allowedUids.push_back(static_cast<uid_t>(v.toInteger()));
  }
  if (const std::string* group = settings["AdminGroup"].string()) policy.adminGroup = *group;
  if (settings["UsePolkit"].isBool()) policy.usePolkit = settings["UsePolkit"].toBool();
}

}  // namespace

int main(int argc, char** argv) {
  fnd::syslog::open("privhelper");
  platform::helper::Server::Options options;
  loadPolicySettings(options.policy);
  bool foreground = false;
  bool uidsGiven = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    long long n = 0;
    if (arg == "--foreground") {
      foreground = true;
    } else if (arg == "--socket") {
      const char* v = value();
      if (!v) return usage();
      options.socketPath = v;
    } else if (arg == "--allow-uid") {
      if (!parseNumber(value(), n) || n < 0) return usage();
      if (!uidsGiven) options.policy.allowedUids.clear();
      uidsGiven = true;
      options.policy.allowedUids.push_back(static_cast<uid_t>(n));
    } else if (arg == "--admin-group") {
      const char* v = value();
      if (!v) return usage();
      options.policy.adminGroup = v;
    } else if (arg == "--polkit") {
      options.policy.usePolkit = true;
    } else if (arg == "--idle-timeout") {
      if (!parseNumber(value(), n)) return usage();
      options.idleTimeoutSeconds = static_cast<double>(n);
    } else {
      return usage();
    }
  }
  if (foreground != !options.socketPath.empty()) return usage();

  if (!foreground) {
    options.listenFd = platform::helper::socketFromActivation();
    if (options.listenFd < 0) {
      options.socketPath = platform::Paths::helperSocket(privhelper::kBundleIdentifier);
      fnd::files::createDirectories(platform::Paths::runtimeDir(), 0755);
    }
    options.useAlarm = true;
  }
  ::umask(022);

  // A helper ended in the middle of an atomic write of the network preferences left its temporary
  // file behind; nothing else removes it.
  platform::NetworkServiceStore store;
  std::vector<std::string> leftovers;
  if (store.removeLeftoverTemporaryFiles(&leftovers) != platform::NetworkServiceStore::kOk)
    fnd::syslog::warning("cannot clear the network preferences' leftovers: " + store.lastError());
  for (const std::string& name : leftovers) fnd::syslog::notice("removed the leftover " + name);

  return privhelper::BASHelperToolMain(privhelper::kBASAuthorizationCommandSet, privhelper::kBASAuthorizationCommandProcs,
                                       options, foreground);
}
