// The SMS transport-layer codec on both of its outside inputs. Byte 0 bit 0 clear: a message the
// host hands to SendSMS, decoded by wms_ts_decode_CDMA_tl into the 512-byte work area; bit 0 set:
// a message record as the card's store returns it, encoded by wms_ts_encode_CDMA_tl as GetSMS
// does. Byte 1 gives the room of the encoded output.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "modemkit/WMS_Codec.h"

namespace {
constexpr size_t kWorkArea = 512;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const bool fromCard = data[0] & 1;
  const uint32_t room = 16u + 4u * data[1];
  data += 2;
  size -= 2;
  std::unique_ptr<uint8_t[]> area(new uint8_t[kWorkArea]());
  uint32_t recordSize = 0;
  if (fromCard) {
    if (size > kWorkArea || size < kWMSRecordHead) return 0;
    std::memcpy(area.get(), data, size);
    recordSize = static_cast<uint32_t>(size);
  } else {
    std::vector<uint8_t> bytes(data, data + size);
    if (wms_ts_decode_CDMA_tl(bytes.data(), static_cast<uint32_t>(bytes.size()),
                              reinterpret_cast<WMS_TS_Record*>(area.get()), kWorkArea, &recordSize) != kMKSuccess)
      return 0;
    if (recordSize > kWorkArea) __builtin_trap();
  }
  std::vector<uint8_t> out(room);
  uint32_t count = 0;
  Modemkit_Status st = wms_ts_encode_CDMA_tl(reinterpret_cast<const WMS_TS_Record*>(area.get()), recordSize, room,
                                             out.data(), &count);
  if (st == kMKSuccess && count > room) __builtin_trap();
  return 0;
}
