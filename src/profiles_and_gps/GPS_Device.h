#pragma once
// What the GPS manager uses of a device controller (`DeviceController`): its state and its GPS
// operations. The device subsystem's controllers are reached through an adapter that implements
// this interface; tests use a simulated device.

#include "foundation/Date.h"
#include "foundation/Value.h"

namespace pgs {

class GPS_Device {
 public:
  virtual ~GPS_Device() = default;

  // Device state.
  virtual bool isModemLocked() = 0;
  virtual bool isActivated() = 0;
  virtual bool isEnabled() = 0;
  // A non-empty NAI other than "Unknown".
  virtual bool isNaiValid() = 0;
  virtual bool isRoaming() = 0;

  // GPS.
  virtual bool isGPSSupported() = 0;
  virtual bool isGPSEnabled() = 0;
  virtual void enableGPS() = 0;
  virtual void disableGPS() = 0;
  virtual void startGPS() = 0;
  virtual void stopGPS() = 0;
  virtual void setGPS_Mode(int mode) = 0;
  virtual void setFixNeeded() = 0;
  // The last fix (a GPS_Fix_Dictionary), after asking for a new one; null when none.
  virtual fnd::Value getCurrentFixGPS() = 0;
  virtual fnd::Value getCurrentFixGPS_WithoutStartingFix() = 0;
  // The fix's "Timestamp", or the distant past when there is none.
  virtual fnd::Date getCurrentFixTimeStamp() = 0;
  virtual bool isNMEAStreamingOn() = 0;
  virtual void startNMEAStreamGPS(int mode) = 0;
  virtual void stopNMEAStreamGPS() = 0;
};

// The device manager (`NQLDeviceManager`) as far as the GPS manager asks it.
class GPS_Device_Manager {
 public:
  virtual ~GPS_Device_Manager() = default;
  // `currentDevice`: the current device controller, or nullptr.
  virtual GPS_Device* currentDevice() = 0;
};

}  // namespace pgs
