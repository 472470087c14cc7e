// Update_Manager_Registry: content files from the best cache, the common parser frame, reload by
// kind, the kinds without a parser and the accessor families.
#include <utility>

#include "app_services/Resource_Path.h"
#include "controller_api/Controller_Services.h"
#include "foundation/Bundle.h"
#include "foundation/Files.h"
#include "foundation/Strings.h"
#include "settings_and_logs/Encryption_Services.h"
#include "update_content/Registry_Xml_Helpers.h"
#include "update_content/Resource_Password.h"
#include "update_content/Update_Manager_Registry.h"

namespace update_content {
namespace {

using detail::kBanner;

// Plain bytes are returned as read, while both other forms go through the decipher call at the end
// of Load_Best_Copy. They differ there in one flag: true for Windows_Rc4 (".rc4" files), false for
// Raw_Rc4 (".rrc4" files).
enum class File_Form { Plain, Windows_Rc4, Raw_Rc4 };

// This gate decides which kinds Load_Best_Copy will look up: 28 to 36 inclusive, 43 and 44. Kind
// 37, for instance, is logged as undefined and loads nothing. A new content kind has to be
// admitted here before a case in Parse_Kind can be reached for it.
bool Is_Content_Kind(Supported_File_Enum kind) { return (kind >= 28 && kind <= 36) || kind == 43 || kind == 44; }

// "CrossPlatform_COMMON_APPDATA/<name>" through the resource lookup: the override area when a file
// stands there, else the bundle's resources (whether or not a file stands there).
std::string Resource_Path_Of(const std::string& name, bool bundle_Only) {
  const std::string partial = "CrossPlatform_COMMON_APPDATA/" + name;
  // Once a redirect bundle is in play its answer is final: a failed lookup gives an empty path,
  // not a second try in the main bundle. The bundle_Only flag bypasses it, which lets the fallback
  // load get past a refused override copy.
  app::Resource_Path* redirect = bundle_Only ? nullptr : app::NS_Bundle_Approve::Redirect_Bundle();
  if (redirect) {
    if (auto path = redirect->Get_Resource_Path(std::nullopt, partial)) return *path;
    return {};
  }
  auto bundle = app::NS_Bundle_Approve::mainBundle();
  // Without a main bundle the relative partial path itself is returned, so the result is then
  // resolved against the working directory.
  return bundle ? app::Join_Path_Parts(bundle->resourcePath(), partial) : partial;
}

// An empty path is the lookup's way of saying nothing was found, so it is turned away before the
// validator sees it.
bool Is_Plain_File(const std::string& path) {
  return !path.empty() && app::Resource_Path::Validate_File_Path(path).has_value();
}

}  // namespace

// The date is the creation time, not the modification time, and it is given just for a regular
// file. A directory, an empty path or a failed attribute query all yield nullopt, which the slot
// later stores as an unknown date.
std::optional<fnd::Date> Update_Manager_Registry::Get_File_Date(const std::string& path) {
  fnd::files::FileAttributes attributes;
  if (path.empty() || !fnd::files::attributes(path, attributes, true) || attributes.type != fnd::files::FileType::Regular)
    return std::nullopt;
  return attributes.created;
}

std::optional<fnd::Bytes> Update_Manager_Registry::Load_Encrypted_File_From_Best_Cache(
    Supported_File_Enum kind, std::uint32_t* encodingUsed, std::optional<fnd::Date>* disk_File_Date) {
  return Load_Best_Copy(kind, encodingUsed, disk_File_Date, false, nullptr);
}

std::optional<fnd::Bytes> Update_Manager_Registry::Load_Best_Copy(Supported_File_Enum kind, std::uint32_t* encodingUsed,
                                                                  std::optional<fnd::Date>* disk_File_Date, bool bundle_Only,
                                                                  std::string* path_Used) {
  std::uint32_t unused = 0;
  // Binding to a local when the caller passes null lets the rest of the method set the encoding
  // without further checks.
  std::uint32_t& encoding = encodingUsed ? *encodingUsed : unused;
  // Both outputs are set before the first early return, so a caller reusing its variables does not
  // see the encoding or date of an earlier load.
  encoding = kEncoding_Unicode;
  if (disk_File_Date) disk_File_Date->reset();

  if (!Is_Content_Kind(kind)) {
    app::Controller_Log("SERIOUS ERROR : Reload_Encrypted_File_From_Best_Cache undefined case = " + std::to_string(kind));
    app::Controller_Log(fnd::substitute("SERIOUS ERROR : File missing : %@",
                                        Get_Best_External_User_Storage_File_Path(kind, false).value_or("")));
    return std::nullopt;
  }

  // A plain copy in the user's own storage folder is enciphered beside itself and never used.
  auto user_Path = Get_Best_External_User_Storage_File_Path(kind, false);
  // A kind without a storage path ends the load here, in bundle-only mode too, even though the
  // path serves just the enciphering step below.
  if (!user_Path) {
    app::Controller_Log(fnd::substitute("SERIOUS ERROR : File missing : %@", ""));
    return std::nullopt;
  }
  fnd::Bytes user_Copy;
  // The bundle-only reload skips this step, so one failed parse does not encipher the same user
  // copy twice. An unreadable or empty copy is passed over silently.
  if (!bundle_Only && fnd::files::readFile(*user_Path, user_Copy) && !user_Copy.empty()) {
    auto enciphered = sal::Encrypt_ARC4_With_Password(user_Copy, Get_Resource_Password(), true);
    // The result goes to the same path with ".rc4" appended, and the plain copy is left in place.
    // A failure is logged but does not stop the load, since the content itself comes from the
    // resource lookup below.
    if (!enciphered || !fnd::files::writeAtomically(*user_Path + ".rc4", *enciphered))
      app::Controller_Log(fnd::substitute("SERIOUS ERROR : File not savable at : %@", *user_Path + ".rc4"));
  }

  std::string name;
  name.reserve(2000);
  name += Get_File_Name_Of_Kind(kind).value_or("");
  if (kind == k_SUPPORTED_FILE_UPDATABLE_GPRS_NETWORK) encoding = kEncoding_ASCII;

  // Three names are tried in order: the plain one, then ".rc4", then ".rrc4". For a name "a.xml"
  // where just "a.xml.rc4" stands, the first check fails, the second passes, and form ends as
  // Windows_Rc4. Form and path must change together, because form alone selects how the bytes are
  // treated after reading.
  File_Form form = File_Form::Plain;
  std::string path = Resource_Path_Of(name, bundle_Only);
  if (!Is_Plain_File(path)) {
    form = File_Form::Windows_Rc4;
    path = Resource_Path_Of(name + ".rc4", bundle_Only);
    if (!Is_Plain_File(path)) {
      // The last path looked up is read whatever stands there.
      form = File_Form::Raw_Rc4;
      path = Resource_Path_Of(name + ".rrc4", bundle_Only);
    }
  }
  // The path is reported before the read, so it is filled in even when the read then fails.
  // Reload_Encrypted_File_From_Best_Cache needs it to tell whether the copy came from the override
  // area.
  if (path_Used) *path_Used = path;

  std::optional<fnd::Bytes> read;
  fnd::Bytes bytes;
  // The optional is set only after a successful read, which keeps an unreadable file (nullopt)
  // apart from an empty one (an empty byte string).
  if (!path.empty() && fnd::files::readFile(path, bytes)) read = std::move(bytes);
  if (read && !read->empty()) {
    // The date belongs to the file actually read, enciphered or not, and stays unset when there
    // was no content.
    if (disk_File_Date) *disk_File_Date = Get_File_Date(path);
    if (form == File_Form::Plain) return read;
    // The deciphered result is handed on as it comes. Whether it is usable XML is decided later,
    // in Parse_Into_Slot.
    return sal::Decrypt_ARC4_With_Password(*read, Get_Resource_Password(), form == File_Form::Windows_Rc4);
  }
  app::Controller_Log(fnd::substitute("SERIOUS ERROR : File not encrypted correctly ? : %@", path));
  // This is nullopt for an unreadable file and an empty byte string for an empty one. The
  // difference matters to the reload: nullopt ends it at once, while empty bytes reach the parser,
  // are refused there and may still lead to the bundle's copy.
  return read;
}

// Routes loaded bytes to the parser of their kind. A kind without a case gives false, the same
// answer as a refused file, so the caller cannot tell the two apart from the result.
bool Update_Manager_Registry::Parse_Kind(Supported_File_Enum kind, const std::optional<fnd::Bytes>& data,
                                         std::optional<fnd::Date> date) {
  switch (kind) {
    case k_SUPPORTED_FILE_UPDATABLE_FEATUREMANAGER: return Reload_FeatureManager_File_From_RAM(data, date);
    case k_SUPPORTED_FILE_UPDATABLE_GPRS_NETWORK: return Reload_Gprs_Network_Params_File_From_RAM(data, date);
    case k_SUPPORTED_FILE_UPDATABLE_WIMAX_NETWORK: return Reload_Wimax_Network_Params_File_From_RAM(data, date);
    case k_SUPPORTED_FILE_UPDATABLE_EONS_SIM_CARRIERS: return Reload_EONS_SIM_Carriers_File_From_RAM(data, date);
    case k_SUPPORTED_FILE_UPDATABLE_PROFILES: return Reload_Profiles_File_From_RAM(data, date);
    case k_SUPPORTED_FILE_UPDATABLE_FEATUREMANAGERSETTINGS: return Reload_FeatureManagerSettings_File_From_RAM(data, date);
    case k_SUPPORTED_FILE_UPDATABLE_VENDOR_NET_CARRIER: return Reload_VendorNetCarrier_File_From_RAM(data, date);
    case k_SUPPORTED_FILE_UPDATABLE_APP_LAUNCHER_DEFAULTS: return Reload_Applications_Launch_File_From_RAM(data, date);
    case k_SUPPORTED_FILE_UPDATABLE_EXTRA_XML_GOODIES: return Reload_Extra_Xml_Goodies_File_From_RAM(data, date);
    default: return false;
  }
}

// Loads the best copy, parses it, and on refusal may try once more with the bundle's copy. True
// means that a parser accepted the content, not merely that a file was read.
bool Update_Manager_Registry::Reload_Encrypted_File_From_Best_Cache(Supported_File_Enum kind) {
  std::uint32_t encoding = 0;
  std::optional<fnd::Date> date;
  std::string path;
  auto data = Load_Best_Copy(kind, &encoding, &date, false, &path);
  if (!data) return false;
  if (kind == k_SUPPORTED_FILE_NETWORK_LAYOUT_XML) return false;  // loaded, but no parser reads it
  // Besides rejecting kinds the loader admits but no parser takes, this range check keeps the
  // table index computed further down from going below zero or past the last parser kind.
  if (kind < k_SUPPORTED_FILE_UPDATABLE_FEATUREMANAGER || kind > k_SUPPORTED_FILE_UPDATABLE_EXTRA_XML_GOODIES) {
    app::Controller_Log("SERIOUS ERROR : Reload_Encrypted_File_From_Best_Cache undefined case = " + std::to_string(kind));
    return false;
  }
  if (Parse_Kind(kind, data, date)) return true;

  // A refused delivery in the override area, and nothing accepted yet: the bundle's own copy.
  const app::Resource_Path* redirect = app::NS_Bundle_Approve::Redirect_Bundle();
  // This is a prefix test: with an override folder "/o/", the path "/o/a.xml" matches on its first
  // three characters. The folder must be non-empty, because comparing zero characters would match
  // any path.
  const bool from_Override = redirect && !redirect->Get_Resource_Override_Str().empty() &&
                             path.compare(0, redirect->Get_Resource_Override_Str().size(), redirect->Get_Resource_Override_Str()) == 0;
  // The position in this table is the kind minus k_SUPPORTED_FILE_UPDATABLE_FEATUREMANAGER, so the
  // entries must follow the numbering of the kinds. Inserting or reordering a kind without
  // changing the table would test the wrong slot.
  const Content_Slot_Id slots_Of_Kinds[] = {Content_Slot_Id::FeatureManager, Content_Slot_Id::Gprs_Network,
                                            Content_Slot_Id::Wimax_Network, Content_Slot_Id::EONS_SIM_Carriers,
                                            Content_Slot_Id::Profiles, Content_Slot_Id::FeatureManagerSettings,
                                            Content_Slot_Id::VendorNetCarrier, Content_Slot_Id::Applications_Launch,
                                            Content_Slot_Id::Extra_Xml_Goodies};
  // A slot that is already loaded keeps its content, so a refused delivery does not replace
  // accepted data with the bundle's copy. The extra goodies kind is left out because its parser
  // refuses whatever it is given.
  if (!from_Override || kind == k_SUPPORTED_FILE_UPDATABLE_EXTRA_XML_GOODIES ||
      Loaded_Slot(slots_Of_Kinds[kind - k_SUPPORTED_FILE_UPDATABLE_FEATUREMANAGER]))
    return false;
  // The second load overwrites date and encoding, so the date stored with the bundle's content is
  // that of the bundle's file.
  auto bundle_Data = Load_Best_Copy(kind, &encoding, &date, true, nullptr);
  return bundle_Data && Parse_Kind(kind, bundle_Data, date);
}

// Checks the data in stages and touches the slot only after the last one has passed. Any refusal
// therefore leaves the earlier tree, key string and date in place and readable through the
// accessors.
bool Update_Manager_Registry::Parse_Into_Slot(Content_Slot_Id slot_Id, const std::string& name, bool header_On_Refusal,
                                              bool feature_File, const std::optional<fnd::Bytes>& data,
                                              std::optional<fnd::Date> disk_File_Date, const Structural_Test& test) {
  if (!data || data->empty()) {
    app::Controller_Log(kBanner);
    app::Controller_Log(name + " : New Install? No cached input data found to use");
    app::Controller_Log(kBanner);
    return false;
  }
  auto tree = app::XML_Scan::tree_With_Data(*data);
  auto xml = tree ? tree->xml() : std::nullopt;
  // A tree that yields no XML text counts as unparsable, just like no tree at all. The
  // feature_File flag changes nothing but the wording of the message.
  if (!tree || !xml || xml->empty()) {
    app::Controller_Log(kBanner);
    app::Controller_Log(name + " : Debug_Read_Parse_XML_File_Low_Level FILE NOT PARSABLE by XML" +
                        (feature_File ? " (poosibly bad decryption)" : ""));
    app::Controller_Log(kBanner);
    return false;
  }
  // The test decides acceptance, and also supplies the key string and the log lines. The lines are
  // held back so that a refusal can be framed by banners while an acceptance is logged without
  // them.
  Test_Outcome outcome = test(tree);
  auto write_Lines = [&] {
    // The flag of each line picks its destination: true for the console, false for the controller
    // log.
    for (const auto& [console, text] : outcome.lines) {
      if (console) app::Console_Log(text);
      else app::Controller_Log(text);
    }
  };
  if (!outcome.accepted) {
    app::Controller_Log(kBanner);
    if (header_On_Refusal) app::Controller_Log(name + " ...");
    write_Lines();
    app::Controller_Log(kBanner);
    return false;
  }
  Content_Slot& slot = slots[static_cast<int>(slot_Id)];
  // The stored tree is a parse of its own, as the tests' tree is.
  auto stored = app::XML_Scan::tree_With_Data(*data);
  // Leaving here, before the assignments, keeps the old slot whole if the second parse fails.
  if (!stored) return false;
  slot.tree = std::move(stored);
  // Loaded_Slot asks for this flag as well as a tree, so content stored without it would stay
  // invisible to the accessors.
  slot.needs_Release = true;
  // The key string can be empty or nullopt although the file was accepted; a feature file with a
  // HelpAbout feature but neither phone number nor adapter name is one such case.
  slot.lastupdate_Str = outcome.key_String;
  slot.disk_Create = disk_File_Date;
  write_Lines();
  return true;
}

// Data and date are ignored and no slot is filled, so a reload of this kind ends in false after
// the file has been loaded.
bool Update_Manager_Registry::Reload_Extra_Xml_Goodies_File_From_RAM(const std::optional<fnd::Bytes>&,
                                                                     std::optional<fnd::Date>) {
  app::Controller_Log(
      "ERROR in XML LOAD **************** : Reload_Extra_Xml_Goodies_File_From_RAM is project specific and NOT DEFINED !!");
  return false;
}

// The result depends on the kind alone. The read outcome is discarded and the passed data is not
// looked at, so true says that the kind is listed, not that its content is available.
bool Update_Manager_Registry::Reload_Supported_File_From_Path_Or_RAM(
    Supported_File_Enum kind, const std::optional<fnd::Bytes>& optional_Data_To_Copy,
    bool optional_Data_To_Copy_Manadatory, const std::optional<std::string>& optional_Complete_File_Path) {
  // What is read is only confirmed readable; nothing stays in memory.
  if (!optional_Data_To_Copy_Manadatory) {
    std::optional<std::string> path = optional_Complete_File_Path;
    // An empty path counts as no path, so Reload_Supported_File_From_Specific_File_Path with ""
    // reads the same file as Reload_Supported_File_From_Best_Location.
    if (!path || path->empty()) path = Get_Best_External_User_Storage_File_Path(kind, false);
    fnd::Bytes ignored;
    if (path && !path->empty()) (void)fnd::files::readFile(*path, ignored);
  }
  // Kind 26 is accepted, while 27 gets the warning and false. Kinds 28 to 36 are refused here too;
  // their content is reloaded through Reload_Encrypted_File_From_Best_Cache.
  if ((kind >= 1 && kind <= 18) || kind == 26 || (kind >= 40 && kind <= 43)) return true;
  app::Console_Log("SERIOUS WARNING : ERROR! **** Undefined case : Reload_Supported_File_From_Path_Or_RAM");
  return false;
}

// With the mandatory flag set, the call touches no file at all and just answers whether the kind
// is listed.
bool Update_Manager_Registry::Reload_Supported_File_From_RAM(Supported_File_Enum kind,
                                                             const std::optional<fnd::Bytes>& optional_Data_To_Copy,
                                                             bool optional_Data_To_Copy_Manadatory) {
  return Reload_Supported_File_From_Path_Or_RAM(kind, optional_Data_To_Copy, optional_Data_To_Copy_Manadatory, std::nullopt);
}

bool Update_Manager_Registry::Reload_Supported_File_From_Best_Location(Supported_File_Enum kind) {
  return Reload_Supported_File_From_Path_Or_RAM(kind, std::nullopt, false, std::nullopt);
}

bool Update_Manager_Registry::Reload_Supported_File_From_Specific_File_Path(Supported_File_Enum kind,
                                                                            const std::string& complete_File_Path) {
  return Reload_Supported_File_From_Path_Or_RAM(kind, std::nullopt, false, complete_File_Path);
}

// ---- accessors

const Content_Slot* Update_Manager_Registry::Loaded_Slot(Content_Slot_Id slot_Id) const {
  const Content_Slot& slot = slots[static_cast<int>(slot_Id)];
  // The pointer refers to the registry's own slot, whose tree and date are replaced by the next
  // accepted reload. Use it within the call and do not keep it.
  return slot.tree && slot.needs_Release ? &slot : nullptr;
}

std::optional<std::string> Update_Manager_Registry::Slot_Text(Content_Slot_Id slot_Id, const std::string& path) const {
  const Content_Slot* slot = Loaded_Slot(slot_Id);
  std::string text;
  // The slot is tested first because its tree is dereferenced in the same condition. An unloaded
  // slot and an unmatched path both come back as nullopt.
  if (!slot || !xML_Deep_Scan.Get_Item_String(slot->tree, path, nullptr, &text)) return std::nullopt;
  return text;
}

std::optional<std::string> Update_Manager_Registry::Slot_XML(Content_Slot_Id slot_Id, const std::string& path) const {
  const Content_Slot* slot = Loaded_Slot(slot_Id);
  std::string text;
  if (!slot || !xML_Deep_Scan.Get_Item_String_XML(slot->tree, path, nullptr, &text)) return std::nullopt;
  return text;
}

app::XML_Scan::Ref Update_Manager_Registry::Slot_Node(Content_Slot_Id slot_Id, const std::string& path) const {
  const Content_Slot* slot = Loaded_Slot(slot_Id);
  app::XML_Scan::Ref node;
  // A failed scan returns a null reference explicitly, whatever it may have left in the local
  // node.
  if (!slot || !xML_Deep_Scan.Get_Item(slot->tree, path, nullptr, &node)) return nullptr;
  return node;
}

std::optional<fnd::Date> Update_Manager_Registry::Slot_Date(Content_Slot_Id slot_Id) const {
  const Content_Slot* slot = Loaded_Slot(slot_Id);
  // Nullopt can mean that nothing is loaded, or that the content was accepted without a known file
  // date.
  return slot ? slot->disk_Create : std::nullopt;
}

// Word is pasted into the method names and Slot picks the enumerator. With Gprs_Feature and
// Gprs_Network it defines Get_Gprs_Feature, Get_Gprs_Feature_XML, Get_Gprs_Feature_Node and
// Get_Gprs_Feature_Disk_File_Creation_Date, all reading the Gprs_Network slot. The class must
// declare these names, since a member cannot be defined without a declaration.
#define AIRDECK_REGISTRY_ACCESSORS(Word, Slot)                                                                  \
  std::optional<std::string> Update_Manager_Registry::Get_##Word(const std::string& path) const {               \
    return Slot_Text(Content_Slot_Id::Slot, path);                                                              \
  }                                                                                                             \
  std::optional<std::string> Update_Manager_Registry::Get_##Word##_XML(const std::string& path) const {         \
    return Slot_XML(Content_Slot_Id::Slot, path);                                                               \
  }                                                                                                             \
  app::XML_Scan::Ref Update_Manager_Registry::Get_##Word##_Node(const std::string& path) const {                \
    return Slot_Node(Content_Slot_Id::Slot, path);                                                              \
  }                                                                                                             \
  std::optional<fnd::Date> Update_Manager_Registry::Get_##Word##_Disk_File_Creation_Date() const {              \
    return Slot_Date(Content_Slot_Id::Slot);                                                                    \
  }

// Word and Slot often differ, so check the second argument to see which file a getter reads.
// Applications_Launch has no family here; the launch drawer lookups read that slot directly.
AIRDECK_REGISTRY_ACCESSORS(Feature, FeatureManager)
AIRDECK_REGISTRY_ACCESSORS(Gprs_Feature, Gprs_Network)
AIRDECK_REGISTRY_ACCESSORS(Wimax_Feature, Wimax_Network)
AIRDECK_REGISTRY_ACCESSORS(Eons_Sim, EONS_SIM_Carriers)
AIRDECK_REGISTRY_ACCESSORS(Profile, Profiles)
AIRDECK_REGISTRY_ACCESSORS(Settings_Feature, FeatureManagerSettings)
AIRDECK_REGISTRY_ACCESSORS(Carrier_Feature, VendorNetCarrier)
AIRDECK_REGISTRY_ACCESSORS(Extra_Xml_Goodies, Extra_Xml_Goodies)

#undef AIRDECK_REGISTRY_ACCESSORS

}  // namespace update_content
