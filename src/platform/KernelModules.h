#pragma once
// The kernel's loaded modules, in place of the kernel-extension list the modem controllers ask for
// before they open a device: each module's name and version (from /proc/modules and
// /sys/module/<name>/version). The simulated device world adds the maker drivers it stands in for,
// which then count as loaded.

#include <optional>
#include <string>
#include <vector>

namespace platform {

struct KernelModule {
  std::string name;
  std::string version;  // empty when the module states none
};

class KernelModules {
 public:
  KernelModules() = delete;

  // The loaded modules, simulated ones first; nullopt when the kernel's list cannot be read and no
  // module is simulated.
  static std::optional<std::vector<KernelModule>> loaded();
  // Drivers that count as loaded in addition to the kernel's own (empty: none).
  static void setSimulated(std::vector<KernelModule> modules);
  // Where the lists are read from ("/proc/modules" and "/sys/module" by default); tests point them
  // at fixture files.
  static void setSources(const std::string& modulesFile, const std::string& moduleFolder);
};

}  // namespace platform
