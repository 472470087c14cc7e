/*
 * Runs modemkit against a simulated card and collects the callbacks it raises in one process-wide
 * log. Callbacks are copied into that log under its mutex, and waiting tests are woken to count
 * entries by type. Set-up shortens the protocol times, empties the log and creates the card;
 * start-up then opens the card's device path. Tear-down must stop the loader before it clears the
 * callbacks, because the end of the reader is itself learned from a callback.
 */
#include "support/Card_Fixture.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace mktest {

Callback_Log& Callback_Log::instance() {
  static Callback_Log log;
  return log;
}

void Callback_Log::record(Modemkit_Callback_Record* r) {
  Entry e{r->callbackType, r->code, r->lengthOrValue.value, {}, {}};
  if (r->callbackType == kModemkitCallbackFinger) {
    auto* f = reinterpret_cast<Modemkit_Finger_Callback_Record*>(r);
    // A finger record has its own layout: count offsets plus 8 bytes of slots per finger, so 3
    // fingers give 24 bytes.
    e.value = f->count;
    e.pns.assign(f->pnOffsets, f->pnOffsets + f->count);
    const uint8_t* slots = static_cast<const uint8_t*>(f->slots);
    e.data.assign(slots, slots + 8 * f->count);
  } else if (r->data != nullptr && (r->callbackType == kModemkitCallbackRawRead ||
                                    r->callbackType == kModemkitCallbackRawRequest)) {
    const uint8_t* d = static_cast<const uint8_t*>(r->data);
    e.data.assign(d, d + r->lengthOrValue.value);
  }
  auto& log = instance();
  {
    std::lock_guard<std::mutex> g(log.mu);
    log.entries.push_back(std::move(e));
  }
  log.cv.notify_all();
}

void Callback_Log::clear() {
  std::lock_guard<std::mutex> g(mu);
  entries.clear();
}

std::vector<Callback_Log::Entry> Callback_Log::of_type(uint16_t type) {
  std::lock_guard<std::mutex> g(mu);
  std::vector<Entry> out;
  for (const auto& e : entries)
    if (e.type == type) out.push_back(e);
  return out;
}

bool Callback_Log::wait_for(uint16_t type, size_t count, int timeout_ms) {
  std::unique_lock<std::mutex> g(mu);
  // Counts what is in the log since the last clear, so entries that arrived before the call
  // satisfy the wait; false means the time ran out.
  return cv.wait_for(g, std::chrono::milliseconds(timeout_ms), [&] {
    size_t n = 0;
    for (const auto& e : entries)
      if (e.type == type) ++n;
    return n >= count;
  });
}

void register_all_callbacks() {
  for (uint32_t t = 0; t < kModemkitCallbackSlots; ++t) SetCallbackFunction(t, &Callback_Log::record);
}

void clear_all_callbacks() {
  for (uint32_t t = 0; t < kModemkitCallbackSlots; ++t) ClearCallbackFunction(t);
}

int start_on(const std::string& path) {
  Modemkit_Startup_Record rec{};
  rec.version = 1;
  rec.portType = 12;
  std::snprintf(rec.devicePath, sizeof rec.devicePath, "%s", path.c_str());
  return Startup(&rec);
}

namespace {
std::atomic<int> g_reader_ends{0};
void count_end(Modemkit_Callback_Record* r) {
  // Recording before counting means the entry is in the log once stop_and_wait sees the counter
  // move.
  Callback_Log::record(r);
  g_reader_ends.fetch_add(1);
}
}  // namespace

void stop_and_wait() {
  SetCallbackFunction(kModemkitCallbackShutdown, &count_end);
  // Read before Shutdown, or a reader that ends at once would not be noticed as a change; the loop
  // gives up after some 10 seconds.
  int before = g_reader_ends.load();
  if (IsLoaderStarted()) {
    Shutdown();
    // The reader ends promptly once woken; allow a generous bound on a loaded machine.
    for (int i = 0; i < 2000 && g_reader_ends.load() == before; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void CardTest::SetUp() {
  Modemkit_Set_Time_Unit_Ms(kUnitMs);
  Modemkit_Set_Default_Timeout(kDefaultResponseTimeout);
  Callback_Log::instance().clear();
  clear_all_callbacks();
  card = std::make_unique<sim::Sim_Card>();
  card->script([this](sim::Card_State& s) { configure(s); });
}

void CardTest::start() { ASSERT_EQ(start_on(card->device_path()), 0); }

void CardTest::TearDown() {
  stop_and_wait();
  clear_all_callbacks();
  card.reset();
}

}  // namespace mktest
