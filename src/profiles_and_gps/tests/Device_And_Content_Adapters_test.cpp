// The adapters to the device subsystem and the update content registry: device controllers as GPS
// devices, the services the controllers ask of the shared managers, and the registry's GPRS values
// and cached carrier file as the profile store reads them.

#include <gtest/gtest.h>

#include <cstdlib>

#include "devices/DeviceController.h"
#include "devices/DeviceManagerDelegate.h"
#include "devices/GPSManagerServices.h"
#include "devices/ProfileManagerServices.h"
#include "foundation/Clock.h"
#include "foundation/Files.h"
#include "foundation/RunLoop.h"
#include "profiles_and_gps/adapters/DeviceController_GPS_Device.h"
#include "profiles_and_gps/adapters/Device_Subsystem_Services.h"
#include "profiles_and_gps/GPSManager.h"
#include "profiles_and_gps/NQLProfileManager.h"
#include "profiles_and_gps/adapters/Update_Manager_Registry_For_Profiles.h"
#include "support/Profiles_Test_Support.h"
#include "update_content/Update_Manager_Registry.h"
#include "update_content/Update_Manager_Registry_Owner.h"
#include "devices/tests/support/DeviceManagerDelegate_Defaults.h"

namespace {

using pgs::DeviceController_GPS_Device;
using pgs::GPSManager;
using pgs::NQLProfileManager;
using pgs_test::Profile;

// Overrides just the two state queries. Everything else, setShuttingDownSDK included, comes from
// the controller base class, so the shutdown test runs the base's own notification path.
class Activated_Device : public devices::DeviceController {
 public:
  bool isActivated() override { return true; }
  bool isEnabled() override { return true; }
};

// Returns whatever the test put in current. The pointer is not owned, so the test keeps the device
// alive through its shared_ptr for as long as the manager may be asked.
class One_Device_Manager : public devices::DeviceManagerDelegate_Defaults {
 public:
  devices::DeviceController* currentDevice() override { return current; }
  devices::DeviceController* current = nullptr;
};

// The update manager as far as the registry asks it: the user's support folder.
class Support_Folder_Owner : public update_content::Update_Manager_Registry_Owner {
 public:
  explicit Support_Folder_Owner(std::string folder) : folder_(std::move(folder)) {}
  std::optional<std::string> Get_Support_Folder_Path() override { return folder_; }
  // Reports success without making a directory. A test that needs a folder has to create it
  // itself, as the carrier file test does for the bundle folder.
  bool Create_Best_Location_New_Empty_Library_Directory(update_content::Supported_File_Enum, bool) override { return true; }

 private:
  std::string folder_;
};

class Adapters : public ::testing::Test {
 protected:
  // The services, the shared GPS manager and its device manager pointer are static and outlive a
  // test, so each is undone here. Some tests have already called Withdraw in their body, so it has
  // to accept a second call. The device manager pointer refers to an adapter local to the test
  // body, which is gone by now, and must be cleared before the next test asks for a device.
  void TearDown() override {
    pgs::Device_Subsystem_Services::Withdraw();
    GPSManager::Reset_Shared_GPS_Manager();
    GPSManager::Set_Device_Manager(nullptr);
  }
  pgs_test::Private_Root root;
  pgs_test::Test_Controller controller;
};

TEST_F(Adapters, DeviceControllerShuttingDownLeavesTheGpsManager) {
  auto device = std::make_shared<Activated_Device>();
  One_Device_Manager manager;
  manager.current = device.get();
  pgs::Device_Manager_GPS_Adapter gpsView(&manager);
  GPSManager::Set_Device_Manager(&gpsView);
  // The adapter belongs to its controller: asking twice gives the same object, and the device
  // manager's GPS view hands out that object too. The GPS manager's current device is compared by
  // pointer here, so a fresh adapter per call would never match.
  DeviceController_GPS_Device* adapter = DeviceController_GPS_Device::For(device.get());
  EXPECT_EQ(DeviceController_GPS_Device::For(device.get()), adapter);
  EXPECT_EQ(gpsView.currentDevice(), adapter);

  pgs::Device_Subsystem_Services::Register();
  GPSManager::sharedGPSManager().setCurrentGPSDevice(adapter);
  // Makes the null check after the shutdown meaningful, since a device that was never set would
  // satisfy it as well.
  ASSERT_EQ(GPSManager::sharedGPSManager().currentGPSDevice(), adapter);
  // Nothing in the test tells the GPS manager about the shutdown. The controller has to pass it
  // on, which is why Register comes before this step.
  device->setShuttingDownSDK(true);
  EXPECT_EQ(GPSManager::sharedGPSManager().currentGPSDevice(), nullptr);

  pgs::Device_Subsystem_Services::Withdraw();
  EXPECT_EQ(devices::GPSManagerServices::shared(), nullptr);
}

TEST_F(Adapters, DeviceControllersReadProfilesThroughTheSharedManager) {
  // The Manual profile stands first in the list, so the lookup with true has to pass over it to
  // reach "auto", while the lookup with false returns it.
  NQLProfileManager::Write_Profiles({Profile("manual", "WiMAX", "User", {{"Veldra Profile Mode", "Manual"}}),
                                     Profile("auto", "WiMAX")});
  pgs::Device_Subsystem_Services::Register();
  NQLProfileManager& profiles = NQLProfileManager::sharedProfileManager();
  devices::ProfileManagerServices* services = devices::ProfileManagerServices::shared();
  ASSERT_NE(services, nullptr);
  EXPECT_EQ(services->findProfileForTechnology("WiMAX", false)["Veldra Profile Name"].toString(), "manual");
  EXPECT_EQ(services->findProfileForTechnology("WiMAX", true)["Veldra Profile Name"].toString(), "auto");
  // Set on the shared manager and read through the services, which shows both work on the same
  // state. "current" is not among the profiles written above, so a current profile need not be a
  // stored one.
  profiles.setCurrentProfile(Profile("current", "WiMAX"));
  EXPECT_EQ(services->getCurrentProfile()["Veldra Profile Name"].toString(), "current");
  pgs::Device_Subsystem_Services::Withdraw();
  EXPECT_EQ(devices::ProfileManagerServices::shared(), nullptr);
}

TEST_F(Adapters, TheDeviceManagerSetsTheCurrentProfileAndListsACategorysProfiles) {
  // The CDMA profile sits between the two WiMAX ones, so the expected {"first", "second"} checks
  // both that other categories are left out and that stored order is kept.
  NQLProfileManager::Write_Profiles({Profile("first", "WiMAX"), Profile("mobile", "CDMA Devices"), Profile("second", "WiMAX")});
  pgs::Device_Subsystem_Services::Register();
  devices::ProfileManagerServices* services = devices::ProfileManagerServices::shared();
  ASSERT_NE(services, nullptr);
  services->setCurrentProfile(Profile("chosen", "WiMAX"));
  EXPECT_EQ(NQLProfileManager::sharedProfileManager().getCurrentProfile()["Veldra Profile Name"].toString(), "chosen");
  // A null value is the way to clear the current profile; the manager then returns null, not an
  // empty dictionary.
  services->setCurrentProfile(fnd::Value());
  EXPECT_TRUE(NQLProfileManager::sharedProfileManager().getCurrentProfile().isNull());

  struct Case {
    const char* technology;
    std::vector<std::string> names;  // empty: null, no array
  } cases[] = {{"WiMAX", {"first", "second"}}, {"CDMA Devices", {"mobile"}}, {"GSM Devices", {}}};
  for (const Case& c : cases) {
    fnd::Value listed = services->profilesForTechnology(c.technology);
    // A category without profiles gives a null value, not an empty array, so callers must test for
    // an array before they walk it. "GSM Devices" has nothing stored and takes this branch.
    if (c.names.empty()) {
      EXPECT_TRUE(listed.isNull()) << c.technology;
      continue;
    }
    // Fatal because the loop below dereferences array(); in gtest it ends the whole test, not just
    // this case.
    ASSERT_TRUE(listed.isArray()) << c.technology;
    std::vector<std::string> names;
    for (const fnd::Value& p : *listed.array()) names.push_back(p["Veldra Profile Name"].toString());
    EXPECT_EQ(names, c.names) << c.technology;
  }
}

TEST_F(Adapters, TheDeviceManagerMakesAndEndsTheGpsDevice) {
  auto device = std::make_shared<Activated_Device>();
  auto other = std::make_shared<Activated_Device>();
  One_Device_Manager manager;
  manager.current = device.get();
  pgs::Device_Manager_GPS_Adapter gpsView(&manager);
  GPSManager::Set_Device_Manager(&gpsView);
  pgs::Device_Subsystem_Services::Register();
  devices::GPSManagerServices* services = devices::GPSManagerServices::shared();
  ASSERT_NE(services, nullptr);

  services->setCurrentGPSDevice(device.get());
  // Existing only looks the adapter up, so setCurrentGPSDevice must have made it. Two null
  // pointers would also compare equal here, which the next assertion rules out.
  EXPECT_EQ(GPSManager::sharedGPSManager().currentGPSDevice(), DeviceController_GPS_Device::Existing(device.get()));
  ASSERT_NE(GPSManager::sharedGPSManager().currentGPSDevice(), nullptr);
  // The second device was never made current, so its disconnection must be told apart by identity,
  // not taken as "the device went away".
  services->deviceDisconnected(other.get());
  EXPECT_NE(GPSManager::sharedGPSManager().currentGPSDevice(), nullptr) << "another device going away changes nothing";
  services->deviceDisconnected(device.get());
  EXPECT_EQ(GPSManager::sharedGPSManager().currentGPSDevice(), nullptr);
}

TEST_F(Adapters, RegistryGprsValuesFillNewMobileProfiles) {
  update_content::Update_Manager_Registry registry;
  ASSERT_TRUE(registry.Reload_Gprs_Network_Params_File_From_RAM(
      fnd::bytesOf("<gprs lastupdate=\"d1\"><network id=\"1\"><apn>net.apn</apn><dialnum>#777</dialnum>"
                   "<username>user</username></network></gprs>"),
      std::nullopt));
  pgs::Update_Manager_Registry_For_Profiles forProfiles(registry);
  controller.registry = &forProfiles;
  // Traced from the XML above: apn becomes "Access Point Name", dialnum becomes "Dialed Number"
  // and username becomes "identity.username". The XML has no password element, so that key has to
  // be absent, not present with an empty text.
  fnd::Value p = NQLProfileManager().createProfileForTechnology("CDMA Devices");
  EXPECT_EQ(p["Access Point Name"].toString(), "net.apn");
  EXPECT_EQ(p["Dialed Number"].toString(), "#777");
  EXPECT_EQ(p["identity.username"].toString(), "user");
  EXPECT_FALSE(p.contains("identity.password"));
}

TEST_F(Adapters, CachedCarrierFileOfTheRegistryIsImported) {
  auto name = update_content::Update_Manager_Registry::Get_File_Name_Of_Kind(pgs::k_SUPPORTED_FILE_UPDATABLE_WIMAX_NETWORK);
  ASSERT_TRUE(name);
  fnd::Bytes fixture;
  ASSERT_TRUE(fnd::files::readFile(std::string(std::getenv("AIRDECK_TEST_AREA_DIR")) + "/tests/fixtures/carrier_profiles.xml",
                                   fixture));
  const std::string folder = root.Bundle_Path() + "/Contents/Resources/CrossPlatform_COMMON_APPDATA";
  ASSERT_TRUE(fnd::files::createDirectories(folder));
  // The test puts the file only in the application bundle under the private root and leaves the
  // support folder unfilled, so the load below has to work from the bundled copy. The file name
  // comes from the registry, so the two cannot drift apart.
  ASSERT_TRUE(fnd::files::writeAtomically(folder + "/" + *name, fixture));
  update_content::Update_Manager_Registry registry;
  Support_Folder_Owner owner(root.Path() + "/support/airdeck");
  registry.Setup_Update_Manager_Registry(&owner);
  pgs::Update_Manager_Registry_For_Profiles forProfiles(registry);
  // Starts with a value other than the expected one, so UTF8 afterwards proves that the load
  // filled it in.
  fnd::TextEncoding encoding = fnd::TextEncoding::ASCII;
  std::optional<fnd::Date> date;
  auto bytes = forProfiles.Load_Encrypted_File_From_Best_Cache(pgs::k_SUPPORTED_FILE_UPDATABLE_WIMAX_NETWORK, &encoding, &date);
  std::string logged;
  for (const auto& l : controller.lines) logged += l + "\n";
  ASSERT_TRUE(bytes) << logged;
  EXPECT_EQ(encoding, fnd::TextEncoding::UTF8);
  EXPECT_TRUE(date);

  // Connected only after the direct load has passed, so a failure from here on lies in the import
  // and not in finding or reading the file.
  controller.registry = &forProfiles;
  NQLProfileManager().reloadCarrierProfiles();
  EXPECT_EQ(pgs_test::Stored_Names(), (std::vector<std::string>{"Ostrowave 4G", "Roaming & more"}));
}

}  // namespace
