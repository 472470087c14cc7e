// The process table walk behind GetAllPIDsForProcessName, over /proc.

#include "application/Process_Table.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>

namespace application {

namespace {
// The start of a small /proc file, read with one plain read into `buffer`: the walk visits every
// process of the machine at start-up. Empty when it cannot be read.
std::string_view Read_Start(const std::string& path, char* buffer, std::size_t size) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  ssize_t n = ::read(fd, buffer, size);
  ::close(fd);
  return n > 0 ? std::string_view(buffer, static_cast<std::size_t>(n)) : std::string_view();
}
// The command name of /proc/<pid>/comm (the name and a line feed): the kernel writes this file for
// much less than the whole stat line.
bool Read_Comm(const std::string& path, std::string* comm) {
  char buffer[64];
  std::string_view name = Read_Start(path, buffer, sizeof buffer);
  if (name.empty()) return false;
  if (name.back() == '\n') name.remove_suffix(1);
  comm->assign(name);
  return true;
}
// The command name and state of /proc/<pid>/stat ("pid (comm) S ...").
bool Read_Stat(const std::string& path, std::string* comm, char* state) {
  char buffer[512];
  std::string_view line = Read_Start(path, buffer, sizeof buffer);
  if (line.empty()) return false;
  line = line.substr(0, line.find('\n'));
  std::size_t open = line.find('(');
  std::size_t close = line.rfind(')');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open || close + 2 >= line.size())
    return false;
  comm->assign(line.substr(open + 1, close - open - 1));
  *state = line[close + 2];
  return true;
}
// The target of a /proc "exe" link without the " (deleted)" the kernel adds once the file has
// been replaced or removed; nullopt when it cannot be read (another user's process).
std::optional<std::string> Executable_Of(const std::string& link) {
  char target[4096];
  ssize_t n = ::readlink(link.c_str(), target, sizeof target);
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof target) return std::nullopt;
  std::string path(target, static_cast<std::size_t>(n));
  constexpr std::string_view kDeleted = " (deleted)";
  if (path.size() > kDeleted.size() && path.ends_with(kDeleted)) path.resize(path.size() - kDeleted.size());
  return path;
}

// A number field ("Uid:", "PPid:") of /proc/<pid>/status; its first number.
std::optional<long> Status_Field(const std::string& path, std::string_view field) {
  std::ifstream status(path);
  std::string line;
  while (std::getline(status, line)) {
    if (!line.starts_with(field)) continue;
    char* end = nullptr;
    long value = std::strtol(line.c_str() + field.size(), &end, 10);
    if (end == line.c_str() + field.size()) return std::nullopt;
    return value;
  }
  return std::nullopt;
}

// The machine-wide root a process was started for: the AIRDECK_ROOT of /proc/<pid>/environ without
// its trailing slashes ("" when it has none); nullopt when the environment cannot be read.
std::optional<std::string> Run_Root_Of(const std::string& environ_Path) {
  std::ifstream in(environ_Path, std::ios::binary);
  if (!in) return std::nullopt;
  constexpr std::string_view kName = "AIRDECK_ROOT=";
  std::string entry;
  std::string root;
  while (std::getline(in, entry, '\0'))
    if (entry.starts_with(kName)) root = entry.substr(kName.size());
  if (in.bad()) return std::nullopt;
  while (!root.empty() && root.back() == '/') root.pop_back();
  return root;
}

}  // namespace

bool Is_Own_Leftover(pid_t pid, const std::string& executable, const std::string& run_Root,
                     const std::string& proc_Root) {
  if (pid <= 0 || executable.empty()) return false;
  const std::string dir = proc_Root + "/" + std::to_string(pid);
  std::optional<long> uid = Status_Field(dir + "/status", "Uid:");
  if (!uid || *uid != static_cast<long>(::getuid())) return false;
  std::error_code error;
  std::filesystem::path wanted = std::filesystem::weakly_canonical(executable, error);
  std::optional<std::string> running = Executable_Of(dir + "/exe");
  if (error || !running || *running != wanted.string()) return false;
  std::string own_Root = run_Root;
  while (!own_Root.empty() && own_Root.back() == '/') own_Root.pop_back();
  std::optional<std::string> its_Root = Run_Root_Of(dir + "/environ");
  if (!its_Root || *its_Root != own_Root) return false;
  std::optional<long> parent = Status_Field(dir + "/status", "PPid:");
  if (!parent) return false;
  if (*parent == static_cast<long>(::getpid())) return true;
  // The child of another running copy of this program belongs to that copy.
  std::optional<std::string> parent_Executable = Executable_Of(proc_Root + "/" + std::to_string(*parent) + "/exe");
  std::optional<std::string> this_Executable = Executable_Of(proc_Root + "/self/exe");
  return !(parent_Executable && this_Executable && *parent_Executable == *this_Executable);
}

int GetAllPIDsForProcessName(const char* name, pid_t* pid_Array, unsigned capacity, unsigned* count, int* error,
                             const std::string& proc_Root) {
  if (!name || !pid_Array || capacity == 0 || !count) return -2;
  std::memset(pid_Array, 0, sizeof(pid_t) * capacity);
  *count = 0;
  if (error) *error = 0;
  DIR* dir = ::opendir(proc_Root.c_str());
  if (!dir) {
    if (error) *error = errno;
    return -3;
  }
  // The kernel keeps at most 15 characters of a command name.
  std::string wanted(name);
  std::string wanted_Comm = wanted.substr(0, 15);
  int result = 0;
  while (struct dirent* entry = ::readdir(dir)) {
    char* end = nullptr;
    long pid = std::strtol(entry->d_name, &end, 10);
    if (!end || *end != '\0' || pid <= 0) continue;
    // The name first; the state only of the processes of that name.
    const std::string process = proc_Root + "/" + entry->d_name;
    std::string comm;
    if (!Read_Comm(process + "/comm", &comm) || comm.substr(0, 16) != wanted_Comm.substr(0, 16)) continue;
    char state = 0;
    if (!Read_Stat(process + "/stat", &comm, &state)) continue;
    if (comm.substr(0, 16) != wanted_Comm.substr(0, 16)) continue;
    if (state == 'Z' || state == 'X') {
      ::kill(static_cast<pid_t>(pid), SIGKILL);
      continue;
    }
    if (*count >= capacity) {
      result = -5;
      break;
    }
    pid_Array[(*count)++] = static_cast<pid_t>(pid);
  }
  ::closedir(dir);
  if (result != 0) return result;
  return *count > 0 ? 0 : -1;
}

}  // namespace application
