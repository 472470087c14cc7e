// Linux_Main_Window_Parts: the main window's view and back panel, the device manager, the settings
// store and the desktop behind the controller's window placement, zoom, web areas and toggles.

#include "application/Linux_Main_Window_Parts.h"

#include <QDesktopServices>
#include <QSystemTrayIcon>
#include <QUrl>

#include "application/Linux_Controller_Parts.h"
#include "devices/DeviceController.h"
#include "devices/Device_Manager_Tree.h"
#include "devices/GPSManagerServices.h"
#include "devices/NQLDeviceManager.h"
#include "devices/NQLHardwareNode.h"
#include "main_window/Window_Backpanel.h"
#include "main_window/Window_Backpanel_View.h"
#include "settings_and_logs/NQLSettings.h"

namespace application {

// Serves the controller's window, device and settings requests by passing each one to the object
// that holds the state. View(), Backpanel() and Device_Manager() look their object up on every
// call and nothing is kept between calls, so a request made before the main window or the device
// manager exists does nothing or gets a false or empty answer. Requests that name a device
// category go through Find_Attached, so reading a device's state and changing it follow the same
// choice of device. Settings and desktop requests need neither a window nor a device.
main_window::Window_Backpanel_View* Linux_Main_Window_Parts::View() {
  return dynamic_cast<main_window::Window_Backpanel_View*>(parts.Main_Window_View());
}

// The panel is reached only through the view, so without a view there is no panel either, and the
// web section methods fall back to false or do nothing.
main_window::Window_Backpanel* Linux_Main_Window_Parts::Backpanel() {
  main_window::Window_Backpanel_View* v = View();
  return v ? v->Get_Backpanel() : nullptr;
}

// Existence is tested before the accessor is touched, so a question from the window cannot be what
// makes the manager. Callers must treat nullptr as having no devices.
devices::NQLDeviceManager* Linux_Main_Window_Parts::Device_Manager() {
  return devices::NQLDeviceManager::sharedExists() ? &devices::NQLDeviceManager::sharedDeviceManager() : nullptr;
}

// ------------------------------------------------------------------ the view

bool Linux_Main_Window_Parts::Has_View() { return View() != nullptr; }

// An empty optional lets the caller tell a missing view from a view whose size is zero.
std::optional<skin::Skin_Size> Linux_Main_Window_Parts::View_Unscaled_Window_Shape_Size() {
  if (main_window::Window_Backpanel_View* v = View()) return v->Get_Encompasing_Unscaled_Window_Shape_Size();
  return std::nullopt;
}

void Linux_Main_Window_Parts::View_Reset_Tracking_Rect(bool assume_Inside) {
  if (main_window::Window_Backpanel_View* v = View()) v->Reset_Tracking_Rect_For_Mouse_Tracking(assume_Inside);
}

void Linux_Main_Window_Parts::View_Store_Exact_Minimum_Contents(skin::Skin_Size size) {
  if (main_window::Window_Backpanel_View* v = View()) v->Store_Trusted_Copy_Of_Exact_Minimum_Window_Contents(size);
}

void Linux_Main_Window_Parts::View_Reset_Content_Size(skin::Skin_Size size) {
  if (main_window::Window_Backpanel_View* v = View()) v->reset_Content_Size(size);
}

// The argument is ignored: whatever value the caller passes, the result is the same full-size
// placement.
void Linux_Main_Window_Parts::View_Reset_Bounds_Rect_To_Superview(int) {
  // The view fills its window.
  main_window::Window_Backpanel_View* v = View();
  // rect() starts at 0,0 and setGeometry takes the parent's coordinates, so a parent of 400 by 300
  // gives the view 0,0,400,300 wherever the parent itself stands. A view without a parent keeps
  // its geometry.
  if (v && v->parentWidget()) v->setGeometry(v->parentWidget()->rect());
}

void Linux_Main_Window_Parts::View_Set_Redisplay_Needed() {
  if (main_window::Window_Backpanel_View* v = View()) v->Set_Redisplay_Needed();
}

void Linux_Main_Window_Parts::View_Redisplay() {
  // update() only schedules a paint for the event loop, so the view is not yet redrawn on return,
  // and several calls in a row can end in one paint.
  if (main_window::Window_Backpanel_View* v = View()) v->update();
}

// A missing view answers false, the same as a view that may show; Has_View tells the two apart.
bool Linux_Main_Window_Parts::View_Remain_Hidden() {
  main_window::Window_Backpanel_View* v = View();
  return v && v->Get_Remain_Hidden_From_View();
}

void Linux_Main_Window_Parts::View_Set_Remain_Hidden(bool hidden) {
  if (main_window::Window_Backpanel_View* v = View()) v->Set_Remain_Hidden_From_View(hidden);
}

// ------------------------------------------------------------------ web sections

bool Linux_Main_Window_Parts::Shows_Middle_Window_Section() {
  main_window::Window_Backpanel* b = Backpanel();
  // False means either that the section is off or that there is no back panel yet.
  return b && b->Get_Shows_Middle_Window_Section();
}

bool Linux_Main_Window_Parts::Shows_Bottom_Window_Section() {
  main_window::Window_Backpanel* b = Backpanel();
  return b && b->Get_Shows_Bottom_Window_Section();
}

void Linux_Main_Window_Parts::Set_Shows_Middle_Window_Section(bool show) {
  if (main_window::Window_Backpanel* b = Backpanel()) b->Set_Shows_Middle_Window_Section(show);
}

void Linux_Main_Window_Parts::Set_Shows_Bottom_Window_Section(bool show) {
  if (main_window::Window_Backpanel* b = Backpanel()) b->Set_Shows_Bottom_Window_Section(show);
}

void Linux_Main_Window_Parts::Connect_Web_View_Items() {
  if (main_window::Window_Backpanel* b = Backpanel()) b->Connect_Web_View_Items();
}

void Linux_Main_Window_Parts::Reposition_And_Restate_Service_Panels() {
  main_window::Window_Backpanel* b = Backpanel();
  if (!b) return;
  // The window shape is brought up to date first, so the service panels change state against the
  // new shape and not the previous one.
  b->Readjust_Window_Shape_Rect();
  b->Change_State_Via_Enum_For_All_Service_Panels();
}

void Linux_Main_Window_Parts::Refresh_Advert_Web_View_Item(bool show) {
  if (main_window::Window_Backpanel* b = Backpanel()) b->refreshAdvertWebViewItem(show);
}

// ------------------------------------------------------------------ devices

Toggle_Device_State Linux_Main_Window_Parts::Current_Device() {
  Toggle_Device_State state;
  devices::NQLDeviceManager* m = Device_Manager();
  devices::DeviceController* d = m ? m->currentDevice() : nullptr;
  // Without a current device the state goes back as constructed; category and connected are filled
  // in only together with present.
  if (!d) return state;
  state.present = true;
  state.category = d->getHardwareCatagory();
  state.connected = d->isConnected();
  return state;
}

void Linux_Main_Window_Parts::User_Connect() {
  if (devices::NQLDeviceManager* m = Device_Manager()) m->userConnect();
}

void Linux_Main_Window_Parts::User_Disconnect() {
  if (devices::NQLDeviceManager* m = Device_Manager()) m->userDisconnect(std::string());
}

void Linux_Main_Window_Parts::Set_User_Connect_Pending(const std::string& category) {
  if (devices::NQLDeviceManager* m = Device_Manager()) m->setUserConnectPending(category);
}

// True says that a manager was there to take the request, not that a connection came about.
bool Linux_Main_Window_Parts::Connect_Button_Action() {
  devices::NQLDeviceManager* m = Device_Manager();
  if (!m) return false;
  m->userConnect(std::string());
  return true;
}

// The one lookup behind the methods that read, mark, wake or choose an attached device by
// category. The pointer is used within the call and not stored, so each call finds the device
// afresh.
devices::DeviceController* Linux_Main_Window_Parts::Find_Attached(const std::string& category, bool without_Dual_Mode) {
  devices::NQLDeviceManager* m = Device_Manager();
  if (!m) return nullptr;
  // The device manager's attached device, the one the menu's validation looks at: a started one,
  // or one asleep (a modem disabled from the menu sleeps and is no longer among the attached
  // devices, yet it is the one to wake), or one whose node is attached.
  devices::DeviceController* d = m->findAttachedDeviceForTechnology(category);
  // A dual-mode match counts as no device when the caller excludes them; the search does not go on
  // to another device.
  if (d && without_Dual_Mode && d->supportsDualMode()) return nullptr;
  return d;
}

// Copies the device's flags into a plain value, so the caller holds no device pointer. For a
// sleeping dual-mode modem, without_Dual_Mode false gives present, dual_Mode and sleeping all
// true; with it true, the state comes back as constructed.
Attached_Device_State Linux_Main_Window_Parts::Attached_Device(const std::string& category, bool without_Dual_Mode) {
  Attached_Device_State state;
  devices::DeviceController* d = Find_Attached(category, without_Dual_Mode);
  if (!d) return state;
  state.present = true;
  state.dual_Mode = d->supportsDualMode();
  state.sleeping = d->isSleeping();
  state.disabled_Setting = d->isDeviceDisabledSettingSet();
  // has_Node separates a node that is not in use from a device with no hardware node of this type,
  // where node_In_Use is left alone.
  if (auto* node = dynamic_cast<devices::NQLHardwareNode*>(d->getNodeForDevice())) {
    state.has_Node = true;
    state.node_In_Use = node->isChildInUse();
  }
  return state;
}

// Asks the manager for dual-mode devices directly, so it can be true for a category where
// Attached_Device, told to leave them out, reports none.
bool Linux_Main_Window_Parts::Dual_Mode_Device_Serves(const std::string& category) {
  devices::NQLDeviceManager* m = Device_Manager();
  return m && m->findAttachedDualModeDeviceForTechnology(category) != nullptr;
}

void Linux_Main_Window_Parts::Set_Attached_Device_In_Use(const std::string& category, bool without_Dual_Mode, bool in_Use) {
  devices::DeviceController* d = Find_Attached(category, without_Dual_Mode);
  // The mark is kept on the hardware node, not on the device, so a device without such a node is
  // passed over silently.
  if (auto* node = d ? dynamic_cast<devices::NQLHardwareNode*>(d->getNodeForDevice()) : nullptr) node->setChildInUse(in_Use);
}

void Linux_Main_Window_Parts::Wake_Attached_Device(const std::string& category) {
  // Passing false lets a dual-mode device be woken too.
  if (devices::DeviceController* d = Find_Attached(category, false)) d->wakeDevice();
}

void Linux_Main_Window_Parts::Set_Attached_Device_As_GPS_Device(const std::string& category, bool without_Dual_Mode,
                                                                bool current) {
  devices::DeviceController* d = Find_Attached(category, without_Dual_Mode);
  devices::GPSManagerServices* gps = devices::GPSManagerServices::shared();
  // Both the device and the GPS manager must be there; otherwise the current GPS device stays as
  // it was.
  if (!d || !gps) return;
  if (current) gps->setCurrentGPSDevice(d);
  else gps->clearCurrentGPSDevice(d);
}

// The answer comes from the device manager's interface tree; a missing manager or tree counts as
// no connection.
bool Linux_Main_Window_Parts::Any_Valid_Connection() {
  devices::NQLDeviceManager* m = Device_Manager();
  devices::Device_Manager_Tree* tree = m ? m->hardwareDataSource() : nullptr;
  return tree && tree->anyValidConnectionCheckingCurrentTechnology(true, true);
}

// ------------------------------------------------------------------ settings and desktop

void Linux_Main_Window_Parts::changeWindowZoom(float zoom) { sal::NQLSettings::changeWindowZoom(zoom); }
void Linux_Main_Window_Parts::changeWindowTranslucency(float translucency) {
  sal::NQLSettings::changeWindowTranslucency(translucency);
}
void Linux_Main_Window_Parts::changeWindowDesiredLocation(float offset_X, float offset_Y) {
  sal::NQLSettings::changeWindowDesiredLocation(offset_X, offset_Y);
}

// The tray belongs to the desktop and can appear or go while the program runs, so it is asked for
// each time and not remembered.
bool Linux_Main_Window_Parts::System_Tray_Available() { return QSystemTrayIcon::isSystemTrayAvailable(); }

bool Linux_Main_Window_Parts::Status_Item_Wanted() {
  // Stored 0 takes the item away (the settings check does the same later on).
  return sal::NQLSettings::isPreferenceSet("Show Status In Menubar", true);
}

bool Linux_Main_Window_Parts::Open_Web_Address(const std::string& url) {
  QUrl u(QString::fromStdString(url));
  // openUrl hands an address to whichever program handles its scheme, so only web addresses get
  // that far. A file or mail address, or text without a scheme, returns false and opens nothing.
  // QUrl lowers the scheme while parsing, so one written in capitals still matches.
  if (u.scheme() != QStringLiteral("http") && u.scheme() != QStringLiteral("https")) return false;
  return QDesktopServices::openUrl(u);
}

}  // namespace application
