#pragma once
// Test base: HardwareDataSourceServices with the harmless answer of every operation (no nodes, nothing re-read or added), so that a test
// double overrides only what its test looks at. The program's implementers answer every operation
// themselves.

#include "devices/HardwareDataSourceServices.h"

namespace devices {

class HardwareDataSourceServices_Defaults : public HardwareDataSourceServices {
 public:
  void interfaceChanged(const std::optional<std::string>& key) override {}
  HardwareNodeServices* getNodeForInterfaceKey(const std::string& key, const std::string& catagory) override { return nullptr; }
  HardwareNodeServices* getNodeForName(const std::string& name, const std::string& catagory) override { return nullptr; }
  void addNode(const fnd::Value& node) override {}
  void addNode(const fnd::Value& node, DeviceController* controller) override { addNode(node); }
};

}  // namespace devices
