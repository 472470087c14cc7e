#pragma once
// Changing a network interface's MTU. The Linux implementation asks the kernel directly
// (SIOCSIFMTU); no command is looked up on the executable search path.

#include <memory>
#include <string>

namespace platform {

class InterfaceMtu {
 public:
  virtual ~InterfaceMtu() = default;
  // Sets the MTU of interface `name`; 0 on success, else an errno value (EINVAL for a name that
  // is not an interface name).
  virtual int setMtu(const std::string& name, int mtu) = 0;

  // The system's implementation.
  static std::shared_ptr<InterfaceMtu> system();
};

}  // namespace platform
