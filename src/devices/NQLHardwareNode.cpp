/*
 * Implements one node of the interface tree, where most methods tell a category from an item by
 * whether it has children. Searches, menu titles and connection checks pass down through the
 * children, and a parent owns its children while they point back to it. A category's mode decides
 * how much an item's own in-use mark counts: 0 takes all items as in use, 1 goes by the mark, 2
 * takes none. An item's status comes from its device controller if there is one, and otherwise
 * from the node's own flags.
 */
#include "devices/NQLHardwareNode.h"

#include <atomic>

#include <fmt/format.h>

#include "controller_api/Controller_Services.h"
#include "devices/DeviceController.h"
#include "devices/HardwareTreeServices.h"
#include "devices/NQLHardwareDataSource.h"
#include "settings_and_logs/NQLSettings.h"

namespace devices {
namespace {

std::atomic<long> g_counter{0};

}  // namespace

// fetch_add returns the value before the addition, so the first number handed out is 1.
long NQLHardwareNode::nextCounter() { return g_counter.fetch_add(1) + 1; }

// A numbered placeholder such as "Init 1" keeps nodes distinct until they are given a name.
NQLHardwareNode::NQLHardwareNode() : mItemName(fmt::format("Init {}", nextCounter())) {}

NQLHardwareNode::~NQLHardwareNode() = default;

void NQLHardwareNode::setCatagoryMode(int mode) {
  mCatagoryMode = mode;
  // The mode is stored under mItemName, so the node must have its final name before this is
  // called.
  sal::NQLSettings::setMode(fnd::Value(mode), mItemName);
}

void NQLHardwareNode::setItemInUse(int inUse) {
  mItemInUse = inUse;
  // Overwrites the mark of every node below, so marks meant for single items have to be set
  // afterwards.
  for (auto& child : mChildren) child->setItemInUse(inUse);
  if (mDeviceController && mDeviceController->isSDKStarted()) mDeviceController->saveDisableSetting(inUse == 1);
}

void NQLHardwareNode::setIgnoreConnection() {
  app::Console_Log(fmt::format("Interface {} [{}] Ignored", itemName(), mItemName));
  mIgnoreConnections = true;
}

NQLHardwareNode* NQLHardwareNode::addChild(std::unique_ptr<NQLHardwareNode> child) {
  child->setParent(this);
  mChildren.push_back(std::move(child));
  // The returned pointer survives later additions, because the vector may move its unique_ptrs but
  // not the nodes they own.
  return mChildren.back().get();
}

void NQLHardwareNode::setChildInUse(bool inUse) {
  // Modes 0 and 2 ignore an item's own mark, so the category is moved to mode 1 to make this
  // choice count.
  if (mParentNode) mParentNode->setCatagoryMode(1);
  mItemInUse = inUse ? 1 : 0;
  if (mDeviceController) {
    if (inUse) mDeviceController->enableDevice();
    else mDeviceController->disableDevice();
  }
  // Without this check, asking for the shared tree would create one.
  if (NQLHardwareDataSource::sharedExists()) NQLHardwareDataSource::sharedHardwareDataSource().saveInUseSettings(false);
}

bool NQLHardwareNode::isChildInUse() {
  // An item without a parent is treated as if in mode 0 and so counts as in use.
  const int mode = mParentNode ? mParentNode->catagoryMode() : 0;
  if (mode == 0) return true;
  if (mode == 1) return mItemInUse != 0;
  return false;
}

bool NQLHardwareNode::isInUseEnabled() const {
  // Goes by the saved mode, whereas isChildInUse asks the parent node.
  return sal::NQLSettings::getModeForCatagory(mItemCatagory).toInteger(0) == 1;
}

NQLHardwareNode* NQLHardwareNode::findCatagory(const std::string& key) {
  // The node tests itself before its children, and any node's name may match, not just a
  // category's; the first match in depth-first order wins.
  if (mItemName == key) return this;
  for (auto& child : mChildren)
    if (NQLHardwareNode* found = child->findCatagory(key)) return found;
  return nullptr;
}

NQLHardwareNode* NQLHardwareNode::childWithInterfaceKey(const std::string& key) {
  for (auto& child : mChildren)
    if (child->mItemInterfaceKey && *child->mItemInterfaceKey == key) return child.get();
  return nullptr;
}

std::vector<NQLHardwareNode*> NQLHardwareNode::childrenWithDeviceName(const std::string& name) {
  std::vector<NQLHardwareNode*> out;
  // An empty name would otherwise match every child that has no device name.
  if (name.empty()) return out;
  for (auto& child : mChildren)
    if (child->mDeviceName == name) out.push_back(child.get());
  return out;
}

NQLHardwareNode* NQLHardwareNode::childWithName(const std::string& name) {
  if (name.empty()) return nullptr;
  // An exact match wins over a prefix, whatever the order: with "usb10" before "usb1", asking for
  // "usb1" gives the second. If only "usb10" exists, the prefix pass returns it. An empty name is
  // refused above because it is a prefix of everything.
  for (auto& child : mChildren)
    if (child->mItemName == name) return child.get();
  for (auto& child : mChildren)
    if (child->mItemName.compare(0, name.size(), name) == 0) return child.get();
  return nullptr;
}

NQLHardwareNode* NQLHardwareNode::childAtIndex(size_t n) {
  for (auto& child : mChildren) {
    // Hidden children do not use up an index: among hidden, A, hidden, B, index 1 is B.
    // childrenCount must count the same way, here 2.
    if (!child->mVisible) continue;
    if (n == 0) return child.get();
    --n;
  }
  return nullptr;
}

size_t NQLHardwareNode::childrenCount() const {
  size_t n = 0;
  for (auto& child : mChildren) n += child->mVisible ? 1 : 0;
  return n;
}

std::string NQLHardwareNode::stripFromInterfaceKey() const {
  std::string key = mItemInterfaceKey.value_or("");
  const std::string prefix = "State:/Network/Service/";
  const std::string suffix = "/IPv4";
  // "State:/Network/Service/ABC/IPv4" becomes "ABC". Prefix and suffix are cut independently, a
  // key with neither is returned unchanged, and a missing key gives an empty string.
  if (key.compare(0, prefix.size(), prefix) == 0) key = key.substr(prefix.size());
  if (key.size() >= suffix.size() && key.compare(key.size() - suffix.size(), suffix.size(), suffix) == 0)
    key = key.substr(0, key.size() - suffix.size());
  return key;
}

void NQLHardwareNode::selectItem() {
  if (mItemCatagory != kCatagoryCDMA || mItemInUse != 1) return;
  if (auto* manager = HardwareTreeServices::shared()) manager->selectDeviceWithInterfaceKey(stripFromInterfaceKey());
}

int NQLHardwareNode::getChildStatus() {
  if (!mVisible) return kStatusNone;
  DeviceController* c = mDeviceController;
  // A controller found by key serves this call only and is not kept in the node.
  if (!c)
    if (auto* manager = HardwareTreeServices::shared()) c = manager->findDeviceWithInterfaceKey(stripFromInterfaceKey());
  if (!c) {
    if (!mAttached) return kStatusDisabled;
    if (isItemEmabled()) return kStatusConnected;
    if (mItemInUse) return kStatusEnabled;
    return kStatusDisabled;
  }
  // The tests run from the strongest reason down: not in use or not started, then locked, then the
  // connection state, and signal last. A connected device therefore reports connected without its
  // signal being asked.
  if (!isChildInUse() || !c->isSDKStarted()) return kStatusDisabled;
  if (c->isModemLocked()) return kStatusLocked;
  const int state = c->connectionState();
  if (state == kStateConnected) return kStatusConnected;
  if (state == kStateConnecting || state == kStateDisconnecting || state == kStateAuthentication ||
      state == kStateGettingIP)
    return kStatusChanging;
  if (!c->hasSignal()) return state == kStateSearchingForNetwork ? kStatusSearching : kStatusDisabled;
  return c->isEnabled() ? kStatusEnabled : kStatusSignalNotEnabled;
}

int NQLHardwareNode::getChildrenStatus() {
  int status = kStatusNone;
  for (auto& child : mChildren) {
    status = child->getChildStatus();
    // The first child above kStatusDisabled settles the result, even if a later one ranks higher.
    // If none does, the last child's status is returned, and without children kStatusNone.
    if (status > kStatusDisabled) return status;
  }
  return status;
}

bool NQLHardwareNode::anyValidConnectionCheckingCurrentTechnology(bool checkCurrentTechnology,
                                                                  bool checkDisabledInterfaces,
                                                                  const std::string& currentTechnology) {
  if (!mChildren.empty()) {
    // A saved mode of 2 rules out everything below this node, whatever the children report.
    if (sal::NQLSettings::getModeForCatagory(mItemName).toInteger(0) == 2) return false;
    for (auto& child : mChildren)
      if (child->anyValidConnectionCheckingCurrentTechnology(checkCurrentTechnology, checkDisabledInterfaces,
                                                             currentTechnology))
        return true;
    return false;
  }
  if (mIgnoreConnections) return false;
  if (!checkCurrentTechnology && mItemCatagory == currentTechnology) return false;
  if (!checkDisabledInterfaces && mItemInUse != 1) return false;
  if (mItemEnabled != "Yes") return false;
  // An item without a controller counts as connected once it has passed the tests above, so its
  // "Yes" mark is enough.
  return mDeviceController ? mDeviceController->isConnected() : true;
}

void NQLHardwareNode::collectInUse(fnd::Value& setting) {
  for (auto& child : mChildren) {
    if (!child->mChildren.empty()) {
      child->collectInUse(setting);
      continue;
    }
    if (child->mItemName.empty() || child->mItemCatagory.empty() || child->mItemCatagory == "None") continue;
    const int mode = mCatagoryMode;
    bool inUse;
    // Modes 0 and 2 override the mark except for CDMA items, which keep to their own. In mode 0
    // with a mark of 0, a GSM item is saved as "Yes" and a CDMA item as "No".
    if (child->mItemCatagory != kCatagoryCDMA && mode == 0) inUse = true;
    else if (child->mItemCatagory != kCatagoryCDMA && mode == 2) inUse = false;
    else inUse = child->mItemInUse != 0;
    setting.set(child->mItemName, inUse ? "Yes" : "No");
  }
}

void NQLHardwareNode::collectItemNamesForMenu(std::vector<std::string>& titles) {
  for (auto& child : mChildren) {
    // A hidden category is skipped with all its items; visible ones are flattened into a single
    // list.
    if (!child->mVisible) continue;
    if (child->mChildren.empty()) titles.push_back(child->itemName());
    else child->collectItemNamesForMenu(titles);
  }
}

void NQLHardwareNode::logNode() {
  if (!mChildren.empty()) {
    app::Console_Log(fmt::format("Catagory: {}", itemName()));
    for (auto& child : mChildren) child->logNode();
  } else {
    app::Console_Log(fmt::format("Name: {}, In Use: {}, Enabled: {}", itemName(), mItemInUse, mItemEnabled));
  }
}

void NQLHardwareNode::enableItemForKey(const std::string& key) {
  // The walk goes on after a match, so every node with this key is marked. The text "Yes" is what
  // the connection check compares with.
  if (mItemInterfaceKey && *mItemInterfaceKey == key) mItemEnabled = "Yes";
  for (auto& child : mChildren) child->enableItemForKey(key);
}

void NQLHardwareNode::disableItemForKey(const std::string& key) {
  // Changes the node's mark only; neither the controller nor the settings are touched.
  if (mItemInterfaceKey && *mItemInterfaceKey == key) mItemEnabled = "No";
  for (auto& child : mChildren) child->disableItemForKey(key);
}

}  // namespace devices
