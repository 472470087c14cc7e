#pragma once
// platform::DynamicStore: the system's dynamic store of network configuration keys and values.
//
// Keys are texts in two domains:
//   "Setup:/..."  the configured network, backed by the NetworkServiceStore:
//                 "Setup:/Network/Service/<id>"           the service's top-level values (its name)
//                 "Setup:/Network/Service/<id>/<Entity>"  one entity dictionary (IPv4, PPP, Interface, ...)
//                 "Setup:/Network/Global/IPv4"            { ServiceOrder: [ ... ] }
//   "State:/..."  the running state, held in memory and shared by every store of this process.
//
// A store answers values by key, lists keys by pattern (a POSIX extended regular expression that
// must match the whole key), and reports changes of the keys and patterns it watches: the
// watching store records the changed keys (copyNotifiedKeys) and calls its callback. Changes made
// through any store of this process are reported on the run loop the watcher was given or,
// without one, on the thread that made the change. A watcher with a run loop also sees Setup:
// changes that other processes (the helper tool) make: it watches the network-service file and
// compares the watched keys' values after each change.

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/Value.h"
#include "platform/NetworkServiceStore.h"

namespace fnd {
class RunLoop;
class FdSource;
}

namespace platform {

class DynamicStore : public std::enable_shared_from_this<DynamicStore> {
 public:
  using Callback = std::function<void(DynamicStore& store, const std::vector<std::string>& changedKeys)>;

  // Longest key the store accepts.
  static constexpr size_t kMaxKeyLength = 1023;

  // Opens a store reference under `clientName` (which must not be empty). The Setup: domain is
  // backed by `services` (the system's store when null).
  static std::shared_ptr<DynamicStore> create(const std::string& clientName, Callback callback = {},
                                              std::shared_ptr<NetworkServiceStore> services = nullptr,
                                              fnd::RunLoop* loop = nullptr);
  ~DynamicStore();

  const std::string& name() const { return name_; }

  // "<domain>/Network/Service/<id>/<entity>" ("<domain>/Network/Service/<id>" with no entity);
  // empty when the result would be longer than kMaxKeyLength.
  static std::string keyCreateNetworkServiceEntity(const std::string& domain, const std::string& serviceID,
                                                   const std::string& entity);

  // The value under `key`; null when there is none.
  fnd::Value copyValue(const std::string& key) const;
  // Sets the value under `key`; false (with lastError) when the key is malformed, outside the
  // two domains, names a missing service, or the backing store refuses the write.
  bool setValue(const std::string& key, const fnd::Value& value);
  bool removeValue(const std::string& key);
  // Keys that match `pattern`.
  std::vector<std::string> copyKeyList(const std::string& pattern) const;

  // Replaces the watched keys and patterns; false when a pattern does not compile.
  bool setNotificationKeys(std::vector<std::string> keys, std::vector<std::string> patterns);
  // Keys changed since the last call.
  std::vector<std::string> copyNotifiedKeys();

  std::string lastError() const;

 private:
  DynamicStore() = default;
  bool watches(const std::string& key) const;
  // Records a change and calls the callback: through the run loop, or at once when `onOwnLoop`
  // (the caller already runs in a pass of the watcher's run loop).
  void noteChanged(const std::string& key, bool onOwnLoop = false);
  void startFileWatch();
  void stopFileWatch();
  // The values of the watched Setup: keys now.
  std::map<std::string, fnd::Value> setupSnapshot() const;
  void fileChanged();
  static void broadcast(const std::string& key);
  bool fail(std::string message) const;

  std::string name_;
  Callback callback_;
  std::shared_ptr<NetworkServiceStore> services_;
  fnd::RunLoop* loop_ = nullptr;
  mutable std::mutex mu_;
  std::vector<std::string> watchedKeys_;
  std::vector<std::string> watchedPatterns_;
  std::vector<std::string> notified_;
  mutable std::string lastError_;
  std::atomic<int> inotifyFd_{-1};
  std::shared_ptr<fnd::FdSource> fileSource_;
  std::map<std::string, fnd::Value> snapshot_;
};

}  // namespace platform
