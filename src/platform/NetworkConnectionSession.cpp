/*
 * Keeps one session per service ID and holds what the backends have in common: the PPP status, the
 * list of connection objects to notify and the service's keys in the dynamic store. A backend
 * reports progress through setStatus(), which passes the simpler connection status to each live
 * connection object, and calls publishUp() and publishDown() around the connected phase. The
 * registry has its own lock; the state inside a session has none here.
 */
#include "platform/NetworkConnectionSession.h"

#include <algorithm>

#include "platform/DynamicStore.h"
#include "platform/NetworkConnectionPppd.h"
#include "platform/NetworkConnectionSimulated.h"

namespace platform {
namespace {

// The map's strong pointers let a session go on after its last connection object is released. The
// mutex covers the map, not the sessions in it.
struct Registry {
  std::mutex mu;
  std::map<std::string, std::shared_ptr<NetworkConnectionSession>> sessions;
};
Registry& registry() {
  // Never freed, so the sessions in it are not destroyed at process exit; resetAll() is the way to
  // end them.
  static Registry* r = new Registry;
  return *r;
}

}  // namespace

// Lookup and creation happen under one lock, so two callers asking for the same new ID get the
// same session.
std::shared_ptr<NetworkConnectionSession> NetworkConnectionSession::forService(const std::string& serviceID) {
  const NetworkConnection::Backend backend = NetworkConnection::defaultBackend();
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mu);
  auto it = r.sessions.find(serviceID);
  // A session of another backend is replaced once its link is down.
  if (it != r.sessions.end() &&
      (it->second->backend() == backend || it->second->pppStatus() != NetworkConnection::kPPPDisconnected))
    return it->second;
  std::shared_ptr<NetworkConnectionSession> session;
  if (backend == NetworkConnection::Backend::Pppd)
    session = std::make_shared<NetworkConnectionPppd>(serviceID);
  else
    session = std::make_shared<NetworkConnectionSimulated>(serviceID);
  // Replaces an idle session of the other backend. Connection objects made earlier keep the old
  // session through their own pointer.
  r.sessions[serviceID] = session;
  return session;
}

// Looks up without creating; null means that no session is registered for the ID.
std::shared_ptr<NetworkConnectionSession> NetworkConnectionSession::existing(const std::string& serviceID) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mu);
  auto it = r.sessions.find(serviceID);
  return it == r.sessions.end() ? nullptr : it->second;
}

void NetworkConnectionSession::resetAll() {
  std::map<std::string, std::shared_ptr<NetworkConnectionSession>> sessions;
  {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mu);
    // Emptying the map under the lock lets the slow part run outside it: abandon() may wait for a
    // child process, and other threads can use the registry meanwhile.
    sessions.swap(r.sessions);
  }
  for (auto& [id, session] : sessions) {
    // The backend is stopped before its keys are removed, so it cannot publish them again.
    // Connection objects get no status callback from these two calls.
    session->abandon();
    session->publishDown();
  }
}

NetworkConnectionSession::NetworkConnectionSession(std::string serviceID)
    : serviceID_(std::move(serviceID)), store_(DynamicStore::create("NetworkConnection")) {}

NetworkConnectionSession::~NetworkConnectionSession() = default;

bool NetworkConnectionSession::serviceExists() const {
  // An empty entity name asks for the service's own Setup: key. The store is read on each call, so
  // a service added or removed later is noticed.
  return !store_->copyValue(DynamicStore::keyCreateNetworkServiceEntity("Setup:", serviceID_, "")).isNull();
}

fnd::Value NetworkConnectionSession::serviceEntity(const std::string& entity) const {
  return store_->copyValue(DynamicStore::keyCreateNetworkServiceEntity("Setup:", serviceID_, entity));
}

// Folds the PPP states into the connection's few. Whether the service exists matters only when the
// link is down, so deleting the settings of a running link does not make it kInvalid.
NetworkConnection::Status NetworkConnectionSession::status() const {
  switch (pppStatus_) {
    case NetworkConnection::kPPPDisconnected:
      return serviceExists() ? NetworkConnection::kDisconnected : NetworkConnection::kInvalid;
    case NetworkConnection::kPPPConnected:
    case NetworkConnection::kPPPHoldingLinkOff:
    case NetworkConnection::kPPPSuspended:
      return NetworkConnection::kConnected;
    case NetworkConnection::kPPPTerminating:
    case NetworkConnection::kPPPDisconnectingLink:
      return NetworkConnection::kDisconnecting;
    default:
      return NetworkConnection::kConnecting;
  }
}

fnd::Value NetworkConnectionSession::extendedStatus() const {
  fnd::Value out(fnd::Value::Dictionary{});
  if (status() == NetworkConnection::kInvalid) return out;
  fnd::Value ppp = fnd::Value::dictionaryOf({{"Status", pppStatus_}, {"LastCause", lastCause_}});
  if (!interfaceName_.empty()) ppp.set("InterfaceName", interfaceName_);
  out.set("PPP", ppp);
  // Addresses appear only in the connected state: publishUp() stores them before that status is
  // set, and publishDown() clears them.
  if (pppStatus_ == NetworkConnection::kPPPConnected && !localAddress_.empty()) {
    out.set("IPv4", fnd::Value::dictionaryOf({{"Addresses", fnd::Value::arrayOf({localAddress_})},
                                              {"DestAddresses", fnd::Value::arrayOf({remoteAddress_})}}));
  }
  return out;
}

void NetworkConnectionSession::attach(const std::shared_ptr<NetworkConnection>& connection) {
  // Entries whose object has gone are dropped on each attach, so the list does not grow with dead
  // references.
  connections_.erase(std::remove_if(connections_.begin(), connections_.end(), [](auto& w) { return w.expired(); }),
                     connections_.end());
  connections_.push_back(connection);
}

void NetworkConnectionSession::detach(const NetworkConnection* connection) {
  connections_.erase(std::remove_if(connections_.begin(), connections_.end(),
                                    [connection](auto& w) {
                                      auto c = w.lock();
                                      // When called from the connection's destructor, its weak
                                      // reference has already expired, so the first test is the
                                      // one that removes it; the comparison serves an object that
                                      // is still alive.
                                      return !c || c.get() == connection;
                                    }),
                     connections_.end());
}

// Needs a session owned by a shared_ptr, since shared_from_this() throws otherwise.
void NetworkConnectionSession::setStatus(int pppStatus, int lastCause) {
  // Compares the PPP status, not the simpler one, so moving from kPPPConnectingLink to
  // kPPPNegotiatingLink delivers kConnecting a second time.
  if (pppStatus == pppStatus_ && lastCause == lastCause_) return;
  const int before = status();
  pppStatus_ = pppStatus;
  lastCause_ = lastCause;
  (void)before;
  // Keep the session alive while the observers are told.
  auto self = shared_from_this();
  const int now = status();
  // Strong references are collected first: releasing the last one runs the connection's
  // destructor, which erases from connections_ and would upset a loop still walking it.
  std::vector<std::shared_ptr<NetworkConnection>> targets;
  for (auto& w : connections_)
    if (auto c = w.lock()) targets.push_back(std::move(c));
  for (auto& c : targets) c->deliver(now);
}

void NetworkConnectionSession::publishUp(const std::string& interfaceName, const std::string& localAddress,
                                         const std::string& remoteAddress, const std::vector<std::string>& dnsServers) {
  // Clears the previous set, so publishing again leaves no stale key. It also clears the stored
  // name and addresses, so the arguments must not refer to those members.
  publishDown();
  interfaceName_ = interfaceName;
  localAddress_ = localAddress;
  remoteAddress_ = remoteAddress;
  const std::string ipv4 = DynamicStore::keyCreateNetworkServiceEntity("State:", serviceID_, "IPv4");
  const std::string dns = DynamicStore::keyCreateNetworkServiceEntity("State:", serviceID_, "DNS");
  const std::string ppp = DynamicStore::keyCreateNetworkServiceEntity("State:", serviceID_, "PPP");
  store_->setValue(ppp, fnd::Value::dictionaryOf({{"Status", static_cast<int>(NetworkConnection::kPPPConnected)},
                                                  {"InterfaceName", interfaceName}}));
  published_.push_back(ppp);
  if (!dnsServers.empty()) {
    fnd::Value servers(fnd::Value::Array{});
    for (const std::string& s : dnsServers) servers.append(s);
    store_->setValue(dns, fnd::Value::dictionaryOf({{"ServerAddresses", servers}}));
    published_.push_back(dns);
  }
  // The IPv4 key last: watchers of it find the rest in place.
  store_->setValue(ipv4, fnd::Value::dictionaryOf({{"Addresses", fnd::Value::arrayOf({localAddress})},
                                                   {"DestAddresses", fnd::Value::arrayOf({remoteAddress})},
                                                   {"Router", remoteAddress},
                                                   {"InterfaceName", interfaceName}}));
  published_.push_back(ipv4);
}

// Removes only the keys this session has set, newest first, so IPv4 disappears before DNS and PPP.
// With nothing published it does no harm, and callers need not check first.
void NetworkConnectionSession::publishDown() {
  for (auto it = published_.rbegin(); it != published_.rend(); ++it) store_->removeValue(*it);
  published_.clear();
  interfaceName_.clear();
  localAddress_.clear();
  remoteAddress_.clear();
}

}  // namespace platform
