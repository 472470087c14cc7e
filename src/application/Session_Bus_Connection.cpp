#include "application/Session_Bus_Connection.h"

#include <cstdlib>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QGuiApplication>
#include <system_error>

namespace application {

Session_Bus_Connection::~Session_Bus_Connection() { Wait(); }

bool Session_Bus_Connection::Toolkit_Uses_Session_Bus() {
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) && QGuiApplication::platformName() == QLatin1String("xcb");
}

bool Session_Bus_Connection::Begin() {
  if (begun || !Toolkit_Uses_Session_Bus()) return false;
#if defined(__SANITIZE_ADDRESS__)
  // Without a bus address the bus library forks the process to run dbus-launch. In a build with
  // the address sanitizer a process forked while another thread allocates can stop for good in the
  // sanitizer's allocator lock before it runs the program, and the launch with it: such a build
  // leaves that case to the toolkit's own connection, asked with the main thread waiting for it.
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (!address || !*address) return false;
#endif
  try {
    // The bus library keeps the connection for the process; this thread only makes it.
    worker = std::thread([] { (void)QDBusConnection::sessionBus(); });
  } catch (const std::system_error&) {
    return false;  // no thread: the toolkit connects when it asks, as without this
  }
  begun = true;
  return true;
}

void Session_Bus_Connection::Wait() {
  if (worker.joinable()) worker.join();
}

}  // namespace application
