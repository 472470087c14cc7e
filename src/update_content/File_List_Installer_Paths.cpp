// File_List_Installer: the component record and the destination mapping.
#include <algorithm>
#include <filesystem>

#include "controller_api/Controller_Services.h"
#include "foundation/Bundle.h"
#include "foundation/Strings.h"
#include "settings_and_logs/File_Kind_Locations.h"
#include "update_content/File_List_Installer.h"
#include "update_content/Package_Archive_Unpacker.h"
#include "update_content/Supported_File_Enum.h"

namespace update_content {
namespace {

// When this marker appears in the joined destination, Get_Installation_Path drops the start part
// and places the finish part below the machine-wide root.
constexpr const char* kMacintosh_Resources = "$$Macintosh_Resources";
constexpr const char* kNo_Storage_Path =
    "CCS XML : Error could not get storage path! (corrupt or missing?) k_SUPPORTED_FILE_SYSTEMWIDE_RESOURCE_ROOT";

// Services outside this list get an empty installation path, which is not an error.
bool Installs_Through_Path(std::uint32_t technology) {
  static constexpr std::uint32_t kTechnologies[] = {1, 4, 5, 7, 9, 11, 13, 18, 19, 20, 21};
  return std::find(std::begin(kTechnologies), std::end(kTechnologies), technology) != std::end(kTechnologies);
}

// Whether a destination text from the server climbs up a folder.
bool Climbs_Up(const std::string& text) {
  // Compares whole path parts, so "a/../b" counts as climbing while "a..b" does not.
  for (const auto& part : std::filesystem::path(text))
    if (part == "..") return true;
  return false;
}

// `path` with runs of "/" made one, "." parts dropped and no trailing "/"; nullopt when it is not
// absolute or has a ".." part.
std::optional<std::string> Normalised_Absolute(const std::string& path) {
  // Works on the text alone and does not look at the disk, so links are not resolved. "/a//./b/"
  // gives "/a/b", and "/" gives "/" through the empty case at the end.
  if (path.empty() || path.front() != '/') return std::nullopt;
  std::string out;
  for (std::size_t start = 1; start <= path.size();) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(start, end - start);
    if (part == "..") return std::nullopt;
    if (!part.empty() && part != ".") out += "/" + part;
    start = end + 1;
  }
  return out.empty() ? std::string("/") : out;
}

// Whether `path` is `folder` or lies below it (both normalised).
bool Is_Inside(const std::string& path, const std::string& folder) {
  // The root needs its own case because the test below expects a "/" right after the folder's
  // text, and in "/a" that position holds "a".
  if (folder == "/") return true;
  // The character after the prefix must end the part: "/a/bc" begins with "/a/b" but is not inside
  // it, whereas "/a/b/c" and "/a/b" itself are.
  return path.compare(0, folder.size(), folder) == 0 && (path.size() == folder.size() || path[folder.size()] == '/');
}

}  // namespace

bool File_List_Installer::Is_Safe_Item_Identifier(const std::string& identifier) {
  // The archive entries' rule (no absolute form, no "." or ".." part, no backslash, no empty part
  // inside), and no empty last part either.
  return Package_Archive_Unpacker::Is_Safe_Entry_Name(identifier) && identifier.back() != '/';
}

bool File_List_Installer::Get_Package_Item_Details(std::uint32_t N, Package_Item_Details* item_Details) {
  if (!queued_Item || !item_Details) return false;
  // The fetch works on a copy, so a failure leaves the caller's record unchanged. The copy starts
  // from the caller's values, which keeps whatever the fetch does not set.
  Package_Item_Details fetched = *item_Details;
  if (!queued_Item->Get_Item_Details_From_From_Opaque_Details(N, &fetched)) return false;
  *item_Details = std::move(fetched);
  return true;
}

// Clears the listed optional texts and the user description; other fields, such as package_Id and
// needs_Decompression, keep their values. An optional text added to the record must be added to
// this list to be cleared.
void File_List_Installer::Release_Package_Item_Details(Package_Item_Details* item_Details) {
  if (!item_Details) return;
  for (std::optional<std::string>* field :
       {&item_Details->source_File_Location, &item_Details->zip_Log_Special_File, &item_Details->special_File_Location,
        &item_Details->special_File_Name_To_Restore, &item_Details->special_Subfile_Location, &item_Details->description_Str,
        &item_Details->package_Identifier, &item_Details->package_Last_Update, &item_Details->last_Update_Date_Str,
        &item_Details->path_URL_Str, &item_Details->path_Local_Start_Str, &item_Details->path_Local_Finish_Str,
        &item_Details->path_Executable_Name, &item_Details->identifier_Str, &item_Details->installation_Path,
        &item_Details->installation_First_Item_Desired_Path, &item_Details->installation_Reencrpyted_Item,
        &item_Details->installation_Directory_Path})
    field->reset();
  item_Details->package_User_Description = fnd::Value();
}

// Either output may be null, and neither is written unless the details were fetched.
bool File_List_Installer::Get_Package_Identifier(std::uint32_t N, std::optional<std::string>* description_Str,
                                                 Package_Id* package_Id) {
  Package_Item_Details details;
  if (!Get_Package_Item_Details(N, &details)) return false;
  if (description_Str) *description_Str = details.description_Str;
  if (package_Id) *package_Id = details.package_Id;
  return true;
}

// There are three kinds of result: nullopt for a failure or a refused destination, an empty string
// for a service that does not install through a path, and otherwise the destination. Callers must
// keep the first two apart. The path is built from the start and finish texts, with a leading
// token replaced by a real folder, and is then checked against the permitted folders.
std::optional<std::string> File_List_Installer::Get_Installation_Path(Queued_Download_Item* item,
                                                                      const Package_Item_Details* details) {
  if (!item || !details) return std::nullopt;
  if (!Installs_Through_Path(item->Get_Service_ID())) return std::string();
  // The URL text is only required to be present; its contents do not shape the destination.
  if (!details->path_URL_Str) {
    app::Controller_Log("CCS XML : Error could not get path_URL_Str");
    return std::nullopt;
  }
  auto root = [this](bool all_Users) -> std::optional<std::string> {
    if (!update_Manager_Registry) return std::nullopt;
    return update_Manager_Registry->Get_Best_External_User_Storage_File_Path(k_SUPPORTED_FILE_SYSTEMWIDE_RESOURCE_ROOT, all_Users);
  };
  // The application's path without its name at the end.
  auto application_Folder = []() -> std::optional<std::string> {
    auto bundle = fnd::Bundle::mainBundle();
    if (!bundle || bundle->bundlePath().empty()) return std::nullopt;
    std::string base = bundle->bundlePath();
    const std::string name = bundle->objectForInfoDictionaryKey("CFBundleName").toString(
        bundle->objectForInfoDictionaryKey("CFBundleExecutable").toString());
    // The name is cut only if the path really ends with it: "/opt/Foo" with the name "Foo" becomes
    // "/opt/". Otherwise the whole bundle path is used.
    if (!name.empty() && base.size() >= name.size() && base.compare(base.size() - name.size(), name.size(), name) == 0)
      base.erase(base.size() - name.size());
    return base;
  };
  const std::string finish = details->path_Local_Finish_Str.value_or("");
  std::string result = details->path_Local_Start_Str.value_or("");
  // Checked on the raw texts, before a token is replaced, so a ".." in either part ends the work
  // before a folder is looked up.
  if (Climbs_Up(result) || Climbs_Up(finish)) {
    app::Controller_Log(fnd::substitute("CCS XML : Error destination climbs out of its folder, refused : %@%@", result, finish));
    return std::nullopt;
  }
  struct Token {
    const char* text;
    int base;  // 0 machine-wide root, 1 the user's root, 2 the application
    const char* folder;
  };
  static constexpr Token kTokens[] = {{"CSIDL_COMMON_APPDATA", 0, "CrossPlatform_COMMON_APPDATA/"},
                                      {"CSIDL_APPDATA", 1, ""},
                                      {"CSIDL_APPPATH", 2, ""},
                                      {"RCIDL_APPPATH", 0, "CrossPlatform_APPLICATION/"}};
  for (const Token& token : kTokens) {
    // A token counts only at the very start of the text, and the first match ends the loop, so one
    // replacement at most is made.
    if (result.rfind(token.text, 0) != 0) continue;
    const std::string rest = result.substr(std::char_traits<char>::length(token.text));
    std::optional<std::string> base;
    if (token.base == 2) {
      base = application_Folder();
      if (!base) {
        app::Controller_Log("CCS XML : Error could not get NSApplicationPath! (Os strange?) [NSWorkspace sharedWorkspace]");
        return std::nullopt;
      }
    } else {
      base = root(token.base == 0);
      if (!base) {
        app::Controller_Log(kNo_Storage_Path);
        return std::nullopt;
      }
    }
    // Nothing is put between the base and the token's folder, so they are separate parts only if
    // the base ends in "/". With base "/r/" and start "CSIDL_COMMON_APPDATA/x/", the result is
    // "/r/CrossPlatform_COMMON_APPDATA///x/"; the spare slashes are removed further down.
    result = *base + token.folder + "/" + rest;
    break;
  }
  if (!finish.empty()) {
    // The leading "/" makes the path absolute even when the start text had no token.
    result = "/" + result + finish;
    if (result.find(kMacintosh_Resources) != std::string::npos) {
      auto base = root(true);
      if (!base) {
        app::Controller_Log(kNo_Storage_Path);
        return std::nullopt;
      }
      // Built from the finish text alone: "$$Macintosh_Resources/a.xml" becomes the machine-wide
      // root followed by "//a.xml", and the start text is dropped.
      std::string rest = finish;
      fnd::replaceAll(rest, kMacintosh_Resources, "");
      result = *base + "/" + rest;
    }
  }
  // One pass turns "///" into "//", so a second is needed; together they reduce runs of up to four
  // slashes to one.
  for (int pass = 0; pass < 2; ++pass) fnd::replaceAll(result, "//", "/");
  // Whatever the server wrote, the destination lies in the program's own folders: the override
  // areas (machine-wide and the user's) and the application's folder the tokens name.
  std::vector<std::string> folders;
  // A root that can't be found is skipped. If no folder at all is known, the test below has
  // nothing to match and the destination is refused.
  for (bool all_Users : {true, false})
    if (std::optional<std::string> base = root(all_Users)) folders.push_back(*base);
  if (std::optional<std::string> base = application_Folder()) folders.push_back(*base);
  // The normalised form serves only the comparison; the caller gets `result` as built, including a
  // trailing slash if it has one.
  const std::optional<std::string> normalised = Normalised_Absolute(result);
  const bool inside = normalised && std::any_of(folders.begin(), folders.end(), [&](const std::string& folder) {
                        const std::optional<std::string> base = Normalised_Absolute(folder);
                        return base && Is_Inside(*normalised, *base);
                      });
  if (!inside) {
    app::Controller_Log(fnd::substitute("CCS XML : Error destination outside the program's folders, refused : '%@'", result));
    return std::nullopt;
  }
  return result;
}

}  // namespace update_content
