#pragma once
// `GetAllPIDsForProcessName`: the process IDs of every process whose command name matches `name`
// in its first 16 characters (the kernel's command-name length; longer names compare by their
// first 15 characters as the kernel keeps them). A matching process that is already exiting (a
// zombie) is sent SIGKILL and not counted.
//
// Answers 0 when at least one was found and all fitted; -1 when none was found; -2 for a missing
// name, array, capacity or count; -3 when the process table cannot be read (errno in `error`);
// -5 when the array is full (the IDs found so far are kept).

#include <sys/types.h>

#include <string>

namespace application {

int GetAllPIDsForProcessName(const char* name, pid_t* pid_Array, unsigned capacity, unsigned* count, int* error,
                             const std::string& proc_Root = "/proc");

}  // namespace application
