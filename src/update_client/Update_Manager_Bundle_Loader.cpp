// Update_Manager_Bundle_Loader: built-in libraries, plug-in bundles and their versions.
#include "update_client/Update_Manager_Bundle_Loader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "app_services/Resource_Path.h"
#include "controller_api/Controller_Services.h"
#include "foundation/Bundle.h"
#include "foundation/Strings.h"
#include "update_client/Update_Manager.h"

namespace update_client {
namespace {

// Finds the library object that handles one update technology, and turns dotted version texts into
// numbers that can be compared. Load_A_Core_Technology_Library asks the built-in maker first, then
// tries a plug-in bundle through Load_Library_From, in the user's folder before the application's.
// That method compares Info.plist versions and checks owners and modes before it creates an object
// from the bundle, then keeps the object in a slot of the update manager. The manager must
// therefore be set before the first load: a built-in library is handed it only when made, and a
// bundle library has nowhere to stay without it.
void Log(const std::string& line) { app::Controller_Log(line); }

std::string Hex(std::uint32_t value) { return fmt::format("{:x}", value); }

// Splits a dotted version into exactly four decimal parts of 1 to `digits` digits, each below
// `limit`; false for anything else.
bool Split_Version(const std::string& text, std::size_t max_Length, std::size_t digits, std::uint32_t limit,
                   std::array<std::uint32_t, 4>* parts) {
  // The length cap is checked before parsing. On false, `parts` may already hold some values, so
  // callers use it only after true.
  if (text.empty() || text.size() > max_Length) return false;
  std::size_t part = 0, count = 0;
  std::uint32_t value = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    const bool end = i == text.size() || text[i] == '.';
    if (end) {
      // A count of 0 catches empty parts, as in "1..2.3" or a trailing dot. The test on `part`
      // must come before the store below, or a fifth part would be written past the end of the
      // array.
      if (count == 0 || part >= 4 || value >= limit) return false;
      (*parts)[part++] = value;
      value = 0;
      count = 0;
      continue;
    }
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // The digit is counted inside the condition, so an overlong part is refused before its value
    // grows. With the limits used here (3 or 5 digits) `value` stays at or below 99999 and cannot
    // overflow.
    if (c < '0' || c > '9' || ++count > digits) return false;
    value = value * 10 + (c - '0');
  }
  return part == 4;
}

// Why a plug-in at `path` (in the plug-in folder `folder`) must not be opened: a folder or file on
// the way to its code that belongs to another user than root or this one, or that others may write
// to, could have been planted. nullopt when none. (The shared object and its own folder are checked
// again when it is loaded.)
std::optional<std::string> Plugin_Path_Refusal(const std::string& folder, const std::string& path) {
  const uid_t me = ::geteuid();
  // The places run from the plug-in folder inwards, and the first one that fails supplies the
  // reason. stat follows symbolic links, so the owner and mode tested are those of the link's
  // target.
  for (const std::string& place : {folder, path, path + "/Contents", path + "/Contents/Info.plist", path + "/Contents/MacOS"}) {
    struct stat st {};
    if (::stat(place.c_str(), &st) != 0) continue;
    if (st.st_uid != 0 && st.st_uid != me) return place + " belongs to another user";
    if (st.st_mode & S_IWOTH) return place + " is writable by anyone";
    // Group write access is accepted only for this process's effective group or group 0. A folder
    // with mode 0775 and some other group is refused, while mode 0755 passes whatever its group
    // is.
    if ((st.st_mode & S_IWGRP) && st.st_gid != ::getegid() && st.st_gid != 0) return place + " is writable by another group";
  }
  return std::nullopt;
}

// The text of an Info.plist value, or nullopt when it is missing or no text.
std::optional<std::string> Text_Of(const fnd::Value& value) {
  if (const std::string* text = value.string()) return *text;
  return std::nullopt;
}

}  // namespace

Update_Manager_Bundle_Loader::Update_Manager_Bundle_Loader(Built_In_Classes built_In)
    : built_In_Classes(std::move(built_In)) {}

// ---- the library of a technology

Update_Manager_Bundle_Loader::Library Update_Manager_Bundle_Loader::Load_A_Core_Technology_Library(
    const std::string& service, Update_Technology_Type service_ID_Num) {
  // This test has to come before the number is used as an index, because cached_Library has slots
  // only up to kUpdate_Technology_Last.
  if (!Technology_Has_Update_Library(service_ID_Num)) return nullptr;
  if (cached_Library[service_ID_Num]) return cached_Library[service_ID_Num];
  // An empty maker must not be called, since an empty std::function throws. A null result leaves
  // the slot null, so the maker is asked again on the next call.
  cached_Library[service_ID_Num] = built_In_Classes ? built_In_Classes(service_ID_Num) : nullptr;
  // The manager is passed on only here, when the library is made. The cached return above skips
  // this step, so a manager set on the loader later does not reach a library that is already
  // cached.
  if (Library& built_In = cached_Library[service_ID_Num]) {
    built_In->Setup_Update_Manager_Support(update_Manager);
    return built_In;
  }
  // The first place that yields a library wins. Once a bundle has been loaded from either place,
  // the first of these calls returns it from the manager's slot without looking at the folders
  // again.
  if (Library library = Load_Library_From_External_Location(service, service_ID_Num)) return library;
  if (Library library = Load_Library_From_Application(service, service_ID_Num)) return library;
  return nullptr;
}

Update_Manager_Bundle_Loader::Library Update_Manager_Bundle_Loader::Load_Library_From_External_Location(
    const std::string&, Update_Technology_Type service_ID_Num) {
  return Load_Library_From(Place::External, service_ID_Num);
}

Update_Manager_Bundle_Loader::Library Update_Manager_Bundle_Loader::Load_Library_From_Application(
    const std::string&, Update_Technology_Type service_ID_Num) {
  return Load_Library_From(Place::Application, service_ID_Num);
}

Update_Manager_Bundle_Loader::Library Update_Manager_Bundle_Loader::Load_Library_From(Place place,
                                                                                     Update_Technology_Type technology) {
  // Used only in the log lines below, to tell which of the two callers was at work.
  const std::string operation =
      place == Place::External ? "Load_Library_From_External_Location" : "Load_Library_From_Application";
  // A library already in the slot is returned as it is; without this step each request would go
  // through the checks and create another object from the bundle.
  if (Library held = Manager_Slot(technology)) return held;
  const std::optional<std::string> bundle_Name = Technology_Library_Bundle_Name(technology);
  if (!bundle_Name) {
    // The cases differ only in the wording of the log line; without a bundle name the result is
    // null for each of them.
    switch (technology) {
      case k_Update_Report_Login:
      case k_Update_CCS_Server:
        Log("Error : unsupported library load type : " + operation + " (tech is intrinsic)");
        break;
      case 6: case 10: case 12: case 14: case 15: case 16: case 17:
        Log("Error : unsupported library load type : " + operation + " (location 1)");
        break;
      default:
        Log("Error : undefined case : " + operation + " (location 1)");
    }
    return nullptr;
  }
  std::string folder;
  if (place == Place::External) {
    update_content::Update_Manager_Registry* registry = update_Manager ? update_Manager->Get_Update_Manager_Registry() : nullptr;
    // A missing manager or registry leaves `base` empty and ends the search, so `registry` is not
    // null where it is used again below. A missing subdirectory is no failure: an empty part is
    // joined instead.
    std::optional<std::string> base = registry ? registry->Get_Best_External_User_Storage_Directory(19, false) : std::nullopt;
    if (!base) return nullptr;
    folder = app::Join_Path_Parts(*base, registry->Get_Best_External_User_Storage_Subdirectory(19).value_or(""));
  } else {
    std::shared_ptr<fnd::Bundle> application = app::NS_Bundle_Approve::mainBundle();
    if (!application) return nullptr;
    folder = application->builtInPlugInsPath();
  }
  const std::string path = app::Join_Path_Parts(folder, *bundle_Name);

  std::uint32_t application_Version = 0;
  if (!Get_This_Bundle_External_Dotted_Version(&application_Version)) {
    const std::string line = "Load Library From_External Updates : DANGER : Bad Build : Missing versions in plist : ******** Path = " + path;
    Log(line);
    app::Console_Log("SERIOUS WARNING : " + line);
    application_Version = kDefault_Application_Version;
  }
  std::uint32_t library_Version = 0;
  // The versions come from Info.plist alone, so a bundle that does not fit is turned down before
  // an object is made from it. library_Version is filled here for the comparison that follows.
  if (!Determine_Unopenned_Bundle_Path_Compatible(path, technology, application_Version, &library_Version)) return nullptr;
  if (place == Place::External) {
    std::uint32_t built_In_Version = 0;
    if (!Determine_Internal_Plugin_Proven_Older(library_Version, application_Version, *bundle_Name, technology,
                                                &built_In_Version))
      return nullptr;
  }
  // This must stay ahead of newPrincipalObject below, so that a refused plug-in returns null
  // before an object is created from its code.
  if (const std::optional<std::string> refusal = Plugin_Path_Refusal(folder, path)) {
    const std::string line = "Load Library info : plug-in refused : " + *refusal + " ******** Path = " + path;
    Log(line);
    app::Console_Log("SERIOUS WARNING : " + line);
    return nullptr;
  }
  std::shared_ptr<fnd::Bundle> bundle = fnd::Bundle::bundleWithPath(path);
  if (!bundle) return nullptr;
  fnd::Status why;
  std::unique_ptr<Update_Library> made = bundle->newPrincipalObject<Update_Library>(&why);
  if (!made) {
    if (!why.message.empty()) Log("Load Library info : " + why.message);
    const std::string line =
        "ERROR! **** Load Library FAILED! (Library failed to open using its preferred Class). Serious Programming Defect ! "
        "******** Path = " + path;
    Log(line);
    app::Console_Log("SERIOUS WARNING : " + line);
    return nullptr;
  }
  // The library is stored and then read back, so the slot decides the result. Without a manager,
  // or for a technology that Set_Manager_Slot does not list, nothing is kept: the new object is
  // destroyed and null is returned.
  Set_Manager_Slot(technology, Library(std::move(made)));
  Library kept = Manager_Slot(technology);
  if (kept) kept->Setup_Update_Manager_Support(update_Manager);
  return kept;
}

// ---- versions of bundles

bool Update_Manager_Bundle_Loader::Determine_Unopenned_Bundle_Path_Compatible(const std::string& path,
                                                                             Update_Technology_Type service_ID_Num,
                                                                             std::uint32_t application_Dotted_Version,
                                                                             std::uint32_t* dotted_Library_Version) {
  std::uint32_t classic = 0, library = 0, minimum = 0, maximum = 0;
  // When the versions cannot be read, *dotted_Library_Version is left untouched; when they can, it
  // is written even if the range test below then fails.
  if (!Get_Unopenned_Bundle_Path_Versions(path, service_ID_Num, &classic, &library, &minimum, &maximum)) return false;
  if (dotted_Library_Version) *dotted_Library_Version = library;
  return (minimum & 0xFFFFFF00u) <= application_Dotted_Version && (application_Dotted_Version & 0xFFFFFF00u) <= maximum;
}

// Reads the version texts of a bundle from its Info.plist and reports true only if the three
// version keys convert and NSPrincipalClass is present as text. The technology number plays no
// part.
bool Update_Manager_Bundle_Loader::Get_Unopenned_Bundle_Path_Versions(const std::string& path, Update_Technology_Type,
                                                                     std::uint32_t* classic_Mac_Version,
                                                                     std::uint32_t* library_Dotted_Version,
                                                                     std::uint32_t* app_Compatible_Minimum,
                                                                     std::uint32_t* app_Compatible_Maxmimum) {
  // The four outputs are required, and they are zeroed before anything is read, so a value that is
  // missing or damaged is seen as 0 by the caller.
  if (!classic_Mac_Version || !library_Dotted_Version || !app_Compatible_Minimum || !app_Compatible_Maxmimum) return false;
  *classic_Mac_Version = *library_Dotted_Version = *app_Compatible_Minimum = *app_Compatible_Maxmimum = 0;
  fnd::Value info;
  if (!fnd::files::isDirectory(path) || !fnd::Bundle::infoDictionaryAtPath(path, info)) {
    Log("Load Library info : Determine_Unopenned_Bundle_Path_Compatible : missing item path = " + path);
    return false;
  }
  const std::optional<std::string> bundle_Version = Text_Of(info["CFBundleVersion"]);
  // CFBundleVersion is optional and does not affect the result. A short form such as "1.3" lacks
  // the four parts needed, so the classic version stays 0 and this line logs nothing.
  if (bundle_Version && Convert_Version_String_To_Integer(*bundle_Version, classic_Mac_Version) && *classic_Mac_Version)
    Log("Load Library info : Version Number (raw) = 0x" + Hex(*classic_Mac_Version));

  // One row for each required version key: its name, the log texts for its possible outcomes, and
  // the caller's variable that receives the number.
  struct Version_Key {
    const char* key;
    const char* missing;
    const char* shown;
    const char* damaged;
    const char* note;
    std::uint32_t* out;
  };
  const Version_Key keys[] = {
      {"Faroline_App_Compatible_Minimum",
       "WARNING ! : Not our type of compatible bundle plugin : plist extras MISSING = Faroline App Compatible Minimum !",
       "Load Library info : Faroline App Compatible Minimum = ",
       "WARNING ! : ******* DAMAGED OR INVALID VERSION STRING !!!! ******* = Faroline App Compatible Minimum !",
       "NOTE  Faroline App Compatible Minimum ver = ", app_Compatible_Minimum},
      {"Faroline_App_Compatible_Maximum",
       "WARNING ! : Not our type of compatible bundle plugin : plist extras MISSING = Faroline App Compatible Maximum !",
       "Load Library info : Faroline App Compatible Maximum = ",
       "WARNING ! : ******* DAMAGED OR INVALID VERSION STRING !!!! ******* = Faroline App Compatible Maximum !",
       "NOTE  Faroline App Compatible Maximum ver = ", app_Compatible_Maxmimum},
      {"Bundle_Internal_Version",
       "WARNING ! : Not our type of compatible bundle plugin : plist extras MISSING = Library dotted version ! (programmer forgot)",
       "Load Library info : Library dotted version = ",
       "WARNING ! : ******* DAMAGED OR INVALID VERSION STRING !!!! ******* = Library dotted version !",
       "NOTE  Faroline App Library dotted version = ", library_Dotted_Version},
  };
  // A bad key only clears this flag and the loop goes on, so one pass logs each problem in the
  // plist instead of just the first.
  bool good = true;
  for (const Version_Key& key : keys) {
    const std::optional<std::string> text = Text_Of(info[key.key]);
    if (!text) {
      Log(key.missing);
      good = false;
    } else if (!Convert_Version_String_To_Integer(*text, key.out)) {
      Log(key.shown + *text);
      Log(key.damaged);
      good = false;
    } else {
      Log(key.note + Hex(*key.out));
    }
  }
  // The class name is required because Load_Library_From later creates the library as the bundle's
  // principal object.
  if (const std::optional<std::string> principal = Text_Of(info["NSPrincipalClass"])) {
    Log("Load Library info : NSPrincipalClass = " + *principal);
  } else {
    Log("WARNING ! : Not our type of compatible bundle plugin : plist extras MISSING = NSPrincipalClass ! (programmer forget "
        "to specify NSPrincipalClass) *******");
    good = false;
  }
  Log("Load Library info : kCFBundleIdentifierKey = " + info["CFBundleIdentifier"].toString());
  if (!good) {
    Log("Load Library info : Determine_Unopenned_Bundle_Path_Compatible : kCFBundleVersionKey = " +
        info["CFBundleVersion"].toString());
    Log("Load Library info : kCFBundleIdentifierKey = " + info["CFBundleIdentifier"].toString());
    Log("Load Library info : kCFBundleNameKey = " + info["CFBundleName"].toString());
    Log("Load Library info : kCFBundleExecutableKey = " + info["CFBundleExecutable"].toString());
  }
  return good;
}

bool Update_Manager_Bundle_Loader::Determine_Internal_Plugin_Proven_Older(std::uint32_t bundle_Version,
                                                                         std::uint32_t application_Dotted_Version,
                                                                         const std::string& bundle_Name,
                                                                         Update_Technology_Type service_ID_Num,
                                                                         std::uint32_t* library_Dotted_Version) {
  std::shared_ptr<fnd::Bundle> application = app::NS_Bundle_Approve::mainBundle();
  if (!application) return false;
  std::uint32_t built_In = 0;
  const bool compatible = Determine_Unopenned_Bundle_Path_Compatible(
      app::Join_Path_Parts(application->builtInPlugInsPath(), bundle_Name), service_ID_Num, application_Dotted_Version,
      &built_In);
  // Written before the verdict: it is 0 when the versions of the application's copy could not be
  // read.
  if (library_Dotted_Version) *library_Dotted_Version = built_In;
  return compatible && (built_In & 0xFFFFFF00u) < bundle_Version;
}

bool Update_Manager_Bundle_Loader::Get_This_Bundle_External_Dotted_Version(std::uint32_t* version) {
  std::shared_ptr<fnd::Bundle> application = app::NS_Bundle_Approve::mainBundle();
  // A missing application bundle is treated like a missing key. On either failure *version stays
  // as it was, and Load_Library_From then puts in its default.
  const std::optional<std::string> text =
      application ? Text_Of(application->infoDictionary()["Bundle_Internal_Version"]) : std::nullopt;
  if (!text) {
    Log("WARNING ! : Not our type of compatible bundle plugin : plist extras MISSING = Library dotted version ! (programmer forgot)");
    return false;
  }
  Log("Load Library info (self version) : Library dotted version = " + *text);
  std::uint32_t value = 0;
  if (!Convert_Version_String_To_Integer(*text, &value)) {
    Log("WARNING ! : ******* DAMAGED OR INVALID VERSION STRING !!!! ******* = Library dotted version !");
    return false;
  }
  Log("NOTE  Faroline App dotted version self is = " + Hex(value));
  if (version) *version = value;
  return true;
}

// ---- conversions

bool Update_Manager_Bundle_Loader::Convert_Version_String_To_Integer(const std::string& text, std::uint32_t* version_Num) {
  std::array<std::uint32_t, 4> parts{};
  const bool good = Split_Version(text, 16, 3, 256, &parts);
  if (version_Num) *version_Num = good ? (parts[0] << 24 | parts[1] << 16 | parts[2] << 8 | parts[3]) : 0;
  return good;
}

bool Update_Manager_Bundle_Loader::Convert_Version_String_To_Integer_64(const std::string& text, std::uint64_t* version_Num) {
  std::array<std::uint32_t, 4> parts{};
  const bool good = Split_Version(text, 20, 5, 16384, &parts);
  if (version_Num)
    *version_Num = good ? (std::uint64_t(parts[0]) << 48 | std::uint64_t(parts[1]) << 32 | std::uint64_t(parts[2]) << 16 |
                           std::uint64_t(parts[3]))
                        : 0;
  return good;
}

bool Update_Manager_Bundle_Loader::Convert_Integer_64_To_Version_String(std::uint64_t version, std::string* version_String,
                                                                       int pad_1, int pad_2, int pad_3, int pad_4) {
  if (!version_String) return false;
  const int pads[] = {pad_1, pad_2, pad_3, pad_4};
  std::string text;
  for (int part = 0; part < 4; ++part) {
    const unsigned value = static_cast<unsigned>((version >> (48 - 16 * part)) & 0xFFFF);
    // A pad outside 1 to 5 means no padding. The width is a minimum, so a longer number is printed
    // whole. Parts can reach 65535 here, but Convert_Version_String_To_Integer_64 reads back only
    // those below 16384.
    const int width = (pads[part] >= 1 && pads[part] <= 5) ? pads[part] : 0;
    if (part) text += ".";
    text += fmt::format("{:0{}}", value, width);
  }
  *version_String = text;
  return true;
}

std::string Update_Manager_Bundle_Loader::Get_Padding_Template(int count) {
  if (count >= 1 && count <= 5) return fmt::format("%0{}d", count);
  return "%d";
}

// ---- the update manager's slots

Update_Manager_Bundle_Loader::Library Update_Manager_Bundle_Loader::Manager_Slot(Update_Technology_Type technology) const {
  // The technologies listed here and in Set_Manager_Slot must stay the same. One missing here
  // would make Load_Library_From return null even after its bundle had been loaded and stored.
  if (!update_Manager) return nullptr;
  switch (technology) {
    case 1: return update_Manager->Get_Preferred_Networks_Update_Library();
    case 2: return update_Manager->Get_Application_Packages_Library();
    case 5: return update_Manager->Get_Broadband_Networks_Update_Library();
    case 7: return update_Manager->Get_Common_Items_Library();
    case 9: return update_Manager->Get_Tidewell_Update_Library();
    case 11: return update_Manager->Get_Feature_File_Updates_Library();
    case 13: return update_Manager->Get_Modem_Image_Library();
    case 18: return update_Manager->Get_Voip_Update_Library();
    case 19: return update_Manager->Get_PRL_Update_Library();
    case 20: return update_Manager->Get_Wimax_Profiles_Update_Library();
    default: return nullptr;
  }
}

void Update_Manager_Bundle_Loader::Set_Manager_Slot(Update_Technology_Type technology, Library library) {
  // Without a manager the library passed in is simply released when this returns; the default case
  // below does the same.
  if (!update_Manager) return;
  switch (technology) {
    case 1: update_Manager->Set_Preferred_Networks_Update_Library(std::move(library)); break;
    case 2: update_Manager->Set_Application_Packages_Library(std::move(library)); break;
    case 5: update_Manager->Set_Broadband_Networks_Update_Library(std::move(library)); break;
    case 7: update_Manager->Set_Common_Items_Library(std::move(library)); break;
    case 9: update_Manager->Set_Tidewell_Update_Library(std::move(library)); break;
    case 11: update_Manager->Set_Feature_File_Updates_Library(std::move(library)); break;
    case 13: update_Manager->Set_Modem_Image_Library(std::move(library)); break;
    case 18: update_Manager->Set_Voip_Update_Library(std::move(library)); break;
    case 19: update_Manager->Set_PRL_Update_Library(std::move(library)); break;
    case 20: update_Manager->Set_Wimax_Profiles_Update_Library(std::move(library)); break;
    default: break;
  }
}

}  // namespace update_client
