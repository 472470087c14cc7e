#pragma once
// Which folders of src/ may include which: foundation ← platform ← sim ← controller_api ←
// subsystems ← application. The controller's interfaces (controller_api) sit below every subsystem
// and include only the foundation; authcore includes nothing of ours; modemkit only the platform
// layer and the foundation below it (its byte-order helpers). Subsystems meet each other freely,
// but none of them (nor anything lower) includes the application. A file below an area's tests/
// folder may also use the simulated devices (sim).

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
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
  else {
    // A subsystem: every area but the application.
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
