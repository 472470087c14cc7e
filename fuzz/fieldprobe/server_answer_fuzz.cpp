// The diagnostics server's answer document: the bytes arrive through the HTTP body callback
// (xmlUrlReader) in pieces and xmlExtractServerData reads the polling interval from them.
//
// Input: byte 0 is the size of the pieces (1-256), the rest the body.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fieldprobe/log.h"
#include "fieldprobe/xml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    logCreate("fuzz", 0);
    return true;
  }();
  (void)ready;
  if (size < 1) return 0;
  const size_t piece = static_cast<size_t>(data[0]) + 1;
  xmlReset();
  xmlData.serverInterval = 0;
  size_t at = 1;
  while (at < size) {
    size_t n = size - at < piece ? size - at : piece;
    std::vector<uint8_t> chunk(data + at, data + at + n);
    size_t taken = xmlUrlReader(chunk.data(), 1, n, &xmlData);
    if (taken > n || xmlData.answerLength >= XML_BUFFER_SIZE) __builtin_trap();
    at += n;
  }
  (void)xmlExtractServerData();
  return 0;
}
