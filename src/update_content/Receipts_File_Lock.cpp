#include "update_content/Receipts_File_Lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "foundation/DirectoryHandle.h"

namespace update_content {

Receipts_File_Lock::Receipts_File_Lock(const std::string& database_Path) {
  const std::string path = Lock_Path_Of(database_Path);
  // Opened in its folder, never through a link planted on the way.
  const std::size_t slash = path.find_last_of('/');
  const fnd::DirectoryHandle folder = fnd::DirectoryHandle::open(slash == std::string::npos ? "." : path.substr(0, slash + 1));
  const std::string name = path.substr(slash + 1);
  fd = folder.openFile(name, O_RDWR | O_CREAT, 0664);
  // A lock file made by another member of the group may be open to reading only for us; a shared
  // descriptor still takes an exclusive flock.
  if (fd < 0 && errno == EACCES) fd = folder.openFile(name, O_RDONLY);
  if (fd < 0) return;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    fd = -1;
    return;
  }
  // Made by us: shared with the group whatever the umask says.
  if (st.st_uid == ::geteuid() && (st.st_mode & 0777) != 0664) (void)::fchmod(fd, 0664);
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    ::close(fd);
    fd = -1;
    return;
  }
}

Receipts_File_Lock::~Receipts_File_Lock() {
  if (fd < 0) return;
  ::flock(fd, LOCK_UN);
  ::close(fd);
}

}  // namespace update_content
