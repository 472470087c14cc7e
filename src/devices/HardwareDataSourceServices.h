#pragma once
// The computer's network-interface tree (`NQLHardwareDataSource` `sharedHardwareDataSource`) as a
// device controller sees it. The tree registers itself with setShared() when it is made; shared()
// answers nullptr before, and the controller then finds no node.
//
// Main thread only.

#include <atomic>
#include <optional>
#include <string>

#include "foundation/Value.h"

namespace devices {

class HardwareNodeServices;
class DeviceController;

class HardwareDataSourceServices {
 public:
  virtual ~HardwareDataSourceServices() = default;

  // `interfaceChanged:` with a key or nil: re-reads the interfaces of the tree.
  virtual void interfaceChanged(const std::optional<std::string>& key) = 0;
  // `getNodeForInterfaceKey:inCatagory:`, `getNodeForName:inCatagory:`: the node or nullptr.
  virtual HardwareNodeServices* getNodeForInterfaceKey(const std::string& key, const std::string& catagory) = 0;
  virtual HardwareNodeServices* getNodeForName(const std::string& name, const std::string& catagory) = 0;
  // `addNode:` with an `Interface_Node_Dictionary`.
  virtual void addNode(const fnd::Value& node) = 0;
  // >>> added with the interface tree: `addNode:` of a dictionary whose "Device Controller" is
  // `controller` (a property-list value cannot hold the controller itself).
  virtual void addNode(const fnd::Value& node, DeviceController* controller) = 0;
  // <<<

  static HardwareDataSourceServices* shared() { return instance().load(std::memory_order_acquire); }
  static void setShared(HardwareDataSourceServices* tree) { instance().store(tree, std::memory_order_release); }

 private:
  static std::atomic<HardwareDataSourceServices*>& instance() {
    static std::atomic<HardwareDataSourceServices*> the{nullptr};
    return the;
  }
};

}  // namespace devices
