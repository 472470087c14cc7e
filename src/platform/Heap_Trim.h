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
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/RunLoop.h"

namespace platform {

// Gives back what the allocator holds free now, in every arena; a no-op where the C library has no
// such call.
void Return_Free_Heap();

// Gives back the pages of the program's own files that it maps read-only: the code and constant
// data of its executable and of the libraries in its bundle. A launch and a connect run much of
// that code once (the skin's loading, the windows' making, the network entry), and a program that
// then idles keeps it resident although only its idle path runs again. The kernel reclaims those
// pages (one that another process maps as well stays where it is), and whatever runs next reads
// its own back in. A page the process has written (its relocated data, a debugger's breakpoint)
// is its own copy, no longer the file's, and keeps what it holds. A no-op where the kernel takes
// no such advice.
void Return_Own_File_Pages();

// The same for the given files: each a file, or a folder whose files all count. Answers how many
// bytes of mappings the kernel took the advice for.
std::size_t Return_File_Pages(const std::vector<std::string>& files_And_Folders);

// The mappings of a /proc/<pid>/maps text that are private and read-only and whose file is one of
// those given or lies in one of the folders given, as [start, end) each. A file the system has
// deleted or replaced since it was mapped ("(deleted)") is left out.
std::vector<std::pair<std::uintptr_t, std::uintptr_t>> Read_Only_Mappings_Of(
    std::string_view maps, const std::vector<std::string>& files_And_Folders);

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

// What a settled busy phase gives back: the allocator's free heap, the program's own file pages,
// and its hold on the unwritten pages of the libraries it has loaded.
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
