#pragma once
// X11_Window_Raiser: finds the top-level window of another program by its process id and asks the
// window manager to bring it to the front, the way pagers and task bars do (the window manager's
// client list "_NET_CLIENT_LIST", each window's "_NET_WM_PID", and an "_NET_ACTIVE_WINDOW"
// request). Only an X11 display with a window manager that keeps the client list can answer;
// elsewhere (Wayland, the offscreen platform, no window manager) no window is ever found, because
// a program cannot raise another program's window there.
//
// Main thread only (it uses the connection of the running Qt application).

#include <cstdint>

struct xcb_connection_t;

namespace application {

class X11_Window_Raiser {
 public:
  // `connection` is not owned; nullptr: no X11 display (every look-up fails).
  explicit X11_Window_Raiser(xcb_connection_t* connection) : connection_(connection) {}
  // The X11 connection of the running Qt application; nullptr off X11.
  static xcb_connection_t* Qt_Connection();

  bool Available() const { return connection_ != nullptr; }
  // The managed top-level window of process `pid` (the first in the client list); 0 when none.
  std::uint32_t Find_Window_For_Pid(std::int32_t pid);
  // Asks the window manager to activate `window` (as a pager would); false when the request
  // could not be sent.
  bool Activate_Window(std::uint32_t window);

 private:
  std::uint32_t Atom(const char* name);
  std::uint32_t Root();
  xcb_connection_t* connection_;
};

}  // namespace application
