/*
 * Turns the property-list section into calls on the simulated network. Stations and their signal
 * changes are gathered first and handed over as one list; the traffic counters, statuses, sync
 * switch and log follow. Malformed stations and changes are left out and named in the returned
 * list, while the rest still applies.
 */
#include "sim/wimaxapi/WiMAX_Scenario.h"

#include <cctype>

namespace sim::wimax {

namespace {

bool parseBSID(const std::string& text, uint8_t out[6]) {
  if (text.size() != 12) return false;
  for (size_t i = 0; i < 6; ++i) {
    const char h = text[2 * i], l = text[2 * i + 1];
    // Testing both digits first keeps std::stoi from throwing on junk or accepting a sign, as in
    // "+1".
    if (!std::isxdigit(static_cast<unsigned char>(h)) || !std::isxdigit(static_cast<unsigned char>(l))) return false;
    out[i] = static_cast<uint8_t>(std::stoi(text.substr(2 * i, 2), nullptr, 16));
  }
  return true;
}

uint32_t u32(const fnd::Value& v, uint32_t fallback = 0) {
  return v.isNumber() ? static_cast<uint32_t>(v.toInteger()) : fallback;
}

int32_t s32(const fnd::Value& v, int32_t fallback = 0) {
  return v.isNumber() ? static_cast<int32_t>(v.toInteger()) : fallback;
}

}  // namespace

std::vector<std::string> applyWiMAXScenario(const fnd::Value& section, SimulatedNetwork& network) {
  std::vector<std::string> skipped;
  if (!section.isDictionary()) {
    if (!section.isNull()) skipped.push_back("WiMAX: not a dictionary");
    return skipped;
  }
  std::vector<SimBaseStation> stations;
  const fnd::Value& list = section["BaseStations"];
  for (size_t i = 0; i < list.size(); ++i) {
    const fnd::Value& entry = list[i];
    SimBaseStation s;
    // A BSID that fails halfway leaves s.bsid partly filled, but s is dropped with the entry.
    if (!entry.isDictionary() || !parseBSID(entry["BSID"].toString(), s.bsid) || !entry["Frequency"].isNumber()) {
      skipped.push_back("BaseStations[" + std::to_string(i) + "]: needs BSID (12 hex digits) and Frequency");
      continue;
    }
    s.preamble = u32(entry["Preamble"]);
    s.frequency = u32(entry["Frequency"]);
    s.bandwidth = u32(entry["Bandwidth"], 10000);
    s.rssi = s32(entry["RSSI"], -70);
    s.cinr = s32(entry["CINR"], 20);
    const fnd::Value& changes = entry["Changes"];
    for (size_t c = 0; c < changes.size(); ++c) {
      const fnd::Value& step = changes[c];
      if (!step["At"].isNumber()) {
        skipped.push_back("BaseStations[" + std::to_string(i) + "].Changes[" + std::to_string(c) + "]: needs At");
        continue;
      }
      // A reading missing from a step falls back to the station's base value, not to the step
      // before. With a base of -70 and 20, the steps {At 4, RSSI -80} and {At 8, CINR 9} become
      // (4, -80, 20) and (8, -70, 9).
      s.changes.push_back({step["At"].toReal(), s32(step["RSSI"], s.rssi), s32(step["CINR"], s.cinr)});
    }
    if (const fnd::Bytes* log = entry["CIDLog"].data()) s.cidLog = *log;
    stations.push_back(s);
  }
  // Runs even with an empty list, unlike the traffic below, which is passed on only when its
  // dictionary is there. A counter missing from that dictionary is passed on as 0.
  network.setBaseStations(std::move(stations));

  const fnd::Value& t = section["Traffic"];
  if (t.isDictionary()) {
    SimTraffic traffic;
    traffic.framesReceived = u32(t["FramesReceived"]);
    traffic.framesInError = u32(t["FramesInError"]);
    traffic.controlPacketsFromHost = u32(t["ControlPacketsFromHost"]);
    traffic.controlPacketsToHost = u32(t["ControlPacketsToHost"]);
    traffic.managementPacketsTransmitted = u32(t["ManagementPacketsTransmitted"]);
    traffic.managementPacketsReceived = u32(t["ManagementPacketsReceived"]);
    traffic.bytesFromHost = u32(t["BytesFromHost"]);
    traffic.bytesToHost = u32(t["BytesToHost"]);
    traffic.bytesFromHostPerSecond = u32(t["BytesFromHostPerSecond"]);
    traffic.bytesToHostPerSecond = u32(t["BytesToHostPerSecond"]);
    traffic.downlinkRate = u32(t["DownlinkRate"]);
    traffic.uplinkRate = u32(t["UplinkRate"]);
    // Read as signed, so that a negative power such as -5 keeps its value in 8 bits.
    traffic.txPower = static_cast<int8_t>(s32(t["TxPower"]));
    network.setTraffic(traffic);
  }
  // Without a number the setter is not called, and the network keeps the status it had.
  if (section["ShutdownStatus"].isNumber()) network.setShutdownStatus(u32(section["ShutdownStatus"]));
  if (section["StatisticsResetStatus"].isNumber())
    network.setStatisticsResetStatus(u32(section["StatisticsResetStatus"]));
  network.setSyncRefused(section["SyncRefused"].toBool());
  if (const fnd::Bytes* log = section["CIDLog"].data()) network.setCIDLog(*log);
  return skipped;
}

}  // namespace sim::wimax
