// The simulated world's scenario file, Sierra card part: the simulated card reads the file's
// "Sierra Card" dictionary (`SimulatedSierraCard::loadScenario`, over libplist): identity texts,
// numbers, Mobile IP profiles and the GPS fix.
//
// Input: the scenario property list (XML or binary).
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "FuzzSupport.h"
#include "sim/swimac/SimulatedSierraCard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = fuzzsupport::scratchFolder() + "/scenario.plist";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  auto& card = sim::swimac::SimulatedSierraCard::instance();
  card.reset();
  (void)card.loadScenario(path);
  (void)card.state();
  return 0;
}
