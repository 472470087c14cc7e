/*
 * Appends lines to a capped text file through stdio and opens, rolls over, reads back and closes
 * that file under one recursive lock. Log hands its line to Log_BASE, which formats it before
 * taking the lock, then counts it, rolls the file over if needed and writes it. Swap_Locked
 * closes, moves or removes the old file and passes on to Setup_Locked, which checks the path and
 * opens the stream. Lines are written only while both is_Initialized and file_Is_Open hold. This
 * class's constructor opens nothing, so a setup, swap or resume call has to come first.
 */
#include "settings_and_logs/Flushing_Text_Logs.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "controller_api/Controller_Services.h"
#include "foundation/DateFormat.h"
#include "foundation/Strings.h"
#include "settings_and_logs/File_Kind_Locations.h"
#include "settings_and_logs/Global_Shared_Registry_Helper_Code.h"
#include "settings_and_logs/Service_Log.h"
#include "settings_and_logs/User_Preference_Local_Item_Management.h"

namespace sal {
namespace {

// Null while there is no controller, and whatever the controller answers otherwise, so callers
// test the result each time.
File_Kind_Locations* Locations() {
  auto* controller = app::tarvelCMAppDelegate();
  return controller ? controller->Get_Update_Manager_Registry() : nullptr;
}

bool Is_Readable(const std::string& path) { return ::access(path.c_str(), R_OK) == 0; }

// The bytes of `text` in ISO Latin-1; empty when a character has no Latin-1 form.
std::string Latin1_Of(const std::string& text) {
  // Latin-1 uses one byte per character, so the later cut at kMaximumLineBytes cannot split a
  // character.
  auto bytes = fnd::encodeText(text, fnd::TextEncoding::Latin1);
  return bytes ? fnd::stringOf(*bytes) : std::string();
}

// Taken from the steady clock, so setting the system time during a wait does not distort the
// measured stall.
std::uint64_t Now_Nanoseconds() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

}  // namespace

Flushing_Text_Logs::Flushing_Text_Logs() { std::memset(string_Buffer, 0, sizeof string_Buffer); }

// Takes the lock so that a writer already inside finishes before the stream is closed.
// Close_Locked is not virtual, so nothing of an already destroyed derived class is called.
Flushing_Text_Logs::~Flushing_Text_Logs() {
  std::lock_guard<std::recursive_mutex> lock(shared_Structures_Loc);
  Close_Locked();
  is_Initialized = false;
}

std::string Flushing_Text_Logs::Copy_Current_Date_String() {
  return fnd::formatDate(fnd::Date::now(), "yyyy-MM-dd HH:mm:ss.SSS");
}

// Asked anew at each call, so a changed location type or all-users setting shows up at the next
// roll-over or open.
std::optional<std::string> Flushing_Text_Logs::Main_File_Path() {
  auto* locations = Locations();
  if (!locations) return std::nullopt;
  return locations->Get_Best_External_User_Storage_File_Path(static_cast<std::uint16_t>(main_File_Dynamic_Location_Type),
                                                             store_For_All_Users);
}

std::optional<std::string> Flushing_Text_Logs::Backup_File_Path() {
  auto* locations = Locations();
  if (!locations) return std::nullopt;
  return locations->Get_Best_External_User_Storage_File_Path(
      static_cast<std::uint16_t>(backup_File_Dynamic_Location_Type), store_For_All_Users);
}

// The stall note goes through Log_BASE, not Log, so it cannot trigger another note from inside
// itself. A stall met while writing the note stays pending for the next Log call.
void Flushing_Text_Logs::Log(const std::string& line) {
  Log_BASE(line);
  std::optional<std::uint64_t> stall;
  {
    std::lock_guard<std::recursive_mutex> lock(shared_Structures_Loc);
    if (thread_Stalled_Log_Complaint_Needed) {
      // Cleared under the same lock that reads it, so one stall is reported by one thread only.
      thread_Stalled_Log_Complaint_Needed = false;
      stall = thread_Stalled_Duration;
    }
  }
  if (stall)
    Log_BASE(fmt::format(
        "Ignore note : Thread was STALLED WAITING for file I/O in other thread. seconds = {:4.5f} , nanoseconds = {}",
        static_cast<double>(*stall) / 1e9, static_cast<long long>(*stall)));
}

void Flushing_Text_Logs::Log_BASE(const std::string& line) {
  // A log that is not set up drops the line at once. Whether the file is open is decided under the
  // lock: a roll-over in another thread closes it only for the time it holds the lock.
  if (!is_Initialized) return;
  std::string prefix;
  // The date is taken before waiting for the lock, so it tells when the line was logged, and lines
  // that had to wait may stand slightly out of order.
  if (prefix_Each_Log_Lines_With_Date) prefix = Copy_Current_Date_String() + " -  ";
  size_t end = line.size();
  // Strips a "\r\n" or "\n" the caller left on: "abc\r\n" becomes "abc", while "abc\n\n\n" keeps
  // one line feed. The unsigned cast matters because bytes from 0x80 up could otherwise count as
  // negative and be cut as control characters.
  for (int i = 0; i < 2 && end > 0 && static_cast<unsigned char>(line[end - 1]) < 0x20; ++i) --end;
  // Prefix and line are converted separately, so a line that has no Latin-1 form still leaves its
  // date in the log.
  std::string bytes = Latin1_Of(prefix) + Latin1_Of(line.substr(0, end));
  // The limit of 4094 leaves room in the 4096-byte buffer for the line feed and the closing zero
  // byte.
  size_t n = std::min(bytes.size(), kMaximumLineBytes);

  // Take the lock; a writer that finds it busy is counted and timed.
  std::unique_lock<std::recursive_mutex> lock(shared_Structures_Loc, std::try_to_lock);
  std::optional<std::uint64_t> waited;
  if (!lock.owns_lock()) {
    std::uint64_t start = Now_Nanoseconds();
    lock.lock();
    waited = Now_Nanoseconds() - start;
  }
  // Tested again because another thread may have stopped the log, or failed to reopen it, while
  // this one waited. The wait is recorded even when the line is dropped.
  if (!is_Initialized || !file_Is_Open) {
    if (waited) Note_Wait(*waited);
    return;
  }
  // Counts bytes logged since the last roll-over by this object, not the size of the file. With
  // the default cap of 2097152, lines of 100 bytes count 102 each: 20560 of them make 2097120, and
  // the next one makes 2097222 and rolls over first.
  total_Logged_Bytes += n + 2;
  // The second condition keeps a cap too small for even this one line from rolling the file over
  // at every line.
  if (total_Logged_Bytes > maximum_Log_Size_Allowed && maximum_Log_Size_Allowed >= n + 2) {
    // The total is still above the cap while this runs, so a Write_Debug_Header override has to
    // use Write_Raw_Locked; going through Log_BASE could start another roll-over from within this
    // one.
    Swap_Locked();
    total_Logged_Bytes = 0;
  }
  // Swap_Locked can leave the log closed, when it is disabled or cannot be opened, so the state is
  // tested once more. An empty line without a date prefix writes nothing.
  if (is_Initialized && file_Is_Open && n > 0) {
    std::memcpy(string_Buffer, bytes.data(), n);
    // A zero byte inside the text ends the line there; the line feed still follows.
    size_t length = ::strnlen(string_Buffer, n);
    string_Buffer[length] = '\n';
    string_Buffer[length + 1] = '\0';
    Write_Raw_Locked(string_Buffer, length + 1);
    ++debug_Total_File_Writes;
  }
  // The lock is still held here and Note_Wait takes it again, which works only because the mutex
  // is recursive.
  if (waited) Note_Wait(*waited);
}

void Flushing_Text_Logs::Note_Wait(std::uint64_t nanoseconds) {
  std::lock_guard<std::recursive_mutex> lock(shared_Structures_Loc);
  ++thread_Stalls;
  if (nanoseconds > longest_Stalled_Thread_Nanoseconds) longest_Stalled_Thread_Nanoseconds = nanoseconds;
  // Waits of a full second or more ask for a note in the log; shorter ones only reach the
  // statistics. The duration kept is that of the latest such wait, not the longest.
  if (nanoseconds > 999999999ull) {
    thread_Stalled_Duration = nanoseconds;
    thread_Stalled_Log_Complaint_Needed = true;
  }
}

void Flushing_Text_Logs::Write_Raw_Locked(const char* bytes, size_t length) {
  if (!open_File || length == 0) return;
  // Goes to the stdio buffer only. Lines reach the file when that buffer fills or on a flush, a
  // fetch or a close, so a crash can lose the last ones.
  std::fwrite(bytes, 1, length, open_File);
}

void Flushing_Text_Logs::logMessageFromDictionary(const std::vector<std::pair<std::string, std::string>>* dictionary) {
  if (!dictionary) return;
  std::string record;
  // The pairs a=1 and b=2 give "a:1;b:2;".
  for (const auto& [key, value] : *dictionary) record += key + ":" + value + ";";
  if (auto* controller = app::tarvelCMAppDelegate()) controller->Log_Error("Event Log Message: " + record, "");
  Log(record);
}

void Flushing_Text_Logs::logMessageFromDictionary(const fnd::Value& dictionary) {
  const auto* d = dictionary.dictionary();
  if (!d) return;
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const auto& [key, value] : *d) {
    if (value.isNull()) continue;
    pairs.emplace_back(key, value.isString() ? *value.string() : value.description());
  }
  logMessageFromDictionary(&pairs);
}

std::optional<fnd::Bytes> Flushing_Text_Logs::Fetch_Entire_Active_Log() {
  std::lock_guard<std::recursive_mutex> lock(shared_Structures_Loc);
  if (!is_Initialized || !file_Is_Open || !open_File) return std::nullopt;
  // Pushes buffered lines out so that the size and the bytes read include them.
  std::fflush(open_File);
  if (std::fseek(open_File, 0, SEEK_END) != 0) return std::nullopt;
  long size = std::ftell(open_File);
  if (size < 0) return std::nullopt;
  fnd::Bytes data(static_cast<size_t>(size));
  std::rewind(open_File);
  // A stream opened "wb" cannot be read, so this gives 0 and the caller gets nullopt; only logs
  // created with read-write access can be fetched.
  size_t got = size > 0 ? std::fread(data.data(), 1, data.size(), open_File) : 0;
  std::clearerr(open_File);
  // Puts the position back at the end; otherwise the next line would not be appended there. The
  // seek is also what C requires between reading and writing on one stream.
  std::fseek(open_File, 0, SEEK_END);
  if (got == 0) return std::nullopt;
  data.resize(got);
  return data;
}

bool Flushing_Text_Logs::Is_Logging_Active() {
  std::lock_guard<std::recursive_mutex> lock(shared_Structures_Loc);
  return is_Initialized && file_Is_Open;
}

void Flushing_Text_Logs::Flush_Debug_Log_Buffer() {
  std::lock_guard<std::recursive_mutex> lock(shared_Structures_Loc);
  if (is_Initialized && file_Is_Open && open_File) {
    std::fflush(open_File);
    // Counts only these explicit flushes, not those made by a fetch or a close.
    ++debug_Total_File_Flushes;
  }
}

void Flushing_Text_Logs::Close_Locked() {
  if (file_Is_Open && open_File) {
    std::fflush(open_File);
    std::fclose(open_File);
  }
  // Resetting both makes a second close do nothing.
  open_File = nullptr;
  file_Is_Open = false;
}

void Flushing_Text_Logs::Stop_Logging_And_Deinitialize() {
  std::lock_guard<std::recursive_mutex> lock(shared_Structures_Loc);
  Close_Locked();
  is_Initialized = false;
}

void Flushing_Text_Logs::Resume_Logging_And_Open_Files() {
  std::lock_guard<std::recursive_mutex> lock(shared_Structures_Loc);
  // Clearing the flag lets Setup_Locked run again after a log was disabled or failed to open;
  // without it, Setup_Locked would return at once.
  is_Initialized = false;
  Swap_Locked();
}

void Flushing_Text_Logs::Swap_New_For_Old_Log() {
  std::lock_guard<std::recursive_mutex> lock(shared_Structures_Loc);
  Swap_Locked();
}

void Flushing_Text_Logs::Swap_Locked() {
  // Leaves before closing anything, so an open log carries on in its present file when no location
  // can be asked for.
  if (!app::tarvelCMAppDelegate() || !Locations()) return;
  auto main_Path = Main_File_Path();
  auto backup_Path = Backup_File_Path();
  // Here existed tells whether there was a log before this call, and reopen forces Setup_Locked
  // past its test of is_Initialized, which is still set after a roll-over.
  bool existed = false, reopen = false;
  if (file_Is_Open) {
    Close_Locked();
    existed = reopen = true;
  } else {
    existed = main_Path && Is_Readable(*main_Path);
  }
  // Rolling keeps a single backup, replaced each time, and frees the main path so that
  // Setup_Locked creates a new file. With neither setting on, the same file is just reopened.
  if (roll_Backup_Logs) {
    if (main_Path && backup_Path) {
      ::unlink(backup_Path->c_str());
      ::rename(main_Path->c_str(), backup_Path->c_str());
    }
  } else if (delete_Existing_Data_At_Open && main_Path && Is_Readable(*main_Path)) {
    ::unlink(main_Path->c_str());
  }
  // The user's switch stops the log in any case, while Determine_Log_Disabled only prevents
  // starting one where none existed. is_Initialized is set with the file closed, so later lines
  // are dropped and an unforced setup does not open it.
  if (Determine_User_Set_Log_Disabled() || (!existed && Determine_Log_Disabled())) {
    is_Initialized = true;
    return;
  }
  Setup_Locked(reopen);
  Write_Debug_Header();
  if (auto* controller = app::tarvelCMAppDelegate()) {
    if (auto* user = controller->Get_User_Preference_Local_Item_Management()) user->Store_Event_Diagnostics_Logs_Created();
  }
}

void Flushing_Text_Logs::Setup_File_If_Needed(bool force) {
  std::lock_guard<std::recursive_mutex> lock(shared_Structures_Loc);
  Setup_Locked(force);
}

void Flushing_Text_Logs::Setup_Locked(bool force) {
  if (is_Initialized && !force) return;
  auto* locations = Locations();
  if (!locations) return;
  // Copied at each setup, so a new default size takes effect only when the file is next opened.
  maximum_Log_Size_Allowed = maximum_File_Size_Default;
  // Set before the file is open, so a failed attempt is not repeated, with its warnings, by each
  // unforced setup call.
  is_Initialized = true;
  if (!locations->Create_Best_Location_New_Empty_Library_Directory(22, store_For_All_Users))
    Log_Console("SERIOUS WARNING : Debug log will not be openned. Storage directory could not be created.");
  auto path = Main_File_Path();
  if (!path) return;

  // O_EXCL refuses a path where anything exists, even a dangling link. The umask may narrow the
  // 0664, which is why the permission repair follows each creation.
  auto create_New = [&]() {
    // A new file holds one byte, the line feed.
    int fd = ::open(path->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0664);
    if (fd < 0) return false;
    bool ok = ::write(fd, "\n", 1) == 1;
    ::close(fd);
    return ok;
  };

  struct stat st;
  // lstat looks at the item itself, so a link, even a dangling one, takes this branch and is
  // refused below.
  if (::lstat(path->c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      Log_Console("SERIOUS WARNING : Debug log will not be openned. Filename conflicts with existing folder name.");
      return;
    }
    if (!Global_Shared_Registry_Helper_Code::Check_Permissions_Try_Repair(*path, true, true))
      Log_Console("SERIOUS WARNING : Debug log canot be properly reused because RW permissions not set for all (3)");
    std::string folder = path->substr(0, path->rfind('/'));
    // The folder has to be writable too, because deleting, creating and rolling over change its
    // entries and not just the file.
    if (S_ISLNK(st.st_mode) || !S_ISREG(st.st_mode) || ::access(path->c_str(), W_OK) != 0 ||
        ::access(folder.c_str(), W_OK) != 0) {
      Log_Console(
          "SERIOUS WARNING : Debug log will not be openned. It is probably busy due to another application using it, "
          "or invalid permissions.");
      return;
    }
    if (delete_Existing_Data_At_Open) {
      if (::unlink(path->c_str()) != 0) {
        Log_Console("SERIOUS WARNING : Debug log will not be openned. previous item could not be deleted.");
        return;
      }
      if (!create_New()) {
        Log_Console("SERIOUS WARNING : Debug log will not be openned. new item could not be created.");
        return;
      }
      if (!Global_Shared_Registry_Helper_Code::Check_Permissions_Try_Repair(*path, true, true))
        Log_Console("SERIOUS WARNING : Debug log canot be properly shared because RW permissions not set for all (1)");
    }
  } else {
    if (!create_New()) {
      Log_Console("SERIOUS WARNING : Debug log will not be openned. new item could not be created.");
      return;
    }
    if (!Global_Shared_Registry_Helper_Code::Check_Permissions_Try_Repair(*path, true, true))
      Log_Console("SERIOUS WARNING : Debug log canot be properly shared because RW permissions not set for all");
  }

  // Never through a link; "r+b" appends to what is there, "wb" starts empty.
  const bool read_Write = create_Files_With_Read_Write_Access;
  // O_NOFOLLOW makes the open fail if a link took the file's place after the lstat above. In
  // write-only mode O_TRUNC also removes the line feed that create_New put in.
  int fd = ::open(path->c_str(), (read_Write ? O_RDWR : (O_WRONLY | O_TRUNC)) | O_NOFOLLOW | O_CLOEXEC);
  std::FILE* file = fd >= 0 ? ::fdopen(fd, read_Write ? "r+b" : "wb") : nullptr;
  if (!file) {
    // Without a stream the descriptor is still ours to close; once fdopen succeeds, fclose
    // releases both.
    if (fd >= 0) ::close(fd);
    Log_Console("SERIOUS WARNING : Debug log could not be openned. It is probably busy due to another application using it");
    return;
  }
  open_File = file;
  file_Is_Open = true;
  // "r+b" starts at the beginning, so without this seek new lines would overwrite the oldest ones.
  if (read_Write) std::fseek(open_File, 0, SEEK_END);
}

std::uint64_t Flushing_Text_Logs::Get_Thread_Stalls() {
  std::lock_guard<std::recursive_mutex> lock(shared_Structures_Loc);
  return thread_Stalls;
}
std::uint64_t Flushing_Text_Logs::Get_Longest_Stalled_Thread_Nanoseconds() {
  std::lock_guard<std::recursive_mutex> lock(shared_Structures_Loc);
  return longest_Stalled_Thread_Nanoseconds;
}
std::uint64_t Flushing_Text_Logs::Get_Total_File_Writes() {
  std::lock_guard<std::recursive_mutex> lock(shared_Structures_Loc);
  return debug_Total_File_Writes;
}
std::uint64_t Flushing_Text_Logs::Get_Total_File_Flushes() {
  std::lock_guard<std::recursive_mutex> lock(shared_Structures_Loc);
  return debug_Total_File_Flushes;
}

// The setters take no lock although logging threads read some of these fields, so they belong
// before logging starts.
void Flushing_Text_Logs::Set_Maximum_File_Size_Default(std::uint32_t v) { maximum_File_Size_Default = v; }
void Flushing_Text_Logs::Set_Main_File_Dynamic_Location_Type(std::uint32_t v) { main_File_Dynamic_Location_Type = v; }
void Flushing_Text_Logs::Set_Backup_File_Dynamic_Location_Type(std::uint32_t v) {
  backup_File_Dynamic_Location_Type = v;
}
void Flushing_Text_Logs::Set_Create_Files_With_Read_Write_Access(bool v) { create_Files_With_Read_Write_Access = v; }
void Flushing_Text_Logs::Set_Delete_Existing_Data_At_Open(bool v) { delete_Existing_Data_At_Open = v; }
void Flushing_Text_Logs::Set_Roll_Backup_Logs(bool v) { roll_Backup_Logs = v; }
void Flushing_Text_Logs::Set_Prefix_Each_Log_Lines_With_Date(bool v) { prefix_Each_Log_Lines_With_Date = v; }
void Flushing_Text_Logs::Set_Store_For_All_Users(bool v) { store_For_All_Users = v; }

}  // namespace sal
