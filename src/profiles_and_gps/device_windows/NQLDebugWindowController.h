#pragma once
// NQLDebugWindowController: the 3G debug window with the radio values and the pilot table,
// refreshed at the interval the user types (at least 1 s). The device's diagnostics stay on from
// the timer's start until it stops; every interval change restarts the timer. Shared instance,
// not modal. Main thread only.

#include <memory>

#include "foundation/RunLoop.h"
#include "profiles_and_gps/device_windows/Device_Window.h"

class QLabel;
class QLineEdit;
class QTableWidget;

namespace pgs {

class NQLDebugWindowController : public Device_Window {
 public:
  NQLDebugWindowController() : Device_Window("NQLDebug") {}
  ~NQLDebugWindowController() override;
  std::string Class_Name() const override { return "NQLDebugWindowController"; }

  static NQLDebugWindowController* sharedWindowController(devices::DeviceController* device);
  static NQLDebugWindowController* existing();

  void startTimer();
  void stopTimer();
  void intervalHasBeenChanged();
  void updateDynamicValues();
  // The pilot table's data source.
  int numberOfRows() const;
  std::string cellText(const std::string& column, int row) const;
  double timerInterval() const { return mDisplayDynamicDataTimer ? mDisplayDynamicDataTimer->timeInterval() : 0.0; }
  bool isTimerRunning() const { return mDisplayDynamicDataTimer && mDisplayDynamicDataTimer->isValid(); }
  void windowWillClose() override;

  QLineEdit *mCurrentService = nullptr, *mSignalStrength = nullptr, *mRoamIndicator = nullptr, *mChannel = nullptr,
            *mRSSI = nullptr, *mSID = nullptr, *mNID = nullptr, *mPacketZoneID = nullptr,
            *mPacketCallCtrlState = nullptr, *mMIPErrorCode = nullptr, *mIPAddress = nullptr, *mPN = nullptr,
            *mSubnetColorCode = nullptr, *mHDRSessionState = nullptr, *mMACIndex = nullptr, *mSubnetID = nullptr,
            *mUATI024 = nullptr, *mAN_AAA = nullptr, *mPacketErrorRate = nullptr, *mDRCRequest = nullptr,
            *mWorkMode = nullptr, *mP_Rev = nullptr, *mFrameErrorRate = nullptr, *mDominantPN = nullptr,
            *mPilotClassification = nullptr;
  QLabel* mWorkModeLabel = nullptr;
  QTableWidget* mPNTable = nullptr;
  QLineEdit* mTimerInterval = nullptr;

 protected:
  QWidget* loadWindow() override;

 private:
  void reloadPilotTable();
  double typedInterval() const;

  std::shared_ptr<fnd::Timer> mDisplayDynamicDataTimer;
  QWidget* mWorkModeRow = nullptr;
  bool mObserving = false;
  bool mDiagnosticsOn = false;  // this window switched the device's diagnostics on
};

}  // namespace pgs
