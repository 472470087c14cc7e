// The diagnostic port's receive side as the reader thread runs it: the bytes of successive reads
// through Diag_Frame_Decoder, every intact frame through Process_Diag_Response.
//
// Input: byte 0 picks the card identity; then chunks, each one byte of size (1-256) and the bytes.
#include <cstddef>
#include <cstdint>

#include "ModemkitFuzzSupport.h"
#include "modemkit/Diag_Dispatcher.h"
#include "modemkit/Diag_Frame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  modemkitfuzz::setCardIdentity(data[0]);
  modemkit::Diag_Frame_Decoder decoder(modemkit::kAssemblySize);
  size_t at = 1;
  while (at < size) {
    size_t n = static_cast<size_t>(data[at]) + 1;
    ++at;
    if (n > size - at) n = size - at;
    decoder.feed(data + at, n, [](const uint8_t* payload, size_t length) {
      if (length == 0 || length > modemkit::kAssemblySize) __builtin_trap();
      Process_Diag_Response(payload, static_cast<uint32_t>(length));
    });
    at += n;
    if (decoder.pending() > modemkit::kAssemblySize) __builtin_trap();
  }
  return 0;
}
