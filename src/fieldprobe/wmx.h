/*
 * Ties the modem's asynchronous answers to the report through one shared record, gRadioData.
 * Requests leave through wmxSendRequest; BCMCallback stores what comes back and queues radio
 * events; wmxDispatchEvents takes the events off the queue and, after the last statistics answer,
 * runs the read functions. wmxCreate must come first, because it creates the lock and links the
 * event pool that the other calls rely on. The record's mutex is held while answers are stored and
 * while the queue changes, so code that touches either must take it too.
 */
#pragma once
// Access to the WiMAX modem through the chip maker's API: the radio record, the requests, the
// callback that receives the answers, the radio event queue, and the statistics decoder with the
// read accessors of the report.

#include <pthread.h>
#include <stdint.h>
#include <time.h>

#include <atomic>

#include "fieldprobe/cfg.h"

// Message types of the API.
enum : uint16_t {
  // wmxDbgTypeName and BCMCallback switch on the bare numbers, so a value changed here must be
  // changed in both.
  WMX_TYPE_NETWORK_SEARCH = 1,
  WMX_TYPE_NETWORK_ENTRY = 2,
  WMX_TYPE_AUTHENTICATION = 4,
  WMX_TYPE_SERVICE_FLOW = 6,
  WMX_TYPE_SS_INFO = 7,
  WMX_TYPE_START_LOG = 8,
  WMX_TYPE_VENDOR_SPECIFIC_INFO = 10,
  WMX_TYPE_MACADDRESS = 11,
  WMX_TYPE_DEVICE_RESET_UNLOAD = 12,
  WMX_TYPE_DEVICE_CONFIG = 13,
  WMX_TYPE_CHIPSET_CONTROL = 16,
  WMX_TYPE_STATISTICS = 17,
  WMX_TYPE_IDLE_MODE = 19,
  WMX_TYPE_MACMGMT = 21,
  WMX_TYPE_GPIO = 22,
  WMX_TYPE_HANDOFF_MESSAGE = 23,
  WMX_TYPE_MIB = 24,
  WMX_TYPE_NETWORK_LAYER_CONTROL = 25,
  WMX_TYPE_SLEEP_MODE = 26,
  WMX_TYPE_MAC_LOGING_INFO = 27,
  WMX_TYPE_ANTENNA_SWITCHING_SELECTION = 28,
  WMX_TYPE_SET_WIMAX_OPTIONS = 29,
  WMX_TYPE_SHUTDOWN = 30,
  WMX_TYPE_PHY_LOGING_INFO = 31,
  WMX_TYPE_SECURITY = 34,
};

// Radio events.
enum : uint32_t {
  // Zero is also the type a node has after wmxReturnEvent has cleared it.
  RADIO_EVENT_NULL = 0,
  RADIO_EVENT_SERVICE_FLOW = 1,
  RADIO_EVENT_NO_NETWORK = 2,
  RADIO_EVENT_RADIO_CALLBACK = 3,
  // Queued by the callback when a collection's statistics are in; handling it starts the decoding.
  RADIO_EVENT_LAST_MIB = 4,
  // Makes the dispatcher open the radio if needed and send the three kinds of request.
  RADIO_EVENT_STATS_REQUEST = 5,
};

// The 4 header bytes (type and subtype) plus the largest payload: 4 + 10240 = 10244.
#define WMX_MESSAGE_BUFFER 10244
#define WMX_MAX_PAYLOAD 10240
#define WMX_MIB_TABLE_SIZE 32768
// Bytes in front of the value in an answer entry, so an entry with a 4-byte value takes 30 bytes.
#define WMX_MIB_HEADER 26
// Where the 32-bit value length sits inside the entry header: bytes 21 to 24, low byte first.
#define WMX_MIB_LENGTH_OFFSET 21
// A request entry is one byte longer than an answer header, so the two sizes must not be
// interchanged.
#define WMX_MIB_REQUEST_SIZE 27
#define WMX_MIB_COUNT 57
// The callback ignores a shorter SS info payload and copies exactly this many bytes of a longer
// one.
#define WMX_SS_INFO_SIZE 180
#define WMX_NEIGHBOUR_SIZE 900
#define WMX_NEIGHBOUR_MAX 32
#define WMX_EVENT_POOL 128
// Identifier of the final request entry; when answers come singly, the one with this identifier
// ends the collection.
#define WMX_MIB_BW_INFO 1571

// A pool node that is on the free list, on the queue, or held by the code that took it from
// wmxNextEvent. Both lists use the same two links, so a node can be on one list at a time.
struct radioEvent {
  radioEvent* next;
  radioEvent* prev;
  uint32_t type;
  // How many equal events in a row this node stands for; 1 when first queued.
  uint32_t repeat;
  uint32_t a1, a2, a3;
};

// Decoded values, one slot per statistics entry.
struct wmxValues {
  uint8_t ssInfo[WMX_SS_INFO_SIZE];
  time_t ssInfoTime;
  uint8_t lastMacShown[6];
  char macText[18];
  int32_t temperature;

  uint8_t bsid[6];
  uint32_t centerFreq;
  uint32_t meanRssi, meanCinr, stdDevCinrReport;
  int32_t rssiPath1, rssiPath2, currentRssi;
  uint32_t stdDevRssi;
  uint32_t meanCinrStats, currentCinr, primaryCinr, diversityCinr, deviationCinr;
  int8_t preambleIndex;
  uint8_t neighbours[WMX_NEIGHBOUR_SIZE];
  uint32_t harqSnd[4], harqRcv[4];
  uint32_t initRangingFail, periodicRangingFail, initRangingSuccess, periodicRangingSuccess;
  uint32_t hoSuccess, hoAttempts;
  uint32_t numUlMapReceived, numDlMapsProcessed, numBadDlMaps;
  uint32_t dlRate, ulRate;
  uint32_t macState;
  uint32_t sectorId;
  uint32_t hoLatency;
  uint32_t frameRatio;
  uint32_t timeActive, timeIdle, timeSleep;
  uint64_t packetsRx, packetsTx;
  uint32_t harqRetryExceeded;
  uint32_t framesReceived, framesInError;
  int8_t txPower;
  uint8_t txHeadroom;
  uint32_t deviceStatus;
  uint32_t bandwidthKhz;
  char realm[256];
};

struct wmxRadioData {
  uint8_t radioOpen;
  // Nonzero keeps the device open between collections; zero closes it once the statistics have
  // arrived.
  uint8_t singleOpen;
  uint32_t handoverMessages;
  // 0 means that no device is open, which is how wmxShutdown knows there is nothing to close.
  int32_t apiHandle;
  pthread_mutex_t mutex;  // "wmx_Mutex"
  time_t sampleTime;
  // Answers received since the last request of each kind. A request sets its counter to 0, so
  // nonzero means answered.
  uint32_t ssInfoCount, tempCount, statsCount;
  wmxValues v;
  // A 16-bit entry count followed by the answer entries, packed without gaps.
  uint8_t mibTable[WMX_MIB_TABLE_SIZE];
  // Offset of the next free byte in mibTable. It starts at 2, behind the count.
  uint32_t mibFill;
  radioEvent pool[WMX_EVENT_POOL];
  radioEvent* queueHead;
  radioEvent* queueTail;
  radioEvent* freeHead;
  radioEvent* freeTail;
};

extern wmxRadioData gRadioData;
// Calls of BCMCallback now in progress; a call that finds it above 0 does not process its message.
extern std::atomic<int> wmxCallback;
extern std::atomic<uint32_t> wmxCurrentType;
extern std::atomic<uint32_t> wmxLastType;

// The request table: a 16-bit count and 57 request entries (1,541 bytes).
extern const uint8_t* wmxMultiMibRequest(void);
// The identifiers of the 57 entries in request order.
extern const uint16_t wmxMibIds[WMX_MIB_COUNT];

// --- device access and requests
int wmxCreate(uint8_t singleOpen);
void wmxDestroy(void);
// Returns 1 when the device is open and the callback registered, otherwise 0 with the radio marked
// closed.
int wmxInitInterface(cfgParams* cfg);
void wmxShutdown(void);
int wmxRadioEnabled(void);
// Returns 0 when sent, -1 for a payload over WMX_MAX_PAYLOAD, or the API's own code, in which case
// the radio has been shut down.
int wmxSendRequest(uint16_t type, uint16_t subtype, const void* payload, uint32_t length);
int wmxRequestSSInfo(void);
int wmxRequestTemp(void);
// Mode 0 sends one message per identifier; another mode sends a single message with the whole
// request table.
int wmxRequestStats(int mode);

// --- the callback (context, message, message length)
void BCMCallback(void* context, void* message, uint32_t length);
void wmxCopyMibResponse(const uint8_t* payload, uint32_t length);

// --- events
void wmxQueueEvent(uint32_t type, uint32_t a1, uint32_t a2, uint32_t a3);
// Returns null when the queue is empty. The caller must hand the node back with wmxReturnEvent, or
// the pool shrinks by one.
radioEvent* wmxNextEvent(void);
void wmxReturnEvent(radioEvent* node);
void wmxFlushEvents(void);
// Empties the queue and returns how many finished collections it decoded.
int wmxDispatchEvents(cfgParams* cfg);

int wmxLockRadio(void);
int wmxUnlockRadio(void);
void wmxResetAllComplete(void);
void wmxResetSSInfo(void);
void wmxResetTemp(void);
void wmxResetStats(void);
int wmxAllComplete(void);
uint32_t wmxSSInfoComplete(void);
uint32_t wmxTempComplete(void);
uint32_t wmxStatsComplete(void);
const char* wmxDbgTypeName(uint32_t type);
const char* wmxDbgRadioEventString(uint32_t event);

// --- decoding (one entry: 0, or -1 for an identifier outside the table). `entry` points at an
// entry whose whole size (26 + value length) is `available` bytes at most; value bytes beyond
// what is available read as 0.
int wmxHandleAllMibResponse(const uint8_t* entry, uint32_t available);
int wmxHandleMultiMibResponse(const uint8_t* block, uint32_t length);
int wmxReadStats(void);
void wmxReadSSInfo(void);
void wmxReadTemp(void);
const char* wmxDbgMibName(uint32_t id);

// --- read accessors (the caller holds the radio lock)
time_t wmxGet_Sample_Time(void);
void wmxGet_Mac_Address(char* buffer, size_t size);
void wmxGet_BSID(char* buffer, size_t size);
uint32_t wmxGet_Center_Frequency(void);
uint32_t wmxGet_Fixed_Bandwidth(void);
void wmxGet_RSSI_Reported(char* buffer, size_t size);
void wmxGet_RSSI_Std_Dev(char* buffer, size_t size);
void wmxGet_CINR_Reported(char* buffer, size_t size);
void wmxGet_CINR_Std_Dev(char* buffer, size_t size);
int32_t wmxGet_Transmit_Power(void);
uint32_t wmxGet_Transmit_Headroom(void);
void wmxGet_Traffic_Rate_Downlink(char* buffer, size_t size);
void wmxGet_Traffic_Rate_Uplink(char* buffer, size_t size);
const char* wmxGet_Operational_Mode(void);
int wmxGet_Scanned_Base_Stations(char* buffer, size_t size);
void wmxGet_HARQRetTX(char* buffer, size_t size);
void wmxGet_HARQRetRX(char* buffer, size_t size);
uint32_t wmxGet_Handover_Successes(void);
uint32_t wmxGet_Handover_Attempts(void);
uint32_t wmxGet_Handover_Latency(void);
uint32_t wmxGet_Handover_Failures(void);
uint32_t wmxGet_MAP_Frames_Received_Decoded(void);
uint32_t wmxGet_MAP_Frames_Received_Errors(void);
uint64_t wmxGet_Frames_Received(void);
uint64_t wmxGet_Frames_Transmitted(void);
int32_t wmxGet_Preamble(void);
void wmxGet_FrameRatio(char* buffer, size_t size);
uint32_t wmxGet_Initial_Ranging_Success(void);
uint32_t wmxGet_Initial_Ranging_Failures(void);
uint32_t wmxGet_Periodic_Ranging_Success(void);
uint32_t wmxGet_Periodic_Ranging_Failures(void);
uint32_t wmxGet_Airlink_Connect_Time_Active(void);
uint32_t wmxGet_Airlink_Connect_Time_Idle(void);
uint32_t wmxGet_Airlink_Connect_Time_Sleep(void);
int32_t wmxGet_Device_Temperature(void);
void wmxGet_HW_Version_Information(char* buffer, size_t size);
int wmxIs_DEV_STATUS_CONNECTED(void);
uint32_t wmxGet_Rate(uint32_t code);
uint32_t wmxGet_Sector(void);
const char* wmxGet_ModemState(uint32_t state);
const char* wmxGet_QF_ModemState(uint32_t state);
const char* wmxGet_DEV_STATUS(uint32_t status);
void wmxGet_RELM(char* buffer, size_t size);
