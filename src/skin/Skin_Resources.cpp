/*
 * Turns partial skin paths into full ones, tests what lies there and reads it. Backdrop lookups
 * and existence checks both pass through Resolve_Skin_Resource, which refuses an escaping folder
 * or partial path before any lookup. Read_Skin_File opens its path as given.
 */
#include "skin/Skin_Resources.h"

#include "app_services/Resource_Path.h"
#include "foundation/Files.h"
#include "skin/Skin_Value_Conversions.h"

namespace skin {

bool Is_Contained_Partial_Path(const std::string& partial) {
  if (!partial.empty() && partial.front() == '/') return false;
  size_t start = 0;
  // Walks the segments between slashes: "a/../b" is refused at its second, while "a..b" passes. An
  // empty path passes too.
  while (start <= partial.size()) {
    size_t end = partial.find('/', start);
    if (end == std::string::npos) end = partial.size();
    if (partial.compare(start, end - start, "..") == 0 && end - start == 2) return false;
    start = end + 1;
  }
  return true;
}

std::optional<std::string> Resolve_Skin_Resource(const std::optional<std::string>& folder, const std::string& partial) {
  std::string p = Forward_Slashes(partial);
  if (!Is_Contained_Partial_Path(p)) return std::nullopt;
  // One leading slash is dropped for this check only; the lookup gets the folder unchanged.
  if (folder && !Is_Contained_Partial_Path(Forward_Slashes(folder->empty() || folder->front() != '/' ? *folder
                                                                                                   : folder->substr(1))))
    return std::nullopt;
  if (app::Resource_Path* redirect = app::NS_Bundle_Approve::Redirect_Bundle())
    return redirect->Get_Resource_Path(folder, p);
  app::Resource_Path bundleOnly;
  return bundleOnly.Get_Resource_Path(folder, p);
}

std::optional<std::string> Resolve_Skin_Backdrop(const std::string& path) {
  // The resolver refuses absolute paths, so "\art\a.png" becomes "/art/a.png", then "art/a.png".
  std::string partial = Forward_Slashes(path);
  while (!partial.empty() && partial.front() == '/') partial.erase(0, 1);
  return Resolve_Skin_Resource(std::nullopt, partial);
}

bool Determine_Resource_File_Exists(const std::string& folder, const std::string& file, bool is_Directory) {
  auto path = Resolve_Skin_Resource(folder, file);
  if (!path || !fnd::files::exists(*path)) return false;
  // A folder found where a file is wanted counts as absent, and the reverse.
  return fnd::files::isDirectory(*path) == is_Directory;
}

std::optional<fnd::Bytes> Read_Skin_File(const std::string& path) {
  fnd::Bytes data;
  if (!fnd::files::readFile(path, data, size_t(32) << 20)) return std::nullopt;
  return data;
}

}  // namespace skin
