#pragma once
// Test base: Device_Manager_Tree with the harmless answer of every operation (status 0, nothing to connect, no valid connection), so that a test
// double overrides only what its test looks at. The program's implementers answer every operation
// themselves.

#include "devices/Device_Manager_Tree.h"

namespace devices {

class Device_Manager_Tree_Defaults : public Device_Manager_Tree {
 public:
  void interfaceChanged(const std::optional<std::string>& key, bool checkForConnect) override {}
  int getInterfaceStatus(const std::string& catagory) override { return 0; }
  bool shouldBeConnectedTo(const std::string& catagory) override { return false; }
  bool anyValidConnectionCheckingCurrentTechnology(bool checkCurrentTechnology, bool checkDisabledInterfaces) override { return false; }
};

}  // namespace devices
