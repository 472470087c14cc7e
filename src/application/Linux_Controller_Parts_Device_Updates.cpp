// Linux_Device_Update_Parts: the device manager's devices, the update client's task runner, the
// manual PRL window and the device history, as the controller's firmware and PRL updates use them.

#include <chrono>
#include <thread>

#include "application/History_Device_Of_Controller.h"
#include "application/Linux_Controller_Parts.h"
#include "application/Linux_Controller_Parts_Impl.h"
#include "application/Linux_Device_Update_Parts.h"
#include "devices/DeviceController.h"
#include "devices/NQLDeviceManager.h"
#include "settings_and_logs/Device_History_Log.h"
#include "app_services/Commandline_Task_Runner.h"
#include "update_client/Update_Manager.h"
#include "update_client/Update_Manager_Downloader.h"
#include "update_client/Update_Manager_Support.h"
#include "update_content/windows/NQLDownloaderWindowController.h"

namespace application {

// Lets the firmware and PRL updates reach a device by its role instead of holding a pointer across
// the steps of an update. Each device call resolves its role afresh through this method and gives
// a neutral answer when nothing is found. Stopping a device's SDK stores a weak reference to it,
// and the Updated role prefers that reference while the device lives, so the same device can be
// started again after the manager has let it go. Updater tasks go through the update client's
// downloader when there is one, otherwise straight to the task runner. The returned pointer is
// borrowed, so callers must not delete it.
devices::DeviceController* Linux_Device_Update_Parts::Device(Update_Device_Role role) {
  if (!device_Manager_) return nullptr;
  switch (role) {
    case Update_Device_Role::Ready: return device_Manager_->currentReadyDevice();
    case Update_Device_Role::Updated:
      if (std::shared_ptr<devices::DeviceController> stopped = stopped_Device_.lock()) return stopped.get();
      return device_Manager_->currentDevice();
    case Update_Device_Role::Current: break;
  }
  return device_Manager_->currentDevice();
}

// Takes a snapshot: the values are read once and do not follow the device afterwards. Without a
// device the facts keep their defaults, so check present before using the rest.
Update_Device_Facts Linux_Device_Update_Parts::Update_Device(Update_Device_Role role) {
  Update_Device_Facts facts;
  devices::DeviceController* device = Device(role);
  if (!device) return facts;
  facts.present = true;
  facts.sdk_Started = device->isSDKStarted();
  facts.busy = device->isProbablyUpdatingFirmwareOrPrl();
  facts.connected = device->isConnected();
  facts.manufacturer = device->manufacturer();
  facts.model = device->deviceModel();
  facts.firmware_Version = device->firmwareVersion();
  facts.prl_Version_As_Integer = device->PRLVersionAsInteger();
  facts.mdn = device->MDN();
  facts.mac_Address = device->MACAddress();
  facts.meid = device->MEID();
  facts.esn = device->ESN();
  // An empty version and the text "Unknown" both mean that no driver version is known; the field
  // is then left unset, so that neither is taken for a real version.
  const std::string driver = device->driverVersion();
  if (!driver.empty() && driver != "Unknown") facts.driver_Version = driver;
  // Only the low 16 bits are kept, the width of a USB id: 0x00011234 becomes 0x1234.
  facts.vendor_ID = static_cast<std::uint16_t>(device->venderID() & 0xFFFF);
  facts.product_ID = static_cast<std::uint16_t>(device->productID() & 0xFFFF);
  return facts;
}

void Linux_Device_Update_Parts::Set_Update_Mark(Update_Device_Role role, Update_Mark mark) {
  devices::DeviceController* device = Device(role);
  if (!device) return;
  // Both marks are removed by the same call, so whoever clears them need not know which one was
  // set.
  switch (mark) {
    case Update_Mark::Firmware: device->setUpdatingFirmware(); break;
    case Update_Mark::Prl: device->setUpdatingPRL(); break;
    case Update_Mark::Cleared: device->clearUpdatingFirmwareOrPRL(); break;
  }
}

int Linux_Device_Update_Parts::Stop_Device_SDK(Update_Device_Role role) {
  devices::DeviceController* device = Device(role);
  if (!device) return -1;
  // Recorded before the stop, while the role still resolves to this device; afterwards the manager
  // may no longer have it as current. The reference is kept whatever stopSDK returns, and a later
  // stop replaces it.
  stopped_Device_ = device->weak_from_this();
  return device->stopSDK();
}

// After a stop, pass the Updated role: Ready and Current ask only the manager, which may have no
// device by then. Returns -1 when no device is found, otherwise the result of startSDK, where 0
// counts as success.
int Linux_Device_Update_Parts::Start_Device_SDK(Update_Device_Role role) {
  devices::DeviceController* device = Device(role);
  if (!device) return -1;
  // The firmware may have changed while the SDK was closed: the version is read again.
  device->setFirmwareVersion(std::nullopt);
  const int result = device->startSDK(device_Manager_);
  // Back as the manager's device, with the start-up checks it makes for a device that appeared
  // (they wait while the update is still counted busy).
  if (result == 0 && !device_Manager_->currentDevice()) device_Manager_->setCurrentDeviceAndVerify(device);
  return result;
}

// False also when the update manager or its support object is absent.
bool Linux_Device_Update_Parts::Update_Checks_Active() {
  update_client::Update_Manager_Support* support = update_Manager_ ? update_Manager_->Get_Update_Manager_Support() : nullptr;
  return support && support->Determine_CCS_Updates_Active();
}

bool Linux_Device_Update_Parts::Launch_Updater_Task(app::Commandline_Task_Record* record,
                                                    const std::string& executable) {
  // Seven unset optionals: the launch call takes an array of optional strings, and the updater is
  // given none of them.
  const std::optional<std::string> none[7];
  update_client::Update_Manager_Downloader* downloader =
      update_Manager_ ? update_Manager_->Get_Update_Manager_Downloader() : nullptr;
  // The two calls below that poll the task and delete its output make this same choice between
  // downloader and runner, so a record goes back to the side that launched it as long as the
  // downloader's presence does not change in between.
  if (downloader) return downloader->Launch_Commandline_Task(record, executable, none, true);
  return app::Commandline_Task_Runner::Launch_Commandline_Task(record, executable, none, true);
}

bool Linux_Device_Update_Parts::Is_Updater_Task_Still_Launched(app::Commandline_Task_Record* record) {
  update_client::Update_Manager_Downloader* downloader =
      update_Manager_ ? update_Manager_->Get_Update_Manager_Downloader() : nullptr;
  if (downloader) return downloader->Is_Task_Still_Launched(record);
  return app::Commandline_Task_Runner::Is_Task_Still_Launched(record);
}

void Linux_Device_Update_Parts::Delete_Updater_Task_Output(app::Commandline_Task_Record* record) {
  update_client::Update_Manager_Downloader* downloader =
      update_Manager_ ? update_Manager_->Get_Update_Manager_Downloader() : nullptr;
  if (downloader) downloader->Delete_Temp_Task_Outputfile(record);
  else app::Commandline_Task_Runner::Delete_Temp_Task_Outputfile(record);
}

bool Linux_Device_Update_Parts::Terminate_Updater_Task(app::Commandline_Task_Record* record) {
  // Termination goes to the runner directly, even for a task launched through the downloader.
  return app::Commandline_Task_Runner::Terminate_Commandline_Task(record);
}

bool Linux_Device_Update_Parts::Is_PRL_Window_Open() {
  return update_content::NQLDownloaderWindowController::isDownloaderWindowOpen();
}

void Linux_Device_Update_Parts::Run_PRL_Window_For_Ready_Device(const std::string& path) {
  devices::DeviceController* ready = Device(Update_Device_Role::Ready);
  if (!ready) return;
  // The window call needs shared ownership, while the role lookup gives a raw pointer. Locking the
  // device's own weak reference yields an owner that keeps it alive during the call; if no shared
  // owner is left, no window is opened.
  std::shared_ptr<devices::DeviceController> device = ready->weak_from_this().lock();
  if (!device) return;
  update_content::NQLDownloaderWindowController::sharedPRLWindowController(device, path);
}

bool Linux_Device_Update_Parts::Has_Device_History() { return device_History_Log_ != nullptr; }

bool Linux_Device_Update_Parts::Ready_Device_Serial_Numbers(std::optional<std::string>* esn, std::optional<std::string>* imei) {
  devices::DeviceController* ready = Device(Update_Device_Role::Ready);
  // On this early return esn and imei are left untouched, so callers should read them only after
  // true.
  if (!device_History_Log_ || !ready) return false;
  History_Device_Of_Controller device(*ready);
  return device_History_Log_->Get_All_Device_Serial_Numbers(&device, esn, imei);
}

std::optional<std::string> Linux_Device_Update_Parts::Inactive_Device_Strings(Inactive_Device_List list, int list_Mode) {
  if (!device_History_Log_) return std::nullopt;
  std::optional<std::string> manufacturer, model, serial;
  // The ready device is optional here. Without one, manufacturer, model and serial stay unset and
  // the history is still asked for its strings.
  if (devices::DeviceController* ready = Device(Update_Device_Role::Ready)) {
    History_Device_Of_Controller device(*ready);
    manufacturer = ready->manufacturer();
    model = ready->deviceModel();
    serial = device_History_Log_->Get_Arbitrary_ESN_Or_IMEI(&device);
  }
  sal::Device_History_Log& history = *device_History_Log_;
  switch (list) {
    case Inactive_Device_List::Firmware:
      return history.Get_Current_Inactive_Device_Model_Firmware_Strings("&firmware=", manufacturer, model, serial, list_Mode);
    case Inactive_Device_List::Prl:
      return history.Get_Current_Inactive_Device_Model_Prl_Strings("&prlversion=", manufacturer, model, serial, list_Mode);
    case Inactive_Device_List::Serial:
      return history.Get_Current_Inactive_Device_Model_Serial_Strings("&device_sn=", manufacturer, model, serial, list_Mode);
  }
  // Reached only when list holds none of the three enumerators.
  return std::nullopt;
}

void Linux_Device_Update_Parts::Prune_Device_History(const std::string& ccs_Date) {
  if (device_History_Log_) device_History_Log_->Prune_Device_History_List(ccs_Date);
}

void Linux_Device_Update_Parts::Pause_Main_Thread(double seconds) {
  // Blocks the calling thread for the whole time, so on the main thread no events or timers run
  // meanwhile; 0.5 holds it for half a second, and zero or less does not wait.
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// ------------------------------------------------------------------ Linux_Controller_Parts

Device_Update_Parts* Linux_Controller_Parts::Get_Device_Update_Parts() {
  // Made on the first call and then reused, which matters because the stopped device is remembered
  // inside this object: a new one for each call would lose it between stop and start. The object
  // stays owned here.
  if (!d->device_Updates)
    d->device_Updates = std::make_unique<Linux_Device_Update_Parts>(d->device_Manager, d->update_Manager, d->device_History_Log);
  return d->device_Updates.get();
}

}  // namespace application
