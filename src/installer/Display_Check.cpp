/*
 * Finds out whether a window could be shown by connecting to the display that the environment
 * names and closing the connection again. canShowWindows() uses QT_QPA_PLATFORM to choose what to
 * probe, Wayland before X. An unset variable reads as empty, which the probes treat as no display.
 */
#include "installer/Display_Check.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace installer {
namespace {

std::string variable(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

}  // namespace

bool Display_Check::xDisplayOpens(const std::string& name) {
  if (name.empty()) return false;
  xcb_connection_t* c = xcb_connect(name.c_str(), nullptr);
  // xcb_connect reports failure through a connection object in an error state, so the pointer
  // alone proves nothing, and that object has to be disconnected too.
  const bool opens = c && xcb_connection_has_error(c) == 0;
  if (c) xcb_disconnect(c);
  return opens;
}

bool Display_Check::waylandDisplayOpens(const std::string& name) {
  if (name.empty()) return false;
  std::string path = name;
  if (name[0] != '/') {
    const std::string runtime = variable("XDG_RUNTIME_DIR");
    if (runtime.empty()) return false;
    path = runtime + "/" + name;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // A path as long as sun_path is refused as well, since the copy below includes the terminating
  // zero.
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool opens = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return opens;
}

bool Display_Check::canShowWindows() {
  const std::string platform = variable("QT_QPA_PLATFORM");
  // rfind at position 0 is a prefix test, so "wayland-egl" counts as Wayland. An empty setting
  // enables both probes.
  const bool x = platform.empty() || platform.rfind("xcb", 0) == 0;
  const bool wayland = platform.empty() || platform.rfind("wayland", 0) == 0;
  if (!x && !wayland) return true;  // "offscreen", "vnc", ...: no display to open
  if (wayland && waylandDisplayOpens(variable("WAYLAND_DISPLAY"))) return true;
  return x && xDisplayOpens(variable("DISPLAY"));
}

}  // namespace installer
