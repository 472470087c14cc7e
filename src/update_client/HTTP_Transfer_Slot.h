#pragma once
// HTTP_Transfer_Slot: the one transfer slot of an owner (the check engine or the file downloader)
// and the owner's private transfer operations: issuing the request for `current_Shared_URL`, the
// retry decision, disposal and abort, and the delegate operations the callbacks object calls.
// The owner issues, returns to the run loop, and polls the callbacks object on its timer ticks.
//
// Resuming (for an owner that turns it on, the file downloader): when a retry is granted for a
// transfer that failed part-way through a good answer (200 or 206) with bytes received, those bytes
// are kept, and the next issue of the same URL asks the server only for the rest (a byte range,
// HTTP_Transfer_Connection.h); a server that ignores the range sends the whole body again, which
// then replaces them. Kept bytes for another URL are dropped at the next issue.
// Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "foundation/RunLoop.h"
#include "update_client/Transfer_Callbacks.h"
#include "update_client/Transfer_Callbacks_Record.h"
#include "update_client/Transfer_Slot_Owner.h"

namespace update_client {

class HTTP_Transfer_Slot {
 public:
  using Callbacks_Factory =
      std::function<std::unique_ptr<Transfer_Callbacks>(const std::string& url, HTTP_Transfer_Slot* slot)>;
  HTTP_Transfer_Slot(Transfer_Slot_Owner* owner, Callbacks_Factory make_Callbacks, fnd::RunLoop* loop = nullptr);
  ~HTTP_Transfer_Slot();

  // The slot record (`transfer_Callbacks[0]`) and the URL the next issue fetches.
  Transfer_Callbacks_Record transfer_Callbacks;
  std::optional<std::string> current_Shared_URL;

  // `Issue_Shared_URL_Request:url_Activity:`
  bool Issue_Shared_URL_Request(bool short_Timeout, std::uint32_t url_Activity);
  // `Retry_IO_If_HTTPS_Redirect_Or_Timeout:`; with resuming on, a granted retry keeps the bytes of
  // a transfer that broke off for the next issue.
  bool Retry_IO_If_HTTPS_Redirect_Or_Timeout(Transfer_Callbacks_Record* record);
  void Set_Resumes_Broken_Transfers(bool resumes) { resumes_Broken_Transfers_ = resumes; }
  // The bytes kept for the next issue of their URL (0 when none).
  std::uint64_t Kept_Bytes_For_Resume() const { return resume_.data.size(); }
  void Dispose_Transfer_Callbacks();
  void Dispose_Transfer_Callbacks_Memory_Only();
  // Abort of a running transfer: user-abort bit, cancel, and a failed finish when still unfinished.
  void Abort_Transfer();

  // Delegate operations the callbacks object calls.
  fnd::Bytes* Get_Recieved_Data(std::uint32_t io_Slot);
  bool Reinitialize_Recieved_Data_Progress(std::uint32_t io_Slot, bool expected_Size_Valid, std::uint64_t expected_Size,
                                           const std::optional<std::string>& server_Filename);
  bool Set_Recieved_Data_Progress(std::uint32_t io_Slot, std::uint64_t new_Size, bool is_Final_Call,
                                  bool is_Final_Call_Receive_Status);
  bool Get_HTTPS_Redirection_Permission(std::uint32_t io_Slot);
  std::optional<std::string> Get_HTTP_Original_URL_Request_String(std::uint32_t io_Slot);

  // The callbacks object's answers; no bits while the slot is empty.
  std::uint32_t Transfer_State() const;
  Other_Results_Rec Other_Results() const;
  bool Poll_Transfer_State_Probably_Completed() const;

 private:
  // The bytes of a transfer that broke off, kept for asking for the rest of them.
  struct Resume_Point {
    std::string url;
    fnd::Bytes data;
    std::optional<std::string> validator;
  };
  void Keep_Bytes_For_Resume(Transfer_Callbacks_Record* record);

  Transfer_Slot_Owner* owner_;
  Callbacks_Factory make_Callbacks_;
  fnd::RunLoop* loop_;
  bool resumes_Broken_Transfers_ = false;
  Resume_Point resume_;
};

// The host name of an http(s) URL, lower-cased; empty when it has none.
std::string URL_Host(const std::string& url);

}  // namespace update_client
