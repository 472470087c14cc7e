#pragma once
// Which folders of src/ may include which: foundation ← platform ← sim ← controller_api ←
// subsystems ← application. The controller's interfaces (controller_api) sit below every subsystem
// and include only the foundation; authcore includes nothing of ours; modemkit only the platform
// layer and the foundation below it (its byte-order helpers). The subsystems stand in layers of
// their own (Subsystem_Layer): a subsystem includes those of lower layers only, never one of its
// own layer or above, and none of them (nor anything lower) includes the application. A file below
// an area's tests/ folder may also use the simulated devices (sim).

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace layering {

struct Violation {
  std::string file;       // relative to src/
  std::string included;   // as written in the include
  bool operator==(const Violation&) const = default;
};

// The areas `area` may include; nullopt-like empty set with `any` true for the application.
struct Allowed {
  bool any = false;
  std::set<std::string> areas;
};

// The layer of a subsystem, from 1 up; 0 for a folder that is not a ranked subsystem.
//   1  settings_and_logs, privhelper, fieldprobe   what every window and device may use
//   2  app_services                                 windows, alerts and menus on the settings
//   3  devices, skin, update_content               the device manager, the skin, the content files
//   4  wimax, profiles_and_gps, update_client      what drives devices or content
//   5  main_window                                  the windows of the program
inline int Subsystem_Layer(const std::string& area) {
  static const std::pair<const char*, int> layers[] = {
      {"settings_and_logs", 1}, {"privhelper", 1},       {"fieldprobe", 1},    {"app_services", 2},
      {"devices", 3},           {"skin", 3},             {"update_content", 3}, {"wimax", 4},
      {"profiles_and_gps", 4},  {"update_client", 4},    {"main_window", 5},
  };
  for (const auto& [name, layer] : layers)
    if (area == name) return layer;
  return 0;
}

inline Allowed Allowed_For(const std::string& area, bool in_Tests) {
  Allowed a;
  if (area == "application") {
    a.any = true;
    return a;
  }
  if (area == "foundation") a.areas = {"foundation"};
  else if (area == "platform") a.areas = {"foundation", "platform"};
  else if (area == "sim") a.areas = {"foundation", "platform", "sim"};
  else if (area == "controller_api") a.areas = {"foundation", "controller_api"};
  else if (area == "authcore") a.areas = {"authcore"};
  else if (area == "modemkit") a.areas = {"foundation", "platform", "modemkit"};
  else if (const int layer = Subsystem_Layer(area); layer > 0) {
    // A ranked subsystem: the layers below the subsystems and the subsystems of lower layers.
    a.areas = {"foundation", "platform", "sim", "controller_api", "authcore", "modemkit"};
    for (const char* other : {"settings_and_logs", "privhelper", "fieldprobe", "app_services", "devices", "skin",
                              "update_content", "wimax", "profiles_and_gps", "update_client", "main_window"})
      if (Subsystem_Layer(other) < layer) a.areas.insert(other);
  } else {
    // A subsystem without a layer yet: every area but the application.
    a.any = true;
  }
  if (in_Tests) a.areas.insert("sim");
  return a;
}

// Every include of a file below `src` that names a folder of `src` which the file's own area may
// not include.
inline std::vector<Violation> Find_Violations(const std::filesystem::path& src) {
  namespace fs = std::filesystem;
  std::set<std::string> areas;
  for (const auto& e : fs::directory_iterator(src))
    if (e.is_directory()) areas.insert(e.path().filename().string());
  static const std::regex include(R"(^\s*#\s*include\s*"([^"/]+)/([^"]*)\")");
  std::vector<Violation> found;
  for (const auto& e : fs::recursive_directory_iterator(src)) {
    if (!e.is_regular_file()) continue;
    const std::string ext = e.path().extension().string();
    if (ext != ".h" && ext != ".hpp" && ext != ".cpp" && ext != ".cc" && ext != ".c") continue;
    const fs::path rel = fs::relative(e.path(), src);
    const std::string area = rel.begin()->string();
    bool in_Tests = false;
    for (const auto& part : rel)
      if (part == "tests") in_Tests = true;
    const Allowed allowed = Allowed_For(area, in_Tests);
    std::ifstream in(e.path());
    std::string line;
    std::smatch m;
    while (std::getline(in, line)) {
      if (!std::regex_search(line, m, include)) continue;
      const std::string target = m[1].str();
      if (!areas.count(target) || target == area) continue;
      const bool ok = allowed.any ? target != "application" : allowed.areas.count(target) > 0;
      if (!ok) found.push_back({rel.string(), target + "/" + m[2].str()});
    }
  }
  return found;
}

}  // namespace layering
