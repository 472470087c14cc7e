// The process table walk behind GetAllPIDsForProcessName, over /proc.

#include "application/Process_Table.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace application {

namespace {
// The command name and state of /proc/<pid>/stat ("pid (comm) S ..."). Read with one plain read
// into a buffer: the walk visits every process of the machine at start-up.
bool Read_Stat(const std::string& path, std::string* comm, char* state) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buffer[512];
  ssize_t n = ::read(fd, buffer, sizeof buffer);
  ::close(fd);
  if (n <= 0) return false;
  std::string_view line(buffer, static_cast<std::size_t>(n));
  line = line.substr(0, line.find('\n'));
  std::size_t open = line.find('(');
  std::size_t close = line.rfind(')');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open || close + 2 >= line.size())
    return false;
  comm->assign(line.substr(open + 1, close - open - 1));
  *state = line[close + 2];
  return true;
}
}  // namespace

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
    std::string comm;
    char state = 0;
    if (!Read_Stat(proc_Root + "/" + entry->d_name + "/stat", &comm, &state)) continue;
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
