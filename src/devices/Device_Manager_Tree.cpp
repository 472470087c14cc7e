/*
 * Adapts the shared NQLHardwareDataSource to the Device_Manager_Tree interface; each operation
 * fetches the shared object anew and passes arguments and answer through unchanged, so the adapter
 * holds no state.
 */
#include "devices/Device_Manager_Tree.h"

#include "devices/NQLHardwareDataSource.h"

namespace devices {
namespace {

// The shared NQLHardwareDataSource, asked through its own operations.
class Shared_Tree : public Device_Manager_Tree {
 public:
  void interfaceChanged(const std::optional<std::string>& key, bool checkForConnect) override {
    NQLHardwareDataSource::sharedHardwareDataSource().interfaceChanged(key, checkForConnect);
  }
  int getInterfaceStatus(const std::string& catagory) override {
    return NQLHardwareDataSource::sharedHardwareDataSource().getInterfaceStatus(catagory);
  }
  bool shouldBeConnectedTo(const std::string& catagory) override {
    return NQLHardwareDataSource::sharedHardwareDataSource().shouldBeConnectedTo(catagory);
  }
  bool anyValidConnectionCheckingCurrentTechnology(bool checkCurrentTechnology, bool checkDisabledInterfaces) override {
    return NQLHardwareDataSource::sharedHardwareDataSource().anyValidConnectionCheckingCurrentTechnology(
        checkCurrentTechnology, checkDisabledInterfaces);
  }
};

}  // namespace

Device_Manager_Tree& Device_Manager_Tree::sharedHardwareDataSource() {
  // Made once at the first call, which C++ guarantees for a static local, and never deleted, so
  // the reference stays valid even during static destruction at exit.
  static Shared_Tree* tree = new Shared_Tree;
  return *tree;
}

}  // namespace devices
