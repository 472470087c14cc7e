#pragma once
// Network_Settings_Opener: opens the desktop's network settings (the menu's "Network Settings…").
// The first of the known settings programs found on the PATH is started with its argument vector,
// never through a shell: GNOME's settings at its network panel, KDE's system settings at its
// network connections module, then NetworkManager's connection editor.

#include <optional>
#include <string>
#include <vector>

namespace application {

class Network_Settings_Opener {
 public:
  // The program (full path) and its arguments that would be started; nullopt when none of the
  // known programs is on the PATH.
  static std::optional<std::vector<std::string>> Command();
  // Starts that program detached; false (after logging it) when there is none or it could not be
  // started.
  static bool Open();
  // The known programs' names, for telling the user which would do: "a, b, c".
  static std::string Program_Names();
};

}  // namespace application
