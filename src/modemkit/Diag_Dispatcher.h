// Dispatch of every intact frame from the card: event reports, log packets and replies; the log
// and event mask commands; and the state those packets feed (GPS, field test, activation, SMS).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "modemkit/Diag_Loader.h"

// GPS figures set by log packets.
extern std::atomic<uint8_t> g_bSatelliteCount;
extern std::atomic<bool> g_bGotAValidFix;

// Field-test table shared with the field-test thread. The value table exists only while field
// testing is on; writes take field_testing_shared_data_mutex and are skipped without a table.
inline constexpr int kFieldTestEntryCount = 89;
inline constexpr int kFieldTestEntrySize = 512;
extern std::atomic<bool> g_bFieldTestingEnabled;
extern std::recursive_mutex field_testing_shared_data_mutex;
extern char* g_pFieldTestValues;  // kFieldTestEntryCount * kFieldTestEntrySize bytes, or null
void Field_Test_Set_Entry(int index, const char* text);
extern std::atomic<uint8_t> ft_mac_index;     // DRC nibble of the last log 0x1066
extern std::atomic<uint8_t> ft_last_mac_index;  // MAC index shown with it
extern float ft_power[6];  // open loop, closed loop, pilot, total, antenna 0, antenna 1

// Activation state shared with the activation monitor.
struct Activation_State {
  bool successful = false;
  bool finalised = false;
  int failures = 0;
  uint64_t signals = 0;  // counts the wake-ups that end the activation monitor
};
extern std::mutex activation_mutex;
extern std::condition_variable activation_cond;
extern Activation_State g_activation;  // guarded by activation_mutex

// Set while an SMS read waits for its log packet.
extern std::mutex wms_read_log_wait_state_mutex;
extern bool g_bWaitingWMSRead;

// The local event mask (never allocated in this system).
extern uint8_t* g_pEventMask;
extern uint32_t g_dwEventMaskLen;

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
