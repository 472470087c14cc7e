#pragma once
// The check that the application does not run twice for one user of one installation. Two signs:
// a marker file in the machine-wide application folder naming the process that wrote it (a process
// of another user counts as none), and a name registered by the first copy: "<executable name>
// <installation identifier>" (its last 63 characters), held as a Unix socket in the abstract
// namespace under a prefix naming this user and the run root, which no network peer can reach and
// which the system releases when the holder ends. A marker left by a copy that ended uncleanly
// names no process, and the name is free again.
//
// A process is named by "<high>:<low>": the low word is its process id, the high word its start
// time in clock ticks since boot (low 32 bits), so a reused process id does not pass for the old
// process.

#include <optional>
#include <string>

namespace sal {

class DetectDuplicates {
 public:
  // True when another copy of the application runs; false otherwise, with the marker written for
  // this process.
  static bool isAlreadyRunning();

  // --- parts, open for tests ---
  // This process's "<high>:<low>" text.
  static std::string This_Process_Text();
  // The text of process `pid`, or nullopt when it does not exist.
  static std::optional<std::string> Process_Text(long pid);
  // The short name of process `pid` ("comm"), or nullopt.
  static std::optional<std::string> Process_Name(long pid);
  // The marker's path, or nullopt when the bundle lacks the names it is built from.
  static std::optional<std::string> Marker_Path();
  // "<executable> <identifier>", cut to its last 63 characters.
  static std::string Port_Name();
  // Registers `name`; false when another process holds it. The registration lasts for the life of
  // the process.
  static bool Register_Port_Name(const std::string& name);
  // What every port name of this user and machine-wide root begins with in the abstract namespace
  // (copies on other roots are other installations and hold other names).
  static std::string Port_Name_Prefix();
};

}  // namespace sal
