/*
 * Turns connection events into state bits, result counters and bytes in the slot's buffer.
 * Requests, the response and data come first; then Did_Fail or Did_Finish_Loading leads to
 * connection_Finished, which settles success or failure and sends the last progress report. Bits
 * are only added along the way, until a reinitialization. The prefault thread works on the
 * buffer's current memory, so it has to be stopped before that memory can move or be freed.
 */
#include "update_client/Transfer_Callbacks.h"

#include <algorithm>

#include <fmt/format.h>

#include "controller_api/Controller_Services.h"
#include "foundation/Strings.h"
#include "update_client/HTTP_Transfer_Slot.h"

namespace update_client {

Transfer_Callbacks::Transfer_Callbacks(std::string initial_Request, HTTP_Transfer_Slot* controller_Delegate,
                                       std::uint32_t connection_Slot)
    : controller_Delegate(controller_Delegate), initial_Request(std::move(initial_Request)), connection_Slot(connection_Slot) {}

// Drops all earlier bits, including those for a sent request and a user abort, along with the
// result counters.
void Transfer_Callbacks::Reinitialize_For_Reusage() {
  other_Results = {};
  transfer_State = k_TRANSFER_STATE_ARMED;
}

// Prepares the buffer for the body and tells the owner what to expect. The length is passed on as
// valid only when a file name came with it, though the buffer is sized from it either way.
void Transfer_Callbacks::Did_Receive_Response(int status, std::int64_t expected_Length, const std::string& suggested_Filename,
                                              std::uint64_t continues_At) {
  bool length_Valid = false;
  std::uint64_t length = 0;
  if (!suggested_Filename.empty()) {
    app::Controller_Log("UPDATE IO : NOTE: HTTP server sending a file named : " + suggested_Filename);
    if (expected_Length >= 0) {
      length_Valid = true;
      length = static_cast<std::uint64_t>(expected_Length);
    }
  }
  // The first status is kept and the final one overwritten by each response. connection_Finished
  // judges by the first, the bytes kept for resuming by the last.
  if (!other_Results.initial_HTTP_Result_Set) {
    other_Results.initial_HTTP_Result = static_cast<std::uint32_t>(status);
    other_Results.initial_HTTP_Result_Set = 1;
  }
  other_Results.final_HTTP_Response = static_cast<std::uint32_t>(status);
  if (status < 200 || status > 299) {
    app::Controller_Log("=-=-=-=-=-=-=-=-=-=-=");
    app::Controller_Log(fmt::format("UPDATE IO : NOTE: HTTP server status ERROR # = {}", status));
    app::Controller_Log("=-=-=-=-=-=-=-=-=-=-=");
  }
  // The buffer may move below: mapping in its pages stops first.
  prefault_.reset();
  if (fnd::Bytes* data = controller_Delegate->Get_Recieved_Data(connection_Slot)) {
    // A response restarts the body, unless it continues the bytes already here (a resumed transfer).
    if (continues_At == 0 || continues_At != data->size()) data->clear();
    // Room for the announced body at once: growing a large buffer step by step would copy it
    // again and again on the main thread.
    constexpr std::int64_t kLargest_Reservation = std::int64_t(1) << 30;
    // Reserves at most 1 GiB on the server's word. A longer body is still accepted, and the buffer
    // grows as it arrives. An unknown length, zero or negative, reserves nothing.
    if (expected_Length > 0) data->reserve(static_cast<std::size_t>(std::min(expected_Length, kLargest_Reservation)));
    // Nor does the main thread take a page fault for every page of a large body.
    if (data->capacity() - data->size() >= kPrefault_Threshold) {
      // Remembers where the mapped area starts, since progress is reported relative to it: with a
      // base of 5000 and 9000 bytes in the buffer, 4000 have been written there.
      prefault_Base = data->size();
      prefault_ = std::make_unique<platform::Memory_Prefault>(data->data() + data->size(), data->capacity() - data->size());
    }
  }
  controller_Delegate->Reinitialize_Recieved_Data_Progress(connection_Slot, length_Valid, length,
                                                          suggested_Filename.empty() ? std::nullopt
                                                                                     : std::optional(suggested_Filename));
  if (length_Valid && length >= 53248) controller_Delegate->Set_Recieved_Data_Progress(connection_Slot, 0, false, true);
  // A repeated response is accepted as long as the transfer hasn't ended; only one that follows
  // success or failure resets the object.
  if ((transfer_State & k_TRANSFER_STATE_RESPONSE_SEEN) &&
      (transfer_State & (k_TRANSFER_STATE_FAILED | k_TRANSFER_STATE_SUCCEEDED))) {
    app::Controller_Log("UPDATE IO : Programming error : Object reused without clearing transfer_State. Autorepaired");
    Reinitialize_For_Reusage();
  }
  // Set after the possible reset above, which would otherwise wipe it.
  transfer_State |= k_TRANSFER_STATE_RESPONSE_SEEN;
}

// Appends to the buffer and reports its total size, so resumed bytes count as received. Without a
// buffer the bytes are dropped, but the data bit is still set.
void Transfer_Callbacks::Did_Receive_Data(const std::uint8_t* bytes, std::size_t length) {
  fnd::Bytes* data = controller_Delegate->Get_Recieved_Data(connection_Slot);
  if (data) {
    // Bytes beyond the room made for them move the buffer: mapping in its pages stops first.
    if (prefault_ && data->size() + length > data->capacity()) prefault_.reset();
    data->insert(data->end(), bytes, bytes + length);
    if (prefault_) prefault_->Written(data->size() - prefault_Base);
    controller_Delegate->Set_Recieved_Data_Progress(connection_Slot, data->size(), false, true);
  }
  transfer_State |= k_TRANSFER_STATE_DATA_SEEN;
}

// The answer decides whether the request goes out. A call without a redirect status is an ordinary
// request and passes. The first redirect status is kept, the final one overwritten at each hop.
bool Transfer_Callbacks::Will_Send_Request(const std::string& url, std::optional<int> redirect_Status,
                                           const std::string& redirect_Location) {
  transfer_State |= k_TRANSFER_STATE_REQUEST_SENT;
  if (!redirect_Status) return true;
  if (!other_Results.initial_HTTP_Redirect_Result_Set) {
    other_Results.initial_HTTP_Redirect_Result = static_cast<std::uint32_t>(*redirect_Status);
    other_Results.initial_HTTP_Redirect_Result_Set = 1;
  }
  other_Results.final_HTTP_Redirect_Response = static_cast<std::uint32_t>(*redirect_Status);
  // Asked before the hosts are compared, so a granted retry lets any target through.
  if (controller_Delegate->Get_HTTPS_Redirection_Permission(connection_Slot)) return true;
  const std::string new_Host = URL_Host(url);
  const std::string old_Host = URL_Host(controller_Delegate->Get_HTTP_Original_URL_Request_String(connection_Slot).value_or(""));
  // Compared with the URL as issued, not with the previous hop. Letter case, port and path play no
  // part: "Example.com:8080/x" matches "example.com/y". An empty host on either side counts as
  // different.
  if (!new_Host.empty() && !old_Host.empty() && new_Host == old_Host) {
    app::Controller_Log("UPDATE IO Note : HTTP REDIRECTED for a reply, new URL = : " + url);
    return true;
  }
  // Lets connection_Finished turn an empty "good" finish into a failure, after which a retry can
  // be granted with redirects allowed.
  transfer_State |= k_TRANSFER_STATE_REDIRECT_BLOCKED;
  app::Controller_Log("UPDATE IO ERROR : =======================");
  app::Controller_Log(
      "UPDATE IO ERROR : HTTP REDIRECT ATTEMPT! (noupdate.xml ? HTTPS not maintaining HTTP?, bad certificate?), new URL = : " + url);
  app::Controller_Log("UPDATE IO ERROR : =======================");
  app::Controller_Log(fmt::format("UPDATE IO ERROR : HTTP REDIRECT ATTEMPT! redirectResponse was = : {} {}", *redirect_Status,
                                  redirect_Location));
  app::Controller_Log("UPDATE IO ERROR : =======================");
  app::Controller_Log(
      "UPDATE IO NOTICE : HTTP REDIRECT BLOCKED (I/O will be failed for security reasons) Redirect blocked!");
  return false;
}

void Transfer_Callbacks::Will_Cache_Response() { transfer_State |= k_TRANSFER_STATE_CACHE_REFUSED; }

// Logs and classifies the error, then ends through connection_Finished like the other outcomes, so
// the owner gets its final report here too.
void Transfer_Callbacks::Did_Fail(const HTTP_Transfer_Error& error) {
  transfer_State |= k_TRANSFER_STATE_FAILED;
  app::Controller_Log("UPDATE IO ERROR : ==============================================");
  app::Controller_Log(fmt::format("UPDATE IO ERROR : Connection failed! Error - [{}] URL = {}", error.localized_Description,
                                  error.failing_URL));
  app::Controller_Log(fmt::format("UPDATE IO ERROR : error code = {}", error.code));
  Log_Failure_Details(error);
  app::Controller_Log("UPDATE IO ERROR : ==============================================");
  // The codes have their meaning only within this domain. -1201 and -1200 have counters of their
  // own, and the range below takes -1205 to -1202, so -1203 counts as another credential problem.
  if (fnd::equalsIgnoringCase(error.domain, "NSURLErrorDomain")) {
    if (error.code == -1201) ++other_Results.https_Server_Credential_Bad_Expired;
    else if (error.code == -1200) ++other_Results.https_Server_HTTPS_Not_Possible;
    else if (error.code >= -1205 && error.code <= -1202) ++other_Results.https_Server_Credential_Bad_Other;
  }
  connection_Finished(false, &error);
}

void Transfer_Callbacks::Did_Finish_Loading() { connection_Finished(true, nullptr); }

// Common end of a transfer, called by the events above and by Abort_Transfer. It may downgrade a
// good result but never upgrades a bad one.
void Transfer_Callbacks::connection_Finished(bool result_Good, const HTTP_Transfer_Error* possible_Error) {
  // Stopped first, as the buffer can be moved out or freed once the transfer has ended.
  prefault_.reset();
  fnd::Bytes* data = controller_Delegate->Get_Recieved_Data(connection_Slot);
  const std::uint64_t length = data ? data->size() : 0;
  // A blocked redirect or an abort can end without a connection error; with no bytes received,
  // that isn't a success.
  if (result_Good && length == 0 &&
      (transfer_State & (k_TRANSFER_STATE_REDIRECT_BLOCKED | k_TRANSFER_STATE_USER_ABORTED)))
    result_Good = false;
  // A body that came with an error status is the server's error page: a 404 with 300 bytes fails
  // here. A first status of 0 counts as unknown and isn't held against the transfer.
  if (result_Good && length != 0 && (transfer_State & k_TRANSFER_STATE_RESPONSE_SEEN) &&
      other_Results.initial_HTTP_Result != 0 &&
      (other_Results.initial_HTTP_Result < 200 || other_Results.initial_HTTP_Result > 299))
    result_Good = false;
  if (result_Good) {
    transfer_State |= k_TRANSFER_STATE_SUCCEEDED;
    app::Controller_Log(fmt::format("Succeeded! Received {} bytes of data", length));
  } else {
    transfer_State |= k_TRANSFER_STATE_FAILED;
    app::Controller_Log(fmt::format("URL request FAILED! Received {} bytes of data", length));
    if (possible_Error)
      app::Controller_Log(
          fmt::format("Connection failed! Error - {} {}", possible_Error->localized_Description, possible_Error->failing_URL));
  }
  // Comes after the state bits are set, so an owner that polls during this call already sees the
  // transfer as completed. For the final call, the last argument carries the result.
  controller_Delegate->Set_Recieved_Data_Progress(connection_Slot, length, true, result_Good);
}

}  // namespace update_client
