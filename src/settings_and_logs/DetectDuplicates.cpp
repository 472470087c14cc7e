#include "settings_and_logs/DetectDuplicates.h"

#include <fmt/format.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include "controller_api/Controller_Services.h"
#include "foundation/Files.h"
#include "foundation/Strings.h"
#include "platform/Paths.h"
#include "settings_and_logs/Main_Bundle_Info.h"

namespace sal {
namespace {

// The start time (field 22 of /proc/<pid>/stat), or nullopt.
std::optional<unsigned long long> Start_Time(long pid) {
  fnd::Bytes bytes;
  if (!fnd::files::readFile("/proc/" + std::to_string(pid) + "/stat", bytes, 8192)) return std::nullopt;
  std::string stat = fnd::stringOf(bytes);
  // The name field may hold blanks and parentheses: count fields after its last ')'.
  size_t close = stat.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  size_t at = close + 1;
  // After ')' come field 3 (state) onwards; the start time is field 22, the 20th of those.
  for (int field = 3; field < 22; ++field) {
    at = stat.find(' ', at + 1);
    if (at == std::string::npos) return std::nullopt;
  }
  return std::strtoull(stat.c_str() + at + 1, nullptr, 10);
}

// The registered name's scope: this user and this run root (AIRDECK_ROOT). Copies of other users,
// or below another root, are other installations and never hold this one's name.
std::string Port_Scope() {
  // FNV-1a over the root: the name stays short enough for the abstract namespace.
  std::uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : platform::Paths::root()) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return fmt::format("{}.{:012x}", ::getuid(), hash & 0xFFFFFFFFFFFFull);
}

// Whether process `pid` belongs to this user (its /proc entry is owned by it).
bool Owned_By_This_User(long pid) {
  struct stat st {};
  return ::stat(("/proc/" + std::to_string(pid)).c_str(), &st) == 0 && st.st_uid == ::getuid();
}

std::mutex g_port_Mutex;
std::vector<int> g_held_Ports;  // kept open for the life of the process

}  // namespace

std::optional<std::string> DetectDuplicates::Process_Text(long pid) {
  if (pid <= 0) return std::nullopt;
  auto start = Start_Time(pid);
  if (!start) return std::nullopt;
  return std::to_string(static_cast<long>(*start & 0xFFFFFFFFull)) + ":" + std::to_string(pid);
}

std::string DetectDuplicates::This_Process_Text() { return Process_Text(::getpid()).value_or("0:" + std::to_string(::getpid())); }

std::optional<std::string> DetectDuplicates::Process_Name(long pid) {
  fnd::Bytes bytes;
  if (pid <= 0 || !fnd::files::readFile("/proc/" + std::to_string(pid) + "/comm", bytes, 256)) return std::nullopt;
  std::string name = fnd::stringOf(bytes);
  if (!name.empty() && name.back() == '\n') name.pop_back();
  return name;
}

std::optional<std::string> DetectDuplicates::Marker_Path() {
  auto executable = Main_Bundle_Info_String("CFBundleExecutable");
  auto unique = Main_Bundle_Info_String("ZV_UniqueFilename");
  auto base = platform::Paths::searchPath(platform::SearchPathDirectory::ApplicationSupport, platform::Domain::Local);
  if (!executable || !unique || !base) return std::nullopt;
  auto folder = platform::Paths::childPath(*base, *executable);
  if (!folder) return std::nullopt;
  return platform::Paths::childPath(*folder, *unique);
}

std::string DetectDuplicates::Port_Name() {
  std::string executable = Main_Bundle_Info_String("CFBundleExecutable").value_or("");
  std::string serial;
  if (auto* controller = app::tarvelCMAppDelegate()) serial = controller->Get_Md5_GUI_Product_Serial();
  std::string name = fnd::substitute("%@ %@", executable, serial);
  if (name.size() > 63) name = name.substr(name.size() - 63);
  return name;
}

std::string DetectDuplicates::Port_Name_Prefix() { return "airdeck.instance." + Port_Scope() + " "; }

bool DetectDuplicates::Register_Port_Name(const std::string& name) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Abstract namespace: a leading zero byte, then the name (no file, nothing to plant or clean up).
  std::string key = Port_Name_Prefix() + name;
  size_t length = std::min(key.size(), sizeof(address.sun_path) - 1);
  std::memcpy(address.sun_path + 1, key.data(), length);
  socklen_t size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(fd, 1) != 0) {
    ::close(fd);
    return false;
  }
  std::lock_guard<std::mutex> lock(g_port_Mutex);
  g_held_Ports.push_back(fd);
  return true;
}

bool DetectDuplicates::isAlreadyRunning() {
  const std::string mine = This_Process_Text();
  auto path = Marker_Path();
  if (!path) return false;

  fnd::Bytes bytes;
  if (fnd::files::readFile(*path, bytes, 256)) {
    std::string text = fnd::stringOf(bytes);
    if (text != mine) {
      // "<high>:<low>"; anything else names no process and counts as stale.
      bool running = false;
      size_t colon = text.find(':');
      if (colon != std::string::npos && colon > 0 && colon + 1 < text.size() &&
          text.find_first_not_of("0123456789:") == std::string::npos && text.find(':', colon + 1) == std::string::npos) {
        long pid = std::strtol(text.c_str() + colon + 1, nullptr, 10);
        auto theirs = Process_Text(pid);
        // Another user's process is another user's copy: it does not count for this one.
        running = theirs && *theirs == text && Owned_By_This_User(pid);
        if (running) {
          auto their_Name = Process_Name(pid);
          auto my_Name = Process_Name(::getpid());
          if (their_Name && my_Name && !their_Name->empty() && *their_Name == *my_Name) return true;
        }
      }
      if (!running && !Register_Port_Name(Port_Name())) return true;
    }
  }
  // The marker: this process's text, readable by all, writable by the product's group.
  fnd::files::writeAtomically(*path, fnd::bytesOf(mine), 0664);
  return false;
}

}  // namespace sal
