#pragma once
// The simulated world's configuration server as the program runs it: in a process of its own
// (simccs --world, from the bundle), as the world's RADIUS server runs in hostapd's. The program
// then carries neither the HTTP server library nor the TLS library at its start, and the server's
// keys, threads and buffers are not the program's memory.
//
// The child serves the scenario named by AIRDECK_SCENARIO (with its authority below AIRDECK_ROOT,
// both inherited) and says on its standard output, a line each:
//   problem <text>     what of the scenario's section could not be read, or why it did not start
//   host <host>        "127.0.0.1:<port>"
//   url <url>          the CCS base URL
//   ca <path>          the world's authority's certificate
//   keyring <path>     the world's update signer's keyring (empty when it has none)
//   ready              serving; or "none": no server (no "Update Server" section, or it failed)
// and then answers "requests" on its standard input with "requests <count>" (the requests it has
// received). It ends when its standard input ends or at SIGTERM, and with the program however the
// program ends.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace fnd {
class RunLoop;
class Task;
}

namespace sim::ccs {

class Simulated_CCS_Server_Process {
 public:
  // Starts `program` (simccs) and waits until it serves; nullptr when it has no server to run
  // (`problems` says why when there is a reason) or it does not say where it serves within
  // `seconds`. Any thread; the child's end is reported through `loop` (Task::launch).
  static std::unique_ptr<Simulated_CCS_Server_Process> Start(const std::string& program, std::vector<std::string>* problems,
                                                             fnd::RunLoop* loop, double seconds = 60.0);
  // Ends the child and waits for it.
  ~Simulated_CCS_Server_Process();
  Simulated_CCS_Server_Process(const Simulated_CCS_Server_Process&) = delete;
  Simulated_CCS_Server_Process& operator=(const Simulated_CCS_Server_Process&) = delete;

  const std::string& Host() const { return host_; }
  std::uint16_t Port() const;
  const std::string& CCS_Base_URL() const { return url_; }
  const std::string& CA_Path() const { return ca_; }
  // Empty when the world has no update signer.
  const std::string& Update_Signer_Keyring_Path() const { return keyring_; }
  // The requests the server has received so far (asked of the child); 0 when it does not answer.
  std::size_t Requests_Received() const;

 private:
  Simulated_CCS_Server_Process() = default;
  enum class Read { Line, Ended, Timed_Out };
  // The next line of the child's output within `seconds`.
  Read Read_Line(std::string& line, double seconds) const;

  std::shared_ptr<fnd::Task> task_;
  std::string host_, url_, ca_, keyring_;
  mutable std::string pending_;  // output read past the last line taken
  mutable std::mutex lock_;      // one question to the child at a time
};

}  // namespace sim::ccs
