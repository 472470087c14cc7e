// Dispatch of every intact frame from the card: event reports, log packets and replies; the log
// and event mask commands; and the state those packets feed (GPS, field test, activation, SMS).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "modemkit/Diag_Loader.h"

// Writes one field-test value (skipped while there is no value table).
void Field_Test_Set_Entry(int index, const char* text);

int Process_Diag_Response(const uint8_t* payload, uint32_t len);

Modemkit_Status Diag_Event_Report(bool on);
Modemkit_Status Diag_Set_Log_Mask(uint16_t code, bool on);  // 0xFFFF clears the whole mask
Modemkit_Status Diag_Get_Event_Mask(uint8_t* buffer, uint32_t size, uint32_t* out_len);
Modemkit_Status Diag_Set_Event_Mask(const uint8_t* mask, uint32_t count);
Modemkit_Status Config_Event_Mask(uint32_t event_id, bool on);
bool IsEventEnabled(uint32_t event_id);
int enable_port_events(int on);
int enable_port_logging(int on);
int is_port_event_enabled();
int is_port_logging_enabled();
