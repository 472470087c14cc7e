#pragma once
// One child process started by the update manager's task runner, embedded in and owned by the
// caller (the installers, the drawer's monitored launches, the full update).

#include <memory>
#include <string>

namespace fnd {
class Task;
}

namespace update_client {

struct Commandline_Task_Record {
  bool is_Executable_Launched = false;  // set while the child runs
  int termination_Status = 0;           // exit status of the finished child, 0 success
  std::string temp_File_Location;       // file that captured the child's standard output
  bool needs_Temp_File_Delete = false;
  int temp_File_Handle = -1;
  std::shared_ptr<fnd::Task> task;      // the running child
};

}  // namespace update_client
