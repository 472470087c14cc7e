#include "platform/UsbMonitorUdev.h"

#include <libudev.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include <fmt/format.h>

#include "foundation/RunLoop.h"

namespace platform {
namespace {

std::string sysattr(udev_device* d, const char* name) {
  const char* v = udev_device_get_sysattr_value(d, name);
  return v ? v : "";
}

std::string property(udev_device* d, const char* name) {
  const char* v = udev_device_get_property_value(d, name);
  return v ? v : "";
}

std::uint16_t hex16(const std::string& text) {
  if (text.empty()) return 0;
  char* end = nullptr;
  unsigned long v = std::strtoul(text.c_str(), &end, 16);
  return static_cast<std::uint16_t>(v & 0xFFFF);
}

unsigned decimal(const std::string& text) {
  if (text.empty()) return 0;
  return static_cast<unsigned>(std::strtoul(text.c_str(), nullptr, 10));
}

bool isUsbDevice(udev_device* d) {
  const char* subsystem = udev_device_get_subsystem(d);
  const char* type = udev_device_get_devtype(d);
  return subsystem && type && std::string(subsystem) == "usb" && std::string(type) == "usb_device";
}

// The last path component of the device path ("1-2.3").
std::string portPath(udev_device* d) {
  const char* sysname = udev_device_get_sysname(d);
  return sysname ? sysname : "";
}

// udev's encoded texts ("ID_MODEL_ENC"): "\xNN" stands for the byte NN.
std::string decodeUdevText(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2])) && std::isxdigit(static_cast<unsigned char>(text[i + 3]))) {
      out += static_cast<char>(std::strtoul(text.substr(i + 2, 2).c_str(), nullptr, 16));
      i += 3;
    } else {
      out += text[i];
    }
  }
  // usb_id pads the text with blanks.
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// What an event itself tells: PRODUCT "vid/pid/bcd" in hexadecimal, BUSNUM, and the product
// name udev read at the event (ID_MODEL_ENC). Whether the event is read at once or long after,
// and whatever sits at that port by then, this is the device the event was about.
UsbDevice describeFromEvent(udev_device* d) {
  UsbDevice dev;
  dev.key = udev_device_get_syspath(d) ? udev_device_get_syspath(d) : "";
  std::string product = property(d, "PRODUCT");
  size_t slash = product.find('/');
  if (slash != std::string::npos) {
    dev.vendorID = hex16(product.substr(0, slash));
    size_t second = product.find('/', slash + 1);
    dev.productID = hex16(product.substr(slash + 1, second == std::string::npos ? std::string::npos : second - slash - 1));
  }
  // A device without a product string gets its product id as ID_MODEL_ENC from udev's usb_id (the
  // same text as ID_MODEL_ID): that is no name, as for a device present at start.
  std::string name = decodeUdevText(property(d, "ID_MODEL_ENC"));
  std::string modelID = property(d, "ID_MODEL_ID");
  if (modelID.empty()) modelID = fmt::format("{:04x}", dev.productID);
  if (!name.empty() && name != modelID) dev.productName = name;
  dev.locationID = UsbMonitor::locationIDFromPath(decimal(property(d, "BUSNUM")), portPath(d));
  return dev;
}

// Whether sysfs still shows the device of the event: the device number the bus gave it at that
// plug-in (a device plugged in again, or another one in its place, gets a new number).
bool stillPresent(udev_device* d) {
  const std::string now = sysattr(d, "devnum");
  const std::string then = property(d, "DEVNUM");
  return !now.empty() && !then.empty() && decimal(now) == decimal(then);
}

}  // namespace

UsbMonitorUdev::UsbMonitorUdev(fnd::RunLoop& loop) : loop_(loop) {}

UsbMonitorUdev::~UsbMonitorUdev() { stop(); }

UsbDevice UsbMonitorUdev::describe(udev* u, udev_device* d) {
  UsbDevice dev;
  dev.key = udev_device_get_syspath(d) ? udev_device_get_syspath(d) : "";
  dev.vendorID = hex16(sysattr(d, "idVendor"));
  dev.productID = hex16(sysattr(d, "idProduct"));
  std::string name = sysattr(d, "product");
  if (!name.empty()) dev.productName = name;
  unsigned bus = decimal(sysattr(d, "busnum"));
  if (bus == 0) bus = decimal(property(d, "BUSNUM"));
  dev.locationID = locationIDFromPath(bus, portPath(d));
  addTtyNodes(u, d, dev);
  return dev;
}

UsbDevice UsbMonitorUdev::describeArrival(udev* u, udev_device* d) {
  UsbDevice dev = describeFromEvent(d);
  // The serial ports can only be looked up in sysfs, and only while the device is still there;
  // so can its product string, which is then read as at start.
  if (stillPresent(d)) {
    addTtyNodes(u, d, dev);
    const char* product = udev_device_get_sysattr_value(d, "product");
    if (product && *product) dev.productName = std::string(product);
    else dev.productName.reset();
  }
  return dev;
}

void UsbMonitorUdev::addTtyNodes(udev* u, udev_device* d, UsbDevice& dev) {
  // The serial ports below the device's interfaces.
  if (udev_enumerate* e = udev_enumerate_new(u)) {
    udev_enumerate_add_match_parent(e, d);
    udev_enumerate_add_match_subsystem(e, "tty");
    udev_enumerate_scan_devices(e);
    udev_list_entry* entry;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(e)) {
      if (udev_device* tty = udev_device_new_from_syspath(u, udev_list_entry_get_name(entry))) {
        if (const char* node = udev_device_get_devnode(tty)) dev.ttyNodes.emplace_back(node);
        udev_device_unref(tty);
      }
    }
    udev_enumerate_unref(e);
    std::sort(dev.ttyNodes.begin(), dev.ttyNodes.end());
  }
}

bool UsbMonitorUdev::start(Handlers handlers) {
  stop();
  handlers_ = std::move(handlers);
  udev_ = udev_new();
  if (!udev_) return false;
  monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
  if (!monitor_ || udev_monitor_filter_add_match_subsystem_devtype(monitor_, "usb", "usb_device") < 0 ||
      udev_monitor_enable_receiving(monitor_) < 0) {
    stop();
    return false;
  }
  int fd = udev_monitor_get_fd(monitor_);
  source_ = loop_.addFdSource(fd, fnd::FdSource::Readable, [this](unsigned) { readEvents(); });
  if (!source_) {
    stop();
    return false;
  }
  running_ = true;
  // The devices already present, after the monitor is armed so that none falls between the two.
  initial_ = loop_.performAfterDelay(0, [this] { reportPresent(); }, fnd::Mode::Common());
  return true;
}

void UsbMonitorUdev::stop() {
  running_ = false;
  if (initial_) initial_->invalidate();
  initial_.reset();
  if (source_) source_->invalidate();
  source_.reset();
  if (monitor_) udev_monitor_unref(monitor_);
  monitor_ = nullptr;
  if (udev_) udev_unref(udev_);
  udev_ = nullptr;
  present_.clear();
}

void UsbMonitorUdev::reportPresent() {
  if (!running_) return;
  Batch batch;
  if (udev_enumerate* e = udev_enumerate_new(udev_)) {
    udev_enumerate_add_match_subsystem(e, "usb");
    udev_enumerate_add_match_property(e, "DEVTYPE", "usb_device");
    udev_enumerate_scan_devices(e);
    udev_list_entry* entry;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(e)) {
      if (udev_device* d = udev_device_new_from_syspath(udev_, udev_list_entry_get_name(entry))) {
        UsbDevice dev = describe(udev_, d);
        if (!present_.count(dev.key)) {
          present_[dev.key] = dev;
          batch.push_back(std::move(dev));
        }
        udev_device_unref(d);
      }
    }
    udev_enumerate_unref(e);
  }
  if (handlers_.appeared) handlers_.appeared(batch);
}

void UsbMonitorUdev::readEvents() {
  // Every event waiting on the socket, one batch each.
  while (running_ && monitor_) {
    udev_device* d = udev_monitor_receive_device(monitor_);
    if (!d) break;
    const char* action = udev_device_get_action(d);
    std::string act = action ? action : "";
    if (isUsbDevice(d)) {
      std::string key = udev_device_get_syspath(d) ? udev_device_get_syspath(d) : "";
      if (act == "add") {
        UsbDevice dev = describeArrival(udev_, d);
        present_[key] = dev;
        udev_device_unref(d);
        if (handlers_.appeared) handlers_.appeared(Batch{dev});
        continue;
      }
      if (act == "remove") {
        UsbDevice dev;
        if (auto it = present_.find(key); it != present_.end()) {
          dev = it->second;
          present_.erase(it);
        } else {
          dev = describeFromEvent(d);
        }
        udev_device_unref(d);
        if (handlers_.disappeared) handlers_.disappeared(Batch{dev});
        continue;
      }
    }
    udev_device_unref(d);
  }
}

}  // namespace platform
