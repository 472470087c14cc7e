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

// Whether process `pid` is a leftover of this program that it may end: it belongs to this user
// (its real user ID), it runs `executable` (compared with its /proc/<pid>/exe, also when the file
// has been replaced since it started), it was started for the same machine-wide root (the
// AIRDECK_ROOT of its environment, none standing for "/", equals `run_Root`), and its parent is
// this process or no running copy of this program (whose executable is `proc_Root`/self/exe).
// Another user's process, another program of the same name, the service of another root (another
// installation, with an instance of its own) and the child of another running copy are never
// leftovers; nor is a process whose environment cannot be read.
bool Is_Own_Leftover(pid_t pid, const std::string& executable, const std::string& run_Root,
                     const std::string& proc_Root = "/proc");

}  // namespace application
