/*
 * Runs a local hostapd as the RADIUS server and ties it, or an outside server, to the simulated
 * chip. launch() fills a folder with certificates, a client secret and a user list and starts the
 * process; waitUntilServing() watches its log and tries further ports if it does not come up.
 * installSimulatedRadiusWorld() then loads the device certificate and key into the chip's
 * credentials and installs the authenticator. The port can change until waitUntilServing()
 * succeeds, so the authenticator gets a function that waits and then reads it. mLock guards the
 * process, the port and the launch count.
 */
#include "sim/wimaxapi/SimulatedRadiusServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/rand.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace sim::wimax {
namespace {

// Runs one openssl command with its output discarded and blocks until it exits. `args` must not be
// empty: its first entry is the subcommand named in the failure message.
fnd::Status run(const std::vector<std::string>& args) {
  auto task = fnd::Task::create();
  task->setLaunchPath("/usr/bin/openssl");
  task->setArguments(args);
  task->setEndsWithProgram(true);
  task->setStandardOutput(fnd::Task::Io::null());
  task->setStandardError(fnd::Task::Io::null());
  if (fnd::Status s = task->launch(); !s) return s;
  task->waitUntilExit();
  if (task->terminationStatus() != 0) return fnd::Status::failure("openssl " + args[0] + " failed");
  return fnd::Status::success();
}

// Binding to port 0 has the kernel pick a free loopback port, which getsockname() reads back. The
// socket is closed again before the return, so another process can take the port before hostapd
// binds it; the retries in waitUntilServing() cover that. Returns 0 on failure.
uint16_t freeUdpPort() {
  int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) return 0;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  uint16_t port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  ::close(fd);
  return port;
}

// Writes `data` to `path` (writeAtomically, synced) unless the file already holds exactly that with
// `mode`: a file that every start writes the same is not written and synced again.
fnd::Status writeUnlessSame(const std::string& path, const fnd::Bytes& data, mode_t mode) {
  struct stat st {};
  fnd::Bytes held;
  // Type, mode and size are compared before the contents are read. lstat() does not follow a
  // symbolic link, so a link never counts as the same file.
  if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 07777) == mode &&
      st.st_size == static_cast<off_t>(data.size()) && fnd::files::readFile(path, held) && held == data)
    return fnd::Status::success();
  return fnd::files::writeAtomically(path, data, mode);
}

// Two lower-case digits a byte, high half first: 0xA7 becomes a7, and 16 bytes make 32 characters.
std::string randomHex(size_t bytes) {
  std::vector<uint8_t> b(bytes);
  RAND_bytes(b.data(), static_cast<int>(b.size()));
  static const char hex[] = "0123456789abcdef";
  std::string out;
  for (uint8_t c : b) {
    out.push_back(hex[c >> 4]);
    out.push_back(hex[c & 15]);
  }
  return out;
}

fnd::Status makeCertificates(const std::string& d) {
  // device.der comes from the last step below, so a run that stopped before it starts over from
  // the CA next time.
  if (fnd::files::exists(d + "/ca.pem") && fnd::files::exists(d + "/server.pem") && fnd::files::exists(d + "/device.der"))
    return fnd::Status::success();
  // -nodes leaves the CA key unencrypted, so the signing steps below can use it without a
  // passphrase prompt.
  fnd::Status s = run({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", d + "/ca.key", "-out", d + "/ca.pem",
                       "-days", "3650", "-subj", "/CN=Simulated WiMAX Network CA", "-addext",
                       "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"});
  for (const char* name : {"server", "device"}) {
    if (!s) break;
    std::string n = name;
    // Each step reads what the earlier ones wrote: key, signing request, extension file, then the
    // certificate signed by the CA. The first failure skips the rest and is what the function
    // returns.
    s = run({"genrsa", "-traditional", "-out", d + "/" + n + ".key", "2048"});
    if (s) s = run({"req", "-new", "-key", d + "/" + n + ".key", "-out", d + "/" + n + ".csr", "-subj",
                    n == "server" ? "/CN=radius.simulated.example" : "/CN=Simulated WiMAX Modem"});
    if (s) s = fnd::files::writeAtomically(d + "/" + n + ".ext", fnd::bytesOf("basicConstraints=CA:FALSE\n"), 0600);
    if (s) s = run({"x509", "-req", "-in", d + "/" + n + ".csr", "-CA", d + "/ca.pem", "-CAkey", d + "/ca.key",
                    "-CAcreateserial", "-out", d + "/" + n + ".pem", "-days", "3650", "-sha256", "-extfile", d + "/" + n + ".ext"});
  }
  if (s) s = run({"x509", "-in", d + "/device.pem", "-outform", "DER", "-out", d + "/device.der"});
  std::vector<std::string> names;
  fnd::files::enumerate(d, false, names);
  // Runs after a failure too, so keys left by an unfinished run also end up readable by their
  // owner only.
  for (const std::string& n : names) fnd::files::setPermissions(d + "/" + n, 0600);
  return s;
}

}  // namespace

std::unique_ptr<SimulatedRadiusServer> SimulatedRadiusServer::start(const std::string& folder, fnd::Status* error) {
  std::unique_ptr<SimulatedRadiusServer> server = launch(folder, error);
  if (server && !server->waitUntilServing(error)) return nullptr;
  return server;
}

std::unique_ptr<SimulatedRadiusServer> SimulatedRadiusServer::launch(const std::string& folder, fnd::Status* error,
                                                                     fnd::RunLoop* loop) {
  // A null `error` is allowed; the reason is then dropped and the caller just gets null.
  auto fail = [&](fnd::Status s) -> std::unique_ptr<SimulatedRadiusServer> {
    if (error) *error = std::move(s);
    return nullptr;
  };
  if (fnd::Status s = fnd::files::createDirectories(folder, 0700); !s) return fail(s);
  // Also brings a folder that existed before with other permissions to 0700.
  fnd::files::setPermissions(folder, 0700);
  if (fnd::Status s = makeCertificates(folder); !s) return fail(s);
  std::unique_ptr<SimulatedRadiusServer> server(new SimulatedRadiusServer());
  server->mFolder = folder;
  // A new secret for each launch, so radius_clients is written anew, while the fixed text of
  // eap_users can go through writeUnlessSame().
  server->mSecret = randomHex(16);
  server->mLoop = loop;
  const std::string& d = folder;
  fnd::Status s = fnd::files::writeAtomically(d + "/radius_clients", fnd::bytesOf("127.0.0.1/32 " + server->mSecret + "\n"), 0600);
  // Any identity authenticates with EAP-TLS; TTLS users with PAP for the profile tests.
  if (s) s = writeUnlessSame(d + "/eap_users", fnd::bytesOf("* TLS,TTLS\n\"ttlsuser\" TTLS-PAP \"ttls password\" [2]\n"), 0600);
  if (!s) return fail(s);
  std::lock_guard<std::mutex> lock(server->mLock);
  if (fnd::Status launched = server->launchOnFreePort(); !launched) return fail(launched);
  return server;
}

// Expects mLock to be held. Each call takes a new port and rewrites the configuration, because the
// port is part of it. The launch is counted before anything can fail, and mTask is set only once
// the process has started.
fnd::Status SimulatedRadiusServer::launchOnFreePort() {
  const std::string& d = mFolder;
  mPort = freeUdpPort();
  ++mLaunches;
  // TLS 1.0 is the one version left on, with a single cipher. Newer OpenSSL releases refuse TLS
  // 1.0 at their default security level, hence SECLEVEL=0.
  std::string config = "driver=none\nlogger_stdout=-1\nlogger_stdout_level=2\n"
                       "radius_server_clients=" + d + "/radius_clients\n" +
                       "radius_server_auth_port=" + std::to_string(mPort) + "\n" +
                       "eap_server=1\neap_user_file=" + d + "/eap_users\n" + "ca_cert=" + d + "/ca.pem\n" +
                       "server_cert=" + d + "/server.pem\nprivate_key=" + d + "/server.key\n" +
                       "tls_flags=[ENABLE-TLSv1.0][DISABLE-TLSv1.1][DISABLE-TLSv1.2][DISABLE-TLSv1.3]\n"
                       "openssl_ciphers=AES128-SHA:@SECLEVEL=0\n";
  if (fnd::Status s = fnd::files::writeAtomically(d + "/hostapd.conf", fnd::bytesOf(config), 0600); !s) return s;
  auto task = fnd::Task::create();
  task->setLaunchPath("/usr/sbin/hostapd");
  task->setArguments({d + "/hostapd.conf"});
  // hostapd ends with the program however the program ends, and a terminal's Ctrl+C leaves it to
  // the program to stop.
  task->setEndsWithProgram(true);
  task->setStandardOutput(fnd::Task::Io::file(d + "/hostapd.log"));
  task->setStandardError(fnd::Task::Io::sameAsOutput());
  if (fnd::Status launched = task->launch(mLoop); !launched) return launched;
  mTask = task;
  return fnd::Status::success();
}

// Holds mLock for the whole wait, so port() and isRunning() block until the outcome is known, and
// a second caller then returns at once on mServing.
bool SimulatedRadiusServer::waitUntilServing(fnd::Status* error) {
  std::lock_guard<std::mutex> lock(mLock);
  if (mServing) return true;
  const std::string& d = mFolder;
  // One process gets up to 2500 looks 2 ms apart, about 5 seconds, and fewer if it exits early.
  while (mTask) {
    // Up once hostapd reports its (interface-less) AP enabled, some 20 ms after its start: the log
    // is looked at often. A port taken meanwhile makes it exit, and another port is tried.
    for (int i = 0; i < 2500 && mTask->isRunning(); ++i) {
      fnd::Bytes log;
      fnd::files::readFile(d + "/hostapd.log", log);
      if (fnd::stringOf(log).find("AP-ENABLED") != std::string::npos) {
        mServing = true;
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    mTask->terminate();
    mTask->waitUntilExit();
    // If no further launch succeeds, mTask stays empty, so a later call skips the loop and fails
    // at once.
    mTask.reset();
    // The launch made by launch() counts as the first, so at most four more follow here.
    if (mLaunches >= 5) break;
    if (fnd::Status launched = launchOnFreePort(); !launched) {
      if (error) *error = std::move(launched);
      return false;
    }
  }
  if (error) *error = fnd::Status::failure("hostapd did not start; see " + d + "/hostapd.log");
  return false;
}

// The value is final only after waitUntilServing() has returned true; before that a retry can
// replace it.
uint16_t SimulatedRadiusServer::port() const {
  std::lock_guard<std::mutex> lock(mLock);
  return mPort;
}

SimulatedRadiusServer::~SimulatedRadiusServer() {
  std::lock_guard<std::mutex> lock(mLock);
  if (mTask && mTask->isRunning()) {
    mTask->terminate();
    // Waiting for the exit keeps hostapd from outliving the object and holding its port and log
    // file.
    mTask->waitUntilExit();
  }
}

bool SimulatedRadiusServer::isRunning() {
  std::lock_guard<std::mutex> lock(mLock);
  return mTask && mTask->isRunning();
}

std::optional<Launched_Radius_Server> launchSimulatedRadiusServer(const fnd::Value& wimaxSection,
                                                                  const std::string& folder, fnd::RunLoop* loop) {
  // A section that names an outside server has the world start no hostapd.
  if (wimaxSection["RADIUS"]["Address"].getString()) return std::nullopt;
  // A failed launch still returns a value, with a null server and the reason in `error`; nullopt
  // stands for an outside server alone.
  Launched_Radius_Server launched;
  launched.server = SimulatedRadiusServer::launch(folder, &launched.error, loop);
  return launched;
}

Simulated_Radius_World installSimulatedRadiusWorld(SimulatedChip& chip, const fnd::Value& wimaxSection,
                                                   const std::string& folder,
                                                   std::optional<Launched_Radius_Server> launched) {
  Simulated_Radius_World world;
  const fnd::Value& radius = wimaxSection["RADIUS"];
  RadiusServerSettings settings;
  std::string certPath, keyPath;
  if (std::optional<std::string> address = radius["Address"].getString()) {
    // An outside server: its address and shared secret are the scenario's own, never guessed.
    in_addr parsed{};
    // inet_pton() takes numeric addresses only, so a host name is reported as a problem and not
    // looked up.
    if (::inet_pton(AF_INET, address->c_str(), &parsed) != 1) {
      world.problems.push_back("RADIUS server: the Address \"" + *address + "\" is not a numeric IPv4 address");
      // Leaves before the installs at the end, so the chip gets neither credentials nor an
      // authenticator from this call.
      return world;
    }
    std::optional<std::string> secret = radius["Secret"].getString();
    if (!secret || secret->empty()) {
      world.problems.push_back("RADIUS server: no Secret for the server at " + *address);
      return world;
    }
    settings.address = *address;
    // 1812 is the standard RADIUS authentication port.
    settings.port = static_cast<uint16_t>(radius["Port"].getInteger().value_or(1812));
    settings.secret = *secret;
    world.caPath = radius["CA"].getString().value_or("");
    certPath = radius["DeviceCertificate"].getString().value_or("");
    keyPath = radius["DeviceKey"].getString().value_or("");
  } else {
    // hostapd comes up while the program goes on starting; the first exchange waits for it.
    if (!launched) launched = launchSimulatedRadiusServer(wimaxSection, folder);
    // `launched` holds a value here: the launch gives nullopt only for a section with an Address,
    // and the branch above takes those.
    const fnd::Status error = launched->error;
    world.server = std::move(launched->server);
    if (!world.server) {
      world.problems.push_back("RADIUS server: " + error.message);
      return world;
    }
    // The port known so far; servingPort below gives the one in use once hostapd is up.
    settings.port = world.server->port();
    // A weak pointer keeps the stored function from holding the server alive. When the server is
    // gone or never came up, the function returns 0.
    std::weak_ptr<SimulatedRadiusServer> server = world.server;
    settings.servingPort = [server]() -> uint16_t {
      std::shared_ptr<SimulatedRadiusServer> s = server.lock();
      return s && s->waitUntilServing() ? s->port() : 0;
    };
    settings.secret = world.server->secret();
    world.caPath = world.server->caPath();
    certPath = world.server->deviceCertificatePath();
    keyPath = world.server->deviceKeyPath();
  }
  world.credentials = SimulatedDeviceCredentials::install(chip);
  fnd::Bytes cert, key;
  // An unreadable file is noted but does not stop the setup: the item stays unset, and the chip
  // answers requests for it with length 0.
  if (!certPath.empty() && fnd::files::readFile(certPath, cert)) world.credentials->setCertificate(1, cert);
  else world.problems.push_back("no device certificate");
  if (!keyPath.empty() && fnd::files::readFile(keyPath, key)) world.credentials->setPrivateKey(1, key);
  else world.problems.push_back("no device key");
  world.authenticator = SimulatedAuthenticator::install(chip, settings);
  return world;
}

}  // namespace sim::wimax
