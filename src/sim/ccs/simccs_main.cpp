// simccs: the simulated configuration server on its own, for trying the update road by hand.
//   simccs <scenario.plist> [<folder>]
// serves the scenario's "Update Server" section on a free 127.0.0.1 port with the authority kept in
// <folder> (default: <AIRDECK_ROOT>/var/lib/airdeck/SimulatedCCS), prints the CCS base URL and the
// CA file (then the analytics collector's URL), and runs until it is interrupted.
//   simccs --world
// is the world's server of the program that starts it (Simulated_CCS_Server_Process.h, which
// describes what it says on its standard output and reads on its standard input): the scenario
// named by AIRDECK_SCENARIO, with the world's analytics collector. It runs until its standard
// input ends (the program is gone) or it is interrupted.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/PropertyList.h"
#include "platform/Paths.h"
#include "sim/analytics/Simulated_Analytics_Collector.h"
#include "sim/ccs/Simulated_CCS_Server.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void On_Signal(int) { g_stop = 1; }

// One line to the program; false when a value would not stay on its line.
bool Say(const char* key, const std::string& value) {
  if (value.find('\n') != std::string::npos) return false;
  std::printf("%s %s\n", key, value.c_str());
  return true;
}

int World_Server() {
  // Interrupted reads end the loop below: the handlers do not restart them.
  struct sigaction action {};
  action.sa_handler = On_Signal;
  sigemptyset(&action.sa_mask);
  for (int signal_Number : {SIGINT, SIGTERM}) ::sigaction(signal_Number, &action, nullptr);
  std::vector<std::string> problems;
  auto server = sim::ccs::Simulated_CCS_Server::Start_From_Environment(&problems);
  // A problem's text may carry a tool's several lines of output: said on one line.
  for (std::string problem : problems) {
    std::replace(problem.begin(), problem.end(), '\n', ' ');
    Say("problem", problem);
  }
  bool said = server && Say("host", server->Host()) && Say("url", server->CCS_Base_URL()) &&
              Say("ca", server->Authority().caPath()) &&
              Say("keyring", server->Update_Signer().folder.empty() ? std::string() : server->Update_Signer().keyringPath());
  if (server && !said) Say("problem", "a path of the server's folder does not fit on one line");
  std::printf(said ? "ready\n" : "none\n");
  std::fflush(stdout);
  if (!said) return 0;
  std::string pending;
  char buffer[256];
  while (!g_stop) {
    const ssize_t n = ::read(0, buffer, sizeof buffer);
    if (n == 0) break;  // the program is gone
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    pending.append(buffer, static_cast<std::size_t>(n));
    for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
      if (pending.compare(0, end, "requests") == 0) {
        std::printf("requests %zu\n", server->Requests().size());
        std::fflush(stdout);
      }
    }
  }
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--world") == 0) return World_Server();
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: simccs <scenario.plist> [<folder>] | simccs --world\n");
    return 2;
  }
  fnd::Value scenario;
  if (!fnd::plist::readFile(argv[1], scenario)) {
    std::fprintf(stderr, "simccs: cannot read %s\n", argv[1]);
    return 1;
  }
  std::vector<std::string> problems;
  sim::ccs::CCS_Server_Scenario section = sim::ccs::CCS_Server_Scenario::From_Section(
      scenario["Update Server"], &problems, std::filesystem::absolute(std::filesystem::path(argv[1])).parent_path().string());
  for (const std::string& problem : problems) std::fprintf(stderr, "simccs: %s\n", problem.c_str());
  const std::string folder = argc == 3 ? argv[2] : platform::Paths::root() + "/var/lib/airdeck/SimulatedCCS";
  std::string error;
  auto server = sim::ccs::Simulated_CCS_Server::Start(std::move(section), folder, &error);
  if (!server) {
    std::fprintf(stderr, "simccs: %s\n", error.c_str());
    return 1;
  }
  std::printf("%s\n%s\n", server->CCS_Base_URL().c_str(), server->Authority().caPath().c_str());
  // The world's analytics collector, with the same authority, when its port is free.
  auto collector = sim::analytics::Simulated_Analytics_Collector::Start(
      folder, sim::analytics::Simulated_Analytics_Collector::kWorld_Port, &error);
  if (collector) std::printf("%s\n", collector->Events_URL().c_str());
  else std::fprintf(stderr, "simccs: analytics collector: %s\n", error.c_str());
  std::fflush(stdout);
  std::signal(SIGINT, On_Signal);
  std::signal(SIGTERM, On_Signal);
  while (!g_stop) ::pause();
  return 0;
}
