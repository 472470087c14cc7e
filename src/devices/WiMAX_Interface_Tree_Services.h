#pragma once
// What the WiMAX connect road asks of the network-interface tree beyond
// devices::HardwareDataSourceServices: the nodes of one category, to find the leftover services of
// the modem's interface (`findDuplicateNodes:`). A tree offers it by implementing this interface
// next to HardwareDataSourceServices; the controller finds it with a cast. Without it no leftovers
// are found.
//
// Main thread only.

#include <string>
#include <vector>

namespace devices {

class HardwareNodeServices;

class WiMAX_Interface_Tree_Services {
 public:
  virtual ~WiMAX_Interface_Tree_Services() = default;
  // The nodes of the category ("Other", "WiMAX", ...), in the tree's order; owned by the tree.
  virtual std::vector<HardwareNodeServices*> nodesInCatagory(const std::string& catagory) = 0;
};

}  // namespace devices
