#pragma once
// platform::NetworkServiceStore: the system's network services, their entities, the network sets,
// the current set and its service order, kept in one root-owned XML property list
// (Paths::networkServicePreferences()) that every operation opens, locks, changes and commits on
// its own, so concurrent writers (the helper tool, the tool mode, an uninstaller) never lose each
// other's changes.
//
// File layout:
//   CurrentSet        "/Sets/<set id>"
//   NetworkServices   { <service id>: { <entity name>: { ... }, UserDefinedName: ..., ... } }
//   Sets              { <set id>: { UserDefinedName: "Automatic",
//                                   Network: { Service: { <service id>: { __LINK__: "/NetworkServices/<id>" } },
//                                              Global: { IPv4: { ServiceOrder: [ <service id>, ... ] } } } } }
//   ServiceCreators   { <service id>: <identifier of the program that made it> }
//
// Every operation acts on the current set and answers 0 or one of the status numbers below; the
// text of the last failure is kept in lastError().

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/Files.h"
#include "foundation/Value.h"

namespace platform {

class NetworkServiceStore {
 public:
  static constexpr int kOk = 0;
  static constexpr int kFailed = 1001;           // the preferences could not be read or written
  static constexpr int kInvalidArgument = 1002;  // a description or value of the wrong form
  static constexpr int kAccessError = 1003;      // the service belongs to another program, or the lock failed
  static constexpr int kNoKey = 1004;            // no such service in the current set

  // The description keys a new service needs (the port description of the modem's interface).
  static constexpr const char* kUserDefinedName = "UserDefinedName";
  static constexpr const char* kHardware = "Hardware";
  static constexpr const char* kType = "Type";
  static constexpr const char* kDeviceName = "DeviceName";
  static constexpr const char* kSubType = "SubType";
  static constexpr const char* kMACAddress = "MACAddress";
  static constexpr const char* kHardwareVariant = "HardwareVariant";

  // The store at `path` (the system's by default).
  explicit NetworkServiceStore(std::string path = {});
  const std::string& path() const { return path_; }

  // The entity dictionary of a service of the current set (kNoKey when it is not there).
  int copyEntitiesDict(const std::string& serviceID, fnd::Value& out) const;
  // Makes a new service in the current set from a port description (which must hold
  // UserDefinedName, Hardware, Type and DeviceName as strings), appends it to the service order
  // and records `creator` as its maker. `serviceID` receives the new ID (empty on failure).
  int newService(const fnd::Value& description, std::string& serviceID, const std::string& creator = {});
  // Replaces a service's entity set with `entities` (a dictionary).
  int setEntitiesDict(const std::string& serviceID, const fnd::Value& entities);
  // Removes a service from the store, from every set and every service order.
  int deleteService(const std::string& serviceID);
  // The current set's service order (an array of service IDs).
  int copyServiceOrder(fnd::Value& out) const;
  // Writes the current set's service order (an array of strings).
  int setServiceOrder(const fnd::Value& order);

  // One entity of a service (a null value and kNoKey when the service or entity is missing).
  int copyEntity(const std::string& serviceID, const std::string& entity, fnd::Value& out) const;
  // Sets (or, with a null value, removes) one entity of an existing service.
  int setEntity(const std::string& serviceID, const std::string& entity, const fnd::Value& value);
  // IDs of the current set's services, sorted.
  int copyServiceIDs(std::vector<std::string>& out) const;
  // The program recorded as the service's maker; empty when the service was made elsewhere.
  std::string creatorOf(const std::string& serviceID) const;

  // Removes what interrupted writes left behind: the temporary files (".<store name>.XXXXXX"
  // beside the store) that an atomic write fills and then renames into place. Runs under the
  // store's exclusive lock, so no writer can be between those two steps. `removed` receives the
  // removed names. 0 (also when the store's folder does not exist), or kAccessError.
  int removeLeftoverTemporaryFiles(std::vector<std::string>* removed = nullptr);

  // The text of the last failure of this object.
  std::string lastError() const;

 private:
  // Runs `fn` on the preferences under the lock; writes them back when `write` and fn answered 0.
  int transact(bool write, const std::function<int(fnd::Value&)>& fn) const;
  int fail(int status, std::string message) const;

  std::string path_;
  mutable std::mutex mu_;
  mutable std::string lastError_;
};

}  // namespace platform
