#pragma once
// platform::NetlinkStateFeed: feeds the dynamic store's "State:" domain from the kernel's
// rtnetlink: network interfaces, their IPv4 addresses and the default route. It listens on a
// netlink socket that is a source of a run loop; after each kernel message it reads the kernel's
// tables again and publishes what changed:
//
//   "State:/Network/Interface"                   { Interfaces: [ every interface name ] }
//   "State:/Network/Interface/<if>/Link"         { Active: up with carrier }
//   "State:/Network/Interface/<if>/IPv4"         { Addresses, SubnetMasks, DestAddresses } (with addresses)
//   "State:/Network/Global/IPv4"                 { Router, PrimaryInterface[, PrimaryService] } (with a
//                                                default route)
//   "State:/Network/Service/<id>/IPv4"           { Addresses, SubnetMasks, InterfaceName[, Router] }
//                                                for the service of an interface with addresses
//
// The service of an interface is the configured one whose "Interface" entity names it
// ("DeviceName"). Linux keeps no configured service for most interfaces, so an interface that no
// configured service names is published as a service of its own with the ID "kernel-<if>" and an
// "Interface" entity in the State: domain ("State:/Network/Service/kernel-<if>/Interface":
// { DeviceName, Hardware ("Ethernet", "WiFi" or "Other"), Type, UserDefinedName }), so the
// interface tree sees every connection of the computer. Loopback and point-to-point (PPP)
// interfaces get no such service: the dialer publishes the PPP services' state itself.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/RunLoop.h"
#include "foundation/Value.h"

namespace platform {

class DynamicStore;

class NetlinkStateFeed {
 public:
  // One IPv4 address of an interface.
  struct Address {
    std::string address;
    std::string peer;  // point-to-point peer, else empty
    int prefixLength = 32;
  };
  struct Link {
    int index = 0;
    std::string name;
    unsigned flags = 0;
    unsigned type = 0;  // ARPHRD_*
    std::vector<Address> addresses;
  };

  NetlinkStateFeed();
  ~NetlinkStateFeed();
  NetlinkStateFeed(const NetlinkStateFeed&) = delete;
  NetlinkStateFeed& operator=(const NetlinkStateFeed&) = delete;

  // The process's feed (started by whoever needs the State: keys first).
  static NetlinkStateFeed& shared();

  // Opens the netlink socket on `loop`, reads the kernel's tables and publishes them. False (with
  // lastError()) when netlink cannot be opened; true when already running.
  bool start(fnd::RunLoop& loop);
  // Stops listening and withdraws every key it published.
  void stop();
  bool isRunning() const { return source_ != nullptr; }
  // Reads the kernel's tables and publishes what changed now.
  bool refresh();
  const std::string& lastError() const { return lastError_; }

  // The kernel's interfaces as last read.
  const std::vector<Link>& links() const { return links_; }

  // "255.255.255.0" for 24.
  static std::string maskForPrefix(int prefixLength);
  // The keys and values for these interfaces and default route, given the configured services'
  // interface names (device name -> service ID). Exposed for tests.
  static std::map<std::string, fnd::Value> stateFor(const std::vector<Link>& links, const std::string& routerAddress,
                                                    int routerIndex,
                                                    const std::map<std::string, std::string>& servicesByDevice,
                                                    const std::map<std::string, std::string>& hardwareByName);

 private:
  bool dump(int type, int family, std::vector<Link>& links, std::string& router, int& routerIndex);
  void drain();
  std::map<std::string, std::string> configuredServices() const;

  int socket_ = -1;
  unsigned sequence_ = 1;
  std::shared_ptr<fnd::FdSource> source_;
  std::shared_ptr<DynamicStore> store_;
  std::vector<Link> links_;
  std::map<std::string, fnd::Value> published_;
  std::string lastError_;
};

}  // namespace platform
