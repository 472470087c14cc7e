/*
 * Turns raw chip records into debug-log lines, reading multi-byte numbers low byte first. The
 * record dumps pass lists of Field entries to logFields, which goes through logField to readField,
 * where each field's bounds are checked and its bytes joined; code that indexes bytes directly
 * tests the length first. Status codes are turned into text by a switch or a constant map instead.
 * NetEntryExitResponseLog picks a payload layout by message subtype and hands parts of it to
 * DisplaySyncStatus, DisplayLinkStatus and DisplayBaseInfo. Offsets count from the pointer a
 * function is given, so a nested record starts again at 0. Nothing is remembered between calls
 * except the maps, which are built on first use.
 */
#include "wimax/WiMAX_Link_Diagnostics.h"

#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "wimax/WiMAX_Log.h"
#include "wimax/WiMAX_Message.h"

namespace wimax {

namespace {

// One field of a chip record: name as logged, offset, width in bytes (1, 2 or 4), signedness, and
// the number of elements (1 for a scalar).
struct Field {
  const char* name;
  size_t offset;
  int width;
  bool isSigned;
  // The default lets entries for single values leave the count out; a count of 1 also makes
  // logField print the name without an index.
  int count = 1;
};

// Joins the bytes low byte first, then widens to 64 bits according to the sign flag. The bytes FE
// FF with width 2 give 65534 unsigned and -2 signed. On failure `out` is left untouched, so
// callers that ignore the result set it to 0 beforehand.
bool readField(const uint8_t* p, size_t length, size_t offset, int width, bool isSigned, int64_t& out) {
  // The offset is compared before the subtraction because `length - offset` is unsigned and would
  // wrap to a huge number for an offset past the end.
  if (!p || offset > length || length - offset < static_cast<size_t>(width)) return false;
  uint32_t u = 0;
  for (int i = 0; i < width; ++i) u |= static_cast<uint32_t>(p[offset + i]) << (8 * i);
  if (!isSigned) {
    // A full 32-bit value still fits here as a positive number: FFFFFFFF stays 4294967295.
    out = u;
  } else if (width == 1) {
    // The narrowing cast puts the sign bit back before widening, so the byte FF becomes -1 and not
    // 255.
    out = static_cast<int8_t>(u);
  } else if (width == 2) {
    out = static_cast<int16_t>(u);
  } else {
    out = static_cast<int32_t>(u);
  }
  return true;
}

// Elements lie back to back, `width` bytes apart. The loop ends at the first one that does not
// fit, since later ones lie further out still. With 16 four-byte elements at offset 56 and a
// 64-byte record, only [0] and [1] are logged.
void logField(const uint8_t* p, size_t length, const Field& f) {
  for (int i = 0; i < f.count; ++i) {
    int64_t v = 0;
    if (!readField(p, length, f.offset + static_cast<size_t>(i) * f.width, f.width, f.isSigned, v)) return;
    if (f.count == 1)
      WM_Log(fmt::format("{} {}", f.name, v));
    else
      WM_Log(fmt::format("{}[{}] {}", f.name, i, v));
  }
}

// A field that does not fit ends only its own logField call, and the following entries are still
// tried. The list order therefore sets just the order of the log lines and need not follow the
// offsets.
void logFields(const uint8_t* p, size_t length, const std::vector<Field>& fields) {
  for (const Field& f : fields) logField(p, length, f);
}

// Returns nullptr for a code without a text, such as 16 to 18, and leaves the wording for that
// case to displayStatus.
const char* linkStatusText(uint32_t code, bool sync) {
  switch (code) {
    case 0: return "BCM_CARD_CB : LINKUP_ACHIEVED";
    case 1: return "BCM_CARD_CB : PHY_SYNC_ERROR";
    case 2: return "BCM_CARD_CB : MAC_SYNC_ERROR";
    // The only code whose result depends on `sync`; as a sync status it ends up as the
    // unknown-error line with 0x3.
    case 3: return sync ? nullptr : "BCM_CARD_CB : HOST_INITIATED_SYNC_DOWN";
    case 4: return "BCM_CARD_CB : RANGING_FAILURE";
    case 5: return "BCM_CARD_CB : SBC_FAILURE";
    case 6: return "BCM_CARD_CB : PKM_FAILURE";
    case 7: return "BCM_CARD_CB : REGISTRATION_FAILURE";
    case 8: return "BCM_CARD_CB : DREG_RECEIVED";
    case 9: return "BCM_CARD_CB : RESET_RECEIVED";
    case 10: return "BCM_CARD_CB : IN_IDLE_MODE";
    case 11: return "BCM_CARD_CB : IN_SLEEP_MODE";
    case 12: return "BCM_CARD_CB : NETWORK_ENTRY_IN_PROGRESS";
    case 13: return "BCM_CARD_CB : WAIT_FOR_NETWORK_ENTRY_CMD";
    case 14: return "BCM_CARD_CB : WAIT_FOR_PHY_SYNC_CMD";
    case 15: return "BCM_CARD_CB : SHUTDOWN_RECEIVED_CMD";
    case 19: return "BCM_CARD_CB : LINK_DOWN_HOST_INITIATED";
    case 20: return "BCM_CARD_CB : MAC_VERSION_SWITCH";
    default: return nullptr;
  }
}

// Codes without a text are logged in hexadecimal so the number is not lost: 17 appears as (0x11).
void displayStatus(uint32_t code, bool sync) {
  if (const char* text = linkStatusText(code, sync))
    WM_Log(text);
  else
    WM_Log(fmt::format("BCM_CARD_CB : UNKNOWN ERROR, (0x{:X})", code));
}

// The map is a function-local static, so it is built once on the first call and the returned
// reference stays valid for later callers. The other two table functions work the same way.
const std::map<uint32_t, const char*>& deviceStatusTexts() {
  static const std::map<uint32_t, const char*> t = {
      {0, "Device is uninitialized"},
      {1, "Device RF Off(both H/W and S/W)"},
      {2, "Device RF Off(via H/W switch)"},
      {3, "Device RF Off(via S/W switch)"},
      {4, "Device is ready"},
      {5, "Device is scanning"},
      {6, "Connection in progress"},
      {7, "Layer 2 connected"},
  };
  return t;
}

// Keys begin at 1, so a value of 0 has no entry and dumpModemStateInfo logs it as "unknown 0".
const std::map<uint32_t, const char*>& connectionStatusTexts() {
  static const std::map<uint32_t, const char*> t = {
      {1, "Waiting for Sync"},
      {2, "Phy Sync Achieved"},
      {3, "Network Entry In Progress"},
      {4, "Network Entry Achieved"},
      {5, "DREG Received"},
      {6, "RESET Received"},
      {7, "Periodic Wake Up From Shutdown"},
      {8, "Shutdown Notification"},
      {9, "Complete Wake Up From Shutdown"},
      {10, "Ranging In Progress"},
      {11, "SBC In Progress"},
      {12, "Device Authentication In Progress"},
      {13, "User Authentication In Progress"},
      {14, "SATEK In Progress"},
      {15, "Registration In Progress"},
      {16, "Half Mini Card shutdown indication received"},
      {17, "Half Mini Card wakeup notification received"},
      {18, "Out of coverage notification and base band modem would try resync"},
  };
  return t;
}

// The keys have gaps, and 10 is present with a null text. That differs from being absent:
// dumpModemStateInfo logs nothing further for 10, but "unknown 16" for 16. Code that reads this
// table must test the text for null before using it.
const std::map<uint32_t, const char*>& linkStatusIndicationTexts() {
  static const std::map<uint32_t, const char*> t = {
      {1, "Phy Sync Failed"},
      {2, "Mac Sync Failed"},
      {3, "Host Initiated Sync Down"},
      {4, "IP retention timer expired. IP can be released now"},
      {10, nullptr},
      {11, "Ranging Failed"},
      {12, "SBC Failed"},
      {13, "PKM Failed"},
      {14, "SATEK Failed"},
      {15, "Registration Failed"},
      {17, "MAC version switched"},
      {18, "Host initiated link down"},
      {19, "Not able to sync to BS as BS looks to be Out of coverage"},
      {241, "DREG Received"},
      {242, "RESET Received"},
      {243, "Network Entry In Progress"},
      {244, "Wating for Network Entry"},
      {245, "Wating for Phy Sync"},
      {246, "Device In Idle Mode"},
      {247, "Device In Sleep Mode"},
      {248, "Shutdown Command Received"},
      {250, "Idle mode failure"},
      {251, "Shutdown resync message received"},
      {254, "Location update success"},
      {255, "Invalid Reason Value"},
  };
  return t;
}

}  // namespace

// Here 0 means failure and 1 success, the reverse of the usual zero-for-success rule. The return
// value is 1 whatever the status, so callers cannot learn the outcome from it.
int WM_StatisticsResetControlResponse(uint32_t status) {
  WM_Log("\n~~~~~~ STATISTICS RESET CONTROL RESPONSE ~~~~~~\n");
  if (status == 0)
    WM_Log("\nFAILED TO APPLY RESET CONTROL POLICY!");
  else if (status == 1)
    WM_Log("\nSUCCESSFULLY APPLIED RESET CONTROL POLICY!");
  else
    WM_Log("\nUKNOWN STATUS RETURNED FROM THE LIBRARY!!");
  WM_Log("\n\n~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~\n");
  return 1;
}

void DisplayLinkStatus(uint32_t code) { displayStatus(code, false); }
void DisplaySyncStatus(uint32_t code) { displayStatus(code, true); }

// Works all or nothing, unlike the record dumps: a record shorter than 32 bytes logs no line at
// all.
void DisplayBaseInfo(const uint8_t* b, size_t length) {
  // The last field read below ends at 28 + 4 = 32, so once this test passes none of the reads can
  // fail and their results need no check.
  if (!b || length < 32) return;
  int64_t ulCell = 0, preamble = 0, cinrMean = 0, cinrDev = 0, duration = 0, meanRssi = 0, sdRssi = 0, ulFreq = 0,
          dlFreq = 0;
  readField(b, length, 6, 1, false, ulCell);
  readField(b, length, 7, 1, false, preamble);
  readField(b, length, 8, 2, true, cinrMean);
  readField(b, length, 10, 2, true, cinrDev);
  readField(b, length, 12, 4, false, duration);
  readField(b, length, 16, 4, false, meanRssi);
  // Read as unsigned because it is printed in hexadecimal: a negative 64-bit value would come out
  // with a minus sign and not as its plain 32-bit pattern.
  readField(b, length, 20, 4, false, sdRssi);
  readField(b, length, 24, 4, false, ulFreq);
  readField(b, length, 28, 4, false, dlFreq);
  WM_Log(fmt::format("BCM_CARD_CB :  BASE ID : {:x}{:x}{:x}{:x}{:x}{:x}", b[0], b[1], b[2], b[3], b[4], b[5]));
  WM_Log(fmt::format("BCM_CARD_CB :  PREAMBLE INDEX : {}", preamble));
  WM_Log(fmt::format("BCM_CARD_CB :  UL CELL ID : {}", ulCell));
  WM_Log(fmt::format("BCM_CARD_CB :  CINR DEVIATION : {} dB", cinrDev));
  WM_Log(fmt::format("BCM_CARD_CB :  CINR MEAN : {} dB", cinrMean));
  // The cast gives back the sign that the unsigned read dropped. For the RSSI mean below, FFFFFFB0
  // is thereby logged as -80 and not 4294967216.
  WM_Log(fmt::format("BCM_CARD_CB :  DURATION : {}", static_cast<int32_t>(duration)));
  WM_Log(fmt::format("BCM_CARD_CB :  MEAN RSSI REPORT : {}", static_cast<int32_t>(meanRssi)));
  WM_Log(fmt::format("BCM_CARD_CB :  STANDARD DEVIATION RSSI REPORT : 0x{:X}", sdRssi));
  WM_Log(fmt::format("BCM_CARD_CB :  UL CENTER FREQUENCY : {} MHz", static_cast<int32_t>(ulFreq)));
  WM_Log(fmt::format("BCM_CARD_CB :  DL CENTER FREQUENCY : {} MHz", static_cast<int32_t>(dlFreq)));
}

// The subtype in bytes 2 and 3 selects the layout; the type in bytes 0 and 1 is not examined, so
// the caller must already know which kind of message it holds. Subtypes other than 1 and 2 log
// nothing.
void NetEntryExitResponseLog(const uint8_t* message, size_t length) {
  if (!message || length < kWiMAXHeaderSize) return;
  const uint16_t subtype = static_cast<uint16_t>(message[2] | (message[3] << 8));
  const uint8_t* p = message + kWiMAXHeaderSize;
  // Cannot wrap, because messages shorter than the header have already returned. From here on,
  // offsets count from the payload start.
  const size_t n = length - kWiMAXHeaderSize;
  if (subtype == 1) {
    int64_t status = 0;
    readField(p, n, 0, 4, false, status);
    WM_Log("BCM_CARD_CB : ~~~~~~~~~~ SYNC STATUS RESPONSE RECEIVED ~~~~~~~~~~\n");
    WM_Log("BCM_CARD_CB :  SYNC STATUS  : ");
    DisplaySyncStatus(static_cast<uint32_t>(status));
    // The measurements are logged for just two codes, LINKUP_ACHIEVED (0) and
    // WAIT_FOR_NETWORK_ENTRY_CMD (13).
    if (status == 0 || status == 13) {
      const std::pair<const char*, size_t> values[] = {
          {"BCM_CARD_CB :  PREAMBLE ID  : {}", 12},       {"BCM_CARD_CB :  CINR MEAN : {} dB", 16},
          {"BCM_CARD_CB :  CINR DEVIATION: {} dB", 20},   {"BCM_CARD_CB :  RSSI MEAN: {} dBm", 24},
          {"BCM_CARD_CB :  RSSI DEVIATION: {} dBm", 28},  {"BCM_CARD_CB :  CENTER FREQUENCY: {} kHz", 32},
          {"BCM_CARD_CB :  BANDWIDTH : {} kHz", 36},
      };
      for (const auto& [format, offset] : values) {
        int64_t v = 0;
        // fmt::runtime is needed because the format string comes from the table and so cannot be
        // checked at compile time. Each table string must hold exactly one placeholder. A short
        // payload drops only the values that lie past its end.
        if (readField(p, n, offset, 4, true, v)) WM_Log(fmt::format(fmt::runtime(format), v));
      }
    }
    WM_Log("BCM_CARD_CB : ~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~\n");
  } else if (subtype == 2) {
    int64_t status = 0, present = 0, vendorLength = 0;
    readField(p, n, 0, 4, false, status);
    readField(p, n, 4, 4, false, present);
    // The length word at 44 comes directly before the vendor bytes, which start at 48.
    readField(p, n, 44, 4, false, vendorLength);
    WM_Log("BCM_CARD_CB : ~~~~~~~~~~~ NETWORK ENTRY STATUS RESPONSE RECEIVED ~~~~~~~~~~\n");
    WM_Log("BCM_CARD_CB :  NETENTRY STATUS  : ");
    DisplayLinkStatus(static_cast<uint32_t>(status));
    // The base info takes payload bytes 8 to 39, hence 40 = 8 + 32. DisplayBaseInfo then receives
    // at least the 32 bytes it demands.
    if (present != 0 && n >= 40) DisplayBaseInfo(p + 8, n - 8);
    // Zero and anything above 255 leave out the whole vendor block, heading included.
    if (vendorLength >= 1 && vendorLength <= 255) {
      WM_Log("BCM_CARD_CB : VENDOR SPECIFIC DATA \n");
      std::string line = "BCM_CARD_CB : ";
      const size_t start = 48;
      // Two limits apply, the announced length and the bytes really present. With a vendor length
      // of 10 and a payload of 52 bytes, only the four bytes at 48 to 51 are printed.
      for (size_t i = 0; i < static_cast<size_t>(vendorLength) && start + i < n; ++i) {
        if (i) line += ' ';
        line += fmt::format("{:02X}", p[start + i]);
      }
      WM_Log(line);
    }
    WM_Log("BCM_CARD_CB : ~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~\n");
  }
}

// The first word chooses a table and the second is looked up in it, so the same value reads
// differently by kind: 4 is "Device is ready" for kind 0 and "Network Entry Achieved" for kind 1.
void dumpModemStateInfo(const uint8_t* info, size_t length) {
  if (!info || length < 8) return;
  int64_t kind = 0, value = 0;
  readField(info, length, 0, 4, false, kind);
  readField(info, length, 4, 4, false, value);
  const std::map<uint32_t, const char*>* table = nullptr;
  switch (kind) {
    case 0:
      WM_Log("DEVICE_STATUS_IND");
      table = &deviceStatusTexts();
      break;
    case 1:
      WM_Log("CONNECTION_STATUS_IND");
      table = &connectionStatusTexts();
      break;
    case 2:
      WM_Log("LINK_STATUS_IND");
      table = &linkStatusIndicationTexts();
      break;
    default:
      WM_Log(fmt::format("Unknown status indicator {}", kind));
      // Leaving here matters, as `table` is still null for an unknown kind and is dereferenced
      // below.
      return;
  }
  auto it = table->find(static_cast<uint32_t>(value));
  // There are three outcomes: no entry logs the number, an entry with a text logs the text, and an
  // entry with a null text stays silent. Kind 2 with value 10 thus logs only its heading.
  if (it == table->end())
    WM_Log(fmt::format("unknown {}", value));
  else if (it->second)
    WM_Log(it->second);
}

// This numbering is separate from that of linkStatusText, although codes 1, 2 and 4 to 7 agree.
// Code 18, for example, has a text here and none there.
void dumpNetStatusCode(uint32_t code) {
  static const std::map<uint32_t, const char*> texts = {
      {1, "PHY_SYNC_ERROR"},       {2, "MAC_SYNC_ERROR"},
      {4, "RANGING_FAILURE"},      {5, "SBC_FAILURE"},
      {6, "PKM_FAILURE"},          {7, "REGISTRATION_FAILURE"},
      {16, "SATEK_FAILURE"},       {18, "INVALID_REASON_CODE_RECEIVED"},
      {22, "IDLE_MODE_FAILURE_CODE_RECEIVED"},
  };
  // Only codes above 23 are reported as unknown. One within the range but without a text, such as
  // 3, is passed over silently by the lookup below.
  if (code > 23) {
    WM_Log(fmt::format("Unknown status: {}", code));
    return;
  }
  auto it = texts.find(code);
  if (it != texts.end()) WM_Log(it->second);
}

void dumpNeighborhood(const fnd::Value& stations) {
  if (!stations.isDictionary()) return;
  WM_Log("\r\r");
  WM_Log(fmt::format("{:<17} {:<10}   {:<6}      {:<10}   {:<9} {:<9}", "BSID", "Center Freq.", "NAP ID", "Preamble",
                     "HO RSSI", "HO CINR"));
  // 77 is the width of the heading above. "Center Freq." has 12 characters and so overflows its
  // 10-wide column, which must be counted when the columns are changed.
  WM_Log(std::string(77, '-'));
  // Brings a value of whatever kind to a string for the padded columns: strings go through
  // unchanged, null becomes "(null)" and the rest use their description.
  auto text = [](const fnd::Value& v) { return v.isString() ? *v.string() : v.isNull() ? std::string("(null)") : v.description(); };
  // Rows come out in the dictionary's own order, and the key is not printed; the BSID column is
  // taken from the station's entry.
  for (const auto& [key, station] : *stations.dictionary()) {
    WM_Log(fmt::format("{:<17}   {:7.2f} kHz      0x{:02X}        {:<3}          {:>4}       {:>4}",
                       text(station["Base Station ID"]), station["Center Frequency"].toReal(),
                       station["NAP ID"].toInteger(), text(station["Preamble Index"]), text(station["RSS"]),
                       text(station["CINR"])));
  }
  WM_Log("\r\r");
}

// --- the record dumps --------------------------------------------------------------------------------

void dumpStLinkStats(const uint8_t* r, size_t n) {
  // Offsets count from the start of this sub-record. In the full statistics record it begins at 8,
  // so s32CurrentRssi at 16 is stats::kCurrentRssi, 24. The 16 transport entries fill bytes 56 to
  // 119.
  logFields(r, n,
            {{"u32NumOfFramesInError", 0, 4, false},  {"u32NumOfCrcErrors", 4, 4, false},
             {"u32NumOfHcsErrors", 8, 4, false},      {"u32NumOfCqichTxmtd", 12, 4, false},
             {"s32CurrentRssi", 16, 4, true},         {"s32CurrentCinr", 20, 4, true},
             {"u32MacStateID", 24, 4, false},         {"u32UplinkRangingCode", 28, 4, false},
             {"u32UplinkRangingseed", 32, 4, false},  {"u32Powerworkmode", 36, 4, false},
             {"u32MimoModeReport", 40, 4, false},     {"u32RSSIDeviationfield", 44, 4, false},
             {"u32NumBRTH", 48, 4, false},            {"u32ConnCount", 52, 4, false},
             {"u32TransportCid", 56, 4, false, 16},   {"s32CurrentRssi", 16, 4, true}});
}

void dumpStErrorCounter(const uint8_t* r, size_t n) {
  logFields(r, n,
            {{"u32DLMAPCrcErrors", 0, 4, false},
             {"u32DLMAPHcsErrors", 4, 4, false},
             {"u32PduCrcErrors", 8, 4, false},
             {"u32PduHcsErrors", 12, 4, false}});
}

void dumpStLinkStatEx(const uint8_t* r, size_t n) {
  // After two 32-bit values the fields are single bytes, some signed and some not, so the flag
  // matters for each: a power byte of F6 is -10. The sub-record begins at 220 in the full record,
  // which makes s8TxPower at 14 the same byte as stats::kTxPower, 234.
  logFields(r, n,
            {{"s32MeanCinr", 0, 4, true},        {"s32DeviationCinr", 4, 4, true},  {"s8TxReferencePower", 8, 1, true},
             {"u8PreambleIndex", 9, 1, false},   {"u8DLIDCell", 10, 1, false},      {"u8ULIDCell", 11, 1, false},
             {"u8IRCodeEnd", 12, 1, false},      {"u8IRCodeStart", 13, 1, false},   {"s8TxPower", 14, 1, true},
             {"s8TxPowerHeadRoom", 15, 1, true}, {"u8BRCodeEnd", 16, 1, false},     {"u8BRCodeStart", 17, 1, false},
             {"u8PRCodeEnd", 18, 1, false},      {"u8PRCodeStart", 19, 1, false},   {"u8Unused_3", 20, 1, false, 2},
             {"u8HRCodeEnd", 22, 1, false},      {"u8HRCodeStart", 23, 1, false}});
  // These bytes are indexed directly, without readField, so null and length are tested here. The
  // six bytes at 24 to 29 are printed together or not at all.
  if (r && n >= 30)
    WM_Log(fmt::format("au8BSID : {:02X} {:02X} {:02X} {:02X} {:02X} {:02X}", r[24], r[25], r[26], r[27], r[28],
                       r[29]));
  // Logged apart from the list above so that the lines keep the record's byte order, with the BSID
  // in between.
  logField(r, n, {"u8Unused2", 30, 1, false, 2});
}

void dumpStHoEventInfoEx(const uint8_t* r, size_t n) {
  logFields(r, n,
            {{"u32ServingBsPreambleIndex", 0, 4, false},
             {"u32ServingBsSectorId", 4, 4, false},
             {"u32ServingBsCellId", 8, 4, false},
             {"u32TargetBsPreambleIndex", 12, 4, false},
             {"u32TargetBsSectorId", 16, 4, false},
             {"u32TargetBsCellId", 20, 4, false},
             {"u32HOStatus", 24, 4, false}});
}

void dumpStHoEventInfo(const uint8_t* r, size_t n) {
  logFields(r, n,
            {{"s32NumOfHoDrops", 0, 4, true},
             {"s32NumOfHoTrials", 4, 4, true},
             {"s32PingPongCount", 8, 4, true},
             {"s32HoTypeId", 12, 4, true},
             {"s32NumOfIntraFaNbrs", 16, 4, true}});
  // Walks two parallel arrays of 24 four-byte values and logs them alternately. A group ends at
  // the first index where either value is missing, so a preamble is never logged without its CINR.
  // With a 120-byte record the first group prints index 0 only, because its CINR ends at 116 + 4 =
  // 120.
  auto pairs = [&](const char* preambles, size_t preambleOffset, const char* cinrs, size_t cinrOffset) {
    for (int i = 0; i < 24; ++i) {
      int64_t p = 0, c = 0;
      if (!readField(r, n, preambleOffset + 4 * i, 4, true, p) || !readField(r, n, cinrOffset + 4 * i, 4, true, c))
        return;
      WM_Log(fmt::format("{}[{}] {}", preambles, i, p));
      WM_Log(fmt::format("{}[{}] {}", cinrs, i, c));
    }
  };
  // The offsets follow from the array size of 24 * 4 = 96 bytes: 20 + 96 = 116 and 116 + 96 = 212,
  // where the next count stands. The second group runs the same way from 216 to 408.
  pairs("s32IntraFAPreambleIndex", 20, "s32MeanCINRIntraFANbrBS", 116);
  // The neighbour counts are only logged; they do not shorten the loops, which try all 24 slots.
  logField(r, n, {"s32NumOfInterFaNbrs", 212, 4, true});
  pairs("s32InterFAPreambleIndex", 216, "s32MeanCINRInterFANbrBS", 312);
  logField(r, n, {"s32HOLatency", 408, 4, true});
}

void dumpStDPStatistics(const uint8_t* r, size_t n) {
  // In the full record this part begins at stats::kDPStatistics, 164. Adding that gives the
  // constants in the header, for example 44 + 164 = 208 for kBytesToHost, so the two sets of
  // offsets must be changed together.
  logFields(r, n,
            {{"u32NumOfSdusFromHost", 0, 4, false},
             {"u32NumOfSdusToHost", 4, 4, false},
             {"u32NumOfControlPktsFromHost", 8, 4, false},
             {"u32NumOfControlPktsToHost", 12, 4, false},
             {"u32NumOfPdusTransmitted", 16, 4, false},
             {"u32NumOfPdusReceived", 20, 4, false},
             {"u32NumOfManagementPktsTransmitted", 24, 4, false},
             {"u32NumOfManagementPktsRecieved", 28, 4, false},
             {"u32NumOfTxPktsRejected", 32, 4, false},
             {"u32NumOfRxPktsRejected", 36, 4, false},
             {"u32NumofBytesFromHost", 40, 4, false},
             {"u32NumofBytesToHost", 44, 4, false},
             {"u32NumofULConnections", 48, 4, false},
             {"u32NumofDLConnections", 52, 4, false}});
}

void dumpStMPStatistics(const uint8_t* r, size_t n) {
  logFields(r, n,
            {{"u32NumOfFchReceived", 0, 4, false},
             {"u32NumOfDlMapsProcessed", 4, 4, false},
             {"u32NumOfUlMapReceived", 8, 4, false},
             {"u32NumOfBadMaps", 12, 4, false},
             {"u32NumOfBadFch", 16, 4, false},
             {"u32NumOfNoFch", 20, 4, false}});
}

void dumpStCPStatistics(const uint8_t* r, size_t n) {
  // These counters are one byte each, so consecutive offsets differ by 1. The two unused bytes at
  // 8 and 9 are logged as well and push the next counter to 10.
  logFields(r, n,
            {{"u8NumberofULChannelsMarkedUnusable", 0, 1, false},
             {"u8NumberofDLChannelsMarkedUnusable", 1, 1, false},
             {"u8NumberOfSyncFailures", 2, 1, false},
             {"u8NumberOfBandwidthRequestsSent", 3, 1, false},
             {"u8CurrentDCDChangeCount", 4, 1, false},
             {"u8CurrentUCDChangeCount", 5, 1, false},
             {"u8NumberOfUCDsReceived", 6, 1, false},
             {"u8NumberOfDCDsReceived", 7, 1, false},
             {"u8Unused", 8, 1, false, 2},
             {"u8NumberofSBCFailures", 10, 1, false},
             {"u8NumberofAuthenticationFailures", 11, 1, false}});
}

// Of the nested records only the one at stats::kLinkStatEx is expanded here; the link and DP
// statistics are not, and have dump functions of their own.
void dumpstStatistics_SS(const uint8_t* r, size_t n) {
  int64_t v = 0;
  if (readField(r, n, 0, 4, false, v)) WM_Log(fmt::format("u32SizeOfStatsStruct {}", v));
  // Written out by hand because the line has two spaces before the number, which logField's format
  // cannot produce.
  if (readField(r, n, 4, 4, false, v)) WM_Log(fmt::format("u32NumOfFramesRecvd  {}", v));
  // The strict comparison leaves at least one byte for the nested dump. It is given all the
  // remaining bytes, not just its own part, and relies on its field list to stop in time.
  if (r && n > stats::kLinkStatEx) dumpStLinkStatEx(r + stats::kLinkStatEx, n - stats::kLinkStatEx);
  // These offsets count from the start of the full record again. The last field ends at 1000 + 4 =
  // 1004, which is stats::kRecordSize; bytes 968 to 995 are not logged.
  logFields(r, n,
            {{"u32ModemState", 944, 4, false},
             {"u32CenterFrequency", 948, 4, false},
             {"u32FrameNumber", 952, 4, false},
             {"u32DLRate", 956, 4, false},
             {"u32ULRate", 960, 4, false},
             {"s32CurrentOffsetBs", 964, 4, true},
             {"u32PhySyncGtbCount", 996, 4, false},
             {"u32NwEntryGtbCount", 1000, 4, false}});
}

}  // namespace wimax
