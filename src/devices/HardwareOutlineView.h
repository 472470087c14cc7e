#pragma once
// The outline view the network-interface tree shows itself in (the settings dialog's list of
// interfaces): what the tree tells it. The dialog implements it; the tree does not own it.

namespace devices {

class HardwareOutlineView {
 public:
  virtual ~HardwareOutlineView() = default;
  virtual void reloadData() = 0;
  // Expands every row.
  virtual void expandAll() = 0;
};

}  // namespace devices
