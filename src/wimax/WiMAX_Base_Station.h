#pragma once
// The chip's base-station search record (`_BSINFO`), its order by strength (`BSIDStrengthCompare`)
// and the base-station dictionary made from it (`WiMAX_Base_Station_Info`).

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/Value.h"

namespace wimax {

// One search result record, 36 bytes, little-endian as the chip delivers it.
struct _BSINFO {
  uint8_t aucBSID[8];  // bytes 2..7: the 48-bit base-station ID; bytes 2..4 its NAP ID
  uint32_t u32PreambleIndex;
  uint32_t u32CenterFrequency;  // kHz
  uint32_t u32Bandwidth;        // kHz
  int32_t s32RelativeSignalStrength;  // dBm
  int32_t s32CINR;                    // dB
  uint32_t u32DcdChangeCount;
  uint32_t u32NspChangeCount;
};
static_assert(sizeof(_BSINFO) == 36, "the chip's record is 36 bytes");
constexpr size_t kBSInfoSize = 36;
constexpr size_t kBSInfoCinrOffset = 24;

// The record at `data` (36 bytes), read field by field.
_BSINFO BSINFO_Read(const uint8_t* data);
// The record's 36 bytes.
void BSINFO_Write(const _BSINFO& record, uint8_t* out);

// The 24-bit NAP ID: (byte 2 << 16) | (byte 3 << 8) | byte 4.
uint32_t BSINFO_NAPID(const _BSINFO& record);
// The NAP ID as six upper-case hex digits ("%.6lX").
std::string BSINFO_NAPIDText(const _BSINFO& record);
// All 8 BSID bytes as 16 upper-case hex digits.
std::string BSINFO_BSIDText(const _BSINFO& record);

// `BSIDStrengthCompare`: qsort order of two records by the signed CINR at byte 24, higher first;
// equal CINR compares equal.
int BSIDStrengthCompare(const void* a, const void* b);

// Keys of `WiMAX_Base_Station_Info`.
inline constexpr const char* kBaseStationID = "Base Station ID";
inline constexpr const char* kPreambleIndex = "Preamble Index";
inline constexpr const char* kCenterFrequency = "Center Frequency";
inline constexpr const char* kBandwidth = "Bandwidth";
inline constexpr const char* kRSS = "RSS";
inline constexpr const char* kCINR = "CINR";
inline constexpr const char* kDCDChangeCount = "DCD Change Count";
inline constexpr const char* kNSPChangeCount = "NSP Change Count";
inline constexpr const char* kNAPID = "NAP ID";
inline constexpr const char* kEffectiveCINR = "Effective CINR";
inline constexpr const char* kCapacityChecked = "Capacity Checked";

// The dictionary describing one record: the centre frequency in MHz (kHz / 1000.0, single
// precision), the other values as the record holds them.
fnd::Value WiMAX_Base_Station_Info(const _BSINFO& record);

}  // namespace wimax
