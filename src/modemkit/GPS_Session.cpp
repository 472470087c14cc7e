/*
 * Builds the GPS requests, converts positions to plain units and runs a thread that tells the host
 * when the GPS port delivers data. Each request is composed in a zeroed buffer, sent through one
 * helper that checks the echo, and passed to a parser; the chipset type decides the layout. The
 * reader thread and the module share a reader object that owns the port and a wake-up pipe, so the
 * port closes when the last of them lets go. A stream is opened, asked to end and then joined;
 * opening also joins a reader that has ended.
 */
#include "modemkit/GPS_Session.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "modemkit/Diag_Commands.h"
#include "modemkit/Diag_Dispatcher.h"
#include "foundation/ByteOrder.h"

namespace {

// Writes the four bytes that every request here starts with; command 100, for example, gives 4B 0D
// 64 00. Payload offsets in the callers count from the start of this header.
void gps_head(uint8_t* req, uint16_t command) {
  req[0] = 0x4B;
  req[1] = kGPSSubsystem;
  fnd::putLE16(req + 2, command);
}

// One GPS request: the reply must echo 0x4B, 13 and the command; an echo-only reply counts as
// "no reply body".
Modemkit_Status gps_request(const uint8_t* req, uint32_t len, std::vector<uint8_t>& reply) {
  Modemkit_Status st = Diag_Request(req, len, 0x4B, 5, reply);
  if (st != kMKSuccess) return st;
  return Check_Subsystem_Echo(reply, kGPSSubsystem, Reply_Bytes(req, len));
}

// The reader's own state: the port, the saved settings and the pipe that wakes it.
struct GPS_Reader {
  int fd = -1;
  termios saved{};
  bool have_saved = false;
  int wake_read = -1, wake_write = -1;
  // Atomic because the reader tests it without holding g_gps_mutex.
  std::atomic<bool> exit{false};
  // Runs when the last shared_ptr is dropped. The saved settings have to go back before the close,
  // while the descriptor is still valid.
  ~GPS_Reader() {
    if (fd >= 0) {
      if (have_saved) ::tcsetattr(fd, TCSANOW, &saved);
      ::close(fd);
    }
    if (wake_read >= 0) ::close(wake_read);
    if (wake_write >= 0) ::close(wake_write);
  }
};

std::mutex g_gps_mutex;  // the fields below
std::shared_ptr<GPS_Reader> g_reader;
// A reader still held at exit is let go rather than ending the process.
struct Reader_Thread {
  std::thread t;
  ~Reader_Thread() {
    if (t.joinable()) t.detach();
  }
};
Reader_Thread g_gps_read_thread_id;
std::atomic<bool> bGPSStarted{false};
// Lets GPS_Join_Reader notice that it was called from a callback on the reader thread, which must
// not join itself.
thread_local bool t_on_gps_thread = false;

void GPSDataReportingThread(std::shared_ptr<GPS_Reader> r) {
  t_on_gps_thread = true;
  std::unique_ptr<uint8_t[]> buffer(new uint8_t[256]);
  while (!r->exit.load() && !Card().exit_gps_read_thread.load()) {
    // Waiting on the pipe as well as the port lets EndGPSDataReporting interrupt a long wait.
    pollfd fds[2] = {{r->fd, POLLIN, 0}, {r->wake_read, POLLIN, 0}};
    int wait_ms = static_cast<int>(kGPSReadWaitSeconds * Modemkit_Time_Unit_Ms());
    int n = ::poll(fds, 2, wait_ms);
    if (n < 0 && errno == EINTR) continue;
    // A timeout, a poll error and a wake-up all lead back to the loop condition. The wake-up byte
    // need not be drained, since the exit flag was set before it was written.
    if (n <= 0 || (fds[1].revents & POLLIN)) continue;
    if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    // The bytes are not examined; their arrival alone prompts the callback.
    ssize_t got = ::read(r->fd, buffer.get(), 96);
    if (got > 0) {
      ReportGPSFix();
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
      break;  // the port is gone
    }
  }
  buffer.reset();
  // Cleared before the shutdown callback, so that a host asking from inside it is told the stream
  // has stopped.
  bGPSStarted.store(false);
  Raise_Callback(kModemkitCallbackGPSShutdown, 0, 0, nullptr);
}

}  // namespace

double kGPSOne_UncerToMetric(uint8_t code) {
  if (code >= 30) return -1.0;
  // Each pair of codes doubles the distance and the odd one adds half: 0 is 0.5, 1 is 0.75, 2 is
  // 1.0, 3 is 1.5 and 29 is 12288.
  return 0.5 * ((code % 2) ? 1.5 : 1.0) * std::ldexp(1.0, code / 2);
}

bool IsQSCType() { return Card().capabilities().qsc_chipset; }

int GetStdGPSFix(Modemkit_GPS_Fix* fix, const GPS_Position_Record* rec) {
  if (fix == nullptr || rec == nullptr) return 1;
  // Fields whose flag is not set below stay 0, so a zero altitude or speed can also mean that none
  // was reported.
  std::memset(fix, 0, sizeof *fix);
  fix->timestamp = rec->time;
  // Full scale is 2^23 units for 45 degrees, so a raw 8388608 is exactly 45.0.
  fix->latitude = static_cast<double>(rec->latitude) * 45.0 / 8388608.0;
  fix->longitude = static_cast<double>(rec->longitude) * 45.0 / 8388608.0;
  uint8_t flags = static_cast<uint8_t>(rec->flags & 0xFF);
  // The raw altitude is offset by 500 to stay positive: 500 means 0 and 0 means -500.
  if (flags & 1) fix->altitude = static_cast<int32_t>(rec->altitude) - 500;
  if (flags & 2) {
    fix->velocity_hor = rec->velocity_hor * 0.25;
    // One step is 360/1024 of a degree, so 256 is 90 degrees.
    fix->heading = rec->heading * 0.3515625;
    if (rec->vertical_velocity_valid == 1) fix->velocity_ver = rec->velocity_ver * 0.5;
  }
  fix->uncertainty_angle = rec->uncertainty_angle * 5.625;
  fix->uncertainty_along = kGPSOne_UncerToMetric(rec->uncertainty_along);
  fix->uncertainty_perp = kGPSOne_UncerToMetric(rec->uncertainty_perp);
  fix->uncertainty_vertical = kGPSOne_UncerToMetric(rec->uncertainty_vertical);
  fix->satellites = rec->satellites;
  return 0;
}

Modemkit_Status DiagConfigureGPS(uint32_t word1, uint32_t word2, uint32_t* out) {
  uint8_t req[16] = {};
  gps_head(req, 3);
  fnd::putLE32(req + 4, word1);
  fnd::putLE32(req + 8, word2);
  std::vector<uint8_t> reply;
  Modemkit_Status st = gps_request(req, sizeof req, reply);
  if (st != kMKSuccess) return st;
  return Parse_GPS_Configure_Reply(reply, out);
}

Modemkit_Status DiagStartGPS(uint8_t session_type, uint32_t first, uint32_t second, uint8_t byte_value,
                             uint32_t* out) {
  std::vector<uint8_t> reply;
  // The QSC layout uses command 100 with the operation in byte 4 and also carries the client id;
  // the other layout has a command number of its own. The flag given to the parser has to match
  // the layout sent.
  if (IsQSCType()) {
    uint8_t req[61] = {};
    gps_head(req, 100);
    req[4] = 10;
    req[5] = 1;
    req[6] = first == 1 ? 1 : 2;
    req[7] = session_type == 5 ? 3 : (session_type == 1 ? 2 : 1);
    req[14] = byte_value;
    fnd::putLE32(req + 15, 50);
    fnd::putLE32(req + 19, second);
    fnd::putLE32(req + 23, first);
    fnd::putLE32(req + 27, kGPSClientId);
    Modemkit_Status st = gps_request(req, sizeof req, reply);
    if (st != kMKSuccess) return st;
    return Parse_GPS_Start_Reply(reply, true, out);
  }
  uint8_t req[48] = {};
  gps_head(req, 0);
  req[4] = first == 1 ? 1 : 4;
  // 0xFF is sent as 0 and other session types go through unchanged, whereas the QSC branch maps 5
  // to 3, 1 to 2 and the rest to 1.
  req[5] = session_type == 0xFF ? 0 : session_type;
  req[7] = 1;
  req[11] = byte_value;
  fnd::putLE32(req + 20, 50);
  fnd::putLE32(req + 24, second);
  fnd::putLE32(req + 28, first);
  Modemkit_Status st = gps_request(req, sizeof req, reply);
  if (st != kMKSuccess) return st;
  return Parse_GPS_Start_Reply(reply, false, out);
}

Modemkit_Status DiagGPSEndCmd(uint32_t* out) {
  std::vector<uint8_t> reply;
  Modemkit_Status st;
  if (IsQSCType()) {
    uint8_t req[14] = {};
    gps_head(req, 100);
    req[4] = 11;
    req[5] = 1;
    fnd::putLE32(req + 6, 1);
    fnd::putLE32(req + 10, kGPSClientId);
    st = gps_request(req, sizeof req, reply);
  } else {
    uint8_t req[12] = {};
    gps_head(req, 1);
    fnd::putLE32(req + 4, 1);
    st = gps_request(req, sizeof req, reply);
  }
  if (st != kMKSuccess) return st;
  return Parse_GPS_End_Reply(reply, out);
}

Modemkit_Status DiagGPSGetLastKnownPosition(GPS_Position_Record* rec) {
  if (rec == nullptr) return kMKBadArgument;
  // Answered without asking the card when no valid fix has been seen.
  if (!Card().gps.got_valid_fix.load()) return kMKNoFix;
  std::vector<uint8_t> reply;
  const bool qsc = IsQSCType();
  Modemkit_Status st;
  if (qsc) {
    uint8_t req[10] = {};
    gps_head(req, 100);
    req[4] = 14;
    req[5] = 1;
    fnd::putLE32(req + 6, kGPSClientId);
    st = gps_request(req, sizeof req, reply);
  } else {
    uint8_t req[8] = {};
    gps_head(req, 4);
    st = gps_request(req, sizeof req, reply);
  }
  if (st != kMKSuccess || reply.size() <= 4) return st;
  st = Parse_GPS_Position_Reply(reply, qsc, *rec);
  if (st != kMKSuccess) return st;
  // The satellite count comes from the shared card state, not from this reply, and is stored after
  // the parser has filled the record.
  rec->satellites = Card().gps.satellite_count.load();
  return kMKSuccess;
}

Modemkit_Status DiagPrepareDefaultGpsSessionStartPacket(uint8_t record[44], uint32_t first, uint32_t second) {
  if (record == nullptr) return kMKBadArgument;
  // The array parameter is really a pointer, so the caller must supply all 44 bytes; nothing is
  // sent here.
  std::memset(record, 0, 44);
  record[0] = 4;
  record[1] = 1;
  record[3] = 1;
  record[7] = 16;
  fnd::putLE32(record + 20, first);
  fnd::putLE32(record + 24, second);
  return kMKSuccess;
}

void ReportGPSFix() { Raise_Callback(kModemkitCallbackGPSData, 0, 0, nullptr); }

Modemkit_Status CreateGPSStream(const char* path) {
  if (path == nullptr || path[0] == '\0') return kMKFailure;
  // Has to precede the lock, because it takes the same non-recursive mutex.
  GPS_Join_Reader();  // a reader that already ended
  std::lock_guard<std::mutex> g(g_gps_mutex);
  if (bGPSStarted.load() || g_gps_read_thread_id.t.joinable()) return kMKAlreadyStarted;
  int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    Modemkit_Status st = Open_Errno_Status(errno);
    bGPSStarted.store(false);
    Card().exit_gps_read_thread.store(false);
    return st;
  }
  int fl = ::fcntl(fd, F_GETFL);
  // Non-blocking mode keeps the open from waiting on the line; it is then removed, as the reader
  // polls before each read.
  if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  // From here on the object owns the descriptor, so the early returns below also restore and close
  // the port.
  auto r = std::make_shared<GPS_Reader>();
  r->fd = fd;
  if (::tcgetattr(fd, &r->saved) == 0) {
    r->have_saved = true;
    if (!Diag_Port_Raw_Settings(fd, r->saved)) {
      ::tcsetattr(fd, TCSANOW, &r->saved);
      ::tcsetattr(fd, TCSAFLUSH, &r->saved);
    }
  }
  int p[2];
  if (::pipe2(p, O_CLOEXEC | O_NONBLOCK) != 0) return kMKThreadFailed;
  r->wake_read = p[0];
  r->wake_write = p[1];
  // A flag left over from an earlier stop would make the new thread leave at once.
  Card().exit_gps_read_thread.store(false);
  try {
    g_gps_read_thread_id.t = std::thread(GPSDataReportingThread, r);
  } catch (...) {
    return kMKThreadFailed;
  }
  g_reader = r;
  bGPSStarted.store(true);
  return kMKSuccess;
}

void EndGPSDataReporting() {
  std::lock_guard<std::mutex> g(g_gps_mutex);
  if (!g_reader || g_reader->exit.load()) return;
  // The flag must be set before the byte is written, or the reader could wake, find nothing
  // changed and go on. The function does not wait for the reader to finish.
  g_reader->exit.store(true);
  const uint8_t b = 1;
  ssize_t ignored = ::write(g_reader->wake_write, &b, 1);
  (void)ignored;
  bGPSStarted.store(false);
}

bool GPS_Stream_Started() { return bGPSStarted.load(); }

void GPS_Join_Reader() {
  std::thread t;
  {
    std::lock_guard<std::mutex> g(g_gps_mutex);
    if (!g_gps_read_thread_id.t.joinable()) return;
    // Joining a reader that was not asked to stop could block without end.
    if (g_reader && !g_reader->exit.load() && bGPSStarted.load()) return;  // still wanted
    if (t_on_gps_thread) return;
    // Moved out under the lock but joined after it, because a callback on the reader thread may
    // itself need g_gps_mutex before that thread can finish.
    t = std::move(g_gps_read_thread_id.t);
    g_reader.reset();
  }
  t.join();
}
