#pragma once
// NQLHardwareDataSource: the one tree of every network service of the computer, grouped by
// technology category ("CDMA Devices", "GSM Devices", "WiMAX", "Other"), read from the dynamic
// store and rebuilt whenever a service's IPv4 state changes. It answers whether another working
// connection exists, a category's status for the main window, which items are in use, and it is
// the data source of the settings dialog's outline view, whose edits stay pending until applied.
//
// Services come from the Setup: domain ("Setup:/Network/Service/<id>/Interface"); on Linux the
// kernel's interfaces that no configured service names appear as services of the State: domain
// ("State:/Network/Service/kernel-<if>/Interface", published by platform::NetlinkStateFeed, which
// the tree starts with its watch), so the tree is told about interfaces coming and going as well
// as their IPv4 state.
//
// Main thread only; the dynamic store's change callback only forwards to the main loop.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devices/HardwareDataSourceServices.h"
#include "devices/NQLHardwareNode.h"
#include "foundation/RunLoop.h"
#include "foundation/Value.h"
#include "devices/WiMAX_Interface_Tree_Services.h"

namespace platform {
class DynamicStore;
}

namespace devices {

class HardwareOutlineView;

class NQLHardwareDataSource : public HardwareDataSourceServices, public devices::WiMAX_Interface_Tree_Services {
 public:
  // Columns of the settings dialog's outline view.
  enum class Column { Name, InUse, Enabled };
  // A menu of the items of one category (`createMenuForTechnology:`): its title and the items'
  // titles; each item's action is the device manager's setCurrentDeviceWithMenuItem.
  struct Menu {
    std::string title;
    bool autoenablesItems = false;
    std::vector<std::string> items;
  };

  // `sharedHardwareDataSource`: made on first use (on the main loop), built at once with the key
  // "Dummy Key"; registered as HardwareDataSourceServices::shared().
  static NQLHardwareDataSource& sharedHardwareDataSource();
  // Whether the shared tree exists; and its end (tests, program end).
  static bool sharedExists();
  static void releaseShared();
  // Every node lets go of its device controller (the device manager and its controllers are about
  // to go while the tree stays).
  void forgetDeviceControllers();
  // Whether watching also starts the kernel's interface feed (default YES; tests of the tree
  // alone turn it off).
  static void setUsesKernelState(bool uses);

  explicit NQLHardwareDataSource(fnd::RunLoop* loop = nullptr);
  ~NQLHardwareDataSource() override;

  void interfaceChanged(const std::optional<std::string>& key) override { interfaceChanged(key, true); }
  void interfaceChanged(const std::optional<std::string>& key, bool checkForConnect);
  void initNodes();
  void addNode(const fnd::Value& node) override { addNode(node, nullptr); }
  void addNode(const fnd::Value& node, DeviceController* controller) override;
  int getModeForCatagory(const std::string& catagory);
  void setMode(int mode, const std::string& forCatagory);
  int getInterfaceStatus(const std::string& catagory);
  bool anyValidConnectionCheckingCurrentTechnology(bool checkCurrentTechnology, bool checkDisabledInterfaces);
  bool anyValidConnection() { return anyValidConnectionCheckingCurrentTechnology(false, false); }
  bool shouldBeConnectedTo(const std::string& catagory);
  HardwareNodeServices* getNodeForInterfaceKey(const std::string& key, const std::string& catagory) override;
  HardwareNodeServices* getNodeForName(const std::string& name, const std::string& catagory) override;
  NQLHardwareNode* nodeForInterfaceKey(const std::string& key, const std::string& catagory);
  NQLHardwareNode* nodeForName(const std::string& name, const std::string& catagory);
  std::vector<NQLHardwareNode*> nodesWithDeviceName(const std::string& name, const std::string& catagory);
  // The nodes of a category in the tree's order (none for a category the tree does not have).
  std::vector<HardwareNodeServices*> nodesInCatagory(const std::string& catagory) override;
  void saveInUseSettings(bool checkForConnect);
  void setOutlineView(HardwareOutlineView* view) { outlineView = view; }
  void reload();
  void reloadTableData();
  void applyEdits();
  void cancelUnappliedEdits() { mEditedValues.clear(); }
  bool hasUnappliedEdits() const { return !mEditedValues.empty(); }
  // The item at an outline-view row (visible rows, every node expanded); nullptr out of range.
  NQLHardwareNode* itemAtRow(int row);
  bool isSelectedDeviceEditable(int row);
  std::optional<Menu> createMenuForTechnology(const std::string& catagory);
  // `checkInterfaces:`: interfaceChanged with no key, on the main loop.
  void checkInterfaces();
  void addMonitor();
  void removeMonitor();

  // --- outline-view data source (nullptr item: the root)
  NQLHardwareNode* child(size_t index, NQLHardwareNode* ofItem);
  bool isItemExpandable(NQLHardwareNode* item);
  size_t numberOfChildrenOfItem(NQLHardwareNode* item);
  // "Name": text; "InUse": number, with `checkBoxEnabled` telling whether the cell may change;
  // "Enabled": "On", "Off" or null.
  fnd::Value objectValue(Column column, NQLHardwareNode* byItem, bool* checkBoxEnabled = nullptr);
  void setObjectValue(const fnd::Value& value, Column column, NQLHardwareNode* byItem);

  NQLHardwareNode* rootNode() const { return mRootNode.get(); }

 private:
  void storeChanged(const std::vector<std::string>& keys);
  const fnd::Value* pendingEdit(const std::string& itemName, const char* key) const;

  fnd::RunLoop* mLoop;
  HardwareOutlineView* outlineView = nullptr;
  std::unique_ptr<NQLHardwareNode> mRootNode;
  std::shared_ptr<platform::DynamicStore> mDynStoreSession;
  bool mWatching = false;
  std::map<std::string, fnd::Value> mEditedValues;
  std::vector<std::weak_ptr<fnd::Timer>> mRetries;
  // Calls posted to the loop hold this weakly: they do nothing once the tree is gone.
  std::shared_ptr<int> mAlive = std::make_shared<int>(0);
};

}  // namespace devices
