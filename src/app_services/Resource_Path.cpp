/*
 * Finds resource files and localised texts by trying an override folder first and the main bundle
 * second. init_With_Version() sets the folder that the lookups share; while it is empty they skip
 * the override step and answer from the bundle alone. Text lookups fill a table's dictionaries
 * through Initialize_String_Dictionary() on first need and keep them in the object. A process-wide
 * pointer lets callers reach one shared Resource_Path in place of the bundle.
 */
#include "app_services/Resource_Path.h"

#include <sys/stat.h>

#include <atomic>

#include "foundation/Bundle.h"
#include "foundation/Strings.h"
#include "foundation/Syslog.h"
#include "settings_and_logs/Global_Shared_Registry_Helper_Code.h"
#include "settings_and_logs/Service_Log.h"

namespace app {
namespace {

// True for a folder as well as a file, so Get_Resource_Path() can answer with an override folder.
// stat() follows symbolic links, so a dangling link counts as absent.
bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// Not owned: whoever sets it must keep the object alive while callers may still fetch it. The
// atomic covers the pointer itself, not calls made on the object.
std::atomic<Resource_Path*> g_redirect{nullptr};

}  // namespace

// Only the seam is looked at: "res/" with "/a.png" and "res" with "a.png" both give "res/a.png",
// while a doubled slash inside either part stays.
std::string Join_Path_Parts(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  const bool left = a.back() == '/', right = b.front() == '/';
  if (left && right) return a + b.substr(1);
  if (!left && !right) return a + "/" + b;
  return a + b;
}

bool Resource_Path::init_With_Version(const std::string& version) {
  std::string folder;
  // The version becomes part of a single folder name, so a "/" in it, which would add path levels,
  // is refused, as are "." and "..". A refusal leaves the override folder as it was.
  if (!sal::Global_Shared_Registry_Helper_Code::Check_Shared_File_Exists_Get_Path(
          &folder, sal::Global_Shared_Registry_Helper_Code::kApplicationSupport, true) ||
      version.find('/') != std::string::npos || version == "." || version == "..") {
    fnd::syslog::warning("SERIOUS WARNING : Serious Error ! : Application name for storage folders is missing! Not installed correctly?");
    return false;
  }
  // Only the text is built here; each lookup finds out for itself whether something exists there.
  // Version "7" gives a path ending in "Version_7/".
  resource_Override_Str = folder + "/Series_A/Resources_Optional_Overrides/Version_" + version + "/";
  return true;
}

std::optional<std::string> Resource_Path::Get_Resource_Path(const std::optional<std::string>& folder,
                                                            const std::optional<std::string>& partial) {
  std::string result;
  // Without this test an unset override folder would leave a relative path, which stat() would
  // look for in the working directory.
  if (!resource_Override_Str.empty()) {
    std::string path = Join_Path_Parts(Join_Path_Parts(resource_Override_Str, folder.value_or("")), partial.value_or(""));
    if (Exists(path)) result = path;
  }
  // With no bundle the base is empty, so the result is the bare relative path, or nullopt when
  // both parts are empty too.
  if (result.empty()) {
    auto bundle = NS_Bundle_Approve::mainBundle();
    std::string base = bundle ? bundle->resourcePath() : std::string();
    result = Join_Path_Parts(Join_Path_Parts(base, folder.value_or("")), partial.value_or(""));
  }
  if (result.empty()) return std::nullopt;
  // Joining handles only the seams, so doubled slashes can still come from inside the parts. Each
  // replacement shortens a run by one and the search restarts at the front: "a///b" becomes
  // "a//b", then "a/b".
  if (result.find("//") != std::string::npos) {
    sal::Log_Error(fnd::substitute("****WARNING : Get_Resource_Path : multiple / found in path. Will repair = '%@'", result));
    for (int pass = 0; pass < 2; ++pass)
      for (size_t at; (at = result.find("//")) != std::string::npos;) result.replace(at, 2, "/");
  }
  // Backslashes are only logged and the path is returned with them. A path holding "..\" is logged
  // twice, since the next test matches it as well.
  if (result.find("..\\") != std::string::npos)
    sal::Log_Error(fnd::substitute("****WARNING : Get_Resource_Path : ..\\ found in path . NEEDS REPAIR = '%@'", result));
  if (result.find('\\') != std::string::npos)
    sal::Log_Error(fnd::substitute("****WARNING : Get_Resource_Path : \\ found in path . NEEDS REPAIR = '%@'", result));
  return result;
}

// No language folder is tried in the override area: "Main" and "nib" look for "Main.nib" directly
// below the version folder before the bundle does its own search.
std::string Resource_Path::pathForResource(const std::string& name, const std::string& type) {
  if (!resource_Override_Str.empty()) {
    std::string path = Join_Path_Parts(resource_Override_Str, name + "." + type);
    if (Exists(path)) return path;
  }
  auto bundle = NS_Bundle_Approve::mainBundle();
  return bundle ? bundle->pathForResource(name, type) : std::string();
}

// In the override area the name must match as it stands; extensions are tried in the bundle only.
// An override "logo.png" is found for "logo.png" but not for "logo".
std::string Resource_Path::pathForImageResource(const std::string& name) {
  if (!resource_Override_Str.empty()) {
    std::string path = Join_Path_Parts(resource_Override_Str, name);
    if (Exists(path)) return path;
  }
  auto bundle = NS_Bundle_Approve::mainBundle();
  if (!bundle) return {};
  // An image resource is found with or without its extension.
  std::string found = bundle->pathForResource(name, "");
  // The order of the list decides when a bundle holds several formats, so a png wins over a tiff.
  // When none matches, `found` is left empty.
  if (found.empty())
    for (const char* type : {"png", "tiff", "tif", "jpg", "gif", "icns", "pdf"})
      if (!(found = bundle->pathForResource(name, type)).empty()) break;
  return found;
}

// Only stat() is asked, so a file that exists but cannot be read still passes.
std::optional<std::string> Resource_Path::Validate_File_Path(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return std::nullopt;
  return path;
}

// The answer is true on every path, so what was loaded shows only in the outputs.
bool Resource_Path::Initialize_String_Dictionary(const std::string& table,
                                                 std::optional<fnd::StringsTable>* build,
                                                 std::optional<fnd::StringsTable>* build_Override,
                                                 std::optional<fnd::StringsTable>* preferred,
                                                 std::optional<fnd::StringsTable>* preferred_Override) {
  // Cleared first, so that an early return cannot leave tables of an earlier load behind. A null
  // output is allowed and skips that table.
  for (auto* out : {build, build_Override, preferred, preferred_Override})
    if (out) out->reset();
  // Only a warning: the bundle's tables are still loaded, and load() passes over the empty
  // override base.
  if (resource_Override_Str.empty())
    fnd::syslog::warning("SERIOUS WARNING : Initialize_String_Dictionary : Bad initiliazation");
  auto bundle = NS_Bundle_Approve::mainBundle();
  if (!bundle) return true;
  // For "Localizable" in "en" the file is "en.lproj/Localizable.strings" below the base. A missing
  // file leaves the output unset.
  auto load = [&](const std::string& base, const std::string& language, std::optional<fnd::StringsTable>* out) {
    if (!out || base.empty()) return;
    if (auto file = Validate_File_Path(Join_Path_Parts(base, language + ".lproj") + "/" + table + ".strings"))
      *out = fnd::StringsTable::load(*file);
  };
  const std::string dev = bundle->developmentLocalization();
  load(bundle->resourcePath(), dev, build);
  load(resource_Override_Str, dev, build_Override);
  auto languages = bundle->preferredLocalizations();
  if (languages.empty()) return true;
  const std::string& pref = languages.front();
  // The same language would mean the same files again; the development tables already answer for
  // it.
  if (fnd::equalsIgnoringCase(pref, dev)) return true;
  // A preferred "en" gets tables of its own only when the development language is spelled
  // "English". With "de" as the development language, "en" ends here and the development tables
  // stand alone.
  if (!fnd::equalsIgnoringCase(dev, "English") && pref == "en") return true;
  load(bundle->resourcePath(), pref, preferred);
  load(resource_Override_Str, pref, preferred_Override);
  return true;
}

std::optional<std::string> Resource_Path::localizedStringForKey(const std::string& key, const std::string& value,
                                                                const std::optional<std::string>& table,
                                                                bool consult_Os) {
  // The last resort, shared by unknown tables and missing keys. Without a bundle the caller's
  // `value` comes back.
  auto bundle_Answer = [&]() -> std::optional<std::string> {
    if (!consult_Os) return std::nullopt;
    auto bundle = NS_Bundle_Approve::mainBundle();
    if (!bundle) return value;
    return bundle->localizedStringForKey(key, value, table.value_or(""));
  };
  Table_Record* record = nullptr;
  if (table) {
    if (fnd::equalsIgnoringCase(*table, "InfoPlist")) record = &infoPlist;
    else if (fnd::equalsIgnoringCase(*table, "Localizable")) record = &localizable;
    else if (fnd::equalsIgnoringCase(*table, "Custom_Localizable")) record = &custom_Localizable;
  }
  if (!record) return bundle_Answer();
  // cached_Dictionary marks the record as loaded: once the bundle's development table is in, none
  // of the four is read again; until then each call tries anew.
  if (!record->cached_Dictionary) {
    // The file name comes from the record and not from `table`, whose letter case may differ from
    // the file's.
    const std::string name = record == &infoPlist ? "InfoPlist" : record == &localizable ? "Localizable" : "Custom_Localizable";
    Initialize_String_Dictionary(name, &record->cached_Dictionary, &record->cached_Dictionary_Override,
                                 &record->cached_Localized_Dictionary, &record->cached_Localized_Dictionary_Override);
  }
  // Language ranks above override: a preferred-language text from the bundle wins over a
  // development-language override of the same key. A key found with an empty text still counts as
  // a hit.
  for (const auto* dictionary : {&record->cached_Localized_Dictionary_Override, &record->cached_Localized_Dictionary,
                                 &record->cached_Dictionary_Override, &record->cached_Dictionary})
    if (*dictionary)
      if (const std::string* hit = (*dictionary)->find(key)) return *hit;
  return bundle_Answer();
}

std::shared_ptr<fnd::Bundle> NS_Bundle_Approve::mainBundle() { return fnd::Bundle::mainBundle(); }

Resource_Path* NS_Bundle_Approve::Redirect_Bundle() { return g_redirect.load(); }

// The earlier object is not deleted, and nullptr sends callers back to the main bundle.
void NS_Bundle_Approve::Set_Redirect_Resource_Path(Resource_Path* path) { g_redirect.store(path); }

}  // namespace app
