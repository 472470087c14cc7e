// TarvelCMAppDelegate: the connection event records of the permanent event log with their
// counters in the eternal registry, and the debug log's header with the system identification.

#include <fcntl.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "application/TarvelCMAppDelegate.h"
#include "foundation/DateFormat.h"
#include "foundation/Strings.h"
#include "foundation/Task.h"
#include "foundation/UserDefaults.h"
#include "platform/Paths.h"
#include "settings_and_logs/Flushing_Text_Logs.h"
#include "settings_and_logs/Registry_Eternal_Item_Management.h"

namespace application {

namespace {

// A device identity that names something: not empty and not "Unknown" in any case.
bool Names_Something(const std::string& text) { return !text.empty() && !fnd::equalsIgnoringCase(text, "Unknown"); }

// A missing name and one that is not a string both give an empty string.
std::string Profile_Name(const fnd::Value& profile) {
  const std::string* name = profile["Veldra Profile Name"].string();
  return name ? *name : std::string();
}

}  // namespace

// ------------------------------------------------------------------ event records

void TarvelCMAppDelegate::logEvent(const std::string& type, const std::string& description,
                                   devices::DeviceController* device) {
  // 1. Start and End come in pairs.
  if (type == "Start") {
    // A second Start before an End is still recorded; the flag only remembers that an End may
    // follow.
    mStartEvent = 1;
  } else if (type == "End") {
    // An End without a Start is dropped, so a repeated disconnect writes one record. The flag is
    // cleared before the device checks below, so the pair is closed even if no record gets
    // written.
    if (mStartEvent == 0) return;
    mStartEvent = 0;
  }
  // 2.
  if (!parts.Has_Backpanel()) return;
  // A null device stands for the current ready one. With neither, nothing is logged.
  if (!device) device = parts.Current_Ready_Device_Controller();
  if (!device) return;
  Event_Device_Facts facts = parts.Event_Device(device);
  if (!facts.present) return;

  // 3-7, in this order.
  std::vector<std::pair<std::string, std::string>> record;
  // The record is a list of pairs rather than a map, so the fields keep the order in which they
  // are added.
  record.emplace_back("messageType", type);
  record.emplace_back("eventtype", description);
  if (type == "End") {
    record.emplace_back("roaming", facts.roaming_Status);
    record.emplace_back("eri", fmt::format("{}", facts.eri));
    record.emplace_back("sid", fmt::format("{}", facts.system_ID));
    // The connect time is divided by 60 and written with two decimals: 90 becomes "1.50".
    record.emplace_back("duration", fmt::format("{:.2f}", static_cast<double>(facts.connect_Time) / 60.0));
    record.emplace_back("txbytes", fmt::format("{}", facts.bytes_Sent));
    record.emplace_back("rxbytes", fmt::format("{}", facts.bytes_Received));
  } else {
    // Start and Error records carry zeros, so these three fields are present in every record.
    record.emplace_back("duration", "0");
    record.emplace_back("txbytes", "0");
    record.emplace_back("rxbytes", "0");
  }
  if (facts.profile.isDictionary()) {
    std::string name = Profile_Name(facts.profile);
    // The translated "unknown" is used only when the key is missing. A name that is present but
    // empty stays empty.
    if (!facts.profile.contains("Veldra Profile Name")) {
      name = Get_Multilanguage_String("kUnknown");
    } else if (Is_Skin_Choice_Kestrel_Canada()) {
      // Only carrier profiles have their names translated. An empty translation or "#####" is not
      // accepted, and the stored name is kept.
      const std::string* kind = facts.profile["Veldra Profile Type"].string();
      if (kind && *kind == "Carrier") {
        std::string localized = Get_Multilanguage_String(name);
        if (!localized.empty() && localized != "#####") name = localized;
      }
    }
    record.emplace_back("profile", name);
  }
  record.emplace_back("technology", facts.category);
  record.emplace_back("adapter", facts.model.value_or(std::string()));
  record.emplace_back("firmware", facts.firmware);
  record.emplace_back("localTimeStamp", fnd::dateDescription(loop.clock().now()));
  // The first usable identity wins: MAC address, then MEID, then ESN. Only the MAC address is also
  // written as "macaddr". If none is usable the record has no deviceID field.
  if (Names_Something(facts.mac_Address)) {
    record.emplace_back("deviceID", facts.mac_Address);
    record.emplace_back("macaddr", facts.mac_Address);
  } else if (Names_Something(facts.meid)) {
    record.emplace_back("deviceID", facts.meid);
  } else if (facts.esn && !facts.esn->empty()) {
    record.emplace_back("deviceID", *facts.esn);
  }
  // 8.
  if (sal::Event_Text_Logs* log = parts.Get_Event_Log()) log->logMessageFromDictionary(&record);
}

void TarvelCMAppDelegate::connectionEventForDevice(devices::DeviceController* device) {
  sal::Registry_Eternal_Item_Management* eternal = parts.Get_Registry_Eternal_Item_Management();
  // The good connection is counted before the device is looked up, so it counts even when no
  // device is found. The counter is left alone while the permissions flag is set.
  if (eternal && !complain_When_Safe_Because_Permissions_Bad) eternal->Increment_Preference_Had_Cell_Good_Connect();
  if (!device) device = parts.Current_Ready_Device_Controller();
  if (!device) {
    // Still goes through logEvent without a device, because that marks the Start and lets a later
    // End be recorded.
    logEvent("Start", "", nullptr);
    return;
  }
  parts.Set_Recent_Connect_Time(device);
  Event_Device_Facts facts = parts.Event_Device(device);
  std::string description;
  if (facts.profile.isDictionary())
    description = fnd::substitute("Connected to profile-%@, Connected to Carrier-%@", Profile_Name(facts.profile),
                                  fnd::uppercased(facts.network_Name));
  fnd::UserDefaults& defaults = fnd::UserDefaults::standardUserDefaults();
  // Saved and synchronized at once, so the last category is kept in the user defaults beyond this
  // run.
  defaults.setObject("Last Known Device Connection State", fnd::Value(facts.category));
  defaults.synchronize();
  logEvent("Start", description, device);
}

void TarvelCMAppDelegate::disconnectionEvent(int errorCode) {
  sal::Registry_Eternal_Item_Management* eternal = parts.Get_Registry_Eternal_Item_Management();
  if (eternal && !complain_When_Safe_Because_Permissions_Bad) eternal->Increment_Preference_Had_Cell_Bad_Connect();
  // An Error neither opens nor closes a Start and End pair, so the End of a running connection is
  // still recorded after it.
  logEvent("Error", fmt::format("Connection Error: {}", errorCode), nullptr);
}

void TarvelCMAppDelegate::Store_First_Genuine_Connection_Event() {
  if (already_Resolved_First_Connection_Into_Event_Log) return;
  sal::Registry_Eternal_Item_Management* eternal = parts.Get_Registry_Eternal_Item_Management();
  if (!eternal || complain_When_Safe_Because_Permissions_Bad) return;
  // Set only once the registry can be used. A call that comes too early leaves the flag clear, and
  // a later connection can still be stored as the first.
  already_Resolved_First_Connection_Into_Event_Log = true;
  eternal->Store_Event_First_Good_Useful_Connection();
}

// ------------------------------------------------------------------ log header

std::string TarvelCMAppDelegate::Get_Log_File_Header() {
  // Built once: the system tool runs only for the first header.
  if (!mLogFileHeader) Create_Log_File_Header();
  // Does nothing unless a run is pending. The first caller after Create_Log_File_Header waits here
  // for the system tool to end.
  Finish_Log_File_Header();
  return mLogFileHeader->Get_Log_File_Header(std::string());
}

void TarvelCMAppDelegate::Create_Log_File_Header() {
  if (!mLogFileHeader) mLogFileHeader = std::make_unique<app::Log_File_Header>();
  // Asked again: the run still out is read first, and the header made anew from a new run.
  Finish_Log_File_Header();
  // The time is taken at launch and kept, so the header shows when it was asked for and not when
  // the tool's output was collected.
  log_Header_Time = fnd::Date::now();
  pending_OS_Data = Launch_OS_Data();
  log_Header_Pending = true;
}

void TarvelCMAppDelegate::Finish_Log_File_Header() {
  if (!log_Header_Pending) return;
  log_Header_Pending = false;
  std::optional<std::string> os;
  if (pending_OS_Data) os = Collect_OS_Data(*pending_OS_Data);
  pending_OS_Data.reset();
  // If the tool could not be run or its output not read, the header is still made, with an empty
  // system text.
  if (mLogFileHeader) mLogFileHeader->Create_Log_File_Header(os.value_or(std::string()), log_Header_Time);
}

std::optional<std::string> TarvelCMAppDelegate::logOSData() {
  std::optional<OS_Data_Run> run = Launch_OS_Data();
  if (!run) return std::nullopt;
  return Collect_OS_Data(*run);
}

std::optional<TarvelCMAppDelegate::OS_Data_Run> TarvelCMAppDelegate::Launch_OS_Data() {
  // The output goes to a private file of the user's temporary folder ("result.txt" with a unique
  // ending, never a name another user could have planted).
  std::string folder = platform::Paths::temporaryDir();
  std::string name = (folder.empty() ? std::string("/tmp") : folder) + "/result.txt.XXXXXX";
  std::vector<char> path(name.begin(), name.end());
  // mkstemp replaces the six X characters in place, so it needs a writable buffer that ends in a
  // null byte.
  path.push_back('\0');
  int fd = ::mkstemp(path.data());
  if (fd < 0) return std::nullopt;
  OS_Data_Run run;
  run.file = path.data();

  std::shared_ptr<fnd::Task> task = fnd::Task::create();
  task->setLaunchPath(::access("/usr/bin/uname", X_OK) == 0 ? "/usr/bin/uname" : "/bin/uname");
  task->setArguments({"-a"});
  task->setStandardOutput(fnd::Task::Io::descriptor(fd));
  task->setStandardError(fnd::Task::Io::null());
  fnd::Status launched = task->launch(&loop);
  ::close(fd);
  // When the launch fails the run is still returned, without a task. Collect_OS_Data then logs the
  // error and removes the file, so every returned run must be handed to it.
  if (launched.ok) run.task = std::move(task);
  return run;
}

std::optional<std::string> TarvelCMAppDelegate::Collect_OS_Data(OS_Data_Run& run) {
  if (run.task) {
    // The file is read only after the tool has ended, as it could be incomplete before. An error
    // status is logged, but whatever was written is still used.
    run.task->waitUntilExit();
    int status = run.task->terminationStatus();
    if (status != 0) Log_Error(fmt::format("uname err: {}", status), "");
    run.task.reset();
  } else {
    Log_Error("uname err: -1", "");
  }
  std::optional<std::string> text;
  {
    // The inner block closes the file before it is removed. An unreadable file gives no text,
    // while an empty one gives an empty string.
    std::ifstream in(run.file, std::ios::binary);
    if (in) {
      std::ostringstream all;
      all << in.rdbuf();
      text = all.str();
    }
  }
  ::unlink(run.file.c_str());
  return text;
}

bool TarvelCMAppDelegate::Machine_Is_64_Bit_Mode(const std::optional<std::string>& machine) {
  // The match is exact and case-sensitive, and a missing machine name gives false.
  return machine && *machine == "x86_64";
}

bool TarvelCMAppDelegate::is64BitMode() {
  struct utsname u {};
  // If the system call fails, the machine counts as unknown, which gives false.
  if (::uname(&u) != 0) return Machine_Is_64_Bit_Mode(std::nullopt);
  return Machine_Is_64_Bit_Mode(std::string(u.machine));
}

}  // namespace application
