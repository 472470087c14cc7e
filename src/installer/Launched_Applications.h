#pragma once
// The running applications as the workspace lists them: for each, the path of its bundle
// ("NSApplicationPath"), its name ("NSApplicationName"), the bundle's identifier, its process and
// its owner. The installer pane and the uninstaller read the list through this interface.

#include <sys/types.h>

#include <string>
#include <vector>

namespace installer {

struct Launched_Application {
  std::string NSApplicationPath;  // the bundle folder (…/Name.app)
  std::string NSApplicationName;  // the bundle's name (CFBundleName, else the folder's name)
  std::string bundleIdentifier;   // from the bundle's Info.plist (empty when it has none)
  pid_t processIdentifier = 0;
  uid_t owner = 0;
};

class Launched_Applications {
 public:
  virtual ~Launched_Applications() = default;
  // `launchedApplications`: in the order of their processes.
  virtual std::vector<Launched_Application> launchedApplications() = 0;
};

}  // namespace installer
