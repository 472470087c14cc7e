#pragma once
// The desktop's session bus, connected on a thread of its own while the launch goes on.
//
// On an X11 desktop the toolkit asks for the session bus on the main thread: its accessibility
// bridge at the first list or text box (the GPS search box of the first frame), its tray icon when
// the status-bar menu is made. Connecting takes milliseconds, and many more on a desktop that names
// no bus address, where the bus library runs dbus-launch to find one. Begun at the start of the
// launch, the connection is there when the main thread asks for it, or the main thread waits only
// for the rest of it; it is the same process-wide connection the toolkit makes itself.

#include <thread>

namespace application {

class Session_Bus_Connection {
 public:
  Session_Bus_Connection() = default;
  Session_Bus_Connection(const Session_Bus_Connection&) = delete;
  Session_Bus_Connection& operator=(const Session_Bus_Connection&) = delete;
  // Waits for a connection still being made.
  ~Session_Bus_Connection();

  // Whether the running toolkit platform asks for the session bus by itself (X11); only then is the
  // connection begun early: elsewhere the program may never need one.
  static bool Toolkit_Uses_Session_Bus();

  // Starts connecting on a thread of its own when the toolkit uses the session bus; answers whether
  // it did (false also when begun before, still under way or made, and, in a build with the
  // address sanitizer, when no bus address is named: see the source).
  bool Begin();
  // Waits until a begun connection is made (or has failed); returns at once when none was begun.
  void Wait();

 private:
  std::thread worker;
  bool begun = false;
};

}  // namespace application
