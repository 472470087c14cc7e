#pragma once
// The simulated world's configuration server: HTTPS (cpp-httplib with OpenSSL) on a free 127.0.0.1
// port, with the certificate of the world's own authority (Simulated_CCS_Authority.h). It answers
//   GET /GetCCS?<query>               the CCS reply: the scenario's services (CCS_Server_Scenario.h)
//   GET /service/<id>?<query>         the service's answer with its offers
//   GET /files/<id>/<name>            an offer's payload (a signed package: the archive holding it
//                                     and its signature)
//   GET /redirect?to=<url>            a 302 redirect to <url> (for clients' redirect policies)
// and records every request it received with its query read back field by field. It can be told to
// fail (HTTP 500), stall (hold the answer until it is told otherwise or stops), answer garbage
// (bytes that are no XML) or drop the connection part-way through the answer. Byte ranges asked
// for are answered with 206 and the part, unless it is told to ignore them. Stopped, and its
// stalled answers released, when the object goes away.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "sim/analytics/Simulated_Analytics_Collector.h"
#include "sim/ccs/CCS_Request_Query.h"
#include "sim/ccs/CCS_Server_Scenario.h"
#include "sim/ccs/Simulated_CCS_Authority.h"
#include "sim/ccs/Simulated_CCS_Update_Signer.h"

namespace httplib {
class SSLServer;
}

namespace sim::ccs {

class Simulated_CCS_Server {
 public:
  struct Received {
    std::string path;
    std::string query;
    std::optional<std::vector<Query_Field>> fields;
    std::string range;  // the request's Range header; empty when it had none
  };

  // Makes the authority in `folder` when needed and starts serving; nullptr with `error` on
  // failure.
  static std::unique_ptr<Simulated_CCS_Server> Start(CCS_Server_Scenario scenario, const std::string& folder,
                                                     std::string* error = nullptr);
  // The server of the scenario named by AIRDECK_SCENARIO, with its authority in
  // <AIRDECK_ROOT>/var/lib/airdeck/SimulatedCCS; nullptr when the variable is unset, the file cannot
  // be read or it has no "Update Server" dictionary (then `problems` stays empty), or when the
  // server cannot start (said in `problems`, with what of the section could not be read).
  // The world's server also hosts the world's analytics collector, with the same authority, on
  // `collector_Port` when that port is free (else a line in `problems`): the world's fixed port
  // (Simulated_Analytics_Collector::kWorld_Port) that the authored analytics settings name, or 0
  // for a free one (a world started beside others on this machine).
  static std::unique_ptr<Simulated_CCS_Server> Start_From_Environment(
      std::vector<std::string>* problems = nullptr,
      std::uint16_t collector_Port = sim::analytics::Simulated_Analytics_Collector::kWorld_Port);
  ~Simulated_CCS_Server();
  Simulated_CCS_Server(const Simulated_CCS_Server&) = delete;
  Simulated_CCS_Server& operator=(const Simulated_CCS_Server&) = delete;

  std::uint16_t Port() const { return port_; }
  // "127.0.0.1:<port>", the host the client's settings name.
  std::string Host() const;
  // "https://127.0.0.1:<port>/GetCCS"
  std::string CCS_Base_URL() const;
  const Simulated_CCS_Authority& Authority() const { return authority_; }
  // The world's update signer (Simulated_CCS_Update_Signer.h); made by the world's server, and by
  // any server whose scenario offers a signed package. Its folder is empty otherwise.
  const Simulated_CCS_Update_Signer& Update_Signer() const { return update_Signer_; }
  // The analytics collector the world's server hosts; nullptr for other servers.
  sim::analytics::Simulated_Analytics_Collector* Analytics_Collector() const { return analytics_collector_.get(); }

  // What to do from now on with requests whose path begins with "/<scope>" (every request when
  // scope is empty).
  void Set_Failure(Failure_Mode mode, const std::string& scope = {});
  // From now on, answer requests for a byte range with the whole file (as a server without range
  // support does), or honour them again.
  void Set_Ignores_Ranges(bool ignores);
  std::vector<Received> Requests() const;
  // Waits (at most `seconds`) until `count` requests have come; true when they have.
  bool Wait_For_Requests(std::size_t count, double seconds) const;
  void Stop();

 private:
  Simulated_CCS_Server() = default;
  Failure_Mode Failure_For(const std::string& path) const;
  // Replaces the payload of each signed-package offer by its archive (the signer made in `folder`).
  bool Sign_Packages(const std::string& folder, std::string* error);
  void Install_Handlers();

  CCS_Server_Scenario scenario_;
  Simulated_CCS_Authority authority_;
  Simulated_CCS_Update_Signer update_Signer_;
  std::unique_ptr<httplib::SSLServer> server_;
  std::thread thread_;
  std::uint16_t port_ = 0;
  mutable std::mutex lock_;
  mutable std::condition_variable changed_;
  std::vector<Received> requests_;
  bool stopping_ = false;
  bool ignores_Ranges_ = false;
  std::unique_ptr<sim::analytics::Simulated_Analytics_Collector> analytics_collector_;
};

}  // namespace sim::ccs
