/*
 * Connects the back panel's buttons, menus and GPS controls to the device manager, the profile
 * manager and the GPS manager. Most methods forward one call, substituting false, 0 or an empty
 * string when there is no device to ask. The two menu builders turn plain item lists into new
 * QMenu objects owned by the caller, whose actions call back into this object when chosen. This
 * source must therefore outlive the menus it hands out. The GPS search field is served from the
 * shared GPS apps data source.
 */
#include "main_window/drawer_adapters/NQL_Backpanel_Window_Device_Source.h"

#include <QAction>
#include <QIcon>
#include <QPixmap>

#include "devices/DeviceController.h"
#include "devices/NQLDeviceManager.h"
#include "profiles_and_gps/GPSManager.h"
#include "profiles_and_gps/NQLProfileManager.h"
#include "profiles_and_gps/adapters/DeviceController_GPS_Device.h"
#include "profiles_and_gps/windows/NQLGPSAppsDataSource.h"

namespace main_window {

bool NQL_Backpanel_Window_Device_Source::allowSwitchTechnology() { return manager.allowSwitchTechnology(); }

void NQL_Backpanel_Window_Device_Source::selectDeviceWithIcon(int technology, bool switch_Panel) {
  manager.selectDeviceWithIcon(technology, switch_Panel);
}

void NQL_Backpanel_Window_Device_Source::checkUI() { manager.checkUI(); }
void NQL_Backpanel_Window_Device_Source::checkFastUI() { manager.checkFastUI(); }

// Looks at the manager's current device, which is fetched separately from the ready device used
// for the connection mode and for profile connections.
bool NQL_Backpanel_Window_Device_Source::Has_Current_Device() { return manager.currentDevice() != nullptr; }

bool NQL_Backpanel_Window_Device_Source::Current_Device_isEnabled() {
  devices::DeviceController* d = manager.currentDevice();
  return d && d->isEnabled();
}

bool NQL_Backpanel_Window_Device_Source::Current_Device_isConnected() {
  devices::DeviceController* d = manager.currentDevice();
  return d && d->isConnected();
}

// Reads the ready device, unlike the enabled and connected questions above, so 0 can come back
// while Has_Current_Device() is true.
int NQL_Backpanel_Window_Device_Source::Current_Device_getConnectionMode() {
  devices::DeviceController* d = manager.currentReadyDevice();
  return d ? d->getConnectionMode() : 0;
}

// The device supplies only the ERI value; the manager turns it into the legend text. Without a
// device the legend is empty.
std::string NQL_Backpanel_Window_Device_Source::Current_Device_Roaming_Legend() {
  devices::DeviceController* d = manager.currentDevice();
  return d ? manager.getRoamingLegend(d->getERI()) : std::string();
}

void NQL_Backpanel_Window_Device_Source::setAutoConnect(bool on) { manager.setAutoConnect(on); }
void NQL_Backpanel_Window_Device_Source::connect() { manager.connect(); }
void NQL_Backpanel_Window_Device_Source::disconnect() { manager.disconnect(); }
void NQL_Backpanel_Window_Device_Source::clearLastERI() { manager.clearLastERI(); }

// ------------------------------------------------------------------------------------- menus

void NQL_Backpanel_Window_Device_Source::Connect_With_Profile(const fnd::Value& profile,
                                                              devices::DeviceController* device) {
  // A menu item without a device means the ready one. An item naming another device makes that
  // device current first, and only then connects: with A ready and an item for B, B is made
  // current and the connection is requested with B's hardware category. If no device was named and
  // none is ready, nothing happens.
  if (!device) device = manager.currentReadyDevice();
  else if (device != manager.currentReadyDevice()) manager.setCurrentDevice(device);
  if (device) manager.connectWithProfile(profile, true, device->getHardwareCatagory());
}

// Returns null when the manager offers no item list at all, so callers must check; a list that is
// present but empty gives a menu with no actions.
std::unique_ptr<QMenu> NQL_Backpanel_Window_Device_Source::createProfileMenuForCurrentDeviceTechnology() {
  std::optional<std::vector<devices::Profile_Menu_Item>> items = manager.createProfileMenuForCurrentDeviceTechnology();
  if (!items) return nullptr;
  auto menu = std::make_unique<QMenu>();
  for (const devices::Profile_Menu_Item& item : *items) {
    QAction* action = menu->addAction(QString::fromStdString(item.title));
    action->setEnabled(item.enabled);
    // The profile and the device pointer are captured by value because the item list is gone by
    // the time the user clicks. The device is held as a bare pointer, so its controller must still
    // exist when the action fires. The connection ends when the menu destroys its action.
    QObject::connect(action, &QAction::triggered,
                     [this, profile = item.profile, device = item.device] { Connect_With_Profile(profile, device); });
  }
  return menu;
}

// Unlike the menu above, this one is never null, and choosing an item changes the profile priority
// instead of connecting.
std::unique_ptr<QMenu> NQL_Backpanel_Window_Device_Source::createProfileMenuForTechnology(int technology) {
  std::optional<std::string> catagory;
  // Technology 0 leaves the category unset, which asks the profile manager for a menu not tied to
  // one technology; any other number is first translated to its hardware key.
  if (technology != 0) catagory = devices::NQLDeviceManager::hardwareKeyForTechnologyIcon(technology);
  pgs::Profile_Menu description = pgs::NQLProfileManager::sharedProfileManager().createProfileMenuForTechnology(catagory);
  auto menu = std::make_unique<QMenu>();
  menu->setTitle(QString::fromStdString(description.title));
  for (const pgs::Profile_Menu_Item& item : description.items) {
    QAction* action = menu->addAction(QString::fromStdString(item.title));
    // Items without an image get no icon at all, rather than one made from a null pixmap.
    if (!item.image.isNull()) action->setIcon(QIcon(QPixmap::fromImage(item.image)));
    // Only the item's tag is captured; it is what tells the manager which entry was chosen, so it
    // must pass through unchanged.
    QObject::connect(action, &QAction::triggered,
                     [this, tag = item.tag] { manager.changeProfilePriority(static_cast<int>(tag)); });
  }
  return menu;
}

// --------------------------------------------------------------------------------------- GPS

bool NQL_Backpanel_Window_Device_Source::Has_GPS_Manager() {
  // The GPS manager is made on first use and lives for the whole run.
  return true;
}

// The state enumeration is handed on as a plain int, so its numeric values are part of what the
// panel relies on.
int NQL_Backpanel_Window_Device_Source::GPS_getIconState() {
  return static_cast<int>(pgs::GPSManager::sharedGPSManager().getIconState());
}

bool NQL_Backpanel_Window_Device_Source::GPS_Has_Current_Device() {
  return pgs::GPSManager::sharedGPSManager().currentGPSDevice() != nullptr;
}

bool NQL_Backpanel_Window_Device_Source::GPS_Current_Device_supportsNMEA() {
  // The cast gives null both when there is no current GPS device and when that device is not
  // backed by a device controller; either way the answer is false. The controller itself is
  // checked too before it is asked.
  auto* gps = dynamic_cast<pgs::DeviceController_GPS_Device*>(pgs::GPSManager::sharedGPSManager().currentGPSDevice());
  return gps && gps->Controller() && gps->Controller()->supportsNMEA();
}

bool NQL_Backpanel_Window_Device_Source::GPS_isGPSEnabled() { return pgs::GPSManager::sharedGPSManager().isGPSEnabled(); }
void NQL_Backpanel_Window_Device_Source::GPS_stopGPS() { pgs::GPSManager::sharedGPSManager().stopGPS(); }

// The NMEA stream calls go to the device manager's current device, not to the GPS manager's
// current device, which can be a different object.
bool NQL_Backpanel_Window_Device_Source::Current_Device_isNMEAStreamingOn() {
  devices::DeviceController* d = manager.currentDevice();
  return d && d->isNMEAStreamingOn();
}

// The flag is passed on wrapped in a value, false included; it does not select the stop method
// below.
void NQL_Backpanel_Window_Device_Source::Current_Device_startNMEAStreamGPS(bool start) {
  if (devices::DeviceController* d = manager.currentDevice()) d->startNMEAStreamGPS(fnd::Value(start));
}

void NQL_Backpanel_Window_Device_Source::Current_Device_stopNMEAStreamGPS() {
  if (devices::DeviceController* d = manager.currentDevice()) d->stopNMEAStreamGPS();
}

// Modes are 0 for off, 1 for on and 2 for NMEA. Any other number is ignored and leaves GPS as it
// was.
void NQL_Backpanel_Window_Device_Source::GPS_Do_Mode(int mode) {
  pgs::GPSManager& gps = pgs::GPSManager::sharedGPSManager();
  switch (mode) {
    case 0: gps.doGPS_Off(); break;
    case 1: gps.doGPS_On(); break;
    case 2: gps.doGPS_NMEA(); break;
    default: break;
  }
}

void NQL_Backpanel_Window_Device_Source::GPS_Search_Will_Pop_Up() { pgs::NQLGPSAppsDataSource::sharedInstance().comboBoxWillPopUp(); }

// Copies the entries into a list in the data source's order, so a position in the result is the
// index that source uses for the entry. With a count of 0 the list is empty.
std::vector<std::string> NQL_Backpanel_Window_Device_Source::GPS_Search_Items() {
  pgs::NQLGPSAppsDataSource& source = pgs::NQLGPSAppsDataSource::sharedInstance();
  std::vector<std::string> items;
  const long count = source.numberOfItemsInComboBox();
  for (long i = 0; i < count; ++i) items.push_back(source.comboBox_objectValueForItemAtIndex(i));
  return items;
}

// The index is passed on unchanged, so it must refer to the data source's present entries, not to
// an older copy of the list. The callback is moved into the call, and nothing of it is kept here.
void NQL_Backpanel_Window_Device_Source::GPS_Search_Chosen(long index, std::function<void(const std::string&)> set_Text) {
  pgs::NQLGPSAppsDataSource::sharedInstance().comboBoxSelectionDidChange(index, std::move(set_Text));
}

void NQL_Backpanel_Window_Device_Source::GPS_Search_Typed(const std::string& text) {
  pgs::NQLGPSAppsDataSource::sharedInstance().fieldHasBeenChanged(text);
}

}  // namespace main_window
