/*
 * Gives callers a handle on one service's link and forwards the real work to the
 * NetworkConnectionSession that all handles of that service share. A handle keeps only its run
 * loop, modes, callback and last error. Requests go down through start() and stop(); status
 * changes come back when the session calls deliver(), which queues the callback on the run loop
 * the handle was scheduled with. Static helpers choose the backend and turn numbers into text.
 */
#include "platform/NetworkConnection.h"

#include <cstdlib>
#include <cstring>

#include <atomic>
#include <string>

#include "platform/NetworkConnectionSession.h"

namespace platform {
namespace {

std::atomic<int> g_backend{-1};  // -1: not chosen, ask the environment

}  // namespace

// Refuses before any session is made, so an unusable ID leaves nothing behind in the session
// registry.
std::shared_ptr<NetworkConnection> NetworkConnection::createWithServiceID(const std::string& serviceID,
                                                                          Callback callback, int* error) {
  // A service ID is one key component: no separators, no control characters.
  bool usable = !serviceID.empty() && serviceID.size() <= 255;
  // The unsigned loop variable lets bytes from 0x80 up pass, so UTF-8 IDs are accepted, while "a
  // b" and "a/b" are refused.
  for (unsigned char c : serviceID) usable = usable && c > 0x20 && c != 0x7F && c != '/';
  if (!usable) {
    if (error) *error = kInvalidArgument;
    return nullptr;
  }
  std::shared_ptr<NetworkConnection> connection(new NetworkConnection());
  connection->serviceID_ = serviceID;
  connection->callback_ = std::move(callback);
  connection->session_ = NetworkConnectionSession::forService(serviceID);
  // Comes after the shared_ptr exists, since the session stores only a weak reference made from
  // it.
  connection->session_->attach(connection);
  if (error) *error = kOK;
  return connection;
}

NetworkConnection::~NetworkConnection() {
  if (session_) session_->detach(this);
}

// A handle has one loop at a time. It is kept as a plain pointer, so the loop must outlive the
// scheduling.
bool NetworkConnection::scheduleWithRunLoop(fnd::RunLoop& loop, fnd::ModeSet modes) {
  if (loop_) {
    lastError_ = kInvalidArgument;
    return false;
  }
  loop_ = &loop;
  modes_ = modes;
  return true;
}

bool NetworkConnection::unscheduleFromRunLoop() {
  if (!loop_) {
    lastError_ = kInvalidArgument;
    return false;
  }
  // Posts already queued test loop_ when they run, so clearing it drops them, unless the handle is
  // scheduled again first.
  loop_ = nullptr;
  return true;
}

void NetworkConnection::deliver(int status) {
  if (!loop_ || !callback_) return;
  // A weak reference keeps a queued post from prolonging the life of a released connection; the
  // lock inside the post then holds it for the length of the callback.
  std::weak_ptr<NetworkConnection> weak = weak_from_this();
  loop_->post(
      [weak, status] {
        auto self = weak.lock();
        // An object unscheduled (or released) before the post runs gets nothing more.
        if (self && self->loop_ && self->callback_) self->callback_(*self, status);
      },
      modes_);
}

NetworkConnection::Status NetworkConnection::status() const { return session_->status(); }

fnd::Value NetworkConnection::copyExtendedStatus() const { return session_->extendedStatus(); }

fnd::Value NetworkConnection::copyStatistics() const { return session_->statistics(); }

// The service check comes first so that a missing service answers kConnectionNoService; its status
// is not kDisconnected either and would otherwise end as kFailed.
bool NetworkConnection::start(const fnd::Value& userOptions, bool /*linger*/) {
  if (!session_->serviceExists()) {
    lastError_ = kConnectionNoService;
    return false;
  }
  if (session_->status() != kDisconnected) {
    lastError_ = kFailed;
    return false;
  }
  // A handle that was never scheduled can still start a link; the session then runs on the calling
  // thread's loop.
  int error = session_->start(userOptions, loop_ ? *loop_ : fnd::RunLoop::current());
  lastError_ = error;
  return error == kOK;
}

bool NetworkConnection::stop(bool /*forceDisconnect*/) {
  int error = session_->stop();
  lastError_ = error;
  return error == kOK;
}

void NetworkConnection::setDefaultBackend(Backend backend) { g_backend = static_cast<int>(backend); }

// The environment is read on each call until setDefaultBackend() has stored a choice. Values other
// than "pppd" give the simulated backend.
NetworkConnection::Backend NetworkConnection::defaultBackend() {
  int chosen = g_backend.load();
  if (chosen >= 0) return static_cast<Backend>(chosen);
  const char* env = std::getenv("AIRDECK_NETWORK_BACKEND");
  if (env && std::strcmp(env, "pppd") == 0) return Backend::Pppd;
  return Backend::Simulated;
}

const char* NetworkConnection::statusName(int status) {
  switch (status) {
    case kInvalid: return "kSCNetworkConnectionInvalid";
    case kDisconnected: return "kSCNetworkConnectionDisconnected";
    case kConnecting: return "kSCNetworkConnectionConnecting";
    case kConnected: return "kSCNetworkConnectionConnected";
    case kDisconnecting: return "kSCNetworkConnectionDisconnecting";
    default: return "unknown";
  }
}

const char* NetworkConnection::pppStatusName(int status) {
  // Indexed directly by PPPStatus, so the order must follow the enum: 8 gives the "Connected"
  // name, 13 the last.
  static const char* const names[] = {
      "kSCNetworkConnectionPPPDisconnected",      "kSCNetworkConnectionPPPInitializing",
      "kSCNetworkConnectionPPPConnectingLink",    "kSCNetworkConnectionPPPDialOnTraffic",
      "kSCNetworkConnectionPPPNegotiatingLink",   "kSCNetworkConnectionPPPAuthenticating",
      "kSCNetworkConnectionPPPWaitingForCallBack", "kSCNetworkConnectionPPPNegotiatingNetwork",
      "kSCNetworkConnectionPPPConnected",         "kSCNetworkConnectionPPPTerminating",
      "kSCNetworkConnectionPPPDisconnectingLink", "kSCNetworkConnectionPPPHoldingLinkOff",
      "kSCNetworkConnectionPPPSuspended",         "kSCNetworkConnectionPPPWaitingForRedial",
  };
  if (status < 0 || status > 13) return "unknown";
  return names[status];
}

std::string NetworkConnection::errorString(int error) {
  switch (error) {
    case kOK: return "Success!";
    case kFailed: return "Failed!";
    case kInvalidArgument: return "Invalid argument!";
    case kAccessError: return "Permission denied!";
    case kNoKey: return "No such key";
    case kConnectionNoService: return "Network service for connection not available";
    default: break;
  }
  // Backends may return plain errno values, such as ENOENT from a failed pppd launch, and these
  // get the system's text.
  if (error > 0 && error < 1000) return std::strerror(error);
  return "Unknown Error";
}

}  // namespace platform
