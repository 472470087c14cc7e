#pragma once
// platform::UsbMonitorUdev: the USB monitor's real source, over libudev. It watches the udev
// monitor (netlink, the events udev has processed) for devices of the "usb" subsystem whose type is
// "usb_device" and reads, for each, the vendor and product ids, the product name, the location ID
// made from the bus number and port path, and the tty nodes below its interfaces. The devices that
// are present when it starts come from an enumeration of the same devices.
//
// A removal no longer has sysfs attributes: its description is the one read at arrival (by sysfs
// path), else the event's PRODUCT, BUSNUM and DEVPATH properties.

#include <map>
#include <memory>
#include <string>

#include "platform/UsbMonitor.h"

struct udev;
struct udev_monitor;
struct udev_device;

namespace fnd {
class FdSource;
class Timer;
}  // namespace fnd

namespace platform {

class UsbMonitorUdev : public UsbMonitor {
 public:
  explicit UsbMonitorUdev(fnd::RunLoop& loop);
  ~UsbMonitorUdev() override;

  Source source() const override { return Source::Udev; }
  bool start(Handlers handlers) override;
  void stop() override;

  // The description of one udev device (an arrival's attributes).
  static UsbDevice describe(udev* u, udev_device* device);

 private:
  void readEvents();
  void reportPresent();

  fnd::RunLoop& loop_;
  Handlers handlers_;
  udev* udev_ = nullptr;
  udev_monitor* monitor_ = nullptr;
  std::shared_ptr<fnd::FdSource> source_;
  std::shared_ptr<fnd::Timer> initial_;
  std::map<std::string, UsbDevice> present_;  // by sysfs path
  bool running_ = false;
};

}  // namespace platform
