// The power phases fed by logind: logind's mock (python3-dbusmock) on a private bus started by
// the test. PrepareForSleep reaches the controller's phases, the delay inhibitor is held while the
// answer is pending and released when the controller allows the sleep, and taken again on wake.

#include "application/Logind_Power_Source.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <chrono>
#include <thread>

#include "application/System_Sleep_Stages.h"
#include "application/TarvelCMAppDelegate.h"
#include "application/tests/support/Recording_Controller_Parts.h"
#include "foundation/Clock.h"
#include "foundation/Task.h"

namespace {

using namespace application;
using application_test::Recording_Controller_Parts;

// The application object is made on the first call and never deleted, and argc and argv are static
// because QCoreApplication keeps referring to them as long as it lives.
QCoreApplication& Qt_App() {
  static int argc = 1;
  static char name[] = "logind_test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* app = new QCoreApplication(argc, argv);
  return *app;
}

// Serves Qt's events (D-Bus replies and signals) until `done` or about 10 s of real time.
bool Serve_Until(const std::function<bool()>& done) {
  // Real time is waited here, not the manual clock's, because the bus daemon and the mock are
  // processes of their own. Events are served before each check, so a reply that is already
  // waiting counts at once.
  for (int i = 0; i < 1000; ++i) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // One last look after the final pause, for a condition that came true during it.
  return done();
}

// Gives each test a bus daemon and a logind mock of its own, plus a connection through which the
// test itself asks the mock what it sees.
class AppControllerLogind : public ::testing::Test {
 protected:
  std::string folder;
  std::string address;
  std::shared_ptr<fnd::Task> daemon;
  std::shared_ptr<fnd::Task> mock;
  std::optional<QDBusConnection> bus;
  // Qt keeps connections by name, so TearDown has to disconnect under this same name; otherwise a
  // later connectToBus would get the old connection back.
  const QString connection_Name = QStringLiteral("logind-test");

  // The order matters: the daemon's socket must exist before the mock connects to it, and the mock
  // must own its name before a test calls it.
  void SetUp() override {
    Qt_App();
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
    char tmpl[] = "/tmp/airdeck-logind-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    folder = tmpl;
    std::string socket = folder + "/system_bus_socket";
    address = "unix:path=" + socket;
    daemon = fnd::Task::create();
    daemon->setLaunchPath("/usr/bin/dbus-daemon");
    // With --nofork the launched process is the daemon itself, so the terminate in TearDown
    // reaches it.
    daemon->setArguments({"--session", "--nofork", "--nopidfile", "--address=" + address});
    daemon->setStandardOutput(fnd::Task::Io::null());
    ASSERT_TRUE(daemon->launch().ok);
    struct stat st {};
    // Waits at most 500 x 10 ms = 5 s for the socket file; if it never appears, the connection
    // check below fails.
    for (int i = 0; i < 500 && ::stat(socket.c_str(), &st) != 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    mock = fnd::Task::create();
    mock->setLaunchPath("/usr/bin/python3");
    mock->setArguments({"-m", "dbusmock", "--system", "--template", "logind"});
    // The mock asks for the system bus, and this variable turns that into the private one, so the
    // machine's own logind is not touched.
    mock->setEnvironment({{"DBUS_SYSTEM_BUS_ADDRESS", address}, {"PATH", "/usr/bin:/bin"}});
    mock->setStandardOutput(fnd::Task::Io::null());
    ASSERT_TRUE(mock->launch().ok);
    bus = QDBusConnection::connectToBus(QString::fromStdString(address), connection_Name);
    ASSERT_TRUE(bus->isConnected());
    // A successful launch only means that the process started; the registered name shows that the
    // mock can answer.
    ASSERT_TRUE(Serve_Until([&] { return bus->interface()->isServiceRegistered(QStringLiteral("org.freedesktop.login1")).value(); }))
        << "logind mock did not start";
  }
  void TearDown() override {
    bus.reset();
    QDBusConnection::disconnectFromBus(connection_Name);
    // The mock stops before the daemon it is connected to. Either may be null or not running when
    // SetUp failed early.
    for (auto& task : {mock, daemon})
      if (task && task->isRunning()) {
        task->terminate();
        task->waitUntilExit();
      }
    ::unlink((folder + "/system_bus_socket").c_str());
    ::rmdir(folder.c_str());
  }
  // Counts the sleep delay locks as logind's side sees them. A failed call gives -1, so it cannot
  // pass for "none held".
  int Inhibitors() {
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                                                       QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("ListInhibitors"));
    QDBusMessage reply = bus->call(call, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return -1;
    const QDBusArgument arg = reply.arguments().first().value<QDBusArgument>();
    int n = 0;
    arg.beginArray();
    while (!arg.atEnd()) {
      arg.beginStructure();
      QString what, who, why, mode;
      uint uid, pid;
      // The reply is read as a stream: all six fields must be taken in their order, though only
      // two are used.
      arg >> what >> who >> why >> mode >> uid >> pid;
      arg.endStructure();
      if (what == QStringLiteral("sleep") && mode == QStringLiteral("delay")) ++n;
    }
    arg.endArray();
    return n;
  }
  void Emit_Prepare_For_Sleep(bool start) {
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                                                       QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("EmitSignal"));
    // The mock wants the signal's interface, name, signature and then an array of variants, hence
    // the bool wrapped in a QDBusVariant inside a list.
    call << QStringLiteral("org.freedesktop.login1.Manager") << QStringLiteral("PrepareForSleep") << QStringLiteral("b")
         << QVariant::fromValue(QVariantList{QVariant::fromValue(QDBusVariant(start))});
    QDBusMessage reply = bus->call(call, QDBus::Block, 5000);
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
  }
};

TEST_F(AppControllerLogind, SleepSignalReachesThePhasesAndTheInhibitorIsReleasedByTheAnswer) {
  auto clock = fnd::ManualClock::make();
  fnd::RunLoop loop(clock);
  Recording_Controller_Parts parts;
  TarvelCMAppDelegate controller(parts, loop);
  controller.awakeFromNib();
  controller.applicationWillFinishLaunching();
  controller.applicationDidFinishLaunching();
  auto source = std::make_unique<Logind_Power_Source>(*bus);
  // Kept before the move below, which hands the source to the stages; the pointer is used only
  // while they live.
  Logind_Power_Source* logind = source.get();
  System_Sleep_Stages stages(&controller, std::move(source));
  controller.Set_System_Sleep_Stages(&stages);
  ASSERT_TRUE(stages.Initialize_Notifications());
  EXPECT_TRUE(logind->Holds_Inhibitor());
  // Holds_Inhibitor is the source's own view; the mock's list confirms that the lock really
  // arrived there.
  EXPECT_TRUE(Serve_Until([&] { return Inhibitors() == 1; }));

  clock->advance(20.0);
  // The phase is queued with a flush of the debug log.
  int flushes = parts.count("Flush_Debug_Log");
  Emit_Prepare_For_Sleep(true);
  // The signal comes in through Qt's events while the manual clock stands still, so the countdown
  // cannot run ahead of it.
  ASSERT_TRUE(Serve_Until([&] { return parts.count("Flush_Debug_Log") > flushes; }));
  // The phase was queued: the next slow tick starts the countdown.
  clock->advance(1.0);
  EXPECT_TRUE(controller.Get_App_Sleeping_Soon());
  EXPECT_TRUE(logind->Holds_Inhibitor());
  // With the second before, 8 s have passed on the manual clock since the signal, and none of it
  // is waited for in real time.
  clock->advance(7.0);
  EXPECT_TRUE(parts.logged("PERMITTING OS TO FINALLY SLEEP NOW ! ********"));
  EXPECT_FALSE(logind->Holds_Inhibitor());
  EXPECT_TRUE(Serve_Until([&] { return Inhibitors() == 0; }));

  // Waking takes the lock again for the next sleep.
  Emit_Prepare_For_Sleep(false);
  EXPECT_TRUE(Serve_Until([&] { return logind->Holds_Inhibitor(); }));
  EXPECT_TRUE(Serve_Until([&] { return Inhibitors() == 1; }));
  // The stages are declared after the controller and so destroyed first; this keeps the controller
  // from holding a pointer to them.
  controller.Set_System_Sleep_Stages(nullptr);
}

}  // namespace
