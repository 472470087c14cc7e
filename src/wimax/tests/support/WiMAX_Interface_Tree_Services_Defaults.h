#pragma once
// Test base: WiMAX_Interface_Tree_Services with the harmless answer of every operation (no nodes), so that a test
// double overrides only what its test looks at. The program's implementers answer every operation
// themselves.

#include "devices/WiMAX_Interface_Tree_Services.h"

namespace wimax {

class WiMAX_Interface_Tree_Services_Defaults : public devices::WiMAX_Interface_Tree_Services {
 public:
  std::vector<devices::HardwareNodeServices*> nodesInCatagory(const std::string& catagory) override { return {}; }
};

}  // namespace wimax
