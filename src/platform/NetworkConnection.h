#pragma once
// platform::NetworkConnection: the dial-up connection of one network service (SCNetworkConnection):
// its status, extended status and statistics, start and stop, and status callbacks delivered on a
// run loop.
//
// Every connection object made for a service ID shares that service's one session, as the
// system's connection objects share the PPP controller: a second object sees the status the first
// one started, and stopping through any of them ends the link. A session keeps running after its
// last object is released (only stop() ends it).
//
// Two backends carry the sessions:
//   Simulated (default)  the simulated device world's dialer: connect delay, failures and drops
//                        come from its scenario (NetworkConnectionSimulated.h); timers on the run
//                        loop, so tests drive it in virtual time.
//   Pppd                 pppd started with an argument vector over the modem's tty
//                        (NetworkConnectionPppd.h).
// The backend is chosen per process: setDefaultBackend(), else the environment variable
// AIRDECK_NETWORK_BACKEND ("pppd" or "simulated").
//
// While a session is connected it publishes the service's running state in the dynamic store:
// "State:/Network/Service/<id>/IPv4" { Addresses, DestAddresses, Router, InterfaceName },
// "State:/Network/Service/<id>/DNS" { ServerAddresses } when the peer gave DNS servers, and
// "State:/Network/Service/<id>/PPP" { Status, InterfaceName }; the keys are removed when the link
// goes down.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/RunLoop.h"
#include "foundation/Value.h"

namespace platform {

class NetworkConnectionSession;

class NetworkConnection : public std::enable_shared_from_this<NetworkConnection> {
 public:
  // SCNetworkConnectionStatus.
  enum Status : int {
    kInvalid = -1,
    kDisconnected = 0,
    kConnecting = 1,
    kConnected = 2,
    kDisconnecting = 3,
  };
  // SCNetworkConnectionPPPStatus: the "Status" of the extended status's "PPP" entity.
  enum PPPStatus : int {
    kPPPDisconnected = 0,
    kPPPInitializing = 1,
    kPPPConnectingLink = 2,
    kPPPDialOnTraffic = 3,
    kPPPNegotiatingLink = 4,
    kPPPAuthenticating = 5,
    kPPPWaitingForCallBack = 6,
    kPPPNegotiatingNetwork = 7,
    kPPPConnected = 8,
    kPPPTerminating = 9,
    kPPPDisconnectingLink = 10,
    kPPPHoldingLinkOff = 11,
    kPPPSuspended = 12,
    kPPPWaitingForRedial = 13,
  };
  // Error numbers (SCError); numbers below 1000 are POSIX error numbers.
  enum Error : int {
    kOK = 0,
    kFailed = 1001,
    kInvalidArgument = 1002,
    kAccessError = 1003,
    kNoKey = 1004,
    kConnectionNoService = 5001,
  };
  enum class Backend { Simulated, Pppd };

  using Callback = std::function<void(NetworkConnection& connection, int status)>;

  // A connection object for `serviceID` (SCNetworkConnectionCreateWithServiceID). Null, with
  // `error` set, only for an empty or unusable ID; a service that does not exist still gives an
  // object, whose status is kInvalid.
  static std::shared_ptr<NetworkConnection> createWithServiceID(const std::string& serviceID, Callback callback,
                                                                int* error = nullptr);
  ~NetworkConnection();
  NetworkConnection(const NetworkConnection&) = delete;
  NetworkConnection& operator=(const NetworkConnection&) = delete;

  const std::string& serviceID() const { return serviceID_; }

  // Status callbacks are posted to `loop` in `modes` once scheduled; false when already scheduled.
  bool scheduleWithRunLoop(fnd::RunLoop& loop, fnd::ModeSet modes = fnd::Mode::Default());
  bool unscheduleFromRunLoop();

  Status status() const;
  // { "PPP": { "Status": <PPPStatus>, "LastCause": <number>, "InterfaceName": ... },
  //   "IPv4": { "Addresses": [...], "DestAddresses": [...] } (while connected) }; an empty
  // dictionary for an invalid service.
  fnd::Value copyExtendedStatus() const;
  // { "PPP": { "BytesIn", "BytesOut", "PacketsIn", "PacketsOut", "ErrorsIn", "ErrorsOut" } } while a
  // link exists; an empty dictionary otherwise.
  fnd::Value copyStatistics() const;
  // Starts the link with `userOptions` (null: the service's own settings). False with lastError()
  // when the service is invalid, the link is not disconnected, or the backend refuses.
  bool start(const fnd::Value& userOptions = {}, bool linger = false);
  // Ends the link; false with lastError() when there is nothing to end.
  bool stop(bool forceDisconnect = true);
  int lastError() const { return lastError_; }

  static void setDefaultBackend(Backend backend);
  static Backend defaultBackend();
  // "kSCNetworkConnectionInvalid" ... "kSCNetworkConnectionDisconnecting"; "unknown" otherwise.
  static const char* statusName(int status);
  // "kSCNetworkConnectionPPPDisconnected" ... "kSCNetworkConnectionPPPWaitingForRedial"; "unknown".
  static const char* pppStatusName(int status);
  // The text of an error number (SCErrorString).
  static std::string errorString(int error);

 private:
  friend class NetworkConnectionSession;
  NetworkConnection() = default;
  void deliver(int status);

  std::string serviceID_;
  Callback callback_;
  std::shared_ptr<NetworkConnectionSession> session_;
  fnd::RunLoop* loop_ = nullptr;
  fnd::ModeSet modes_;
  int lastError_ = 0;
};

}  // namespace platform
