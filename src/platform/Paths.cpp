/*
 * Works out folder and file locations from environment variables, the user database and fixed
 * suffixes, reading the environment afresh on each call. Machine-wide paths start with root(),
 * per-user ones mostly go through xdg() and home(), and searchPath() picks between the two by
 * domain. mapMacPath() translates paths that arrive as text by handing them to those same
 * functions. Nothing here creates a folder or checks that one exists.
 */
#include "platform/Paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace platform {
namespace {

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// A lone "/" becomes the empty string, so a root of "/" followed by "/run" gives "/run" and not
// "//run"; "/srv/x//" becomes "/srv/x".
std::string stripTrailingSlash(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  if (s == "/") return std::string();
  return s;
}

std::string xdg(const char* var, const char* fallbackBelowHome) {
  std::string v = env(var);
  // The XDG rules ignore relative values.
  if (!v.empty() && v[0] == '/') return stripTrailingSlash(v);
  return Paths::home() + "/" + fallbackBelowHome;
}

bool startsWith(const std::string& s, const std::string& prefix) {
  // compare() clips the count to the length of s, so an s shorter than the prefix simply compares
  // unequal.
  return s.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

std::string Paths::root() { return stripTrailingSlash(env("AIRDECK_ROOT")); }

std::string Paths::homeFromUserDatabase() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf answers -1 when it has no limit to report, hence the fallback size. An entry too long
  // for the buffer makes the lookup fail, and the result is then empty.
  std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
  struct passwd pw;
  struct passwd* result = nullptr;
  // A user without an entry is reported as return value 0 with a null result, so both are tested.
  // getuid() is the real user, not the effective one.
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &result) != 0 || !result || !result->pw_dir)
    return std::string();
  return stripTrailingSlash(result->pw_dir);
}

std::string Paths::daemonApplicationSupport() {
  return root() + homeFromUserDatabase() + "/.local/share";
}

std::string Paths::home() {
  std::string h = env("HOME");
  if (!h.empty() && h[0] == '/') return stripTrailingSlash(h);
  return homeFromUserDatabase();
}

std::optional<std::string> Paths::searchPath(SearchPathDirectory directory, Domain domain) {
  const bool user = domain == Domain::User;
  switch (directory) {
    case SearchPathDirectory::ApplicationSupport:
      return user ? xdg("XDG_DATA_HOME", ".local/share") : root() + "/var/lib";
    case SearchPathDirectory::Caches:
      return user ? xdg("XDG_CACHE_HOME", ".cache") : root() + "/var/cache";
    case SearchPathDirectory::Preferences:
      return user ? xdg("XDG_CONFIG_HOME", ".config") + "/airdeck" : root() + "/etc/airdeck";
    case SearchPathDirectory::Desktop:
      if (!user) return std::nullopt;
      return xdg("XDG_DESKTOP_DIR", "Desktop");
    case SearchPathDirectory::Library:
      return user ? xdg("XDG_DATA_HOME", ".local/share") + "/airdeck/Library"
                  : root() + "/var/lib/airdeck/Library";
    case SearchPathDirectory::Logs:
      return user ? xdg("XDG_STATE_HOME", ".local/state") + "/airdeck" : root() + "/var/log/airdeck";
    case SearchPathDirectory::Temporary:
      return temporaryDir();
  }
  return std::nullopt;
}

std::string Paths::runtimeDir() { return root() + "/run"; }

std::string Paths::networkServicePreferences() {
  return root() + "/var/lib/airdeck/SystemConfiguration/preferences.plist";
}

std::string Paths::helperSocket(const std::string& name) { return runtimeDir() + "/" + name + ".socket"; }

std::string Paths::privilegedHelperTool(const std::string& name) {
  return root() + "/usr/libexec/airdeck/" + name;
}

std::string Paths::launchDaemonPlist(const std::string& name) {
  return root() + "/etc/airdeck/LaunchDaemons/" + name + ".plist";
}

std::vector<std::string> Paths::machineSerialNumberFiles() {
  return {root() + "/sys/class/dmi/id/product_serial", root() + "/etc/machine-id"};
}

std::string Paths::autostartDir() { return xdg("XDG_CONFIG_HOME", ".config") + "/autostart"; }

std::string Paths::temporaryDir() {
  std::string t = env("TMPDIR");
  if (!t.empty() && t[0] == '/') return stripTrailingSlash(t);
  return "/tmp";
}

std::string Paths::mapMacPath(const std::string& macPath) {
  struct Row {
    const char* mac;
    SearchPathDirectory dir;
  };
  // The first matching row wins, so "Library" has to stay below the longer "Library/..." rows or
  // it would take their paths.
  static const Row rows[] = {
      {"Library/Application Support", SearchPathDirectory::ApplicationSupport},
      {"Library/Caches", SearchPathDirectory::Caches},
      {"Library/Preferences", SearchPathDirectory::Preferences},
      {"Library/Logs", SearchPathDirectory::Logs},
      {"Desktop", SearchPathDirectory::Desktop},
      {"Library", SearchPathDirectory::Library},
  };
  auto mapBelow = [&](const std::string& rest, Domain domain) -> std::optional<std::string> {
    for (const Row& r : rows) {
      std::string p = r.mac;
      // The added "/" makes a row match whole path components: "Library/Caches/y" in the local
      // domain becomes root() + "/var/cache" + "/y", while "Library/Caches2" passes this row and
      // ends at "Library".
      if (rest == p || startsWith(rest, p + "/")) {
        auto base = searchPath(r.dir, domain);
        // Reached for Desktop in the local domain; the caller then falls through to the plain root
        // prefix.
        if (!base) return std::nullopt;
        return *base + rest.substr(p.size());
      }
    }
    return std::nullopt;
  };

  if (startsWith(macPath, "~/")) {
    if (auto m = mapBelow(macPath.substr(2), Domain::User)) return *m;
    return home() + macPath.substr(1);
  }
  // These fixed locations must be tested before the general mapping below, whose "Library" and
  // "Library/Preferences" rows would otherwise catch them.
  if (startsWith(macPath, "/Library/PrivilegedHelperTools/"))
    return privilegedHelperTool(macPath.substr(std::string("/Library/PrivilegedHelperTools/").size()));
  if (startsWith(macPath, "/Library/LaunchDaemons/"))
    return root() + "/etc/airdeck/LaunchDaemons/" + macPath.substr(std::string("/Library/LaunchDaemons/").size());
  if (macPath == "/Library/Preferences/SystemConfiguration/preferences.plist") return networkServicePreferences();
  // The cut leaves out the final slash of the prefix, so "/var/run/z" keeps "/z" and becomes
  // runtimeDir() + "/z".
  if (startsWith(macPath, "/var/run/")) return runtimeDir() + macPath.substr(std::string("/var/run").size());
  if (macPath == "/tmp" || startsWith(macPath, "/tmp/")) return temporaryDir() + macPath.substr(4);
  if (startsWith(macPath, "/")) {
    if (auto m = mapBelow(macPath.substr(1), Domain::Local)) return *m;
  }
  return root() + macPath;
}

std::optional<std::string> Paths::childPath(const std::string& base, const std::string& component) {
  // A zero byte is refused because C file calls stop reading there and would act on a shorter name
  // than the one given.
  if (component.empty() || component == "." || component == ".." ||
      component.find('/') != std::string::npos || component.find('\0') != std::string::npos)
    return std::nullopt;
  return base + "/" + component;
}

}  // namespace platform
