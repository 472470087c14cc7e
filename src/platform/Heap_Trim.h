#pragma once
// Heap_Trim: gives the memory the C library's allocator holds free back to the system once a busy
// phase is over. A launch or a connect builds much that it frees again at its end (decoded files,
// certificates, parse trees, the buffers of threads that came and went); the allocator keeps those
// pages for the next allocations, and a program that then sits idle for hours keeps them resident
// for nothing. The give-back runs a while after the last request, when the phase's follow-up is
// over too, and only once for requests that come close together. What is still in use is never
// touched; the next allocations are served as before.

#include <functional>
#include <memory>

#include "foundation/RunLoop.h"

namespace platform {

// Gives back what the allocator holds free now, in every arena; a no-op where the C library has no
// such call.
void Return_Free_Heap();

// Lets the allocator serve every thread from two arenas. It gives each thread that allocates an
// arena of its own otherwise (up to eight a core), each with free pages of its own that stay
// resident; this program's threads (Qt's, the devices', the simulated servers' workers, the
// transfers) mostly wait and seldom allocate at the same moment. Called first thing in main, before
// any thread starts; a no-op where the C library has no such setting.
void Limit_Heap_Arenas();

class Settled_Heap_Trim {
 public:
  // Gives back `delay` seconds after the last Request() on `loop` (RunLoop::main() when null),
  // through `trim` (Return_Free_Heap unless a test counts).
  explicit Settled_Heap_Trim(fnd::RunLoop* loop = nullptr, double delay = kDelay,
                             std::function<void()> trim = Return_Free_Heap);
  ~Settled_Heap_Trim();
  Settled_Heap_Trim(const Settled_Heap_Trim&) = delete;
  Settled_Heap_Trim& operator=(const Settled_Heap_Trim&) = delete;

  // A busy phase has ended: the give-back comes `delay` seconds from now, and one waiting moves there.
  void Request();
  bool Pending() const;

  // Long enough for what follows a connect (the status checks, the first uploads) to end first.
  static constexpr double kDelay = 10.0;

 private:
  fnd::RunLoop* mLoop;
  double mDelay;
  std::function<void()> mTrim;
  std::shared_ptr<fnd::Timer> mTimer;
};

}  // namespace platform
