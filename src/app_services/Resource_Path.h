#pragma once
// Resource lookup with an override area: files and string tables that the update client places in
// the shared storage folder ("Series_A/Resources_Optional_Overrides/Version_<version>/") are found
// before the application bundle's own. NS_Bundle_Approve is the one access point through which
// modules ask for "the bundle": the main bundle, or the controller's Resource_Path, which answers
// the same bundle operations.

#include <memory>
#include <optional>
#include <string>

#include "foundation/StringsTable.h"

namespace fnd {
class Bundle;
}

namespace app {

class Resource_Path {
 public:
  Resource_Path() = default;
  // Sets the override folder of `version`; false (and a console warning) when the shared storage
  // folder is missing, in which case the object is not to be used.
  bool init_With_Version(const std::string& version);

  // The override folder, ending in "/"; empty when unset.
  const std::string& Get_Resource_Override_Str() const { return resource_Override_Str; }
  // `folder` and `partial` below the override folder when something exists there, else below the
  // resources of the application bundle (whether or not it exists); nullopt for an empty result.
  std::optional<std::string> Get_Resource_Path(const std::optional<std::string>& folder,
                                               const std::optional<std::string>& final_Partial_Path);
  std::string pathForResource(const std::string& name, const std::string& type);
  std::string pathForImageResource(const std::string& name);
  // The localised text of `key` in one of the tables "InfoPlist", "Localizable",
  // "Custom_Localizable" (any letter case), override area first; with consult_Os the main bundle's
  // own lookup answers at last (which gives `value` for a missing key). nullopt otherwise.
  std::optional<std::string> localizedStringForKey(const std::string& key, const std::string& value,
                                                   const std::optional<std::string>& table, bool consult_Os);
  std::optional<std::string> localizedStringForKey(const std::string& key, const std::string& value,
                                                   const std::optional<std::string>& table) {
    return localizedStringForKey(key, value, table, true);
  }

  // A plain file (not a folder) at `path`, or nullopt.
  static std::optional<std::string> Validate_File_Path(const std::string& path);

  struct Table_Record {
    std::optional<fnd::StringsTable> cached_Dictionary;
    std::optional<fnd::StringsTable> cached_Localized_Dictionary;
    std::optional<fnd::StringsTable> cached_Dictionary_Override;
    std::optional<fnd::StringsTable> cached_Localized_Dictionary_Override;
  };
  // Loads a table's four dictionaries.
  bool Initialize_String_Dictionary(const std::string& table, std::optional<fnd::StringsTable>* build_Language_List,
                                    std::optional<fnd::StringsTable>* build_Language_Override_List,
                                    std::optional<fnd::StringsTable>* preferred_Language_List,
                                    std::optional<fnd::StringsTable>* preferred_Language_Override_List);

 private:
  std::string resource_Override_Str;
  Table_Record infoPlist, localizable, custom_Localizable;
};

// "Path" joined from parts with exactly one "/" between them; empty parts are skipped.
std::string Join_Path_Parts(const std::string& a, const std::string& b);

class NS_Bundle_Approve {
 public:
  static std::shared_ptr<fnd::Bundle> mainBundle();
  // The controller's Resource_Path when it has one (set with Set_Redirect_Resource_Path), else
  // nullptr: callers then use mainBundle().
  static Resource_Path* Redirect_Bundle();
  static void Set_Redirect_Resource_Path(Resource_Path* path);
};

// `NS_Bundle_Approve Redirect_Bundle` `Get_Resource_Path:final_Partial_Path:`: the override area
// first, then the application bundle's resources.
inline std::optional<std::string> Controller_Resource_Path(const std::string& folder, const std::string& partial) {
  if (Resource_Path* redirect = NS_Bundle_Approve::Redirect_Bundle()) return redirect->Get_Resource_Path(folder, partial);
  Resource_Path bundleOnly;
  return bundleOnly.Get_Resource_Path(folder, partial);
}

}  // namespace app
