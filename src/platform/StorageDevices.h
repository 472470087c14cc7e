#pragma once
// The USB devices' mass-storage volumes and serial ports, and their ejection. The original asked
// the I/O registry and ran the disk utility through a shell; here udev tells which block devices
// and tty nodes sit below a USB device, and ejection is an unmount through the umount2 system
// call followed by the eject ioctl on the device node (no child process, no shell).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct StorageVolume {
  std::string devnode;                  // the whole disk, e.g. /dev/sr0 or /dev/sdb
  std::vector<std::string> partitions;  // its partitions' nodes
  bool ejectable = false;               // removable media
  bool memory_card = false;             // the media's name holds "mmc" (any case)
};

struct UsbStorageDevice {
  std::string syspath;
  uint16_t vendor = 0;
  uint16_t product = 0;
  std::string serial;
  std::string product_name;
  std::string vendor_name;
  std::vector<std::string> serial_ports;  // tty nodes below the device's interfaces, with their links
  std::vector<StorageVolume> volumes;
};

class StorageDevices {
 public:
  virtual ~StorageDevices() = default;
  // Every USB device with the vendor and one of the products.
  virtual std::vector<UsbStorageDevice> devices(uint16_t vendor, const std::vector<uint16_t>& products) = 0;
  // Unmounts every mount of the volume and its partitions, then ejects the media; false when
  // something could not be unmounted or ejected.
  virtual bool eject(const StorageVolume& volume) = 0;

  // The system's: udev, /proc/self/mountinfo, umount2 and the eject ioctl.
  static std::unique_ptr<StorageDevices> system();
};

// Decodes the octal escapes (\040 and the like) of a mountinfo path field.
std::string DecodeMountInfoPath(const std::string& field);
// Mount points, from mountinfo text, whose device number is one of devices ("major:minor").
std::vector<std::string> MountPointsOf(const std::string& mountinfo, const std::vector<std::string>& devices);

}  // namespace platform
