/*
 * Sends messages to syslog(3) under the user facility, mapping each level to its priority. One
 * mutex covers open, write and close, so no write runs while the identity string is being swapped.
 */
#include "foundation/Syslog.h"

#include <syslog.h>

#include <mutex>
#include <string>

namespace fnd::syslog {
namespace {
std::mutex gMutex;
// openlog keeps the pointer it is given, so the identity lives here for good.
std::string gIdentity;
}  // namespace

int priorityOf(Level level) {
  switch (level) {
    case Level::Emergency: return LOG_EMERG;
    case Level::Alert: return LOG_ALERT;
    case Level::Critical: return LOG_CRIT;
    case Level::Error: return LOG_ERR;
    case Level::Warning: return LOG_WARNING;
    case Level::Notice: return LOG_NOTICE;
    case Level::Info: return LOG_INFO;
    case Level::Debug: return LOG_DEBUG;
  }
  return LOG_NOTICE;
}

void open(std::string_view identity, bool alsoToStderr) {
  std::lock_guard<std::mutex> lock(gMutex);
  ::closelog();
  // The log is closed first, because assign may overwrite or free the buffer the earlier openlog
  // still points to.
  gIdentity.assign(identity);
  ::openlog(gIdentity.c_str(), LOG_PID | LOG_NDELAY | (alsoToStderr ? LOG_PERROR : 0), LOG_USER);
}

void close() {
  std::lock_guard<std::mutex> lock(gMutex);
  ::closelog();
}

void write(Level level, std::string_view message) {
  // The copy supplies the terminator c_str needs; without a NUL, find gives npos and the whole
  // message is kept.
  std::string text(message.substr(0, message.find('\0')));
  std::lock_guard<std::mutex> lock(gMutex);
  ::syslog(LOG_USER | priorityOf(level), "%s", text.c_str());
}

}  // namespace fnd::syslog
