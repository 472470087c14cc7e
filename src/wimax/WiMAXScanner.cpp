/*
 * Supplies the default hand-over to the main thread for scanner owners, and makes a new scanner
 * from its class name, or null when the name is unknown.
 */
#include "wimax/WiMAXScanner.h"

#include "foundation/Thread.h"
#include "wimax/WiMAXScannerDefault.h"
#include "wimax/WiMAXScannerOSTRO.h"

namespace wimax {

void WiMAXScannerOwner::performOnOwnerThread(std::function<void()> fn) {
  fnd::Thread::performOnMainThread(std::move(fn));
}

std::shared_ptr<WiMAXScanner> WiMAXScanner_Make(const std::string& className) {
  if (className == "WiMAXScannerDefault") return std::make_shared<WiMAXScannerDefault>();
  if (className == "WiMAXScannerOSTRO") return std::make_shared<WiMAXScannerOSTRO>();
  return nullptr;
}

}  // namespace wimax
