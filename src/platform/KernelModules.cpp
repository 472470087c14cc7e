/*
 * Rebuilds the module list on every call, simulated entries first and then the usable lines of the
 * modules file, under one mutex that the setters take too.
 */
#include "platform/KernelModules.h"

#include <fstream>
#include <mutex>
#include <sstream>

namespace platform {
namespace {

std::mutex g_mutex;
std::vector<KernelModule> g_simulated;
std::string g_modulesFile = "/proc/modules";
std::string g_moduleFolder = "/sys/module";

// An absent or empty file yields an empty string, which is how a module without a version file
// gets its empty version.
std::string firstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

}  // namespace

std::optional<std::vector<KernelModule>> KernelModules::loaded() {
  std::lock_guard<std::mutex> lock(g_mutex);
  std::vector<KernelModule> modules = g_simulated;
  std::ifstream in(g_modulesFile);
  if (!in) {
    if (modules.empty()) return std::nullopt;
    return modules;
  }
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string name;
    // The name becomes a path component below, so names that would lead out of the module's own
    // folder are skipped, as are blank lines.
    if (!(fields >> name) || name.find('/') != std::string::npos || name == "." || name == "..") continue;
    modules.push_back({name, firstLine(g_moduleFolder + "/" + name + "/version")});
  }
  return modules;
}

void KernelModules::setSimulated(std::vector<KernelModule> modules) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_simulated = std::move(modules);
}

void KernelModules::setSources(const std::string& modulesFile, const std::string& moduleFolder) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_modulesFile = modulesFile;
  g_moduleFolder = moduleFolder;
}

}  // namespace platform
