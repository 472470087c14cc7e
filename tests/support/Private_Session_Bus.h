#pragma once
// A session bus of its own for a test program's desktop: a dbus-daemon started on the session
// configuration, which reports its address once it listens, and is stopped at the end.
//
// A process on an X11 desktop connects to its session bus by itself (the toolkit's accessibility
// bridge, the tray). Where no bus address is named, the bus library forks the process to run
// dbus-launch: that leaves a launcher and a daemon behind every test program, and in a build with
// the address sanitizer a child forked while another thread allocates can stop for good before it
// runs the launcher, holding the test with it. A desktop that names its own bus has neither.

#include <stdlib.h>
#include <sys/types.h>

#include <string>

#include "support/Xvfb_Display.h"

namespace testsupport {

class Private_Session_Bus {
 public:
  Private_Session_Bus() {
    const pid_t pid =
        Spawn_Reporting_Line({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=3"}, address_);
    if (pid == -1) {
      reason_ = "dbus-daemon could not be started or did not report its address (is the dbus package installed?)";
      return;
    }
    pid_ = pid;
  }
  ~Private_Session_Bus() {
    if (pid_ > 0) Stop_Spawned(pid_);
  }
  Private_Session_Bus(const Private_Session_Bus&) = delete;
  Private_Session_Bus& operator=(const Private_Session_Bus&) = delete;

  bool ok() const { return pid_ > 0; }
  const std::string& address() const { return address_; }
  const std::string& reason() const { return reason_; }
  // Names this bus as the process's session bus (DBUS_SESSION_BUS_ADDRESS), for what connects
  // from now on: the process connects to its session bus once.
  void Name_In_Environment() const { ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1); }

 private:
  pid_t pid_ = -1;
  std::string address_, reason_;
};

}  // namespace testsupport
