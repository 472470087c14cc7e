#pragma once
// Update_Manager_Receipts: the machine-wide record of what the update server delivered and what was
// installed, one XML property list "Updates_Database.plist" in the versioned resource override
// area. Its root dictionary holds the good-check record ("CCS Good Check", "CCS Good Check Last
// Date") and, under a technology key ("CCS__" + internal version + "_" + alias), an array of install
// receipts of that technology. Every operation reads the file from disk and every change rewrites
// the whole file; nothing is cached. Keys a writer does not know stay as they were.
//
// Writers hold the database's lock (Receipts_File_Lock) around their read-modify-write and replace
// the file atomically, so two processes writing at once lose nothing and a reader never sees a part.
// An unreadable file reads as empty: lookups answer false, and the next write starts a new root.
//
// Device updates: a receipt names the stored image in its description ("holding_Tank_Location_01").
// The ready-for-device lookup only answers a receipt whose image lies inside the database's own
// folder; a path that leaves it (through "..", or a link) is refused, since the caller runs or
// flashes what it names.
//
// Lines go to the controller's debug log with an empty module (dropped without a controller);
// console lines to the system log. Main thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "foundation/Date.h"
#include "foundation/Value.h"

namespace update_content {

class Update_Manager_Receipts {
 public:
  static constexpr const char* kDatabase_File_Name = "Updates_Database.plist";
  static constexpr const char* kCCS_Good_Check = "CCS Good Check";
  static constexpr const char* kCCS_Good_Check_Last_Date = "CCS Good Check Last Date";
  static constexpr const char* kCCS_Install_Package_Identifier = "CCS Install Package Identifier";
  static constexpr const char* kCCS_Install_Server_Date = "CCS Install Server Date";
  static constexpr const char* kCCS_Install_Last_Date = "CCS Install Last Date";
  static constexpr const char* kCCS_Install_Result = "CCS Install Result";
  static constexpr const char* kCCS_Extra_Description_Dictionary = "CCS Extra Description Dictionary";
  static constexpr const char* kHolding_Tank_Location = "holding_Tank_Location_01";

  // `Create_New_Storage_Path_If_Needed:`: the database path inside `resource_Override_Folder` (the
  // controller's `Get_Resource_Path` `Get_Resource_Override_Str`), making the folder (shared with
  // the product's group, with its missing parents) and an empty database when missing; nullopt
  // without a folder or when either cannot be made.
  static std::optional<std::string> Create_New_Storage_Path_If_Needed(const std::optional<std::string>& resource_Override_Folder);

  // `init`, then `Init_With_Path:`.
  Update_Manager_Receipts() = default;
  static std::shared_ptr<Update_Manager_Receipts> Init_With_Path(const std::string& path);
  const std::optional<std::string>& Get_Registry_File_Path() const { return registry_File_Path; }

  // ---- good-check record
  bool Set_Preference_Had_CCS_Good_Check(bool had);
  // With `backdate_For_Mac_Login` and an update interval d above 7 days, the recorded date is now
  // moved by (7 - d) days (whole seconds), so the first automatic check falls due 7 days on.
  bool Set_Preference_Had_CCS_Good_Check_Backdated(bool had, bool backdate_For_Mac_Login);
  // True exactly when the file holds "CCS Good Check"; `had` its value, `date_Of_Last_Change` the
  // parsed date when present. Both outputs are optional.
  bool Get_Preference_Had_CCS_Good_Check(bool* had, std::optional<fnd::Date>* date_Of_Last_Change);

  // ---- keys and identifiers
  // "CCS__" + the internal version ("0.0.0.0" without one) + "_" + alias; nullopt without an alias.
  static std::optional<std::string> Create_CCS_Technology_Key(const std::optional<std::string>& alias);
  // The alias at `list_Offset` of a technology and its server identifier; nullopt past the end,
  // for technology 0, for 4 and 22 up (logged), and without a place for the identifier.
  static std::optional<std::string> Get_CCS_Aliases_For_Technology_Type(std::uint32_t technology, std::uint32_t list_Offset,
                                                                         std::optional<std::string>* technology_Server_Identifier);
  // The receipt's lookup key: the server identifier, with the modem description appended for
  // "PRL" and "Firmware" packages ("Firmware : maker : model : old : new").
  static std::string Generate_Server_Package_Identifier(const std::optional<std::string>& server_Identifier,
                                                        const fnd::Value& package_User_Description);

  // ---- receipts
  bool Set_CCS_Update_Installed_Good_Date(bool had_CCS_Good_Install, const std::optional<std::string>& technology_Type,
                                          const std::optional<std::string>& technology_Server_Date,
                                          const std::optional<std::string>& technology_Server_Identifier,
                                          const fnd::Value& technology_Server_Identifier_Details);
  bool Get_CCS_Update_Or_Explicit_Technology_Installed_Good_Date(
      bool explicit_Details, bool* had_CCS_Good_Install, const std::optional<std::string>& technology_Type,
      const std::optional<std::string>& technology_Server_Identifier, const fnd::Value& technology_Server_Identifier_Details,
      std::optional<std::string>* technology_Server_Date, std::optional<fnd::Date>* date_Of_Last_Change);
  bool Get_CCS_Update_Installed_Good_Date(bool* had_CCS_Good_Install, const std::optional<std::string>& technology_Type,
                                          const std::optional<std::string>& technology_Server_Identifier,
                                          const fnd::Value& technology_Server_Identifier_Details,
                                          std::optional<std::string>* technology_Server_Date,
                                          std::optional<fnd::Date>* date_Of_Last_Change);
  // The newest successful install of a technology, tried alias by alias (or only `technology_Type_String`).
  bool Get_CCS_Update_Installed_Technology_Good_Date(std::uint32_t technology,
                                                     const std::optional<std::string>& technology_Type_String,
                                                     std::optional<std::string>* technology_Server_Date,
                                                     std::optional<fnd::Date>* date_Of_Last_Change);
  // Technology 13 (firmware) or 19 (PRL): the newest successful receipt that upgrades this modem
  // from `version`; `result_Dictionary` (optional) receives it.
  bool Get_CCS_Update_Ready_For_Device(std::uint32_t technology, const std::optional<std::string>& vendor,
                                       const std::optional<std::string>& model, const std::optional<std::string>& version,
                                       fnd::Value* result_Dictionary);
  // Always true: the firmware receipts written within the last 5 calendar days (or without a date).
  bool Count_CCS_Updates_Dormant_For_Firmware(std::uint32_t* count);

  // The selection rules: the matching receipt with the latest server date (the later one in the
  // array among equal dates); a null value when none matches.
  static fnd::Value Find_Newest_Receipt_For_Key(const fnd::Value& receipts, bool use_Precise_Key_Not_Technology,
                                                const std::optional<std::string>& lookup_Key_Identifier,
                                                const fnd::Value& lookup_Key_Extra_Details);
  static fnd::Value Find_Newest_Receipt_For_Modem_Update(const fnd::Value& receipts, const std::string& vendor,
                                                         const std::string& model, const std::string& version);
  // Exempts no firmware receipt from the dormant count.
  static bool Prove_Firmware_Not_Critical_Anymore(const fnd::Value& details) { return false; }

 private:
  // The root dictionary of the file; nullopt when it cannot be read or is not a dictionary.
  std::optional<fnd::Value> Read_Root() const;
  bool Write_Root(const fnd::Value& root) const;
  // The receipt array under `key`; null when missing, a dictionary there logs the old-format warning.
  static fnd::Value Receipts_Under(const fnd::Value& root, const std::string& key);
  // Whether `path` lies inside the database's folder.
  bool Inside_Database_Folder(const std::string& path) const;

  std::optional<std::string> registry_File_Path;
};

}  // namespace update_content
