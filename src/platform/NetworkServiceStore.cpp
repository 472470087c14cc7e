/*
 * Keeps network services in an XML property list: their entities under one key, and sets that link
 * to them and hold their order. Reads and changes of the preferences go through transact(), which
 * locks a file beside them, loads the tree, runs the caller's function on it and, for a writer
 * whose function answered kOk, saves the tree. A function that fails therefore leaves the file as
 * it was. The entity methods and deleteService() find a service only when the current set links to
 * it. The file lock orders access to the preferences, while mu_ guards just the last error text.
 */
#include "platform/NetworkServiceStore.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "foundation/PropertyList.h"
#include "platform/Paths.h"

namespace platform {
namespace {

constexpr const char* kCurrentSet = "CurrentSet";
constexpr const char* kNetworkServices = "NetworkServices";
constexpr const char* kSets = "Sets";
constexpr const char* kCreators = "ServiceCreators";
// Key of a set's service entry that holds the path of the service under NetworkServices.
// validEntityName() refuses it as an entity name.
constexpr const char* kLink = "__LINK__";

std::string newIdentifier() {
  unsigned char b[16];
  size_t got = 0;
  while (got < sizeof b) {
    // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop goes
    // on from what it has.
    ssize_t n = ::getrandom(b + got, sizeof b - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    got += static_cast<size_t>(n);
  }
  // Marks the bytes as a version 4 UUID: byte 6 gets 4 as its high digit (AB becomes 4B), and byte
  // 8 gets the high bits 10 (FF becomes BF).
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
  return fmt::format("{:02X}{:02X}{:02X}{:02X}-{:02X}{:02X}-{:02X}{:02X}-{:02X}{:02X}-{:02X}{:02X}{:02X}{:02X}{:02X}{:02X}",
                     b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13],
                     b[14], b[15]);
}

// A fresh preferences tree with one set, "Automatic", made current.
fnd::Value freshPreferences() {
  std::string setID = newIdentifier();
  fnd::Value set = fnd::Value::dictionaryOf(
      {{"UserDefinedName", "Automatic"},
       {"Network", fnd::Value::dictionaryOf(
                       {{"Service", fnd::Value(fnd::Value::Dictionary{})},
                        {"Global", fnd::Value::dictionaryOf(
                                       {{"IPv4", fnd::Value::dictionaryOf(
                                                     {{"ServiceOrder", fnd::Value(fnd::Value::Array{})}})}})}})}});
  fnd::Value prefs;
  // The current set is stored as a path, not as a bare ID; currentSet() strips the same prefix
  // again.
  prefs.set(kCurrentSet, "/Sets/" + setID);
  prefs.set(kNetworkServices, fnd::Value(fnd::Value::Dictionary{}));
  prefs.set(kSets, fnd::Value::dictionaryOf({{setID, set}}));
  prefs.set(kCreators, fnd::Value(fnd::Value::Dictionary{}));
  return prefs;
}

// Makes sure a dictionary lives under `key` of `parent` and answers it.
fnd::Value* childDictionary(fnd::Value& parent, const std::string& key) {
  fnd::Value* v = parent.find(key);
  // A value of another kind under the key is replaced by an empty dictionary, so its content is
  // lost. Callers rely on getting a dictionary and use the result unchecked.
  if (!v || !v->isDictionary()) {
    parent.set(key, fnd::Value(fnd::Value::Dictionary{}));
    v = parent.find(key);
  }
  return v;
}

// The current set's dictionary, or nullptr when the preferences name none that exists.
fnd::Value* currentSet(fnd::Value& prefs) {
  std::string current = prefs[kCurrentSet].toString();
  const std::string prefix = "/Sets/";
  // "/Sets/AB" leads to the set AB. An empty, shorter or different path fails the comparison, so
  // substr() below never starts past the end.
  if (current.compare(0, prefix.size(), prefix) != 0) return nullptr;
  fnd::Value* sets = prefs.find(kSets);
  if (!sets || !sets->isDictionary()) return nullptr;
  fnd::Value* set = sets->find(current.substr(prefix.size()));
  return set && set->isDictionary() ? set : nullptr;
}

// Adds the levels that are missing. Read methods use it too, but their additions stay in memory,
// since transact() saves only for writers.
fnd::Value* serviceLinks(fnd::Value& set) { return childDictionary(*childDictionary(set, "Network"), "Service"); }

fnd::Value* serviceOrder(fnd::Value& set) {
  fnd::Value* ipv4 = childDictionary(*childDictionary(*childDictionary(set, "Network"), "Global"), "IPv4");
  fnd::Value* order = ipv4->find("ServiceOrder");
  if (!order || !order->isArray()) {
    ipv4->set("ServiceOrder", fnd::Value(fnd::Value::Array{}));
    order = ipv4->find("ServiceOrder");
  }
  return order;
}

// The service's entity dictionary when the service is part of the current set.
fnd::Value* serviceInCurrentSet(fnd::Value& prefs, const std::string& serviceID) {
  // Two things must hold: the current set has an entry for the ID, and NetworkServices has a
  // dictionary under the same ID. The path inside the link entry is not followed. The result
  // points into prefs, so a writer changes the tree through it.
  if (serviceID.empty()) return nullptr;
  fnd::Value* set = currentSet(prefs);
  if (!set) return nullptr;
  const fnd::Value* links = (*set)["Network"]["Service"].dictionary() ? &(*set)["Network"]["Service"] : nullptr;
  if (!links || !links->contains(serviceID)) return nullptr;
  fnd::Value* services = prefs.find(kNetworkServices);
  if (!services || !services->isDictionary()) return nullptr;
  fnd::Value* service = services->find(serviceID);
  return service && service->isDictionary() ? service : nullptr;
}

bool validEntityName(const std::string& name) {
  return !name.empty() && name.find('/') == std::string::npos && name != kLink;
}

}  // namespace

NetworkServiceStore::NetworkServiceStore(std::string path)
    : path_(path.empty() ? Paths::networkServicePreferences() : std::move(path)) {}

std::string NetworkServiceStore::lastError() const {
  // A successful call does not clear the text, so it tells something only right after a call that
  // returned an error.
  std::lock_guard<std::mutex> lock(mu_);
  return lastError_;
}

int NetworkServiceStore::fail(int status, std::string message) const {
  // Takes mu_ itself, so it must not be called with mu_ held. Functions run by transact() may call
  // it, as they hold only the file lock. Answering the status lets callers record and return an
  // error in one statement.
  std::lock_guard<std::mutex> lock(mu_);
  lastError_ = std::move(message);
  return status;
}

// The lock spans loading, fn and saving, so two writers cannot start from the same tree and lose
// one change. Each call opens its own descriptor, and flock treats those separately: threads of
// one process exclude each other too, but an fn that called a writing method of the same store
// would wait forever.
int NetworkServiceStore::transact(bool write, const std::function<int(fnd::Value&)>& fn) const {
  std::string folder = path_.substr(0, path_.find_last_of('/'));
  if (write && !folder.empty()) {
    fnd::Status st = fnd::files::createDirectories(folder, 0755);
    if (!st) return fail(kFailed, st.message);
  }
  // The lock lives beside the preferences; it is never opened through a link.
  std::string lockPath = path_ + ".lock";
  // Readers need no write access to it (a shared lock works on a read-only descriptor).
  int lockFd = ::open(lockPath.c_str(), (write ? O_RDWR | O_CREAT : O_RDONLY) | O_NOFOLLOW | O_CLOEXEC, 0644);
  // Only a reader that finds no lock file goes on; lockFd then stays negative, which skips both
  // the locking and the unlocking below.
  if (lockFd < 0 && !(!write && errno == ENOENT))
    return fail(kAccessError, fmt::format("cannot open the lock {}: {}", lockPath, std::strerror(errno)));
  // A reader finding no lock file reads without one: nothing has been written through it yet.
  while (lockFd >= 0 && ::flock(lockFd, write ? LOCK_EX : LOCK_SH) != 0) {
    if (errno == EINTR) continue;
    // Kept before close(), which may change errno.
    int e = errno;
    ::close(lockFd);
    return fail(kAccessError, fmt::format("cannot lock {}: {}", lockPath, std::strerror(e)));
  }

  fnd::Value prefs;
  int status = kOk;
  if (!fnd::files::exists(path_)) {
    // A reader gets an empty tree whose set has a new random ID each time. The ID becomes lasting
    // with the first write that succeeds.
    prefs = freshPreferences();
  } else {
    fnd::plist::ReadOptions options;
    options.allowBinary = false;
    fnd::Status st = fnd::plist::readFile(path_, prefs, options);
    if (!st) {
      // Failures from here on are kept in status instead of returned, so that the unlocking at the
      // end is still reached.
      status = fail(kFailed, st.message);
    } else if (!prefs.isDictionary()) {
      status = fail(kFailed, path_ + ": the network preferences are not a dictionary");
    } else if (!currentSet(prefs)) {
      // A tree without a usable current set gets one; its services are kept.
      fnd::Value fresh = freshPreferences();
      // The new set links to no service. Those kept under NetworkServices therefore do not show up
      // in copyServiceIDs() or in lookups by ID through the current set. Other sets in the tree
      // stay beside it.
      prefs.set(kCurrentSet, fresh[kCurrentSet]);
      fnd::Value* sets = childDictionary(prefs, kSets);
      for (const auto& [k, v] : *fresh[kSets].dictionary()) sets->set(k, v);
    }
  }
  if (status == kOk) {
    // Made before fn runs, so a tree that lacks either dictionary looks the same to fn as an empty
    // one.
    childDictionary(prefs, kNetworkServices);
    childDictionary(prefs, kCreators);
    status = fn(prefs);
    if (status == kOk && write) {
      fnd::Status st = fnd::plist::writeFile(path_, prefs, fnd::plist::Format::Xml, 0644);
      if (!st) status = fail(kFailed, st.message);
    }
  }
  if (lockFd >= 0) {
    ::flock(lockFd, LOCK_UN);
    ::close(lockFd);
  }
  return status;
}

int NetworkServiceStore::removeLeftoverTemporaryFiles(std::vector<std::string>* removed) {
  if (removed) removed->clear();
  const size_t slash = path_.find_last_of('/');
  // The folder of "net.plist" is ".", of "/net.plist" it is "/", and of "/a/net.plist" it is "/a".
  // The prefix in all three cases is ".net.plist.".
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path_.substr(0, slash);
  const std::string prefix = "." + path_.substr(slash == std::string::npos ? 0 : slash + 1) + ".";
  // Held open so that listing, checking and unlinking act on the same folder even if its path is
  // renamed meanwhile.
  int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dirFd < 0) {
    // A missing folder holds no leftovers, so this is success, and no lock file is created.
    if (errno == ENOENT) return kOk;
    return fail(kAccessError, fmt::format("cannot open {}: {}", folder, std::strerror(errno)));
  }
  std::string lockPath = path_ + ".lock";
  int lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (lockFd < 0) {
    int e = errno;
    ::close(dirFd);
    return fail(kAccessError, fmt::format("cannot open the lock {}: {}", lockPath, std::strerror(e)));
  }
  // Writers hold this lock while they save, so once it is ours no transact() call is in the middle
  // of writing.
  while (::flock(lockFd, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    int e = errno;
    ::close(lockFd);
    ::close(dirFd);
    return fail(kAccessError, fmt::format("cannot lock {}: {}", lockPath, std::strerror(e)));
  }
  // mkstemp's names: the prefix and six letters or digits.
  auto leftover = [&](const std::string& name) {
    // For "net.plist", ".net.plist.aB3x9Z" matches, while ".net.plist.old" is too short. The lock
    // file "net.plist.lock" lacks the leading dot.
    if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) return false;
    return std::all_of(name.begin() + static_cast<long>(prefix.size()), name.end(),
                       [](unsigned char c) { return std::isalnum(c) != 0; });
  };
  // Names are gathered first and removed afterwards, because deleting entries during a readdir()
  // pass can disturb the listing.
  std::vector<std::string> names;
  // closedir() also closes the descriptor given to fdopendir(), and dirFd is still needed for the
  // removal.
  int listFd = ::dup(dirFd);
  DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
  if (dir) {
    while (dirent* e = ::readdir(dir))
      if (leftover(e->d_name)) names.emplace_back(e->d_name);
    ::closedir(dir);
  } else if (listFd >= 0) {
    ::close(listFd);
  }
  for (const std::string& name : names) {
    struct stat st {};
    // Files (or links, which unlinking never follows) only; never a folder.
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode)) continue;
    // A file that cannot be removed is passed over: it is missing from the removed list, and the
    // answer is still kOk.
    if (::unlinkat(dirFd, name.c_str(), 0) == 0 && removed) removed->push_back(name);
  }
  ::flock(lockFd, LOCK_UN);
  ::close(lockFd);
  ::close(dirFd);
  return kOk;
}

int NetworkServiceStore::copyEntitiesDict(const std::string& serviceID, fnd::Value& out) const {
  // Cleared first, so the output stays null when the service is not found or the preferences
  // cannot be read.
  out = fnd::Value();
  return transact(false, [&](fnd::Value& prefs) {
    fnd::Value* service = serviceInCurrentSet(prefs, serviceID);
    if (!service) return fail(kNoKey, "no service " + serviceID + " in the current set");
    out = *service;
    return kOk;
  });
}

int NetworkServiceStore::newService(const fnd::Value& description, std::string& serviceID,
                                    const std::string& creator) {
  serviceID.clear();
  if (!description.isDictionary()) return fail(kInvalidArgument, "the service description is not a dictionary");
  // These four must be non-empty texts. The subtype, MAC address and hardware variant are optional
  // and are left out below when missing or not texts.
  for (const char* key : {kUserDefinedName, kHardware, kType, kDeviceName}) {
    const std::string* s = description[key].string();
    if (!s || s->empty()) return fail(kInvalidArgument, std::string("the service description lacks ") + key);
  }
  std::string id = newIdentifier();
  int status = transact(true, [&](fnd::Value& prefs) {
    fnd::Value* set = currentSet(prefs);
    if (!set) return fail(kFailed, "no current set");
    fnd::Value interface;
    // Only these keys reach the Interface entity; anything else in the description is ignored.
    for (const char* key : {kDeviceName, kHardware, kType, kSubType, kMACAddress, kHardwareVariant}) {
      if (const fnd::Value* v = description.find(key); v && v->isString()) interface.set(key, *v);
    }
    fnd::Value entities;
    entities.set("Interface", interface);
    entities.set(kUserDefinedName, description[kUserDefinedName]);
    // The entities and the set's link must both be written, as serviceInCurrentSet() requires the
    // two. The order gets the new service at its end.
    childDictionary(prefs, kNetworkServices)->set(id, entities);
    serviceLinks(*set)->set(id, fnd::Value::dictionaryOf({{kLink, "/NetworkServices/" + id}}));
    serviceOrder(*set)->append(id);
    if (!creator.empty()) childDictionary(prefs, kCreators)->set(id, creator);
    return kOk;
  });
  // Handed out only after the tree was saved, so a caller never holds the ID of a service that was
  // not stored.
  if (status == kOk) serviceID = id;
  return status;
}

int NetworkServiceStore::setEntitiesDict(const std::string& serviceID, const fnd::Value& entities) {
  // The given dictionary replaces the whole service: entities it does not contain are gone
  // afterwards, the Interface entity included.
  if (!entities.isDictionary()) return fail(kInvalidArgument, "the entities are not a dictionary");
  return transact(true, [&](fnd::Value& prefs) {
    fnd::Value* service = serviceInCurrentSet(prefs, serviceID);
    if (!service) return fail(kNoKey, "no service " + serviceID + " in the current set");
    *service = entities;
    return kOk;
  });
}

int NetworkServiceStore::deleteService(const std::string& serviceID) {
  return transact(true, [&](fnd::Value& prefs) {
    if (!serviceInCurrentSet(prefs, serviceID)) return fail(kNoKey, "no service " + serviceID + " in the current set");
    childDictionary(prefs, kNetworkServices)->erase(serviceID);
    childDictionary(prefs, kCreators)->erase(serviceID);
    if (fnd::Value::Dictionary* sets = childDictionary(prefs, kSets)->dictionary()) {
      // Goes through every set, not just the current one; otherwise other sets would keep links
      // and order entries for a service that no longer exists.
      for (auto& [setID, set] : *sets) {
        if (!set.isDictionary()) continue;
        serviceLinks(set)->erase(serviceID);
        fnd::Value::Array* order = serviceOrder(set)->array();
        // Removes repeated entries as well: [A, B, A] without A becomes [B].
        order->erase(std::remove(order->begin(), order->end(), fnd::Value(serviceID)), order->end());
      }
    }
    return kOk;
  });
}

int NetworkServiceStore::copyServiceOrder(fnd::Value& out) const {
  out = fnd::Value();
  return transact(false, [&](fnd::Value& prefs) {
    fnd::Value* set = currentSet(prefs);
    if (!set) return fail(kFailed, "no current set");
    out = *serviceOrder(*set);
    return kOk;
  });
}

int NetworkServiceStore::setServiceOrder(const fnd::Value& order) {
  // Checked before transact(), so a malformed order takes no lock. Only the form is checked: IDs
  // of unknown services are accepted, and services left out of the order are not added.
  const fnd::Value::Array* items = order.array();
  if (!items) return fail(kInvalidArgument, "the service order is not an array");
  for (const fnd::Value& v : *items)
    if (!v.isString()) return fail(kInvalidArgument, "the service order holds a value that is not a service ID");
  return transact(true, [&](fnd::Value& prefs) {
    fnd::Value* set = currentSet(prefs);
    if (!set) return fail(kFailed, "no current set");
    *serviceOrder(*set) = order;
    return kOk;
  });
}

int NetworkServiceStore::copyEntity(const std::string& serviceID, const std::string& entity, fnd::Value& out) const {
  out = fnd::Value();
  return transact(false, [&](fnd::Value& prefs) {
    fnd::Value* service = serviceInCurrentSet(prefs, serviceID);
    if (!service) return fail(kNoKey, "no service " + serviceID + " in the current set");
    // A name that could not be an entity is reported as a missing key here, while setEntity()
    // answers kInvalidArgument for it.
    const fnd::Value* v = validEntityName(entity) ? service->find(entity) : nullptr;
    if (!v) return fail(kNoKey, "service " + serviceID + " has no entity " + entity);
    out = *v;
    return kOk;
  });
}

int NetworkServiceStore::setEntity(const std::string& serviceID, const std::string& entity, const fnd::Value& value) {
  if (!validEntityName(entity)) return fail(kInvalidArgument, "not an entity name: " + entity);
  return transact(true, [&](fnd::Value& prefs) {
    fnd::Value* service = serviceInCurrentSet(prefs, serviceID);
    if (!service) return fail(kNoKey, "no service " + serviceID + " in the current set");
    // A null value deletes the entity instead of storing a null.
    if (value.isNull()) service->erase(entity);
    else service->set(entity, value);
    return kOk;
  });
}

int NetworkServiceStore::copyServiceIDs(std::vector<std::string>& out) const {
  out.clear();
  return transact(false, [&](fnd::Value& prefs) {
    fnd::Value* set = currentSet(prefs);
    if (!set) return fail(kFailed, "no current set");
    const fnd::Value* services = prefs.find(kNetworkServices);
    // The IDs come in the order of the link dictionary, not in the service order. A link whose
    // service is missing from NetworkServices is skipped.
    for (const auto& [id, link] : *serviceLinks(*set)->dictionary())
      if (services && services->contains(id)) out.push_back(id);
    return kOk;
  });
}

std::string NetworkServiceStore::creatorOf(const std::string& serviceID) const {
  std::string creator;
  // The status is dropped: preferences that cannot be read give an empty text, and lastError()
  // holds the reason. The current set is not consulted, so a service outside it is answered too.
  transact(false, [&](fnd::Value& prefs) {
    creator = prefs[kCreators][serviceID].toString();
    return kOk;
  });
  return creator;
}

}  // namespace platform
