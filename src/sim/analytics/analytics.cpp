// analytics: the library behind analytics.h. Events are built as JSON text while they are open and
// appended to the event log file when they end; an upload runs on a thread of its own with libcurl.
#include "sim/analytics/analytics.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Event and Object hold named values, Array holds unnamed ones. Event is kept apart from Object so
// that an object end cannot close the event itself.
enum class Container { Event, Object, Array };

struct Frame {
  Container kind;
  // True until something is added to this container; decides whether a comma goes before the next
  // value.
  bool first = true;
};

// One registered callback. No function here removes it, so the context must stay valid until the
// session is shut down.
struct Observer {
  std::string event;
  analytics_observer callback;
  void* context;
};

// Stops at the field's size when no terminator is found, so a field filled to its last byte is
// read correctly.
std::string fieldText(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

std::string jsonString(const std::string& text) {
  std::string out = "\"";
  // Read as unsigned so that bytes from 0x80 up are not negative and taken for control characters;
  // UTF-8 text passes through unchanged.
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

std::string jsonNumber(double value) {
  // JSON has no form for infinity or NaN.
  if (!std::isfinite(value)) return "null";
  char buf[40];
  // 17 significant digits let a reader recover the same double; 0.1 is written as
  // 0.10000000000000001.
  std::snprintf(buf, sizeof buf, "%.17g", value);
  return buf;
}

// Gives nullopt only when the file cannot be opened, which includes a path whose last part is a
// symbolic link. A read error later ends the loop, and what was read so far is returned.
std::optional<std::string> readFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string data;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    data.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return data;
}

// One write may take only part of the data, so the loop goes on from where it stopped; a signal
// before any byte was written just repeats the call.
bool writeAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Replaces the file's content by way of a private temporary file in the same folder.
bool replaceFile(const std::string& path, const std::string& data) {
  std::string temp = path + ".XXXXXX";
  // mkstemp writes the chosen name over the X characters, so it needs a writable, terminated
  // array.
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  int fd = ::mkstemp(name.data());
  if (fd < 0) return false;
  // Data reaches the disk before the rename gives it the real name; the rename then swaps the old
  // content for the new in one step.
  bool ok = writeAll(fd, data) && ::fsync(fd) == 0;
  // The close comes first in the expression so that the descriptor is released even after a failed
  // write.
  ok = ::close(fd) == 0 && ok;
  if (ok && ::rename(name.data(), path.c_str()) == 0) return true;
  ::unlink(name.data());
  return false;
}

// Value of the first line that begins with the prefix, taken after its first colon and leading
// blanks: "cpu MHz\t\t: 2400.000" gives "2400.000". A missing file or line gives an empty string.
std::string firstLineOf(const std::string& path, const std::string& prefix) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(prefix, 0) == 0) {
      size_t colon = line.find(':');
      std::string value = colon == std::string::npos ? line : line.substr(colon + 1);
      size_t start = value.find_first_not_of(" \t");
      return start == std::string::npos ? std::string() : value.substr(start);
    }
  return {};
}

// Takes newlines and spaces off the end only; leading blanks and tabs stay.
std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// Time in UTC to the second, in the form 1970-01-01T00:00:00Z.
std::string utcNow() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

// Longer values are cut without an error. The terminator comes on top of max_length, so the buffer
// must hold max_length + 1 bytes; with "abcdef" and 3 it receives "abc" and a zero byte.
int32_t copyOut(const std::string& value, char* buffer, int32_t max_length) {
  if (!buffer || max_length < 0) return ANALYTICS_INVALID_ARGUMENT;
  size_t n = std::min(value.size(), static_cast<size_t>(max_length));
  std::memcpy(buffer, value.data(), n);
  buffer[n] = '\0';
  return ANALYTICS_OK;
}

}  // namespace

// State behind one handle. Recording appends JSON text to the open event, and the stack remembers
// which containers still have to be closed. The caller's threads and the upload thread meet at the
// lock, which also covers appending to and shortening the log file. The address, paths and
// application fields are set once at initialization and afterwards only read, so they are used
// without it.
struct analytics_session {
  std::mutex lock;
  std::string url, eventLogPath, identity, applicationId, applicationVersion, certificateFile;
  // Empty while no event is open; otherwise the bottom frame is the event and the last one is
  // where the next value goes.
  std::vector<Frame> stack;
  // The open event's line so far, without its closing brackets.
  std::string event;
  // Plain text of the last value recorded, without JSON quotes or escapes; it outlasts the end of
  // the event.
  std::string lastValue;
  std::vector<Observer> observers;
  std::thread uploader;
  // Set when an upload is started and cleared by the upload thread once the log file has been
  // dealt with; a send in between is answered as busy.
  bool uploading = false;

  // --- recording (with `lock` held)
  int32_t beginValue(const char* key) {
    if (stack.empty()) return ANALYTICS_NO_OPEN_CONTAINER;
    Frame& top = stack.back();
    bool named = key != nullptr;
    // A null key means an unnamed value, which fits only in an array; a key fits only in an event
    // or object. All checks come before the first change, so a refused call leaves the event text
    // as it was.
    if (named != (top.kind != Container::Array)) return ANALYTICS_WRONG_CONTAINER;
    if (named && !*key) return ANALYTICS_INVALID_ARGUMENT;
    // The second value of {"a":1} is preceded by the comma here, giving {"a":1,"b":2.
    if (!top.first) event += ",";
    top.first = false;
    if (named) event += jsonString(key) + ":";
    return ANALYTICS_OK;
  }
  // Takes the value twice: as JSON for the event and as plain text for analytics_log_get. For a
  // string a"b these are "a\"b" and a"b.
  int32_t add(const char* key, const std::string& json, const std::string& text) {
    int32_t status = beginValue(key);
    if (status != ANALYTICS_OK) return status;
    event += json;
    lastValue = text;
    return ANALYTICS_OK;
  }
  // An opened container counts as a value of its parent, so it follows the same name and comma
  // rules; the new frame starts with no comma due.
  int32_t open(const char* key, Container kind) {
    int32_t status = beginValue(key);
    if (status != ANALYTICS_OK) return status;
    event += kind == Container::Array ? "[" : "{";
    stack.push_back({kind});
    return ANALYTICS_OK;
  }
  int32_t close(Container kind) {
    // A stack of one holds just the event, which analytics_event_end closes.
    if (stack.size() < 2) return ANALYTICS_NO_OPEN_CONTAINER;
    if (stack.back().kind != kind) return ANALYTICS_WRONG_CONTAINER;
    event += kind == Container::Array ? "]" : "}";
    stack.pop_back();
    return ANALYTICS_OK;
  }

  void notify(const char* name, int32_t value, double number) {
    // The matching observers are copied under the lock and called without it, so a callback may
    // record values or add observers without blocking on this mutex. The caller must not hold the
    // lock.
    std::vector<Observer> called;
    {
      std::lock_guard<std::mutex> guard(lock);
      for (const Observer& o : observers)
        if (o.event == name) called.push_back(o);
    }
    for (const Observer& o : called) o.callback(o.context, value, number);
  }

  void upload(std::string body);
};

namespace {

struct Progress {
  analytics_session* session;
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  // Starts at -1, a count libcurl does not report.
  curl_off_t reported = -1;
};

int progressCallback(void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t ulnow) {
  auto* p = static_cast<Progress*>(data);
  // libcurl calls this often, also when nothing moved; observers hear only of a changed, non-zero
  // byte count.
  if (ulnow == p->reported || ulnow == 0) return 0;
  p->reported = ulnow;
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - p->start).count();
  // Passes the average speed since the start in bytes a second: 3000 bytes after 2 seconds gives
  // 1500. The zero check avoids a division by zero.
  p->session->notify(analytics_event_progress, static_cast<int32_t>(ulnow),
                     seconds > 0 ? static_cast<double>(ulnow) / seconds : 0.0);
  return 0;
}

// Without a write function libcurl would print the answer to standard output. Returning less than
// the full size would make the transfer fail.
size_t discardAnswer(char*, size_t size, size_t count, void*) { return size * count; }

}  // namespace

// Body of the upload thread. It reports the size, posts the lines, removes them from the log on
// success and ends with one complete or error notice. An empty body skips the network and counts
// as success.
void analytics_session::upload(std::string body) {
  // A size beyond the int32 range is reported as the largest int32.
  notify(analytics_event_size, static_cast<int32_t>(std::min<size_t>(body.size(), INT32_MAX)), 0.0);
  int32_t failure = 0;
  if (!body.empty()) {
    CURL* curl = curl_easy_init();
    if (!curl) {
      failure = CURLE_FAILED_INIT;
    } else {
      curl_slist* headers = nullptr;
      headers = curl_slist_append(headers, "Content-Type: application/x-ndjson");
      headers = curl_slist_append(headers, ("X-Application-Id: " + applicationId).c_str());
      headers = curl_slist_append(headers, ("X-Application-Version: " + applicationVersion).c_str());
      Progress progress{this};
      curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
      // Other protocols are refused by libcurl itself, in addition to the check made before the
      // upload starts.
      curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
      // A redirect is not followed, so a 302 ends up as failure 302 below.
      curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
      curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
      curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
      // With no file given, libcurl uses its default certificate authorities.
      if (!certificateFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, certificateFile.c_str());
      // Keeps libcurl from using signals for its timeouts, which would disturb a program with
      // several threads.
      curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
      curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
      curl_easy_setopt(curl, CURLOPT_TIMEOUT, 300L);
      curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
      // libcurl keeps only the pointer, so body must stay unchanged until the transfer is over;
      // the size is given separately, as the data need not end in a zero byte.
      curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
      curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
      curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discardAnswer);
      // The progress function is called only when this is off.
      curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
      curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progressCallback);
      curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &progress);
      CURLcode result = curl_easy_perform(curl);
      long http = 0;
      curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &http);
      // One number carries both kinds of failure: a libcurl code when the transfer broke, or the
      // HTTP status, such as 500, when the server answered outside 200 to 299.
      if (result != CURLE_OK) failure = static_cast<int32_t>(result);
      else if (http < 200 || http > 299) failure = static_cast<int32_t>(http);
      curl_slist_free_all(headers);
      curl_easy_cleanup(curl);
    }
  }
  if (failure == 0) {
    // What was sent leaves the file; what was recorded meanwhile stays.
    std::lock_guard<std::mutex> guard(lock);
    std::string now = readFile(eventLogPath).value_or(std::string());
    // Cuts only if the log still begins with exactly what was sent. With "a\n" sent and "a\nb\n"
    // now in the file, "b\n" remains; a file changed in another way is left alone. A failed
    // rewrite is reported as an error even though the server has the events.
    if (now.compare(0, body.size(), body) == 0) {
      if (!replaceFile(eventLogPath, now.substr(body.size()))) failure = ANALYTICS_FILE_ERROR;
    }
  }
  {
    std::lock_guard<std::mutex> guard(lock);
    uploading = false;
  }
  if (failure == 0) notify(analytics_event_complete, 0, 0.0);
  else notify(analytics_event_error, failure, 0.0);
}

namespace {

// Uses the id stored in the file, or makes one and tries to store it for later sessions.
std::string makeIdentity(const std::string& path) {
  if (auto existing = readFile(path)) {
    std::string id = trimmed(*existing);
    if (!id.empty()) return id;
  }
  std::random_device random;
  char buf[33];
  // Four numbers of eight hex digits make 32; each terminator is overwritten by the next number,
  // and the last one lands in buf[32].
  for (int i = 0; i < 4; ++i) std::snprintf(buf + 8 * i, 9, "%08x", static_cast<unsigned>(random()));
  std::string id(buf, 32);
  // O_EXCL leaves an existing file untouched. If the file cannot be created, the id still serves
  // this session but is not kept.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd >= 0) {
    writeAll(fd, id + "\n");
    ::close(fd);
  }
  return id;
}

// An unknown key gives nullopt, while a known key whose source cannot be read may give an empty
// string. Values are read afresh on each call, apart from the session's identity.
std::optional<std::string> propertyValue(analytics_session& s, const std::string& key) {
  utsname names{};
  ::uname(&names);
  struct sysinfo info{};
  ::sysinfo(&info);
  // The kernel counts memory in units of mem_unit bytes; zero is taken as one.
  const unsigned long long unit = info.mem_unit ? info.mem_unit : 1;
  auto bytes = [](unsigned long long n) { return std::to_string(n); };
  if (key == "os_name") return std::string(names.sysname);
  if (key == "os_ver") return std::string(names.release);
  if (key == "arch") return std::string(names.machine);
  if (key == "mfg") return trimmed(readFile("/sys/class/dmi/id/sys_vendor").value_or(""));
  if (key == "model") return trimmed(readFile("/sys/class/dmi/id/product_name").value_or(""));
  if (key == "bios") return trimmed(readFile("/sys/class/dmi/id/bios_version").value_or(""));
  if (key == "cpu") return firstLineOf("/proc/cpuinfo", "model name");
  if (key == "cpu_clock") return firstLineOf("/proc/cpuinfo", "cpu MHz");
  if (key == "ram_total") return bytes(info.totalram * unit);
  if (key == "ram_free") return bytes(info.freeram * unit);
  if (key == "vm_total") return bytes(info.totalswap * unit);
  if (key == "vm_free") return bytes(info.freeswap * unit);
  if (key == "hd_total" || key == "hd_free") {
    struct statvfs fs{};
    if (::statvfs("/", &fs) != 0) return std::string();
    // Blocks times fragment size: 1000 blocks of 4096 bytes give 4096000. The free figure is what
    // an unprivileged user may still use.
    return bytes(static_cast<unsigned long long>(key == "hd_total" ? fs.f_blocks : fs.f_bavail) * fs.f_frsize);
  }
  if (key == "cpu_usage") {
    double load[1] = {0};
    if (::getloadavg(load, 1) != 1) return std::string();
    // This is the load average of the last minute, not a percentage; it can be above 1.
    return jsonNumber(load[0]);
  }
  if (key == "uuid") return s.identity;
  if (key == "tz") {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return std::string(tm.tm_zone ? tm.tm_zone : "");
  }
  return std::nullopt;
}

}  // namespace

extern "C" {

// Copies the text out of the parameters, so the caller may discard them afterwards. The address is
// not checked until a send, and empty paths fall back to names in the current directory.
analytics_handle analytics_initialize(const analytics_parms* parms) {
  if (!parms) return nullptr;
  auto* s = new analytics_session();
  s->url = fieldText(parms->analytics_url, sizeof parms->analytics_url);
  s->eventLogPath = fieldText(parms->event_log_path, sizeof parms->event_log_path);
  if (s->eventLogPath.empty()) s->eventLogPath = "events.log";
  std::string idPath = fieldText(parms->unique_id_file_path, sizeof parms->unique_id_file_path);
  std::string id = fieldText(parms->unique_id, sizeof parms->unique_id);
  // An id given by the caller wins, and the id file is then neither read nor written.
  s->identity = id.empty() ? makeIdentity(idPath.empty() ? "pid.dat" : idPath) : id;
  s->applicationId = fieldText(parms->application_id, sizeof parms->application_id);
  s->applicationVersion = fieldText(parms->application_version, sizeof parms->application_version);
  s->certificateFile = fieldText(parms->certificate_file, sizeof parms->certificate_file);
  return s;
}

int32_t analytics_shutdown(analytics_handle handle) {
  if (!handle) return ANALYTICS_NO_SESSION;
  // Waits for a running upload, which still uses the session. The lock is not taken, because that
  // thread needs it to finish. An event still open is dropped.
  if (handle->uploader.joinable()) handle->uploader.join();
  delete handle;
  return ANALYTICS_OK;
}

int32_t analytics_property_get(analytics_handle handle, const char* key, char* buffer, int32_t max_length) {
  if (!handle) return ANALYTICS_NO_SESSION;
  if (!key || !*key || !buffer) return ANALYTICS_INVALID_ARGUMENT;
  std::optional<std::string> value = propertyValue(*handle, key);
  if (!value) return ANALYTICS_UNKNOWN_PROPERTY;
  return copyOut(*value, buffer, max_length);
}

int32_t analytics_property_add(analytics_handle handle, const char* key) {
  if (!handle) return ANALYTICS_NO_SESSION;
  if (!key || !*key) return ANALYTICS_INVALID_ARGUMENT;
  // Looked up before locking, since it may read system files and needs nothing that changes during
  // the session.
  std::optional<std::string> value = propertyValue(*handle, key);
  if (!value) return ANALYTICS_UNKNOWN_PROPERTY;
  std::lock_guard<std::mutex> guard(handle->lock);
  return handle->add(key, jsonString(*value), *value);
}

int32_t analytics_observer_add(analytics_handle handle, const char* event, analytics_observer callback, void* context) {
  if (!handle) return ANALYTICS_NO_SESSION;
  if (!event || !*event || !callback) return ANALYTICS_INVALID_ARGUMENT;
  std::lock_guard<std::mutex> guard(handle->lock);
  // Registering the same callback twice makes it run twice for each notice.
  handle->observers.push_back({event, callback, context});
  return ANALYTICS_OK;
}

int32_t analytics_event_begin(analytics_handle handle, const char* name) {
  if (!handle) return ANALYTICS_NO_SESSION;
  if (!name || !*name) return ANALYTICS_INVALID_ARGUMENT;
  std::lock_guard<std::mutex> guard(handle->lock);
  // Events do not nest; the current one has to end first.
  if (!handle->stack.empty()) return ANALYTICS_WRONG_CONTAINER;
  // Leaves two objects open, the line and its values, which the "}}" at the end closes:
  // {"event":"start","time":"...","values":{"n":1}}.
  handle->event = "{\"event\":" + jsonString(name) + ",\"time\":" + jsonString(utcNow()) + ",\"values\":{";
  handle->stack.push_back({Container::Event});
  return ANALYTICS_OK;
}

int32_t analytics_event_end(analytics_handle handle) {
  if (!handle) return ANALYTICS_NO_SESSION;
  std::lock_guard<std::mutex> guard(handle->lock);
  if (handle->stack.empty()) return ANALYTICS_NO_OPEN_CONTAINER;
  // With an object or array still open the event stays open, so the caller can close it and try
  // again.
  if (handle->stack.size() != 1) return ANALYTICS_WRONG_CONTAINER;
  // From here the event is over whatever happens: if the file cannot be written, its line is lost
  // and the caller may begin a new one.
  handle->stack.clear();
  std::string line = handle->event + "}}\n";
  handle->event.clear();
  // Opened for each event because an upload may have replaced the file by a new one in the
  // meantime; the lock keeps the two apart within this session.
  int fd = ::open(handle->eventLogPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return ANALYTICS_FILE_ERROR;
  bool ok = writeAll(fd, line);
  ok = ::close(fd) == 0 && ok;
  return ok ? ANALYTICS_OK : ANALYTICS_FILE_ERROR;
}

int32_t analytics_send(analytics_handle handle, int32_t flags) {
  if (!handle) return ANALYTICS_NO_SESSION;
  if (flags != 0) return ANALYTICS_INVALID_ARGUMENT;
  std::lock_guard<std::mutex> guard(handle->lock);
  if (handle->uploading) return ANALYTICS_BUSY;
  if (handle->url.size() < 9 || strncasecmp(handle->url.c_str(), "https://", 8) != 0) return ANALYTICS_BAD_URL;
  std::string body = readFile(handle->eventLogPath).value_or(std::string());
  // Only whole lines go; a line still being written stays for the next upload.
  size_t end = body.rfind('\n');
  // With "a\nb" the newline is at index 1, so two bytes are kept, "a\n"; without a newline nothing
  // is sent.
  body.resize(end == std::string::npos ? 0 : end + 1);
  if (handle->uploader.joinable()) handle->uploader.join();
  handle->uploading = true;
  handle->uploader = std::thread([handle, body = std::move(body)]() mutable { handle->upload(std::move(body)); });
  return ANALYTICS_OK;
}

int32_t analytics_name_string_add(analytics_handle handle, const char* key, const char* value) {
  if (!handle) return ANALYTICS_NO_SESSION;
  // A null key must be refused here, since beginValue would take it for an unnamed value and
  // accept it inside an array. The other named calls check it for the same reason.
  if (!key || !value) return ANALYTICS_INVALID_ARGUMENT;
  std::lock_guard<std::mutex> guard(handle->lock);
  return handle->add(key, jsonString(value), value);
}

int32_t analytics_string_add(analytics_handle handle, const char* value) {
  if (!handle) return ANALYTICS_NO_SESSION;
  if (!value) return ANALYTICS_INVALID_ARGUMENT;
  std::lock_guard<std::mutex> guard(handle->lock);
  // The null key marks an array element; outside an array the call is refused.
  return handle->add(nullptr, jsonString(value), value);
}

int32_t analytics_name_int32_add(analytics_handle handle, const char* key, int32_t value) {
  if (!handle) return ANALYTICS_NO_SESSION;
  if (!key) return ANALYTICS_INVALID_ARGUMENT;
  std::lock_guard<std::mutex> guard(handle->lock);
  return handle->add(key, std::to_string(value), std::to_string(value));
}

int32_t analytics_int32_add(analytics_handle handle, int32_t value) {
  if (!handle) return ANALYTICS_NO_SESSION;
  std::lock_guard<std::mutex> guard(handle->lock);
  return handle->add(nullptr, std::to_string(value), std::to_string(value));
}

int32_t analytics_name_int64_add(analytics_handle handle, const char* key, int64_t value) {
  if (!handle) return ANALYTICS_NO_SESSION;
  if (!key) return ANALYTICS_INVALID_ARGUMENT;
  std::lock_guard<std::mutex> guard(handle->lock);
  // Written with all its digits, though a reader that keeps JSON numbers as doubles loses
  // exactness beyond 2^53.
  return handle->add(key, std::to_string(value), std::to_string(value));
}

int32_t analytics_int64_add(analytics_handle handle, int64_t value) {
  if (!handle) return ANALYTICS_NO_SESSION;
  std::lock_guard<std::mutex> guard(handle->lock);
  return handle->add(nullptr, std::to_string(value), std::to_string(value));
}

int32_t analytics_name_bool_add(analytics_handle handle, const char* key, int32_t value) {
  if (!handle) return ANALYTICS_NO_SESSION;
  if (!key) return ANALYTICS_INVALID_ARGUMENT;
  std::lock_guard<std::mutex> guard(handle->lock);
  // Any non-zero number counts as true, so 2 is recorded as true.
  return handle->add(key, value ? "true" : "false", value ? "true" : "false");
}

int32_t analytics_bool_add(analytics_handle handle, int32_t value) {
  if (!handle) return ANALYTICS_NO_SESSION;
  std::lock_guard<std::mutex> guard(handle->lock);
  return handle->add(nullptr, value ? "true" : "false", value ? "true" : "false");
}

int32_t analytics_name_float64_add(analytics_handle handle, const char* key, double value) {
  if (!handle) return ANALYTICS_NO_SESSION;
  if (!key) return ANALYTICS_INVALID_ARGUMENT;
  std::lock_guard<std::mutex> guard(handle->lock);
  // NaN and infinity are recorded as null, and analytics_log_get then returns "null" as well.
  return handle->add(key, jsonNumber(value), jsonNumber(value));
}

int32_t analytics_float64_add(analytics_handle handle, double value) {
  if (!handle) return ANALYTICS_NO_SESSION;
  std::lock_guard<std::mutex> guard(handle->lock);
  return handle->add(nullptr, jsonNumber(value), jsonNumber(value));
}

int32_t analytics_name_object_begin(analytics_handle handle, const char* key) {
  if (!handle) return ANALYTICS_NO_SESSION;
  if (!key) return ANALYTICS_INVALID_ARGUMENT;
  std::lock_guard<std::mutex> guard(handle->lock);
  return handle->open(key, Container::Object);
}

int32_t analytics_object_begin(analytics_handle handle) {
  if (!handle) return ANALYTICS_NO_SESSION;
  std::lock_guard<std::mutex> guard(handle->lock);
  return handle->open(nullptr, Container::Object);
}

int32_t analytics_object_end(analytics_handle handle) {
  if (!handle) return ANALYTICS_NO_SESSION;
  std::lock_guard<std::mutex> guard(handle->lock);
  // Refused with ANALYTICS_WRONG_CONTAINER while an array is innermost: containers close in the
  // reverse order of opening.
  return handle->close(Container::Object);
}

int32_t analytics_name_array_begin(analytics_handle handle, const char* key) {
  if (!handle) return ANALYTICS_NO_SESSION;
  if (!key) return ANALYTICS_INVALID_ARGUMENT;
  std::lock_guard<std::mutex> guard(handle->lock);
  return handle->open(key, Container::Array);
}

int32_t analytics_array_begin(analytics_handle handle) {
  if (!handle) return ANALYTICS_NO_SESSION;
  std::lock_guard<std::mutex> guard(handle->lock);
  return handle->open(nullptr, Container::Array);
}

int32_t analytics_array_end(analytics_handle handle) {
  if (!handle) return ANALYTICS_NO_SESSION;
  std::lock_guard<std::mutex> guard(handle->lock);
  return handle->close(Container::Array);
}

// Returns the last recorded value and not the log file; before the first value it is an empty
// string. Opening or closing containers does not change it.
int32_t analytics_log_get(analytics_handle handle, char* buffer, int32_t max_length) {
  if (!handle) return ANALYTICS_NO_SESSION;
  std::lock_guard<std::mutex> guard(handle->lock);
  return copyOut(handle->lastValue, buffer, max_length);
}

}  // extern "C"
