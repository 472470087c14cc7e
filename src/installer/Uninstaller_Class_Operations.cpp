// The uninstaller's class operations that both runs use: the marker, the folders and their
// items, the running application and the login item.

#include "installer/Uninstaller.h"

#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include <fmt/format.h>

#include "foundation/Files.h"
#include "foundation/Task.h"
#include "installer/Fixed_Path_Removal.h"
#include "installer/Installed_Paths.h"
#include "installer/Proc_Launched_Applications.h"
#include "platform/Paths.h"

namespace installer {
namespace {

// Trailing slashes go first, so "/opt/airdeck.app/" gives "airdeck.app" and not an empty name. A
// lone "/" gives an empty string.
std::string lastComponent(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string realPath(const std::string& path) {
  char buf[PATH_MAX];
  return ::realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

// The program an autostart entry starts: its Exec line's first word.
std::string autostartProgram(const std::string& desktopFile) {
  std::ifstream in(desktopFile);
  std::string line;
  bool inEntry = false;
  while (std::getline(in, line)) {
    // Another group header, such as a desktop action's, turns inEntry off again, so an Exec line
    // there is not taken for the entry's own program.
    if (!line.empty() && line[0] == '[') inEntry = line == "[Desktop Entry]";
    else if (inEntry && line.compare(0, 5, "Exec=") == 0) {
      std::string exec = line.substr(5);
      std::string program;
      if (!exec.empty() && exec[0] == '"') {
        size_t end = exec.find('"', 1);
        // The name starts at index 1, so end - 1 is its length; without a closing quote the rest
        // of the line is taken.
        program = exec.substr(1, end == std::string::npos ? std::string::npos : end - 1);
      } else {
        program = exec.substr(0, exec.find(' '));
      }
      return program;
    }
  }
  return {};
}

// The login item's "URL": the bundle its program lies in (through links), else the program.
std::string loginItemURL(const std::string& program) {
  // realpath fails when the program no longer exists; the path as written is then used, so a stale
  // entry can still be matched.
  std::string resolved = realPath(program);
  std::string target = resolved.empty() ? program : resolved;
  std::string bundle = Proc_Launched_Applications::bundleOfExecutable(target);
  return bundle.empty() ? target : bundle;
}

}  // namespace

bool Uninstaller::isPrivilegedRunMarker(const char* argument) {
  return argument && std::strcmp(argument, kPrivilegedRunMarker) == 0;
}

// Library kinds give Mac-style names that removeItem maps to Linux places afterwards. An empty
// result means the pair names no folder, as for applications in the user domain.
std::string Uninstaller::folderOfKind(int kind, int domain) {
  using platform::Paths;
  const bool user = domain == kUserDomain;
  if (domain != kUserDomain && domain != kLocalDomain) return {};
  switch (kind) {
    case kApplicationsFolder:
      return user ? std::string() : Installed_Paths::applicationsFolder();
    case kLibraryFolder:
    case kAllLibrariesFolder:
      return user ? Paths::home() + "/Library" : "/Library";
    case kCachesFolder:
      return user ? Paths::home() + "/Library/Caches" : "/Library/Caches";
    case kApplicationSupportFolder:
      return user ? Paths::home() + "/Library/Application Support" : "/Library/Application Support";
  }
  return {};
}

bool Uninstaller::removeItem_fromPath_withMask_logDescription(const std::string& item, int fromPath, int withMask,
                                                              const std::string& logDescription, std::FILE* out) {
  std::string folder = folderOfKind(fromPath, withMask);
  // Stops before the join: with an empty folder, "/airdeck" would become a path at the top of the
  // file system.
  if (folder.empty()) return false;
  std::string path;
  if (fromPath == kApplicationsFolder) {
    path = folder + item;
  } else {
    // The Library-style name goes through the one table of Linux places.
    const std::string home = platform::Paths::home();
    std::string mac = folder + item;
    // The folder was built from the same home, so cutting home.size() characters leaves the rest:
    // with home "/home/ann", "/home/ann/Library/Caches/x" becomes "~/Library/Caches/x".
    if (withMask == kUserDomain) mac = "~" + mac.substr(home.size());
    path = platform::Paths::mapMacPath(mac);
  }
  switch (Fixed_Path_Removal::remove(path)) {
    case Fixed_Path_Removal::Outcome::Missing:
      return false;
    case Fixed_Path_Removal::Outcome::Removed:
      std::fprintf(out, "%s removed\n", logDescription.c_str());
      // Flushed line by line because the user-folder removals run in a forked child writing to the
      // same stream; nothing buffered may be left behind or printed twice.
      std::fflush(out);
      return true;
    case Fixed_Path_Removal::Outcome::Failed:
      break;
  }
  std::fprintf(out, "%s not removed\n", logDescription.c_str());
  std::fflush(out);
  return false;
}

// Name and owner must both match, so another user's airdeck keeps running. The signal is sent to
// each match without waiting for it to exit.
void Uninstaller::quitApp(Launched_Applications& workspace) {
  for (const Launched_Application& app : workspace.launchedApplications())
    if (app.NSApplicationName == Installed_Paths::kProductName && app.owner == ::getuid())
      ::kill(app.processIdentifier, SIGTERM);
}

// Compares bundle names, not full paths: an entry starting
// "/opt/airdeck.app/Contents/MacOS/airdeck" resolves to its bundle and matches a path ending in
// "airdeck.app". An empty path answers -1.
int Uninstaller::RemoveLoginItem(const std::string& path) {
  if (path.empty()) return -1;
  const std::string name = lastComponent(path);
  std::vector<std::string> entries;
  const std::string dir = platform::Paths::autostartDir();
  // An autostart folder that can't be listed counts as having no login item.
  if (!fnd::files::enumerate(dir, false, entries)) return 0;
  for (const std::string& entry : entries) {
    // The size test comes first, since size() - 8 would wrap around for a shorter name.
    if (entry.size() < 8 || entry.compare(entry.size() - 8, 8, ".desktop") != 0) continue;
    std::string program = autostartProgram(dir + "/" + entry);
    if (program.empty() || lastComponent(loginItemURL(program)) != name) continue;
    // errno is saved at once, before printf can change it. The search ends with this entry whether
    // or not the unlink succeeded.
    int status = ::unlink((dir + "/" + entry).c_str()) == 0 ? 0 : errno;
    if (status != 0) std::printf("NOTE : LoginItemsAE: LIAERemove : Error %d\n", status);
    return status;
  }
  return 0;
}

}  // namespace installer
