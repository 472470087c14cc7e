/*
 * Builds attribute-value pairs from raw data, RAS attributes or received bytes, and writes them
 * back in padded wire form. Each object owns a heap copy of its data, freed by the destructor. A
 * pair parsed from the wire stores its whole length, header included, a built one only its data
 * length, so ExportToTtlsAvpBuffer and GetData first derive the data size from fromWire.
 */
#include "authcore/TtlsAvp.h"

#include <cstdlib>
#include <cstring>

#include "authcore/ByteOrder.h"
#include "authcore/RasEapRecords.h"

namespace {
uint32_t HeaderLength(uint8_t flags) { return (flags & kTtlsAvpFlagVendor) ? 12 : 8; }
}  // namespace

TtlsAvp::TtlsAvp(uint32_t code_, uint8_t flags_, uint32_t vendor_, const uint8_t *data_,
                 uint32_t length_)
    : code(code_), flags(flags_), vendor(vendor_) {
  // Asks for at least one byte so that an empty value still has a non-null pointer; the export
  // refuses pairs whose data is null.
  data = static_cast<uint8_t *>(malloc(length_ ? length_ : 1));
  if (!data) return;
  if (length_ && data_) memcpy(data, data_, length_);
  length = data_ || !length_ ? length_ : 0;
}

TtlsAvp::TtlsAvp(const RAS_AUTH_ATTRIBUTE *attribute) {
  if (!attribute) return;
  const auto *value = static_cast<const uint8_t *>(attribute->Value);
  if (attribute->raaType == raatVendorSpecific) {
    // vendor id (4), vendor type (1), vendor length counting its two header bytes (1), data.
    if (!value || attribute->dwLength < 6) return;
    uint32_t subLength = value[5];
    // The first test keeps subLength - 2 from wrapping. With dwLength 10 and value[5] = 6, four
    // bytes are copied; a length byte of 7 is refused.
    if (subLength < 2 || subLength - 2 > attribute->dwLength - 6) return;
    code = value[4];
    flags = kTtlsAvpFlagVendor;
    vendor = byteorder::GetBe32(value);
    uint32_t n = subLength - 2;
    data = static_cast<uint8_t *>(malloc(n ? n : 1));
    if (!data) return;
    if (n) memcpy(data, value + 6, n);
    length = n;
    return;
  }
  code = attribute->raaType;
  data = static_cast<uint8_t *>(malloc(attribute->dwLength ? attribute->dwLength : 1));
  if (!data) return;
  if (attribute->dwLength && value) memcpy(data, value, attribute->dwLength);
  length = value ? attribute->dwLength : 0;
}

TtlsAvp::TtlsAvp(const uint8_t *buffer, uint32_t *available) {
  if (!buffer || !available || *available < 8) return;
  uint32_t avpLength = static_cast<uint32_t>(buffer[5]) << 16 |
                       static_cast<uint32_t>(buffer[6]) << 8 | buffer[7];
  uint8_t f = buffer[4];
  if (avpLength < HeaderLength(f)) return;
  // The padding must be available too: a vendor pair of length 17 has 5 data bytes and needs 20
  // bytes.
  uint32_t padded = (avpLength + 3) & ~3u;
  if (padded < avpLength || padded > *available) return;
  uint32_t header = HeaderLength(f);
  uint32_t n = avpLength - header;
  data = static_cast<uint8_t *>(malloc(n ? n : 1));
  if (!data) return;
  if (n) memcpy(data, buffer + header, n);
  // Members are set only once nothing can fail, so a rejected pair keeps its zero defaults.
  code = byteorder::GetBe32(buffer);
  flags = f;
  vendor = (f & kTtlsAvpFlagVendor) ? byteorder::GetBe32(buffer + 8) : 0;
  length = avpLength;
  fromWire = true;
  *available = padded;
}

TtlsAvp::~TtlsAvp() { free(data); }

int TtlsAvp::ExportToTtlsAvpBuffer(uint8_t *buffer, uint32_t *written) const {
  if (!buffer || !written || !data) return 0;
  uint32_t header = HeaderLength(flags);
  uint32_t n = fromWire ? length - header : length;
  uint32_t avpLength = n + header;
  byteorder::PutBe32(buffer, code);
  buffer[4] = flags;
  buffer[5] = static_cast<uint8_t>(avpLength >> 16);
  buffer[6] = static_cast<uint8_t>(avpLength >> 8);
  buffer[7] = static_cast<uint8_t>(avpLength);
  if (flags & kTtlsAvpFlagVendor) byteorder::PutBe32(buffer + 8, vendor);
  if (n) memcpy(buffer + header, data, n);
  // Length 13 gets 3 zero bytes, length 16 none; the length field leaves padding out.
  uint32_t padding = (4 - avpLength % 4) % 4;
  memset(buffer + avpLength, 0, padding);
  *written = avpLength + padding;
  return 1;
}

// Covers a 12-byte vendor header and up to 3 padding bytes.
uint32_t TtlsAvp::TtlsAvpBufferMaxLength() const { return length + 15; }

int TtlsAvp::GetData(uint8_t *buffer, uint32_t *outLength) const {
  if (!outLength) return 0;
  uint32_t header = HeaderLength(flags);
  uint32_t n = fromWire ? (length >= header ? length - header : 0) : length;
  if (!buffer) {
    *outLength = n;
    return 1;
  }
  if (*outLength < n) return 0;
  if (n) memcpy(buffer, data, n);
  *outLength = n;
  return 1;
}
