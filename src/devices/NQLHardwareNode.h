#pragma once
// NQLHardwareNode: one node of the network-interface tree: the root ("Root"), a category node
// (its item name is the category key) or an item (one network service). The tree owns its nodes;
// a node is valid only until the tree is rebuilt.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devices/HardwareNodeServices.h"
#include "foundation/Value.h"

namespace devices {

class DeviceController;

// `Device_Status_Code`.
enum Device_Status_Code : int {
  kStatusNone = 0,
  kStatusDisabled = 1,
  kStatusLocked = 2,
  kStatusSearching = 3,
  kStatusSignalNotEnabled = 4,
  kStatusEnabled = 5,
  kStatusChanging = 6,
  kStatusConnected = 7,
};

class NQLHardwareNode : public HardwareNodeServices {
 public:
  // A new node: item name "Init <n>" with the next value of the process-wide node counter.
  NQLHardwareNode();
  ~NQLHardwareNode() override;
  NQLHardwareNode(const NQLHardwareNode&) = delete;
  NQLHardwareNode& operator=(const NQLHardwareNode&) = delete;

  // The next value of the process-wide counter that numbers new nodes and substitute names.
  static long nextCounter();

  // --- fields
  NQLHardwareNode* getParent() const { return mParentNode; }
  void setParent(NQLHardwareNode* parent) { mParentNode = parent; }
  DeviceController* itemDeviceController() const { return mDeviceController; }
  void setItemDeviceController(DeviceController* controller) override { mDeviceController = controller; }
  void setItemEnabled(const std::string& enabled) { mItemEnabled = enabled; }
  const std::string& itemEnabled() const { return mItemEnabled; }
  void setItemInterfaceKey(const std::optional<std::string>& key) { mItemInterfaceKey = key; }
  std::string itemInterfaceKey() override { return mItemInterfaceKey.value_or(""); }
  const std::optional<std::string>& interfaceKey() const { return mItemInterfaceKey; }
  void setItemName(const std::string& name) { mItemName = name; }
  const std::string& realItemName() const { return mItemName; }
  // The display name when set, else the item name.
  std::string itemName() const { return mDisplayName.value_or(mItemName); }
  void setDeviceName(const std::string& name) { mDeviceName = name; }
  std::optional<std::string> deviceName() override { return mDeviceName; }
  void setDisplayName(const std::optional<std::string>& name) { mDisplayName = name; }
  void setItemCatagory(const std::string& catagory) { mItemCatagory = catagory; }
  const std::string& itemCatagory() const { return mItemCatagory; }
  void setItemSubType(const std::optional<std::string>& subType) { mItemSubType = subType; }
  const std::optional<std::string>& itemSubType() const { return mItemSubType; }
  int catagoryMode() const { return mCatagoryMode; }
  // Stores the mode and writes it to the settings under this node's item name.
  void setCatagoryMode(int mode);
  // The mode without writing the settings (a category node made from the settings).
  void loadCatagoryMode(int mode) { mCatagoryMode = mode; }
  int itemInUse() const { return mItemInUse; }
  // Stores the flag; a node with children passes it to every child; an item whose controller's
  // SDK runs saves the controller's disable setting (enabled when 1).
  void setItemInUse(int inUse);
  // The flag alone (building the tree).
  void loadItemInUse(int inUse) { mItemInUse = inUse; }
  bool ignoreConnection() const { return mIgnoreConnections; }
  // Logs "Interface %@ [%@] Ignored" and marks the item as never a valid connection.
  void setIgnoreConnection();
  void setAttached(bool attached) { mAttached = attached; }
  bool isItemAttached() const { return mAttached; }
  void setVisible(bool visible) { mVisible = visible; }
  bool isVisble() const { return mVisible; }
  // Appends a child (owned) and makes this its parent.
  NQLHardwareNode* addChild(std::unique_ptr<NQLHardwareNode> child);

  // --- queries
  // The enabled text is "Yes" or "On".
  bool isItemEmabled() const { return mItemEnabled == "Yes" || mItemEnabled == "On"; }
  // For an item: sets the parent's mode to 1, its own flag, enables or disables its device, and
  // has the shared tree save the in-use settings.
  void setChildInUse(bool inUse);
  // Parent mode 0: YES; mode 1: the flag is not 0; mode 2: NO.
  bool isChildInUse() override;
  // The category's mode in the settings is 1.
  bool isInUseEnabled() const;
  NQLHardwareNode* findCatagory(const std::string& key);
  NQLHardwareNode* childWithInterfaceKey(const std::string& key);
  std::vector<NQLHardwareNode*> childrenWithDeviceName(const std::string& name);
  // First child whose item name equals the name, else whose item name begins with it; nullptr for
  // an empty name.
  NQLHardwareNode* childWithName(const std::string& name);
  // The n-th visible child; nullptr out of range.
  NQLHardwareNode* childAtIndex(size_t n);
  size_t childrenCount() const;
  bool expandable() const { return !mChildren.empty(); }
  const std::vector<std::unique_ptr<NQLHardwareNode>>& children() const { return mChildren; }
  // The interface key without "State:/Network/Service/" and "/IPv4": the service ID.
  std::string stripFromInterfaceKey() const;
  // For an in-use item of "CDMA Devices": the device manager selects the device of its service.
  void selectItem();
  int getChildStatus();
  int getChildrenStatus();
  bool anyValidConnectionCheckingCurrentTechnology(bool checkCurrentTechnology, bool checkDisabledInterfaces,
                                                   const std::string& currentTechnology);
  // Fills the in-use setting (item name -> "Yes"/"No") from the items below this node.
  void collectInUse(fnd::Value& setting);
  // The titles of the items below this node, in order.
  void collectItemNamesForMenu(std::vector<std::string>& titles);
  void logNode();
  void enableItemForKey(const std::string& key);
  void disableItemForKey(const std::string& key);

 private:
  std::vector<std::unique_ptr<NQLHardwareNode>> mChildren;
  std::string mItemName;
  std::optional<std::string> mDisplayName;
  std::string mItemCatagory = "None";
  std::optional<std::string> mItemSubType;
  int mItemInUse = 0;
  std::string mItemEnabled;
  std::string mDeviceName;
  std::optional<std::string> mItemInterfaceKey;
  int mCatagoryMode = 0;
  NQLHardwareNode* mParentNode = nullptr;
  bool mVisible = true;
  bool mAttached = false;
  DeviceController* mDeviceController = nullptr;
  bool mIgnoreConnections = false;
};

}  // namespace devices
