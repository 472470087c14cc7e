#pragma once
// platform::NetworkConnectionSession: the one link of a network service that every
// NetworkConnection object of that service shares; the base of the backends' sessions.
//
// A session runs on the thread that starts it (the main thread in the program); status changes are
// handed to the attached connection objects, which post them to their run loops. It publishes and
// withdraws the service's "State:" keys as the link comes up and goes down.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/RunLoop.h"
#include "foundation/Value.h"
#include "platform/NetworkConnection.h"

namespace platform {

class DynamicStore;

class NetworkConnectionSession : public std::enable_shared_from_this<NetworkConnectionSession> {
 public:
  // The session of `serviceID`: the running one, else a new one of the default backend.
  static std::shared_ptr<NetworkConnectionSession> forService(const std::string& serviceID);
  // The session of `serviceID` when one was made; null otherwise.
  static std::shared_ptr<NetworkConnectionSession> existing(const std::string& serviceID);
  // Ends every session and forgets them (program end, tests).
  static void resetAll();

  virtual ~NetworkConnectionSession();
  NetworkConnectionSession(const NetworkConnectionSession&) = delete;
  NetworkConnectionSession& operator=(const NetworkConnectionSession&) = delete;

  const std::string& serviceID() const { return serviceID_; }
  virtual NetworkConnection::Backend backend() const = 0;

  // Whether the service is configured ("Setup:/Network/Service/<id>" exists).
  bool serviceExists() const;
  // The service's Setup: entity (null when missing).
  fnd::Value serviceEntity(const std::string& entity) const;

  NetworkConnection::Status status() const;
  int pppStatus() const { return pppStatus_; }
  int lastCause() const { return lastCause_; }
  fnd::Value extendedStatus() const;
  virtual fnd::Value statistics() const = 0;

  // 0 when the link is being started, else an error number. The session's timers and sources go
  // on `loop`.
  virtual int start(const fnd::Value& userOptions, fnd::RunLoop& loop) = 0;
  // 0 when the link is being ended, else an error number.
  virtual int stop() = 0;
  // Ends the link at once without reporting (resetAll).
  virtual void abandon() {}

  void attach(const std::shared_ptr<NetworkConnection>& connection);
  void detach(const NetworkConnection* connection);

 protected:
  explicit NetworkConnectionSession(std::string serviceID);
  // Records the link's state and tells the attached connection objects when it changed.
  void setStatus(int pppStatus, int lastCause = 0);
  // The link is up on `interfaceName` with these addresses: publishes the State: keys.
  void publishUp(const std::string& interfaceName, const std::string& localAddress, const std::string& remoteAddress,
                 const std::vector<std::string>& dnsServers);
  // Withdraws the State: keys.
  void publishDown();
  const std::string& interfaceName() const { return interfaceName_; }
  const std::string& localAddress() const { return localAddress_; }
  const std::string& remoteAddress() const { return remoteAddress_; }

 private:
  std::string serviceID_;
  std::shared_ptr<DynamicStore> store_;
  int pppStatus_ = NetworkConnection::kPPPDisconnected;
  int lastCause_ = 0;
  std::string interfaceName_, localAddress_, remoteAddress_;
  std::vector<std::string> published_;
  std::vector<std::weak_ptr<NetworkConnection>> connections_;
};

}  // namespace platform
