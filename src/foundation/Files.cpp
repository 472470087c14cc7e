/*
 * Reads, writes, copies, lists, moves and removes files and folder trees through POSIX calls,
 * reporting failures as a Status with the errno value and the path concerned. The path versions of
 * reading, exclusive creation and atomic writing rest on *At versions that take a folder
 * descriptor. Tree work is done by recursive helpers, removeAt and copyItem, which return false
 * with errno set and the failing path filled in, and leave the message to their callers.
 * moveToTrash sits on top: it builds on createDirectories, createExclusive, copyTree and
 * removeTree. Because errno is the shared channel, it is saved around close() and other clean-up.
 */
#include "foundation/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "foundation/DateFormat.h"

namespace fnd::files {
namespace {

Status sysFailure(const std::string& what, const std::string& path, int err) {
  return Status::failure(what + " " + path + ": " + std::strerror(err), err);
}

// write() may accept only part of the data, so the loop goes on from `done`; a call interrupted by
// a signal is repeated. Empty data succeeds without a write.
bool writeAll(int fd, const Bytes& data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

Status writeAtomically(const std::string& path, const Bytes& data, mode_t mode) {
  std::string dir = ".";
  std::string name = path;
  if (auto slash = path.rfind('/'); slash != std::string::npos) {
    // "/x" splits into "/" and "x", "a/b" into "a" and "b"; a bare name keeps ".". A path ending
    // in a slash leaves no name and is refused below.
    dir = slash == 0 ? "/" : path.substr(0, slash);
    name = path.substr(slash + 1);
  }
  if (name.empty()) return Status::failure("cannot write " + path + ": no file name");
  int dirfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirfd < 0) return sysFailure("cannot create a temporary file for", path, errno);
  Status st = writeAtomicallyAt(dirfd, name, data, mode);
  ::close(dirfd);
  // writeAtomicallyAt knows only the last component, so the full path is added to its message.
  if (!st) st.message = st.message + " (" + path + ")";
  return st;
}

Status writeAtomicallyAt(int dirfd, const std::string& name, const Bytes& data, mode_t mode) {
  // The name must be a single component, since the temporary file is built from it and has to lie
  // in the same folder for the rename.
  if (name.empty() || name.find('/') != std::string::npos) return Status::failure("cannot write " + name + ": not a file name");
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string tmp = "." + name + ".";
    unsigned char random[6];
    if (::getrandom(random, sizeof random, 0) != sizeof random) return sysFailure("cannot make a name for", name, errno);
    for (unsigned char r : random) tmp += kLetters[r % (sizeof kLetters - 1)];
    // O_EXCL guarantees a new file, so a taken name leads to another attempt instead of an
    // overwrite. Mode 0600 keeps others out until fchmod sets the wanted mode.
    int fd = ::openat(dirfd, tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return sysFailure("cannot create a temporary file for", name, errno);
    auto fail = [&](const char* what) {
      // Read first, because close and unlinkat may change errno.
      int err = errno;
      ::close(fd);
      ::unlinkat(dirfd, tmp.c_str(), 0);
      return sysFailure(what, name, err);
    };
    if (::fchmod(fd, mode) != 0) return fail("cannot set the mode of");
    if (!writeAll(fd, data)) return fail("cannot write");
    // The contents must reach the disk before the rename; otherwise a crash could leave the final
    // name pointing at an empty or partial file.
    if (::fsync(fd) != 0) return fail("cannot sync");
    // `fail` isn't used from here on because it would close the descriptor a second time.
    if (::close(fd) != 0) {
      int err = errno;
      ::unlinkat(dirfd, tmp.c_str(), 0);
      return sysFailure("cannot close", name, err);
    }
    // The rename swaps the file in one step: whoever opens `name` gets either the old contents or
    // the new, not a mixture.
    if (::renameat(dirfd, tmp.c_str(), dirfd, name.c_str()) != 0) {
      int err = errno;
      ::unlinkat(dirfd, tmp.c_str(), 0);
      return sysFailure("cannot rename into place", name, err);
    }
    return Status::success();
  }
  return Status::failure("cannot write " + name + ": no free temporary name");
}

Status createExclusive(const std::string& path, const Bytes& data, mode_t mode) {
  // AT_FDCWD makes a relative path count from the working folder, as a plain open would.
  return createExclusiveAt(AT_FDCWD, path, data, mode);
}

Status createExclusiveAt(int dirfd, const std::string& path, const Bytes& data, mode_t mode) {
  // An existing name, even a dangling link, fails with EEXIST. moveToTrash relies on that code to
  // see that a name is taken.
  int fd = ::openat(dirfd, path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return sysFailure("cannot create", path, errno);
  // fchmod undoes the umask's effect on `mode`. The unlink below can only hit the file made here,
  // as O_EXCL has already ruled out an older one.
  if (::fchmod(fd, mode) != 0 || !writeAll(fd, data)) {
    int err = errno;
    ::close(fd);
    ::unlinkat(dirfd, path.c_str(), 0);
    return sysFailure("cannot write", path, err);
  }
  if (::close(fd) != 0) return sysFailure("cannot close", path, errno);
  return Status::success();
}

Status readFile(const std::string& path, Bytes& out, size_t limit) { return readFileAt(AT_FDCWD, path, out, limit, false); }

// `out` is to be used only on success: early failures leave its old contents, and later ones can
// leave part of the file in it.
Status readFileAt(int dirfd, const std::string& path, Bytes& out, size_t limit, bool noFollow) {
  int fd = ::openat(dirfd, path.c_str(), O_RDONLY | O_CLOEXEC | (noFollow ? O_NOFOLLOW : 0));
  if (fd < 0) return sysFailure("cannot open", path, errno);
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    int err = errno;
    ::close(fd);
    return sysFailure("cannot stat", path, err);
  }
  // Folders, devices and pipes are turned away, as their st_size says nothing useful about how
  // much can be read.
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return Status::failure("cannot read " + path + ": not a regular file");
  }
  // Checked before reserving, so a huge file doesn't cost memory. A file of exactly `limit` bytes
  // is accepted.
  if (static_cast<unsigned long long>(st.st_size) > limit) {
    ::close(fd);
    return Status::failure("cannot read " + path + ": larger than " + std::to_string(limit) + " bytes");
  }
  out.clear();
  out.reserve(static_cast<size_t>(st.st_size));
  std::uint8_t chunk[65536];
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      return sysFailure("cannot read", path, err);
    }
    if (n == 0) break;
    // The file can grow after fstat, so the limit is enforced again on the bytes actually read.
    if (out.size() + static_cast<size_t>(n) > limit) {
      ::close(fd);
      return Status::failure("cannot read " + path + ": larger than " + std::to_string(limit) + " bytes");
    }
    out.insert(out.end(), chunk, chunk + n);
  }
  ::close(fd);
  return Status::success();
}

namespace {

// An empty `dir` adds no slash, and "/" gets no second one: "/" and "x" give "/x".
std::string joinPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// "/a/b" gives "/a", "/a" gives "/", and "a" gives ".". "/" is its own parent, which ends the
// climb in createDirectories.
std::string parentOf(const std::string& path) {
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Takes its argument by value to strip trailing slashes first: "a/b//" gives "b".
std::string lastComponent(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Names in an open directory (without "." and ".."), sorted.
bool listNames(int dirfd, std::vector<std::string>& names) {
  // closedir will close this duplicate and leave the caller's descriptor open. The two share one
  // read position, hence the rewinddir below.
  int fd = ::dup(dirfd);
  if (fd < 0) return false;
  DIR* d = ::fdopendir(fd);
  if (!d) {
    ::close(fd);
    return false;
  }
  ::rewinddir(d);
  errno = 0;
  while (dirent* e = ::readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(std::move(n));
  }
  int err = errno;
  ::closedir(d);
  std::sort(names.begin(), names.end());
  // Put back after closedir so that callers can report why reading failed; zero means the listing
  // reached its end.
  errno = err;
  return err == 0;
}

// Removes `name` inside `dirfd` (a folder tree included) without following links.
bool removeAt(int dirfd, const std::string& name, const std::string& shown, std::string& failedPath) {
  struct stat st;
  if (::fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    failedPath = shown;
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    // O_NOFOLLOW covers the case where the folder was replaced by a link after fstatat looked at
    // it.
    int fd = ::openat(dirfd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      failedPath = shown;
      return false;
    }
    std::vector<std::string> names;
    // All names are collected before the first is removed, so deleting doesn't disturb the reading
    // of the folder.
    bool ok = listNames(fd, names);
    if (!ok) failedPath = shown;
    for (const auto& n : names) {
      if (!ok) break;
      // Depth first, since rmdir needs an empty folder. `fd` stays open meanwhile, so a tree uses
      // one descriptor per level. The first failure stops the work and leaves the rest in place.
      ok = removeAt(fd, n, joinPath(shown, n), failedPath);
    }
    int err = errno;
    ::close(fd);
    errno = err;
    if (!ok) return false;
    if (::unlinkat(dirfd, name.c_str(), AT_REMOVEDIR) != 0) {
      failedPath = shown;
      return false;
    }
    return true;
  }
  if (::unlinkat(dirfd, name.c_str(), 0) != 0) {
    failedPath = shown;
    return false;
  }
  return true;
}

// Copies `from` to the new name `to`; answers false with errno and the failing path set.
bool copyItem(const std::string& from, const std::string& to, std::string& failedPath) {
  struct stat st;
  if (::lstat(from.c_str(), &st) != 0) {
    failedPath = from;
    return false;
  }
  // Noted before anything is read, because reading can move the access time.
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  if (S_ISLNK(st.st_mode)) {
    // One byte more than the link's reported length: a 5-byte target gets 6, so a result that
    // fills the buffer shows the link has grown and may be cut off. A reported size of 0 gets 256
    // bytes.
    std::vector<char> target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
    ssize_t n = ::readlink(from.c_str(), target.data(), target.size());
    if (n < 0 || static_cast<size_t>(n) >= target.size()) {
      if (n >= 0) errno = ENAMETOOLONG;
      failedPath = from;
      return false;
    }
    // readlink adds no terminating NUL, so the length is passed on explicitly.
    if (::symlink(std::string(target.data(), static_cast<size_t>(n)).c_str(), to.c_str()) != 0) {
      failedPath = to;
      return false;
    }
    ::utimensat(AT_FDCWD, to.c_str(), times, AT_SYMLINK_NOFOLLOW);
    return true;
  }
  if (S_ISDIR(st.st_mode)) {
    // Starts as 0700 so that it can be filled even when the source is read-only, such as 0555; the
    // real mode follows once the children are in.
    if (::mkdir(to.c_str(), 0700) != 0) {
      failedPath = to;
      return false;
    }
    int fd = ::open(from.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      failedPath = from;
      return false;
    }
    // The names are read and the descriptor closed before recursing, so deep trees don't hold one
    // open per level here.
    std::vector<std::string> names;
    bool ok = listNames(fd, names);
    int err = errno;
    ::close(fd);
    if (!ok) {
      errno = err;
      failedPath = from;
      return false;
    }
    for (const auto& n : names)
      if (!copyItem(joinPath(from, n), joinPath(to, n), failedPath)) return false;
    // Mode and times come last: a read-only mode would block adding entries, and each added entry
    // changes the folder's modification time.
    if (::chmod(to.c_str(), st.st_mode & 07777) != 0) {
      failedPath = to;
      return false;
    }
    ::utimensat(AT_FDCWD, to.c_str(), times, 0);
    return true;
  }
  // Devices, pipes and sockets can't be copied as data, and one of them makes the whole copy fail.
  if (!S_ISREG(st.st_mode)) {
    errno = EINVAL;
    failedPath = from;
    return false;
  }
  int in = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (in < 0) {
    failedPath = from;
    return false;
  }
  int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (out < 0) {
    int err = errno;
    ::close(in);
    errno = err;
    failedPath = to;
    return false;
  }
  bool ok = copyData(in, out);
  if (!ok) failedPath = to;
  // Set after writing, because a write can clear the set-user-ID and set-group-ID bits.
  if (ok && ::fchmod(out, st.st_mode & 07777) != 0) ok = false, failedPath = to;
  if (ok) ::futimens(out, times);
  int err = errno;
  ::close(in);
  // A late write error may only show at close, so it counts as a failure, but it doesn't replace
  // an earlier one.
  if (::close(out) != 0 && ok) {
    err = errno;
    ok = false;
    failedPath = to;
  }
  errno = err;
  return ok;
}

}  // namespace

// Copies from the current position of `in` to its end and closes neither descriptor. Short writes
// continue from `done`, and interrupted calls are repeated.
bool copyData(int in, int out) {
  std::vector<std::uint8_t> buf(1 << 16);
  for (;;) {
    ssize_t n = ::read(in, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    size_t done = 0;
    while (done < static_cast<size_t>(n)) {
      ssize_t w = ::write(out, buf.data() + done, static_cast<size_t>(n) - done);
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) return false;
      done += static_cast<size_t>(w);
    }
  }
}

bool exists(const std::string& path) {
  struct stat st;
  // lstat makes a dangling link count as existing. Any error, such as a folder that can't be
  // searched, also answers false.
  return ::lstat(path.c_str(), &st) == 0;
}

bool isDirectory(const std::string& path) {
  struct stat st;
  // A link to a folder answers false, unlike the stat check in createDirectories.
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

Status createDirectories(const std::string& path, mode_t mode) {
  if (path.empty()) return Status::failure("cannot create a folder: empty path");
  std::vector<std::string> missing;
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  // Climbs until something exists, noting what is missing from the inside out. For "a/b/c" with
  // only "a" present, `missing` is {"a/b/c", "a/b"}; walking it backwards makes "a/b" first.
  for (;;) {
    struct stat st;
    // stat follows links, so a link to a folder serves as an existing parent.
    if (::stat(p.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) return sysFailure("cannot create the folder", path + " (" + p + " is not a folder)", ENOTDIR);
      break;
    }
    if (errno != ENOENT) return sysFailure("cannot create the folder", path, errno);
    missing.push_back(p);
    std::string parent = parentOf(p);
    if (parent == p || parent == ".") break;
    p = parent;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (::mkdir(it->c_str(), mode) != 0) {
      if (errno == EEXIST && isDirectory(*it)) continue;  // made by someone else meanwhile
      return sysFailure("cannot create the folder", *it, errno);
    }
    // Overrides the umask for folders made here; those that were already there keep their mode.
    if (::chmod(it->c_str(), mode) != 0) return sysFailure("cannot set the mode of", *it, errno);
  }
  return Status::success();
}

Status copyTree(const std::string& from, const std::string& to) {
  struct stat source;
  if (::lstat(from.c_str(), &source) != 0) return sysFailure("cannot copy", from, errno);
  struct stat st;
  // `to` must be a new name; nothing is merged or replaced, and even a dangling link there is
  // refused.
  if (::lstat(to.c_str(), &st) == 0) return sysFailure("cannot copy " + from + " to", to, EEXIST);
  if (S_ISDIR(source.st_mode)) {
    // A folder copied into itself would never end.
    char* real = ::realpath(from.c_str(), nullptr);
    // `to` doesn't exist yet, so realpath can only resolve its parent. If either call fails, this
    // check is passed over and the copy reports the problem.
    char* parent = ::realpath(parentOf(to).c_str(), nullptr);
    bool inside = false;
    if (real && parent) {
      // The closing slash compares whole components: "/a/b/" is a prefix of "/a/b/x/" but not of
      // "/a/bc/".
      std::string s = std::string(real) == "/" ? "/" : std::string(real) + "/";
      inside = (std::string(parent) + "/").compare(0, s.size(), s) == 0;
    }
    std::free(real);
    std::free(parent);
    if (inside) return sysFailure("cannot copy " + from + " into itself at", to, EINVAL);
  }
  std::string failedPath;
  if (copyItem(from, to, failedPath)) return Status::success();
  // Kept for the final message, as the removal of the partial copy below changes errno; that
  // removal's own failure is not reported.
  int err = errno;
  std::string ignored;
  if (exists(to)) {
    int dirfd = ::open(parentOf(to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirfd >= 0) {
      removeAt(dirfd, lastComponent(to), to, ignored);
      ::close(dirfd);
    }
  }
  return sysFailure("cannot copy " + from + " to " + to + ":", failedPath, err);
}

Status removeTreeAt(int dirfd, const std::string& name) {
  // Only a single component is accepted, so the removal can't reach outside `dirfd` or hit the
  // folder itself.
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
    return Status::failure("cannot remove " + name + ": not a removable name");
  std::string failedPath;
  if (removeAt(dirfd, name, name, failedPath)) return Status::success();
  return sysFailure("cannot remove", failedPath, errno);
}

Status removeTree(const std::string& path) {
  if (path.empty()) return Status::failure("cannot remove: empty path");
  std::string name = lastComponent(path);
  if (name == "." || name == ".." || name == "/") return Status::failure("cannot remove " + path + ": not a removable name");
  int dirfd = ::open(parentOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirfd < 0) return sysFailure("cannot remove", path, errno);
  std::string failedPath;
  bool ok = removeAt(dirfd, name, path, failedPath);
  int err = errno;
  ::close(dirfd);
  if (!ok) return sysFailure("cannot remove", failedPath, err);
  return Status::success();
}

Status moveItem(const std::string& from, const std::string& to) {
  // rename would silently replace an existing file, so a taken `to` is refused first. Unlike
  // moveToTrash, a move across file systems isn't turned into a copy: it fails with EXDEV.
  if (exists(to)) return sysFailure("cannot move " + from + " to", to, EEXIST);
  if (::rename(from.c_str(), to.c_str()) != 0) return sysFailure("cannot move " + from + " to", to, errno);
  return Status::success();
}

// Results are relative to `path`, each folder directly before its contents and names sorted within
// their folder, so "a", "a/x", "a-b" is a possible order though a plain string sort would put
// "a-b" second.
Status enumerate(const std::string& path, bool recursive, std::vector<std::string>& out) {
  out.clear();
  std::function<bool(int, const std::string&, std::string&)> walk = [&](int dirfd, const std::string& prefix,
                                                                         std::string& failed) {
    std::vector<std::string> names;
    if (!listNames(dirfd, names)) {
      failed = joinPath(path, prefix);
      return false;
    }
    for (const auto& n : names) {
      std::string rel = prefix.empty() ? n : prefix + "/" + n;
      out.push_back(rel);
      if (!recursive) continue;
      struct stat st;
      // An entry that vanished since the listing stays in `out` but is not an error. Links aren't
      // entered, so a link back up the tree can't cause a loop.
      if (::fstatat(dirfd, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode)) continue;
      int fd = ::openat(dirfd, n.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (fd < 0) {
        failed = joinPath(path, rel);
        return false;
      }
      bool ok = walk(fd, rel, failed);
      int err = errno;
      ::close(fd);
      errno = err;
      if (!ok) return false;
    }
    return true;
  };
  // Unlike the folders below it, the starting folder may itself be reached through a link.
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return sysFailure("cannot list", path, errno);
  std::string failed;
  bool ok = walk(fd, "", failed);
  int err = errno;
  ::close(fd);
  if (!ok) {
    // A failure gives no partial list.
    out.clear();
    return sysFailure("cannot list", failed, err);
  }
  return Status::success();
}

Status attributes(const std::string& path, FileAttributes& out, bool followLinks) {
  struct statx sx;
  int flags = followLinks ? 0 : AT_SYMLINK_NOFOLLOW;
  // statx is used because plain stat has no creation time.
  if (::statx(AT_FDCWD, path.c_str(), flags, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
    return sysFailure("cannot read the attributes of", path, errno);
  out = {};
  switch (sx.stx_mode & S_IFMT) {
    case S_IFREG: out.type = FileType::Regular; break;
    case S_IFDIR: out.type = FileType::Directory; break;
    case S_IFLNK: out.type = FileType::SymbolicLink; break;
    case S_IFCHR: out.type = FileType::CharacterDevice; break;
    case S_IFBLK: out.type = FileType::BlockDevice; break;
    case S_IFIFO: out.type = FileType::Fifo; break;
    case S_IFSOCK: out.type = FileType::Socket; break;
    default: out.type = FileType::Unknown;
  }
  auto when = [](const struct statx_timestamp& t) {
    // A double near 1.7e9 has steps of about 2.4e-7, so the nanoseconds are rounded.
    return Date::from1970(static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9);
  };
  out.size = sx.stx_size;
  out.modified = when(sx.stx_mtime);
  out.accessed = when(sx.stx_atime);
  out.changed = when(sx.stx_ctime);
  // stx_mask tells whether the file system supplied a creation time; where it didn't, the
  // modification time stands in.
  out.created = (sx.stx_mask & STATX_BTIME) ? when(sx.stx_btime) : out.modified;
  out.permissions = sx.stx_mode & 07777;
  out.owner = sx.stx_uid;
  out.group = sx.stx_gid;
  out.links = sx.stx_nlink;
  std::vector<char> buf(16384);
  struct passwd pw, *pwp = nullptr;
  // An unknown id returns 0 with a null result, so both are tested. A missing user or group name
  // doesn't fail the call.
  if (::getpwuid_r(out.owner, &pw, buf.data(), buf.size(), &pwp) == 0 && pwp) out.ownerName = pwp->pw_name;
  struct group gr, *grp = nullptr;
  if (::getgrgid_r(out.group, &gr, buf.data(), buf.size(), &grp) == 0 && grp) out.groupName = grp->gr_name;
  return Status::success();
}

Status setPermissions(const std::string& path, mode_t mode) {
  // The mask drops file type bits, so a whole st_mode can be passed in. chmod follows links, so a
  // link's target is changed.
  if (::chmod(path.c_str(), mode & 07777) != 0) return sysFailure("cannot set the mode of", path, errno);
  return Status::success();
}

namespace {

// Tries XDG_DATA_HOME, then HOME, then the user database. Relative values are skipped, as they
// would move the trash with the working folder; an empty result means no place was found.
std::string trashHome() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && data[0] == '/') return joinPath(data, "Trash");
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return joinPath(home, ".local/share/Trash");
  struct passwd pw, *pwp = nullptr;
  std::vector<char> buf(16384);
  if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &pwp) == 0 && pwp && pwp->pw_dir)
    return joinPath(pwp->pw_dir, ".local/share/Trash");
  return {};
}

std::string percentEncoded(const std::string& path) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // The unsigned type matters: a negative char would give a negative index into `hex`. A space
  // (0x20) becomes "%20", and slashes stay, so the path keeps its shape.
  for (unsigned char c : path) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '-' ||
        c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

}  // namespace

Status moveToTrash(const std::string& path, std::string* trashedPath) {
  if (path.empty()) return Status::failure("cannot move to the trash: empty path");
  std::string absolute = path;
  // The info file records where the item came from, and a relative path would lose its meaning
  // once the working folder changes.
  if (absolute[0] != '/') {
    std::vector<char> cwd(4096);
    if (!::getcwd(cwd.data(), cwd.size())) return sysFailure("cannot move to the trash", path, errno);
    absolute = joinPath(cwd.data(), path);
  }
  while (absolute.size() > 1 && absolute.back() == '/') absolute.pop_back();
  std::string name = lastComponent(absolute);
  if (absolute == "/" || name == "." || name == "..") return Status::failure("cannot move " + path + " to the trash");
  if (!exists(absolute)) return sysFailure("cannot move to the trash", path, ENOENT);

  const std::string trash = trashHome();
  if (trash.empty()) return Status::failure("cannot move " + path + " to the trash: no home folder");
  const std::string filesDir = joinPath(trash, "files");
  const std::string infoDir = joinPath(trash, "info");
  for (const auto& dir : {filesDir, infoDir})
    if (Status st = createDirectories(dir, 0700); !st) return st;

  // The same text serves for each name tried, as it holds the original path and not the name in
  // the trash. The time is local, formatDate's default.
  const std::string info = "[Trash Info]\nPath=" + percentEncoded(absolute) +
                           "\nDeletionDate=" + formatDate(Date::now(), "yyyy-MM-dd'T'HH:mm:ss") + "\n";
  // Reserve a name by creating its info file exclusively, as the trash layout asks.
  for (int n = 1; n < 10000; ++n) {
    // The first try keeps the plain name, and later ones count from 2: "notes.txt", "notes.txt 2",
    // "notes.txt 3".
    std::string candidate = n == 1 ? name : name + " " + std::to_string(n);
    std::string infoPath = joinPath(infoDir, candidate + ".trashinfo");
    Status st = createExclusive(infoPath, bytesOf(info), 0600);
    if (!st) {
      // EEXIST means another trashed item holds this name; any other failure would repeat for each
      // candidate.
      if (st.error == EEXIST) continue;
      return st;
    }
    std::string target = joinPath(filesDir, candidate);
    // An item may lie here without an info file, and rename could replace it, so the reservation
    // is given back and the next name tried.
    if (exists(target)) {
      ::unlink(infoPath.c_str());
      continue;
    }
    if (::rename(absolute.c_str(), target.c_str()) != 0) {
      int err = errno;
      // The info file goes when the move fails, or it would describe an item that isn't in the
      // trash.
      if (err != EXDEV) {
        ::unlink(infoPath.c_str());
        return sysFailure("cannot move to the trash", path, err);
      }
      // Another file system: copy into the trash, then remove the original.
      if (Status copied = copyTree(absolute, target); !copied) {
        ::unlink(infoPath.c_str());
        return copied;
      }
      if (Status removed = removeTree(absolute); !removed) {
        // Part of the original may be gone already, so the full copy stays in the trash.
        if (trashedPath) *trashedPath = target;
        return Status::failure("moved a copy of " + path + " to the trash but could not remove it: " + removed.message,
                               removed.error);
      }
    }
    if (trashedPath) *trashedPath = target;
    return Status::success();
  }
  return Status::failure("cannot move " + path + " to the trash: no free name");
}

}  // namespace fnd::files
