// Small helpers shared by the fuzz targets: a private scratch folder removed at exit and a quiet
// system log.
#pragma once

#include <stdlib.h>
#include <syslog.h>

#include <filesystem>
#include <string>

namespace fuzzsupport {

// A private folder below the temporary folder, created on first use and removed at exit.
inline const std::string& scratchFolder() {
  // Never destroyed, so that the removal at exit can still read it.
  static const std::string* folder = [] {
    auto* path = new std::string((std::filesystem::temp_directory_path() / "airdeck-fuzz-XXXXXX").string());
    if (!::mkdtemp(path->data())) ::abort();
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(*folder, ignored);
    });
    return path;
  }();
  return *folder;
}

// Keeps the parsers' complaints about broken input out of the system log.
inline void quietSyslog() { ::setlogmask(LOG_MASK(LOG_EMERG)); }

}  // namespace fuzzsupport
