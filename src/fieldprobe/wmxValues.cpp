/*
 * Decodes the little-endian MIB entries reported by the radio chip into gRadioData.v and hands the
 * stored values out again as numbers or short bracketed text. wmxReadStats starts the walk over
 * the raw table, wmxHandleMultiMibResponse steps from entry to entry, and wmxHandleAllMibResponse
 * stores one value chosen by its numeric id. The getters read that same record, so they show what
 * the last decoded entries left there. wmxReadSSInfo works apart from this on a fixed-layout block
 * and supplies the MAC text. Nothing here takes a lock: the record is shared, so callers must hold
 * the radio lock around decoding and reading.
 */
#include <stdio.h>
#include <string.h>

#include <string>

#include "fieldprobe/log.h"
#include "fieldprobe/svc.h"
#include "fieldprobe/wmx.h"

namespace {

// Builds the number byte by byte, lowest byte first, so it works at unaligned addresses and on any
// host byte order. Bytes 34 12 00 00 give 0x1234. The caller must guarantee four readable bytes;
// Value::word is the checked alternative.
uint32_t rd32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

// The value of one entry as far as the chip delivered it; bytes beyond read as 0.
struct Value {
  // Points into the caller's entry and owns nothing, so a Value must not outlive that buffer.
  const uint8_t* data;
  uint32_t size;
  uint8_t byte(uint32_t i) const { return i < size ? data[i] : 0; }
  // Goes through byte() for each position, so a short value is widened with zeros instead of
  // reading past its end: a two-byte value 34 12 gives 0x1234.
  uint32_t word(uint32_t offset) const {
    uint8_t b[4] = {byte(offset), byte(offset + 1), byte(offset + 2), byte(offset + 3)};
    return rd32(b);
  }
  // Writes exactly n bytes whatever the size of the value. Bytes the chip did not deliver
  // overwrite the old content of out with 0, so nothing from an earlier entry survives in the
  // tail.
  void copy(void* out, uint32_t n) const {
    uint8_t* o = static_cast<uint8_t*>(out);
    for (uint32_t i = 0; i < n; ++i) o[i] = byte(i);
  }
};

// Pairs a numeric MIB id with the name used for it in the log.
struct MibName {
  uint32_t id;
  const char* name;
};

// Serves the log only and is searched in order, so the rows need no sorting. Adding a row does not
// make an id accepted; the switch in wmxHandleAllMibResponse decides that.
const MibName kMibNames[] = {
    {1441, "BCM_STATS_BSID"},
    {1443, "BCM_BASEBAND_CENTERFREQ"},
    {899, "WMAN_IF_SS_MEANRSSIREPORT"},
    {897, "WMAN_IF_SS_MEANCINRREPORT"},
    {898, "WMAN_IF_SS_STDDEVIATIONCINRREPORT"},
    {1467, "BCM_STATS_RSSIRXPATH1"},
    {1468, "BCM_STATS_RSSIRXPATH2"},
    {1504, "BCM_STATS_CURRENT_RSSI"},
    {900, "WMAN_IF_SS_STDDEVIATIONRSSIREPORT"},
    {1518, "BCM_STATS_MEAN_CINR"},
    {1505, "BCM_STATS_CURRENT_CINR"},
    {1577, "BCM_BASEBAND_PRIMARY_CINR"},
    {1578, "BCM_BASEBAND_DIVERSITY_CINR"},
    {1519, "BCM_STATS_DEVIATION_CINR"},
    {1520, "BCM_STATS_PREAMBLE_INDEX"},
    {1494, "BCM_BASEBAND_NEIGBOUR_BSINFO"},
    {1446, "BCM_STATS_HARQRETRYSND"},
    {1447, "BCM_STATS_HARQRETRYRCV"},
    {1464, "BCM_STATS_INITRANGINGFAIL"},
    {1465, "BCM_STATS_PERIODICRANGINGFAIL"},
    {1580, "BCM_BASEBAND_NUMOF_INIT_RANGE_SUCCESS"},
    {1581, "BCM_BASEBAND_NUMOF_PERIODIC_RANGE_SUCCESS"},
    {1583, "BCM_BASEBAND_NUMOF_HO_SUCCESS"},
    {1582, "BCM_BASEBAND_HO_ATTEMPTS"},
    {1417, "BCM_STATS_NUMULMAPRECEIVED"},
    {1416, "BCM_STATS_NUMDLMAPSPROCESSED"},
    {1418, "BCM_STATS_NUMBAD_DLMAPS"},
    {1444, "BCM_BASEBAND_DLRATE"},
    {1445, "BCM_BASEBAND_ULRATE"},
    {1506, "BCM_STATS_MAC_STATE_ID"},
    {1556, "BCM_STATS_SERVING_BS_SECTOR_ID"},
    {1552, "BCM_STATS_HO_LATENCY"},
    {1495, "BCM_BASEBAND_FRAME_RATIO"},
    {1590, "BCM_BASEBAND_TIME_IN_ACTIVE_MODE"},
    {1589, "BCM_BASEBAND_TIME_IN_IDLE_MODE"},
    {1588, "BCM_BASEBAND_TIME_IN_SLEEP_MODE"},
    {1669, "BCM_STATS_NUMPACKETS_RECEIVED_BY_HOST"},
    {1670, "BCM_STATS_NUMPACKETS_TRANSMITTED_FROM_HOST"},
    {1666, "BCM_STATS_HARQRETRYEXCEEDED"},
    {1400, "BCM_STATS_NUMFRAMESRECVD"},
    {1401, "BCM_STATS_NUMFRAMESINERR"},
    {1452, "BCM_STATS_BURSTSNDQPSK12"},
    {1453, "BCM_STATS_BURSTSNDQPSK34"},
    {1454, "BCM_STATS_BURSTSND16QAM12"},
    {1455, "BCM_STATS_BURSTSND16QAM34s"},
    {1456, "BCM_STATS_BURSTRCVQPSK12"},
    {1457, "BCM_STATS_BURSTRCVQPSK34"},
    {1458, "BCM_STATS_BURSTRCV16QAM12"},
    {1459, "BCM_STATS_BURSTRCV16QAM34"},
    {1460, "BCM_STATS_BURSTRCV64QAM12"},
    {1461, "BCM_STATS_BURSTRCV64QAM23"},
    {1462, "BCM_STATS_BURSTRCV64QAM34"},
    {1463, "BCM_STATS_BURSTRCV64QAM56"},
    {1434, "BCM_STATS_TXPOWER"},
    {1433, "BCM_STATS_TXPOWERHEADROOM"},
    {1609, "BASEBAND_DEVICE_STATUS"},
    {1571, "BCM_STATS_BW_INFO"},
    {1607, "BCM_BASEBAND_REALM_INFO"},
};

// Indexed directly by the device status number. The lookups test for a value below 8, so the table
// must keep eight entries; index 7, DEV_DATA_CONNECTED, is the one wmxIs_DEV_STATUS_CONNECTED
// tests for.
const char* const kDevStatus[] = {"DEV_UNINITIALIZED", "DEV_RF_OFF_HW_SW", "DEV_RF_OFF_HW", "DEV_RF_OFF_SW",
                                  "DEV_READY",         "DEV_SCANNING",     "DEV_CONNECTING", "DEV_DATA_CONNECTED"};
// Names the same state numbers as kModemState but in the wording used for the operational mode in
// the request: state 3 is NORM here and NORMAL there, state 6 is HANDOVER here and HHO there.
const char* const kQFModemState[] = {"INIT", "SYNC", "NET_ENTRY", "NORM", "SLEEP", "IDLE", "HANDOVER", "SCAN"};
const char* const kModemState[] = {"INIT", "STATE", "NEGO", "NORMAL", "SLEEP", "IDLE", "HHO", "FBSS"};

// Returns a reference to the shared record, not a copy, so writes through it are seen at once by
// the other functions.
wmxValues& V() { return gRadioData.v; }

// Prints a neighbour list made of a four-byte count followed by 28-byte entries. It takes no
// length, so the caller must pass a full-size buffer such as v.neighbours.
void logNeighbours(const uint8_t* list) {
  const uint32_t count = rd32(list);
  logMsg(APP_FLAG_MIB, "\t\t ct : %d\n", static_cast<int>(count));
  // The second limit keeps the loop inside the buffer when the count sent by the chip is larger
  // than the list can hold. The log line above still shows the count as received.
  for (uint32_t i = 0; i < count && i < WMX_NEIGHBOUR_MAX; ++i) {
    // Skips the four-byte count and then whole entries: entry 2 starts at 4 + 56 = 60.
    // wmxGet_Scanned_Base_Stations uses the same layout, so both must change together.
    const uint8_t* n = list + 4 + 28 * i;
    // The raw fields are scaled for output: the bandwidth is divided by 1000, the frequency counts
    // steps of 125 kHz (20000 gives 2500000 kHz), and the RSSI is in signed quarters (-300 gives
    // -75). The BSID is stored last byte first, hence the indexes from 17 down to 12.
    logMsg(APP_FLAG_MIB,
           "\t\t PreambleIndex : %d\n\t\t ChannelBandwidth : %dKhz\n\t\t CenterFreq : %dKhz\n\t\t BSID : "
           "%02x:%02x:%02x:%02x:%02x:%02x\n\t\t RSSI : %d\n\t\t CINR : %d\n",
           static_cast<int>(rd32(n)), static_cast<int>(rd32(n + 4) / 1000), static_cast<int>(rd32(n + 8) * 125),
           n[17], n[16], n[15], n[14], n[13], n[12], static_cast<int32_t>(rd32(n + 20)) / 4,
           static_cast<int>(rd32(n + 24)));
  }
}

}  // namespace

// Never returns null: an unlisted id gives a fixed text, so the result can go straight into a %s
// format.
const char* wmxDbgMibName(uint32_t id) {
  for (const MibName& m : kMibNames)
    if (m.id == id) return m.name;
  return "MIB UNKNOWN";
}

// Maps the bandwidth code to kHz, for example 2 to 8750. An unlisted code gives 0, which the
// caller stores like any other bandwidth.
uint32_t wmxGet_Rate(uint32_t code) {
  switch (code) {
    case 0: return 5000;
    case 1: return 7000;
    case 2: return 8750;
    case 3: return 10000;
    default: return 0;
  }
}

// The state is unsigned, so the single comparison covers the whole range outside the table. The
// same holds for the two lookups below.
const char* wmxGet_ModemState(uint32_t state) { return state < 8 ? kModemState[state] : "UNKNOWN"; }
const char* wmxGet_QF_ModemState(uint32_t state) { return state < 8 ? kQFModemState[state] : "UNKNOWN"; }
const char* wmxGet_DEV_STATUS(uint32_t status) { return status < 8 ? kDevStatus[status] : "UNKNOWN"; }

// Decodes one entry, header first and value after it, and stores it in the shared record.
// available counts the bytes from entry to the end of the block and may reach past this entry.
// Returns 0 for an accepted id, and -1 for an unknown id or when not even a header fits.
int wmxHandleAllMibResponse(const uint8_t* entry, uint32_t available) {
  if (!entry || available < WMX_MIB_HEADER) return -1;
  const uint32_t id = rd32(entry);
  const uint32_t length = rd32(entry + WMX_MIB_LENGTH_OFFSET);
  // Takes the smaller of the declared length and what is really there. An entry that declares 8
  // bytes with only 5 left yields present = 5, and Value supplies zeros for the other three. The
  // subtraction cannot wrap because of the header check above.
  const uint32_t present = available - WMX_MIB_HEADER < length ? available - WMX_MIB_HEADER : length;
  const Value val{entry + WMX_MIB_HEADER, present};
  const char* name = wmxDbgMibName(id);
  // The log shows the declared length followed, for one-byte and four-byte values, by the value
  // itself. This happens before the id is judged, so unknown ids are logged as well.
  if (length == 1) logMsg(APP_FLAG_MIB, "MIB     %50s - 0x%02x, %d\n", name, 1u, val.byte(0));
  else if (length == 4) logMsg(APP_FLAG_MIB, "MIB     %50s - 0x%08x, %d\n", name, 4u, static_cast<int>(val.word(0)));
  else logMsg(APP_FLAG_MIB, "MIB     %50s - 0x%08x\n", name, length);

  wmxValues& v = V();
  switch (id) {
    case 1441:
      // This BSID is kept in the order it arrives, unlike those in the neighbour list, which are
      // read backwards.
      val.copy(v.bsid, 6);
      logMsg(APP_FLAG_MIB, "\t\tBSID - %02x:%02x:%02x:%02x:%02x:%02x\n", v.bsid[0], v.bsid[1], v.bsid[2], v.bsid[3],
             v.bsid[4], v.bsid[5]);
      break;
    case 1443: v.centerFreq = val.word(0); break;
    case 899: v.meanRssi = val.word(0); break;
    case 897: v.meanCinr = val.word(0); break;
    case 898: v.stdDevCinrReport = val.word(0); break;
    case 1467:
      // The chip sends the path level as a magnitude, so it is negated here: 70 is stored as -70.
      // Subtracting from an unsigned zero avoids signed overflow for extreme input.
      v.rssiPath1 = static_cast<int32_t>(0u - val.word(0));
      logMsg(APP_FLAG_MIB, "\t\t RSSI RX Path 1 - %d\n", v.rssiPath1);
      break;
    case 1468:
      v.rssiPath2 = static_cast<int32_t>(0u - val.word(0));
      logMsg(APP_FLAG_MIB, "\t\t RSSI RX Path 2 - %d\n", v.rssiPath2);
      break;
    case 1504:
      // The value counts signed quarters, so the cast must come before the division: -300 becomes
      // -75. Division drops the fraction towards zero, so -301 also gives -75.
      v.currentRssi = static_cast<int32_t>(val.word(0)) / 4;
      logMsg(APP_FLAG_MIB, "\t\t CURRENT_RSSI - %d\n", v.currentRssi);
      break;
    case 900:
      v.stdDevRssi = val.word(0);
      logMsg(APP_FLAG_MIB, "\t\t RSSI StdDev - %d\n", static_cast<int>(v.stdDevRssi));
      break;
    case 1518: v.meanCinrStats = val.word(0); break;
    case 1505: v.currentCinr = val.word(0); break;
    case 1577: v.primaryCinr = val.word(0); break;
    case 1578: v.diversityCinr = val.word(0); break;
    case 1519: v.deviationCinr = val.word(0); break;
    case 1520:
      v.preambleIndex = static_cast<int8_t>(val.byte(0));
      logMsg(APP_FLAG_MIB, "\t\t preambleIndex - %d\n", v.preambleIndex);
      break;
    case 1494:
      // Copies the full list size, which clears the remains of a longer earlier list and lets
      // logNeighbours read every slot it may visit.
      val.copy(v.neighbours, WMX_NEIGHBOUR_SIZE);
      logNeighbours(v.neighbours);
      break;
    case 1446:
    case 1447: {
      // Both ids carry four consecutive 32-bit counters with the same layout, so one branch serves
      // them and only the target array differs.
      uint32_t* h = id == 1446 ? v.harqSnd : v.harqRcv;
      for (uint32_t i = 0; i < 4; ++i) h[i] = val.word(4 * i);
      logMsg(APP_FLAG_MIB, "\t\t 0 : %d\n\t\t 1 : %d\n\t\t 2 : %d\n\t\t 3 : %d\n", static_cast<int>(h[0]),
             static_cast<int>(h[1]), static_cast<int>(h[2]), static_cast<int>(h[3]));
      break;
    }
    case 1464: v.initRangingFail = val.word(0); break;
    case 1465: v.periodicRangingFail = val.word(0); break;
    case 1580: v.initRangingSuccess = val.word(0); break;
    case 1581: v.periodicRangingSuccess = val.word(0); break;
    case 1583: v.hoSuccess = val.word(0); break;
    case 1582: v.hoAttempts = val.word(0); break;
    case 1417: v.numUlMapReceived = val.word(0); break;
    case 1416: v.numDlMapsProcessed = val.word(0); break;
    case 1418: v.numBadDlMaps = val.word(0); break;
    case 1444:
      v.dlRate = val.word(0);
      logMsg(APP_FLAG_MIB, "\t\t downloadRate - %dKbps\n", static_cast<int>(v.dlRate));
      break;
    case 1445:
      v.ulRate = val.word(0);
      logMsg(APP_FLAG_MIB, "\t\t uploadRate - %dKbps\n", static_cast<int>(v.ulRate));
      break;
    case 1506: {
      const uint32_t state = val.word(0);
      logMsg(APP_FLAG_MIB, "\t\t MAC_STATE: %s(%s)\n", wmxGet_ModemState(state), wmxGet_QF_ModemState(v.macState));
      v.macState = state;
      break;
    }
    case 1556:
      v.sectorId = val.word(0);
      logMsg(APP_FLAG_MIB, "\t\t sectorId - %d\n", val.byte(0));
      break;
    case 1552: v.hoLatency = val.word(0); break;
    case 1495: v.frameRatio = val.word(0); break;
    case 1590: v.timeActive = val.word(0); break;
    case 1589: v.timeIdle = val.word(0); break;
    case 1588: v.timeSleep = val.word(0); break;
    case 1669:
    case 1670: {
      // The packet counters are 64 bits wide with the low word first: words 5 and 1 give
      // 0x100000005. A four-byte value still works, since the missing high word reads as 0. The
      // log lines show the low 32 bits only.
      const uint64_t count = static_cast<uint64_t>(val.word(0)) | (static_cast<uint64_t>(val.word(4)) << 32);
      if (id == 1669) {
        v.packetsRx = count;
        logMsg(APP_FLAG_MIB, "\t\tpacket RX - %d\n", static_cast<int>(static_cast<uint32_t>(count)));
      } else {
        v.packetsTx = count;
        logMsg(APP_FLAG_MIB, "\t\tpacket TX - %d\n", static_cast<int>(static_cast<uint32_t>(count)));
      }
      break;
    }
    case 1666: v.harqRetryExceeded = val.word(0); break;
    case 1400: v.framesReceived = val.word(0); break;
    case 1401: v.framesInError = val.word(0); break;
    case 1452: case 1453: case 1454: case 1455: case 1456: case 1457:
    case 1458: case 1459: case 1460: case 1461: case 1462: case 1463:
      break;  // burst counters: accepted, not kept
    case 1434: {
      // The byte is signed, so 0xF6 means -10 dBm. Without the int8_t cast it would be stored as
      // 246.
      v.txPower = static_cast<int8_t>(val.byte(0));
      const int32_t t1 = v.txPower;
      if (t1 < 0) logMsg(APP_FLAG_MIB, "\t\t t1 = 0x%08x\n", static_cast<uint32_t>(t1));
      logMsg(APP_FLAG_MIB, "\t\t txPower - %ddbm\n", t1);
      break;
    }
    case 1433:
      v.txHeadroom = val.byte(0);
      logMsg(APP_FLAG_MIB, "\t\t txPowerHeadroom - %ddbm\n", v.txHeadroom);
      break;
    case 1609:
      v.deviceStatus = val.word(0);
      logMsg(APP_FLAG_MIB, "%58s - %-30s\n", "BASEBAND_DEVICE_STATUS",
             v.deviceStatus < 8 ? kDevStatus[v.deviceStatus] : "UNDEFINED");
      break;
    case 1571:
      // The entry holds a code, not a width: code 3 is stored as 10000. A code wmxGet_Rate does
      // not know replaces the previous bandwidth with 0.
      v.bandwidthKhz = wmxGet_Rate(val.word(0));
      logMsg(APP_FLAG_MIB, "\t\t BANDWIDTH - %d\n", static_cast<int>(v.bandwidthKhz));
      break;
    case 1607: {
      // Leaves the last byte of v.realm out of the copy. Together with the memset this keeps the
      // text terminated and removes the end of a longer earlier realm.
      const uint32_t n = present < sizeof v.realm - 1 ? present : static_cast<uint32_t>(sizeof v.realm - 1);
      memset(v.realm, 0, sizeof v.realm);
      val.copy(v.realm, n);
      break;
    }
    default:
      // An id without a case changes nothing in the record, and the -1 makes
      // wmxHandleMultiMibResponse stop.
      return -1;
  }
  return 0;
}

// Walks a block made of a 16-bit little-endian entry count and the entries back to back. A missing
// or too short block counts as empty and returns 0. An unknown id ends the walk with -1, while
// values already stored from earlier entries stay.
int wmxHandleMultiMibResponse(const uint8_t* block, uint32_t length) {
  if (!block || length < 2) return 0;
  const uint32_t count = static_cast<uint32_t>(block[0] | (block[1] << 8));
  // Kept in 64 bits because entry lengths come from the chip. A declared length near 4 GB then
  // moves the offset past the end of the block instead of wrapping back into it.
  uint64_t offset = 2;
  for (uint32_t i = 0; i < count; ++i) {
    // The count alone is not relied on: the walk ends quietly as soon as no complete header is
    // left, and the result is still 0.
    if (offset + WMX_MIB_HEADER > length) break;
    if (wmxHandleAllMibResponse(block + offset, static_cast<uint32_t>(length - offset)) != 0) return -1;
    // Advances by the declared length, not by the part that was present, so a cut-off last entry
    // carries the offset past the end and the next check stops the loop.
    offset += WMX_MIB_HEADER + static_cast<uint64_t>(rd32(block + offset + WMX_MIB_LENGTH_OFFSET));
  }
  return 0;
}

// The caller holds the radio lock.
int wmxReadStats(void) { return wmxHandleMultiMibResponse(gRadioData.mibTable, gRadioData.mibFill); }

// The caller holds the radio lock.
void wmxReadSSInfo(void) {
  // Until a block has arrived there is nothing to decode, and macText keeps its previous content.
  if (gRadioData.ssInfoCount == 0) return;
  wmxValues& v = V();
  const uint8_t* s = v.ssInfo;
  const uint8_t* mac = s + 168;
  // Done before the comparison below, so the MAC text is refreshed on each call even when the
  // report is not printed again.
  snprintf(v.macText, sizeof v.macText, "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3], mac[4],
           mac[5]);
  // The report is printed once per device: it is skipped while the MAC equals the one shown last
  // and appears again when a different MAC turns up.
  if (memcmp(mac, v.lastMacShown, 6) == 0) return;
  memcpy(v.lastMacShown, mac, 6);
  char date[SVC_DATE_TEXT_SIZE];
  svcDateToString(v.ssInfoTime, date);
  char driver[129];
  // The driver text fills a fixed 128-byte field at offset 12 that need not end in a zero byte, so
  // the copy has one more byte for a terminator of its own.
  memcpy(driver, s + 12, 128);
  driver[128] = '\0';
  const uint8_t cal = s[176];
  logMsg(APP_FLAG_RADIO_INFO, "\nWMX:   ssInfoTimeStamp - %s\n", date);
  logMsg(APP_FLAG_RADIO_INFO, "\n%s SS INFO RESPONSE %s\n", std::string(15, '~').c_str(), std::string(14, '~').c_str());
  logMsg(APP_FLAG_RADIO_INFO, "Firmware Version      : %d.%d.%d\n", static_cast<int>(rd32(s)), static_cast<int>(rd32(s + 4)),
         static_cast<int>(rd32(s + 8)));
  logMsg(APP_FLAG_RADIO_INFO, "Driver Version        : %s\n", driver);
  logMsg(APP_FLAG_RADIO_INFO, "Library Version       : %02d.%02d.%02d\n", static_cast<int>(rd32(s + 140)),
         static_cast<int>(rd32(s + 144)), static_cast<int>(rd32(s + 148)));
  logMsg(APP_FLAG_RADIO_INFO, "Baseband Chip Version : %x\n", rd32(s + 152));
  logMsg(APP_FLAG_RADIO_INFO, "RF Chip Version       : %x\n", rd32(s + 156));
  logMsg(APP_FLAG_RADIO_INFO, "MAC ADDRESS           : %02x:%02x:%02x:%02x:%02x:%02x\n", mac[0], mac[1], mac[2], mac[3],
         mac[4], mac[5]);
  // Two values have a meaning of their own, 0 and 254; any other value counts as calibrated.
  logMsg(APP_FLAG_RADIO_INFO, "Calibration Status    : %s\n",
         cal == 0 ? "NOT CALIBRATED" : cal == 254 ? "CALIBRATION STATUS NOT KNOWN" : "CALIBRATED");
  logMsg(APP_FLAG_RADIO_INFO, "%s\n", std::string(47, '~').c_str());
}

void wmxReadTemp(void) { logMsg(APP_FLAG_RADIO_INFO, "WMX:   Baseband Temp : %d\n", V().temperature); }

time_t wmxGet_Sample_Time(void) { return gRadioData.sampleTime; }

// The text is the one wmxReadSSInfo prepared, so that function must have run for the current
// device. A size of 0 leaves the buffer untouched.
void wmxGet_Mac_Address(char* buffer, size_t size) {
  if (size == 0) return;
  snprintf(buffer, size, "%s", V().macText);
}

// Writes twelve hex digits without colons, unlike the log. The buffer needs 13 bytes to hold them
// in full.
void wmxGet_BSID(char* buffer, size_t size) {
  const uint8_t* b = V().bsid;
  snprintf(buffer, size, "%02x%02x%02x%02x%02x%02x", b[0], b[1], b[2], b[3], b[4], b[5]);
}

uint32_t wmxGet_Center_Frequency(void) { return V().centerFreq; }
uint32_t wmxGet_Fixed_Bandwidth(void) { return V().bandwidthKhz; }

// The brackets hold pairs of position and value: 0 is the current RSSI, 1 and 2 are the receive
// paths. Levels of -70, -71 and -69 give [0,-70,1,-71,2,-69].
void wmxGet_RSSI_Reported(char* buffer, size_t size) {
  snprintf(buffer, size, "[0,%d,1,%d,2,%d]", V().currentRssi, V().rssiPath1, V().rssiPath2);
}
void wmxGet_RSSI_Std_Dev(char* buffer, size_t size) { snprintf(buffer, size, "[0,%d]", static_cast<int>(V().stdDevRssi)); }
void wmxGet_CINR_Reported(char* buffer, size_t size) { snprintf(buffer, size, "[0,%d]", static_cast<int>(V().currentCinr)); }
void wmxGet_CINR_Std_Dev(char* buffer, size_t size) { snprintf(buffer, size, "[0,%d]", static_cast<int>(V().deviationCinr)); }
int32_t wmxGet_Transmit_Power(void) { return V().txPower; }
uint32_t wmxGet_Transmit_Headroom(void) { return V().txHeadroom; }
// The rate is written in hex and followed by empty positions: 10000 gives [2710,,,,,,]. The uplink
// getter uses the same form.
void wmxGet_Traffic_Rate_Downlink(char* buffer, size_t size) { snprintf(buffer, size, "[%x,,,,,,]", V().dlRate); }
void wmxGet_Traffic_Rate_Uplink(char* buffer, size_t size) { snprintf(buffer, size, "[%x,,,,,,]", V().ulRate); }
// Uses the wording of kQFModemState and returns a pointer to constant text, which the caller must
// not free.
const char* wmxGet_Operational_Mode(void) { return wmxGet_QF_ModemState(V().macState); }

// Writes the neighbours as one bracketed, comma-separated list, and [] when there are none.
// Returns 0 if the whole list was written and -1 if the buffer is unusable or too small; in the
// latter case it still holds the entries gathered so far, closed with a bracket.
int wmxGet_Scanned_Base_Stations(char* buffer, size_t size) {
  if (!buffer || size == 0) return -1;
  memset(buffer, 0, size);
  uint8_t* list = V().neighbours;
  uint32_t count = rd32(list);
  // An excessive count is corrected in the shared list itself, not just locally, so this getter
  // writes to the record and needs the radio lock like a writer. The maximum must fit in one byte,
  // because the other three count bytes are set to 0.
  if (count > WMX_NEIGHBOUR_MAX) {
    count = WMX_NEIGHBOUR_MAX;
    list[0] = WMX_NEIGHBOUR_MAX;
    list[1] = list[2] = list[3] = 0;
  }
  std::string text = "[";
  for (uint32_t i = 0; i < count; ++i) {
    // Tested before each entry with a reserve of 64 characters for the entry, the comma and the
    // closing bracket, so the list ends between entries and not in the middle of one.
    if (text.size() + 64 >= size) {
      text += "]";
      snprintf(buffer, size, "%s", text.c_str());
      return -1;
    }
    const uint8_t* n = list + 4 + 28 * i;
    char item[128];
    // The order is BSID, preamble index, frequency, bandwidth, RSSI and CINR. Frequency comes
    // before bandwidth here, while logNeighbours prints them the other way round; the scaling is
    // the same.
    snprintf(item, sizeof item, "%02x%02x%02x%02x%02x%02x,%d,%d,%d,%d,%d", n[17], n[16], n[15], n[14], n[13], n[12],
             static_cast<int>(rd32(n)), static_cast<int>(rd32(n + 8) * 125), static_cast<int>(rd32(n + 4) / 1000u),
             static_cast<int32_t>(rd32(n + 20)) / 4, static_cast<int>(rd32(n + 24)));
    if (i > 0) text += ",";
    text += item;
  }
  text += "]";
  snprintf(buffer, size, "%s", text.c_str());
  return 0;
}

// Writes the four counters in hex and leaves two positions empty, so counters 1, 2, 10 and 0 give
// [1,2,a,0,,]. The receive side below has the same form.
void wmxGet_HARQRetTX(char* buffer, size_t size) {
  const uint32_t* h = V().harqSnd;
  snprintf(buffer, size, "[%x,%x,%x,%x,,]", h[0], h[1], h[2], h[3]);
}
void wmxGet_HARQRetRX(char* buffer, size_t size) {
  const uint32_t* h = V().harqRcv;
  snprintf(buffer, size, "[%x,%x,%x,%x,,]", h[0], h[1], h[2], h[3]);
}
uint32_t wmxGet_Handover_Successes(void) { return V().hoSuccess; }
uint32_t wmxGet_Handover_Attempts(void) { return V().hoAttempts; }
uint32_t wmxGet_Handover_Latency(void) { return V().hoLatency; }
// The chip reports no failure count here, so it is derived: 5 attempts with 3 successes give 2.
uint32_t wmxGet_Handover_Failures(void) { return V().hoAttempts - V().hoSuccess; }
uint32_t wmxGet_MAP_Frames_Received_Decoded(void) { return V().framesReceived; }
uint32_t wmxGet_MAP_Frames_Received_Errors(void) { return V().framesInError; }
uint64_t wmxGet_Frames_Received(void) { return V().packetsRx; }
uint64_t wmxGet_Frames_Transmitted(void) { return V().packetsTx; }
int32_t wmxGet_Preamble(void) { return V().preambleIndex; }
void wmxGet_FrameRatio(char* buffer, size_t size) {
  snprintf(buffer, size, "%d/%d", static_cast<int>(V().frameRatio & 0xffff), 0);
}
uint32_t wmxGet_Initial_Ranging_Success(void) { return V().initRangingSuccess; }
uint32_t wmxGet_Initial_Ranging_Failures(void) { return V().initRangingFail; }
uint32_t wmxGet_Periodic_Ranging_Success(void) { return V().periodicRangingSuccess; }
uint32_t wmxGet_Periodic_Ranging_Failures(void) { return V().periodicRangingFail; }
uint32_t wmxGet_Airlink_Connect_Time_Active(void) { return V().timeActive; }
uint32_t wmxGet_Airlink_Connect_Time_Idle(void) { return V().timeIdle; }
uint32_t wmxGet_Airlink_Connect_Time_Sleep(void) { return V().timeSleep; }
int32_t wmxGet_Device_Temperature(void) { return V().temperature; }

void wmxGet_HW_Version_Information(char* buffer, size_t size) {
  const uint8_t* s = V().ssInfo;
  snprintf(buffer, size, "[OSTYPE:%s,SW:%s,LV:%02d.%02d.%02d,FW:%d.%d.%d,BSCV:%x,RFCV:%x]", "OSX", FIELDPROBE_VERSION,
           static_cast<int>(rd32(s)), static_cast<int>(rd32(s + 4)), static_cast<int>(rd32(s + 8)),
           static_cast<int>(rd32(s + 140)), static_cast<int>(rd32(s + 144)), static_cast<int>(rd32(s + 148)),
           rd32(s + 152), rd32(s + 156));
}

// Only status 7, DEV_DATA_CONNECTED, counts. xmlTxRx asks this before each exchange and sends
// nothing in any other state.
int wmxIs_DEV_STATUS_CONNECTED(void) { return V().deviceStatus == 7 ? 1 : 0; }
uint32_t wmxGet_Sector(void) { return V().sectorId; }
void wmxGet_RELM(char* buffer, size_t size) {
  if (size == 0) return;
  snprintf(buffer, size, "%s", V().realm);
}
