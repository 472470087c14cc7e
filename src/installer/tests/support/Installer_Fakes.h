#pragma once
// Fakes of the installer pane's surroundings: a workspace whose launched applications a test sets,
// and a pane host that records where the pane moved the installation.

#include <string>
#include <vector>

#include "installer/InstallerPane.h"
#include "installer/Launched_Applications.h"

namespace installer::test {

class Fake_Workspace : public Launched_Applications {
 public:
  std::vector<Launched_Application> apps;
  std::vector<Launched_Application> launchedApplications() override { return apps; }

  void launch(const std::string& name, const std::string& bundleID) {
    Launched_Application a;
    a.NSApplicationName = name;
    a.NSApplicationPath = "/opt/" + name + ".app";
    a.bundleIdentifier = bundleID;
    a.processIdentifier = nextPid_++;
    apps.push_back(a);
  }
  void terminate(const std::string& name) {
    for (auto it = apps.begin(); it != apps.end(); ++it)
      if (it->NSApplicationName == name) {
        apps.erase(it);
        return;
      }
  }

 private:
  pid_t nextPid_ = 100;
};

class Recording_Pane_Host : public InstallerPane_Host {
 public:
  std::vector<std::string> moves;  // "next", "previous"
  bool nextEnabled = false;
  bool previousEnabled = false;
  bool observing = false;
  void gotoNextPane() override { moves.push_back("next"); }
  void gotoPreviousPane() override { moves.push_back("previous"); }
  void setNextEnabled(bool e) override { nextEnabled = e; }
  void setPreviousEnabled(bool e) override { previousEnabled = e; }
  void observeApplications(bool o) override { observing = o; }
};

}  // namespace installer::test
