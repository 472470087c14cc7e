#pragma once
// The network-interface tree (`NQLHardwareDataSource`) as the device manager asks it: re-reading
// the interfaces, a category's status, whether a category should be connected and whether another
// valid connection exists. sharedHardwareDataSource() answers the shared tree in this form; tests
// hand the manager a tree of their own.
//
// Main thread only.

#include <optional>
#include <string>

namespace devices {

class Device_Manager_Tree {
 public:
  virtual ~Device_Manager_Tree() = default;

  // `interfaceChanged:checkForConnect:` (`interfaceChanged:` is the same with YES).
  virtual void interfaceChanged(const std::optional<std::string>& key, bool checkForConnect) = 0;
  // `getInterfaceStatus:`: 0 none, 1 disabled, 2 locked, 3 searching, 5 enabled, 6 changing,
  // 7 connected.
  virtual int getInterfaceStatus(const std::string& catagory) = 0;
  virtual bool shouldBeConnectedTo(const std::string& catagory) = 0;
  virtual bool anyValidConnectionCheckingCurrentTechnology(bool checkCurrentTechnology, bool checkDisabledInterfaces) = 0;

  // The shared tree (made on first use) in this form.
  static Device_Manager_Tree& sharedHardwareDataSource();
};

}  // namespace devices
