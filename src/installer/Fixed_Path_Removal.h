#pragma once
// Removal of one fixed path as root: every folder on the way is opened without following links
// (below the root prefix, or from "/"), the item itself is removed as it stands (a link is removed,
// never followed; a folder with everything in it, never descending through a link or into another
// file system).

#include <string>

namespace installer {

class Fixed_Path_Removal {
 public:
  enum class Outcome { Missing, Removed, Failed };

  Fixed_Path_Removal() = delete;

  // Removes `path` (absolute, without "." or ".." components). Missing: nothing was there (or a
  // folder on the way does not exist). Failed: something was in the way (a link or non-folder on
  // the way, a mount point, a refused unlink) and the item is not entirely gone.
  static Outcome remove(const std::string& path);
};

}  // namespace installer
