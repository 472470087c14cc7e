/*
 * Reads the skin number through a chain of checks, each of which ends in false with the caller's
 * number already at 0.
 */
#include "skin/User_Preference_Skin_Choices.h"

#include "foundation/Files.h"
#include "foundation/PropertyList.h"

namespace skin {

bool User_Preference_Skin_Choices::Fetch_User_Skin_Gui_Choice(std::uint32_t* choice) const {
  if (choice) *choice = 0;
  if (registry_File_Path.empty() || !fnd::files::exists(registry_File_Path) ||
      fnd::files::isDirectory(registry_File_Path))
    return false;
  fnd::Value plist;
  if (!fnd::plist::readFile(registry_File_Path, plist) || !plist.isDictionary()) return false;
  const fnd::Value* v = plist.find("Skin GUI User Choice");
  if (!v || !v->isNumber()) return false;
  // The cast wraps, so a stored -1 becomes 4294967295 and ends as 0, while 1000 itself still
  // passes.
  std::uint32_t n = static_cast<std::uint32_t>(v->toInteger());
  if (choice) *choice = n > 1000 ? 0 : n;
  return true;
}

}  // namespace skin
