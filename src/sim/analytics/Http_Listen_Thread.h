#pragma once
// The listening loop of a bound HTTP server of the simulated world (the analytics collector, the
// configuration server) on a thread of its own. The thread is handed back only once the loop runs:
// the server's stop() before the loop has begun would be lost, and joining the thread would then
// wait for ever (a server stopped right after its start).

#include <httplib.h>

#include <chrono>
#include <thread>

namespace sim {

inline std::thread Listen_In_Thread(httplib::Server& server) {
  std::thread thread([&server] { server.listen_after_bind(); });
  const auto give_Up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!server.is_running() && std::chrono::steady_clock::now() < give_Up)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return thread;
}

}  // namespace sim
