#include "devices/Hardware_Registration_Callbacks.h"

#include <fmt/format.h>

#include <deque>

#include "controller_api/Controller_Services.h"
#include "devices/DeviceManagerDelegate.h"
#include "foundation/RunLoop.h"

namespace devices {

Hardware_Registration_Callbacks::Hardware_Registration_Callbacks(DeviceManagerDelegate* delegate,
                                                                 std::unique_ptr<platform::UsbMonitor> monitor,
                                                                 fnd::RunLoop* loop)
    : _loop(loop ? loop : &fnd::RunLoop::main()), _delegate(delegate), _alive(std::make_shared<int>(0)) {
  _monitor = monitor ? std::move(monitor) : platform::UsbMonitor::make(platform::UsbMonitor::defaultSource(), *_loop);
  Setup_Registration_Callbacks();
}

Hardware_Registration_Callbacks::~Hardware_Registration_Callbacks() {
  _alive.reset();
  if (_monitor) _monitor->stop();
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
    if (alive.expired() || !_delegate) return;
    if (appeared) _delegate->deviceAppeared(params);
    else _delegate->deviceDisappeared(params);
  });
}

void Hardware_Registration_Callbacks::Device_Appeared(const platform::UsbMonitor::Batch& devices) {
  std::deque<fnd::Value> pending;
  for (const platform::UsbDevice& d : devices) {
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
    if (wimax) pending.push_back(std::move(params));
    else pending.push_front(std::move(params));
  }
  for (fnd::Value& params : pending) handOn(true, std::move(params));
}

void Hardware_Registration_Callbacks::Device_Disappeared(const platform::UsbMonitor::Batch& devices) {
  for (const platform::UsbDevice& d : devices) {
    std::uint16_t vendor = d.vendorID, product = d.productID;
    app::Controller_Log(fmt::format("Recognized USB REMOVED,  OS= {:x}, USB Vendor ID = x{:04x}, USB product ID = x{:04x}",
                                    d.locationID, vendor, product));
    if (!_delegate) continue;
    Remap_Vendor(&vendor, &product);
    if (!_delegate->isVenderSupported(vendor, product)) continue;
    handOn(false, fnd::Value::arrayOf({fnd::Value(static_cast<std::int64_t>(vendor)),
                                       fnd::Value(static_cast<std::int64_t>(product)),
                                       fnd::Value(static_cast<std::int64_t>(d.locationID)), fnd::Value(true)}));
  }
}

}  // namespace devices
