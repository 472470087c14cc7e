// The WiMAX chip's answers as its API hands them to fieldprobe's callback (BCMCallback), then
// decoded the way a finished collection decodes them (signal-strength info, temperature, the
// multiple-MIB statistics table) and written into a report.
//
// Input: messages, each a 2-byte big-endian size and the message (type, subtype, payload).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "fieldprobe/cfg.h"
#include "fieldprobe/log.h"
#include "fieldprobe/wmx.h"
#include "fieldprobe/xml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    logCreate("fuzz", 0);
    logSetLogPath((fuzzsupport::scratchFolder() + "/fieldprobe.log").c_str());
    return true;
  }();
  (void)ready;
  if (wmxCreate(1) != 0) return 0;
  size_t at = 0;
  while (size - at >= 2) {
    size_t n = static_cast<size_t>(data[at]) << 8 | data[at + 1];
    at += 2;
    if (n > size - at) n = size - at;
    std::vector<uint8_t> message(data + at, data + at + n);
    at += n;
    BCMCallback(&gCfgParams, message.empty() ? nullptr : message.data(), static_cast<uint32_t>(message.size()));
  }
  svcLock(&gRadioData.mutex);
  wmxReadSSInfo();
  wmxReadTemp();
  wmxReadStats();
  char text[512];
  wmxGet_Scanned_Base_Stations(text, sizeof text);
  wmxGet_HARQRetTX(text, sizeof text);
  wmxGet_HARQRetRX(text, sizeof text);
  (void)wmxGet_Operational_Mode();
  svcUnlock(&gRadioData.mutex);
  xmlReset();
  xmlExtractRadioDataSmall();
  wmxFlushEvents();
  wmxDestroy();
  return 0;
}
