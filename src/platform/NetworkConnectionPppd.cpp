/*
 * Runs pppd as a child process and turns its log lines into session state. start() makes a private
 * folder, builds the argument vector, launches the task and watches its output; readOutput() cuts
 * that output into lines and handleLine() moves the status forward. Once both addresses are known,
 * checkKernel() polls the interface and publishes the link. stop() only asks pppd to end: exited()
 * performs the final cleanup and reports the disconnect. Everything but the process-wide settings
 * belongs to one session.
 */
#include "platform/NetworkConnectionPppd.h"

#include <fcntl.h>
#include <net/if.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>

#include "foundation/Files.h"
#include "foundation/Strings.h"
#include "platform/SerialDeviceNames.h"

namespace platform {
namespace {

// Guards the settings only while they are copied in or out; settingsStore() must be called with it
// held.
std::mutex g_settingsMu;
NetworkConnectionPppd::Settings& settingsStore() {
  // Never freed, so the settings remain usable while other static objects are being destroyed.
  static auto* s = new NetworkConnectionPppd::Settings;
  return *s;
}

// A text pppd takes as one option value: not empty, not an option itself, no whitespace or
// control characters (which an options file or pppd's own parser would split on).
bool plainValue(const std::string& v) {
  if (v.empty() || v[0] == '-') return false;
  // With a signed char, bytes from 0x80 up would be negative and fail the test; unsigned,
  // non-ASCII names pass.
  for (unsigned char c : v)
    if (c <= 0x20 || c == 0x7F) return false;
  return true;
}

// A path that may appear in the one string pppd hands to a shell ("connect"): only characters no
// shell gives a meaning to.
bool shellInertPath(const std::string& p) {
  // The chat script's path begins with TMPDIR, so a temporary folder such as "/tmp/my dir" makes a
  // dialled service fail here instead of reaching the shell as two words.
  if (p.empty() || p[0] != '/') return false;
  for (char c : p) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                    c == '.' || c == '_' || c == '-' || c == '+';
    if (!ok) return false;
  }
  return true;
}

// The number is placed inside a quoted string of the chat script, so quotes, backslashes and
// blanks must not get through. "*99#" and "0,5551234" pass; "555 1234" is refused.
bool dialString(const std::string& number) {
  if (number.empty() || number.size() > 64) return false;
  for (char c : number) {
    const bool ok = (c >= '0' && c <= '9') || c == '*' || c == '#' || c == '+' || c == ',' || c == 'P' ||
                    c == 'T' || c == 'W';
    if (!ok) return false;
  }
  return true;
}

// Text inside double quotes of a pppd options file.
bool quotedOptionText(const std::string& text, std::string& out) {
  out = "\"";
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F) return false;
    if (c == '"' || c == '\\') out += '\\';
    out += static_cast<char>(c);
  }
  out += '"';
  return true;
}

std::string readSmallFile(const std::string& path) {
  fnd::Bytes b;
  // A failed read gives an empty string, which interfaceIsUp() takes as down and
  // interfaceStatistics() as a count of 0.
  if (!fnd::files::readFile(path, b, 4096)) return {};
  return fnd::trimmed(std::string(b.begin(), b.end()));
}

bool startsWith(const std::string& s, const char* prefix) {
  return s.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// The word after `prefix` (leading blanks skipped), up to the next blank.
std::string wordAfter(const std::string& line, size_t at) {
  while (at < line.size() && line[at] == ' ') ++at;
  // `at` cannot pass the end of the line, because the caller has already matched a prefix of that
  // length; a line that ends there gives an empty word.
  size_t end = line.find(' ', at);
  return line.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

}  // namespace

void NetworkConnectionPppd::setSettings(const Settings& settings) {
  std::lock_guard<std::mutex> lock(g_settingsMu);
  settingsStore() = settings;
}

// Returns a copy, so one start() works with the same values throughout even if setSettings() is
// called meanwhile.
NetworkConnectionPppd::Settings NetworkConnectionPppd::settings() {
  std::lock_guard<std::mutex> lock(g_settingsMu);
  return settingsStore();
}

NetworkConnectionPppd::NetworkConnectionPppd(std::string serviceID) : NetworkConnectionSession(std::move(serviceID)) {}

// Stops a child that still runs. Inside a destructor the virtual call resolves to this class's
// abandon().
NetworkConnectionPppd::~NetworkConnectionPppd() { abandon(); }

// Checks each value just before using it, so a late refusal can leave files already written in
// `privateFolder`; the caller must remove that folder on failure, as start() does through
// cleanup().
int NetworkConnectionPppd::buildArguments(const std::string& serviceID, const fnd::Value& interfaceEntity,
                                          const fnd::Value& pppEntity, const Settings& settings,
                                          const std::string& privateFolder, std::vector<std::string>& arguments,
                                          std::string& why) {
  arguments.clear();
  // Each refusal empties the vector, so a caller cannot launch pppd with half a command line.
  auto refuse = [&](std::string what) {
    why = std::move(what);
    arguments.clear();
    return static_cast<int>(NetworkConnection::kInvalidArgument);
  };
  const std::string device = interfaceEntity["DeviceName"].toString();
  if (!plainValue(device)) return refuse("the device name");
  // The service names the port as the original platform did; the serial-port lookup knows its tty.
  std::string tty = SerialDeviceNames::resolve(device);
  // An unrecorded "ttyUSB2" becomes "/dev/ttyUSB2", while an absolute path is kept as given. The
  // next check works on the result, so names found by the lookup must lie below /dev/ as well.
  if (tty.empty()) tty = device[0] == '/' ? device : "/dev/" + device;
  if (!startsWith(tty, "/dev/") || tty.find("..") != std::string::npos || tty.find("//") != std::string::npos)
    return refuse("the device name");
  if (!plainValue(serviceID)) return refuse("the service ID");

  // "nodetach" keeps pppd as our direct child, so that its exit marks the end of the link, and
  // "logfd 1" sends its reports into the pipe that readOutput() reads. "ipparam" hands the service
  // ID to the ip-up and ip-down scripts.
  arguments = {tty, settings.speed, "nodetach", "logfd", "1", "noauth", "noipdefault", "ipparam", serviceID};
  arguments.push_back(pppEntity["LocalLine"].toInteger(0) == 1 ? "local" : "modem");
  // An echo request every 10 seconds with 3 allowed failures lets pppd notice a silent peer after
  // about 30 seconds.
  arguments.insert(arguments.end(), {"lcp-echo-interval", "10", "lcp-echo-failure", "3"});

  if (const fnd::Value* name = pppEntity.find("AuthName"); name && !name->toString().empty()) {
    if (!plainValue(name->toString())) return refuse("the account name");
    arguments.insert(arguments.end(), {"user", name->toString()});
  }
  if (const fnd::Value* password = pppEntity.find("AuthPassword"); password && !password->toString().empty()) {
    std::string quoted;
    if (!quotedOptionText(password->toString(), quoted)) return refuse("the password");
    const std::string path = privateFolder + "/secret.options";
    const std::string text = "password " + quoted + "\n";
    // Mode 0600 limits the file to the user. A failed write is reported as kInvalidArgument too,
    // with `why` telling it apart.
    if (!fnd::files::writeAtomically(path, fnd::Bytes(text.begin(), text.end()), 0600))
      return refuse("the password file");
    arguments.insert(arguments.end(), {"file", path});
  }
  if (const fnd::Value* number = pppEntity.find("CommRemoteAddress"); number && !number->toString().empty()) {
    if (!dialString(number->toString())) return refuse("the number to dial");
    const std::string script = privateFolder + "/dial.chat";
    // "connect" is one string that pppd gives to a shell, so both paths in it are checked,
    // including the configured chat program.
    if (!shellInertPath(script) || !shellInertPath(settings.chatPath)) return refuse("the chat script path");
    // Pairs of expected and sent text: reset the modem, wait for OK, dial, wait for CONNECT. The
    // number 5551234 sends ATD5551234. An ABORT text ends the script at once instead of waiting
    // out the 45 seconds.
    const std::string text = "TIMEOUT 45\nABORT \"NO CARRIER\"\nABORT \"ERROR\"\nABORT \"NO DIALTONE\"\nABORT \"BUSY\"\n"
                             "\"\" \"ATZ\"\nOK \"ATD" + number->toString() + "\"\nCONNECT \"\"\n";
    if (!fnd::files::writeAtomically(script, fnd::Bytes(text.begin(), text.end()), 0600))
      return refuse("the chat script");
    arguments.insert(arguments.end(), {"connect", settings.chatPath + " -f " + script});
  }
  if (pppEntity["DisconnectOnIdle"].toInteger(0) == 1) {
    const std::int64_t idle = pppEntity["DisconnectOnIdleTimer"].toInteger(0);
    // The flag alone is not enough: with a missing, zero or negative timer no "idle" option is
    // passed and the link has no idle limit from here.
    if (idle > 0) arguments.insert(arguments.end(), {"idle", std::to_string(idle)});
  }
  if (settings.defaultRoute) arguments.push_back("defaultroute");
  if (settings.usePeerDns) arguments.push_back("usepeerdns");
  if (!settings.ipUpScript.empty()) arguments.insert(arguments.end(), {"ip-up-script", settings.ipUpScript});
  if (!settings.ipDownScript.empty()) arguments.insert(arguments.end(), {"ip-down-script", settings.ipDownScript});
  return NetworkConnection::kOK;
}

// The first matching prefix wins, and a line that matches none stays Report::None. "Connect: ppp0
// <--> /dev/ttyUSB2" gives LinkUp with "ppp0"; the termination lines carry no value.
NetworkConnectionPppd::Report NetworkConnectionPppd::parseReportLine(const std::string& raw) {
  std::string line = raw;
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
  Report r;
  struct Prefix {
    const char* text;
    Report::Kind kind;
    bool word;
  } const prefixes[] = {
      {"Using interface ", Report::Interface, true},
      {"Connect: ", Report::LinkUp, true},
      {"local  IP address ", Report::LocalAddress, true},
      {"local IP address ", Report::LocalAddress, true},
      {"remote IP address ", Report::RemoteAddress, true},
      {"primary   DNS address ", Report::Dns, true},
      {"secondary DNS address ", Report::Dns, true},
      {"Connection terminated", Report::Terminating, false},
      {"Terminating on signal", Report::Terminating, false},
      {"LCP terminated by peer", Report::Terminating, false},
      {"Modem hangup", Report::Hangup, false},
      {"Hangup (SIGHUP)", Report::Hangup, false},
  };
  for (const Prefix& p : prefixes) {
    if (startsWith(line, p.text)) {
      r.kind = p.kind;
      if (p.word) r.value = wordAfter(line, std::char_traits<char>::length(p.text));
      break;
    }
  }
  return r;
}

bool NetworkConnectionPppd::interfaceIsUp(const std::string& name) {
  // The name becomes one component of a sysfs path, so a slash in it is refused.
  if (!plainValue(name) || name.find('/') != std::string::npos) return false;
  const std::string flags = readSmallFile("/sys/class/net/" + name + "/flags");
  if (flags.empty()) return false;
  // Base 0 lets strtoul accept the 0x prefix that sysfs writes: "0x1003" has the IFF_UP bit (0x1)
  // set, "0x1002" does not.
  return (std::strtoul(flags.c_str(), nullptr, 0) & IFF_UP) != 0;
}

fnd::Value NetworkConnectionPppd::interfaceStatistics(const std::string& name) {
  if (!plainValue(name) || name.find('/') != std::string::npos) return fnd::Value();
  const std::string base = "/sys/class/net/" + name + "/statistics/";
  // Tells a missing interface, which gives null, from one whose counters read 0.
  if (!fnd::files::isDirectory(base)) return fnd::Value();
  auto number = [&](const char* file) -> std::int64_t {
    return static_cast<std::int64_t>(std::strtoull(readSmallFile(base + file).c_str(), nullptr, 10));
  };
  return fnd::Value::dictionaryOf({{"BytesIn", number("rx_bytes")},
                                   {"BytesOut", number("tx_bytes")},
                                   {"PacketsIn", number("rx_packets")},
                                   {"PacketsOut", number("tx_packets")},
                                   {"ErrorsIn", number("rx_errors")},
                                   {"ErrorsOut", number("tx_errors")}});
}

// Callers get an empty dictionary, not null, both before pppd has named an interface and after the
// interface is gone.
fnd::Value NetworkConnectionPppd::statistics() const {
  if (interface_.empty()) return fnd::Value(fnd::Value::Dictionary{});
  fnd::Value stats = interfaceStatistics(interface_);
  if (stats.isNull()) return fnd::Value(fnd::Value::Dictionary{});
  return fnd::Value::dictionaryOf({{"PPP", stats}});
}

int NetworkConnectionPppd::start(const fnd::Value& /*userOptions*/, fnd::RunLoop& loop) {
  // task_ stays set until exited() has run, so a new link cannot start while the old pppd is still
  // ending.
  if (task_) return NetworkConnection::kFailed;
  const Settings s = settings();
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/airdeck-ppp.XXXXXX";
  // mkdtemp replaces the X characters in place and makes the folder accessible to the user only,
  // which the password file relies on.
  if (!::mkdtemp(pattern.data())) return errno ? errno : static_cast<int>(NetworkConnection::kFailed);
  // Stored before the arguments are built, so that cleanup() finds the folder on the failure paths
  // below.
  folder_ = pattern;
  std::vector<std::string> arguments;
  std::string why;
  int error = buildArguments(serviceID(), serviceEntity("Interface"), serviceEntity("PPP"), s, folder_, arguments, why);
  if (error != NetworkConnection::kOK) {
    cleanup();
    return error;
  }
  loop_ = &loop;
  task_ = fnd::Task::create();
  task_->setLaunchPath(s.pppdPath);
  task_->setArguments(arguments);
  task_->setStandardOutput(fnd::Task::Io::pipe());
  // Errors share the output pipe, so they reach handleLine() in the same stream as the reports.
  task_->setStandardError(fnd::Task::Io::sameAsOutput());
  // The handlers hold a weak reference because the session owns the task, source and timer; a
  // shared one would form a cycle and keep the session alive.
  std::weak_ptr<NetworkConnectionSession> weak = weak_from_this();
  task_->setTerminationHandler([weak, this](fnd::Task& task) {
    if (!weak.lock()) return;
    exited(task.terminationStatus());
  });
  fnd::Status st = task_->launch(loop_);
  if (!st) {
    // Without this reset the next start() would be refused as if a link still existed.
    task_.reset();
    cleanup();
    return ENOENT;
  }
  // readOutput() reads until nothing is left; on a blocking descriptor its last read would stall
  // the run loop.
  const int fd = task_->standardOutputFd();
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  source_ = loop_->addFdSource(fd, fnd::FdSource::Readable, [weak, this](unsigned) {
    if (!weak.lock()) return;
    readOutput();
  });
  // Values of the previous link must not leak into this one: an old local_ could start the kernel
  // checks early, and old DNS servers would be published again. output_ is kept, so recentOutput()
  // can span several links.
  stopping_ = false;
  interface_.clear();
  local_.clear();
  remote_.clear();
  dns_.clear();
  // No report has arrived yet, so the first state depends on whether the service has a number to
  // dial; status() shows both as kConnecting.
  setStatus(serviceEntity("PPP").find("CommRemoteAddress") ? NetworkConnection::kPPPConnectingLink
                                                            : NetworkConnection::kPPPInitializing);
  return NetworkConnection::kOK;
}

void NetworkConnectionPppd::readOutput() {
  if (!task_) return;
  const int fd = task_->standardOutputFd();
  char buf[1024];
  for (;;) {
    ssize_t n = fd >= 0 ? ::read(fd, buf, sizeof buf) : 0;
    if (n > 0) {
      // A read can end in the middle of a line. "Connect: pp" waits in pending_ until "p0" and the
      // line break arrive, and only then is the line handled.
      pending_.append(buf, static_cast<size_t>(n));
      for (size_t nl; (nl = pending_.find('\n')) != std::string::npos;) {
        std::string line = pending_.substr(0, nl);
        pending_.erase(0, nl + 1);
        handleLine(line);
      }
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // A pipe at its end stays readable, so a source left in place would keep firing. When reading
    // has merely run dry, read() fails with n below 0 and the source stays.
    if (n == 0 && source_) {  // end of output: pppd is ending; its exit finishes the link
      source_->invalidate();
      source_.reset();
    }
    return;
  }
}

void NetworkConnectionPppd::handleLine(const std::string& line) {
  output_.push_back(line);
  if (output_.size() > 50) output_.erase(output_.begin());
  const Report r = parseReportLine(line);
  switch (r.kind) {
    case Report::Interface:
      interface_ = r.value;
      break;
    case Report::LinkUp:
      // A fallback for when no "Using interface" line came first. Once stopping_ is set, late
      // progress reports no longer move the status back.
      if (interface_.empty()) interface_ = r.value;
      if (!stopping_) setStatus(NetworkConnection::kPPPNegotiatingLink);
      break;
    case Report::LocalAddress:
      local_ = r.value;
      if (!stopping_) setStatus(NetworkConnection::kPPPNegotiatingNetwork);
      break;
    case Report::RemoteAddress:
      remote_ = r.value;
      if (!stopping_ && !local_.empty()) {
        const Settings s = settings();
        // The default wait of 5.0 seconds gives 20 tries 0.25 seconds apart, after a first check
        // made at once.
        checkKernel(static_cast<int>(s.interfaceWait / 0.25));
      }
      break;
    case Report::Dns:
      dns_.push_back(r.value);
      // Servers reported before the link is up wait in dns_ for checkKernel(); a later one
      // republishes the whole set.
      if (pppStatus() == NetworkConnection::kPPPConnected) publishUp(interface_, local_, remote_, dns_);
      break;
    case Report::Terminating:
    case Report::Hangup:
      // The keys go before the status changes, so a callback does not find the state of a dead
      // link. The session stays in a disconnecting state until pppd exits.
      if (pppStatus() == NetworkConnection::kPPPConnected) publishDown();
      setStatus(r.kind == Report::Hangup ? NetworkConnection::kPPPDisconnectingLink : NetworkConnection::kPPPTerminating,
                lastCause());
      break;
    case Report::None:
      break;
  }
}

// Makes one check and, if the interface is not up, schedules the next with one try fewer. The old
// timer is dropped first, so at most one is pending.
void NetworkConnectionPppd::checkKernel(int triesLeft) {
  if (timer_) timer_->invalidate();
  timer_.reset();
  if (stopping_ || !task_) return;
  if (interfaceIsUp(interface_)) {
    // Published before the status change, so observers told of kConnected find the keys in place.
    publishUp(interface_, local_, remote_, dns_);
    setStatus(NetworkConnection::kPPPConnected);
    return;
  }
  if (triesLeft <= 0) {
    // pppd says the link is up but the kernel shows no interface: give the link up.
    stop();
    return;
  }
  std::weak_ptr<NetworkConnectionSession> weak = weak_from_this();
  timer_ = loop_->scheduleTimer(
      0.25, false,
      [weak, this, triesLeft](fnd::Timer&) {
        if (!weak.lock()) return;
        checkKernel(triesLeft - 1);
      },
      fnd::Mode::Common());
}

// Returns before the link is down. A second call while pppd is ending succeeds without signalling
// it again.
int NetworkConnectionPppd::stop() {
  if (!task_ || !task_->isRunning()) return NetworkConnection::kInvalidArgument;
  if (stopping_) return NetworkConnection::kOK;
  // Set before anything else so that reports still in the pipe and a pending kernel check cannot
  // revive the link.
  stopping_ = true;
  if (timer_) timer_->invalidate();
  timer_.reset();
  if (pppStatus() == NetworkConnection::kPPPConnected) publishDown();
  setStatus(NetworkConnection::kPPPTerminating, lastCause());
  task_->terminate();
  return NetworkConnection::kOK;
}

// The order matters: the last output is read while task_ and its descriptor still exist, then the
// source, timer and folder go. The status comes last, with pppd's exit status as the cause, when a
// new start() is possible again.
void NetworkConnectionPppd::exited(int status) {
  readOutput();
  cleanup();
  publishDown();
  task_.reset();
  interface_.clear();
  setStatus(NetworkConnection::kPPPDisconnected, status);
}

// Also runs after partial starts, so each member may be unset. The folder holds the password file,
// so every end of a link must pass through here.
void NetworkConnectionPppd::cleanup() {
  if (source_) source_->invalidate();
  source_.reset();
  if (timer_) timer_->invalidate();
  timer_.reset();
  pending_.clear();
  if (!folder_.empty()) fnd::files::removeTree(folder_);
  folder_.clear();
}

void NetworkConnectionPppd::abandon() {
  if (task_ && task_->isRunning()) {
    // Clearing the handler keeps exited() from running for this child. The wait blocks the caller
    // until pppd is gone, so its files are not removed while it may still read them.
    task_->setTerminationHandler({});
    task_->terminate();
    task_->waitUntilExit();
  }
  task_.reset();
  cleanup();
}

}  // namespace platform
