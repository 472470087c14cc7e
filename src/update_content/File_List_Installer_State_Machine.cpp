// File_List_Installer: the state machine that installs one package set, stepped by its caller's
// timer. Unpacking, testing and copying run as jobs on a worker thread (the zip library in place of
// the unzip tool, the foundation's file helpers in place of the copy tool), polled by the wait
// states like the child processes they stand for, so no step blocks the main thread.
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include <fmt/format.h>

#include "controller_api/Controller_Services.h"
#include "controller_api/Controller_Update_Services.h"
#include "foundation/DirectoryHandle.h"
#include "foundation/Files.h"
#include "foundation/RunLoop.h"
#include "foundation/Strings.h"
#include "foundation/UserDefaults.h"
#include "settings_and_logs/Global_Shared_Registry_Helper_Code.h"
#include "update_content/File_List_Installer.h"
#include "update_content/Package_Archive_Unpacker.h"
#include "update_content/Update_Manager_Receipts.h"

namespace update_content {
namespace {

void Log(const std::string& line) { app::Controller_Log(line); }

// Pauses and job timings both read the current run loop's clock, so they move with that clock and
// not with the system time directly.
fnd::Date Now() { return fnd::RunLoop::current().clock().now(); }

// Gives the text after the last dot of the last path component, without the dot. A dot in a folder
// name does not count, so "/a.b/c" gives "", and neither does a leading dot, so "/a/.skx" gives
// "". With no slash at all, slash + 1 wraps round to 0, which makes a bare ".zip" count as having
// no extension too.
std::string Extension_Of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == slash + 1) return {};
  return path.substr(dot + 1);
}

// Trailing slashes are dropped first, so "/a/b/" gives "b". The root "/" is kept by the loop and
// then gives an empty name.
std::string Last_Component(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Unlike Last_Component this keeps trailing slashes significant: "/a/b/" gives "/a/b", while
// "/a/b" gives "/a" and "/a" gives "/". A name without a slash gives "", which callers must treat
// as "no folder".
std::string Parent_Of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool Ends_With_Slash(const std::optional<std::string>& text) { return text && !text->empty() && text->back() == '/'; }
bool Non_Empty(const std::optional<std::string>& text) { return text && !text->empty(); }

// The last component of the first of the two texts that is not empty and does not end in "/".
std::optional<std::string> Wanted_Name_Component(const Package_Item_Details& d) {
  if (Non_Empty(d.path_Local_Finish_Str) && !Ends_With_Slash(d.path_Local_Finish_Str))
    return Last_Component(*d.path_Local_Finish_Str);
  if (Non_Empty(d.path_URL_Str) && !Ends_With_Slash(d.path_URL_Str)) return Last_Component(*d.path_URL_Str);
  return std::nullopt;
}

// The location is kept inside the package description because State_End_Of_Package hands that
// description to the receipts. A description that is not a dictionary is left alone.
void Set_Holding_Tank(Package_Item_Details* d, const std::string& location) {
  if (d->package_User_Description.isDictionary())
    d->package_User_Description.set(Update_Manager_Receipts::kHolding_Tank_Location, fnd::Value(location));
}

// The first entry of `folder` with extension app, else mpkg, else pkg.
std::optional<std::string> Firmware_Bundle_In(const std::string& folder) {
  // The folder is searched anew for each suffix, so an app wins over a pkg even when the pkg comes
  // first in the folder.
  for (const char* suffix : {"app", "mpkg", "pkg"}) {
    std::optional<std::string> located;
    if (File_List_Installer::Locate_First_Matching_Filetype(folder, suffix, &located) && located) return located;
  }
  return std::nullopt;
}

// The prefix of the private folders a copy is made in before it replaces its target.
constexpr const char* kCopy_Staging_Prefix = ".package-copy-";

// The copy: the payload into the folder under its own name, replacing what is there. The copy is
// made in a private folder beside the target and then renamed over it, so that the target holds
// its previous content or the whole new one whenever the process ends; copies that an interrupted
// run left in the folder are removed first. The folder is opened without following a link another
// user planted on the way, and everything is done relative to it.
bool Copy_Replacing(const std::string& payload, const std::string& folder, std::string* listing) {
  // O_NOFOLLOW refuses a payload whose last component is a link. The type check below uses the
  // open descriptor, so it applies to the very file that is copied.
  const int in = ::open(payload.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  struct stat st {};
  if (in < 0) return false;
  if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(in);
    return false;
  }
  // An empty folder name means the current folder here, since opening an empty path would fail.
  const fnd::DirectoryHandle target_Folder = fnd::DirectoryHandle::openCreating(folder.empty() ? "." : folder, 0755);
  std::vector<std::string> names;
  if (target_Folder.list(names).ok)
    for (const std::string& name : names)
      if (name.rfind(kCopy_Staging_Prefix, 0) == 0) target_Folder.removeTree(name);
  std::string staging_Name;
  // The staging folder lies inside the target folder so that the later rename stays within one
  // file system; across file systems a rename fails.
  bool ok = target_Folder.valid() && target_Folder.makeTemporaryFolder(kCopy_Staging_Prefix, &staging_Name).ok;
  const fnd::DirectoryHandle staging = ok ? target_Folder.below(staging_Name) : fnd::DirectoryHandle();
  const std::string name = Last_Component(payload);
  // The copy starts out readable by its owner only and gets the payload's mode once all data is
  // written, so nobody else can open a half-written file.
  const int out = staging.valid() ? staging.openFile(name, O_WRONLY | O_CREAT | O_EXCL, 0600) : -1;
  // fchmod sets the mode exactly as the payload has it, set-id and sticky bits included, because
  // the umask does not apply to it.
  ok = out >= 0 && fnd::files::copyData(in, out) && ::fchmod(out, st.st_mode & 07777) == 0;
  if (ok) {
    // Carrying over the access and modification times is a nicety: the result is not checked, and
    // a copy without them still counts.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(out, times);
  }
  // Some file systems report a failed write only on close, so this must be checked before the
  // rename puts the copy in place.
  if (out >= 0 && ::close(out) != 0) ok = false;
  ::close(in);
  if (ok && !staging.rename(name, target_Folder, name).ok) {
    // A folder stands at the target (a file is replaced by the rename itself).
    ok = target_Folder.removeTree(name).ok && staging.rename(name, target_Folder, name).ok;
  }
  // The staging folder goes on success and on failure alike. After a successful rename it is
  // already empty.
  if (!staging_Name.empty()) target_Folder.removeTree(staging_Name);
  // The folder and name are joined without a separator, so the folder must end in "/": "/apps/"
  // and "/tmp/tool.bin" give "/apps/tool.bin". State_Copy_Destination adds that slash.
  if (ok) *listing = folder + name + "\n";
  return ok;
}

// Renames a file within its folder (a skin archive given its ".zip" name and back), relative to
// the folder opened without following a link, and never onto something that stands there.
bool Rename_Beside(const std::string& from, const std::string& to) {
  // Both paths must have the same parent text, because the single folder handle opened here serves
  // for the check of the old name, the check of the new one and the rename.
  const fnd::DirectoryHandle folder = fnd::DirectoryHandle::open(Parent_Of(from));
  struct stat st {};
  if (!folder.valid() || Parent_Of(to) != Parent_Of(from) || !folder.stat(Last_Component(from), st) ||
      folder.stat(Last_Component(to), st))
    return false;
  return folder.rename(Last_Component(from), folder, Last_Component(to)).ok;
}

// The private folder, inside a data file's destination folder, the data file is unpacked into.
constexpr const char* kData_Staging_Name = ".package-data";

// These technologies deliver data files: they are unpacked into a staging folder by
// State_Destination, then go through states 50 and 51 before Place_Data_Staging moves them to
// their destination. State_End_Of_Package tells the controller about each of them by its own call.
bool Is_Data_File_Technology(std::uint32_t technology) {
  return technology == 1 || technology == 4 || technology == 5 || technology == 9 || technology == 11 || technology == 20;
}

// The two general update kinds name their items by identifier_Str, while the others take the name
// from the finish path or the URL. Kind 21 also writes no receipt at the end of a package.
constexpr std::uint32_t kInternal_General_Update = 21;
constexpr std::uint32_t kGeneral_Updates = 7;
constexpr std::uint32_t kFirmware = 13;
constexpr std::uint32_t kPrl = 19;

}  // namespace

// The worker writes its result into members of this object, so the object must outlive it.
// Destruction therefore blocks until a running job has ended.
File_List_Installer::~File_List_Installer() {
  if (job_Thread.joinable()) job_Thread.join();
  if (system_Task.needs_Temp_File_Delete && !system_Task.temp_File_Location.empty())
    ::unlink(system_Task.temp_File_Location.c_str());
}

// A non-empty user default replaces the built-in password; an empty one counts as unset. The state
// machine asks for it on the second attempt of a zip job only.
std::string File_List_Installer::Get_Update_Archive_Password() {
  const std::optional<std::string> set = fnd::UserDefaults::standardUserDefaults().stringForKey(kUpdate_Archive_Password_Key);
  return set && !set->empty() ? *set : std::string(kDefault_Update_Archive_Password);
}

// Log text for the status of a zip job, in the numbering of the unzip tool's exit codes. The value
// -1 is what Start_Job sets until Finish_Job has stored a result. Codes without a case, such as 8,
// get the default text. The flow of the installer depends on 0 and 82 only, not on these texts.
std::string File_List_Installer::Get_Pk_Zip_Error_String(int status) {
  switch (status) {
    case -1: return "Unknown error. No Error code set by task termination";
    case 0: return "Normal; no errors or warnings detected";
    case 1: return "One or more warning errors were encountered, some files might be ok";
    case 2: return "A generic error in the zipfile format was detected";
    case 3: return "A  severe error in the zipfile format was detected";
    case 4: return "Unzip was unable to  allocate  memory";
    case 5: return "Unzip was unable to allocate memory, or bad password";
    case 6: return "Unzip was unable to allocate memory during decompression";
    case 7: return "Unzip  was  unable  to  allocate  memory during in-memory decompression";
    case 9: return "Specified zipfiles were not found";
    case 10: return "Invalid options were specified on the command line";
    case 11: return "No matching files were found";
    case 50: return "The disk is (or was) full during extraction";
    case 51: return "The end of the ZIP archive was encountered prematurely. partial input.";
    case 80: return "The user aborted unzip prematurely";
    case 81: return "Testing  or extraction of one or more files failed due to unsupported encoding methods";
    case 82: return "Not one file usable due to bad decryption password";
    default: return "Unknown error. Not defined in documentation";
  }
}

// Must run before the machine enters state 1, because State_Start_Run aborts without a queued
// item. The pointer is borrowed: the item has to stay alive until State_Cleanup clears it, which
// also means each run needs a new call. The two "except" flags decide here only whether the modem
// notices are raised in State_Unpacked_Item.
bool File_List_Installer::Setup_State_Machine_General_Update(Queued_Download_Item* item, std::uint32_t offset,
                                                             bool except_Prl, bool except_Firmware) {
  queued_Item = item;
  current_Item_Offset = offset;
  suppress_Other_Technologies_Except_Prl = except_Prl;
  suppress_Other_Technologies_Except_Firmware = except_Firmware;
  inform_User_Modem_Off_For_Firmware_Install = false;
  inform_User_Modem_Off_For_Prl_Install = false;
  return true;
}

// Tells whether entry N is the last component of its package, so that the package can be installed
// as a whole. If N has package main 5 and offset 1, and another entry has main 5 and offset 2, the
// answer is false. A null item or an unreadable entry N counts as ready.
bool File_List_Installer::Determine_Items_Ready_General_Update(std::uint32_t N, Queued_Download_Item* item, bool* needs_Abort) {
  if (needs_Abort) *needs_Abort = false;
  if (!item) return true;
  Package_Item_Details last;
  std::uint32_t total = 0;
  if (!item->Get_Item_Details_And_Count(N, &total, &last)) return true;
  for (std::uint32_t offset = 0; offset < total; ++offset) {
    if (offset == N) continue;
    Package_Item_Details other;
    std::uint32_t ignored = 0;
    // The count was taken before the loop, so an entry that can no longer be read means the list
    // shrank meanwhile. The caller is told through needs_Abort, and the remaining entries are
    // still looked at.
    if (!item->Get_Item_Details_And_Count(offset, &ignored, &other)) {
      Log(fmt::format("CCS XML : Error : items deleted from list. Desired offset = {}", offset));
      if (needs_Abort) *needs_Abort = true;
      continue;
    }
    if (other.package_Id.main == last.package_Id.main && other.package_Id.offset > last.package_Id.offset) return false;
  }
  return true;
}

// ---- jobs and pauses

void File_List_Installer::Start_Job(std::function<int(std::string* listing)> work) {
  // Assigning to a std::thread that is still joinable ends the process, so an earlier worker is
  // joined first.
  if (job_Thread.joinable()) job_Thread.join();
  diagnostics_Timer_Date = Now();
  // The status stays -1 until Finish_Job copies in the real one, so a job that is still running
  // cannot be mistaken for a success.
  system_Task.termination_Status = -1;
  system_Task.is_Executable_Launched = true;
  system_Task.is_Executable_Running = true;
  // The flag is lowered before the thread starts; lowering it afterwards could wipe out the signal
  // of a job that finishes at once.
  job_Done = false;
  // The work runs off the main thread, so the callers capture strings by value and never touch the
  // installer's members inside it.
  job_Thread = std::thread([this, work = std::move(work)] {
    std::string listing;
    const int status = work(&listing);
    job_Listing = std::move(listing);
    job_Status = status;
    // This store comes last and with release order, so that once Job_Running has read true, the
    // listing and the status are fully visible to the main thread.
    job_Done.store(true, std::memory_order_release);
  });
}

// Polls without blocking. When the flag is up the worker has nothing left to do, so the join
// returns almost at once.
bool File_List_Installer::Job_Running() {
  if (!job_Done.load(std::memory_order_acquire)) return true;
  if (job_Thread.joinable()) job_Thread.join();
  return false;
}

// Call this once Job_Running has returned false, and before the status is read: it moves the
// worker's results into system_Task, where State_Zip_Result and the skin tests look for them.
void File_List_Installer::Finish_Job() {
  if (diagnostics_Timer_Date) diagnostics_Time = Now().since(*diagnostics_Timer_Date);
  diagnostics_Timer_Date.reset();
  system_Task.is_Executable_Running = false;
  system_Task.is_Executable_Launched = false;
  system_Task.termination_Status = job_Status;
  // The listing goes to the task's output file, which the skin tests read.
  if (system_Task.temp_File_Location.empty()) {
    // An unset or empty TMPDIR falls back to /tmp. The text is copied into a writable,
    // null-terminated buffer because mkstemp replaces the six X characters in place.
    std::string pattern = (std::getenv("TMPDIR") && *std::getenv("TMPDIR") ? std::string(std::getenv("TMPDIR")) : std::string("/tmp")) +
                          "/airdeck-install-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const int fd = ::mkstemp(buffer.data());
    // Without an output file the listing is lost, but the job's status is already stored, so the
    // install goes on by that status.
    if (fd < 0) return;
    ::close(fd);
    system_Task.temp_File_Location = buffer.data();
    // One output file serves the whole run; this flag makes State_Cleanup or the destructor delete
    // it.
    system_Task.needs_Temp_File_Delete = true;
  }
  // Each job overwrites the listing of the one before. A state that reads the listing must
  // therefore come before the next Start_Job: state 33 reads that of the extraction in state 10,
  // and state 40 that of state 35.
  fnd::files::writeAtomically(system_Task.temp_File_Location, fnd::bytesOf(job_Listing), 0600);
}

void File_List_Installer::Start_Pause() { start_Short_Delay_Date = Now(); }

// With no start date the pause counts as over, so a wait state entered without one cannot hang.
// The comparison is strict: after exactly 1.0 seconds a 1.0 second pause is still running.
bool File_List_Installer::Pause_Passed(double seconds) {
  return !start_Short_Delay_Date || Now().since(*start_Short_Delay_Date) > seconds;
}

// "/a/skin" becomes "/a/skin.zip". If that exists, the monotonic clock in nanoseconds goes into
// the name as 16 hex digits: 5000000000 gives "/a/skin_000000012a05f200.zip". Nothing is renamed
// here; the callers do that.
std::optional<std::string> File_List_Installer::Zip_Name_For(const std::string& path) const {
  std::string name = path + ".zip";
  if (fnd::files::exists(name)) {
    struct timespec ts {};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    const std::uint64_t nanoseconds = std::uint64_t(ts.tv_sec) * 1000000000u + std::uint64_t(ts.tv_nsec);
    name = path + "_" + fmt::format("{:08x}{:08x}", std::uint32_t(nanoseconds >> 32), std::uint32_t(nanoseconds)) + ".zip";
  }
  return name;
}

// ---- stepping

bool File_List_Installer::State_Machine_General_Update_Installer(Install_State_Record* state) {
  // Runs one step. A result of true means there is nothing more to do for now: the machine is
  // idle, a job was started or still runs, a pause is not over, or state 34 is ready to let state
  // 35 start a job. A result of false means that the next state can be stepped at once.
  if (!state) return true;
  // Pauses take three states in a row: one notes the start, one waits and one clears the date.
  // States 12, 13 and 14 together make a one second pause without blocking the thread.
  auto pause_First = [&](std::uint16_t next) {
    Start_Pause();
    Advance_Install_State(state, next);
    return false;
  };
  auto pause_Wait = [&](double seconds, std::uint16_t next) {
    if (!Pause_Passed(seconds)) return true;
    Advance_Install_State(state, next);
    return false;
  };
  auto pause_End = [&](std::uint16_t next) {
    start_Short_Delay_Date.reset();
    Advance_Install_State(state, next);
    return false;
  };
  // The first attempt of a zip job runs without a password and the second with one. This is worked
  // out anew on each step, and the job takes a copy, so the attempt counter must be right when the
  // launching state is stepped.
  const std::optional<std::string> password =
      zip_Loop_Attempt == 1 ? std::optional<std::string>(Get_Update_Archive_Password()) : std::nullopt;
  switch (state->major) {
    case 0: return true;
    case 1: State_Start_Run(state); return false;
    case 2: State_Next_Component(state); return false;
    case 3: State_Destination(state); return false;
    case 4: State_Choose(state); return false;
    // States 5 to 15 are the route for archives: name, test, extract, pause and set permissions.
    // State_Choose sends plain files to state 16 instead.
    case 5: State_Zip_Name(state); return false;
    case 6: Advance_Install_State(state, 7); return false;
    case 7: {
      const std::string payload = installer.source_File_Location.value_or("");
      // The whole archive is tested before anything is extracted, so a damaged payload is found
      // before it has put files into the destination.
      Start_Job([payload, password](std::string* listing) { return Package_Archive_Unpacker::Test_Archive(payload, password, listing); });
      Advance_Install_State(state, 8);
      return true;
    }
    case 8:
      if (Job_Running()) return true;
      Finish_Job();
      return State_Zip_Result(state, true, 7, 9, "CCS XML : Zip CRC check took {} seconds (including our own delays)");
    // The extraction starts over without a password even if the test needed one, so for such an
    // archive the first try of state 10 fails and the second goes through.
    case 9: zip_Loop_Attempt = 0; Advance_Install_State(state, 10); return false;
    case 10: {
      const std::string payload = installer.source_File_Location.value_or("");
      // Data files go into their staging folder. For everything else no staging folder is set, and
      // the archive is unpacked straight into the destination.
      const std::string folder = data_Staging_Folder.value_or(installer.installation_Path.value_or(""));
      Start_Job([payload, password, folder](std::string* listing) {
        return Package_Archive_Unpacker::Extract_Archive(payload, password, folder, listing);
      });
      Advance_Install_State(state, 11);
      return true;
    }
    case 11:
      if (Job_Running()) return true;
      Finish_Job();
      return State_Zip_Result(state, false, 10, 12, "CCS XML : Unzip took {} seconds (including our own delay)");
    case 12: return pause_First(13);
    case 13: return pause_Wait(1.0, 14);
    case 14: return pause_End(15);
    case 15:
      // Failed permissions are logged and do not stop the install; states 39 and 46 treat the skin
      // folders in the same way.
      if (!Reset_Permissions_For_Unknown_Number_Of_Files(data_Staging_Folder ? data_Staging_Folder : installer.installation_Path))
        Log("Error : k_MAJOR_STATE_FILES_RECURSIVE_FILE_PERMISSIONS_RESETTING_1 failed");
      // An archive is now in place, so the copy route of states 16 to 32 is left out.
      Advance_Install_State(state, 33);
      return false;
    // States 16 to 32 are the route for files that are copied as they are: destination, pause,
    // copy, pause, final name.
    case 16: Advance_Install_State(state, 17); return false;
    case 17: State_Copy_Destination(state); return false;
    case 18: Advance_Install_State(state, 19); return false;
    case 19: return pause_First(20);
    case 20: return pause_Wait(0.5, 21);
    case 21: return pause_End(22);
    case 22: {
      const std::string payload = installer.source_File_Location.value_or("");
      const std::string folder = installer.installation_Directory_Path.value_or("");
      Start_Job([payload, folder](std::string* listing) {
        // The result is turned into an exit status, 0 for success and 1 for failure, so that state
        // 23 can judge it like a finished child process.
        return Copy_Replacing(payload, folder, listing) ? 0 : 1;
      });
      Advance_Install_State(state, 23);
      return true;
    }
    case 23:
      if (Job_Running()) return true;
      Finish_Job();
      // A failed copy aborts the run at once. There is no second attempt, since a password plays
      // no part here.
      if (system_Task.termination_Status == 0) {
        Log(fmt::format("CCS XML : ditto file payload took {:f} seconds (including our own delays)", float(diagnostics_Time)));
        Advance_Install_State(state, 24);
      } else {
        Log(fmt::format("Error with copy file ditto task ! (may be permissions related or unicode issue). result = {}",
                        system_Task.termination_Status));
        Abort(state);
      }
      return false;
    case 24: return pause_First(25);
    case 25: return pause_Wait(1.0, 26);
    case 26: return pause_End(27);
    case 27: State_Final_Name(state); return false;
    case 28: Advance_Install_State(state, 29); return false;
    case 29: return pause_First(30);
    case 30: return pause_Wait(0.5, 31);
    case 31: return pause_End(32);
    // A copied file is complete at this point, so it skips the skin and data file steps of states
    // 33 to 53.
    case 32: Advance_Install_State(state, 54); return false;
    case 33: State_Unpacked_Item(state); return false;
    // State_Skin_Archive either aborts or moves to 35. In the second case the step yields, and the
    // job starts on the next call.
    case 34: State_Skin_Archive(state); return state->major == 35;
    case 35: {
      const std::string archive = installer.special_File_Location.value_or("");
      Start_Job([archive, password](std::string* listing) {
        // A skin archive is unpacked into the folder it lies in, which is why states 39 and 46 set
        // permissions on the archive's parent folder.
        return Package_Archive_Unpacker::Extract_Archive(archive, password, Parent_Of(archive), listing);
      });
      Advance_Install_State(state, 36);
      return true;
    }
    case 36:
      if (Job_Running()) return true;
      Finish_Job();
      return State_Zip_Result(state, false, 35, 37, "CCS XML : Skin phase 1 decode took {} seconds (including our own delay)");
    case 37: Start_Pause(); Advance_Install_State(state, 38); return false;
    case 38: return pause_Wait(1.0, 39);
    case 39:
      if (!Reset_Permissions_For_Unknown_Number_Of_Files(Parent_Of(installer.special_File_Location.value_or(""))))
        Log("Error : k_MAJOR_STATE_FILES_RECURSIVE_FILE_PERMISSIONS_RESETTING_2 failed");
      Advance_Install_State(state, 40);
      return false;
    case 40: start_Short_Delay_Date.reset(); State_Skin_Restore(state); return false;
    case 41: {
      const std::string archive = installer.special_Subfile_Location.value_or("");
      Start_Job([archive, password](std::string* listing) {
        return Package_Archive_Unpacker::Extract_Archive(archive, password, Parent_Of(archive), listing);
      });
      Advance_Install_State(state, 42);
      return true;
    }
    case 42:
      if (Job_Running()) return true;
      Finish_Job();
      return State_Zip_Result(state, false, 41, 43, "CCS XML : Skin phase 2 decode took {} seconds (including our own delay)");
    case 43: return pause_First(44);
    case 44: return pause_Wait(1.0, 45);
    case 45: return pause_End(46);
    case 46:
      if (!Reset_Permissions_For_Unknown_Number_Of_Files(Parent_Of(installer.special_Subfile_Location.value_or(""))))
        Log("Error : k_MAJOR_STATE_FILES_RECURSIVE_FILE_PERMISSIONS_RESETTING_3 failed");
      Advance_Install_State(state, 47);
      return false;
    case 47: State_Skin_Receipt(state); return false;
    case 48: {
      // Reached only when both skin phases were unpacked; a skin without a subskin goes from state
      // 40 straight to 49.
      Log("CCS XML : Skin updated and installed");
      std::uint32_t total = 0;
      if (queued_Item) queued_Item->Set_Installation_Status(2, 0, &total);
      Advance_Install_State(state, 49);
      return false;
    }
    case 49: Advance_Install_State(state, 50); return false;
    case 50: State_Data_File(state); return false;
    case 51: State_Reencipher(state); return false;
    case 52: Advance_Install_State(state, 53); return false;
    case 53: Advance_Install_State(state, 54); return false;
    // The archive, copy, skin and data file routes all meet here, pause for a second, and then
    // return to state 2 for the next component of the package.
    case 54: return pause_First(55);
    case 55: return pause_Wait(1.0, 56);
    case 56:
      start_Short_Delay_Date.reset();
      Log(fmt::format("CCS XML : *** SUCCESS installing component {} of package # {}", installer.package_Id.offset,
                      installer.package_Id.main));
      Advance_Install_State(state, 2);
      return false;
    case 57: State_End_Of_Package(state); return false;
    case 58: Advance_Install_State(state, 59); return false;
    case 59: State_Cleanup(state); return false;
    default:
      app::Console_Log(fmt::format("SERIOUS WARNING : State_Machine_General_Update_Installer : unknown state {}", state->major));
      // An unknown state goes to the cleanup and from there to idle, so the temporary file and the
      // staging folder are still removed.
      Advance_Install_State(state, 59);
      return false;
  }
}

// Decides what follows a zip job. Success moves to next_State. A first failure raises the attempt
// from 0 to 1 and returns to retry_State, where the same job now gets the password. A second
// failure raises it to 2 and aborts. The counter has to be reset before a new archive is to start
// again without a password.
bool File_List_Installer::State_Zip_Result(Install_State_Record* state, bool test, std::uint16_t retry_State,
                                           std::uint16_t next_State, const char* success_Line) {
  const int result = system_Task.termination_Status;
  if (result == 0) {
    // The time is formatted to text first, because the message is chosen at run time and holds a
    // plain "{}" for it.
    Log(fmt::format(fmt::runtime(success_Line), fmt::format("{:f}", float(diagnostics_Time))));
    Advance_Install_State(state, next_State);
    return false;
  }
  ++zip_Loop_Attempt;
  const std::string kind = test ? "zip CRC task" : "zip task";
  if (zip_Loop_Attempt == 1) {
    // Status 82 is the normal answer of an encrypted archive to the attempt without a password, so
    // it is not logged as an error.
    if (result != 82) {
      Log(fmt::format("Retrying with another password. Error with {} ! (perhaps password related or CRC). result = {}", kind, result));
      Log("Error description of unzip problem = " + Get_Pk_Zip_Error_String(result));
    }
    Advance_Install_State(state, retry_State);
    return false;
  }
  Log(fmt::format("Error with {} ! (probably CRC error, all passwords tried). result = {}", kind, result));
  Log("Error description of unzip problem = " + Get_Pk_Zip_Error_String(result));
  Abort(state);
  return false;
}

// Clears what an earlier run left and notes the package that the entry at current_Item_Offset
// belongs to. The entries with the same main number, up to and including that one, are the
// components this run installs.
void File_List_Installer::State_Start_Run(Install_State_Record* state) {
  // Marks the members as set up. State_Cleanup releases them only when it finds this value.
  activity_Sentinel = kActivity_Sentinel;
  diagnostics_Timer_Date.reset();
  matching_Description_Str.reset();
  installer = Package_Item_Details();
  search_Offset = 0;
  system_Task.termination_Status = -1;
  installation_Package_Failed = false;
  if (!queued_Item) {
    Log("CSS XML : Error trying to get initialization status. Aborting a technology subgroup install (Forgot to call "
        "Setup_State_Machine_General_Update)");
    Abort(state);
    return;
  }
  if (!Get_Package_Identifier(current_Item_Offset, &matching_Description_Str, &matching_Package_Id)) {
    Log("CSS XML : Error trying to get initialization status. Aborting a technology subgroup install (1)");
    Abort(state);
    return;
  }
  Advance_Install_State(state, 2);
}

// Takes the next component of the package from the queue, going upwards from search_Offset. If
// entries 1, 3 and 4 belong to the package and current_Item_Offset is 4, three calls deliver 1, 3
// and 4 and the fourcall moves to state 57.
void File_List_Installer::State_Next_Component(Install_State_Record* state) {
  // A component that was skipped may have left its staging folder behind, and that must not be
  // mixed with the files of the next one.
  Discard_Data_Staging();
  installer.source_File_Location.reset();
  bool found = false;
  bool stopped = false;
  std::uint32_t offset = search_Offset;
  for (; offset <= current_Item_Offset; ++offset) {
    Package_Id id;
    if (!Get_Package_Identifier(offset, nullptr, &id)) continue;
    if (id.main != matching_Package_Id.main) continue;
    if (!queued_Item) {
      Log("CSS XML : error, download_Item is nil");
      continue;
    }
    std::uint32_t total = 0, status = 0;
    if (!queued_Item->Get_Installation_Status(offset, &total, &status)) continue;
    // Any status other than 0 means that a run has already taken this entry, so it is not
    // installed a second time.
    if (status != 0) {
      Log("CSS XML : Ignoring a list item already marked as recently installed");
      continue;
    }
    if (queued_Item->Get_Item_Needs_Installation()) queued_Item->Set_Item_Needs_Installation(false);
    // The entry is marked as taken before its install begins. If the mark cannot be set, the entry
    // is passed over.
    if (!queued_Item->Set_Installation_Status(1, offset, &total)) continue;
    found = Get_Package_Item_Details(offset, &installer);
    stopped = true;
    break;
  }
  // Points just past the entry taken, or past the end if there was none. Stopping at 3 gives 4;
  // running through to 4 leaves offset at 5 and gives 5. Until the next search, search_Offset - 1
  // is thus the queue position of the current component, and State_Zip_Name relies on that.
  search_Offset = (stopped ? offset : offset - 1) + 1;
  if (found) {
    std::uint32_t total = 0;
    std::optional<std::string> path;
    if (!queued_Item->Get_Item_Download_Path(search_Offset - 1, &total, &path)) path.reset();
    Log(fmt::format("CSS XML : Note : starting install of General Update package set # {}, component # {} = {}",
                    installer.package_Id.main, installer.package_Id.offset, installer.package_Identifier.value_or("")));
    if (path) {
      installer.source_File_Location = path;
      Advance_Install_State(state, 3);
    } else {
      // A component without a payload is passed over and does not mark the package as failed.
      Log(fmt::format("CCS XML : *** IGNORING installing component {} of package # {} (has no payload defined)",
                      installer.package_Id.offset, installer.package_Id.main));
      Advance_Install_State(state, 2);
    }
    return;
  }
  // Once the search has gone past the last entry the package is finished. If it stopped earlier,
  // at an entry whose details could not be read, the run is aborted.
  if (search_Offset > current_Item_Offset) {
    Advance_Install_State(state, 57);
    return;
  }
  Log("CSS XML : Error trying to get installable item. Aborting a technology subgroup install (2)");
  Abort(state);
}

void File_List_Installer::State_Destination(Install_State_Record* state) {
  // A bad component does not end the run: the package is marked as failed, which
  // State_End_Of_Package records, and the remaining components are still tried.
  auto skip = [&] {
    installation_Package_Failed = true;
    Log(fmt::format("CCS XML : *** FAILURE installing component {} of package # {} : corrupt zip payload or unknown password! "
                    "(Skipping)",
                    installer.package_Id.offset, installer.package_Id.main));
    Advance_Install_State(state, 2);
  };
  if (!installer.source_File_Location) {
    Log("CSS XML : Item to install has no defined payload (null supported yet)");
    skip();
    return;
  }
  // The identifier is joined to folder paths in later states, so it is checked here, before any
  // path is built from it.
  if (Non_Empty(installer.identifier_Str) && !Is_Safe_Item_Identifier(*installer.identifier_Str)) {
    Log("CCS XML : Error item identifier is not a plain relative name, refused : '" + *installer.identifier_Str + "'");
    skip();
    return;
  }
  installer.installation_Path = Get_Installation_Path(queued_Item, &installer);
  if (!installer.installation_Path) {
    skip();
    return;
  }
  const std::uint32_t technology = queued_Item->Get_Service_ID();
  // For these technologies the path names the file and not its folder. "/data/net.xml" is kept as
  // the desired path, and the archive is unpacked into "/data". The general update kinds already
  // give a folder.
  if (technology != kGeneral_Updates && technology != kInternal_General_Update && !installer.installation_Path->empty()) {
    installer.installation_First_Item_Desired_Path = installer.installation_Path;
    installer.installation_Path = Parent_Of(*installer.installation_Path);
  }
  bool permissions_Good = false;
  // Nothing is ever installed into whatever folder the process happens to stand in.
  if (installer.installation_Path->empty() || !Create_Shared_Directory(*installer.installation_Path, &permissions_Good)) {
    Log("CSS XML : Error trying to validate destination path : " + *installer.installation_Path);
    skip();
    return;
  }
  Discard_Data_Staging();
  // Data files are unpacked, re-enciphered and renamed in a folder of their own, so that the
  // destination keeps its previous files until Place_Data_Staging merges the new ones in. Items
  // for the skins folder are left out and unpacked directly.
  if (Is_Data_File_Technology(technology) && Non_Empty(installer.installation_First_Item_Desired_Path) &&
      !installer.installation_Path->empty() &&
      !fnd::containsIgnoringCase(*installer.installation_Path, "Defaults_Encrypted/Skins")) {
    // What an interrupted run left in the staging folder is never used.
    const std::string staging = *installer.installation_Path + "/" + kData_Staging_Name;
    if (const fnd::DirectoryHandle destination = fnd::DirectoryHandle::open(*installer.installation_Path); destination.valid())
      destination.removeTree(kData_Staging_Name);
    if (!Create_Shared_Directory(staging, &permissions_Good)) {
      Log("CSS XML : Error trying to validate destination path : " + staging);
      skip();
      return;
    }
    // Set only once the folder exists, so a value here means that there is a folder to be placed
    // or discarded.
    data_Staging_Folder = staging;
  }
  Advance_Install_State(state, 4);
}

// Chooses between unpacking (state 5) and copying (state 16). Mode 1 copies even a zip file, mode
// 2 unpacks whatever its extension, and unknown modes copy. Mode 0 goes by the names: a payload
// "a.dat" with the finish path "x.zip" is still unpacked.
void File_List_Installer::State_Choose(Install_State_Record* state) {
  zip_Loop_Attempt = 0;
  system_Task.termination_Status = -1;
  const std::string payload = installer.source_File_Location.value_or("");
  const bool payload_Zip = fnd::equalsIgnoringCase(Extension_Of(payload), "zip");
  switch (installer.needs_Decompression) {
    case 0:
      Advance_Install_State(state, payload_Zip || fnd::equalsIgnoringCase(Extension_Of(installer.path_Local_Finish_Str.value_or("")), "zip")
                                       ? 5
                                       : 16);
      return;
    case 1:
      if (payload_Zip) Log("CSS XML : IGNORE NOTE : installing a zip file that was requested NOT to decompress. (unconventional)");
      Advance_Install_State(state, 16);
      return;
    case 2:
      if (!payload_Zip && !Extension_Of(payload).empty()) {
        Log("CSS XML : IGNORE NOTE : asked to unzip a file that lacks zip suffix. (unconventional). = " + Last_Component(payload));
        Log("CSS XML : IGNORE NOTE : file extension = " + Extension_Of(payload));
      }
      Advance_Install_State(state, 5);
      return;
    default: Advance_Install_State(state, 16); return;
  }
}

// Makes sure that the payload has a ".zip" name before it is tested, so "/tmp/pack" becomes
// "/tmp/pack.zip". For technology 21 any extension is accepted as it stands.
void File_List_Installer::State_Zip_Name(Install_State_Record* state) {
  const std::string payload = installer.source_File_Location.value_or("");
  const std::string extension = Extension_Of(payload);
  if (fnd::equalsIgnoringCase(extension, "zip") ||
      (!extension.empty() && queued_Item && queued_Item->Get_Service_ID() == kInternal_General_Update)) {
    Advance_Install_State(state, 6);
    return;
  }
  const std::optional<std::string> name = Zip_Name_For(payload);
  std::uint32_t total = 0;
  const std::uint32_t offset = search_Offset - 1;
  // The file on disk and the path in the queue have to change together, since the queue is asked
  // for the path again just below. If either fails, the run is aborted.
  if (!name || !fnd::files::exists(payload) || !fnd::files::moveItem(payload, *name).ok ||
      !queued_Item->Set_Item_Download_Path(*name, offset, &total)) {
    Log("CSS XML : Error trying to set zip suffix onto install item. Aborting a technology subgroup install");
    Abort(state);
    return;
  }
  std::optional<std::string> read_Back;
  if (!queued_Item->Get_Item_Download_Path(offset, &total, &read_Back)) read_Back.reset();
  installer.source_File_Location = read_Back;
  Advance_Install_State(state, 6);
}

// Works out the target file and its folder for a plain copy. The path is fetched again because
// State_Destination may have cut it down to its parent folder.
void File_List_Installer::State_Copy_Destination(Install_State_Record* state) {
  installer.installation_Path = Get_Installation_Path(queued_Item, &installer);
  installer.installation_Directory_Path = installer.installation_Path;
  std::string work = installer.installation_Path.value_or("");
  const bool had_Slash = !work.empty() && work.back() == '/';
  const std::uint32_t technology = queued_Item ? queued_Item->Get_Service_ID() : 0;
  // A trailing slash marks a folder, and the identifier then supplies the file name: "/apps/" with
  // "tool" gives the target "/apps/tool", while the folder to copy into stays "/apps/".
  if (had_Slash) {
    work.pop_back();
    if (Non_Empty(installer.identifier_Str)) {
      if (installer.identifier_Str->front() != '/') work += "/";
      work += *installer.identifier_Str;
      installer.installation_Path = work;
      if (technology != kGeneral_Updates)
        Log("Warning : Install item path lacked filename, even though CCS uses needs it except for General Update. path = " + work);
    }
  } else if (!work.empty() && !Last_Component(work).empty()) {
    // Here the path already names the file: "/apps/tool" gives the folder "/apps", which gets its
    // slash below.
    installer.installation_Directory_Path = Parent_Of(work);
  }
  // Copy_Replacing and State_Final_Name append a bare file name to this folder, so it has to end
  // in "/".
  if (Non_Empty(installer.installation_Directory_Path) && installer.installation_Directory_Path->back() != '/')
    *installer.installation_Directory_Path += "/";
  const std::string target = installer.installation_Path.value_or("");
  struct stat st {};
  // lstat looks at a link itself and not at what it points to. If nothing stands at the target
  // there is nothing to prepare, and the pause of states 19 to 21 is skipped.
  if (target.empty() || ::lstat(target.c_str(), &st) != 0) {
    Advance_Install_State(state, 22);
    return;
  }
  bool removed = true;
  if (S_ISDIR(st.st_mode)) {
    const std::string url = installer.path_URL_Str.value_or("");
    // A folder at the target is removed only when the URL ends in that very name, which shows that
    // the folder was made in the place of the file. Any other folder may hold unrelated content,
    // so it is kept.
    if (!url.empty() && url.back() != '/' && fnd::equalsIgnoringCase(Last_Component(url), Last_Component(target))) {
      Log("CCS NOTE : Warning : Overly agressive destination path preparation (path included file item). path = " + target);
      Log("CCS NOTE : Programmer should fix code or XML data to not include overly agressive destination as path");
      const fnd::DirectoryHandle parent = fnd::DirectoryHandle::open(Parent_Of(target));
      removed = parent.valid() && parent.removeTree(Last_Component(target)).ok;
    } else {
      Log("Warning : Install item path desired to delete a directory, even though CCS uses merge-only modes. path = " + target);
    }
  } else {
    // The old file stays in use until the copy replaces it whole (state 22); it only has to be
    // replaceable.
    removed = ::access(Parent_Of(target).c_str(), W_OK) == 0;
  }
  // This is a warning only; whether the target can really be replaced is decided by the copy in
  // state 22.
  if (!removed) Log("Warning : Install item path unable to delete old file before overwrite. path = " + target);
  Advance_Install_State(state, 18);
}

// The copy still carries the payload's name, and this gives it the wanted one: a payload
// "/tmp/dl.bin" for "tool" was copied to "/apps/dl.bin" and becomes "/apps/tool". It also records
// the location for the receipt.
void File_List_Installer::State_Final_Name(Install_State_Record* state) {
  const std::string folder = installer.installation_Directory_Path.value_or("");
  const std::string copied = folder + Last_Component(installer.source_File_Location.value_or(""));
  std::optional<std::string> wanted;
  const std::uint32_t technology = queued_Item ? queued_Item->Get_Service_ID() : 0;
  if ((technology == kInternal_General_Update || technology == kGeneral_Updates) && Non_Empty(installer.identifier_Str)) {
    wanted = folder + *installer.identifier_Str;
  } else if (std::optional<std::string> component = Wanted_Name_Component(installer)) {
    wanted = folder + *component;
  }
  // The copy is opened to all and named relative to its folder, never through a link.
  const fnd::DirectoryHandle copied_Folder = fnd::DirectoryHandle::open(folder.empty() ? "." : folder);
  if (!copied_Folder.valid() ||
      !sal::Global_Shared_Registry_Helper_Code::Check_Permissions_Try_Repair_At(copied_Folder.fd(), Last_Component(copied)))
    app::Console_Log("SERIOUS WARNING : CCS ERROR : installed file could not be set RW access for all : " + copied);
  if (wanted) {
    // For firmware the recorded location is the bundle found in the folder; the file itself is
    // used only if there is none.
    if (technology == kFirmware) {
      const std::optional<std::string> bundle = Firmware_Bundle_In(Parent_Of(*wanted));
      Set_Holding_Tank(&installer, bundle.value_or(*wanted));
    } else {
      Set_Holding_Tank(&installer, *wanted);
    }
    // Names that differ only in case are left alone. On a file system that ignores case both would
    // be the same file, and the removal below would delete the new copy.
    if (!fnd::equalsIgnoringCase(copied, *wanted)) {
      // The wanted path was built by appending to the folder, so cutting off the folder's length
      // leaves the relative part. An identifier with a slash, such as "sub/tool", splits into the
      // folder "sub" and the name "tool".
      const std::string relative = wanted->substr(folder.size());
      const std::size_t slash = relative.find_last_of('/');
      const fnd::DirectoryHandle wanted_Folder =
          copied_Folder.valid() ? copied_Folder.below(slash == std::string::npos ? std::string() : relative.substr(0, slash))
                                : fnd::DirectoryHandle();
      // Without a slash the position is npos, and adding 1 wraps it to 0, so the whole text is the
      // name.
      const std::string wanted_Name = relative.substr(slash + 1);
      struct stat st {};
      if (wanted_Folder.valid() && wanted_Folder.stat(wanted_Name, st)) wanted_Folder.removeTree(wanted_Name);
      if (wanted_Folder.valid()) (void)copied_Folder.rename(Last_Component(copied), wanted_Folder, wanted_Name);
    }
  } else if (installer.installation_Path) {
    Set_Holding_Tank(&installer, *installer.installation_Path);
  }
  Advance_Install_State(state, 28);
}

// Works out the path of what was unpacked, records it for the receipt, and decides from the
// extraction's listing whether the item is a skin (state 34) or something else (state 49).
void File_List_Installer::State_Unpacked_Item(Install_State_Record* state) {
  std::string item = installer.installation_Directory_Path ? *installer.installation_Directory_Path
                                                           : installer.installation_Path.value_or("");
  const std::uint32_t technology = queued_Item ? queued_Item->Get_Service_ID() : 0;
  // General updates are found under their identifier; the others under the last component of the
  // finish path or the URL.
  if (technology != kFirmware && (technology == kInternal_General_Update || technology == kGeneral_Updates) &&
      Non_Empty(installer.identifier_Str)) {
    if (!item.empty() && item.back() != '/' && installer.identifier_Str->front() != '/') item += "/";
    item += *installer.identifier_Str;
  } else if (std::optional<std::string> component = Wanted_Name_Component(installer)) {
    item += "/" + *component;
  }
  if (installer.package_User_Description.isDictionary()) {
    if (technology == kFirmware) {
      const std::optional<std::string> bundle = Firmware_Bundle_In(Parent_Of(item));
      // The modem notices are raised only when Setup_State_Machine_General_Update limited the run
      // to this one technology; the same holds for technology 19 below.
      if (suppress_Other_Technologies_Except_Firmware) inform_User_Modem_Off_For_Firmware_Install = true;
      Set_Holding_Tank(&installer, bundle.value_or(item));
    } else {
      if (technology == kPrl && suppress_Other_Technologies_Except_Prl) inform_User_Modem_Off_For_Prl_Install = true;
      if (technology != kInternal_General_Update) Set_Holding_Tank(&installer, item);
    }
  }
  true_File_Path = item;
  installer.zip_Log_Special_File.reset();
  std::optional<std::string> line;
  // The second test runs only if the first says no. Both are given system_Task, whose output file
  // still holds the listing of state 10.
  if (Determine_Installed_Zip_Definitely_Is_Skin_Level_1(&system_Task, &installer, &line) ||
      Determine_Installed_Zip_Definitely_Is_Skin_Level_2(&system_Task, &installer, &line)) {
    installer.zip_Log_Special_File = line;
    Log("CCS XML : Installing a full skin to process (logo art held in possible separate location)");
    Advance_Install_State(state, 34);
    return;
  }
  // These resets are for items that are not skins. On the skin path the status must stay 0,
  // because State_Skin_Archive reads it to see that the extraction worked.
  zip_Loop_Attempt = 0;
  system_Task.termination_Status = -1;
  Advance_Install_State(state, 49);
}

// Finds the skin archive inside the unpacked payload and gives it a ".zip" name if it lacks one.
// The earlier name is remembered, so that State_Skin_Restore can put it back after the extraction.
void File_List_Installer::State_Skin_Archive(Install_State_Record* state) {
  installer.special_File_Location_Renamed = 1;
  installer.special_File_Location.reset();
  std::optional<std::string> archive;
  if (installer.installation_Path) {
    // Status 0 means that the listing belongs to a finished extraction, so the line found in state
    // 33 names the archive. Otherwise the installed path itself is used, provided that it ends in
    // ".skx".
    if (system_Task.termination_Status == 0)
      archive = Create_Path_To_Unpacked_Special_File(installer.installation_Path, installer.zip_Log_Special_File.value_or(""));
    else if (fnd::equalsIgnoringCase(Extension_Of(*installer.installation_Path), "skx"))
      archive = installer.installation_Path;
  }
  const char* kSuffix_Line = "CSS XML : Error : Trying to set zip suffix onto skin item. Aborting a technology subgroup install";
  if (!archive) {
    Log("CSS XML : Unexpected error : Special skin file path unknown. Aborting a technology subgroup install");
    Log(kSuffix_Line);
    Abort(state);
    return;
  }
  if (fnd::equalsIgnoringCase(Extension_Of(*archive), "zip")) {
    installer.special_File_Location = archive;
    Advance_Install_State(state, 35);
    return;
  }
  // "/s/a.skx" becomes "/s/a.skx.zip". Both names lie in the same folder, as Rename_Beside
  // requires.
  const std::optional<std::string> name = Zip_Name_For(*archive);
  if (!name || !Rename_Beside(*archive, *name)) {
    Log(kSuffix_Line);
    Abort(state);
    return;
  }
  installer.special_File_Name_To_Restore = archive;
  installer.special_File_Location_Renamed = 1;
  installer.special_File_Location = name;
  Advance_Install_State(state, 35);
}

// Runs after the first skin phase: puts back the name that State_Skin_Archive changed, then looks
// for the inner archive that the second phase unpacks.
void File_List_Installer::State_Skin_Restore(Install_State_Record* state) {
  if (installer.special_File_Location_Renamed && installer.special_File_Name_To_Restore && installer.special_File_Location &&
      fnd::files::exists(*installer.special_File_Location)) {
    // The stored location follows the file only if the rename worked, so special_File_Location
    // keeps naming a file that exists. A failure is logged and the install goes on.
    if (Rename_Beside(*installer.special_File_Location, *installer.special_File_Name_To_Restore)) {
      installer.special_File_Location_Renamed = 0;
      installer.special_File_Location = installer.special_File_Name_To_Restore;
      installer.special_File_Name_To_Restore.reset();
    } else {
      Log("CCS XML : ERROR : Could not restore name to renamed file : " + *installer.special_File_Location);
    }
  }
  std::optional<std::string> subskin;
  if (Determine_Installed_Skin_Payload_Subskin(&system_Task, &installer, &subskin) && subskin) {
    installer.special_Subfile_Location = subskin;
    // The inner archive is a new one, so its first attempt again runs without a password.
    zip_Loop_Attempt = 0;
    Advance_Install_State(state, 41);
    return;
  }
  Log("CCS XML : Error Skin install failed : subskin payload not located in expected position.");
  // The package is recorded as failed, but the run goes on and the other components are still
  // installed.
  installation_Package_Failed = true;
  Advance_Install_State(state, 49);
}

// Deletes the receipt file that the controller names for this skin. It comes after state 40
// because the lookup uses the skin's location, which should carry its restored name by then.
void File_List_Installer::State_Skin_Receipt(Install_State_Record* state) {
  const std::uint32_t technology = queued_Item ? queued_Item->Get_Service_ID() : 0;
  auto* controller = app::Controller_Role<app::Controller_Update_Services>();
  if (technology != kInternal_General_Update && controller && installer.special_File_Location) {
    if (std::optional<std::string> receipt = controller->Get_Receipt_For_Skin_For_Skin_Recache(*installer.special_File_Location)) {
      const fnd::DirectoryHandle folder = fnd::DirectoryHandle::open(Parent_Of(*receipt));
      // A failed delete matters only if the file is still there; one that is already gone needs
      // nothing more. If it remains, moving it to the trash is the second try.
      if ((!folder.valid() || ::unlinkat(folder.fd(), Last_Component(*receipt).c_str(), 0) != 0) && fnd::files::exists(*receipt)) {
        Log("OS Failed to delete file that it claimed was deletable. file = " + *receipt);
        if (!fnd::files::moveToTrash(*receipt).ok) Log("OS Failed to delete skin uncache receipt file. file = " + *receipt);
      }
    }
  }
  Advance_Install_State(state, 48);
}

// Prepares a delivered data file for re-enciphering in state 51. Other technologies, and items
// without a desired path, have nothing to do here and go to the closing pause.
void File_List_Installer::State_Data_File(Install_State_Record* state) {
  const std::uint32_t technology = queued_Item ? queued_Item->Get_Service_ID() : 0;
  if (!Is_Data_File_Technology(technology) || !Non_Empty(installer.installation_First_Item_Desired_Path)) {
    Advance_Install_State(state, 54);
    return;
  }
  std::string pending = *installer.installation_First_Item_Desired_Path;
  const std::string extension = Extension_Of(pending);
  // After unpacking, the file no longer has the archive's extension: "/data/net.xml.zip" becomes
  // "/data/net.xml". In mode 1 nothing was unpacked, so the name stays whole.
  if ((installer.needs_Decompression == 0 || installer.needs_Decompression == 2) &&
      (fnd::equalsIgnoringCase(extension, "zip") || fnd::equalsIgnoringCase(extension, "rar")))
    pending.erase(pending.size() - extension.size() - 1);
  if (pending.empty()) {
    installer.installation_Reencrpyted_Item = pending;
    (void)Place_Data_Staging();
    Advance_Install_State(state, 54);
    return;
  }
  // The delivered file is worked on where it was unpacked.
  if (data_Staging_Folder) pending = *data_Staging_Folder + "/" + Last_Component(pending);
  installer.installation_Reencrpyted_Item = pending;
  if (Determine_File_Hardwired_Strange_Name(pending, technology, installer.update_Method))
    Rename_Hardwired_Strange_Name_To_Intermediate_XML_Name(installer.installation_Reencrpyted_Item, technology);
  // Only technology 9 can take a partial dataset on to re-enciphering. For the others it is
  // renamed as partial, placed in the destination and left at that, without a failure of the
  // component.
  if (Detect_New_File_Is_Partial_Dataset(technology, pending)) {
    Log("************************");
    if (technology == 9) {
      Log("CCS XML : NOTE : Partial update to be processed !");
      Log("************************");
    } else {
      Log("CCS XML : NOTE : Partial update will be NOT be accepted to process !");
      Log("************************");
      (void)Rename_File_As_Partial_Dataset(technology, pending);
      (void)Place_Data_Staging();
      Advance_Install_State(state, 54);
      return;
    }
  }
  Advance_Install_State(state, 51);
}

// The order matters: the file is re-enciphered, then renamed, and placed last. If one of the first
// two steps fails, nothing is merged from the staging folder, and the run is aborted.
void File_List_Installer::State_Reencipher(Install_State_Record* state) {
  std::optional<std::string> path;
  if (!Reencrypt_Pending_File_Item(&path) || !path) {
    Log("CSS XML : Error : Reencrypt_Pending_File_Item : xml file not installable!");
    Abort(state);
    return;
  }
  const std::uint32_t technology = queued_Item ? queued_Item->Get_Service_ID() : 0;
  // The short circuit keeps Place_Data_Staging from running after a failed rename.
  if (!Rename_New_File_Item_To_Match_Resources(technology, *path) || !Place_Data_Staging()) {
    Log("CSS XML : Error : Rename_New_File_Item_To_Match_Resources : xml file not renamable!");
    Abort(state);
    return;
  }
  Advance_Install_State(state, 52);
}

void File_List_Installer::State_End_Of_Package(Install_State_Record* state) {
  // The next state is set first because several of the returns below leave early, and each of them
  // must still lead on to the cleanup.
  Advance_Install_State(state, 58);
  Package_Item_Details last;
  if (queued_Item) queued_Item->Get_Item_Details_From_From_Opaque_Details(current_Item_Offset, &last);
  // The date of the package is preferred, then that of the item, then the word "UNKNOWN", so the
  // receipt always gets some text.
  const std::string server_Date = last.package_Last_Update.value_or(last.last_Update_Date_Str.value_or("UNKNOWN"));
  const bool good = !installation_Package_Failed;
  if (!good) {
    Log("CCS XML : =====================");
    Log("CCS XML : *** FAILURE in State_Machine_General_Update_Installer (will retry another date)");
    Log("CCS XML : =====================");
  } else {
    Log(fmt::format("CCS XML : *** SUCCESS installing package # {} and its components ({})", last.package_Id.main,
                    last.package_Id.offset));
  }
  const std::uint32_t technology = queued_Item ? queued_Item->Get_Service_ID() : 0;
  auto* controller = app::Controller_Role<app::Controller_Update_Services>();
  if (technology == kInternal_General_Update || !controller) return;
  Update_Manager_Receipts* receipts = controller->Get_Update_Manager_Receipts();
  if (!receipts) {
    Log("CCS XML : *** error in Create_CCS_Technology_Key");
    return;
  }
  const std::optional<std::string> key = Update_Manager_Receipts::Create_CCS_Technology_Key(queued_Item->Get_Service_Str());
  if (!key) return;
  // The description written is the installed component's, which carries the holding-tank location.
  const fnd::Value description =
      installer.package_User_Description.isDictionary() ? installer.package_User_Description : last.package_User_Description;
  // Failures are recorded as well, with good set to false. The controller is told to reload its
  // data only after a success, and only when the receipt has been written.
  receipts->Set_CCS_Update_Installed_Good_Date(good, key, server_Date, last.package_Identifier, description);
  if (!good) return;
  switch (technology) {
    case 1: controller->Recognize_New_Updated_Preferred_Networks_From_CCS(); break;
    case 4: controller->Recognize_New_Updated_Wimax_Locations_From_CCS(); break;
    case 5: controller->Recognize_New_Updated_Broadband_Networks_From_CCS(); break;
    case 7: controller->Recognize_New_General_Updates_From_CCS(); break;
    case 9: controller->Recognize_New_Updated_Hotspots_From_CCS(); break;
    case 11: controller->Recognize_New_Updated_Feature_File_From_CCS(); break;
    case 13: controller->Recache_Number_Of_Firmware_Updates_Dormant(); break;
    case 20: controller->Recognize_New_Updated_Wimax_Profiles_From_CCS(); break;
    default: break;
  }
}

// Merges the staging folder into the destination and then drops it. Without a staging folder there
// is nothing to place, which counts as success.
bool File_List_Installer::Place_Data_Staging() {
  if (!data_Staging_Folder) return true;
  const fnd::DirectoryHandle destination = fnd::DirectoryHandle::open(Parent_Of(*data_Staging_Folder));
  const fnd::DirectoryHandle staging = destination.valid() ? destination.below(Last_Component(*data_Staging_Folder))
                                                           : fnd::DirectoryHandle();
  // The content loader prefers a plain "<name>" to "<name>.rc4" in the same folder: a plain copy
  // left in the destination would hide the enciphered delivery, so it goes once that is in place.
  std::vector<std::string> names, hiding;
  // Collects the plain names to clear away. A delivery of "net.xml.rc4" alone puts "net.xml" on
  // the list; if the delivery also holds "net.xml", that file is wanted and is not listed. The
  // length check leaves out a file named just ".rc4".
  if (staging.valid() && staging.list(names).ok)
    for (const std::string& name : names)
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".rc4") == 0 &&
          std::find(names.begin(), names.end(), name.substr(0, name.size() - 4)) == names.end())
        hiding.push_back(name.substr(0, name.size() - 4));
  bool placed = staging.valid() && Package_Archive_Unpacker::Merge_Folder(staging, destination);
  for (const std::string& plain : hiding) {
    struct stat st {};
    // After a failed merge or a failed delete no further plain file is removed. Folders with such
    // a name are left alone.
    if (placed && destination.stat(plain, st) && !S_ISDIR(st.st_mode)) {
      placed = ::unlinkat(destination.fd(), plain.c_str(), 0) == 0;
      if (!placed) Log("CCS XML : Error : an older plain copy hides the new file and could not be removed : " + plain);
    }
  }
  // The staging folder goes even when placing failed, so the files have to be unpacked again on
  // another try.
  Discard_Data_Staging();
  return placed;
}

// Does nothing when no staging folder is set, so it can be called from several states. The folder
// is removed through a handle on its parent.
void File_List_Installer::Discard_Data_Staging() {
  if (!data_Staging_Folder) return;
  if (const fnd::DirectoryHandle destination = fnd::DirectoryHandle::open(Parent_Of(*data_Staging_Folder)); destination.valid())
    destination.removeTree(Last_Component(*data_Staging_Folder));
  data_Staging_Folder.reset();
}

// The last step of a run. The members are released only if State_Start_Run marked them as set up,
// and the mark is taken away afterwards, so a second pass does not release them again.
void File_List_Installer::State_Cleanup(Install_State_Record* state) {
  if (activity_Sentinel == kActivity_Sentinel) {
    Discard_Data_Staging();
    diagnostics_Timer_Date.reset();
    matching_Description_Str.reset();
    if (job_Thread.joinable()) job_Thread.join();
    if (system_Task.needs_Temp_File_Delete && !system_Task.temp_File_Location.empty()) {
      ::unlink(system_Task.temp_File_Location.c_str());
      // With the location cleared, the destructor has no file left to delete, and the first job of
      // the next run creates a new one.
      system_Task.temp_File_Location.clear();
      system_Task.needs_Temp_File_Delete = false;
    }
    Release_Package_Item_Details(&installer);
  }
  activity_Sentinel = 0;
  // The item belongs to the caller and is only forgotten here. State 0 then idles until the caller
  // sets up and starts another run.
  queued_Item = nullptr;
  Advance_Install_State(state, 0);
}

}  // namespace update_content
