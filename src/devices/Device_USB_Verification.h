#pragma once
// USB and driver checks that the 3G controllers make before they open a modem: whether a driver
// holds the device, its manufacturer, product and serial-number strings, whether it has a
// vendor-defined interface, whether a maker's driver instance sits under a USB device, and which
// serial device files the modems have.
//
// On Linux the I/O registry is the kernel's sysfs: USB devices and their interfaces below
// /sys/bus/usb/devices, drivers below /sys/bus/usb/drivers, tty nodes below /sys/class/tty. The
// kernel has already read the string descriptors (it shows them decoded); they are handed back in
// the layout the callers expect. A device counts as held by a driver when a kernel driver other
// than usbfs is bound to one of its interfaces (opening it for exclusive use would fail).
// Get_USB_String_Descriptor talks to a device opened through libusb.
//
// The sysfs root can be moved (tests use a small fixture tree), and the simulated device world
// registers the makers' driver instances it stands in for (Detect_Minimum_Compatible_Driver).

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "foundation/Value.h"

struct libusb_device_handle;

namespace devices {

// The USB string result: 1024 bytes read as 16-bit units; unit 0 the number of characters n (at
// most 254), units 1..n the UTF-16 code units (little-endian), unit n+1 zero.
constexpr size_t kUSBStringResultBytes = 1024;

// Reads string descriptor `index` of an open device: a first request of 2 bytes, then the whole
// descriptor (at most `maxLength` bytes) into `buffer`. The number of bytes of the second
// transfer; 0 on failure. Language 0 means U.S. English (0x0409).
int Get_USB_String_Descriptor(libusb_device_handle* device, std::uint8_t index, void* buffer, std::uint16_t maxLength,
                              std::uint16_t languageID);
// Turns a buffer whose unit 0 holds a raw descriptor's byte count, and whose following bytes hold
// the raw descriptor, into the USB string result in place.
void Swap_Endian_USB_Payload(std::uint16_t* buffer);
// 1 when the search ran, 0 when it could not be set up. Outputs (each may be null) start empty;
// claimed becomes YES for any held device; the strings are those of the last device visited.
int Determine_USB_Device_Owned_By_Driver(std::uint16_t vendorID, std::uint16_t productID, bool* claimed,
                                         std::uint16_t* vendorString, std::uint16_t* productString,
                                         std::uint16_t* serialString);
// 1 when the search ran. `found` (may be null) becomes YES for an interface of the pair whose class
// and subclass are both 0xFF and that has an interface number; `interfacePath` (may be null)
// receives that interface's sysfs path and stops the search.
int Determine_USB_Vendor_Defined_Interface(std::uint16_t vendorID, std::uint16_t productID, bool* found,
                                           std::string* interfacePath);
// Driver kinds: 0 the Corlind 3G driver ("DedudevAzezozed3G"), 1 the Sierra driver ("SierraPCS",
// the kernel's "sierra" driver). 1 when an instance of the kind's driver sits on a USB device, 0
// when none does, -1 for an invalid kind or a failed lookup.
int Detect_Minimum_Compatible_Driver(int kind);
// The serial services of a class: one property dictionary each ("Product Name", "IOTTYBaseName",
// "IOTTYSuffix", "HiddenPort" where the port is hidden, "IODevicePath" the tty node). 0 on
// success, else an error number (also written to standard output). From sysfs: every tty on a USB
// interface (directly, as an ACM port, or through a usb-serial port device below it); an ACM port
// (driver cdc_acm) is "usbmodem" + its number and hidden (the modem's only data port); another USB
// serial port is its driver's name with "Modem<n>" for the port a device dials on and "Diag<n>"
// otherwise (<n> the tty's number). The dialling port is told by its interface: protocol 1 (AT
// commands); else, of a device's vendor-specific interfaces, the lowest-numbered one with an
// interrupt IN endpoint, interface 0 passed over when the device has several serial interfaces (the
// makers' diagnostic port), and the lowest-numbered other one when none has such an endpoint.
int Find_BSD_Device_Files(std::vector<fnd::Value>& services, const char* className);

class Device_USB_Verification {
 public:
  Device_USB_Verification() = delete;

  static void Determine_Device_Owned_By_Driver(std::uint16_t usb_Vendor_Id, std::uint16_t usb_Product_Id,
                                               bool& device_Claimed);
  static void Determine_Device_Details_And_Ownership(std::uint16_t usb_Vendor_Id, std::uint16_t usb_Product_Id,
                                                     bool& device_Claimed, std::uint16_t* device_Vendor,
                                                     std::uint16_t* device_Product,
                                                     std::uint16_t* device_Serial_Number);
  static void Determine_Device_Vendor_Defined_Interface(std::uint16_t usb_Vendor_Id, std::uint16_t usb_Product_Id,
                                                        bool& usb_Device_Ref_Valid, std::string* usb_Device_Ref);

  // The sysfs root ("/sys" by default).
  static void setSysfsRoot(const std::string& root);
  static std::string sysfsRoot();
  // Driver class names the simulated device world stands in for, each counting as one instance
  // on a USB device.
  static void setSimulatedDriverInstances(std::set<std::string> classNames);
  // Where Find_BSD_Device_Files takes its services from instead of sysfs (the simulated device
  // world's modems); an empty function restores sysfs.
  static void setSerialServiceSource(std::function<std::vector<fnd::Value>(const std::string& className)> source);
  // The tty node of a Mac-style serial path ("/dev/cu.<base><suffix>") or name that
  // Find_BSD_Device_Files has reported (platform::SerialDeviceNames); empty when unknown.
  static std::string devicePathForMacName(const std::string& macPath);
  // The USB string result as UTF-8.
  static std::string stringFromResult(const std::uint16_t* result);
};

}  // namespace devices
