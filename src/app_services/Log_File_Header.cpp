/*
 * Gathers facts about the run, the application and the machine into one text block and keeps it.
 * The constructor settles the administrator question, and the block later prints that stored
 * answer rather than asking again. Get_Log_File_Header builds the block only while it is empty,
 * whereas a direct call of Create_Log_File_Header replaces it.
 */
#include "app_services/Log_File_Header.h"

#include <fmt/format.h>
#include <grp.h>
#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <climits>
#include <vector>

#include "foundation/Bundle.h"
#include "foundation/DateFormat.h"
#include "settings_and_logs/DetectDuplicates.h"

namespace app {
namespace {

// Groups whose members administer this machine (the admin group of the original, 80, and the
// usual Linux equivalents).
bool Is_Admin_Group(gid_t gid) {
  // Group 0 counts without a lookup; other ids are judged by name, so an id missing from the group
  // database is not an administrators' group.
  if (gid == 0) return true;
  struct group* g = ::getgrgid(gid);
  if (!g || !g->gr_name) return false;
  std::string name = g->gr_name;
  return name == "admin" || name == "sudo" || name == "wheel";
}

std::string Login_Name() {
  if (struct passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_name) return pw->pw_name;
  // A user without a password entry is shown by number, for example "1000".
  return std::to_string(::geteuid());
}

std::string Os_Version_Text() {
  struct utsname u;
  if (::uname(&u) != 0) return "Unknown";
  return fmt::format("{} {} ({})", u.sysname, u.release, u.version);
}

}  // namespace

int countProcessors() {
  long n = ::sysconf(_SC_NPROCESSORS_CONF);
  return n > 0 ? static_cast<int>(n) : 1;
}

int Determine_User_Currently_Admin_Or_Wheel(bool* is_Admin) {
  if (is_Admin) *is_Admin = false;
  if (::getegid() == 0) {
    if (is_Admin) *is_Admin = true;
    return 0;
  }
  int result = -1;
  // With a size of 0, getgroups writes nothing and only returns the number of groups, which then
  // sizes the buffer.
  int count = ::getgroups(0, nullptr);
  if (count > 0) {
    long maximum = ::sysconf(_SC_NGROUPS_MAX);
    if (maximum > 0 && count > maximum) count = static_cast<int>(maximum);
    std::vector<gid_t> groups(static_cast<size_t>(count) + 2);
    int got = ::getgroups(count, groups.data());
    if (got >= 0) {
      // Reading the list is enough for a result of 0, even when no administrators' group turns up
      // in it.
      result = 0;
      for (int i = 0; i < got; ++i)
        if (Is_Admin_Group(groups[static_cast<size_t>(i)])) {
          if (is_Admin) *is_Admin = true;
          break;
        }
    }
  }
  // Checked separately because POSIX leaves it open whether getgroups includes the effective
  // group.
  if (Is_Admin_Group(::getegid()) && ::getegid() != 0) {
    if (is_Admin) *is_Admin = true;
    result = 0;
  }
  return result;
}

Log_File_Header::Log_File_Header() { Determine_User_Currently_Admin_Or_Wheel(&had_Admin_Privileges_At_Launch); }

std::string Log_File_Header::Version_Text() {
  auto bundle = fnd::Bundle::mainBundle();
  fnd::Value info = bundle ? bundle->infoDictionary() : fnd::Value();
  const std::string* get_Info = info["CFBundleGetInfoString"].string();
  if (!get_Info) return "Unknown";
  std::string text = *get_Info;
  // "1.2, Some Text" becomes "1.2"; without a comma, find returns npos and substr keeps the whole
  // text.
  if (!info.contains("NSHumanReadableCopyright")) text = text.substr(0, text.find(','));
  return text;
}

void Log_File_Header::Create_Log_File_Header(const std::string& logOSData) {
  Create_Log_File_Header(logOSData, fnd::Date::now());
}

void Log_File_Header::Create_Log_File_Header(const std::string& logOSData, const fnd::Date& now) {
  auto bundle = fnd::Bundle::mainBundle();
  fnd::Value info = bundle ? bundle->infoDictionary() : fnd::Value();
  // The process is named as the single-instance check names it: start time (high), process id (low).
  std::string text = sal::DetectDuplicates::This_Process_Text();
  // strtoull reads the leading digits and stops at the first other character.
  unsigned long long high = std::strtoull(text.c_str(), nullptr, 10);
  unsigned long long low = static_cast<unsigned long long>(::getpid());
  // A high part of 2 and a process id of 5 give 8589934597, printed with the hexadecimal form
  // 0x0000000200000005.
  unsigned long long serial = (high << 32) | low;

  std::string h;
  h += "-Application Started-\n";
  h += "System Time (UTC): " + fnd::dateDescription(now, fnd::TimeZone::gmt()) + "\n";
  h += "Local Time: " + fnd::dateDescription(now, fnd::TimeZone::local()) + "\n";
  h += "Process Creation Time: NEED PROCESS CREATION TIME\n";
  h += fmt::format("Process Id: {}(0x{:08x}{:08x})\n", serial, static_cast<unsigned>(high & 0xFFFFFFFFu),
                   static_cast<unsigned>(low & 0xFFFFFFFFu));
  h += "Process Name: " + (bundle ? bundle->bundlePath() : std::string()) + "\n";
  h += "Version: " + Version_Text() + "\n";
  h += "Diagnostics Version: " + info["Bundle_Internal_Version"].toString() + "\n";
  h += "OS " + Os_Version_Text() + "\n";
  h += "User Account: " + Login_Name() +
       (had_Admin_Privileges_At_Launch ? " / is a Local Admin: YES" : " / is a Local Admin: NO") + "\n";
  h += fmt::format("Number Of Processors: {}\n", countProcessors());
  h += "More OS " + logOSData + "\n";
  h += "DEBUG WARNING: This version has k_BUILD_LETTING_GPS_BAD_DATA_SCREEN_RENDER activated\n";
  mLogFileHeader = std::move(h);
}

const std::string& Log_File_Header::Get_Log_File_Header(const std::string& logOSData) {
  // Only the call that builds the block uses logOSData; later calls get the kept text whatever
  // they pass.
  if (mLogFileHeader.empty()) Create_Log_File_Header(logOSData);
  return mLogFileHeader;
}

}  // namespace app
