#include "update_client/Update_Transfer_Slot_Http.h"

#include <curl/curl.h>
#include <openssl/x509_vfy.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "update_client/Update_Manager_URL_Builder.h"

namespace update_client {

// Shared by the slot and its worker; the worker writes, the slot reads once `done` is posted.
struct Update_Transfer_Slot_Http::Connection {
  std::string url;
  std::optional<std::string> ca_File;
  bool follow_Redirects = false;
  std::atomic<bool> cancelled{false};
  std::atomic<bool> request_Sent{false};
  std::mutex lock;
  fnd::Bytes body;
  long status = 0;
  bool response_Seen = false;
  CURLcode result = CURLE_OK;
  long verify_Result = 0;
  bool too_Large = false;
};

namespace {

using Connection = Update_Transfer_Slot_Http::Connection;

std::size_t Write_Body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* connection = static_cast<Connection*>(user);
  const std::size_t bytes = size * count;
  std::lock_guard<std::mutex> guard(connection->lock);
  if (connection->body.size() + bytes > Update_Transfer_Slot_Http::kMaximum_Body_Bytes) {
    connection->too_Large = true;
    return 0;
  }
  connection->body.insert(connection->body.end(), data, data + bytes);
  return bytes;
}

int Check_Cancel(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<Connection*>(user)->cancelled.load() ? 1 : 0;
}

int Watch_Traffic(CURL*, curl_infotype type, char*, std::size_t, void* user) {
  if (type == CURLINFO_HEADER_OUT) static_cast<Connection*>(user)->request_Sent = true;
  return 0;
}

void Run_Transfer(const std::shared_ptr<Connection>& connection) {
  CURL* curl = curl_easy_init();
  if (!curl) {
    connection->result = CURLE_FAILED_INIT;
    return;
  }
  curl_easy_setopt(curl, CURLOPT_URL, connection->url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (connection->ca_File) curl_easy_setopt(curl, CURLOPT_CAINFO, connection->ca_File->c_str());
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, connection->follow_Redirects ? 1L : 0L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 8L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Write_Body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, connection.get());
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, Check_Cancel);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, connection.get());
  curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
  curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, Watch_Traffic);
  curl_easy_setopt(curl, CURLOPT_DEBUGDATA, connection.get());
  const CURLcode result = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  long verify = 0;
  curl_easy_getinfo(curl, CURLINFO_SSL_VERIFYRESULT, &verify);
  curl_easy_cleanup(curl);
  std::lock_guard<std::mutex> guard(connection->lock);
  connection->result = result;
  connection->status = status;
  connection->response_Seen = status != 0;
  connection->verify_Result = verify;
}

}  // namespace

Update_Transfer_Slot_Http::Update_Transfer_Slot_Http(fnd::RunLoop* loop) : loop_(loop ? loop : &fnd::RunLoop::current()) {}

Update_Transfer_Slot_Http::~Update_Transfer_Slot_Http() { Drop_Connection(); }

bool Update_Transfer_Slot_Http::Issue_Shared_URL_Request(const std::string& url, bool short_Timeout, std::uint32_t) {
  Drop_Connection();
  transfer_Data_.clear();
  other_Results_ = {};
  transfer_State_ = k_TRANSFER_STATE_ARMED;
  if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) return false;
  auto connection = std::make_shared<Connection>();
  connection->url = url;
  connection->ca_File = Update_Manager_URL_Builder::CCS_Trusted_CA_File();
  connection->follow_Redirects = retries_.redirected_HTTPS_Is_Permitted;
  connection_ = connection;
  std::weak_ptr<Connection> weak = connection;
  fnd::RunLoop* loop = loop_;
  // A result that arrives after the slot has gone, or after it dropped this connection, is ignored.
  std::weak_ptr<bool> alive = alive_;
  try {
    std::thread([connection, loop, this, alive]() mutable {
      Run_Transfer(connection);
      std::weak_ptr<Connection> finished_Token = connection;
      connection.reset();
      loop->post([this, alive, finished_Token]() {
        if (!alive.lock()) return;
        std::shared_ptr<Connection> finished = finished_Token.lock();
        if (finished && finished == connection_) Finished(finished);
      });
    }).detach();
  } catch (const std::system_error&) {
    connection_.reset();
    return false;
  }
  timeout_Timer_ = loop_->performAfterDelay(short_Timeout ? kShort_Timeout_Seconds : kLong_Timeout_Seconds, [this, weak]() {
    std::shared_ptr<Connection> running = weak.lock();
    if (!running || running != connection_ || Poll_Transfer_State_Probably_Completed()) return;
    running->cancelled = true;
    if (running->request_Sent) transfer_State_ |= k_TRANSFER_STATE_REQUEST_SENT;
    Complete(false);
  });
  return true;
}

bool Update_Transfer_Slot_Http::Poll_Transfer_State_Probably_Completed() const {
  return (transfer_State_ & k_TRANSFER_STATE_COMPLETED_MASK) != 0;
}

void Update_Transfer_Slot_Http::Finished(const std::shared_ptr<Connection>& connection) {
  if (Poll_Transfer_State_Probably_Completed()) return;
  std::lock_guard<std::mutex> guard(connection->lock);
  if (connection->request_Sent) transfer_State_ |= k_TRANSFER_STATE_REQUEST_SENT;
  if (connection->response_Seen) {
    transfer_State_ |= k_TRANSFER_STATE_RESPONSE_SEEN;
    other_Results_.initial_HTTP_Result_Set = 1;
    other_Results_.initial_HTTP_Result = static_cast<std::uint32_t>(connection->status);
    other_Results_.final_HTTP_Response = static_cast<std::uint32_t>(connection->status);
  }
  if (!connection->body.empty()) transfer_State_ |= k_TRANSFER_STATE_DATA_SEEN;
  switch (connection->result) {
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
      if (connection->verify_Result == X509_V_ERR_CERT_HAS_EXPIRED || connection->verify_Result == X509_V_ERR_CERT_NOT_YET_VALID)
        ++other_Results_.https_Server_Credential_Bad_Expired;
      else
        ++other_Results_.https_Server_Credential_Bad_Other;
      break;
    case CURLE_SSL_CONNECT_ERROR:
      ++other_Results_.https_Server_HTTPS_Not_Possible;
      break;
    default: break;
  }
  const bool good = connection->result == CURLE_OK && !connection->too_Large;
  if (good) transfer_Data_ = connection->body;
  if (listener_ && connection->response_Seen)
    listener_->Transfer_Response_Started(false, 0, std::string());
  Complete(good);
}

void Update_Transfer_Slot_Http::Complete(bool good) {
  if (timeout_Timer_) timeout_Timer_->invalidate();
  timeout_Timer_.reset();
  transfer_State_ |= good ? k_TRANSFER_STATE_SUCCEEDED : k_TRANSFER_STATE_FAILED;
  if (listener_) listener_->Transfer_Data_Received(transfer_Data_.size(), true, good);
}

bool Update_Transfer_Slot_Http::Retry_IO_If_HTTPS_Redirect_Or_Timeout() {
  if (!(transfer_State_ & k_TRANSFER_STATE_FAILED)) return false;
  if (!(transfer_State_ & k_TRANSFER_STATE_REQUEST_SENT)) return false;
  if (transfer_State_ & k_TRANSFER_STATE_USER_ABORTED) return false;
  if (retries_.redirected_HTTPS_Retries >= kMaximum_Retries) return false;
  ++retries_.redirected_HTTPS_Retries;
  retries_.redirected_HTTPS_Is_Permitted = true;
  return true;
}

void Update_Transfer_Slot_Http::Drop_Connection() {
  if (timeout_Timer_) timeout_Timer_->invalidate();
  timeout_Timer_.reset();
  if (connection_) connection_->cancelled = true;
  connection_.reset();
}

void Update_Transfer_Slot_Http::Dispose_Transfer_Callbacks() {
  Drop_Connection();
  transfer_Data_.clear();
  transfer_State_ = 0;
  other_Results_ = {};
  retries_ = {};
}

void Update_Transfer_Slot_Http::Abort_Transfer() {
  if (!connection_) return;
  transfer_State_ |= k_TRANSFER_STATE_USER_ABORTED;
  connection_->cancelled = true;
  if (!Poll_Transfer_State_Probably_Completed()) Complete(false);
}

}  // namespace update_client
