/*
 * Prepares the dictionary of one network service and turns it into a node of the interface tree.
 * markEnabled and markInUse write text flags into the dictionary, drawn from the dynamic store,
 * the device manager and the in-use setting. addToNode reads those flags back to decide whether
 * the service appears, under which category and whether it is visible, so the marks have to be
 * made first. The functions keep no state of their own; the dictionary carries everything between
 * them.
 */
#include "devices/InterfaceNodeDictionary.h"

#include <memory>

#include "devices/DeviceController.h"
#include "devices/HardwareTreeServices.h"
#include "devices/NQLHardwareNode.h"
#include "platform/DynamicStore.h"
#include "settings_and_logs/NQLSettings.h"

namespace devices {
namespace {

const char* yesNo(bool b) { return b ? "Yes" : "No"; }

// "State:/Network/Service/ABC/IPv4" gives "ABC". The last five characters are cut without being
// compared, so a key with this prefix must already end in "/IPv4", as interfaceKeyFor makes it. A
// key with another prefix comes back whole.
std::string serviceIDOfKey(const std::string& interfaceKey) {
  const std::string prefix = "State:/Network/Service/";
  const std::string suffix = "/IPv4";
  if (interfaceKey.compare(0, prefix.size(), prefix) != 0 || interfaceKey.size() < prefix.size() + suffix.size())
    return interfaceKey;
  return interfaceKey.substr(prefix.size(), interfaceKey.size() - prefix.size() - suffix.size());
}

}  // namespace

// "Setup:/Network/Service/ABC/Interface" becomes "State:/Network/Service/ABC/IPv4". The two
// replacements are independent, so a key that already begins with "State:" only has its ending
// changed.
std::string InterfaceNodeDictionary::interfaceKeyFor(const std::string& interfaceEntityKey) {
  std::string key = interfaceEntityKey;
  if (key.compare(0, 6, "Setup:") == 0) key = "State:" + key.substr(6);
  const std::string entity = "/Interface";
  if (key.size() >= entity.size() && key.compare(key.size() - entity.size(), entity.size(), entity) == 0)
    key = key.substr(0, key.size() - entity.size()) + "/IPv4";
  return key;
}

void InterfaceNodeDictionary::markEnabled(const std::string& setupKey, fnd::Value& services,
                                          platform::DynamicStore& store, HardwareTreeServices* manager) {
  fnd::Value* node = services.find(setupKey);
  if (!node || !node->isDictionary()) return;
  const std::string interfaceKey = interfaceKeyFor(setupKey);
  fnd::Value ipv4 = store.copyValue(interfaceKey);
  bool enabled = false;
  // An IPv4 state is enough to count as enabled; only a link whose "Active" reads false takes that
  // back. A missing interface name or a missing "Active" leaves the service enabled.
  if (!ipv4.isNull()) {
    enabled = true;
    if (const std::string* name = ipv4["InterfaceName"].string()) {
      fnd::Value link = store.copyValue("State:/Network/Interface/" + *name + "/Link");
      if (const fnd::Value* active = link.find("Active"); active && !active->toBool(true)) enabled = false;
    }
  }
  node->set("Enabled", yesNo(enabled));
  node->set("Interface Key", interfaceKey);
  const std::string serviceID = serviceIDOfKey(interfaceKey);
  bool attached = false, current = false, referenced = false;
  if (manager) {
    // The device is notified on every call, whether or not its state differs from last time, and
    // before the three questions below are asked. Without a manager all three flags become "No".
    if (DeviceController* device = manager->findDeviceWithInterfaceKey(serviceID)) device->ipHasChanged(serviceID);
    attached = manager->isDeviceUsingServiceKeyAttached(serviceID);
    current = manager->isDeviceUsingServiceKeyCurrentDevice(serviceID);
    referenced = manager->isDeviceUsingServiceKeyReferenced(serviceID);
  }
  node->set("Attached", yesNo(attached));
  node->set("Current Device", yesNo(current));
  node->set("Referenced", yesNo(referenced));
}

void InterfaceNodeDictionary::markInUse(fnd::Value& node, const fnd::Value& inUseSetting) {
  const std::string subType = node["SubType"].toString();
  const std::string type = node["Type"].toString();
  const bool vpn = subType == "PPTP" || subType == "L2TP" || type == "IPSec";
  bool inUse;
  const std::string* name = node["UserDefinedName"].string();
  const fnd::Value* stored = name ? inUseSetting.find(*name) : nullptr;
  // A stored text wins over the kind, even for a VPN, and any text but "Yes" means not in use. A
  // stored value that is not text is ignored.
  if (stored && stored->isString()) {
    inUse = stored->toString() == "Yes";
  } else {
    const std::string hardware = node.find("Hardware") ? node["Hardware"].toString() : type;
    inUse = !(hardware == kCatagoryCDMA || vpn);
  }
  node.set("In Use", yesNo(inUse));
  if (vpn) node.set("VPN", "Yes");
}

bool InterfaceNodeDictionary::nodeHasSelfAssignedIP(const fnd::Value& node, platform::DynamicStore& store) {
  const std::string* key = node["Interface Key"].string();
  if (!key) return false;
  fnd::Value ipv4 = store.copyValue(*key);
  const fnd::Value::Array* addresses = ipv4["Addresses"].array();
  if (!addresses || addresses->empty()) return false;
  return (*addresses)[0].toString().rfind("169.254.", 0) == 0;
}

void InterfaceNodeDictionary::collectInterfaceNames(const fnd::Value& node, fnd::Value& names) {
  const std::string* name = node["InterfaceName"].string();
  if (!name || !names.isDictionary()) return;
  // When two services share an interface name, the one collected last decides the value.
  names.set(*name, node["Enabled"]);
}

void InterfaceNodeDictionary::addToNode(const fnd::Value& node, DeviceController* controller, NQLHardwareNode& root,
                                        platform::DynamicStore& store, HardwareTreeServices* manager) {
  std::string catagory;
  if (const std::string* h = node["Hardware"].string()) catagory = *h;
  else if (const std::string* t = node["Type"].string()) catagory = *t;
  else return;
  std::string name = node["UserDefinedName"].isString() ? node["UserDefinedName"].toString()
                                                         : "UDN " + std::to_string(NQLHardwareNode::nextCounter());
  if (name.rfind("Parallels", 0) == 0) return;
  std::string device = node["DeviceName"].isString() ? node["DeviceName"].toString()
                                                      : "DN " + std::to_string(NQLHardwareNode::nextCounter());
  // With a manager the vendor table's answer replaces the category read above, which then only
  // served to reject services having neither key. No match gives an empty text, which ends up as
  // "Other" below.
  if (manager) catagory = manager->findCatagoryForManufacturer(name).value_or("");

  const std::string attached = node["Attached"].toString();
  const bool markedInUse = node["In Use"].toString() == "Yes";
  bool visible = true;
  int inUse = 0;
  if (catagory == kCatagoryCDMA || catagory == kCatagoryGSM) {
    // A 3G service marked "No" is left out entirely, whereas a WiMAX one stays in the tree and is
    // merely hidden unless the current device supports dual mode.
    if (attached == "No") return;
    inUse = 1;
  } else if (catagory == kCatagoryWiMAX) {
    DeviceController* current = manager ? manager->currentDevice() : nullptr;
    visible = !(attached == "No" && !(current && current->supportsDualMode()));
    inUse = markedInUse ? 1 : 0;
  } else {
    catagory = "Other";
    if (node["VPN"].toString() == "Yes") return;
    inUse = markedInUse ? 1 : 0;
  }

  // The category node is made by the first service that needs it, with its mode loaded from the
  // settings, and later services reuse it.
  NQLHardwareNode* catagoryNode = root.childWithName(catagory);
  if (!catagoryNode) {
    auto made = std::make_unique<NQLHardwareNode>();
    made->setItemName(catagory);
    if (catagory == kCatagoryGSM) made->setDisplayName(std::string("Mobile Devices"));
    made->loadCatagoryMode(static_cast<int>(sal::NQLSettings::getModeForCatagory(catagory).toInteger(0)));
    made->setVisible(true);
    catagoryNode = root.addChild(std::move(made));
  }

  auto item = std::make_unique<NQLHardwareNode>();
  item->setItemEnabled(node["Enabled"].toString());
  item->setItemName(name);
  item->setDeviceName(device);
  item->setItemCatagory(catagory);
  if (const std::string* sub = node["SubType"].string()) item->setItemSubType(*sub);
  if (const std::string* key = node["Interface Key"].string()) item->setItemInterfaceKey(*key);
  item->loadItemInUse(inUse);
  // The plain pointer stays usable after the item moves into the tree, which then owns it. A
  // controller given this node must forget it before the tree is rebuilt.
  NQLHardwareNode* raw = item.get();
  if (nodeHasSelfAssignedIP(node, store)) raw->setIgnoreConnection();
  // A service added by a controller is shown regardless of the visibility worked out above.
  if (controller) {
    raw->setItemDeviceController(controller);
    raw->setVisible(true);
    controller->setNodeForDevice(raw);
  } else {
    raw->setVisible(visible);
  }
  if (attached == "Yes") raw->setAttached(true);
  catagoryNode->addChild(std::move(item));
}

}  // namespace devices
