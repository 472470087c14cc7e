// Window_Backpanel: the state jitter filter. Keeps per technology a ring of the last six enhanced
// states and can hold "disconnecting" (220) on screen while a device falls back briefly to an
// earlier state, until a state that really ends a disconnection arrives.
#include "main_window/Window_Backpanel.h"

namespace main_window {

namespace {
constexpr std::uint32_t kSentinel = 0x87654321u;
constexpr std::uint64_t kOneDayNs = 86400ull * 1000000000ull;

// Adding 12 before subtracting keeps the unsigned sum from wrapping below zero for the small back
// values used here. With next 1 and back 3 the sum is 10, which gives slot 4.
std::uint32_t Slot(std::uint32_t next, int back) { return (next + 6u * 2 - static_cast<std::uint32_t>(back)) % 6u; }
}  // namespace

bool Window_Backpanel::Determine_If_Jitter_Exit_State(std::uint32_t state, std::uint32_t cause) {
  // The upper limit of 231 keeps the shift below 32, beyond which it would be undefined. The mask
  // has bits 0, 4, 12, 19 and 20 set, so 200, 204, 212, 219 and 220 answer true.
  if (cause != 220 || state < 200 || state > 231) return false;
  return (0x181011u >> (state - 200)) & 1u;
}

void Window_Backpanel::Clear_Jittery_Device_Status_Cache() {
  for (int t = 1; t <= 6; ++t) {
    Jitter_Ring& ring = cyclical_State_Buffer[t];
    ring.next_Offset = 0;
    for (std::uint32_t i = 0; i < 6; ++i) ring.history[i] = Jitter_History_Record{false, false, 200, i, i, kSentinel, 0};
  }
}

// The record goes to next_Offset, which then moves on, so the newest record lies one slot behind
// it. Once the ring is full, slot next_Offset holds the oldest record and is the next to be
// replaced.
void Window_Backpanel::Write_Jitter_Record(Jitter_Ring& ring, std::uint32_t state, bool blocked,
                                           std::uint32_t offset_Causing_Block) {
  if (ring.next_Offset > 5) ring.next_Offset = 0;
  Jitter_History_Record& r = ring.history[ring.next_Offset];
  r.state = static_cast<std::uint16_t>(state);
  r.blocked = blocked;
  r.offset_Causing_Block = blocked ? offset_Causing_Block : ring.next_Offset;
  r.self_Offset = ring.next_Offset;
  r.sentinel = kSentinel;
  r.entrytime = Now_Nanoseconds();
  r.valid = true;
  ring.next_Offset = ring.next_Offset + 1 >= 6 ? 0 : ring.next_Offset + 1;
}

namespace {
// cur (back 0 = slot n), prev (n-1), prev2 ... prev4.
struct Ring_View {
  Jitter_Ring& ring;
  Jitter_History_Record& cur() { return ring.history[ring.next_Offset]; }
  Jitter_History_Record& prev(int k) { return ring.history[Slot(ring.next_Offset, k)]; }  // k = 1..4
};

Jitter_History_Record* Locate_Oldest_Non_Blocked(Ring_View& v) {
  // After a clear, slot n is not valid until six records have been written. Until then the answer
  // is null and Determine_Enter_Jittery_Device_Status holds nothing.
  if (!v.cur().valid || v.cur().blocked) return nullptr;
  Jitter_History_Record* last = &v.cur();
  // The run is walked in the order cur, prev, prev2, prev3, prev4.
  Jitter_History_Record* order[5] = {&v.cur(), &v.prev(1), &v.prev(2), &v.prev(3), &v.prev(4)};
  for (int i = 1; i < 5; ++i) {
    if (!order[i]->valid || order[i]->blocked) break;
    last = order[i];
  }
  return last;
}

Jitter_History_Record* Locate_Specific_Older(Ring_View& v, std::uint32_t status) {
  // The search runs from the newest record back and stops after four. A 220 that is five records
  // back is no longer found, so it cannot hold the display any longer.
  for (int k = 1; k <= 4; ++k)
    if (v.prev(k).valid && v.prev(k).state == status) return &v.prev(k);
  return nullptr;
}

Jitter_History_Record* Locate_Exit(Ring_View& v, std::uint32_t status, Jitter_History_Record* r) {
  for (int k = 1; k <= 4; ++k) {
    Jitter_History_Record& x = v.prev(k);
    // Null tells the callers to keep holding. The walk covers just the unbroken run of blocked
    // records newer than r, so an exit state from before the 220 does not count.
    if (&x == r) return nullptr;
    if (!x.valid || !x.blocked) return nullptr;
    if (Window_Backpanel::Determine_If_Jitter_Exit_State(x.state, status)) return &x;
  }
  return nullptr;
}
}  // namespace

std::uint32_t Window_Backpanel::Remap_Jittery_Device_Status(std::uint32_t s, int t) {
  if (t < 0 || t > 6) return s;
  Jitter_Ring& ring = cyclical_State_Buffer[t];
  if (ring.next_Offset > 5) ring.next_Offset = 0;
  Ring_View v{ring};
  Jitter_History_Record& prev = v.prev(1);
  // A repeat of the newest unblocked state is not recorded for a day, so the ring keeps changes
  // rather than polls and entrytime stays that of the first arrival.
  if (prev.valid && !prev.blocked && prev.state == s) {
    std::uint64_t now = Now_Nanoseconds();
    if (prev.entrytime != 0 && now - prev.entrytime < kOneDayNs) return s;
    Write_Jitter_Record(ring, s, false, 0);
    return s;
  }
  if (prev.valid && prev.blocked) return Determine_Exit_Jittery_Device_Status(s, t, ring);
  return Determine_Enter_Jittery_Device_Status(s, t, ring);
}

std::uint32_t Window_Backpanel::Determine_Enter_Jittery_Device_Status(std::uint32_t s, int t, Jitter_Ring& ring) {
  Ring_View v{ring};
  std::uint64_t now = Now_Nanoseconds();
  if (v.prev(1).valid) {
    Jitter_History_Record* oldest = Locate_Oldest_Non_Blocked(v);
    if (oldest) {
      double age = double(now - oldest->entrytime) / 1e9;
      if (age < Determine_Jitter_Timeout_For_Event(oldest->state, t)) {
        Jitter_History_Record* r = Locate_Specific_Older(v, 220);
        if (r && !Locate_Exit(v, 220, r)) {
          // The real state is stored although 220 is answered, because later calls compare against
          // it and search it for an exit.
          Write_Jitter_Record(ring, s, true, r->self_Offset);
          return 220;
        }
      }
    }
  }
  Write_Jitter_Record(ring, s, false, 0);
  return s;
}

std::uint32_t Window_Backpanel::Determine_Exit_Jittery_Device_Status(std::uint32_t s, int t, Jitter_Ring& ring) {
  Ring_View v{ring};
  Jitter_History_Record& prev = v.prev(1);
  std::uint64_t now = Now_Nanoseconds();
  if (s == prev.state) {
    Jitter_History_Record* oldest = Locate_Oldest_Non_Blocked(v);
    double timeout = 0.0;
    std::uint64_t age_Ns;
    if (oldest && oldest->entrytime < prev.entrytime) {
      timeout = Determine_Jitter_Timeout_For_Event(oldest->state, t);
      age_Ns = now - oldest->entrytime;
    } else {
      // Without an older unblocked record the timeout stays 0, which no age can be below, so the
      // hold ends at this first repeat.
      age_Ns = now - prev.entrytime;
    }
    if (double(age_Ns) / 1e9 < timeout) return oldest ? oldest->state : s;
    // The state has lasted, so the whole blocked run is released. Otherwise the next report would
    // be sent through the exit path again.
    prev.blocked = false;
    for (int k = 2; k <= 4; ++k) {
      if (!v.prev(k).valid || !v.prev(k).blocked) break;
      v.prev(k).blocked = false;
    }
    return s;
  }
  Jitter_History_Record* r = Locate_Specific_Older(v, 220);
  if (r && !Locate_Exit(v, 220, r)) {
    Write_Jitter_Record(ring, s, true, r->self_Offset);
    return 220;
  }
  Write_Jitter_Record(ring, s, false, 0);
  return s;
}

}  // namespace main_window
