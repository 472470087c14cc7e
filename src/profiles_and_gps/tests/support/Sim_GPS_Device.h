/*
 * Lets GPS code run without hardware. Commands append their name to one ordered list, with any
 * argument after a colon, and those that switch something also set the flag that the matching
 * query returns, so the change is visible at once. Starting or stopping GPS and asking for a fix
 * are recorded only; the fix changes when the test writes it. The manager hands out the device
 * that the test assigned.
 */
#pragma once
// A simulated GPS-capable device controller: its state is set by the test, its GPS operations are
// recorded, and its fix is what the test put there.

#include <string>
#include <vector>

#include "foundation/Date.h"
#include "foundation/Value.h"
#include "profiles_and_gps/GPS_Device.h"

namespace pgs_test {

class Sim_GPS_Device : public pgs::GPS_Device {
 public:
  bool isModemLocked() override { return locked; }
  bool isActivated() override { return activated; }
  bool isEnabled() override { return enabled; }
  bool isNaiValid() override { return nai_Valid; }
  bool isRoaming() override { return roaming; }
  bool isGPSSupported() override { return gps_Supported; }
  bool isGPSEnabled() override { return gps_Enabled; }
  void enableGPS() override {
    calls.push_back("enableGPS");
    gps_Enabled = true;
  }
  void disableGPS() override {
    calls.push_back("disableGPS");
    gps_Enabled = false;
  }
  void startGPS() override { calls.push_back("startGPS"); }
  void stopGPS() override { calls.push_back("stopGPS"); }
  void setGPS_Mode(int m) override {
    calls.push_back("setGPS_Mode:" + std::to_string(m));
    mode = m;
  }
  void setFixNeeded() override { calls.push_back("setFixNeeded"); }
  // Both getters return the same value and record nothing.
  fnd::Value getCurrentFixGPS() override { return fix; }
  fnd::Value getCurrentFixGPS_WithoutStartingFix() override { return fix; }
  // A fix without a usable date yields the distant past, so it looks older than any real one.
  fnd::Date getCurrentFixTimeStamp() override {
    if (const fnd::Value* t = fix.find("Timestamp"))
      if (auto d = t->getDate()) return *d;
    return fnd::Date::distantPast();
  }
  bool isNMEAStreamingOn() override { return nmea; }
  // The argument is only recorded; `mode` keeps its value.
  void startNMEAStreamGPS(int m) override {
    calls.push_back("startNMEAStreamGPS:" + std::to_string(m));
    nmea = true;
  }
  void stopNMEAStreamGPS() override {
    calls.push_back("stopNMEAStreamGPS");
    nmea = false;
  }

  // Matches the full text: after setGPS_Mode(2), "setGPS_Mode:2" is found but "setGPS_Mode" is
  // not.
  bool Called(const std::string& call) const {
    for (const auto& c : calls)
      if (c == call) return true;
    return false;
  }

  bool locked = false, activated = true, enabled = true, nai_Valid = true, roaming = false;
  bool gps_Supported = true, gps_Enabled = false, nmea = false;
  int mode = 0;
  fnd::Value fix;
  std::vector<std::string> calls;
};

class Sim_Device_Manager : public pgs::GPS_Device_Manager {
 public:
  pgs::GPS_Device* currentDevice() override { return current; }
  // Not owned; null, meaning no device, until a test sets it.
  pgs::GPS_Device* current = nullptr;
};

}  // namespace pgs_test
