// The give-back of free heap after a busy phase: once, `delay` seconds after the last request, on
// the loop's clock; never for an owner that is gone. And the give-back of the pages of the
// program's own files: which mappings count, and that a mapped file's pages leave the process and
// read back the same, while a page the process wrote keeps what it holds; the same for the
// read-only parts of the loaded libraries, which leave the process and map back on their next use.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/Clock.h"
#include "foundation/RunLoop.h"
#include "platform/Heap_Trim.h"
#include "support/TempFolder.h"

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

TEST(Own_File_Pages, OnlyPrivateReadOnlyMappingsOfTheGivenFilesAndFolders) {
  const std::vector<std::string> own = {"/opt/airdeck.app", "/opt/bin/airdeck-child"};
  struct Case {
    const char* line;
    bool counts;
  } cases[] = {
      {"55a0f000-55a1f000 r-xp 0001c000 fe:00 1234     /opt/airdeck.app/Contents/MacOS/airdeck", true},
      {"7f0000000000-7f0000010000 r--p 00000000 fe:00 99   /opt/airdeck.app/Contents/Frameworks/libauthcore.so", true},
      {"55a0f000-55a1f000 r-xp 00000000 fe:00 77 /opt/bin/airdeck-child", true},
      // Written data, a shared mapping, a deleted file, the system's libraries, no file at all.
      {"7f0000010000-7f0000012000 rw-p 00010000 fe:00 99   /opt/airdeck.app/Contents/Frameworks/libauthcore.so", false},
      {"7f0000020000-7f0000030000 r--s 00000000 fe:00 98   /opt/airdeck.app/Contents/Resources/art.bin", false},
      {"7f0000040000-7f0000050000 r-xp 00000000 fe:00 97   /opt/airdeck.app/Contents/MacOS/airdeck (deleted)", false},
      {"7f0000060000-7f0000070000 r-xp 00000000 fe:00 96   /usr/lib/x86_64-linux-gnu/libQt6Core.so.6", false},
      {"7f0000080000-7f0000090000 r--p 00000000 00:00 0 ", false},
      {"7ffd00000000-7ffd00021000 rw-p 00000000 00:00 0                          [stack]", false},
      // A folder counts only as a whole path component; a file's name is taken whole.
      {"7f00000a0000-7f00000b0000 r-xp 00000000 fe:00 95   /opt/airdeck.app-old/Contents/MacOS/airdeck", false},
      {"7f00000c0000-7f00000d0000 r-xp 00000000 fe:00 94   /opt/bin/airdeck-child2", false},
      {"not a mapping line", false},
  };
  for (const Case& c : cases) {
    const auto ranges = platform::Read_Only_Mappings_Of(c.line, own);
    EXPECT_EQ(ranges.size(), c.counts ? 1u : 0u) << c.line;
  }
  // A path with spaces, and several lines at once, in their order.
  const auto ranges = platform::Read_Only_Mappings_Of(
      "1000-3000 r-xp 00000000 fe:00 1 /home/me/my apps/airdeck.app/Contents/MacOS/airdeck\n"
      "3000-4000 rw-p 00002000 fe:00 1 /home/me/my apps/airdeck.app/Contents/MacOS/airdeck\n"
      "5000-9000 r--p 00000000 fe:00 2 /home/me/my apps/airdeck.app/Contents/Frameworks/libwimaxapi.so\n",
      {"/home/me/my apps/airdeck.app/"});
  ASSERT_EQ(ranges.size(), 2u);
  EXPECT_EQ(ranges[0], std::make_pair(std::uintptr_t{0x1000}, std::uintptr_t{0x3000}));
  EXPECT_EQ(ranges[1], std::make_pair(std::uintptr_t{0x5000}, std::uintptr_t{0x9000}));
}

// A file of `pages` pages, written and on disk, mapped private and read-only, each page read.
struct Mapped_File {
  Mapped_File(const std::string& folder, std::size_t pages) : path(folder + "/art.bin") {
    page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    length = pages * page;
    std::string bytes(length, '\0');
    for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>(i * 13 + i / page);
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    bool written = ::write(fd, bytes.data(), length) == static_cast<ssize_t>(length) && ::fsync(fd) == 0;
    struct statfs fs {};
    on_Memory_Filesystem = ::fstatfs(fd, &fs) == 0 && fs.f_type == 0x01021994;  // tmpfs
    void* at = written ? ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, 0) : MAP_FAILED;
    ::close(fd);
    if (at == MAP_FAILED) return;
    base = static_cast<const unsigned char*>(at);
    for (std::size_t i = 0; i < length; i += page) sum += base[i];
  }
  ~Mapped_File() {
    if (base) ::munmap(const_cast<unsigned char*>(base), length);
  }
  // The mapping's resident kilobytes, from the process's own account.
  long Resident_Kb() const {
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool ours = false;
    while (std::getline(smaps, line)) {
      // A mapping's first line starts with its range in lower-case hexadecimal; its fields' lines
      // with a capitalised name.
      unsigned long start = 0;
      const bool range_Line = !line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) &&
                              !std::isupper(static_cast<unsigned char>(line[0]));
      if (range_Line && std::sscanf(line.c_str(), "%lx-", &start) == 1)
        ours = start == reinterpret_cast<std::uintptr_t>(base);
      long kb = 0;
      if (ours && std::sscanf(line.c_str(), "Rss: %ld kB", &kb) == 1) return kb;
    }
    return -1;
  }
  bool Same_Bytes() const {
    for (std::size_t i = 0; i < length; ++i)
      if (base[i] != static_cast<unsigned char>(i * 13 + i / page)) return false;
    return true;
  }
  std::string path;
  std::size_t page = 4096, length = 0;
  const unsigned char* base = nullptr;
  bool on_Memory_Filesystem = false;
  unsigned sum = 0;
};

std::string Test_Folder_Base() {
  const char* build = std::getenv("AIRDECK_TEST_BINARY_DIR");
  return build && *build ? std::string(build) + "/test-roots" : std::string();
}

TEST(Own_File_Pages, AMappedFilesPagesLeaveTheProcessAndReadBackTheSame) {
  testsupport::TempFolder folder("file-pages", Test_Folder_Base());
  Mapped_File file(folder.path(), 64);
  ASSERT_NE(file.base, nullptr);
  if (file.on_Memory_Filesystem) GTEST_SKIP() << "the test folder is in memory (tmpfs): its pages have nowhere to go";
  const long before = file.Resident_Kb();
  ASSERT_EQ(before, static_cast<long>(file.length / 1024));
  // Another folder's files are left alone.
  EXPECT_EQ(platform::Return_File_Pages({folder.path() + "-other"}), 0u);
  EXPECT_EQ(file.Resident_Kb(), before);
  const std::size_t advised = platform::Return_File_Pages({folder.path()});
  if (advised == 0) GTEST_SKIP() << "this kernel takes no page-out advice (before Linux 5.4)";
  EXPECT_EQ(advised, file.length);
  EXPECT_LT(file.Resident_Kb(), before);
  EXPECT_TRUE(file.Same_Bytes());
}

TEST(Own_File_Pages, APageTheProcessWroteKeepsWhatItHolds) {
  // As a debugger's breakpoint does in code: the page is made writable, written and made read-only
  // again, so the mapping still reads "r--p" while the page is the process's own copy.
  testsupport::TempFolder folder("file-pages", Test_Folder_Base());
  Mapped_File file(folder.path(), 8);
  ASSERT_NE(file.base, nullptr);
  auto* page = const_cast<unsigned char*>(file.base + 3 * file.page);
  ASSERT_EQ(::mprotect(page, file.page, PROT_READ | PROT_WRITE), 0);
  page[17] = 0xCC;
  ASSERT_EQ(::mprotect(page, file.page, PROT_READ), 0);
  platform::Return_File_Pages({folder.path()});
  EXPECT_EQ(page[17], 0xCC);
  EXPECT_EQ(file.base[3 * file.page + 18], static_cast<unsigned char>((3 * file.page + 18) * 13 + 3));
  EXPECT_EQ(file.base[2 * file.page + 17], static_cast<unsigned char>((2 * file.page + 17) * 13 + 2));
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
