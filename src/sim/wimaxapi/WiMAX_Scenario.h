#pragma once
// The WiMAX part of the simulated device world's scenario (a property list) applied to the
// simulated network. The section is the scenario's "WiMAX" dictionary:
//
//   BaseStations        array of dictionaries, one per station:
//     BSID              12 hex digits (6 bytes; the first three are the NAP ID)
//     Preamble          integer
//     Frequency         centre frequency in kHz
//     Bandwidth         kHz (default 10000)
//     RSSI, CINR        dBm and dB at time 0
//     Changes           array of {At (seconds of network time), RSSI, CINR}
//     CIDLog            data: the CID log reported while tracking on this station
//   Traffic             dictionary of the statistics counters: FramesReceived, FramesInError,
//                       ControlPacketsFromHost, ControlPacketsToHost, ManagementPacketsTransmitted,
//                       ManagementPacketsReceived, BytesFromHost, BytesToHost, DownlinkRate,
//                       UplinkRate, TxPower; and the link's traffic while synced, in bytes a
//                       second: BytesFromHostPerSecond (up), BytesToHostPerSecond (down)
//   ShutdownStatus      integer answered to the shutdown-mode request (0: in shutdown mode)
//   StatisticsResetStatus  integer answered to the statistics reset
//   SyncRefused         boolean: every sync request fails
//   CIDLog              data: the network's CID log
//
// Malformed entries are skipped; the answer lists what was skipped, one line each.

#include <string>
#include <vector>

#include "foundation/Value.h"
#include "sim/wimaxapi/SimulatedNetwork.h"

namespace sim::wimax {

std::vector<std::string> applyWiMAXScenario(const fnd::Value& section, SimulatedNetwork& network);

}  // namespace sim::wimax
