#pragma once
// The installer's side of a pane: what a pane may ask of the program that shows it. A pane's
// program (a window where a display is, a terminal otherwise) implements this and calls the
// pane's entry and exit operations as the user moves through the installation.

#include <string>

namespace installer {

// Directions in which a pane is entered or left, as the installer passes them. Other values
// (an undefined direction) occur.
constexpr int kInstallerDirectionForward = 0;
constexpr int kInstallerDirectionBackward = 1;

class InstallerPane_Host {
 public:
  virtual ~InstallerPane_Host() = default;
  virtual void gotoNextPane() = 0;
  virtual void gotoPreviousPane() = 0;
  virtual void setNextEnabled(bool enabled) = 0;
  virtual void setPreviousEnabled(bool enabled) = 0;
  // Starts or stops telling the pane of application launches and terminations.
  virtual void observeApplications(bool observe) = 0;
};

}  // namespace installer
