// The give-back of free heap after a busy phase: once, `delay` seconds after the last request, on
// the loop's clock; never for an owner that is gone. And the give-back of the read-only parts of
// the loaded libraries and of the program itself: which parts count, that they leave the process
// and map back the same on their next use, and that a part with a page the process wrote is left
// whole.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/Clock.h"
#include "foundation/RunLoop.h"
#include "platform/Heap_Trim.h"

namespace {

struct Step {
  double at;      // virtual seconds since the start
  bool request;   // a request at that time, else only a look
  int trims;      // give-backs seen by then (after the request, if any)
  bool pending;   // one still to come
};

TEST(Settled_Heap_Trim, GivesBackOnceAfterTheLastRequestHasSettled) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"one request", {{0, true, 0, true}, {9.9, false, 0, true}, {10, false, 1, false}, {60, false, 1, false}}},
      {"requests close together give back once, after the last",
       {{0, true, 0, true},
        {4, true, 0, true},
        {8, true, 0, true},
        {10, false, 0, true},
        {17.9, false, 0, true},
        {18, false, 1, false},
        {60, false, 1, false}}},
      {"a request after a give-back gives back again",
       {{0, true, 0, true}, {10, false, 1, false}, {12, true, 1, true}, {21.9, false, 1, true}, {22, false, 2, false}}},
      {"no request, no give-back", {{0, false, 0, false}, {60, false, 0, false}}},
  };
  for (const Case& c : cases) {
    std::shared_ptr<fnd::ManualClock> clock = fnd::ManualClock::make();
    fnd::RunLoop loop{clock};
    int trims = 0;
    platform::Settled_Heap_Trim trim(&loop, 10.0, [&] { ++trims; });
    double now = 0;
    for (const Step& s : c.steps) {
      clock->advance(s.at - now);
      now = s.at;
      if (s.request) trim.Request();
      EXPECT_EQ(trims, s.trims) << c.name << " at " << s.at;
      EXPECT_EQ(trim.Pending(), s.pending) << c.name << " at " << s.at;
    }
  }
}

TEST(Settled_Heap_Trim, AnOwnerGoneBeforeTheTimeGivesNothingBack) {
  std::shared_ptr<fnd::ManualClock> clock = fnd::ManualClock::make();
  fnd::RunLoop loop{clock};
  int trims = 0;
  {
    platform::Settled_Heap_Trim trim(&loop, 10.0, [&] { ++trims; });
    trim.Request();
    clock->advance(5);
  }
  clock->advance(30);
  EXPECT_EQ(trims, 0);
}

TEST(Settled_Heap_Trim, TheRealGiveBackLeavesWhatIsInUseAlone) {
  // Much freed, a little kept: what is kept reads back the same after the give-back.
  std::vector<std::unique_ptr<std::vector<int>>> blocks;
  for (int i = 0; i < 2000; ++i) blocks.push_back(std::make_unique<std::vector<int>>(256, i));
  for (int i = 0; i < 2000; ++i)
    if (i % 100 != 0) blocks[i].reset();
  platform::Return_Free_Heap();
  for (int i = 0; i < 2000; i += 100) {
    ASSERT_TRUE(blocks[i]);
    EXPECT_EQ((*blocks[i])[255], i);
  }
}

// Program headers as a linker writes them.
ElfW(Phdr) Segment(ElfW(Word) type, ElfW(Word) flags, ElfW(Addr) vaddr, ElfW(Xword) filesz, ElfW(Xword) memsz) {
  ElfW(Phdr) h{};
  h.p_type = type;
  h.p_flags = flags;
  h.p_vaddr = vaddr;
  h.p_filesz = filesz;
  h.p_memsz = memsz;
  return h;
}

TEST(Library_Pages, OnlyTheReadOnlyPartsOfTheFileCount) {
  using Ranges = std::vector<std::pair<std::uintptr_t, std::uintptr_t>>;
  struct Case {
    const char* name;
    std::vector<ElfW(Phdr)> headers;
    bool text_Relocations;
    Ranges expected;  // at a load address of 0x10000
  } cases[] = {
      {"headers and constants, code, constants, data: the three read-only parts, each to its last page",
       {Segment(PT_LOAD, PF_R, 0, 0x5a8, 0x5a8), Segment(PT_LOAD, PF_R | PF_X, 0x1000, 0x2345, 0x2345),
        Segment(PT_LOAD, PF_R, 0x4000, 0x800, 0x800), Segment(PT_LOAD, PF_R | PF_W, 0x5de8, 0x300, 0x1000),
        Segment(PT_DYNAMIC, PF_R | PF_W, 0x5e00, 0x200, 0x200), Segment(PT_GNU_RELRO, PF_R, 0x5de8, 0x218, 0x218),
        Segment(PT_NOTE, PF_R, 0x300, 0x40, 0x40)},
       false,
       {{0x10000, 0x11000}, {0x11000, 0x14000}, {0x14000, 0x15000}}},
      {"a writable part that starts in a read-only part's last page takes that page",
       {Segment(PT_LOAD, PF_R | PF_X, 0, 0x2800, 0x2800), Segment(PT_LOAD, PF_R | PF_W, 0x2c00, 0x100, 0x100)},
       false,
       {{0x10000, 0x12000}}},
      {"a writable part that ends in a read-only part's first page takes that page",
       {Segment(PT_LOAD, PF_R | PF_W, 0, 0x1100, 0x1100), Segment(PT_LOAD, PF_R, 0x1200, 0x2000, 0x2000)},
       false,
       {{0x12000, 0x14000}}},
      {"a read-only part within a writable part's pages has none left",
       {Segment(PT_LOAD, PF_R | PF_W, 0, 0x3000, 0x3000), Segment(PT_LOAD, PF_R, 0x1000, 0x800, 0x800)},
       false,
       {}},
      {"a part with no bytes in the file", {Segment(PT_LOAD, PF_R, 0x1000, 0, 0x1000)}, false, {}},
      {"code that the loader relocates in place", {Segment(PT_LOAD, PF_R | PF_X, 0, 0x2000, 0x2000)}, true, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::Read_Only_Pages_Of(0x10000, c.headers.data(), static_cast<int>(c.headers.size()),
                                           c.text_Relocations, 0x1000),
              c.expected)
        << c.name;
}

// Constant data of this program's own file, 256 kB of it, in the part its loader maps read-only:
// the kernel maps a fault's neighbours within 64 kB, and the pages looked at lie further than that
// from anything else the test touches.
constexpr std::size_t kConstant_Bytes = 1 << 18;
struct Constants {
  unsigned char bytes[kConstant_Bytes];
};
constexpr unsigned char Constant_Byte(std::size_t i) { return static_cast<unsigned char>(i * 7 + i / 4096 + 1); }
constexpr Constants Make_Constants() {
  Constants c{};
  for (std::size_t page = 0; page < kConstant_Bytes / 4096; ++page)
    for (std::size_t i = page * 4096; i < (page + 1) * 4096; ++i) c.bytes[i] = Constant_Byte(i);
  return c;
}
alignas(65536) constexpr Constants kConstants = Make_Constants();

unsigned char Constant_At(std::size_t i) { return static_cast<const volatile unsigned char*>(kConstants.bytes)[i]; }

// Whether the page at `at` is mapped in the process, from its page map; -1 when that cannot be read.
int Mapped(const void* at) {
  int fd = ::open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  std::uint64_t entry = 0;
  const ssize_t n = ::pread(fd, &entry, sizeof entry, static_cast<off_t>(reinterpret_cast<std::uintptr_t>(at) / page * sizeof entry));
  ::close(fd);
  if (n != static_cast<ssize_t>(sizeof entry)) return -1;
  return (entry >> 63) & 1 ? 1 : 0;
}

TEST(Library_Pages, TheLoadedConstantsLeaveTheProcessAndReadBackTheSame) {
  const std::size_t middle = kConstant_Bytes / 2;
  (void)Constant_At(middle);
  if (Mapped(kConstants.bytes + middle) < 0) GTEST_SKIP() << "this process cannot read its page map";
  ASSERT_EQ(Mapped(kConstants.bytes + middle), 1);
  EXPECT_GT(platform::Return_Unwritten_Library_Pages(), kConstant_Bytes);
  EXPECT_EQ(Mapped(kConstants.bytes + middle), 0);
  // Everything reads as it did, the code that runs as well as the constants.
  std::size_t differing = 0;
  for (std::size_t i = 0; i < kConstant_Bytes; ++i)
    if (Constant_At(i) != Constant_Byte(i)) ++differing;
  EXPECT_EQ(differing, 0u);
  EXPECT_EQ(Mapped(kConstants.bytes + middle), 1);
}

TEST(Library_Pages, APartWithAPageTheProcessWroteIsLeftWhole) {
  // A breakpoint's way into read-only pages: made writable, written, made read-only again.
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::size_t middle = kConstant_Bytes / 2 / page * page, other = middle + 16 * page;
  auto* written = const_cast<unsigned char*>(kConstants.bytes + middle);
  (void)Constant_At(other);
  if (Mapped(kConstants.bytes + other) < 0) GTEST_SKIP() << "this process cannot read its page map";
  ASSERT_EQ(::mprotect(written, page, PROT_READ | PROT_WRITE), 0);
  written[5] = 0xCC;
  ASSERT_EQ(::mprotect(written, page, PROT_READ), 0);
  platform::Return_Unwritten_Library_Pages();
  EXPECT_EQ(Constant_At(middle + 5), 0xCC);
  EXPECT_EQ(Mapped(kConstants.bytes + other), 1) << "the part with the written page was let go of";
  // What letting go of it would have done: the file's byte again, the written one lost. The
  // process's copy goes, so that the part counts as the file's for the other cases.
  ASSERT_EQ(::madvise(written, page, MADV_DONTNEED), 0);
  EXPECT_EQ(Constant_At(middle + 5), Constant_Byte(middle + 5));
}

}  // namespace
