// The library's byte-order helpers against their byte layouts, read and written unaligned.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "authcore/ByteOrder.h"

using Bytes = std::vector<uint8_t>;

// Each row is checked in both directions: the written bytes are compared with the listed ones
// before the value is read back, so a put and get that shared the same wrong order would still
// fail.
TEST(CoreByteOrder, FieldsHaveTheirLayouts) {
  struct Case {
    const char *field;
    std::function<uint64_t(const uint8_t *)> get;  // null: write-only field
    std::function<void(uint8_t *, uint64_t)> put;
    uint64_t value;
    Bytes bytes;
  } cases[] = {
      {"Be16", byteorder::GetBe16, byteorder::PutBe16, 0x8001, {0x80, 0x01}},
      {"Be24", byteorder::GetBe24, byteorder::PutBe24, 0xFEDCBA, {0xFE, 0xDC, 0xBA}},
      {"Be32", byteorder::GetBe32, byteorder::PutBe32, 0x00000137, {0x00, 0x00, 0x01, 0x37}},
      {"Le32", byteorder::GetLe32, byteorder::PutLe32, 0x80402010, {0x10, 0x20, 0x40, 0x80}},
      {"Le16", nullptr, byteorder::PutLe16, 0x0204, {0x04, 0x02}},
      {"Be16 of a wider value", byteorder::GetBe16, byteorder::PutBe16, 0x12345678, {0x56, 0x78}},
  };
  for (const auto &c : cases) {
    // The field starts at offset 1, an odd address, with one 0xEE guard byte before and after it.
    // A write that is too wide or misplaced changes a guard.
    Bytes buffer(c.bytes.size() + 2, 0xEE);
    c.put(buffer.data() + 1, c.value);
    EXPECT_EQ(Bytes(buffer.begin() + 1, buffer.end() - 1), c.bytes) << c.field;
    EXPECT_EQ(buffer.front(), 0xEE) << c.field;
    EXPECT_EQ(buffer.back(), 0xEE) << c.field;
    // For the two-byte row the mask is 0xFFFF, so 0x12345678 must read back as 0x5678. The shift
    // stays below 64 because the widest row has four bytes.
    const uint64_t mask = (uint64_t(1) << (8 * c.bytes.size())) - 1;
    if (c.get) EXPECT_EQ(c.get(buffer.data() + 1), c.value & mask) << c.field;
  }
  // The leading 0xAA shows that the append helpers add at the end and keep what is already there.
  Bytes out = {0xAA};
  byteorder::AppendBe16(out, 0x0102);
  byteorder::AppendBe24(out, 0x030405);
  EXPECT_EQ(out, (Bytes{0xAA, 1, 2, 3, 4, 5}));
}
