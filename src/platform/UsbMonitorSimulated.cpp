/*
 * Plays a list of scenario entries as USB arrivals and removals on the run loop. Starting turns
 * the entries into timers; when these fire, they update the map of plugged-in devices and call the
 * handlers, and devices plugged in or pulled out by hand take the same path through posted calls.
 * A shared token, renewed at each start and dropped at each stop, keeps callbacks of an earlier
 * run from acting. The scenario itself is shared by all monitors under a mutex, while a monitor's
 * own state has no lock.
 */
#include "platform/UsbMonitorSimulated.h"

#include <fmt/format.h>

#include <cstdlib>
#include <mutex>

#include "foundation/PropertyList.h"
#include "foundation/RunLoop.h"

namespace platform {
namespace {

struct Scenario {
  std::mutex mu;
  bool loaded = false;
  fnd::Value usbDevices;
};
Scenario& shared() {
  static Scenario* s = new Scenario;
  return *s;
}

}  // namespace

UsbMonitorSimulated::UsbMonitorSimulated(fnd::RunLoop& loop) : loop_(loop) {}

UsbMonitorSimulated::~UsbMonitorSimulated() { stop(); }

void UsbMonitorSimulated::setScenario(const fnd::Value& usbDevices) {
  Scenario& s = shared();
  std::lock_guard<std::mutex> lock(s.mu);
  // A null value clears the flag, which makes the next scenario() call read the environment again.
  s.loaded = !usbDevices.isNull();
  s.usbDevices = usbDevices;
}

fnd::Value UsbMonitorSimulated::scenario() {
  Scenario& s = shared();
  std::lock_guard<std::mutex> lock(s.mu);
  if (!s.loaded) {
    // Set before the file is read, so a missing or unreadable file is not tried again on each
    // call; the list then stays null and no device appears.
    s.loaded = true;
    s.usbDevices = fnd::Value();
    if (const char* path = std::getenv("AIRDECK_SCENARIO"); path && *path) {
      fnd::Value world;
      if (fnd::plist::readFile(path, world).ok) s.usbDevices = world["USB Devices"];
    }
  }
  return s.usbDevices;
}

std::optional<UsbDevice> UsbMonitorSimulated::deviceFromEntry(const fnd::Value& entry, size_t index) {
  auto vendor = entry["Vendor ID"].getInteger();
  auto product = entry["Product ID"].getInteger();
  if (!vendor || !product) return std::nullopt;
  UsbDevice dev;
  dev.vendorID = static_cast<std::uint16_t>(*vendor & 0xFFFF);
  dev.productID = static_cast<std::uint16_t>(*product & 0xFFFF);
  if (const std::string* name = entry["Product Name"].string()) dev.productName = *name;
  // The entry at index 2 gets 0x14020000 by default, and from it the key "simulated-usb-14020000".
  // Entries given the same location share a key and so count as one device.
  dev.locationID = static_cast<std::uint32_t>(
      entry["Location ID"].toInteger(0x14000000 + static_cast<std::int64_t>(index) * 0x10000));
  if (const fnd::Value::Array* ttys = entry["TTY Nodes"].array())
    for (const fnd::Value& t : *ttys)
      if (const std::string* s = t.string()) dev.ttyNodes.push_back(*s);
  dev.simulation = entry["Device"];
  dev.key = fmt::format("simulated-usb-{:08x}", dev.locationID);
  return dev;
}

bool UsbMonitorSimulated::start(Handlers handlers) {
  // Starting again first drops the timers and devices of the previous run.
  stop();
  handlers_ = std::move(handlers);
  running_ = true;
  alive_ = std::make_shared<int>(0);
  // The callbacks hold the token weakly, so it expires as soon as stop() resets it, and they test
  // it before touching the monitor, which may be gone by then.
  std::weak_ptr<int> alive = alive_;
  Batch present;
  const fnd::Value entries = scenario();
  if (const fnd::Value::Array* list = entries.array()) {
    for (size_t i = 0; i < list->size(); ++i) {
      const fnd::Value& entry = (*list)[i];
      auto dev = deviceFromEntry(entry, i);
      if (!dev) continue;
      double in = entry["Plugged In At"].toReal(0);
      if (in <= 0) {
        present.push_back(*dev);
      } else {
        timers_.push_back(loop_.performAfterDelay(in, [this, alive, d = *dev] {
          if (!alive.expired()) arrive(d);
        }, fnd::Mode::Common()));
      }
      if (const fnd::Value* out = entry.find("Unplugged At"); out && out->isNumber()) {
        std::string key = dev->key;
        // A removal is never timed before its arrival: plugged in at 5 and unplugged at 3 leaves
        // at 5.
        timers_.push_back(loop_.performAfterDelay(std::max(out->toReal(0), in), [this, alive, key] {
          if (!alive.expired()) leave(key);
        }, fnd::Mode::Common()));
      }
    }
  }
  // The zero delay moves the first batch out of start(). The handler is called even when the batch
  // is empty, so a listener learns that the initial devices have been reported.
  timers_.push_back(loop_.performAfterDelay(0, [this, alive, present] {
    if (alive.expired() || !running_) return;
    Batch batch;
    for (const UsbDevice& d : present) {
      // A device that is already plugged in, or listed twice, is reported once.
      if (plugged_.count(d.key)) continue;
      plugged_[d.key] = d;
      batch.push_back(d);
    }
    if (handlers_.appeared) handlers_.appeared(batch);
  }, fnd::Mode::Common()));
  return true;
}

// Safe to repeat, and used by both start() and the destructor. Devices still plugged in are
// forgotten without a removal report.
void UsbMonitorSimulated::stop() {
  running_ = false;
  alive_.reset();
  for (auto& t : timers_)
    if (t) t->invalidate();
  timers_.clear();
  plugged_.clear();
}

void UsbMonitorSimulated::plugIn(UsbDevice device) {
  if (device.key.empty()) device.key = fmt::format("simulated-usb-{:08x}", device.locationID);
  // The token is taken at the time of the call, so an event posted before start(), or overtaken by
  // a stop or restart, is dropped.
  std::weak_ptr<int> alive = alive_;
  loop_.post([this, alive, d = std::move(device)] {
    if (!alive.expired()) arrive(d);
  });
}

void UsbMonitorSimulated::pullOut(const std::string& key) {
  std::weak_ptr<int> alive = alive_;
  loop_.post([this, alive, key] {
    if (!alive.expired()) leave(key);
  });
}

std::vector<UsbDevice> UsbMonitorSimulated::pluggedIn() const {
  std::vector<UsbDevice> out;
  for (const auto& [key, d] : plugged_) out.push_back(d);
  return out;
}

void UsbMonitorSimulated::arrive(UsbDevice device) {
  if (!running_ || plugged_.count(device.key)) return;
  // The map is updated before the handler runs, so a handler that asks pluggedIn() already sees
  // the device.
  plugged_[device.key] = device;
  if (handlers_.appeared) handlers_.appeared(Batch{device});
}

void UsbMonitorSimulated::leave(const std::string& key) {
  if (!running_) return;
  auto it = plugged_.find(key);
  if (it == plugged_.end()) return;
  // Copied because the erase destroys the entry, and the handler still needs the device's details.
  UsbDevice d = it->second;
  plugged_.erase(it);
  if (handlers_.disappeared) handlers_.disappeared(Batch{d});
}

}  // namespace platform
