/*
 * Walks udev's device tree to describe chosen USB devices with the disks, partitions and tty nodes
 * below them, and takes a volume off the system again. Ejection works from the device nodes
 * gathered in that walk: they are turned into device numbers, the numbers are matched against the
 * kernel's mount table, and the mounts found are removed before the eject request goes to the
 * whole disk. The two text helpers at the top do the mount table's parsing and touch no device.
 */
#include "platform/StorageDevices.h"

#include <fcntl.h>
#include <libudev.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace platform {

std::string DecodeMountInfoPath(const std::string& f) {
  auto octal = [](char c) { return c >= '0' && c <= '7'; };
  std::string out;
  for (size_t i = 0; i < f.size(); ++i) {
    // A backslash counts as an escape only with three octal digits after it; otherwise it is
    // copied as it stands. "\040" gives 0, 4 << 3 and 0, which is 32, a space.
    if (f[i] == '\\' && i + 3 < f.size() && octal(f[i + 1]) && octal(f[i + 2]) &&
        octal(f[i + 3])) {
      out.push_back(static_cast<char>(((f[i + 1] - '0') << 6) | ((f[i + 2] - '0') << 3) | (f[i + 3] - '0')));
      i += 3;
      continue;
    }
    out.push_back(f[i]);
  }
  return out;
}

std::vector<std::string> MountPointsOf(const std::string& mountinfo, const std::vector<std::string>& devices) {
  std::vector<std::string> out;
  std::istringstream in(mountinfo);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string id, parent, devno, root, point;
    // Splitting on blanks works because blanks inside a path are escaped in this table, so the
    // path may be decoded only after the split. Lines with fewer than five fields are skipped.
    if (!(f >> id >> parent >> devno >> root >> point)) continue;
    if (std::find(devices.begin(), devices.end(), devno) != devices.end()) out.push_back(DecodeMountInfoPath(point));
  }
  // Deepest first, so that nested mounts come off before their parents.
  std::sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  return out;
}

namespace {

std::string attr(udev_device* d, const char* name) {
  const char* v = udev_device_get_sysattr_value(d, name);
  return v ? v : "";
}

std::string prop(udev_device* d, const char* name) {
  const char* v = udev_device_get_property_value(d, name);
  return v ? v : "";
}

bool contains_mmc(std::string s) {
  // The cast to unsigned char is needed because tolower is undefined for negative values.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s.find("mmc") != std::string::npos;
}

class SystemStorageDevices : public StorageDevices {
 public:
  std::vector<UsbStorageDevice> devices(uint16_t vendor, const std::vector<uint16_t>& products) override {
    std::vector<UsbStorageDevice> out;
    udev* u = udev_new();
    if (u == nullptr) return out;
    udev_enumerate* e = udev_enumerate_new(u);
    udev_enumerate_add_match_subsystem(e, "usb");
    udev_enumerate_add_match_property(e, "DEVTYPE", "usb_device");
    udev_enumerate_scan_devices(e);
    udev_list_entry* entry;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(e)) {
      udev_device* d = udev_device_new_from_syspath(u, udev_list_entry_get_name(entry));
      if (d == nullptr) continue;
      // Sysfs gives the ids as hexadecimal text without a prefix, so "0a12" is 0x0a12. A missing
      // attribute reads as empty text and becomes 0.
      uint16_t vid = static_cast<uint16_t>(std::strtoul(attr(d, "idVendor").c_str(), nullptr, 16));
      uint16_t pid = static_cast<uint16_t>(std::strtoul(attr(d, "idProduct").c_str(), nullptr, 16));
      if (vid == vendor && std::find(products.begin(), products.end(), pid) != products.end()) {
        UsbStorageDevice dev;
        // The strings are copied here because libudev's own belong to the device object and go
        // with the unref below.
        dev.syspath = udev_device_get_syspath(d);
        dev.vendor = vid;
        dev.product = pid;
        dev.serial = attr(d, "serial");
        dev.product_name = attr(d, "product");
        dev.vendor_name = attr(d, "manufacturer");
        collect_children(u, d, dev);
        out.push_back(std::move(dev));
      }
      udev_device_unref(d);
    }
    udev_enumerate_unref(e);
    udev_unref(u);
    return out;
  }

  bool eject(const StorageVolume& v) override {
    std::vector<std::string> numbers;
    std::vector<std::string> nodes = v.partitions;
    // The whole disk is included because a file system can sit directly on it, without partitions,
    // as on optical media.
    nodes.push_back(v.devnode);
    for (const auto& n : nodes) {
      struct stat st {};
      // Only real block nodes count: lstat does not follow a symbolic link, so a link is passed
      // over, as is a node that has gone.
      if (::lstat(n.c_str(), &st) == 0 && S_ISBLK(st.st_mode))
        numbers.push_back(std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev)));
    }
    if (numbers.empty()) return false;
    std::ifstream f("/proc/self/mountinfo");
    std::stringstream text;
    // The table is read whole before the first unmount, so the list does not shift while mounts
    // are being removed.
    text << f.rdbuf();
    // One failed unmount does not stop the others from being tried, but the media is not ejected
    // while something is still mounted.
    bool ok = true;
    for (const auto& point : MountPointsOf(text.str(), numbers))
      if (::umount2(point.c_str(), UMOUNT_NOFOLLOW) != 0) ok = false;
    if (!ok) return false;
    // O_NONBLOCK lets an optical drive be opened even when it has no readable disc.
    int fd = ::open(v.devnode.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    bool ejected = ::ioctl(fd, CDROMEJECT, 0) == 0;
    ::close(fd);
    return ejected;
  }

 private:
  // Fills in the serial ports and volumes from everything below the USB device. The enumeration
  // also yields the parent itself, which is neither a tty nor a block device and so falls through.
  static void collect_children(udev* u, udev_device* parent, UsbStorageDevice& dev) {
    udev_enumerate* e = udev_enumerate_new(u);
    udev_enumerate_add_match_parent(e, parent);
    udev_enumerate_scan_devices(e);
    udev_list_entry* entry;
    std::vector<StorageVolume> disks;
    // Partitions are held back with their disk's syspath and assigned after the walk, so the
    // result does not depend on whether a disk is listed before its partitions.
    std::vector<std::pair<std::string, std::string>> parts;  // disk syspath, node
    std::vector<std::string> disk_paths;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(e)) {
      udev_device* c = udev_device_new_from_syspath(u, udev_list_entry_get_name(entry));
      if (c == nullptr) continue;
      const char* subsystem = udev_device_get_subsystem(c);
      const char* node = udev_device_get_devnode(c);
      std::string sub = subsystem ? subsystem : "";
      if (sub == "tty" && node) {
        dev.serial_ports.push_back(node);
        // The links to the tty follow its node in the same list, so the port can be matched under
        // either name.
        udev_list_entry* link;
        udev_list_entry_foreach(link, udev_device_get_devlinks_list_entry(c)) {
          dev.serial_ports.push_back(udev_list_entry_get_name(link));
        }
      } else if (sub == "block" && node) {
        std::string type = prop(c, "DEVTYPE");
        if (type == "disk") {
          StorageVolume v;
          v.devnode = node;
          v.ejectable = attr(c, "removable") == "1";
          // The blanks between the parts keep "mmc" from appearing across the join of two names.
          std::string name = prop(c, "ID_MODEL") + " " + prop(c, "ID_NAME") + " " + udev_device_get_sysname(c);
          // A parent is owned by its child in libudev, so it must not be unreferenced here; it
          // goes with c.
          udev_device* scsi = udev_device_get_parent_with_subsystem_devtype(c, "scsi", "scsi_device");
          if (scsi) name += " " + attr(scsi, "model");
          v.memory_card = contains_mmc(name);
          disks.push_back(v);
          disk_paths.push_back(udev_device_get_syspath(c));
        } else if (type == "partition") {
          udev_device* disk = udev_device_get_parent_with_subsystem_devtype(c, "block", "disk");
          if (disk) parts.emplace_back(udev_device_get_syspath(disk), node);
        }
      }
      udev_device_unref(c);
    }
    // disks and disk_paths are filled together, so the same index means the same disk in both.
    for (size_t i = 0; i < disks.size(); ++i)
      for (const auto& p : parts)
        if (p.first == disk_paths[i]) disks[i].partitions.push_back(p.second);
    dev.volumes = std::move(disks);
    udev_enumerate_unref(e);
  }
};

}  // namespace

std::unique_ptr<StorageDevices> StorageDevices::system() { return std::make_unique<SystemStorageDevices>(); }

}  // namespace platform
