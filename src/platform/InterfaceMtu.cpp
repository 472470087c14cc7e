/*
 * Sets an interface's MTU with one ioctl on a short-lived datagram socket, through a single
 * process-wide instance that keeps no state between calls.
 */
#include "platform/InterfaceMtu.h"

#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {
namespace {

class LinuxInterfaceMtu : public InterfaceMtu {
 public:
  int setMtu(const std::string& name, int mtu) override {
    if (name.empty() || name.size() >= IFNAMSIZ || name == "." || name == ".." ||
        name.find_first_of("/ \t\n:") != std::string::npos || mtu <= 0)
      return EINVAL;
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return errno;
    ifreq req{};
    // The name check above limits the copy to 15 characters (IFNAMSIZ is 16), so the zeroed
    // request still ends the name with a null.
    std::memcpy(req.ifr_name, name.c_str(), name.size());
    req.ifr_mtu = mtu;
    int rc = ::ioctl(fd, SIOCSIFMTU, &req);
    // Taken before close(), which may overwrite errno.
    int e = rc == 0 ? 0 : errno;
    ::close(fd);
    return e;
  }
};

}  // namespace

std::shared_ptr<InterfaceMtu> InterfaceMtu::system() {
  static std::shared_ptr<InterfaceMtu> instance = std::make_shared<LinuxInterfaceMtu>();
  return instance;
}

}  // namespace platform
