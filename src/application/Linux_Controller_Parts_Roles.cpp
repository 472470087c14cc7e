// Linux_Controller_Parts: what the controller's role operations reach: the main window view's
// device modes, the device manager's switches, service updates and activation, the event sounds,
// the drawer manager's launches, the token expander, the tooltip manager, and the main window view
// as the GPS manager sees it.

#include <QMessageBox>

#include "application/Linux_Controller_Parts.h"
#include "application/Linux_Controller_Parts_Impl.h"
#include "application/TarvelCMAppDelegate.h"
#include "devices/DeviceController.h"
#include "devices/GPSManagerServices.h"
#include "main_window/NQLToolTipManager.h"
#include "main_window/drawer_adapters/Drawer_Device_Source_NQL.h"
#include "settings_and_logs/Installation_Global_Id_Fingerprint.h"

namespace application {

namespace {

// The one technology number the mode selections below compare with. Any other value takes their 3G
// branch.
constexpr int kTechnology_WiMAX = 1;

// The main window view as the GPS manager and the profiles use it.
class Backpanel_Services : public pgs::Window_Backpanel_Services {
 public:
  // Holds a reference to the owning pointer, so this object follows the backpanel through
  // replacement or release. Calls made while there is none do nothing.
  Backpanel_Services(std::unique_ptr<main_window::Window_Backpanel>& backpanel, Linux_Controller_Parts& parts)
      : backpanel_(backpanel), parts_(parts) {}
  void Change_State_GPS_Button_Cdma_Grouping(long state, long device_Has_Gps_Hardware) override {
    if (backpanel_)
      backpanel_->Change_State_GPS_Button_Cdma_Grouping(static_cast<std::uint32_t>(state),
                                                        static_cast<std::uint32_t>(device_Has_Gps_Hardware));
  }
  void Change_State_GPS_Privacy_Icon(long state) override {
    if (backpanel_) backpanel_->Change_State_GPS_Privacy_Icon(static_cast<std::uint32_t>(state));
  }
  void Close_Attached_Bottom_Drawer_For_GPS_Panel(bool flag) override {
    if (backpanel_) backpanel_->Close_Attached_Bottom_Drawer_For_GPS_Panel(flag);
  }
  pgs::Drawer_Manager_Services* getDrawerManager() override { return parts_.Get_Drawer_Manager(); }

 private:
  std::unique_ptr<main_window::Window_Backpanel>& backpanel_;
  Linux_Controller_Parts& parts_;
};

}  // namespace

// --- the main window view ------------------------------------------------------------------------

void Linux_Controller_Parts::Backpanel_Recognize_Possibly_New_Device_States_And_Reorg_Views() {
  if (d->backpanel) d->backpanel->Recognize_Possibly_New_Device_States_And_Reorg_Views();
}

void Linux_Controller_Parts::Backpanel_Set_Dominate_Auto_Technology(int technology) {
  if (d->backpanel) d->backpanel->Set_Dominate_Auto_Technology(technology);
}

// Without a backpanel the answer is false, so no swap is allowed.
bool Linux_Controller_Parts::Backpanel_Allow_Panel_Swap_From_Auto_3g_4g() {
  return d->backpanel && d->backpanel->Allow_Panel_Swap_From_Auto_3g_4g();
}

void Linux_Controller_Parts::Backpanel_Select_Mode(int technology) {
  if (!d->backpanel) return;
  // A technology of 1 selects 4G mode; 0, 2 or a negative number all select 3G mode, with no error
  // for an unknown value.
  if (technology == kTechnology_WiMAX) d->backpanel->Select_4G_Mode();
  else d->backpanel->Select_3G_Mode();
}

void Linux_Controller_Parts::Backpanel_Select_Auto_Mode_Preferring(int technology) {
  if (!d->backpanel) return;
  // Both branches choose an automatic mode and differ only in the preferred network: 1 prefers
  // WiMAX, anything else prefers 3G.
  if (technology == kTechnology_WiMAX) d->backpanel->Select_4g_Auto_4G_Mode_Preferring_Wimax();
  else d->backpanel->Select_4g_Auto_4G_Mode_Preferring_3g();
}

std::optional<std::uint32_t> Linux_Controller_Parts::Backpanel_Total_Abstract_States_For_Image(const std::string& item_Key) {
  // The surface answers the question, but the backpanel must exist too. The empty optional means
  // that nobody could be asked, which differs from a count of zero.
  if (!d->backpanel || !d->surface) return std::nullopt;
  return d->surface->Get_Total_Abstract_States_For_Image_In_Panel(item_Key);
}

pgs::Window_Backpanel_Services* Linux_Controller_Parts::Get_Window_Backpanel_Services() {
  // Tested at every call, so callers get nullptr while there is no backpanel even if the services
  // object was made earlier.
  if (!d->backpanel) return nullptr;
  // Made on the first request and then reused. It refers to the member that owns the backpanel, so
  // it need not be rebuilt when the backpanel changes.
  if (!d->backpanel_Services) d->backpanel_Services = std::make_unique<Backpanel_Services>(d->backpanel, *this);
  return d->backpanel_Services.get();
}

// --- the device manager and the devices ----------------------------------------------------------

void Linux_Controller_Parts::Device_Manager_Set_Switching_To_3g(bool switching) {
  if (d->device_Manager) d->device_Manager->setSwitchingTo3g(switching);
}

int Linux_Controller_Parts::Device_Manager_Start_OMA_Type(unsigned type) {
  // Without a device manager the result is -1; otherwise the manager's own result is passed on
  // unchanged.
  return d->device_Manager ? d->device_Manager->startOMAType(type) : -1;
}

void Linux_Controller_Parts::Device_Manager_Start_IOTA() {
  if (d->device_Manager) d->device_Manager->startIOTA();
}

bool Linux_Controller_Parts::Device_Manager_Device_Supports_DSA(std::uint16_t vendor, std::uint16_t product) {
  return d->device_Manager && d->device_Manager->deviceSupportsDSA(vendor, product);
}

bool Linux_Controller_Parts::Device_Manager_Device_Updates_Via_OMA(std::uint16_t vendor, std::uint16_t product) {
  return d->device_Manager && d->device_Manager->deviceUpdatesViaOMA(vendor, product);
}

// Collects the facts in one plain value, so the caller need not touch the device again. For a null
// device the default facts are returned, and present is set to true only for a real device.
Device_Activation_Facts Linux_Controller_Parts::Device_Activation(devices::DeviceController* device) {
  Device_Activation_Facts facts;
  if (!device) return facts;
  facts.present = true;
  facts.supports_OMA = device->supportsOMA();
  facts.supports_IOTA = device->supportsIOTA();
  facts.is_Activated = device->isActivated();
  // Keeps the low 16 bits of each identifier, the width the two vendor and product questions above
  // take. For example, 0x11234 becomes 0x1234.
  facts.vendor_ID = static_cast<std::uint16_t>(device->venderID() & 0xFFFF);
  facts.product_ID = static_cast<std::uint16_t>(device->productID() & 0xFFFF);
  return facts;
}

void Linux_Controller_Parts::Device_Start_IOTA(devices::DeviceController* device) {
  if (device) device->startIOTA();
}

// Counterpart of Device_Disable. True means the work went to the sibling's WiMAX side; false means
// the device itself was enabled, or that it was null and nothing happened. False is therefore not
// a sign of failure by itself.
bool Linux_Controller_Parts::Device_Enable(devices::DeviceController* device) {
  if (!device) return false;
  if (devices::DeviceController* sibling = device->siblingDeviceController()) {
    // The manager is told to wait before the sibling is enabled, so the wait is already in force
    // if enabling takes effect at once.
    if (d->device_Manager) d->device_Manager->setWaitForWiMAXDevice(true);
    sibling->enableWiMAX();
    return true;
  }
  // In the case without a sibling, the device becomes the current GPS device before it is enabled.
  // Device_Disable clears it in the same place, ahead of disabling.
  if (devices::GPSManagerServices* gps = devices::GPSManagerServices::shared()) gps->setCurrentGPSDevice(device);
  device->enableDevice();
  return false;
}

// Returns true only if the current device was marked as updating and the marks were cleared. A
// missing manager, a missing device or an unmarked device gives false and changes nothing.
bool Linux_Controller_Parts::Device_Manager_Clear_Current_Device_Update_Marks() {
  devices::DeviceController* device = d->device_Manager ? d->device_Manager->currentDevice() : nullptr;
  if (!device || !device->isProbablyUpdatingFirmwareOrPrl()) return false;
  device->clearUpdatingFirmwareOrPRL();
  return true;
}

// --- sounds --------------------------------------------------------------------------------------

void Linux_Controller_Parts::Play_Sound_File(const std::string& path) {
  // The player is made at the first sound and kept for later ones.
  if (!d->sound_Player) d->sound_Player = platform::Sound_Player::Make_System_Player();
  std::string reason;
  // Playing is attempted at every call, even after a failure, so sound can come back. Only the
  // logging stops: the flag is never reset here, and a failure after a later success stays
  // unlogged.
  if (d->sound_Player->Play_File(path, &reason) || d->sound_Failure_Logged) return;
  // Without sound output every sound fails alike: one line says so.
  d->sound_Failure_Logged = true;
  if (d->controller)
    d->controller->Log_Error("NOTE : no sound output, event sounds are silent (" + reason + ") : " + path, "");
}

// --- the drawer manager's launches ---------------------------------------------------

void Linux_Controller_Parts::Drawer_Launch(Drawer_Launch_Kind kind, int index) {
  main_window::Drawer_Manager* drawer = d->drawer_Manager.get();
  // Negative indexes are turned away before the casts below, where -1 would become 4294967295. The
  // upper bound is not checked here.
  if (!drawer || index < 0) return;
  switch (kind) {
    case Drawer_Launch_Kind::Apps_Network_Ready:
      drawer->Perform_Action_Programmable_Apps_Icons_Network_Ready(static_cast<std::uint32_t>(index));
      break;
    case Drawer_Launch_Kind::Gps_Network_Ready:
      drawer->Perform_Action_Programmable_Gps_Icons_Network_Ready(static_cast<std::uint32_t>(index));
      break;
    case Drawer_Launch_Kind::Apps_Menu_Item:
      // This action takes the signed index as it is, unlike the two above.
      drawer->Perform_Action_Programmable_Apps_Icons_With_MenuItem(index);
      break;
  }
}

// --- the tooltip manager -------------------------------------------------------------------------

void Linux_Controller_Parts::Tooltip_Update_Textfield(const std::string& text, const std::string& key) {
  main_window::NQLToolTipManager::sharedInstance().Update_Textfield_In_Tooltip(text, key);
}

QWidget* Linux_Controller_Parts::Tooltip_Load_View(const std::string& tooltip) {
  return main_window::NQLToolTipManager::sharedInstance().loadViewFromXML(tooltip);
}

void Linux_Controller_Parts::Tooltip_Close(const std::string& tooltip) {
  main_window::NQLToolTipManager::sharedInstance().closeTooltip(tooltip);
}

// --- registries and alerts -----------------------------------------------------------------------

void Linux_Controller_Parts::Display_Non_Modal_Alert(const std::string& message, const std::string& info) {
  // The message serves as both window title and main text. The box has no parent, so no other
  // window owns or deletes it.
  auto* box = new QMessageBox(QMessageBox::Warning, QString::fromStdString(message), QString::fromStdString(message),
                              QMessageBox::Ok);
  box->setInformativeText(QString::fromStdString(info));
  // Qt deletes the box when it is closed. The pointer is not kept, so this attribute is what frees
  // it.
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setModal(false);
  // Unlike exec, show returns at once, so the caller carries on while the alert is still on
  // screen, and the user's answer is not reported back.
  box->show();
}

}  // namespace application
