#pragma once
// Update_Manager_Registry: the registry of file kinds and storage folders, and the in-memory copies
// of the content files the update server delivers.
//
// Paths. Every file and folder kept outside the bundle has a file kind (Supported_File_Enum). The
// registry turns a kind into a folder and a file path, per user (below the owner's support folder)
// or for all users (below the machine-wide application folder of the settings services). Most kinds
// live in "Series_A/" inside their support folder, some in a subfolder of it; kinds 23 and 24 always
// lie in the machine-wide Application Support folder and kind 25 in the machine-wide Caches folder,
// whatever the all-users flag says. The registry only computes paths: folder creation is the owning
// update manager's (the file-kind interface forwards it there).
//
// Content. The delivered content files (feature file, feature-manager settings, carrier and network
// parameters, profiles, application launch list, extra file) are looked up as
// "CrossPlatform_COMMON_APPDATA/<name>" through the resource lookup (override area first, then the
// bundle), plain, as "<name>.rc4" (RC4 keyed with the MD5 of the resource password, key stream
// restarted every 4096 bytes) or as "<name>.rrc4" (RC4 keyed with the password), deciphered, parsed
// and checked by the kind's structural tests; an accepted file replaces the slot's tree, a refused
// one leaves the previous tree in force. Path queries (see XML_Deep_Scan) answer from the trees.
//
// "Log" lines go to the controller's debug log with an empty module (dropped while there is no
// controller); "SERIOUS WARNING" / "SERIOUS ERROR" console lines go to the system log. Main thread.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app_services/XML_Scan.h"
#include "foundation/Bytes.h"
#include "foundation/Date.h"
#include "foundation/Value.h"
#include "settings_and_logs/File_Kind_Locations.h"
#include "update_content/Supported_File_Enum.h"
#include "update_content/Update_Manager_Registry_Owner.h"
#include "update_content/XML_Deep_Scan.h"

namespace update_content {

// One cached content file.
struct Content_Slot {
  app::XML_Scan::Ref tree;                    // the accepted document; nullptr until the first one
  bool needs_Release = false;                 // true once a parse has stored a tree
  std::optional<std::string> lastupdate_Str;  // the identifying text the file's parser picked
  std::optional<fnd::Date> disk_Create;       // creation date of the file that was read
};

// The slots, in the registry's field order.
enum class Content_Slot_Id {
  VendorNetCarrier,
  FeatureManagerSettings,
  FeatureManager,
  Gprs_Network,
  Wimax_Network,
  EONS_SIM_Carriers,
  Extra_Xml_Goodies,
  Profiles,
  Applications_Launch,
  XXYYZZ,
};
inline constexpr int kContent_Slot_Count = 10;

// The text encodings reported by the loader (the system's numbering).
inline constexpr std::uint32_t kEncoding_ASCII = 1;
inline constexpr std::uint32_t kEncoding_Unicode = 10;

class Update_Manager_Registry : public sal::File_Kind_Locations {
 public:
  // Opens a folder window with `path` selected ("select file" of the workspace); false when that
  // fails.
  using Finder_Selector = std::function<bool(const std::string& path)>;

  // `init`: makes the path scanner; every slot empty.
  Update_Manager_Registry();
  ~Update_Manager_Registry() override;
  Update_Manager_Registry(const Update_Manager_Registry&) = delete;
  Update_Manager_Registry& operator=(const Update_Manager_Registry&) = delete;

  // `Setup_Update_Manager_Registry:`: keeps the owning update manager (which outlives the registry).
  void Setup_Update_Manager_Registry(Update_Manager_Registry_Owner* owner) { update_Manager = owner; }
  Update_Manager_Registry_Owner* Get_Update_Manager() const { return update_Manager; }

  // ---- file kinds and storage folders
  // The kind's file, or its folder ending in "/" for the folder kinds 19 to 22, 27 and 37 to 39;
  // nullopt for an undefined kind (console line) or when the folder cannot be formed.
  std::optional<std::string> Get_Best_External_User_Storage_File_Path(std::uint16_t kind, bool all_Users) override;
  // Forwarded to the owning update manager; false without one.
  bool Create_Best_Location_New_Empty_Library_Directory(std::uint16_t kind, bool all_Users) override;
  // The kind's folder, ending in "/", without the subfolder; nullopt when the base folder is missing.
  // An undefined kind answers the bare base folder (with a console line).
  std::optional<std::string> Get_Best_External_User_Storage_Directory(Supported_File_Enum kind, bool all_Users);
  // The kind's subfolder with a trailing "/", "" when it has none; nullopt for kinds 23 to 25 and
  // undefined kinds.
  std::optional<std::string> Get_Best_External_User_Storage_Subdirectory(Supported_File_Enum kind);
  // Selects the kind's file (kinds 1 to 43) in a folder window; the path used, nullopt for other kinds.
  std::optional<std::string> Reveal_File_In_Finder(Supported_File_Enum kind, bool all_Users);
  // Shows the kind's folder and subfolder (kinds 1 to 43); the last path used.
  std::optional<std::string> Reveal_Enclosing_Folder_In_Finder(Supported_File_Enum kind, bool all_Users);
  // The names under which the installer stores delivered carrier and WiMAX profile files.
  static std::string Get_Carrier_Filename_For_CCS_Rename() { return "OSTROWAVEEthernetProfiles.xml"; }
  static std::string Get_Wimax_Profiles_Filename_For_CCS_Rename() { return "WiMaxCarrier.xml"; }
  // The table's file name of a kind (the product plist name for 23 and 25); nullopt for folder kinds
  // and undefined kinds.
  static std::optional<std::string> Get_File_Name_Of_Kind(Supported_File_Enum kind);
  // Info.plist `Product_Eternal_Preferred_Client` + ".plist", or the fallback name when the key is
  // missing or empty.
  static std::string Get_Product_Plist_Name();

  // Replaces the folder-window opener (the default opens the folder with the desktop's file manager).
  void Set_Finder_Selector(Finder_Selector selector);

  // ---- content files
  // `Load_Encrypted_File_From_Best_Cache:encodingUsed:disk_File_Date:`: the plain content of the best
  // copy of a content kind (28 to 36, 43, 44), or nullopt; `encodingUsed` is required.
  std::optional<fnd::Bytes> Load_Encrypted_File_From_Best_Cache(Supported_File_Enum kind, std::uint32_t* encodingUsed,
                                                                std::optional<fnd::Date>* disk_File_Date);
  // `Reload_Encrypted_File_From_Best_Cache:`: true when the kind's file was loaded and accepted.
  // When a copy from the override area is refused (damaged, or failing its structural tests) while
  // the kind has no accepted tree yet, the bundle's own copy is parsed instead, so a bad delivery
  // never leaves the application without the file; with an accepted tree, that tree stays in force.
  bool Reload_Encrypted_File_From_Best_Cache(Supported_File_Enum kind);

  // The parsers (content, date of the file read): true when the document was accepted and stored.
  bool Reload_FeatureManager_File_From_RAM(const std::optional<fnd::Bytes>& data, std::optional<fnd::Date> disk_File_Date);
  bool Reload_Gprs_Network_Params_File_From_RAM(const std::optional<fnd::Bytes>& data, std::optional<fnd::Date> disk_File_Date);
  bool Reload_Wimax_Network_Params_File_From_RAM(const std::optional<fnd::Bytes>& data, std::optional<fnd::Date> disk_File_Date);
  bool Reload_EONS_SIM_Carriers_File_From_RAM(const std::optional<fnd::Bytes>& data, std::optional<fnd::Date> disk_File_Date);
  bool Reload_Profiles_File_From_RAM(const std::optional<fnd::Bytes>& data, std::optional<fnd::Date> disk_File_Date);
  bool Reload_FeatureManagerSettings_File_From_RAM(const std::optional<fnd::Bytes>& data,
                                                   std::optional<fnd::Date> disk_File_Date);
  bool Reload_VendorNetCarrier_File_From_RAM(const std::optional<fnd::Bytes>& data, std::optional<fnd::Date> disk_File_Date);
  bool Reload_Applications_Launch_File_From_RAM(const std::optional<fnd::Bytes>& data,
                                                std::optional<fnd::Date> disk_File_Date);
  bool Reload_Extra_Xml_Goodies_File_From_RAM(const std::optional<fnd::Bytes>& data, std::optional<fnd::Date> disk_File_Date);

  // `Get_File_Date:`: the creation date of the plain file at `path`; nullopt when there is none.
  static std::optional<fnd::Date> Get_File_Date(const std::string& path);

  // Confirms kinds that have no parser: true for 1 to 18, 26 and 40 to 43; nothing read is kept.
  bool Reload_Supported_File_From_Path_Or_RAM(Supported_File_Enum kind, const std::optional<fnd::Bytes>& optional_Data_To_Copy,
                                              bool optional_Data_To_Copy_Manadatory,
                                              const std::optional<std::string>& optional_Complete_File_Path);
  bool Reload_Supported_File_From_RAM(Supported_File_Enum kind, const std::optional<fnd::Bytes>& optional_Data_To_Copy,
                                      bool optional_Data_To_Copy_Manadatory);
  bool Reload_Supported_File_From_Best_Location(Supported_File_Enum kind);
  bool Reload_Supported_File_From_Specific_File_Path(Supported_File_Enum kind, const std::string& complete_File_Path);

  // ---- accessor families: text content, XML text, node at a path (nullopt / nullptr when the file
  // is not loaded or the path matches nothing), and the date of the file read.
  std::optional<std::string> Get_Feature(const std::string& path) const;
  std::optional<std::string> Get_Feature_XML(const std::string& path) const;
  app::XML_Scan::Ref Get_Feature_Node(const std::string& path) const;
  std::optional<fnd::Date> Get_Feature_Disk_File_Creation_Date() const;

  std::optional<std::string> Get_Gprs_Feature(const std::string& path) const;
  std::optional<std::string> Get_Gprs_Feature_XML(const std::string& path) const;
  app::XML_Scan::Ref Get_Gprs_Feature_Node(const std::string& path) const;
  std::optional<fnd::Date> Get_Gprs_Feature_Disk_File_Creation_Date() const;

  std::optional<std::string> Get_Wimax_Feature(const std::string& path) const;
  std::optional<std::string> Get_Wimax_Feature_XML(const std::string& path) const;
  app::XML_Scan::Ref Get_Wimax_Feature_Node(const std::string& path) const;
  std::optional<fnd::Date> Get_Wimax_Feature_Disk_File_Creation_Date() const;

  std::optional<std::string> Get_Eons_Sim(const std::string& path) const;
  std::optional<std::string> Get_Eons_Sim_XML(const std::string& path) const;
  app::XML_Scan::Ref Get_Eons_Sim_Node(const std::string& path) const;
  std::optional<fnd::Date> Get_Eons_Sim_Disk_File_Creation_Date() const;

  std::optional<std::string> Get_Profile(const std::string& path) const;
  std::optional<std::string> Get_Profile_XML(const std::string& path) const;
  app::XML_Scan::Ref Get_Profile_Node(const std::string& path) const;
  std::optional<fnd::Date> Get_Profile_Disk_File_Creation_Date() const;

  std::optional<std::string> Get_Settings_Feature(const std::string& path) const;
  std::optional<std::string> Get_Settings_Feature_XML(const std::string& path) const;
  app::XML_Scan::Ref Get_Settings_Feature_Node(const std::string& path) const;
  std::optional<fnd::Date> Get_Settings_Feature_Disk_File_Creation_Date() const;

  std::optional<std::string> Get_Carrier_Feature(const std::string& path) const;
  std::optional<std::string> Get_Carrier_Feature_XML(const std::string& path) const;
  app::XML_Scan::Ref Get_Carrier_Feature_Node(const std::string& path) const;
  std::optional<fnd::Date> Get_Carrier_Feature_Disk_File_Creation_Date() const;

  std::optional<std::string> Get_Extra_Xml_Goodies(const std::string& path) const;
  std::optional<std::string> Get_Extra_Xml_Goodies_XML(const std::string& path) const;
  app::XML_Scan::Ref Get_Extra_Xml_Goodies_Node(const std::string& path) const;
  std::optional<fnd::Date> Get_Extra_Xml_Goodies_Disk_File_Creation_Date() const;

  // ---- GPS mapping services of the feature file
  // The key of a mapping service by its display name (any letter case); nullopt when none matches.
  // `search_Type` (optional) gets the service number, 9999 without a match.
  static std::optional<std::string> Get_Feature_GPS_Real_Key_For_Name_Key(const std::string& name,
                                                                          std::uint32_t* search_Type);
  // The URL template of a mapping service key; nullopt when missing (logged).
  std::optional<std::string> Get_Feature_GPS_Root_URL_For_Name(const std::string& key) const;

  // ---- launch drawer defaults (dictionaries of field name to text; a null value for nil)
  fnd::Value Get_Drawer_Icon_Default_For_Position(const std::string& position);
  fnd::Value Get_Drawer_Icon_Default_For_Named_Feature(const std::string& name);
  fnd::Value Get_Drawer_Icon_Default_For_Position_Or_Item_Name(const std::string& key, bool key_Is_Name);
  fnd::Value Get_Drawer_Icon_Default_For_Position_Or_Item_Name_Discrete(const std::string& key, bool key_Is_Name);
  fnd::Value Get_Drawer_Icon_Default_For_Position_Or_Item_Name_Older(const std::string& key, bool key_Is_Name);
  static fnd::Value Create_Dictionary_From_App_Drawer_XML_Record(const app::XML_Scan::Ref& record);
  static fnd::Value Create_Dictionary_From_App_Drawer_XML_Record_Newer(const app::XML_Scan::Ref& record,
                                                                      const app::XML_Scan::Ref& owner);

  // The slot fields (tree, needs-release flag, key string, disk date) as they stand.
  const Content_Slot& Get_Content_Slot(Content_Slot_Id slot) const { return slots[static_cast<int>(slot)]; }
  const XML_Deep_Scan& Get_XML_Deep_Scan() const { return xML_Deep_Scan; }

 public:
  // What a file's structural tests decided: whether the document is accepted, the key string it
  // keeps, and the lines to write (console or debug log, in order) after the decision.
  struct Test_Outcome {
    bool accepted = false;
    std::optional<std::string> key_String;
    std::vector<std::pair<bool, std::string>> lines;  // (to the console, text)
  };
  using Structural_Test = std::function<Test_Outcome(const app::XML_Scan::Ref& tree)>;

 private:
  // The common frame of every parser: empty data ("New Install?"), data that does not parse, then
  // the file's tests; an accepted document is parsed again into the slot. `name` leads the frame's
  // lines; `header_On_Refusal` writes name + " ..." before the refusal lines; `feature_File` adds
  // " (poosibly bad decryption)" to the not-parsable line.
  bool Parse_Into_Slot(Content_Slot_Id slot, const std::string& name, bool header_On_Refusal, bool feature_File,
                       const std::optional<fnd::Bytes>& data, std::optional<fnd::Date> disk_File_Date,
                       const Structural_Test& test);
  // The loader: with `bundle_Only` the override area is not looked at and the user's copy is left
  // alone; `path_Used` gets the path read.
  std::optional<fnd::Bytes> Load_Best_Copy(Supported_File_Enum kind, std::uint32_t* encodingUsed,
                                           std::optional<fnd::Date>* disk_File_Date, bool bundle_Only,
                                           std::string* path_Used);
  // Hands content to the kind's parser (kinds 28 to 36).
  bool Parse_Kind(Supported_File_Enum kind, const std::optional<fnd::Bytes>& data, std::optional<fnd::Date> date);
  const Content_Slot* Loaded_Slot(Content_Slot_Id slot) const;
  std::optional<std::string> Slot_Text(Content_Slot_Id slot, const std::string& path) const;
  std::optional<std::string> Slot_XML(Content_Slot_Id slot, const std::string& path) const;
  app::XML_Scan::Ref Slot_Node(Content_Slot_Id slot, const std::string& path) const;
  std::optional<fnd::Date> Slot_Date(Content_Slot_Id slot) const;
  std::optional<std::string> Support_Folder(bool all_Users);
  bool Select_In_Finder(const std::string& path);

  Update_Manager_Registry_Owner* update_Manager = nullptr;
  Content_Slot slots[kContent_Slot_Count];
  XML_Deep_Scan xML_Deep_Scan;
  Finder_Selector finder_Selector;
};

}  // namespace update_content
