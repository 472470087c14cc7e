// The simulated world's RADIUS server: hostapd with certificates made at the first start, private
// files, a fresh secret at each start, reuse of the certificates, stopped with its object; started
// in the background and waited for at first use; and the scenario's RADIUS settings applied to the
// chip.
#include "sim/wimaxapi/SimulatedRadiusServer.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "sim/wimaxapi/RadiusClient.h"
#include "sim/wimaxapi/tests/support/Radius_Probe.h"
#include "support/TempFolder.h"

namespace {

using sim::wimax::RadiusAnswer;
using sim::wimax::RadiusClient;
using sim::wimax::SimulatedRadiusServer;
using sim::wimax::testing::Hostapds_Of;
using sim::wimax::testing::Identity_Response;

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

TEST(SimulatedRadiusServer, StartsHostapdWithPrivateCertificatesAndStopsWithItsObject) {
  testsupport::TempFolder base{"radius-world"};
  const std::string folder = base / "SimulatedRadius";
  fnd::Bytes firstCA;
  uint16_t port = 0;
  std::string firstSecret;
  {
    fnd::Status error;
    std::unique_ptr<SimulatedRadiusServer> server = SimulatedRadiusServer::start(folder, &error);
    ASSERT_TRUE(server) << error.message;
    EXPECT_TRUE(server->isRunning());
    EXPECT_EQ(ModeOf(folder), 0700u);
    for (const char* f : {"ca.pem", "ca.key", "server.pem", "server.key", "device.der", "device.key", "radius_clients"})
      EXPECT_EQ(ModeOf(folder + "/" + f), 0600u) << f;
    ASSERT_TRUE(fnd::files::readFile(server->caPath(), firstCA));
    port = server->port();
    firstSecret = server->secret();
    // Any identity is asked to start EAP-TLS.
    RadiusClient client("127.0.0.1", port, server->secret());
    RadiusAnswer a = client.exchange("001DE1102030@sim", Identity_Response(), {}, "00-1D-E1-10-20-30");
    ASSERT_EQ(a.code, RadiusAnswer::Code::Challenge);
    ASSERT_GE(a.eap.size(), 6u);
    EXPECT_EQ(a.eap[4], 13);
  }
  // Stopped: nothing answers on its port any more.
  RadiusClient late("127.0.0.1", port, firstSecret);
  late.attempts = 1;
  late.timeoutMs = 300;
  EXPECT_EQ(late.exchange("x", Identity_Response(), {}, "x").code, RadiusAnswer::Code::NoAnswer);
  // A second start keeps the certificates and makes a new secret.
  std::unique_ptr<SimulatedRadiusServer> again = SimulatedRadiusServer::start(folder);
  ASSERT_TRUE(again);
  fnd::Bytes ca;
  ASSERT_TRUE(fnd::files::readFile(again->caPath(), ca));
  EXPECT_EQ(ca, firstCA);
  EXPECT_NE(again->secret(), firstSecret);
}

TEST(SimulatedRadiusServer, LaunchedInTheBackgroundItServesOnceWaitedFor) {
  testsupport::TempFolder base{"radius-launch"};
  const std::string folder = base / "SimulatedRadius";
  // Case 1: waited for as it comes up; case 2: its port is taken before hostapd binds it (hostapd
  // needs milliseconds to get there), so it ends: it is started again on another port.
  for (bool port_Taken : {false, true}) {
    SCOPED_TRACE(port_Taken ? "port taken" : "coming up");
    fnd::Status error;
    std::unique_ptr<SimulatedRadiusServer> server = SimulatedRadiusServer::launch(folder, &error);
    ASSERT_TRUE(server) << error.message;
    const uint16_t first_Port = server->port();
    ASSERT_NE(first_Port, 0);
    int taker = -1;
    if (port_Taken) {
      taker = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_addr.s_addr = htonl(INADDR_ANY);
      a.sin_port = htons(first_Port);
      ASSERT_EQ(::bind(taker, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    }
    ASSERT_TRUE(server->waitUntilServing(&error)) << error.message;
    EXPECT_TRUE(server->waitUntilServing());  // once serving, at once
    if (port_Taken) EXPECT_NE(server->port(), first_Port);
    else EXPECT_EQ(server->port(), first_Port);
    RadiusClient client("127.0.0.1", server->port(), server->secret());
    RadiusAnswer a = client.exchange("001DE1102030@sim", Identity_Response(), {}, "00-1D-E1-10-20-30");
    EXPECT_EQ(a.code, RadiusAnswer::Code::Challenge);
    EXPECT_EQ(Hostapds_Of(folder).size(), 1u);
    if (taker >= 0) ::close(taker);
  }
  // None is left running once the objects are gone.
  EXPECT_TRUE(Hostapds_Of(folder).empty());
}

// The EAP users file is the same at every start: a start leaves a file that holds it as it is (the
// same file, not written and synced again), and puts it right when it differs in content or mode,
// or is no plain file.
TEST(SimulatedRadiusServer, TheUsersFileIsWrittenAgainOnlyWhenItDiffers) {
  testsupport::TempFolder base{"radius-users"};
  const std::string folder = base / "SimulatedRadius";
  const std::string users = folder + "/eap_users";
  fnd::Bytes expected;
  {
    std::unique_ptr<SimulatedRadiusServer> first = SimulatedRadiusServer::launch(folder);
    ASSERT_TRUE(first);
    ASSERT_TRUE(fnd::files::readFile(users, expected));
  }
  auto inode_Of = [](const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : ino_t(0);
  };
  struct Case {
    const char* what;
    std::function<void()> change;  // what happened to the file since the last start
    bool written_Again;
  } const cases[] = {
      {"untouched", [] {}, false},
      {"other content", [&] { ASSERT_TRUE(fnd::files::writeAtomically(users, fnd::bytesOf("* MD5\n"), 0600)); }, true},
      {"same length, other content",
       [&] {
         fnd::Bytes other = expected;
         other[0] = '#';
         ASSERT_TRUE(fnd::files::writeAtomically(users, other, 0600));
       },
       true},
      {"readable by others", [&] { ASSERT_EQ(::chmod(users.c_str(), 0644), 0); }, true},
      {"a link to a file with the content",
       [&] {
         ASSERT_TRUE(fnd::files::writeAtomically(base / "elsewhere", expected, 0600));
         ASSERT_EQ(::unlink(users.c_str()), 0);
         ASSERT_EQ(::symlink((base / "elsewhere").c_str(), users.c_str()), 0);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    const ino_t before = inode_Of(users);
    std::unique_ptr<SimulatedRadiusServer> server = SimulatedRadiusServer::launch(folder);
    ASSERT_TRUE(server);
    EXPECT_EQ(inode_Of(users) != before, c.written_Again);
    struct stat st {};
    ASSERT_EQ(::lstat(users.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    fnd::Bytes now;
    ASSERT_TRUE(fnd::files::readFile(users, now));
    EXPECT_EQ(now, expected);
  }
}

TEST(SimulatedRadiusServer, ScenarioSettingsForAnOutsideServer) {
  auto& chip = sim::wimax::SimulatedChip::instance();
  chip.reset();
  testsupport::TempFolder base{"radius-world"};
  fnd::Value section = fnd::Value::dictionaryOf(
      {{"RADIUS", fnd::Value::dictionaryOf({{"Address", "127.0.0.1"}, {"Port", 1812}, {"Secret", "s"}, {"CA", "/nowhere/ca.pem"}})}});
  sim::wimax::Simulated_Radius_World world = sim::wimax::installSimulatedRadiusWorld(chip, section, base / "unused");
  EXPECT_FALSE(world.server);
  EXPECT_TRUE(world.authenticator);
  EXPECT_EQ(world.caPath, "/nowhere/ca.pem");
  EXPECT_EQ(world.problems, (std::vector<std::string>{"no device certificate", "no device key"}));
  EXPECT_FALSE(fnd::files::exists(base / "unused"));
  chip.reset();
}

// An outside server is reached only with an address that is one and a secret the scenario gives;
// anything else is a problem line, and no exchange is ever sent to a guessed peer.
TEST(SimulatedRadiusServer, UnusableOutsideServerSettingsAreProblems) {
  auto& chip = sim::wimax::SimulatedChip::instance();
  struct Case {
    const char* what;
    fnd::Value radius;
    std::string problem;
  } cases[] = {
      {"a name, not an address", fnd::Value::dictionaryOf({{"Address", "radius.example"}, {"Secret", "s"}}),
       "RADIUS server: the Address \"radius.example\" is not a numeric IPv4 address"},
      {"an octet out of range", fnd::Value::dictionaryOf({{"Address", "127.0.0.300"}, {"Secret", "s"}}),
       "RADIUS server: the Address \"127.0.0.300\" is not a numeric IPv4 address"},
      {"no secret", fnd::Value::dictionaryOf({{"Address", "127.0.0.1"}}),
       "RADIUS server: no Secret for the server at 127.0.0.1"},
      {"an empty secret", fnd::Value::dictionaryOf({{"Address", "127.0.0.1"}, {"Secret", ""}}),
       "RADIUS server: no Secret for the server at 127.0.0.1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    chip.reset();
    testsupport::TempFolder base{"radius-world"};
    sim::wimax::Simulated_Radius_World world =
        sim::wimax::installSimulatedRadiusWorld(chip, fnd::Value::dictionaryOf({{"RADIUS", c.radius}}), base / "unused");
    EXPECT_FALSE(world.server);
    EXPECT_FALSE(world.authenticator);
    EXPECT_EQ(world.problems, std::vector<std::string>{c.problem});
  }
  chip.reset();
}

}  // namespace
