#include "platform/Memory_Prefault.h"

#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <system_error>
#include <thread>

namespace platform {

Memory_Prefault::Memory_Prefault(void* begin, std::size_t length) : state_(std::make_shared<State>()) {
  const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const std::uintptr_t start = (reinterpret_cast<std::uintptr_t>(begin) + page - 1) / page * page;
  const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(begin) + length) / page * page;
  if (!begin || end <= start) {
    state_->done = true;
    return;
  }
  // The thread holds only the shared state; it ends by itself once stopped.
  try {
    std::thread([state = state_, start, end] {
      // Only spare processors: the writer, woken, never waits for this thread.
      sched_param idle{};
      ::pthread_setschedparam(::pthread_self(), SCHED_IDLE, &idle);
      for (std::uintptr_t at = start; at < end && !state->stop.load(); at += kPiece) {
        // No piece ends further than kAhead past what the writer has filled (Stop() ends the wait
        // too).
        const std::size_t piece_End = at - start + std::min<std::uintptr_t>(kPiece, end - at);
        // The writer wakes this thread only once it has written what the wait is for, not for
        // each of its many small writes: the wanted mark goes up before written is read again.
        if (piece_End > kAhead) state->wanted = piece_End - kAhead;
        for (std::size_t written = state->written.load();
             !state->stop.load() && piece_End > written && piece_End - written > kAhead;
             written = state->written.load())
          state->written.wait(written);
        if (state->stop.load()) break;
        if (::madvise(reinterpret_cast<void*>(at), std::min<std::uintptr_t>(kPiece, end - at), MADV_POPULATE_WRITE) != 0)
          break;
        state->mapped = std::min<std::uintptr_t>(at + kPiece, end) - start;
      }
      state->done = true;
      state->done.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    state_->done = true;  // no thread to be had: the writer takes the faults itself
  }
}

Memory_Prefault::~Memory_Prefault() { Stop(); }

void Memory_Prefault::Stop() {
  state_->stop = true;
  state_->written = SIZE_MAX;
  state_->written.notify_all();
}

void Memory_Prefault::Written(std::size_t bytes) {
  if (bytes <= state_->written.load()) return;
  state_->written = bytes;
  if (bytes >= state_->wanted.load()) state_->written.notify_all();
}

std::size_t Memory_Prefault::Mapped() const { return state_->mapped.load(); }

void Memory_Prefault::Wait() const { state_->done.wait(false); }

}  // namespace platform
