#include "update_client/HTTP_Transfer_Connection.h"

#include <curl/curl.h>
#include <openssl/x509_vfy.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/on_demand/On_Demand_Curl.h"

namespace update_client {

namespace {

bool Is_Web_URL(const std::string& url) {
  auto starts = [&](const char* prefix) {
    const std::string p(prefix);
    if (url.size() < p.size()) return false;
    for (std::size_t i = 0; i < p.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(url[i])) != p[i]) return false;
    return true;
  };
  return starts("http://") || starts("https://");
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string Trim(const std::string& text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}

// The name a response suggests: Content-Disposition's filename, else the URL's last path component.
std::string Suggested_Filename(const std::string& content_Disposition, const std::string& url) {
  const std::string lower = Lower(content_Disposition);
  if (auto at = lower.find("filename="); at != std::string::npos) {
    std::string name = Trim(content_Disposition.substr(at + 9));
    if (auto semicolon = name.find(';'); semicolon != std::string::npos) name = name.substr(0, semicolon);
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
    if (!name.empty()) return name;
  }
  std::string path = url;
  if (auto cut = path.find_first_of("?#"); cut != std::string::npos) path = path.substr(0, cut);
  if (auto scheme = path.find("://"); scheme != std::string::npos) {
    path = path.substr(scheme + 3);
    auto slash = path.find('/');
    path = slash == std::string::npos ? std::string() : path.substr(slash);
  }
  auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(slash + 1);
}

// "bytes <first>-<last>/<total or *>": the first byte and the whole length (-1 when not given);
// nullopt when the text is not such a range.
std::optional<std::pair<std::uint64_t, std::int64_t>> Parse_Content_Range(const std::string& text) {
  const std::string lower = Lower(Trim(text));
  if (lower.rfind("bytes ", 0) != 0) return std::nullopt;
  const std::string range = Trim(lower.substr(6));
  const auto dash = range.find('-'), slash = range.find('/');
  if (dash == std::string::npos || slash == std::string::npos || dash == 0 || slash < dash) return std::nullopt;
  auto number = [](const std::string& digits) -> std::optional<std::uint64_t> {
    if (digits.empty() || digits.size() > 18 || digits.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    return std::stoull(digits);
  };
  const auto first = number(range.substr(0, dash));
  const auto last = number(range.substr(dash + 1, slash - dash - 1));
  if (!first || !last || *last < *first) return std::nullopt;
  const std::string total_Text = range.substr(slash + 1);
  if (total_Text == "*") return std::make_pair(*first, std::int64_t(-1));
  const auto total = number(total_Text);
  if (!total || *total <= *last) return std::nullopt;
  return std::make_pair(*first, static_cast<std::int64_t>(*total));
}

HTTP_Transfer_Error Error_For(CURLcode result, long verify_Result, const std::string& url, const char* detail) {
  HTTP_Transfer_Error error;
  error.failing_URL = url;
  switch (result) {
    case CURLE_OPERATION_TIMEDOUT: error.code = -1001; error.localized_Description = "The request timed out."; break;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT: error.code = -1002; error.localized_Description = "unsupported URL"; break;
    case CURLE_COULDNT_RESOLVE_HOST: error.code = -1003; error.localized_Description = "A server with the specified hostname could not be found."; break;
    case CURLE_COULDNT_CONNECT: error.code = -1004; error.localized_Description = "Could not connect to the server."; break;
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING: error.code = -1005; error.localized_Description = "The network connection was lost."; break;
    case CURLE_TOO_MANY_REDIRECTS: error.code = -1007; error.localized_Description = "too many HTTP redirects"; break;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE: error.code = -1200; error.localized_Description = "An SSL error has occurred and a secure connection to the server cannot be made."; break;
    case CURLE_PEER_FAILED_VERIFICATION:
      switch (verify_Result) {
        case X509_V_ERR_CERT_HAS_EXPIRED: error.code = -1201; error.localized_Description = "The certificate for this server has expired."; break;
        case X509_V_ERR_CERT_NOT_YET_VALID: error.code = -1204; error.localized_Description = "The certificate for this server is not yet valid."; break;
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
        case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT: error.code = -1203; error.localized_Description = "The certificate for this server was signed by an unknown certifying authority."; break;
        default: error.code = -1202; error.localized_Description = "The certificate for this server is invalid."; break;
      }
      break;
    case CURLE_ABORTED_BY_CALLBACK:
    case CURLE_WRITE_ERROR: error.code = -999; error.localized_Description = "cancelled"; break;
    default: error.code = -1; error.localized_Description = "unknown error"; break;
  }
  if (detail && *detail) error.localized_Description += " (" + std::string(detail) + ")";
  return error;
}

// libcurl is opened and set up (which also sets up its TLS library) at the first transfer, and
// again at the first after the library was closed for going unused (On_Demand_Curl.h). That takes
// several milliseconds, so it is done by a thread of its own, never on a loop's thread: a transfer
// that comes before it is done waits for it on its loop.
struct Library_Setup {
  std::mutex mutex;
  bool started = false;
  std::atomic<bool> ready{false};
  std::vector<std::pair<fnd::RunLoop*, std::function<void()>>> waiting;
};

Library_Setup& Library() {
  static Library_Setup* setup = new Library_Setup();  // lives to the process's end, as the library does
  return *setup;
}

bool Library_Ready() { return Library().ready.load(std::memory_order_acquire) && platform::Curl_Library_Is_Open(); }

void Set_Up_Library() {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  Library_Setup& setup = Library();
  std::lock_guard<std::mutex> lock(setup.mutex);
  setup.ready.store(true, std::memory_order_release);
  for (auto& [loop, work] : setup.waiting) loop->post(std::move(work), fnd::Mode::Common());
  setup.waiting.clear();
}

// Runs `then` on `loop`, in a later pass, once the library is set up; starts the set-up when it
// has not begun.
void When_Library_Ready(fnd::RunLoop* loop, std::function<void()> then) {
  Library_Setup& setup = Library();
  {
    std::lock_guard<std::mutex> lock(setup.mutex);
    if (setup.ready.load()) {
      if (platform::Curl_Library_Is_Open()) {
        loop->post(std::move(then), fnd::Mode::Common());
        return;
      }
      // Closed since it was set up: set up again.
      setup.ready.store(false);
      setup.started = false;
    }
    setup.waiting.emplace_back(loop, std::move(then));
    if (setup.started) return;
    setup.started = true;
  }
  try {
    std::thread(Set_Up_Library).detach();
  } catch (const std::system_error&) {
    Set_Up_Library();  // no thread to be had: set up here after all
  }
}

}  // namespace

struct HTTP_Transfer_Connection::Impl {
  fnd::RunLoop* loop = nullptr;
  HTTP_Transfer_Connection_Delegate* delegate = nullptr;
  Request request;
  CURLM* multi = nullptr;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  std::map<curl_socket_t, std::shared_ptr<fnd::FdSource>> sources;
  std::shared_ptr<fnd::Timer> timer;
  char error_Buffer[CURL_ERROR_SIZE] = {};
  bool running = false;
  bool dead = false;  // the owner let go; waiting to be freed outside libcurl
  int redirects = 0;
  std::string current_URL;
  bool restart_Pending = false;
  std::uint64_t resume_From = 0;  // the body is asked for from this byte on; 0: whole
  bool restart_Whole = false;     // the answer to a range does not fit: ask again for everything
  // the response being received
  int status = 0;
  std::string location, content_Disposition, content_Range, etag, last_Modified;
  bool in_Redirect = false;
  fnd::Bytes redirect_Body;
  // Expires with this object; work posted to the loop checks it first.
  std::shared_ptr<const bool> alive = std::make_shared<const bool>(true);
  // One push of libcurl reads on as long as the socket has data: after a slice of this length the
  // transfer pauses and goes on from a later pass of the loop, so that the main thread is never
  // held long by a fast download. The slice is one for each pass of the loop, whatever of ours
  // runs in it (going on after a pause, libcurl's timer, the socket): the first of them opens it,
  // and a post, which the loop runs at the start of its next pass, closes it.
  static constexpr std::chrono::microseconds kSlice{2000};
  std::chrono::steady_clock::time_point slice_Start;
  bool slice_Open = false;
  bool paused_For_Slice = false;

  void Open_Slice() {
    if (slice_Open) return;
    slice_Open = true;
    slice_Start = std::chrono::steady_clock::now();
    Impl* self = this;
    loop->post([self, token = std::weak_ptr<const bool>(alive)] {
      if (!token.expired()) self->slice_Open = false;
    }, fnd::Mode::Common());
  }

  ~Impl() {
    Detach();
    if (easy) curl_easy_cleanup(easy);
    if (multi) curl_multi_cleanup(multi);
    if (headers) curl_slist_free_all(headers);
  }

  bool Live() const { return !dead && running; }

  void Reset_Response() {
    status = 0;
    location.clear();
    content_Disposition.clear();
    content_Range.clear();
    etag.clear();
    last_Modified.clear();
    in_Redirect = false;
    redirect_Body.clear();
  }

  static size_t On_Header(char* data, size_t size, size_t count, void* user) {
    auto* self = static_cast<Impl*>(user);
    const size_t length = size * count;
    if (!self->Live()) return 0;
    std::string line(data, length);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (line.rfind("HTTP/", 0) == 0) {
      self->Reset_Response();
      return length;
    }
    if (!line.empty()) {
      auto colon = line.find(':');
      if (colon != std::string::npos) {
        const std::string name = Lower(line.substr(0, colon));
        const std::string value = Trim(line.substr(colon + 1));
        if (name == "location") self->location = value;
        if (name == "content-disposition") self->content_Disposition = value;
        if (name == "content-range") self->content_Range = value;
        if (name == "etag") self->etag = value;
        if (name == "last-modified") self->last_Modified = value;
      }
      return length;
    }
    // End of a header block.
    long code = 0;
    curl_easy_getinfo(self->easy, CURLINFO_RESPONSE_CODE, &code);
    self->status = static_cast<int>(code);
    if (code == 100) return length;  // an interim answer; the real one follows
    if (code >= 300 && code < 400 && !self->location.empty()) {
      self->in_Redirect = true;
      return length;
    }
    curl_off_t expected = -1;
    curl_easy_getinfo(self->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &expected);
    std::uint64_t continues_At = 0;
    if (self->resume_From > 0 && (code == 206 || code == 416)) {
      const auto range = Parse_Content_Range(self->content_Range);
      if (code != 206 || !range || range->first != self->resume_From) {
        // Not the rest of the body: this answer is dropped and the whole body asked for.
        self->restart_Whole = true;
        return 0;
      }
      continues_At = self->resume_From;
      expected = range->second >= 0 ? range->second : expected >= 0 ? expected + static_cast<curl_off_t>(continues_At) : -1;
    }
    self->delegate->Did_Receive_Response(self->status, expected,
                                         Suggested_Filename(self->content_Disposition, self->current_URL), continues_At);
    return self->Live() ? length : 0;
  }

  static size_t On_Data(char* data, size_t size, size_t count, void* user) {
    auto* self = static_cast<Impl*>(user);
    const size_t length = size * count;
    if (!self->Live()) return 0;
    if (self->in_Redirect) {
      self->redirect_Body.insert(self->redirect_Body.end(), data, data + length);
      return length;
    }
    if (std::chrono::steady_clock::now() - self->slice_Start >= kSlice) {
      // libcurl keeps these bytes and hands them over again when the transfer goes on.
      self->Pause_Until_Next_Pass();
      return CURL_WRITEFUNC_PAUSE;
    }
    self->delegate->Did_Receive_Data(reinterpret_cast<const std::uint8_t*>(data), length);
    return self->Live() ? length : 0;
  }

  static int On_Socket(CURL*, curl_socket_t socket, int what, void* user, void*) {
    auto* self = static_cast<Impl*>(user);
    auto found = self->sources.find(socket);
    if (found != self->sources.end()) {
      if (found->second) found->second->invalidate();
      self->sources.erase(found);
    }
    if (what == CURL_POLL_REMOVE || self->dead) return 0;
    unsigned events = 0;
    if (what == CURL_POLL_IN || what == CURL_POLL_INOUT) events |= fnd::FdSource::Readable;
    if (what == CURL_POLL_OUT || what == CURL_POLL_INOUT) events |= fnd::FdSource::Writable;
    self->sources[socket] = self->loop->addFdSource(
        socket, events,
        [self, socket](unsigned ready) {
          int flags = 0;
          if (ready & fnd::FdSource::Readable) flags |= CURL_CSELECT_IN;
          if (ready & fnd::FdSource::Writable) flags |= CURL_CSELECT_OUT;
          if (ready & fnd::FdSource::Error) flags |= CURL_CSELECT_ERR;
          self->Act(socket, flags);
        },
        fnd::Mode::Common());
    return 0;
  }

  static int On_Timer(CURLM*, long timeout_ms, void* user) {
    auto* self = static_cast<Impl*>(user);
    if (self->timer) self->timer->invalidate();
    self->timer.reset();
    if (timeout_ms < 0 || self->dead) return 0;
    self->timer = self->loop->performAfterDelay(
        static_cast<double>(timeout_ms) / 1000.0, [self] { self->Act(CURL_SOCKET_TIMEOUT, 0); }, fnd::Mode::Common());
    return 0;
  }

  // One push of libcurl from a socket or the timer, then whatever finished. The owner may cancel
  // or let go of the connection from any event; both are carried out once libcurl has returned.
  void Act(curl_socket_t socket, int flags) {
    if (dead) return;
    Open_Slice();
    ++busy;
    if (easy_Attached) {
      int still = 0;
      curl_multi_socket_action(multi, socket, flags, &still);
      if (!dead && running) Check_Done();
    }
    --busy;
    After_Events();
  }

  void Pause_Until_Next_Pass() {
    if (paused_For_Slice) return;
    paused_For_Slice = true;
    Impl* self = this;
    loop->post([self, token = std::weak_ptr<const bool>(alive)] {
      if (token.expired()) return;
      self->paused_For_Slice = false;
      if (self->dead || !self->easy_Attached) return;
      // Going on delivers the kept bytes at once and asks libcurl's timer to read on (in this
      // pass's slice).
      self->Open_Slice();
      ++self->busy;
      curl_easy_pause(self->easy, CURLPAUSE_CONT);
      if (!self->dead && self->running) self->Check_Done();
      --self->busy;
      self->After_Events();
    }, fnd::Mode::Common());
  }

  void After_Events() {
    if (busy > 0) return;
    if (!running || dead) Detach();
    if (dead && !freeing) {
      freeing = true;
      Impl* self = this;
      loop->post([self] { delete self; }, fnd::Mode::Common());
    }
  }

  // Takes the transfer out of libcurl: its sockets and the timer are no longer watched.
  void Detach() {
    if (easy_Attached) {
      easy_Attached = false;
      curl_multi_remove_handle(multi, easy);
    }
    for (auto& [fd, source] : sources)
      if (source) source->invalidate();
    sources.clear();
    if (timer) timer->invalidate();
    timer.reset();
  }
  int busy = 0;
  bool easy_Attached = false;
  bool freeing = false;

  void Check_Done() {
    int pending = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &pending)) {
      if (message->msg != CURLMSG_DONE || message->easy_handle != easy) continue;
      const CURLcode result = message->data.result;
      Finish(result);
      if (dead || !running) return;
    }
  }

  // Sends the request again (to `current_URL`, with the range options as they stand) once libcurl
  // has returned from this pass.
  // The posted work holds only a weak token of this object: the owner may let go of the
  // connection (and so free it) before the loop gets to it.
  void Restart() {
    Reset_Response();
    Impl* self = this;
    restart_Pending = true;
    loop->post([self, token = std::weak_ptr<const bool>(alive)] {
      if (token.expired()) return;
      if (self->dead || !self->running || !self->restart_Pending) return;
      self->restart_Pending = false;
      if (self->easy_Attached) curl_multi_remove_handle(self->multi, self->easy);
      curl_easy_setopt(self->easy, CURLOPT_URL, self->current_URL.c_str());
      self->easy_Attached = curl_multi_add_handle(self->multi, self->easy) == CURLM_OK;
      if (!self->easy_Attached) {
        self->running = false;
        self->delegate->Did_Fail(Error_For(CURLE_FAILED_INIT, 0, self->current_URL, ""));
        self->After_Events();
      }
    }, fnd::Mode::Common());
  }

  // The request headers, and the range of the body asked for.
  void Set_Request_Headers(const std::optional<std::string>& validator) {
    if (headers) curl_slist_free_all(headers);
    headers = curl_slist_append(nullptr, "Cache-Control: no-cache");
    headers = curl_slist_append(headers, "Pragma: no-cache");
    if (resume_From > 0 && validator && validator->find_first_of("\r\n") == std::string::npos)
      headers = curl_slist_append(headers, ("If-Range: " + *validator).c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    const std::string range = std::to_string(resume_From) + "-";
    curl_easy_setopt(easy, CURLOPT_RANGE, resume_From > 0 ? range.c_str() : nullptr);
  }

  // The libcurl handles and the request's options; false when libcurl refuses.
  bool Set_Up() {
    multi = curl_multi_init();
    easy = curl_easy_init();
    if (!multi || !easy) return false;
    const long timeout = std::max(1L, static_cast<long>(std::ceil(request.timeout_Seconds)));
    curl_easy_setopt(easy, CURLOPT_URL, current_URL.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (request.trusted_CA_File) curl_easy_setopt(easy, CURLOPT_CAINFO, request.trusted_CA_File->c_str());
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, timeout);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, timeout);
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 512L * 1024L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error_Buffer);
    Set_Request_Headers(request.resume_Validator);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Impl::On_Header);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Impl::On_Data);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_multi_setopt(multi, CURLMOPT_SOCKETFUNCTION, &Impl::On_Socket);
    curl_multi_setopt(multi, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(multi, CURLMOPT_TIMERFUNCTION, &Impl::On_Timer);
    curl_multi_setopt(multi, CURLMOPT_TIMERDATA, this);
    return true;
  }

  // Hands the request to libcurl; false when it refuses.
  bool Send() {
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    easy_Attached = curl_multi_add_handle(multi, easy) == CURLM_OK;
    return easy_Attached;
  }

  void Finish(CURLcode result) {
    if (restart_Whole) {
      restart_Whole = false;
      resume_From = 0;
      Set_Request_Headers(std::nullopt);
      Restart();
      return;
    }
    if (result == CURLE_OK && in_Redirect) {
      char* next = nullptr;
      curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &next);
      std::string target = next ? next : "";
      if (target.empty() || !Is_Web_URL(target)) {
        running = false;
        delegate->Did_Fail(Error_For(CURLE_UNSUPPORTED_PROTOCOL, 0, target.empty() ? location : target, ""));
        return;
      }
      if (++redirects > 16) {
        running = false;
        delegate->Did_Fail(Error_For(CURLE_TOO_MANY_REDIRECTS, 0, current_URL, ""));
        return;
      }
      const int redirect_Status = status;
      const std::string redirect_Location = location;
      const bool follow = delegate->Will_Send_Request(target, redirect_Status, redirect_Location);
      if (dead) return;
      if (follow) {
        current_URL = target;
        Restart();
        return;
      }
      // Blocked: the redirect answer is the final one.
      fnd::Bytes body = std::move(redirect_Body);
      curl_off_t expected = -1;
      curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &expected);
      in_Redirect = false;
      delegate->Did_Receive_Response(redirect_Status, expected, Suggested_Filename(content_Disposition, current_URL), 0);
      if (dead) return;
      if (!body.empty()) delegate->Did_Receive_Data(body.data(), body.size());
      if (dead) return;
      running = false;
      delegate->Did_Finish_Loading();
      return;
    }
    running = false;
    if (result != CURLE_OK) {
      long verify = 0;
      curl_easy_getinfo(easy, CURLINFO_SSL_VERIFYRESULT, &verify);
      delegate->Did_Fail(Error_For(result, verify, current_URL, error_Buffer));
      return;
    }
    if (status >= 200 && status <= 299) {
      delegate->Will_Cache_Response();
      if (dead) return;
    }
    delegate->Did_Finish_Loading();
  }
};

std::unique_ptr<HTTP_Transfer_Connection> HTTP_Transfer_Connection::Start(const Request& request,
                                                                          HTTP_Transfer_Connection_Delegate* delegate,
                                                                          fnd::RunLoop* loop) {
  if (!delegate || !Is_Web_URL(request.url)) return nullptr;
  std::unique_ptr<HTTP_Transfer_Connection> connection(new HTTP_Transfer_Connection());
  connection->impl_ = std::make_unique<Impl>();
  Impl& impl = *connection->impl_;
  impl.loop = loop ? loop : &fnd::RunLoop::current();
  impl.delegate = delegate;
  impl.request = request;
  impl.current_URL = request.url;
  impl.resume_From = request.resume_From;
  if (Library_Ready()) {
    if (!impl.Set_Up()) return nullptr;
    impl.running = true;
    delegate->Will_Send_Request(impl.current_URL, std::nullopt, {});
    if (!impl.Send()) return nullptr;
    return connection;
  }
  // The first transfer of the process: the library is opened and set up by a thread of its own,
  // and the request goes out from the pass of the loop after that.
  impl.running = true;
  delegate->Will_Send_Request(impl.current_URL, std::nullopt, {});
  Impl* self = &impl;
  When_Library_Ready(impl.loop, [self, token = std::weak_ptr<const bool>(impl.alive)] {
    if (token.expired() || self->dead || !self->running) return;
    if (!self->Set_Up() || !self->Send()) {
      self->running = false;
      self->delegate->Did_Fail(Error_For(CURLE_FAILED_INIT, 0, self->current_URL, ""));
      self->After_Events();
    }
  });
  return connection;
}

HTTP_Transfer_Connection::~HTTP_Transfer_Connection() {
  if (!impl_) return;
  impl_->running = false;
  impl_->dead = true;
  if (impl_->busy > 0) {
    // Inside one of its own events: freed once that pass is over.
    impl_.release();
    return;
  }
  impl_.reset();
}

void HTTP_Transfer_Connection::Cancel() {
  if (!impl_) return;
  impl_->running = false;
  impl_->After_Events();
}

bool HTTP_Transfer_Connection::Is_Running() const { return impl_ && impl_->running; }

const std::string& HTTP_Transfer_Connection::Current_URL() const { return impl_->current_URL; }

std::optional<std::string> HTTP_Transfer_Connection::Validator() const {
  if (!impl_) return std::nullopt;
  if (!impl_->etag.empty() && impl_->etag.rfind("W/", 0) != 0) return impl_->etag;
  if (!impl_->last_Modified.empty()) return impl_->last_Modified;
  return std::nullopt;
}

}  // namespace update_client
