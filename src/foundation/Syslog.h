#pragma once
// The system log: a thin wrapper over syslog(3), for the lines the program sends to the console.
// Messages are passed as data ("%s"), never as a format.

#include <string_view>

namespace fnd::syslog {

enum class Level { Emergency, Alert, Critical, Error, Warning, Notice, Info, Debug };

// Opens the log under `identity` (kept for the life of the process) with the user facility and
// the process id in each line. Calling it again replaces the identity. Optional: writing without
// opening uses the program's name.
void open(std::string_view identity, bool alsoToStderr = false);
void close();

// Writes one message; line breaks inside it are kept as they are, NUL bytes end it.
void write(Level level, std::string_view message);
inline void error(std::string_view m) { write(Level::Error, m); }
inline void warning(std::string_view m) { write(Level::Warning, m); }
inline void notice(std::string_view m) { write(Level::Notice, m); }
inline void info(std::string_view m) { write(Level::Info, m); }
inline void debug(std::string_view m) { write(Level::Debug, m); }

// The syslog(3) priority a level maps to (LOG_ERR and so on).
int priorityOf(Level level);

}  // namespace fnd::syslog
