// USB and driver checks against a small sysfs tree made by the test: ownership by a driver, the
// string descriptors, vendor-defined interfaces, the makers' driver instances, the modems' serial
// ports; and the string-descriptor conversion.

#include "devices/Device_USB_Verification.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "devices/Modem_SDK_Driver_Checks.h"
#include "foundation/Files.h"
#include "platform/tests/PrivateFolder.h"

namespace {

using namespace devices;
namespace fs = std::filesystem;

// Builds the part of sysfs that the checks read, as ordinary folders, files and links below a
// private folder, and points the checked code there. No real USB device is needed, and none on the
// machine can influence a result.
class Sysfs_Tree : public ::testing::Test {
 protected:
  void SetUp() override {
    root = folder.path() + "/sys";
    usb = root + "/bus/usb/devices";
    fs::create_directories(usb);
    fs::create_directories(root + "/class/tty");
    // The devices 1-1 and 2-1 share vendor and product on purpose, but only 1-1 has a driver.
    // Lookups by these two numbers therefore meet two matches with different answers.
    device("1-1", "1199", "68a3", {{"manufacturer", "Sierra Wireless"}, {"product", "598U"}, {"serial", "SN1"}});
    interface("1-1:1.0", "ff", "ff", "01", "sierra");
    interface("1-1:1.1", "ff", "fe", "02", "");
    // The two bytes are one character in UTF-8, so the string read back has to survive the way
    // through 16-bit units unchanged.
    device("2-1", "1199", "68a3", {{"product", "Second \xc3\xa9"}});
    interface("2-1:1.0", "ff", "ff", "01", "");
    device("3-1", "1410", "b001", {{"product", "Dial Modem"}});
    interface("3-1:1.0", "02", "02", "01", "cdc_acm");
    device("4-1", "1410", "9999", {});
    // An interface bound to usbfs is held by a program in user space, not by a kernel driver. The
    // ownership test expects such a device to count as free.
    interface("4-1:1.0", "ff", "ff", "00", "usbfs");
    tty("ttyUSB0", "1-1:1.0");
    tty("ttyACM0", "3-1:1.0");
    // Set once the tree is complete. The setting is static and outlives the fixture, which is why
    // TearDown has to put it back, along with the simulated driver instances.
    Device_USB_Verification::setSysfsRoot(root);
  }
  void TearDown() override {
    Device_USB_Verification::setSysfsRoot("");
    Device_USB_Verification::setSimulatedDriverInstances({});
  }
  // Does not create folders, so the callers below make the directory first.
  void write(const std::string& path, const std::string& text) {
    fnd::files::writeAtomically(path, fnd::Bytes(text.begin(), text.end()));
  }
  // The attribute files end in a newline as the kernel's do, so the code under test has to strip
  // it: the file holds "598U" and a newline, and the expected name is "598U".
  void device(const std::string& name, const std::string& vendor, const std::string& product,
              std::vector<std::pair<std::string, std::string>> strings) {
    fs::create_directories(usb + "/" + name);
    write(usb + "/" + name + "/idVendor", vendor + "\n");
    write(usb + "/" + name + "/idProduct", product + "\n");
    for (auto& [file, text] : strings) write(usb + "/" + name + "/" + file, text + "\n");
  }
  void interface(const std::string& name, const std::string& cls, const std::string& sub, const std::string& protocol,
                 const std::string& driver) {
    const std::string dir = usb + "/" + name;
    fs::create_directories(dir);
    write(dir + "/bInterfaceClass", cls + "\n");
    write(dir + "/bInterfaceSubClass", sub + "\n");
    // Takes the last character of the name as the number, "0" from "1-1:1.0". This holds for
    // one-digit numbers; kernelInterface() overwrites the file with the two-digit form.
    write(dir + "/bInterfaceNumber", name.substr(name.size() - 1) + "\n");
    write(dir + "/bInterfaceProtocol", protocol + "\n");
    // Without a driver name the interface gets no link at all, which is how sysfs shows an unbound
    // interface.
    if (!driver.empty()) {
      const std::string drivers = root + "/bus/usb/drivers/" + driver;
      fs::create_directories(drivers);
      // The binding is laid in both directions, from the interface to its driver and from the
      // driver's folder back to the interface, so a lookup may start at either end.
      fs::create_directory_symlink(drivers, dir + "/driver");
      fs::create_directory_symlink(dir, drivers + "/" + name);
    }
  }
  // A vendor-specific interface as the kernel lays it out: its number in two hexadecimal digits,
  // class, subclass and protocol 0xff, an endpoint folder per endpoint ("ep_83": type and
  // direction), the driver's link.
  void kernelInterface(const std::string& name, const std::string& number, std::vector<std::string> endpoints,
                       const std::string& driver = "sierra") {
    interface(name, "ff", "ff", "ff", driver);
    write(usb + "/" + name + "/bInterfaceNumber", number + "\n");
    for (const std::string& ep : endpoints) {
      // "81 Bulk": address, then type; the top bit of the address is the direction.
      const std::string address = ep.substr(0, 2), type = ep.substr(3);
      const std::string dir = usb + "/" + name + "/ep_" + address;
      fs::create_directories(dir);
      write(dir + "/bEndpointAddress", address + "\n");
      write(dir + "/type", type + "\n");
      // 0x81 has the top bit set and gives "in"; 0x01 does not and gives "out".
      write(dir + "/direction", std::string(std::stoul(address, nullptr, 16) & 0x80 ? "in" : "out") + "\n");
    }
  }
  // A usb-serial port: the port device below the interface, its tty below that, and the tty's
  // `device` link to the port device.
  void serialPort(const std::string& name, const std::string& interfaceName) {
    const std::string port = usb + "/" + interfaceName + "/" + name;
    // Creates the port folder along with the tty below it, so both links that follow have a
    // target. The interface should have been set up before, and class/tty must already exist.
    fs::create_directories(port + "/tty/" + name);
    write(port + "/port_number", "0\n");
    fs::create_directory_symlink(port + "/tty/" + name, root + "/class/tty/" + name);
    fs::create_directory_symlink(port, port + "/tty/" + name + "/device");
  }
  // The shorter layout, as for an ACM modem: the tty's device link leads straight to the
  // interface, with no port device between them.
  void tty(const std::string& name, const std::string& interfaceName) {
    fs::create_directories(root + "/class/tty/" + name);
    fs::create_directory_symlink(usb + "/" + interfaceName, root + "/class/tty/" + name + "/device");
  }
  platformtest::PrivateFolder folder;
  std::string root, usb;
};

// Asks two functions the same question, one that also returns the strings and one that gives just
// the ownership, and expects them to agree in each row.
TEST_F(Sysfs_Tree, OwnershipAndStrings) {
  struct Case {
    const char* what;
    std::uint16_t vendor, product;
    bool claimed;
    std::string product_string;
  } cases[] = {
      {"one of two devices held: claimed, strings of the last", 0x1199, 0x68a3, true, "Second \xc3\xa9"},
      {"held by the ACM driver", 0x1410, 0xb001, true, "Dial Modem"},
      {"only usbfs: free", 0x1410, 0x9999, false, ""},
      {"no such device", 0x1234, 0x5678, false, ""},
  };
  for (const Case& c : cases) {
    std::uint16_t vendor[512], product[512], serial[512];
    // Fills the buffer with a pattern, so that a product string the function never wrote cannot
    // pass for an empty one when no device matches.
    std::memset(product, 0xAB, sizeof product);
    // Starts as the opposite of the expected answer, so the function has to write it. The second
    // flag below is set up in the same way.
    bool claimed = !c.claimed;
    Device_USB_Verification::Determine_Device_Details_And_Ownership(c.vendor, c.product, claimed, vendor, product, serial);
    EXPECT_EQ(claimed, c.claimed) << c.what;
    EXPECT_EQ(Device_USB_Verification::stringFromResult(product), c.product_string) << c.what;
    bool only = !c.claimed;
    Device_USB_Verification::Determine_Device_Owned_By_Driver(c.vendor, c.product, only);
    EXPECT_EQ(only, c.claimed) << c.what;
  }
  // The first device's strings, read alone.
  fs::remove_all(usb + "/2-1");
  std::uint16_t vendor[512], serial[512];
  bool claimed = false;
  // With 2-1 gone, 1-1 is the only match and its strings are the ones returned. A null pointer is
  // accepted for a string the caller does not want.
  ASSERT_EQ(Determine_USB_Device_Owned_By_Driver(0x1199, 0x68a3, &claimed, vendor, nullptr, serial), 1);
  EXPECT_EQ(Device_USB_Verification::stringFromResult(vendor), "Sierra Wireless");
  EXPECT_EQ(Device_USB_Verification::stringFromResult(serial), "SN1");
  // Unit 0 holds the number of characters, 15 for "Sierra Wireless". The text takes units 1 to 15,
  // and the closing zero follows in unit 16.
  EXPECT_EQ(vendor[0], 15);
  EXPECT_EQ(vendor[16], 0);
}

TEST_F(Sysfs_Tree, VendorDefinedInterfaces) {
  bool found = false;
  std::string path;
  Device_USB_Verification::Determine_Device_Vendor_Defined_Interface(0x1199, 0x68a3, found, &path);
  EXPECT_TRUE(found);
  // 2-1:1.0 qualifies as well, but the path returned is that of the first match, unlike the
  // strings above, which come from the last one.
  EXPECT_EQ(path, usb + "/1-1:1.0");
  // Class 0xFF with subclass 0xFE is not vendor-defined; a device with only such an interface has none.
  fs::remove_all(usb + "/1-1:1.0");
  fs::remove_all(usb + "/2-1:1.0");
  // The flag is still true from the first call, so the function must write false when it finds
  // nothing. The path is optional and left out here.
  Device_USB_Verification::Determine_Device_Vendor_Defined_Interface(0x1199, 0x68a3, found, nullptr);
  EXPECT_FALSE(found);
}

// The result has three values: 1 for found, 0 for not found and -1 where there is no answer, as
// for the kinds 2 and -1.
TEST_F(Sysfs_Tree, MakersDriverInstances) {
  struct Case {
    int kind;
    int result;
  } cases[] = {{1, 1}, {0, 0}, {2, -1}, {-1, -1}};
  for (const Case& c : cases) EXPECT_EQ(Detect_Minimum_Compatible_Driver(c.kind), c.result) << c.kind;
  // Kind 0 gave 0 a moment ago with the same tree. The simulated instance alone turns the answer
  // to 1, and the list must be emptied again before the wrappers are asked.
  Device_USB_Verification::setSimulatedDriverInstances({"DedudevAzezozed3G"});
  EXPECT_EQ(Detect_Minimum_Compatible_Driver(0), 1);
  Modem_SDK_Driver_Checks checks;
  Device_USB_Verification::setSimulatedDriverInstances({});
  EXPECT_FALSE(checks.Detect_Minimum_Compatible_Corlind_Driver());
  EXPECT_TRUE(checks.Detect_Minimum_Compatible_Sierra_Driver());
  // A lookup that cannot run answers YES through the wrappers.
  Device_USB_Verification::setSysfsRoot(folder.path() + "/nothing");
  EXPECT_EQ(Detect_Minimum_Compatible_Driver(1), -1);
  EXPECT_TRUE(checks.Detect_Minimum_Compatible_Corlind_Driver());
  EXPECT_TRUE(checks.Detect_Minimum_Compatible_Sierra_Driver());
}

// Each port found is described by a base name and a suffix taken from its driver and tty, and the
// name built from these must lead back to the device file.
TEST_F(Sysfs_Tree, ModemSerialPorts) {
  std::vector<fnd::Value> services;
  ASSERT_EQ(Find_BSD_Device_Files(services, "IOModemSerialStreamSync"), 0);
  ASSERT_EQ(services.size(), 2u);
  // ttyACM0 sorts first.
  EXPECT_EQ(services[0], fnd::Value::dictionaryOf({{"IOTTYBaseName", "usbmodem"}, {"IOTTYSuffix", "0"},
                                                   {"IODevicePath", "/dev/ttyACM0"}, {"HiddenPort", true},
                                                   {"Product Name", "Dial Modem"}}));
  EXPECT_EQ(services[1], fnd::Value::dictionaryOf({{"IOTTYBaseName", "sierra"}, {"IOTTYSuffix", "Modem0"},
                                                   {"IODevicePath", "/dev/ttyUSB0"}, {"Product Name", "598U"}}));
  // The part after "cu." is base name and suffix joined: "sierra" and "Modem0" give sierraModem0.
  // A name that matches no port yields no path.
  EXPECT_EQ(Device_USB_Verification::devicePathForMacName("/dev/cu.usbmodem0"), "/dev/ttyACM0");
  EXPECT_EQ(Device_USB_Verification::devicePathForMacName("/dev/cu.sierraModem0"), "/dev/ttyUSB0");
  EXPECT_EQ(Device_USB_Verification::devicePathForMacName("/dev/cu.other"), "");
  EXPECT_EQ(Find_BSD_Device_Files(services, ""), EINVAL);
}

// A Sierra card on the kernel's own layout: two serial interfaces of the sierra driver, each a
// usb-serial port device with its tty below it, the endpoints as folders. However the maker laid out
// the endpoints, the card has one port to dial on and one to name its service by, in that order.
TEST_F(Sysfs_Tree, SierraCardPortsOnTheKernelsLayout) {
  struct Case {
    const char* what;
    std::vector<std::string> diagEndpoints, atEndpoints;
  } const cases[] = {
      {"diagnostic port without control lines", {"81 Bulk", "01 Bulk"}, {"83 Interrupt", "84 Bulk", "03 Bulk"}},
      {"every port with an interrupt endpoint", {"82 Interrupt", "81 Bulk", "01 Bulk"},
       {"83 Interrupt", "84 Bulk", "03 Bulk"}},
      {"no port with an interrupt endpoint", {"81 Bulk", "01 Bulk"}, {"84 Bulk", "03 Bulk"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row rebuilds the tree from nothing at the same path, so the sysfs root set in SetUp
    // stays valid and no endpoint folder of the row before is left over.
    fs::remove_all(root);
    fs::create_directories(usb);
    fs::create_directories(root + "/class/tty");
    device("1-2", "1199", "68a3", {{"product", "USB 306"}});
    kernelInterface("1-2:1.0", "00", c.diagEndpoints);
    kernelInterface("1-2:1.3", "03", c.atEndpoints);
    // Comes after the interfaces because the port folder is created inside them. Interface 00 gets
    // ttyUSB0 and interface 03 gets ttyUSB1.
    serialPort("ttyUSB0", "1-2:1.0");
    serialPort("ttyUSB1", "1-2:1.3");
    std::vector<fnd::Value> services;
    ASSERT_EQ(Find_BSD_Device_Files(services, "IOModemSerialStreamSync"), 0);
    ASSERT_EQ(services.size(), 2u);
    // The same two results are expected in all three rows. The digit of the suffix is that of the
    // tty, so ttyUSB0 becomes Diag0 and ttyUSB1 becomes Modem1.
    EXPECT_EQ(services[0], fnd::Value::dictionaryOf({{"IOTTYBaseName", "sierra"}, {"IOTTYSuffix", "Diag0"},
                                                     {"IODevicePath", "/dev/ttyUSB0"}, {"Product Name", "USB 306"}}));
    EXPECT_EQ(services[1], fnd::Value::dictionaryOf({{"IOTTYBaseName", "sierra"}, {"IOTTYSuffix", "Modem1"},
                                                     {"IODevicePath", "/dev/ttyUSB1"}, {"Product Name", "USB 306"}}));
  }
}

// The conversion works in place. Before it, unit 0 holds a byte count and the raw descriptor
// follows; after it, unit 0 holds the number of characters and the text starts at unit 1.
TEST(USBStringDescriptor, RawDescriptorToResult) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> raw;  // the raw descriptor
    // Includes the two header bytes of the descriptor: 8 gives (8 - 2) / 2 = 3 characters, 7 gives
    // 2 with the odd byte dropped, and a count below 2 must give 0 instead of wrapping round.
    std::uint16_t count;            // unit 0 before the conversion
    std::u16string expected;
  } cases[] = {
      {"three characters", {8, 3, 'A', 0, 'B', 0, 'C', 0}, 8, u"ABC"},
      {"a character above Latin-1", {4, 3, 0xAC, 0x20}, 4, u"\u20AC"},
      {"a descriptor of 2 bytes", {2, 3}, 2, u""},
      {"a byte count below 2", {1}, 1, u""},
      {"an odd byte count drops the half character", {7, 3, 'x', 0, 'y', 0, 'z'}, 7, u"xy"},
  };
  for (const Case& c : cases) {
    std::uint16_t buffer[512] = {};
    buffer[0] = c.count;
    // Copies to byte 2, that is to unit 1, behind the count. The descriptor's own length and type
    // bytes fill that unit, so the conversion has to move the characters down by one.
    std::memcpy(reinterpret_cast<std::uint8_t*>(buffer) + 2, c.raw.data(), c.raw.size());
    Swap_Endian_USB_Payload(buffer);
    EXPECT_EQ(buffer[0], c.expected.size()) << c.what;
    EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(buffer + 1), buffer[0]), c.expected) << c.what;
    // The text is closed by a zero right behind its last character: for "ABC" that is unit 4,
    // where the raw descriptor still had the 'C' before the conversion.
    EXPECT_EQ(buffer[c.expected.size() + 1], 0) << c.what;
  }
  // Without an open device nothing is read.
  std::uint8_t out[64];
  EXPECT_EQ(Get_USB_String_Descriptor(nullptr, 1, out, sizeof out, 0), 0);
}

}  // namespace
