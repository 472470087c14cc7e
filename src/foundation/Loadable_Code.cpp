/*
 * Decides whether code may be loaded from a path by running stat on the file and then on its
 * folder and comparing both with the effective user and group; the first test that fails ends the
 * loop, and its message names the path at fault.
 */
#include "foundation/Loadable_Code.h"

#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace fnd {

namespace {

std::string dirName(const std::string& p) {
  auto slash = p.rfind('/');
  if (slash == std::string::npos) return ".";
  // A slash at index 0 means the parent is the root folder: "/x.so" gives "/", "lib/x.so" gives
  // "lib".
  return slash == 0 ? "/" : p.substr(0, slash);
}

}  // namespace

Status checkLoadable(const std::string& file) {
  const uid_t me = ::geteuid();
  for (const std::string& p : {file, dirName(file)}) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) return Status::failure(fmt::format("cannot load {}: {}", file, std::strerror(errno)), errno);
    if (st.st_uid != 0 && st.st_uid != me)
      return Status::failure(fmt::format("refusing to load {}: {} belongs to another user", file, p));
    if (st.st_mode & S_IWOTH)
      return Status::failure(fmt::format("refusing to load {}: {} is writable by anyone", file, p));
    if ((st.st_mode & S_IWGRP) && st.st_gid != ::getegid() && st.st_gid != 0)
      return Status::failure(fmt::format("refusing to load {}: {} is writable by another group", file, p));
  }
  return Status::success();
}

}  // namespace fnd
