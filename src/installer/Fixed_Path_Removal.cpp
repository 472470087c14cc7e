/*
 * Removes one absolute path by walking down to it through folder descriptors, one component at a
 * time. Each step is relative to the folder already open, so swapping a folder for a link midway
 * cannot redirect the walk. remove finds the parent and handles a plain file or link itself; for a
 * folder it calls removeContents, which recurses depth first, and then unlinks the emptied folder.
 * A failure partway leaves what was already removed gone.
 */
#include "installer/Fixed_Path_Removal.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/Paths.h"

namespace installer {
namespace {

// Owns one descriptor and closes it on destruction; -1 means none. Moving hands over ownership, so
// a descriptor is closed once.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd(Fd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = other.fd_;
      other.fd_ = -1;
    }
    return *this;
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// Splits at slashes and drops empty pieces: "/a//b/" gives "a" and "b".
std::vector<std::string> components(const std::string& path) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    if (j > i) out.push_back(path.substr(i, j - i));
    i = j + 1;
  }
  return out;
}

// The slash after the folder is required: "/srv/r" matches "/srv/r/usr" but not "/srv/root/x". An
// empty folder, or the folder itself, does not match.
bool startsWithFolder(const std::string& path, const std::string& folder) {
  return !folder.empty() && path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
         path[folder.size()] == '/';
}

// O_NOFOLLOW checks just the last component of a path, which is why the walk opens single names
// relative to an open folder.
constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Removes everything inside the open folder `dir` on device `device`; false when anything stays.
bool removeContents(int dir, dev_t device) {
  // closedir closes the descriptor given to fdopendir, so the listing uses a duplicate and dir
  // stays open for the calls below.
  int listFd = ::dup(dir);
  if (listFd < 0) return false;
  DIR* d = ::fdopendir(listFd);
  if (!d) {
    ::close(listFd);
    return false;
  }
  // Names are gathered before anything is unlinked, so the removals do not disturb the listing.
  std::vector<std::string> names;
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(d);
  bool ok = true;
  for (const std::string& name : names) {
    struct stat st;
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      // An entry that vanished meanwhile counts as removed. Other failures are remembered and the
      // loop goes on, so as much as possible is cleared.
      if (errno != ENOENT) ok = false;
      continue;
    }
    if (S_ISDIR(st.st_mode)) {
      if (st.st_dev != device) {  // a mount point: never descend
        ok = false;
        continue;
      }
      Fd child(::openat(dir, name.c_str(), kDirFlags));
      if (child.get() < 0 || !removeContents(child.get(), device)) {
        ok = false;
        continue;
      }
      if (::unlinkat(dir, name.c_str(), AT_REMOVEDIR) != 0) ok = false;
    } else if (::unlinkat(dir, name.c_str(), 0) != 0 && errno != ENOENT) {
      ok = false;
    }
  }
  return ok;
}

}  // namespace

Fixed_Path_Removal::Outcome Fixed_Path_Removal::remove(const std::string& path) {
  if (path.empty() || path[0] != '/') return Outcome::Failed;
  // The walk starts at the root prefix (a staging or test root, trusted as given) or at "/".
  std::string anchor = "/";
  std::string rest = path;
  const std::string root = platform::Paths::root();
  if (startsWithFolder(path, root)) {
    // The root prefix itself may be a link, so it is resolved first; kDirFlags would otherwise
    // refuse to open it.
    char buf[PATH_MAX];
    if (!::realpath(root.c_str(), buf)) return Outcome::Missing;
    anchor = buf;
    rest = path.substr(root.size());
  }
  std::vector<std::string> parts = components(rest);
  // Refuses a path that names only the starting folder, such as "/".
  if (parts.empty()) return Outcome::Failed;
  for (const std::string& p : parts)
    if (p == "." || p == "..") return Outcome::Failed;

  Fd dir(::open(anchor.c_str(), kDirFlags));
  if (dir.get() < 0) return Outcome::Failed;
  // Opens every folder but the last component: for "/a/b/c" it opens a, then b, and leaves c as
  // the item. Each move assignment closes the folder before it.
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    Fd next(::openat(dir.get(), parts[i].c_str(), kDirFlags));
    if (next.get() < 0) return errno == ENOENT ? Outcome::Missing : Outcome::Failed;
    dir = std::move(next);
  }
  const std::string& name = parts.back();
  struct stat st;
  if (::fstatat(dir.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? Outcome::Missing : Outcome::Failed;
  if (!S_ISDIR(st.st_mode)) return ::unlinkat(dir.get(), name.c_str(), 0) == 0 ? Outcome::Removed : Outcome::Failed;

  struct stat parent;
  // A device differing from the parent's marks a mount point, which is refused before anything
  // inside is touched.
  if (::fstat(dir.get(), &parent) != 0 || parent.st_dev != st.st_dev) return Outcome::Failed;
  Fd item(::openat(dir.get(), name.c_str(), kDirFlags));
  if (item.get() < 0) return Outcome::Failed;
  if (!removeContents(item.get(), st.st_dev)) return Outcome::Failed;
  return ::unlinkat(dir.get(), name.c_str(), AT_REMOVEDIR) == 0 ? Outcome::Removed : Outcome::Failed;
}

}  // namespace installer
