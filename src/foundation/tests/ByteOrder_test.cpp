// Byte-order helpers: each width and order against its byte layout, high bits included, reads
// from unaligned addresses and values wider than the field.
#include "foundation/ByteOrder.h"
#include "foundation/Bytes.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using fnd::Bytes;

namespace {

// One signature for all widths lets the tests loop over the helpers; std::function converts values
// to and from each helper's own types.
struct Field {
  const char* name;
  size_t width;
  std::function<uint64_t(const uint8_t*)> get;
  std::function<void(uint8_t*, uint64_t)> put;
};

const std::vector<Field>& fields() {
  // Built once and kept, so references returned by field() stay valid.
  static const std::vector<Field> all = {
      {"BE16", 2, fnd::getBE16, fnd::putBE16}, {"BE24", 3, fnd::getBE24, fnd::putBE24},
      {"BE32", 4, fnd::getBE32, fnd::putBE32}, {"BE64", 8, fnd::getBE64, fnd::putBE64},
      {"LE16", 2, fnd::getLE16, fnd::putLE16}, {"LE24", 3, fnd::getLE24, fnd::putLE24},
      {"LE32", 4, fnd::getLE32, fnd::putLE32}, {"LE64", 8, fnd::getLE64, fnd::putLE64},
  };
  return all;
}

const Field& field(const std::string& name) {
  for (const auto& f : fields())
    if (name == f.name) return f;
  // A misspelt name in a case table fails the test instead of skipping the case.
  throw std::runtime_error("no field " + name);
}

}  // namespace

TEST(ByteOrderHelpers, EachFieldHasItsLayout) {
  struct Case {
    const char* field;
    uint64_t value;
    Bytes bytes;
  } cases[] = {
      {"BE16", 0x1234, {0x12, 0x34}},
      {"BE16", 0xFF80, {0xFF, 0x80}},
      {"BE24", 0x0A0B0C, {0x0A, 0x0B, 0x0C}},
      {"BE24", 0xFFFFFF, {0xFF, 0xFF, 0xFF}},
      {"BE32", 0x00000137, {0x00, 0x00, 0x01, 0x37}},
      {"BE32", 0xDEADBEEF, {0xDE, 0xAD, 0xBE, 0xEF}},
      {"BE64", 0x0102030405060708ull, {1, 2, 3, 4, 5, 6, 7, 8}},
      {"BE64", 0xF000000000000001ull, {0xF0, 0, 0, 0, 0, 0, 0, 0x01}},
      {"LE16", 0x1234, {0x34, 0x12}},
      {"LE16", 0x80FF, {0xFF, 0x80}},
      {"LE24", 0x0A0B0C, {0x0C, 0x0B, 0x0A}},
      {"LE32", 0xDEADBEEF, {0xEF, 0xBE, 0xAD, 0xDE}},
      {"LE32", 0x80000000, {0, 0, 0, 0x80}},
      {"LE64", 0x0102030405060708ull, {8, 7, 6, 5, 4, 3, 2, 1}},
      {"LE64", 0xF000000000000001ull, {0x01, 0, 0, 0, 0, 0, 0, 0xF0}},
  };
  for (const auto& c : cases) {
    const Field& f = field(c.field);
    ASSERT_EQ(c.bytes.size(), f.width) << c.field;
    // One byte of slack on each side: the field is read unaligned and nothing around it is touched.
    Bytes buffer(f.width + 2, 0xA5);
    f.put(buffer.data() + 1, c.value);
    EXPECT_EQ(Bytes(buffer.begin() + 1, buffer.end() - 1), c.bytes) << c.field;
    EXPECT_EQ(buffer.front(), 0xA5) << c.field;
    EXPECT_EQ(buffer.back(), 0xA5) << c.field;
    // Compared in 64 bits, so a getter that extended the sign would fail: 0xFF80 would come back
    // as 0xFFFFFFFFFFFFFF80.
    EXPECT_EQ(f.get(buffer.data() + 1), c.value) << c.field;
  }
}

TEST(ByteOrderHelpers, WiderValuesKeepTheirLowBytes) {
  for (const auto& f : fields()) {
    Bytes buffer(f.width);
    f.put(buffer.data(), 0x1122334455667788ull);
    // Shifting a 64-bit value by 64 is undefined, so width 8 has its own branch. For width 3 the
    // mask is 0xFFFFFF, which leaves 0x667788 of the value.
    const uint64_t mask = f.width == 8 ? ~0ull : (1ull << (8 * f.width)) - 1;
    EXPECT_EQ(f.get(buffer.data()), 0x1122334455667788ull & mask) << f.name;
  }
}

TEST(ByteOrderHelpers, AppendersAddToTheEnd) {
  // The byte already there must stay in front. The values are chosen so that the appended bytes
  // count up from 1: the little-endian 0x0B0A adds 0x0A, then 0x0B.
  Bytes out = {0x99};
  fnd::appendBE16(out, 0x0102);
  fnd::appendBE24(out, 0x030405);
  fnd::appendBE32(out, 0x06070809);
  fnd::appendLE16(out, 0x0B0A);
  fnd::appendLE32(out, 0x0F0E0D0C);
  EXPECT_EQ(out, (Bytes{0x99, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F}));
}
