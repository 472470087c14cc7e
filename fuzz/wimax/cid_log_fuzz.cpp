// The carrier scanner's CID log: a CID-tracking message of the chip (type 41) handed to
// `WiMAXScannerOSTRO::handleCIDTrackingCallback`, whose "info" answers carry the log that
// `processCIDLog` parses, then the congestion judgement (`isBSCongested`) over what was collected,
// with the station's frame ratio and bandwidth and the feature file's thresholds from the input.
//
// Input: frame ratio (4 bytes LE), bandwidth in kHz (4 bytes LE), free-slot, top-user and
// top-user-allocation thresholds (1 byte each), then the message (type, subtype, payload).
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "wimax/WiMAXScannerOSTRO.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (fuzzsupport::quietSyslog(), true);
  (void)ready;
  if (size < 11) return 0;
  auto u32 = [&](size_t at) {
    return static_cast<uint32_t>(data[at]) | static_cast<uint32_t>(data[at + 1]) << 8 |
           static_cast<uint32_t>(data[at + 2]) << 16 | static_cast<uint32_t>(data[at + 3]) << 24;
  };
  const uint32_t frameRatio = u32(0);
  const uint32_t bandwidth = u32(4);
  wimax::WiMAXScannerOSTRO scanner;
  wimax::WiMAXScannerOSTRO::Thresholds t = scanner.thresholds();
  t.freeSlot = data[8];
  t.topUser = data[9];
  t.topUserAlloc = data[10];
  t.congestionType = 1;
  scanner.setThresholds(t);
  const fnd::Bytes message(data + 11, data + size);
  scanner.handleCIDTrackingCallback(message);
  (void)scanner.isBSCongested(scanner.cidLogs(), frameRatio, scanner.frameCount(), bandwidth);
  return 0;
}
