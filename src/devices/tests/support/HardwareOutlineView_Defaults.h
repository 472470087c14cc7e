#pragma once
// Test base: HardwareOutlineView with the harmless answer of every operation (nothing shown), so that a test
// double overrides only what its test looks at. The program's implementers answer every operation
// themselves.

#include "devices/HardwareOutlineView.h"

namespace devices {

class HardwareOutlineView_Defaults : public HardwareOutlineView {
 public:
  void reloadData() override {}
  void expandAll() override {}
};

}  // namespace devices
