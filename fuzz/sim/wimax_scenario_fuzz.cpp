// The simulated world's scenario file, WiMAX part: the property list is read as the world reads
// AIRDECK_SCENARIO (`fnd::plist::parse`), its "WiMAX" dictionary applied to a simulated network
// (`applyWiMAXScenario`: base stations, their changes over time and CID logs, traffic counters,
// status answers), and the network's stations then read at several times.
//
// Input: the scenario property list (XML or binary).
#include <cstddef>
#include <cstdint>

#include "foundation/PropertyList.h"
#include "sim/wimaxapi/SimulatedChip.h"
#include "sim/wimaxapi/SimulatedNetwork.h"
#include "sim/wimaxapi/WiMAX_Scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fnd::Value scenario;
  if (!fnd::plist::parse(fnd::Bytes(data, data + size), scenario)) return 0;
  auto network = sim::wimax::SimulatedNetwork::install(sim::wimax::SimulatedChip::instance());
  (void)sim::wimax::applyWiMAXScenario(scenario["WiMAX"], *network);
  for (const auto& station : network->baseStations())
    for (double t : {0.0, 0.5, 30.0, 1e9, -1.0}) (void)sim::wimax::SimulatedNetwork::valuesAt(station, t);
  (void)network->traffic();
  return 0;
}
