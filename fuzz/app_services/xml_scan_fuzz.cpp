// XML_Scan, the application's reader of feature, carrier and content XML, through tree_With_Data
// and the navigation its callers use.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app_services/XML_Scan.h"

namespace {

void visit(const app::XML_Scan::Ref& scan, int depth) {
  if (!scan || depth > 64) return;
  (void)scan->name();
  (void)scan->type();
  (void)scan->attributes();
  (void)scan->attributeNamed("name");
  (void)scan->description();
  (void)scan->childNamed("feature");
  (void)scan->childNamed_withAttribute("feature", "name", "value");
  int n = scan->count();
  for (int i = 0; i < n && i < 64; ++i) visit(scan->childAtIndex(i), depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fnd::Bytes bytes(data, data + size);
  app::XML_Scan::Ref scan = app::XML_Scan::tree_With_Data(bytes);
  if (!scan) return 0;
  visit(scan, 0);
  (void)scan->descendentNamed("carrier");
  (void)scan->xml();
  if (auto first = scan->GetFirstChild()) (void)first->parent();
  return 0;
}
