// The diagnostic port loader: port set-up, reader thread, received-packet list, request cycle and
// callbacks. Starting and ending a card session on top of it is Card_Startup.
#pragma once

#include <termios.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "modemkit/Card_Session.h"
#include "modemkit/Modemkit.h"
#include "modemkit/Modemkit_Status.h"

inline constexpr size_t kRequestBufferSize = 141;
inline constexpr uint32_t kDefaultResponseTimeout = 15;  // seconds, used when 0 is given

inline constexpr int kModelNameCount = 24;
extern const char szDevModelStr[kModelNameCount][64];

// Length of one "second" of the protocol's time-outs, in milliseconds (1000 unless a test shortens
// it), and the time-out used when 0 is given.
void Modemkit_Set_Time_Unit_Ms(uint32_t ms);
uint32_t Modemkit_Time_Unit_Ms();
void Modemkit_Set_Default_Timeout(uint32_t seconds);

// Raises a callback of the given type when one is registered; false when none is.
bool Raise_Callback(uint16_t type, uint16_t code, uint32_t value, void* data);

uint16_t crc_16_l_calc(const uint8_t* buf, uint32_t len_bits);
Modemkit_Status Diag_Write_Req(uint8_t* buf, uint32_t len);
// The part of a request payload that carries a code or secret (empty when none); the raw-request
// callback sees those bytes zeroed.
std::pair<size_t, size_t> Secret_Span(const uint8_t* payload, size_t len);
Modemkit_Status diag_prepare_n_send_req(const uint8_t* payload, uint32_t len);
Modemkit_Status diag_send_hdlc_dm_req(const uint8_t* frame, uint32_t len);
Modemkit_Status GetResponse(uint8_t cmd, std::vector<uint8_t>& reply, uint16_t log_code, uint32_t timeout_s);

// One request cycle: write the payload, wait for the reply to cmd (and log code for 0x10).
Modemkit_Status Diag_Request(const uint8_t* payload, uint32_t len, uint8_t cmd, uint32_t timeout_s,
                             std::vector<uint8_t>& reply, uint16_t log_code = 0);

// Maps an errno of opening the port to a status, and a start-up status to the API result.
Modemkit_Status Open_Errno_Status(int err);
int Startup_Result_For_Status(Modemkit_Status status);

// Applies the raw line settings of a card port (IGNPAR only, no output or local processing,
// VMIN 1, VTIME 0) at once and again after draining; false when the port refused them.
bool Diag_Port_Raw_Settings(int fd, const termios& saved);

// What the reader hands every intact frame from the card to.
using Diag_Frame_Handler = int (*)(const uint8_t* payload, uint32_t len);
// Opens the port at path, sets its line and starts the reader, which hands every intact frame to
// handler; a card of the other byte order gets its probe.
Modemkit_Status Diag_Open_Port(const char* path, Diag_Frame_Handler handler);
bool Diag_Port_Is_Open();
// Whether the caller is the reader thread (which must not wait for replies).
bool Diag_On_Reader_Thread();
// Ends the reader and closes the port, restoring its line settings; the loader is stopped.
void Diag_Close_Port();

