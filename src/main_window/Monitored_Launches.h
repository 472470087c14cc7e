#pragma once
// Monitored_Launches: a companion program started on request and watched from the controller's
// 1.0 s timer (`Advance_State`), which launches the task, notices its end one step after it was
// found ended, hands the exit status to the subclass and cleans up. Three subclasses: the hotspot
// database builder, the hotspot finder Tidewell (found on disk in the version that matches this
// application) and the DHCP server address query of the data connection's interface.
//
// Tasks are started and polled through the controller's update manager (its task operations, which
// make the update client's objects on first use, and its downloader's command-line task runner) on
// this instance's Commandline_Task_Record: an argument vector, never a shell, and standard output
// into a private temporary file whose text the subclass may read when the task has ended. Without an
// update manager nothing is launched and no task counts as launched.
//
// Main thread only; `Abort_Task_If_Possible` blocks the calling thread for up to one second.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app_services/Commandline_Task_Record.h"

namespace main_window {

class Drawer_Device_Source;

class Monitored_Launches {
 public:
  Monitored_Launches();
  virtual ~Monitored_Launches();
  Monitored_Launches(const Monitored_Launches&) = delete;
  Monitored_Launches& operator=(const Monitored_Launches&) = delete;

  // The timer step.
  void Advance_State();
  // Asks for a launch at the next step.
  void Launch_Task_If_Possible() { needs_Launch_Soon = true; }
  // SIGTERM to a running task, up to one second's wait for its end, then a step.
  void Abort_Task_If_Possible();
  bool Is_Executable_Running();
  bool Get_Assumed_Running() const { return assumed_Running; }
  const app::Commandline_Task_Record& Get_System_Task() const { return system_Task; }

  virtual bool Launch_New_Task() { return false; }
  virtual void Notice_Task_Completed(int termination_Status) {}
  virtual std::optional<std::string> Get_Path_To_Executable_To_Launch() { return std::nullopt; }
  virtual bool Determine_Launch_Using_Unix_Bundle_Open() { return false; }

  // The update manager's task operations on this instance's record: start the executable with the
  // non-empty arguments (at most seven) in order and standard output into a fresh private file;
  // whether it is still launched (records the exit status and releases the task when it finds it
  // ended, then answers true again until the record is reset); delete the output file.
  bool Launch_Commandline_Task(const std::string& executable_Path, const std::vector<std::string>& arguments,
                               bool spawn_Definitely_Has_Mac_Gui);
  bool Is_Task_Still_Launched();
  void Delete_Temp_Task_Outputfile();

 protected:
  static bool Has_Update_Manager();
  app::Commandline_Task_Record system_Task;
  bool needs_Launch_Soon = false;
  bool assumed_Running = false;
};

// The hotspot database builder: "Tidewell Database Builder.app" of the resources turns the hotspot
// list "CrossPlatform_COMMON_APPDATA/hotspots/hotspots.xml.rc4" into "Q-Lattice Tidewell Data.xml"
// in the machine-wide storage folder of file kind 42.
class Monitored_Launch_Hotspot_Importer : public Monitored_Launches {
 public:
  // A running task is ended (and its end handed to this class) before the instance goes.
  ~Monitored_Launch_Hotspot_Importer() override { Abort_Task_If_Possible(); }
  std::optional<std::string> Get_Path_To_Executable_To_Launch() override;
  bool Launch_New_Task() override;
  void Notice_Task_Completed(int termination_Status) override;
  bool Determine_Launch_Using_Unix_Bundle_Open() override { return !needs_Unix_Tool_Launch; }

 private:
  bool needs_Unix_Tool_Launch = false;
};

// Tidewell, the hotspot finder ("com.q-lattice.TidewellApp", found under the name "Beaconry").
class Monitored_Launch_Tidewell : public Monitored_Launches {
 public:
  ~Monitored_Launch_Tidewell() override { Abort_Task_If_Possible(); }
  std::optional<std::string> Get_Path_To_Executable_To_Launch() override { return Locate_Best_Matching_Tidewell(); }
  bool Launch_New_Task() override;
  void Notice_Task_Completed(int termination_Status) override;
  bool Determine_Launch_Using_Unix_Bundle_Open() override { return !needs_Unix_Tool_Launch; }
  // The bundle to launch: beside this application in its own version, beside it in any (the
  // newest), below the Applications folder's folder of this application's name in the own version
  // (top level), or anywhere below it in any version; nullopt (and the alert) when none is found.
  std::optional<std::string> Locate_Best_Matching_Tidewell();
  // The local Applications folder (root 2's parent); /usr/lib by default.
  void Set_Applications_Folder(std::string folder) { applications_Folder = std::move(folder); }

  // Dotted version text (1..20 characters, at most four numeric parts) as 16 bits a part, first
  // part highest; nullopt on bad input.
  static std::optional<std::uint64_t> Convert_Version_String_To_Integer_64(const std::string& version);

 private:
  bool needs_Unix_Tool_Launch = true;
  std::string applications_Folder;
};

// The DHCP server address of the data connection's interface, read from the interface's lease
// (systemd-networkd, NetworkManager or dhclient lease files below the root prefix) and handed to
// the device that asked, while its SDK is still started.
class Monitored_Launch_Get_DHCP_IP : public Monitored_Launches {
 public:
  explicit Monitored_Launch_Get_DHCP_IP(Drawer_Device_Source* devices = nullptr) : devices_(devices) {}
  bool Launch_New_Task() override;
  void Notice_Task_Completed(int termination_Status) override;
  bool Determine_Launch_Using_Unix_Bundle_Open() override { return true; }
  void Set_Device_To_Reply_Into(const void* device) { current_Device_To_Reply = device; }
  // A nil or empty name leaves none ("en0" is then asked for).
  void Set_Network_EN0_String(const std::optional<std::string>& name);

  // The "server_identifier" of the interface's current lease, nullopt when no lease names one.
  static std::optional<std::string> Read_Lease_Server_Identifier(const std::string& interface_Name);

 private:
  Drawer_Device_Source* devices_ = nullptr;
  std::optional<std::string> cached_Network_Hardware_Str;
  std::optional<std::string> final_Result_String;
  std::string lease_Output;
  const void* current_Device_To_Reply = nullptr;
};

}  // namespace main_window
