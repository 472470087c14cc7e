#pragma once
// The simulated world's analytics collector: HTTPS (cpp-httplib with OpenSSL) on 127.0.0.1 with the
// certificate of the world's own authority (sim/ccs/Simulated_CCS_Authority.h), so that clients
// verify it against that authority's ca.pem. It answers
//   POST /events     a body of JSON lines, one recorded event a line: stored, answered 200
// and keeps every event line it received, in order, for tests to read. It can be told to refuse
// uploads (HTTP 500, nothing stored). Stopped when the object goes away.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim/ccs/Simulated_CCS_Authority.h"

namespace httplib {
class SSLServer;
}

namespace sim::analytics {

class Simulated_Analytics_Collector {
 public:
  // The port of the world's collector, named by the authored analytics feature file.
  static constexpr std::uint16_t kWorld_Port = 47053;

  struct Upload {
    std::string content_Type;
    std::string application_Id;
    std::vector<std::string> events;
  };

  // Makes the authority in `folder` when needed and serves on `port` (0: a free port); nullptr with
  // `error` on failure.
  static std::unique_ptr<Simulated_Analytics_Collector> Start(const std::string& folder, std::uint16_t port = 0,
                                                              std::string* error = nullptr);
  ~Simulated_Analytics_Collector();
  Simulated_Analytics_Collector(const Simulated_Analytics_Collector&) = delete;
  Simulated_Analytics_Collector& operator=(const Simulated_Analytics_Collector&) = delete;

  std::uint16_t Port() const { return port_; }
  // "https://127.0.0.1:<port>/events"
  std::string Events_URL() const;
  const sim::ccs::Simulated_CCS_Authority& Authority() const { return authority_; }

  void Set_Refusing(bool refusing);
  // Every stored event line, in the order received.
  std::vector<std::string> Events() const;
  std::vector<Upload> Uploads() const;
  // Waits (at most `seconds`) until `count` uploads were answered, stored or refused.
  bool Wait_For_Uploads(std::size_t count, double seconds) const;
  void Stop();

 private:
  Simulated_Analytics_Collector() = default;

  sim::ccs::Simulated_CCS_Authority authority_;
  std::unique_ptr<httplib::SSLServer> server_;
  std::thread thread_;
  std::uint16_t port_ = 0;
  mutable std::mutex lock_;
  mutable std::condition_variable changed_;
  std::vector<Upload> uploads_;
  std::size_t answered_ = 0;
  bool refusing_ = false;
};

}  // namespace sim::analytics
