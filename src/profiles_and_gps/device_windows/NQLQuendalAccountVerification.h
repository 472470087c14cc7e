#pragma once
// NQLQuendalAccountVerification: asked before autonomous GPS starts when the last good cellular
// connection is more than 30 days old. It offers to connect now or later and closes itself as
// "later" after 30 s (the timer also fires during the modal run). The result 1 means autonomous
// GPS must not start. A new window for every run. Main thread only.

#include <memory>
#include <string>

#include "foundation/RunLoop.h"
#include "profiles_and_gps/device_windows/Device_Window.h"

class QLabel;
class QPushButton;

namespace pgs {

class NQLQuendalAccountVerification : public Device_Window {
 public:
  NQLQuendalAccountVerification() : Device_Window("NQLQuendalAccountVerification") {}
  ~NQLQuendalAccountVerification() override;
  std::string Class_Name() const override { return "NQLQuendalAccountVerification"; }

  // Makes the window, shows it, starts the 30 s timer and runs it modally; answers the result.
  static int doModalQuendalAccountVerification();

  void doConnectNowClick();
  void doConnectLaterClick();
  void startTimer();
  void stopTimer();
  const std::shared_ptr<fnd::Timer>& closeTimer() const { return mCloseWindowTimer; }
  bool skipStopGPS() const { return mSkipStopGPS; }

  QLabel* mLogoIcon = nullptr;
  QPushButton* mConnectNowButton = nullptr;

 protected:
  QWidget* loadWindow() override;

 private:
  std::shared_ptr<fnd::Timer> mCloseWindowTimer;
  bool mSkipStopGPS = false;
};

}  // namespace pgs
