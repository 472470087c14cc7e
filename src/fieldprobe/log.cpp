/*
 * Formats log lines and writes each one whole to the configured file or to standard output. logMsg
 * checks the class mask first, logMsgForced skips that check, and both end in writeFormatted and
 * logPrint. One mutex guards the path and the writing; it is not recursive, so a function that
 * holds it must not call logPrint.
 */
#include "fieldprobe/log.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <mutex>
#include <string>

logContext_t logContext;

namespace {
std::mutex gLogMutex;  // one line at a time, from any thread

int writeAll(int fd, const char* text, size_t len) {
  while (len > 0) {
    // write may take only part of the text, so the loop goes on from the first unwritten byte.
    ssize_t n = write(fd, text, len);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    text += n;
    len -= static_cast<size_t>(n);
  }
  return 0;
}
}  // namespace

int logPrint(const char* path, const char* text) {
  std::lock_guard<std::mutex> lock(gLogMutex);
  size_t len = strlen(text);
  if (!path || path[0] == '\0') {
    // Pushes out text still buffered by stdio, since write bypasses that buffer and would overtake
    // it.
    fflush(stdout);
    return writeAll(STDOUT_FILENO, text, len);
  }
  // The log file is opened, written and closed once per line; a planted link is not followed.
  int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  int rc = writeAll(fd, text, len);
  close(fd);
  return rc;
}

int logIsOn(uint32_t cls) { return (logContext.dbgFlag & cls) != 0; }

namespace {
void writeFormatted(const char* format, va_list args) {
  char small[1024];
  va_list copy;
  // The first vsnprintf consumes its list, so the copy keeps args fresh for the second pass on
  // long lines.
  va_copy(copy, args);
  int n = vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (n < 0) return;
  std::string path;
  {
    std::lock_guard<std::mutex> lock(gLogMutex);
    path = logContext.path;
  }
  // n leaves out the terminator: 1023 characters fit here, 1024 need the heap string.
  if (static_cast<size_t>(n) < sizeof small) {
    logPrint(path.c_str(), small);
    return;
  }
  std::string big(static_cast<size_t>(n) + 1, '\0');
  vsnprintf(big.data(), big.size(), format, args);
  big.resize(static_cast<size_t>(n));
  logPrint(path.c_str(), big.c_str());
}
}  // namespace

void logMsgV(uint32_t cls, const char* format, va_list args) {
  if (!logIsOn(cls)) return;
  writeFormatted(format, args);
}

void logMsgForced(const char* format, ...) {
  va_list args;
  va_start(args, format);
  writeFormatted(format, args);
  va_end(args);
}

void logMsg(uint32_t cls, const char* format, ...) {
  va_list args;
  va_start(args, format);
  logMsgV(cls, format, args);
  va_end(args);
}

void logCreate(const char* name, uint32_t mask) {
  std::lock_guard<std::mutex> lock(gLogMutex);
  // Also clears the path, so lines go to standard output until logSetLogPath is called again.
  memset(&logContext, 0, sizeof logContext);
  if (name) {
    strncpy(logContext.name, name, 8);
    logContext.name[8] = '\0';
  }
  logContext.dbgFlag = mask;
}

void logSetDbgFlag(uint32_t mask) { logContext.dbgFlag = mask; }

void logSetLogPath(const char* path) {
  std::lock_guard<std::mutex> lock(gLogMutex);
  snprintf(logContext.path, sizeof logContext.path, "%s", path ? path : "");
}

void logDestroy(void) {}
