/*
 * Serves the helper tool's commands over one local server until it stops. Command and handler
 * tables are merged into the server's list, then the server is opened, published through a global
 * pointer and run. SIGTERM and SIGINT reach it through that pointer.
 */
#include "privhelper/BASHelperToolMain.h"

#include <csignal>
#include <cstdio>
#include <vector>

#include "foundation/Syslog.h"
#include "privhelper/DoCreateService.h"

namespace privhelper {
namespace {

std::int32_t doCreateServiceProc(const platform::helper::PeerCredentials& peer, const fnd::Value& request,
                                 fnd::Value& response) {
  return DoCreateService(peer, request, response);
}

platform::helper::Server* gServer = nullptr;

extern "C" void onTerminate(int) {
  if (gServer) gServer->stop();
}

}  // namespace

const BASCommandProc kBASAuthorizationCommandProcs[] = {doCreateServiceProc, nullptr};

int BASHelperToolMain(const BASCommandSpec* commands, const BASCommandProc* procs,
                      platform::helper::Server::Options options, bool announce) {
  std::vector<platform::helper::Server::Command> served;
  // Entries pair up by index and the shorter table ends the list, so a command without a handler
  // is not served.
  for (size_t i = 0; commands[i].commandName && procs[i]; ++i)
    served.push_back({commands[i].commandName, commands[i].rightName ? commands[i].rightName : "", procs[i]});
  platform::helper::Server server(options, served);
  fnd::Status st = server.open();
  if (!st) {
    fnd::syslog::error("privhelper cannot listen: " + st.message);
    std::fprintf(stderr, "privhelper: %s\n", st.message.c_str());
    return 1;
  }
  // Set before the handlers go in and cleared after the old ones return, so onTerminate cannot
  // reach a destroyed server.
  gServer = &server;
  struct sigaction sa {};
  sa.sa_handler = onTerminate;
  struct sigaction oldTerm {}, oldInt {};
  ::sigaction(SIGTERM, &sa, &oldTerm);
  ::sigaction(SIGINT, &sa, &oldInt);
  ::signal(SIGPIPE, SIG_IGN);
  if (announce) {
    std::printf("privhelper: listening on %s\n", options.socketPath.c_str());
    // run() blocks, and a piped stdout would hold the line back.
    std::fflush(stdout);
  }
  server.run();
  ::sigaction(SIGTERM, &oldTerm, nullptr);
  ::sigaction(SIGINT, &oldInt, nullptr);
  gServer = nullptr;
  return 0;
}

}  // namespace privhelper
