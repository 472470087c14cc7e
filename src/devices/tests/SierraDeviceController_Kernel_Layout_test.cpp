// A Sierra card on the kernel's own sysfs layout starts: the udev watcher reads its arrival, the
// device manager hands it to the real Sierra controller, whose serial lookup finds its modem port
// and its name port on the layout a kernel makes for a usb-serial modem (the interfaces with their
// endpoint folders, a port device ttyUSBn below each interface and the tty below that, its
// `device` link to the port device), and the SDK opens the modem port. The tree is a umockdev test
// bed in a child of this test program.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "devices/Hardware_Registration_Callbacks.h"
#include "devices/SierraDeviceController.h"
#include "platform/UsbMonitorUdev.h"
#include "sim/swimac/SimulatedSierraCard.h"
#include "support/Device_Manager_Fakes.h"
#include "support/Umockdev_Child.h"

#include <umockdev.h>

namespace manager_test {
namespace {

namespace fs = std::filesystem;
using sim::swimac::SimulatedSierraCard;

constexpr const char* kCard = "/devices/pci0000:00/0000:00:14.0/usb1/1-2";

// One serial interface of the card with its usb-serial port and tty, in umockdev's record form.
std::string serialInterface(int number, const std::string& endpoints, int tty) {
  const std::string interface = std::string(kCard) + "/1-2:1." + std::to_string(number);
  const std::string port = interface + "/ttyUSB" + std::to_string(tty);
  const std::string name = "ttyUSB" + std::to_string(tty);
  return "P: " + interface + "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_interface\nE: INTERFACE=255/255/255\n" +
         "A: bInterfaceNumber=0" + std::to_string(number) + "\nA: bInterfaceClass=ff\nA: bInterfaceSubClass=ff\n" +
         "A: bInterfaceProtocol=ff\n" + endpoints + "L: driver=../../../../../../bus/usb/drivers/sierra\n\n" +
         "P: " + port + "\nE: SUBSYSTEM=usb-serial\nA: port_number=0\n" +
         "L: driver=../../../../../../../bus/usb-serial/drivers/sierra\n\n" +
         "P: " + port + "/tty/" + name + "\nN: " + name + "\nE: SUBSYSTEM=tty\nE: DEVNAME=/dev/" + name +
         "\nA: dev=188:" + std::to_string(tty) + "\nL: device=../../../" + name + "\n\n";
}

// An endpoint folder as the kernel shows it.
std::string endpoint(const std::string& address, const std::string& type) {
  const std::string dir = (std::stoul(address, nullptr, 16) & 0x80) ? "in" : "out";
  return "A: ep_" + address + "/bEndpointAddress=" + address + "\nA: ep_" + address + "/type=" + type + "\nA: ep_" +
         address + "/direction=" + dir + "\n";
}

class SierraKernelLayout : public Device_Manager_Test {
 protected:
  void registerFakes() override {
    Device_Manager_Test::registerFakes();
    devices::SierraDeviceController::registerClass();
  }
  void TearDown() override {
    usb.reset();
    Device_Manager_Test::TearDown();
    SimulatedSierraCard::instance().reset();
  }
  std::unique_ptr<devices::Hardware_Registration_Callbacks> usb;
};

TEST_F(SierraKernelLayout, ASierraCardStartsOnTheKernelsLayout) {
  if (!testsupport::inUmockdevChild())
    return testsupport::runInUmockdevChild("SierraKernelLayout.ASierraCardStartsOnTheKernelsLayout");
  SimulatedSierraCard::instance().reset();
  UMockdevTestbed* bed = umockdev_testbed_new();
  // Every interface has an interrupt endpoint, as on the maker's cards: the interface numbers tell
  // the diagnostic port (0) from the modem port (3).
  const std::string description =
      std::string("P: ") + kCard +
      "\nN: bus/usb/001/003\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nE: PRODUCT=1199/68a3/3\nE: BUSNUM=001\n"
      "E: DEVNUM=003\nE: ID_MODEL_ENC=USB\\x20306\nE: ID_MODEL_ID=68a3\nA: idVendor=1199\nA: idProduct=68a3\n"
      "A: product=USB 306\nA: busnum=1\nA: devnum=3\nA: bNumInterfaces= 2\n\n" +
      serialInterface(0, endpoint("82", "Interrupt") + endpoint("81", "Bulk") + endpoint("01", "Bulk"), 0) +
      serialInterface(3, endpoint("83", "Interrupt") + endpoint("84", "Bulk") + endpoint("03", "Bulk"), 1);
  GError* error = nullptr;
  ASSERT_TRUE(umockdev_testbed_add_from_string(bed, description.c_str(), &error))
      << (error ? error->message : "") << "\n" << description;
  // The driver's own folder lists the interfaces it holds.
  gchar* sysDir = umockdev_testbed_get_sys_dir(bed);
  const std::string sys = sysDir;
  g_free(sysDir);
  fs::create_directories(sys + "/bus/usb/drivers/sierra");
  for (const char* interface : {"1-2:1.0", "1-2:1.3"})
    fs::create_directory_symlink(sys + kCard + "/" + interface, sys + "/bus/usb/drivers/sierra/" + interface);

  // The watcher reads the bus on the real clock's loop; the manager works in virtual time.
  fnd::RunLoop& bus = fnd::RunLoop::current();
  ASSERT_NE(&bus, &loop);
  usb = std::make_unique<devices::Hardware_Registration_Callbacks>(
      manager.get(), std::make_unique<platform::UsbMonitorUdev>(bus), &loop);
  auto* sierra = dynamic_cast<devices::SierraDeviceController*>(manager->controllerForVender(0x1199));
  ASSERT_NE(sierra, nullptr);
  bus.runModeUntil(fnd::Mode::Default(), bus.now().adding(10), [&] {
    advance(0);
    return sierra->isDeviceAttached();
  });
  ASSERT_TRUE(sierra->isDeviceAttached()) << "the card's arrival never reached the manager";
  EXPECT_EQ(sierra->productName(), std::optional<std::string>("USB 306"));
  EXPECT_TRUE(sierra->isSDKStarted());
  EXPECT_FALSE(controller.logged("Unable to find wireless card device file."));
  EXPECT_EQ(sierra->driverFilePath(), std::optional<std::string>("/dev/cu.sierraModem1"));
  EXPECT_EQ(SimulatedSierraCard::instance().openedPath(), "/dev/ttyUSB1") << "the modem port, on interface 3";
  advance(1.6);
  EXPECT_TRUE(controller.logged("Started Successfully on Attempt: 1\n"));
  EXPECT_EQ(manager->currentDevice(), sierra);
  usb.reset();
  g_object_unref(bed);
}

}  // namespace
}  // namespace manager_test
