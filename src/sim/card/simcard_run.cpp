// Runs a simulated card until interrupted and prints the paths of its diagnostic and GPS ports.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "sim/card/Sim_Card.h"

namespace {
// The handler may do little more than set a flag of this type; main's loop polls it every 100 ms,
// so shutdown follows a signal within about that time.
volatile std::sig_atomic_t g_stop = 0;
void on_signal(int) { g_stop = 1; }
}  // namespace

int main(int argc, char** argv) {
  sim::Sim_Card card;
  // Options come in pairs, so a last option without a value is ignored.
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--model") == 0) {
      int m = std::atoi(argv[i + 1]);
      // Narrowed to eight bits: 256 becomes 0, as does text without a number.
      card.script([m](sim::Card_State& s) { s.model = static_cast<uint8_t>(m); });
    } else if (std::strcmp(argv[i], "--firmware") == 0) {
      int f = std::atoi(argv[i + 1]);
      card.script([f](sim::Card_State& s) { s.firmware = static_cast<uint16_t>(f); });
    } else if (std::strcmp(argv[i], "--name") == 0) {
      std::string n = argv[i + 1];
      card.script([n](sim::Card_State& s) { s.model_name = n; });
    }
  }
  std::signal(SIGINT, on_signal);
  std::signal(SIGTERM, on_signal);
  std::printf("%s\n%s\n", card.device_path().c_str(), card.gps_path().c_str());
  // Into a pipe, stdout is buffered, and a waiting reader would not see the paths while the card
  // runs.
  std::fflush(stdout);
  while (!g_stop) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return 0;
}
