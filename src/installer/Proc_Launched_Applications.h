#pragma once
// The workspace's list of launched applications on Linux: every process whose executable lies in
// a bundle (…/Name.app/Contents/MacOS/…) is an application; its bundle's Info.plist gives the
// identifier and the name. Processes of other users are listed when /proc lets the caller see
// their executables (root sees all).

#include <string>

#include "installer/Launched_Applications.h"

namespace installer {

class Proc_Launched_Applications : public Launched_Applications {
 public:
  // `bundlesBelow`: when not empty, only applications whose bundle lies below this folder (an
  // installation into a root prefix concerns only the editions installed there).
  explicit Proc_Launched_Applications(std::string bundlesBelow = {}) : bundlesBelow_(std::move(bundlesBelow)) {}
  std::vector<Launched_Application> launchedApplications() override;

  // The bundle folder around an executable path, or empty when it lies in no bundle.
  static std::string bundleOfExecutable(const std::string& executable);

 private:
  std::string procRoot_ = "/proc";
  std::string bundlesBelow_;
};

}  // namespace installer
