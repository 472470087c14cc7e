#include "platform/Heap_Trim.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <fcntl.h>
#include <sys/auxv.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <utility>

namespace platform {

void Return_Free_Heap() {
#if defined(__GLIBC__)
  ::malloc_trim(0);
#endif
}

std::vector<std::pair<std::uintptr_t, std::uintptr_t>> Read_Only_Pages_Of(std::uintptr_t bias, const ElfW(Phdr) * headers,
                                                                          int count, bool text_Relocations,
                                                                          std::size_t page) {
  std::vector<std::pair<std::uintptr_t, std::uintptr_t>> ranges;
  if (text_Relocations || page == 0) return ranges;
  auto down = [page](std::uintptr_t at) { return at / page * page; };
  auto up = [page](std::uintptr_t at) { return (at + page - 1) / page * page; };
  for (int i = 0; i < count; ++i) {
    const ElfW(Phdr)& h = headers[i];
    if (h.p_type != PT_LOAD || (h.p_flags & PF_W) || h.p_filesz == 0) continue;
    std::uintptr_t start = down(bias + h.p_vaddr), end = up(bias + h.p_vaddr + h.p_filesz);
    for (int j = 0; j < count; ++j) {
      const ElfW(Phdr)& w = headers[j];
      if (w.p_type != PT_LOAD || !(w.p_flags & PF_W) || w.p_memsz == 0) continue;
      const std::uintptr_t w_Start = down(bias + w.p_vaddr), w_End = up(bias + w.p_vaddr + w.p_memsz);
      if (w_Start >= end || w_End <= start) continue;
      if (w_Start <= start) start = std::min(end, w_End);  // it covers the first pages
      else end = w_Start;                                  // it begins inside, or at the last page
    }
    if (start < end) ranges.emplace_back(start, end);
  }
  return ranges;
}

namespace {

// Whether the page map (open at `pagemap`) holds a page of the process's own in [start, end): a
// present page that is not the file's.
bool Holds_Own_Page(int pagemap, std::uintptr_t start, std::uintptr_t end, std::size_t page) {
  constexpr std::uint64_t kPresent = std::uint64_t{1} << 63, kFile_Or_Shared = std::uint64_t{1} << 61;
  std::uint64_t entries[512];
  for (std::uintptr_t at = start; at < end;) {
    const std::size_t pages = std::min<std::size_t>(std::size(entries), (end - at) / page);
    const ssize_t n = ::pread(pagemap, entries, pages * sizeof entries[0], static_cast<off_t>(at / page * sizeof entries[0]));
    if (n <= 0 || n % sizeof entries[0] != 0) return true;  // unknown: as if it did
    for (ssize_t i = 0; i < n / static_cast<ssize_t>(sizeof entries[0]); ++i)
      if ((entries[i] & kPresent) && !(entries[i] & kFile_Or_Shared)) return true;
    at += static_cast<std::size_t>(n) / sizeof entries[0] * page;
  }
  return false;
}

bool Has_Text_Relocations(const dl_phdr_info& info) {
  for (int i = 0; i < info.dlpi_phnum; ++i) {
    if (info.dlpi_phdr[i].p_type != PT_DYNAMIC) continue;
    for (auto* d = reinterpret_cast<const ElfW(Dyn)*>(info.dlpi_addr + info.dlpi_phdr[i].p_vaddr); d->d_tag != DT_NULL; ++d)
      if (d->d_tag == DT_TEXTREL || (d->d_tag == DT_FLAGS && (d->d_un.d_val & DF_TEXTREL))) return true;
  }
  return false;
}

struct Library_Walk {
  int pagemap = -1;
  std::size_t page = 4096;
  std::uintptr_t vdso = 0;
  std::size_t let_Go = 0;
};

// Runs for each loaded object with the loader's list locked: an object cannot be unloaded, and so
// its pages cannot be mapped again for something else, while its ranges are advised.
int Let_Go_Of_Library(dl_phdr_info* info, size_t, void* data) {
  auto* walk = static_cast<Library_Walk*>(data);
  const auto ranges = Read_Only_Pages_Of(info->dlpi_addr, info->dlpi_phdr, info->dlpi_phnum, Has_Text_Relocations(*info), walk->page);
  for (const auto& [start, end] : ranges)
    if (walk->vdso >= start && walk->vdso < end) return 0;  // the kernel's own page, no file's
  for (const auto& [start, end] : ranges) {
    if (Holds_Own_Page(walk->pagemap, start, end, walk->page)) continue;
    if (::madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED) == 0) walk->let_Go += end - start;
  }
  return 0;
}

}  // namespace

std::size_t Return_Unwritten_Library_Pages() {
  Library_Walk walk;
  walk.pagemap = ::open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
  if (walk.pagemap < 0) return 0;
  walk.page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  walk.vdso = static_cast<std::uintptr_t>(::getauxval(AT_SYSINFO_EHDR));
  ::dl_iterate_phdr(Let_Go_Of_Library, &walk);
  ::close(walk.pagemap);
  return walk.let_Go;
}

void Return_Settled_Memory() {
  Return_Free_Heap();
  Return_Unwritten_Library_Pages();
}

void Limit_Heap_Arenas() {
#if defined(__GLIBC__)
  ::mallopt(M_ARENA_MAX, 2);
#endif
}

namespace {

// Made on the main thread (by a call posted there) and never destroyed, as the main loop is not.
Settled_Heap_Trim& Main_Give_Back() {
  static Settled_Heap_Trim* trim = new Settled_Heap_Trim(&fnd::RunLoop::main());
  return *trim;
}

}  // namespace

void Request_Settled_Give_Back() {
  fnd::RunLoop::main().post([] { Main_Give_Back().Request(); });
}

bool Settled_Give_Back_Pending() { return Main_Give_Back().Pending(); }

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
