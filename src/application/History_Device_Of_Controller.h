/*
 * Answers the device history's questions about a controller without keeping that controller alive.
 * The object holds a weak pointer, and the queries go through one private helper that locks it,
 * calls the controller and returns the result, or a fallback when the controller has gone. The
 * fallbacks describe a device that cannot be used: not started, shutting down, not connected, and
 * no texts or numbers.
 */
#pragma once
// History_Device_Of_Controller: a device controller as the device history reads it; empty once the
// controller has gone. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "devices/DeviceController.h"
#include "settings_and_logs/Device_History_Log.h"

namespace application {

class History_Device_Of_Controller : public sal::History_Device {
 public:
  // The controller must already be owned by a shared_ptr; otherwise weak_from_this gives an empty
  // pointer and the device reads as gone from the start.
  explicit History_Device_Of_Controller(devices::DeviceController& device) : device_(device.weak_from_this()) {}
  bool Is_Device_Controller() const override { return !device_.expired(); }
  bool isSDKStarted() const override { return with(false, [](auto& d) { return d.isSDKStarted(); }); }
  // The one fallback that is true: a vanished controller counts as shutting down.
  bool isShuttingDownSDK() const override { return with(true, [](auto& d) { return d.isShuttingDownSDK(); }); }
  std::optional<std::string> manufacturer() const override {
    return with(std::optional<std::string>(), [](auto& d) { return std::optional<std::string>(d.manufacturer()); });
  }
  std::optional<std::string> deviceModel() const override {
    return with(std::optional<std::string>(), [](auto& d) { return d.deviceModel(); });
  }
  std::optional<std::string> firmwareVersion() const override {
    return with(std::optional<std::string>(), [](auto& d) { return std::optional<std::string>(d.firmwareVersion()); });
  }
  std::optional<std::string> PRLVersionAsInteger() const override {
    return with(std::optional<std::string>(), [](auto& d) { return std::optional<std::string>(d.PRLVersionAsInteger()); });
  }
  bool has_Cellular_PRL_Version() const override { return with(false, [](auto& d) { return d.has_Cellular_PRL_Version(); }); }
  std::optional<std::uint32_t> venderID() const override {
    return with(std::optional<std::uint32_t>(), [](auto& d) { return std::optional<std::uint32_t>(d.venderID()); });
  }
  std::optional<std::uint32_t> productID() const override {
    return with(std::optional<std::uint32_t>(), [](auto& d) { return std::optional<std::uint32_t>(d.productID()); });
  }
  std::optional<std::string> getHardwareCatagory() const override {
    return with(std::optional<std::string>(), [](auto& d) { return std::optional<std::string>(d.getHardwareCatagory()); });
  }
  std::optional<std::string> ESN() const override {
    // An empty ESN from a live controller stays a present, empty text; nullopt here means that the
    // controller has gone.
    return with(std::optional<std::string>(), [](auto& d) { return std::optional<std::string>(d.ESN()); });
  }
  std::optional<std::string> imei() const override {
    return with(std::optional<std::string>(), [](auto& d) { return d.imei(); });
  }
  bool isConnected() const override { return with(false, [](auto& d) { return d.isConnected(); }); }
  bool isRoaming() const override { return with(false, [](auto& d) { return d.isRoaming(); }); }

 private:
  // T comes from the fallback, so callers pass a typed empty optional rather than nullopt. The
  // controller's answer is converted to that same type.
  template <typename T, typename F>
  T with(T fallback, F f) const {
    // The locked pointer keeps the controller alive until f returns; testing expired() first would
    // not.
    std::shared_ptr<devices::DeviceController> d = device_.lock();
    return d ? T(f(*d)) : fallback;
  }
  std::weak_ptr<devices::DeviceController> device_;
};

}  // namespace application
