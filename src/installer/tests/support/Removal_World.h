#pragma once
// A machine below the tests' root prefix with everything the product puts in place (in its Linux
// places) and things of other programs beside them, and a listing of the files below the root, to
// compare before and after a removal.

#include <set>
#include <string>

namespace installer::test {

class Removal_World {
 public:
  // Fills the root prefix (AIRDECK_ROOT); `outside` is a folder outside it that links point to.
  Removal_World(const std::string& outside);
  ~Removal_World();

  static std::string root();
  // The requesting user's home below the root (the tests run as root: <root>/root).
  static std::string userHome();
  // Every path below the root prefix (relative, links as links, folders with a trailing "/").
  static std::set<std::string> listing();
  // The product's paths that the removal must take away (relative to the root).
  static const std::set<std::string>& productPaths();
  // The paths the removal must leave (relative to the root), among them the product's shared
  // folder and its backup event log, which no step names.
  static const std::set<std::string>& otherPaths();

  std::string outside;
};

}  // namespace installer::test
