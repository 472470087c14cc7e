/*
 * Keeps one process-wide map from port names to device nodes, guarded by a mutex that each
 * operation holds while it touches the map. Names are stored bare, so a lookup first strips the
 * device-file prefix.
 */
#include "platform/SerialDeviceNames.h"

#include <map>
#include <mutex>

namespace platform {
namespace {

struct Names {
  std::mutex mu;
  std::map<std::string, std::string> byName;
};
Names& names() {
  // Never destroyed, so calls made while the process exits still find it.
  static Names* n = new Names;
  return *n;
}

constexpr const char* kCalloutPrefix = "/dev/cu.";

}  // namespace

void SerialDeviceNames::record(const std::string& name, const std::string& devnode) {
  if (name.empty() || devnode.empty()) return;
  Names& n = names();
  std::lock_guard<std::mutex> lock(n.mu);
  // A name recorded again takes the newer node.
  n.byName[name] = devnode;
}

std::string SerialDeviceNames::resolve(const std::string& nameOrPath) {
  std::string name = nameOrPath;
  if (name.rfind(kCalloutPrefix, 0) == 0) name = name.substr(std::char_traits<char>::length(kCalloutPrefix));
  Names& n = names();
  std::lock_guard<std::mutex> lock(n.mu);
  auto it = n.byName.find(name);
  return it == n.byName.end() ? std::string() : it->second;
}

void SerialDeviceNames::clear() {
  Names& n = names();
  std::lock_guard<std::mutex> lock(n.mu);
  n.byName.clear();
}

}  // namespace platform
