// Mapping in a buffer's pages ahead of its writer: the pages are in place afterwards, the bytes
// already there are left as they are, and a stopped or empty range ends the work at once.
#include "platform/Memory_Prefault.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// An anonymous mapping of `pages` pages, none of them touched yet.
struct Fresh_Mapping {
  explicit Fresh_Mapping(std::size_t pages)
      : page(static_cast<std::size_t>(::sysconf(_SC_PAGESIZE))), length(pages * page),
        base(static_cast<std::uint8_t*>(::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0))) {}
  ~Fresh_Mapping() {
    if (base != MAP_FAILED) ::munmap(base, length);
  }
  // How many of the pages in [first, first + count) are resident.
  std::size_t Resident(std::size_t first, std::size_t count) const {
    std::vector<unsigned char> residency(count);
    if (::mincore(base + first * page, count * page, residency.data()) != 0) return 0;
    std::size_t in = 0;
    for (unsigned char r : residency) in += r & 1;
    return in;
  }
  std::size_t page, length;
  std::uint8_t* base;
};

}  // namespace

TEST(Memory_Prefault, MapsInThePagesAndLeavesTheBytesAlone) {
  constexpr std::size_t kPages = 3 * (platform::Memory_Prefault::kPiece / 4096) + 7;  // more than one piece
  Fresh_Mapping buffer(kPages);
  ASSERT_NE(MAP_FAILED, static_cast<void*>(buffer.base));
  // The start of the buffer already holds bytes (a resumed body); the prefault starts in the
  // middle of a page, as a vector's data does.
  const std::size_t written = 5 * buffer.page + 123;
  for (std::size_t i = 0; i < written; ++i) buffer.base[i] = static_cast<std::uint8_t>(i * 7 + 1);
  ASSERT_EQ(0u, buffer.Resident(6, kPages - 6));
  {
    platform::Memory_Prefault prefault(buffer.base + written, buffer.length - written);
    prefault.Wait();
  }
  const std::size_t resident = buffer.Resident(0, kPages);
  if (resident == 6) GTEST_SKIP() << "this kernel does not map pages in on request (before Linux 5.14)";
  EXPECT_EQ(kPages, resident);
  for (std::size_t i = 0; i < written; ++i) ASSERT_EQ(static_cast<std::uint8_t>(i * 7 + 1), buffer.base[i]) << i;
  for (std::size_t i = written; i < buffer.length; i += 997) ASSERT_EQ(0, buffer.base[i]) << i;
}

TEST(Memory_Prefault, StoppedOrEmptyRangesEndAtOnce) {
  Fresh_Mapping buffer(64 * (platform::Memory_Prefault::kPiece / 4096));
  ASSERT_NE(MAP_FAILED, static_cast<void*>(buffer.base));
  struct Case {
    const char* name;
    void* begin;
    std::size_t length;
    bool stop;
  } cases[] = {
      {"null", nullptr, 1 << 20, false},
      {"empty", buffer.base, 0, false},
      {"less than a page, inside one", buffer.base + 10, 100, false},
      {"stopped at once", buffer.base, buffer.length, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::Memory_Prefault prefault(c.begin, c.length);
    if (c.stop) prefault.Stop();
    prefault.Wait();
  }
  // Stopped before its first piece or at the next one: most of the 64 pieces stay out.
  EXPECT_LT(buffer.Resident(0, buffer.length / buffer.page), buffer.length / buffer.page / 2);
}

// A range far larger than what has been written (a buffer sized for what a peer announced) is
// mapped in only up to kAhead past the writer's report, and goes on as the writer reports more.
TEST(Memory_Prefault, StaysWithinItsLeadOfTheWriter) {
  constexpr std::size_t kPiece = platform::Memory_Prefault::kPiece;
  constexpr std::size_t kAhead = platform::Memory_Prefault::kAhead;
  Fresh_Mapping buffer(64 * (kPiece / 4096));
  ASSERT_NE(MAP_FAILED, static_cast<void*>(buffer.base));
  platform::Memory_Prefault prefault(buffer.base, buffer.length);
  auto reaches = [&](std::size_t bytes) {
    // The thread runs only on spare processors: it is given time, not a deadline.
    while (prefault.Mapped() < bytes) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  reaches(kAhead);
  if (buffer.Resident(0, kAhead / buffer.page) == 0) GTEST_SKIP() << "this kernel does not map pages in on request";
  prefault.Written(kPiece + 5);  // within a piece: the lead counts from the bytes reported
  reaches(kAhead + kPiece);
  prefault.Stop();
  prefault.Wait();
  EXPECT_EQ(prefault.Mapped(), kAhead + kPiece);
  EXPECT_EQ(buffer.Resident(0, buffer.length / buffer.page), (kAhead + kPiece) / buffer.page);
}

// A writer filling the buffer in small steps, as a download's records come, reports each of them;
// the thread, woken only when a report lets it go on, keeps up to the end of the range (its last
// piece shorter than the others).
TEST(Memory_Prefault, FollowsAWriterReportingSmallStepsToTheEnd) {
  constexpr std::size_t kPiece = platform::Memory_Prefault::kPiece;
  constexpr std::size_t kAhead = platform::Memory_Prefault::kAhead;
  const std::size_t pages = (kAhead + 3 * kPiece) / 4096 + 9;
  Fresh_Mapping buffer(pages);
  ASSERT_NE(MAP_FAILED, static_cast<void*>(buffer.base));
  platform::Memory_Prefault prefault(buffer.base, buffer.length);
  constexpr std::size_t kStep = 16 * 1024 + 29;
  for (std::size_t at = 0; at < buffer.length; at += kStep) {
    const std::size_t step = std::min(kStep, buffer.length - at);
    std::memset(buffer.base + at, 0x5A, step);
    prefault.Written(at + step);
  }
  prefault.Wait();
  if (prefault.Mapped() == 0) GTEST_SKIP() << "this kernel does not map pages in on request";
  EXPECT_EQ(prefault.Mapped(), buffer.length);
  for (std::size_t i = 0; i < buffer.length; i += 4093) ASSERT_EQ(0x5A, buffer.base[i]) << i;
}
