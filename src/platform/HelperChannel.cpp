/*
 * Exchanges property-list dictionaries over a Unix stream socket, for both the server and its
 * clients. A request is a fixed-size authorization blob, a four-byte big-endian length and an XML
 * property list; a reply is the length and list alone. Server::run() polls on one thread and gives
 * each accepted connection a worker, which checks the peer's kernel-reported credentials, reads
 * the request and calls the matching command's handler, one handler at a time. open() has to
 * succeed before run(). Workers and loop meet through a done flag and a pipe, and the workers
 * share one process-wide alarm behind a mutex.
 */
#include "platform/HelperChannel.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "foundation/PropertyList.h"
#include "foundation/Syslog.h"
#include "foundation/Task.h"

namespace platform::helper {
namespace {

void setWhy(std::string* why, std::string text) {
  if (why) *why = std::move(text);
}

// Reads exactly n bytes; 0 on success, else an errno (ECONNRESET for an early end). With
// `limits`, each wait for data ends after the per-read time and no wait goes past the deadline
// (ETIMEDOUT either way).
int readFully(int fd, void* buf, size_t n, const ReadLimits* limits = nullptr) {
  auto* p = static_cast<unsigned char*>(buf);
  size_t done = 0;
  while (done < n) {
    if (limits) {
      auto now = std::chrono::steady_clock::now();
      if (now >= limits->deadline) return ETIMEDOUT;
      // Rounded up, so that the last fraction of a millisecond does not become a zero wait that
      // poll() reports as a time-out before the deadline.
      auto left = std::chrono::ceil<std::chrono::milliseconds>(limits->deadline - now);
      auto wait = std::min(left, limits->perRead);
      pollfd pfd{fd, POLLIN, 0};
      // At least 1 ms: to poll() a zero would mean no wait and a negative number an endless one,
      // which a perRead of zero or less would otherwise give.
      int ready = ::poll(&pfd, 1, static_cast<int>(std::max<std::chrono::milliseconds::rep>(wait.count(), 1)));
      // A signal starts the round again, which works out the time left anew, so interruptions
      // cannot carry the read past the deadline.
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0) return errno;
      if (ready == 0) return ETIMEDOUT;
    }
    ssize_t r = ::read(fd, p + done, n - done);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return errno;
    // The peer closed its end with bytes still owed, so a message cut short is an error and not a
    // shorter message.
    if (r == 0) return ECONNRESET;
    done += static_cast<size_t>(r);
  }
  return 0;
}

// Sends all n bytes, going on after partial sends; 0 on success, else an errno. MSG_NOSIGNAL turns
// a peer that has gone away into EPIPE, where a plain write would raise SIGPIPE and by default end
// the process.
int writeFully(int fd, const void* buf, size_t n) {
  const auto* p = static_cast<const unsigned char*>(buf);
  size_t done = 0;
  while (done < n) {
    ssize_t w = ::send(fd, p + done, n - done, MSG_NOSIGNAL);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) return errno;
    done += static_cast<size_t>(w);
  }
  return 0;
}

// Limits each single receive and send on the socket, not an exchange as a whole. 2.5 seconds
// becomes 2 s and 500000 us; zero means no limit to the kernel.
void setTimeouts(int fd, double seconds) {
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(seconds);
  tv.tv_usec = static_cast<suseconds_t>((seconds - static_cast<double>(tv.tv_sec)) * 1e6);
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

bool fillAddress(const std::string& path, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  // The path must leave room for its terminating NUL: with Linux's 108-byte sun_path, 107
  // characters fit and 108 do not.
  if (path.empty() || path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// The process's start time in clock ticks since boot (field 22 of /proc/<pid>/stat); polkit
// uses it with the pid so that a reused pid cannot borrow another process's grant.
std::string processStartTime(pid_t pid) {
  std::ifstream in(fmt::format("/proc/{}/stat", pid));
  std::string line;
  if (!std::getline(in, line)) return std::string();
  // The command name stands in parentheses and may itself hold spaces and parentheses, as in "812
  // (a) b) S 1", so the last one marks its end; counting fields from the line's start would go
  // wrong.
  size_t close = line.rfind(')');
  if (close == std::string::npos) return std::string();
  std::istringstream fields(line.substr(close + 2));
  std::string f;
  // Fields after the command start at field 3 (state); the start time is field 22.
  for (int i = 3; i <= 22 && (fields >> f); ++i) {
    if (i == 22) return f;
  }
  return std::string();
}

}  // namespace

// Maps a right to its polkit action id by lower-casing it: "com.Example.Edit" gives
// "com.example.edit". The cast to unsigned char is needed because tolower() is undefined for
// negative char values.
std::string polkitActionFor(const std::string& right) {
  std::string out;
  for (char c : right) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Encodes and measures the whole message before the first byte goes out, so a conversion or size
// failure leaves the stream untouched. serveConnection() relies on this to send a short failure
// reply in place of one that could not be encoded.
std::int32_t writeMessage(int fd, const fnd::Value& dictionary, std::string* why) {
  fnd::Bytes body;
  fnd::Status st = fnd::plist::serialize(dictionary, fnd::plist::Format::Xml, body);
  if (!st) {
    setWhy(why, st.message);
    return kStatusConversionFailed;
  }
  if (body.empty() || body.size() > kMaxMessageBytes) {
    setWhy(why, "message too large");
    return kStatusMessageTooLarge;
  }
  std::uint32_t n = static_cast<std::uint32_t>(body.size());
  // Most significant byte first, as readMessage() puts it together again: a body of 300 bytes is
  // announced as 0, 0, 1, 44.
  unsigned char header[4] = {static_cast<unsigned char>(n >> 24), static_cast<unsigned char>(n >> 16),
                             static_cast<unsigned char>(n >> 8), static_cast<unsigned char>(n)};
  int e = writeFully(fd, header, sizeof header);
  if (!e) e = writeFully(fd, body.data(), body.size());
  if (e) {
    setWhy(why, std::string("cannot send: ") + std::strerror(e));
    return errnoStatus(e);
  }
  return kStatusOK;
}

// Without limits each read waits as long as the socket's own receive timeout allows, and there is
// no deadline for the whole message.
std::int32_t readMessage(int fd, fnd::Value& out, std::string* why) { return readMessage(fd, out, nullptr, why); }

// Empties `out` first and fills it only once every check has passed, so after a failure the caller
// holds an empty value and never part of a message.
std::int32_t readMessage(int fd, fnd::Value& out, const ReadLimits* limits, std::string* why) {
  out = fnd::Value();
  unsigned char header[4];
  if (int e = readFully(fd, header, sizeof header, limits)) {
    setWhy(why, std::string("cannot read the message length: ") + std::strerror(e));
    return errnoStatus(e);
  }
  std::uint32_t n = (std::uint32_t(header[0]) << 24) | (std::uint32_t(header[1]) << 16) |
                    (std::uint32_t(header[2]) << 8) | std::uint32_t(header[3]);
  if (n == 0) {
    setWhy(why, "empty message");
    return kStatusBadRequest;
  }
  // Checked before the buffer is made: the length is the peer's claim, and four bytes could
  // otherwise ask for almost 4 GiB.
  if (n > kMaxMessageBytes) {
    setWhy(why, fmt::format("message of {} bytes is over the limit of {}", n, kMaxMessageBytes));
    return kStatusMessageTooLarge;
  }
  fnd::Bytes body(n);
  if (int e = readFully(fd, body.data(), n, limits)) {
    setWhy(why, std::string("cannot read the message: ") + std::strerror(e));
    return errnoStatus(e);
  }
  static const char kBinary[] = "bplist";
  // The length test comes first so that the comparison stays inside a body shorter than the
  // six-byte mark.
  if (n >= 6 && std::memcmp(body.data(), kBinary, 6) == 0) {
    setWhy(why, "binary property lists are not accepted");
    return kStatusBadRequest;
  }
  fnd::plist::ReadOptions options;
  options.allowBinary = false;
  options.maxBytes = kMaxMessageBytes;
  options.maxDepth = 32;
  fnd::Value v;
  fnd::Status st = fnd::plist::parse(body, v, options);
  if (!st) {
    setWhy(why, "not a property list: " + st.message);
    return kStatusBadRequest;
  }
  // Callers look up keys in the message, so a well-formed list with an array or a string at its
  // top is refused here.
  if (!v.isDictionary()) {
    setWhy(why, "the message is not a dictionary");
    return kStatusBadRequest;
  }
  out = std::move(v);
  return kStatusOK;
}

// Asks the kernel who is at the other end. It recorded the pid, uid and gid when the connection
// was made, so they do not depend on anything the peer sends.
fnd::Status peerCredentials(int fd, PeerCredentials& out) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
    return fnd::Status::failure(std::string("SO_PEERCRED: ") + std::strerror(errno), errno);
  out.pid = cred.pid;
  out.uid = cred.uid;
  out.gid = cred.gid;
  out.groups.clear();
  std::vector<gid_t> groups(64);
  socklen_t glen = static_cast<socklen_t>(groups.size() * sizeof(gid_t));
  // ERANGE means more groups than fit, and the kernel has then put the size it needs in glen. For
  // 100 groups of 4 bytes that is 400, so the second try has room for 101.
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERGROUPS, groups.data(), &glen) != 0 && errno == ERANGE) {
    groups.resize(glen / sizeof(gid_t) + 1);
    glen = static_cast<socklen_t>(groups.size() * sizeof(gid_t));
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERGROUPS, groups.data(), &glen) != 0) glen = 0;
  }
  groups.resize(glen / sizeof(gid_t));
  out.groups = std::move(groups);
  return fnd::Status::success();
}

// For callers that need only yes or no: a dismissed dialog counts as a refusal here.
bool authorize(const PeerCredentials& peer, const std::string& right, const AccessPolicy& policy, std::string* why) {
  return checkAuthorization(peer, right, policy, why) == AuthorizationResult::Granted;
}

// Tries three ways in turn, the cheap ones first: the listed uids, the admin group, then polkit
// through pkcheck. The first that matches grants, and `why` is set only on a refusal. It may block
// for as long as a user leaves the authentication dialog open.
AuthorizationResult checkAuthorization(const PeerCredentials& peer, const std::string& right,
                                       const AccessPolicy& policy, std::string* why) {
  // pkcheck's exit status when the authentication dialog was dismissed.
  constexpr int kPkcheckDismissed = 3;
  if (std::find(policy.allowedUids.begin(), policy.allowedUids.end(), peer.uid) != policy.allowedUids.end())
    return AuthorizationResult::Granted;
  if (!policy.adminGroup.empty()) {
    std::vector<char> buf(16384);
    group gr{};
    group* found = nullptr;
    if (::getgrnam_r(policy.adminGroup.c_str(), &gr, buf.data(), buf.size(), &found) == 0 && found) {
      gid_t admin = found->gr_gid;
      // Both places are looked at because a process's primary group need not be among its
      // supplementary ones.
      if (peer.gid == admin || std::find(peer.groups.begin(), peer.groups.end(), admin) != peer.groups.end())
        return AuthorizationResult::Granted;
    }
  }
  if (policy.usePolkit && peer.pid > 0) {
    std::string start = processStartTime(peer.pid);
    if (!start.empty()) {
      auto task = fnd::Task::create();
      task->setLaunchPath(policy.pkcheckPath);
      // The process is named as pid,start time,uid, for example "812,45310,1000".
      task->setArguments({"--action-id", polkitActionFor(right), "--process",
                          fmt::format("{},{},{}", peer.pid, start, peer.uid), "--allow-user-interaction"});
      task->setStandardOutput(fnd::Task::Io::null());
      task->setStandardError(fnd::Task::Io::null());
      if (task->launch()) {
        task->waitUntilExit();
        // A failed launch, a death by signal or another exit status falls through to the refusal
        // below, so trouble with pkcheck never grants.
        if (task->terminationReason() == fnd::Task::TerminationReason::Exit) {
          if (task->terminationStatus() == 0) return AuthorizationResult::Granted;
          // Kept apart from a refusal so that serveConnection() can answer kStatusUserCanceled.
          if (task->terminationStatus() == kPkcheckDismissed) {
            setWhy(why, fmt::format("uid {} (pid {}) dismissed the authentication for {}", peer.uid, peer.pid, right));
            return AuthorizationResult::Canceled;
          }
        }
      }
    }
  }
  setWhy(why, fmt::format("uid {} (pid {}) is not allowed to use {}", peer.uid, peer.pid, right));
  return AuthorizationResult::Denied;
}

// Takes over the listening socket that systemd passes at descriptor 3, or answers -1 when there is
// none. Only the first descriptor is used. The variables are removed after success so that child
// processes do not take them for their own; since changing the environment is not thread-safe,
// this belongs before any thread starts.
int socketFromActivation() {
  const char* pid = std::getenv("LISTEN_PID");
  const char* fds = std::getenv("LISTEN_FDS");
  if (!pid || !fds) return -1;
  // The variables are inherited, so they count only when they name this very process and not a
  // parent.
  if (std::strtol(pid, nullptr, 10) != static_cast<long>(::getpid())) return -1;
  if (std::strtol(fds, nullptr, 10) < 1) return -1;
  int fd = 3;  // SD_LISTEN_FDS_START
  int type = 0;
  socklen_t len = sizeof type;
  // Also fails when descriptor 3 is not open or is not a socket, whatever the variables say.
  if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &len) != 0 || type != SOCK_STREAM) return -1;
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  ::unsetenv("LISTEN_PID");
  ::unsetenv("LISTEN_FDS");
  ::unsetenv("LISTEN_FDNAMES");
  return fd;
}

Server::Server(Options options, std::vector<Command> commands)
    : options_(std::move(options)), commands_(std::move(commands)) {
  // Non-blocking at both ends: a writer never hangs on a full pipe, and run() can drain until
  // nothing is left. A pipe that cannot be made stays -1, which poll() ignores.
  if (::pipe2(wakePipe_, O_CLOEXEC | O_NONBLOCK) != 0) wakePipe_[0] = wakePipe_[1] = -1;
  if (::pipe2(donePipe_, O_CLOEXEC | O_NONBLOCK) != 0) donePipe_[0] = donePipe_[1] = -1;
}

Server::~Server() {
  // A listening socket handed in through the options stays the caller's to close, and a socket
  // file goes only if open() bound it.
  if (listenFd_ >= 0 && listenFd_ != options_.listenFd) ::close(listenFd_);
  if (ownsSocketFile_) ::unlink(options_.socketPath.c_str());
  if (wakePipe_[0] >= 0) ::close(wakePipe_[0]);
  if (wakePipe_[1] >= 0) ::close(wakePipe_[1]);
  if (donePipe_[0] >= 0) ::close(donePipe_[0]);
  if (donePipe_[1] >= 0) ::close(donePipe_[1]);
}

// Uses the descriptor from the options if there is one, else binds socketPath. ownsSocketFile_ is
// set only at the very end, so a failed open() never makes the destructor remove another server's
// file.
fnd::Status Server::open() {
  if (options_.listenFd >= 0) {
    listenFd_ = options_.listenFd;
    return fnd::Status::success();
  }
  sockaddr_un addr;
  if (!fillAddress(options_.socketPath, addr))
    return fnd::Status::failure("unusable socket path: " + options_.socketPath, EINVAL);
  struct stat st {};
  // lstat() does not follow a symbolic link, so a link at this path is refused as not a socket
  // instead of leading to its target.
  if (::lstat(options_.socketPath.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode))
      return fnd::Status::failure(options_.socketPath + " exists and is not a socket", EEXIST);
    int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // A socket file outlives a server that ended abruptly, and bind() fails while it exists. A
    // connection that succeeds shows a live server, whose file must stay.
    bool live = probe >= 0 && ::connect(probe, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    if (probe >= 0) ::close(probe);
    if (live) return fnd::Status::failure(options_.socketPath + " is in use by another server", EADDRINUSE);
    ::unlink(options_.socketPath.c_str());
  }
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return fnd::Status::failure(std::string("socket: ") + std::strerror(errno), errno);
  // bind() creates the file with the bits that the umask leaves, so the mode holds from the first
  // moment. For a socketMode of 0660 the mask is 0117. The umask belongs to the whole process, so
  // other threads should not be creating files meanwhile.
  mode_t old = ::umask(0777 & ~options_.socketMode);
  int rc = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  // Saved at once, before later calls can change errno; a failing listen() supplies its own value
  // below.
  int e = errno;
  ::umask(old);
  if (rc != 0 || ::listen(fd, 16) != 0) {
    if (rc == 0) e = errno;
    ::close(fd);
    return fnd::Status::failure(fmt::format("cannot listen on {}: {}", options_.socketPath, std::strerror(e)), e);
  }
  listenFd_ = fd;
  ownsSocketFile_ = true;
  return fnd::Status::success();
}

// Ends run() from another thread or a signal handler, as write() may be called in both. The byte
// is never read back, so a stop() that comes before run() still makes it return on its first poll.
void Server::stop() {
  if (wakePipe_[1] >= 0) {
    char c = 1;
    [[maybe_unused]] ssize_t n = ::write(wakePipe_[1], &c, 1);
  }
}

// Serves until stop(), the idle time-out or a poll() error, then waits for the workers that
// remain. Each round first reaps finished workers, then sleeps until a client, a stop or a
// finished worker wakes it.
void Server::run() {
  if (listenFd_ < 0) return;
  using Clock = std::chrono::steady_clock;
  // A setting of 0 still serves one connection at a time; otherwise the loop would count as full
  // for ever.
  const unsigned most = std::max(1u, options_.maxConnections);
  Clock::time_point lastActivity = Clock::now();
  for (;;) {
    reapWorkers(false);
    // The idle time is counted from when the last worker was seen, not from when its client
    // connected.
    if (!workers_.empty()) lastActivity = Clock::now();
    const bool full = workers_.size() >= most;
    // At the limit the listening socket is left out of the poll, as a negative descriptor is
    // skipped. New clients wait in the listen backlog until a worker's byte on donePipe_ starts
    // another round.
    pollfd fds[3] = {{full ? -1 : listenFd_, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}, {donePipe_[0], POLLIN, 0}};
    int timeout = -1;
    if (options_.idleTimeoutSeconds > 0 && workers_.empty()) {
      auto left = std::chrono::duration<double>(options_.idleTimeoutSeconds) - (Clock::now() - lastActivity);
      // With 30 s allowed and 12.5 s gone, this waits 17500 ms. Rounding up avoids waking just
      // short of the limit and spinning on zero waits.
      timeout = static_cast<int>(std::max(0.0, std::ceil(left.count() * 1000)));
    }
    int n = ::poll(fds, 3, timeout);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    if (n == 0) {
      if (workers_.empty()) break;  // idle time-out
      continue;
    }
    if (fds[1].revents) break;
    if (fds[2].revents) {
      char drain[64];
      // The bytes only wake the loop, and several may be waiting; which workers have ended is read
      // from their done flags on the next round.
      while (::read(donePipe_[0], drain, sizeof drain) > 0) {
      }
    }
    if (!(fds[0].revents & POLLIN)) continue;
    int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    lastActivity = Clock::now();
    // The thread keeps a reference to this element, so workers_ must be a container that leaves
    // its elements in place while others are added and erased.
    Worker& worker = workers_.emplace_back();
    worker.fd = fd;
    worker.thread = std::thread([this, &worker] {
      serveConnection(worker.fd);
      // Set before the byte is written: the other way round, the loop could wake, find the worker
      // unfinished and go back to sleep with no further byte to come.
      worker.done = true;
      char c = 1;
      [[maybe_unused]] ssize_t w = ::write(donePipe_[1], &c, 1);
    });
  }
  reapWorkers(true);
}

// Joins and removes finished workers, or with `all` every one, waiting for handlers still running.
// Only the reading side is shut down, so a worker can still send its reply. The descriptor is
// closed after the join, so its number cannot be reused while the worker has it.
void Server::reapWorkers(bool all) {
  for (auto it = workers_.begin(); it != workers_.end();) {
    // Stopping: a connection still reading is cut off, so its worker ends now.
    if (all && !it->done) ::shutdown(it->fd, SHUT_RD);
    if (all || it->done) {
      it->thread.join();
      ::close(it->fd);
      it = workers_.erase(it);
    } else {
      ++it;
    }
  }
}

// Sets or replaces one connection's deadline. A process has a single alarm(), so the deadlines are
// kept in a map, keyed by an address unique to the connection while it is served, and the alarm
// follows the earliest.
void Server::armAlarm(const void* connection, double seconds) {
  if (!options_.useAlarm) return;
  std::lock_guard<std::mutex> lock(alarmMutex_);
  alarmDeadlines_[connection] =
      std::chrono::steady_clock::now() +
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
  rearmAlarmLocked();
}

// Harmless when the connection has no deadline, as when serveConnection() disarms twice.
void Server::disarmAlarm(const void* connection) {
  if (!options_.useAlarm) return;
  std::lock_guard<std::mutex> lock(alarmMutex_);
  alarmDeadlines_.erase(connection);
  rearmAlarmLocked();
}

// The caller holds alarmMutex_. With deadlines 4.2 s and 9 s away the alarm is set to 5; one
// already past gives 1, because alarm(0) would cancel it.
void Server::rearmAlarmLocked() {
  if (alarmDeadlines_.empty()) {
    ::alarm(0);
    return;
  }
  auto earliest = std::min_element(alarmDeadlines_.begin(), alarmDeadlines_.end(),
                                   [](const auto& a, const auto& b) { return a.second < b.second; })->second;
  double left = std::chrono::duration<double>(earliest - std::chrono::steady_clock::now()).count();
  ::alarm(static_cast<unsigned>(std::max(1.0, std::ceil(left))));
}

// Handles one request on a worker thread: authorize, read, find the command, run it, reply. The
// peer is checked before any of its bytes are read. The descriptor stays open on return, for
// reapWorkers() to close.
void Server::serveConnection(int fd) {
  // The request (from here to the last byte of its dictionary) has a deadline of its own besides
  // the limit on each read, so a client that trickles bytes cannot hold the server.
  const auto accepted = std::chrono::steady_clock::now();
  const auto toDuration = [](double seconds) {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
  };
  ReadLimits limits;
  // Counted from before the authorization check, so the time that check takes is part of the
  // allowance.
  limits.deadline = accepted + toDuration(options_.requestTimeoutSeconds);
  limits.perRead = std::chrono::ceil<std::chrono::milliseconds>(std::chrono::duration<double>(options_.readTimeoutSeconds));
  setTimeouts(fd, options_.readTimeoutSeconds);
  // The alarm ends a process whose request hangs past every limit (a handler that never returns);
  // while reading it is set beyond the deadline, which cuts a slow client off first.
  armAlarm(&fd, options_.requestTimeoutSeconds + kAlarmMarginSeconds);
  auto reply = [&](fnd::Value response, std::int32_t status) {
    // Set last, so the status returned by the handler replaces whatever it stored under this key
    // itself.
    response.set(kErrorKey, status);
    std::string why;
    std::int32_t sent = writeMessage(fd, response, &why);
    if (sent == kStatusConversionFailed || sent == kStatusMessageTooLarge) {
      // The reply cannot be encoded: the client still learns that the request failed.
      fnd::syslog::error("cannot encode the reply: " + why);
      fnd::Value failure(fnd::Value::Dictionary{});
      failure.set(kErrorKey, kStatusConversionFailed);
      sent = writeMessage(fd, failure, &why);
    }
    if (sent != kStatusOK) fnd::syslog::error("cannot answer a request: " + why);
  };
  // Each return passes through here, since a deadline left behind would end the process after its
  // connection was over.
  auto finish = [&] { disarmAlarm(&fd); };

  PeerCredentials peer;
  fnd::Status st = peerCredentials(fd, peer);
  std::string why;
  // The command is not known yet, so the first command's right stands in for it; a command with a
  // different right is checked again once the request has been read.
  const std::string firstRight = commands_.empty() ? std::string() : commands_.front().right;
  AuthorizationResult granted =
      st ? checkAuthorization(peer, firstRight, options_.policy, &why) : AuthorizationResult::Denied;
  if (granted != AuthorizationResult::Granted) {
    fnd::syslog::warning("refused a request: " + (st ? why : st.message));
    reply(fnd::Value(fnd::Value::Dictionary{}),
          granted == AuthorizationResult::Canceled ? kStatusUserCanceled : kStatusAuthorizationDenied);
    return finish();
  }
  // The blob has to arrive in full, but its bytes are not examined: the decision rests on the
  // peer's credentials. Reading it brings the stream to the message length.
  unsigned char blob[kAuthorizationBlobSize];
  if (int e = readFully(fd, blob, sizeof blob, &limits)) {
    fnd::syslog::warning(std::string("no authorization blob: ") + std::strerror(e));
    reply(fnd::Value(fnd::Value::Dictionary{}), e == ETIMEDOUT ? errnoStatus(e) : kStatusBadRequest);
    return finish();
  }
  fnd::Value request;
  std::int32_t status = readMessage(fd, request, &limits, &why);
  if (status != kStatusOK) {
    fnd::syslog::warning("refused a request: " + why);
    reply(fnd::Value(fnd::Value::Dictionary{}), status);
    return finish();
  }
  // A name that is missing or not a string ends as an unknown command, like one that matches
  // nothing.
  const std::string* name = request[kCommandKey].string();
  auto command = name ? std::find_if(commands_.begin(), commands_.end(), [&](const Command& c) { return c.name == *name; })
                      : commands_.end();
  if (command == commands_.end()) {
    fnd::syslog::warning("refused a request with an unknown command");
    reply(fnd::Value(fnd::Value::Dictionary{}), kStatusUnknownCommand);
    return finish();
  }
  // Skipped when the right is the same, which also spares the user a second authentication dialog.
  if (command->right != firstRight) {
    granted = checkAuthorization(peer, command->right, options_.policy, &why);
    if (granted != AuthorizationResult::Granted) {
      fnd::syslog::warning("refused a request: " + why);
      reply(fnd::Value(fnd::Value::Dictionary{}),
            granted == AuthorizationResult::Canceled ? kStatusUserCanceled : kStatusAuthorizationDenied);
      return finish();
    }
  }
  fnd::Value response(fnd::Value::Dictionary{});
  // Waiting for another connection's handler is covered by that handler's alarm.
  disarmAlarm(&fd);
  try {
    // Handlers never overlap, so they need no locking against each other. The lock ends with the
    // try block, so a client slow to take its reply does not hold up the next handler.
    std::lock_guard<std::mutex> one(handlerMutex_);
    armAlarm(&fd, options_.requestTimeoutSeconds);
    status = command->handler(peer, request, response);
  } catch (const std::exception& e) {
    fnd::syslog::error(std::string("the request handler failed: ") + e.what());
    // Drops whatever the handler had filled in before it threw, so the client gets the failure
    // status alone.
    response = fnd::Value(fnd::Value::Dictionary{});
    status = kStatusConversionFailed;
  }
  reply(std::move(response), status);
  finish();
}

// The client's side: connects, sends one request and waits for its reply. kStatusOK means only
// that a reply arrived; the command's own result is in that reply under kErrorKey.
std::int32_t executeRequest(const std::string& socketPath, const fnd::Value& request, fnd::Value& reply,
                            unsigned timeoutSeconds, std::string* why) {
  reply = fnd::Value();
  sockaddr_un addr;
  if (!fillAddress(socketPath, addr)) {
    setWhy(why, "unusable socket path: " + socketPath);
    return errnoStatus(EINVAL);
  }
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return errnoStatus(errno);
  // Set before connecting, because the send timeout also bounds a connect() that waits for room in
  // the server's backlog.
  setTimeouts(fd, timeoutSeconds);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    int e = errno;
    ::close(fd);
    setWhy(why, fmt::format("cannot connect to {}: {}", socketPath, std::strerror(e)));
    return errnoStatus(e);
  }
  unsigned char blob[kAuthorizationBlobSize] = {};
  std::int32_t status = kStatusOK;
  if (int e = writeFully(fd, blob, sizeof blob)) status = errnoStatus(e);
  // The server may refuse the peer before reading: a failed send still leaves its reply to read.
  if (status == kStatusOK) status = writeMessage(fd, request, why);
  std::int32_t readStatus = readMessage(fd, reply, why);
  ::close(fd);
  // A reply that was read counts even if sending failed, as when the server refused the peer
  // early. With no reply, the send error is returned first, being the earlier of the two.
  if (readStatus == kStatusOK) return kStatusOK;
  return status != kStatusOK ? status : readStatus;
}

}  // namespace platform::helper
