// libusb's functions as the program calls them, reaching the library through an On_Demand_Library:
// the program is not linked against libusb, which is loaded when a string descriptor is first read
// from an opened device (never at a launch).
//
// When the library cannot be opened, or lacks the function, the transfer answers
// LIBUSB_ERROR_NOT_SUPPORTED, the library's answer for what it cannot do on this system: not a
// failure of the device (LIBUSB_ERROR_IO, LIBUSB_ERROR_NO_DEVICE), which would be untrue.

#include <libusb.h>

#include "platform/On_Demand_Library.h"

namespace {

platform::On_Demand_Library& Usb() {
  static platform::On_Demand_Library library("libusb-1.0.so.0");
  return library;
}

}  // namespace

extern "C" {

int LIBUSB_CALL libusb_control_transfer(libusb_device_handle* device, uint8_t request_Type, uint8_t request,
                                        uint16_t value, uint16_t index, unsigned char* data, uint16_t length,
                                        unsigned int timeout) {
  using Transfer = int(LIBUSB_CALL*)(libusb_device_handle*, uint8_t, uint8_t, uint16_t, uint16_t, unsigned char*,
                                     uint16_t, unsigned int);
  static const auto f = Usb().Function_Named<Transfer>("libusb_control_transfer");
  return f ? f(device, request_Type, request, value, index, data, length, timeout) : LIBUSB_ERROR_NOT_SUPPORTED;
}

}  // extern "C"
