#pragma once
// platform::UsbMonitorUdev: the USB monitor's real source, over libudev. It watches the udev
// monitor (netlink, the events udev has processed) for devices of the "usb" subsystem whose type is
// "usb_device" and reads, for each, the vendor and product ids, the product name, the location ID
// made from the bus number and port path, and the tty nodes below its interfaces. The devices that
// are present when it starts come from an enumeration of the same devices.
//
// An event may be read long after it happened (the loop was busy): the device may be gone, or
// another one may sit at its port. So an arrival is described by the event's own properties
// (PRODUCT, BUSNUM, ID_MODEL_ENC, DEVPATH), and its tty nodes are looked up in sysfs only while
// sysfs still shows that very device (its DEVNUM). A removal no longer has sysfs attributes: its
// description is the one read at arrival (by sysfs path), else the event's properties.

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

  // The description of one device present now, from its sysfs attributes (enumeration).
  static UsbDevice describe(udev* u, udev_device* device);
  // The description of an arrival event, from its properties.
  static UsbDevice describeArrival(udev* u, udev_device* event);

 private:
  static void addTtyNodes(udev* u, udev_device* device, UsbDevice& dev);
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
