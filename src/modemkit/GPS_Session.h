// The card's GPS engine: configuration, sessions and the last position through the GPS DIAG
// subsystem, the fix conversion, and the reader of the GPS (NMEA) port.
#pragma once

#include <cstdint>

#include "modemkit/Diag_Loader.h"
#include "modemkit/Diag_Replies.h"
#include "modemkit/Modemkit.h"

inline constexpr uint8_t kGPSSubsystem = 13;
inline constexpr uint32_t kGPSClientId = 1001;
inline constexpr uint32_t kGPSReadWaitSeconds = 30;

// Metres of an uncertainty code; -1 for 30 and 31 (unknown).
double kGPSOne_UncerToMetric(uint8_t code);

bool IsQSCType();
int GetStdGPSFix(Modemkit_GPS_Fix* fix, const GPS_Position_Record* record);

Modemkit_Status DiagConfigureGPS(uint32_t word1, uint32_t word2, uint32_t* out);
Modemkit_Status DiagStartGPS(uint8_t session_type, uint32_t first, uint32_t second, uint8_t byte_value,
                             uint32_t* out);
Modemkit_Status DiagGPSEndCmd(uint32_t* out);
Modemkit_Status DiagGPSGetLastKnownPosition(GPS_Position_Record* record);
Modemkit_Status DiagPrepareDefaultGpsSessionStartPacket(uint8_t record[44], uint32_t first, uint32_t second);

// The GPS port stream: open and start the reader, end it, and whether it runs.
Modemkit_Status CreateGPSStream(const char* path);
void EndGPSDataReporting();
bool GPS_Stream_Started();
// Waits until a reader that was asked to end has ended (for shutdown and tests).
void GPS_Join_Reader();
void ReportGPSFix();
