#pragma once
// What the launch drawer, the template tokens and the monitored launches read from and ask of the
// device manager (`NQLDeviceManager`), its current ready device (`currentReadyDevice`) and the GPS
// manager (`GPSManager`). The device operations all act on the device manager's current ready
// device and answer their "no device" value when there is none. Devices are named only by an
// opaque identity (`Ready_Device_Identity`) so the drawer never needs the controller classes.
// Drawer_Device_Source_NQL adapts the shared managers; tests use a fake with a simulated device.
// Every operation has a harmless default: no device, no network, GPS off.
//
// Main thread only.

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/Date.h"
#include "foundation/Value.h"

namespace main_window {

class Drawer_Device_Source {
 public:
  virtual ~Drawer_Device_Source() = default;

  // --- the current ready device
  // An identity of the current ready device, nullptr when there is none.
  virtual const void* Ready_Device_Identity() = 0;
  bool Has_Ready_Device() { return Ready_Device_Identity() != nullptr; }
  // Identity values (`getNai`, `MDNwithDashes:` NO, `MEID`, `ESN`, `manufacturer`, `deviceModel`,
  // `sharedNMEAPort`, `getPreferredNetworkType`), nullopt where the device gives nil.
  virtual std::optional<std::string> getNai() = 0;
  virtual std::optional<std::string> MDN_Without_Dashes() = 0;
  virtual std::optional<std::string> MEID() = 0;
  virtual std::optional<std::string> ESN() = 0;
  virtual std::optional<std::string> manufacturer() = 0;
  virtual std::optional<std::string> deviceModel() = 0;
  virtual std::optional<std::string> sharedNMEAPort() = 0;
  virtual std::optional<std::string> getPreferredNetworkType() = 0;
  // States of the ready device.
  virtual bool isEnabled() = 0;
  virtual bool isActivated() = 0;
  virtual bool isNaiValid() = 0;
  virtual bool isConnected() = 0;
  virtual bool isModemLocked() = 0;
  virtual bool isGPSEnabled() = 0;
  virtual bool isSDKStarted() = 0;
  // `connectUsingDelegate`: start connecting the ready device.
  virtual void connectUsingDelegate() = 0;
  // The device's own fix (`getCurrentFixGPS`, a `GPS_Fix_Dictionary` or null) and its time
  // (`getCurrentFixTimeStamp`, the distant past without one).
  virtual fnd::Value Device_Current_Fix() = 0;
  virtual fnd::Date getCurrentFixTimeStamp() = 0;
  virtual bool Get_M_Gps_Data_Needs_Draw() = 0;
  virtual void Set_M_Gps_Data_Needs_Draw(bool needs) = 0;

  // --- the device manager
  virtual bool getAirplaneMode() = 0;
  // `anyValidConnectionCheckingCurrentTechnology:checkDisabledInterfaces:` with YES, YES.
  virtual bool Any_Valid_Connection() = 0;
  // `queueOpenApp:`, `queueOpenGPSApp:`: launches deferred until the connection comes up.
  virtual void queueOpenApp(std::uint32_t index) = 0;
  virtual void queueOpenGPSApp(std::uint32_t index) = 0;
  // Hands the DHCP server text to the device named by `identity` when it still exists and its SDK
  // is started (`isSDKStarted`, then `Set_Info_String_DHCP_IP:`); false when it was discarded.
  virtual bool Set_Info_String_DHCP_IP(const void* identity, const std::string& address) = 0;

  // --- the GPS manager
  virtual fnd::Value GPS_getCurrentFixGPS() = 0;
  virtual fnd::Value GPS_getCurrentFixGPS_WithoutStartingFix() = 0;
  virtual bool GPS_isGPSEnabled() = 0;
  // 0 off, 1 assisted, 2 autonomous.
  virtual int GPS_getGPS_Mode() = 0;
  virtual void GPS_setFixNeeded() = 0;
  // `enableAndStartGPS:userHasAlreadyAgreed:` with the ready device and YES.
  virtual void GPS_enableAndStartGPS() = 0;
};

}  // namespace main_window
