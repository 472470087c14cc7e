// DeviceController: the modem's serial device files, the device's node in the network-interface
// tree, the dialled service's addresses and settings from the dynamic store, network utilities,
// the driver-version test, the temporary folder and the texts of connect and status errors.

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fmt/format.h>

#include "controller_api/Controller_Device_Services.h"
#include "controller_api/Controller_Services.h"
#include "devices/DeviceController.h"
#include "devices/DeviceTexts.h"
#include "devices/Device_USB_Verification.h"
#include "devices/HardwareDataSourceServices.h"
#include "devices/HardwareNodeServices.h"
#include "devices/InterfaceNodeDictionary.h"
#include "foundation/Strings.h"
#include "platform/DynamicStore.h"
#include "settings_and_logs/NQLSettings.h"

namespace devices {
namespace {

constexpr const char* kCorlindPrefix = "Corlind Wireless ";

// A text shorter than the prefix gives false and does not throw, because compare clips the range
// to what is there.
bool startsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }
// The size test must come first: without it the subtraction would wrap round for a text shorter
// than the suffix, and compare would throw out_of_range.
bool endsWith(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::shared_ptr<platform::DynamicStore> session(const char* name) { return platform::DynamicStore::create(name); }

std::string serviceKey(const char* domain, const std::string& serviceID, const char* entity) {
  return platform::DynamicStore::keyCreateNetworkServiceEntity(domain, serviceID, entity);
}

// The first of an array of texts; with two or more, "%@, %@" of the first two.
std::optional<std::string> firstOrFirstTwo(const fnd::Value& list) {
  const fnd::Value::Array* a = list.array();
  // No array, an empty array or a first element that is not a text gives nullopt, which callers
  // take as "leave the old value". A second element that is not a text is ignored, and the first
  // is returned alone.
  if (!a || a->empty() || !(*a)[0].isString()) return std::nullopt;
  if (a->size() >= 2 && (*a)[1].isString()) return fmt::format("{}, {}", (*a)[0].toString(), (*a)[1].toString());
  return (*a)[0].toString();
}

}  // namespace

// --- serial device files

int DeviceController::findDriver() {
  // Walks the serial services looking for two things: the port to open (mDeviceFileName and
  // mDeviceFilePath) and the name of the network service (mXMLDeviceName). Both are needed for a
  // result of 0. On -1, whichever one was found stays set.
  std::vector<fnd::Value> services;
  int error = Find_BSD_Device_Files(services, "IOModemSerialStreamSync");
  if (error != 0) {
    app::Controller_Log(fmt::format("Find_BSD_Device_Files error: {}", error));
    return -1;
  }
  // A path kept from an earlier call counts as found, so it is not replaced here; only the service
  // name is looked for again.
  bool portFound = mDeviceFilePath.has_value();
  bool nameFound = false;
  bool modemSuffixSeen = false;
  const std::string ours = mProductName.value_or("");
  for (const fnd::Value& service : services) {
    if (portFound && nameFound) break;
    const std::string* product = service["Product Name"].string();
    if (!product) continue;
    // For a product with the Corlind prefix only that prefix is compared, so the rest of the two
    // names may differ. For others our name must begin with the service's full product name.
    const std::string compare = startsWith(*product, kCorlindPrefix) ? std::string(kCorlindPrefix) : *product;
    if (!startsWith(ours, compare)) continue;
    app::Controller_Log("Found A Match");
    const std::string base = service["IOTTYBaseName"].toString();
    const std::string suffix = service["IOTTYSuffix"].toString();
    // A port not marked hidden is the one to open only if its base name ends in "-modem" or its
    // suffix starts with "Modem". Others can only supply the service name and never reach the port
    // code below. Hidden ports skip this test and go straight there.
    if (!service.contains("HiddenPort")) {
      const bool modemSuffix = startsWith(suffix, "Modem");
      if (modemSuffix) modemSuffixSeen = true;
      if (!(endsWith(base, "-modem") || modemSuffix)) {
        // Order matters here: until a "Modem" suffix has been seen, the first ordinary port
        // supplies the name. After that only a suffix starting with "Pcui" will do.
        if (!nameFound && (!modemSuffixSeen || startsWith(suffix, "Pcui"))) {
          mXMLDeviceName = base + suffix;
          nameFound = true;
        }
        continue;
      }
    }
    if (!portFound) {
      mDeviceFileName = base + suffix;
      // The path is the base name and suffix joined without a separator: base "usbmodem" with
      // suffix "1421" gives "/dev/cu.usbmodem1421".
      mDeviceFilePath = fmt::format("/dev/cu.{}{}", base, suffix);
      portFound = true;
      // With this base name one port fills both roles, so the search can end here without a second
      // service.
      if (base == "usbmodem") {
        mXMLDeviceName = base + suffix;
        nameFound = true;
      }
    } else if (!nameFound && base == "usbmodem" && mDeviceFilePath == fmt::format("/dev/cu.{}{}", base, suffix)) {
      // A later start (the SDK opened again) finds the port it kept, which names the service too.
      mXMLDeviceName = base + suffix;
      nameFound = true;
    }
  }
  // Finding only one of the two is a failure, even though the field for it has been filled.
  return portFound && nameFound ? 0 : -1;
}

// Works like findDriver with two differences: product names are matched more loosely, and there is
// no special case for the "usbmodem" base, so the service name must come from a port that is not
// hidden.
int DeviceController::findDriver2() {
  std::vector<fnd::Value> services;
  int error = Find_BSD_Device_Files(services, "IOModemSerialStreamSync");
  if (error != 0) {
    app::Controller_Log(fmt::format("Find_BSD_Device_Files error: {}", error));
    return -1;
  }
  bool portFound = mDeviceFilePath.has_value();
  bool nameFound = false;
  bool modemSuffixSeen = false;
  const std::string ours = mProductName.value_or("");
  for (const fnd::Value& service : services) {
    if (portFound && nameFound) break;
    const std::string* product = service["Product Name"].string();
    if (!product) continue;
    // Both names are cut to the shorter length and compared without regard to case, so either may
    // be the beginning of the other: "ABC Modem" matches "abc modem 200" on the first 9
    // characters.
    const size_t n = std::min(product->size(), ours.size());
    if (fnd::compareIgnoringCase(std::string_view(*product).substr(0, n), std::string_view(ours).substr(0, n)) != 0)
      continue;
    app::Controller_Log("Found A Match");
    const std::string base = service["IOTTYBaseName"].toString();
    const std::string suffix = service["IOTTYSuffix"].toString();
    if (!service.contains("HiddenPort")) {
      const bool modemSuffix = startsWith(suffix, "Modem");
      if (modemSuffix) modemSuffixSeen = true;
      if (!(endsWith(base, "-modem") || modemSuffix)) {
        // As in findDriver, a "Modem" suffix seen earlier in the list limits the choice of name to
        // "Pcui" suffixes.
        if (!nameFound && (!modemSuffixSeen || startsWith(suffix, "Pcui"))) {
          mXMLDeviceName = base + suffix;
          nameFound = true;
        }
        continue;
      }
    }
    if (!portFound) {
      mDeviceFileName = base + suffix;
      mDeviceFilePath = fmt::format("/dev/cu.{}{}", base, suffix);
      portFound = true;
    }
  }
  return portFound && nameFound ? 0 : -1;
}

// --- the interface-tree node

HardwareNodeServices* DeviceController::getNodeForDevice() {
  // A node already held is returned at once, without a search and without setting its controller
  // again. The search below does not itself store its result in mOurNode.
  if (mOurNode) return mOurNode;
  HardwareDataSourceServices* tree = HardwareDataSourceServices::shared();
  if (!tree || !getXMLKeyName()) return nullptr;
  std::optional<std::string> saved = savedServiceID();
  // The key depends on whether a service has been saved: with one, its IPv4 key in the dynamic
  // store; without one, the manufacturer, which is what interfaceNodeDictionary writes as
  // "Interface Key". Change the two together or new nodes will not be found.
  HardwareNodeServices* node =
      saved ? tree->getNodeForInterfaceKey(fmt::format("State:/Network/Service/{}/IPv4", *saved), getHardwareCatagory())
            : tree->getNodeForInterfaceKey(manufacturer(), getHardwareCatagory());
  // Links the node found to this controller, so that the tree entry leads back to the device.
  if (node) node->setItemDeviceController(this);
  return node;
}

// Builds the description that createHardwareNodeIfNeeded adds to the tree. The flags are the texts
// "Yes" and "No", not booleans, so code that reads them must compare texts.
fnd::Value DeviceController::interfaceNodeDictionary(bool currentDevice) {
  const std::string catagory = getHardwareCatagory();
  fnd::Value node = fnd::Value::dictionaryOf({{"Attached", "Yes"},
                                              {"Referenced", "Yes"},
                                              {"Current Device", currentDevice ? "Yes" : "No"},
                                              {"Hardware", catagory}});
  // CDMA and GSM devices are described as PPP over serial under their product name. Every other
  // category, WiMAX included, is described as Ethernet under the short manufacturer name.
  if (catagory == kCatagoryCDMA || catagory == kCatagoryGSM) {
    node.set("SubType", "PPPSerial");
    node.set("Type", "PPP");
    node.set("UserDefinedName", productNameForDisplay().value_or(""));
  } else {
    node.set("Type", "Ethernet");
    node.set("UserDefinedName", shortManufactererName());
  }
  node.set("Enabled", catagory == kCatagoryWiMAX ? "No" : "Yes");
  fnd::Value inUse = sal::NQLSettings::getDictionaryForKey("In Use Interfaces");
  // markInUse gets the node before its "Interface Key" is set, so it cannot depend on that entry.
  // If the setting holds no dictionary, the node counts as in use.
  if (inUse.isDictionary()) InterfaceNodeDictionary::markInUse(node, inUse);
  else node.set("In Use", "Yes");
  node.set("Interface Key", manufacturer());
  return node;
}

void DeviceController::createHardwareNodeIfNeeded(bool currentDevice) {
  HardwareDataSourceServices* tree = HardwareDataSourceServices::shared();
  if (!tree) return;
  // The search for an existing node is made only by the saved service's key. With no saved
  // service, or no node under its key, a new node is added.
  if (std::optional<std::string> saved = savedServiceID())
    if (tree->getNodeForInterfaceKey(fmt::format("State:/Network/Service/{}/IPv4", *saved), getHardwareCatagory()))
      return;
  tree->addNode(interfaceNodeDictionary(currentDevice), this);
}

// --- the dialled service

std::optional<std::string> DeviceController::readDeviceNameFromNetworkService(const std::string& serviceID) {
  auto store = session("Device Service Info");
  if (!store) return std::nullopt;
  // The "Setup:" domain holds the configured service rather than its running state, so the name
  // can be read without a connection. A missing entry or one that is not a text gives nullopt.
  fnd::Value interface = store->copyValue(serviceKey("Setup:", serviceID, "Interface"));
  const std::string* name = interface["DeviceName"].string();
  if (!name) return std::nullopt;
  return *name;
}

void DeviceController::readNetworkAddresses() {
  if (!mServiceToDial) return;
  auto store = session("Device Network Info");
  if (!store) return;
  // Only the address and gateway are cleared before reading, so they become empty when the service
  // has lost them. DNS, DHCP and WINS keep their last values if the store has nothing new. If the
  // store cannot be opened, all of them stay as they were.
  mIPAddress.reset();
  mGatewayAddress.reset();
  fnd::Value ipv4 = store->copyValue(serviceKey("State:", *mServiceToDial, "IPv4"));
  if (const fnd::Value::Array* a = ipv4["Addresses"].array(); a && !a->empty() && (*a)[0].isString())
    mIPAddress = (*a)[0].toString();
  if (const std::string* router = ipv4["Router"].string()) mGatewayAddress = *router;
  fnd::Value dns = store->copyValue(serviceKey("State:", *mServiceToDial, "DNS"));
  if (auto text = firstOrFirstTwo(dns["ServerAddresses"])) mDNSServers = text;
  fnd::Value dhcp = store->copyValue(serviceKey("State:", *mServiceToDial, "DHCP"));
  if (const fnd::Bytes* server = dhcp["Option_54"].data(); server && server->size() >= 4)
    mDHCPServer = fmt::format("{}.{}.{}.{}", (*server)[0], (*server)[1], (*server)[2], (*server)[3]);
  fnd::Value smb = store->copyValue(serviceKey("State:", *mServiceToDial, "SMB"));
  if (auto text = firstOrFirstTwo(smb["WINSAddresses"])) mWINS = text;
}

void DeviceController::readProxies() {
  if (!mServiceToDial) return;
  auto store = session("Proxy Network Info");
  if (!store) return;
  fnd::Value proxies = store->copyValue(serviceKey("Setup:", *mServiceToDial, "Proxies"));
  // A missing entry counts as 0. Only the HTTP and HTTPS switches are looked at, so a service
  // using another kind of proxy alone gives false.
  mUsingProxies = proxies["HTTPEnable"].toInteger(0) == 1 || proxies["HTTPSEnable"].toInteger(0) == 1;
}

void DeviceController::readSMB() {
  if (!mServiceToDial) return;
  auto store = session("SMB Network Info");
  if (!store) return;
  fnd::Value smb = store->copyValue(serviceKey("State:", *mServiceToDial, "SMB"));
  // The running state is preferred; the configured values are used only when the state is missing
  // or empty. The two are not merged.
  if (!smb.isDictionary() || smb.size() == 0) smb = store->copyValue(serviceKey("Setup:", *mServiceToDial, "SMB"));
  if (!smb.isDictionary()) return;
  if (const std::string* workgroup = smb["Workgroup"].string()) mWorkgroup = *workgroup;
  if (const fnd::Value::Array* wins = smb["WINSAddresses"].array()) {
    std::string joined;
    for (const fnd::Value& w : *wins) {
      if (!w.isString()) continue;
      if (!joined.empty()) joined += ", ";
      joined += w.toString();
    }
    mWINS = joined;
  }
}

void DeviceController::readConfigMethod() {
  if (!mServiceToDial) return;
  auto store = session("Device Network Info");
  if (!store) return;
  fnd::Value ipv4 = store->copyValue(serviceKey("Setup:", *mServiceToDial, "IPv4"));
  // Without a configured method the earlier value is kept, not cleared.
  if (const std::string* method = ipv4["ConfigMethod"].string()) mConfigMethod = *method;
}

void DeviceController::readDHCPServer() {
  HardwareDataSourceServices* tree = HardwareDataSourceServices::shared();
  if (!tree || !mProductName) return;
  // Sets no address itself: it finds the interface name of the WiFi node bearing our product name
  // and passes it to the controller role, which launches the tasks. A missing tree, product name,
  // node, interface name or role ends it quietly.
  HardwareNodeServices* node = tree->getNodeForName(*mProductName, "WiFi");
  if (!node) return;
  std::optional<std::string> device = node->deviceName();
  if (!device || device->empty()) return;
  if (auto* c = app::Controller_Role<app::Controller_Device_Services>()) c->Launch_New_Connect_Info_Tasks(this, *device);
}

// The getters test the connection on each call, because the fields keep their last values after a
// disconnect. While disconnected the texts are empty, whatever is stored.
std::string DeviceController::getIPAddress() { return isConnected() ? mIPAddress.value_or("") : ""; }
std::string DeviceController::getGatewayAddress() { return isConnected() ? mGatewayAddress.value_or("") : ""; }
std::string DeviceController::getDNSServerAddresses() { return isConnected() ? mDNSServers.value_or("") : ""; }
std::optional<std::string> DeviceController::getWorkgroup() {
  return isConnected() ? mWorkgroup : std::nullopt;
}
std::string DeviceController::getDHCPServer() { return isConnected() ? mDHCPServer.value_or("0.0.0.0") : ""; }
std::string DeviceController::getWINS() { return isConnected() ? mWINS.value_or("0.0.0.0") : ""; }

// --- network utilities

std::string DeviceController::makeDottedQuad(std::uint32_t address) {
  return fmt::format("{}.{}.{}.{}", (address >> 24) & 0xFF, (address >> 16) & 0xFF, (address >> 8) & 0xFF,
                     address & 0xFF);
}

std::optional<std::string> DeviceController::readMACAddress(const std::string& interfaceName) {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return std::nullopt;
  std::optional<std::string> out;
  for (ifaddrs* a = list; a; a = a->ifa_next) {
    // getifaddrs lists an interface once for each address family, and an entry may have no address
    // at all, so the null test must come before the family is read. Only AF_PACKET entries carry
    // the hardware address.
    if (!a->ifa_addr || a->ifa_addr->sa_family != AF_PACKET || interfaceName != a->ifa_name) continue;
    auto* ll = reinterpret_cast<sockaddr_ll*>(a->ifa_addr);
    // Interfaces with hardware addresses shorter than six bytes are passed over, since all six are
    // printed below.
    if (ll->sll_halen < 6) continue;
    out = fmt::format("{:02X}-{:02X}-{:02X}-{:02X}-{:02X}-{:02X}", ll->sll_addr[0], ll->sll_addr[1], ll->sll_addr[2],
                      ll->sll_addr[3], ll->sll_addr[4], ll->sll_addr[5]);
    // Leaves the loop instead of returning, so that the list is still freed.
    break;
  }
  ::freeifaddrs(list);
  return out;
}

std::optional<std::string> DeviceController::findBestEn() {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return std::nullopt;
  std::optional<std::string> best;
  // Starting below zero lets "en0" be chosen when it is the only one.
  int bestNumber = -1;
  for (ifaddrs* a = list; a; a = a->ifa_next) {
    if (!a->ifa_addr || a->ifa_addr->sa_family != AF_PACKET || std::strncmp(a->ifa_name, "en", 2) != 0) continue;
    int number = 0;
    // The numbers are compared as integers, so "en10" beats "en9", which a comparison of texts
    // would get wrong. A name without digits right after "en" keeps the 0 set above.
    std::sscanf(a->ifa_name, "en%d", &number);
    if (number >= bestNumber) {
      bestNumber = number;
      // Copies the name into the string, so the result outlives the list, which is freed before
      // the return.
      best = a->ifa_name;
    }
  }
  ::freeifaddrs(list);
  return best;
}

// --- driver version

bool DeviceController::isDriverVersionNewEnough(const char* version, int minV1, int minV2, int minV3) {
  // Cleared first, so mDriverVersion holds a value only if the last test passed.
  mDriverVersion.reset();
  const std::string text = version ? version : "";
  // One leading "v" or "V" is dropped for the comparison only; the text stored on success keeps
  // it.
  std::string digits = (!text.empty() && (text[0] == 'v' || text[0] == 'V')) ? text.substr(1) : text;
  int parts[3] = {0, 0, 0};
  size_t at = 0;
  for (int i = 0; i < 3 && at <= digits.size(); ++i) {
    size_t dot = digits.find('.', at);
    parts[i] = fnd::intValue(digits.substr(at, dot == std::string::npos ? std::string::npos : dot - at));
    if (dot == std::string::npos) break;
    at = dot + 1;
  }
  // A later part counts only when the earlier ones are equal. For "v2.10.3" against 2, 9, 5 the
  // second part decides, 10 being greater than 9, and the lower third part does not matter. An
  // exact match is new enough.
  const bool newEnough = parts[0] > minV1 || (parts[0] == minV1 && parts[1] > minV2) ||
                         (parts[0] == minV1 && parts[1] == minV2 && parts[2] >= minV3);
  if (newEnough) {
    mDriverVersion = text;
    return true;
  }
  app::Controller_Log(fmt::format("Driver Version Too Old: {}.{}.{}", parts[0], parts[1], parts[2]));
  return false;
}

// --- temporary folder

std::string DeviceController::getTMPDIR() {
  const char* tmp = std::getenv("TMPDIR");
  struct stat st {};
  // The variable is accepted if it is not empty and stat finds something there. Otherwise the
  // fallback is written back to the environment, so later readers in this process and child
  // processes started afterwards see the same folder.
  if (tmp && *tmp && ::stat(tmp, &st) == 0) return tmp;
  app::Controller_Log(fmt::format("TMPDIR: {}, Setting To Valid Path", "NONE"));
  setTMPDIR("/var/tmp/");
  return "/var/tmp/";
}

void DeviceController::setTMPDIR(const std::string& path) { ::setenv("TMPDIR", path.c_str(), 1); }

// --- error texts

int DeviceController::messageNumberForErrorCode(int code) {
  // Many codes share one message. The number is not shown to the user: errorMessageForErrorCode
  // builds the key of the text from it, so each number returned here needs a text for every source
  // pattern in use.
  switch (code) {
    case 64: case 65: case 128: case 129:
      return 387;
    case 66: case 68: case 100: case 101: case 130: case 132: case 140: case 141:
      return 389;
    case 67:
      return 381;
    case 69:
      return 384;
    case 70: case 71: case 72: case 73: case 74: case 76: case 79: case 104: case 105: case 106: case 134:
    case 135: case 137: case 139:
      return 3811;
    case 75: case 96: case 138:
      return 3812;
    case 80: case 81: case 82: case 88:
      return 386;
    case 97: case 98: case 99:
      return 3810;
    case 131:
      return 382;
    case 133:
      return 383;
    case 136:
      return 388;
    case 204:
      return 4204;
    default:
      // Any code not listed gets this general number, so a lookup always has a key.
      return 3813;
  }
}

std::optional<std::string> DeviceController::errorMessageForErrorCode(int code, const std::string& source) {
  // The source is a pattern filled with the message number: code 67 puts 381 into it, and the
  // result is the key of the text.
  const std::string key = DeviceTexts::fillPattern(source, std::to_string(messageNumberForErrorCode(code)));
  std::string text = DeviceTexts::infoPlistText(key);
  struct {
    const char* placeholder;
    const char* infoKey;
  } const replacements[] = {{"%VN", "ZV_VenderName"},
                            {"%VPN", "ZV_VenderSupportPhoneNumber"},
                            {"%UN", "ZV_VenderUserName"},
                            {"%AN", "CFBundleExecutable"}};
  // No placeholder is part of another ("%VN" does not occur in "%VPN"), so the order of the table
  // does not matter for the text itself. An entry missing from the info dictionary appears as
  // "Unknown" instead of leaving the placeholder visible.
  for (const auto& r : replacements)
    fnd::replaceAll(text, r.placeholder, DeviceTexts::infoDictionaryString(r.infoKey).value_or("Unknown"));
  return text;
}

}  // namespace devices
