#include "application/Session_Bus_Connection.h"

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
