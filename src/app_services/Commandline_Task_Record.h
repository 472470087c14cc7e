#pragma once
// One child process started by the command-line task runner (Commandline_Task_Runner.h),
// embedded in and owned by the caller (the installers, the drawer's monitored launches, the full
// update). The runner never frees the record; the caller reads the output file after the end, then
// asks the runner to delete it and sets `is_Executable_Launched` back to false.

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>

namespace fnd {
class Task;
}

namespace app {

struct Commandline_Task_Record {
  bool is_Executable_Launched = false;  // from a successful launch until the caller has dealt with the end
  bool is_Executable_Running = false;   // from the launch until a poll sees the end
  int termination_Status = 0;           // -1 from the start of a launch; the exit status once the end is seen
  std::string temp_File_Location;       // file that captures the child's standard output
  bool needs_Temp_File_Delete = false;
  int temp_File_Handle = -1;            // the output file, open for writing while the child may write it
  std::shared_ptr<fnd::Task> executable_Task;  // the running child; dropped when its end is seen
  pid_t executable_Serial_Number = 0;   // the child's process id while it runs
};

}  // namespace app
