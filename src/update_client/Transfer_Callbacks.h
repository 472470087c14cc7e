#pragma once
// Transfer_Callbacks: the callbacks object of an HTTP transfer slot. It receives the events of the
// slot's connection and records what happened as bit flags (Transfer_Callbacks_Record.h) and
// result counters; the owner polls it from its timer. The redirect policy lives here: a redirect
// is followed to the same host (letter case ignored), or to any host once a retry allowed it.
// The check engine's and the downloader's copies differ only in how they log a failure.
// The body goes into the slot's buffer, sized at once for the length the answer announces; for a
// large body the buffer's pages are mapped in a little ahead of the writes by a thread of their own
// (platform/Memory_Prefault.h) until the transfer ends, never far ahead of the bytes received.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/Memory_Prefault.h"
#include "update_client/HTTP_Transfer_Connection.h"
#include "update_client/Transfer_Callbacks_Record.h"

namespace update_client {

class HTTP_Transfer_Slot;

class Transfer_Callbacks : public HTTP_Transfer_Connection_Delegate {
 public:
  // `initWithRequest:delegate:io_Slot:`
  Transfer_Callbacks(std::string initial_Request, HTTP_Transfer_Slot* controller_Delegate, std::uint32_t connection_Slot);
  ~Transfer_Callbacks() override = default;

  void Reinitialize_For_Reusage();
  void Reset_Other_Results() { other_Results = {}; }
  std::uint32_t Get_Transfer_State_Bit_Flags() const { return transfer_State; }
  void Set_Transfer_State_Bit_Flag_User_Aborted() { transfer_State |= k_TRANSFER_STATE_USER_ABORTED; }
  Other_Results_Rec Get_Other_Results_Rec() const { return other_Results; }
  bool Poll_Transfer_State_Probably_Completed() const { return (transfer_State & k_TRANSFER_STATE_COMPLETED_MASK) != 0; }
  // `connection_Finished:result_Good:possible_Error:`
  void connection_Finished(bool result_Good, const HTTP_Transfer_Error* possible_Error);

  // Connection events.
  bool Will_Send_Request(const std::string& url, std::optional<int> redirect_Status,
                         const std::string& redirect_Location) override;
  void Did_Receive_Response(int status, std::int64_t expected_Length, const std::string& suggested_Filename,
                            std::uint64_t continues_At) override;
  void Did_Receive_Data(const std::uint8_t* bytes, std::size_t length) override;
  void Will_Cache_Response() override;
  void Did_Fail(const HTTP_Transfer_Error& error) override;
  void Did_Finish_Loading() override;

 protected:
  // The copy's own failure lines (after the common ones).
  virtual void Log_Failure_Details(const HTTP_Transfer_Error& error) = 0;

  HTTP_Transfer_Slot* controller_Delegate;
  std::string initial_Request;
  std::uint32_t connection_Slot;
  std::uint32_t transfer_State = k_TRANSFER_STATE_ARMED;
  Other_Results_Rec other_Results;

 private:
  // From this much room on, the buffer's pages are mapped in ahead of the body.
  static constexpr std::size_t kPrefault_Threshold = std::size_t(8) << 20;
  std::unique_ptr<platform::Memory_Prefault> prefault_;
  std::size_t prefault_Base = 0;  // the body's length when the mapping in began
};

}  // namespace update_client
