// Keyed archives through fnd::KeyedArchive::unarchiveObjectWithData, as the settings and the
// profiles read them; a decoded object is archived again.
#include <cstddef>
#include <cstdint>

#include "foundation/KeyedArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fnd::Bytes bytes(data, data + size);
  fnd::Value value;
  if (!fnd::KeyedArchive::unarchiveObjectWithData(bytes, value)) return 0;
  if (value.isNull()) return 0;
  fnd::Bytes again;
  (void)fnd::KeyedArchive::archivedDataWithRootObject(value, again);
  return 0;
}
