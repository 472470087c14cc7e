// The session bus connected beside the launch, on an X11 desktop with a bus of its own (the
// desktop's private dbus-daemon, named by DBUS_SESSION_BUS_ADDRESS): the connection begun on its
// thread is the one the main thread and the toolkit then use, also when the toolkit asks for it
// while it is still being made.

#include "application/Session_Bus_Connection.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <memory>
#include <string>

#include "support/X_Desktop.h"

namespace {

using application::Session_Bus_Connection;
using testsupport::Desktop_Environment;

const auto* const g_Desktop = ::testing::AddGlobalTestEnvironment(new Desktop_Environment);

class SessionBusConnectionOnDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Desktop_Environment::ready()) GTEST_SKIP() << Desktop_Environment::reason();
  }
  // Whether `name`, owned through the main thread's session bus, is seen by another client of the
  // private bus: the main thread's connection is on that bus.
  static bool Seen_On_The_Private_Bus(const QString& name) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.registerService(name)) return false;
    const QString other = QStringLiteral("session-bus-test-observer");
    bool seen = false;
    {
      QDBusConnection observer = QDBusConnection::connectToBus(QString::fromStdString(Desktop_Environment::bus_address()), other);
      seen = observer.isConnected() && observer.interface()->isServiceRegistered(name).value();
    }
    QDBusConnection::disconnectFromBus(other);
    bus.unregisterService(name);
    return seen;
  }
};

// How the main thread meets the connection begun on its thread: after it is made, or by the
// toolkit asking for the bus meanwhile (an editable combo box brings the accessibility bridge).
TEST_F(SessionBusConnectionOnDesktop, TheConnectionBegunOnItsThreadIsTheMainThreadsSessionBus) {
  ASSERT_TRUE(Session_Bus_Connection::Toolkit_Uses_Session_Bus());
  struct Case {
    const char* what;
    bool toolkit_Asks_Meanwhile;
    const char* name;
  } const cases[] = {
      {"made, then asked", false, "org.airdeck.SessionBusTest.Waited"},
      {"asked by the toolkit while being made", true, "org.airdeck.SessionBusTest.Meanwhile"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Session_Bus_Connection connection;
    EXPECT_TRUE(connection.Begin());
    std::unique_ptr<QComboBox> box;
    if (c.toolkit_Asks_Meanwhile) {
      box = std::make_unique<QComboBox>();
      box->setEditable(true);
      box->show();
    }
    connection.Wait();
    EXPECT_TRUE(Seen_On_The_Private_Bus(QString::fromLatin1(c.name)));
  }
}

// One connection a launch: a second Begin, while the first is under way or after it, starts none.
TEST_F(SessionBusConnectionOnDesktop, ASecondBeginStartsNoOtherConnection) {
  Session_Bus_Connection connection;
  ASSERT_TRUE(connection.Begin());
  EXPECT_FALSE(connection.Begin());
  connection.Wait();
  EXPECT_FALSE(connection.Begin());
  EXPECT_TRUE(QDBusConnection::sessionBus().isConnected());
}

}  // namespace
