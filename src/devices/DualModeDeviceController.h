#pragma once
// DualModeDeviceController: the layer between the device controller base class and the 3G
// controller of a modem that carries a 3G side and a 4G (WiMAX) side in one USB device. The 3G
// controller object runs this layer; the 4G side is a separate WiMAX controller, the "sibling",
// which the device manager finds for it (findSiblingDevice).
//
// The layer switches the modem between its two sides, waiting for the active side to disconnect
// first (a switch that has to wait tries again every 2 seconds); while the 3G side is active it
// asks the sibling for short low-power scans (cycles of four scans 7 seconds apart, a cycle every
// scan interval, a limited number of cycles); it holds auto-connection back for 3 seconds while the
// 3G side comes up (the wait-for-3G timer); and it merges both sides' start-up and shut-down state.
//
// The five device operations (readWorkMode, switch4gOn, switch4gOff, switch3gOn, switch3gOff) do
// nothing here; the device maker's controller fills them.
//
// Settings read: user defaults "Use Custom LPSM Values", "LPSM Max Tries", "LPSM Time Interval";
// the WiMax features LowPowerScanModeEnabled, 4GLowPowerScanTimerCycles, 4GLowPowerScanTimer
// (minutes). Written: user default "Last Known Work Mode State" (saveWorkMode).
//
// Threads: the controller's run loop only; every timer and delayed call lives there.

#include <memory>

#include "devices/DeviceController.h"

namespace devices {

class DualModeDeviceController : public DeviceController {
 public:
  static constexpr double kDefaultScanInterval = 900.0;
  static constexpr int kDefaultScanLimit = 4;
  static constexpr int kScansPerCycle = 4;
  static constexpr double kScanSpacing = 7.0;
  static constexpr double kSwitchRetryDelay = 2.0;

  explicit DualModeDeviceController(fnd::RunLoop* loop = nullptr);
  ~DualModeDeviceController() override;

  // --- base operations extended by this layer
  void setConnected(bool connected) override;
  void resetLowPowerScanTimer() override;
  void resetLowPowerScanValues() override;
  void setCallDormant(bool dormant) override;
  // Nothing (0) while connected; else stops the scans and the sibling's SDK, then the base reset.
  int resetDevice() override;
  int lowPowerScanLimit() override { return mLowPowerScanLimit; }
  void setLowPowerScanLimit(int limit) override { mLowPowerScanLimit = limit; }
  double scanInterval() override { return mScanInterval; }
  void setScanInterval(double interval) override { mScanInterval = interval; }
  void setUseCustomScanValues(bool on) override { mUseCustomScanValues = on; }
  bool isWiMAXEnabled() override { return mWimaxEnabled; }
  // The base state while isSDKStarted, else SDK Startup (5).
  int connectionState() override;
  // The base flag, else the sibling's (NO without one). Hides the base's (not virtual there).
  bool isShuttingDownSDK() const;
  // NO when the base says NO; an activated device with a sibling answers the sibling's.
  bool isSDKStarted() override;
  // The base's, then the scan values reset (started) or the scans stopped, and the manager told.
  // Hides the base's (not virtual there); the device maker's controller calls this one.
  void setSDKStarted(bool started);
  void startWaitFor3gTimer() override;
  void stopWaitFor3gTimer() override;
  // Put off by 2 seconds while the manager waits for the 3G side.
  void checkForAutoActivation(int force) override;
  // Stops the wait-for-3G timer; 0.
  int stopSDK() override;
  int privateResetDevice() override;
  // YES when switched now; NO when the switch waits for the 3G side (retried every 2 seconds).
  bool enableWiMAX() override;
  void disableWiMAX() override;
  // The base bars; while the window shows the 4G items, 1 when the sibling has more than 1 bar.
  int bars() override;

  // --- own operations
  void stopLowPowerScanTimer();
  // One low-power scan step (the scan timer's callback).
  void lowPowerScan();
  virtual void readWorkMode() {}
  virtual void switch4gOn() {}
  virtual void switch4gOff() {}
  virtual void switch3gOn() {}
  virtual void switch3gOff() {}
  void shutdownDualMode();
  void saveWorkMode();
  void checkDualModeStartupState();

  // Read-only views for callers and tests.
  int workModeField() const { return mWorkMode; }
  int lastMode() const { return mLastMode; }
  int lowPowerScanCount() const { return mLowPowerScanCount; }
  bool isLowPowerScanEnabled() const { return mLowPowerScanEnabled; }
  bool isLowPowerScanTimerRunning() const { return mLowPowerScanTimer && mLowPowerScanTimer->isValid(); }
  bool isWaitFor3gTimerRunning() const { return mWaitFor3gTimer && mWaitFor3gTimer->isValid(); }
  bool isDualModeShuttingDown() const { return mDualModeShuttingDown; }

 protected:
  // The 4G side of this modem, as the manager finds it; nullptr without one.
  DeviceController* sibling();

  bool mWimaxEnabled = false;
  int mWorkMode = -1;
  int mLastMode = 1;
  double mScanInterval = kDefaultScanInterval;
  std::shared_ptr<fnd::Timer> mLowPowerScanTimer;
  int mLowPowerScanCount = 0;
  int mLowPowerScanLimit = kDefaultScanLimit;
  bool mLowPowerScanEnabled = false;
  bool mUseCustomScanValues = false;
  bool mDualModeShuttingDown = false;
  std::shared_ptr<fnd::Timer> mWaitFor3gTimer;
  double mWaitFor3gDuration = 3.0;

 private:
  std::shared_ptr<fnd::Timer> mSwitchRetryTimer;
};

}  // namespace devices
