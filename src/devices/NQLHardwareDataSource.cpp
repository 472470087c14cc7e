/*
 * Holds the tree of network-service nodes and rebuilds it whole from the dynamic store whenever a
 * watched key changes. A store callback reaches storeChanged, which posts to the run loop;
 * interfaceChanged then runs initNodes, which makes a new root and has InterfaceNodeDictionary
 * mark the store's entries and turn them into nodes. The queries look up a category node first and
 * then ask it or its children, so a node pointer they hand out is good only until the next
 * rebuild. Dialog edits are kept apart in mEditedValues under item names, which lets them outlive
 * a rebuild until applyEdits writes them to the current nodes.
 */
#include "devices/NQLHardwareDataSource.h"

#include <atomic>
#include <functional>
#include <set>

#include <fmt/format.h>

#include "controller_api/Controller_Services.h"
#include "devices/DeviceController.h"
#include "devices/HardwareOutlineView.h"
#include "devices/HardwareTreeServices.h"
#include "devices/InterfaceNodeDictionary.h"
#include "platform/DynamicStore.h"
#include "platform/NetlinkStateFeed.h"
#include "settings_and_logs/NQLSettings.h"

namespace devices {
namespace {

// In these regular expressions "[^/]+" stands for exactly one path component, so
// "State:/Network/Service/kernel-eth0/IPv4" matches but a deeper path does not. addMonitor watches
// the two State: patterns; the Setup: pattern is only read during a rebuild, so a change there
// shows at the next rebuild.
constexpr const char* kServiceIPv4Pattern = "State:/Network/Service/[^/]+/IPv4";
constexpr const char* kKernelServicePattern = "State:/Network/Service/[^/]+/Interface";
constexpr const char* kSetupInterfacePattern = "Setup:/Network/Service/[^/]+/Interface";

// The holder is allocated once and not freed, so no static destructor takes the tree down at
// program exit; its life ends through releaseShared.
std::unique_ptr<NQLHardwareDataSource>& sharedStore() {
  static auto* s = new std::unique_ptr<NQLHardwareDataSource>;
  return *s;
}
// Read when addMonitor begins a watch, so a change made while the tree is already watching does
// not affect that watch.
std::atomic<bool> g_usesKernelState{true};
std::atomic<bool> g_loggedOnce{false};

bool fullyInitialised() {
  app::Controller_Services* c = app::tarvelCMAppDelegate();
  return c && c->Get_Primary_Application_Fully_Initialiazed();
}

// The first node below `node` whose item name is `name`, depth-first.
NQLHardwareNode* findByName(NQLHardwareNode* node, const std::string& name) {
  // A null start is allowed because applyEdits passes the root even when no tree has been built.
  // The start node itself is not compared.
  if (!node) return nullptr;
  for (auto& child : node->children()) {
    if (child->realItemName() == name) return child.get();
    if (NQLHardwareNode* found = findByName(child.get(), name)) return found;
  }
  return nullptr;
}

// Lists a parent before its children. childrenCount and childAtIndex see visible nodes only, so a
// hidden node drops out together with everything below it. For categories A (a1, a2) and B the
// rows are A, a1, a2, B, which makes row 2 a2.
void collectRows(NQLHardwareNode* node, std::vector<NQLHardwareNode*>& rows) {
  for (size_t i = 0; i < node->childrenCount(); ++i) {
    NQLHardwareNode* child = node->childAtIndex(i);
    rows.push_back(child);
    collectRows(child, rows);
  }
}

}  // namespace

NQLHardwareDataSource& NQLHardwareDataSource::sharedHardwareDataSource() {
  auto& s = sharedStore();
  if (!s) {
    // The tree is stored and registered before the first build, so code reached from that build
    // that asks for the shared tree gets this one instead of starting another.
    s = std::make_unique<NQLHardwareDataSource>(&fnd::RunLoop::main());
    HardwareDataSourceServices::setShared(s.get());
    // The text of the key does not matter, but its presence does: interfaceChanged saves the
    // in-use settings only when it is given a key.
    s->interfaceChanged(std::string("Dummy Key"));
  }
  return *s;
}

bool NQLHardwareDataSource::sharedExists() { return sharedStore() != nullptr; }

void NQLHardwareDataSource::forgetDeviceControllers() {
  std::vector<NQLHardwareNode*> pending;
  if (mRootNode) pending.push_back(mRootNode.get());
  while (!pending.empty()) {
    NQLHardwareNode* node = pending.back();
    pending.pop_back();
    // Hidden nodes are reached too, since the walk uses children() and not childAtIndex. With the
    // pointer cleared, getChildStatus falls back to looking up a controller by interface key.
    node->setItemDeviceController(nullptr);
    for (const auto& child : node->children()) pending.push_back(child.get());
  }
}

void NQLHardwareDataSource::releaseShared() {
  auto& s = sharedStore();
  // Unregister before the reset, so that shared() does not point to a destroyed tree. If another
  // object has been registered meanwhile, its registration stays.
  if (s && HardwareDataSourceServices::shared() == s.get()) HardwareDataSourceServices::setShared(nullptr);
  s.reset();
}

void NQLHardwareDataSource::setUsesKernelState(bool uses) { g_usesKernelState = uses; }

NQLHardwareDataSource::NQLHardwareDataSource(fnd::RunLoop* loop) : mLoop(loop ? loop : &fnd::RunLoop::main()) {}

NQLHardwareDataSource::~NQLHardwareDataSource() {
  // Pending retry timers capture a plain `this`, so they must be invalidated here. Calls posted to
  // the loop are covered by mAlive instead.
  removeMonitor();
  for (auto& weak : mRetries)
    if (auto t = weak.lock()) t->invalidate();
}

// --- building

void NQLHardwareDataSource::interfaceChanged(const std::optional<std::string>& key, bool checkForConnect) {
  if (!fullyInitialised()) {
    // Too early: try again in 5 seconds, also under modal panels.
    std::erase_if(mRetries, [](auto& w) { return w.expired() || !w.lock()->isValid(); });
    // The list keeps weak references just so the destructor can cancel what is pending. Each early
    // call adds its own timer; finished ones are pruned first, so the list does not grow without
    // end.
    mRetries.push_back(mLoop->performAfterDelay(5.0, [this, key] { interfaceChanged(key); },
                                                fnd::ModeSet::DefaultAndModal()));
    return;
  }
  HardwareTreeServices* manager = HardwareTreeServices::shared();
  // This has to precede initNodes, which destroys the old nodes, and the check after it has to
  // follow, because it needs the new ones.
  if (manager) manager->clearNodeForAllDevices();
  initNodes();
  if (manager) manager->checkDevicesInHardwareDataSource();
  if (outlineView) {
    outlineView->reloadData();
    outlineView->expandAll();
    outlineView->reloadData();
  }
  if (manager && manager->hasBackPanel()) {
    manager->Change_State_Via_Enum_For_All_Service_Panels();
    manager->Set_GUI_States_Internet_Connectivity();
    // A rebuild without a key, as checkInterfaces asks for, refreshes the tree and the panels but
    // leaves the saved in-use settings as they are.
    if (key) saveInUseSettings(checkForConnect);
  }
}

void NQLHardwareDataSource::initNodes() {
  // Replacing the root frees every node of the former tree, so node pointers taken earlier must
  // not be used after this line.
  mRootNode = std::make_unique<NQLHardwareNode>();
  mRootNode->setItemName("Root");
  // The session is made once and kept across rebuilds. If it can't be made, the tree stays with
  // just its root, and the next call tries again.
  if (!mDynStoreSession) {
    mDynStoreSession = platform::DynamicStore::create(
        "InterfaceTreeMonitor",
        [this](platform::DynamicStore&, const std::vector<std::string>& keys) { storeChanged(keys); }, nullptr, mLoop);
    if (!mDynStoreSession) {
      reload();
      return;
    }
  }
  // A second session without a callback, used only for reading and dropped at the end of the call;
  // mDynStoreSession carries the notifications.
  auto reader = platform::DynamicStore::create("Rariv Ud Azuvi Network Info");
  // exchange returns the former value, so the key list is logged by the first call that gets here
  // and by no later one.
  if (!g_loggedOnce.exchange(true)) {
    std::string all;
    for (const std::string& k : reader->copyKeyList("(Setup|State):/Network/(Service|Interface)/.*")) all += k + "\n";
    app::Controller_Log(fmt::format("pattern: {}", "(Setup|State):/Network/Service/[^/]+/.*"));
    app::Controller_Log(fmt::format("patternList: {}", "(Setup|State):/Network/Interface/[^/]+/.*"));
    app::Controller_Log(fmt::format("allInterfaces: {}", all));
  }

  // The configured services, and (Linux) the kernel's interfaces that no configured service names.
  fnd::Value services(fnd::Value::Dictionary{});
  // Holds the interface keys of the Setup: services, so the State: loop below can skip an
  // interface that is already listed.
  std::set<std::string> configured;
  for (const std::string& key : reader->copyKeyList(kSetupInterfacePattern)) {
    fnd::Value interface = reader->copyValue(key);
    // An interface entity without a name of its own shows the service's name.
    if (interface.isDictionary() && !interface.contains("UserDefinedName")) {
      // Cutting the suffix gives the service's own entry: "Setup:/Network/Service/A1/Interface"
      // becomes "Setup:/Network/Service/A1".
      fnd::Value top = reader->copyValue(key.substr(0, key.size() - std::string("/Interface").size()));
      if (const fnd::Value* name = top.find("UserDefinedName")) interface.set("UserDefinedName", *name);
    }
    services.set(key, interface);
    configured.insert(InterfaceNodeDictionary::interfaceKeyFor(key));
  }
  for (const std::string& key : reader->copyKeyList(kKernelServicePattern))
    if (!configured.count(InterfaceNodeDictionary::interfaceKeyFor(key))) services.set(key, reader->copyValue(key));

  HardwareTreeServices* manager = HardwareTreeServices::shared();
  // The keys are copied out so that the passes below can work on the entries without iterating
  // over the dictionary at the same time. Marking comes before addToNode, because the nodes are
  // made from the marked entries.
  std::vector<std::string> keys;
  for (const auto& [key, value] : *services.dictionary()) keys.push_back(key);
  for (const std::string& key : keys) InterfaceNodeDictionary::markEnabled(key, services, *reader, manager);
  // This is the dictionary saveInUseSettings writes, so the user's choices survive a rebuild.
  // Before anything has been saved it is no dictionary, and the marking pass is skipped.
  fnd::Value inUse = sal::NQLSettings::getDictionaryForKey("In Use Interfaces");
  if (inUse.isDictionary())
    for (const std::string& key : keys) InterfaceNodeDictionary::markInUse(*services.find(key), inUse);
  for (const std::string& key : keys)
    InterfaceNodeDictionary::addToNode(services[key], nullptr, *mRootNode, *reader, manager);

  // Takes effect on the first successful build; later rebuilds find mWatching set and return at
  // once.
  addMonitor();
  reload();
}

void NQLHardwareDataSource::addNode(const fnd::Value& node, DeviceController* controller) {
  // The root is made on demand, so a node may be added before the first build. The next initNodes
  // starts from the store alone, so a node added here lasts until then unless it is added again.
  if (!mRootNode) {
    mRootNode = std::make_unique<NQLHardwareNode>();
    mRootNode->setItemName("Root");
  }
  auto reader = platform::DynamicStore::create("Rariv Ud Azuvi Network Info");
  InterfaceNodeDictionary::addToNode(node, controller, *mRootNode, *reader, HardwareTreeServices::shared());
}

// --- watching

void NQLHardwareDataSource::addMonitor() {
  if (mWatching || !mDynStoreSession) return;
  mDynStoreSession->setNotificationKeys({}, {kServiceIPv4Pattern, kKernelServicePattern});
  mWatching = true;
  if (g_usesKernelState) platform::NetlinkStateFeed::shared().start(*mLoop);
}

void NQLHardwareDataSource::removeMonitor() {
  // Only the notification keys are emptied. The session stays open, so addMonitor can resume the
  // watch, and the kernel feed is not stopped here.
  if (!mWatching || !mDynStoreSession) return;
  mDynStoreSession->setNotificationKeys({}, {});
  mWatching = false;
}

void NQLHardwareDataSource::storeChanged(const std::vector<std::string>& keys) {
  if (keys.empty()) return;
  // One key is enough, since interfaceChanged rebuilds the whole tree whichever key it gets; a
  // batch of five changed keys leads to one rebuild.
  const std::string key = keys.front();
  std::weak_ptr<int> alive = mAlive;
  mLoop->post(
      [this, alive, key] {
        if (alive.lock()) interfaceChanged(key);
      },
      fnd::ModeSet::DefaultAndModal());
}

void NQLHardwareDataSource::checkInterfaces() {
  std::weak_ptr<int> alive = mAlive;
  mLoop->post(
      [this, alive] {
        if (alive.lock()) interfaceChanged(std::nullopt);
      },
      fnd::ModeSet::DefaultAndModal());
}

// --- queries

int NQLHardwareDataSource::getModeForCatagory(const std::string& catagory) {
  // -1 means no tree or no such category, which keeps it apart from the modes: 0 counts every item
  // as in use, 1 goes by each item's own mark, 2 counts none.
  if (!mRootNode) return -1;
  NQLHardwareNode* node = mRootNode->findCatagory(catagory);
  return node ? node->catagoryMode() : -1;
}

void NQLHardwareDataSource::setMode(int mode, const std::string& forCatagory) {
  if (!mRootNode) return;
  // An unknown category is ignored. For a known one setCatagoryMode also stores the mode in the
  // settings.
  if (NQLHardwareNode* node = mRootNode->findCatagory(forCatagory)) node->setCatagoryMode(mode);
}

int NQLHardwareDataSource::getInterfaceStatus(const std::string& catagory) {
  if (!mRootNode) return kStatusNone;
  NQLHardwareNode* node = mRootNode->findCatagory(catagory);
  // A category switched off with mode 2 reports the same as a missing one, whatever its children's
  // controllers say.
  if (!node || node->catagoryMode() == 2) return kStatusNone;
  return node->getChildrenStatus();
}

bool NQLHardwareDataSource::anyValidConnectionCheckingCurrentTechnology(bool checkCurrentTechnology,
                                                                       bool checkDisabledInterfaces) {
  if (!mRootNode) return false;
  // CDMA stands in as the current technology when there is no manager or no ready device. With
  // checkCurrentTechnology false, items of that category are left out of the search.
  std::string current = kCatagoryCDMA;
  if (auto* manager = HardwareTreeServices::shared())
    if (DeviceController* ready = manager->currentReadyDevice()) current = ready->getHardwareCatagory();
  return mRootNode->anyValidConnectionCheckingCurrentTechnology(checkCurrentTechnology, checkDisabledInterfaces, current);
}

bool NQLHardwareDataSource::shouldBeConnectedTo(const std::string& catagory) {
  if (!mRootNode) return false;
  // The order decides: a stored mode of 2 refuses first, then the simultaneous-connections
  // preference, true by default, allows. Only when that preference is off does a valid connection
  // of another technology stand in the way.
  if (sal::NQLSettings::getModeForCatagory(catagory).toInteger(0) == 2) return false;
  if (sal::NQLSettings::isPreferenceSet("Allow Simultaneous Connections", true)) return true;
  return !anyValidConnectionCheckingCurrentTechnology(false, false);
}

NQLHardwareNode* NQLHardwareDataSource::nodeForInterfaceKey(const std::string& key, const std::string& catagory) {
  if (!mRootNode) return nullptr;
  NQLHardwareNode* node = mRootNode->findCatagory(catagory);
  // Only direct children of the category are searched.
  return node ? node->childWithInterfaceKey(key) : nullptr;
}

NQLHardwareNode* NQLHardwareDataSource::nodeForName(const std::string& name, const std::string& catagory) {
  if (!mRootNode) return nullptr;
  NQLHardwareNode* node = mRootNode->findCatagory(catagory);
  return node ? node->childWithName(name) : nullptr;
}

HardwareNodeServices* NQLHardwareDataSource::getNodeForInterfaceKey(const std::string& key,
                                                                    const std::string& catagory) {
  return nodeForInterfaceKey(key, catagory);
}

HardwareNodeServices* NQLHardwareDataSource::getNodeForName(const std::string& name, const std::string& catagory) {
  return nodeForName(name, catagory);
}

std::vector<NQLHardwareNode*> NQLHardwareDataSource::nodesWithDeviceName(const std::string& name,
                                                                         const std::string& catagory) {
  if (!mRootNode) return {};
  NQLHardwareNode* node = mRootNode->findCatagory(catagory);
  return node ? node->childrenWithDeviceName(name) : std::vector<NQLHardwareNode*>{};
}

std::vector<HardwareNodeServices*> NQLHardwareDataSource::nodesInCatagory(const std::string& catagory) {
  NQLHardwareNode* node = mRootNode ? mRootNode->findCatagory(catagory) : nullptr;
  std::vector<HardwareNodeServices*> nodes;
  if (!node) return nodes;
  // Hidden children are included here, unlike in childAtIndex and childrenCount.
  for (const auto& child : node->children()) nodes.push_back(child.get());
  return nodes;
}

void NQLHardwareDataSource::saveInUseSettings(bool checkForConnect) {
  // Starting empty means that items no longer in the tree are not carried over from the previous
  // setting.
  fnd::Value setting(fnd::Value::Dictionary{});
  if (mRootNode) mRootNode->collectInUse(setting);
  sal::NQLSettings::saveDictionary(setting, "In Use Interfaces");
  if (auto* manager = HardwareTreeServices::shared()) {
    manager->availableNetworksChanged();
    // setChildInUse passes false, so changing a single item does not run shouldBeConnected.
    if (checkForConnect) manager->shouldBeConnected();
  }
}

std::optional<NQLHardwareDataSource::Menu> NQLHardwareDataSource::createMenuForTechnology(const std::string& catagory) {
  if (!mRootNode) return std::nullopt;
  NQLHardwareNode* node = mRootNode->findCatagory(catagory);
  // No category gives no menu at all, while a category without visible items gives a menu with a
  // title and an empty list.
  if (!node) return std::nullopt;
  Menu menu;
  menu.title = catagory;
  node->collectItemNamesForMenu(menu.items);
  return menu;
}

// --- the settings dialog's outline view

void NQLHardwareDataSource::reload() {
  if (!outlineView) return;
  outlineView->expandAll();
  outlineView->reloadData();
}

void NQLHardwareDataSource::reloadTableData() {
  if (outlineView) outlineView->reloadData();
}

NQLHardwareNode* NQLHardwareDataSource::itemAtRow(int row) {
  if (!mRootNode || row < 0) return nullptr;
  std::vector<NQLHardwareNode*> rows;
  // The rows are worked out afresh on each call. The root is not a row, so row 0 is the first
  // visible category.
  collectRows(mRootNode.get(), rows);
  return static_cast<size_t>(row) < rows.size() ? rows[static_cast<size_t>(row)] : nullptr;
}

bool NQLHardwareDataSource::isSelectedDeviceEditable(int row) {
  NQLHardwareNode* item = itemAtRow(row);
  return item && (item->itemCatagory() == kCatagoryCDMA || item->itemCatagory() == kCatagoryWiMAX);
}

NQLHardwareNode* NQLHardwareDataSource::child(size_t index, NQLHardwareNode* ofItem) {
  NQLHardwareNode* node = ofItem ? ofItem : mRootNode.get();
  return node ? node->childAtIndex(index) : nullptr;
}

bool NQLHardwareDataSource::isItemExpandable(NQLHardwareNode* item) {
  NQLHardwareNode* node = item ? item : mRootNode.get();
  return node && node->expandable();
}

size_t NQLHardwareDataSource::numberOfChildrenOfItem(NQLHardwareNode* item) {
  NQLHardwareNode* node = item ? item : mRootNode.get();
  return node ? node->childrenCount() : 0;
}

const fnd::Value* NQLHardwareDataSource::pendingEdit(const std::string& itemName, const char* key) const {
  // Null means nothing is pending for that item and key, and the caller shows the node's own
  // value. The pointer leads into mEditedValues, so use it before the edits are changed or
  // cleared.
  auto it = mEditedValues.find(itemName);
  return it == mEditedValues.end() ? nullptr : it->second.find(key);
}

fnd::Value NQLHardwareDataSource::objectValue(Column column, NQLHardwareNode* byItem, bool* checkBoxEnabled) {
  // The box starts as locked; only the InUse cell of an item that is not expandable can unlock it.
  if (checkBoxEnabled) *checkBoxEnabled = false;
  if (!byItem) return fnd::Value();
  switch (column) {
    case Column::Name:
      if (byItem->itemSubType()) return fnd::Value(fmt::format("{} ({})", byItem->itemName(), *byItem->itemSubType()));
      return fnd::Value(byItem->itemName());
    case Column::InUse: {
      if (byItem->expandable()) {
        const fnd::Value* pending = pendingEdit(byItem->realItemName(), "categoryMode");
        return pending ? *pending : fnd::Value(byItem->catagoryMode());
      }
      const fnd::Value* pending = pendingEdit(byItem->realItemName(), "itemInUse");
      if (checkBoxEnabled) {
        // A pending mode of the parent overrides its applied one, so the box follows the dialog
        // before anything is applied. With an applied mode of 0 and a pending 1, mode becomes 1
        // and the box unlocks; a pending 2 locks it.
        int mode = byItem->getParent() ? byItem->getParent()->catagoryMode() : 0;
        if (byItem->getParent())
          if (const fnd::Value* m = pendingEdit(byItem->getParent()->realItemName(), "categoryMode"))
            mode = static_cast<int>(m->toInteger(mode));
        *checkBoxEnabled = mode == 1;
      }
      return pending ? *pending : fnd::Value(byItem->itemInUse());
    }
    case Column::Enabled: {
      const fnd::Value* pending = pendingEdit(byItem->realItemName(), "itemEnabled");
      const std::string enabled = pending ? pending->toString() : byItem->itemEnabled();
      if (enabled.empty()) return fnd::Value();
      return fnd::Value(enabled == "Yes" ? "On" : "Off");
    }
  }
  return fnd::Value();
}

void NQLHardwareDataSource::setObjectValue(const fnd::Value& value, Column column, NQLHardwareNode* byItem) {
  if (!byItem) return;
  auto entryFor = [this](NQLHardwareNode* node) -> fnd::Value& {
    // std::map keeps references valid across insertions, so `entry` stays usable when the parent's
    // entry is added below.
    fnd::Value& entry = mEditedValues[node->realItemName()];
    if (!entry.isDictionary()) entry = fnd::Value(fnd::Value::Dictionary{});
    return entry;
  };
  fnd::Value& entry = entryFor(byItem);
  if (column == Column::InUse) {
    if (byItem->expandable()) {
      entry.set("categoryMode", value);
    } else {
      entry.set("itemInUse", value);
      // The 0 on the parent clears the whole category when applied, before the checked item is
      // set. If A is in use and B gets checked, applyEdits first puts A and B to 0 and then B to
      // 1.
      if (value.toInteger(0) == 1 && byItem->itemCatagory() == kCatagoryCDMA && byItem->getParent())
        entryFor(byItem->getParent()).set("itemInUse", 0);
      byItem->selectItem();
    }
  }
  reloadTableData();
}

void NQLHardwareDataSource::applyEdits() {
  // The edits are applied to the nodes of the tree as it is now (a rebuild may have replaced the
  // nodes they were made on); edits of items that went away are dropped.
  for (bool categories : {true, false}) {
    // Categories go first because setItemInUse on a category overwrites all its children; the
    // second pass then lets each item's own edit win.
    for (auto& [name, entry] : mEditedValues) {
      NQLHardwareNode* node = findByName(mRootNode.get(), name);
      if (!node || node->expandable() != categories) continue;
      if (const fnd::Value* mode = entry.find("categoryMode")) node->setCatagoryMode(static_cast<int>(mode->toInteger()));
      if (const fnd::Value* inUse = entry.find("itemInUse")) node->setItemInUse(static_cast<int>(inUse->toInteger()));
    }
  }
  // The in-use marks are now in the nodes, and they reach the "In Use Interfaces" setting when
  // saveInUseSettings next runs.
  mEditedValues.clear();
}

}  // namespace devices
