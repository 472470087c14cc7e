/*
 * Starts a child process with its standard output in a temporary file and follows it through the
 * caller's record, which carries the whole state from call to call. A launch fills the record,
 * repeated polls notice the end and store the status, and the output file is then deleted on
 * request. Terminating finishes through the same poll, so a process that was stopped leaves the
 * record as one that ended by itself.
 */
#include "app_services/Commandline_Task_Runner.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "controller_api/Controller_Services.h"
#include "foundation/Files.h"
#include "foundation/Task.h"

namespace app {

namespace {

std::string Temporary_Folder() {
  const char* tmp = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset. Trailing slashes go, so "/var/tmp//" gives "/var/tmp", but a
  // lone "/" stays.
  std::string folder = tmp && *tmp ? tmp : "/tmp";
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

// Resetting the handle to -1 makes a second call harmless. Closing the old number again could hit
// an unrelated file that has been given it since.
void Close_Handle(Commandline_Task_Record* record) {
  if (record->temp_File_Handle >= 0) ::close(record->temp_File_Handle);
  record->temp_File_Handle = -1;
}

}  // namespace

bool Commandline_Task_Runner::Launch_Commandline_Task(Commandline_Task_Record* record, const std::string& executable_Path,
                                                      const std::optional<std::string> (&arguments)[7],
                                                      bool spawn_Definitely_Has_Mac_Gui) {
  if (!record || executable_Path.empty()) return false;
  // A new launch starts from a clean record.
  record->executable_Task.reset();
  // This has to come before the fields below are cleared, because the flag and the path in the
  // record tell which old file to unlink. When the unlink fails the handle stays open, so it is
  // closed separately.
  Delete_Temp_Task_Outputfile(record);
  Close_Handle(record);
  record->termination_Status = -1;
  record->is_Executable_Launched = false;
  record->is_Executable_Running = false;
  record->executable_Serial_Number = 0;
  record->needs_Temp_File_Delete = false;
  record->temp_File_Location.clear();

  std::string pattern = Temporary_Folder() + "/airdeck_task_XXXXXX";
  // mkostemp writes the chosen name over the X's, so it needs a writable buffer with a closing
  // zero. O_CLOEXEC keeps this descriptor from leaking into programs started by exec.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) {
    record->needs_Temp_File_Delete = true;
    record->temp_File_Location = name.data();
    record->temp_File_Handle = fd;
  } else {
    // The launch still goes ahead without a file; the child's output is then not redirected and
    // temp_File_Location stays empty.
    Controller_Log("CCS XML : Error!  : could NOT CREATE new temporary file! name = " + pattern);
  }

  std::vector<std::string> argv;
  // Later arguments move up into the gaps: "-a", an empty one and "b" reach the program as two
  // arguments.
  for (const auto& argument : arguments)
    if (argument && !argument->empty()) argv.push_back(*argument);
  auto task = fnd::Task::create();
  task->setLaunchPath(executable_Path);
  task->setArguments(argv);
  if (record->temp_File_Handle >= 0) task->setStandardOutput(fnd::Task::Io::descriptor(record->temp_File_Handle));
  const fnd::Status status = task->launch();
  const bool started = status.ok;
  if (started) {
    record->executable_Task = task;
    record->is_Executable_Launched = true;
    record->is_Executable_Running = true;
    record->executable_Serial_Number = task->processIdentifier();
    Controller_Log("CCS XML (1) : Launched install sub task");
    // A desktop program's windows come to the front through the window manager, which raises a new
    // program's first window itself; nothing is handed to the controller.
    if (spawn_Definitely_Has_Mac_Gui) Controller_Log("note : Set_Deferred_Front_Process_Elevation not needed");
  } else {
    // Nothing will write the output file: it goes now, not with the record's next launch.
    Close_Handle(record);
    Delete_Temp_Task_Outputfile(record);
    Controller_Log("Failed to launch application using path of = " + executable_Path);
    Controller_Log("note : Set_Deferred_Front_Process_Elevation not needed");
  }
  Controller_Log("Launch_Commandline_Task : exiting");
  return started;
}

bool Commandline_Task_Runner::Is_Task_Still_Launched(Commandline_Task_Record* record) {
  if (!record || !record->is_Executable_Launched) return false;
  // The poll that saw the end dropped the task, so a launched record without one is a run whose
  // end the caller has not dealt with yet.
  if (!record->executable_Task) return true;
  if (record->executable_Task->isRunning()) return true;
  // The status has to be read before the task is dropped below, as it is taken from the task.
  record->termination_Status = record->executable_Task->terminationStatus();
  record->is_Executable_Running = false;
  record->executable_Task.reset();
  record->executable_Serial_Number = 0;
  Close_Handle(record);
  return false;
}

void Commandline_Task_Runner::Delete_Temp_Task_Outputfile(Commandline_Task_Record* record) {
  if (!record) return;
  if (record->needs_Temp_File_Delete && !record->temp_File_Location.empty()) {
    // A file that is already gone counts as deleted. After another error the flag and the path
    // stay, so a later call can try again.
    if (::unlink(record->temp_File_Location.c_str()) == 0 || errno == ENOENT) {
      record->needs_Temp_File_Delete = false;
    } else {
      Controller_Log("CCS XML : Error!  : could NOT DELETE our created output file! (busy still?) file = " +
                          record->temp_File_Location);
    }
  } else {
    record->needs_Temp_File_Delete = false;
  }
  if (!record->needs_Temp_File_Delete) {
    record->temp_File_Location.clear();
    // While a task is still held, its output handle stays open and the poll that sees the end
    // closes it.
    if (!record->executable_Task) Close_Handle(record);
  }
}

bool Commandline_Task_Runner::Terminate_Commandline_Task(Commandline_Task_Record* record, double grace_Seconds) {
  if (!record || !record->executable_Task || !record->executable_Task->isRunning()) return false;
  const pid_t pid = record->executable_Task->processIdentifier();
  record->executable_Task->terminate();
  // The steady clock keeps the grace period right when the system time is changed. With a grace of
  // 0, a child that is still running goes straight to SIGKILL.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(grace_Seconds);
  while (record->executable_Task->isRunning() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (record->executable_Task->isRunning()) {
    ::kill(pid, SIGKILL);
    record->executable_Task->waitUntilExit();
  }
  // Called for its effects: it stores the status, drops the task and closes the handle. The output
  // file and is_Executable_Launched are left for the caller.
  Is_Task_Still_Launched(record);
  return true;
}

}  // namespace app
