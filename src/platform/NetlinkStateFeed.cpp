/*
 * Turns the kernel's link, address and route tables into store keys. A message on the subscribed
 * socket serves only as a signal: its content is thrown away, refresh() reads the three tables
 * afresh through dump(), stateFor() computes the complete set of keys, and only the differences
 * from published_ go to the store. published_ is therefore the record of what this object has put
 * there, needed for the next comparison and for the withdrawal in stop(). No lock guards the
 * members, so start(), refresh() and stop() must not run at the same time as the loop's handler.
 */
#include "platform/NetlinkStateFeed.h"

#include <arpa/inet.h>
#include <linux/if_arp.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/if.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "foundation/Files.h"
#include "platform/DynamicStore.h"

namespace platform {
namespace {

constexpr const char* kImplicitPrefix = "kernel-";

std::string ipv4Text(const void* data) {
  char buf[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, data, buf, sizeof buf);
  return buf;
}

// A netlink socket; `groups` non-zero subscribes to those multicast groups.
int openSocket(unsigned groups) {
  // The subscribed socket must not block the run loop, while a dump's socket (no groups) does
  // block, so that dump() can wait for the kernel's answer.
  int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | (groups ? SOCK_NONBLOCK : 0), NETLINK_ROUTE);
  if (fd < 0) return -1;
  sockaddr_nl addr{};
  addr.nl_family = AF_NETLINK;
  addr.nl_groups = groups;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) < 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Either sign is enough: a tunnel that has the flag but another type is also left without a
// service in stateFor().
bool isPointToPoint(const NetlinkStateFeed::Link& link) {
  return link.type == ARPHRD_PPP || (link.flags & IFF_POINTOPOINT) != 0;
}

}  // namespace

NetlinkStateFeed::NetlinkStateFeed() : store_(DynamicStore::create("NetlinkStateFeed")) {}

NetlinkStateFeed::~NetlinkStateFeed() { stop(); }

NetlinkStateFeed& NetlinkStateFeed::shared() {
  // Never deleted, so the destructor does not run at process exit, when other static objects may
  // already be gone.
  static NetlinkStateFeed* feed = new NetlinkStateFeed;
  return *feed;
}

bool NetlinkStateFeed::start(fnd::RunLoop& loop) {
  if (source_) return true;
  // The subscription comes before the first read of the tables: a change that falls between the
  // two leaves a message waiting and leads to another refresh instead of being missed.
  socket_ = openSocket(RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV4_ROUTE);
  if (socket_ < 0) {
    lastError_ = std::string("netlink: ") + std::strerror(errno);
    return false;
  }
  fnd::Status st;
  source_ = loop.addFdSource(
      socket_, fnd::FdSource::Readable,
      [this](unsigned) {
        // Emptying the socket must come before the read. A change that arrives during refresh()
        // then makes the socket readable again; drained afterwards, its signal would be lost.
        drain();
        refresh();
      },
      fnd::Mode::Common(), &st);
  if (!source_) {
    lastError_ = st.message;
    ::close(socket_);
    socket_ = -1;
    return false;
  }
  refresh();
  return true;
}

void NetlinkStateFeed::stop() {
  // The source goes before the descriptor is closed, so the loop does not watch a closed number;
  // its handler also holds a bare `this`, which the destructor relies on this call to retire.
  if (source_) source_->invalidate();
  source_.reset();
  if (socket_ >= 0) ::close(socket_);
  socket_ = -1;
  for (const auto& [key, value] : published_) store_->removeValue(key);
  published_.clear();
  links_.clear();
}

// Takes a burst of messages in one go, so that it costs one refresh and not one for each message.
// A message cut off by the small buffer does no harm, since nothing is parsed.
void NetlinkStateFeed::drain() {
  char buf[8192];
  while (::recv(socket_, buf, sizeof buf, MSG_DONTWAIT) > 0) {
  }
}

// Asks for one whole table on a socket of its own, apart from the change messages, and adds the
// answer to the caller's variables. On false these may be partly filled, so the caller must
// discard them.
bool NetlinkStateFeed::dump(int type, int family, std::vector<Link>& links, std::string& router, int& routerIndex) {
  int fd = openSocket(0);
  if (fd < 0) return false;
  struct {
    nlmsghdr header;
    union {
      ifinfomsg link;
      ifaddrmsg address;
      rtmsg route;
    } body;
  } request{};
  request.header.nlmsg_type = static_cast<unsigned short>(type);
  request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  // Replies carry this number back, and the loop below skips messages with another one. It starts
  // at 1, so the first request is sent as 2.
  request.header.nlmsg_seq = ++sequence_;
  if (type == RTM_GETLINK) {
    request.header.nlmsg_len = NLMSG_LENGTH(sizeof(ifinfomsg));
    request.body.link.ifi_family = static_cast<unsigned char>(family);
  } else if (type == RTM_GETADDR) {
    request.header.nlmsg_len = NLMSG_LENGTH(sizeof(ifaddrmsg));
    request.body.address.ifa_family = static_cast<unsigned char>(family);
  } else {
    request.header.nlmsg_len = NLMSG_LENGTH(sizeof(rtmsg));
    request.body.route.rtm_family = static_cast<unsigned char>(family);
  }
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  if (::sendto(fd, &request, request.header.nlmsg_len, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0) {
    ::close(fd);
    return false;
  }
  std::vector<char> buf(32768);
  bool done = false, ok = true;
  // A table may take several datagrams, each holding several messages; only NLMSG_DONE marks its
  // end. An error or a closed socket before that makes the whole dump fail.
  while (!done) {
    ssize_t n = ::recv(fd, buf.data(), buf.size(), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    int len = static_cast<int>(n);
    for (auto* h = reinterpret_cast<nlmsghdr*>(buf.data()); NLMSG_OK(h, len); h = NLMSG_NEXT(h, len)) {
      if (h->nlmsg_seq != request.header.nlmsg_seq) continue;
      if (h->nlmsg_type == NLMSG_DONE) {
        done = true;
        break;
      }
      if (h->nlmsg_type == NLMSG_ERROR) {
        done = true;
        ok = false;
        break;
      }
      if (h->nlmsg_type == RTM_NEWLINK) {
        auto* info = static_cast<ifinfomsg*>(NLMSG_DATA(h));
        Link link;
        link.index = info->ifi_index;
        link.flags = info->ifi_flags;
        link.type = info->ifi_type;
        int attrLen = static_cast<int>(IFLA_PAYLOAD(h));
        for (auto* a = IFLA_RTA(info); RTA_OK(a, attrLen); a = RTA_NEXT(a, attrLen))
          if (a->rta_type == IFLA_IFNAME) link.name = static_cast<const char*>(RTA_DATA(a));
        // A link without a name is dropped, since every key is built from the name; its addresses
        // then find no match below.
        if (!link.name.empty()) links.push_back(std::move(link));
      } else if (h->nlmsg_type == RTM_NEWADDR) {
        auto* info = static_cast<ifaddrmsg*>(NLMSG_DATA(h));
        if (info->ifa_family != AF_INET) continue;
        std::string local, address;
        int attrLen = static_cast<int>(IFA_PAYLOAD(h));
        for (auto* a = IFA_RTA(info); RTA_OK(a, attrLen); a = RTA_NEXT(a, attrLen)) {
          if (a->rta_type == IFA_LOCAL) local = ipv4Text(RTA_DATA(a));
          if (a->rta_type == IFA_ADDRESS) address = ipv4Text(RTA_DATA(a));
        }
        Address entry;
        entry.prefixLength = info->ifa_prefixlen;
        // With both, IFA_ADDRESS is the peer of a point-to-point link.
        entry.address = local.empty() ? address : local;
        if (!local.empty() && !address.empty() && address != local) entry.peer = address;
        // Addresses attach only to links already in the list, so the link dump has to run before
        // the address dump.
        for (Link& l : links)
          if (l.index == static_cast<int>(info->ifa_index)) l.addresses.push_back(entry);
      } else if (h->nlmsg_type == RTM_NEWROUTE) {
        auto* info = static_cast<rtmsg*>(NLMSG_DATA(h));
        // The answer can hold routes of other tables and to single networks; a destination length
        // of 0 in the main table is what makes a default route.
        if (info->rtm_family != AF_INET || info->rtm_dst_len != 0 || info->rtm_table != RT_TABLE_MAIN) continue;
        std::string gateway;
        int oif = 0;
        int attrLen = static_cast<int>(RTM_PAYLOAD(h));
        for (auto* a = RTM_RTA(info); RTA_OK(a, attrLen); a = RTA_NEXT(a, attrLen)) {
          if (a->rta_type == RTA_GATEWAY) gateway = ipv4Text(RTA_DATA(a));
          if (a->rta_type == RTA_OIF) std::memcpy(&oif, RTA_DATA(a), sizeof oif);
        }
        // The first default route is the primary one.
        if (router.empty() && routerIndex == 0 && oif != 0) {
          router = gateway;
          routerIndex = oif;
        }
      }
    }
  }
  ::close(fd);
  return ok;
}

// Maps device name to service ID. PPP services are left out, so they do not claim the device they
// name. When two services name the same device, emplace keeps the first.
std::map<std::string, std::string> NetlinkStateFeed::configuredServices() const {
  std::map<std::string, std::string> out;
  const std::string prefix = "Setup:/Network/Service/";
  for (const std::string& key : store_->copyKeyList("Setup:/Network/Service/[^/]+/Interface")) {
    fnd::Value interface = store_->copyValue(key);
    const std::string device = interface["DeviceName"].toString();
    if (device.empty() || interface["Type"].toString() == "PPP") continue;
    // Cuts the ID out from between the fixed parts: "Setup:/Network/Service/A1/Interface" has 35
    // characters, less 23 in front and 10 behind, which leaves "A1".
    std::string id = key.substr(prefix.size(), key.size() - prefix.size() - std::string("/Interface").size());
    out.emplace(device, id);
  }
  return out;
}

std::string NetlinkStateFeed::maskForPrefix(int prefixLength) {
  prefixLength = std::clamp(prefixLength, 0, 32);
  // For 24 the shift is 8 and gives 0xFFFFFF00. Length 0 is a case of its own because shifting a
  // 32-bit value by 32 is undefined.
  std::uint32_t mask = prefixLength == 0 ? 0 : ~std::uint32_t(0) << (32 - prefixLength);
  std::uint32_t net = htonl(mask);
  return ipv4Text(&net);
}

// Works from its arguments alone and touches neither the store nor the members. The result is the
// full set of keys, so a key absent from it is one that refresh() withdraws.
std::map<std::string, fnd::Value> NetlinkStateFeed::stateFor(const std::vector<Link>& links,
                                                             const std::string& routerAddress, int routerIndex,
                                                             const std::map<std::string, std::string>& servicesByDevice,
                                                             const std::map<std::string, std::string>& hardwareByName) {
  std::map<std::string, fnd::Value> out;
  fnd::Value names(fnd::Value::Array{});
  std::string primaryInterface, primaryService;
  for (const Link& link : links) {
    names.append(link.name);
    const std::string base = "State:/Network/Interface/" + link.name;
    const bool active = (link.flags & IFF_UP) && (link.flags & (IFF_RUNNING | IFF_LOWER_UP));
    out[base + "/Link"] = fnd::Value::dictionaryOf({{"Active", active}});
    fnd::Value addresses(fnd::Value::Array{}), masks(fnd::Value::Array{}), peers(fnd::Value::Array{});
    for (const Address& a : link.addresses) {
      addresses.append(a.address);
      masks.append(maskForPrefix(a.prefixLength));
      if (!a.peer.empty()) peers.append(a.peer);
    }
    if (addresses.size() > 0) {
      fnd::Value ipv4 = fnd::Value::dictionaryOf({{"Addresses", addresses}, {"SubnetMasks", masks}});
      if (peers.size() > 0) ipv4.set("DestAddresses", peers);
      out[base + "/IPv4"] = ipv4;
    }

    // Such links keep their interface keys above but get no service keys, and they never reach the
    // primary check below.
    if (link.type == ARPHRD_LOOPBACK || (link.flags & IFF_LOOPBACK) || isPointToPoint(link)) continue;
    std::string serviceID;
    if (auto it = servicesByDevice.find(link.name); it != servicesByDevice.end()) {
      serviceID = it->second;
    } else {
      serviceID = kImplicitPrefix + link.name;
      std::string hardware = "Other";
      if (auto h = hardwareByName.find(link.name); h != hardwareByName.end()) hardware = h->second;
      out["State:/Network/Service/" + serviceID + "/Interface"] =
          fnd::Value::dictionaryOf({{"DeviceName", link.name},
                                    {"Hardware", hardware},
                                    {"Type", hardware == "Other" ? "Other" : "Ethernet"},
                                    {"UserDefinedName", link.name}});
    }
    // Only a link that has a service gets here, so the interface and service noted belong
    // together.
    if (link.index == routerIndex) {
      primaryInterface = link.name;
      primaryService = serviceID;
    }
    if (addresses.size() > 0) {
      fnd::Value ipv4 = fnd::Value::dictionaryOf(
          {{"Addresses", addresses}, {"SubnetMasks", masks}, {"InterfaceName", link.name}});
      // A default route without a gateway leaves the address empty; the Router key is then omitted
      // instead of published as an empty string.
      if (link.index == routerIndex && !routerAddress.empty()) ipv4.set("Router", routerAddress);
      out["State:/Network/Service/" + serviceID + "/IPv4"] = ipv4;
    }
  }
  out["State:/Network/Interface"] = fnd::Value::dictionaryOf({{"Interfaces", names}});
  if (routerIndex != 0) {
    // Needed for links the loop above skipped: with the default route over ppp0, PrimaryInterface
    // becomes "ppp0" while PrimaryService stays empty and is left out.
    for (const Link& link : links)
      if (link.index == routerIndex) primaryInterface = link.name;
    fnd::Value global = fnd::Value::dictionaryOf({{"PrimaryInterface", primaryInterface}});
    if (!routerAddress.empty()) global.set("Router", routerAddress);
    if (!primaryService.empty()) global.set("PrimaryService", primaryService);
    out["State:/Network/Global/IPv4"] = global;
  }
  return out;
}

bool NetlinkStateFeed::refresh() {
  std::vector<Link> links;
  std::string router;
  int routerIndex = 0;
  // The three reads fill local variables, and a failure returns before anything is stored, so
  // links_, published_ and the store keep their last good state.
  if (!dump(RTM_GETLINK, AF_UNSPEC, links, router, routerIndex) || !dump(RTM_GETADDR, AF_INET, links, router, routerIndex) ||
      !dump(RTM_GETROUTE, AF_INET, links, router, routerIndex)) {
    lastError_ = "netlink: the kernel's tables could not be read";
    return false;
  }
  std::map<std::string, std::string> hardware;
  for (const Link& link : links) {
    // Other types get no entry here, and stateFor() then publishes them with hardware "Other".
    if (link.type != ARPHRD_ETHER) continue;
    const std::string sys = "/sys/class/net/" + link.name;
    const bool wireless = fnd::files::exists(sys + "/wireless") || fnd::files::exists(sys + "/phy80211");
    hardware[link.name] = wireless ? "WiFi" : "Ethernet";
  }
  std::map<std::string, fnd::Value> now = stateFor(links, router, routerIndex, configuredServices(), hardware);
  links_ = std::move(links);
  // Withdraw what went away first, then publish what is new or changed.
  for (const auto& [key, value] : published_)
    if (!now.count(key)) store_->removeValue(key);
  for (const auto& [key, value] : now) {
    // An unchanged value is not written again, so a kernel message that alters nothing relevant
    // causes no store writes.
    auto it = published_.find(key);
    if (it == published_.end() || !(it->second == value)) store_->setValue(key, value);
  }
  // Replaced only now, because both loops above still compare against the previous set.
  published_ = std::move(now);
  return true;
}

}  // namespace platform
