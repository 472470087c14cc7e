// The GPS data stream client against the simulated GPS data server on a private D-Bus session bus
// (a dbus-daemon started by the test): registration and its name clashes, the present friends,
// conversations, and the position lines that reach the launch drawer's fields.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include "foundation/Clock.h"
#include "foundation/Files.h"
#include "foundation/PropertyList.h"
#include "foundation/RunLoop.h"
#include "foundation/Task.h"
#include "foundation/UserDefaults.h"
#include "profiles_and_gps/ClientDisplayMgr.h"
#include "profiles_and_gps/ClientWinManager.h"
#include "profiles_and_gps/NetClient.h"
#include "profiles_and_gps/TalkSession.h"
#include "support/Profiles_Test_Support.h"

namespace {

using pgs::ClientDisplayMgr;
using pgs::NetClient;

// The application object keeps references to argc and argv, so they are static and outlive this
// call. It is built at the first call and never deleted, which lets all the tests in the process
// share it.
QCoreApplication& Application() {
  static int argc = 1;
  static char name[] = "gps-stream-test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* app = new QCoreApplication(argc, argv);
  return *app;
}

// Runs the bus library's events and, unless `main_Loop` is false, the main run loop until `done`
// or `seconds` have passed. (A main run loop on a manual clock moves that clock on while it waits.)
bool Pump_Until(const std::function<bool()>& done, double seconds = 10.0, bool main_Loop = true) {
  // The deadline runs on the steady clock, so it still expires when a test has put the main run
  // loop on a manual clock.
  auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    // done() is asked before the deadline is looked at, so it is tried at least once, and success
    // in the last pass still counts.
    if (std::chrono::steady_clock::now() > until) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // The 10 ms limit makes each turn of the run loop short, so that bus events and done() get
    // their turn again soon.
    if (main_Loop) fnd::RunLoop::main().runMode(fnd::Mode::Default(), fnd::Date::now().adding(0.01));
  }
  return true;
}

// One fix as six "name: value" lines, handed to the simulated server by --fix. The altitude is the
// one value the drawer shows converted: 100 becomes "328 ft".
const char* const kFix =
    "Latitude: 47.606200\nLongitude: -122.332100\nAltitude: 100\nTimestamp: 2026-12-17 10:00:00\nSatellites: 7\nHEPE: 12";

// Each test gets its own root directory, bus daemon and observer connection. The observer is a
// second party on the bus: it checks that the server is there, asks for its counters and plays a
// foreign caller.
class GpsDataStream : public ::testing::Test {
 protected:
  void SetUp() override {
    // The application must exist before Pump_Until first processes events.
    Application();
    // The socket lives below this directory. Unix socket paths are limited to about a hundred
    // characters, so the root path has to stay short.
    bus_Dir = root.Path() + "/bus";
    ::mkdir(bus_Dir.c_str(), 0700);
    std::string config = bus_Dir + "/session.conf";
    std::string socket = bus_Dir + "/socket";
    // The daemon listens on a Unix socket only and identifies its peers by their user id
    // (EXTERNAL). The open policy lets the server claim its well-known name and lets method calls
    // through to any destination.
    fnd::files::writeAtomically(
        config, fnd::bytesOf("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                             " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                             "<busconfig><type>session</type><listen>unix:path=" +
                             socket +
                             "</listen><auth>EXTERNAL</auth>"
                             "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                             "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n"));
    // With --nofork the daemon stays the direct child of the test, so terminate() and
    // waitUntilExit() in TearDown act on the daemon itself.
    daemon = Start_Process("/usr/bin/dbus-daemon", {"--config-file=" + config, "--nofork", "--nopidfile"});
    // A failed ASSERT in SetUp skips the test body but still runs TearDown, which is why TearDown
    // checks the process pointers for null.
    ASSERT_TRUE(daemon);
    ASSERT_TRUE(Pump_Until([&] { return fnd::files::exists(socket); }));
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + socket).c_str(), 1);
    // Qt keeps connections by name and hands out an existing one when a name is used again. The
    // counter gives each test a new name: test-observer-1, test-observer-2 and so on.
    static int fixtures = 0;
    observer_Name = QStringLiteral("test-observer-%1").arg(++fixtures);
    // The socket file appears when the daemon binds it, a moment before it listens: connect until
    // the daemon answers.
    ASSERT_TRUE(Pump_Until([&] {
      observer = QDBusConnection::connectToBus(QString::fromStdString("unix:path=" + socket), observer_Name);
      if (observer.isConnected()) return true;
      // A failed attempt stays registered under its name. Without this, the next pass would get
      // the same dead connection back instead of trying the socket again.
      QDBusConnection::disconnectFromBus(observer_Name);
      return false;
    }));
    controller.drawer = &drawer;
    ui = std::make_shared<pgs_test::Fake_UI>();
    // Alerts go to the fake UI, which records them in `alerts` instead of opening windows.
    pgs::Profiles_And_Gps_UI::Install(ui);
  }
  void TearDown() override {
    // The order runs from the users of the bus down to the bus: the display with its client, the
    // clients' connection, the observer, and last the processes. The clients' connection is
    // dropped because the next test has another bus at another address.
    display.reset();
    NetClient::Disconnect_From_Bus();
    QDBusConnection::disconnectFromBus(observer_Name);
    // The server stops before the daemon it is connected to. A test that started no server leaves
    // that pointer null, and it is skipped.
    for (auto* task : {&server, &daemon})
      if (*task) {
        (*task)->terminate();
        (*task)->waitUntilExit();
      }
  }
  // Returns null when the program cannot be launched, so callers assert on the result. The child's
  // standard output is discarded.
  std::shared_ptr<fnd::Task> Start_Process(const std::string& path, const std::vector<std::string>& args) {
    auto task = fnd::Task::create();
    task->setLaunchPath(path);
    task->setArguments(args);
    task->setStandardOutput(fnd::Task::Io::null());
    if (!task->launch()) return nullptr;
    return task;
  }
  // Starts the simulated server and waits until its name is on the bus; with `main_Loop` false the
  // main run loop does not run meanwhile (its manual clock stands still however long that takes).
  void Start_Server(const std::vector<std::string>& args, bool main_Loop = true) {
    server = Start_Process(GPSSERVER_PATH, args);
    ASSERT_TRUE(server);
    // A launched process is not yet a reachable service. The bus is asked through the observer
    // until the server's name has an owner, for at most 10 seconds.
    ASSERT_TRUE(Pump_Until([&] { return observer.interface()->isServiceRegistered(pgs::k_GPS_Server_Service).value(); },
                           10.0, main_Loop));
  }
  void Write_Prefs(const std::string& client, const std::string& server, const std::vector<std::string>& friends) {
    fnd::Value::Array list;
    for (const auto& f : friends) list.emplace_back(f);
    // A new private root may not have the preferences directory yet, so it is created before the
    // file is written.
    fnd::files::createDirectories(fnd::UserDefaults::preferencesDirectory(), 0700);
    ASSERT_TRUE(fnd::plist::writeFile(ClientDisplayMgr::Preferences_Path(),
                                      fnd::Value::dictionaryOf({{"Client", client}, {"Server", server},
                                                                {"Friends", fnd::Value(std::move(list))}})));
  }
  // Asks the server how many registrations it has seen. The call blocks without running events,
  // which works because the server answers from its own process. A reply without arguments gives
  // -1, which no real count can be.
  int Registration_Count() {
    QDBusMessage call = QDBusMessage::createMethodCall(pgs::k_GPS_Server_Service, pgs::k_GPS_Server_Path,
                                                       pgs::k_GPS_Server_Interface, QStringLiteral("Registration_Count"));
    QDBusMessage reply = observer.call(call, QDBus::Block, 5000);
    return reply.arguments().isEmpty() ? -1 : reply.arguments().first().toInt();
  }
  // The display is built at first use, so a test can start the server, write preferences or swap
  // the clock before it exists.
  ClientDisplayMgr& Display() {
    if (!display) display = std::make_unique<ClientDisplayMgr>();
    return *display;
  }

  // Members are destroyed in reverse order, so the root directory declared first outlives
  // everything below it.
  pgs_test::Private_Root root;
  pgs_test::Test_Controller controller;
  pgs_test::Recording_Drawer drawer;
  std::shared_ptr<pgs_test::Fake_UI> ui;
  std::string bus_Dir;
  std::shared_ptr<fnd::Task> daemon, server;
  QString observer_Name;
  // QDBusConnection has no default constructor. Naming a connection that does not exist gives an
  // unconnected placeholder until SetUp assigns the real one.
  QDBusConnection observer{QStringLiteral("unused")};
  std::unique_ptr<ClientDisplayMgr> display;
};

TEST_F(GpsDataStream, RegistersListsFriendsAndFeedsPositionLinesToTheDrawer) {
  Start_Server({"--feed", "gpsfeed", "--fix", kFix});
  // Of the three friends "nobody" is not on the server, "gpsfeed" is the server's feed and
  // "airdeck" is the client itself, which counts as present once it has registered. That leaves
  // two, in the order of the stored list.
  Write_Prefs("airdeck", "localhost", {"nobody", "gpsfeed", "airdeck"});
  Display().awakeFromNib();
  ASSERT_NE(Display().Client(), nullptr);
  EXPECT_TRUE(Display().Client()->is_Server_Assumed_Connected());
  EXPECT_EQ(Display().Friends_Window_Title(), "GPS");
  EXPECT_EQ(Display().Available_Friends(), (std::vector<std::string>{"gpsfeed", "airdeck"}));
  EXPECT_TRUE(controller.Logged("Getting connection to server..."));
  EXPECT_TRUE(controller.Logged("done"));
  EXPECT_TRUE(controller.Logged("found 2 clients"));
  EXPECT_TRUE(controller.Logged("Available friends: 2"));

  // Opening the conversation with the feed and asking it for a fix.
  Display().openMessageWin(0);
  // Row 0 given to openMessageWin counts among the available friends, so it means "gpsfeed" and
  // not "nobody", the first name in the stored list.
  pgs::TalkSession* session = Display().Client()->Window_Manager().Session_For("gpsfeed");
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(session->Window_Title(), "GPS Data Stream");
  session->Send_Message_Button("where are you?");
  EXPECT_TRUE(controller.Logged("--finished with result: true"));
  // The send has already finished, but the answer comes in through the event loop and must be
  // waited for. The checks below rely on the lines of the fix arriving together, since they wait
  // for Altitude alone.
  ASSERT_TRUE(Pump_Until([&] { return drawer.fields.count("Altitude") > 0; }));
  EXPECT_EQ(drawer.fields["Latitude"], "47.606200");
  EXPECT_EQ(drawer.fields["Longitude"], "-122.332100");
  EXPECT_EQ(drawer.fields["Altitude"], "328 ft");
  EXPECT_EQ(drawer.fields["Timestamp"], "2026-12-17 10:00:00");
  EXPECT_EQ(drawer.fields["Satellites"], "7");
  EXPECT_EQ(drawer.fields["HEPE"], "12");
  // rfind with position 0 can match only at the start, so this is a "begins with" check: the
  // question first, then the feed's answer, with the rest of the conversation left open.
  EXPECT_EQ(session->Conversation().rfind("You: where are you?\ngpsfeed: Latitude: 47.606200", 0), 0u);
  EXPECT_TRUE(ui->alerts.empty());
}

TEST_F(GpsDataStream, TwoClientsConverseThroughTheServer) {
  Start_Server({});
  NetClient alice, bob;
  // -1 is a marker that init_With_Name leaves alone on success, as the check after both
  // registrations shows. Failures in these tests store -2 or -3.
  int error = -1;
  // The mixed case shows that the host name is compared without regard to case.
  ASSERT_TRUE(alice.init_With_Name("alice", "LocalHost", &error));
  ASSERT_TRUE(bob.init_With_Name("bob", "localhost", &error));
  EXPECT_EQ(error, -1);
  // The result keeps the order of the names asked for. "carol" drops out because nobody registered
  // under that name, while alice finds herself.
  EXPECT_EQ(alice.Copy_Present_Clients({"bob", "carol", "alice"}), (std::vector<std::string>{"bob", "alice"}));
  ASSERT_TRUE(alice.Send_Message_to("Offset: 3", "bob"));
  // Bob opened no conversation himself: the arriving message creates his session, and that happens
  // only while events are processed.
  ASSERT_TRUE(Pump_Until([&] { return bob.Window_Manager().Session_For("alice") != nullptr; }));
  // An "Offset: " line sets the offset of the receiver's window, here to 3.
  EXPECT_EQ(bob.Window_Manager().Session_For("alice")->Window_Offset(), 3);
  EXPECT_TRUE(controller.Logged("Got message \"Offset: 3\" from alice"));
  // The same name twice is refused while its holder is attached.
  NetClient impostor;
  error = -1;
  EXPECT_FALSE(impostor.init_With_Name("bob", "localhost", &error));
  // -3 stands for a name that is already taken, as opposed to -2 for a host that is not served.
  EXPECT_EQ(error, -3);
  EXPECT_TRUE(controller.Logged("failed.. already a client with same name attached."));
}

TEST_F(GpsDataStream, NameClashRetriesUnderADateTimeName) {
  // The server's own feed takes the name "airdeck", so the client's first registration is bound to
  // clash.
  Start_Server({"--feed", "airdeck"});
  Write_Prefs("airdeck", "localhost", {"airdeck"});
  Display().awakeFromNib();
  EXPECT_TRUE(Display().Collision_Proof_Name_Generated());
  EXPECT_TRUE(Display().Client()->is_Server_Assumed_Connected());
  const std::string& name = Display().Client_Name();
  // The length is 10 for the date, 1 for the space, 8 for the time, 1 for the dot and 3 for the
  // milliseconds, 23 in all. It is asserted because the next checks index into the string.
  ASSERT_EQ(name.size(), 23u) << name;  // "2026-12-17 10:00:00.000"
  EXPECT_EQ(name[4], '-');
  EXPECT_EQ(name[10], ' ');
  EXPECT_EQ(name[19], '.');
  // The refused "airdeck" and the retry under the new name make two. Refused attempts are counted,
  // and the feed's own presence is not.
  EXPECT_EQ(Registration_Count(), 2);
}

TEST_F(GpsDataStream, RefusingServerIsTriedTenTimesInAll) {
  Start_Server({"--refuse"});
  Write_Prefs("airdeck", "localhost", {"airdeck"});
  Display().awakeFromNib();
  // All ten attempts happen within the one awakeFromNib call, without any timer.
  EXPECT_EQ(Registration_Count(), 10);
  EXPECT_FALSE(Display().Client()->is_Server_Assumed_Connected());
  EXPECT_EQ(Display().Friends_Window_Title(), "Waiting for server connection...");
  EXPECT_TRUE(controller.Logged("Still cannot connect and register with service."));
  // Ten refusals lead to a single alert, raised once the attempts are used up.
  ASSERT_EQ(ui->alerts.size(), 1u);
  // The expected text takes the name from the display, because a clash can replace the configured
  // name with a generated one.
  EXPECT_EQ(ui->alerts[0], "Couldn't Connect With Server / Couldn't log onto the server at 'localhost' because it already "
                           "has a client using your name '" +
                               Display().Client_Name() + "' attached. Change your name in the prefences.");
}

TEST_F(GpsDataStream, MissingServerIsReportedAndTheTimerReconnectsLater) {
  // The manual clock goes in before the display exists, so that the reconnect timer is created on
  // it and fires only when the test moves the time.
  auto clock = fnd::ManualClock::make(fnd::Date::now());
  ASSERT_TRUE(fnd::RunLoop::main().setClock(clock));
  Display().awakeFromNib();
  EXPECT_EQ(Display().Client_Name(), "airdeck");  // the defaults without a preferences file
  EXPECT_EQ(Display().Server_Name(), "localhost");
  EXPECT_EQ(Display().Friends(), std::vector<std::string>{"airdeck"});
  EXPECT_TRUE(controller.Logged("couldn't connect with server"));
  ASSERT_EQ(ui->alerts.size(), 1u);
  EXPECT_EQ(ui->alerts[0], "Couldn't Connect With Server / Couldn't log onto the server at 'localhost'.  Either no "
                           "server is running, or no service is running.");
  // Waiting with the main run loop would move the manual clock on and use up part of the 10
  // seconds that the next two steps measure.
  Start_Server({}, false);
  // 9.9 seconds stop just short of the timer and the further 0.1 reaches it, which pins the
  // interval to 10 seconds.
  clock->advance(9.9);
  EXPECT_FALSE(Display().Client()->is_Server_Assumed_Connected());
  clock->advance(0.1);  // the 10 s timer reconnects
  EXPECT_TRUE(Display().Client()->is_Server_Assumed_Connected());
  EXPECT_EQ(Display().Friends_Window_Title(), "GPS");
  EXPECT_EQ(Display().Available_Friends(), std::vector<std::string>{"airdeck"});
  const NetClient* connected = Display().Client();
  clock->advance(10.0);  // registered: the timer leaves the client alone
  // Comparing the pointers shows that the same client object is still in use after another full
  // interval.
  EXPECT_EQ(Display().Client(), connected);
  // The display goes while its clock is still installed. The real clock is then put back for the
  // tests that follow.
  display.reset();
  EXPECT_TRUE(fnd::RunLoop::main().setClock(fnd::Clock::real()));
}

TEST_F(GpsDataStream, OtherHostsAreNotReached) {
  // A server is running on the local bus, so the failure below comes from the host name and not
  // from a missing service.
  Start_Server({});
  NetClient client;
  int error = -1;
  EXPECT_FALSE(client.init_With_Name("airdeck", "gps.example.net", &error));
  EXPECT_EQ(error, -2);
  EXPECT_FALSE(client.is_Server_Assumed_Connected());
}

TEST_F(GpsDataStream, OnlyTheServerMayCallTheClient) {
  Start_Server({});
  NetClient client;
  int error = -1;
  ASSERT_TRUE(client.init_With_Name("airdeck", "localhost", &error));
  // Another program on the bus calls the client's object directly.
  QDBusMessage call = QDBusMessage::createMethodCall(QString::fromStdString(NetClient::Bus_Unique_Name()),
                                                     QString::fromStdString(client.Object_Path()),
                                                     pgs::k_GPS_Client_Interface, QStringLiteral("Send_Message"));
  // The text is a valid position line, so an accepted call would leave traces in both the sessions
  // and the drawer.
  call << QStringLiteral("Latitude: 1.000000") << QStringLiteral("intruder");
  // The called object lives in this same process and can answer only while events run. A blocking
  // call would wait out its 5 seconds.
  QDBusPendingCall pending = observer.asyncCall(call, 5000);
  ASSERT_TRUE(Pump_Until([&] { return pending.isFinished(); }));
  EXPECT_TRUE(pending.isError());
  EXPECT_EQ(pending.error().name().toStdString(), "org.freedesktop.DBus.Error.AccessDenied");
  // The condition is never true, so this simply runs events for 0.2 seconds, enough for a late
  // delivery to show up before the checks.
  Pump_Until([] { return false; }, 0.2);
  EXPECT_EQ(client.Window_Manager().Session_For("intruder"), nullptr);
  EXPECT_TRUE(drawer.fields.empty());
}

TEST_F(GpsDataStream, FriendListChangesAreKeptInThePreferences) {
  Start_Server({"--feed", "gpsfeed"});
  // No preferences file exists here, so the friends start as the default single entry "airdeck".
  Display().awakeFromNib();
  Display().finishedAddingFriend("gpsfeed");
  EXPECT_EQ(Display().Available_Friends(), (std::vector<std::string>{"airdeck", "gpsfeed"}));
  // Row 0 is "airdeck", so "gpsfeed" is what remains.
  Display().removeFriend(0);
  Display().removeFriend(5);  // no such row: nothing
  fnd::Value prefs;
  // The file is read back from disk, which proves that the changes were saved and not just held in
  // memory.
  ASSERT_TRUE(fnd::plist::readFile(ClientDisplayMgr::Preferences_Path(), prefs));
  EXPECT_EQ(prefs["Friends"], fnd::Value::arrayOf({"gpsfeed"}));
  EXPECT_EQ(prefs["Client"].toString(), "airdeck");
  EXPECT_EQ(prefs["Server"].toString(), "localhost");
  struct stat st {};
  ASSERT_EQ(::stat(ClientDisplayMgr::Preferences_Path().c_str(), &st), 0);
  // The mask 0077 picks the rights of group and others: mode 0600 gives 0 and passes, 0644 gives
  // 0044 and fails.
  EXPECT_EQ(st.st_mode & 0077, 0u);
  Display().updatePrefs("renamed", "localhost");
  ASSERT_TRUE(fnd::plist::readFile(ClientDisplayMgr::Preferences_Path(), prefs));
  EXPECT_EQ(prefs["Client"].toString(), "renamed");
}

TEST_F(GpsDataStream, MessagesToAPeerThatIsGoneAlertTheUser) {
  Start_Server({});
  NetClient client;
  int error = -1;
  ASSERT_TRUE(client.init_With_Name("airdeck", "localhost", &error));
  // A conversation can be opened with a name that is not registered. The absence is noticed only
  // when a message is sent.
  pgs::TalkSession& session = client.Window_Manager().newConversationWith("vanished", "");
  session.Send_Message_Button("hello");
  EXPECT_TRUE(controller.Logged("--finished with result: false"));
  EXPECT_EQ(ui->alerts, std::vector<std::string>{"Your Friend is Not Connected / vanished is no longer connected."});
  // The user's line stays in the conversation although it was not delivered.
  EXPECT_EQ(session.Conversation(), "You: hello\n");
}

// Needs no bus: a session with a null client can still receive text, and the fields go to whatever
// drawer the controller points to.
TEST(GpsPositionLines, LinesReachTheDrawerFieldsByName) {
  struct Case {
    const char* text;
    std::map<std::string, std::string> fields;
  };
  // 100 times 3.28084 is 328.08, shown as "328 ft", and -10.5 gives -34.4, shown as "-34 ft". In
  // the fifth case a line without a colon, an unknown name, an empty name and an empty value are
  // dropped, while "Longitude: 8: 9" is split at its first colon and keeps "8: 9".
  const Case cases[] = {
      {"Altitude: 100", {{"Altitude", "328 ft"}}},
      {"Altitude: -10.5", {{"Altitude", "-34 ft"}}},
      {"Longitude: 1.5\nLatitude: -2.25", {{"Longitude", "1.5"}, {"Latitude", "-2.25"}}},
      {"Satellites: 9\nHEPE: 3\nTimestamp: now", {{"Satellites", "9"}, {"HEPE", "3"}, {"Timestamp", "now"}}},
      {"Latitude 1.0\nSpeed: 3\n: 4\nHEPE: \nLongitude: 8: 9", {{"Longitude", "8: 9"}}},
      {"", {}},
  };
  pgs_test::Test_Controller controller;
  for (const auto& c : cases) {
    // A new drawer for each case keeps the fields of one case from showing up in the next.
    pgs_test::Recording_Drawer drawer;
    controller.drawer = &drawer;
    pgs::TalkSession session("feed", nullptr);
    session.receiveMessage(c.text);
    EXPECT_EQ(drawer.fields, c.fields) << c.text;
  }
  // Without a drawer manager the text is still shown.
  controller.drawer = nullptr;
  // The drawers of the loop are gone by now, so the controller's pointer had to be cleared before
  // another session receives text.
  pgs::TalkSession session("feed", nullptr);
  session.receiveMessage("Latitude: 1.0");
  EXPECT_EQ(session.Conversation(), "feed: Latitude: 1.0\n");
}

}  // namespace
