/*
 * Plays the device end of two pseudo-terminals, one for framed requests and one for plain text. A
 * worker thread reads the first master, undoes the framing, checks the FCS and passes good
 * payloads to handle(), which records them and picks a reply from the scripted state. The answer
 * functions work under mu_, which handle() already holds, so they use the state directly and must
 * not call the public methods that lock it. write_mu_ separately guards the descriptors and keeps
 * frames from different threads apart. Packets that must follow a reply wait in after_ until that
 * reply is written.
 */
#include "sim/card/Sim_Card.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

namespace sim {
namespace {

// Stores little-endian and grows the buffer with zeros when needed, so callers can append a field
// just by naming its offset. With 4 bytes in b, a write at 6 leaves zeros at 4 and 5 and a size of
// 8.
void le16(Bytes& b, size_t at, uint16_t v) {
  if (b.size() < at + 2) b.resize(at + 2);
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void le32(Bytes& b, size_t at, uint32_t v) {
  if (b.size() < at + 4) b.resize(at + 4);
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
// Reading past the end gives 0 rather than failing, so a truncated request looks like one whose
// absent fields are zero. Callers for whom that matters test the size themselves.
uint16_t rd16(const Bytes& b, size_t at) { return b.size() >= at + 2 ? static_cast<uint16_t>(b[at] | (b[at + 1] << 8)) : 0; }
uint8_t rd8(const Bytes& b, size_t at) { return at < b.size() ? b[at] : 0; }

// Items keyed by the NAM or profile index in data 0.
const std::set<uint16_t> kIndexedItems = {10,  20,  21,  25,  32,  33,  34,  35,  36,  37,
                                          176, 177, 178, 258, 259, 261, 442, 465, 466};

// Chooses which subsystem number carries the model's own commands; answer_subsys() refuses the
// switch at its end to any other number.
uint8_t subsystem_of(uint8_t model) { return (model == 119 || model == 172 || model == 238) ? 250 : 50; }

}  // namespace

// Bitwise reflected CRC-16 with start value 0xFFFF and a complemented result, as in X.25 and HDLC.
// The ASCII text "123456789" gives 0x906E.
uint16_t Sim_Card::fcs16(const uint8_t* p, size_t n) {
  uint16_t fcs = 0xFFFF;
  for (size_t i = 0; i < n; ++i) {
    fcs ^= p[i];
    for (int k = 0; k < 8; ++k) fcs = (fcs & 1) ? static_cast<uint16_t>((fcs >> 1) ^ 0x8408) : static_cast<uint16_t>(fcs >> 1);
  }
  return static_cast<uint16_t>(~fcs);
}

// The FCS is computed over the plain payload and appended low byte first. Escaping comes last and
// covers the FCS too, since either of its bytes may equal 0x7D or 0x7E.
Bytes Sim_Card::frame(const Bytes& payload, bool corrupt) {
  Bytes body = payload;
  uint16_t f = fcs16(payload.data(), payload.size());
  // Flips the lowest bit of both FCS bytes. This happens before escaping, so the frame stays well
  // delimited and fails only on its checksum.
  if (corrupt) f ^= 0x0101;
  body.push_back(static_cast<uint8_t>(f));
  body.push_back(static_cast<uint8_t>(f >> 8));
  Bytes out;
  for (uint8_t b : body) {
    if (b == 0x7D || b == 0x7E) {
      out.push_back(0x7D);
      // A payload byte 0x7E travels as 7D 5E and 0x7D as 7D 5D, leaving a bare 0x7E to mean end of
      // frame.
      out.push_back(b ^ 0x20);
    } else {
      out.push_back(b);
    }
  }
  out.push_back(0x7E);
  return out;
}

Bytes Sim_Card::event(uint16_t id, int kind, const Bytes& payload, bool short_ts) {
  Bytes e;
  // The id takes bits 0-11, the kind bits 13-14, and bit 15 marks the short time stamp. Id 0xA02
  // with kind 3 and a long stamp gives 0x6A02, sent as 02 6A.
  uint16_t hdr = static_cast<uint16_t>((id & 0x0FFF) | ((kind & 3) << 13) | (short_ts ? 0x8000 : 0));
  le16(e, 0, hdr);
  e.resize(2 + (short_ts ? 2 : 8), 0x11);  // time stamp
  // Only kind 3 carries a length, and it is one byte, so its payload must not exceed 255 bytes.
  if (kind == 3) e.push_back(static_cast<uint8_t>(payload.size()));
  e.insert(e.end(), payload.begin(), payload.end());
  return e;
}

Bytes Sim_Card::event_report(const std::vector<Bytes>& events) {
  Bytes r = {0x60, 0, 0};
  for (const auto& e : events) r.insert(r.end(), e.begin(), e.end());
  // The length leaves out the three head bytes. One activation_report() event is 2 + 8 + 1 + 5 =
  // 16 bytes, so the report declares 16 and is 19 bytes long.
  le16(r, 1, static_cast<uint16_t>(r.size() - 3));
  return r;
}

Bytes Sim_Card::log_packet(uint16_t code, const Bytes& log_payload) {
  Bytes r(16, 0);
  r[0] = 0x10;
  // The declared length counts from byte 4: the remaining 12 bytes of the head plus the payload. A
  // 10-byte payload declares 22 in a packet of 26 bytes.
  le16(r, 2, static_cast<uint16_t>(12 + log_payload.size()));
  le16(r, 6, code);
  r.insert(r.end(), log_payload.begin(), log_payload.end());
  return r;
}

// Gives the key under which error_reply, delay_ms and silent are looked up. The request 4B FA 16
// 00 becomes 0x0016FA4B; other commands are keyed by their first byte alone.
uint32_t Sim_Card::request_key(const Bytes& req) {
  if (req.empty()) return 0xFFFFFFFF;
  if (req[0] == 0x4B && req.size() >= 4) return subsys_key(req[1], rd16(req, 2));
  return req[0];
}

Sim_Card::Sim_Card() {
  // Each pair is made raw before its path can be used, so the terminal layer neither echoes input
  // nor translates bytes of the binary protocol.
  if (::openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
  char name[256] = {};
  if (::ptsname_r(master_, name, sizeof name) != 0) throw std::runtime_error("ptsname failed");
  path_ = name;
  // The line is raw from the start; the slave stays open here so the master never sees a hang-up
  // while the card is plugged in.
  termios tio{};
  ::tcgetattr(slave_, &tio);
  ::cfmakeraw(&tio);
  ::tcsetattr(slave_, TCSANOW, &tio);
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
  if (::openpty(&gps_master_, &gps_slave_, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
  if (::ptsname_r(gps_master_, name, sizeof name) != 0) throw std::runtime_error("ptsname failed");
  gps_path_ = name;
  ::tcgetattr(gps_slave_, &tio);
  ::cfmakeraw(&tio);
  ::tcsetattr(gps_slave_, TCSANOW, &tio);
  ::fcntl(gps_master_, F_SETFD, FD_CLOEXEC);
  ::fcntl(gps_slave_, F_SETFD, FD_CLOEXEC);
  // Non-blocking, so the destructor's write to it cannot stall.
  if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("pipe failed");
  // Started last because run() uses the descriptors and the wake pipe at once.
  thread_ = std::thread([this] { run(); });
}

Sim_Card::~Sim_Card() {
  // The flag is set before the wake byte is written, so a poll() ended by that byte finds it set
  // and the loop ends.
  stop_.store(true);
  uint8_t b = 1;
  ssize_t ignored = ::write(wake_[1], &b, 1);
  (void)ignored;
  // The thread must be gone before the descriptors are closed, as it polls and reads them without
  // holding write_mu_ throughout.
  if (thread_.joinable()) thread_.join();
  std::lock_guard<std::mutex> g(write_mu_);
  if (master_ >= 0) ::close(master_);
  if (slave_ >= 0) ::close(slave_);
  if (gps_master_ >= 0) ::close(gps_master_);
  if (gps_slave_ >= 0) ::close(gps_slave_);
  ::close(wake_[0]);
  ::close(wake_[1]);
}

// Closing under write_mu_ waits for a frame in progress to finish. The -1 then makes write_all()
// send nothing and run() idle, and a second call does nothing.
void Sim_Card::hang_up() {
  std::lock_guard<std::mutex> g(write_mu_);
  if (slave_ >= 0) ::close(slave_);
  slave_ = -1;
  if (master_ >= 0) ::close(master_);
  master_ = -1;
}

void Sim_Card::send_nmea(const std::string& text) {
  std::lock_guard<std::mutex> g(write_mu_);
  const char* p = text.data();
  size_t n = text.size();
  // The text goes out as it is, with no framing or FCS. Partial writes continue from where they
  // stopped; an error other than EINTR or EAGAIN drops the rest silently.
  while (n > 0 && gps_master_ >= 0) {
    ssize_t w = ::write(gps_master_, p, n);
    if (w < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
}

void Sim_Card::gps_hang_up() {
  std::lock_guard<std::mutex> g(write_mu_);
  if (gps_slave_ >= 0) ::close(gps_slave_);
  gps_slave_ = -1;
  if (gps_master_ >= 0) ::close(gps_master_);
  gps_master_ = -1;
}

// Kind 1 has no length byte, so the single payload byte directly follows the time stamp.
Bytes Sim_Card::activation_byte(uint8_t b) { return event_report({event(0xA00, 1, {b})}); }

Bytes Sim_Card::activation_report(uint8_t kind, uint32_t value) {
  Bytes d = {kind};
  le32(d, 1, value);
  return event_report({event(0xA02, 3, d)});
}

Bytes Sim_Card::oma_report(uint8_t state, uint16_t kind, uint32_t value) {
  // The bytes not set here stay zero: 0, 2, 3, 6 and 7.
  Bytes d(12, 0);
  d[1] = state;
  le16(d, 4, kind);
  le32(d, 8, value);
  return event_report({event(0xA0F, 3, d)});
}

// Replaces the whole 128-byte item: shorter data is padded with zeros and longer data is cut.
void Sim_Card::set_nv(uint16_t item, const Bytes& data, uint8_t nam) {
  std::array<uint8_t, 128> d{};
  if (!data.empty()) std::memcpy(d.data(), data.data(), data.size() < 128 ? data.size() : 128);
  // Byte 0 of an indexed item is its index, so it overrides whatever the caller put there and
  // keeps the contents in step with the map key.
  if (kIndexedItems.count(item)) d[0] = nam;
  std::lock_guard<std::mutex> g(mu_);
  state_.nv[{item, kIndexedItems.count(item) ? nam : uint8_t{0}}] = d;
}

std::array<uint8_t, 128> Sim_Card::nv(uint16_t item, uint8_t nam) {
  std::lock_guard<std::mutex> g(mu_);
  auto it = state_.nv.find({item, kIndexedItems.count(item) ? nam : uint8_t{0}});
  // A missing item reads as all zeros here, the same as one stored as zeros. Over the wire the two
  // differ, since answer_nv() reports status 5 for the missing one.
  return it == state_.nv.end() ? std::array<uint8_t, 128>{} : it->second;
}

std::vector<Bytes> Sim_Card::requests() {
  std::lock_guard<std::mutex> g(mu_);
  return requests_;
}

std::vector<Bytes> Sim_Card::requests_with(uint32_t k) {
  std::lock_guard<std::mutex> g(mu_);
  std::vector<Bytes> out;
  for (const auto& r : requests_)
    if (request_key(r) == k) out.push_back(r);
  return out;
}

void Sim_Card::clear_requests() {
  std::lock_guard<std::mutex> g(mu_);
  requests_.clear();
}

// Counts everything recorded since the last clear_requests(), not just new arrivals, so it returns
// at once if enough are already there. False means the time ran out.
bool Sim_Card::wait_for_requests(size_t count, int timeout_ms) {
  std::unique_lock<std::mutex> g(mu_);
  return requests_cv_.wait_for(g, std::chrono::milliseconds(timeout_ms), [&] { return requests_.size() >= count; });
}

// The caller must hold write_mu_, which keeps master_ from being closed between the test and the
// write.
void Sim_Card::write_all(const uint8_t* p, size_t n) {
  while (n > 0 && master_ >= 0) {
    ssize_t w = ::write(master_, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        // A full line is waited on for up to 100 ms at a time instead of spinning.
        pollfd pf{master_, POLLOUT, 0};
        ::poll(&pf, 1, 100);
        continue;
      }
      return;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
}

void Sim_Card::write_frame(const Bytes& payload, bool corrupt, const std::vector<size_t>& chunks) {
  Bytes f = frame(payload, corrupt);
  // Held across all pieces and the pauses between them, so unasked traffic cannot land in the
  // middle of a chunked frame.
  std::lock_guard<std::mutex> g(write_mu_);
  if (chunks.empty()) {
    write_all(f.data(), f.size());
    return;
  }
  size_t at = 0, i = 0;
  while (at < f.size()) {
    // The sizes repeat until the frame is used up: a 10-byte frame with sizes 3 and 4 goes out as
    // 3, 4, 3. A size of 0 counts as 1, or the loop would never advance.
    size_t n = chunks[i % chunks.size()];
    if (n == 0) n = 1;
    if (n > f.size() - at) n = f.size() - at;
    write_all(f.data() + at, n);
    at += n;
    ++i;
    // Give the reader a chance to take each piece in a read of its own.
    if (at < f.size()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

void Sim_Card::send_payload(const Bytes& payload, bool corrupt) { write_frame(payload, corrupt, {}); }

void Sim_Card::send_raw(const Bytes& bytes) {
  std::lock_guard<std::mutex> g(write_mu_);
  write_all(bytes.data(), bytes.size());
}

void Sim_Card::run() {
  // The partial frame and the escape flag outlive each read(), because a frame, or even an escape
  // pair, may be split between two reads.
  Bytes assembly;
  bool escape = false;
  uint8_t buf[4096];
  while (!stop_.load()) {
    int fd;
    {
      std::lock_guard<std::mutex> g(write_mu_);
      fd = master_;
    }
    // After hang_up() there is nothing to read, so the loop only watches for the wake byte until
    // the object is destroyed.
    if (fd < 0) {
      pollfd pw{wake_[0], POLLIN, 0};
      ::poll(&pw, 1, 50);
      continue;
    }
    pollfd fds[2] = {{fd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    int r = ::poll(fds, 2, 200);
    if (r <= 0 || stop_.load()) continue;
    if (!(fds[0].revents & POLLIN)) {
      // poll() returns immediately while such a condition lasts; the pause keeps the loop from
      // taking a whole processor.
      if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      continue;
    }
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) continue;
    for (ssize_t i = 0; i < n; ++i) {
      uint8_t b = buf[i];
      if (escape) {
        assembly.push_back(b ^ 0x20);
        escape = false;
      } else if (b == 0x7D) {
        escape = true;
      } else if (b == 0x7E) {
        // Two FCS bytes and at least one payload byte are needed. Empty frames between flags are
        // thus skipped, and handle() can rely on a non-empty request.
        if (assembly.size() >= 3) {
          uint16_t want = static_cast<uint16_t>(assembly[assembly.size() - 2] | (assembly[assembly.size() - 1] << 8));
          Bytes payload(assembly.begin(), assembly.end() - 2);
          // A request with a wrong FCS is dropped without a reply and does not appear in
          // requests().
          if (fcs16(payload.data(), payload.size()) == want) handle(payload);
        }
        assembly.clear();
      } else {
        assembly.push_back(b);
      }
    }
  }
}

void Sim_Card::handle(const Bytes& req) {
  uint32_t k = request_key(req);
  std::optional<Bytes> reply;
  int delay = 0;
  bool corrupt = false;
  std::vector<size_t> chunks;
  {
    std::lock_guard<std::mutex> g(mu_);
    // Recorded before any decision about the reply, so tests can also wait for requests that are
    // silenced or whose replies are dropped.
    requests_.push_back(req);
    requests_cv_.notify_all();
    Card_State& s = state_;
    if (s.silent.count(k)) return;
    // The responder runs with mu_ held, so calling script(), requests() or nv() from inside it
    // would deadlock. An empty result falls through to the scripted error and then to the built-in
    // answer.
    if (s.responder) reply = s.responder(req);
    if (!reply) {
      auto e = s.error_reply.find(k);
      if (e != s.error_reply.end()) {
        // An error reply is the error byte followed by the entire request: byte 0x13 for the
        // request 0C gives 13 0C.
        Bytes r = {e->second};
        r.insert(r.end(), req.begin(), req.end());
        reply = r;
      } else {
        reply = answer(req, s);
      }
    }
    if (!reply) return;
    // By now the built-in answer has already changed the state, so a dropped reply to an NV write
    // still leaves the item written. It does not use up a corrupt_replies count either.
    if (s.drop_replies > 0) {
      --s.drop_replies;
      return;
    }
    if (s.corrupt_replies > 0) {
      --s.corrupt_replies;
      corrupt = true;
    }
    auto d = s.delay_ms.find(k);
    if (d != s.delay_ms.end()) delay = d->second;
    chunks = s.write_chunks;
  }
  // Sleeping and writing happen after mu_ is released, so tests can change the state meanwhile.
  // This is the reading thread, though, so later requests wait behind the delay.
  if (delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
  write_frame(*reply, corrupt, chunks);
  std::vector<Bytes> after;
  {
    std::lock_guard<std::mutex> g(mu_);
    after.swap(after_);
  }
  // Follow-up packets go out with a correct FCS and in one piece, even if the reply before them
  // was corrupted or chunked.
  for (const auto& f : after) write_frame(f, false, {});
}

Bytes Sim_Card::answer_nv(const Bytes& req, Card_State& s) {
  // The layout is command, item (2 bytes), data (128) and status (2), which puts the status at
  // 131.
  Bytes r(133, 0);
  r[0] = req[0];
  if (req.size() < 133) {
    r[0] = 0x14;  // bad length
    r.resize(1);
    r.insert(r.end(), req.begin(), req.end());
    return r;
  }
  uint16_t item = rd16(req, 1);
  // Byte 3 is data byte 0, where indexed items carry their index. A write to item 10 with 1 in
  // that byte is stored under {10, 1}.
  uint8_t index = kIndexedItems.count(item) ? req[3] : 0;
  std::memcpy(&r[1], &req[1], 132);
  // The copy above also brought over the status field of the request; it is cleared so that
  // success is the default.
  le16(r, 131, 0);
  // Tested before the read and write paths, so a refused write leaves the stored item alone, and
  // the reply carries the request's own data.
  auto refused = s.nv_refused.find(item);
  if (refused != s.nv_refused.end()) {
    le16(r, 131, refused->second);
    return r;
  }
  auto key = std::make_pair(item, index);
  if (req[0] == 0x27) {
    std::array<uint8_t, 128> d{};
    std::memcpy(d.data(), &req[3], 128);
    s.nv[key] = d;
    return r;
  }
  auto it = s.nv.find(key);
  if (it == s.nv.end()) {
    std::memset(&r[3], 0, 128);
    // Even when the item is missing the reply names the index asked for.
    if (kIndexedItems.count(item)) r[3] = index;
    le16(r, 131, 5);  // not active
    return r;
  }
  std::memcpy(&r[3], it->second.data(), 128);
  return r;
}

std::optional<Bytes> Sim_Card::answer(const Bytes& req, Card_State& s) {
  uint8_t cmd = req[0];
  Bytes r = {cmd};
  switch (cmd) {
    case 0x00: {
      r.resize(55, 0);
      std::memcpy(&r[1], "Dec 17 2026", 11);
      std::memcpy(&r[12], "12:00:00", 8);
      std::memcpy(&r[20], "Dec 17 2026", 11);
      std::memcpy(&r[31], "12:00:00", 8);
      std::memcpy(&r[39], "SIMCARD", 7);
      // The same model value selects the subsystem number and the layout of position replies, so
      // changing it alters more than this reply.
      r[49] = s.model;
      le16(r, 50, s.firmware);
      return r;
    }
    case 0x01: le32(r, 1, s.esn); return r;
    case 0x0C: r.insert(r.end(), s.status.begin(), s.status.end()); return r;
    case 0x19: r.insert(r.end(), s.gain.begin(), s.gain.end()); return r;
    case 0x26:
    case 0x27: return answer_nv(req, s);
    case 0x29: {
      uint16_t mode = rd16(req, 1);
      // The requested mode is what gets recorded; mode_echo changes only what the reply claims.
      s.operating_mode = mode;
      le16(r, 1, s.mode_echo >= 0 ? static_cast<uint16_t>(s.mode_echo) : mode);
      return r;
    }
    case 0x35: r.insert(r.end(), req.begin() + 1, req.end()); return r;
    case 0x36: return r;
    case 0x40: r.insert(r.end(), s.pilot_sets.begin(), s.pilot_sets.end()); return r;
    case 0x41: {
      // Needs a six-character spc in the state; with any other length every code is refused. The
      // reply is 1 for a match and 0 otherwise.
      bool ok = req.size() >= 7 && std::memcmp(&req[1], s.spc.data(), s.spc.size() < 6 ? s.spc.size() : 6) == 0 &&
                s.spc.size() == 6;
      r.push_back(ok ? 1 : 0);
      return r;
    }
    case 0x44: return r;
    case 0x48: {
      if (req.size() >= 126) {
        uint16_t bits = rd16(req, 4);
        // The length is given in bits and the data area holds 120 bytes, so 960 bits fill it and
        // larger values are capped.
        size_t n = bits / 8 > 120 ? 120 : bits / 8;
        // Blocks are appended in order of arrival, whatever status is scripted; a block sent twice
        // appears twice.
        s.prl_written.insert(s.prl_written.end(), req.begin() + 6, req.begin() + 6 + static_cast<long>(n));
      }
      r.push_back(s.prl_write_status);
      return r;
    }
    case 0x4B: return answer_subsys(req, s);
    case 0x55:
      r.resize(65, 0);
      for (int i = 0; i < 16; ++i) le32(r, 1 + 4 * i, s.fer[i]);
      return r;
    case 0x60:
      // Any non-zero byte turns events on, while the reply returns the byte exactly as received.
      s.events_on = rd8(req, 1) != 0;
      r.push_back(rd8(req, 1));
      return r;
    case 0x63: r.insert(r.end(), s.status_snapshot.begin(), s.status_snapshot.end()); return r;
    case 0x73: {
      uint32_t op = req.size() >= 8 ? static_cast<uint32_t>(rd16(req, 4) | (rd16(req, 6) << 16)) : 0;
      r.resize(12, 0);
      le32(r, 4, op);
      le32(r, 8, s.log_mask_status);
      // Operation 4 returns the mask from byte 20. Operation 3 takes it from byte 16 of the
      // request, and stores it only if all 113 bytes are there and the scripted status is zero.
      if (op == 4) {
        r.resize(20, 0);
        r.insert(r.end(), s.log_mask.begin(), s.log_mask.end());
      } else if (op == 3 && req.size() >= 16 + 113 && s.log_mask_status == 0) {
        std::memcpy(s.log_mask.data(), &req[16], 113);
      }
      return r;
    }
    case 0x7C: {
      r.resize(12, 0);
      le32(r, 4, s.build_value1);
      le32(r, 8, s.build_value2);
      // The two texts follow each other with a zero after each, so the second one's offset depends
      // on the first: "B1" puts it at 15.
      r.insert(r.end(), s.build_text1.begin(), s.build_text1.end());
      r.push_back(0);
      r.insert(r.end(), s.build_text2.begin(), s.build_text2.end());
      r.push_back(0);
      return r;
    }
    case 0x7D:
      // This command byte equals the escape byte, so on the line it travels as 7D 5D in both
      // directions; here it is already plain.
      r.resize(7, 0);
      r[6] = s.ext_msg_result;
      return r;
    default: {
      Bytes e = {0x13};
      e.insert(e.end(), req.begin(), req.end());
      return e;
    }
  }
}

std::optional<Bytes> Sim_Card::answer_subsys(const Bytes& req, Card_State& s) {
  if (req.size() < 4) return Bytes{0x14, 0x4B};
  uint8_t subsys = req[1];
  uint16_t command = rd16(req, 2);
  // Replies begin with the four head bytes of the request, so body fields start at offset 4.
  Bytes r(req.begin(), req.begin() + 4);
  auto append = [&r](const uint8_t* p, size_t n) { r.insert(r.end(), p, p + n); };
  uint8_t own = subsystem_of(s.model);
  // The subsystems tested from here to the check against own answer for every model.
  if (subsys == 250 && command == 22) {  // event mask
    uint8_t op = rd8(req, 4);
    if (op == 0) {
      r.push_back(s.event_mask_status);
      r.push_back(0);
      le16(r, 6, static_cast<uint16_t>(s.event_mask.size()));
      r.insert(r.end(), s.event_mask.begin(), s.event_mask.end());
    } else {
      uint16_t n = rd16(req, 5);
      // The new mask is kept only if all n bytes arrived and the scripted status is zero;
      // otherwise the old one stays.
      if (req.size() >= 7u + n && s.event_mask_status == 0) s.event_mask.assign(req.begin() + 7, req.begin() + 7 + n);
      r.push_back(s.event_mask_status);
      r.push_back(1);
    }
    return r;
  }
  if (subsys == 13) return answer_gps(req, s);
  if (subsys == 14) return answer_sms(req, s);
  if (subsys == 15 && command == 0) {
    for (int i = 0; i < 10; ++i) le32(r, 4 + 4 * i, s.cm_state[i]);
    return r;
  }
  if (subsys == 5 && command == 8) {
    append(s.hdr_state.data(), s.hdr_state.size());
    return r;
  }
  if (subsys == 19 && (command == 0x0121 || command == 0x0122)) {
    if (command == 0x0122) {
      if (s.eri_write_result == 0) s.eri_written.clear();
    } else if (req.size() >= 8) {
      // single: total length at 4, data at 8; chunked: offset at 4, length at 8, data at 12
      uint32_t a = static_cast<uint32_t>(rd16(req, 4) | (rd16(req, 6) << 16));
      uint32_t b = static_cast<uint32_t>(rd16(req, 8) | (rd16(req, 10) << 16));
      // The exact size tells the single form: 20 data bytes make a request of 28 with 20 at offset
      // 4. A 4-byte piece at offset 4 is 16 bytes long, so it is taken as chunked and fills bytes
      // 4 to 7.
      if (req.size() == a + 8u) {
        s.eri_written.assign(req.begin() + 8, req.end());
      } else if (req.size() >= 12u + b) {
        if (s.eri_written.size() < a + b) s.eri_written.resize(a + b);
        std::memcpy(s.eri_written.data() + a, &req[12], b);
      }
    }
    le32(r, 4, s.eri_write_result);
    return r;
  }
  if (subsys != own) {
    Bytes e = {0x13};
    e.insert(e.end(), req.begin(), req.end());
    return e;
  }
  switch (command) {
    case 5:
    case 6: append(s.nv_backup.data(), s.nv_backup.size()); return r;
    case 7:
      // Nine zero bytes follow the head, so the snapshot starts at 13.
      r.resize(13, 0);
      append(s.snapshot.data(), s.snapshot.size());
      return r;
    case 8:
      if (s.eri_status) {
        r.push_back(s.eri_status);
        le16(r, 5, s.eri_error);
      } else {
        append(s.eri.data(), s.eri.size());
      }
      return r;
    case 9: append(s.network_time.data(), s.network_time.size()); return r;
    case 10: {
      uint8_t op = rd8(req, 5);
      bool match = req.size() >= 10 && std::memcmp(&req[6], s.lock_code.data(), 4) == 0;
      // Operation 2 only tests the code and ignores lock_result. The others start from
      // lock_result, and operations 0 and 1 change the lock only when that is 1 and the code
      // matches.
      uint8_t result = op == 2 ? (match ? 1 : 0) : s.lock_result;
      if (op <= 1 && result == 1) {
        if (match) {
          std::array<uint8_t, 128> d{};
          d[0] = op;
          // Written straight to the map because set_nv() would lock mu_ again. A later read of
          // item 81 then shows the new lock state.
          s.nv[{81, 0}] = d;
        } else {
          result = 0;  // the code does not open the lock
        }
      }
      r.push_back(0);
      r.push_back(result);
      return r;
    }
    case 11: {
      Bytes info(100, 0);
      std::memcpy(info.data(), s.mobile_model.data(), s.mobile_model.size() < 22 ? s.mobile_model.size() : 22);
      le16(info, 22, s.info_value);
      // At most 75 characters from offset 24 leave the last of the 100 bytes zero, so the name is
      // always terminated.
      std::memcpy(&info[24], s.model_name.data(), s.model_name.size() < 75 ? s.model_name.size() : 75);
      r.insert(r.end(), info.begin(), info.end());
      return r;
    }
    case 12: le16(r, 4, s.prl_version); return r;
    case 13: append(s.iota.data(), s.iota.size()); return r;
    case 15: r.insert(r.end(), s.factory_restore_body.begin(), s.factory_restore_body.end()); return r;
    case 16:
    case 17: r.push_back(s.temp_result); return r;
    case 18: le32(r, 4, s.temperature); return r;
    case 31:
      for (int i = 0; i < 4; ++i) le16(r, 4 + 2 * i, s.rssi[i]);
      return r;
    case 32:
      if (rd8(req, 4) == 0) {
        r.push_back(s.led_state);
      } else {
        // The new state is stored even when the scripted result reports something other than 1.
        s.led_state = rd8(req, 5);
        r.push_back(s.led_ctl_result);
      }
      return r;
    case 36: {
      // Looking up an unset entry creates it as {0, 0}, so the reply then carries two zeros.
      auto f = s.port_filters[rd8(req, 4)];
      r.push_back(rd8(req, 4));
      r.push_back(f.first);
      r.push_back(f.second);
      return r;
    }
    case 37:
      s.port_filters[rd8(req, 4)] = {rd8(req, 5), rd8(req, 6)};
      r.push_back(rd8(req, 4));
      r.push_back(1);
      return r;
    case 38: append(s.oma.data(), s.oma.size()); return r;
    // The remainder keeps any received number within the six entries: 7 selects entry 1.
    case 55: r.push_back(s.password_set[rd8(req, 6) % 6]); return r;
    case 56:
      if (s.program_password_result == 1) s.password_set[rd8(req, 6) % 6] = 1;
      r.push_back(s.program_password_result);
      return r;
    default: {
      Bytes e = {0x13};
      e.insert(e.end(), req.begin(), req.end());
      return e;
    }
  }
}

std::optional<Bytes> Sim_Card::answer_gps(const Bytes& req, Card_State& s) {
  uint16_t command = rd16(req, 2);
  Bytes r(req.begin(), req.begin() + 4);
  const auto& f = s.gps_fix;
  if (command == 3) {
    // Recorded before the status is considered, so tests also see configurations that the card
    // reports as failed.
    s.gps_configs.emplace_back(static_cast<uint32_t>(rd16(req, 4) | (rd16(req, 6) << 16)),
                               static_cast<uint32_t>(rd16(req, 8) | (rd16(req, 10) << 16)));
    le32(r, 4, s.gps_config_status);
    le32(r, 8, s.gps_config_value);
    return r;
  }
  // Model 119 wraps start, end and position in command 100, with the inner command at byte 4 and
  // the error at 10. Other models get the unknown-command reply for it.
  if (command == 100 && s.model == 119) {
    uint8_t inner = rd8(req, 4);
    r.resize(14, 0);
    le32(r, 10, s.gps_qsc_error);
    if (inner == 10) {
      // Counts attempts, including refused ones; only a start without an error makes the session
      // active.
      ++s.gps_starts;
      if (!s.gps_qsc_error) s.gps_session_active = true;
      le32(r, 6, s.gps_session_value);
    } else if (inner == 11) {
      ++s.gps_ends;
      s.gps_session_active = false;
      le32(r, 8, 0);
    } else if (inner == 14) {
      if (!s.gps_position_body) return Bytes(req.begin(), req.begin() + 4);
      // Compared with command 4 below, the fields begin at 14, the flags shrink to their low byte,
      // and vvel_valid moves behind the velocity. A change to the fix must be made in both
      // layouts.
      r.resize(39, 0);
      le32(r, 6, f.further);
      le32(r, 14, static_cast<uint32_t>(f.latitude));
      le32(r, 18, static_cast<uint32_t>(f.longitude));
      le32(r, 22, f.time);
      r[26] = f.angle;
      r[27] = f.along;
      r[28] = f.perp;
      r[29] = static_cast<uint8_t>(f.flags);
      le16(r, 30, f.altitude);
      le16(r, 32, f.heading);
      le16(r, 34, f.velocity_hor);
      r[36] = f.vvel_valid;
      r[37] = static_cast<uint8_t>(f.velocity_ver);
      r[38] = f.uncertainty_vertical;
    }
    return r;
  }
  switch (command) {
    case 0:
      ++s.gps_starts;
      s.gps_session_active = true;
      le32(r, 4, s.gps_session_value);
      return r;
    case 1:
      ++s.gps_ends;
      s.gps_session_active = false;
      le32(r, 4, 0);
      le32(r, 8, 0);
      return r;
    case 4:
      if (!s.gps_position_body) return r;
      r.resize(36, 0);
      le32(r, 4, static_cast<uint32_t>(f.latitude));
      le32(r, 8, static_cast<uint32_t>(f.longitude));
      le32(r, 12, f.time);
      r[16] = f.angle;
      r[17] = f.along;
      r[18] = f.perp;
      r[19] = f.vvel_valid;
      le32(r, 20, f.flags);
      le16(r, 24, f.altitude);
      le16(r, 26, f.heading);
      le16(r, 28, f.velocity_hor);
      r[30] = static_cast<uint8_t>(f.velocity_ver);
      r[31] = f.uncertainty_vertical;
      le32(r, 32, f.further);
      return r;
    default: {
      Bytes e = {0x13};
      e.insert(e.end(), req.begin(), req.end());
      return e;
    }
  }
}

std::optional<Bytes> Sim_Card::answer_sms(const Bytes& req, Card_State& s) {
  uint16_t command = rd16(req, 2);
  Bytes r(req.begin(), req.begin() + 4);
  auto rd32 = [&req](size_t at) { return static_cast<uint32_t>(rd16(req, at) | (rd16(req, at + 2) << 16)); };
  auto find = [&s](uint32_t index) {
    for (auto it = s.sms.begin(); it != s.sms.end(); ++it)
      if (it->index == index) return it;
    return s.sms.end();
  };
  switch (command) {
    case 0: {  // store (and send) a message: the card record's 16-byte head, then the codec record
      if (req.size() < 4 + 16) return Bytes{0x14, 0x4B};
      // The tag is at byte 8 of the head, so at 12 in the request, and the record begins at 20.
      // The index counter is not wound back by deletions, so a deleted message's index is not
      // handed out again.
      Card_State::SMS m{s.next_sms_index++, rd32(4 + 8), Bytes(req.begin() + 20, req.end())};
      s.sms.push_back(std::move(m));
      r.push_back(rd8(req, 4));
      r.push_back(0);
      return r;
    }
    case 1: {
      auto it = find(rd32(8));
      // Deleting an unknown index gets the same reply as a successful deletion.
      if (it != s.sms.end()) s.sms.erase(it);
      return r;
    }
    case 2: s.sms.clear(); return r;
    case 3: {
      r.resize(24, 0);
      le32(r, 4, static_cast<uint32_t>(s.sms.size()));
      for (const auto& m : s.sms) {
        // Taken before the first write because le32() grows the reply. Each message adds 8 bytes
        // after the 24-byte head, so two messages give 40.
        size_t at = r.size();
        le32(r, at, m.index);
        le32(r, at + 4, m.tag);
      }
      return r;
    }
    case 4: {
      r.push_back(s.sms_read_status);
      auto it = find(rd32(12));
      if (s.sms_read_status == 0 && it != s.sms.end()) {
        Bytes log = log_packet(s.sms_wrong_log ? 0x1161 : 0x1160, it->record);
        // Alters only the declared length, not the bytes sent: a 10-byte record with an extra of 5
        // declares 27 instead of 22.
        le16(log, 2, static_cast<uint16_t>(rd16(log, 2) + s.sms_declared_extra));
        // The reply holds only the status; the record itself follows as a log packet once handle()
        // has written the reply. For an unknown index the status is unchanged and no packet
        // follows.
        after_.push_back(log);
      }
      return r;
    }
    case 5: {
      auto it = find(rd32(12));
      if (it != s.sms.end()) it->tag = rd32(16);
      return r;
    }
    default: {
      Bytes e = {0x13};
      e.insert(e.end(), req.begin(), req.end());
      return e;
    }
  }
}

}  // namespace sim
