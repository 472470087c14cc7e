#pragma once
// Writes the permanent event log as connections of simulated modems leave it: a Start record when
// a connection comes up, an End record with its duration and byte counts when it goes down, and an
// Error record for a failed connect, each with the keys and value forms the controller writes.
// Remembers what it wrote, so tests compare the event history with the connections themselves.

#include <fmt/format.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "foundation/DateFormat.h"
#include "settings_and_logs/Flushing_Text_Logs.h"

namespace sal_test {

class Simulated_Connections {
 public:
  explicit Simulated_Connections(sal::Event_Text_Logs& log) : log_(log) {}

  // One connection of `seconds` at `start` ("CDMA Devices" or "WiMAX").
  void connection(const std::string& technology, fnd::Date start, long seconds, std::uint64_t sent,
                  std::uint64_t received, const std::string& profile = "Home", const std::string& carrier = "ACME") {
    write("Start", "Connected to profile-" + profile + ", Connected to Carrier-" + carrier, technology, start, 0, 0, 0);
    write("End", "", technology, start.adding(static_cast<double>(seconds)), seconds, sent, received);
    sessions += 1;
    this->seconds += seconds;
    bytes += static_cast<float>(sent) + static_cast<float>(received);
  }
  // A connect that failed with `code`.
  void failure(const std::string& technology, fnd::Date at, int code) {
    write("Error", fmt::format("Connection Error: {}", code), technology, at, 0, 0, 0);
  }

  // What was written.
  struct Record {
    std::string type, technology;
    fnd::Date when;
  };
  std::vector<Record> records;
  long sessions = 0;
  long seconds = 0;
  float bytes = 0.0f;

 private:
  void write(const std::string& type, const std::string& description, const std::string& technology, fnd::Date when,
             long seconds, std::uint64_t sent, std::uint64_t received) {
    std::vector<std::pair<std::string, std::string>> r;
    r.emplace_back("messageType", type);
    r.emplace_back("eventtype", description);
    if (type == "End") {
      r.emplace_back("roaming", "Home");
      r.emplace_back("eri", "1");
      r.emplace_back("sid", "4139");
      r.emplace_back("duration", fmt::format("{:.2f}", static_cast<double>(seconds)));
      r.emplace_back("txbytes", fmt::format("{}", sent));
      r.emplace_back("rxbytes", fmt::format("{}", received));
    } else {
      r.emplace_back("duration", "0");
      r.emplace_back("txbytes", "0");
      r.emplace_back("rxbytes", "0");
    }
    r.emplace_back("profile", "Home");
    r.emplace_back("technology", technology);
    r.emplace_back("adapter", technology == "WiMAX" ? "Airdeck 4G Modem" : "Airdeck 3G Modem");
    r.emplace_back("firmware", "1.2.3");
    r.emplace_back("localTimeStamp", fnd::dateDescription(when));
    r.emplace_back("deviceID", "00:11:22:33:44:55");
    r.emplace_back("macaddr", "00:11:22:33:44:55");
    log_.logMessageFromDictionary(&r);
    records.push_back({type, technology, when});
  }

  sal::Event_Text_Logs& log_;
};

}  // namespace sal_test
