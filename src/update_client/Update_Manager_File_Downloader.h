#pragma once
// Update_Manager_File_Downloader: the file downloader. It works through the download list: for each
// queued update it fetches every file the update names over its HTTP transfer slot, refuses a file
// whose size or SHA-256 digest disagrees with what the server's answer announced (a file whose
// transfer broke off is asked for again from where it stopped, HTTP_Transfer_Slot.h), stores each file
// under the per-user folder of downloaded payloads (kind 22, one subfolder per technology) and,
// once an update's files are complete, drives its installer: the package installer for most
// technologies, the full application update (Update_Manager_Full_Update.cpp) for the software
// update. At the end it reports failures and certificate problems in alerts, empties the download
// list and goes idle. It also carries the command-line task runner and, at the next start, the
// question about a full update that the user postponed.
//
// One state machine, stepped on the main thread by the update manager's timer; its position is the
// update manager's `state_Update_Lists`. Nothing waits or blocks.
//
// The full application update on this system: the payload is a zip archive holding the product's
// Debian package and its detached signature ("<package>.sig"); it is unpacked into the holding
// folder "Full_Update_Waiting_Permission" (every archive entry checked first: no absolute names, no
// "..", no links), which lies in the user's own override area and only the user can write (a
// folder anyone else can change, or a link, is never used). Before anything runs as root the
// package is checked: its control data must name this product's package (`Update_Package_Name`)
// and its signature must be good against the update signer's keyring (`Update_Package_Signer_Identity`,
// platform/Package_Signature.h). Then the root step, FarolineUpdateInstallTool of the bundle, is
// started through the elevation tool (`Update_Package_Elevation_Tool`, "/usr/bin/pkexec") with an
// argument vector: <elevation tool> <root step> <package> <signature>; it checks both again on
// copies of its own and hands the package to the package manager.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app_services/Commandline_Task_Record.h"
#include "foundation/Date.h"
#include "update_client/HTTP_Transfer_Slot.h"
#include "update_client/Transfer_Slot_Owner.h"
#include "update_client/Update_Manager_Downloader.h"
#include "update_client/Update_Manager_Downloader_Host.h"
#include "update_client/Update_State_Pair.h"
#include "update_content/File_List_Installer.h"
#include "update_client/Update_Technology_Type.h"

namespace update_client {

using app::Commandline_Task_Record;

class Update_Manager;
class Update_Manager_Download_Lists;
class Update_Manager_Download_Lists_Item;

class Update_Manager_File_Downloader : public Update_Manager_Downloader, public Transfer_Slot_Owner {
 public:
  // User defaults of the full application update.
  static constexpr const char* kUpdate_Package_Name_Key = "Update_Package_Name";
  static constexpr const char* kUpdate_Package_Name_Default = "airdeck";
  static constexpr const char* kUpdate_Package_Elevation_Tool_Key = "Update_Package_Elevation_Tool";
  static constexpr const char* kUpdate_Package_Elevation_Tool_Default = "/usr/bin/pkexec";
  // The keyring of the update signer; unset: the shipped keyring below the machine root.
  static constexpr const char* kUpdate_Package_Signer_Identity_Key = "Update_Package_Signer_Identity";
  static constexpr const char* kUpdate_Install_Tool_Name = "FarolineUpdateInstallTool";
  static constexpr const char* kUnzip_Program = "/usr/bin/unzip";
  static constexpr const char* kHolding_Folder_Name = "Full_Update_Waiting_Permission";

  // `host` answers for the application (owned by the caller, outlives the downloader).
  explicit Update_Manager_File_Downloader(Update_Manager_Downloader_Host* host, fnd::RunLoop* loop = nullptr);
  ~Update_Manager_File_Downloader() override;

  // ---- Update_Manager_Downloader
  void Setup_Update_Manager_Support(Update_Manager* manager) override;
  bool State_Machine_File_Downloader(Update_Manager* manager) override;
  void Download_Approved_CCS_XML_List_If_Possible(const void* requester, bool sent_From_Automatic_Check,
                                                  bool sent_From_Prl_Check, bool sent_From_Firmware_Check) override;
  bool Launch_Commandline_Task(Commandline_Task_Record* record, const std::string& executable_Path,
                               const std::optional<std::string> (&arguments)[7], bool spawn_Definitely_Has_Mac_Gui) override;
  bool Is_Task_Still_Launched(Commandline_Task_Record* record) override;
  void Delete_Temp_Task_Outputfile(Commandline_Task_Record* record) override;

  // `Abort_Pending_Download_If_Possible:specific_ID_To_Abort:`; always true.
  bool Abort_Pending_Download_If_Possible(bool abort_All, std::uint64_t specific_ID_To_Abort);
  void Dealloc_State_Machine_Objects();
  // `Display_CCS_2_Alert:withInfo:allowIgnore:allowCancel:[defaultButton:otherButton:]`
  int Display_CCS_2_Alert(const std::string& message, const std::string& info, bool allow_Ignore, bool allow_Cancel);
  int Display_CCS_2_Alert(const std::string& message, const std::string& info, bool allow_Ignore, bool allow_Cancel,
                          const std::string& default_Button, const std::string& other_Button);
  std::uint64_t Get_New_Download_Item_Identifier() { return ++total_URL_Inquiries_Identifier; }
  std::uint64_t Get_Current_Expected_Total_Bytes() const { return 0; }

  // ---- software update acceptance (at the next start)
  // `Ask_User_To_Accept_Pending_Software_Update:`
  void Ask_User_To_Accept_Pending_Software_Update(bool* application_Will_Quit);
  bool Get_User_Still_Busy_With_Updater() const { return user_Still_Busy_With_Updater; }

  // ---- full application update (Update_Manager_Full_Update.cpp)
  // `State_Machine_Software_Installer:`
  bool State_Machine_Software_Installer(Update_State_Pair* state);
  // `Get_Final_Directory_Path:`: the holding folder, ending in "/"; nullopt without a registry.
  std::optional<std::string> Get_Final_Directory_Path(const std::string& name);
  bool Is_Guaranteed_Computational_Web_Page(const std::string& payload_Path);
  // `Determine_Full_Software_Update_Filepath:archive_Ready:`: the product's package in `folder`.
  std::optional<std::string> Determine_Full_Software_Update_Filepath(const std::string& folder, bool* archive_Ready);
  // `Launch_Full_Software_Update:`: the package checked, then handed to the package manager.
  bool Launch_Full_Software_Update(const std::string& package_Path);
  bool Process_Another_Download(Update_Technology_Type technology, const std::string& service_Str,
                                const std::string& current_Directory, const std::string& original_Input);
  // Whether every entry of a zip archive may be unpacked (no absolute names, no "..", no links).
  static bool Zip_Archive_Entries_Are_Safe(const std::string& archive_Path, std::string* why);
  // Whether a file is a Debian package whose control data names `package_Name`.
  static bool Is_Package_Of_Product(const std::string& package_Path, const std::string& package_Name, std::string* why);
  // Whether the package's detached signature is a good one against the update signer's keyring.
  static bool Is_Signed_By_Update_Signer(const std::string& package_Path, std::string* why);
  // Whether `folder` is a folder (not a link) of this user that no one else can write to.
  static bool Is_Private_Folder(const std::string& folder);

  // ---- Transfer_Slot_Owner
  std::string Transfer_Owner_Name() const override { return "Update_Manager_Downloader"; }
  std::string Transfer_Queued_Line() const override { return "CCS XML Update_Manager_Downloader : I/O Queued (waiting)"; }
  bool Initialize_Item_Progress_Bar(std::uint32_t io_Slot, std::uint32_t url_Activity) override;
  bool Reinitialize_Recieved_Data_Progress(std::uint32_t io_Slot, bool expected_Size_Valid, std::uint64_t expected_Size,
                                           const std::optional<std::string>& server_Filename) override;
  bool Set_Recieved_Data_Progress(std::uint32_t io_Slot, std::uint64_t new_Size, bool is_Final_Call,
                                  bool is_Final_Call_Receive_Status) override;
  std::optional<std::string> Transfer_Trusted_CA_File() const override;
  double Transfer_Timeout_Seconds(bool short_Timeout) const override;

  // The idle time-out of payload requests (130 s); settable for the stalled-server tests.
  void Set_Payload_Timeout_Seconds(double seconds) { payload_Timeout_Seconds = seconds; }
  HTTP_Transfer_Slot& Get_Transfer_Slot() { return transfer_Slot; }
  // Counters and flags a run leaves for its report.
  std::uint32_t Get_Https_Server_Credential_Bad_Other() const { return https_Server_Credential_Bad_Other; }
  std::uint32_t Get_Https_Server_Credential_Bad_Expired() const { return https_Server_Credential_Bad_Expired; }
  std::uint32_t Get_Https_Server_HTTPS_Not_Possible() const { return https_Server_HTTPS_Not_Possible; }
  const Commandline_Task_Record& Get_System_Task() const { return system_Task; }
  const Commandline_Task_Record& Get_Installer_Task() const { return installer_Task; }

 private:
  void Advance_State(std::uint16_t major, std::uint16_t minor = 0);
  std::uint16_t Get_Major_State() const;
  std::uint16_t Get_Minor_State() const;
  bool Step(std::uint16_t state);
  void State_Transfer_Result();
  bool State_Empty_Payload_Folder();
  void State_Store_File();
  void State_Installable();
  void State_Next_File();
  void State_Final_Report();
  void Error_Report(const char* line, const char* code);
  void Mark_List_Item_Failed_In_GUI(std::uint32_t transfer_State, const Other_Results_Rec& other_Results,
                                    std::uint64_t total_Bytes_Received, bool user_Abort);
  std::optional<std::string> Payload_Folder(const std::string& service) const;
  // Full application update steps.
  void Full_Update_Web_Page_Offer();
  bool Full_Update_Install_Prompt();
  void Remove_Holding_Folder(const char* removed_Line);
  // `Reset_Permissions_For_Unknown_Number_Of_Files:` (see Update_Manager_Full_Update.cpp).
  bool Reset_Permissions_For_Unknown_Number_Of_Files(const std::optional<std::string>& path);
  // `Flush_Debug_Log_Buffer_For_Safety`: the debug log written out while the update server was
  // never reached (then a crash in the update leaves its lines).
  void Flush_Debug_Log_Buffer_For_Safety();

  Update_Manager_Downloader_Host* host;
  Update_Manager* update_Manager = nullptr;
  HTTP_Transfer_Slot transfer_Slot;
  double payload_Timeout_Seconds = 130.0;

  Update_Manager_Download_Lists* update_Manager_Download_Lists = nullptr;
  std::uint32_t https_Server_HTTPS_Not_Possible = 0, https_Server_Credential_Bad_Expired = 0,
                https_Server_Credential_Bad_Other = 0;
  std::optional<std::string> https_Server_HTTPS_Not_Possible_Url, https_Server_Credential_Bad_Expired_Url,
      https_Server_Credential_Bad_Other_Url;
  std::uint32_t progress_Item_Serial_Number = 0;
  std::uint64_t progress_Item_Serial_Number_Timestamp = 0;
  Progress_Package_Id progress_Package_Id;
  std::int32_t progress_Service_ID = 0;
  std::uint32_t total_List_Length = 0;
  std::uint32_t expected_File_Size = 0;
  std::uint64_t total_Bytes_Received = 0;
  Update_Technology_Type update_Technology = 0;
  std::string file_Name, new_File_Name;
  std::optional<std::string> new_File_Path_Name, path_To_Process, new_Temp_Directory;
  bool suppress_All_Dialogs_Is_From_Timer = false;
  std::uint32_t update_Mode = 0;
  bool needs_Cache_Delete_Recreate[kUpdate_Technology_Last + 1] = {};
  std::uint32_t delay_Events_Waiting_For_Trash = 0;
  std::optional<std::string> actual_File_Path;
  std::uint64_t total_URL_Inquiries_Identifier = 0;
  bool warn_User_If_File_Set_Unterminated = false;
  bool error_Encounterred_Update_Failed = false;
  bool error_Encounterred_Download_Failed = false;
  bool use_Non_Modal_Progress_List_Window_Only = false;
  bool user_Wants_Full_Abort = false;
  Update_State_Pair state_Installation;
  std::uint32_t current_Item_Offset = 0;
  std::shared_ptr<Update_Manager_Download_Lists_Item> download_Item;
  bool suppress_Other_Technologies_Except_Prl = false, suppress_Other_Technologies_Except_Firmware = false;
  Commandline_Task_Record system_Task;
  Commandline_Task_Record installer_Task;  // the package manager started for a full update
  bool inform_User_Modem_Off_For_Firmware_Install = false, inform_User_Modem_Off_For_Prl_Install = false;
  bool package_Aborted = false;
  // The package installer of the current item; made on demand, released after each package.
  std::unique_ptr<update_content::File_List_Installer> file_List_Installer;
  update_content::Install_State_Record package_State;
  bool user_Was_Asked_Update_Already = false;
  bool user_Still_Busy_With_Updater = false;
  // The full update of the item being processed started its installer (the program is about to be replaced).
  bool full_Update_Installer_Launched = false;
  // Full application update.
  std::optional<fnd::Date> start_Modem_Hangup_Date, start_Minor_Delay_Date, diagnostics_Timer_Date;
  double diagnostics_Time = 0;
  std::optional<std::string> final_Directory_Path;
  bool installation_Package_Failed = false;
};

}  // namespace update_client
