#pragma once
// File operations the rest of the program builds on. Failures come back as a Status whose text
// says what went wrong (with the path and the system's reason), never as an exception.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/Bytes.h"
#include "foundation/Date.h"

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

// The same three relative to the open folder `dirfd` (AT_FDCWD: the working folder). readFileAt
// with `noFollow` refuses a link at `name`; createExclusiveAt never follows one; removeTreeAt
// removes `name` (a folder tree included) without following links.
Status readFileAt(int dirfd, const std::string& name, Bytes& out, size_t limit, bool noFollow);
Status createExclusiveAt(int dirfd, const std::string& name, const Bytes& data, mode_t mode);
Status removeTreeAt(int dirfd, const std::string& name);
// writeAtomically for `name` in the open folder `dirfd`; the temporary file and the rename stay in
// that folder and never follow a link.
Status writeAtomicallyAt(int dirfd, const std::string& name, const Bytes& data, mode_t mode);
// Copies everything `in` still holds to `out` (both open); false with errno on failure.
bool copyData(int in, int out);

// True when something (a dangling link included) stands at `path`.
bool exists(const std::string& path);
// True when `path` is a directory (a link to one does not count).
bool isDirectory(const std::string& path);

// mkdir -p: creates `path` and any missing parents. Folders it creates get exactly `mode` (the
// umask does not narrow it); existing ones are left as they are. Fails when part of the path is
// not a directory.
Status createDirectories(const std::string& path, mode_t mode = 0755);

// Copies a file, a link (as a link) or a folder tree to `to`, keeping modes and modification
// times. Fails, touching nothing, when `to` already exists; a failure part way removes what was
// copied. Devices, pipes and sockets are refused.
Status copyTree(const std::string& from, const std::string& to);

// Removes a file, link or folder tree (rm -r). Links are removed, never followed. A missing path
// is a failure with error ENOENT.
Status removeTree(const std::string& path);

// Renames `from` to `to` (same file system); fails when `to` exists.
Status moveItem(const std::string& from, const std::string& to);

// Names below `path`, sorted; with `recursive`, paths relative to `path` ("a", "a/b", ...) of the
// whole tree, never descending through a link.
Status enumerate(const std::string& path, bool recursive, std::vector<std::string>& out);

enum class FileType { Regular, Directory, SymbolicLink, CharacterDevice, BlockDevice, Fifo, Socket, Unknown };

struct FileAttributes {
  FileType type = FileType::Unknown;
  std::uint64_t size = 0;
  Date modified;
  Date accessed;
  Date changed;       // status change
  Date created;       // birth time where the file system keeps it, else the modification time
  mode_t permissions = 0;  // the 07777 bits
  uid_t owner = 0;
  gid_t group = 0;
  std::string ownerName;   // empty when the id has no name
  std::string groupName;
  nlink_t links = 0;
};

// Attributes of `path`; of the link itself unless `followLinks`.
Status attributes(const std::string& path, FileAttributes& out, bool followLinks = false);
Status setPermissions(const std::string& path, mode_t mode);

// Moves a file or folder to the user's trash ($XDG_DATA_HOME/Trash, else ~/.local/share/Trash)
// following the freedesktop.org trash layout: the item goes to files/<name> and a
// info/<name>.trashinfo records its original path and the deletion time; a taken name gets " 2",
// " 3", ... added. Across file systems the item is copied and then removed. `trashedPath`, when
// given, receives the item's new path.
Status moveToTrash(const std::string& path, std::string* trashedPath = nullptr);

}  // namespace files
}  // namespace fnd
