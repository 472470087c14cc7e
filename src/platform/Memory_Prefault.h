#pragma once
// Memory_Prefault: the pages of a large buffer that is about to be filled are mapped in by a thread
// of its own, a piece at a time, ahead of the thread that writes into it. The writer (the main
// thread, receiving a download into memory) then finds them in place instead of taking a page
// fault, and having a page cleared, for every 4 KB it writes. Only the page tables change: the
// buffer's bytes stay as they are. The thread keeps at most kAhead bytes ahead of what the writer
// reports written (Written()), so a buffer sized for what a peer announced takes memory only as
// its bytes come. It runs only on processors nothing else wants (SCHED_IDLE), so the writer never
// waits for it. Where the kernel cannot do it (before Linux 5.14) nothing happens.
//
// Stop() (also done by the destructor) ends the work at the next piece and returns at once, so it
// must come before the buffer is given back; a piece under way on memory given back meanwhile
// changes nothing either way (a range no longer mapped is refused by the kernel).

#include <atomic>
#include <cstddef>
#include <memory>

namespace platform {

class Memory_Prefault {
 public:
  // Starts on the whole pages within [begin, begin + length).
  Memory_Prefault(void* begin, std::size_t length);
  ~Memory_Prefault();
  Memory_Prefault(const Memory_Prefault&) = delete;
  Memory_Prefault& operator=(const Memory_Prefault&) = delete;

  void Stop();
  // The writer has filled the first `bytes` of the range: the work may go on up to kAhead past it.
  void Written(std::size_t bytes);
  // Waits until the work has ended (all pages mapped in, stopped, or refused); for tests.
  void Wait() const;
  // How far into the range the work has come (whole pieces); for tests.
  std::size_t Mapped() const;

  static constexpr std::size_t kPiece = std::size_t(4) << 20;
  static constexpr std::size_t kAhead = 4 * kPiece;

 private:
  struct State {
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
    std::atomic<std::size_t> written{0};
    // What the thread waits for the writer to have written; the writer wakes it only from there.
    std::atomic<std::size_t> wanted{0};
    std::atomic<std::size_t> mapped{0};
  };
  std::shared_ptr<State> state_;
};

}  // namespace platform
