/*
 * Recognises a Debian package by its first eight bytes, then asks dpkg-deb for the one control
 * field that names it. Other files are turned away before a process is started.
 */
#include "platform/Debian_Package.h"

#include <cstring>
#include <fstream>

#include "foundation/Task.h"

namespace platform {

bool Debian_Package::Has_Package_Magic(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char head[8] = {};
  return in.read(head, 8) && std::memcmp(head, "!<arch>\n", 8) == 0;
}

std::optional<std::string> Debian_Package::Name_Of(const std::string& path) {
  if (!Has_Package_Magic(path)) return std::nullopt;
  auto task = fnd::Task::create();
  task->setLaunchPath(kDpkg_Deb);
  task->setArguments({"--field", path, "Package"});
  task->setStandardInput(fnd::Task::Io::null());
  task->setStandardOutput(fnd::Task::Io::pipe());
  task->setStandardError(fnd::Task::Io::null());
  if (!task->launch()) return std::nullopt;
  // The output is read to its end before the wait, since a child blocked on a full pipe would not
  // exit.
  const fnd::Bytes output = task->readStandardOutputToEnd();
  task->waitUntilExit();
  if (task->terminationStatus() != 0) return std::nullopt;
  std::string name(output.begin(), output.end());
  while (!name.empty() && (name.back() == '\n' || name.back() == '\r' || name.back() == ' ')) name.pop_back();
  return name;
}

}  // namespace platform
