#pragma once
// Readable dumps of the WiMAX chip's status records to the debug log: the statistics record and its
// sub-records, the sync and network-entry status answers, the modem state indications and the
// station list of all scans. Every function takes the record's bytes with their length and reads
// nothing beyond it (fields past the end are left out).

#include <cstddef>
#include <cstdint>

#include "foundation/Value.h"

namespace wimax {

// Offsets of the statistics record (`stStatistics_SS`), from the payload start.
namespace stats {
constexpr size_t kFramesReceived = 4;
constexpr size_t kLinkStats = 8;
constexpr size_t kFramesInError = 8;
constexpr size_t kCurrentRssi = 24;
constexpr size_t kCurrentCinr = 28;
constexpr size_t kDPStatistics = 164;
constexpr size_t kControlPktsFromHost = 172;
constexpr size_t kControlPktsToHost = 176;
constexpr size_t kManagementPktsTransmitted = 188;
constexpr size_t kManagementPktsRecieved = 192;
constexpr size_t kBytesFromHost = 204;
constexpr size_t kBytesToHost = 208;
constexpr size_t kLinkStatEx = 220;
constexpr size_t kTxPower = 234;
constexpr size_t kBSID = 244;
constexpr size_t kModemState = 944;
constexpr size_t kDLRate = 956;
constexpr size_t kULRate = 960;
constexpr size_t kRecordSize = 1004;
}  // namespace stats

// `WM_StatisticsResetControlResponse`: logs the statistics-reset answer; answers 1.
int WM_StatisticsResetControlResponse(uint32_t status);
// `DisplayLinkStatus` / `DisplaySyncStatus`: one line of the link-status table ("BCM_CARD_CB : ...");
// the sync table lacks code 3.
void DisplayLinkStatus(uint32_t code);
void DisplaySyncStatus(uint32_t code);
// `DisplayBaseInfo`: the 32-byte `stBaseInfo`.
void DisplayBaseInfo(const uint8_t* baseInfo, size_t length);
// `NetEntryExitResponseLog`: a whole type-2 message (header included); nothing for null.
void NetEntryExitResponseLog(const uint8_t* message, size_t length);
// `dumpModemStateInfo:`: the 8-byte `stModemStateInfo`; nothing for null.
void dumpModemStateInfo(const uint8_t* info, size_t length);
// `dumpNetStatusCode:`.
void dumpNetStatusCode(uint32_t code);
// `dumpSyncStatusInfo:`: does nothing.
inline void dumpSyncStatusInfo(const uint8_t* info, size_t length) {}
// `dumpNeighborhood`: the all-scans station dictionary as a table; nothing unless a dictionary.
void dumpNeighborhood(const fnd::Value& baseStationsFromAllScans);

// The record dumps: one log entry per field, "<name> <value>".
void dumpstStatistics_SS(const uint8_t* record, size_t length);
void dumpStLinkStats(const uint8_t* record, size_t length);
void dumpStErrorCounter(const uint8_t* record, size_t length);
void dumpStLinkStatEx(const uint8_t* record, size_t length);
void dumpStHoEventInfoEx(const uint8_t* record, size_t length);
void dumpStHoEventInfo(const uint8_t* record, size_t length);
void dumpStDPStatistics(const uint8_t* record, size_t length);
void dumpStMPStatistics(const uint8_t* record, size_t length);
void dumpStCPStatistics(const uint8_t* record, size_t length);

}  // namespace wimax
