#include "wimax/WiMAX_Base_Station.h"

#include <cstring>

#include <fmt/format.h>

#include "wimax/WiMAX_Message.h"

namespace wimax {

_BSINFO BSINFO_Read(const uint8_t* data) {
  _BSINFO r{};
  std::memcpy(r.aucBSID, data, 8);
  uint32_t u = 0;
  WM_ReadU32(data, kBSInfoSize, 8, r.u32PreambleIndex);
  WM_ReadU32(data, kBSInfoSize, 12, r.u32CenterFrequency);
  WM_ReadU32(data, kBSInfoSize, 16, r.u32Bandwidth);
  WM_ReadU32(data, kBSInfoSize, 20, u);
  r.s32RelativeSignalStrength = static_cast<int32_t>(u);
  WM_ReadU32(data, kBSInfoSize, 24, u);
  r.s32CINR = static_cast<int32_t>(u);
  WM_ReadU32(data, kBSInfoSize, 28, r.u32DcdChangeCount);
  WM_ReadU32(data, kBSInfoSize, 32, r.u32NspChangeCount);
  return r;
}

void BSINFO_Write(const _BSINFO& record, uint8_t* out) {
  std::memcpy(out, record.aucBSID, 8);
  WM_PutU32(out, 8, record.u32PreambleIndex);
  WM_PutU32(out, 12, record.u32CenterFrequency);
  WM_PutU32(out, 16, record.u32Bandwidth);
  WM_PutU32(out, 20, static_cast<uint32_t>(record.s32RelativeSignalStrength));
  WM_PutU32(out, 24, static_cast<uint32_t>(record.s32CINR));
  WM_PutU32(out, 28, record.u32DcdChangeCount);
  WM_PutU32(out, 32, record.u32NspChangeCount);
}

uint32_t BSINFO_NAPID(const _BSINFO& record) {
  return (static_cast<uint32_t>(record.aucBSID[2]) << 16) | (static_cast<uint32_t>(record.aucBSID[3]) << 8) |
         record.aucBSID[4];
}

std::string BSINFO_NAPIDText(const _BSINFO& record) { return fmt::format("{:06X}", BSINFO_NAPID(record)); }

std::string BSINFO_BSIDText(const _BSINFO& record) {
  std::string s;
  for (uint8_t b : record.aucBSID) s += fmt::format("{:02X}", b);
  return s;
}

int BSIDStrengthCompare(const void* a, const void* b) {
  int32_t ca = 0;
  int32_t cb = 0;
  WM_ReadS32(static_cast<const uint8_t*>(a), kBSInfoSize, kBSInfoCinrOffset, ca);
  WM_ReadS32(static_cast<const uint8_t*>(b), kBSInfoSize, kBSInfoCinrOffset, cb);
  if (ca > cb) return -1;
  if (ca < cb) return 1;
  return 0;
}

fnd::Value WiMAX_Base_Station_Info(const _BSINFO& record) {
  fnd::Value d = fnd::Value::Dictionary{};
  d.set(kBaseStationID, BSINFO_BSIDText(record));
  d.set(kPreambleIndex, static_cast<int64_t>(record.u32PreambleIndex));
  d.set(kCenterFrequency, static_cast<double>(static_cast<float>(record.u32CenterFrequency / 1000.0)));
  d.set(kBandwidth, static_cast<int64_t>(static_cast<int32_t>(record.u32Bandwidth)));
  d.set(kRSS, static_cast<int64_t>(record.s32RelativeSignalStrength));
  d.set(kCINR, static_cast<int64_t>(record.s32CINR));
  d.set(kDCDChangeCount, static_cast<int64_t>(record.u32DcdChangeCount));
  d.set(kNSPChangeCount, static_cast<int64_t>(record.u32NspChangeCount));
  d.set(kNAPID, static_cast<int64_t>(BSINFO_NAPID(record)));
  return d;
}

}  // namespace wimax
