#pragma once
// The channel between the application and its privileged helper tool: a Unix stream socket
// (Paths::helperSocket(<bundle id>)), one request per connection.
//
// Wire form: the client sends a 32-byte authorization blob (kept for the framing; the server
// identifies its peer by the socket's peer credentials, not by the blob), then the request; the
// server answers with the reply. Each message is a 4-byte big-endian length followed by that many
// bytes of XML property list whose root is a dictionary. A length of 0 or above kMaxMessageBytes, a
// binary property list and a root that is not a dictionary are refused.
//
// The server checks each peer (SO_PEERCRED) before it reads anything: the peer is allowed when
// its uid is in the policy's allowed list, when it belongs to the policy's administrator group,
// or, with polkit on, when pkcheck grants the command's right for the peer process. A refused peer
// gets a reply holding only the error key with kStatusAuthorizationDenied (kStatusUserCanceled
// when the user dismissed polkit's authentication dialog).

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/Files.h"
#include "foundation/Value.h"

namespace platform::helper {

constexpr const char* kCommandKey = "com.apple.dts.BetterAuthorizationSample.command";
constexpr const char* kErrorKey = "com.apple.dts.BetterAuthorizationSample.error";
constexpr size_t kAuthorizationBlobSize = 32;
constexpr std::uint32_t kMaxMessageBytes = 1048576;

// Statuses of the channel (the error key's values and the client's answers).
constexpr std::int32_t kStatusOK = 0;
constexpr std::int32_t kStatusUserCanceled = -128;
constexpr std::int32_t kStatusConversionFailed = -4960;
constexpr std::int32_t kStatusAuthorizationDenied = -60005;
constexpr std::int32_t kStatusToolExecuteFailure = -60031;
// System errors travel as 100000 + errno (100022: EINVAL, a missing or malformed value).
constexpr std::int32_t errnoStatus(int e) { return 100000 + e; }
constexpr std::int32_t kStatusBadRequest = errnoStatus(22);       // EINVAL
constexpr std::int32_t kStatusMessageTooLarge = errnoStatus(90);  // EMSGSIZE
constexpr std::int32_t kStatusUnknownCommand = errnoStatus(38);   // ENOSYS

// Time limits of a read: no wait for data lasts longer than `perRead`, and none goes past the
// deadline of the whole exchange.
struct ReadLimits {
  std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
  std::chrono::milliseconds perRead{65000};
};

// One message on `fd`: length and XML property list. readMessage answers the status to reply
// with when the message is refused (kStatusBadRequest, kStatusMessageTooLarge) or a system error
// (errnoStatus(ETIMEDOUT) when a limit runs out).
std::int32_t writeMessage(int fd, const fnd::Value& dictionary, std::string* why = nullptr);
std::int32_t readMessage(int fd, fnd::Value& out, std::string* why = nullptr);
std::int32_t readMessage(int fd, fnd::Value& out, const ReadLimits* limits, std::string* why = nullptr);

struct PeerCredentials {
  pid_t pid = -1;
  uid_t uid = static_cast<uid_t>(-1);
  gid_t gid = static_cast<gid_t>(-1);
  std::vector<gid_t> groups;  // supplementary groups at connect time
};
fnd::Status peerCredentials(int fd, PeerCredentials& out);

struct AccessPolicy {
  std::vector<uid_t> allowedUids{0};
  std::string adminGroup = "sudo";  // empty: no group grants access
  bool usePolkit = false;
  std::string pkcheckPath = "/usr/bin/pkcheck";
};

// Whether `peer` may use `right`; `why` receives the reason of a refusal.
bool authorize(const PeerCredentials& peer, const std::string& right, const AccessPolicy& policy,
               std::string* why = nullptr);
// The same, telling a refusal from an authentication dialog that the user dismissed (pkcheck's
// exit status 3). A server answers a dismissed dialog with kStatusUserCanceled.
enum class AuthorizationResult { Granted, Denied, Canceled };
AuthorizationResult checkAuthorization(const PeerCredentials& peer, const std::string& right,
                                       const AccessPolicy& policy, std::string* why = nullptr);
// The polkit action id for a right: polkit ids are lower case.
std::string polkitActionFor(const std::string& right);

class Server {
 public:
  // While a request is read, the alarm (useAlarm) goes off this long after its deadline.
  static constexpr unsigned kAlarmMarginSeconds = 5;
  // Answers the request with the reply's keys and returns the status for the error key.
  using Handler = std::function<std::int32_t(const PeerCredentials& peer, const fnd::Value& request,
                                             fnd::Value& reply)>;
  struct Command {
    std::string name;
    std::string right;
    Handler handler;
  };
  struct Options {
    std::string socketPath;  // bound here unless listenFd is given
    int listenFd = -1;       // an inherited listening socket (socket activation)
    mode_t socketMode = 0666;
    AccessPolicy policy;
    double idleTimeoutSeconds = 120;   // returns after this long without a connection; <= 0: never
    // A connection is cut off when its request has not fully arrived this long after the accept,
    // or when a single read waits longer than readTimeoutSeconds.
    double requestTimeoutSeconds = 65;
    double readTimeoutSeconds = 65;
    // Connections read at the same time, so that clients that send nothing hold no one else past
    // the request time-out; further connections wait in the listen queue for a free place.
    // The handlers themselves run one at a time.
    unsigned maxConnections = 8;
    bool useAlarm = false;  // end the process (SIGALRM) when a request hangs past every limit
  };

  Server(Options options, std::vector<Command> commands);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds (when needed) and listens. A stale socket file left at the path is replaced; anything
  // else standing there is an error.
  fnd::Status open();
  // Serves connections, up to maxConnections at a time, until idle for the idle time-out (no
  // connection open or arriving) or stop() is called; connections still open when it stops are cut
  // off and finished before it returns.
  void run();
  // Serves one accepted connection.
  void serveConnection(int fd);
  // Makes run() return (from any thread or a signal handler).
  void stop();

 private:
  struct Worker {
    std::thread thread;
    int fd = -1;
    std::atomic<bool> done{false};
  };
  // The process alarm covers every open connection: it goes off at the earliest of their limits.
  void armAlarm(const void* connection, double seconds);
  void disarmAlarm(const void* connection);
  void rearmAlarmLocked();
  void reapWorkers(bool all);

  Options options_;
  std::vector<Command> commands_;
  int listenFd_ = -1;
  bool ownsSocketFile_ = false;
  int wakePipe_[2] = {-1, -1};
  int donePipe_[2] = {-1, -1};  // a worker that finished says so here
  std::list<Worker> workers_;
  std::mutex handlerMutex_;
  std::mutex alarmMutex_;
  std::map<const void*, std::chrono::steady_clock::time_point> alarmDeadlines_;
};

// The listening socket handed over by systemd (LISTEN_PID/LISTEN_FDS), or -1.
int socketFromActivation();

// Client: connects to `socketPath`, sends the blob and `request`, reads the reply. Answers 0 with
// the reply, or a status (errnoStatus of the failing call; ECONNREFUSED and ENOENT when nobody
// listens).
std::int32_t executeRequest(const std::string& socketPath, const fnd::Value& request, fnd::Value& reply,
                            unsigned timeoutSeconds = 90, std::string* why = nullptr);

}  // namespace platform::helper
