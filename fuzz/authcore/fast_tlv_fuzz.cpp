// EAP-FAST TLVs read from the wire (BufferToTLV of each TLV class) and written back, over a TLV
// list as a phase-2 message holds it. Byte 0 picks the class tried first.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "authcore/EapFastTlv.h"
#include "authcore/Log.h"

namespace {

// Walks the input as a run of TLVs. At each position it tries the classes in turn until one
// accepts the bytes, writes that TLV back out, exercises the payload or MAC code if the class has
// it, and moves on by the length the reader reported. It stops at the end or where no class
// accepts.
void Quiet(const char *) {}

std::unique_ptr<GenericTLV> Make(unsigned which) {
  // The remainder wraps the choice, so seven successive numbers try every class once: a start of 5
  // gives 5, 6, 0, 1, 2, 3, 4.
  switch (which % 7) {
    case 0: return std::make_unique<ResultTLV>();
    case 1: return std::make_unique<NakTLV>();
    case 2: return std::make_unique<PayloadTLV>();
    case 3: return std::make_unique<IntermediateResultTLV>();
    case 4: return std::make_unique<PacTLV>();
    case 5: return std::make_unique<CryptoBindingTLV>();
    default: return std::make_unique<RequestActionTLV>();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  gSupplicantLog = &Quiet;
  if (size < 1) return 0;
  unsigned first = data[0];
  std::vector<uint8_t> bytes(data + 1, data + size);
  const auto total = static_cast<uint32_t>(bytes.size());
  uint32_t at = 0;
  while (at < total) {
    bool read = false;
    for (unsigned k = 0; k < 7 && !read; ++k) {
      std::unique_ptr<GenericTLV> tlv = Make(first + k);
      uint32_t available = total - at;
      // The length goes in as the bytes left and comes back as the bytes used. Both it and the
      // object are new for each try, so a refused read leaves nothing behind.
      if (!tlv->BufferToTLV(bytes.data() + at, &available)) continue;
      // Zero would keep the loop at the same place forever, and more than was left would carry it
      // past the end.
      if (available == 0 || available > total - at) __builtin_trap();
      // Sized exactly as the TLV claims, so a sanitizer can catch a longer write.
      std::vector<uint8_t> out(tlv->TLVBufferSize());
      (void)tlv->TLVToBuffer(out.data(), static_cast<uint32_t>(out.size()));
      if (auto *payload = dynamic_cast<PayloadTLV *>(tlv.get())) {
        std::vector<uint8_t> copy(payload->PayloadLength());
        (void)payload->GetPayload(copy.data(), static_cast<uint32_t>(copy.size()));
      }
      if (auto *binding = dynamic_cast<CryptoBindingTLV *>(tlv.get())) {
        static const uint8_t key[20] = {1, 2, 3};
        (void)binding->VerifyMAC(key);
      }
      at += available;
      read = true;
    }
    // Without an accepted TLV the position has not moved, and another round would repeat the same
    // tries.
    if (!read) break;
  }
  return 0;
}
