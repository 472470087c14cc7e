// Linux_Controller_Parts: the profiles window and what it asks of the device manager, the main
// window view and the launch drawer.

#include "application/Linux_Controller_Parts.h"
#include "application/Linux_Controller_Parts_Impl.h"
#include "devices/DeviceController.h"
#include "profiles_and_gps/windows/NQLProfilesWindowController.h"
#include "profiles_and_gps/windows/Profiles_Window_Services.h"

namespace application {

namespace {

// The device manager's current device, looked up at every question so that a device that goes
// away while the window is open is simply not ready.
class Current_Device : public pgs::Profiles_Window_Device {
 public:
  explicit Current_Device(devices::NQLDeviceManager* manager) : manager_(manager) {}
  // An empty optional means there is no manager or no current device. A device that is present
  // always gives a value, even if its category text is empty.
  std::optional<std::string> getHardwareCatagory() const override {
    devices::DeviceController* d = device();
    return d ? std::optional<std::string>(d->getHardwareCatagory()) : std::nullopt;
  }
  // This and the three questions below look the device up once for the null test and again for the
  // call. With no device they answer false, so "not ready" and "no device" look the same to the
  // window.
  bool isSDKStarted() const override { return device() && device()->isSDKStarted(); }
  bool hasSignal() const override { return device() && device()->hasSignal(); }
  bool isConnected() const override { return device() && device()->isConnected(); }
  bool isLocked() const override { return device() && device()->isModemLocked(); }

 private:
  // The manager pointer is the one copied when the window was opened and may be null. Only the
  // current device is looked up afresh, so a manager made later is not seen through this object.
  devices::DeviceController* device() const { return manager_ ? manager_->currentDevice() : nullptr; }
  devices::NQLDeviceManager* manager_;
};

class Profile_Window_Services : public pgs::Profiles_Window_Services {
 public:
  // Takes references to the owning members, not the pointers they hold now. A manager, backpanel
  // or drawer that is made, replaced or released after installation is therefore seen at the next
  // call, and each method has to test for null again.
  Profile_Window_Services(devices::NQLDeviceManager*& device_Manager,
                          std::unique_ptr<main_window::Window_Backpanel>& backpanel,
                          std::unique_ptr<main_window::Drawer_Manager>& drawer_Manager)
      : d_{device_Manager, backpanel, drawer_Manager} {}
  bool Has_Window_Backpanel() override { return d_.backpanel != nullptr; }
  // False covers both a missing manager and a manager that answered false.
  bool connectWithProfile(const fnd::Value& profile, bool userInvoked, const std::string& technology) override {
    return d_.device_Manager && d_.device_Manager->connectWithProfile(profile, userInvoked, technology);
  }
  void checkAutoConnectTimer(double seconds) override {
    if (d_.device_Manager) d_.device_Manager->checkAutoConnectTimer(seconds);
  }
  void refreshService() override {
    if (d_.device_Manager && d_.device_Manager->currentDevice()) d_.device_Manager->currentDevice()->refreshService();
  }
  void Change_State_Via_Enum_For_All_Service_Panels() override {
    if (d_.backpanel) d_.backpanel->Change_State_Via_Enum_For_All_Service_Panels();
  }
  void Swap_Programmable_Apps_Icons_If_User_Defined() override {
    if (d_.drawer_Manager) d_.drawer_Manager->Swap_Programmable_Apps_Icons_If_User_Defined();
  }
  void Swap_Programmable_Gps_Icons_If_User_Defined() override {
    if (d_.drawer_Manager) d_.drawer_Manager->Swap_Programmable_Gps_Icons_If_User_Defined();
  }
  void Track_App_Or_Url_Launch_From_Dictionary(const fnd::Value& entry, bool has_Valid_Index_Location,
                                               long button_Index, bool is_Gps_drawer) override {
    // The index is narrowed to 32 unsigned bits, so a button_Index of -1 reaches the drawer
    // manager as 4294967295.
    if (d_.drawer_Manager)
      d_.drawer_Manager->Track_App_Or_Url_Launch_From_Dictionary(entry, has_Valid_Index_Location,
                                                                 static_cast<std::uint32_t>(button_Index), is_Gps_drawer);
  }

 private:
  // The parts' own members, which live as long as the parts; the parts withdraw the services
  // when they release everything.
  struct {
    devices::NQLDeviceManager*& device_Manager;
    std::unique_ptr<main_window::Window_Backpanel>& backpanel;
    std::unique_ptr<main_window::Drawer_Manager>& drawer_Manager;
  } d_;
};

// The services these parts installed, or nullptr.
pgs::Profiles_Window_Services* installed_By_Parts = nullptr;

}  // namespace

void Linux_Controller_Parts::Install_Profile_Window_Services() {
  // The first installation wins. Services already in place, from these parts or from elsewhere,
  // are kept, which makes repeated calls harmless.
  if (pgs::Profiles_Window_Services::shared()) return;
  auto services = std::make_shared<Profile_Window_Services>(d->device_Manager, d->backpanel, d->drawer_Manager);
  // The address has to be taken before the move below empties the shared pointer. It is kept only
  // for comparison and owns nothing.
  installed_By_Parts = services.get();
  pgs::Profiles_Window_Services::Install(std::move(services));
}

void Linux_Controller_Parts::Withdraw_Profile_Window_Services() {
  // Removes the services only while the installed ones are still those made here, so a replacement
  // installed by someone else stays. The first test skips the call when nothing was installed from
  // here.
  if (installed_By_Parts && pgs::Profiles_Window_Services::shared() == installed_By_Parts)
    pgs::Profiles_Window_Services::Install(nullptr);
  // Forgotten in either case, so that a later object at the same address is not mistaken for this
  // one.
  installed_By_Parts = nullptr;
}

void Linux_Controller_Parts::Show_Profiles_Window(bool shared) {
  // Done before either window opens, so that the window finds services to ask from its first
  // moment.
  Install_Profile_Window_Services();
  auto device = std::make_shared<Current_Device>(d->device_Manager);
  if (shared) pgs::NQLProfilesWindowController::sharedWindowController(device);
  else pgs::NQLProfilesWindowController::doModalWithDevice(device);
}

}  // namespace application
