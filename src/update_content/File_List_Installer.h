#pragma once
// File_List_Installer: installs the components of one downloaded package set. This file holds the
// installer's per-component record and destination mapping, the steps that bring an installed XML
// data file into the form the content loader reads (the packer's fixed name, partial datasets,
// ".rc4" enciphering, the resource name), the shared-folder and permission helpers, and the skin,
// folder-walk and bundle-version queries on what lies on disk.
//
// Destinations: the server names a base token and a relative path; the tokens map onto the
// versioned resource override area (machine-wide or the user's) or the application bundle. A
// destination whose path climbs out of its base with "..", or that lies outside those folders
// (no token, an absolute path of the server's, nothing at all), is refused like an unmappable one,
// and so is an item identifier that is not a plain relative name.
//
// Shared folders and files are the product group's (folders 02775, files 0664): never writable by
// everybody. Lines go to the controller's debug log with an empty module. Main thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app_services/Commandline_Task_Record.h"
#include "foundation/Date.h"
#include "update_content/Package_Item_Details.h"

namespace sal {
class File_Kind_Locations;
}

namespace update_content {

// The installer's position: `major` the state (0 idle, 1 to 59), `minor` 0 after every change.
struct Install_State_Record {
  std::uint16_t major = 0;
  std::uint16_t minor = 0;
};

class File_List_Installer {
 public:
  // `init`: `registry` answers the storage paths (the update manager's registry); it may be null,
  // and then no destination can be mapped onto the override area.
  explicit File_List_Installer(sal::File_Kind_Locations* registry = nullptr) : update_Manager_Registry(registry) {}
  ~File_List_Installer();
  File_List_Installer(const File_List_Installer&) = delete;
  File_List_Installer& operator=(const File_List_Installer&) = delete;

  // ---- the state machine (File_List_Installer_State_Machine.cpp)
  static constexpr std::uint32_t kActivity_Sentinel = 0xABCD1234;
  // The settings key of the update-archive password and its value when unset.
  static constexpr const char* kUpdate_Archive_Password_Key = "Update_Archive_Password";
  static constexpr const char* kDefault_Update_Archive_Password = "quorbenvastiklumpfedx";
  static std::string Get_Update_Archive_Password();

  // `Setup_State_Machine_General_Update:current_Item_Offset:suppress_...:`: stores the item (not
  // owned; it must outlive the run), the offset of the package set's last component and the two
  // limits; clears the modem-off flags. True.
  bool Setup_State_Machine_General_Update(Queued_Download_Item* item, std::uint32_t current_Item_Offset,
                                          bool suppress_Other_Technologies_Except_Prl,
                                          bool suppress_Other_Technologies_Except_Firmware);
  // `Determine_Items_Ready_General_Update:last_Item:needs_Abort:`: whether component N is the last
  // of its package set in `item`; `needs_Abort` true when some entry could not be read.
  bool Determine_Items_Ready_General_Update(std::uint32_t N, Queued_Download_Item* item, bool* needs_Abort);
  // `State_Machine_General_Update_Installer:`: one step; true when the caller should wait before
  // the next (a job or a pause runs, or the machine is idle).
  bool State_Machine_General_Update_Installer(Install_State_Record* state);
  static void Advance_Install_State(Install_State_Record* state, std::uint16_t major) {
    state->major = major;
    state->minor = 0;
  }
  // `Get_Pk_Zip_Error_String:`: the text of an unzip exit status.
  static std::string Get_Pk_Zip_Error_String(int status);
  bool Get_Installation_Package_Failed() const { return installation_Package_Failed; }
  void Set_Update_Manager_Registry(sal::File_Kind_Locations* registry) { update_Manager_Registry = registry; }

  // The record of the component being installed (the field `installer`).
  Package_Item_Details installer;

  // ---- component details and destination
  // Fills `item_Details` from `description_Str` to `needs_Decompression` from the queued item's
  // component N; false (nothing taken) when the item answers false or is missing.
  bool Get_Package_Item_Details(std::uint32_t N, Package_Item_Details* item_Details);
  static void Release_Package_Item_Details(Package_Item_Details* item_Details);
  bool Get_Package_Identifier(std::uint32_t N, std::optional<std::string>* description_Str, Package_Id* package_Id);
  void Set_Queued_Download_Item(Queued_Download_Item* item) { queued_Item = item; }
  // The destination folder of a component: nullopt on failure (logged) or outside the program's
  // folders, "" for technologies that install nothing through this path.
  std::optional<std::string> Get_Installation_Path(Queued_Download_Item* item, const Package_Item_Details* details);
  // Whether an item identifier from the server may be joined to a destination: one or more plain
  // components ("a" or "a/b"); no absolute form, "." or ".." part, backslash or empty part.
  static bool Is_Safe_Item_Identifier(const std::string& identifier);
  bool Get_Inform_User_Modem_Off_For_Firmware_Install() const { return inform_User_Modem_Off_For_Firmware_Install; }
  bool Get_Inform_User_Modem_Off_For_Prl_Install() const { return inform_User_Modem_Off_For_Prl_Install; }
  // The queued item of the run (null outside one).
  Queued_Download_Item* Get_Queued_Download_Item() const { return queued_Item; }

  // ---- renaming and re-enciphering of an installed data file
  static bool Determine_File_Hardwired_Strange_Name(const std::string& path, std::uint32_t service_Id, std::uint32_t update_Method);
  void Rename_Hardwired_Strange_Name_To_Intermediate_XML_Name(const std::optional<std::string>& path, std::uint32_t service_Id);
  bool Detect_New_File_Is_Partial_Dataset(std::uint32_t service_Id, const std::string& item);
  bool Rename_File_As_Partial_Dataset(std::uint32_t service_Id, const std::string& item);
  // Enciphers `installer.installation_Reencrpyted_Item` into "<path>.rc4" and removes the plain
  // file; `path` gets the plain path, then the ".rc4" path on success.
  bool Reencrypt_Pending_File_Item(std::optional<std::string>* path);
  bool Rename_New_File_Item_To_Match_Resources(std::uint32_t service_Id, const std::string& item);
  static bool Rename_File_Deleting_Collisions(const std::string& old_Path, const std::string& new_File_Name);
  static bool Reset_Permissions_For_Unknown_Number_Of_Files(const std::optional<std::string>& path);

  // ---- shared folders and file queries
  // A folder whose permissions could be read; `permissions_Good` tells whether it has (or now has)
  // the shared mode: read, write and search for owner and group, set-group-ID, no write for others.
  static bool Is_Proper_Shared_Directory(const std::string& path, bool* permissions_Good);
  // Makes sure a shared folder stands at `path` (made with its missing parents, shared); false only
  // when no folder can stand there.
  static bool Create_Shared_Directory(const std::string& path, bool* permissions_Good);
  static std::uint64_t Get_File_Size(const std::string& path, bool* result_Good);
  static std::optional<fnd::Date> Get_File_Creation_Date(const std::string& path, bool* result_Good);

  // ---- skin payloads (File_List_Installer_Skins.cpp)
  // Is the installed payload a skin? A single file when its destination ends in ".skx"; an archive
  // when a line of the unzip task's output names a ".skx " member (`check_If_Skin_Root`) or a
  // "MultiMode.zip " / "mobile.zip " one; either only when the destination lies under
  // "Defaults_Encrypted/Skins". `subskin_Path` gets the output line that named the archive.
  bool Determine_Installed_Zip_Definitely_Is_Skin(const app::Commandline_Task_Record* task,
                                                  bool check_If_Skin_Root, const Package_Item_Details* item_Info,
                                                  std::optional<std::string>* subskin_Path);
  bool Determine_Installed_Zip_Definitely_Is_Skin_Level_1(const app::Commandline_Task_Record* task,
                                                          const Package_Item_Details* item_Info,
                                                          std::optional<std::string>* subskin_Path) {
    return Determine_Installed_Zip_Definitely_Is_Skin(task, true, item_Info, subskin_Path);
  }
  bool Determine_Installed_Zip_Definitely_Is_Skin_Level_2(const app::Commandline_Task_Record* task,
                                                          const Package_Item_Details* item_Info,
                                                          std::optional<std::string>* subskin_Path) {
    return Determine_Installed_Zip_Definitely_Is_Skin(task, false, item_Info, subskin_Path);
  }
  // The unpacked "multimode.zip" or "mobile.zip" that the unzip output names, below the folder of
  // `item_Info->special_File_Location`; false (with a note) when none exists.
  bool Determine_Installed_Skin_Payload_Subskin(const app::Commandline_Task_Record* task,
                                                const Package_Item_Details* item_Info,
                                                std::optional<std::string>* subskin_Path);
  // The path an unzip output line names below `unpack_Folder`: the part of the line after the
  // folder's text (found ignoring case), trailing blanks and control characters dropped; the folder
  // itself when the line does not hold it.
  static std::string Create_Path_To_Unpacked_Special_File(const std::optional<std::string>& unpack_Folder,
                                                          const std::string& raw_Zip_Text_Line);

  // ---- bundle search and bundle versions (File_List_Installer_Bundles.cpp)
  // The first entry of `folder` itself (no descent) whose extension is `file_Suffix`, ignoring case.
  static bool Locate_First_Matching_Filetype(const std::string& folder, const std::string& file_Suffix,
                                             std::optional<std::string>* located_Item);
  // The folder walk: the first entry that matches name and extension (plain mode), or the bundle
  // with the identifier and the exact dotted version, or the newest such bundle (bundle mode).
  static bool Locate_Copy_First_Matching_File_Item(const std::optional<std::string>& folder, bool skip_Descendents,
                                                   const std::optional<std::string>& optional_Matching_Item_Name,
                                                   bool allow_Item_Name_Substring, bool item_Is_Folder_Or_Bundle,
                                                   const std::optional<std::string>& optional_Matching_Item_Suffix,
                                                   bool must_Match_Unix_File_Suffix,
                                                   const std::optional<std::string>& optional_CFBundleIdentifier,
                                                   bool match_CFBundleIdentifier,
                                                   std::uint64_t optional_Dotted_Rev_Version_To_Match,
                                                   bool match_Exact_Dotted_Rev_Version,
                                                   std::optional<std::string>* located_Copied_Item);
  // The bundle's "CFBundleIdentifier", read without loading it; true only for a text.
  static bool Get_Unopenned_Bundle_Identifier(const std::string& path, std::optional<std::string>* bundle_Identifier);
  // The bundle's classic 32-bit version (from "CFBundleVersion") and its dotted 64-bit version (from
  // "Bundle_Internal_Version" when allowed and present, cut at its first blank or comma, else from
  // "CFBundleVersion"). True when either is known.
  static bool Get_Unopenned_Bundle_Path_Versions(const std::optional<std::string>& path, std::uint32_t* classic_Mac_Version,
                                                 bool allow_Internal_Version, std::uint64_t* fancier_64_Bit_Dotted_Version,
                                                 bool* fancier_64_Bit_Is_Good);
  // The 32-bit version number of a "CFBundleVersion" text ("1.2.3b4": major, minor and bug digits
  // in BCD, stage, non-release number); 0 for a text of another form.
  static std::uint32_t Classic_Version_Number(const std::string& text);
  // Asks the running application with this bundle identifier to quit (a termination request to
  // each of this user's processes whose program lies in a bundle of that identifier), without
  // waiting: 0 when one was asked, kProcess_Not_Found when none runs, -1 without an identifier.
  static constexpr int kProcess_Not_Found = -600;
  static int Try_To_Quit_Application_With_Bundle_Id(const std::optional<std::string>& bundle_Identifier);

 private:
  // A job on a worker thread in place of a child process: its result is an exit status, its
  // listing goes to a private output file that `system_Task` names.
  void Start_Job(std::function<int(std::string* listing)> work);
  bool Job_Running();
  void Finish_Job();
  bool Pause_Passed(double seconds);
  void Start_Pause();
  std::optional<std::string> Zip_Name_For(const std::string& path) const;
  void State_Start_Run(Install_State_Record* state);
  void State_Next_Component(Install_State_Record* state);
  void State_Destination(Install_State_Record* state);
  void State_Choose(Install_State_Record* state);
  void State_Zip_Name(Install_State_Record* state);
  bool State_Zip_Result(Install_State_Record* state, bool test, std::uint16_t retry_State, std::uint16_t next_State,
                        const char* success_Line);
  void State_Copy_Destination(Install_State_Record* state);
  void State_Final_Name(Install_State_Record* state);
  void State_Unpacked_Item(Install_State_Record* state);
  void State_Skin_Archive(Install_State_Record* state);
  void State_Skin_Restore(Install_State_Record* state);
  void State_Skin_Receipt(Install_State_Record* state);
  void State_Data_File(Install_State_Record* state);
  void State_Reencipher(Install_State_Record* state);
  void State_End_Of_Package(Install_State_Record* state);
  void State_Cleanup(Install_State_Record* state);
  // A data file is unpacked into a private staging folder inside its destination folder and stays
  // there until it is enciphered; only then is what the folder holds moved into the destination,
  // each entry with one rename, so the content loader never meets a plain or partial delivery.
  bool Place_Data_Staging();
  void Discard_Data_Staging();
  void Abort(Install_State_Record* state) {
    installation_Package_Failed = true;
    Advance_Install_State(state, 58);
  }

  std::uint32_t current_Item_Offset = 0;
  bool suppress_Other_Technologies_Except_Prl = false;
  bool suppress_Other_Technologies_Except_Firmware = false;
  std::optional<fnd::Date> diagnostics_Timer_Date;
  double diagnostics_Time = 0;
  std::uint32_t zip_Loop_Attempt = 0;
  std::uint32_t activity_Sentinel = 0;
  Package_Id matching_Package_Id;
  std::optional<std::string> matching_Description_Str;
  std::optional<std::string> true_File_Path;
  std::uint32_t search_Offset = 0;
  std::optional<std::string> data_Staging_Folder;
  bool installation_Package_Failed = false;
  std::optional<fnd::Date> start_Short_Delay_Date;
  app::Commandline_Task_Record system_Task;
  std::thread job_Thread;
  std::atomic<bool> job_Done{true};
  int job_Status = -1;
  std::string job_Listing;

  sal::File_Kind_Locations* update_Manager_Registry = nullptr;
  Queued_Download_Item* queued_Item = nullptr;
  bool inform_User_Modem_Off_For_Firmware_Install = false;
  bool inform_User_Modem_Off_For_Prl_Install = false;
};

}  // namespace update_content
