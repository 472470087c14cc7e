#include "foundation/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace fnd::files {
namespace {

Status sysFailure(const std::string& what, const std::string& path, int err) {
  return Status::failure(what + " " + path + ": " + std::strerror(err), err);
}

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
    dir = slash == 0 ? "/" : path.substr(0, slash);
    name = path.substr(slash + 1);
  }
  if (name.empty()) return Status::failure("cannot write " + path + ": no file name");
  std::string tmpl = (dir == "/" ? "" : dir) + "/." + name + ".XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  int fd = ::mkstemp(buf.data());
  if (fd < 0) return sysFailure("cannot create a temporary file for", path, errno);
  std::string tmp(buf.data());
  auto fail = [&](const char* what) {
    int err = errno;
    ::close(fd);
    ::unlink(tmp.c_str());
    return sysFailure(what, path, err);
  };
  if (::fchmod(fd, mode) != 0) return fail("cannot set the mode of");
  if (!writeAll(fd, data)) return fail("cannot write");
  if (::fsync(fd) != 0) return fail("cannot sync");
  if (::close(fd) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    return sysFailure("cannot close", path, err);
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    return sysFailure("cannot rename into place", path, err);
  }
  return Status::success();
}

Status createExclusive(const std::string& path, const Bytes& data, mode_t mode) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return sysFailure("cannot create", path, errno);
  if (::fchmod(fd, mode) != 0 || !writeAll(fd, data)) {
    int err = errno;
    ::close(fd);
    ::unlink(path.c_str());
    return sysFailure("cannot write", path, err);
  }
  if (::close(fd) != 0) return sysFailure("cannot close", path, errno);
  return Status::success();
}

Status readFile(const std::string& path, Bytes& out, size_t limit) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return sysFailure("cannot open", path, errno);
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    int err = errno;
    ::close(fd);
    return sysFailure("cannot stat", path, err);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return Status::failure("cannot read " + path + ": not a regular file");
  }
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
    if (out.size() + static_cast<size_t>(n) > limit) {
      ::close(fd);
      return Status::failure("cannot read " + path + ": larger than " + std::to_string(limit) + " bytes");
    }
    out.insert(out.end(), chunk, chunk + n);
  }
  ::close(fd);
  return Status::success();
}

}  // namespace fnd::files
