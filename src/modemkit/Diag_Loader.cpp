/*
 * Owns the card's port: it opens it, runs the detached reader thread, frames and writes requests,
 * and matches replies to them. Diag_Request holds write_mutex through both the write and the wait,
 * so one exchange is under way at a time. Meanwhile the reader passes decoded frames to the
 * handler; packets that land in the list are scanned by GetResponse. send_in_process marks the
 * period in which replies are wanted, and the list is emptied at both ends of it. Closing tells
 * the reader to stop, and the descriptor is closed when the last holder releases the session.
 */
#include "modemkit/Diag_Loader.h"

#include <fcntl.h>
#include <poll.h>
#include <strings.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "modemkit/Diag_Frame.h"
#include "foundation/ByteOrder.h"





// The card maker's model names: product family, carrier letter, model number.
const char szDevModelStr[kModelNameCount][64] = {
    "Unknown",  "AIRCV595", "AIRCS595", "AIRCV597", "AIRCS597", "AIRCT597", "AIRCB597", "FLUXV720",
    "FLUXS720", "FLUXV727", "FLUXS727", "FLUXT727", "FLUXB727", "ZENOV880", "ZENOS880", "ZENOV881",
    "ZENOS881", "ZENOT881", "ZENOB881", "MERCV250", "MERCS250", "MERCV253", "MERCS253", "MERCT253"};

namespace {

// How many milliseconds a timeout's second lasts: at 1000, a timeout of 15 is a real 15 seconds.
std::atomic<uint32_t> g_time_unit_ms{1000};
std::atomic<uint32_t> g_default_timeout{kDefaultResponseTimeout};

// The port's settings from before raw mode, put back by close_port. Both sides access it under
// write_mutex.
termios oldtio{};

// What one running reader owns: its descriptor (closed by the reader when it ends) and the pipe
// that wakes it for shutdown.
struct Reader_Session {
  // Minus one means not obtained, so the destructor closes just what exists and Diag_Open_Port can
  // return early without leaking a descriptor.
  int fd = -1;
  int wake_read = -1;
  int wake_write = -1;
  std::atomic<bool> exit{false};
  ~Reader_Session() {
    if (fd >= 0) ::close(fd);
    if (wake_read >= 0) ::close(wake_read);
    if (wake_write >= 0) ::close(wake_write);
  }
};
std::shared_ptr<Reader_Session> g_session;  // guarded by write_mutex
thread_local bool t_on_reader_thread = false;

void close_port(const Reader_Session* only);

std::chrono::milliseconds units(uint32_t seconds) {
  // Widened to 64 bits before multiplying, because 5,000,000 seconds times 1000 no longer fits in
  // 32 bits.
  return std::chrono::milliseconds(static_cast<uint64_t>(seconds) * g_time_unit_ms.load());
}

// The reader holds its own share of the session, so the descriptor stays open while it polls and
// its number cannot be reused by another file.
void read_thread(std::shared_ptr<Reader_Session> session, Diag_Frame_Handler handler) {
  t_on_reader_thread = true;
  // The receive record: one read buffer and the frame assembler.
  std::unique_ptr<uint8_t[]> chunk(new uint8_t[modemkit::kReadChunk]);
  modemkit::Diag_Frame_Decoder decoder(modemkit::kAssemblySize);
  while (!session->exit.load()) {
    pollfd fds[2] = {{session->fd, POLLIN, 0}, {session->wake_read, POLLIN, 0}};
    int wait_ms = static_cast<int>(units(3).count());
    int r = ::poll(fds, 2, wait_ms);
    if (r < 0 && errno == EINTR) continue;
    // The wake byte is never read from the pipe. That is enough because close_port sets exit
    // before writing it, so the loop condition ends the loop.
    if (r <= 0 || session->exit.load() || (fds[1].revents & POLLIN)) continue;
    if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) continue;
    ssize_t n = ::read(session->fd, chunk.get(), modemkit::kReadChunk);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) {
      // The port is gone.
      session->exit.store(true);
      // Naming its own session keeps a dying reader from closing a port that has been opened anew
      // in the meantime. The call waits for write_mutex, so a request in progress finishes or
      // times out first.
      close_port(session.get());
      continue;
    }
    size_t len = static_cast<size_t>(n);
    if (Modemkit_Callback cb = Card().callbacks[kModemkitCallbackRawRead].load()) {
      // The host gets a copy, so whatever it does to the bytes cannot reach the decoder.
      uint8_t copy[modemkit::kReadChunk];
      std::memcpy(copy, chunk.get(), len);
      Modemkit_Callback_Record rec{};
      rec.version = 1;
      rec.callbackType = kModemkitCallbackRawRead;
      rec.lengthOrValue.value = static_cast<uint32_t>(len);
      rec.data = copy;
      cb(&rec);
    }
    // The handler runs on this thread. If it waited for a reply, nobody would be reading the port
    // and the wait could only time out.
    decoder.feed(chunk.get(), len, [handler](const uint8_t* payload, size_t plen) {
      handler(payload, static_cast<uint32_t>(plen));
    });
  }
  session.reset();  // closes the port
  Raise_Callback(kModemkitCallbackShutdown, 0, 0, nullptr);
}

void request_pkt_callback(const uint8_t* frame, size_t len) {
  if (Card().callbacks[kModemkitCallbackRawRequest].load() == nullptr) return;
  // A frame longer than the area is not shown to the host, which gets error 36 with value 208
  // instead. The request itself is still written.
  if (len <= 4096) {
    uint8_t area[4096];
    std::memcpy(area, frame, len);
    Raise_Callback(kModemkitCallbackRawRequest, 0, static_cast<uint32_t>(len), area);
  } else {
    Raise_Callback(kModemkitCallbackError, 36, 208, nullptr);
  }
}

Modemkit_Status write_frame(const uint8_t* frame, size_t len) {
  // Callers hold write_mutex, under which close_port resets this descriptor; without it the port
  // could be closed during the write.
  if (Card().fd < 0) return kMKWriteFailed;
  ssize_t w;
  do {
    w = ::write(Card().fd, frame, len);
  } while (w < 0 && errno == EINTR);
  // A short write counts as a failure and is not resumed.
  return (w >= 0 && static_cast<size_t>(w) == len) ? kMKSuccess : kMKWriteFailed;
}

}  // namespace

// Raw settings of a card port; the control flags are left as the port has them.
bool Diag_Port_Raw_Settings(int fd, const termios& saved) {
  termios tio = saved;
  // Dropping the other input flags turns off newline translation and software flow control, which
  // would alter or swallow bytes of binary frames.
  tio.c_iflag = IGNPAR;
  tio.c_oflag = 0;
  tio.c_lflag = 0;
  // A read waits for at least one byte and then returns what is there, without a timer.
  tio.c_cc[VMIN] = 1;
  tio.c_cc[VTIME] = 0;
  bool ok = ::tcsetattr(fd, TCSANOW, &tio) == 0;
  // The second call also discards unread input. It runs even if the first one failed, and the
  // result is true just when both succeeded.
  ok = ::tcsetattr(fd, TCSAFLUSH, &tio) == 0 && ok;
  return ok;
}

// Zero becomes 1, because with a zero unit every reply deadline would have passed at once and the
// reader's poll would spin.
void Modemkit_Set_Time_Unit_Ms(uint32_t ms) { g_time_unit_ms.store(ms == 0 ? 1 : ms); }
uint32_t Modemkit_Time_Unit_Ms() { return g_time_unit_ms.load(); }
void Modemkit_Set_Default_Timeout(uint32_t seconds) {
  g_default_timeout.store(seconds == 0 ? kDefaultResponseTimeout : seconds);
}

// Calls the host directly on the current thread, with a record on the stack, so the host must not
// keep its address. The result tells whether a callback was registered.
bool Raise_Callback(uint16_t type, uint16_t code, uint32_t value, void* data) {
  if (type >= kModemkitCallbackSlots) return false;
  Modemkit_Callback cb = Card().callbacks[type].load();
  if (cb == nullptr) return false;
  Modemkit_Callback_Record rec{};
  rec.version = 1;
  rec.callbackType = type;
  rec.code = code;
  rec.lengthOrValue.value = value;
  rec.data = data;
  cb(&rec);
  return true;
}

// ---- received-packet list ----

void Received_Packet_List::init() {
  std::lock_guard<std::mutex> g(list_lock);
  // Swapping with an empty vector gives the memory back, which clear() would not promise.
  for (auto& s : slots) std::vector<uint8_t>().swap(s.data);
  size = 0;
  current_index = 0;
}

bool Received_Packet_List::add(const uint8_t* bytes, size_t length) {
  if (bytes == nullptr || length == 0) return false;
  std::lock_guard<std::mutex> g(list_lock);
  // A full list refuses the newcomer and keeps the earlier packets.
  if (size >= kMaxQueuedPackets) return false;
  slots[size].data.assign(bytes, bytes + length);
  ++size;
  return true;
}

void Received_Packet_List::flush_list() {
  std::lock_guard<std::mutex> g(list_lock);
  for (size_t i = 0; i < size; ++i) std::vector<uint8_t>().swap(slots[i].data);
  size = 0;
  current_index = 0;
}

// Takes no lock itself. The caller holds the list lock while it uses the returned pointer, as
// scan_packets does, since a flush would free the data.
const Received_Packet* Received_Packet_List::get_current_packet() {
  if (current_index >= size) return nullptr;
  return &slots[current_index++];
}

// ---- writing ----

// Bytes of a request that carry a code or a secret: [from, to) of the payload, or an empty range.
std::pair<size_t, size_t> Secret_Span(const uint8_t* p, size_t len) {
  if (len == 0) return {0, 0};
  if (p[0] == 0x41) return {1, len};  // service programming code
  // The item number follows the command byte, low byte first: 27 52 00 is item 0x0052 = 82, so
  // everything from byte 3 on is covered.
  if ((p[0] == 0x26 || p[0] == 0x27) && len >= 3) {
    switch (fnd::getLE16(p + 1)) {
      case 25:    // A-key
      case 82:    // lock code
      case 466:   // Mobile IP shared secrets
      case 1192:  // HDR access-network password
        return {3, len};
      default: return {0, 0};
    }
  }
  // The command number sits behind the subsystem byte here, so the covered range starts one byte
  // later, at 4.
  if (p[0] == 0x4B && len >= 4 && (p[1] == 50 || p[1] == 250)) {
    switch (fnd::getLE16(p + 2)) {
      case 10:  // lock code
      case 16:  // temporary MN-AAA secret
      case 56:  // Mobile IP passwords
        return {4, len};
      default: return {0, 0};
    }
  }
  return {0, 0};
}

// Needs two writable bytes behind the payload, since the FCS is stored there, low byte first.
// Callers resize their copy to len + 2 for this.
Modemkit_Status Diag_Write_Req(uint8_t* buf, uint32_t len) {
  if (buf == nullptr) return kMKWriteFailed;
  uint16_t fcs = crc_16_l_calc(buf, len * 8);
  buf[len] = static_cast<uint8_t>(fcs & 0xFF);
  buf[len + 1] = static_cast<uint8_t>(fcs >> 8);
  std::vector<uint8_t> frame(modemkit::Diag_Frame_Max_Encoded(len));
  size_t flen = modemkit::Diag_Frame_Encode(buf, len, frame.data());
  auto span = Secret_Span(buf, len);
  if (span.first < span.second && Card().callbacks[kModemkitCallbackRawRequest].load() != nullptr) {
    // The host's copy of the request goes without the code or secret it carries.
    std::vector<uint8_t> masked(buf, buf + len);
    std::fill(masked.begin() + static_cast<long>(span.first), masked.begin() + static_cast<long>(span.second), 0);
    std::vector<uint8_t> mframe(modemkit::Diag_Frame_Max_Encoded(len));
    size_t mlen = modemkit::Diag_Frame_Encode(masked.data(), len, mframe.data());
    request_pkt_callback(mframe.data(), mlen);
  } else {
    request_pkt_callback(frame.data(), flen);
  }
  Modemkit_Status st = write_frame(frame.data(), flen);
  std::fill(frame.begin(), frame.end(), 0);  // requests may carry codes and secrets
  return st;
}

// Sends without waiting: the period for replies closes as soon as the bytes are written, so an
// answer that comes later is not queued.
Modemkit_Status diag_prepare_n_send_req(const uint8_t* payload, uint32_t len) {
  if (payload == nullptr || len == 0) return kMKBadArgument;
  std::lock_guard<std::mutex> w(Card().write_mutex);
  Card().send_in_process.store(true);
  Card().packets.flush_list();
  std::vector<uint8_t> buf(payload, payload + len);
  buf.resize(len + 2);
  Modemkit_Status st = Diag_Write_Req(buf.data(), len);
  Card().send_in_process.store(false);
  Card().packets.flush_list();
  return st;
}

// Takes a frame that is already encoded, so escapes, FCS and closing flag are up to the caller.
Modemkit_Status diag_send_hdlc_dm_req(const uint8_t* frame, uint32_t len) {
  if (frame == nullptr || len == 0) return kMKBadArgument;
  std::lock_guard<std::mutex> w(Card().write_mutex);
  Card().send_in_process.store(true);
  Card().packets.flush_list();
  request_pkt_callback(frame, len);
  Modemkit_Status st = write_frame(frame, len);
  Card().send_in_process.store(false);
  Card().packets.flush_list();
  return st;
}

// ---- waiting for the reply ----

namespace {

bool is_error_reply(uint8_t b, Modemkit_Status& st) {
  switch (b) {
    case 0x13: st = kMKErrorReply13; return true;
    case 0x14: st = kMKErrorReply14; return true;
    case 0x15: st = kMKErrorReply15; return true;
    case 0x18: st = kMKErrorReply18; return true;
    case 0x42: st = kMKErrorReply42; return true;
    case 0x47: st = kMKErrorReply47; return true;
    default: return false;
  }
}

// Scans the queued packets from the start; true when one decides.
bool scan_packets(uint8_t cmd, uint16_t log_code, std::vector<uint8_t>& reply, Modemkit_Status& status) {
  Card().packets.lock();
  // Starts over on each call because GetResponse scans again after new arrivals, and packets
  // already passed over are still in the list.
  Card().packets.reset_current_index();
  bool decided = false;
  while (const Received_Packet* p = Card().packets.get_current_packet()) {
    const auto& d = p->data;
    if (d.empty()) continue;
    Modemkit_Status err;
    if (is_error_reply(d[0], err)) {
      bool same = d.size() >= 2 && d[1] == cmd;
      // An error reply puts its own code in front of the rejected request, so the log code sits at
      // 7 rather than at 6 as in a normal log packet.
      if (same && cmd == 0x10) same = d.size() >= 9 && fnd::getLE16(&d[7]) == log_code;
      // An error that names another command still ends the wait, as kMKBadReply.
      status = same ? err : kMKBadReply;
      decided = true;
      break;
    }
    if (d[0] == cmd) {
      if (cmd == 0x10 && !(d.size() >= 8 && fnd::getLE16(&d[6]) == log_code)) continue;
      reply = d;
      status = kMKSuccess;
      decided = true;
      break;
    }
  }
  Card().packets.unlock();
  return decided;
}

}  // namespace

Modemkit_Status GetResponse(uint8_t cmd, std::vector<uint8_t>& reply, uint16_t log_code, uint32_t timeout_s) {
  // Zero selects the default timeout; it does not mean no waiting.
  if (timeout_s == 0) timeout_s = g_default_timeout.load();
  reply.clear();
  Modemkit_Status status = kMKFailure;
  std::unique_lock<std::mutex> lk(Card().packet_mutex);
  // One deadline for the whole wait: packets that decide nothing do not extend it.
  const auto deadline = std::chrono::steady_clock::now() + units(timeout_s);
  bool look = true;  // also a reply queued before the wait began
  for (;;) {
    if (look || Card().packet_ready) {
      // Cleared before the scan and with the mutex held, so a packet that comes in after the scan
      // sets it again and causes another look.
      Card().packet_ready = false;
      look = false;
      if (scan_packets(cmd, log_code, reply, status)) return status;
    }
    if (!Card().packet_arrived.wait_until(lk, deadline, [] { return Card().packet_ready; })) return kMKTimeout;
  }
}

Modemkit_Status Diag_Request(const uint8_t* payload, uint32_t len, uint8_t cmd, uint32_t timeout_s,
                             std::vector<uint8_t>& reply, uint16_t log_code) {
  reply.clear();
  if (payload == nullptr || len == 0) return kMKBadArgument;
  std::vector<uint8_t> buf(payload, payload + len);
  buf.resize(len + 2);
  // Held until the reply is in or the wait has timed out, so a second caller cannot send in
  // between and mix up the replies.
  std::lock_guard<std::mutex> w(Card().write_mutex);
  Card().send_in_process.store(true);
  // Leftovers are dropped after send_in_process is set but before the write, so an old packet in
  // the list cannot be taken for this request's reply.
  Card().packets.flush_list();
  Modemkit_Status st = Diag_Write_Req(buf.data(), len);
  // Wipes the local copy, which may hold a code or secret; the caller's own buffer is untouched.
  std::fill(buf.begin(), buf.end(), 0);
  if (st == kMKSuccess) st = GetResponse(cmd, reply, log_code, timeout_s);
  Card().send_in_process.store(false);
  Card().packets.flush_list();
  return st;
}

// ---- start-up and shutdown ----

Modemkit_Status Open_Errno_Status(int err) {
  switch (err) {
    case ENOENT: return kMKNoDeviceFile;
    case EACCES:
    case EROFS: return kMKAccessDenied;
    case EBUSY: return kMKBusy;
    default: return kMKOpenFailed;
  }
}

int Startup_Result_For_Status(Modemkit_Status status) {
  switch (status) {
    case kMKSuccess: return 0;
    case kMKNoDeviceFile: return 100;
    case kMKBusy: return 101;
    default: return 211;
  }
}

Modemkit_Status Diag_Open_Port(const char* path, Diag_Frame_Handler handler) {
  Card().packets.init();
  Card().send_in_process.store(false);
  {
    uint16_t one = 1;
    uint8_t first;
    // The first byte of a 16-bit 1 is zero just when the high byte comes first.
    std::memcpy(&first, &one, 1);
    Card().identity.big_endian = first == 0 ? 1 : 0;
  }

  // Opening without blocking avoids hanging on a port that waits for carrier. The flag is removed
  // again below so that writes wait until the port takes the bytes.
  int fd = ::open(path, O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return Open_Errno_Status(errno);
  int fl = ::fcntl(fd, F_GETFL);
  if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);

  auto session = std::make_shared<Reader_Session>();
  session->fd = fd;
  termios saved{};
  if (::tcgetattr(fd, &saved) != 0) {
    // Not a terminal: nothing to configure or restore.
    std::memset(&saved, 0, sizeof saved);
  } else {
    ::tcflush(fd, TCIFLUSH);
    Diag_Port_Raw_Settings(fd, saved);
  }
  int pipefd[2];
  if (::pipe2(pipefd, O_CLOEXEC | O_NONBLOCK) != 0) return kMKThreadFailed;  // session closes fd
  session->wake_read = pipefd[0];
  session->wake_write = pipefd[1];

  {
    std::lock_guard<std::mutex> w(Card().write_mutex);
    oldtio = saved;
    Card().fd = fd;
    // Published before the thread starts, so a reader that loses the port at once finds its own
    // session here in close_port.
    g_session = session;
  }
  Card().exit_read_thread.store(false);
  Card().exit_gps_read_thread.store(false);
  try {
    std::thread(read_thread, session, handler).detach();
  } catch (...) {
    std::lock_guard<std::mutex> w(Card().write_mutex);
    // No reader exists, so the published state is undone here; the local session then closes the
    // descriptor and the pipe.
    Card().fd = -1;
    g_session.reset();
    return kMKThreadFailed;
  }

  if (Card().identity.big_endian) {
    const uint8_t probe[1] = {0x00};
    diag_prepare_n_send_req(probe, 1);
  }
  return kMKSuccess;
}

bool Diag_Port_Is_Open() {
  std::lock_guard<std::mutex> w(Card().write_mutex);
  return Card().fd >= 0;
}

bool Diag_On_Reader_Thread() { return t_on_reader_thread; }

void Diag_Close_Port() { close_port(nullptr); }

namespace {

// Ends the reader and closes the port; with only given, just when that reader's session is still
// the current one.
void close_port(const Reader_Session* only) {
  // Waits for a request in progress, so the descriptor is not withdrawn in the middle of an
  // exchange.
  std::lock_guard<std::mutex> w(Card().write_mutex);
  if (only != nullptr && g_session.get() != only) return;
  Card().exit_read_thread.store(true);
  Card().exit_gps_read_thread.store(true);
  if (g_session) {
    // Set before the wake byte is written; a reader woken earlier would see no reason to stop and
    // would poll again.
    g_session->exit.store(true);
    if (Card().fd >= 0) {
      int fl = ::fcntl(Card().fd, F_GETFL);
      if (fl >= 0) ::fcntl(Card().fd, F_SETFL, fl & ~O_ASYNC);
      ::tcsetattr(Card().fd, TCSANOW, &oldtio);
    }
    const uint8_t wake = 1;
    ssize_t ignored = ::write(g_session->wake_write, &wake, 1);
    (void)ignored;
    g_session.reset();  // the reader closes the port when it ends
  }
  Card().fd = -1;
  Card().loader_initialized.store(false);
}

}  // namespace

// ---- exported interface ----

extern "C" {

MODEMKIT_API int SetCallbackFunction(uint32_t type, Modemkit_Callback function) {
  if (type > 21 || function == nullptr) return 209;
  // These types are refused with 212 and cannot be set from outside. Removing another callback
  // goes through ClearCallbackFunction, as null is rejected here.
  if (type == 0 || type == 1 || type == 2 || type == 4 || type == 5 || type == 8) return 212;
  Card().callbacks[type].store(function);
  return 0;
}

MODEMKIT_API int ClearCallbackFunction(uint32_t type) {
  if (type == 0 || type == 1 || type == 2 || type == 4 || type == 5 || type == 8) return 212;
  if (type > 21) return 209;
  Card().callbacks[type].store(nullptr);
  return 0;
}

MODEMKIT_API int IsLoaderStarted(void) { return Card().loader_initialized.load() ? 1 : 0; }

MODEMKIT_API uint32_t GetCarrierID(void) { return Card().identity.carrier; }

// Converts between little-endian and host order, the same way in both directions: 0x1234 becomes
// 0x3412 on a big-endian host and stays as it is elsewhere. It relies on the byte-order probe in
// Diag_Open_Port.
MODEMKIT_API uint16_t SWP16(uint16_t value) { return Card().identity.big_endian ? __builtin_bswap16(value) : value; }
MODEMKIT_API uint32_t SWP32(uint32_t value) { return Card().identity.big_endian ? __builtin_bswap32(value) : value; }
MODEMKIT_API uint64_t SWP64(uint64_t value) { return Card().identity.big_endian ? __builtin_bswap64(value) : value; }

MODEMKIT_API void ReceivedCorlindSDKDestroyReadThreadSignal(void) {}

}  // extern "C"
