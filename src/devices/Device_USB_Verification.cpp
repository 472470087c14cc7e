#include "devices/Device_USB_Verification.h"

#include <dirent.h>
#include <libusb.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

#include "foundation/Files.h"
#include "foundation/Strings.h"
#include "platform/SerialDeviceNames.h"

namespace devices {
namespace {

std::mutex g_mu;
std::string& rootStore() {
  static auto* r = new std::string("/sys");
  return *r;
}
std::set<std::string>& simulatedDrivers() {
  static auto* s = new std::set<std::string>;
  return *s;
}
std::function<std::vector<fnd::Value>(const std::string&)>& serialSource() {
  static auto* f = new std::function<std::vector<fnd::Value>(const std::string&)>;
  return *f;
}

std::string readAttribute(const std::string& path) {
  fnd::Bytes b;
  if (!fnd::files::readFile(path, b, 4096)) return {};
  std::string s(b.begin(), b.end());
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

std::vector<std::string> entries(const std::string& folder) {
  std::vector<std::string> out;
  DIR* d = ::opendir(folder.c_str());
  if (!d) return out;
  while (dirent* e = ::readdir(d))
    if (e->d_name[0] != '.') out.push_back(e->d_name);
  ::closedir(d);
  std::sort(out.begin(), out.end());
  return out;
}

// The last component of a symbolic link's target ("" when not a link).
std::string linkName(const std::string& path) {
  char buf[PATH_MAX];
  ssize_t n = ::readlink(path.c_str(), buf, sizeof buf - 1);
  if (n <= 0) return {};
  std::string target(buf, static_cast<size_t>(n));
  return target.substr(target.find_last_of('/') + 1);
}

// The USB interface folder a tty hangs below. Its `device` link names the interface itself for
// an ACM port, and the port device below the interface for a usb-serial port
// (".../1-2/1-2:1.3/ttyUSB0"); "" when the tty is not on a USB interface.
std::string interfaceFolderOfTty(const std::string& ttyFolder) {
  char resolved[PATH_MAX];
  if (!::realpath((ttyFolder + "/device").c_str(), resolved)) return {};
  std::string path = resolved;
  for (int up = 0; up < 2; ++up) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return {};
    if (path.find(':', slash) != std::string::npos) return path;
    path.erase(slash);
  }
  return {};
}

std::uint16_t hexAttribute(const std::string& path) {
  return static_cast<std::uint16_t>(std::strtoul(readAttribute(path).c_str(), nullptr, 16));
}

std::string usbDevices() { return Device_USB_Verification::sysfsRoot() + "/bus/usb/devices"; }

// Whether an interface has an interrupt IN endpoint: a serial interface with one reports the
// modem's control lines, which only its AT command (modem) port does.
bool hasInterruptInEndpoint(const std::string& interfaceFolder) {
  for (const std::string& name : entries(interfaceFolder)) {
    if (name.rfind("ep_", 0) != 0) continue;
    const std::string endpoint = interfaceFolder + "/" + name;
    if (readAttribute(endpoint + "/type") == "Interrupt" && readAttribute(endpoint + "/direction") == "in") return true;
  }
  return false;
}

// One serial port of a USB device, as its interface describes it.
struct Serial_Port {
  std::string tty;        // "ttyUSB1"
  std::string deviceDir;  // the USB device's folder
  std::string driver;     // the interface's driver ("sierra", "cdc_acm", "option")
  unsigned interfaceNumber = 0;
  bool vendorSpecific = false;  // class 0xFF
  bool atProtocol = false;      // protocol 1: AT commands (V.250)
  bool interruptIn = false;     // an interrupt IN endpoint: the control lines a modem port reports
  bool modem = false;           // the port the modem dials on
};

// Which of each device's serial ports speak AT commands, from what their interfaces say:
//   - an interface whose protocol is 1 (AT commands) is a modem port;
//   - otherwise, of a device's vendor-specific interfaces, the one modem port is the lowest-numbered
//     interface with an interrupt IN endpoint (the modem's control lines). When the device has
//     several serial interfaces, interface 0 is its maker's diagnostic port (the layout of the
//     Qualcomm-based cards, the Sierra cards among them, where every interface may have such an
//     endpoint), so it is passed over; when none of the others has such an endpoint, the
//     lowest-numbered of them is the modem port.
// So a card never has all its ports named "Diag" (nothing to dial on) or all "Modem" (no port for
// the service's name).
void markModemPorts(std::vector<Serial_Port>& ports) {
  std::map<std::string, std::vector<Serial_Port*>> byDevice;
  for (Serial_Port& port : ports)
    if (port.driver != "cdc_acm") byDevice[port.deviceDir].push_back(&port);
  for (auto& [device, list] : byDevice) {
    bool marked = false;
    for (Serial_Port* port : list)
      if (port->atProtocol) marked = port->modem = true;
    if (marked) continue;
    std::set<unsigned> interfaces;
    for (Serial_Port* port : list) interfaces.insert(port->interfaceNumber);
    const bool skipFirst = interfaces.size() > 1;
    Serial_Port* withLines = nullptr;
    Serial_Port* lowest = nullptr;
    for (Serial_Port* port : list) {
      if (!port->vendorSpecific || (skipFirst && port->interfaceNumber == 0)) continue;
      if (!lowest || port->interfaceNumber < lowest->interfaceNumber) lowest = port;
      if (port->interruptIn && (!withLines || port->interfaceNumber < withLines->interfaceNumber)) withLines = port;
    }
    if (withLines) withLines->modem = true;
    else if (lowest && skipFirst) lowest->modem = true;
  }
}

// USB devices (not interfaces, not root hubs' interfaces) with the pair, in sysfs order.
std::vector<std::string> devicesWithIDs(std::uint16_t vendor, std::uint16_t product) {
  std::vector<std::string> out;
  for (const std::string& name : entries(usbDevices())) {
    if (name.find(':') != std::string::npos) continue;
    const std::string dir = usbDevices() + "/" + name;
    if (!fnd::files::exists(dir + "/idVendor")) continue;
    if (hexAttribute(dir + "/idVendor") == vendor && hexAttribute(dir + "/idProduct") == product) out.push_back(name);
  }
  return out;
}

// The interfaces ("<device>:<config>.<n>") of a device.
std::vector<std::string> interfacesOf(const std::string& device) {
  std::vector<std::string> out;
  for (const std::string& name : entries(usbDevices()))
    if (name.rfind(device + ":", 0) == 0) out.push_back(name);
  return out;
}

// The USB string result of a UTF-8 text.
void fillResult(std::uint16_t* result, const std::string& text) {
  if (!result) return;
  std::memset(result, 0, kUSBStringResultBytes);
  size_t n = 0;
  for (size_t i = 0; i < text.size() && n < 254;) {
    char32_t cp = fnd::nextCodePoint(text, i);
    if (cp >= 0x10000) {
      if (n + 2 > 254) break;
      cp -= 0x10000;
      result[1 + n++] = static_cast<std::uint16_t>(0xD800 + (cp >> 10));
      result[1 + n++] = static_cast<std::uint16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      result[1 + n++] = static_cast<std::uint16_t>(cp);
    }
  }
  result[0] = static_cast<std::uint16_t>(n);
  result[n + 1] = 0;
}

void emptyResult(std::uint16_t* result) {
  if (result) result[0] = result[1] = 0;
}

}  // namespace

int Get_USB_String_Descriptor(libusb_device_handle* device, std::uint8_t index, void* buffer, std::uint16_t maxLength,
                              std::uint16_t languageID) {
  if (!device || !buffer) return 0;
  if (languageID == 0) languageID = 0x0409;
  unsigned char scratch[512] = {};
  const std::uint16_t value = static_cast<std::uint16_t>(0x0300 + index);
  int r = libusb_control_transfer(device, 0x80, 6, value, languageID, scratch, 2, 1000);
  // A short first read of a longer descriptor is what is asked for (the overrun is fine).
  if (r < 0 && r != LIBUSB_ERROR_OVERFLOW) return 0;
  if (scratch[0] == 0) return 0;
  const std::uint16_t length = std::min<std::uint16_t>(scratch[0], maxLength);
  r = libusb_control_transfer(device, 0x80, 6, value, languageID, static_cast<unsigned char*>(buffer), length, 1000);
  return r < 0 ? 0 : r;
}

void Swap_Endian_USB_Payload(std::uint16_t* buffer) {
  if (!buffer) return;
  const unsigned b = buffer[0];
  unsigned m = b < 2 ? b : b - 2;
  if (m > 511) m = 511;
  const unsigned n = m / 2;
  // The raw descriptor starts at byte 2: its length and type bytes are unit 1, the characters
  // follow from unit 2 on.
  const unsigned char* raw = reinterpret_cast<const unsigned char*>(buffer) + 2;
  std::uint16_t chars[256];
  for (unsigned i = 0; i < n; ++i)
    chars[i] = static_cast<std::uint16_t>(raw[2 + 2 * i] | (raw[3 + 2 * i] << 8));  // little-endian on the wire
  buffer[0] = static_cast<std::uint16_t>(n);
  for (unsigned i = 0; i < n; ++i) buffer[1 + i] = chars[i];
  buffer[n + 1] = 0;
}

int Determine_USB_Device_Owned_By_Driver(std::uint16_t vendorID, std::uint16_t productID, bool* claimed,
                                         std::uint16_t* vendorString, std::uint16_t* productString,
                                         std::uint16_t* serialString) {
  if (claimed) *claimed = false;
  emptyResult(vendorString);
  emptyResult(productString);
  emptyResult(serialString);
  if (!fnd::files::isDirectory(usbDevices())) return 0;
  for (const std::string& device : devicesWithIDs(vendorID, productID)) {
    emptyResult(vendorString);
    emptyResult(productString);
    emptyResult(serialString);
    const std::string dir = usbDevices() + "/" + device;
    struct {
      std::uint16_t* out;
      const char* attribute;
    } const strings[] = {{vendorString, "manufacturer"}, {productString, "product"}, {serialString, "serial"}};
    for (const auto& s : strings)
      if (s.out && fnd::files::exists(dir + "/" + s.attribute)) fillResult(s.out, readAttribute(dir + "/" + s.attribute));
    bool held = false;
    for (const std::string& interface : interfacesOf(device)) {
      const std::string driver = linkName(usbDevices() + "/" + interface + "/driver");
      if (!driver.empty() && driver != "usbfs") held = true;
    }
    if (held && claimed) *claimed = true;
  }
  return 1;
}

int Determine_USB_Vendor_Defined_Interface(std::uint16_t vendorID, std::uint16_t productID, bool* found,
                                           std::string* interfacePath) {
  if (found) *found = false;
  if (!fnd::files::isDirectory(usbDevices())) return 0;
  for (const std::string& device : devicesWithIDs(vendorID, productID)) {
    for (const std::string& interface : interfacesOf(device)) {
      const std::string dir = usbDevices() + "/" + interface;
      if (hexAttribute(dir + "/bInterfaceClass") != 0xFF || hexAttribute(dir + "/bInterfaceSubClass") != 0xFF) continue;
      if (!fnd::files::exists(dir + "/bInterfaceNumber")) continue;
      if (found) *found = true;
      if (interfacePath) {
        *interfacePath = dir;
        return 1;
      }
    }
  }
  return 1;
}

int Detect_Minimum_Compatible_Driver(int kind) {
  const char* className = nullptr;
  const char* kernelDriver = nullptr;
  if (kind == 0) {
    className = "DedudevAzezozed3G";
  } else if (kind == 1) {
    className = "SierraPCS";
    kernelDriver = "sierra";
  } else {
    return -1;
  }
  {
    std::lock_guard<std::mutex> lock(g_mu);
    if (simulatedDrivers().count(className)) return 1;
  }
  // Without the kernel's USB tree the lookup cannot run.
  if (!fnd::files::isDirectory(Device_USB_Verification::sysfsRoot() + "/bus/usb")) return -1;
  if (!kernelDriver) return 0;
  const std::string folder = Device_USB_Verification::sysfsRoot() + "/bus/usb/drivers/" + kernelDriver;
  if (!fnd::files::isDirectory(folder)) return 0;
  // A bound interface ("<device>:<config>.<n>") has a USB device as its parent.
  for (const std::string& name : entries(folder))
    if (name.find(':') != std::string::npos && fnd::files::exists(usbDevices() + "/" + name.substr(0, name.find(':')) + "/idVendor"))
      return 1;
  return 0;
}

int Find_BSD_Device_Files(std::vector<fnd::Value>& services, const char* className) {
  services.clear();
  if (!className || !*className) {
    std::printf("IOServiceMatching returned a NULL dictionary.");
    std::fflush(stdout);
    return EINVAL;
  }
  std::function<std::vector<fnd::Value>(const std::string&)> source;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    source = serialSource();
  }
  if (source) {
    services = source(className);
    // The simulated ports stand for their tty nodes too.
    for (const fnd::Value& service : services)
      if (const std::string* node = service["IODevicePath"].string())
        platform::SerialDeviceNames::record(service["IOTTYBaseName"].toString() + service["IOTTYSuffix"].toString(), *node);
    return 0;
  }
  const std::string ttyFolder = Device_USB_Verification::sysfsRoot() + "/class/tty";
  if (!fnd::files::isDirectory(ttyFolder)) {
    std::printf("IOServiceGetMatchingServices returned %d\n", ENOENT);
    std::fflush(stdout);
    return ENOENT;
  }
  // Every tty on a USB interface, with what its interface says of it.
  std::vector<Serial_Port> ports;
  for (const std::string& tty : entries(ttyFolder)) {
    // The tty sits on a USB interface ("<device>:<config>.<n>") of a USB device.
    const std::string interfaceDir = interfaceFolderOfTty(ttyFolder + "/" + tty);
    if (interfaceDir.empty()) continue;
    // The interface's device is its parent folder, or the bus's entry of the name before the colon.
    std::string deviceDir = interfaceDir.substr(0, interfaceDir.find_last_of('/'));
    if (!fnd::files::exists(deviceDir + "/idVendor")) {
      const std::string interface = interfaceDir.substr(interfaceDir.find_last_of('/') + 1);
      deviceDir = usbDevices() + "/" + interface.substr(0, interface.find(':'));
    }
    if (!fnd::files::exists(deviceDir + "/idVendor")) continue;
    Serial_Port port;
    port.tty = tty;
    port.deviceDir = deviceDir;
    port.driver = linkName(interfaceDir + "/driver");
    port.interfaceNumber = hexAttribute(interfaceDir + "/bInterfaceNumber");
    port.vendorSpecific = hexAttribute(interfaceDir + "/bInterfaceClass") == 0xFF;
    port.atProtocol = hexAttribute(interfaceDir + "/bInterfaceProtocol") == 0x01;
    port.interruptIn = hasInterruptInEndpoint(interfaceDir);
    ports.push_back(std::move(port));
  }
  markModemPorts(ports);
  for (const Serial_Port& port : ports) {
    const std::string& tty = port.tty;
    size_t digits = tty.size();
    while (digits > 0 && tty[digits - 1] >= '0' && tty[digits - 1] <= '9') --digits;
    const std::string number = tty.substr(digits);
    const bool acm = port.driver == "cdc_acm";
    std::string base, suffix;
    if (acm) {
      base = "usbmodem";  // the name the modems' ACM ports have on the original platform
      suffix = number;
    } else {
      base = port.driver.empty() ? tty.substr(0, digits) : port.driver;
      suffix = (port.modem ? "Modem" : "Diag") + number;
    }
    fnd::Value service = fnd::Value::dictionaryOf({{"IOTTYBaseName", base},
                                                   {"IOTTYSuffix", suffix},
                                                   {"IODevicePath", "/dev/" + tty}});
    // An ACM port is the modem's one data port: it is reported as the hidden port that carries both
    // the device file and the service's device name.
    if (acm) service.set("HiddenPort", true);
    if (fnd::files::exists(port.deviceDir + "/product")) service.set("Product Name", readAttribute(port.deviceDir + "/product"));
    platform::SerialDeviceNames::record(base + suffix, "/dev/" + tty);
    services.push_back(std::move(service));
  }
  return 0;
}

void Device_USB_Verification::Determine_Device_Owned_By_Driver(std::uint16_t usb_Vendor_Id,
                                                               std::uint16_t usb_Product_Id, bool& device_Claimed) {
  device_Claimed = false;
  Determine_USB_Device_Owned_By_Driver(usb_Vendor_Id, usb_Product_Id, &device_Claimed, nullptr, nullptr, nullptr);
}

void Device_USB_Verification::Determine_Device_Details_And_Ownership(std::uint16_t usb_Vendor_Id,
                                                                     std::uint16_t usb_Product_Id,
                                                                     bool& device_Claimed, std::uint16_t* device_Vendor,
                                                                     std::uint16_t* device_Product,
                                                                     std::uint16_t* device_Serial_Number) {
  for (std::uint16_t* b : {device_Vendor, device_Product, device_Serial_Number})
    if (b) std::memset(b, 0, kUSBStringResultBytes);
  device_Claimed = false;
  Determine_USB_Device_Owned_By_Driver(usb_Vendor_Id, usb_Product_Id, &device_Claimed, device_Vendor, device_Product,
                                       device_Serial_Number);
}

void Device_USB_Verification::Determine_Device_Vendor_Defined_Interface(std::uint16_t usb_Vendor_Id,
                                                                        std::uint16_t usb_Product_Id,
                                                                        bool& usb_Device_Ref_Valid,
                                                                        std::string* usb_Device_Ref) {
  usb_Device_Ref_Valid = false;
  Determine_USB_Vendor_Defined_Interface(usb_Vendor_Id, usb_Product_Id, &usb_Device_Ref_Valid, usb_Device_Ref);
}

void Device_USB_Verification::setSysfsRoot(const std::string& root) {
  std::lock_guard<std::mutex> lock(g_mu);
  rootStore() = root.empty() ? "/sys" : root;
}

std::string Device_USB_Verification::sysfsRoot() {
  std::lock_guard<std::mutex> lock(g_mu);
  return rootStore();
}

void Device_USB_Verification::setSerialServiceSource(
    std::function<std::vector<fnd::Value>(const std::string& className)> source) {
  std::lock_guard<std::mutex> lock(g_mu);
  serialSource() = std::move(source);
}

void Device_USB_Verification::setSimulatedDriverInstances(std::set<std::string> classNames) {
  std::lock_guard<std::mutex> lock(g_mu);
  simulatedDrivers() = std::move(classNames);
}

std::string Device_USB_Verification::devicePathForMacName(const std::string& macPath) {
  return platform::SerialDeviceNames::resolve(macPath);
}

std::string Device_USB_Verification::stringFromResult(const std::uint16_t* result) {
  std::string out;
  if (!result) return out;
  const unsigned n = std::min<unsigned>(result[0], 254);
  for (unsigned i = 1; i <= n; ++i) {
    char32_t cp = result[i];
    if (cp >= 0xD800 && cp < 0xDC00 && i < n && result[i + 1] >= 0xDC00 && result[i + 1] < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (result[i + 1] - 0xDC00);
      ++i;
    }
    fnd::appendUTF8(out, cp);
  }
  return out;
}

}  // namespace devices
