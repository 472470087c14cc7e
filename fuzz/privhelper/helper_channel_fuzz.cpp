// The helper channel's framing on the helper's side: platform::helper::readMessage over the bytes
// a client sent (length, XML property list, dictionary root).
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "platform/HelperChannel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int fd = [] {
    fuzzsupport::quietSyslog();
    return ::memfd_create("helper-message", MFD_CLOEXEC);
  }();
  if (fd < 0) return 0;
  if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0) return 0;
  size_t written = 0;
  while (written < size) {
    ssize_t n = ::write(fd, data + written, size - written);
    if (n <= 0) return 0;
    written += static_cast<size_t>(n);
  }
  ::lseek(fd, 0, SEEK_SET);
  fnd::Value message;
  std::string why;
  std::int32_t status = platform::helper::readMessage(fd, message, &why);
  if (status == platform::helper::kStatusOK && !message.isDictionary()) __builtin_trap();
  return 0;
}
