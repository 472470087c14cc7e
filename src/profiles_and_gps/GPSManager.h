#pragma once
// GPSManager: the one object that runs GPS on the modem. It adopts one device controller as its
// GPS device, decides whether GPS may start (device state, airplane mode, the user's consent),
// starts it in assisted or autonomous mode, checks once after 60 s (assisted: has a fix newer
// than the start arrived? else fall back to autonomous) or 300 s (autonomous: more than 3
// satellites? else stop and warn), switches NMEA streaming, hands out the device's latest fix,
// refreshes the GPS drawer's data every 5 s while GPS runs, and pushes the GPS button and privacy
// icon states to the main window's back panel.
//
// Modes: 0 off, 1 assisted, 2 autonomous. Icon state (getIconState): 0 off, 2 runs, 4 runs with
// NMEA streaming, 99 unavailable (set by updateUI only). Privacy state: 1 usable, 0 not usable,
// 2 no device / modem locked / airplane mode.
//
// The timers (assisted check, autonomous check, drawer refresh) and the deferred calls (updateUI
// 0.1 s after each change, the menu actions' starts after 0 s) run on the main thread's run loop
// in its default mode; stopGPS() invalidates the three timers. The device is not owned: whoever
// drops a device tells the manager first (clearCurrentGPSDevice). Main thread only.

#include <memory>
#include <optional>
#include <vector>

#include "foundation/Date.h"
#include "foundation/RunLoop.h"
#include "foundation/Value.h"

namespace pgs {

class GPS_Device;
class GPS_Device_Manager;

class GPSManager {
 public:
  // The shared manager, made on first use; it lives until the program ends.
  static GPSManager& sharedGPSManager();
  // Drops the shared manager (tests).
  static void Reset_Shared_GPS_Manager();
  // The device manager consulted on adoption; nullptr while there is none. Not owned.
  static void Set_Device_Manager(GPS_Device_Manager* manager);

  GPSManager() = default;
  ~GPSManager();
  GPSManager(const GPSManager&) = delete;
  GPSManager& operator=(const GPSManager&) = delete;

  // --- adoption
  // Adopts `device` (nullptr drops the adopted one). A device that is not the device manager's
  // current device (when there is a device manager), is locked or is not activated is refused
  // without any effect. Adopting another device stops GPS on the old one and passes through mode 0.
  void setCurrentGPSDevice(GPS_Device* device);
  void clearCurrentGPSDevice(GPS_Device* device);
  void deviceDisconnected(GPS_Device* device) { clearCurrentGPSDevice(device); }
  GPS_Device* currentGPSDevice() const { return mGPS_Device; }

  // --- control
  // The gate of every GPS start (consent dialog unless `userHasAlreadyAgreed`).
  void enableAndStartGPS(GPS_Device* device, bool userHasAlreadyAgreed);
  void enableAndStartGPS(GPS_Device* device) { enableAndStartGPS(device, true); }
  bool startGPS();
  bool startAssistedGPS();
  bool startAutonomousGPS();
  void stopGPS();
  int getGPS_Mode() const { return mGPS_State; }
  void setGPS_Mode(int mode) { mGPS_State = mode; }
  bool isGPSEnabled() const { return mGPS_State != 0; }
  void setFixNeeded();
  fnd::Value getCurrentFixGPS();
  fnd::Value getCurrentFixGPS_WithoutStartingFix();

  // --- NMEA and menu actions (the sender is ignored)
  void startNMEA(GPS_Device* device);
  void doGPS_Off();
  void doGPS_On();
  void doGPS_NMEA();

  // --- window state
  long getIconState() const;
  void updateUI();

  // The timer checks (public for the GPS window, which may run them itself).
  void checkAssistedData();
  void checkAutonomousData();

  // Pending timers, for tests: true while the timer is armed.
  bool Has_Assisted_Check_Timer() const { return mCheckAssistedDataTimer && mCheckAssistedDataTimer->isValid(); }
  bool Has_Autonomous_Check_Timer() const { return mCheckAutonomousDataTimer && mCheckAutonomousDataTimer->isValid(); }
  bool Has_Drawer_Refresh_Timer() const { return mDisplayGPSDataTimer && mDisplayGPSDataTimer->isValid(); }

 private:
  void Schedule(double delay, std::function<void()> fn);
  void Schedule_Update_UI() { Schedule(0.1, [this] { updateUI(); }); }
  static void Invalidate(std::shared_ptr<fnd::Timer>& timer);

  GPS_Device* mGPS_Device = nullptr;
  int mGPS_State = 0;
  std::shared_ptr<fnd::Timer> mCheckAutonomousDataTimer;
  std::shared_ptr<fnd::Timer> mCheckAssistedDataTimer;
  std::shared_ptr<fnd::Timer> mDisplayGPSDataTimer;
  std::optional<fnd::Date> mStartGPSDate;
  std::vector<std::shared_ptr<fnd::Timer>> pending_;  // deferred calls, invalidated with the manager
};

}  // namespace pgs
