/*
 * Gives the dialogs short calls into the device adapter, the main window's back panel, the text
 * tables, the log and the main run loop. Where the controller object or the panel does not exist,
 * a helper falls back or does nothing, so callers need no checks of their own.
 */
#include "profiles_and_gps/device_windows/Gps_Window_Support.h"

#include "app_services/Resource_Path.h"
#include "foundation/Bundle.h"
#include "controller_api/Controller_Profiles_And_Gps_Services.h"
#include "controller_api/Controller_Services.h"
#include "profiles_and_gps/Window_Backpanel_Services.h"
#include "profiles_and_gps/adapters/DeviceController_GPS_Device.h"

namespace pgs {

devices::DeviceController* Controller_Of(GPS_Device* device) {
  // dynamic_cast yields nullptr both for a null device and for a device of another adapter class,
  // so one test covers both.
  auto* adapter = dynamic_cast<DeviceController_GPS_Device*>(device);
  return adapter ? adapter->Controller() : nullptr;
}

GPS_Device* GPS_Device_Of(devices::DeviceController* device) { return DeviceController_GPS_Device::For(device); }

void Close_GPS_Drawer_Panel(bool flag) {
  auto* role = app::Controller_Profiles_And_Gps();
  if (!role) return;
  if (Window_Backpanel_Services* panel = role->Get_Current_Window_Backpanel())
    panel->Close_Attached_Bottom_Drawer_For_GPS_Panel(flag);
}

std::string Localized(const std::string& key, const std::string& fallback) {
  app::Controller_Services* controller = app::tarvelCMAppDelegate();
  if (!controller) return fallback;
  std::string text = controller->Get_Multilanguage_String(key);
  // An empty text counts as missing too, so a caller never gets an empty string unless its own
  // fallback is empty.
  return text.empty() || text == "#####" ? fallback : text;
}

std::string InfoPlist_String(const std::string& key) {
  return app::NS_Bundle_Approve::mainBundle()->localizedStringForKey(key, "No translation", "InfoPlist");
}

void Log_Line(const std::string& line) {
  if (app::Controller_Services* controller = app::tarvelCMAppDelegate()) controller->Log_Error(line, "");
}

fnd::RunLoop& Dialog_Loop() { return fnd::RunLoop::main(); }

}  // namespace pgs
