#pragma once
// What the CCS check engine asks of its single HTTP transfer slot: issue one GET, poll it on later
// timer ticks, read its outcome (the bit flags, the HTTP results and TLS failure counts, the body)
// and decide on a retry; then release it. The engine owns exactly one slot (slot number 0).
// Completion is reported on the run loop the slot was made for; nothing blocks the caller.

#include <cstdint>
#include <string>

#include "foundation/Bytes.h"

namespace update_client {

class Update_Transfer_Slot {
 public:
  // Transfer state bits.
  static constexpr std::uint32_t k_TRANSFER_STATE_ARMED = 0x1;
  static constexpr std::uint32_t k_TRANSFER_STATE_RESPONSE_SEEN = 0x2;
  static constexpr std::uint32_t k_TRANSFER_STATE_DATA_SEEN = 0x4;
  static constexpr std::uint32_t k_TRANSFER_STATE_REQUEST_SENT = 0x8;
  static constexpr std::uint32_t k_TRANSFER_STATE_USER_ABORTED = 0x40;
  static constexpr std::uint32_t k_TRANSFER_STATE_FAILED = 0x20000000;
  static constexpr std::uint32_t k_TRANSFER_STATE_SUCCEEDED = 0x40000000;
  static constexpr std::uint32_t k_TRANSFER_STATE_COMPLETED_MASK = 0x70000000;

  // The short time-out of the connectivity probes and the long one of every CCS request.
  static constexpr double kShort_Timeout_Seconds = 30.0;
  static constexpr double kLong_Timeout_Seconds = 130.0;

  struct Other_Results_Rec {
    std::uint16_t initial_HTTP_Result_Set = 0;
    std::uint32_t initial_HTTP_Result = 0;
    std::uint32_t final_HTTP_Response = 0;
    std::uint32_t https_Server_HTTPS_Not_Possible = 0;
    std::uint32_t https_Server_Credential_Bad_Expired = 0;
    std::uint32_t https_Server_Credential_Bad_Other = 0;
  };
  struct Transfer_Retries_Record {
    bool redirected_HTTPS_Is_Permitted = false;
    std::uint32_t redirected_HTTPS_Retries = 0;
    std::uint32_t timeout_Retries = 0;
    std::uint32_t non_Timeout_non_Redirect_Retries = 0;
  };

  // Told of the response's progress on the slot's run loop: the header (announced length when
  // valid, the file name the server suggests), the bytes received so far, and once at the end.
  class Progress_Listener {
   public:
    virtual ~Progress_Listener() = default;
    virtual void Transfer_Response_Started(bool expected_Size_Valid, std::uint64_t expected_Size,
                                           const std::string& server_Filename) = 0;
    virtual void Transfer_Data_Received(std::uint64_t new_Size, bool is_Final_Call, bool is_Final_Call_Receive_Status) = 0;
  };

  virtual ~Update_Transfer_Slot() = default;
  virtual void Set_Progress_Listener(Progress_Listener* listener) = 0;
  // `Issue_Shared_URL_Request:url_Activity:` for `url`; true when the request is under way.
  virtual bool Issue_Shared_URL_Request(const std::string& url, bool short_Timeout, std::uint32_t activity) = 0;
  // `Poll_Transfer_State_Probably_Completed`: a completion bit is set.
  virtual bool Poll_Transfer_State_Probably_Completed() const = 0;
  virtual std::uint32_t Get_Transfer_State_Bit_Flags() const = 0;
  virtual Other_Results_Rec Get_Other_Results_Rec() const = 0;
  // The body received so far (`transfer_Data`).
  virtual const fnd::Bytes& Get_Transfer_Data() const = 0;
  // `Retry_IO_If_HTTPS_Redirect_Or_Timeout:`: true when the finished transfer failed after its
  // request was sent, was not aborted by the user and may go again (twice at most per request).
  virtual bool Retry_IO_If_HTTPS_Redirect_Or_Timeout() = 0;
  virtual Transfer_Retries_Record Get_Retries() const = 0;
  virtual void Set_Retries(const Transfer_Retries_Record& retries) = 0;
  // `Dispose_Transfer_Callbacks`: drops the connection, its body and flags, and zeroes the retries.
  virtual void Dispose_Transfer_Callbacks() = 0;
  // True while a connection is held (issued and not yet disposed).
  virtual bool Has_Connection() const = 0;
  // The user abort: sets the aborted bit, cancels the connection and, when it has not completed
  // yet, completes it as failed.
  virtual void Abort_Transfer() = 0;
};

}  // namespace update_client
