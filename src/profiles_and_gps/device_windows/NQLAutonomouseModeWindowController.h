#pragma once
// NQLAutonomouseModeWindowController: the warning shown when GPS starts in autonomous mode. One
// shared instance at a time; it shows itself (not modal) unless the user switched the warning off
// ("Do Not Show Autonomous Warning" 1), and closes itself 30 s later, on its close button, or on
// its abort button, which also stops GPS. Main thread only.

#include <memory>
#include <string>

#include "foundation/RunLoop.h"
#include "profiles_and_gps/device_windows/Device_Window.h"

class QCheckBox;
class QLabel;

namespace pgs {

class NQLAutonomouseModeWindowController : public Device_Window {
 public:
  NQLAutonomouseModeWindowController() : Device_Window("NQLAutonomousMode") {}
  ~NQLAutonomouseModeWindowController() override;
  std::string Class_Name() const override { return "NQLAutonomouseModeWindowController"; }

  // The shared controller, made on first use; shows the warning unless it is switched off.
  static NQLAutonomouseModeWindowController* sharedWindowController();
  // The shared controller when one exists (tests).
  static NQLAutonomouseModeWindowController* existing();

  void doDontShowClick();
  void doCloseClick();
  void doAbortClick();
  void setWarningMessage(const std::optional<std::string>& text);
  void startTimer();
  void stopTimer();
  const std::shared_ptr<fnd::Timer>& closeTimer() const { return mCloseWindowTimer; }
  // The close box closes as the close button does.
  void windowWillClose() override;

  QLabel* mLogoIcon = nullptr;
  QLabel* mWarningMessage = nullptr;
  QCheckBox* mDontShow = nullptr;

 protected:
  QWidget* loadWindow() override;

 private:
  std::shared_ptr<fnd::Timer> mCloseWindowTimer;
};

}  // namespace pgs
