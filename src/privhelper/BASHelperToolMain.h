#pragma once
// The helper tool's main loop and its handler table. The handlers stand in the order of the
// command table (kBASAuthorizationCommandSet), and the list ends with a null entry.

#include <cstdint>

#include "foundation/Value.h"
#include "platform/HelperChannel.h"
#include "privhelper/CommandSet.h"

namespace privhelper {

using BASCommandProc = std::int32_t (*)(const platform::helper::PeerCredentials& peer, const fnd::Value& request,
                                        fnd::Value& response);

// DoCreateService, then the null entry.
extern const BASCommandProc kBASAuthorizationCommandProcs[];

// Serves the commands of the two tables, several connections at a time, until the server has
// been idle for its idle time-out or SIGTERM/SIGINT arrives. Each command is guarded by its right.
// Answers the process's exit status (1 when the socket cannot be opened). `announce`: print
// "privhelper: listening on <path>" once the socket listens (foreground runs).
int BASHelperToolMain(const BASCommandSpec* commands, const BASCommandProc* procs,
                      platform::helper::Server::Options options, bool announce = false);

}  // namespace privhelper
