#pragma once
// Small helpers the GPS and device dialogs share: the device controller behind the GPS manager's
// device, the main window's GPS drawer, localised texts with their fall-backs, and the run loop
// the dialogs' timers use (the main thread's).

#include <string>

#include "foundation/RunLoop.h"

namespace devices {
class DeviceController;
}

namespace pgs {

class GPS_Device;

// The device controller of a GPS manager device (nullptr for other kinds and for nullptr).
devices::DeviceController* Controller_Of(GPS_Device* device);
// The GPS manager's adoption view of a device controller (made on first use; nullptr for nullptr).
GPS_Device* GPS_Device_Of(devices::DeviceController* device);
// The main window's back panel `Close_Attached_Bottom_Drawer_For_GPS_Panel:` (nothing without one).
void Close_GPS_Drawer_Panel(bool flag);
// The controller's `Get_Multilanguage_String:`; `fallback` when no table holds the key ("#####").
std::string Localized(const std::string& key, const std::string& fallback);
// The edition's resources' localised string of `key` in the table "InfoPlist", "No translation"
// when missing.
std::string InfoPlist_String(const std::string& key);
// The debug log (`Log_Error:module:` with an empty module).
void Log_Line(const std::string& line);
// The loop of the dialogs' timers and deferred calls.
fnd::RunLoop& Dialog_Loop();

}  // namespace pgs
