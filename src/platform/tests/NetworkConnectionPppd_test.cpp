// The pppd backend: the argument vector built from a service (and what it refuses), pppd's report
// lines, a session that follows a stand-in pppd through its reports, and a real pppd link over a
// pseudo-terminal pair where the kernel offers /dev/ppp.

#include "platform/NetworkConnectionPppd.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "foundation/Files.h"
#include "foundation/RunLoop.h"
#include "foundation/Task.h"
#include "platform/DynamicStore.h"
#include "platform/NetworkConnection.h"
#include "platform/NetworkConnectionSession.h"
#include "platform/NetworkServiceStore.h"
#include "platform/SerialDeviceNames.h"
#include "platform/tests/PrivateFolder.h"

namespace {

using platform::NetworkConnection;
using platform::NetworkConnectionPppd;

bool contains(const std::vector<std::string>& v, const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); }

// The value after option `name` in the vector, or "" when the option is absent.
std::string valueOf(const std::vector<std::string>& v, const std::string& name) {
  // An option that is the last element has no value after it and gives "" as well, so callers
  // cannot tell that from an absent option.
  auto it = std::find(v.begin(), v.end(), name);
  return it == v.end() || it + 1 == v.end() ? std::string() : *(it + 1);
}

TEST(PppdArguments, ServiceValuesBecomeSeparateArgumentsOrAreRefused) {
  platformtest::PrivateFolder folder;
  NetworkConnectionPppd::Settings settings;
  // The recorded name has to be in place before the "usbmodem4" case runs: buildArguments is
  // expected to turn it into /dev/ttyACM4 instead of /dev/usbmodem4.
  platform::SerialDeviceNames::record("usbmodem4", "/dev/ttyACM4");
  // Each case gives the service's Interface and PPP entities and the expected return value, 0 for
  // an accepted service. The first case has no PPP values, so it also shows the defaults: modem
  // control, a default route and the peer's DNS servers.
  struct Case {
    const char* what;
    fnd::Value interface;
    fnd::Value ppp;
    int result;
    std::vector<std::string> present;  // arguments that must be there
  } cases[] = {
      {"a tty name goes below /dev", fnd::Value::dictionaryOf({{"DeviceName", "ttyUSB2"}}), fnd::Value(), 0,
       {"/dev/ttyUSB2", "nodetach", "noauth", "modem", "defaultroute", "usepeerdns"}},
      {"a path below /dev is kept", fnd::Value::dictionaryOf({{"DeviceName", "/dev/pts/7"}}),
       fnd::Value::dictionaryOf({{"LocalLine", 1}}), 0, {"/dev/pts/7", "local"}},
      {"an account name is one argument", fnd::Value::dictionaryOf({{"DeviceName", "ttyACM0"}}),
       fnd::Value::dictionaryOf({{"AuthName", "user@carrier.example"}}), 0, {"user", "user@carrier.example"}},
      {"idle time-out", fnd::Value::dictionaryOf({{"DeviceName", "ttyACM0"}}),
       fnd::Value::dictionaryOf({{"DisconnectOnIdle", 1}, {"DisconnectOnIdleTimer", 1799}}), 0, {"idle", "1799"}},
      {"a name the serial-port lookup recorded", fnd::Value::dictionaryOf({{"DeviceName", "usbmodem4"}}), fnd::Value(), 0,
       {"/dev/ttyACM4"}},
      {"a device that looks like an option", fnd::Value::dictionaryOf({{"DeviceName", "-detach"}}), fnd::Value(), 1002, {}},
      {"a device outside /dev", fnd::Value::dictionaryOf({{"DeviceName", "/etc/ppp/options"}}), fnd::Value(), 1002, {}},
      {"a device that climbs out of /dev", fnd::Value::dictionaryOf({{"DeviceName", "../etc/shadow"}}), fnd::Value(), 1002, {}},
      {"a device with a blank", fnd::Value::dictionaryOf({{"DeviceName", "tty USB0"}}), fnd::Value(), 1002, {}},
      {"no device", fnd::Value::dictionaryOf({}), fnd::Value(), 1002, {}},
      {"an account name that is an option", fnd::Value::dictionaryOf({{"DeviceName", "ttyACM0"}}),
       fnd::Value::dictionaryOf({{"AuthName", "-plugin"}}), 1002, {}},
      {"an account name that splits", fnd::Value::dictionaryOf({{"DeviceName", "ttyACM0"}}),
       fnd::Value::dictionaryOf({{"AuthName", "me\nplugin evil.so"}}), 1002, {}},
      {"a dial string with shell text", fnd::Value::dictionaryOf({{"DeviceName", "ttyACM0"}}),
       fnd::Value::dictionaryOf({{"CommRemoteAddress", "*99#;reboot"}}), 1002, {}},
      {"a password with a line break", fnd::Value::dictionaryOf({{"DeviceName", "ttyACM0"}}),
       fnd::Value::dictionaryOf({{"AuthPassword", "pw\nnoauth"}}), 1002, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args;
    std::string why;
    int r = NetworkConnectionPppd::buildArguments("SVC-1", c.interface, c.ppp, settings, folder.tmp(), args, why);
    // `why` is added to the message so that an unexpected refusal explains itself.
    EXPECT_EQ(r, c.result) << c.what << ": " << why;
    // Arguments are compared as whole elements, so an account name that had been joined to its
    // option or split in two would not be found.
    for (const std::string& p : c.present) EXPECT_TRUE(contains(args, p)) << c.what << ": " << p;
    // A refused service must leave the vector empty, so that a caller cannot launch pppd with half
    // of its options.
    if (r != 0) EXPECT_TRUE(args.empty()) << c.what;
    // The service ID travels as pppd's ipparam, which pppd hands on to its ip-up and ip-down
    // scripts.
    if (r == 0) EXPECT_EQ(valueOf(args, "ipparam"), "SVC-1") << c.what;
  }
}

TEST(PppdArguments, PasswordAndDialStringStayOffTheCommandLine) {
  platformtest::PrivateFolder folder;
  NetworkConnectionPppd::Settings settings;
  settings.defaultRoute = false;
  settings.usePeerDns = false;
  std::vector<std::string> args;
  std::string why;
  // The quotes, the backslash and the blanks are there to exercise the quoting of the options
  // file.
  const std::string password = "s3cret \"quoted\" \\ back";
  ASSERT_EQ(NetworkConnectionPppd::buildArguments(
                "SVC-2", fnd::Value::dictionaryOf({{"DeviceName", "ttyUSB0"}}),
                fnd::Value::dictionaryOf({{"AuthName", "me"}, {"AuthPassword", password}, {"CommRemoteAddress", "*99#"}}),
                settings, folder.tmp(), args, why),
            0)
      << why;
  // A substring search, so the password is also noticed when it is embedded in a longer argument.
  for (const std::string& a : args) EXPECT_EQ(a.find("s3cret"), std::string::npos) << a;
  EXPECT_FALSE(contains(args, "defaultroute"));
  EXPECT_FALSE(contains(args, "usepeerdns"));
  // The secret goes through a file named by pppd's "file" option. The checks that follow need that
  // path, hence the ASSERT on its being there.
  const std::string options = valueOf(args, "file");
  ASSERT_FALSE(options.empty());
  struct stat st {};
  ASSERT_EQ(::stat(options.c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also carries. The password is in plain text in
  // this file, so group and others must have no access.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The value is put in double quotes, with a backslash before each quote and each backslash
  // inside it; the blanks stay as they are.
  EXPECT_EQ(platformtest::readText(options), "password \"s3cret \\\"quoted\\\" \\\\ back\"\n");
  // The dial string lives in a chat script; pppd's "connect" text is only our own paths.
  const std::string connect = valueOf(args, "connect");
  // pppd runs the "connect" text through a shell, so the number to dial must not appear in it. It
  // names the chat program and the script file, and chat reads the number from there.
  EXPECT_EQ(connect, settings.chatPath + " -f " + folder.tmp() + "/dial.chat");
  // The chat script waits for the modem's OK and then sends the number behind ATD, the modem's
  // dial command: *99# becomes ATD*99#.
  EXPECT_NE(platformtest::readText(folder.tmp() + "/dial.chat").find("OK \"ATD*99#\""), std::string::npos);
}

TEST(PppdReports, LinesPppdWrites) {
  using K = NetworkConnectionPppd::Report;
  // The lines are spelled with pppd's own padding, such as two blanks after "local" and three
  // after "primary". "Connect:" yields the interface and not the device, a trailing line break is
  // not part of the value, and both DNS lines have the same kind. A line that is not recognised
  // gives None with an empty value.
  struct Case {
    const char* line;
    K::Kind kind;
    const char* value;
  } cases[] = {
      {"Using interface ppp3", K::Interface, "ppp3"},
      {"Connect: ppp3 <--> /dev/ttyUSB2", K::LinkUp, "ppp3"},
      {"local  IP address 10.64.0.2", K::LocalAddress, "10.64.0.2"},
      {"remote IP address 10.64.0.1\r\n", K::RemoteAddress, "10.64.0.1"},
      {"primary   DNS address 10.11.12.13", K::Dns, "10.11.12.13"},
      {"secondary DNS address 10.11.12.14", K::Dns, "10.11.12.14"},
      {"Terminating on signal 15.", K::Terminating, ""},
      {"Connection terminated.", K::Terminating, ""},
      {"Modem hangup", K::Hangup, ""},
      {"LCP: timeout sending Config-Requests", K::None, ""},
      {"", K::None, ""},
  };
  for (const Case& c : cases) {
    K r = NetworkConnectionPppd::parseReportLine(c.line);
    EXPECT_EQ(r.kind, c.kind) << c.line;
    EXPECT_EQ(r.value, c.value) << c.line;
  }
}

// A session run against a stand-in for pppd that writes pppd's reports for the loopback interface
// (which the kernel always shows up) and ends on SIGTERM as pppd does.
TEST(PppdSession, FollowsPppdsReportsAndItsExit) {
  platformtest::PrivateFolder folder;
  const std::string fake = folder.path() + "/fake-pppd";
  const std::string argsFile = folder.path() + "/args";
  // The order in the script matters. The arguments are saved before the first report, so the file
  // is there once the session is connected, and the SIGTERM handler is installed before that too.
  // Each print is flushed because Python holds back output that goes to a pipe.
  const std::string script =
      "#!/usr/bin/env python3\n"
      "import signal, sys, time\n"
      "open('" + argsFile + "', 'w').write('\\n'.join(sys.argv[1:]))\n"
      "def bye(*_):\n"
      "    print('Terminating on signal 15.', flush=True)\n"
      "    print('Connection terminated.', flush=True)\n"
      "    sys.exit(5)\n"
      "signal.signal(signal.SIGTERM, bye)\n"
      "for line in ['Using interface lo', 'Connect: lo <--> /dev/ttyUSB9', 'local  IP address 127.0.0.1',\n"
      "             'primary   DNS address 127.0.0.53', 'remote IP address 127.0.0.2']:\n"
      "    print(line, flush=True)\n"
      "while True: time.sleep(1)\n";
  // The mode makes the script executable, as it is launched in place of the pppd program.
  fnd::files::writeAtomically(fake, fnd::Bytes(script.begin(), script.end()), 0755);
  NetworkConnectionPppd::Settings settings;
  settings.pppdPath = fake;
  // The settings and the default backend are static, shared by the whole process, so they have to
  // be set before the connection is started and put back at the end for the tests that follow.
  NetworkConnectionPppd::setSettings(settings);
  NetworkConnection::setDefaultBackend(NetworkConnection::Backend::Pppd);

  platform::NetworkServiceStore store;
  std::string id;
  ASSERT_EQ(store.newService(platformtest::modemDescription("Fake", "ttyUSB9"), id, "test"), 0);
  store.setEntity(id, "PPP", fnd::Value::dictionaryOf({{"AuthPassword", "not-on-argv"}}));

  fnd::RunLoop loop;
  std::vector<int> seen;
  auto c = NetworkConnection::createWithServiceID(id, [&](NetworkConnection&, int s) { seen.push_back(s); });
  c->scheduleWithRunLoop(loop);
  ASSERT_TRUE(c->start()) << c->lastError();
  // Computed anew at each call, so each wait gets its own 20 seconds.
  auto deadline = [&] { return loop.now().adding(20); };
  loop.runModeUntil(fnd::Mode::Default(), deadline(), [&] { return c->status() == NetworkConnection::kConnected; });
  // The lambda runs only if the assertion fails. It finds the session by service ID and adds the
  // recent pppd output to the message, which is usually what explains a link that did not come up.
  ASSERT_EQ(c->status(), NetworkConnection::kConnected) << [&] {
    std::string out;
    if (auto s = std::dynamic_pointer_cast<NetworkConnectionPppd>(platform::NetworkConnectionSession::existing(id)))
      for (const std::string& l : s->recentOutput()) out += l + "\n";
    return out;
  }();
  auto states = platform::DynamicStore::create("test");
  // Read without any further wait, so the addresses must be published by the time the status is
  // connected. The reported local address becomes Addresses and the remote one becomes Router.
  fnd::Value ipv4 = states->copyValue("State:/Network/Service/" + id + "/IPv4");
  EXPECT_EQ(ipv4["Addresses"], fnd::Value::arrayOf({"127.0.0.1"}));
  EXPECT_EQ(ipv4["Router"].toString(), "127.0.0.2");
  EXPECT_EQ(ipv4["InterfaceName"].toString(), "lo");
  EXPECT_EQ(states->copyValue("State:/Network/Service/" + id + "/DNS")["ServerAddresses"], fnd::Value::arrayOf({"127.0.0.53"}));
  // Only the presence of the counter is checked: the traffic on the loopback interface depends on
  // what else the machine is doing.
  EXPECT_TRUE(c->copyStatistics()["PPP"].contains("BytesIn"));
  EXPECT_EQ(platformtest::readText(argsFile).find("not-on-argv"), std::string::npos);

  ASSERT_TRUE(c->stop());
  // Until the callback of the end has run.
  loop.runModeUntil(fnd::Mode::Default(), deadline(),
                    [&] { return !seen.empty() && seen.back() == NetworkConnection::kDisconnected; });
  EXPECT_EQ(c->status(), NetworkConnection::kDisconnected);
  EXPECT_EQ(c->copyExtendedStatus()["PPP"]["LastCause"].toInteger(), 5);
  EXPECT_TRUE(states->copyValue("State:/Network/Service/" + id + "/IPv4").isNull());
  // The private folder with the password file is gone.
  std::vector<std::string> left;
  fnd::files::enumerate(folder.tmp(), false, left);
  EXPECT_TRUE(left.empty());
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), NetworkConnection::kDisconnected);

  // Sessions are kept by service ID outside the connection objects, so they are ended here before
  // the shared settings and the backend go back to their defaults.
  platform::NetworkConnectionSession::resetAll();
  NetworkConnectionPppd::setSettings({});
  NetworkConnection::setDefaultBackend(NetworkConnection::Backend::Simulated);
}

// A real link: our pppd on one side of a pseudo-terminal pair, a peer pppd on the other.
TEST(PppdSession, RealLinkOverAPseudoTerminal) {
  // Each missing requirement skips the test before anything has been opened or launched, so these
  // exits need no cleanup.
  if (!fnd::files::exists("/dev/ppp")) GTEST_SKIP() << "the kernel offers no /dev/ppp here: no PPP link can be made";
  if (::geteuid() != 0) GTEST_SKIP() << "pppd needs root for a link";
  if (!fnd::files::exists("/usr/sbin/pppd")) GTEST_SKIP() << "pppd is not installed (package ppp)";
  platformtest::PrivateFolder folder;
  int master = -1, slave = -1;
  char slaveName[128] = {};
  // The peer talks through the master descriptor, while our pppd opens the slave side by its path.
  // That is why the slave descriptor can be closed at once; the pair lives on as long as the
  // master is open.
  ASSERT_EQ(::openpty(&master, &slave, slaveName, nullptr, nullptr), 0);
  ::close(slave);

  auto peer = fnd::Task::create();
  peer->setLaunchPath("/usr/sbin/pppd");
  // With "notty" the peer uses its standard input and output as the line. The address pair reads
  // local:remote from the peer's side, so our end is given 10.231.0.2.
  peer->setArguments({"notty", "nodetach", "noauth", "local", "nodefaultroute", "noipdefault", "10.231.0.1:10.231.0.2",
                      "ip-up-script", "/bin/true", "ip-down-script", "/bin/true", "logfd", "2"});
  peer->setStandardInput(fnd::Task::Io::descriptor(master));
  peer->setStandardOutput(fnd::Task::Io::descriptor(master));
  // The peer's log goes to descriptor 2 through "logfd" and is thrown away here; on standard
  // output it would mix with the PPP frames.
  peer->setStandardError(fnd::Task::Io::null());
  ASSERT_TRUE(peer->launch().ok);

  NetworkConnectionPppd::Settings settings;
  // The link must not change the machine's default route or name servers, and the /bin/true
  // scripts below stand in for the system's ip-up and ip-down.
  settings.defaultRoute = false;
  settings.usePeerDns = false;
  settings.ipUpScript = settings.ipDownScript = "/bin/true";
  NetworkConnectionPppd::setSettings(settings);
  NetworkConnection::setDefaultBackend(NetworkConnection::Backend::Pppd);
  platform::NetworkServiceStore store;
  std::string id;
  ASSERT_EQ(store.newService(platformtest::modemDescription("PTY", slaveName), id, "test"), 0);
  // A pseudo-terminal has no modem control lines, so the service asks for pppd's "local" in place
  // of "modem".
  store.setEntity(id, "PPP", fnd::Value::dictionaryOf({{"LocalLine", 1}}));

  fnd::RunLoop loop;
  auto c = NetworkConnection::createWithServiceID(id, {});
  c->scheduleWithRunLoop(loop);
  ASSERT_TRUE(c->start());
  // Waiting for either end state lets a link that fails finish the wait early instead of using up
  // the 30 seconds; the check below then tells the two apart.
  loop.runModeUntil(fnd::Mode::Default(), loop.now().adding(30),
                    [&] { return c->status() == NetworkConnection::kConnected || c->status() == NetworkConnection::kDisconnected; });
  EXPECT_EQ(c->status(), NetworkConnection::kConnected);
  fnd::Value ipv4 = c->copyExtendedStatus()["IPv4"];
  // The mirror image of the peer's address argument: its remote address is ours, and its local
  // address is our destination.
  EXPECT_EQ(ipv4["Addresses"], fnd::Value::arrayOf({"10.231.0.2"}));
  EXPECT_EQ(ipv4["DestAddresses"], fnd::Value::arrayOf({"10.231.0.1"}));
  c->stop();
  loop.runModeUntil(fnd::Mode::Default(), loop.now().adding(30),
                    [&] { return c->status() == NetworkConnection::kDisconnected; });
  EXPECT_EQ(c->status(), NetworkConnection::kDisconnected);
  // Our side has hung up by now. The peer is a separate process that the session knows nothing
  // about, so the test ends it and waits for it itself.
  peer->terminate();
  peer->waitUntilExit();
  ::close(master);
  platform::NetworkConnectionSession::resetAll();
  NetworkConnectionPppd::setSettings({});
  NetworkConnection::setDefaultBackend(NetworkConnection::Backend::Simulated);
}

}  // namespace
