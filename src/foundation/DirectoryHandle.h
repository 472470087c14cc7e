#pragma once
// An open folder that file operations are made relative to (openat, mkdirat, renameat, unlinkat),
// for folders that other users can write to: once the folder is open, nobody can redirect what is
// done in it by renaming a folder above it, and nothing below it is reached through a symbolic link.
//
// How a path is opened: one component at a time from "/". A symbolic link is followed only inside a
// folder that nobody but its owner can change (owned by root or by this process's user, not writable
// by group or others; in a sticky folder, a link owned by root or this user); in any other folder,
// a shared one, it is refused (ELOOP). Below an open handle, links are never followed.

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "foundation/Bytes.h"
#include "foundation/Files.h"

namespace fnd {

class DirectoryHandle {
 public:
  DirectoryHandle() = default;
  ~DirectoryHandle();
  DirectoryHandle(DirectoryHandle&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  DirectoryHandle& operator=(DirectoryHandle&& other) noexcept;
  DirectoryHandle(const DirectoryHandle&) = delete;
  DirectoryHandle& operator=(const DirectoryHandle&) = delete;

  bool valid() const { return fd_ >= 0; }
  int fd() const { return fd_; }

  // Opens the folder at `path` (absolute, or relative to the working folder) as described above.
  static DirectoryHandle open(const std::string& path, Status* status = nullptr);
  // The same, making the folders that are missing with exactly `mode`; `made`, when given, gets
  // the handle of each folder made, outermost first (to finish them, e.g. their group).
  static DirectoryHandle openCreating(const std::string& path, mode_t mode, Status* status = nullptr,
                                      std::vector<DirectoryHandle>* made = nullptr);

  // The folder `relative` ("a" or "a/b/c") below this one, never through a link; with `create`,
  // missing folders are made with exactly `mode`.
  DirectoryHandle below(const std::string& relative, bool create = false, mode_t mode = 0755, Status* status = nullptr) const;

  // lstat of `name` in this folder (a link is described, not followed).
  bool stat(const std::string& name, struct stat& st) const;
  // The names in this folder (without "." and ".."), sorted.
  Status list(std::vector<std::string>& names) const;
  // Opens `name` in this folder, never through a link (O_NOFOLLOW and O_CLOEXEC are added); -1
  // with errno on failure.
  int openFile(const std::string& name, int flags, mode_t mode = 0) const;
  // Reads the plain file `name` whole (up to `limit` bytes).
  Status readFile(const std::string& name, Bytes& out, size_t limit = size_t(256) << 20) const;
  // Creates `name` exclusively with `mode` and writes `data` (removed again when writing fails).
  Status createFile(const std::string& name, const Bytes& data, mode_t mode) const;
  // Replaces `name` whole with `data` (a temporary file in this folder renamed over it).
  Status writeAtomically(const std::string& name, const Bytes& data, mode_t mode) const;
  // Removes the file, link or folder tree `name` (links removed, never followed).
  Status removeTree(const std::string& name) const;
  // Renames `from` in this folder to `to` in `folder` (both on one file system); a file or link at
  // `to` is replaced, as rename does.
  Status rename(const std::string& from, const DirectoryHandle& folder, const std::string& to) const;
  // Makes a new private folder (mode 0700) named `prefix` and six random characters.
  Status makeTemporaryFolder(const std::string& prefix, std::string* name) const;
  // Gives the folder itself `mode`.
  Status setMode(mode_t mode) const;

 private:
  explicit DirectoryHandle(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace fnd
