#pragma once
// Which folders of src/ may include which: foundation ← platform ← sim ← controller_api ←
// subsystems ← application. The controller's interfaces (controller_api) sit below every subsystem
// and include only the foundation; authcore includes nothing of ours; modemkit only the platform
// layer and the foundation below it (its byte-order helpers). The subsystems stand in layers of
// their own (Subsystem_Layer): a subsystem includes those of lower layers only, never one of its
// own layer or above, and none of them (nor anything lower) includes the application. A file below
// an area's tests/ folder may also use the simulated devices (sim).

#include <algorithm>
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
//   5  wimax, profiles_and_gps, update_client      what drives devices or content
//   7  main_window                                  the windows of the program
// Layers 4 and 6 also hold the parts of an area that build apart from its core as libraries of
// their own, because they use areas above it (Part_Layer).
inline int Subsystem_Layer(const std::string& area) {
  static const std::pair<const char*, int> layers[] = {
      {"settings_and_logs", 1}, {"privhelper", 1},       {"fieldprobe", 1},    {"app_services", 2},
      {"devices", 3},           {"skin", 3},             {"update_content", 3}, {"wimax", 5},
      {"profiles_and_gps", 5},  {"update_client", 5},    {"main_window", 7},
  };
  for (const auto& [name, layer] : layers)
    if (area == name) return layer;
  return 0;
}

// The parts of areas that rank apart from their area (a path below src/ beginning with the prefix):
//   4  settings_and_logs/NQLDeviceSettings*        the device settings dialogs' base (WiMAX derives)
//   6  profiles_and_gps/windows, /device_windows,  the windows of profiles, GPS and devices; the
//      update_content/windows, /libraries,         update windows and technology libraries; the
//      settings_and_logs/Analytics*                analytics reporter
//   7  settings_and_logs/NQLSettingsWindowController*, NQLEvent*   the settings and history windows;
//      update_client/tests                          the downloader with the real libraries and windows
// The download list and its items (update_content/libraries/Download_Url_*) are the content's own
// data and stand with update_content.
inline int Part_Layer(const std::string& path) {
  static const std::pair<const char*, int> parts[] = {
      {"settings_and_logs/NQLDeviceSettings", 4},
      {"profiles_and_gps/windows/", 6},
      {"profiles_and_gps/device_windows/", 6},
      {"update_content/windows/", 6},
      {"update_content/libraries/Download_Url_", 0},  // the list and items: the content's own data
      {"update_content/libraries/", 6},
      {"settings_and_logs/Analytics", 6},
      {"settings_and_logs/NQLSettingsWindowController", 7},
      {"settings_and_logs/NQLEvent", 7},
      {"update_client/tests/", 7},  // the downloader tested with the real libraries and windows
  };
  for (const auto& [prefix, layer] : parts)
    if (path.rfind(prefix, 0) == 0) return layer;
  return 0;
}

// The layer a file below src/ stands in: its part's, else its area's. A file below an area's tests/
// folder stands with the highest part of its area (the tests of an area test all of it).
inline int File_Layer(const std::string& path) {
  const std::string area = path.substr(0, path.find('/'));
  if (const int part = Part_Layer(path)) return part;
  if (path.find("/tests/") != std::string::npos) {
    int layer = Subsystem_Layer(area);
    for (const char* prefix : {"settings_and_logs/NQLDeviceSettings",
                               "profiles_and_gps/windows/", "update_content/windows/",
                               "settings_and_logs/NQLSettingsWindowController"})
      if (std::string(prefix).rfind(area + "/", 0) == 0) layer = std::max(layer, Part_Layer(prefix));
    return layer;
  }
  const int part = Part_Layer(path);
  return part ? part : Subsystem_Layer(area);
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

// Whether the file at `file` (below src/) may include `included` (as written, "area/path"): the
// area rules above, with the parts ranked apart (Part_Layer) in their own layers between two
// ranked subsystems.
inline bool May_Include(const std::string& file, const std::string& included) {
  const std::string area = file.substr(0, file.find('/'));
  const std::string target = included.substr(0, included.find('/'));
  if (target == area && Part_Layer(included) == 0 && Part_Layer(file) == 0) return true;
  const bool in_Tests = file.find("/tests/") != std::string::npos;
  // Test helpers (an area's tests/support/) serve the tests of every area.
  if (in_Tests && included.find("/tests/support/") != std::string::npos && target != "application") return true;
  const int from = File_Layer(file);
  const int to = Part_Layer(included) ? Part_Layer(included) : Subsystem_Layer(target);
  if (from > 0 && to > 0) {
    if (target == area && from >= to) return true;  // an area's upper parts use its core
    return to < from;
  }
  const Allowed allowed = Allowed_For(area, in_Tests);
  return allowed.any ? target != "application" : allowed.areas.count(target) > 0 || target == area;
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
    std::ifstream in(e.path());
    std::string line;
    std::smatch m;
    while (std::getline(in, line)) {
      if (!std::regex_search(line, m, include)) continue;
      const std::string target = m[1].str();
      if (!areas.count(target)) continue;
      if (!May_Include(rel.string(), target + "/" + m[2].str())) found.push_back({rel.string(), target + "/" + m[2].str()});
    }
  }
  return found;
}

}  // namespace layering
