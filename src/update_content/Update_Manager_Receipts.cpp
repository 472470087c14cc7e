/*
 * Keeps a property list on disk that records how update installs went: an array of receipts under
 * each technology key, plus the result and date of the last good check at the top level. Writers
 * hold Receipts_File_Lock while they read the whole root, change it in memory and replace the
 * file; readers take no lock and rely on the file being replaced atomically. Lookups fetch the
 * array with Receipts_Under and let Newest_Receipt choose among the entries that match an
 * identifier or a modem. Technology keys contain the application's bundle version, so receipts
 * stored under one version are not found under another. A path has to be set, as Init_With_Path
 * does, before anything can be read or written.
 */
#include "update_content/Update_Manager_Receipts.h"

#include <limits.h>
#include <stdlib.h>

#include <filesystem>

#include "controller_api/Controller_Services.h"
#include "controller_api/Controller_Update_Services.h"
#include "foundation/DirectoryHandle.h"
#include "foundation/DateFormat.h"
#include "foundation/Files.h"
#include "foundation/PropertyList.h"
#include "foundation/Strings.h"
#include "settings_and_logs/Global_Shared_Registry_Helper_Code.h"
#include "settings_and_logs/NQLSettings.h"
#include "settings_and_logs/Registry_Eternal_Item_Management.h"
#include "update_content/File_List_Installer.h"
#include "update_content/Receipts_File_Lock.h"

namespace update_content {
namespace {

using Dates = sal::Registry_Eternal_Item_Management;

// Owner and group may write, others may read, so that each member of the group sharing the folder
// can update the database.
constexpr mode_t kDatabase_Mode = 0664;
constexpr const char* kNot_Array_Warning =
    "Warning : Incompatible version of overrides plist. Not array. Build version was not revved?";

// Names for one technology, tried in this order as list offsets 0 and 1.
struct Alias_Row {
  const char* first;
  const char* second;
};

// Technologies 0 to 21; a null first alias marks a number without aliases.
const Alias_Row kAliases[22] = {
    {nullptr, nullptr},        {"PrefNets", nullptr},       {"Software", nullptr},       {"LoginReport", nullptr},
    {nullptr, nullptr},        {"APNSettings", nullptr},    {"POP", nullptr},            {"GeneralUpdates", nullptr},
    {"CCS", nullptr},          {"TWData", nullptr},         {"ConflictingApps", nullptr}, {"FeatureManager", nullptr},
    {"Ethernet", nullptr},     {"Firmware", nullptr},       {"RegistryUpdate", nullptr}, {"Applications", nullptr},
    {"DriverUpdates", "Driver"}, {"DialingRule", nullptr},  {"VoIP", nullptr},           {"PRLUpdates", "PRL"},
    {"WIMAX", nullptr},        {"InternalGeneralUpdate", nullptr},
};

// Null stands both for a missing key and for a value that is not a string. The pointer reaches
// into `dictionary` and must not outlive it.
const std::string* String_At(const fnd::Value& dictionary, const char* key) {
  const fnd::Value* v = dictionary.find(key);
  return v ? v->string() : nullptr;
}

// A non-empty string value of the description.
std::optional<std::string> Text_Of(const fnd::Value& description, const char* key) {
  const std::string* s = String_At(description, key);
  // Treating empty text as absent keeps Generate_Server_Package_Identifier from adding a separator
  // with nothing behind it.
  if (!s || s->empty()) return std::nullopt;
  return *s;
}

// "CCS Install Result" as a number (a boolean or an integer).
std::optional<bool> Result_Of(const fnd::Value& receipt) {
  const fnd::Value* v = receipt.find(Update_Manager_Receipts::kCCS_Install_Result);
  // A missing or non-numeric result stays distinct from false, so comparing it with either true or
  // false fails.
  if (!v || !v->isNumber()) return std::nullopt;
  return v->toBool();
}

// The word "Unknown", in any letter case, counts as no value, because it could not identify a
// modem.
bool Usable_Modem_Text(const std::optional<std::string>& text) {
  return text && !text->empty() && !fnd::equalsIgnoringCase(*text, "Unknown");
}

// Walks `receipts` with the date rule of both selections: among the receipts `matches` accepts,
// the latest server date wins, and the later one in the array among equal dates.
template <typename Matches>
fnd::Value Newest_Receipt(const fnd::Value& receipts, Matches matches) {
  const fnd::Value::Array* list = receipts.array();
  if (!list || list->empty()) return fnd::Value();
  const fnd::Value* best = nullptr;
  std::optional<fnd::Date> best_Date;
  for (const fnd::Value& receipt : *list) {
    if (!receipt.isDictionary() || !matches(receipt)) continue;
    const std::string* server_Date = String_At(receipt, Update_Manager_Receipts::kCCS_Install_Server_Date);
    // A receipt without a server date is never chosen, even if it is the sole match.
    if (!server_Date) continue;
    std::optional<fnd::Date> date = Dates::Copy_String_Into_Date(*server_Date);
    // With May, March and May in the array, March is skipped and the second May replaces the
    // first, because the test is strictly less. Skipping takes two dates that could be read, so a
    // receipt with an unreadable date is not passed over here.
    if (best && date && best_Date && *date < *best_Date) continue;
    best = &receipt;
    best_Date = date;
  }
  return best ? *best : fnd::Value();
}

// `path` with "." and ".." resolved by text, or nullopt for a relative path.
std::optional<std::string> Normal_Absolute(const std::string& path) {
  // A relative path depends on the working directory, so its text alone cannot tell where it lies.
  if (path.empty() || path.front() != '/') return std::nullopt;
  // Works on the text without touching the disk, so the path need not exist: "/a/b/../c/" becomes
  // "/a/c/" and then, without the last slash, "/a/c". Links are not resolved;
  // Inside_Database_Folder does that separately.
  std::string normal = std::filesystem::path(path).lexically_normal().string();
  while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  return normal;
}

// Expects both paths normalized and without a trailing slash. Testing for the slash after the
// folder name keeps "/data/updates2/x" from counting as below "/data/updates", and the folder is
// not below itself. "/" has its own case because it already ends in the slash.
bool Lies_Below(const std::string& path, const std::string& folder) {
  return folder == "/" ? path.size() > 1 : path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 &&
                                               path[folder.size()] == '/';
}

// Resolves links on the disk, which fails if a part of the path does not exist. realpath needs a
// buffer of PATH_MAX bytes when it is given one.
std::optional<std::string> Real_Path(const std::string& path) {
  char buffer[PATH_MAX];
  if (!::realpath(path.c_str(), buffer)) return std::nullopt;
  return std::string(buffer);
}

}  // namespace

// ----------------------------------------------------------------------------- creation

std::optional<std::string> Update_Manager_Receipts::Create_New_Storage_Path_If_Needed(
    const std::optional<std::string>& resource_Override_Folder) {
  // Without a folder there is nowhere to put the database, and no default is used instead.
  if (!resource_Override_Folder || resource_Override_Folder->empty()) return std::nullopt;
  std::string folder = *resource_Override_Folder;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  bool permissions_Good = false;
  if (!fnd::files::isDirectory(folder) && !File_List_Installer::Create_Shared_Directory(folder, &permissions_Good)) {
    app::Controller_Log(
        fnd::substitute("ERROR : Create_New_Storage_Path_If_Needed : Error trying to create destination path : %@", folder));
    return std::nullopt;
  }
  const std::string path = folder + "/" + kDatabase_File_Name;
  fnd::files::FileAttributes attributes;
  // A regular file already in place is returned as it is, with neither its content nor its
  // permissions touched.
  if (fnd::files::attributes(path, attributes).ok && attributes.type == fnd::files::FileType::Regular) return path;
  // Made exclusively: another process that made it first wins, and a link standing there is refused.
  fnd::Status made = fnd::plist::createFile(path, fnd::Value(fnd::Value::Dictionary{}), fnd::plist::Format::Xml, kDatabase_Mode);
  // A failed creation still counts as success if a regular file is there now, which is the case
  // when another process was faster. Anything else at that path is an error.
  if (!made.ok && !(fnd::files::attributes(path, attributes).ok && attributes.type == fnd::files::FileType::Regular)) {
    app::Console_Log(
        fnd::substitute("SERIOUS WARNING : ERROR : Create_New_Storage_Path_If_Needed : Error trying to store into : %@", path));
    return std::nullopt;
  }
  // A failed repair is logged, but the path is still returned, since the file exists and may be
  // usable by this process.
  if (!sal::Global_Shared_Registry_Helper_Code::Check_Permissions_Try_Repair(path, true, true))
    app::Console_Log(fnd::substitute(
        "SERIOUS WARNING : ERROR : Create_New_Storage_Path_If_Needed : Error trying to repair RW permissions : %@", path));
  return path;
}

// Stores the path and touches no disk; a missing or damaged file shows up at the first read.
std::shared_ptr<Update_Manager_Receipts> Update_Manager_Receipts::Init_With_Path(const std::string& path) {
  auto receipts = std::make_shared<Update_Manager_Receipts>();
  receipts->registry_File_Path = path;
  return receipts;
}

// ----------------------------------------------------------------------------- file

// The database lies in a folder the product group shares: it is read and written relative to that
// folder, opened without following a link another member planted on the way.
std::optional<fnd::Value> Update_Manager_Receipts::Read_Root() const {
  // The empty result covers a missing path, an unreadable file, a broken property list and a root
  // that is no dictionary; callers cannot tell these apart.
  if (!registry_File_Path) return std::nullopt;
  // For "/data/db.plist" the slash is at 5, giving the folder "/data/" and the name "db.plist".
  // Without a slash, npos + 1 wraps around to 0, so the whole text is the name and the folder is
  // ".".
  const std::size_t slash = registry_File_Path->find_last_of('/');
  const fnd::DirectoryHandle folder = fnd::DirectoryHandle::open(slash == std::string::npos ? "." : registry_File_Path->substr(0, slash + 1));
  fnd::Bytes bytes;
  fnd::Value root;
  if (!folder.valid() || !folder.readFile(registry_File_Path->substr(slash + 1), bytes).ok || !fnd::plist::parse(bytes, root).ok ||
      !root.isDictionary())
    return std::nullopt;
  return root;
}

// The callers hold the file lock from their Read_Root until this returns. Without that, two
// processes could read the same root and the later write would lose the earlier one's change.
bool Update_Manager_Receipts::Write_Root(const fnd::Value& root) const {
  if (!registry_File_Path) return false;
  const std::size_t slash = registry_File_Path->find_last_of('/');
  const fnd::DirectoryHandle folder = fnd::DirectoryHandle::open(slash == std::string::npos ? "." : registry_File_Path->substr(0, slash + 1));
  fnd::Bytes bytes;
  return folder.valid() && fnd::plist::serialize(root, fnd::plist::Format::Xml, bytes).ok &&
         folder.writeAtomically(registry_File_Path->substr(slash + 1), bytes, kDatabase_Mode).ok;
}

// Answers an array or an empty value, so callers need to test just for an array. A dictionary
// under the key is logged and counts as no receipts; the next Set_CCS_Update_Installed_Good_Date
// for that key puts an array in its place.
fnd::Value Update_Manager_Receipts::Receipts_Under(const fnd::Value& root, const std::string& key) {
  const fnd::Value* value = root.find(key);
  if (!value) return fnd::Value();
  if (value->isDictionary()) {
    app::Controller_Log(kNot_Array_Warning);
    return fnd::Value();
  }
  return value->isArray() ? *value : fnd::Value();
}

// Judges a path first by its text and then, if something exists there, by where its links lead. A
// path that does not exist yet is judged by its text alone.
bool Update_Manager_Receipts::Inside_Database_Folder(const std::string& path) const {
  if (!registry_File_Path) return false;
  auto database = Normal_Absolute(*registry_File_Path);
  auto normal = Normal_Absolute(path);
  if (!database || !normal) return false;
  // For "/db.plist" rfind gives 0, and the lower limit of 1 keeps the folder "/" instead of an
  // empty text.
  const std::string folder = database->substr(0, std::max<size_t>(database->rfind('/'), 1));
  if (!Lies_Below(*normal, folder)) return false;
  // Links inside the folder must not lead out of it either.
  if (fnd::files::exists(*normal)) {
    // The folder is resolved as well, because it may itself be reached through a link; comparing a
    // real path with an unresolved folder would then refuse files that do lie inside.
    auto real_Folder = Real_Path(folder);
    auto real = Real_Path(*normal);
    if (!real_Folder || !real || !Lies_Below(*real, *real_Folder)) return false;
  }
  return true;
}

// ----------------------------------------------------------------------------- good-check record

bool Update_Manager_Receipts::Set_Preference_Had_CCS_Good_Check(bool had) {
  return Set_Preference_Had_CCS_Good_Check_Backdated(had, false);
}

bool Update_Manager_Receipts::Set_Preference_Had_CCS_Good_Check_Backdated(bool had, bool backdate_For_Mac_Login) {
  if (!registry_File_Path) return false;
  // Taken before the read, so that no other writer can change the file between reading and
  // writing.
  Receipts_File_Lock lock(*registry_File_Path);
  // If no root can be read, the record starts from an empty dictionary, so the first call on a new
  // database works too.
  fnd::Value root = Read_Root().value_or(fnd::Value(fnd::Value::Dictionary{}));
  root.set(kCCS_Good_Check, fnd::Value(had));
  const std::uint32_t days = sal::NQLSettings::updateDays();
  std::string date;
  // With 30 days the stored date is 7 - 30 = -23 days from now, which leaves 7 days until 30 have
  // passed. At 7 days or fewer the sum would not lie in the past, so the present date is used. The
  // cast matters: in unsigned arithmetic 7 - 30 would wrap to a huge number.
  if (backdate_For_Mac_Login && days > 7)
    date = Dates::Copy_Date_Into_String(fnd::addingDays(fnd::Date::now(), 7 - static_cast<int>(days)), 0);
  else
    date = Dates::Copy_Current_Date_String();
  root.set(kCCS_Good_Check_Last_Date, fnd::Value(date));
  return Write_Root(root);
}

bool Update_Manager_Receipts::Get_Preference_Had_CCS_Good_Check(bool* had, std::optional<fnd::Date>* date_Of_Last_Change) {
  // Outputs are cleared first, so every failing return leaves them at false and empty.
  if (had) *had = false;
  if (date_Of_Last_Change) {
    if (date_Of_Last_Change->has_value()) app::Controller_Log("Potential Memory leak : non-nil passed output destination. (004)");
    date_Of_Last_Change->reset();
  }
  auto root = Read_Root();
  if (!root) return false;
  const fnd::Value* check = root->find(kCCS_Good_Check);
  // The returned value tells whether a check was recorded; its outcome is in `had`. The date may
  // stay empty even when the answer is true.
  if (!check) return false;
  if (had) *had = check->toBool();
  if (date_Of_Last_Change)
    if (const std::string* text = String_At(*root, kCCS_Good_Check_Last_Date))
      *date_Of_Last_Change = Dates::Copy_String_Into_Date(*text);
  return true;
}

// ----------------------------------------------------------------------------- keys and identifiers

std::optional<std::string> Update_Manager_Receipts::Create_CCS_Technology_Key(const std::optional<std::string>& alias) {
  if (!alias) return std::nullopt;
  std::optional<std::string> version;
  if (auto* update = app::Controller_Role<app::Controller_Update_Services>())
    version = update->Get_Application_Bundle_Version_Cached(true);
  // Without an update service or a version the key is still well formed, with zeros in the
  // version's place.
  if (!version || version->empty()) version = "0.0.0.0";
  return "CCS__" + *version + "_" + *alias;
}

std::optional<std::string> Update_Manager_Receipts::Get_CCS_Aliases_For_Technology_Type(
    std::uint32_t technology, std::uint32_t list_Offset, std::optional<std::string>* technology_Server_Identifier) {
  if (technology_Server_Identifier) technology_Server_Identifier->reset();
  // This test also guards the table access below, since kAliases has 22 rows. Technology 0 passes
  // it but has no alias, so it ends without a log entry.
  if (technology == 4 || technology >= 22) {
    app::Controller_Log("CCS Error: Get_CCS_Aliases_For_Technology_Type got unknown technology type.");
    return std::nullopt;
  }
  // The server identifier output is required: without it even a known technology yields no alias.
  if (!technology_Server_Identifier) return std::nullopt;
  const Alias_Row& row = kAliases[technology];
  // Technology 16 gives "DriverUpdates" at offset 0, "Driver" at offset 1 and nothing from 2 on,
  // so a caller can count offsets up until the answer is empty.
  const char* alias = list_Offset == 0 ? row.first : list_Offset == 1 && row.first ? row.second : nullptr;
  // Alias and server identifier are the same text except for technology 5, whose alias is
  // "APNSettings" while the server identifier is "GPRS".
  if (!alias) return std::nullopt;
  *technology_Server_Identifier = technology == 5 ? std::string("GPRS") : std::string(alias);
  return std::string(alias);
}

// Builds the text by which receipts are stored and found again. Both sides have to produce it
// identically, so its separators and order cannot change without losing touch with stored
// receipts.
std::string Update_Manager_Receipts::Generate_Server_Package_Identifier(const std::optional<std::string>& server_Identifier,
                                                                        const fnd::Value& package_User_Description) {
  if (!server_Identifier) return std::string();
  std::string identifier = *server_Identifier;
  const bool modem_Image = fnd::equalsIgnoringCase(identifier, "PRL") || fnd::equalsIgnoringCase(identifier, "Firmware");
  // Just PRL and Firmware depend on the modem, so other technologies keep the bare identifier even
  // when a description is given.
  if (!modem_Image || !package_User_Description.isDictionary() || package_User_Description.size() == 0) return identifier;
  identifier += " : ";
  auto manufacturer = Text_Of(package_User_Description, "manufacturer");
  // The separator is already in place here, so a description without a manufacturer gives
  // "Firmware : ".
  if (!manufacturer) return identifier;
  identifier += *manufacturer;
  auto model = Text_Of(package_User_Description, "model");
  if (!model) return identifier;
  identifier += " : " + *model;
  // With maker X, model M1 and revisions 1.0 and 1.1 the result is "Firmware : X : M1 : 1.0 :
  // 1.1". If the old revision is missing, the new one moves up into its position.
  if (auto old_Revision = Text_Of(package_User_Description, "oldrevision")) identifier += " : " + *old_Revision;
  if (auto new_Revision = Text_Of(package_User_Description, "newrevision")) identifier += " : " + *new_Revision;
  return identifier;
}

// ----------------------------------------------------------------------------- receipts

bool Update_Manager_Receipts::Set_CCS_Update_Installed_Good_Date(bool had_CCS_Good_Install,
                                                                 const std::optional<std::string>& technology_Type,
                                                                 const std::optional<std::string>& technology_Server_Date,
                                                                 const std::optional<std::string>& technology_Server_Identifier,
                                                                 const fnd::Value& technology_Server_Identifier_Details) {
  if (!technology_Type || !registry_File_Path) return false;
  const std::string identifier =
      Generate_Server_Package_Identifier(technology_Server_Identifier, technology_Server_Identifier_Details);
  Receipts_File_Lock lock(*registry_File_Path);
  fnd::Value root = Read_Root().value_or(fnd::Value(fnd::Value::Dictionary{}));
  fnd::Value::Array list;
  if (root.size() > 0) {
    fnd::Value old = Receipts_Under(root, *technology_Type);
    if (old.isArray()) list = *old.array();
  }
  // Looks for the receipt this call should update; the details take part just through the
  // identifier built from them.
  const fnd::Value found = Find_Newest_Receipt_For_Key(fnd::Value(list), true, identifier, technology_Server_Identifier_Details);
  // The new receipt starts as a copy of the found one, so entries not set below carry over.
  // `found` itself stays unchanged, because the removal further down compares against it.
  fnd::Value receipt = found.isDictionary() ? found : fnd::Value(fnd::Value::Dictionary{});
  if (found.isDictionary()) {
    const std::string* old_Date = String_At(found, kCCS_Install_Server_Date);
    // Same result and same server date mean nothing new: the file is not written and the
    // last-change date stays that of the earlier call.
    if (Result_Of(found) == had_CCS_Good_Install && old_Date && technology_Server_Date &&
        fnd::equalsIgnoringCase(*old_Date, *technology_Server_Date))
      return true;
  }
  receipt.set(kCCS_Install_Result, fnd::Value(had_CCS_Good_Install));
  // A receipt keeps its earlier server date if none is given. A new one then has none, and
  // Newest_Receipt passes over such entries.
  if (technology_Server_Date)
    receipt.set(kCCS_Install_Server_Date, fnd::Value(*technology_Server_Date));
  else
    app::Controller_Log("Note : Set_CCS_Update_Installed_Good_Date : Null string k_CCS_Last_Install_Server_Date");
  receipt.set(kCCS_Install_Last_Date, fnd::Value(Dates::Copy_Current_Date_String()));
  // A found receipt was matched by its identifier and keeps that spelling, which may differ in
  // letter case; just a new one gets it here.
  if (!String_At(found, kCCS_Install_Package_Identifier)) receipt.set(kCCS_Install_Package_Identifier, fnd::Value(identifier));
  const fnd::Value* old_Description = found.find(kCCS_Extra_Description_Dictionary);
  // An existing description is kept even if the caller's differs; the caller's is used where there
  // is none yet.
  if ((!old_Description || !old_Description->isDictionary()) && technology_Server_Identifier_Details.isDictionary())
    receipt.set(kCCS_Extra_Description_Dictionary, technology_Server_Identifier_Details);
  // Removes every entry equal to the old receipt, exact duplicates included. The new one goes to
  // the end of the array, where it wins over entries with the same server date.
  if (found.isDictionary()) std::erase(list, found);
  list.push_back(std::move(receipt));
  root.set(*technology_Type, fnd::Value(std::move(list)));
  return Write_Root(root);
}

bool Update_Manager_Receipts::Get_CCS_Update_Or_Explicit_Technology_Installed_Good_Date(
    bool explicit_Details, bool* had_CCS_Good_Install, const std::optional<std::string>& technology_Type,
    const std::optional<std::string>& technology_Server_Identifier, const fnd::Value& technology_Server_Identifier_Details,
    std::optional<std::string>* technology_Server_Date, std::optional<fnd::Date>* date_Of_Last_Change) {
  if (had_CCS_Good_Install) *had_CCS_Good_Install = false;
  if (technology_Server_Date) technology_Server_Date->reset();
  if (date_Of_Last_Change) date_Of_Last_Change->reset();
  if (!technology_Type || !registry_File_Path) return false;
  // Without explicit details the plain identifier is looked up, so "PRL" does not match a receipt
  // stored as "PRL : X : M1".
  const std::string identifier = Generate_Server_Package_Identifier(
      technology_Server_Identifier, explicit_Details ? technology_Server_Identifier_Details : fnd::Value());
  auto root = Read_Root();
  if (!root) return false;
  const fnd::Value receipts = Receipts_Under(*root, *technology_Type);
  if (!receipts.isArray()) return false;
  const fnd::Value receipt = Find_Newest_Receipt_For_Key(receipts, true, identifier, technology_Server_Identifier_Details);
  if (!receipt.isDictionary()) return false;
  auto result = Result_Of(receipt);
  // A receipt without a numeric result counts as no record. True therefore means that a result was
  // found, not that the install was good; `had_CCS_Good_Install` tells that.
  if (!result) return false;
  if (had_CCS_Good_Install) *had_CCS_Good_Install = *result;
  if (technology_Server_Date)
    if (const std::string* date = String_At(receipt, kCCS_Install_Server_Date)) *technology_Server_Date = *date;
  if (date_Of_Last_Change)
    if (const std::string* date = String_At(receipt, kCCS_Install_Last_Date))
      *date_Of_Last_Change = Dates::Copy_String_Into_Date(*date);
  return true;
}

bool Update_Manager_Receipts::Get_CCS_Update_Installed_Good_Date(bool* had_CCS_Good_Install,
                                                                 const std::optional<std::string>& technology_Type,
                                                                 const std::optional<std::string>& technology_Server_Identifier,
                                                                 const fnd::Value& technology_Server_Identifier_Details,
                                                                 std::optional<std::string>* technology_Server_Date,
                                                                 std::optional<fnd::Date>* date_Of_Last_Change) {
  return Get_CCS_Update_Or_Explicit_Technology_Installed_Good_Date(true, had_CCS_Good_Install, technology_Type,
                                                                   technology_Server_Identifier,
                                                                   technology_Server_Identifier_Details,
                                                                   technology_Server_Date, date_Of_Last_Change);
}

bool Update_Manager_Receipts::Get_CCS_Update_Installed_Technology_Good_Date(
    std::uint32_t technology, const std::optional<std::string>& technology_Type_String,
    std::optional<std::string>* technology_Server_Date, std::optional<fnd::Date>* date_Of_Last_Change) {
  // Tries one alias after another until a good install is found. The loop ends because the aliases
  // run out or, with an explicit type string, after a single try.
  for (std::uint32_t offset = 0;; ++offset) {
    std::optional<std::string> alias, server_Identifier;
    if (technology_Type_String) {
      if (offset > 0) return false;
      alias = technology_Type_String;
    } else {
      alias = Get_CCS_Aliases_For_Technology_Type(technology, offset, &server_Identifier);
      if (!alias) return false;
    }
    bool had = false;
    if (!Get_CCS_Update_Or_Explicit_Technology_Installed_Good_Date(false, &had, Create_CCS_Technology_Key(alias),
                                                                   server_Identifier, fnd::Value(), technology_Server_Date,
                                                                   date_Of_Last_Change))
      continue;
    // A receipt of a failed install does not settle the question: its date is cleared and the next
    // alias is tried, so for technology 16 "Driver" follows "DriverUpdates".
    if (had) return true;
    app::Controller_Log("Programming error : Get_CCS_Update_Or_Explicit_Technology_Installed_Good_Date acting improperly!");
    if (date_Of_Last_Change) date_Of_Last_Change->reset();
  }
}

bool Update_Manager_Receipts::Get_CCS_Update_Ready_For_Device(std::uint32_t technology,
                                                              const std::optional<std::string>& vendor,
                                                              const std::optional<std::string>& model,
                                                              const std::optional<std::string>& version,
                                                              fnd::Value* result_Dictionary) {
  if (result_Dictionary) *result_Dictionary = fnd::Value();
  // All three texts are compared with the receipt's description later, so a missing or unknown one
  // could not lead to a meaningful match.
  if (!Usable_Modem_Text(version)) {
    app::Controller_Log("Serious Error : Get_CCS_Update_Ready_For_Device was passed invalid modem version. modem version failed");
    return false;
  }
  if (!Usable_Modem_Text(vendor)) {
    app::Controller_Log("Serious Error : Get_CCS_Update_Ready_For_Device was passed invalid modem vendor. modem vendor failed");
    return false;
  }
  if (!Usable_Modem_Text(model)) {
    app::Controller_Log("Serious Error : Get_CCS_Update_Ready_For_Device was passed invalid modem model. modem model failed");
    return false;
  }
  std::optional<std::string> key;
  // 13 and 19 are the positions of Firmware and PRL in kAliases, and the key uses the first alias
  // of each, "Firmware" and "PRLUpdates" being named here as "Firmware" and "PRL".
  if (technology == 13) key = Create_CCS_Technology_Key(std::string("Firmware"));
  else if (technology == 19) key = Create_CCS_Technology_Key(std::string("PRL"));
  else {
    app::Controller_Log("Error : Get_CCS_Update_Ready_For_Device : Bad case : unsupported technology type");
    return false;
  }
  auto root = Read_Root();
  if (!root) return false;
  const fnd::Value receipt = Find_Newest_Receipt_For_Modem_Update(Receipts_Under(*root, *key), *vendor, *model, *version);
  if (!receipt.isDictionary()) return false;
  // The image path comes from a file that other members of the group can write, so it is checked
  // before the receipt is handed out. A receipt that names no image passes.
  if (const std::string* image = String_At(receipt[kCCS_Extra_Description_Dictionary], kHolding_Tank_Location);
      image && !Inside_Database_Folder(*image)) {
    app::Controller_Log(fnd::substitute(
        "Error : Get_CCS_Update_Ready_For_Device : update image lies outside the update area, refused : %@", *image));
    return false;
  }
  // True is answered just together with a delivered receipt, so a caller without an output gets
  // false.
  if (!result_Dictionary) return false;
  *result_Dictionary = receipt;
  return true;
}

bool Update_Manager_Receipts::Count_CCS_Updates_Dormant_For_Firmware(std::uint32_t* count) {
  std::uint32_t counted = 0;
  // The count is captured by reference, so each exit delivers its present value. A missing key,
  // file or array is no failure here but a count of 0 with the answer true.
  auto deliver = [&] {
    if (count) *count = counted;
    return true;
  };
  auto key = Create_CCS_Technology_Key(std::string("Firmware"));
  if (!key || !registry_File_Path) return deliver();
  auto root = Read_Root();
  if (!root) return deliver();
  const fnd::Value receipts = Receipts_Under(*root, *key);
  if (!receipts.isArray()) return deliver();
  const fnd::Date cut_Off = fnd::addingDays(fnd::Date::now(), -5);
  for (const fnd::Value& receipt : *receipts.array()) {
    // Left out are entries that are no dictionaries and those for which
    // Prove_Firmware_Not_Critical_Anymore answers true. The stored install result plays no part in
    // the count.
    if (!receipt.isDictionary() || Prove_Firmware_Not_Critical_Anymore(receipt[kCCS_Extra_Description_Dictionary])) continue;
    if (const std::string* text = String_At(receipt, kCCS_Install_Last_Date)) {
      auto date = Dates::Copy_String_Into_Date(*text);
      // A receipt last changed 6 days ago is left out and one from 4 days ago counts. If the date
      // is missing or unreadable, the receipt counts as well.
      if (date && *date < cut_Off) continue;
    }
    ++counted;
  }
  return deliver();
}

// The unnamed parameters have no effect: identifiers are compared as text, ignoring letter case.
// Modem details must therefore already be part of the key, as Generate_Server_Package_Identifier
// puts them in.
fnd::Value Update_Manager_Receipts::Find_Newest_Receipt_For_Key(const fnd::Value& receipts, bool,
                                                                const std::optional<std::string>& lookup_Key_Identifier,
                                                                const fnd::Value&) {
  if (!lookup_Key_Identifier) return fnd::Value();
  return Newest_Receipt(receipts, [&](const fnd::Value& receipt) {
    const std::string* identifier = String_At(receipt, kCCS_Install_Package_Identifier);
    return identifier && fnd::equalsIgnoringCase(*identifier, *lookup_Key_Identifier);
  });
}

fnd::Value Update_Manager_Receipts::Find_Newest_Receipt_For_Modem_Update(const fnd::Value& receipts, const std::string& vendor,
                                                                         const std::string& model, const std::string& version) {
  return Newest_Receipt(receipts, [&](const fnd::Value& receipt) {
    const fnd::Value& description = receipt[kCCS_Extra_Description_Dictionary];
    if (!description.isDictionary()) return false;
    const std::string* maker = String_At(description, "manufacturer");
    const std::string* its_Model = String_At(description, "model");
    // The device's present version is compared with the revision the update starts from, not with
    // the one it leads to.
    const std::string* old_Revision = String_At(description, "oldrevision");
    // All three texts must be present and equal apart from letter case. The result is an optional
    // compared with true, so a receipt without a recorded result is refused just like a failed
    // one.
    return maker && its_Model && old_Revision && fnd::equalsIgnoringCase(*maker, vendor) &&
           fnd::equalsIgnoringCase(*its_Model, model) && fnd::equalsIgnoringCase(*old_Revision, version) &&
           Result_Of(receipt) == true;
  });
}

}  // namespace update_content
