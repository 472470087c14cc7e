#pragma once
// The simulated configuration server for the update client's tests: a scenario that offers every
// service, a server on a free 127.0.0.1 port below the test's private root, and a client that asks
// it over HTTPS trusting only the simulated world's authority.

#include <httplib.h>

#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/Paths.h"
#include "sim/ccs/Simulated_CCS_Server.h"

namespace update_test {

inline sim::ccs::CCS_Server_Scenario Every_Service_Scenario() {
  sim::ccs::CCS_Server_Scenario scenario;
  scenario.dbid = "4711";
  scenario.vendor_Numeric_Id = "42";
  scenario.last_Update = "2026-01-05 10:00:00.000";
  for (const char* id : {"LoginReport", "FeatureManager", "APNSettings", "WIMAX", "DialingRule", "PrefNets", "Driver",
                         "Applications", "GeneralUpdates", "Software", "Firmware", "TWData", "VoIP", "PRL"}) {
    sim::ccs::CCS_Service service;
    service.id = id;
    service.last_Update = "2026-01-04 09:00:00.000";
    sim::ccs::CCS_Offer offer;
    offer.name = std::string(id) + ".bin";
    offer.payload = fnd::bytesOf(std::string("payload of ") + id);
    offer.description = std::string("The ") + id + " update";
    offer.last_Update = "2026-01-03 08:00:00.000";
    service.offers.push_back(offer);
    scenario.services.push_back(service);
  }
  return scenario;
}

inline std::unique_ptr<sim::ccs::Simulated_CCS_Server> Start_Test_Server(
    sim::ccs::CCS_Server_Scenario scenario = Every_Service_Scenario()) {
  std::string error;
  auto server = sim::ccs::Simulated_CCS_Server::Start(std::move(scenario), platform::Paths::root() + "/SimulatedCCS", &error);
  EXPECT_TRUE(server) << error;
  return server;
}

struct Fetched {
  int status = 0;
  std::string body;
};

// GET of an https URL on the server, verifying its certificate against the world's authority.
inline std::optional<Fetched> Fetch(const sim::ccs::Simulated_CCS_Server& server, const std::string& url) {
  const std::string prefix = "https://" + server.Host();
  if (url.rfind(prefix, 0) != 0) return std::nullopt;
  httplib::SSLClient client("127.0.0.1", server.Port());
  client.set_ca_cert_path(server.Authority().caPath().c_str());
  client.enable_server_certificate_verification(true);
  client.set_read_timeout(10, 0);
  httplib::Result result = client.Get(url.substr(prefix.size()).c_str());
  if (!result) return std::nullopt;
  return Fetched{result->status, result->body};
}

}  // namespace update_test
