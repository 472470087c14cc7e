/*
 * Plays the device end of a message API: a send is checked, recorded and turned into answers on
 * the caller's thread, and one worker thread hands these to the registered callback. All state
 * sits in Impl behind one mutex, which is let go while handlers and callbacks run so that they can
 * call back into the chip. Each open takes a new session number and each delivery carries the
 * number it was made for, so nothing queued for a closed session reaches the next one. Open comes
 * first, then register: a message whose turn comes while no callback is set is dropped.
 */
#include "sim/wimaxapi/SimulatedChip.h"

#include <pthread.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

namespace sim::wimax {

// Grows the buffer with zeros when the field reaches past its end and otherwise overwrites in
// place, so fields can be written in any order and a buffer can be reused with new values.
void putU16(std::vector<uint8_t>& out, size_t offset, uint16_t v) {
  if (out.size() < offset + 2) out.resize(offset + 2);
  out[offset] = static_cast<uint8_t>(v);
  out[offset + 1] = static_cast<uint8_t>(v >> 8);
}

void putU32(std::vector<uint8_t>& out, size_t offset, uint32_t v) {
  if (out.size() < offset + 4) out.resize(offset + 4);
  // Lowest byte first: 0x2710 is stored as 10 27 00 00.
  for (int i = 0; i < 4; ++i) out[offset + i] = static_cast<uint8_t>(v >> (8 * i));
}

uint16_t getU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint32_t getU32(const uint8_t* p) {
  // Each byte is widened to unsigned before its shift, because a byte of 0x80 or more shifted by
  // 24 as a plain int would run into the sign bit. The caller must have checked that four bytes
  // are there.
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

std::vector<uint8_t> u32Value(uint32_t v) {
  std::vector<uint8_t> out;
  putU32(out, 0, v);
  return out;
}

std::vector<uint8_t> mibEntry(uint32_t id, const std::vector<uint8_t>& value) {
  // The header starts zeroed because only the identifier (bytes 0 to 3) and the length (21 to 24)
  // are written; the other header bytes stay 0. A 4-byte value gives an entry of 30 bytes.
  std::vector<uint8_t> e(kMibHeaderSize, 0);
  putU32(e, 0, id);
  putU32(e, kMibLengthOffset, static_cast<uint32_t>(value.size()));
  e.insert(e.end(), value.begin(), value.end());
  return e;
}

std::vector<uint8_t> Message::bytes() const {
  std::vector<uint8_t> out(4, 0);
  putU16(out, 0, type);
  putU16(out, 2, subtype);
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

std::optional<Message> Message::parse(const void* data, size_t length) {
  // Exactly 4 bytes is a valid message with an empty payload, so code that reads the payload has
  // to check its size first.
  if (!data || length < 4) return std::nullopt;
  const auto* p = static_cast<const uint8_t*>(data);
  Message m;
  m.type = getU16(p);
  m.subtype = getU16(p + 2);
  m.payload.assign(p + 4, p + length);
  return m;
}

std::vector<uint8_t> SSInfo::encode() const {
  std::vector<uint8_t> out(kSSInfoSize, 0);
  for (int i = 0; i < 3; ++i) putU32(out, 4 * i, firmware[i]);
  // At most 127 characters are copied into bytes 12 to 138, so byte 139 stays 0 and the text is
  // terminated even when it was cut. The next field starts at 140.
  std::memcpy(out.data() + 12, driverVersion.data(), std::min<size_t>(driverVersion.size(), 127));
  for (int i = 0; i < 3; ++i) putU32(out, 140 + 4 * i, library[i]);
  putU32(out, 152, basebandChipVersion);
  putU32(out, 156, rfChipVersion);
  std::memcpy(out.data() + 168, mac, 6);
  out[176] = calibration;
  return out;
}

const std::map<uint32_t, std::vector<uint8_t>>& defaultMibValues() {
  // Built once, on first use, and then only copied from: each chip reset takes a fresh copy, so
  // changes made by a test do not reach these defaults.
  static const std::map<uint32_t, std::vector<uint8_t>> values = [] {
    std::map<uint32_t, std::vector<uint8_t>> v;
    v[1441] = {0x00, 0x00, 0x02, 0x11, 0x22, 0x33};  // serving BSID
    v[1443] = u32Value(2600000);                     // centre frequency
    // Negative values go out as their 32-bit two's complement: -70 becomes 0xFFFFFFBA.
    v[899] = u32Value(static_cast<uint32_t>(-70));
    v[897] = u32Value(20);
    v[898] = u32Value(2);
    v[1467] = u32Value(70);
    v[1468] = u32Value(72);
    v[1504] = u32Value(static_cast<uint32_t>(-255));
    v[900] = u32Value(3);
    v[1518] = u32Value(20);
    v[1505] = u32Value(21);
    v[1577] = u32Value(22);
    v[1578] = u32Value(19);
    v[1519] = u32Value(2);
    v[1520] = u32Value(17);  // preamble index
    {
      // A count of 2, then records of 28 bytes at offsets 4 and 32. The rest of the 900 bytes,
      // from offset 60 on, stays zero.
      std::vector<uint8_t> n(900, 0);
      putU32(n, 0, 2);
      for (uint32_t i = 0; i < 2; ++i) {
        size_t o = 4 + 28 * i;
        putU32(n, o, 30 + i);                 // preamble index
        putU32(n, o + 4, 10000000);           // channel bandwidth word
        putU32(n, o + 8, 20800 + i);          // centre frequency word
        const uint8_t bsid[6] = {0x44, 0x33, 0x22, 0x11, 0x00, static_cast<uint8_t>(0xa0 + i)};
        std::memcpy(n.data() + o + 12, bsid, 6);
        putU32(n, o + 20, static_cast<uint32_t>(-300 - 4 * static_cast<int32_t>(i)));
        putU32(n, o + 24, 12 + i);
      }
      v[1494] = n;
    }
    {
      std::vector<uint8_t> h;
      for (uint32_t i = 0; i < 4; ++i) putU32(h, 4 * i, 0x10 + i);
      v[1446] = h;
      // The same 16-byte buffer is overwritten in place; the map already holds its own copy of the
      // first set.
      for (uint32_t i = 0; i < 4; ++i) putU32(h, 4 * i, 0x20 + i);
      v[1447] = h;
    }
    v[1464] = u32Value(1);
    v[1465] = u32Value(2);
    v[1580] = u32Value(3);
    v[1581] = u32Value(40);
    v[1583] = u32Value(5);
    v[1582] = u32Value(7);
    v[1417] = u32Value(1000);
    v[1416] = u32Value(1001);
    v[1418] = u32Value(4);
    v[1444] = u32Value(0x2710);
    v[1445] = u32Value(0x0fa0);
    v[1506] = u32Value(3);  // MAC state NORM
    v[1556] = u32Value(2);
    v[1552] = u32Value(35);
    v[1495] = u32Value(0x001d0012);
    v[1590] = u32Value(3600);
    v[1589] = u32Value(60);
    v[1588] = u32Value(6);
    {
      std::vector<uint8_t> p(8, 0);
      // Only the low four bytes are written, so the upper half of the 8-byte value stays 0.
      putU32(p, 0, 123456);
      v[1669] = p;
      putU32(p, 0, 65432);
      v[1670] = p;
    }
    v[1666] = u32Value(9);
    v[1400] = u32Value(50000);
    v[1401] = u32Value(12);
    // Twelve consecutive identifiers with distinct values, 52 for 1452 up to 63 for 1463, so that
    // a mix-up between them shows.
    for (uint32_t id = 1452; id <= 1463; ++id) v[id] = u32Value(id - 1400);
    v[1434] = {0xF6, 0, 0, 0};  // transmit power -10 dBm
    v[1433] = {20, 0, 0, 0};    // transmit headroom
    v[1609] = u32Value(7);      // DEV_DATA_CONNECTED
    v[1571] = u32Value(2);      // 8.75 MHz
    return v;
  }();
  return values;
}

namespace {

// One message on its way to the callback. The two flags make the worker close the session, or
// close it and remove the device, after the callback has returned, so the receiver sees the
// message while the session is still open.
struct Delivery {
  uint64_t session = 0;
  std::vector<uint8_t> bytes;
  uint64_t seq = 0;
  bool closeAfter = false;
  bool unplugAfter = false;
};

// A scripted send failure. The subtype is an int, wider than the 16-bit wire field, so that a
// negative number can stand for any subtype.
struct Refusal {
  uint16_t type;
  int subtype;
  int32_t code;
  int count;
};

constexpr int32_t kFirstHandle = 0x00b0ce01;

}  // namespace

struct SimulatedChip::Impl {
  mutable std::mutex m;
  std::condition_variable wake;     // the API thread waits here
  std::condition_variable changed;  // senders, closers and waiters wait here

  // presence and results
  bool present = true;
  int32_t openFailure = WIMAX_API_ERROR_NO_DEVICE;
  int32_t registerResult = 0;
  std::vector<Refusal> refusals;
  AnswerTiming timing = AnswerTiming::Async;

  // state
  SSInfo ss;
  int32_t temperature = 41;
  std::map<uint32_t, std::vector<uint8_t>> mibs = defaultMibValues();
  std::map<uint32_t, std::vector<uint8_t>> rawAnswers;
  std::map<uint16_t, Handler> handlers;

  // session
  bool open = false;
  uint64_t session = 0;  // non-zero while open
  // Only ever counts up, also across reset(), so that a late delivery or a send in progress cannot
  // take a new session for its own.
  uint64_t sessionCounter = 0;
  int32_t handle = 0;
  int32_t nextHandle = kFirstHandle;
  WiMAXCallback callback = nullptr;
  void* context = nullptr;
  int opens = 0;
  int closes = 0;

  // delivery
  std::deque<Delivery> queue;
  std::deque<Delivery> held;
  uint64_t seqCounter = 0;
  // Highest sequence number the worker has finished with, dropped deliveries included. A send that
  // waits for its answers compares its last number with this.
  uint64_t deliveredSeq = 0;
  bool delivering = false;
  bool stop = false;
  std::thread::id apiThreadId;
  std::thread worker;

  std::vector<Message> sent;

  // Ends the session and discards what is queued or held for it. The caller holds the lock, but
  // the wait below lets go of it for a while, so state read before the call may have changed after
  // it.
  void closeLocked(std::unique_lock<std::mutex>& lock) {
    if (open) ++closes;
    open = false;
    session = 0;
    handle = 0;
    callback = nullptr;
    context = nullptr;
    queue.clear();
    held.clear();
    changed.notify_all();
    // Another thread waits until a running callback has returned, so the callback's context is no
    // longer in use by that call afterwards. The API thread must not wait: when it closes from
    // inside the callback it would wait for itself.
    if (std::this_thread::get_id() != apiThreadId)
      changed.wait(lock, [&] { return !delivering; });
  }

  // Queues a delivery and wakes the API thread (`notify` false: the caller wakes it once it has let
  // go of the lock, so that the thread does not wake only to wait for the lock).
  uint64_t enqueueLocked(uint64_t forSession, std::vector<uint8_t> bytes, bool closeAfter = false,
                         bool unplugAfter = false, bool notify = true) {
    Delivery dl;
    dl.session = forSession;
    dl.bytes = std::move(bytes);
    dl.seq = ++seqCounter;
    dl.closeAfter = closeAfter;
    dl.unplugAfter = unplugAfter;
    if (timing == AnswerTiming::Held)
      held.push_back(std::move(dl));
    else
      queue.push_back(std::move(dl));
    if (notify) wake.notify_all();
    return seqCounter;
  }

  void run() {
    std::unique_lock<std::mutex> lock(m);
    apiThreadId = std::this_thread::get_id();
    ::pthread_setname_np(::pthread_self(), "wimax chip");  // in profiles and debuggers
    changed.notify_all();
    while (true) {
      wake.wait(lock, [&] { return stop || !queue.empty(); });
      if (stop) break;
      Delivery dl = std::move(queue.front());
      queue.pop_front();
      // A delivery of an earlier session, or one without a callback, is skipped but still counted
      // as done below. Callback and context are copied under the lock because a close may clear
      // them while the callback runs.
      if (dl.session == session && session != 0 && callback) {
        WiMAXCallback cb = callback;
        void* ctx = context;
        delivering = true;
        lock.unlock();
        std::vector<uint8_t> copy = dl.bytes;  // the receiver may scribble on its buffer
        cb(ctx, copy.data(), static_cast<uint32_t>(copy.size()));
        lock.lock();
        delivering = false;
      }
      // The session is compared again because the callback may have closed or reopened the chip; a
      // reset meant for the old session must not close the new one.
      if (dl.session == session && session != 0 && (dl.closeAfter || dl.unplugAfter)) {
        if (dl.unplugAfter) present = false;
        closeLocked(lock);
      } else if (dl.unplugAfter) {
        present = false;
      }
      // Held answers can be released after newer ones were delivered, so the mark only moves up:
      // if 6 is done and then 5, it stays 6.
      if (dl.seq > deliveredSeq) deliveredSeq = dl.seq;
      changed.notify_all();
    }
  }

  // The built-in answers to a message, computed under the lock.
  std::vector<Message> builtInAnswersLocked(const Message& msg) {
    std::vector<Message> out;
    if (msg.type == kTypeSSInfo && msg.subtype == kSubtypeSSInfoRequest) {
      out.push_back({kTypeSSInfo, kSubtypeSSInfoRequest, ss.encode()});
    } else if (msg.type == kTypeDeviceConfig && msg.subtype == kSubtypeTemperature) {
      out.push_back({kTypeDeviceConfig, kSubtypeTemperature, u32Value(static_cast<uint32_t>(temperature))});
    } else if (msg.type == kTypeMib && msg.subtype == kSubtypeMibGet) {
      if (msg.payload.size() >= 4) {
        // Only the low 16 bits select the entry: 0x000105A1 asks for 1441, and the answer carries
        // 1441 without the upper bits.
        uint32_t id = getU32(msg.payload.data()) & 0xffff;
        if (auto e = answerEntryLocked(id)) out.push_back({kTypeMib, kSubtypeMibGet, *e});
      }
    } else if (msg.type == kTypeMib && msg.subtype == kSubtypeMultipleMibGet) {
      if (msg.payload.size() >= 2) {
        uint16_t count = getU16(msg.payload.data());
        std::vector<uint8_t> answer(2, 0);
        uint16_t answered = 0;
        for (uint32_t i = 0; i < count; ++i) {
          // Request entries are 27 bytes apart, one more than the header, so identifiers lie at 2,
          // 29, 56 and so on. Answer entries are packed by their own sizes instead.
          size_t o = 2 + static_cast<size_t>(i) * (kMibHeaderSize + 1);
          if (o + 4 > msg.payload.size()) break;
          uint32_t id = getU32(msg.payload.data() + o) & 0xffff;
          if (auto e = answerEntryLocked(id)) {
            // The 4 bytes kept free are for the type and subtype. The first entry that does not
            // fit ends the block, even if a later one is smaller.
            if (answer.size() + e->size() > WIMAX_API_MAX_MESSAGE - 4) break;
            answer.insert(answer.end(), e->begin(), e->end());
            ++answered;
          }
        }
        // Written last because the count covers the entries really added: three requested with one
        // silent gives 2.
        putU16(answer, 0, answered);
        out.push_back({kTypeMib, kSubtypeMultipleMibGet, answer});
      }
    }
    return out;
  }

  // A raw answer wins over the stored value and is sent exactly as given, without a header being
  // added. No value at all means no answer.
  std::optional<std::vector<uint8_t>> answerEntryLocked(uint32_t id) {
    auto raw = rawAnswers.find(id);
    if (raw != rawAnswers.end()) return raw->second;
    auto it = mibs.find(id);
    if (it == mibs.end()) return std::nullopt;
    return mibEntry(id, it->second);
  }
};

SimulatedChip& SimulatedChip::instance() {
  static SimulatedChip chip;
  return chip;
}

SimulatedChip::SimulatedChip() : d(new Impl) {
  std::unique_lock<std::mutex> lock(d->m);
  d->worker = std::thread([this] { d->run(); });
  // Waits until the worker has stored its thread id, since closeLocked() and apiSend() compare
  // against it. The wait also releases the lock that the worker needs to start.
  d->changed.wait(lock, [&] { return d->apiThreadId != std::thread::id(); });
}

SimulatedChip::~SimulatedChip() {
  {
    std::lock_guard<std::mutex> lock(d->m);
    // The worker tests this before the queue, so deliveries still waiting are dropped; a callback
    // already running is finished before the join returns.
    d->stop = true;
    d->wake.notify_all();
  }
  d->worker.join();
  delete d;
}

// Handle, session and sequence counters are left running on purpose of uniqueness: a handle from
// before the reset does not match the next open.
void SimulatedChip::reset() {
  std::unique_lock<std::mutex> lock(d->m);
  d->closeLocked(lock);
  d->closes = 0;
  d->opens = 0;
  d->present = true;
  d->openFailure = WIMAX_API_ERROR_NO_DEVICE;
  d->registerResult = 0;
  d->refusals.clear();
  d->timing = AnswerTiming::Async;
  d->ss = SSInfo();
  d->temperature = 41;
  d->mibs = defaultMibValues();
  d->rawAnswers.clear();
  d->handlers.clear();
  d->sent.clear();
}

// Affects later opens only; a session that is already open goes on. unplug() is the call that also
// ends the session.
void SimulatedChip::setPresent(bool present) {
  std::lock_guard<std::mutex> lock(d->m);
  d->present = present;
}

bool SimulatedChip::isPresent() const {
  std::lock_guard<std::mutex> lock(d->m);
  return d->present;
}

void SimulatedChip::setOpenFailureCode(int32_t code) {
  std::lock_guard<std::mutex> lock(d->m);
  d->openFailure = code;
}

void SimulatedChip::setRegisterResult(int32_t code) {
  std::lock_guard<std::mutex> lock(d->m);
  d->registerResult = code;
}

void SimulatedChip::refuseSends(uint16_t type, int subtype, int32_t code, int count) {
  std::lock_guard<std::mutex> lock(d->m);
  d->refusals.push_back({type, subtype, code, count});
}

void SimulatedChip::clearRefusals() {
  std::lock_guard<std::mutex> lock(d->m);
  d->refusals.clear();
}

// Applies to messages queued from now on. Answers already held stay held until they are released
// or the session closes.
void SimulatedChip::setAnswerTiming(AnswerTiming timing) {
  std::lock_guard<std::mutex> lock(d->m);
  d->timing = timing;
}

// Held answers keep their order and go behind whatever is already queued.
void SimulatedChip::releaseHeldAnswers() {
  std::lock_guard<std::mutex> lock(d->m);
  while (!d->held.empty()) {
    d->queue.push_back(std::move(d->held.front()));
    d->held.pop_front();
  }
  d->wake.notify_all();
}

// Held answers do not count as pending. Must not be called from the callback, where a delivery is
// still in progress and the wait would not end.
void SimulatedChip::waitUntilIdle() {
  std::unique_lock<std::mutex> lock(d->m);
  d->changed.wait(lock, [&] { return d->queue.empty() && !d->delivering; });
}

void SimulatedChip::setSSInfo(const SSInfo& info) {
  std::lock_guard<std::mutex> lock(d->m);
  d->ss = info;
}

SSInfo SimulatedChip::ssInfo() const {
  std::lock_guard<std::mutex> lock(d->m);
  return d->ss;
}

void SimulatedChip::setTemperature(int32_t celsius) {
  std::lock_guard<std::mutex> lock(d->m);
  d->temperature = celsius;
}

void SimulatedChip::setMib(uint32_t id, std::vector<uint8_t> value) {
  std::lock_guard<std::mutex> lock(d->m);
  d->mibs[id] = std::move(value);
}

void SimulatedChip::setMibU32(uint32_t id, uint32_t value) { setMib(id, u32Value(value)); }

// Drops the raw answer as well, since it would otherwise still be sent.
void SimulatedChip::silenceMib(uint32_t id) {
  std::lock_guard<std::mutex> lock(d->m);
  d->mibs.erase(id);
  d->rawAnswers.erase(id);
}

std::optional<std::vector<uint8_t>> SimulatedChip::mib(uint32_t id) const {
  std::lock_guard<std::mutex> lock(d->m);
  auto it = d->mibs.find(id);
  if (it == d->mibs.end()) return std::nullopt;
  return it->second;
}

void SimulatedChip::setRawMibAnswer(uint32_t id, std::vector<uint8_t> entry) {
  std::lock_guard<std::mutex> lock(d->m);
  d->rawAnswers[id] = std::move(entry);
}

void SimulatedChip::inject(const Message& message) { injectRaw(message.bytes()); }

void SimulatedChip::injectRaw(const std::vector<uint8_t>& bytes) {
  {
    std::lock_guard<std::mutex> lock(d->m);
    if (d->session == 0) return;
    // Injected messages follow the answer timing too, so in Held mode they wait with the answers.
    d->enqueueLocked(d->session, bytes, false, false, false);
  }
  d->wake.notify_all();
}

void SimulatedChip::resetDevice() {
  std::lock_guard<std::mutex> lock(d->m);
  if (d->session == 0) return;
  Message m{kTypeDeviceResetUnload, 0, {}};
  Delivery dl;
  dl.session = d->session;
  dl.bytes = m.bytes();
  dl.seq = ++d->seqCounter;
  dl.closeAfter = true;
  // Goes straight into the queue, behind earlier deliveries; the close that follows it discards
  // any answers still held.
  d->queue.push_back(std::move(dl));  // a reset is never held
  d->wake.notify_all();
}

void SimulatedChip::unplug() {
  std::lock_guard<std::mutex> lock(d->m);
  // With no session there is nobody to tell, so the device is gone at once. Otherwise it stays
  // present until the worker has handled the indication.
  if (d->session == 0) {
    d->present = false;
    return;
  }
  Message m{kTypeDeviceResetUnload, 0, {}};
  Delivery dl;
  dl.session = d->session;
  dl.bytes = m.bytes();
  dl.seq = ++d->seqCounter;
  dl.unplugAfter = true;
  d->queue.push_back(std::move(dl));
  d->wake.notify_all();
}

void SimulatedChip::setHandler(uint16_t type, Handler handler) {
  std::lock_guard<std::mutex> lock(d->m);
  d->handlers[type] = std::move(handler);
}

// Added for the network's authenticator (SimulatedAuthenticator.h).
SimulatedChip::Handler SimulatedChip::handler(uint16_t type) const {
  std::lock_guard<std::mutex> lock(d->m);
  auto it = d->handlers.find(type);
  // Returns a copy, which the caller can run without the chip's lock.
  return it == d->handlers.end() ? Handler() : it->second;
}

std::vector<Message> SimulatedChip::sentMessages() const {
  std::lock_guard<std::mutex> lock(d->m);
  return d->sent;
}

void SimulatedChip::clearSentMessages() {
  std::lock_guard<std::mutex> lock(d->m);
  d->sent.clear();
}

int SimulatedChip::openCount() const {
  std::lock_guard<std::mutex> lock(d->m);
  return d->opens;
}

int SimulatedChip::closeCount() const {
  std::lock_guard<std::mutex> lock(d->m);
  return d->closes;
}

bool SimulatedChip::isOpen() const {
  std::lock_guard<std::mutex> lock(d->m);
  return d->open;
}

int32_t SimulatedChip::apiOpen() {
  std::unique_lock<std::mutex> lock(d->m);
  if (!d->present) return d->openFailure;
  // Opening again replaces the old session, and this counts as a close as well.
  if (d->open) d->closeLocked(lock);
  d->open = true;
  d->session = ++d->sessionCounter;
  d->handle = d->nextHandle++;
  if (d->nextHandle <= 0) d->nextHandle = kFirstHandle;
  ++d->opens;
  return d->handle;
}

int32_t SimulatedChip::apiRegister(int32_t handle, WiMAXCallback callback, void* context) {
  std::lock_guard<std::mutex> lock(d->m);
  // The scripted result comes before the handle check, so it is returned even for a wrong handle.
  if (d->registerResult != 0) return d->registerResult;
  if (!d->open || handle != d->handle) return WIMAX_API_ERROR_NOT_OPEN;
  d->callback = callback;
  d->context = context;
  return 0;
}

int32_t SimulatedChip::apiSend(int32_t handle, const void* message, uint32_t length) {
  if (!message || length < 4 || length > WIMAX_API_MAX_MESSAGE) return WIMAX_API_ERROR_BAD_LENGTH;
  std::optional<Message> msg = Message::parse(message, length);
  Handler handler;
  uint64_t session;
  {
    std::lock_guard<std::mutex> lock(d->m);
    if (!d->open || handle != d->handle) return WIMAX_API_ERROR_NOT_OPEN;
    for (auto it = d->refusals.begin(); it != d->refusals.end(); ++it) {
      if (it->type == msg->type && (it->subtype < 0 || it->subtype == msg->subtype)) {
        int32_t code = it->code;
        // The code was copied first because erase() invalidates the iterator. A count of 2 refuses
        // two matching sends and is then removed. Refused messages are neither recorded nor passed
        // to a handler.
        if (it->count > 0 && --it->count == 0) d->refusals.erase(it);
        return code;
      }
    }
    d->sent.push_back(*msg);
    session = d->session;
    auto h = d->handlers.find(msg->type);
    if (h != d->handlers.end()) handler = h->second;
  }
  std::vector<Message> answers;
  if (handler) {
    // Runs without the lock, since handlers may call the chip and the mutex is not recursive. It
    // is a copy, so replacing the handler meanwhile does not destroy the one running.
    answers = handler(*this, *msg);
  }
  std::unique_lock<std::mutex> lock(d->m);
  if (!handler) answers = d->builtInAnswersLocked(*msg);
  if (d->session != session) return 0;  // closed meanwhile: the answers are lost
  uint64_t last = 0;
  for (const Message& a : answers) last = d->enqueueLocked(session, a.bytes());
  // Sequence numbers start at 1, so 0 means there was nothing to wait for. The API thread skips
  // the wait because it would have to deliver the answers itself; a close from elsewhere ends the
  // wait through the changed session.
  if (last && d->timing == AnswerTiming::BeforeSendReturns &&
      std::this_thread::get_id() != d->apiThreadId) {
    d->changed.wait(lock, [&] { return d->deliveredSeq >= last || d->session != session; });
  }
  return 0;
}

int32_t SimulatedChip::apiClose() {
  std::unique_lock<std::mutex> lock(d->m);
  d->closeLocked(lock);
  return 0;
}

}  // namespace sim::wimax
