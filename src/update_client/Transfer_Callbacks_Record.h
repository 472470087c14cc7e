/*
 * Holds plain data with no logic of its own beyond the slot's construction, destruction and moves.
 * A slot groups what one transfer owns (callback, connection and received bytes) with its progress
 * and its retry counts, so moving the slot moves the whole transfer. The state bits are meant to
 * be combined in one 32-bit word.
 */
#pragma once
// The records of an HTTP transfer slot: the transfer's bit flags, its HTTP results and TLS failure
// counts, the retry bookkeeping, and the slot itself (the owner's `transfer_Callbacks`).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "foundation/Bytes.h"
#include "update_client/Progress_Record.h"

namespace update_client {

class HTTP_Transfer_Connection;
class Transfer_Callbacks;

constexpr std::uint32_t k_MAX_IO_PER_TASK = 1;

// Each state has its own bit, so several can be set at once: 0xE means request sent, response seen
// and data seen.
constexpr std::uint32_t k_TRANSFER_STATE_ARMED = 0x1;
constexpr std::uint32_t k_TRANSFER_STATE_RESPONSE_SEEN = 0x2;
constexpr std::uint32_t k_TRANSFER_STATE_DATA_SEEN = 0x4;
constexpr std::uint32_t k_TRANSFER_STATE_REQUEST_SENT = 0x8;
constexpr std::uint32_t k_TRANSFER_STATE_REDIRECT_BLOCKED = 0x10;
constexpr std::uint32_t k_TRANSFER_STATE_CACHE_REFUSED = 0x20;
constexpr std::uint32_t k_TRANSFER_STATE_USER_ABORTED = 0x40;
constexpr std::uint32_t k_TRANSFER_STATE_FAILED = 0x20000000;
constexpr std::uint32_t k_TRANSFER_STATE_SUCCEEDED = 0x40000000;
// One test against this mask tells whether an end state is set. 0x4000000E & 0x70000000 gives
// 0x40000000, so that transfer has ended; 0xE gives 0, so that one has not.
constexpr std::uint32_t k_TRANSFER_STATE_COMPLETED_MASK = 0x70000000;

struct Other_Results_Rec {
  std::uint16_t initial_HTTP_Result_Set = 0;
  std::uint32_t initial_HTTP_Result = 0;
  std::uint32_t final_HTTP_Response = 0;
  std::uint16_t initial_HTTP_Redirect_Result_Set = 0;
  std::uint32_t initial_HTTP_Redirect_Result = 0;
  std::uint32_t final_HTTP_Redirect_Response = 0;
  std::uint32_t https_Server_HTTPS_Not_Possible = 0;
  std::uint32_t https_Server_Credential_Bad_Expired = 0;
  std::uint32_t https_Server_Credential_Bad_Other = 0;
};

// Time-outs, HTTPS redirects and other failures are counted apart, so one kind does not use up the
// count of another. An HTTPS redirect starts out as not permitted.
struct Transfer_Retries_Record {
  bool redirected_HTTPS_Is_Permitted = false;
  std::uint32_t redirected_HTTPS_Retries = 0;
  std::uint32_t timeout_Retries = 0;
  std::uint32_t non_Timeout_non_Redirect_Retries = 0;
};

struct Transfer_Callbacks_Record {
  std::unique_ptr<Transfer_Callbacks> callback;
  bool callback_Needs_Release = false;
  std::unique_ptr<HTTP_Transfer_Connection> connection;
  bool connection_Needs_Release = false;
  std::optional<std::string> item_URL_Request;  // the URL the request was issued for
  bool item_URL_Request_Needs_Double_Release = false;
  std::optional<std::string> connection_Optional_URL;
  bool connection_Optional_URL_Needs_Release = false;
  std::unique_ptr<fnd::Bytes> transfer_Data;
  bool transfer_Data_Release = false;
  Progress_Record progress;
  Transfer_Retries_Record retries;

  // These four are defined out of line because the unique_ptr members point to types that are just
  // declared here, and destroying them needs the full types. Declaring the moves also rules out
  // copying, so each owned object keeps one owner.
  Transfer_Callbacks_Record();
  ~Transfer_Callbacks_Record();
  Transfer_Callbacks_Record(Transfer_Callbacks_Record&&) noexcept;
  Transfer_Callbacks_Record& operator=(Transfer_Callbacks_Record&&) noexcept;
};

}  // namespace update_client
