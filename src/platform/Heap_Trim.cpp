#include "platform/Heap_Trim.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <utility>

namespace platform {

void Return_Free_Heap() {
#if defined(__GLIBC__)
  ::malloc_trim(0);
#endif
}

void Limit_Heap_Arenas() {
#if defined(__GLIBC__)
  ::mallopt(M_ARENA_MAX, 2);
#endif
}

Settled_Heap_Trim::Settled_Heap_Trim(fnd::RunLoop* loop, double delay, std::function<void()> trim)
    : mLoop(loop ? loop : &fnd::RunLoop::main()), mDelay(delay), mTrim(std::move(trim)) {}

Settled_Heap_Trim::~Settled_Heap_Trim() {
  if (mTimer) mTimer->invalidate();
}

void Settled_Heap_Trim::Request() {
  if (mTimer) mTimer->invalidate();
  mTimer = mLoop->performAfterDelay(mDelay, [this] {
    mTimer.reset();
    if (mTrim) mTrim();
  });
}

bool Settled_Heap_Trim::Pending() const { return mTimer != nullptr; }

}  // namespace platform
