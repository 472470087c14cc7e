#include "platform/Heap_Trim.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <system_error>
#include <utility>

#include "foundation/Bundle.h"
#include "foundation/Files.h"

namespace platform {

void Return_Free_Heap() {
#if defined(__GLIBC__)
  ::malloc_trim(0);
#endif
}

namespace {

// The fields of a maps line: "start-end perms offset device inode   path" (the path may hold
// spaces; an unnamed mapping has none).
struct Maps_Line {
  std::uintptr_t start = 0, end = 0;
  std::string_view perms, path;
};

bool Parse_Maps_Line(std::string_view line, Maps_Line* out) {
  auto next_Field = [&line]() {
    std::size_t begin = line.find_first_not_of(' ');
    if (begin == std::string_view::npos) return std::string_view();
    line.remove_prefix(begin);
    std::size_t end = line.find(' ');
    std::string_view field = line.substr(0, end);
    line.remove_prefix(end == std::string_view::npos ? line.size() : end);
    return field;
  };
  std::string_view range = next_Field(), perms = next_Field();
  if (next_Field().empty() || next_Field().empty() || next_Field().empty()) return false;  // offset, device, inode
  std::size_t dash = range.find('-');
  if (dash == std::string_view::npos || perms.size() < 4) return false;
  auto hex = [](std::string_view digits, std::uintptr_t* value) {
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), *value, 16);
    return error == std::errc() && end == digits.data() + digits.size() && !digits.empty();
  };
  if (!hex(range.substr(0, dash), &out->start) || !hex(range.substr(dash + 1), &out->end) || out->end <= out->start)
    return false;
  out->perms = perms;
  std::size_t begin = line.find_first_not_of(' ');
  out->path = begin == std::string_view::npos ? std::string_view() : line.substr(begin);
  return true;
}

bool Is_Given(std::string_view path, const std::vector<std::string>& files_And_Folders) {
  for (const std::string& given : files_And_Folders) {
    if (given.empty()) continue;
    std::string_view folder(given);
    while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
    if (path == folder) return true;
    if (path.size() > folder.size() && path.substr(0, folder.size()) == folder &&
        (folder.back() == '/' || path[folder.size()] == '/'))
      return true;
  }
  return false;
}

#if !defined(MADV_PAGEOUT)
constexpr int MADV_PAGEOUT = 21;
#endif

}  // namespace

std::vector<std::pair<std::uintptr_t, std::uintptr_t>> Read_Only_Mappings_Of(
    std::string_view maps, const std::vector<std::string>& files_And_Folders) {
  constexpr std::string_view kDeleted = " (deleted)";
  std::vector<std::pair<std::uintptr_t, std::uintptr_t>> ranges;
  while (!maps.empty()) {
    std::size_t end = maps.find('\n');
    std::string_view line = maps.substr(0, end);
    maps.remove_prefix(end == std::string_view::npos ? maps.size() : end + 1);
    Maps_Line m;
    if (!Parse_Maps_Line(line, &m)) continue;
    if (m.perms[0] != 'r' || m.perms[1] != '-' || m.perms[3] != 'p') continue;
    if (m.path.empty() || m.path.front() != '/') continue;
    if (m.path.size() >= kDeleted.size() && m.path.substr(m.path.size() - kDeleted.size()) == kDeleted) continue;
    if (Is_Given(m.path, files_And_Folders)) ranges.emplace_back(m.start, m.end);
  }
  return ranges;
}

std::size_t Return_File_Pages(const std::vector<std::string>& files_And_Folders) {
  fnd::Bytes maps;
  if (!fnd::files::readFile("/proc/self/maps", maps)) return 0;
  std::size_t advised = 0;
  const std::string_view text(reinterpret_cast<const char*>(maps.data()), maps.size());
  for (const auto& [start, end] : Read_Only_Mappings_Of(text, files_And_Folders)) {
    if (::madvise(reinterpret_cast<void*>(start), end - start, MADV_PAGEOUT) == 0) {
      advised += end - start;
    } else if (errno == EINVAL) {
      break;  // a kernel without the advice (before Linux 5.4)
    }
  }
  return advised;
}

void Return_Own_File_Pages() {
  std::vector<std::string> own;
  char executable[4096];
  const ssize_t n = ::readlink("/proc/self/exe", executable, sizeof executable - 1);
  if (n > 0) own.emplace_back(executable, static_cast<std::size_t>(n));
  // The bundle's folder (for a program outside one, the folder of its executable), never the root.
  if (std::shared_ptr<fnd::Bundle> bundle = fnd::Bundle::mainBundle();
      bundle && !bundle->bundlePath().empty() && bundle->bundlePath() != "/")
    own.push_back(bundle->bundlePath());
  if (!own.empty()) Return_File_Pages(own);
}

void Return_Settled_Memory() {
  Return_Free_Heap();
  Return_Own_File_Pages();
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
