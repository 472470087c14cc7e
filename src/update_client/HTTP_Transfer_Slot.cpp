/*
 * Runs one HTTP transfer at a time for an owner. Issuing fills the record, has the factory build a
 * callbacks object and starts a connection that reports to it; that object then calls back here
 * for the buffer, the redirect permission and progress, which is forwarded to the owner. After a
 * failure, ask for a retry before disposing, because the decision and the kept bytes come from the
 * live record. Then dispose of the memory only and issue again: the full disposal also forgets the
 * retry count and the redirect permission.
 */
#include "update_client/HTTP_Transfer_Slot.h"

#include <cctype>

#include <fmt/format.h>

#include "controller_api/Controller_Services.h"
#include "update_client/HTTP_Transfer_Connection.h"

namespace update_client {

// Defaulted here, where the connection and callbacks types are complete, since deleting an owned
// object needs its full type.
Transfer_Callbacks_Record::Transfer_Callbacks_Record() = default;
Transfer_Callbacks_Record::~Transfer_Callbacks_Record() = default;
Transfer_Callbacks_Record::Transfer_Callbacks_Record(Transfer_Callbacks_Record&&) noexcept = default;
Transfer_Callbacks_Record& Transfer_Callbacks_Record::operator=(Transfer_Callbacks_Record&&) noexcept = default;

std::string URL_Host(const std::string& url) {
  auto scheme = url.find("://");
  if (scheme == std::string::npos) return {};
  std::string rest = url.substr(scheme + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (auto at = rest.rfind('@'); at != std::string::npos) rest = rest.substr(at + 1);
  if (!rest.empty() && rest.front() == '[') {
    // An IPv6 host has colons of its own, so it ends at the bracket: "[::1]:80" gives "[::1]".
    // Without a closing bracket, npos + 1 wraps to 0 and the host comes out empty.
    rest = rest.substr(0, rest.find(']') + 1);
  } else if (auto colon = rest.find(':'); colon != std::string::npos) {
    rest = rest.substr(0, colon);
  }
  // The cast to unsigned char is needed because tolower is undefined for negative char values.
  for (char& c : rest) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return rest;
}

namespace {
// Wants at least one character after the first colon: "http:" fails, "http:x" passes.
bool Has_Resource_Specifier(const std::string& url) {
  auto scheme = url.find(':');
  return scheme != std::string::npos && scheme + 1 < url.size();
}
}  // namespace

// The owner and the loop are held as plain pointers and not deleted here, so the owner has to
// outlive its use by this slot.
HTTP_Transfer_Slot::HTTP_Transfer_Slot(Transfer_Slot_Owner* owner, Callbacks_Factory make_Callbacks, fnd::RunLoop* loop)
    : owner_(owner), make_Callbacks_(std::move(make_Callbacks)), loop_(loop) {}

HTTP_Transfer_Slot::~HTTP_Transfer_Slot() { Dispose_Transfer_Callbacks_Memory_Only(); }

// True means only that the connection was started; the outcome is learned later by polling. Every
// failure releases the record but leaves the retry counters alone. Bytes kept for resuming survive
// a bad URL or a factory that returns null, as they are taken up only after those checks.
bool HTTP_Transfer_Slot::Issue_Shared_URL_Request(bool short_Timeout, std::uint32_t url_Activity) {
  const std::string name = owner_->Transfer_Owner_Name();
  Transfer_Callbacks_Record& slot = transfer_Callbacks;
  // Common failure exit. The release flags tell the disposal what has been acquired so far, so it
  // can be called after any step.
  auto fail = [&] {
    Dispose_Transfer_Callbacks_Memory_Only();
    return false;
  };
  if (!current_Shared_URL || current_Shared_URL->find(':') == std::string::npos) {
    app::Controller_Log("CCS XML " + name + " request is EMPTY STRING! (nil URL)! ******");
    return fail();
  }
  const bool bad_Specifier = !Has_Resource_Specifier(*current_Shared_URL);
  if (bad_Specifier) {
    app::Controller_Log("CCS XML " + name + " ERROR : CCS Request resourceSpecifier bad = : " + *current_Shared_URL);
    return fail();
  }
  app::Controller_Log("CCS XML " + name + " : CCS Request = : " + *current_Shared_URL);
  // A flag still set here, as in the checks below, means the previous transfer wasn't disposed of.
  // That is logged, and the issue goes on and replaces the member.
  if (slot.item_URL_Request_Needs_Double_Release) app::Controller_Log("CCS XML " + name + " item_URL_Request still set");
  slot.item_URL_Request = *current_Shared_URL;
  slot.item_URL_Request_Needs_Double_Release = true;
  if (slot.callback_Needs_Release) app::Console_Log("SERIOUS WARNING : CCS XML " + name + " callback_Needs_Release still set");
  // Made before the connection, which is handed a plain pointer to it.
  slot.callback = make_Callbacks_(*current_Shared_URL, this);
  slot.callback_Needs_Release = slot.callback != nullptr;
  if (!slot.callback) return fail();
  if (slot.transfer_Data_Release) app::Console_Log("SERIOUS WARNING : CCS XML " + name + " transfer_Data_Release still set");
  slot.transfer_Data = std::make_unique<fnd::Bytes>();
  slot.transfer_Data_Release = true;
  // Bytes kept from a broken-off transfer of this URL: only the rest is asked for.
  Resume_Point resume = std::move(resume_);
  // Emptied explicitly because a moved-from optional still holds a value and a moved-from string
  // has no certain content. A resume point thus serves one issue only.
  resume_ = {};
  if (resume.url != *current_Shared_URL) resume = {};
  // The buffer's size becomes the resume offset below: 5000 kept bytes ask for the body from
  // offset 5000, while an empty buffer gives 0, a whole transfer.
  if (!resume.data.empty()) *slot.transfer_Data = std::move(resume.data);
  owner_->Initialize_Item_Progress_Bar(0, url_Activity);
  if (slot.connection_Optional_URL_Needs_Release)
    app::Console_Log("SERIOUS WARNING : CCS XML " + name + " connection_Optional_URL_Needs_Release still set");
  // Kept as issued, because redirects are judged against this URL's host.
  slot.connection_Optional_URL = *current_Shared_URL;
  slot.connection_Optional_URL_Needs_Release = true;
  if (slot.connection_Needs_Release)
    app::Console_Log("SERIOUS WARNING : CCS XML " + name + " connection_Needs_Release still set");
  HTTP_Transfer_Connection::Request request;
  request.url = *current_Shared_URL;
  request.timeout_Seconds = owner_->Transfer_Timeout_Seconds(short_Timeout);
  request.trusted_CA_File = owner_->Transfer_Trusted_CA_File();
  request.resume_From = slot.transfer_Data->size();
  request.resume_Validator = resume.validator;
  if (request.resume_From > 0)
    app::Controller_Log(fmt::format("CCS XML {} : resuming the transfer at byte {}", name, request.resume_From));
  slot.connection = HTTP_Transfer_Connection::Start(request, slot.callback.get(), loop_);
  if (!slot.connection) {
    app::Console_Log("SERIOUS WARNING : CCS XML " + name + " request : NO system I/O accepting ! ******");
    return fail();
  }
  slot.connection_Needs_Release = true;
  app::Controller_Log(owner_->Transfer_Queued_Line());
  return true;
}

// Only decides; the caller has to issue again. At most two retries are granted: the count goes
// from 0 to 1, then to 2, and the third request is refused. The count survives
// Dispose_Transfer_Callbacks_Memory_Only, which is what makes the limit hold across issues.
bool HTTP_Transfer_Slot::Retry_IO_If_HTTPS_Redirect_Or_Timeout(Transfer_Callbacks_Record* record) {
  if (!record) return false;
  // Withdrawn first, so that a refused retry also ends a permission granted earlier.
  record->retries.redirected_HTTPS_Is_Permitted = false;
  // A record already disposed of has no callbacks object, reads as 0 and gets no retry.
  const std::uint32_t bits = record->callback ? record->callback->Get_Transfer_State_Bit_Flags() : 0;
  if ((bits & k_TRANSFER_STATE_COMPLETED_MASK) && (bits & k_TRANSFER_STATE_REQUEST_SENT) &&
      (bits & k_TRANSFER_STATE_FAILED) && record->retries.redirected_HTTPS_Retries < 2 &&
      !(bits & k_TRANSFER_STATE_USER_ABORTED)) {
    ++record->retries.redirected_HTTPS_Retries;
    record->retries.redirected_HTTPS_Is_Permitted = true;
    if (resumes_Broken_Transfers_) Keep_Bytes_For_Resume(record);
    app::Controller_Log("UPDATE PROVIDER : Retrying I/O second time allowing redirected HTTPS option");
    return true;
  }
  return false;
}

// Starts by dropping the former point, so each early return leaves nothing to resume. After a
// resumed transfer breaks off again, the buffer holds old and new bytes together: 5000 kept and
// 3000 more give 8000 for the next issue.
void HTTP_Transfer_Slot::Keep_Bytes_For_Resume(Transfer_Callbacks_Record* record) {
  resume_ = {};
  if (!record->callback || !record->transfer_Data || record->transfer_Data->empty() || !record->item_URL_Request) return;
  const std::uint32_t status = record->callback->Get_Other_Results_Rec().final_HTTP_Response;
  // With another status the body is the server's error page, which must not end up in front of the
  // rest of the file.
  if (status != 200 && status != 206) return;
  resume_.url = *record->item_URL_Request;
  resume_.data = std::move(*record->transfer_Data);
  // Brings the moved-from buffer to a known empty state.
  record->transfer_Data->clear();
  // The validator has to be read now, while the connection exists; disposal destroys it.
  if (record->connection) resume_.validator = record->connection->Validator();
}

// Releases what the record holds but keeps the retry counters and the resume point, as a retry
// needs both. The connection goes first because it reports to the callbacks object through a plain
// pointer. A second call finds the flags cleared and does nothing.
void HTTP_Transfer_Slot::Dispose_Transfer_Callbacks_Memory_Only() {
  Transfer_Callbacks_Record& slot = transfer_Callbacks;
  if (slot.connection_Needs_Release) slot.connection.reset();
  slot.connection_Needs_Release = false;
  if (slot.connection_Optional_URL_Needs_Release) slot.connection_Optional_URL.reset();
  slot.connection_Optional_URL_Needs_Release = false;
  if (slot.callback_Needs_Release) slot.callback.reset();
  slot.callback_Needs_Release = false;
  // Freed after the callbacks object, whose prefault thread may still be mapping in this buffer's
  // pages until it is destroyed.
  if (slot.transfer_Data_Release) slot.transfer_Data.reset();
  slot.transfer_Data_Release = false;
  if (slot.item_URL_Request_Needs_Double_Release) slot.item_URL_Request.reset();
  slot.item_URL_Request_Needs_Double_Release = false;
}

// For the end of a whole job rather than between retries: a following transfer starts with a fresh
// count.
void HTTP_Transfer_Slot::Dispose_Transfer_Callbacks() {
  Dispose_Transfer_Callbacks_Memory_Only();
  transfer_Callbacks.retries = {};
}

void HTTP_Transfer_Slot::Abort_Transfer() {
  Transfer_Callbacks_Record& slot = transfer_Callbacks;
  // Dropped even when no transfer exists, so an abort between two issues also prevents resuming.
  resume_ = {};
  if (!slot.callback) return;
  // Set before the cancel, so that a finish caused by it already sees the abort. The bit also
  // makes the retry decision refuse.
  slot.callback->Set_Transfer_State_Bit_Flag_User_Aborted();
  if (slot.connection) slot.connection->Cancel();
  // Finishes by hand if the cancel hasn't led to completion, so that pollers see an end; a
  // completed transfer isn't reported twice. The record stays until it is disposed of.
  if (!slot.callback->Poll_Transfer_State_Probably_Completed()) slot.callback->connection_Finished(false, nullptr);
}

// The index is only checked for range; there is one record behind it. The pointer stays the slot's
// property and is null before an issue and after disposal.
fnd::Bytes* HTTP_Transfer_Slot::Get_Recieved_Data(std::uint32_t io_Slot) {
  if (io_Slot >= k_MAX_IO_PER_TASK) {
    app::Console_Log(
        "SERIOUS WARNING : Error : Get_Recieved_Data() : programming error. (connection_Slot out of bounds! k_MAX_IO_PER_TASK)");
    return nullptr;
  }
  return transfer_Callbacks.transfer_Data.get();
}

bool HTTP_Transfer_Slot::Reinitialize_Recieved_Data_Progress(std::uint32_t io_Slot, bool expected_Size_Valid,
                                                             std::uint64_t expected_Size,
                                                             const std::optional<std::string>& server_Filename) {
  if (io_Slot >= k_MAX_IO_PER_TASK) {
    app::Console_Log(
        "SERIOUS WARNING : Error : Reinitialize_Recieved_Data_Progress() : programming error. (connection_Slot out of bounds! "
        "k_MAX_IO_PER_TASK)");
    return false;
  }
  return owner_->Reinitialize_Recieved_Data_Progress(io_Slot, expected_Size_Valid, expected_Size, server_Filename);
}

// A bad index is refused here without a log line.
bool HTTP_Transfer_Slot::Set_Recieved_Data_Progress(std::uint32_t io_Slot, std::uint64_t new_Size, bool is_Final_Call,
                                                    bool is_Final_Call_Receive_Status) {
  if (io_Slot >= k_MAX_IO_PER_TASK) return false;
  return owner_->Set_Recieved_Data_Progress(io_Slot, new_Size, is_Final_Call, is_Final_Call_Receive_Status);
}

// Answers what the last retry decision left behind, until the next decision or a full disposal.
bool HTTP_Transfer_Slot::Get_HTTPS_Redirection_Permission(std::uint32_t io_Slot) {
  if (io_Slot >= k_MAX_IO_PER_TASK) {
    app::Console_Log(
        "SERIOUS WARNING : Error : Get_HTTPS_Redirection_Permission() : programming error. (connection_Slot out of bounds! "
        "k_MAX_IO_PER_TASK)");
    return false;
  }
  return transfer_Callbacks.retries.redirected_HTTPS_Is_Permitted;
}

// Empty after disposal; the redirect check then finds no host to compare and blocks.
std::optional<std::string> HTTP_Transfer_Slot::Get_HTTP_Original_URL_Request_String(std::uint32_t io_Slot) {
  if (io_Slot >= k_MAX_IO_PER_TASK) {
    app::Console_Log(
        "SERIOUS WARNING : Error : Get_HTTP_Original_URL_Request_String() : programming error. (connection_Slot out of "
        "bounds! k_MAX_IO_PER_TASK)");
    return std::nullopt;
  }
  return transfer_Callbacks.connection_Optional_URL;
}

std::uint32_t HTTP_Transfer_Slot::Transfer_State() const {
  return transfer_Callbacks.callback ? transfer_Callbacks.callback->Get_Transfer_State_Bit_Flags() : 0;
}

Other_Results_Rec HTTP_Transfer_Slot::Other_Results() const {
  return transfer_Callbacks.callback ? transfer_Callbacks.callback->Get_Other_Results_Rec() : Other_Results_Rec{};
}

// Also false for an empty slot, so false alone doesn't prove that a transfer is running.
bool HTTP_Transfer_Slot::Poll_Transfer_State_Probably_Completed() const {
  return transfer_Callbacks.callback && transfer_Callbacks.callback->Poll_Transfer_State_Probably_Completed();
}

}  // namespace update_client
