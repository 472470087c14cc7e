// The device windows on the Corlind controller over the simulated 3G card on a pseudo-terminal
// (modemkit): the information window's values are the card's, and a Mobile IP profile edited in
// the data and engineering windows is written to the card and read back from it.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <cstring>

#include "app_services/NQLTextField.h"
#include "devices/CorlindDeviceController.h"
#include "devices/DeviceAlerts.h"
#include "devices/Device_USB_Verification.h"
#include "devices/tests/support/Device_Controller_Fakes.h"
#include "foundation/Clock.h"
#include "modemkit/NV_Items.h"
#include "modemkit/tests/support/Card_Fixture.h"
#include "profiles_and_gps/device_windows/NQLDataEngineeringWindowController.h"
#include "profiles_and_gps/device_windows/NQLDataWindowController.h"
#include "profiles_and_gps/device_windows/NQLMobileInfoWindowController.h"
#include "profiles_and_gps/device_windows/NQLPRIWindowController.h"
#include "support/Device_Windows_Test_Support.h"
#include "support/Profiles_Test_Support.h"

namespace {

using namespace pgs;
using pgs_test::saveScreenshot;
using sim::Bytes;

class CorlindWindows : public mktest::CardTest {
 protected:
  void SetUp() override {
    pgs_test::windowApp();
    ASSERT_TRUE(fnd::RunLoop::main().setClock(clock));
    mktest::CardTest::SetUp();
    // A fatal assertion in the base SetUp returns only from that function. Without this check the
    // code below would go on to use a card that may not exist.
    if (HasFatalFailure()) return;
    devices::DeviceAlerts::setShared(alerts);
    const std::string node = card->device_path();
    // Replaces the lookup of serial services with one entry that points at the pseudo-terminal.
    // The node is captured by value because the callback outlives SetUp; TearDown removes it
    // again.
    devices::Device_USB_Verification::setSerialServiceSource([node](const std::string&) {
      return std::vector<fnd::Value>{fnd::Value::dictionaryOf({{"Product Name", "Corlind Wireless USB Modem"},
                                                               {"IOTTYBaseName", "usbmodem"},
                                                               {"IOTTYSuffix", "Modem1"},
                                                               {"IODevicePath", node}})};
    });
    // A provisioned card with a Mobile IP profile 1.
    Bytes mdn(11, 0);
    // The number occupies bytes 1 to 10 of the 11-byte item and byte 0 stays zero. The information
    // window must later show exactly these ten digits.
    std::memcpy(&mdn[1], "5551234567", 10);
    card->set_nv(178, mdn);
    card->set_nv(32, Bytes(9, 0));
    card->set_nv(33, Bytes(5, 0));
    card->set_nv(259, Bytes(81, 0));
    card->set_nv(81, Bytes{0});
    Mip_Gen_User_Profile stored{};
    stored.index = 1;
    stored.nai_length = 9;
    std::memcpy(stored.nai, "old@x.com", 9);
    stored.mn_ha_spi_set = 1;  // the card keeps the HA SPI only while it is set
    // The item is the structure's raw bytes, so its memory layout must match what the controller
    // reads. Fields not set above are zero through the value initialisation.
    card->set_nv(465, Bytes(reinterpret_cast<std::uint8_t*>(&stored), reinterpret_cast<std::uint8_t*>(&stored) + sizeof stored), 1);
    device = std::make_shared<devices::CorlindDeviceController>(&fnd::RunLoop::main());
    // Delegate, product name and the manager's current device are all in place before startSDK,
    // which is handed the same manager.
    device->setDelegate(&manager);
    device->setProductName(std::string("Corlind Wireless USB Modem"));
    manager.current = device.get();
    ASSERT_EQ(device->startSDK(&manager), 0);
  }
  // The order matters: windows close and their deferred work runs while the device and the manual
  // clock still exist, then the SDK stops while the card can still answer, and only then do the
  // card and the device go. The process-wide hooks and the real clock are restored last.
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets()) w->close();
    clock->advance(0.0);
    // SetUp may have ended before the device was made or started, so it is stopped only when the
    // controller reports itself running.
    if (devices::CorlindDeviceController::running()) {
      device->setConnectionState(devices::kStateIdle);
      device->stopSDK();
    }
    mktest::CardTest::TearDown();
    device.reset();
    devices::Device_USB_Verification::setSerialServiceSource(nullptr);
    devices::DeviceAlerts::setShared(nullptr);
    fnd::RunLoop::main().setClock(fnd::Clock::real());
  }

  pgs_test::Private_Root root;
  std::shared_ptr<fnd::ManualClock> clock = fnd::ManualClock::make(fnd::Date::fromReference(800000000.0));
  pgs_test::Test_Controller controller;
  devices_test::Recording_Manager manager;
  std::shared_ptr<devices_test::Scripted_Alerts> alerts = std::make_shared<devices_test::Scripted_Alerts>();
  std::shared_ptr<devices::CorlindDeviceController> device;
};

TEST_F(CorlindWindows, InformationAndPriValuesAreTheCards) {
  auto* info = NQLMobileInfoWindowController::sharedWindowController(device.get());
  EXPECT_EQ(info->mManufacturer->text().toStdString(), "Corlind Wireless Inc.");
  // The field prefers the MEID and falls back to the ESN when the MEID reads "Unknown".
  EXPECT_EQ(info->mESN->text().toStdString(), device->MEID() != "Unknown" ? device->MEID() : device->ESN());
  EXPECT_EQ(info->mModemModel->text().toStdString(), device->deviceModel().value_or(""));
  EXPECT_EQ(info->mFirmwareVersion->text().toStdString(), device->firmwareVersion());
  // Compared with the literal written to the card in SetUp, not with a getter of the device, so
  // the value is followed all the way from card to window.
  EXPECT_EQ(info->mPhoneNumber->text().toStdString(), "5551234567");
  saveScreenshot(info->window(), "corlind_device_information");
  auto* pri = NQLPRIWindowController::sharedWindowController(device.get());
  EXPECT_EQ(pri->mPRIVersion->text().toStdString(), device->PRIVersion());
  EXPECT_EQ(pri->mPRIChecksum->text().toStdString(), device->PRIChecksum());
}

TEST_F(CorlindWindows, MobileIpProfileEditedAndReadBackFromTheCard) {
  device->saveMSL("000000");  // as the master lock leaves it
  auto* data = NQLDataWindowController::Prepare(device.get());
  // Ten rows for profiles 0 to 9, so the row number is the profile index and row 1 is the profile
  // stored in SetUp.
  ASSERT_EQ(data->mProfileTable->rowCount(), 10);
  data->mProfileTable->selectRow(1);
  auto* engineering = NQLDataEngineeringWindowController::Prepare(device.get(), data->getProfileDictionary(1), data, false);
  EXPECT_EQ(engineering->mUserNAI->text().toStdString(), "old@x.com");
  // The first element spells out the pair type so that the list can be deduced; the other two
  // convert to it.
  for (auto [field, text] : {std::pair<app::NQLTextField*, const char*>{engineering->mUserNAI, "pty-user@corlind.example"},
                             {engineering->mHASPI, "515"},
                             {engineering->mPrimaryAddress, "11.0.0.9"}}) {
    field->setFocus();
    field->selectAll();
    // Replaces the selected text and counts as typing, which a plain setText would not: that emits
    // no textEdited signal.
    field->insert(text);
  }
  engineering->mOKButton->click();
  saveScreenshot(data->window(), "corlind_mobile_ip_data_changed");
  // OK above only hands the edit to the data window. This click is the step that writes it to the
  // card.
  data->mSaveButton->click();

  const fnd::Value back = device->createProfileForIndex(1);
  EXPECT_EQ(back["User NAI"].toString(), "pty-user@corlind.example");
  EXPECT_EQ(back["HA Security Parameter Index"].toInteger(), 515);
  EXPECT_EQ(back["Primary IP Address"].toInteger(), 0x0B000009);
  // Reads the same name by a second route, so the check does not rest on the profile dictionary
  // alone.
  EXPECT_EQ(device->getNaiFromProfile(1), "pty-user@corlind.example");
}

}  // namespace
