/*
 * Finds running applications by scanning the numbered process folders below procRoot_. The exe
 * link of each process leads to its bundle through bundleOfExecutable, and the bundle's
 * information dictionary supplies the identifier and name. Processes without a readable link,
 * outside a bundle or outside bundlesBelow_ (when set) drop out. If procRoot_ cannot be opened the
 * list is empty.
 */
#include "installer/Proc_Launched_Applications.h"

#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "foundation/Bundle.h"
#include "foundation/Value.h"

namespace installer {
namespace {

bool allDigits(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string readLink(const std::string& path) {
  char buf[PATH_MAX];
  // readlink writes no terminating zero, so the string is built from the returned length.
  ssize_t n = ::readlink(path.c_str(), buf, sizeof buf - 1);
  if (n <= 0) return {};
  std::string s(buf, static_cast<size_t>(n));
  // An executable replaced since the process started still names its bundle.
  const std::string deleted = " (deleted)";
  if (s.size() > deleted.size() && s.compare(s.size() - deleted.size(), deleted.size(), deleted) == 0)
    s.resize(s.size() - deleted.size());
  return s;
}

}  // namespace

// "/opt/A.app/Contents/MacOS/A" gives "/opt/A.app": the marker starts at the dot, and four more
// characters keep ".app". The last marker counts, so a bundle nested in another yields the inner
// one.
std::string Proc_Launched_Applications::bundleOfExecutable(const std::string& executable) {
  const std::string marker = ".app/Contents/MacOS/";
  size_t at = executable.rfind(marker);
  if (at == std::string::npos) return {};
  // A further slash means the program lies in a subfolder of MacOS, which is not taken as the
  // bundle's own.
  if (executable.find('/', at + marker.size()) != std::string::npos) return {};
  return executable.substr(0, at + 4);
}

std::vector<Launched_Application> Proc_Launched_Applications::launchedApplications() {
  std::vector<std::pair<long, Launched_Application>> found;
  DIR* d = ::opendir(procRoot_.c_str());
  if (!d) return {};
  while (dirent* e = ::readdir(d)) {
    std::string pid = e->d_name;
    if (!allDigits(pid)) continue;
    std::string exe = readLink(procRoot_ + "/" + pid + "/exe");
    std::string bundle = bundleOfExecutable(exe);
    if (bundle.empty()) continue;
    // The added slash keeps a limit of "/srv/r" from admitting "/srv/root/A.app".
    if (!bundlesBelow_.empty() && bundle.compare(0, bundlesBelow_.size() + 1, bundlesBelow_ + "/") != 0) continue;
    Launched_Application app;
    app.NSApplicationPath = bundle;
    app.processIdentifier = static_cast<pid_t>(std::strtol(pid.c_str(), nullptr, 10));
    struct stat st;
    if (::stat((procRoot_ + "/" + pid).c_str(), &st) == 0) app.owner = st.st_uid;
    fnd::Value info;
    if (fnd::Bundle::infoDictionaryAtPath(bundle, info)) app.bundleIdentifier = info["CFBundleIdentifier"].toString();
    // Helper programs inside a bundle (its other executables) are not the application.
    const std::string main = info["CFBundleExecutable"].toString();
    // Without a CFBundleExecutable entry the check is skipped, and a program directly in the MacOS
    // folder counts as the application.
    if (!main.empty() && exe.substr(exe.rfind('/') + 1) != main) continue;
    app.NSApplicationName = info["CFBundleName"].toString();
    if (app.NSApplicationName.empty()) {
      std::string folder = bundle.substr(bundle.rfind('/') + 1);
      // Cuts the four characters of ".app", so "Name.app" becomes "Name".
      app.NSApplicationName = folder.substr(0, folder.size() - 4);
    }
    found.emplace_back(app.processIdentifier, std::move(app));
  }
  ::closedir(d);
  // readdir promises no order. The key is numeric, so process 99 comes before 100, which sorting
  // by text would reverse.
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Launched_Application> out;
  for (auto& f : found) out.push_back(std::move(f.second));
  return out;
}

}  // namespace installer
