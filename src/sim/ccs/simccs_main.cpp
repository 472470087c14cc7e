// simccs: the simulated configuration server on its own, for trying the update road by hand.
//   simccs <scenario.plist> [<folder>]
// serves the scenario's "Update Server" section on a free 127.0.0.1 port with the authority kept in
// <folder> (default: <AIRDECK_ROOT>/var/lib/airdeck/SimulatedCCS), prints the CCS base URL and the
// CA file (then the analytics collector's URL), and runs until it is interrupted.
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "foundation/PropertyList.h"
#include "platform/Paths.h"
#include "sim/analytics/Simulated_Analytics_Collector.h"
#include "sim/ccs/Simulated_CCS_Server.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void On_Signal(int) { g_stop = 1; }
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: simccs <scenario.plist> [<folder>]\n");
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
