#pragma once
// ExitRequestStep: the installer pane that holds the installation back while any edition of the
// connection manager runs. It lists the running editions by name and lets the installation go on
// only when none is left; the last edition quitting moves it on by itself.

#include <string>
#include <vector>

#include "installer/InstallerPane.h"
#include "installer/Launched_Applications.h"

namespace installer {

class ExitRequestStep {
 public:
  ExitRequestStep(InstallerPane_Host& host, Launched_Applications& workspace) : host_(host), workspace_(workspace) {}

  // The bundle identifiers of the editions, in order.
  static const std::vector<std::string>& bundleIdentifiersToQuit();
  // The names of the running editions, in the workspace's order.
  std::vector<std::string> namesOfAppsStillRunning();
  // The names joined with "\n" into mLabelAppNames; Next only when none is left; Previous always.
  void updateUI();
  // A launch or termination: updateUI, and with no edition left, on to the next pane.
  void handleAppNotification();
  // 0: the next pane; anything else: the previous one.
  void advancePaneInDirection(int direction);
  // The localised "PaneTitle" of the pane's strings table.
  std::string title() const;
  void willEnterPane(int direction);
  void didEnterPane(int direction);
  bool shouldExitPane(int direction);
  void willExitPane(int direction);
  void didExitPane(int direction) {}

  // The fixed request text (mLabelPleaseQuit) and the running names (mLabelAppNames).
  std::string mLabelPleaseQuit;
  std::string mLabelAppNames;

  // The folder of the pane's strings tables (English.lproj/ExitRequestStep.strings below it).
  static void setResourceFolder(std::string folder);

 private:
  void showNames(const std::vector<std::string>& names);

  InstallerPane_Host& host_;
  Launched_Applications& workspace_;
};

}  // namespace installer
