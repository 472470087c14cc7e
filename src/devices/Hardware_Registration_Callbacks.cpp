/*
 * Turns the batches of a USB monitor into parameter arrays and posts them, one per supported
 * device, to a delegate on the run loop. Construction chooses the loop and the monitor, then arms
 * it with two handlers, one for arrivals and one for removals. Both handlers update the simulated
 * port table, remap the vendor and ask the delegate whether it supports the pair before anything
 * is posted. The port table is shared under a mutex with the serial lookup callback, and a
 * liveness token lets blocks still queued at destruction do nothing.
 */
#include "devices/Hardware_Registration_Callbacks.h"

#include <fmt/format.h>

#include <deque>

#include "controller_api/Controller_Services.h"
#include "devices/DeviceManagerDelegate.h"
#include "devices/Device_USB_Verification.h"
#include "foundation/RunLoop.h"

namespace devices {

Hardware_Registration_Callbacks::Hardware_Registration_Callbacks(DeviceManagerDelegate* delegate,
                                                                 std::unique_ptr<platform::UsbMonitor> monitor,
                                                                 fnd::RunLoop* loop)
    : _loop(loop ? loop : &fnd::RunLoop::main()), _delegate(delegate), _alive(std::make_shared<int>(0)) {
  // The monitor is made in the body, not in the initializer list, because _monitor is declared
  // before _loop and would be initialized while _loop was still unset.
  _monitor = monitor ? std::move(monitor) : platform::UsbMonitor::make(platform::UsbMonitor::defaultSource(), *_loop);
  if (_monitor && _monitor->source() == platform::UsbMonitor::Source::Simulated) {
    _simulatedPorts = std::make_shared<Simulated_Ports>();
    // The installed lookup holds the table weakly: it does not prolong the table's life and
    // returns an empty list once the table is gone.
    std::weak_ptr<Simulated_Ports> ports = _simulatedPorts;
    Device_USB_Verification::setSerialServiceSource([ports](const std::string&) {
      std::vector<fnd::Value> services;
      if (auto shared = ports.lock()) {
        std::lock_guard<std::mutex> lock(shared->mu);
        for (const auto& [key, list] : shared->byDevice) services.insert(services.end(), list.begin(), list.end());
      }
      return services;
    });
  }
  // Arming comes last so that the port table and the lookup exist before a first batch can be
  // recorded.
  Setup_Registration_Callbacks();
}

Hardware_Registration_Callbacks::~Hardware_Registration_Callbacks() {
  // Expiring the token first disarms every block already posted; stopping the monitor then ends
  // the handlers, which hold a plain this.
  _alive.reset();
  if (_monitor) _monitor->stop();
  if (_simulatedPorts) Device_USB_Verification::setSerialServiceSource(nullptr);
}

void Hardware_Registration_Callbacks::rememberSimulatedPorts(const platform::UsbDevice& device, bool present) {
  if (!_simulatedPorts) return;
  std::vector<fnd::Value> ports;
  if (const fnd::Value::Array* list = device.simulation["Serial Ports"].array()) {
    for (const fnd::Value& port : *list) {
      const std::string* base = port["Base Name"].string();
      const std::string* suffix = port["Suffix"].string();
      if (!base || !suffix) continue;
      fnd::Value service = fnd::Value::dictionaryOf({{"IOTTYBaseName", *base}, {"IOTTYSuffix", *suffix}});
      if (device.productName) service.set("Product Name", *device.productName);
      if (const std::string* node = port["Node"].string()) service.set("IODevicePath", *node);
      ports.push_back(std::move(service));
    }
  }
  std::lock_guard<std::mutex> lock(_simulatedPorts->mu);
  // An arrival replaces the device's whole list, so a repeated key leaves no old ports; an arrival
  // without usable ports erases the entry just as a removal does.
  if (present && !ports.empty()) _simulatedPorts->byDevice[device.key] = std::move(ports);
  else _simulatedPorts->byDevice.erase(device.key);
}

bool Hardware_Registration_Callbacks::Setup_Registration_Callbacks() {
  if (!_monitor) return false;
  _armed = _monitor->start({[this](const platform::UsbMonitor::Batch& b) { Device_Appeared(b); },
                            [this](const platform::UsbMonitor::Batch& b) { Device_Disappeared(b); }});
  return _armed;
}

void Hardware_Registration_Callbacks::Remap_Vendor(std::uint16_t* vendor, std::uint16_t* product) {
  if (vendor && product && *vendor == 0x1410 && *product == 0x6021) *vendor = 0x0489;
}

void Hardware_Registration_Callbacks::handOn(bool appeared, fnd::Value params) {
  std::weak_ptr<int> alive = _alive;
  _loop->post([this, alive, appeared, params = std::move(params)] {
    // The token is tested before any member is touched, since this may be gone by now. The
    // delegate is read here, at run time, so a setDelegate() made after the post applies.
    if (alive.expired() || !_delegate) return;
    if (appeared) _delegate->deviceAppeared(params);
    else _delegate->deviceDisappeared(params);
  });
}

void Hardware_Registration_Callbacks::Device_Appeared(const platform::UsbMonitor::Batch& devices) {
  std::deque<fnd::Value> pending;
  for (const platform::UsbDevice& d : devices) {
    // Ports are recorded even for unsupported devices, and before the post, so the delegate can
    // already look them up when its block runs.
    rememberSimulatedPorts(d, true);
    std::uint16_t vendor = d.vendorID, product = d.productID;
    const std::string name = d.productName.value_or("Unknown");
    bool supported = false;
    bool wimax = false;
    if (_delegate) {
      Remap_Vendor(&vendor, &product);
      supported = _delegate->isVenderSupported(vendor, product);
      wimax = supported && _delegate->isVenderWiMAX(vendor);
    }
    // The registry object of the original is the device's location here.
    if (supported && name.size() <= 127) {
      app::Controller_Log(fmt::format(
          "Recognized USB attached,  OS= {:x}, USB Vendor ID = x{:04x}, USB product ID = x{:04x}, model = '{}'",
          d.locationID, vendor, product, name));
    } else {
      app::Controller_Log(fmt::format("Recognized USB attached,  OS= {:x}, USB Vendor ID = x{:04x}, USB product ID = x{:04x}",
                                      d.locationID, vendor, product));
    }
    if (!supported) continue;
    fnd::Value params = fnd::Value::arrayOf({fnd::Value(static_cast<std::int64_t>(vendor)),
                                             fnd::Value(static_cast<std::int64_t>(product)), fnd::Value(name),
                                             fnd::Value(static_cast<std::int64_t>(d.locationID)), fnd::Value(true)});
    // WiMAX goes to the back and the rest to the front: a batch G1, W1, G2, W2 is handed on as G2,
    // G1, W1, W2.
    if (wimax) pending.push_back(std::move(params));
    else pending.push_front(std::move(params));
  }
  for (fnd::Value& params : pending) handOn(true, std::move(params));
}

void Hardware_Registration_Callbacks::Device_Disappeared(const platform::UsbMonitor::Batch& devices) {
  for (const platform::UsbDevice& d : devices) {
    rememberSimulatedPorts(d, false);
    std::uint16_t vendor = d.vendorID, product = d.productID;
    app::Controller_Log(fmt::format("Recognized USB REMOVED,  OS= {:x}, USB Vendor ID = x{:04x}, USB product ID = x{:04x}",
                                    d.locationID, vendor, product));
    if (!_delegate) continue;
    // The same remapping as on arrival makes the removal carry the vendor id the delegate was
    // given then. The log line above still shows the unmapped id.
    Remap_Vendor(&vendor, &product);
    if (!_delegate->isVenderSupported(vendor, product)) continue;
    handOn(false, fnd::Value::arrayOf({fnd::Value(static_cast<std::int64_t>(vendor)),
                                       fnd::Value(static_cast<std::int64_t>(product)),
                                       fnd::Value(static_cast<std::int64_t>(d.locationID)), fnd::Value(true)}));
  }
}

}  // namespace devices
