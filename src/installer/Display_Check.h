#pragma once
// Display_Check: whether the installer's programs can show windows. A display named in the
// environment is not enough: DISPLAY is often inherited where it cannot be opened (a tmux or ssh
// session, root without access to the user's X server), and Qt ends the program when its display
// cannot be opened. So the display is tried first: an X display is connected to (and so
// authorised), a Wayland display's socket is connected to. A Qt platform named explicitly
// (QT_QPA_PLATFORM, e.g. "offscreen") other than xcb or wayland needs no display.

#include <string>

namespace installer {

class Display_Check {
 public:
  Display_Check() = delete;
  // True when a window can be shown: a Qt platform that needs no display, or a display of the
  // environment that opens.
  static bool canShowWindows();
  // Whether the X display `name` (DISPLAY's form, ":0", "host:1.0") accepts a connection.
  static bool xDisplayOpens(const std::string& name);
  // Whether the Wayland display `name` (WAYLAND_DISPLAY's form; relative to XDG_RUNTIME_DIR unless
  // absolute) accepts a connection.
  static bool waylandDisplayOpens(const std::string& name);
};

}  // namespace installer
