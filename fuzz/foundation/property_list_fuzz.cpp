// Property lists (XML and binary) through fnd::plist::parse, the reader every settings, registry and
// helper-channel file goes through; what it accepts is written back in both formats.
#include <cstddef>
#include <cstdint>

#include "foundation/PropertyList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fnd::Bytes bytes(data, data + size);
  fnd::Value value;
  fnd::plist::Format format = fnd::plist::Format::Xml;
  if (!fnd::plist::parse(bytes, value, {}, &format)) return 0;
  fnd::Bytes out;
  (void)fnd::plist::serialize(value, fnd::plist::Format::Xml, out);
  (void)fnd::plist::serialize(value, fnd::plist::Format::Binary, out);
  return 0;
}
