// A storage lookup that answers from a list and records what it was asked to eject.
#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/StorageDevices.h"

namespace mktest {

// One mutex guards the list and both records, and the getters return copies, so a test can look
// while another thread queries or ejects.
class Recording_Storage : public platform::StorageDevices {
 public:
  void set(std::vector<platform::UsbStorageDevice> devices) {
    std::lock_guard<std::mutex> g(mu_);
    devices_ = std::move(devices);
  }
  std::vector<platform::UsbStorageDevice> devices(uint16_t vendor, const std::vector<uint16_t>& products) override {
    std::lock_guard<std::mutex> g(mu_);
    queries_.emplace_back(vendor, products);
    std::vector<platform::UsbStorageDevice> out;
    // A device comes back once for each equal entry in products, in the order of the stored list;
    // nothing on the list is removed by an eject.
    for (const auto& d : devices_)
      for (uint16_t p : products)
        if (d.vendor == vendor && d.product == p) out.push_back(d);
    return out;
  }
  bool eject(const platform::StorageVolume& v) override {
    std::lock_guard<std::mutex> g(mu_);
    ejected_.push_back(v.devnode);
    return true;
  }
  std::vector<std::string> ejected() {
    std::lock_guard<std::mutex> g(mu_);
    return ejected_;
  }
  std::vector<std::pair<uint16_t, std::vector<uint16_t>>> queries() {
    std::lock_guard<std::mutex> g(mu_);
    return queries_;
  }
  // Forgets what was asked but keeps the device list, so a test can start a second phase with the
  // same devices.
  void clear() {
    std::lock_guard<std::mutex> g(mu_);
    ejected_.clear();
    queries_.clear();
  }

 private:
  std::mutex mu_;
  std::vector<platform::UsbStorageDevice> devices_;
  std::vector<std::string> ejected_;
  std::vector<std::pair<uint16_t, std::vector<uint16_t>>> queries_;
};

}  // namespace mktest
