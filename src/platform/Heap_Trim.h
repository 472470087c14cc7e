#pragma once
// Heap_Trim: gives the memory the C library's allocator holds free back to the system once a busy
// phase is over. A launch or a connect builds much that it frees again at its end (decoded files,
// certificates, parse trees, the buffers of threads that came and went); the allocator keeps those
// pages for the next allocations, and a program that then sits idle for hours keeps them resident
// for nothing; so does the code that the phase ran once. The give-back runs a while after the last
// request, when the phase's follow-up is over too, and only once for requests that come close
// together. What is still in use is never touched; the next allocations are served as before.

#include <link.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "foundation/RunLoop.h"

namespace platform {

// Gives back what the allocator holds free now, in every arena; a no-op where the C library has no
// such call.
void Return_Free_Heap();

// Lets go of the process's hold on the pages of the code and constant data of every library it
// has loaded, the system's (the crypto library's, Qt's) as well as its own: the launch and a
// connect fault in much of those that the idle program never runs again, and the kernel maps each
// fault's neighbours too when they are in memory already, as they are for a library that other
// processes use. The pages stay in the system's page cache, shared with every other process that
// maps them, and what runs next maps its own back from there without reading the disk. Only the
// parts that the loader maps read-only from the file count; a part with a page the process has
// written (a debugger's breakpoint, a copy of its own) is left whole, as is a library whose code
// the loader relocates in place. Answers how many bytes of mappings were let go; nothing where the
// process cannot read its own page map.
std::size_t Return_Unwritten_Library_Pages();

// The page ranges [start, end) of a loaded object's segments (`bias` its load address, `count`
// program headers at `headers`) that the loader maps read-only from its file: each loadable
// segment without write permission, as far as its file's bytes reach, less any page that a
// writable segment shares. None for an object with text relocations.
std::vector<std::pair<std::uintptr_t, std::uintptr_t>> Read_Only_Pages_Of(std::uintptr_t bias, const ElfW(Phdr) * headers,
                                                                          int count, bool text_Relocations,
                                                                          std::size_t page);

// What a settled busy phase gives back: the allocator's free heap and the process's hold on the
// unwritten pages of everything it has loaded (its executable and its bundle's libraries among
// them). The pages stay in the page cache: what the idle path runs next maps back from there, and
// the kernel reclaims them itself when memory is short.
void Return_Settled_Memory();

// Lets the allocator serve every thread from two arenas. It gives each thread that allocates an
// arena of its own otherwise (up to eight a core), each with free pages of its own that stay
// resident; this program's threads (Qt's, the devices', the simulated servers' workers, the
// transfers) mostly wait and seldom allocate at the same moment. Called first thing in main, before
// any thread starts; a no-op where the C library has no such setting.
void Limit_Heap_Arenas();

// Asks, from any thread, for the settled give-back on the main thread's loop: kDelay seconds after
// the last such request, once. For the end of a busy phase that has no owner of its own to wait for
// it (the transfers' library closed after an update check or an upload).
void Request_Settled_Give_Back();
// Whether one is waiting; on the main thread.
bool Settled_Give_Back_Pending();

class Settled_Heap_Trim {
 public:
  // Gives back `delay` seconds after the last Request() on `loop` (RunLoop::main() when null),
  // through `trim` (Return_Settled_Memory unless a test counts).
  explicit Settled_Heap_Trim(fnd::RunLoop* loop = nullptr, double delay = kDelay,
                             std::function<void()> trim = Return_Settled_Memory);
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
