// The simulated world's scenario file, network-connection part: the property list is read as the
// simulated dialer reads AIRDECK_SCENARIO, its "Network Connection" dictionary put in force
// (general values and per-service "Services" values, by service ID or name), and a connection of a
// modem service then dialled, left up and hung up on a loop whose manual clock runs through the
// scenario's delays.
//
// Input: the scenario property list (XML or binary).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "foundation/Clock.h"
#include "foundation/Files.h"
#include "foundation/PropertyList.h"
#include "foundation/RunLoop.h"
#include "platform/NetworkConnection.h"
#include "platform/NetworkConnectionSession.h"
#include "platform/NetworkConnectionSimulated.h"
#include "platform/NetworkServiceStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string serviceID = [] {
    fuzzsupport::quietSyslog();
    const std::string root = fuzzsupport::scratchFolder() + "/root";
    (void)fnd::files::createDirectories(root, 0755);
    ::setenv("AIRDECK_ROOT", root.c_str(), 1);
    platform::NetworkConnection::setDefaultBackend(platform::NetworkConnection::Backend::Simulated);
    platform::NetworkServiceStore store;
    std::string id;
    const fnd::Value modem = fnd::Value::dictionaryOf({{"UserDefinedName", "Modem 3G"},
                                                       {"Hardware", "Modem"},
                                                       {"Type", "PPP"},
                                                       {"DeviceName", "ppp-modem0"},
                                                       {"PPP", fnd::Value::dictionaryOf({{"DialOnDemand", 0}})},
                                                       {"IPv4", fnd::Value::dictionaryOf({{"ConfigMethod", "PPP"}})}});
    if (store.newService(modem, id, "fuzz") != 0) {
      std::fprintf(stderr, "connection_scenario: cannot make the modem service: %s\n", store.lastError().c_str());
      std::abort();
    }
    return id;
  }();
  fnd::Value world;
  if (!fnd::plist::parse(fnd::Bytes(data, data + size), world)) return 0;
  fnd::Value section = world["Network Connection"];
  platform::NetworkConnectionSimulated::setScenario(section.isNull() ? fnd::Value::dictionaryOf({}) : section);
  auto clock = fnd::ManualClock::make();
  fnd::RunLoop loop{clock};
  {
    auto connection = platform::NetworkConnection::createWithServiceID(serviceID, [](platform::NetworkConnection&, int) {});
    if (!connection) {
      std::fprintf(stderr, "connection_scenario: no connection for the modem service\n");
      std::abort();
    }
    connection->scheduleWithRunLoop(loop);
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (connection->start()) {
        for (double step : {0.5, 2.0, 10.0, 100.0}) {
          clock->advance(step);
          (void)connection->copyExtendedStatus();
          (void)connection->copyStatistics();
        }
        platform::NetworkConnectionSimulated::dropLine(serviceID);
        connection->stop();
        for (double step : {0.5, 2.0, 1e6}) clock->advance(step);
      }
    }
    connection->unscheduleFromRunLoop();
  }
  platform::NetworkConnectionSession::resetAll();
  platform::NetworkConnectionSimulated::setScenario(fnd::Value());
  return 0;
}
