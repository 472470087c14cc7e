/*
 * Adapts the shared HTTP transfer slot to the check engine's interface and adds two limits of its
 * own, a deadline for the whole request and a cap on the body size. Issuing a request arms the
 * deadline timer; issuing again, disposing, aborting or destroying the object stops it. Completion
 * doesn't stop it, so the timer's handler first checks whether the transfer is still open. Results
 * and retry counts are copied between two sets of like-named structs, and response events coming
 * up from the slot are passed to the listener, if one is set.
 */
#include "update_client/Update_Transfer_Slot_Http.h"

#include "update_client/HTTP_Transfer_Connection.h"
#include "update_client/Update_Manager_Support_Callbacks.h"
#include "update_client/Update_Manager_URL_Builder.h"

namespace update_client {

// Without a loop, the current one is used. slot_ is given loop_, which works because the class
// declares loop_ first and members are initialized in declaration order.
Update_Transfer_Slot_Http::Update_Transfer_Slot_Http(fnd::RunLoop* loop)
    : loop_(loop ? loop : &fnd::RunLoop::current()),
      slot_(this, [](const std::string& url, HTTP_Transfer_Slot* slot) {
        return std::make_unique<Update_Manager_Support_Callbacks>(url, slot, 0);
      }, loop_) {}

// The timer's handler captures this, so it must not outlive the object.
Update_Transfer_Slot_Http::~Update_Transfer_Slot_Http() { Stop_Timeout(); }

bool Update_Transfer_Slot_Http::Issue_Shared_URL_Request(const std::string& url, bool short_Timeout, std::uint32_t activity) {
  // Stops the previous request's deadline, which would otherwise fail the new one early.
  Stop_Timeout();
  slot_.current_Shared_URL = url;
  if (!slot_.Issue_Shared_URL_Request(short_Timeout, activity)) return false;
  // Armed only once the request is under way. The deadline counts from here and arriving data
  // doesn't extend it: a slow probe still ends after 30 seconds.
  timeout_Timer_ = loop_->performAfterDelay(Transfer_Timeout_Seconds(short_Timeout), [this] { Timed_Out(); });
  return true;
}

void Update_Transfer_Slot_Http::Timed_Out() {
  timeout_Timer_.reset();
  Transfer_Callbacks_Record& record = slot_.transfer_Callbacks;
  // A disposed transfer has no callback, and a completed one keeps its outcome; neither may be
  // failed now.
  if (!record.callback || record.callback->Poll_Transfer_State_Probably_Completed()) return;
  if (record.connection) record.connection->Cancel();
  HTTP_Transfer_Error error;
  error.code = -1001;
  error.localized_Description = "The request timed out.";
  error.failing_URL = record.connection_Optional_URL.value_or("");
  record.callback->Did_Fail(error);
}

void Update_Transfer_Slot_Http::Stop_Timeout() {
  // Invalidating comes before the reset, because dropping this pointer alone need not keep the
  // timer from firing. With no timer set, the call does nothing.
  if (timeout_Timer_) timeout_Timer_->invalidate();
  timeout_Timer_.reset();
}

// The unqualified name means the struct nested in the interface, hence the namespace prefix on the
// slot's own type. The two are unrelated types, so a new field must be copied here by hand.
Update_Transfer_Slot::Other_Results_Rec Update_Transfer_Slot_Http::Get_Other_Results_Rec() const {
  const update_client::Other_Results_Rec results = slot_.Other_Results();
  Other_Results_Rec copy;
  copy.initial_HTTP_Result_Set = results.initial_HTTP_Result_Set;
  copy.initial_HTTP_Result = results.initial_HTTP_Result;
  copy.final_HTTP_Response = results.final_HTTP_Response;
  copy.https_Server_HTTPS_Not_Possible = results.https_Server_HTTPS_Not_Possible;
  copy.https_Server_Credential_Bad_Expired = results.https_Server_Credential_Bad_Expired;
  copy.https_Server_Credential_Bad_Other = results.https_Server_Credential_Bad_Other;
  return copy;
}

// Before a body exists this refers to one shared empty object. Otherwise the reference is to the
// slot's own buffer, so copy the bytes before disposing of the transfer.
const fnd::Bytes& Update_Transfer_Slot_Http::Get_Transfer_Data() const {
  static const fnd::Bytes kNone;
  return slot_.transfer_Callbacks.transfer_Data ? *slot_.transfer_Callbacks.transfer_Data : kNone;
}

bool Update_Transfer_Slot_Http::Retry_IO_If_HTTPS_Redirect_Or_Timeout() {
  return slot_.Retry_IO_If_HTTPS_Redirect_Or_Timeout(&slot_.transfer_Callbacks);
}

Update_Transfer_Slot::Transfer_Retries_Record Update_Transfer_Slot_Http::Get_Retries() const {
  const update_client::Transfer_Retries_Record& retries = slot_.transfer_Callbacks.retries;
  return {retries.redirected_HTTPS_Is_Permitted, retries.redirected_HTTPS_Retries, retries.timeout_Retries,
          retries.non_Timeout_non_Redirect_Retries};
}

// The values are matched by position, here and in Get_Retries. Three of them have the same type,
// so a swapped pair would compile unnoticed. Disposing zeroes the counts; to carry them over, read
// them before and set them after.
void Update_Transfer_Slot_Http::Set_Retries(const Transfer_Retries_Record& retries) {
  slot_.transfer_Callbacks.retries = {retries.redirected_HTTPS_Is_Permitted, retries.redirected_HTTPS_Retries,
                                      retries.timeout_Retries, retries.non_Timeout_non_Redirect_Retries};
}

void Update_Transfer_Slot_Http::Dispose_Transfer_Callbacks() {
  Stop_Timeout();
  slot_.Dispose_Transfer_Callbacks();
}

void Update_Transfer_Slot_Http::Abort_Transfer() {
  // Without a connection nothing is aborted and the timer is left alone.
  if (!Has_Connection()) return;
  Stop_Timeout();
  slot_.Abort_Transfer();
}

// The slot number is ignored, as there is one slot. A missing file name reaches the listener as an
// empty string.
bool Update_Transfer_Slot_Http::Reinitialize_Recieved_Data_Progress(std::uint32_t, bool expected_Size_Valid,
                                                                    std::uint64_t expected_Size,
                                                                    const std::optional<std::string>& server_Filename) {
  if (listener_) listener_->Transfer_Response_Started(expected_Size_Valid, expected_Size, server_Filename.value_or(""));
  return true;
}

bool Update_Transfer_Slot_Http::Set_Recieved_Data_Progress(std::uint32_t, std::uint64_t new_Size, bool is_Final_Call,
                                                           bool is_Final_Call_Receive_Status) {
  Transfer_Callbacks_Record& record = slot_.transfer_Callbacks;
  // The cap is 8 << 20 = 8388608 bytes: that size passes, one byte more fails. The completion test
  // keeps a finished transfer from being ended again. Final calls skip the cap and go on to the
  // listener, whatever their size.
  if (!is_Final_Call && new_Size > kMaximum_Body_Bytes && record.callback &&
      !record.callback->Poll_Transfer_State_Probably_Completed()) {
    // No reply is that large: the transfer ends here, failed.
    if (record.connection) record.connection->Cancel();
    record.callback->connection_Finished(false, nullptr);
    return true;
  }
  if (listener_) listener_->Transfer_Data_Received(new_Size, is_Final_Call, is_Final_Call_Receive_Status);
  return true;
}

std::optional<std::string> Update_Transfer_Slot_Http::Transfer_Trusted_CA_File() const {
  return Update_Manager_URL_Builder::CCS_Trusted_CA_File();
}

// Issue_Shared_URL_Request takes its overall deadline from here too, so a change affects more than
// what the slot itself asks for.
double Update_Transfer_Slot_Http::Transfer_Timeout_Seconds(bool short_Timeout) const {
  return short_Timeout ? kShort_Timeout_Seconds : kLong_Timeout_Seconds;
}

}  // namespace update_client
