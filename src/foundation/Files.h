#pragma once
// File operations the rest of the program builds on. Failures come back as a Status whose text
// says what went wrong (with the path and the system's reason), never as an exception.

#include <sys/types.h>

#include <string>

#include "foundation/Bytes.h"

namespace fnd {

struct Status {
  bool ok = true;
  int error = 0;        // errno, or 0 for failures that are not the system's
  std::string message;  // empty when ok
  explicit operator bool() const { return ok; }
  static Status success() { return {}; }
  static Status failure(std::string message, int error = 0) { return {false, error, std::move(message)}; }
};

namespace files {

// Writes `data` to a private temporary file beside `path` (mkstemp), syncs it and renames it over
// `path`, so readers see the old or the new content and never a part. The file gets `mode`.
Status writeAtomically(const std::string& path, const Bytes& data, mode_t mode = 0644);

// Creates `path` exclusively (O_CREAT|O_EXCL|O_NOFOLLOW) with `mode` and writes `data`; fails when
// anything, a link included, already stands there.
Status createExclusive(const std::string& path, const Bytes& data, mode_t mode = 0644);

// Reads a whole regular file, up to `limit` bytes (a larger file is an error).
Status readFile(const std::string& path, Bytes& out, size_t limit = size_t(256) << 20);

}  // namespace files
}  // namespace fnd
