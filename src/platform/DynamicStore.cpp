/*
 * Answers configuration keys from two sources: State: keys from a map shared by the process,
 * Setup: keys by translating them into calls on the network-service store. A successful write ends
 * in broadcast, which finds the watching stores and has each record the key and run its callback.
 * A store that has a run loop and watches Setup: keys learns of those changes from inotify
 * instead, by comparing a snapshot with the values read anew. The shared mutex guards the State:
 * map and the store list, each store's own mutex its watch lists, notified keys and last error,
 * and both are released before a callback runs.
 */
#include "platform/DynamicStore.h"

#include <regex.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <map>

#include "foundation/RunLoop.h"

namespace platform {
namespace {

constexpr const char* kSetupServicePrefix = "Setup:/Network/Service/";
constexpr const char* kSetupGlobalIPv4 = "Setup:/Network/Global/IPv4";

// The State: domain and the list of open stores, shared by the whole process.
struct Shared {
  std::mutex mu;
  std::map<std::string, fnd::Value> state;
  // Weak references, so being listed keeps no store alive; create() clears out the expired ones.
  std::vector<std::weak_ptr<DynamicStore>> stores;
};
// Allocated once and never deleted, so it stays usable while static objects are destroyed at exit.
Shared& shared() {
  static Shared* s = new Shared;
  return *s;
}

bool startsWith(const std::string& s, const char* prefix) {
  return s.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// "Setup:/Network/Service/<id>[/<entity>]" split into its parts; false for any other form.
bool parseServiceKey(const std::string& key, std::string& serviceID, std::string& entity) {
  if (!startsWith(key, kSetupServicePrefix)) return false;
  std::string rest = key.substr(std::char_traits<char>::length(kSetupServicePrefix));
  size_t slash = rest.find('/');
  // Without a slash the whole rest is the id and the entity stays empty. "A/IPv4" gives "A" and
  // "IPv4", while "A/" and "A/IPv4/x" are refused below. The outputs may already be filled when
  // the result is false.
  serviceID = rest.substr(0, slash);
  entity = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
  if (serviceID.empty()) return false;
  if (slash != std::string::npos && (entity.empty() || entity.find('/') != std::string::npos)) return false;
  return true;
}

// The parentheses make the anchors hold for the whole pattern: "a|b" becomes "^(a|b)$", where
// "^a|b$" would also accept "ax". `compiled` lets a caller tell a bad pattern from a plain
// mismatch, as both return false.
bool fullMatch(const std::string& pattern, const std::string& key, bool* compiled = nullptr) {
  regex_t re;
  if (::regcomp(&re, ("^(" + pattern + ")$").c_str(), REG_EXTENDED | REG_NOSUB) != 0) {
    if (compiled) *compiled = false;
    return false;
  }
  if (compiled) *compiled = true;
  bool m = ::regexec(&re, key.c_str(), 0, nullptr, 0) == 0;
  ::regfree(&re);
  return m;
}

}  // namespace

std::shared_ptr<DynamicStore> DynamicStore::create(const std::string& clientName, Callback callback,
                                                   std::shared_ptr<NetworkServiceStore> services,
                                                   fnd::RunLoop* loop) {
  if (clientName.empty()) return nullptr;
  std::shared_ptr<DynamicStore> store(new DynamicStore());
  store->name_ = clientName;
  store->callback_ = std::move(callback);
  store->services_ = services ? std::move(services) : std::make_shared<NetworkServiceStore>();
  store->loop_ = loop;
  Shared& s = shared();
  std::lock_guard<std::mutex> lock(s.mu);
  s.stores.erase(std::remove_if(s.stores.begin(), s.stores.end(), [](auto& w) { return w.expired(); }),
                 s.stores.end());
  s.stores.push_back(store);
  return store;
}

DynamicStore::~DynamicStore() { stopFileWatch(); }

void DynamicStore::stopFileWatch() {
  // The source is invalidated before the descriptor is closed, so the run loop is not left with a
  // number the system may hand out again.
  if (fileSource_) fileSource_->invalidate();
  fileSource_.reset();
  if (inotifyFd_ >= 0) ::close(inotifyFd_);
  inotifyFd_ = -1;
}

void DynamicStore::startFileWatch() {
  // Without a run loop nothing could deliver the events, and a watch that is already running is
  // kept.
  if (!loop_ || inotifyFd_ >= 0) return;
  const std::string& path = services_->path();
  std::string folder = path.substr(0, path.find_last_of('/'));
  int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) return;
  // The folder is watched rather than the file, because a file replaced by a rename is a new inode
  // and a watch on the old one would miss it.
  if (::inotify_add_watch(fd, folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE | IN_CREATE) < 0) {
    ::close(fd);
    return;
  }
  inotifyFd_ = fd;
  // The store owns the source, so the handler holds it weakly and does not extend its life.
  std::weak_ptr<DynamicStore> weak = weak_from_this();
  fileSource_ = loop_->addFdSource(fd, fnd::FdSource::Readable, [weak](unsigned) {
    if (auto self = weak.lock()) self->fileChanged();
  });
}

std::map<std::string, fnd::Value> DynamicStore::setupSnapshot() const {
  std::vector<std::string> keys, patterns;
  {
    // The lists are copied so that the lock is not held during the lookups below.
    std::lock_guard<std::mutex> lock(mu_);
    keys = watchedKeys_;
    patterns = watchedPatterns_;
  }
  std::map<std::string, fnd::Value> out;
  // A watched key without a value is kept with a null one, so its later appearance shows as a
  // changed value. Keys found by pattern are present only while they are listed, so their removal
  // shows as a missing entry. A key found both ways is entered once.
  for (const std::string& k : keys)
    if (startsWith(k, "Setup:")) out[k] = copyValue(k);
  for (const std::string& p : patterns)
    for (const std::string& k : copyKeyList(p))
      if (startsWith(k, "Setup:")) out[k] = copyValue(k);
  return out;
}

void DynamicStore::fileChanged() {
  // Drain the events; which file changed matters less than what the watched keys hold now.
  char buf[4096];
  bool ours = false;
  // The descriptor is non-blocking, so the read fails once the queue is empty and the loop ends.
  for (ssize_t n; (n = ::read(inotifyFd_, buf, sizeof buf)) > 0;) {
    for (ssize_t i = 0; i < n;) {
      auto* e = reinterpret_cast<inotify_event*>(buf + i);
      const std::string& path = services_->path();
      // The watch covers the whole folder, so events for its other files are dropped by name;
      // `len` is 0 for an event that carries no name.
      if (e->len && path.substr(path.find_last_of('/') + 1) == e->name) ours = true;
      // Records vary in size: the fixed header is followed by `len` bytes of name with its
      // padding.
      i += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
    }
  }
  if (!ours) return;
  std::map<std::string, fnd::Value> now = setupSnapshot();
  std::vector<std::string> changed;
  for (const auto& [k, v] : now) {
    auto it = snapshot_.find(k);
    if (it == snapshot_.end() || !(it->second == v)) changed.push_back(k);
  }
  // Keys that were in the last snapshot and are no longer listed count as changed too.
  for (const auto& [k, v] : snapshot_)
    if (!now.count(k)) changed.push_back(k);
  // Replaced before the callbacks run, because a callback may call setNotificationKeys, which sets
  // a new snapshot that must not be overwritten afterwards.
  snapshot_ = std::move(now);
  // Already on the watcher's run loop: the callback runs in this pass.
  for (const std::string& k : changed) noteChanged(k, true);
}

std::string DynamicStore::keyCreateNetworkServiceEntity(const std::string& domain, const std::string& serviceID,
                                                        const std::string& entity) {
  std::string key = domain + "/Network/Service/" + serviceID;
  if (!entity.empty()) key += "/" + entity;
  // The empty text is refused as a key by copyValue, setValue and removeValue, so it can be passed
  // on unchecked.
  if (key.size() > kMaxKeyLength) return std::string();
  return key;
}

// Returns false so that callers can record the message and leave in one statement. It takes the
// store's mutex, so it must not be called with that held. removeValue calls it under the shared
// mutex, which fixes the lock order: shared first, then the store's own.
bool DynamicStore::fail(std::string message) const {
  std::lock_guard<std::mutex> lock(mu_);
  lastError_ = std::move(message);
  return false;
}

std::string DynamicStore::lastError() const {
  std::lock_guard<std::mutex> lock(mu_);
  return lastError_;
}

fnd::Value DynamicStore::copyValue(const std::string& key) const {
  if (key.empty() || key.size() > kMaxKeyLength) return fnd::Value();
  if (startsWith(key, "State:")) {
    Shared& s = shared();
    std::lock_guard<std::mutex> lock(s.mu);
    auto it = s.state.find(key);
    return it == s.state.end() ? fnd::Value() : it->second;
  }
  if (key == kSetupGlobalIPv4) {
    fnd::Value order;
    if (services_->copyServiceOrder(order) != NetworkServiceStore::kOk) return fnd::Value();
    // The order is wrapped in a dictionary, the same form setValue expects back.
    return fnd::Value::dictionaryOf({{"ServiceOrder", order}});
  }
  std::string serviceID, entity;
  if (!parseServiceKey(key, serviceID, entity)) return fnd::Value();
  fnd::Value out;
  if (!entity.empty()) {
    services_->copyEntity(serviceID, entity, out);
    return out;
  }
  if (services_->copyEntitiesDict(serviceID, out) != NetworkServiceStore::kOk) return fnd::Value();
  // Dictionaries are the service's entities and have keys of their own, so only the other values
  // are returned: {Name: "Office", IPv4: {...}} gives {Name: "Office"}.
  fnd::Value top(fnd::Value::Dictionary{});
  for (const auto& [k, v] : *out.dictionary())
    if (!v.isDictionary()) top.set(k, v);
  return top;
}

bool DynamicStore::setValue(const std::string& key, const fnd::Value& value) {
  if (key.empty() || key.size() > kMaxKeyLength) return fail("not a usable key");
  // Null means "no value" in copyValue, so it cannot be stored; removal goes through removeValue.
  if (value.isNull()) return fail("no value to set");
  if (startsWith(key, "State:")) {
    {
      Shared& s = shared();
      // The inner block releases the lock before broadcast, which locks the same non-recursive
      // mutex and would otherwise deadlock.
      std::lock_guard<std::mutex> lock(s.mu);
      s.state[key] = value;
    }
    broadcast(key);
    return true;
  }
  if (key == kSetupGlobalIPv4) {
    // Only this member is used; others in the value are ignored.
    const fnd::Value* order = value.find("ServiceOrder");
    if (!order) return fail("no ServiceOrder in the value");
    if (services_->setServiceOrder(*order) != NetworkServiceStore::kOk) return fail(services_->lastError());
    broadcast(key);
    return true;
  }
  std::string serviceID, entity;
  if (!parseServiceKey(key, serviceID, entity)) return fail("not a key of this store: " + key);
  if (entity.empty()) {
    // The service's top-level values: entities stay, the rest is replaced.
    if (!value.isDictionary()) return fail("the value is not a dictionary");
    fnd::Value current;
    if (services_->copyEntitiesDict(serviceID, current) != NetworkServiceStore::kOk)
      return fail(services_->lastError());
    // With {Name: "A", MTU: 1, IPv4: {...}} stored, setting {Name: "B"} leaves {IPv4: {...}, Name:
    // "B"}. The new values go in last, so a dictionary among them replaces the stored entity of
    // that name.
    fnd::Value merged(fnd::Value::Dictionary{});
    for (const auto& [k, v] : *current.dictionary())
      if (v.isDictionary()) merged.set(k, v);
    for (const auto& [k, v] : *value.dictionary()) merged.set(k, v);
    if (services_->setEntitiesDict(serviceID, merged) != NetworkServiceStore::kOk) return fail(services_->lastError());
  } else if (services_->setEntity(serviceID, entity, value) != NetworkServiceStore::kOk) {
    return fail(services_->lastError());
  }
  broadcast(key);
  return true;
}

bool DynamicStore::removeValue(const std::string& key) {
  if (key.empty() || key.size() > kMaxKeyLength) return fail("not a usable key");
  if (startsWith(key, "State:")) {
    {
      Shared& s = shared();
      std::lock_guard<std::mutex> lock(s.mu);
      if (s.state.erase(key) == 0) return fail("no value under " + key);
    }
    broadcast(key);
    return true;
  }
  std::string serviceID, entity;
  // The global order and a service as a whole cannot be removed here, only a single entity.
  if (!parseServiceKey(key, serviceID, entity) || entity.empty()) return fail("not a removable key: " + key);
  // A null value asks the service store to drop the entity.
  if (services_->setEntity(serviceID, entity, fnd::Value()) != NetworkServiceStore::kOk)
    return fail(services_->lastError());
  broadcast(key);
  return true;
}

std::vector<std::string> DynamicStore::copyKeyList(const std::string& pattern) const {
  std::vector<std::string> all;
  {
    Shared& s = shared();
    std::lock_guard<std::mutex> lock(s.mu);
    for (const auto& [k, v] : s.state) all.push_back(k);
  }
  // Listed whether or not an order is stored, so copyValue may still give null for it.
  all.push_back(kSetupGlobalIPv4);
  std::vector<std::string> ids;
  services_->copyServiceIDs(ids);
  for (const std::string& id : ids) {
    all.push_back(kSetupServicePrefix + id);
    fnd::Value entities;
    // A service whose entities cannot be read keeps its own key in the list.
    if (services_->copyEntitiesDict(id, entities) != NetworkServiceStore::kOk) continue;
    for (const auto& [k, v] : *entities.dictionary())
      if (v.isDictionary()) all.push_back(kSetupServicePrefix + id + "/" + k);
  }
  std::vector<std::string> out;
  // A pattern that does not compile matches nothing here and gives an empty list.
  for (const std::string& k : all)
    if (fullMatch(pattern, k)) out.push_back(k);
  std::sort(out.begin(), out.end());
  return out;
}

bool DynamicStore::setNotificationKeys(std::vector<std::string> keys, std::vector<std::string> patterns) {
  for (const std::string& p : patterns) {
    bool compiled = false;
    // Each pattern is compiled before anything is replaced, so a refused call leaves the earlier
    // watch as it was.
    fullMatch(p, "", &compiled);
    if (!compiled) return fail("not a regular expression: " + p);
  }
  bool watchesSetup = false;
  // A pattern is judged by its text, so it must begin with a literal "Setup:" to start the file
  // watch.
  for (const auto* list : {&keys, &patterns})
    for (const std::string& k : *list) watchesSetup = watchesSetup || startsWith(k, "Setup:");
  {
    std::lock_guard<std::mutex> lock(mu_);
    watchedKeys_ = std::move(keys);
    watchedPatterns_ = std::move(patterns);
  }
  if (watchesSetup && loop_) {
    // The baseline for fileChanged; with an empty one the first event would report each watched
    // key found as changed.
    snapshot_ = setupSnapshot();
    startFileWatch();
  } else {
    stopFileWatch();
    snapshot_.clear();
  }
  return true;
}

std::vector<std::string> DynamicStore::copyNotifiedKeys() {
  std::lock_guard<std::mutex> lock(mu_);
  std::vector<std::string> out;
  // The swap hands over the list and empties it under one lock, so no key recorded in between is
  // lost.
  out.swap(notified_);
  return out;
}

bool DynamicStore::watches(const std::string& key) const {
  std::lock_guard<std::mutex> lock(mu_);
  if (std::find(watchedKeys_.begin(), watchedKeys_.end(), key) != watchedKeys_.end()) return true;
  for (const std::string& p : watchedPatterns_)
    if (fullMatch(p, key)) return true;
  return false;
}

void DynamicStore::noteChanged(const std::string& key, bool onOwnLoop) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    // Several changes of one key before copyNotifiedKeys leave a single entry, though the callback
    // runs for each.
    if (std::find(notified_.begin(), notified_.end(), key) == notified_.end()) notified_.push_back(key);
  }
  // Without a callback the key is still recorded and can be fetched by polling.
  if (!callback_) return;
  // A posted call may run after the store is gone and then does nothing; otherwise the locked
  // pointer keeps the store alive through the callback.
  std::weak_ptr<DynamicStore> weak = weak_from_this();
  auto deliver = [weak, key] {
    if (auto self = weak.lock()) self->callback_(*self, {key});
  };
  if (loop_ && !onOwnLoop) loop_->post(deliver);
  else deliver();
}

void DynamicStore::broadcast(const std::string& key) {
  // Strong references are gathered under the lock and used after it is released, so a callback may
  // itself create stores or set values.
  std::vector<std::shared_ptr<DynamicStore>> targets;
  {
    Shared& s = shared();
    std::lock_guard<std::mutex> lock(s.mu);
    for (auto& w : s.stores)
      if (auto store = w.lock()) targets.push_back(std::move(store));
  }
  for (auto& store : targets) {
    // Reporting here as well would announce one write twice. A store whose watch could not be
    // started still has -1 and is notified below.
    if (store->inotifyFd_ >= 0 && startsWith(key, "Setup:")) continue;  // its file watch reports it
    if (store->watches(key)) store->noteChanged(key);
  }
}

}  // namespace platform
