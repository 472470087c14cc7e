/*
 * Chooses and builds one of the two USB sources, and turns a sysfs device path into the location
 * number. The choice rests on one environment variable, and an unset or unknown value gives the
 * simulated source.
 */
#include "platform/UsbMonitor.h"

#include <cstdlib>
#include <string_view>

#include "platform/UsbMonitorSimulated.h"
#include "platform/UsbMonitorUdev.h"

namespace platform {

UsbMonitor::Source UsbMonitor::defaultSource() {
  const char* source = std::getenv("AIRDECK_USB_SOURCE");
  return source && std::string_view(source) == "udev" ? Source::Udev : Source::Simulated;
}

std::unique_ptr<UsbMonitor> UsbMonitor::make(Source source, fnd::RunLoop& loop) {
  if (source == Source::Udev) return std::make_unique<UsbMonitorUdev>(loop);
  return std::make_unique<UsbMonitorSimulated>(loop);
}

std::uint32_t UsbMonitor::locationIDFromPath(unsigned busNumber, const std::string& devpath) {
  std::uint32_t location = (busNumber & 0xFF) << 24;
  // "1-2.3": the ports follow the bus and its hyphen, separated by dots.
  size_t dash = devpath.find('-');
  if (dash == std::string::npos) return location;
  std::string ports = devpath.substr(dash + 1);
  // An interface's path ("1-2.3:1.0") is not a device path: its ports end at the colon.
  if (size_t colon = ports.find(':'); colon != std::string::npos) ports.resize(colon);
  // Each port fills four bits from bit 20 downwards. For bus 1 and "1-2.3" the start is
  // 0x01000000, port 2 adds 0x00200000 and port 3 adds 0x00030000, giving 0x01230000. After the
  // sixth port the shift turns negative and the loop ends.
  int shift = 20;
  size_t pos = 0;
  while (pos <= ports.size() && shift >= 0) {
    size_t dot = ports.find('.', pos);
    std::string part = ports.substr(pos, dot == std::string::npos ? std::string::npos : dot - pos);
    if (part.empty()) break;
    unsigned port = static_cast<unsigned>(std::strtoul(part.c_str(), nullptr, 10));
    location |= (port & 0xF) << shift;
    shift -= 4;
    if (dot == std::string::npos) break;
    pos = dot + 1;
  }
  return location;
}

}  // namespace platform
