// The base class's driver lookup, interface node, network information, driver-version test,
// temporary folder and error texts.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "devices/Device_USB_Verification.h"
#include "devices/HardwareDataSourceServices.h"
#include "devices/HardwareNodeServices.h"
#include "foundation/Bundle.h"
#include "foundation/Files.h"
#include "foundation/PropertyList.h"
#include "platform/DynamicStore.h"
#include "platform/NetworkServiceStore.h"
#include "platform/tests/PrivateFolder.h"
#include "settings_and_logs/NQLSettings.h"
#include "support/Device_Controller_Fakes.h"
#include "support/HardwareDataSourceServices_Defaults.h"
#include "support/HardwareNodeServices_Defaults.h"

namespace devices_test {
namespace {

using namespace devices;

// Describes one serial port as the lookup receives it. Base name and suffix together make the
// device name, so "corlind" and "Modem1" become /dev/cu.corlindModem1. The HiddenPort key is left
// out entirely unless asked for.
fnd::Value port(const std::string& product, const std::string& base, const std::string& suffix, bool hidden = false) {
  fnd::Value p = fnd::Value::dictionaryOf({{"Product Name", product}, {"IOTTYBaseName", base}, {"IOTTYSuffix", suffix}});
  if (hidden) p.set("HiddenPort", true);
  return p;
}

// Runs lookups on serial ports that come either from a list given to serve() or from a sysfs tree
// built in the private folder.
class Driver_Lookup : public Device_Controller_Test {
 protected:
  void TearDown() override {
    // The source is static, so without this it would go on answering the lookups of later tests.
    Device_USB_Verification::setSerialServiceSource({});
    Device_Controller_Test::TearDown();
  }
  // The function installed here holds its own copy of the list, so it can be called after the
  // caller's list is gone. It also checks the class name on each lookup.
  void serve(std::vector<fnd::Value> services) {
    Device_USB_Verification::setSerialServiceSource([services](const std::string& className) {
      EXPECT_EQ(className, "IOModemSerialStreamSync");
      return services;
    });
  }
  platformtest::PrivateFolder folder;
};

TEST_F(Driver_Lookup, SerialPortsOfTheModem) {
  // A match yields two names: the path of the modem port, and the bare device name that the
  // network service will carry. In the Corlind case the names share only the beginning "Corlind
  // Wireless ", which is enough, and Modem1 gives the path while Diag0 names the service.
  struct Case {
    const char* what;
    std::string product;
    std::vector<fnd::Value> services;
    // Selects findDriver2(), which compares without regard to case and only over the shorter name:
    // "Dial Modem" has 10 characters, so just the first 10 of "DIAL MODEM 4G" count.
    bool second;  // findDriver2
    // A result of -1 does not mean that nothing was stored. In the last case the path is set and
    // only the name for the service is missing.
    int result;
    std::optional<std::string> path, serviceDevice;
  } cases[] = {
      {"two Corlind names match by their common beginning", "Corlind Wireless USB 3G",
       {port("Corlind Wireless PC Card", "corlind", "Diag0"), port("Corlind Wireless PC Card", "corlind", "Modem1")}, false, 0,
       "/dev/cu.corlindModem1", "corlindDiag0"},
      {"an only port named usbmodem gives both", "Dial Modem", {port("Dial Modem", "usbmodem", "1d11", true)}, false, 0,
       "/dev/cu.usbmodem1d11", "usbmodem1d11"},
      {"after a Modem port only a Pcui port names the service", "Sierra 598U",
       {port("Sierra 598U", "sierra", "Modem0"), port("Sierra 598U", "sierra", "Diag1"), port("Sierra 598U", "sierra", "Pcui2")},
       false, 0, "/dev/cu.sierraModem0", "sierraPcui2"},
      {"a base name ending in -modem is a modem port", "Dial Modem",
       {port("Dial Modem", "dial-modem", "0"), port("Dial Modem", "dial", "1")}, false, 0, "/dev/cu.dial-modem0", "dial1"},
      {"another product matches nothing", "Dial Modem", {port("Other Modem", "usbmodem", "1", true)}, false, -1, std::nullopt,
       std::nullopt},
      {"a port without a product name is passed over", "Dial Modem",
       {fnd::Value::dictionaryOf({{"IOTTYBaseName", "usbmodem"}, {"IOTTYSuffix", "2"}, {"HiddenPort", true}})}, false, -1,
       std::nullopt, std::nullopt},
      {"the second lookup ignores case over the shorter name", "Dial Modem",
       {port("DIAL MODEM 4G", "dial", "Modem0"), port("dial modem 4g", "dial", "Pcui1")}, true, 0, "/dev/cu.dialModem0",
       "dialPcui1"},
      {"the second lookup has no usbmodem rule", "Dial Modem", {port("Dial Modem", "usbmodem", "1d11", true)}, true, -1,
       "/dev/cu.usbmodem1d11", std::nullopt},
  };
  for (const Case& c : cases) {
    // Without a new device the path found by one case would still be there for the next, and the
    // cases that expect none would fail.
    fresh();
    device->setProductName(c.product);
    serve(c.services);
    EXPECT_EQ(c.second ? device->findDriver2() : device->findDriver(), c.result) << c.what;
    EXPECT_EQ(device->driverFilePath(), c.path) << c.what;
    EXPECT_EQ(device->deviceNameForService(), c.serviceDevice) << c.what;
  }
}

TEST_F(Driver_Lookup, ASecondLookupFindsTheKeptUsbmodemPortAgain) {
  // The SDK opened again on the same device (after a firmware update) looks the port up again.
  fresh();
  device->setProductName(std::string("Dial Modem"));
  // This name fits two rules at once, being both a usbmodem port and a port with Modem in its
  // suffix.
  serve({port("Dial Modem", "usbmodem", "Modem1", true)});
  ASSERT_EQ(device->findDriver(), 0);
  // There is deliberately no fresh() in between: the device still holds both names from the first
  // lookup, and they must not keep it from finding the port again.
  EXPECT_EQ(device->findDriver(), 0);
  EXPECT_EQ(device->driverFilePath(), std::optional<std::string>("/dev/cu.usbmodemModem1"));
  EXPECT_EQ(device->deviceNameForService(), std::optional<std::string>("usbmodemModem1"));
}

// sysfs as the kernel lays it out for a Sierra card on the usb-serial "sierra" driver: the
// devices live below /sys/devices, /sys/bus/usb/devices and /sys/class/tty hold links to them,
// each tty's `device` link names the usb-serial port device below its interface, and all three
// interfaces are vendor-specific (class, subclass and protocol 0xFF); only the modem port has an
// interrupt endpoint.
TEST_F(Driver_Lookup, SierraCardOnTheKernelsSysfsLayoutIsFound) {
  namespace fs = std::filesystem;
  const std::string sys = folder.path() + "/sys";
  const std::string usbDevice = sys + "/devices/pci0000:00/0000:00:14.0/usb1/1-2";
  // Creates the folders on the way to the file, so the attributes can be written in any order.
  auto write = [](const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    fnd::files::writeAtomically(path, fnd::Bytes(text.begin(), text.end()));
  };
  // The attributes end in a line feed, as in the kernel's files. The expected product name has
  // none, so the reader has to strip it.
  write(usbDevice + "/idVendor", "1199\n");
  write(usbDevice + "/idProduct", "0301\n");
  write(usbDevice + "/product", "Sierra Wireless 598U\n");
  fs::create_directories(sys + "/bus/usb/devices");
  // The link's target is relative to the folder that holds it: three steps up from bus/usb/devices
  // is the root of this tree.
  fs::create_directory_symlink("../../../devices/pci0000:00/0000:00:14.0/usb1/1-2", sys + "/bus/usb/devices/1-2");
  fs::create_directories(sys + "/bus/usb/drivers/sierra");
  fs::create_directories(sys + "/class/tty");
  // The interface numbers skip 2 on purpose. The port on interface 1.3 must still come out as
  // sierraModem2, so the digit cannot be the interface number.
  struct Port {
    const char* interface;
    const char* tty;
    bool interrupt;
  } ports[] = {{"1-2:1.0", "ttyUSB0", false}, {"1-2:1.1", "ttyUSB1", false}, {"1-2:1.3", "ttyUSB2", true}};
  for (const Port& p : ports) {
    const std::string interface = usbDevice + "/" + p.interface;
    // With the same class, subclass and protocol on all three interfaces, these attributes cannot
    // tell the modem port from the others.
    for (const char* attribute : {"bInterfaceClass", "bInterfaceSubClass", "bInterfaceProtocol"})
      write(interface + "/" + attribute, "ff\n");
    // Every port gets this bulk endpoint, so having an endpoint at all proves nothing. The
    // interrupt endpoint below is the only difference.
    write(interface + "/ep_82/type", "Bulk\n");
    write(interface + "/ep_82/direction", "in\n");
    if (p.interrupt) {
      write(interface + "/ep_81/type", "Interrupt\n");
      write(interface + "/ep_81/direction", "in\n");
    }
    // Six steps up lead from the interface folder through 1-2, usb1, the two PCI folders and
    // devices to the root. The last part of the target names the driver.
    fs::create_directory_symlink("../../../../../../bus/usb/drivers/sierra", interface + "/driver");
    const std::string port = interface + "/" + p.tty;
    fs::create_directories(port + "/tty/" + p.tty);
    // Three steps up from the tty's own folder is the interface folder, so the link leads back to
    // the port folder of the same name.
    fs::create_directory_symlink("../../../" + std::string(p.tty), port + "/tty/" + p.tty + "/device");
    fs::create_directory_symlink("../../devices/pci0000:00/0000:00:14.0/usb1/1-2/" + std::string(p.interface) + "/" +
                                     p.tty + "/tty/" + p.tty,
                                 sys + "/class/tty/" + p.tty);
  }
  // Static like the serial source, and set back at the end of the test so that later lookups do
  // not read this tree.
  Device_USB_Verification::setSysfsRoot(sys);
  std::vector<fnd::Value> services;
  // Asks for the ports directly first, so a failure here points to reading the tree and a later
  // one to the matching in findDriver().
  ASSERT_EQ(Find_BSD_Device_Files(services, "IOModemSerialStreamSync"), 0);
  std::vector<std::string> names;
  for (const fnd::Value& service : services)
    names.push_back(service["IOTTYBaseName"].toString() + service["IOTTYSuffix"].toString() + " " +
                    service["IODevicePath"].toString() + " " + service["Product Name"].toString());
  EXPECT_EQ(names, (std::vector<std::string>{"sierraDiag0 /dev/ttyUSB0 Sierra Wireless 598U",
                                             "sierraDiag1 /dev/ttyUSB1 Sierra Wireless 598U",
                                             "sierraModem2 /dev/ttyUSB2 Sierra Wireless 598U"}));
  fresh();
  device->setProductName(std::string("Sierra Wireless 598U"));
  // Uses the same tree through the device. The modem port gives the path, and of the two Diag
  // ports the first one names the service.
  EXPECT_EQ(device->findDriver(), 0);
  EXPECT_EQ(device->driverFilePath(), "/dev/cu.sierraModem2");
  EXPECT_EQ(device->deviceNameForService(), "sierraDiag0");
  // The cu. name is only an alias. This turns it back into the device node that can be opened on
  // Linux.
  EXPECT_EQ(Device_USB_Verification::devicePathForMacName("/dev/cu.sierraModem2"), "/dev/ttyUSB2");
  Device_USB_Verification::setSysfsRoot("");
}

TEST_F(Driver_Lookup, ASysfsWithoutTtysIsAnError) {
  // The folder is never created, so reading the ports fails with error 2. The lookup logs that
  // number and itself returns -1.
  Device_USB_Verification::setSysfsRoot(folder.path() + "/no-sysfs");
  EXPECT_EQ(device->findDriver(), -1);
  EXPECT_TRUE(controller.logged("Find_BSD_Device_Files error: 2"));
  Device_USB_Verification::setSysfsRoot("");
}

TEST_F(Driver_Lookup, DriverVersions) {
  // Versions are compared number by number and missing parts count as 0. So 3.1.10 passes against
  // 3.1.9, which a comparison as text would refuse, "3.0" is taken as 3.0.0, and "4" beats 3.9.9
  // on its first part.
  struct Case {
    const char* version;
    int a, b, c;
    bool newEnough;
    const char* logged;
  } cases[] = {
      {"v3.1.10", 3, 1, 9, true, nullptr},
      {"3.0", 3, 1, 0, false, "Driver Version Too Old: 3.0.0"},
      {"4", 3, 9, 9, true, nullptr},
      {"3.1", 3, 1, 0, true, nullptr},
      {"3.1", 3, 1, 1, false, "Driver Version Too Old: 3.1.0"},
      {"2.9.99", 3, 0, 0, false, "Driver Version Too Old: 2.9.99"},
  };
  for (const Case& c : cases) {
    controller.log.clear();
    EXPECT_EQ(device->isDriverVersionNewEnough(c.version, c.a, c.b, c.c), c.newEnough) << c.version;
    // All cases share one device, so the "Unknown" after a refused version also shows that the
    // version accepted before it was dropped. An accepted version is kept as given, with its
    // leading "v".
    EXPECT_EQ(device->driverVersion(), c.newEnough ? c.version : "Unknown") << c.version;
    if (c.logged) EXPECT_TRUE(controller.logged(c.logged)) << c.version;
  }
}

TEST_F(Driver_Lookup, TemporaryFolder) {
  ::setenv("TMPDIR", (folder.path() + "/missing").c_str(), 1);
  EXPECT_EQ(device->getTMPDIR(), "/var/tmp/");
  // The fallback is also written back to the environment, so code that reads TMPDIR itself gets
  // the same folder.
  EXPECT_STREQ(::getenv("TMPDIR"), "/var/tmp/");
  EXPECT_TRUE(controller.logged("TMPDIR: NONE, Setting To Valid Path"));
  ::setenv("TMPDIR", folder.tmp().c_str(), 1);
  // A folder that exists is returned unchanged, without a slash added to it.
  EXPECT_EQ(device->getTMPDIR(), folder.tmp());
}

TEST_F(Driver_Lookup, ErrorTexts) {
  // Several codes share one message, for example 64 and 129. Codes without a message of their own,
  // such as 0 and 500, get 3813.
  struct Case {
    int code;
    int number;
  } numbers[] = {{64, 387}, {129, 387}, {66, 389}, {141, 389}, {67, 381}, {69, 384}, {70, 3811}, {139, 3811},
                 {75, 3812}, {138, 3812}, {80, 386}, {88, 386}, {97, 3810}, {131, 382}, {133, 383}, {136, 388},
                 {204, 4204}, {500, 3813}, {0, 3813}};
  for (const Case& c : numbers) EXPECT_EQ(DeviceController::messageNumberForErrorCode(c.code), c.number) << c.code;

  const std::string bundle = folder.path() + "/Texts.app";
  std::filesystem::create_directories(bundle + "/Contents/Resources/en.lproj");
  fnd::plist::writeFile(bundle + "/Contents/Info.plist",
                        fnd::Value::dictionaryOf({{"CFBundleIdentifier", "org.airdeck.texts"},
                                                  {"CFBundleExecutable", "airdeck"},
                                                  {"ZV_VenderName", "Ostrowave"},
                                                  {"ZV_VenderSupportPhoneNumber", "555-0100"}}));
  // Only two messages are defined, so that the lookup of any other number can show what happens to
  // a missing text.
  const std::string strings =
      "\"Error_Message_381\" = \"Call %VN at %VPN for %UN (%AN)\";\n\"Status_Message_4204\" = \"Plain text\";\n";
  fnd::files::writeAtomically(bundle + "/Contents/Resources/en.lproj/InfoPlist.strings",
                              fnd::Bytes(strings.begin(), strings.end()));
  // Chosen before the bundle is set, so that its texts are looked up in en.lproj.
  fnd::Bundle::setPreferredLanguages({"en"});
  fnd::Bundle::setMainBundlePath(bundle);
  // Code 67 becomes message 381, which is put into the key in place of %d. In the text, %VN and
  // %VPN come from the bundle's vendor entries and %AN from its executable, while %UN reads
  // "Unknown" here.
  EXPECT_EQ(device->errorMessageForErrorCode(67, "Error_Message_%d"), "Call Ostrowave at 555-0100 for Unknown (airdeck)");
  EXPECT_EQ(device->errorMessageForErrorCode(204, "Status_Message_%d"), "Plain text");
  // Code 500 leads to Error_Message_3813, which the strings file does not have.
  EXPECT_EQ(device->errorMessageForErrorCode(500, "Error_Message_%d"), "No translation");
  fnd::Bundle::setMainBundlePath("");
  fnd::Bundle::setPreferredLanguages({});
}

TEST_F(Driver_Lookup, NetworkUtilities) {
  // The highest byte comes first: 0x0A is 10 and the last byte is 1.
  EXPECT_EQ(DeviceController::makeDottedQuad(0x0A000001u), "10.0.0.1");
  EXPECT_EQ(DeviceController::makeDottedQuad(0xC0A8FFFEu), "192.168.255.254");
  // The loopback interface has an address of zeros, which is still an answer. An interface that
  // does not exist gives no value at all.
  EXPECT_EQ(DeviceController::readMACAddress("lo"), "00-00-00-00-00-00");
  EXPECT_EQ(DeviceController::readMACAddress("no-such-if0"), std::nullopt);
}

// The dialled service's running state and setup, read from the dynamic store.
TEST_F(Driver_Lookup, NetworkInformationOfTheDialledService) {
  platform::NetworkServiceStore store;
  std::string id;
  ASSERT_EQ(store.newService(platformtest::modemDescription("Info", "ttyUSB0"), id, "test"), 0);
  // These entities are the service's setup, while the values under State: below describe it
  // running. The SMB entries differ between the two, so the result shows which one was read.
  store.setEntity(id, "Proxies", fnd::Value::dictionaryOf({{"HTTPSEnable", 1}}));
  store.setEntity(id, "IPv4", fnd::Value::dictionaryOf({{"ConfigMethod", "PPP"}}));
  store.setEntity(id, "SMB", fnd::Value::dictionaryOf({{"Workgroup", "SETUPGROUP"}, {"WINSAddresses", fnd::Value::arrayOf({"10.5.5.5"})}}));
  auto states = platform::DynamicStore::create("info-test");
  const std::string base = "State:/Network/Service/" + id;
  states->setValue(base + "/IPv4", fnd::Value::dictionaryOf({{"Addresses", fnd::Value::arrayOf({"10.7.0.2"})}, {"Router", "10.7.0.1"}}));
  states->setValue(base + "/DNS", fnd::Value::dictionaryOf({{"ServerAddresses", fnd::Value::arrayOf({"10.7.0.53", "10.7.0.54", "10.7.0.55"})}}));
  // The server address is stored as four raw bytes, not as text, and has to come out as 10.7.0.9.
  states->setValue(base + "/DHCP", fnd::Value::dictionaryOf({{"Option_54", fnd::Bytes{10, 7, 0, 9}}}));
  states->setValue(base + "/SMB", fnd::Value::dictionaryOf({{"Workgroup", "STATEGROUP"}, {"WINSAddresses", fnd::Value::arrayOf({"10.6.6.6", "10.6.6.7"})}}));

  // Names the service for the read calls below, so it has to come before them.
  device->setServiceToDial(id);
  device->readNetworkAddresses();
  device->readProxies();
  device->readSMB();
  device->readConfigMethod();
  // The proxy flag and the configuration method can be read while not connected, unlike the
  // addresses.
  EXPECT_TRUE(device->usingProxies());
  EXPECT_EQ(device->configMethod(), "PPP");
  // Nothing is shown while not connected.
  EXPECT_EQ(device->getIPAddress(), "");
  EXPECT_EQ(device->getDHCPServer(), "");
  EXPECT_EQ(device->getWorkgroup(), std::nullopt);
  // Nothing is read again after this. The values were already kept, and the getters held them back
  // until the device was connected.
  device->setConnected(true);
  EXPECT_EQ(device->getIPAddress(), "10.7.0.2");
  EXPECT_EQ(device->getGatewayAddress(), "10.7.0.1");
  // Three servers are stored and only the first two are shown.
  EXPECT_EQ(device->getDNSServerAddresses(), "10.7.0.53, 10.7.0.54");
  EXPECT_EQ(device->getDHCPServer(), "10.7.0.9");
  EXPECT_EQ(device->getWINS(), "10.6.6.6, 10.6.6.7");
  // The running state wins over the setup as long as it exists.
  EXPECT_EQ(device->getWorkgroup(), "STATEGROUP");
  // Without SMB state the setup is read.
  states->removeValue(base + "/SMB");
  // The group and addresses are kept from the last read, so the removal shows only after reading
  // again.
  device->readSMB();
  EXPECT_EQ(device->getWorkgroup(), "SETUPGROUP");
  EXPECT_EQ(device->getWINS(), "10.5.5.5");
  EXPECT_EQ(device->readDeviceNameFromNetworkService(id), "ttyUSB0");
  EXPECT_EQ(device->readDeviceNameFromNetworkService("NO-SUCH"), std::nullopt);
  // The SMB entry is already gone, so these three are what is left of the state this test
  // published.
  for (const char* e : {"IPv4", "DNS", "DHCP"}) states->removeValue(base + "/" + e);
}

// A tree that records what is added and answers lookups by key.
class Recording_Tree : public HardwareDataSourceServices_Defaults {
 public:
  // Remembers the controller it was given, which starts as null, so a test can tell whether the
  // device attached itself to the node.
  struct Node : HardwareNodeServices_Defaults {
    DeviceController* controller = nullptr;
    void setItemDeviceController(DeviceController* c) override { controller = c; }
  };
  std::vector<fnd::Value> added;
  // Filled together with the list of nodes, so the same index in both belongs to one call.
  std::vector<DeviceController*> addedControllers;
  // A map keeps its elements in place when others are added, so the node pointers handed out by
  // the lookup stay valid.
  std::map<std::string, Node> nodes;  // "<key>|<category>"
  HardwareNodeServices* getNodeForInterfaceKey(const std::string& key, const std::string& catagory) override {
    auto it = nodes.find(key + "|" + catagory);
    return it == nodes.end() ? nullptr : &it->second;
  }
  void addNode(const fnd::Value& node, DeviceController* c) override {
    added.push_back(node);
    addedControllers.push_back(c);
  }
};

TEST_F(Driver_Lookup, InterfaceNodeOfTheDevice) {
  Recording_Tree tree;
  HardwareDataSourceServices::setShared(&tree);
  // The two kinds of modem give different nodes: the 3G modem has a PPPSerial subtype and its
  // product name, the WiMAX modem is Ethernet with an empty name. The "No" saved under the product
  // name turns up as Enabled.
  struct Case {
    const char* what;
    std::string catagory;
    fnd::Value inUseSetting;
    fnd::Value expected;
  } cases[] = {
      {"a 3G modem", kCatagoryCDMA, fnd::Value(),
       fnd::Value::dictionaryOf({{"Attached", "Yes"}, {"Referenced", "Yes"}, {"Current Device", "Yes"}, {"Hardware", kCatagoryCDMA},
                                 {"SubType", "PPPSerial"}, {"Type", "PPP"}, {"UserDefinedName", "Test Modem"}, {"Enabled", "Yes"},
                                 {"In Use", "Yes"}, {"Interface Key", "Unknown"}})},
      {"a WiMAX modem, marked by the in-use setting", kCatagoryWiMAX,
       fnd::Value::dictionaryOf({{"Test Modem", "No"}}),
       fnd::Value::dictionaryOf({{"Attached", "Yes"}, {"Referenced", "Yes"}, {"Current Device", "Yes"}, {"Hardware", kCatagoryWiMAX},
                                 {"Type", "Ethernet"}, {"UserDefinedName", ""}, {"Enabled", "No"}, {"In Use", "Yes"},
                                 {"Interface Key", "Unknown"}})},
  };
  for (const Case& c : cases) {
    tree.added.clear();
    device->catagory = c.catagory;
    // Written for every case, also when null, so the setting of one case cannot reach the next.
    sal::NQLSettings::saveDictionary(c.inUseSetting, "In Use Interfaces");
    device->createHardwareNodeIfNeeded(true);
    ASSERT_EQ(tree.added.size(), 1u) << c.what;
    EXPECT_EQ(tree.added[0], c.expected) << c.what;
    EXPECT_EQ(tree.addedControllers[0], device.get()) << c.what;
  }
  // With a saved service whose node is in the tree, nothing is added and the node is found.
  device->catagory = kCatagoryCDMA;
  // The ID is saved in two preference domains, so the device finds it in either of them.
  fnd::UserDefaults::setValueForKeyInDomain("Test Modem", fnd::Value("SVC-9"), "org.airdeck.devices-test");
  fnd::UserDefaults::setValueForKeyInDomain("Test Modem", fnd::Value("SVC-9"), "com.ostrowave.cell.mac.faroline.connectionmanager");
  // The index operator alone creates the entry. Its key joins the service's IPv4 state key and the
  // category with a bar, exactly as the lookup above builds it.
  tree.nodes["State:/Network/Service/SVC-9/IPv4|CDMA Devices"];
  tree.added.clear();
  device->createHardwareNodeIfNeeded(false);
  EXPECT_TRUE(tree.added.empty());
  HardwareNodeServices* node = device->getNodeForDevice();
  ASSERT_NE(node, nullptr);
  // The cast is valid because this tree hands out no other kind of node. The controller was null
  // when the entry was made, so the device must have set it since.
  EXPECT_EQ(static_cast<Recording_Tree::Node*>(node)->controller, device.get());
  // The tree is local to this test, so the shared pointer is cleared before it goes. The last
  // check then shows that a device without a tree has no node.
  HardwareDataSourceServices::setShared(nullptr);
  EXPECT_EQ(device->getNodeForDevice(), nullptr);
}

}  // namespace
}  // namespace devices_test
