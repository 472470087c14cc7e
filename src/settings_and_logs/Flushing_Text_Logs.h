#pragma once
// A text log written line by line through a buffered stream, with a size cap, roll-over to a backup
// file (or reopening) at the cap, an optional date prefix per line, and statistics of writers that
// had to wait for the lock. Diagnostics_Logs (the per-user debug log) and Event_Text_Logs (the
// machine-wide permanent event log) are its two kinds.
//
// Any thread may log. One lock serialises the line buffer, the stream, the roll-over and the
// reads, so a roll-over never closes the stream under another writer and a read never sees a half
// line. The file's location comes from the controller's registry of file kinds; without a
// controller (or its registry) the log stays closed and lines are dropped.

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Bytes.h"
#include "foundation/Value.h"

namespace sal {

class Flushing_Text_Logs {
 public:
  static constexpr size_t kLineBufferSize = 4096;
  static constexpr size_t kMaximumLineBytes = 4094;

  Flushing_Text_Logs();
  virtual ~Flushing_Text_Logs();
  Flushing_Text_Logs(const Flushing_Text_Logs&) = delete;
  Flushing_Text_Logs& operator=(const Flushing_Text_Logs&) = delete;

  // Writes the line, then the stall note when one is due.
  void Log(const std::string& line);
  // Writes one line (see the class comment); trailing control characters (at most two) go.
  void Log_BASE(const std::string& line);
  // Writes an event record: key:value; for every pair, in the dictionary's order, and the same
  // text as "Event Log Message: ..." in the debug log. Nothing for an empty dictionary pointer.
  void logMessageFromDictionary(const std::vector<std::pair<std::string, std::string>>* dictionary);
  // The same from a dictionary value (in its key order); strings are written as they are, other
  // values as their description; a null value writes nothing.
  void logMessageFromDictionary(const fnd::Value& dictionary);
  // The whole file, or nullopt when logging is inactive or nothing can be read.
  std::optional<fnd::Bytes> Fetch_Entire_Active_Log();

  virtual bool Determine_User_Set_Log_Disabled() { return false; }
  virtual bool Determine_Log_Disabled() { return false; }
  virtual void Write_Debug_Header() {}
  virtual std::optional<std::string> Prepare_Debug_Header() { return std::nullopt; }

  bool Is_Logging_Active();
  // Opens, reopens or rolls the file over.
  void Swap_New_For_Old_Log();
  void Flush_Debug_Log_Buffer();
  void Setup_File_If_Needed(bool force);
  void Stop_Logging_And_Deinitialize();
  void Resume_Logging_And_Open_Files();

  std::uint64_t Get_Thread_Stalls();
  std::uint64_t Get_Longest_Stalled_Thread_Nanoseconds();
  std::uint64_t Get_Total_File_Writes();
  std::uint64_t Get_Total_File_Flushes();

  void Set_Maximum_File_Size_Default(std::uint32_t value);
  void Set_Main_File_Dynamic_Location_Type(std::uint32_t value);
  void Set_Backup_File_Dynamic_Location_Type(std::uint32_t value);
  void Set_Create_Files_With_Read_Write_Access(bool value);
  void Set_Delete_Existing_Data_At_Open(bool value);
  void Set_Roll_Backup_Logs(bool value);
  void Set_Prefix_Each_Log_Lines_With_Date(bool value);
  void Set_Store_For_All_Users(bool value);

  static std::string Get_Newline_String() { return "\n"; }
  static char Get_Newline_Character() { return 0x0A; }
  // The current local date and time as "2009-03-05 14:07:09.042".
  static std::string Copy_Current_Date_String();

  // The paths of the log and its backup as the registry of file kinds gives them now.
  std::optional<std::string> Main_File_Path();
  std::optional<std::string> Backup_File_Path();

 protected:
  // For tests of the stall bookkeeping: how long the last writer waited, in nanoseconds.
  void Note_Wait(std::uint64_t nanoseconds);

  // Settings, set by each kind's constructor.
  std::uint32_t maximum_File_Size_Default = 2097152;
  std::uint32_t main_File_Dynamic_Location_Type = 1;
  std::uint32_t backup_File_Dynamic_Location_Type = 2;
  bool create_Files_With_Read_Write_Access = false;
  bool delete_Existing_Data_At_Open = false;
  bool roll_Backup_Logs = true;
  bool prefix_Each_Log_Lines_With_Date = true;
  bool store_For_All_Users = false;

  // Lines and header bytes go through here; the caller holds the lock.
  void Write_Raw_Locked(const char* bytes, size_t length);
  std::recursive_mutex shared_Structures_Loc;

 private:
  void Swap_Locked();
  void Setup_Locked(bool force);
  void Close_Locked();

  // Read without the lock by writers deciding whether to wait for it at all.
  std::atomic<bool> is_Initialized{false};
  std::atomic<bool> file_Is_Open{false};
  std::FILE* open_File = nullptr;
  std::uint32_t maximum_Log_Size_Allowed = 0;
  std::uint64_t thread_Stalls = 0;
  std::uint64_t longest_Stalled_Thread_Nanoseconds = 0;
  std::uint64_t thread_Stalled_Duration = 0;
  bool thread_Stalled_Log_Complaint_Needed = false;
  std::uint64_t debug_Total_File_Writes = 0;
  std::uint64_t debug_Total_File_Flushes = 0;
  std::uint64_t total_Logged_Bytes = 0;
  char string_Buffer[kLineBufferSize];
};

// The debug log: "Diagnostics.txt" in the user's "Series_A" folder, 50 MiB cap, a new file at every
// open (the previous one becomes "DiagnosticsBackup.txt"), date prefix, header from the controller.
class Diagnostics_Logs : public Flushing_Text_Logs {
 public:
  Diagnostics_Logs();
  ~Diagnostics_Logs() override;
  std::optional<std::string> Prepare_Debug_Header() override;
  void Write_Debug_Header() override;
  bool Determine_User_Set_Log_Disabled() override;
  bool Determine_Log_Disabled() override { return false; }
};

// The permanent event log: "permanentevents.txt" for all users, 40 MiB cap, appended across runs,
// reopened (never rolled) at the cap, no date prefix.
class Event_Text_Logs : public Flushing_Text_Logs {
 public:
  Event_Text_Logs();
  ~Event_Text_Logs() override;
};

}  // namespace sal
