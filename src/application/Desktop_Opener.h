#pragma once
// Desktop_Opener: hands a web address, a help page or a folder to the user's desktop (the default
// browser or file manager) through "xdg-open", found on the PATH and started with an argument
// vector, never through a shell, so that no character of the address can change the command.

#include <optional>
#include <string>

namespace application {

class Desktop_Opener {
 public:
  // Opens `target` (a URL or an absolute path) with the desktop's default program; false when
  // "xdg-open" is not on the PATH or could not be started.
  static bool Open(const std::string& target);
  // Shows the folder that holds `path` in the file manager (the desktop has no common way to
  // select the file itself); false for an empty path or when the folder could not be opened.
  static bool Reveal_In_File_Manager(const std::string& path);
  // The full path of "xdg-open" on the PATH, or nullopt.
  static std::optional<std::string> Opener_Path();
  // The full path of the program `name` in an absolute folder of the PATH, or nullopt.
  static std::optional<std::string> Program_Path(const std::string& name);
};

}  // namespace application
