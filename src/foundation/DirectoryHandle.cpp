/*
 * Resolves a folder path to an open descriptor, stepping from one component to the next, and then
 * runs file operations relative to that descriptor. openCreating() and below() both split the path
 * with components() and pass it to walk(), which calls openStep() part by part; they differ in
 * whether links may be followed. Reading, writing and tree removal are passed on to the *At
 * functions of fnd::files with fd_ as the base. A handle owns its fd_, and -1 means it holds none.
 * errno carries the reason for a failure upwards, so it is saved before clean-up calls can change
 * it.
 */
#include "foundation/DirectoryHandle.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace fnd {
namespace {

// O_DIRECTORY makes opening anything but a folder fail, and O_CLOEXEC keeps the descriptor from
// leaking into programs started by exec.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

Status failure(const std::string& what, const std::string& path, int err) {
  return Status::failure(what + " " + path + ": " + std::strerror(err), err);
}

// Empty parts are dropped, so leading, doubled and trailing slashes don't matter: "/a//b/" gives
// {"a", "b"}, and "/" gives an empty list.
std::vector<std::string> components(const std::string& path) {
  std::vector<std::string> out;
  for (std::size_t start = 0; start <= path.size();) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) out.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// Whether only the folder's owner (root or this process's user) can change what it holds.
bool ownedPrivately(const struct stat& folder) {
  // Mode 0755 has neither write bit and passes; 0775 has the group bit and fails, even when root
  // owns the folder.
  return (folder.st_uid == 0 || folder.st_uid == ::geteuid()) && (folder.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Opens the folder `name` inside `dirfd`: a link only where the rule of the header allows, a
// missing folder made when `create`. -1 with errno on failure; `made` tells whether it was made.
int openStep(int dirfd, const std::string& name, bool followTrusted, bool create, mode_t mode, bool* made) {
  *made = false;
  // ".." would climb out of the folder that below() must stay in, so it is refused for every walk.
  if (name == "..") {
    errno = EINVAL;
    return -1;
  }
  struct stat st;
  // The entry itself is examined, not a link's target, because the choice below depends on whether
  // it is a link.
  if (::fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno != ENOENT || !create) return -1;
    if (::mkdirat(dirfd, name.c_str(), mode) == 0) {
      *made = true;
    } else if (errno != EEXIST) {
      // EEXIST means the name appeared after the fstatat; it is then opened like an existing
      // folder, and `made` stays false so its mode is left alone.
      return -1;
    }
    const int fd = ::openat(dirfd, name.c_str(), kFolderFlags | O_NOFOLLOW);
    // mkdirat applies the umask, so 0775 under umask 022 would come out as 0755; fchmod sets the
    // exact bits.
    if (fd >= 0 && *made && ::fchmod(fd, mode) != 0) {
      const int err = errno;
      ::close(fd);
      errno = err;
      return -1;
    }
    return fd;
  }
  if (S_ISLNK(st.st_mode)) {
    struct stat folder;
    if (!followTrusted || ::fstat(dirfd, &folder) != 0) {
      errno = ELOOP;
      return -1;
    }
    // In a sticky folder such as one with mode 1777, others can add links but can't replace those
    // of root or this user, so the link's owner decides here instead of the folder's mode.
    const bool linkOwnedPrivately = st.st_uid == 0 || st.st_uid == ::geteuid();
    if (!ownedPrivately(folder) && !((folder.st_mode & S_ISVTX) && linkOwnedPrivately)) {
      errno = ELOOP;
      return -1;
    }
    return ::openat(dirfd, name.c_str(), kFolderFlags);
  }
  // O_NOFOLLOW still matters after the check above: if the folder was swapped for a link since the
  // fstatat, this open fails.
  return ::openat(dirfd, name.c_str(), kFolderFlags | O_NOFOLLOW);
}

// The walk of open() and below(): from `start` (not owned) through `parts`.
int walk(int start, const std::vector<std::string>& parts, bool followTrusted, bool create, mode_t mode,
         std::vector<int>* madeFds, std::string* failedPart) {
  // The duplicate lets the loop close `fd` at each step while the caller keeps `start`. With no
  // parts to walk, as for below(""), the duplicate itself is the result.
  int fd = ::dup(start);
  if (fd < 0) return -1;
  for (const std::string& part : parts) {
    if (part == ".") continue;
    bool wasMade = false;
    const int next = openStep(fd, part, followTrusted, create, mode, &wasMade);
    // close() may overwrite errno, which still holds the reason openStep failed.
    const int err = errno;
    ::close(fd);
    if (next < 0) {
      *failedPart = part;
      errno = err;
      return -1;
    }
    if (wasMade && madeFds) {
      // The next step closes `next`, so the list needs a descriptor of its own.
      const int copy = ::dup(next);
      if (copy >= 0) madeFds->push_back(copy);
    }
    fd = next;
  }
  return fd;
}

}  // namespace

DirectoryHandle::~DirectoryHandle() {
  if (fd_ >= 0) ::close(fd_);
}

DirectoryHandle& DirectoryHandle::operator=(DirectoryHandle&& other) noexcept {
  if (this != &other) {
    // The descriptor held so far is closed first, or it would leak; the self-move check keeps it
    // from being closed and then lost.
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

DirectoryHandle DirectoryHandle::open(const std::string& path, Status* status) {
  return openCreating(path, 0, status, nullptr);
}

DirectoryHandle DirectoryHandle::openCreating(const std::string& path, mode_t mode, Status* status,
                                              std::vector<DirectoryHandle>* made) {
  // Mode 0 doubles as "create nothing", which is how open() uses this method.
  const bool create = mode != 0;
  if (path.empty()) {
    if (status) *status = Status::failure("cannot open a folder: empty path", ENOENT);
    return {};
  }
  const int start = ::open(path.front() == '/' ? "/" : ".", kFolderFlags);
  if (start < 0) {
    if (status) *status = failure("cannot open the folder", path, errno);
    return {};
  }
  std::vector<int> madeFds;
  std::string failedPart;
  const int fd = walk(start, components(path), true, create, mode, made ? &madeFds : nullptr, &failedPart);
  const int err = errno;
  ::close(start);
  // Handed over even when the walk failed further down, so the caller learns which folders now
  // exist. Without `made`, madeFds stays empty and the null pointer is not touched.
  for (int madeFd : madeFds) made->push_back(DirectoryHandle(madeFd));
  if (fd < 0) {
    if (status) *status = failure("cannot open the folder", path + " (at " + failedPart + ")", err);
    return {};
  }
  if (status) *status = Status::success();
  return DirectoryHandle(fd);
}

DirectoryHandle DirectoryHandle::below(const std::string& relative, bool create, mode_t mode, Status* status) const {
  // components() drops a leading slash, so without this check "/etc" would quietly open "etc"
  // below this folder.
  if (fd_ < 0 || (!relative.empty() && relative.front() == '/')) {
    if (status) *status = Status::failure("cannot open the folder " + relative, EINVAL);
    return {};
  }
  std::string failedPart;
  const int fd = walk(fd_, components(relative), false, create, mode, nullptr, &failedPart);
  if (fd < 0) {
    if (status) *status = failure("cannot open the folder", relative + " (at " + failedPart + ")", errno);
    return {};
  }
  if (status) *status = Status::success();
  return DirectoryHandle(fd);
}

bool DirectoryHandle::stat(const std::string& name, struct stat& st) const {
  return fd_ >= 0 && ::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

Status DirectoryHandle::list(std::vector<std::string>& names) const {
  names.clear();
  // closedir closes the descriptor it was given, so fd_ can't be used directly; opening "." also
  // gives a read position of its own, starting at the first entry.
  const int fd = ::openat(fd_, ".", kFolderFlags);
  if (fd < 0) return failure("cannot list", "a folder", errno);
  DIR* d = ::fdopendir(fd);
  if (!d) {
    const int err = errno;
    ::close(fd);
    return failure("cannot list", "a folder", err);
  }
  // readdir returns null both at the end and on an error; only errno, cleared beforehand, tells
  // them apart.
  errno = 0;
  while (dirent* e = ::readdir(d)) {
    const std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(n);
  }
  const int err = errno;
  ::closedir(d);
  std::sort(names.begin(), names.end());
  return err == 0 ? Status::success() : failure("cannot list", "a folder", err);
}

int DirectoryHandle::openFile(const std::string& name, int flags, mode_t mode) const {
  if (fd_ < 0) {
    errno = EBADF;
    return -1;
  }
  return ::openat(fd_, name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
}

Status DirectoryHandle::readFile(const std::string& name, Bytes& out, size_t limit) const {
  // The final `true` is noFollow: a link called `name` is refused.
  return files::readFileAt(fd_, name, out, limit, true);
}

Status DirectoryHandle::createFile(const std::string& name, const Bytes& data, mode_t mode) const {
  return files::createExclusiveAt(fd_, name, data, mode);
}

Status DirectoryHandle::writeAtomically(const std::string& name, const Bytes& data, mode_t mode) const {
  return files::writeAtomicallyAt(fd_, name, data, mode);
}

Status DirectoryHandle::removeTree(const std::string& name) const { return files::removeTreeAt(fd_, name); }

Status DirectoryHandle::rename(const std::string& from, const DirectoryHandle& folder, const std::string& to) const {
  // Both names are resolved against open folders, so `folder` may be this same handle. Across file
  // systems the call fails with EXDEV and nothing is copied.
  if (::renameat(fd_, from.c_str(), folder.fd_, to.c_str()) != 0) return failure("cannot rename " + from + " to", to, errno);
  return Status::success();
}

Status DirectoryHandle::makeTemporaryFolder(const std::string& prefix, std::string* name) const {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned char random[6];
    if (::getrandom(random, sizeof random, 0) != sizeof random) return failure("cannot make a name in", "a folder", errno);
    std::string candidate = prefix;
    // The array's closing NUL is left out, which gives 62 letters: byte 200 picks index 200 % 62 =
    // 14, "o".
    for (unsigned char r : random) candidate += kLetters[r % (sizeof kLetters - 1)];
    if (::mkdirat(fd_, candidate.c_str(), 0700) == 0) {
      if (name) *name = candidate;
      return Status::success();
    }
    // Only a taken name is worth another try; other errors would come back with each new name.
    if (errno != EEXIST) return failure("cannot make the folder", candidate, errno);
  }
  return Status::failure("cannot make a private folder: no free name", EEXIST);
}

Status DirectoryHandle::setMode(mode_t mode) const {
  if (::fchmod(fd_, mode) != 0) return failure("cannot set the mode of", "a folder", errno);
  return Status::success();
}

}  // namespace fnd
