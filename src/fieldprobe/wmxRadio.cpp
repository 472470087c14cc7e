/*
 * Drives the modem: it opens the device, sends requests, stores the answers and turns them into
 * events. A request first zeroes its answer counter; BCMCallback later copies the answer into
 * gRadioData, raises the counter and, after the last statistics entry, queues
 * RADIO_EVENT_LAST_MIB. wmxDispatchEvents then decodes the stored bytes under the lock, away from
 * the callback. Event nodes circulate between a fixed free list and the queue, so queuing an event
 * allocates no node. The queue functions take the radio lock themselves and are called here with
 * it released.
 */
#include <stdio.h>
#include <string.h>

#include <vector>

#include "fieldprobe/log.h"
#include "fieldprobe/svc.h"
#include "fieldprobe/wmx.h"
#include "sim/wimaxapi/WiMaxApi.h"

wmxRadioData gRadioData;
std::atomic<int> wmxCallback{0};
std::atomic<uint32_t> wmxCurrentType{0};
std::atomic<uint32_t> wmxLastType{0};

namespace {

// Messages are read and written byte by byte, low byte first, so neither alignment nor the host's
// byte order matters: the bytes 34 12 give 0x1234.
uint16_t rd16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t rd32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
void wr16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void wr32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

std::string nowText() {
  char text[SVC_DATE_TEXT_SIZE];
  svcDateToString(time(nullptr), text);
  return text;
}

// These three return values count as a failed open; another value, even a different negative one,
// is accepted as a handle.
bool isOpenFailure(int32_t handle) { return handle == -1 || handle == -121 || handle == -37; }

// Lock and unlock of the queue, with the lock lines of the mutex class.
void queueLock(const char* what) {
  // Logged before the lock is taken, and the matching line in queueUnlock after it is released, so
  // neither line is written while this function pair holds the lock.
  logMsg(APP_FLAG_MUTEX, "SVC - Lock for %s event\n", what);
  svcLock(&gRadioData.mutex);
}
void queueUnlock(const char* what) {
  if (pthread_mutex_unlock(&gRadioData.mutex) != 0) logMsg(APP_FLAG_ERROR, "WMX:   Mutex unlock error\n");
  logMsg(APP_FLAG_MUTEX, "SVC - Unlock for %s event\n", what);
}

// The node's address, cut to 32 bits, serves as its id in the log, so one node can be followed
// through queue, dispatch and return. The caller holds the lock, which keeps the node's fields
// steady.
void logEvent(uint32_t cls, const char* label, const radioEvent* n) {
  if (!logIsOn(cls)) return;
  const uint32_t id = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(n));
  if (n->type == RADIO_EVENT_RADIO_CALLBACK) {
    logMsg(cls, "SVC:   0x%08x %-8s %-14s %12s(%d) %d %d %s\n", id, label, "RADIO_CALLBACK", wmxDbgTypeName(n->a1),
           static_cast<int>(n->a1), static_cast<int>(n->a2), static_cast<int>(n->a3), nowText().c_str());
  } else {
    logMsg(cls, "SVC:   0x%08x %-8s %-14s %d %d %d %s\n", id, label, wmxDbgRadioEventString(n->type),
           static_cast<int>(n->a1), static_cast<int>(n->a2), static_cast<int>(n->a3), nowText().c_str());
  }
}

}  // namespace

// The order is the order of sending. 1571 (WMX_MIB_BW_INFO) has to stay last, since its answer
// closes a collection made of single requests; entries placed after it could arrive once decoding
// has begun.
const uint16_t wmxMibIds[WMX_MIB_COUNT] = {
    1441, 1443, 899,  897,  898,  1467, 1468, 1504, 900,  1518, 1505, 1577, 1578, 1519, 1520,
    1494, 1446, 1447, 1464, 1465, 1580, 1581, 1583, 1582, 1417, 1416, 1418, 1444, 1445, 1506,
    1556, 1552, 1495, 1590, 1589, 1588, 1669, 1670, 1666, 1400, 1401, 1452, 1453, 1454, 1455,
    1456, 1457, 1458, 1459, 1460, 1461, 1462, 1463, 1434, 1433, 1609, 1571};

// Builds the table on the first call and returns the same read-only bytes afterwards. Entry i
// starts at 2 + 27 * i and holds the identifier in its first four bytes, with the other 23 left 0.
// Entry 1, for example, starts at 29 with A3 05 00 00, which is 1443.
const uint8_t* wmxMultiMibRequest(void) {
  static const std::vector<uint8_t> table = [] {
    std::vector<uint8_t> t(2 + WMX_MIB_COUNT * WMX_MIB_REQUEST_SIZE, 0);
    wr16(t.data(), WMX_MIB_COUNT);
    for (int i = 0; i < WMX_MIB_COUNT; ++i) wr32(t.data() + 2 + i * WMX_MIB_REQUEST_SIZE, wmxMibIds[i]);
    return t;
  }();
  return table.data();
}

const char* wmxDbgTypeName(uint32_t type) {
  switch (type) {
    case 1: return "NETWORK_SEARCH";
    case 2: return "NETWORK_ENTRY";
    case 4: return "AUTHENTICATION";
    case 6: return "SERVICE_FLOW";
    case 7: return "SS_INFO";
    case 8: return "START_LOG";
    case 10: return "VENDOR_SPECIFIC_INFO";
    case 11: return "MACADDRESS";
    case 12: return "DEVICE_RESET_UNLOAD";
    case 13: return "DEVICE_CONFIG";
    case 16: return "CHIPSET_CONTROL";
    case 17: return "STATISTICS";
    case 19: return "IDLE_MODE";
    case 21: return "MACMGMT";
    case 22: return "GPIO";
    case 23: return "HANDOFF_MESSAGE";
    case 24: return "MIB";
    case 25: return "NETWORK_LAYER_CONTROL";
    case 26: return "SLEEP_MODE";
    case 27: return "MAC_LOGING_INFO";
    case 28: return "ANTENNA_SWITCHING_SELECTION";
    case 29: return "SET_WIMAX_OPTIONS";
    case 30: return "SHUTDOWN";
    case 31: return "PHY_LOGING_INFO";
    case 34: return "SECURITY";
    default: return "TYPE_UNKNOWN";
  }
}

const char* wmxDbgRadioEventString(uint32_t event) {
  switch (event) {
    case RADIO_EVENT_NULL: return "NULL";
    case RADIO_EVENT_SERVICE_FLOW: return "SERVICE_FLOW";
    case RADIO_EVENT_NO_NETWORK: return "NO_NETWORK";
    case RADIO_EVENT_RADIO_CALLBACK: return "RADIO_CALLBACK";
    case RADIO_EVENT_LAST_MIB: return "LAST_MIB";
    case RADIO_EVENT_STATS_REQUEST: return "STATS_REQUEST";
    default: return "UNKNOWN";
  }
}

// Wipes the whole record, lock included, so it must not run while the callback or the dispatcher
// is using it. If the lock can't be created it returns -1 and leaves the pool unlinked.
int wmxCreate(uint8_t singleOpen) {
  memset(&gRadioData, 0, sizeof gRadioData);
  if (svcCreateLock("wmx_Mutex", &gRadioData.mutex) != 0) return -1;
  gRadioData.singleOpen = singleOpen;
  // The counters start at 1 so that wmxAllComplete holds while no request is waiting for its
  // answer.
  gRadioData.ssInfoCount = 1;
  gRadioData.tempCount = 1;
  gRadioData.statsCount = 1;
  gRadioData.mibFill = 2;
  wmxCallback = 0;
  // Links the 128 nodes into the free list in array order; the queue starts empty because memset
  // left its ends null.
  for (int i = 0; i < WMX_EVENT_POOL; ++i) {
    radioEvent* n = &gRadioData.pool[i];
    n->prev = i > 0 ? &gRadioData.pool[i - 1] : nullptr;
    n->next = i + 1 < WMX_EVENT_POOL ? &gRadioData.pool[i + 1] : nullptr;
  }
  gRadioData.freeHead = &gRadioData.pool[0];
  gRadioData.freeTail = &gRadioData.pool[WMX_EVENT_POOL - 1];
  return 0;
}

void wmxDestroy(void) { svcCloseLock(&gRadioData.mutex); }

int wmxRadioEnabled(void) { return gRadioData.radioOpen; }

int wmxInitInterface(cfgParams* cfg) {
  int32_t handle = OpenWiMAXDevice();
  // Stored before the callback is registered, so that wmxShutdown can close the device if the
  // registration fails.
  gRadioData.apiHandle = handle;
  if (isOpenFailure(handle)) {
    logMsg(APP_FLAG_WARNING, "WARNING:  OpenWiMAXDevice() - FAILURE - %d - %s\n", handle, nowText().c_str());
    gRadioData.apiHandle = 0;
    gRadioData.radioOpen = 0;
    return 0;
  }
  logMsg(APP_FLAG_RADIO, "WMX:   OpenWiMAXDevice()  - SUCCESS - 0x%08x - %s\n", static_cast<uint32_t>(handle),
         nowText().c_str());
  // cfg goes to the API as the context pointer, which BCMCallback receives but does not read.
  int32_t rc = RegisterCallback(handle, BCMCallback, cfg);
  if (rc != 0) {
    logMsg(APP_FLAG_WARNING, "WARNING:  RegisterCallback() returns - %d.\n", rc);
    wmxShutdown();
    gRadioData.radioOpen = 0;
    return 0;
  }
  logMsg(APP_FLAG_RADIO, "WMX:   RegisterCallback() - SUCCESS\n");
  logMsg(APP_FLAG_RADIO, "WMX:   wmxInitInterface() - SUCCESS\n");
  gRadioData.radioOpen = 1;
  return 1;
}

// Can be called again on a closed radio: the zero handle skips the close call. Stored answers,
// counters and queued events are left alone, so statistics can still be decoded afterwards.
void wmxShutdown(void) {
  logMsg(APP_FLAG_RADIO, "WMX:   wmxShutdown() - apiHandle - 0x%08x\n", static_cast<uint32_t>(gRadioData.apiHandle));
  if (gRadioData.apiHandle != 0) CloseWiMAXDevice();
  gRadioData.apiHandle = 0;
  gRadioData.radioOpen = 0;
  logMsg(APP_FLAG_RADIO, "WMX:   wmxShutdown() - apiHandle - 0x%08x\n", 0u);
}

// Builds a message of type, subtype and payload. With a null payload the length is ignored and
// just the 4 header bytes go out; a 27-byte statistics entry makes a message of 31 bytes.
int wmxSendRequest(uint16_t type, uint16_t subtype, const void* payload, uint32_t length) {
  // An oversized payload is refused before anything is sent, and the radio stays open.
  if (payload && length > WMX_MAX_PAYLOAD) return -1;
  std::vector<uint8_t> buffer(WMX_MESSAGE_BUFFER, 0);
  wr16(buffer.data(), type);
  wr16(buffer.data() + 2, subtype);
  uint32_t total = 4;
  if (payload && length) {
    memcpy(buffer.data() + 4, payload, length);
    total = length + 4;
  }
  int32_t rc = SendWiMAXMessage(gRadioData.apiHandle, buffer.data(), total);
  // A failed send closes the device, so radioOpen is 0 on return and the next
  // RADIO_EVENT_STATS_REQUEST opens it again.
  if (rc != 0) {
    wmxShutdown();
    logMsg(APP_FLAG_ERROR, "ERROR:  SendWiMAXMessage() returns - %d\n", rc);
  }
  return rc;
}

int wmxRequestSSInfo(void) {
  svcLock(&gRadioData.mutex);
  // Cleared before sending, because the answer may arrive before the send returns; clearing
  // afterwards could erase its count and leave the request looking unanswered.
  gRadioData.ssInfoCount = 0;
  svcUnlock(&gRadioData.mutex);
  if (wmxSendRequest(WMX_TYPE_SS_INFO, 1, nullptr, 0) != 0) {
    logMsg(APP_FLAG_WARNING, "WARNING:  SS INFO Request failed.\n");
    logMsg(APP_FLAG_RADIO, "WMX:   wmxRequestSSInfo() - FAILURE\n");
    return -1;
  }
  logMsg(APP_FLAG_RADIO, "WMX:   wmxRequestSSInfo() - SUCCESS\n");
  return 0;
}

int wmxRequestTemp(void) {
  svcLock(&gRadioData.mutex);
  gRadioData.tempCount = 0;
  svcUnlock(&gRadioData.mutex);
  if (wmxSendRequest(WMX_TYPE_DEVICE_CONFIG, 3, nullptr, 0) != 0) {
    logMsg(APP_FLAG_RADIO, "WMX:   wmxRequestTemp()   - FAILURE\n");
    return -1;
  }
  logMsg(APP_FLAG_RADIO, "WMX:   wmxRequestTemp()   - SUCCESS\n");
  return 0;
}

// Empties the table from the previous collection before the first send, since single answers are
// appended to whatever is there. The first failed send ends the loop with -1.
int wmxRequestStats(int mode) {
  svcLock(&gRadioData.mutex);
  gRadioData.statsCount = 0;
  memset(gRadioData.mibTable, 0, sizeof gRadioData.mibTable);
  gRadioData.mibFill = 2;
  svcUnlock(&gRadioData.mutex);
  const uint8_t* table = wmxMultiMibRequest();
  if (mode != 0) {
    // The combined request is the 1541-byte table with one zero byte behind it, 1542 bytes in all.
    uint8_t block[2 + WMX_MIB_COUNT * WMX_MIB_REQUEST_SIZE + 1];
    memcpy(block, table, sizeof block - 1);
    block[sizeof block - 1] = 0;
    if (wmxSendRequest(WMX_TYPE_MIB, 4, block, sizeof block) != 0) {
      logMsg(APP_FLAG_RADIO, "WMX:   wmxRequestStats()  - FAILURE\n");
      return -1;
    }
  } else {
    for (int i = 0; i < WMX_MIB_COUNT; ++i) {
      if (wmxSendRequest(WMX_TYPE_MIB, 2, table + 2 + i * WMX_MIB_REQUEST_SIZE, WMX_MIB_REQUEST_SIZE) != 0) {
        logMsg(APP_FLAG_RADIO, "WMX:   wmxRequestStats()  - FAILURE\n");
        return -1;
      }
    }
  }
  logMsg(APP_FLAG_RADIO, "WMX:   wmxRequestStats()  - SUCCESS\n");
  return 0;
}

// The caller holds the radio lock.
void wmxCopyMibResponse(const uint8_t* payload, uint32_t length) {
  memset(gRadioData.mibTable, 0, sizeof gRadioData.mibTable);
  gRadioData.mibFill = 2;
  if (length < 2) return;
  const uint16_t count = rd16(payload);
  // 64 bits wide, so that a value length near the 32-bit limit can't wrap the sums and pass the
  // checks below.
  uint64_t offset = 2;
  uint16_t copied = 0;
  for (uint32_t i = 0; i < count; ++i) {
    // The header must lie inside the message before its length field may be read.
    if (offset + WMX_MIB_HEADER > length) break;
    const uint64_t size = WMX_MIB_HEADER + static_cast<uint64_t>(rd32(payload + offset + WMX_MIB_LENGTH_OFFSET));
    if (offset + size > length) break;                            // beyond the message
    if (gRadioData.mibFill + size > WMX_MIB_TABLE_SIZE) break;    // beyond the table
    memcpy(gRadioData.mibTable + gRadioData.mibFill, payload + offset, size);
    gRadioData.mibFill += static_cast<uint32_t>(size);
    offset += size;
    ++copied;
  }
  // Stores the number of entries copied, not the number announced, so the count agrees with the
  // bytes in the table after an early stop.
  wr16(gRadioData.mibTable, copied);
}

// Handles one message from the API. It stores data and queues events but decodes no statistics,
// which is left to wmxDispatchEvents. Payloads too short for their type change nothing in the
// record, so the matching counter stays as it was.
void BCMCallback(void* context, void* message, uint32_t length) {
  if (!message || length < 4) return;  // no header: nothing to read
  const uint8_t* m = static_cast<const uint8_t*>(message);
  const uint16_t type = rd16(m);
  const uint16_t subtype = rd16(m + 2);
  const uint8_t* payload = m + 4;
  const uint32_t payloadLength = length - 4;

  // Raises the count and fetches the old value in one step, so of two overlapping calls just one
  // sees 0 and processes its message. The other logs a warning, records its type and drops the
  // message.
  int previous = wmxCallback.fetch_add(1);
  if (previous != 0) {
    logMsg(APP_FLAG_WARNING, ">>> BCMCallback() - wmxCallback - ct %d - last %d - current %d - new %d\n", previous,
           static_cast<int>(wmxLastType.load()), static_cast<int>(wmxCurrentType.load()), type);
    wmxCurrentType = type;
  } else {
    wmxCurrentType = type;
    bool lastMib = false;
    switch (type) {
      case 1: logMsg(APP_FLAG_CALLBACK, "SEARCH  "); break;
      case 2: logMsg(APP_FLAG_CALLBACK, "NET ENT "); break;
      case 4: logMsg(APP_FLAG_CALLBACK, "AUTH    "); break;
      case 6:
        logMsg(APP_FLAG_CALLBACK, "SVC FLOW %3d ", subtype);
        wmxQueueEvent(RADIO_EVENT_SERVICE_FLOW, 0, 0, 0);
        break;
      case 7:
        logMsg(APP_FLAG_CALLBACK, "SS INFO \n");
        // Checked before the copy, which reads a fixed 180 bytes; a full message is therefore at
        // least 184 bytes long.
        if (payloadLength >= WMX_SS_INFO_SIZE) {
          svcLock(&gRadioData.mutex);
          memcpy(gRadioData.v.ssInfo, payload, WMX_SS_INFO_SIZE);
          gRadioData.v.ssInfoTime = time(nullptr);
          gRadioData.ssInfoCount++;
          svcUnlock(&gRadioData.mutex);
        } else {
          logMsg(APP_FLAG_WARNING, "WARNING:  SS INFO answer of %u bytes ignored.\n", payloadLength);
        }
        break;
      case 8: logMsg(APP_FLAG_CALLBACK, "STRT LOG"); break;
      case 10: logMsg(APP_FLAG_CALLBACK, "VEND    "); break;
      case 11: logMsg(APP_FLAG_CALLBACK, "MAC ADDR"); break;
      case 12:
        logMsg(APP_FLAG_CALLBACK, "RST UNLD");
        wmxQueueEvent(RADIO_EVENT_NO_NETWORK, 0, 0, 0);
        break;
      case 13:
        logMsg(APP_FLAG_CALLBACK, "DEV CFG  \n");
        // Subtype 3 is the one wmxRequestTemp sends; other device configuration answers leave the
        // temperature and its counter untouched.
        if (subtype == 3 && payloadLength >= 4) {
          svcLock(&gRadioData.mutex);
          gRadioData.v.temperature = static_cast<int32_t>(rd32(payload));
          gRadioData.tempCount++;
          svcUnlock(&gRadioData.mutex);
        }
        break;
      case 16: break;
      case 17: logMsg(APP_FLAG_CALLBACK, "STATS   "); break;
      case 19: logMsg(APP_FLAG_CALLBACK, "IDLE    "); break;
      case 21: logMsg(APP_FLAG_CALLBACK, "MAC MGMT"); break;
      case 22: logMsg(APP_FLAG_CALLBACK, "GPIO    "); break;
      case 23:
        logMsg(APP_FLAG_CALLBACK, "HO MSG  ");
        svcLock(&gRadioData.mutex);
        gRadioData.handoverMessages++;
        svcUnlock(&gRadioData.mutex);
        break;
      case 24:
        // A combined answer replaces the table and completes the collection by itself, whatever
        // number of entries fitted.
        if (subtype == 4) {
          logMsg(APP_FLAG_CALLBACK, "TYPE MIB - SUBTYPE_MULTIPLE_MIB_GET_RESP\n");
          svcLock(&gRadioData.mutex);
          wmxCopyMibResponse(payload, payloadLength);
          gRadioData.statsCount++;
          gRadioData.sampleTime = time(nullptr);
          svcUnlock(&gRadioData.mutex);
          lastMib = true;
        } else if (payloadLength >= 4) {
          const uint32_t id = rd32(payload);
          logMsg(APP_FLAG_CALLBACK, "TYPE MIB - %s\n", wmxDbgMibName(id));
          svcLock(&gRadioData.mutex);
          if (payloadLength >= WMX_MIB_HEADER) {
            // Widened to 64 bits before adding, so a huge length field fails the checks instead of
            // wrapping to a small size.
            const uint64_t size = WMX_MIB_HEADER + static_cast<uint64_t>(rd32(payload + WMX_MIB_LENGTH_OFFSET));
            // The entry must lie inside the message and fit into the rest of the table.
            if (size <= payloadLength && gRadioData.mibFill <= WMX_MIB_TABLE_SIZE - 1 &&
                gRadioData.mibFill + size <= WMX_MIB_TABLE_SIZE) {
              // The entry count in the first two bytes rises together with the fill offset. A
              // first entry with a 4-byte value makes the count 1 and moves mibFill from 2 to 32.
              wr16(gRadioData.mibTable, static_cast<uint16_t>(rd16(gRadioData.mibTable) + 1));
              memcpy(gRadioData.mibTable + gRadioData.mibFill, payload, size);
              gRadioData.mibFill += static_cast<uint32_t>(size);
            }
          }
          // Judged by the identifier alone: the collection ends even if this entry was not stored
          // or earlier answers are absent.
          if (id == WMX_MIB_BW_INFO) {
            gRadioData.statsCount++;
            gRadioData.sampleTime = time(nullptr);
            lastMib = true;
          }
          svcUnlock(&gRadioData.mutex);
        }
        break;
      case 25: logMsg(APP_FLAG_CALLBACK, "NET CTRL"); break;
      case 26: logMsg(APP_FLAG_CALLBACK, "SLEEP   "); break;
      case 27: break;
      case 28: logMsg(APP_FLAG_CALLBACK, "ANT SWIT"); break;
      case 29: logMsg(APP_FLAG_CALLBACK, "SET OPT "); break;
      case 30: logMsg(APP_FLAG_CALLBACK, "SHUTDOWN"); break;
      case 31: logMsg(APP_FLAG_CALLBACK, "PHY LOG "); break;
      case 34: logMsg(APP_FLAG_CALLBACK, "SECURITY"); break;
      default: logMsg(APP_FLAG_CALLBACK, "\nUNKNOWN message type (%d) received in Callback func!!!", type); break;
    }
    // Queued here rather than inside the switch, because wmxQueueEvent takes the same lock that
    // the cases above hold while storing.
    if (lastMib) wmxQueueEvent(RADIO_EVENT_LAST_MIB, 0, 0, 0);
    // Types 6 and 12 are reported in any case; the others take up pool nodes only while callback
    // logging is on.
    if (type == 6 || type == 12 || logIsOn(APP_FLAG_CALLBACK))
      wmxQueueEvent(RADIO_EVENT_RADIO_CALLBACK, type, subtype, 0);
  }
  // The count must come down on both paths, or later messages would be taken for overlapping ones
  // and dropped.
  int left = --wmxCallback;
  if (left != 0) logMsg(APP_FLAG_WARNING, "<<< BCMCallback() - wmxCallback - %d\n", left);
  wmxLastType = wmxCurrentType.load();
}

// Appends an event, or folds it into the last queued one if type and arguments are equal. Only the
// tail is compared, so A, A, B, A gives three nodes with repeat counts 2, 1 and 1, and the order
// of different events is kept.
void wmxQueueEvent(uint32_t type, uint32_t a1, uint32_t a2, uint32_t a3) {
  queueLock("queue");
  radioEvent* last = gRadioData.queueTail;
  if (last && last->type == type && last->a1 == a1 && last->a2 == a2 && last->a3 == a3) {
    last->repeat++;
    queueUnlock("queue");
    return;
  }
  radioEvent* n = gRadioData.freeHead;
  if (!n) {
    queueUnlock("queue");
    return;  // the pool is used up: the event is dropped
  }
  // Takes the first free node; when it was the last one, freeTail is cleared too, so that
  // wmxReturnEvent starts a new list.
  gRadioData.freeHead = n->next;
  if (gRadioData.freeHead) gRadioData.freeHead->prev = nullptr;
  else gRadioData.freeTail = nullptr;
  n->type = type;
  n->repeat = 1;
  n->a1 = a1;
  n->a2 = a2;
  n->a3 = a3;
  n->next = nullptr;
  n->prev = gRadioData.queueTail;
  if (gRadioData.queueTail) gRadioData.queueTail->next = n;
  else gRadioData.queueHead = n;
  gRadioData.queueTail = n;
  logEvent(APP_FLAG_QUEUE, "Queue ", n);
  queueUnlock("queue");
}

// Detaches the oldest event and passes it to the caller. The first look at the queue uses the
// plain lock, so polling an empty queue writes no queue lock lines.
radioEvent* wmxNextEvent(void) {
  svcLock(&gRadioData.mutex);
  const bool empty = gRadioData.queueHead == nullptr;
  svcUnlock(&gRadioData.mutex);
  if (empty) return nullptr;
  queueLock("next");
  radioEvent* n = gRadioData.queueHead;
  // Tested again because the lock was released in between and another thread may have taken the
  // node.
  if (n) {
    gRadioData.queueHead = n->next;
    if (gRadioData.queueHead) gRadioData.queueHead->prev = nullptr;
    else gRadioData.queueTail = nullptr;
    n->next = n->prev = nullptr;
    logEvent(APP_FLAG_EVENTS, "Dispatch", n);
  }
  queueUnlock("next");
  return n;
}

// Clears the node and appends it to the free list. Pass only a node that came from wmxNextEvent,
// and pass it once: clearing a node that is still on a list would cut that list.
void wmxReturnEvent(radioEvent* node) {
  if (!node) return;
  queueLock("return");
  logEvent(APP_FLAG_QUEUE, "Return", node);
  memset(node, 0, sizeof *node);
  node->prev = gRadioData.freeTail;
  if (gRadioData.freeTail) gRadioData.freeTail->next = node;
  else gRadioData.freeHead = node;
  gRadioData.freeTail = node;
  queueUnlock("return");
}

// Discards pending events without acting on them; their nodes go back to the pool.
void wmxFlushEvents(void) {
  while (radioEvent* n = wmxNextEvent()) wmxReturnEvent(n);
}

int wmxLockRadio(void) { return svcLock(&gRadioData.mutex); }
int wmxUnlockRadio(void) { return svcUnlock(&gRadioData.mutex); }

void wmxResetAllComplete(void) {
  svcLock(&gRadioData.mutex);
  gRadioData.ssInfoCount = gRadioData.tempCount = gRadioData.statsCount = 0;
  svcUnlock(&gRadioData.mutex);
}
void wmxResetSSInfo(void) {
  svcLock(&gRadioData.mutex);
  gRadioData.ssInfoCount = 0;
  svcUnlock(&gRadioData.mutex);
}
void wmxResetTemp(void) {
  svcLock(&gRadioData.mutex);
  gRadioData.tempCount = 0;
  svcUnlock(&gRadioData.mutex);
}
void wmxResetStats(void) {
  svcLock(&gRadioData.mutex);
  gRadioData.statsCount = 0;
  svcUnlock(&gRadioData.mutex);
}
// Reads the three counters under one lock, so the result describes a single moment. It gives 1
// when each kind has had at least one answer since its counter was reset.
int wmxAllComplete(void) {
  svcLock(&gRadioData.mutex);
  int all = gRadioData.ssInfoCount && gRadioData.tempCount && gRadioData.statsCount;
  svcUnlock(&gRadioData.mutex);
  return all;
}
uint32_t wmxSSInfoComplete(void) { return gRadioData.ssInfoCount; }
uint32_t wmxTempComplete(void) { return gRadioData.tempCount; }
uint32_t wmxStatsComplete(void) { return gRadioData.statsCount; }

// Handles events until the queue is empty, including those added by the callback meanwhile. A
// statistics request and its LAST_MIB event can thus be handled in one call if the answers come
// quickly enough.
int wmxDispatchEvents(cfgParams* cfg) {
  int collections = 0;
  while (radioEvent* n = wmxNextEvent()) {
    switch (n->type) {
      case RADIO_EVENT_SERVICE_FLOW:
        logMsg(APP_FLAG_RADIO, "WMX:  SERVICE_FLOW(SVC_FLOW) - %d\n", gRadioData.radioOpen);
        break;
      case RADIO_EVENT_NO_NETWORK:
        logMsg(APP_FLAG_RADIO, "WMX:  NO_NETWORK(RST_UNLD) - %d\n", gRadioData.radioOpen);
        wmxShutdown();
        break;
      case RADIO_EVENT_RADIO_CALLBACK:
        logMsg(APP_FLAG_CALLBACK, "EVNT:  CBK %04d - %04d\n", static_cast<int>(n->a1), static_cast<int>(n->a2));
        break;
      case RADIO_EVENT_LAST_MIB:
        // Closing first is possible because decoding works on the copies in gRadioData and doesn't
        // need the device.
        if (!gRadioData.singleOpen) wmxShutdown();
        // Held across the three read functions, so the callback can't change the stored answers
        // halfway through decoding.
        svcLock(&gRadioData.mutex);
        wmxReadSSInfo();
        wmxReadTemp();
        wmxReadStats();
        svcUnlock(&gRadioData.mutex);
        ++collections;
        break;
      case RADIO_EVENT_STATS_REQUEST: {
        if (!gRadioData.radioOpen) wmxInitInterface(cfg);
        // Leaves just the switch, so the node is still returned to the pool when the radio can't
        // be opened.
        if (!gRadioData.radioOpen) break;
        wmxRequestSSInfo();
        wmxRequestTemp();
        int rc = wmxRequestStats(0);
        // Keeps the radio open while answers are awaited. With rc 0 and a counter still 0 the test
        // is false and LAST_MIB closes the device later; with rc -1, or with the three counters
        // already nonzero, it closes now unless singleOpen is set.
        if (!(rc == 0 && !wmxAllComplete()) && !gRadioData.singleOpen) wmxShutdown();
        break;
      }
      default:
        logMsg(APP_FLAG_WARNING, "WARNING:  Unhandled event - %d\n", static_cast<int>(n->type));
        break;
    }
    wmxReturnEvent(n);
  }
  return collections;
}
