#pragma once
// Commandline_Task_Runner: starts a program without waiting for it, with an argument vector (never
// a shell), its standard output in a private temporary file (made with mkstemp, mode 0600, a new
// unpredictable name for every launch), and answers on each poll whether the program still runs.
// The state of a run lives in the caller's Commandline_Task_Record. The runner never kills a
// program on its own; a caller that gives up on one, or goes away while it runs, ends it with
// Terminate_Commandline_Task, which also collects it, so no zombie is left.
//
// Main thread only; launching returns at once and the end is noticed only by polling.

#include <optional>
#include <string>

#include "app_services/Commandline_Task_Record.h"

namespace app {

class Commandline_Task_Runner {
 public:
  // `Launch_Commandline_Task:executable_Path:optional_Argument_1:...:spawn_Definitely_Has_Mac_Gui:`:
  // the absolute path of the program and up to seven arguments (missing and empty ones left out);
  // true when the process was started.
  static bool Launch_Commandline_Task(Commandline_Task_Record* record, const std::string& executable_Path,
                                      const std::optional<std::string> (&arguments)[7], bool spawn_Definitely_Has_Mac_Gui);
  // `Is_Task_Still_Launched:`: true while the process runs, and after its end until the caller
  // resets `is_Executable_Launched`; false on the poll that sees the end (which stores the exit
  // status, or the signal number for a process a signal ended), and for a record never launched.
  static bool Is_Task_Still_Launched(Commandline_Task_Record* record);
  // `Delete_Temp_Task_Outputfile:`
  static void Delete_Temp_Task_Outputfile(Commandline_Task_Record* record);
  // Ends a running process: SIGTERM, and SIGKILL when it has not ended within `grace_Seconds`;
  // the process is collected before this returns. True when a running process was ended.
  static bool Terminate_Commandline_Task(Commandline_Task_Record* record, double grace_Seconds = 2.0);
};

}  // namespace app
