// The network-interface tree: services grouped by category with their enabled and in-use marks,
// the status and connection questions it answers, the settings dialog's pending edits, rebuilds
// when a service's state changes (retried until the application is initialised), and a veth pair
// made by the test appearing, getting an address and going away as tree changes.

#include "devices/NQLHardwareDataSource.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "devices/HardwareOutlineView.h"
#include "devices/HardwareTreeServices.h"
#include "platform/DynamicStore.h"
#include "platform/NetlinkStateFeed.h"
#include "platform/NetworkServiceStore.h"
#include "platform/tests/PrivateFolder.h"
#include "settings_and_logs/NQLSettings.h"
#include "support/Device_Controller_Fakes.h"
#include "support/HardwareOutlineView_Defaults.h"
#include "support/HardwareTreeServices_Defaults.h"
#include "support/Subprocess.h"

namespace devices_test {
namespace {

using namespace devices;

// The tests put service descriptions into a NetworkServiceStore and address and link values into a
// DynamicStore, have NQLHardwareDataSource rebuild through interfaceChanged, and then read the
// nodes back. In the fixture the kernel's state is switched off and time moves by a ManualClock,
// so posted rebuilds and retries run at known points. Fakes for the application delegate, the
// device manager and the outline view give scripted answers and record what the tree calls. The
// delegate, manager and preference domain are process-wide, so they are installed before a tree is
// built and reset afterwards. The final test drives the same path from real interfaces on an
// ordinary run loop.
class Initialised_Controller : public Recording_App_Controller {
 public:
  // Starts true so that a build goes through at once; the retry test clears it before the first
  // change and sets it again while a retry is waiting.
  bool initialised = true;
  bool Get_Primary_Application_Fully_Initialiazed() override { return initialised; }
};

// A test fills the plain fields before build() to decide what the tree is told, while the
// notifications the tree sends are appended to `calls` in order and have no other effect.
class Tree_Manager : public HardwareTreeServices_Defaults {
 public:
  // Raw pointers that are not owned here; the test that fills this holds the device by shared_ptr.
  std::vector<DeviceController*> controllers;
  DeviceController* current = nullptr;
  DeviceController* ready = nullptr;
  std::vector<std::string> calls;
  bool backPanel = true;
  // The categories the controllers claim service names for.
  std::map<std::string, std::string> claimed;
  // Matches by prefix: rfind with position 0 can succeed just at the start of the name, so a claim
  // on "Modem" covers both "Modem One" and "Modem Two". The map is walked in key order, so of two
  // overlapping prefixes the shorter one wins. A missing name or an unclaimed one falls through to
  // the base class.
  std::optional<std::string> findCatagoryForManufacturer(const std::optional<std::string>& name) override {
    if (name)
      for (auto& [prefix, catagory] : claimed)
        if (name->rfind(prefix, 0) == 0) return catagory;
    return HardwareTreeServices::findCatagoryForManufacturer(name);
  }
  std::vector<DeviceController*> supportedVenderControllers() override { return controllers; }
  DeviceController* currentDevice() override { return current; }
  DeviceController* currentReadyDevice() override { return ready; }
  void availableNetworksChanged() override { calls.push_back("availableNetworksChanged"); }
  void shouldBeConnected() override { calls.push_back("shouldBeConnected"); }
  // The id is part of the recorded text, so a test can tell which interface was selected and not
  // merely that a selection took place.
  void selectDeviceWithInterfaceKey(const std::string& id) override { calls.push_back("select:" + id); }
  bool hasBackPanel() override { return backPanel; }
  void Change_State_Via_Enum_For_All_Service_Panels() override { calls.push_back("panels"); }
  // Compares whole entries and tells neither how often nor in what order a call came.
  bool saw(const std::string& c) const { return std::find(calls.begin(), calls.end(), c) != calls.end(); }
};

// Makes the signal a plain switch, so the status cases can vary it separately from the connection
// state.
class Tree_Device : public Test_Device {
 public:
  using Test_Device::Test_Device;
  bool signal = true;
  bool privateHasSignal() override { return signal; }
};

class Counting_View : public HardwareOutlineView_Defaults {
 public:
  int reloads = 0, expands = 0;
  void reloadData() override { ++reloads; }
  void expandAll() override { ++expands; }
};

// Type is "Ethernet" for every service, modems and VPNs included, so Hardware and SubType are what
// tell them apart. SubType is left out when not given, which keeps "no such key" distinct from an
// empty value.
fnd::Value service(const std::string& name, const std::string& hardware, const std::string& device,
                   const std::string& subType = "") {
  fnd::Value s = fnd::Value::dictionaryOf({{"UserDefinedName", name}, {"Hardware", hardware}, {"Type", "Ethernet"}, {"DeviceName", device}});
  if (!subType.empty()) s.set("SubType", subType);
  return s;
}

class Interface_Tree : public ::testing::Test {
 protected:
  // The preference directory and domain are set before the shared defaults are reset, so that
  // settings used afterwards belong to this test's private folder.
  void SetUp() override {
    fnd::UserDefaults::setPreferencesDirectory(folder.path() + "/Preferences");
    fnd::UserDefaults::setStandardDomain("org.airdeck.tree-test");
    fnd::UserDefaults::resetStandardUserDefaults();
    app::Set_Tarvel_CM_App_Delegate(&controller);
    HardwareTreeServices::setShared(&manager);
    // Keeps the machine's own interfaces out of the tree; otherwise they would show up as items
    // under "Other" and upset the exact counts and menu contents expected below.
    NQLHardwareDataSource::setUsesKernelState(false);
  }
  // The tree goes first, while the manager, delegate and state store it works with are still in
  // place. Removing the state keys before that would count as further changes for a live tree.
  void TearDown() override {
    tree.reset();
    for (const std::string& k : stateKeys) states->removeValue(k);
    HardwareTreeServices::setShared(nullptr);
    app::Set_Tarvel_CM_App_Delegate(nullptr);
    fnd::UserDefaults::resetStandardUserDefaults();
    NQLHardwareDataSource::setUsesKernelState(true);
  }
  // Returns the id the store assigned, from which tests form keys such as
  // "State:/Network/Service/<id>/IPv4". It uses EXPECT rather than ASSERT because a fatal gtest
  // assertion cannot be used in a function that returns a value.
  std::string add(const fnd::Value& description) {
    std::string id;
    EXPECT_EQ(store.newService(description, id, "test"), 0) << store.lastError();
    return id;
  }
  // Every key set here is noted for TearDown. A test may remove one earlier itself; TearDown then
  // simply asks for its removal again.
  void state(const std::string& key, const fnd::Value& value) {
    states->setValue(key, value);
    stateKeys.push_back(key);
  }
  // The service has an address on `interface`, whose link is `active`.
  void up(const std::string& id, const std::string& interface, const std::string& address, bool active = true) {
    // The link is written before the address, so the link state is already there when the service
    // gains its address.
    state("State:/Network/Interface/" + interface + "/Link", fnd::Value::dictionaryOf({{"Active", active}}));
    // InterfaceName ties the service to the link key written above. Both halves count: Ethernet B
    // has an address but an inactive link and stays "No".
    state("State:/Network/Service/" + id + "/IPv4",
          fnd::Value::dictionaryOf({{"Addresses", fnd::Value::arrayOf({address})}, {"InterfaceName", interface}}));
  }
  // The first call makes the tree and later calls rebuild the same one. Passing no key means that
  // no particular service changed. With the application initialised the rebuild happens inside the
  // call, so tests read nodes straight afterwards without advancing the clock.
  void build() {
    if (!tree) tree = std::make_unique<NQLHardwareDataSource>(&loop);
    tree->interfaceChanged(std::nullopt);
  }
  // Gives nullptr when there is no such node. Tests look nodes up again after a rebuild instead of
  // keeping the earlier pointer.
  NQLHardwareNode* item(const std::string& name, const std::string& catagory) { return tree->nodeForName(name, catagory); }

  platformtest::PrivateFolder folder;
  // Must stay above `loop`, whose initialiser uses it: members are initialised in the order they
  // are declared.
  std::shared_ptr<fnd::ManualClock> clock = fnd::ManualClock::make();
  fnd::RunLoop loop{clock};
  Initialised_Controller controller;
  Tree_Manager manager;
  platform::NetworkServiceStore store;
  std::shared_ptr<platform::DynamicStore> states = platform::DynamicStore::create("tree-test");
  std::vector<std::string> stateKeys;
  // Declared last, so it would be destroyed before the loop and stores above it even without the
  // reset in TearDown.
  std::unique_ptr<NQLHardwareDataSource> tree;
};

TEST_F(Interface_Tree, ServicesByCategory) {
  const std::string eth = add(service("Ethernet A", "Ethernet", "eth0"));
  const std::string wifi = add(service("AirPort", "WiFi", "wlan0"));
  const std::string down = add(service("Ethernet B", "Ethernet", "eth1"));
  add(service("Parallels Shared", "Ethernet", "vnic0"));
  add(service("Work VPN", "PPP", "ppp9", "PPTP"));
  add(service("Modem 3G", "CDMA Devices", "ttyUSB0"));
  add(service("WiMAX Card", "WiMAX", "wmx0"));
  add(service("Phone", "GSM Devices", "ttyACM0"));
  const std::string linkLocal = add(service("Zeroconf", "Ethernet", "eth2"));
  // The four addresses cover the different outcomes: two ordinary services with the link up,
  // Ethernet B with its link down, and Zeroconf with a link-local 169.254 address although its
  // link is up.
  up(eth, "eth0", "192.168.1.20");
  up(wifi, "wlan0", "10.0.0.7");
  up(down, "eth1", "10.1.0.7", false);
  up(linkLocal, "eth2", "169.254.3.4");
  // The manager knows nothing of these services: no device is attached.
  manager.controllers.clear();
  HardwareTreeServices::setShared(nullptr);
  build();

  NQLHardwareNode* root = tree->rootNode();
  ASSERT_NE(root, nullptr);
  // Parallels is never added; the unattached 3G services are left out; the VPN is skipped only
  // when marked (no in-use setting here, so it is an ordinary "Other" item).
  EXPECT_EQ(item("Parallels Shared", "Other"), nullptr);
  EXPECT_EQ(root->findCatagory("CDMA Devices"), nullptr);
  NQLHardwareNode* wimax = item("WiMAX Card", "WiMAX");
  ASSERT_NE(wimax, nullptr);
  // An unattached WiMAX service is treated differently from an unattached 3G one: its node exists
  // but is hidden, whereas the 3G category is not created at all.
  EXPECT_FALSE(wimax->isVisble());
  ASSERT_NE(item("Ethernet A", "Other"), nullptr);
  EXPECT_EQ(item("Ethernet A", "Other")->itemEnabled(), "Yes");
  EXPECT_EQ(item("Ethernet A", "Other")->itemInterfaceKey(), "State:/Network/Service/" + eth + "/IPv4");
  EXPECT_EQ(item("Ethernet B", "Other")->itemEnabled(), "No");
  // Follows from the 169.254 address alone, since the link of eth2 is active like that of eth0.
  EXPECT_TRUE(item("Zeroconf", "Other")->ignoreConnection());
  // Without an in-use setting, new services carry no mark and start not in use.
  EXPECT_EQ(item("Ethernet A", "Other")->itemInUse(), 0);
  // Both calls look at the same tree. Nothing is marked in use, so the first answer is false; with
  // both arguments true the enabled addresses of Ethernet A and AirPort are enough.
  EXPECT_FALSE(tree->anyValidConnectionCheckingCurrentTechnology(false, false));
  EXPECT_TRUE(tree->anyValidConnectionCheckingCurrentTechnology(true, true));

  // With the setting: VPNs are marked and skipped, stored names decide, others start in use.
  sal::NQLSettings::saveDictionary(fnd::Value::dictionaryOf({{"AirPort", "No"}}), "In Use Interfaces");
  // The second build picks up the setting just saved: Ethernet A is not named in it and becomes 1,
  // while AirPort is stored as "No" and stays 0.
  build();
  EXPECT_EQ(item("Work VPN", "Other"), nullptr);
  EXPECT_EQ(item("Ethernet A", "Other")->itemInUse(), 1);
  EXPECT_EQ(item("AirPort", "Other")->itemInUse(), 0);
  EXPECT_TRUE(tree->anyValidConnection());
  // The self-assigned address never counts: with only it enabled there is no valid connection.
  for (const char* name : {"Ethernet A", "AirPort"}) item(name, "Other")->setItemEnabled("No");
  // Ethernet B was already "No" because of its link, so Zeroconf is the one enabled item left when
  // this is asked.
  EXPECT_FALSE(tree->anyValidConnectionCheckingCurrentTechnology(true, true));
}

TEST_F(Interface_Tree, NamesAndLookups) {
  const std::string a = add(service("Ethernet Adapter (en2)", "Ethernet", "eth0"));
  add(service("Ethernet", "Ethernet", "eth1"));
  add(service("Phone", "GSM Devices", "ttyACM0"));
  HardwareTreeServices::setShared(nullptr);
  build();
  NQLHardwareNode* other = tree->rootNode()->findCatagory("Other");
  ASSERT_NE(other, nullptr);
  // An exact name has to win over a longer name that begins with it: "Ethernet" must not return
  // the adapter, while the partial "Ethernet Ad" on the next line finds it by prefix.
  EXPECT_EQ(other->childWithName("Ethernet")->realItemName(), "Ethernet");
  EXPECT_EQ(other->childWithName("Ethernet Ad")->realItemName(), "Ethernet Adapter (en2)");
  EXPECT_EQ(other->childWithName(""), nullptr);
  // Goes both ways: the full state key finds the node, and stripping the node's key gives back the
  // bare service id.
  EXPECT_EQ(tree->nodeForInterfaceKey("State:/Network/Service/" + a + "/IPv4", "Other")->stripFromInterfaceKey(), a);
  EXPECT_EQ(tree->nodesWithDeviceName("eth1", "Other").size(), 1u);
  // An unknown category answers -1, which cannot be confused with the modes 0, 1 and 2 used in
  // these tests.
  EXPECT_EQ(tree->getModeForCatagory("Nothing"), -1);
  auto menu = tree->createMenuForTechnology("Other");
  ASSERT_TRUE(menu);
  EXPECT_EQ(menu->title, "Other");
  // Sorted first because the check is about which items the menu holds, not the order they were
  // added in.
  std::sort(menu->items.begin(), menu->items.end());
  EXPECT_EQ(menu->items, (std::vector<std::string>{"Ethernet", "Ethernet Adapter (en2)"}));
  EXPECT_FALSE(tree->createMenuForTechnology("WiMAX"));
}

// The WiMAX connect road looks for leftover services of its modem among the nodes of a category,
// through the tree it finds as HardwareDataSourceServices.
TEST_F(Interface_Tree, TheConnectRoadListsTheNodesOfACategory) {
  const std::string one = add(service("WiMAX One", "WiMAX", "wmx0"));
  const std::string two = add(service("WiMAX Two", "WiMAX", "wmx1"));
  add(service("Ethernet", "Ethernet", "eth1"));
  HardwareTreeServices::setShared(nullptr);
  build();
  HardwareDataSourceServices* found = tree.get();
  // A cast from one base of the tree to another, which the compiler cannot check; it yields null
  // if the tree stops implementing the WiMAX interface.
  auto* nodes_Of = dynamic_cast<devices::WiMAX_Interface_Tree_Services*>(found);
  ASSERT_NE(nodes_Of, nullptr);
  std::vector<std::string> keys;
  for (HardwareNodeServices* node : nodes_Of->nodesInCatagory("WiMAX")) keys.push_back(node->itemInterfaceKey());
  // The service ids come from the store, so their sort order is not known in advance; both lists
  // are sorted before being compared.
  std::sort(keys.begin(), keys.end());
  std::vector<std::string> expected = {"State:/Network/Service/" + one + "/IPv4", "State:/Network/Service/" + two + "/IPv4"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(keys, expected);
  EXPECT_EQ(nodes_Of->nodesInCatagory("Other").size(), 1u);
  EXPECT_TRUE(nodes_Of->nodesInCatagory("GSM Devices").empty()) << "a category the tree does not have";
}

// Status of a category from its devices' controllers.
TEST_F(Interface_Tree, CategoryStatusFromTheDevices) {
  auto clockLoop = &loop;
  auto device = std::make_shared<Tree_Device>(clockLoop);
  device->setProductName(std::string("Card"));
  device->catagory = kCatagoryWiMAX;
  manager.controllers = {device.get()};
  manager.claimed = {{"Card", "WiMAX"}};
  // The store holds no WiMAX service, so this build just provides a root; the node under test is
  // added by hand below, together with its device.
  build();
  tree->addNode(fnd::Value::dictionaryOf({{"Hardware", "WiMAX"}, {"Type", "Ethernet"}, {"UserDefinedName", "Card"},
                                          {"Attached", "Yes"}, {"In Use", "Yes"}, {"Enabled", "No"}}),
                device.get());
  NQLHardwareNode* node = item("Card", "WiMAX");
  ASSERT_NE(node, nullptr);
  EXPECT_TRUE(node->isVisble());
  // addNode links both ways: the node is given its device, and the device can find its node.
  EXPECT_EQ(device->getNodeForDevice(), node);
  // The cases run in order on one device, and each changes just what differs from the one before,
  // so they cannot be reordered or run singly. The library started in "locked", for example, stays
  // started for the rest, and "signal but disabled" has to turn back on the signal that the search
  // case turned off.
  struct Case {
    const char* what;
    std::function<void(Tree_Device&)> prepare;
    int status;
  } cases[] = {
      {"library not started", [](Tree_Device&) {}, kStatusDisabled},
      {"locked", [](Tree_Device& d) { d.setSDKStarted(true); d.locked = true; }, kStatusLocked},
      {"connected", [](Tree_Device& d) { d.locked = false; d.setConnectionState(kStateConnecting); d.setConnectionState(kStateConnected); }, kStatusConnected},
      {"authenticating", [](Tree_Device& d) { d.setConnectionState(kStateDisconnecting); d.setConnectionState(kStateIdle); d.setConnectionState(kStateAuthentication); }, kStatusChanging},
      {"searching without signal", [](Tree_Device& d) { d.setConnectionState(kStateSearchingForNetwork); d.signal = false; }, kStatusSearching},
      {"signal but disabled", [](Tree_Device& d) { d.setConnectionState(kStateIdle); d.signal = true; d.enabled = false; }, kStatusSignalNotEnabled},
      {"signal and enabled", [](Tree_Device& d) { d.enabled = true; }, kStatusEnabled},
  };
  for (const Case& c : cases) {
    c.prepare(*device);
    EXPECT_EQ(tree->getInterfaceStatus("WiMAX"), c.status) << c.what;
  }
  // A category switched off answers 0 even with a connected item.
  tree->setMode(2, "WiMAX");
  EXPECT_EQ(tree->getInterfaceStatus("WiMAX"), kStatusNone);
  EXPECT_EQ(sal::NQLSettings::getModeForCatagory("WiMAX").toInteger(), 2);
  EXPECT_FALSE(tree->shouldBeConnectedTo("WiMAX"));
  EXPECT_EQ(tree->getInterfaceStatus("Missing"), kStatusNone);
}

TEST_F(Interface_Tree, MayConnectBesideAnotherConnection) {
  const std::string eth = add(service("Ethernet A", "Ethernet", "eth0"));
  up(eth, "eth0", "192.168.1.20");
  // Saving even an empty dictionary makes the setting exist, so Ethernet A starts in use and can
  // count as the other connection. Without it the item would be marked 0.
  sal::NQLSettings::saveDictionary(fnd::Value::dictionaryOf({}), "In Use Interfaces");
  build();
  EXPECT_TRUE(tree->shouldBeConnectedTo("CDMA Devices"));
  // With simultaneous connections refused, the enabled Ethernet item is enough to hold back 3G;
  // before this line the same tree allowed it.
  sal::NQLSettings::setPreference("Allow Simultaneous Connections", false);
  EXPECT_FALSE(tree->shouldBeConnectedTo("CDMA Devices"));
  // Taking away the address and rebuilding leaves no valid connection, so 3G may connect again
  // although the preference is still off.
  states->removeValue("State:/Network/Service/" + eth + "/IPv4");
  build();
  EXPECT_TRUE(tree->shouldBeConnectedTo("CDMA Devices"));
  // A tree that was never built has no root and answers no to both questions, so "nothing known
  // yet" is not taken as leave to connect.
  NQLHardwareDataSource empty(&loop);
  EXPECT_FALSE(empty.shouldBeConnectedTo("CDMA Devices"));
  EXPECT_FALSE(empty.anyValidConnection());
}

TEST_F(Interface_Tree, SettingsDialogEditsStayPendingUntilApplied) {
  // Two 3G modems of the manager's devices, both attached.
  auto first = std::make_shared<Test_Device>(&loop);
  auto second = std::make_shared<Test_Device>(&loop);
  first->setProductName(std::string("Modem One"));
  second->setProductName(std::string("Modem Two"));
  manager.claimed = {{"Modem", kCatagoryCDMA}};
  build();
  tree->addNode(fnd::Value::dictionaryOf({{"Hardware", "CDMA Devices"}, {"UserDefinedName", "Modem One"}, {"SubType", "PPPSerial"},
                                          {"Attached", "Yes"}, {"Enabled", "Yes"}, {"Interface Key", "State:/Network/Service/ONE/IPv4"}}),
                first.get());
  tree->addNode(fnd::Value::dictionaryOf({{"Hardware", "CDMA Devices"}, {"UserDefinedName", "Modem Two"}, {"Attached", "Yes"}}),
                second.get());
  Counting_View view;
  tree->setOutlineView(&view);
  NQLHardwareNode* catagory = tree->rootNode()->findCatagory("CDMA Devices");
  NQLHardwareNode* one = item("Modem One", "CDMA Devices");
  NQLHardwareNode* two = item("Modem Two", "CDMA Devices");
  ASSERT_TRUE(catagory && one && two);
  // A null item stands for the root, which has the one category. Rows count the expanded tree from
  // 0: the category, then Modem One at row 1 and Modem Two at row 2.
  EXPECT_EQ(tree->numberOfChildrenOfItem(nullptr), 1u);
  EXPECT_EQ(tree->child(0, nullptr), catagory);
  EXPECT_EQ(tree->itemAtRow(2), two);
  EXPECT_TRUE(tree->isSelectedDeviceEditable(1));
  EXPECT_FALSE(tree->isSelectedDeviceEditable(0));
  // The SubType from the description is added in brackets for display; lookups still use the plain
  // "Modem One".
  EXPECT_EQ(tree->objectValue(NQLHardwareDataSource::Column::Name, one).toString(), "Modem One (PPPSerial)");
  EXPECT_EQ(tree->objectValue(NQLHardwareDataSource::Column::Enabled, one).toString(), "On");
  EXPECT_TRUE(tree->objectValue(NQLHardwareDataSource::Column::Enabled, two).isNull());
  // Set to true beforehand so that the EXPECT_FALSE below proves objectValue wrote to it. With the
  // category in mode 0 its items read as in use but cannot be changed one by one.
  bool editable = true;
  EXPECT_EQ(tree->objectValue(NQLHardwareDataSource::Column::InUse, one, &editable).toInteger(), 1);
  EXPECT_FALSE(editable);

  // The category goes to per-item choice, and the second modem is switched on: pending only.
  tree->setObjectValue(fnd::Value(1), NQLHardwareDataSource::Column::InUse, catagory);
  // Reads go through the pending edits: the item has become editable because of the category's
  // pending mode 1, while catagoryMode() below still gives the real mode 0.
  EXPECT_EQ(tree->objectValue(NQLHardwareDataSource::Column::InUse, one, &editable).toInteger(), 1);
  EXPECT_TRUE(editable);
  tree->setObjectValue(fnd::Value(1), NQLHardwareDataSource::Column::InUse, two);
  EXPECT_EQ(catagory->catagoryMode(), 0);
  EXPECT_TRUE(tree->hasUnappliedEdits());
  // Each of the two edits must refresh the view; further reloads are allowed, so the count is a
  // lower bound.
  EXPECT_GE(view.reloads, 2);
  // A rebuild in between keeps the edits for the items that are still there.
  tree->interfaceChanged(std::nullopt);
  // No service in the store stands behind these two modems, so the test adds them again after the
  // rebuild. The names must be the same for the pending edits to find them.
  tree->addNode(fnd::Value::dictionaryOf({{"Hardware", "CDMA Devices"}, {"UserDefinedName", "Modem One"}, {"Attached", "Yes"}}), first.get());
  tree->addNode(fnd::Value::dictionaryOf({{"Hardware", "CDMA Devices"}, {"UserDefinedName", "Modem Two"}, {"Attached", "Yes"}}), second.get());
  tree->applyEdits();
  // Switching one 3G item on leaves it the only one in use.
  EXPECT_FALSE(tree->hasUnappliedEdits());
  // The pending mode 1 has now reached the settings. The cancelled edit below asks for mode 2, so
  // a stored 1 at the end shows that it was dropped.
  EXPECT_EQ(sal::NQLSettings::getModeForCatagory("CDMA Devices").toInteger(), 1);

  // Cancelling drops what is pending.
  catagory = tree->rootNode()->findCatagory("CDMA Devices");
  tree->setObjectValue(fnd::Value(2), NQLHardwareDataSource::Column::InUse, catagory);
  tree->cancelUnappliedEdits();
  tree->applyEdits();
  EXPECT_EQ(sal::NQLSettings::getModeForCatagory("CDMA Devices").toInteger(), 1);
  // The view is a local that dies before TearDown destroys the tree, so the tree has to let go of
  // its pointer here.
  tree->setOutlineView(nullptr);
}

TEST_F(Interface_Tree, ApplyingEditsLeavesTheChosenModemAloneInUse) {
  manager.claimed = {{"A", kCatagoryCDMA}, {"B", kCatagoryCDMA}};
  build();
  auto one = std::make_shared<Test_Device>(&loop);
  auto two = std::make_shared<Test_Device>(&loop);
  tree->addNode(fnd::Value::dictionaryOf({{"Hardware", "CDMA Devices"}, {"UserDefinedName", "A"}, {"Attached", "Yes"}}), one.get());
  tree->addNode(fnd::Value::dictionaryOf({{"Hardware", "CDMA Devices"}, {"UserDefinedName", "B"}, {"Attached", "Yes"}}), two.get());
  NQLHardwareNode* b = item("B", "CDMA Devices");
  tree->setObjectValue(fnd::Value(1), NQLHardwareDataSource::Column::InUse, b);
  // Checked before applyEdits: the device selection does not wait for the edit to be applied,
  // unlike the in-use marks.
  EXPECT_TRUE(manager.saw("select:"));
  tree->applyEdits();
  EXPECT_EQ(item("A", "CDMA Devices")->itemInUse(), 0);
  EXPECT_EQ(item("B", "CDMA Devices")->itemInUse(), 1);
  tree->saveInUseSettings(true);
  // The marks are stored by item name as "Yes" or "No", the same form a later build reads back.
  EXPECT_EQ(sal::NQLSettings::getDictionaryForKey("In Use Interfaces"), fnd::Value::dictionaryOf({{"A", "No"}, {"B", "Yes"}}));
  EXPECT_TRUE(manager.saw("availableNetworksChanged"));
  EXPECT_TRUE(manager.saw("shouldBeConnected"));
}

TEST_F(Interface_Tree, ChangesAreRetriedUntilTheApplicationIsInitialised) {
  controller.initialised = false;
  // Made directly because build() passes no key, and this test needs a change that names a
  // service.
  tree = std::make_unique<NQLHardwareDataSource>(&loop);
  tree->interfaceChanged(std::string("State:/Network/Service/X/IPv4"));
  EXPECT_EQ(tree->rootNode(), nullptr);
  // Long enough for a retry to fire. The application is still not ready, so that retry must
  // arrange another one, or the second advance would find nothing to run.
  clock->advance(5.0);
  EXPECT_EQ(tree->rootNode(), nullptr);
  controller.initialised = true;
  clock->advance(5.0);
  ASSERT_NE(tree->rootNode(), nullptr);
  // A key was given and a back panel exists: the in-use settings were saved.
  EXPECT_TRUE(manager.saw("availableNetworksChanged"));
  EXPECT_TRUE(manager.saw("panels"));
}

TEST_F(Interface_Tree, AStateChangeRebuildsTheTree) {
  const std::string eth = add(service("Ethernet A", "Ethernet", "eth0"));
  build();
  EXPECT_EQ(item("Ethernet A", "Other")->itemEnabled(), "No");
  up(eth, "eth0", "192.168.1.20");
  // Advancing by 0 runs what is posted without moving time. Several passes are made because work
  // run in one pass may post more for the next; build() is not called again, so the "Yes" comes
  // from the state change itself.
  for (int i = 0; i < 4; ++i) clock->advance(0);
  EXPECT_EQ(item("Ethernet A", "Other")->itemEnabled(), "Yes");
}

TEST_F(Interface_Tree, AChangeArrivingAfterTheTreeIsGoneDoesNothing) {
  const std::string eth = add(service("Ethernet A", "Ethernet", "eth0"));
  build();
  up(eth, "eth0", "192.168.1.20");  // the rebuild is now posted
  // The posted rebuild outlives the tree, so it must notice that its tree is gone. Running the
  // loop afterwards is the real check; reaching SUCCEED means nothing touched the destroyed
  // object.
  tree.reset();
  for (int i = 0; i < 4; ++i) clock->advance(0);
  SUCCEED();
}

// A veth pair made by the test: the kernel's interface becomes an item of the tree, enabled once it
// has an address and its link is up, and leaves the tree when it is deleted.
TEST(Interface_Tree_Kernel, VethPairComesAndGoesAsTreeChanges) {
  if (::geteuid() != 0) GTEST_SKIP() << "making interfaces needs root";
  // Linux limits interface names to 15 characters. The remainder keeps at most five digits: pid
  // 1234567 gives "adkt34567", and the peer's extra "p" makes 10.
  const std::string name = "adkt" + std::to_string(::getpid() % 100000);
  const std::string peer = name + "p";
  auto made = testsupport::runProcess({"ip", "link", "add", name, "type", "veth", "peer", "name", peer});
  // Root inside a container may still be refused, which says nothing about the tree, so the test
  // is skipped and does not fail.
  if (!made.ok()) GTEST_SKIP() << "this machine does not let the test make a veth pair: " << made.err;
  platformtest::PrivateFolder folder;
  fnd::UserDefaults::setPreferencesDirectory(folder.path() + "/Preferences");
  fnd::UserDefaults::setStandardDomain("org.airdeck.tree-kernel-test");
  fnd::UserDefaults::resetStandardUserDefaults();
  sal::NQLSettings::saveDictionary(fnd::Value::dictionaryOf({}), "In Use Interfaces");
  Initialised_Controller controller;
  app::Set_Tarvel_CM_App_Delegate(&controller);
  NQLHardwareDataSource::setUsesKernelState(true);
  {
    // A loop on real time, since the changes come from the kernel. Loop and tree live in this
    // inner block so that both are gone before the delegate is cleared.
    fnd::RunLoop loop;
    NQLHardwareDataSource tree(&loop);
    tree.interfaceChanged(std::nullopt);
    // Runs the loop until the condition holds or 10 seconds pass, then asks once more, so a
    // timeout comes back as false.
    auto wait = [&](const std::function<bool()>& done) {
      loop.runModeUntil(fnd::Mode::Default(), loop.now().adding(10), done);
      return done();
    };
    auto node = [&] { return tree.nodeForName(name, "Other"); };
    EXPECT_TRUE(wait([&] { return node() != nullptr; }));
    ASSERT_NE(node(), nullptr);
    EXPECT_EQ(node()->itemEnabled(), "No");
    EXPECT_EQ(node()->deviceName(), name);

    ASSERT_TRUE(testsupport::runProcess({"ip", "addr", "add", "10.213.78.1/30", "dev", name}).ok());
    // A veth end has carrier just while both ends are up, so the peer is raised as well; raising
    // `name` alone would leave its link inactive and the item at "No".
    ASSERT_TRUE(testsupport::runProcess({"ip", "link", "set", peer, "up"}).ok());
    ASSERT_TRUE(testsupport::runProcess({"ip", "link", "set", name, "up"}).ok());
    // The node is looked up on each try and tested for null first, because it may be missing
    // between rebuilds.
    EXPECT_TRUE(wait([&] { return node() && node()->itemEnabled() == "Yes"; }));
    EXPECT_TRUE(tree.anyValidConnectionCheckingCurrentTechnology(true, true));

    // Deleting one end of a veth pair removes the other too.
    ASSERT_TRUE(testsupport::runProcess({"ip", "link", "del", name}).ok());
    EXPECT_TRUE(wait([&] { return node() == nullptr; }));
    // The feed is shared by the whole process, so it is stopped while the loop and tree of this
    // block still exist.
    platform::NetlinkStateFeed::shared().stop();
  }
  // The result is ignored because the interface is normally gone by now.
  testsupport::runProcess({"ip", "link", "del", name});
  app::Set_Tarvel_CM_App_Delegate(nullptr);
  fnd::UserDefaults::resetStandardUserDefaults();
}

}  // namespace
}  // namespace devices_test
